// The doctors' workload bonus over the demo month (twelve months back): the computation against bare
// sums of the same lines by kind of day, the footers over doctor rows only, extraction once and only
// of the month's all-department run, the edit grid's rules, save, deletions and the audit of one
// hospital, and the window from its menu entry.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "printing/printgrid.h"
#include "menusession.h"
#include "reports/workloadbonus.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QFile>
#include <QRegularExpression>
#include <QWheelEvent>

namespace test_workloadbonus {

QString q(const QString& sql) { return testdb::scalar(sql); }
QDate demoMonth() {
    const QDate today = AppClock::now().date();
    return QDate(today.year(), today.month(), 1).addMonths(-12);
}
QString month() { return demoMonth().toString("yyyyMM"); }

class WorkloadBonus : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        clearLedger();
    }
    void TearDown() override {
        clearLedger();
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    static void clearLedger() { testdb::exec("delete from BM_GZJLTJ where TJRQ00 = '" + month() + "'"); }
    static std::unique_ptr<TFrmMZSF_CYJJHS> open() {
        auto w = std::make_unique<TFrmMZSF_CYJJHS>();
        w->FillLists();
        w->DateTime_begin->setDate(demoMonth().addDays(9));
        return w;
    }
    static void choose(QComboBox* c, const QString& value) { c->setCurrentIndex(c->findData(value)); }
    static int rowOf(const TGridQuery& r, const QString& doctor, int kind = 0) {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.Field(i, r.FieldIndex("BMBH00")).AsString() == doctor &&
                r.Field(i, r.FieldIndex("SFXM201")).AsInteger() == kind)
                return i;
        return -1;
    }
    static QString cell(const TGridQuery& r, int row, const QString& field) {
        return r.Field(row, r.FieldIndex(field)).AsString();
    }
    // a day column's kind by the demo's calendar: its holidays and weekends, but for its working Saturday
    static QString holiday(const QString& day) {
        return QString("(%1 in (select RQ0000 from BM_JJR000 where JJRBZ0 = '1') or (extract(isodow from to_date(%1, 'YYYYMMDD')) >= 6"
                       " and %1 not in (select RQ0000 from BM_JJR000 where JJRBZ0 = '0')))").arg(day);
    }
    // the demo doctor's treatment lines of the month, on its holidays or its other days
    static QString treatment(int doctor, bool onHoliday) {
        return q(QString("select coalesce(sum(m.HJJE00), 0)::numeric(16,2) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                         " where m.KDYS00 = %1 and m.FPXMID = 16 and d.CZRQ00 like '%2%' and %3 %4")
                     .arg(doctor).arg(month(), onHoliday ? "" : "not", holiday("d.CZRQ00")));
    }
    static QString doctorsOf(qint64 batch) {
        return q("select count(*) from BM_YYSFTJ where SFXM201 = 0 and ID0000 = " + QString::number(batch));
    }
    static QString footerText(QTableWidget* f, int column) { return f->item(0, column) ? f->item(0, column)->text() : QString(); }
    // the month's run over everything, extracted; its batch
    static qint64 extract(TFrmMZSF_CYJJHS& w) {
        w.RBAll->click();
        const qint64 batch = w.KeptBatch();
        EXPECT_GT(batch, 0) << ShownBoxes().toStdString();
        DialogHook::pushAnswer(true);
        w.BtnTQ->click();
        return batch;
    }
    TLoginSession savedSession_;
};

