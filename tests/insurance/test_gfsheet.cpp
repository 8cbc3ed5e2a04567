// Public-medical account sheets against the demo month: categories 公医记帐单 (1), 市公医记帐单 (2)
// and 特困记帐单 (3); sheet 1 of category 1 this month holds 49 of 50 invoices and 8 more are free
// (严公医 three, 钱公医 two, 孙公医 two with certificate "GY_5203", and 郑公医 one). The sheet desk's lists, limits and
// saves, two desks on one sheet, the dictionaries, the sheet query with the cut-off times and the
// booking sheet's statistics.
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/gfdictionaries.h"
#include "insurance/gfsheet.h"
#include "insurance/gfsheetquery.h"
#include "insurance/gfsheetwindows.h"
#include "printing/printgrid.h"
#include "printing/bookingsheet.h"
#include "printing/reportpreview.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "reports/handincutoff.h"
#include "menusession.h"
#include "shell/mainwindow.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QDateEdit>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWindow>
#include <QApplication>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

namespace test_gfsheet {

QString q(const QString& sql) { return testdb::scalar(sql); }

const QString kMonth = QDate::currentDate().toString("yyyy-MM");
const QString kYm = QDate::currentDate().toString("yyyyMM");

// The demo's sheets, categories and invoices as the demo file makes them.
void resetDemoMonth() {
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_sheets_gf.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    testdb::exec(QStringLiteral(
        "update SF_PJSYQK set GYJZD0 = 0 where GYJZD0 <> 0; delete from SF_GYZDMX; delete from SF_GYJZDH; delete from BM_GYFPHZ; delete from BM_YYSFTJ;"
        " delete from BM_GYZTWH where BRLB00 = '0'; delete from XT_MRJKSJ;"
        " delete from SF_PJSYMX where PJH000 between 7052000000001 and 7052000000099;"
        " delete from SF_PJSYQK where PJH000 between 7052000000001 and 7052000000099;"
        " delete from SF_JZB000 where JZDH00 between 9052000000001 and 9052000000099;"
        " delete from BM_BRXXB0 where BRID00 between 5201 and 5209;"
        " select setval('SQ_SF_PJSYQK_GYJZD0', 1, false);"));
    testdb::exec(QString::fromUtf8(demo.readAll()));
}

// Shows the window and waits until it is the active one.
bool activate(QWidget* w) {
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w, 2000)) {
        // a window that held the focus closed before: the platform takes the next one only when asked
        w->hide();
        w->show();
        w->windowHandle()->requestActivate();
    }
    return QTest::qWaitForWindowActive(w);
}

class GfSheet : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        resetDemoMonth();
    }
    void TearDown() override {
        DialogHook::clear();
        LoginSession = saved_;
        resetDemoMonth();
        DbTest::TearDown();
    }
    // A desk that queried category 1 this month over the whole month.
    TGfSheetDesk desk(qint64 category = 1) {
        TGfSheetDesk d;
        d.maximum = TGfSheetDesk::LoadMaximum();
        d.queriedCategory = category;
        d.queriedMonth = kMonth;
        d.LoadOpenSheet();
        d.ListAvailable(month());
        dm().DBHis.commit();
        return d;
    }
    static TGfFilter month(const QString& cert = {}) {
        const QDate today = QDate::currentDate();
        return TGfFilter{QDate(today.year(), today.month(), 1), today, QString(), cert};
    }
    // The category's invoices of the month on no sheet (the demo's 8 and any other 公医 patient's).
    static qsizetype free() {
        const QDate today = QDate::currentDate();
        return q(QString("select count(*) from vw_sf_fp0000 f join BM_BRXXB0 b on b.BRID00 = f.BRID00"
                         " where f.GYJZD0 = 0 and b.FBBH00 = 4 and b.YBLB00 = '0' and f.FPDYRQ between '%1' and '%2'")
                     .arg(QDate(today.year(), today.month(), 1).toString("yyyyMMdd"), today.toString("yyyyMMdd")))
            .toLongLong();
    }
    TLoginSession saved_;
};

TEST(GfSheetRules, MonthCheck) {
    const QString server = "2024-06";
    struct Case {
        const char* month;
        const char* error;
    } cases[] = {{"2024-13", "月份无效"}, {"2024-00", "月份无效"}, {"2024-1", "月份无效"}, {"2024-07", "合并年月不能是未来时间"},
                 {"2025-01", "合并年月不能是未来时间"}, {"2024-06", ""}, {"2023-12", ""}};
    for (const Case& c : cases) EXPECT_EQ(TGfSheetDesk::MonthError(c.month, server), c.error) << c.month;
}

