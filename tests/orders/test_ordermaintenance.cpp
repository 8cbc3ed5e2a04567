// The order maintenance window and its edit dialog as fee entry opens them: the visit's open
// orders over a period, delete, edit, group and ungroup (each a unit of its own), and the orders
// handed back. Patients 83801 (a cash visit of today) and 83802 (a card holder on an account).
#include "testdb.h"
#include "../charging/simcardreader.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "orders/orderedit.h"
#include "orders/ordermaintenance.h"
#include "orders/yjorderprocs.h"
#include "charging/feeentrywindow.h"
#include "charging/feegrid.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace test_ordermaintenance {

class OrderMaintenanceDesk : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 2001;
        LoginSession.DeptName = QStringLiteral("内科门诊");
        cleanUp();
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, ZYZT00) values "
            "(83801, 'MZ0000083801', '门维护', '男', '19700101', 1, '0', '0', '0'), "
            "(83802, 'MZ0000083802', '卡维护', '女', '19800101', 1, '0', '0', '0') on conflict (BRID00) do nothing;"
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, GHLB00, JZYS00, JZYSXM, GHYXTS) values "
            "(83801, '000000083801', 83801, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 701, '陈医生', 1), "
            "(83802, '000000083802', 83802, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 701, '陈医生', 1) "
            "on conflict (GHID00) do nothing;"
            "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values "
            "('WH0083802', 'WH0083802', 'MWH83802', 'SLE4442', '1', 83802, '0', '0') "
            "on conflict do nothing");
        film_ = add(83801, 83101, {83101});
        blood_ = add(83801, 83102, {83111, 83112});
        liver_ = add(83801, 83103, {83103}, 2);
        held_ = add(83801, 83104, {83104});
        old_ = add(83801, 83104, {83104});
        testdb::exec(QString("update YJ_YW0000 set KDRQ00 = to_char(current_date - 30, 'YYYYMMDD') where YJDJH0 = %1").arg(old_));
        card_ = add(83802, 83101, {83101});
    }
    void TearDown() override {
        RollBackQuietly();
        cleanUp();
        LoginSession = savedSession_;
        DbTest::TearDown();
    }
    static void cleanUp() {
        const QString orders = "(select YJDJH0 from YJ_YW0000 where BRID00 in (83801, 83802))";
        testdb::exec("delete from YJ_YWMX00 where YJDJH0 in " + orders + "; delete from YJ_YWJJ00 where YJDJH0 in " + orders +
                     "; delete from YJ_YWXMMX where YJDJH0 in " + orders +
                     "; delete from YJ_YW0000 where BRID00 in (83801, 83802);"
                     "delete from IC_YHXX00 where ICKH00 = 'WH0083802'; delete from SF_BRXXB0 where GHID00 in (83801, 83802)");
    }
    // An order of today for the patient's visit, priced, committed.
    qint64 add(qint64 patient, qint64 item, const QList<qint64>& details, int quantity = 1) {
        YjOrderFields f;
        f.execDept = item == 83101 || item == 83104 ? 3001 : 3002;
        f.patientId = patient;
        f.visitId = patient;
        f.itemId = item;
        f.doctor = 701;
        f.orderDept = 2001;
        f.enteredBy = QStringLiteral("演示收费员");
        f.quantity = Quantity::of(quantity);
        for (qint64 d : details) f.details << YjOrderDetail{d, Quantity::of(1)};
        const qint64 n = YjAddOrder(f);
        YjPriceOrder(n);
        ExecSql(QStringLiteral("Commit"));
        return n;
    }
    static QString q(const QString& sql) { return testdb::scalar(sql); }
    // The window as fee entry opens it for a cash visit: held orders, department, the period, the
    // number typed and Enter.
    TfrmYJ_xmwh* open(const QString& number = QStringLiteral("000000083801")) {
        auto* w = new TfrmYJ_xmwh;
        windows_.emplace_back(w);
        w->setProperty("HeldOrders", QString("0 , %1").arg(held_));
        w->setProperty("VisitDeptNo", QStringLiteral("2001"));
        const QDate today = GetServerDateTime().date();
        w->setProperty("DTPFrom", today.addDays(-7));
        w->setProperty("DTPEnd", today);
        w->SetVisitNo(number);
        w->UMEdtZYHGHH->setText(number);
        w->UMEdtZYHGHHKeyDown(Qt::Key_Return);
        w->show();
        QApplication::processEvents();
        return w;
    }
    static QStringList listed(TfrmYJ_xmwh* w) {
        QStringList numbers;
        for (int r = 0; r < w->DBGridEhYw->rowCount(); ++r) numbers << w->DBGridEhYw->item(r, 19)->text();
        return numbers;
    }
    static int rowOf(TfrmYJ_xmwh* w, qint64 order) { return static_cast<int>(listed(w).indexOf(QString::number(order))); }
    static void select(TfrmYJ_xmwh* w, const QList<qint64>& orders) {
        w->DBGridEhYw->clearSelection();
        for (qint64 o : orders)
            w->DBGridEhYw->selectionModel()->select(w->DBGridEhYw->model()->index(rowOf(w, o), 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QStringList boxes() {
        QStringList t;
        for (const auto& s : DialogHook::shown()) t << s.text;
        return t;
    }
    QString number(qint64 n) const { return QString::number(n); }

    qint64 film_ = 0, blood_ = 0, liver_ = 0, held_ = 0, old_ = 0, card_ = 0;
    std::vector<std::unique_ptr<TfrmYJ_xmwh>> windows_;
    TLoginSession savedSession_;
};

TEST_F(OrderMaintenanceDesk, TheVisitsOpenOrdersOfThePeriodAreListedAndHandedBack) {
    TfrmYJ_xmwh* w = open();
    EXPECT_EQ(w->windowTitle(), "医技项目维护");
    EXPECT_EQ(QStringList({w->EdtXm->text(), w->EdtXb->text(), w->EdtZhye->text().left(3)}).join('|'), "门维护|男|门诊:");
    // the held order and the one of a month ago are not listed; in order number order
    EXPECT_EQ(listed(w), QStringList({number(film_), number(blood_), number(liver_)}));
    const QString total = q(QString("select to_char(sum(ZJE000), 'FM999990.00') from vw_yj_yw0000_wzx where YJDJH0 in (%1, %2, %3)")
                                .arg(film_).arg(blood_).arg(liver_));
    EXPECT_EQ(w->DBGridEhYw->toolTip(), "费用合计:" + total + "元");
    EXPECT_EQ(w->DBGridEhYw->item(rowOf(w, liver_), 8)->text(), "2");
    EXPECT_EQ(w->DBGridEhYw->item(0, 1)->text(), "门诊");
    // the current order's detail rows follow it
    w->DBGridEhYw->setCurrentCell(rowOf(w, blood_), 0);
    ASSERT_EQ(w->DBGridEhYwmx->rowCount(), 2);
    EXPECT_EQ(w->DBGridEhYwmx->item(0, 0)->text(), "白细胞计数");
    // a period typed backwards lists the same; the month-old order comes in with a longer one
    const QDate today = GetServerDateTime().date();
    w->DTPFrom->setDate(today);
    w->DTPEnd->setDate(today.addDays(-7));
    w->TBtnRefreshClick();
    EXPECT_EQ(listed(w).size(), 3);
    w->DTPFrom->setDate(today.addDays(-40));
    w->TBtnRefreshClick();
    EXPECT_TRUE(listed(w).contains(number(old_)));
    // "增加", "引用" and "执行" do nothing
    EXPECT_FALSE(w->TBtnAdd->isEnabled());
    EXPECT_FALSE(w->TBtnImport->isEnabled());
    EXPECT_FALSE(w->TlBtnZX->isEnabled());
    // 退出 hands the listed orders back
    w->TBtnExitClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->property("ReturnedOrders").toStringList(), listed(w));
}

TEST_F(OrderMaintenanceDesk, ACardHolderOnAnAccountMustReadTheCard) {
    TfrmYJ_xmwh* w = open(QStringLiteral("000000083802"));
    EXPECT_TRUE(boxes().contains("持卡门诊病人必须读卡！")) << boxes().join('|').toStdString();
    EXPECT_EQ(w->DBGridEhYw->rowCount(), 0);
    EXPECT_EQ(w->EdtXm->text(), "");
    EXPECT_EQ(w->Model().PatientId, -1);
    // the card read at 读卡: the same patient lists, and her orders may be changed
    TempFolder folder;
    SimulatedCardReader reader(folder);
    reader.Insert("WH0083802");
    DialogHook::clear();
    w->ReadCardClick();
    EXPECT_EQ(w->EdtXm->text(), "卡维护") << boxes().join('|').toStdString();
    ASSERT_EQ(listed(w), QStringList({number(card_)}));
    EXPECT_TRUE(w->Model().CardReadFlag);
    EXPECT_TRUE(w->Model().CheckCardForRow(w->Model().Rows().first()).isEmpty());
}

TEST_F(OrderMaintenanceDesk, DeletingAnOrderOrItsOnlyDetailRowTakesTheOrderInAUnitOfItsOwn) {
    TfrmYJ_xmwh* w = open();
    // the whole order, from the order grid
    w->DBGridEhYw->setCurrentCell(rowOf(w, film_), 0);
    w->DBGridEhYw->setFocus();
    DialogHook::pushAnswer(true);  // "您确定要删除项目吗？"
    w->TBtnDeleteClick();
    EXPECT_TRUE(boxes().contains("删除成功!")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select count(*) from YJ_YW0000 where YJDJH0 = " + number(film_)), "0");
    EXPECT_EQ(q("select count(*) from YJ_YWJJ00 where YJDJH0 = " + number(film_)), "0");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "the delete ended its unit";
    EXPECT_EQ(w->DBGridEhYw->currentRow(), rowOf(w, blood_)) << "the next order is current";
    // one detail row of two: the order stays
    w->DBGridEhYw->setCurrentCell(rowOf(w, blood_), 0);
    w->DBGridEhYwmx->setFocus();
    w->DBGridEhYwmx->setCurrentCell(1, 0);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->TBtnDeleteClick();
    EXPECT_EQ(DialogHook::shown().first().text, "您确定要删除明细项吗？");
    EXPECT_EQ(q("select string_agg(ZLXMID::text, ',') from YJ_YWXMMX where YJDJH0 = " + number(blood_)), "83111");
    // the only detail row left: the whole order goes, and the question says so
    w->DBGridEhYw->setCurrentCell(rowOf(w, blood_), 0);
    w->DBGridEhYwmx->setFocus();
    w->DBGridEhYwmx->setCurrentCell(0, 0);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->TBtnDeleteClick();
    EXPECT_EQ(DialogHook::shown().first().text, "删除明细项将删除整个项目，真的要删除吗？");
    EXPECT_EQ(q("select count(*) from YJ_YW0000 where YJDJH0 = " + number(blood_)), "0");
    EXPECT_EQ(listed(w), QStringList({number(liver_)}));
    // an order another department entered is not deleted
    testdb::exec("update YJ_YW0000 set yjlrbz = 'N' where YJDJH0 = " + number(liver_));
    w->DBGridEhYw->setCurrentCell(0, 0);
    w->DBGridEhYw->setFocus();
    DialogHook::clear();
    w->TBtnDeleteClick();
    EXPECT_EQ(boxes(), QStringList({"该项目由其他科室申请,不能删除!"}));
    EXPECT_EQ(q("select count(*) from YJ_YW0000 where YJDJH0 = " + number(liver_)), "1");
}

TEST_F(OrderMaintenanceDesk, OrdersOfOneQuantityGroupAndUngroup) {
    TfrmYJ_xmwh* w = open();
    // quantities 1 and 2: nothing grouped, the list not refreshed
    select(w, {film_, liver_});
    w->TBtnTZClick();
    EXPECT_TRUE(boxes().contains("数量不相等的项目不能同组！"));
    EXPECT_EQ(q("select count(YJFZH0) from YJ_YW0000 where YJDJH0 in (" + number(film_) + "," + number(liver_) + ")"), "0");
    // the film and the blood count: one group, committed
    select(w, {film_, blood_});
    ASSERT_EQ(w->SelectedRows().size(), 2);
    w->TBtnTZClick();
    const QString group = q("select YJFZH0 from YJ_YW0000 where YJDJH0 = " + number(film_));
    ASSERT_FALSE(group.isEmpty());
    EXPECT_EQ(q("select YJFZH0 from YJ_YW0000 where YJDJH0 = " + number(blood_)), group);
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer());
    EXPECT_EQ(w->DBGridEhYw->item(rowOf(w, blood_), 0)->text(), group) << "the list shows the group";
    // a grouped order keeps its quantity in the edit dialog
    w->DBGridEhYw->setCurrentCell(rowOf(w, blood_), 0);
    bool quantityLocked = false;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* e = qobject_cast<TfrmYJ_XmEdit*>(d);
        ASSERT_NE(e, nullptr);
        quantityLocked = !e->UMEdtSL->isEnabled();
        e->reject();
    });
    w->TBtnEditClick();
    EXPECT_TRUE(quantityLocked);
    // 消组
    select(w, {blood_});
    w->TBtnQxtzClick();
    EXPECT_EQ(q("select coalesce(YJFZH0::text, '-') from YJ_YW0000 where YJDJH0 = " + number(blood_)), "-");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer());
}