TEST_F(WorkloadBonus, TheMonthIsComputedByKindOfDayAndTheFootersAddDoctorsOnly) {
    auto w = open();
    w->RBAll->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w->windowTitle(), "门诊医生工作量奖励统计(所有工作日)");
    EXPECT_TRUE(w->DBGridEh_ALL->isVisibleTo(w.get()));
    EXPECT_FALSE(w->DBGridEh_ZCGZR->isVisibleTo(w.get()));
    const TGridQuery& r = *w->qryResult;
    const int doctor = rowOf(r, "87503");
    ASSERT_GE(doctor, 0);
    EXPECT_EQ(cell(r, doctor, "zlfy00"), treatment(87503, false));
    EXPECT_EQ(cell(r, doctor, "zlfy00_1"), treatment(87503, true));
    EXPECT_NE(treatment(87503, true), "0.00");  // the demo's holiday and weekends have lines
    EXPECT_EQ(cell(r, doctor, "zlfyjj"), q("select round(" + treatment(87503, false) + " * 0.05, 2)"));
    EXPECT_EQ(cell(r, doctor, "ysxm00"), "周建国");
    // each booked appointment earns 0.3
    EXPECT_EQ(cell(r, doctor, "YYGH02"),
              q("select round(count(*) * 0.3, 2)::numeric(16,2) from SF_BRXXB0 where JZYS00 = 87503 and SFYY00 = 'Y'"
                " and THBZ00 = '1' and GHRQ00 like '" + month() + "%' and not " + holiday("GHRQ00")));
    // the footer adds doctor rows: department and grand totals are not counted twice
    const QString doctorsOnly =
        q("select sum(SFXM11)::numeric(16,2) from BM_YYSFTJ where ID0000 = " + QString::number(w->KeptBatch()) + " and SFXM201 = 0");
    EXPECT_EQ(w->ResultSum("zlfy00"), Money::parse(doctorsOnly));
    const int total = rowOf(r, "0", 2);
    ASSERT_GE(total, 0);
    EXPECT_EQ(cell(r, total, "zlfy00"), doctorsOnly);
    EXPECT_EQ(footerText(w->footerALL, 8), FormatAmount(Money::parse(doctorsOnly), "#,##0.00"));
    EXPECT_EQ(footerText(w->footerALL, 0), "合 计");
    // the print: the mode's title and month, and the same doctor-row sums under the columns
    TGridData printed;
    QStringList sheet;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmPrintGrid*>(d);
        ASSERT_TRUE(p);
        printed = p->Input;
        p->FillSheet();
        for (int row = 1; row <= p->Sheet.RowCount(); ++row)
            for (int col = 1; col <= 12; ++col) sheet << p->Sheet.DisplayText(row, col);
        d->grab().save("/tmp/kavrel-bonus-print.png");
    });
    w->PrintResult();
    EXPECT_EQ(printed.Title, "示范一院门诊医生工作量奖励统计");
    EXPECT_EQ(printed.SubTitle, "统计月份:" + demoMonth().toString("yyyy-MM"));
    EXPECT_TRUE(printed.Note2.startsWith("审核人:          制表人:演示收费员 制表时间:")) << printed.Note2.toStdString();
    EXPECT_TRUE(sheet.contains(FormatAmount(Money::parse(doctorsOnly), "#,##0.00")) ||
                sheet.contains(Money::parse(doctorsOnly).toString(2)))
        << sheet.join(u'|').right(400).toStdString();
    const qint64 all = w->KeptBatch();
    // a wheel turn towards the user moves the grid one row down, away from him one row up
    w->DBGridEh_ALL->SetCurrentCell(2, 0);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w->DBGridEh_ALL->viewport(), &e);
        QCoreApplication::sendPostedEvents();
    };
    wheel(-120);
    EXPECT_EQ(w->DBGridEh_ALL->Row(), 3);
    wheel(120);
    wheel(120);
    EXPECT_EQ(w->DBGridEh_ALL->Row(), 1);
    SaveWindowShot(*w, "kavrel-bonus-all.png");

    // the normal-shift and holiday modes: each in the normal columns, and no id to extract
    w->RBZCGZR->click();
    EXPECT_EQ(w->windowTitle(), "门诊医生工作量奖励统计(正常班)");
    EXPECT_TRUE(w->DBGridEh_ZCGZR->isVisibleTo(w.get()));
    EXPECT_EQ(cell(r, rowOf(r, "87503"), "zlfy00"), treatment(87503, false));
    EXPECT_EQ(w->KeptBatch(), 0);
    w->RBJFR->click();
    EXPECT_EQ(cell(r, rowOf(r, "87503"), "zlfy00"), treatment(87503, true));
    EXPECT_EQ(cell(r, rowOf(r, "87503"), "zlfy00_1"), "0");
    // one department: only its doctors, and its batch is no extraction's
    w->RBAll->setChecked(true);
    choose(w->edksmc00, "8753");
    w->BtnQuery->click();
    EXPECT_EQ(w->KeptBatch(), 0);
    for (int i = 0; i < r.RecordCount(); ++i) {
        if (cell(r, i, "SFXM201") != "2") {
            EXPECT_EQ(cell(r, i, "SFXM200"), "8753");
        }
    }
    EXPECT_GT(all, 0);
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
}