// The open sheet comes back with its 49 invoices; the 8 free ones of the category are available.
// One more fits, two ticked do not; the full sheet is not loaded again and the next group starts.
TEST_F(GfSheet, FillsTheOpenSheetToItsLimit) {
    TGfSheetDesk d = desk();
    EXPECT_EQ(d.maximum, 50);
    EXPECT_EQ(d.currentSheet, 1);
    EXPECT_EQ(d.group.size(), 49);
    ASSERT_EQ(d.available.size(), free());
    EXPECT_EQ(d.GroupLabel(), "第 1 组");
    d.available[0].ticked = d.available[1].ticked = true;
    EXPECT_EQ(d.AddTicked(1), "选中的发票2张,已添加的发票49张,分组的发票数不能超过50张，请重新选择发票！");
    EXPECT_EQ(d.group.size(), 49);
    EXPECT_EQ(d.AddOne(0, 2), "\x01") << "another category selected since the query";
    const qint64 added = d.available[0].id;
    EXPECT_EQ(d.AddOne(0, 1), "");
    EXPECT_EQ(d.AddOne(0, 1), "分组的发票数已经达到了50张，请进行发票合并操作！");
    EXPECT_TRUE(d.unsaved);
    const TGfSaveResult r = d.Save(1);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.sheet, 1);
    EXPECT_EQ(r.group, 1);
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_EQ(q("select FPZS00 from SF_GYJZDH where GYJZD0 = 1"), "50");
    EXPECT_EQ(q(QString("select GYJZD0 from SF_PJSYQK where PJH000 = %1").arg(added)), "1");
    // the item lines add up to the invoices' totals
    EXPECT_EQ(q("select sum(XMJE00) from SF_GYZDMX where GYJZD0 = 1"), q("select sum(BRZJE0) from SF_PJSYQK where GYJZD0 = 1"));
    TGfSheetDesk again = desk();
    EXPECT_EQ(again.currentSheet, -1);
    EXPECT_TRUE(again.group.isEmpty());
    ASSERT_EQ(again.available.size(), free());
    EXPECT_EQ(again.GroupLabel(), "第 2 组");
    again.available[0].ticked = again.available[2].ticked = true;
    EXPECT_EQ(again.AddTicked(1), "");
    const TGfSaveResult second = again.Save(1);
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_EQ(second.group, 2);
    EXPECT_EQ(q(QString("select FPZS00 || '/' || ZH0000 || '/' || FPNY00 from SF_GYJZDH where GYJZD0 = %1").arg(second.sheet)),
              "2/2/" + kYm);
}

// A removed invoice is available again; the certificate filter takes "%", "_" and "'" literally
// and a trailing "*" means exactly that number.
TEST_F(GfSheet, RemovesAndFiltersByCertificate) {
    TGfSheetDesk d = desk();
    const qint64 first = d.group[0].id;
    EXPECT_EQ(d.Remove(0, 1), "");
    EXPECT_EQ(d.group.size(), 48);
    bool back = false;
    for (const TGfInvoice& i : d.available) back = back || i.id == first;
    EXPECT_TRUE(back);
    EXPECT_EQ(d.Remove(99, 1), "请先选择分组记帐单列表的发票后,再进行本操作!");
    struct Case {
        const char* typed;
        int found;
    } cases[] = {{"GY_", 2}, {"GY_5203*", 2}, {"GY5201*", 3}, {"GY520*", 0}, {"GY520", 5}, {"GY5201", 3}, {"%", 0}, {"_", 0}, {"'", 0}, {"*", 0},
                 {"GY52", 5}};
    TGfSheetDesk f = desk();
    for (const Case& c : cases) {
        f.ListAvailable(month(c.typed));
        EXPECT_EQ(f.available.size(), c.found) << c.typed;
    }
    // the prefix filtered that listing only: a removal lists the category's free invoices again
    f.ListAvailable(month("GY5201"));
    ASSERT_EQ(f.available.size(), 3);
    EXPECT_EQ(f.Remove(0, 1), "");
    EXPECT_EQ(f.available.size(), free() + 1);
}

// Two desks loaded the same open sheet: the second save is refused and changes nothing; an invoice
// voided after the query is refused and the whole save undone.
TEST_F(GfSheet, RefusesASheetChangedMeanwhile) {
    TGfSheetDesk a = desk();
    TGfSheetDesk b = desk();
    ASSERT_EQ(a.AddOne(0, 1), "");
    ASSERT_EQ(b.AddOne(1, 1), "");
    ASSERT_TRUE(a.Save(9).ok);  // the sheet is the session's operator's (1), whatever the call names
    const TGfSaveResult r = b.Save(2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "记帐单(第1组)已被其他操作员修改,请重新查询后再合并!");
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_EQ(q("select FPZS00 || '/' || CZR000 from SF_GYJZDH where GYJZD0 = 1"), "50/1");

    TGfSheetDesk c = desk();  // a new sheet: the first one is full
    c.available[0].ticked = c.available[1].ticked = true;
    ASSERT_EQ(c.AddTicked(1), "");
    testdb::exec(QString("update SF_PJSYQK set PJZT00 = '1' where PJH000 = %1").arg(c.group[1].id));
    const TGfSaveResult v = c.Save(1);
    EXPECT_FALSE(v.ok);
    EXPECT_TRUE(v.message.contains("已作废或已变更")) << v.message.toStdString();
    EXPECT_EQ(q("select count(*) from SF_GYJZDH"), "1");
    EXPECT_EQ(q(QString("select GYJZD0 from SF_PJSYQK where PJH000 = %1").arg(c.group[0].id)), "0");
}