TEST_F(OrderMaintenanceDesk, TheEditChangesTheOrderAndItsDetailRowsOrNothing) {
    TfrmYJ_xmwh* w = open();
    w->DBGridEhYw->setCurrentCell(rowOf(w, blood_), 0);
    QString loadedItem, loadedDetails;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* e = qobject_cast<TfrmYJ_XmEdit*>(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), "修改医技项目");
        loadedItem = e->InpEdtSqxm->text();
        QStringList ticks;
        for (int i = 0; i < e->LstVwMxxm->topLevelItemCount(); ++i)
            ticks << e->LstVwMxxm->topLevelItem(i)->text(0) + (e->LstVwMxxm->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "-");
        loadedDetails = ticks.join(',');
        // the third count too, two of it; letters and a point are dropped from the detail quantity
        QTreeWidgetItem* third = e->LstVwMxxm->topLevelItem(2);
        third->setCheckState(0, Qt::Checked);
        e->LstVwMxxm->setCurrentItem(third);
        EXPECT_TRUE(e->Edit1->isEnabled());
        e->Edit1->setFocus();
        QTest::keyClicks(e->Edit1, "a.2");
        EXPECT_EQ(e->Edit1->text(), "2");
        e->UMEdtSL->setText("3");
        e->EdtBz->setText("复查");
        e->BtnSaveClick();
        EXPECT_EQ(e->result(), QDialog::Accepted);
    });
    w->TBtnEditClick();
    EXPECT_EQ(loadedItem, "血常规");
    EXPECT_EQ(loadedDetails, "白细胞计数+,红细胞计数+,血小板计数-");
    EXPECT_TRUE(boxes().contains("项目修改成功！")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select concat_ws('|', trim_scale(SL0000), BZ0000) from YJ_YW0000 where YJDJH0 = " + number(blood_)), "3|复查");
    EXPECT_EQ(q("select string_agg(ZLXMID || ':' || trim_scale(SL0000), ',' order by ZLXMID) from YJ_YWXMMX where YJDJH0 = " +
                number(blood_)),
              "83111:1,83112:1,83113:2");
    EXPECT_EQ(q("select string_agg(distinct trim_scale(SL0000)::text, ',') from YJ_YWJJ00 where YJDJH0 = " + number(blood_)), "3")
        << "priced again with the change";
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer());
    EXPECT_EQ(w->DBGridEhYw->currentRow(), rowOf(w, blood_)) << "back on the edited order";

    // charged at another desk after the dialog loaded it: refused, nothing of the change kept
    DialogHook::clear();
    DialogHook::pushDriver([&](QWidget* d) {
        auto* e = qobject_cast<TfrmYJ_XmEdit*>(d);
        ASSERT_NE(e, nullptr);
        testdb::exec("update YJ_YW0000 set SFDJH0 = 1 where YJDJH0 = " + number(blood_));
        e->UMEdtSL->setText("1");
        e->LstVwMxxm->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        e->BtnSaveClick();
        EXPECT_NE(e->result(), QDialog::Accepted) << "the dialog stays open";
        EXPECT_EQ(DialogHook::shown().last().title, "修改医技项目");
        e->reject();
    });
    w->TBtnEditClick();
    EXPECT_EQ(q("select trim_scale(SL0000) from YJ_YW0000 where YJDJH0 = " + number(blood_)), "3");
    EXPECT_EQ(q("select count(*) from YJ_YWXMMX where YJDJH0 = " + number(blood_)), "3");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "the failed edit was rolled back";

    // an order that moved on is not loaded
    EditOrderNo = static_cast<double>(blood_);
    TfrmYJ_XmEdit moved;
    DialogHook::clear();
    EXPECT_FALSE(moved.FormShow()) << "charged now";
    EXPECT_EQ(boxes(), QStringList({"该项目已经改变,请刷新后再操作！"}));
    EXPECT_EQ(moved.EdtZyhghh->text(), "");
}