TEST_F(WorkloadBonus, FebruaryEndsAtThe31stAndABadMonthIsRefused) {
    auto w = open();
    w->DateTime_begin->setDate(QDate(demoMonth().year(), 2, 10));
    w->RBAll->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_GT(w->KeptBatch(), 0);
    EXPECT_EQ(q("select JSRQ00 from BM_GZJLTJ_PC where ID0000 = " + QString::number(w->KeptBatch())),
              QString::number(demoMonth().year()) + "0231");
    // the server refuses a month that is none
    StoredProc p("SP_SF_CWJJSHTJ_ALL");
    p.In("AS_KSRQ00", "20251301").In("AS_JSRQ00", "20251331").In("AS_YSLB00", "-1").In("AS_KDKS00", -1).In("AS_YYID00", "-1");
    p.Out("AD_ID0000").Messages();
    dm().ExecProc(p);
    EXPECT_EQ(p.YHMSG0(), "统计日期不正确!");
    EXPECT_EQ(p.Value("AD_ID0000").toLongLong(), 0);
    RollBackQuietly();
}

TEST_F(WorkloadBonus, ExtractionIsOnceAndOnlyOfTheMonthsRunOverEverything) {
    auto w = open();
    choose(w->edksmc00, "8751");
    w->RBAll->click();
    w->BtnTQ->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:请选择所有科室！");
    // the inputs put back to every department do not make the shown one-department run extractable
    DialogHook::clear();
    choose(w->edksmc00, "-1");
    w->BtnTQ->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:请选择全部进行统计后再提取数据！");
    choose(w->edksmc00, "8751");
    DialogHook::clear();
    // the server takes no batch but the month's all-department run either
    const QString partial = QString::number(q("select max(ID0000) from BM_GZJLTJ_PC where KDKS00 = 8751").toLongLong());
    testdb::exec("do $$ begin call SP_BM_GZJLTJ_INSERT('" + month() + "', 1, " + partial +
                 "); exception when others then raise notice '%', sqlerrm; end $$");
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "'"), "0");

    choose(w->edksmc00, "-1");
    const qint64 batch = extract(*w);
    ASSERT_EQ(ShownBoxes(), "确认操作:是否提取本月数据？");
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0"), doctorsOf(batch));
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0 and BMBH00 between 87501 and 87520"), "20");
    // the stored month is shown from now on, its totals made by the recomputation
    EXPECT_TRUE(w->StoredMonthShown());
    EXPECT_GE(rowOf(*w->qryResult, "0", 2), 0);
    EXPECT_EQ(q("select XMHJ00 from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 2"),
              q("select sum(XMHJ00) from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0"));
    DialogHook::clear();
    w->BtnTQ->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:本月数据已提取，不允许重复操作！");
    // the stored kinds follow the choices
    choose(w->edYYJC00, "002");
    choose(w->edyslb00, "1");
    w->BtnQuery->click();
    QSet<int> kinds;
    for (int i = 0; i < w->qryResult->RecordCount(); ++i) kinds << cell(*w->qryResult, i, "SFXM201").toInt();
    EXPECT_EQ(kinds, (QSet<int>{0, 4, 6}));
    for (int i = 0; i < w->qryResult->RecordCount(); ++i) EXPECT_EQ(cell(*w->qryResult, i, "YSLB00"), "1");
}