// A category is saved with its kinds in one unit; an edit that leaves one kind drops the other;
// a failing kind leaves the category as it was; no kind is refused.
TEST_F(GfSheet, KeepsCategoriesAsOneUnit) {
    EXPECT_EQ(TGfDictionaries::InputCodes("公医记帐单").first, "GYJZD");
    EXPECT_EQ(TGfDictionaries::InputCodes("A公医2").first, "AGY2");
    dm().DBHis.commit();
    const TGfPatientKind gy{"0", "公医", 4}, sgy{"0", "市公医", 5}, none{"X", "无", 77};
    const TGfWriteResult add = TGfDictionaries::WriteCategory("1", 0, " 新记帐单 ", "XJZD", "", {gy, sgy});
    ASSERT_TRUE(add.ok) << add.message.toStdString();
    EXPECT_EQ(add.code, 4);
    EXPECT_EQ(q("select string_agg(HZDMC0 || ':' || FBBH00, ',' order by FBBH00) from BM_GYFPHZ where HZDLB0 = 4"),
              "新记帐单:4,新记帐单:5");
    const TGfWriteResult failing = TGfDictionaries::WriteCategory("2", 4, "改名", "GM", "", {gy, none});
    EXPECT_FALSE(failing.ok);
    EXPECT_EQ(failing.message, "病人类别X(费别77)不存在!");
    EXPECT_EQ(q("select string_agg(HZDMC0 || ':' || FBBH00, ',' order by FBBH00) from BM_GYFPHZ where HZDLB0 = 4"),
              "新记帐单:4,新记帐单:5");
    ASSERT_TRUE(TGfDictionaries::WriteCategory("2", 4, "改名", "GM", "", {sgy}).ok);
    EXPECT_EQ(q("select string_agg(HZDMC0 || ':' || FBBH00, ',') from BM_GYFPHZ where HZDLB0 = 4"), "改名:5");
    EXPECT_EQ(TGfDictionaries::WriteCategory("3", 4, "改名", "GM", "", {}).message, "该记帐单所包含的病人类别不能为空,请重新选择！");
    ASSERT_TRUE(TGfDictionaries::WriteCategory("3", 4, "改名", "GM", "", {sgy}).ok);
    EXPECT_EQ(q("select count(*) from BM_GYFPHZ where HZDLB0 = 4"), "0");
    EXPECT_EQ(TGfDictionaries::LoadCategories().size(), 3);
}

TEST_F(GfSheet, KeepsCertificateHeadersOnce) {
    struct Case {
        const char* header;
        const char* error;
    } cases[] = {{"12345", ""}, {"123456", "病人的证头号不能超过5位!请重新输入病人的证头号"},
                 {"三个字", "病人的证头号不能超过5位!请重新输入病人的证头号"}, {"二字", ""}, {"  ", "请输入病人的证头号!"}};
    for (const Case& c : cases) EXPECT_EQ(TGfDictionaries::HeaderError(true, c.header), c.error) << c.header;
    EXPECT_EQ(TGfDictionaries::HeaderError(false, "12"), "请先选择病人类别!");
    const TGfPatientKind gy{"0", "公医", 4};
    TGfDictionaries::SaveHeader(gy, "12345", 1);
    TGfDictionaries::SaveHeader(gy, " 12345 ", 2);
    EXPECT_EQ(q("select count(*) || '/' || min(WHR000) from BM_GYZTWH where ZTBH00 = '12345'"), "1/1");
    TGfDictionaries::DeleteHeader(gy, "12345");
    EXPECT_EQ(q("select count(*) from BM_GYZTWH where ZTBH00 = '12345'"), "0");
}