TEST_F(OrderMaintenanceDesk, TheEditsChecksStopTheSave) {
    EditOrderNo = static_cast<double>(film_);
    EditVisitDeptNo = 2001;
    TfrmYJ_XmEdit e;
    ASSERT_TRUE(e.FormShow());
    EXPECT_EQ(e.EdtZyhghh->text(), "000000083801");
    EXPECT_EQ(e.UMEdtCsrq->text(), "1970.01.01");
    EXPECT_EQ(e.ECmbJcks->CurrentValue(), "3001");
    struct Case {
        std::function<void()> mar;
        const char* message;
    } cases[] = {
        {[&] { e.InpEdtYS->clear(); }, "开单医生必须填写"},
        {[&] { e.InpEdtKdks->clear(); }, "开单科室必须填写"},
        {[&] { e.UMEdtSL->clear(); }, "数量必须填写"},
        {[&] { e.ECmbJcks->setCurrentIndex(-1); }, "该项目有两个以上执行科室，请选择其中一个！"},
        {[&] { e.LstVwMxxm->topLevelItem(0)->setCheckState(0, Qt::Unchecked); }, "明细项目至少要选择一个！"},
        {[&] {
             e.UMEdtCsrq->setEnabled(true);
             e.UMEdtCsrq->setText("2000.13.01");
         },
         "日期格式应象2000.01.01"},
        {[&] { e.UMEdtSL->setText("0"); }, ""},  // the server's refusal
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(e.FormShow());
        c.mar();
        DialogHook::clear();
        e.BtnSaveClick();
        ASSERT_FALSE(DialogHook::shown().isEmpty());
        if (*c.message) EXPECT_EQ(DialogHook::shown().first().text, c.message);
        else EXPECT_EQ(DialogHook::shown().first().title, "修改医技项目");
        EXPECT_EQ(q("select trim_scale(SL0000) from YJ_YW0000 where YJDJH0 = " + number(film_)), "1");
    }
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer());
}