TEST_F(WorkloadBonus, TheEditGridSetsBonusesRefusesTextAndKeepsStoredDoctors) {
    auto w = open();
    extract(*w);
    DialogHook::clear();
    choose(w->edyslb00, "0");
    w->BtnModify->click();
    ASSERT_TRUE(w->Modifying()) << ShownBoxes().toStdString();
    SaveWindowShot(*w, "kavrel-bonus-edit.png");
    EXPECT_FALSE(w->BtnModify->isEnabled());
    EXPECT_TRUE(w->BtnSave->isEnabled());
    TBonusLedgerRows& rows = *w->QueryGZJLTJ;
    ASSERT_EQ(QString::number(rows.RecordCount()),
              q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0 and YSLB00 = '0'"));
    auto type = [&](int row, const QString& field, const QString& text) {
        return rows.setData(rows.index(row, rows.ColumnOf(field)), text, Qt::EditRole);
    };
    struct Case {
        const char *field, *typed, *bonusField, *bonus;
    } cases[] = {{"SFXM75", "12", "SFXM76", "3.60"}, {"SFXM85", "3", "SFXM86", "60.00"},
                 {"SFXM75", "abc", "SFXM76", "0.00"}, {"SFXM75", "2.5", "SFXM76", "0.75"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(type(0, c.field, c.typed));
        EXPECT_EQ(rows.Value(0, c.bonusField), c.bonus);
    }
    // an amount that is no number is refused and the cell keeps its value
    const QString before = rows.Value(0, "SFXM45");
    EXPECT_FALSE(type(0, "SFXM45", "abc"));
    EXPECT_EQ(rows.Value(0, "SFXM45"), before);
    EXPECT_EQ(ShownBoxes(), "Kavrel:\"abc\"不是有效的金额！");
    // the footer follows the change: the loaded sum plus what the cell grew by
    const int col = rows.ColumnOf("SFXM65");
    const Money loaded = rows.Sum("SFXM65");
    const Money cellBefore = Money::parse(rows.Value(1, "SFXM65"));
    EXPECT_TRUE(type(1, "SFXM65", (cellBefore + Money::fromYuan(7)).toString(2)));
    EXPECT_EQ(w->footerEdit->item(0, col)->text(), FormatAmount(loaded + Money::fromYuan(7), "#,##0.00"));
    // typed 5, then 12: the footer grows by the difference, 7, not by the 12 typed
    EXPECT_TRUE(type(1, "SFXM65", "5"));
    const Money atFive = loaded - cellBefore + Money::fromYuan(5);
    ASSERT_EQ(w->footerEdit->item(0, col)->text(), FormatAmount(atFive, "#,##0.00"));
    EXPECT_TRUE(type(1, "SFXM65", "12"));
    EXPECT_EQ(w->footerEdit->item(0, col)->text(), FormatAmount(atFive + Money::fromYuan(7), "#,##0.00"));
    EXPECT_TRUE(type(1, "SFXM65", (cellBefore + Money::fromYuan(7)).toString(2)));
    // a stored row's doctor and department take no typing
    w->DBGridEh1->setCurrentIndex(rows.index(0, 0));
    QTest::keyClick(w->DBGridEh1, Qt::Key_Z);
    EXPECT_TRUE(w->IedtYS->isHidden());
    EXPECT_FALSE(rows.flags(rows.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(rows.flags(rows.index(0, 2)) & Qt::ItemIsEditable);

    // the save writes the changed cells and recomputes the row's totals
    const QString doctor = rows.Value(0, "BMBH00"), second = rows.Value(1, "BMBH00");
    DialogHook::clear();
    w->BtnSave->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_FALSE(w->Modifying());
    const QString where = " from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0 and YSLB00 = '0' and BMBH00 = ";
    EXPECT_EQ(q("select SFXM75::text || '/' || SFXM76 || '/' || SFXM85 || '/' || SFXM86" + where + doctor), "2.50/0.75/3.00/60.00");
    EXPECT_EQ(q("select SFXM65::text" + where + second), (cellBefore + Money::fromYuan(7)).toString(2));
    EXPECT_EQ(q("select case when SFXM116 = SFXM06+SFXM16+SFXM26+SFXM36+SFXM46+SFXM56+SFXM66+SFXM76+SFXM86"
                "+SFXM08+SFXM18+SFXM28+SFXM38+SFXM48+SFXM58+SFXM68+SFXM78+SFXM88 then 'same' end" + where + doctor), "same");
}

TEST_F(WorkloadBonus, NewRowsNeedADoctorAndAnUntouchedOneIsDropped) {
    auto w = open();
    extract(*w);
    DialogHook::clear();
    choose(w->edyslb00, "1");
    w->BtnModify->click();
    ASSERT_TRUE(w->Modifying());
    TBonusLedgerRows& rows = *w->QueryGZJLTJ;
    const int loaded = rows.RecordCount();
    w->AddRow();
    ASSERT_EQ(rows.RecordCount(), loaded + 1);
    EXPECT_EQ(rows.Value(loaded, "YSLB00"), "1");
    EXPECT_EQ(rows.Value(loaded, "YYID00"), "-1");
    // typing in a new row's doctor cell opens the employee look-up with the letter
    w->DBGridEh1->setCurrentIndex(rows.index(loaded, 0));
    QTest::keyClick(w->DBGridEh1, Qt::Key_H);
    EXPECT_FALSE(w->IedtYS->isHidden());
    EXPECT_EQ(w->IedtYS->text(), "h");
    w->IedtYS->hide();
    // a department but no doctor stops the save
    rows.SetValue(loaded, "SFXM200", "8752");
    rows.SetValue(loaded, "BMMC00", "儿科门诊");
    w->BtnSave->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:医生不能为空！");
    EXPECT_TRUE(w->Modifying());
    // the doctor chosen: saved with its department's hospital
    DialogHook::clear();
    rows.SetValue(loaded, "BMBH00", "87509");
    rows.SetValue(loaded, "YSXM00", "陈晓东");
    QString refusal;
    ASSERT_TRUE(rows.SetCell(loaded, "SFXM85", "3", refusal));
    w->AddRow();  // left untouched: dropped
    w->BtnSave->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(q("select YYID00 || '/' || SFXM86 || '/' || SFXM116 from BM_GZJLTJ where TJRQ00 = '" + month() +
                "' and BMBH00 = 87509 and YSLB00 = '1'"),
              "001/60.00/60.00");
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0 and YSLB00 = '1'"),
              QString::number(loaded + 1));
}

// "固定列(&F)": the first three columns of the result and edit grids stay in place, on by default and
// off again; a new row's look-up opens above the fixed part, and the wheel over it moves the cursor.
TEST_F(WorkloadBonus, TheFixedColumnsToggleAndTheLookUpOpensAboveThem) {
    auto w = open();
    w->resize(900, 500);
    w->show();
    QApplication::processEvents();
    extract(*w);
    auto fixed = [](QWidget* g) { return g->findChild<QTableView*>(g->objectName() + "_Fixed"); };
    ASSERT_TRUE(w->actFixed->isCheckable());
    ASSERT_TRUE(w->actFixed->isChecked());
    QTableView* all = fixed(w->DBGridEh_ALL);
    ASSERT_NE(all, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(all->isVisible());
    EXPECT_EQ(all->model(), w->DBGridEh_ALL->model());
    for (int c = 0; c < w->DBGridEh_ALL->model()->columnCount(); ++c) EXPECT_EQ(all->isColumnHidden(c), c >= 3) << c;
    // the wheel over the fixed part moves the grid's cursor
    w->DBGridEh_ALL->SetCurrentCell(1, 0);
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(all->viewport(), &e);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->DBGridEh_ALL->Row(), 2);
    w->actFixed->trigger();
    EXPECT_FALSE(w->actFixed->isChecked());
    EXPECT_EQ(fixed(w->DBGridEh_ALL), nullptr);
    EXPECT_EQ(fixed(w->DBGridEh1), nullptr);
    w->actFixed->trigger();
    ASSERT_NE(fixed(w->DBGridEh_ALL), nullptr);
    ASSERT_NE(fixed(w->DBGridEh1), nullptr);

    DialogHook::clear();
    choose(w->edyslb00, "1");
    w->BtnModify->click();
    ASSERT_TRUE(w->Modifying()) << ShownBoxes().toStdString();
    w->AddRow();
    QApplication::processEvents();
    EXPECT_TRUE(fixed(w->DBGridEh1)->isVisible());
    const int last = w->QueryGZJLTJ->RecordCount() - 1;
    w->DBGridEh1->setCurrentIndex(w->QueryGZJLTJ->index(last, 0));
    QTest::keyClick(w->DBGridEh1, Qt::Key_H);
    ASSERT_TRUE(w->IedtYS->isVisible());
    QWidget* top = w->DBGridEh1->childAt(w->IedtYS->geometry().center());
    EXPECT_TRUE(top == w->IedtYS || w->IedtYS->isAncestorOf(top)) << (top ? top->objectName().toStdString() : "none");
    w->IedtYS->hide();
}

TEST_F(WorkloadBonus, AnAuditOfOneHospitalLeavesTheOtherEditableAndStopsWrites) {
    auto w = open();
    extract(*w);
    DialogHook::clear();
    choose(w->edYYJC00, "002");
    DialogHook::pushAnswer(true);
    w->BtnAudit->click();
    ASSERT_EQ(ShownBoxes(), "信息提示:审核后数据无法修改，是否审核？");
    const QString m = "TJRQ00 = '" + month() + "'";
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where " + m + " and SFXM201 = 0 and ZT0000 = '1'"),
              q("select count(*) from BM_GZJLTJ where " + m + " and SFXM201 = 0 and YYID00 = '002'"));
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where " + m + " and YYID00 = '001' and ZT0000 <> '0'"), "0");
    // audited rows are drawn blue: the window reads their state
    for (int i = 0; i < w->qryResult->RecordCount(); ++i) EXPECT_EQ(cell(*w->qryResult, i, "ZT0000"), "1");
    DialogHook::clear();
    w->BtnAudit->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:数据已审核！");
    DialogHook::clear();
    w->BtnModify->click();
    EXPECT_EQ(ShownBoxes(), "Kavrel:数据已审核，不允许修改！");
    // the other hospital stays editable and deletable by doctor
    DialogHook::clear();
    choose(w->edYYJC00, "001");
    choose(w->edyslb00, "0");
    w->BtnModify->click();
    ASSERT_TRUE(w->Modifying()) << ShownBoxes().toStdString();
    w->DBGridEh1->setCurrentIndex(w->QueryGZJLTJ->index(0, 3));
    const QString doctor = w->QueryGZJLTJ->Value(0, "BMBH00");
    DialogHook::pushAnswer(true);
    w->DeleteDoctor();
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where " + m + " and BMBH00 = " + doctor + " and SFXM201 = 0"), "0");
    // a save that reaches an audited row writes nothing and says so
    const QString audited = q("select BMBH00 from BM_GZJLTJ where " + m + " and SFXM201 = 0 and YYID00 = '002' limit 1");
    const QString lb = q("select YSLB00 from BM_GZJLTJ where " + m + " and BMBH00 = " + audited + " and SFXM201 = 0");
    StoredProc save("SP_BM_GZJLTJ_SAVE");
    save.In("as_TJRQ00", month()).In("as_CZY000", 1)
        .In("as_ROWS", "[{\"new\":false,\"BMBH00\":\"" + audited + "\",\"YYID00\":\"002\",\"YSLB00\":\"" + lb +
                           "\",\"cells\":{\"SFXM75\":\"9\"}}]")
        .Messages();
    dm().ExecProc(save);
    EXPECT_EQ(save.YHMSG0(), "数据已审核，不允许修改！");
    RollBackQuietly();
    // the month can no longer be deleted
    DialogHook::clear();
    w->DeleteMonth();
    EXPECT_EQ(ShownBoxes(), "Kavrel:数据已审核，不允许删除！");
}

TEST_F(WorkloadBonus, TheMonthIsDeletedAndComputedAgain) {
    auto w = open();
    extract(*w);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(false);
    w->DeleteMonth();
    EXPECT_EQ(ShownBoxes(), "删除确认:是否删除本月数据？\n操作确认:本朋数据删除成功！是否重新统计数据?");
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "'"), "0");
    EXPECT_FALSE(w->qryResult->Active());
    // computed afresh, it can be extracted again
    DialogHook::clear();
    const qint64 again = extract(*w);
    EXPECT_EQ(q("select count(*) from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0"), doctorsOf(again));
}