// The query lists a sheet merged exactly at the end of the period, not one a second later; the
// cut-off comes by the ISO weekday, wraps past 23:59:59 and is absent without rows.
TEST_F(GfSheet, QueriesSheetsByMergeMoment) {
    testdb::exec("update SF_GYJZDH set HBRQ00 = '20240605', HBSJ00 = '17:00:00' where GYJZD0 = 1");
    const QDateTime from(QDate(2024, 6, 4), QTime(17, 0, 1)), to(QDate(2024, 6, 5), QTime(17, 0, 0));
    QList<TGfSheetListRow> rows = TGfSheetQuery::Sheets(from, to);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, "公医记帐单");
    EXPECT_EQ(rows[0].operatorName, "演示收费员");
    testdb::exec("update SF_GYJZDH set HBSJ00 = '17:00:01' where GYJZD0 = 1");
    EXPECT_TRUE(TGfSheetQuery::Sheets(from, to).isEmpty());
    EXPECT_TRUE(TGfSheetQuery::Sheets(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 1, 2), QTime(0, 0))).isEmpty());
    const QList<TGfSheetInvoiceRow> inv = TGfSheetQuery::Invoices(1);
    EXPECT_EQ(inv.size(), 49);
    Money total, self;
    for (const auto& i : inv) {
        total += i.total;
        self += i.selfPay;
        EXPECT_EQ(i.total - i.selfPay, i.booked);
    }
    const QList<TGfSheetItemRow> items = TGfSheetQuery::Items(1);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].amount + items[1].amount, total);
    EXPECT_EQ(items[0].selfPay + items[1].selfPay, self);

    EXPECT_EQ(HandInCutoffOf(QDate(2024, 6, 8)).time(), QTime(12, 0));  // a Saturday
    EXPECT_EQ(HandInCutoffOf(QDate(2024, 6, 10)).time(), QTime(17, 0));  // a Monday
    QDateEdit picker(QDate(2024, 6, 9));
    EXPECT_EQ(GetHandInCutoffTime(&picker), QDateTime(QDate(2024, 6, 9), QTime(12, 0)));
    QLabel notAPicker;
    EXPECT_FALSE(GetHandInCutoffTime(&notAPicker).isValid());
    testdb::exec("update XT_MRJKSJ set MRJKSJ = '23:59:59' where XQXH00 = 1");
    auto period = TGfSheetQuery::DefaultPeriod(QDate(2024, 6, 11), QTime(8, 0), QTime(17, 0));  // a Tuesday
    EXPECT_EQ(period.first, QDateTime(QDate(2024, 6, 10), QTime(0, 0, 0)));
    EXPECT_EQ(period.second, QDateTime(QDate(2024, 6, 11), QTime(17, 0)));
    testdb::exec("update XT_MRJKSJ set MZZYBZ = '1'");  // inpatient rows only
    EXPECT_FALSE(HandInCutoffOf(QDate(2024, 6, 10)).isValid());
    period = TGfSheetQuery::DefaultPeriod(QDate(2024, 6, 11), QTime(8, 0), QTime(17, 0));
    EXPECT_EQ(period.first, QDateTime(QDate(2024, 6, 11), QTime(8, 0)));
    dm().DBHis.commit();
}

// The booking sheet of sheet 1: the group row and the totals row, the named and filled item columns
// only, and no statistics rows left behind.
TEST_F(GfSheet, CountsTheBookingSheet) {
    testdb::exec("insert into SF_GYZDMX (GYJZD0, XMBH00, XMMC00, XMJE00, XMZFJE) values (1, 4, '无名项目', 3.00, 0)");
    const TBookingSheetData d = LoadBookingSheet(1);
    ASSERT_TRUE(d.ok()) << d.message.toStdString();
    ASSERT_EQ(d.rows.size(), 2);
    EXPECT_EQ(d.rows[0][0], "公医记帐单(第1组)");
    EXPECT_EQ(d.rows[1][0], "合  计");
    EXPECT_EQ(d.rows[0][1], "49");
    const int drugs = static_cast<int>(d.columns.indexOf("SFXM11")), exams = static_cast<int>(d.columns.indexOf("SFXM13"));
    const int unnamed = static_cast<int>(d.columns.indexOf("SFXM04")), reg = static_cast<int>(d.columns.indexOf("SFXM01"));
    EXPECT_EQ(d.headings[drugs], "西药费");
    EXPECT_TRUE(d.visible[drugs]);
    EXPECT_TRUE(d.visible[exams]);
    EXPECT_FALSE(d.visible[unnamed]) << "an item without a name";
    EXPECT_FALSE(d.visible[reg]) << "empty in the first row";
    EXPECT_EQ(d.rows[0][drugs], "980.00");
    EXPECT_EQ(d.rows[0][2], "3,678.00") << "the 49 invoices and the 3.00 line, as \"#,##0.00\"";
    EXPECT_EQ(d.rows[1][2], d.rows[0][2]);
    EXPECT_EQ(q("select count(*) from BM_YYSFTJ"), "0");
    EXPECT_EQ(LoadBookingSheet(999).message, "记帐单999不存在!");
}