// From fee entry's 医技修改 the real window lists the visit's orders fee entry does not hold yet;
// what it leaves listed at 退出 comes into the fee grid.
TEST_F(OrderMaintenanceDesk, FeeEntryOpensTheMaintenanceAndTakesTheOrdersBack) {
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_SFYXSFCDLYJXM = "Y";
    LoadedParameters.SF_YJXMYXTS = 7;
    auto* fee = new TfrmMZSF_FYXX00_REG000;
    std::unique_ptr<TfrmMZSF_FYXX00_REG000> keep(fee);
    fee->PatientId = 83801;
    fee->VisitId = 83801;
    fee->Edit("edFBBH00")->setText("1");
    fee->SetMode("收费登记");
    fee->Edit("edMZH000")->setText("000000083801");
    fee->Edit("edFBMC00")->setText("自费");
    fee->Edit("edBRXM00")->setText("门维护");
    fee->Edit("edBRLB00")->setText("门诊费用");
    fee->Edit("edGHKS01")->setText("2001");
    fee->Edit("edGHLB00")->setText("普通门诊");
    fee->LoadVisit(0);
    fee->show();
    QApplication::processEvents();
    auto* button = fee->findChild<QPushButton*>("btnYJXG");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << "the maintenance window is installed";
    auto inGrid = [fee](qint64 order) {
        int n = 0;
        for (int r = 1; r <= fee->Model().rows.LastRow(); ++r) n += fee->Model().rows.Cell(FeeCol::DocNo, r) == QString::number(order);
        return n;
    };
    QStringList shown;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* w = qobject_cast<TfrmYJ_xmwh*>(d);
        ASSERT_NE(w, nullptr) << d->metaObject()->className();
        shown = listed(w);
        // the film goes: the other orders come into the charge
        w->DBGridEhYw->setCurrentCell(rowOf(w, film_), 0);
        w->DBGridEhYw->setFocus();
        DialogHook::pushAnswer(true);
        w->TBtnDeleteClick();
        QTest::mouseClick(w->TBtnExit, Qt::LeftButton);
    });
    button->click();
    QApplication::processEvents();
    EXPECT_FALSE(shown.isEmpty()) << boxes().join('|').toStdString();
    EXPECT_FALSE(shown.contains(number(old_))) << "a month old: outside the period";
    EXPECT_EQ(q("select count(*) from YJ_YW0000 where YJDJH0 = " + number(film_)), "0");
    EXPECT_EQ(inGrid(film_), 0);
    EXPECT_GT(inGrid(blood_), 0) << boxes().join('|').toStdString();
    EXPECT_GT(inGrid(liver_), 0);
    fee->close();
    LoadedParameters = saved;
}