// The month's recomputation fails on either of its messages: a technical message alone rolls the
// save back too (the recomputation is replaced by one that says only that for the test).
TEST_F(WorkloadBonus, ARecomputationWithOnlyItsTechnicalMessageRollsTheSaveBack) {
    QFile f(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR")) + "/database/50_procedures/workload_bonus.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(f.readAll());
    const auto m = QRegularExpression("create procedure SP_SF_CWJJSHTJ_MODIFY.*?end \\$\\$;",
                                      QRegularExpression::DotMatchesEverythingOption).match(sql);
    ASSERT_TRUE(m.hasMatch());
    auto w = open();
    extract(*w);
    DialogHook::clear();
    testdb::exec("create or replace procedure SP_SF_CWJJSHTJ_MODIFY(AS_KSRQ00 varchar, inout AS_YHMSG0 varchar default null,"
                 " inout AS_SYSMSG varchar default null) language plpgsql security definer set search_path = public, pg_temp as"
                 " $$ begin AS_YHMSG0 := ''; AS_SYSMSG := '合计重算失败'; end $$");
    choose(w->edyslb00, "0");
    w->BtnModify->click();
    QString refusal;
    const QString doctor = w->QueryGZJLTJ->Value(0, "BMBH00");
    ASSERT_TRUE(w->QueryGZJLTJ->SetCell(0, "SFXM75", "12", refusal));
    w->BtnSave->click();
    testdb::exec(m.captured(0).replace("create procedure", "create or replace procedure"));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().kind, "detail");
    EXPECT_TRUE(DialogHook::shown().first().detail.contains("合计重算失败")) << DialogHook::shown().first().detail.toStdString();
    EXPECT_TRUE(w->Modifying());
    EXPECT_NE(q("select SFXM75::text from BM_GZJLTJ where TJRQ00 = '" + month() + "' and SFXM201 = 0 and YSLB00 = '0' and BMBH00 = " + doctor),
              "12.00");
}

TEST_F(WorkloadBonus, TheWindowOpensFromItsEntryAndComesForward) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_CX_JJHSB", "门诊医生工作量奖励统计"));
    QList<QWidget*> opened = OpenFromMenu(*main, "Action_CX_JJHSB", "TFrmMZSF_CYJJHS");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->windowTitle(), "门诊医生工作量奖励统计(所有工作日)");
    opened = OpenFromMenu(*main, "Action_CX_JJHSB", "TFrmMZSF_CYJJHS");
    EXPECT_EQ(opened.size(), 1);
    for (QWidget* o : opened) o->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_workloadbonus