// The windows as a clerk uses them: fill the open sheet, merge it and print its booking sheet;
// list the period's sheets and print them; keep a category and a header.
TEST_F(GfSheet, WindowsMergeQueryAndKeepDictionaries) {
    auto* w = new TfrmMZSF_JZDGL0;
    w->dtpStart->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    w->btnQuery->click();
    EXPECT_EQ(w->dgXZFP->rowCount(), 49);
    EXPECT_EQ(w->lbZH->text(), "(第 1 组)");
    EXPECT_EQ(w->lbXZFPS->text(), "共49张 ");
    for (QTableWidget* g : {w->dgKXFP, w->dgXZFP})
        EXPECT_GE(g->columnWidth(1), g->fontMetrics().horizontalAdvance(g->item(0, 1)->text())) << "流水号 shown whole";
    SaveWindowShot(*w, "kavrel-gfsheet-jzdgl0.png");
    const int free = w->dgKXFP->rowCount();
    w->dgKXFP->setCurrentCell(0, 1);
    w->btnAdd->click();
    EXPECT_EQ(w->dgXZFP->rowCount(), 50);
    EXPECT_EQ(w->lbKXFPS->text(), QString("共%1张").arg(free - 1));
    QString title, footer;
    int rows = 0;
    const DialogHook::Driver print = [&](QWidget* d) {
        if (auto* p = qobject_cast<TfrmPrintGrid*>(d)) {
            title = p->Input.Title;
            footer = p->Input.Note1;
            rows = qobject_cast<const QTableWidget*>(p->Input.Grid)->rowCount();
            p->Sheet.ToDocument().pageImage(0, 80).save(QStringLiteral("/tmp/kavrel-gfsheet-booking.png"));
            EXPECT_TRUE(p->Sheet.ToPrintedDocument().writePdf(QStringLiteral("/tmp/kavrel-gfsheet-booking.pdf")));  // the page as printed
            p->reject();
        }
    };
    DialogHook::pushDriver([&](QWidget* d) {  // "确定要合并记账单吗?" answered Yes, then the print
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            DialogHook::pushDriver(print);
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    break;
                }
        }
    });
    w->btnMerge->click();
    EXPECT_EQ(title, LoginSession.HospitalShortName + "公医记帐单");
    EXPECT_EQ(footer, "制表人: 演示收费员   制表时间:" + QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(q("select FPZS00 from SF_GYJZDH where GYJZD0 = 1"), "50");
    EXPECT_EQ(w->dgXZFP->rowCount(), 0) << "the full sheet is not loaded again";
    EXPECT_EQ(w->lbZH->text(), "(第 2 组)");
    EXPECT_FALSE(dm().DBHis.inTransaction());
    w->edHBYF->setText("2024-13");
    w->btnQuery->click();
    EXPECT_EQ(DialogHook::shown().last().text, "月份无效");
    w->close();

    auto* qw = new TfrmMZSF_MZJZDCX;
    qw->dtpStart->setDate(QDate::currentDate());
    qw->tmStart->setTime(QTime(0, 0));
    qw->dtpEnd->setDate(QDate::currentDate());
    qw->tmEnd->setTime(QTime(23, 59, 59));
    qw->btnQuery->click();
    ASSERT_EQ(qw->dgJZD->rowCount(), 1);
    EXPECT_EQ(qw->dgFP->rowCount(), 50);
    EXPECT_EQ(QString::number(qw->dgMX->rowCount()), q("select count(*) from SF_GYZDMX where GYJZD0 = 1"));
    EXPECT_TRUE(qw->btnPrint->isEnabled());
    SaveWindowShot(*qw, "kavrel-gfsheet-mzjzdcx.png");
    DialogHook::pushDriver([&](QWidget* d) {
        if (auto* p = qobject_cast<TfrmPrintGrid*>(d)) {
            title = p->Input.Title + "|" + p->Input.SubTitle;
            p->reject();
        }
    });
    qw->btnPrint->click();
    EXPECT_EQ(title, LoginSession.HospitalShortName + "门诊记帐单报表|统计时间:" + QDate::currentDate().toString("yyyy-MM-dd") +
                         " 00:00:00 至 " + QDate::currentDate().toString("yyyy-MM-dd") + " 23:59:59");
    // a date changed after opening takes that day's cut-off; printing waits for the next query
    qw->dtpStart->setDate(QDate(2024, 6, 8));  // a Saturday
    EXPECT_EQ(qw->tmStart->time(), QTime(12, 0, 1));
    EXPECT_FALSE(qw->btnPrint->isEnabled());
    qw->dtpEnd->setDate(QDate(2024, 6, 10));  // a Monday
    EXPECT_EQ(qw->tmEnd->time(), QTime(17, 0, 0));
    qw->dtpStart->setDate(QDate(2020, 1, 1));
    qw->dtpEnd->setDate(QDate(2020, 1, 2));
    qw->btnQuery->click();
    EXPECT_EQ(DialogHook::shown().last().text, "系统查找不到满足条件的门诊记帐单！");
    qw->close();

    auto* cw = new TfrmMZSF_GYJZDWH;
    EXPECT_EQ(cw->dgJZD->rowCount(), 3);
    cw->btnAdd->click();
    cw->edJZDMC->setText("测试记帐单");
    cw->NameLeft();
    EXPECT_EQ(cw->edJZDPY->text(), "CSJZD");
    cw->btnSave->click();
    EXPECT_EQ(DialogHook::shown().last().text, "该记帐单所包含的病人类别不能为空,请重新选择！");
    cw->clbBRLB->item(0)->setCheckState(Qt::Checked);
    cw->btnSave->click();
    EXPECT_EQ(cw->dgJZD->rowCount(), 4);
    EXPECT_EQ(cw->dgJZD->currentRow(), 3);
    EXPECT_EQ(q("select count(*) from BM_GYFPHZ where HZDMC0 = '测试记帐单'"), "1");
    cw->btnDelete->click();
    EXPECT_EQ(cw->dgJZD->rowCount(), 3);
    cw->close();

    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// The header window: the kind looked up in its picker, a header saved once, a grid row's kind.
TEST_F(GfSheet, HeaderWindowPicksAKindAndSavesAHeaderOnce) {
    auto* hw = new TfrmMZSF_GYBRZTWH;
    hw->show();
    ASSERT_TRUE(activate(hw));
    const int headers = hw->dgZT->rowCount();
    hw->btnSave->click();
    EXPECT_EQ(DialogHook::shown().last().text, "请先选择病人类别!");
    // the kind is looked up by its code in the picker; Enter takes it and moves to the header
    const auto pickKind = [&] {
        hw->lcBRLB->clear();
        hw->lcBRLB->setInputFieldIndex(svBM);
        hw->lcBRLB->setFocus();
        QTest::keyClick(hw->lcBRLB, '0');
        ASSERT_TRUE(QTest::qWaitFor([&] { return hw->lcBRLB->Popup() && hw->lcBRLB->Popup()->isVisible(); }, 20000));
        QTest::keyClick(hw->lcBRLB->Popup()->EditInput(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hw->edZTH->hasFocus(); }, 20000));
        ASSERT_TRUE(hw->ChosenKind().has_value());
        EXPECT_EQ(hw->ChosenKind()->name, hw->lcBRLB->text());
        EXPECT_EQ(hw->ChosenKind()->code, "0");
    };
    pickKind();
    hw->edZTH->setText("ABCDEF");
    hw->btnSave->click();
    EXPECT_EQ(DialogHook::shown().last().text, "病人的证头号不能超过5位!请重新输入病人的证头号");
    const TGfPatientKind kind = *hw->ChosenKind();
    for (int i = 0; i < 2; ++i) {
        pickKind();
        hw->edZTH->clear();
        QTest::keyClicks(hw->edZTH, "ABCDE");
        QTest::keyClick(hw->edZTH, Qt::Key_Return);  // Enter in the header saves
        if (i == 0) {
            EXPECT_FALSE(hw->ChosenKind().has_value()) << "a save clears the selection";
            EXPECT_EQ(hw->edZTH->text(), "");
        } else {
            EXPECT_TRUE(hw->ChosenKind().has_value()) << "a header kept already changes nothing";
            EXPECT_EQ(hw->edZTH->text(), "ABCDE");
        }
    }
    EXPECT_EQ(hw->dgZT->rowCount(), headers + 1);
    EXPECT_EQ(q(QString("select count(*) from BM_GYZTWH where ZTBH00 = 'ABCDE' and BRLB00 = '0' and FBBH00 = %1").arg(kind.feeClass)), "1");
    hw->dgZT->setCurrentCell(hw->dgZT->rowCount() - 1, 0);
    ASSERT_TRUE(hw->ChosenKind().has_value()) << "a grid row chooses its kind";
    hw->btnDelete->click();
    EXPECT_EQ(hw->dgZT->rowCount(), headers);
    hw->close();
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// The pages of the grid-report preview `print` opens (waited for until rendered, then closed);
// empty when none opened.
ReportDocument dictionaryPrint(const std::function<void()>& print) {
    ReportDocument pages;
    pages.finished = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible() && p->Document().finished && p->PageCount > 0) {
                pages = p->Document();
                p->close();
            }
    });
    poll.start(20);
    print();
    return pages;
}