// On the demo's items a new user changes the liver test into a blood count: its sub-items come,
// the fixed ones ticked, and the change takes them.
TEST_F(OrderMaintenanceDesk, TheEditDialogTurnsAnOrderIntoAnItemWithSubItems) {
    TfrmYJ_xmwh* w = open();
    w->DBGridEhYw->setCurrentCell(rowOf(w, liver_), 0);
    QString entries;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* e = qobject_cast<TfrmYJ_XmEdit*>(d);
        ASSERT_NE(e, nullptr);
        e->InpEdtSqxm->setEnterBh(true);
        e->InpEdtSqxm->setInputFieldIndex(svPYM);
        ASSERT_TRUE(e->InpEdtSqxm->LookupByText("XCG"));
        e->InpEdtSqxm->setEnterBh(false);
        QStringList ticks;
        for (int i = 0; i < e->LstVwMxxm->topLevelItemCount(); ++i)
            ticks << e->LstVwMxxm->topLevelItem(i)->text(0) + (e->LstVwMxxm->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "-");
        entries = ticks.join(',');
        if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) e->grab().save("/tmp/yj-edit-subitems.png");
        e->BtnSaveClick();
        if (e->result() != QDialog::Accepted) e->reject();
    });
    w->TBtnEditClick();
    EXPECT_EQ(entries, "白细胞计数+,红细胞计数+,血小板计数-");
    EXPECT_EQ(q("select concat_ws('|', ZLXMID, (select string_agg(m.ZLXMID::text, ',' order by m.ZLXMID) from YJ_YWXMMX m"
                " where m.YJDJH0 = o.YJDJH0)) from YJ_YW0000 o where YJDJH0 = " + number(liver_)),
              "83102|83111,83112")
        << boxes().join('|').toStdString();
}