TEST_F(GfSheet, CategoryWindowWalksWithEnterAndAsksBeforeUpAndDown) {
    auto* cw = new TfrmMZSF_GYJZDWH;
    ASSERT_TRUE(activate(cw));
    ASSERT_EQ(cw->dgJZD->rowCount(), 3);
    // Enter: grid → name → pinyin → wubi → kinds; an empty name keeps the focus
    cw->dgJZD->setFocus();
    QTest::keyClick(cw->dgJZD, Qt::Key_Return);
    EXPECT_TRUE(cw->edJZDMC->hasFocus());
    QTest::keyClick(cw->edJZDMC, Qt::Key_Return);
    EXPECT_TRUE(cw->edJZDPY->hasFocus());
    QTest::keyClick(cw->edJZDPY, Qt::Key_Return);
    EXPECT_TRUE(cw->edJZDWB->hasFocus());
    QTest::keyClick(cw->edJZDWB, Qt::Key_Return);
    EXPECT_TRUE(cw->clbBRLB->hasFocus());
    cw->edJZDMC->setFocus();
    cw->edJZDMC->clear();
    QTest::keyClick(cw->edJZDMC, Qt::Key_Return);
    EXPECT_TRUE(cw->edJZDMC->hasFocus());
    cw->btnRefresh->click();

    // Down from an unchanged row moves without a question; Up from a changed one asks, No keeps
    // the row as stored
    cw->dgJZD->setCurrentCell(0, 0);
    cw->edJZDMC->setFocus();
    DialogHook::clear();
    QTest::keyClick(cw->edJZDMC, Qt::Key_Down);
    EXPECT_EQ(cw->dgJZD->currentRow(), 1);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    const QString second = cw->edJZDMC->text();
    cw->edJZDPY->setText("XG");
    cw->edJZDPY->setFocus();
    DialogHook::pushAnswer(false);
    QTest::keyClick(cw->edJZDPY, Qt::Key_Up);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().last().text, "您刚才所做的修改未保存，是否要保存？");
    EXPECT_EQ(DialogHook::shown().last().title, "修改确认");
    EXPECT_EQ(cw->dgJZD->currentRow(), 0);
    EXPECT_EQ(q("select count(*) from BM_GYFPHZ where HZDPY0 = 'XG'"), "0");
    // Yes saves the change, then moves
    cw->dgJZD->setCurrentCell(1, 0);
    cw->edJZDPY->setText("XG");
    cw->edJZDPY->setFocus();
    DialogHook::pushAnswer(true);
    QTest::keyClick(cw->edJZDPY, Qt::Key_Down);
    EXPECT_EQ(q("select min(HZDPY0) from BM_GYFPHZ where HZDMC0 = '" + second + "'"), "XG");
    EXPECT_EQ(cw->dgJZD->currentRow(), 2);
    // an addition asks "添加确认"; Up at the first row stays there
    cw->btnAdd->click();
    cw->edJZDMC->setText("键盘记帐单");
    DialogHook::clear();
    QTest::keyClick(cw->edJZDMC, Qt::Key_Up);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().last().title, "添加确认");
    EXPECT_EQ(DialogHook::shown().last().text, "您刚才添加的内容未保存，是否要保存？");
    EXPECT_EQ(cw->dgJZD->currentRow(), 1);
    EXPECT_EQ(cw->Mode, "2");
    cw->dgJZD->setCurrentCell(0, 0);
    cw->edJZDMC->setFocus();
    QTest::keyClick(cw->edJZDMC, Qt::Key_Up);
    EXPECT_EQ(cw->dgJZD->currentRow(), 0);
    cw->close();
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

TEST_F(GfSheet, DictionariesPrintTheirGridOnTheOperatorsPage) {
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_USER_PageWidth = "210";  // A4, turned by the orientation
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "1";
    LoginSession.HospitalShortName = "示范一院";
    testdb::exec("insert into BM_GYZTWH (BRLB00, ZTBH00, WHR000, SFYX00, FBBH00) values ('0', 'GY', 1, 'Y', 4)");
    auto* cw = new TfrmMZSF_GYJZDWH;
    auto* hw = new TfrmMZSF_GYBRZTWH;
    struct Case {
        const char* what;
        std::function<void()> print;
        QString title;
        bool landscape;
    };
    const Case cases[] = {
        {"categories", [&] { cw->btnPrint->click(); }, "示范一院公医病人记帐单维护", true},
        {"headers", [&] { hw->btnPrint->click(); }, "示范一院公医病人证头维护", false},  // keeps its orientation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportDocument doc = dictionaryPrint(c.print);
        ASSERT_GT(doc.pageCount(), 0);
        const ReportPage& page = doc.pages[0];
        EXPECT_EQ(page.widthMm > page.heightMm, c.landscape) << page.widthMm << " x " << page.heightMm;
        EXPECT_DOUBLE_EQ(std::max(page.widthMm, page.heightMm), 297);
        ASSERT_FALSE(doc.textsNamed(0, "QRLabel1").isEmpty());
        EXPECT_EQ(doc.textsNamed(0, "QRLabel1").first().text, c.title);
        ASSERT_FALSE(doc.textsNamed(0, "qrlbZGYS").isEmpty());
        EXPECT_EQ(doc.resolvedText(doc.textsNamed(0, "qrlbZGYS").first(), 0), QString::number(doc.pageCount())) << "pages counted";
        QString all;
        for (const ReportOp& op : doc.textsNamed(doc.pageCount() - 1, QString())) all += op.text + "|";
        EXPECT_TRUE(all.contains("演示收费员")) << qPrintable(all);
        EXPECT_FALSE(all.contains("合计金额:")) << "the total labels are emptied";
    }
    // a page that cannot be read: the failure box, nothing previewed
    LoadedParameters.SF_USER_PageWidth = "宽";
    DialogHook::clear();
    EXPECT_EQ(dictionaryPrint([&] { cw->btnPrint->click(); }).pageCount(), 0);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "系统出现故障!请稍后重试!");
    EXPECT_EQ(DialogHook::shown().last().title, "警告");
    cw->close();
    hw->close();
    LoadedParameters = saved;
}