// A new item's detail entries and executing departments, as the edit dialog rebuilds them.
TEST_F(OrderMaintenanceDesk, ANewItemBringsItsSubItemsAndExecutingDepartments) {
    OrderEditDraft d;
    // the demo's blood count: its counts coded as its sub-items (its code and three characters) that
    // may be ordered, each checked where it is a fixed one
    d.DetailsForItem(83102, "YJ002", "2");
    QStringList entries;
    for (const OrderEditDraft::Detail& x : d.details) entries << x.caption + (x.checked ? "+" : "-");
    EXPECT_EQ(entries.join(','), "白细胞计数+,红细胞计数+,血小板计数-");
    d.DetailsForItem(83101, "YJ001", "2");  // no sub-items: the item itself, checked, with the quantity
    ASSERT_EQ(d.details.size(), 1);
    EXPECT_EQ(d.details[0].caption + d.details[0].quantity, "胸部正位片2");
    EXPECT_TRUE(d.details[0].checked);
    struct Case {
        qint64 item;
        const char* depts;
        int chosen;
    } cases[] = {
        {83101, "放射科", 0},                     // its fixed department
        {83105, "内科门诊", 0},                   // carried out where it is ordered: the login department
        {83102, "检验科", 0},                     // received from 内科门诊 by one department
        {83104, "放射科", 0},                     // executed in general by one
        {83106, "检验科", 0},                     // fixed
    };
    for (const Case& c : cases) {
        const int chosen = d.LoadEditExecDepts(c.item, 2001, QString());
        QStringList names;
        for (const auto& x : d.execDepts) names << x.first;
        EXPECT_EQ(names.join(','), QString::fromUtf8(c.depts)) << c.item;
        EXPECT_EQ(chosen, c.chosen) << c.item;
    }
    // two departments receive the liver test: none chosen unless the one shown before is among them
    EXPECT_EQ(d.LoadEditExecDepts(83103, 2001, QString()), -1);
    EXPECT_EQ(d.execDepts.size(), 2);
    EXPECT_GE(d.LoadEditExecDepts(83103, 2001, d.execDepts[1].first), 0);
    // a requesting department nothing is received from, an item no department executes: the login one
    EXPECT_EQ(d.LoadEditExecDepts(83106 + 1000000, 2001, QString()), 0);
    EXPECT_EQ(d.execDepts.first().second, "2001");
}