TEST_F(GfSheet, OperatorPickerLooksOperatorsUpWithBadgeAndDepartment) {
    auto* w = new TfrmMZSF_JZDGL0;
    const TQueryOption& o = w->lcCZY->QueryOption();
    EXPECT_EQ(o.TableName, "VW_SF_SFY000");
    QStringList captions;
    for (int i = 0; i < o.FieldNumber; ++i) captions << o.FieldCaption(i);
    EXPECT_EQ(captions, (QStringList{"姓名", "胸卡号", "拼音编码", "五笔编码", "所在部门"}));
    // the operator's name chosen filters the available list; another name lists nothing
    w->dtpStart->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    w->btnQuery->click();
    const int all = w->dgKXFP->rowCount();
    ASSERT_GT(all, 0);
    w->lcCZY->setText("演示收费员");
    w->btnQuery->click();
    EXPECT_EQ(w->dgKXFP->rowCount(), all);
    // another operator, looked up by his badge as the desk's own role reads the view
    ASSERT_TRUE(activate(w));
    w->lcCZY->clear();
    w->lcCZY->setInputFieldIndex(svBM);
    w->lcCZY->setFocus();
    QTest::keyClick(w->lcCZY, 'D');
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lcCZY->Popup() && w->lcCZY->Popup()->isVisible(); }, 20000));
    QTest::keyClicks(w->lcCZY->Popup()->EditInput(), "EMOSH");
    QTest::keyClick(w->lcCZY->Popup()->EditInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lcCZY->text() == "演示审核员"; }, 20000)) << qPrintable(w->lcCZY->text());
    w->btnQuery->click();
    EXPECT_EQ(w->dgKXFP->rowCount(), 0);
    w->close();
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// 撤消(&D) removes the row picked in the group list while that list has the focus; the button does
// not take it away.
TEST_F(GfSheet, RemoveActsOnTheGroupListWithTheFocus) {
    auto* w = new TfrmMZSF_JZDGL0;
    ASSERT_TRUE(activate(w));
    w->dtpStart->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    w->btnQuery->click();
    ASSERT_EQ(w->dgXZFP->rowCount(), 49);
    w->dgXZFP->setFocus();
    w->dgXZFP->setCurrentCell(3, 1);
    QTest::mouseClick(w->btnRemove, Qt::LeftButton);
    EXPECT_EQ(w->dgXZFP->rowCount(), 48);
    EXPECT_EQ(w->dgXZFP->item(3, 0)->text(), "4") << "the rows below move up and keep their numbers";
    w->dgXZFP->setCurrentCell(0, 1);
    w->dgKXFP->setFocus();
    DialogHook::clear();
    QTest::mouseClick(w->btnRemove, Qt::LeftButton);
    EXPECT_EQ(w->dgXZFP->rowCount(), 48);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "请先选择分组记帐单列表的发票后,再进行本操作!");
    w->close();
}

// The four windows as the demo cashier opens them: 综合 → 系统初始化设置 → 公医病人记帐单维护 /
// 公医病人证头维护, 综合 → 门诊记账单管理 / 门诊记帐单查询; each main window with its window is
// saved as a picture to look at.
TEST_F(GfSheet, TheWindowsOpenFromTheCombinedMenu) {
    MenuTestSession session;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    auto main = std::make_unique<TfrmMain>();
    main->resize(1280, 800);
    main->show();
    const struct {
        const char* action;
        const char* submenu;  // under 综合(&F); "" directly
        const char* caption;
        const char* window;   // objectName
        const char* shot;
    } entries[] = {
        {"Action_ZD_GYJZDWH", "系统初始化设置", "公医病人记帐单维护", "frmMZSF_GYJZDWH", "kavrel-menu-gyjzdwh.png"},
        {"Action_ZD_GYBRZTWH", "系统初始化设置", "公医病人证头维护", "frmMZSF_GYBRZTWH", "kavrel-menu-gybrztwh.png"},
        {"Action_ZH_JZDGL0", "", "门诊记账单管理", "frmMZSF_JZDGL0", "kavrel-menu-jzdgl0.png"},
        {"Action_CX_MZJZDCX", "", "门诊记帐单查询", "frmMZSF_MZJZDCX", "kavrel-menu-mzjzdcx.png"},
    };
    QMenu* combined = nullptr;
    for (QAction* a : main->menuBar()->actions())
        if (a->menu() && a->text() == "综合(&F)") combined = a->menu();
    ASSERT_NE(combined, nullptr);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        QMenu* menu = combined;
        if (*e.submenu) {
            menu = nullptr;
            for (QAction* a : combined->actions())
                if (a->menu() && a->text().startsWith(QString::fromUtf8(e.submenu))) menu = a->menu();
            ASSERT_NE(menu, nullptr);
        }
        QAction* entry = nullptr;
        QStringList seen;
        for (QAction* a : menu->actions()) {
            seen << a->text() + (a->isVisible() ? "" : "(hidden)");
            if (a->text().startsWith(QString::fromUtf8(e.caption)) && a->isVisible()) entry = a;
        }
        ASSERT_NE(entry, nullptr) << "in the cashier's menu: " << qPrintable(seen.join(' '));
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        QApplication::processEvents();
        QWidget* opened = main->findChild<QWidget*>(QString::fromLatin1(e.window));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->windowTitle(), QString::fromUtf8(e.caption));
        EXPECT_TRUE(opened->isVisible());
        QApplication::processEvents();
        if (opened->isWindow()) {
            opened->grab().save(QStringLiteral("/tmp/") + QLatin1String(e.shot));
        } else {
            main->grab().save(QStringLiteral("/tmp/") + QLatin1String(e.shot));
        }
        opened->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    main.reset();
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

}  // namespace test_gfsheet