TEST_F(OrderMaintenanceDesk, ABlankNumberListsEveryOrderOfTheKindForTheDepartment) {
    TfrmYJ_xmwh* w = open(QString());
    EXPECT_EQ(w->Model().PatientId, 0);
    const QStringList all = listed(w);
    EXPECT_TRUE(all.contains(number(film_)) && all.contains(number(card_))) << all.join(',').toStdString();
    EXPECT_FALSE(all.contains(number(held_)));
    // 同组 across two patients stops at the first foreign row: nothing after it is grouped
    select(w, {film_, card_, blood_});
    ASSERT_EQ(w->SelectedRows().size(), 3);
    DialogHook::clear();
    w->TBtnTZClick();
    EXPECT_EQ(boxes(), QStringList({"不同的病人不能同组"}));
    EXPECT_EQ(q("select count(YJFZH0) from YJ_YW0000 where YJDJH0 in (" + number(film_) + "," + number(card_) + "," +
                number(blood_) + ")"),
              "0");
    // the inpatient kind: none of these
    w->RBtnZY->click();
    w->UMEdtZYHGHHKeyDown(Qt::Key_Return);
    EXPECT_FALSE(listed(w).contains(number(film_)));
}

// The period is the server's: with the server three days ahead of the workstation the window ends
// its period on the server's day, and an order written now (dated by the server) is listed.
TEST_F(OrderMaintenanceDesk, ThePeriodRunsToTheServersDay) {
    struct OrderMaintenanceServerAhead {
        OrderMaintenanceServerAhead() {
            testdb::exec("create or replace function sysdate() returns timestamp(0) language sql volatile as "
                         "$$ select (clock_timestamp() + interval '3 days')::timestamp(0) $$");
            AppClock::setServerTime(QDateTime::currentDateTime().addDays(3));
        }
        ~OrderMaintenanceServerAhead() {
            testdb::exec("create or replace function sysdate() returns timestamp(0) language sql volatile as "
                         "$$ select clock_timestamp()::timestamp(0) $$");
            AppClock::reset();
        }
    } ahead;
    const QDate serverDay = QDate::currentDate().addDays(3);
    TfrmYJ_xmwh w;
    EXPECT_EQ(w.DTPEnd->date(), serverDay);
    EXPECT_EQ(w.DTPFrom->date(), serverDay.addDays(-LoadedParameters.SF_YJXMYXTS));
    const qint64 later = add(83801, 83101, {83101});
    EXPECT_EQ(q("select KDRQ00 from YJ_YW0000 where YJDJH0 = " + number(later)), serverDay.toString("yyyyMMdd"));
    // every outpatient order of the department in the period: today's and the server's day's
    w.setProperty("VisitDeptNo", QStringLiteral("2001"));
    w.UMEdtZYHGHHKeyDown(Qt::Key_Return);
    EXPECT_TRUE(listed(&w).contains(number(later))) << listed(&w).join(',').toStdString();
    EXPECT_TRUE(listed(&w).contains(number(film_)));
}

}  // namespace test_ordermaintenance
