// Order entry as the cashier meets it: "医技代录" in fee entry opens "增加医技项目" on the visit, the
// clerk writes orders (refusals first), 退出 hands them back and fee entry charges them.
#include "../charging/feeentrydesk.h"
#include "testdb.h"

#include "charging/cashzf.h"
#include "charging/feeentrywindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "orders/orderedit.h"
#include "orders/ordermaintenance.h"
#include "orders/yjorderentrywindow.h"
#include "orders/yjorderprocs.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace test_yjorderentry {

// Plays the clerk at the fee entry and order windows against the test database. The windows run as
// dialogs inside the click that opens them, so a test first queues a driver or an answer in
// DialogHook, then clicks, and afterwards reads the messages shown. Order numbers handed back by a
// window become rows in fee entry's grid, and chargeInCash() turns those into a receipt. Some
// tests use the order window or TOrderEntry directly. Login, parameters and the next invoice
// number are shared state, which SetUp replaces and TearDown puts back.
class OrderEntry : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Both globals are copied before the first change below, so TearDown can restore them
        // whole.
        savedSession = LoginSession;
        savedParameters = LoadedParameters;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_SFYXSFCDLYJXM = "Y";  // the proxy buttons shown
        LoadedParameters.SF_FYJSSFXXZTSBZ = "N";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoginSession.DeptName = QStringLiteral("门诊收费处");
        LoginSession.DeptHospitalId = QStringLiteral("001");
        LoginSession.MachineName = QStringLiteral("desk-yj-entry");
        feeentrydesk::UsePdfPrinters(tmp.path() + "/invoice.pdf", tmp.path() + "/default.pdf");
        // Kept for TearDown, since the next statement overwrites the desk's current invoice
        // number.
        keptInvoiceNo = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
        // Moves the desk past the highest number already used, so a charge cannot meet a used
        // invoice: with 1000612 used it becomes 1000613, with none used 1000600. The pattern keeps
        // non-numeric numbers away from the cast, and lpad restores seven digits.
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000599) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        DialogHook::clear();
    }
    void TearDown() override {
        // fee is a QPointer and turns null when the window is destroyed. If close() already
        // deletes it, the delete that follows gets a null pointer and does nothing.
        if (fee) {
            fee->close();
            delete fee.data();
        }
        // Comes before the update below, because an open unit of the windows could still hold a
        // lock on the invoice row.
        RollBackQuietly();
        testdb::exec("update BM_PJLYQK set PJDQH0 = '" + keptInvoiceNo + "' where PJLYID = 1");
        LoadedParameters = savedParameters;
        LoginSession = savedSession;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // 吴住院's clinic visit of today at 呼吸内科 (2101), in cash.
    TfrmMZSF_FYXX00_REG000* openFeeEntry() {
        fee = new TfrmMZSF_FYXX00_REG000;
        fee->PatientId = 83002;
        fee->VisitId = 83002;
        fee->Edit("edFBBH00")->setText("1");
        fee->SetMode("收费登记");
        fee->Edit("edMZH000")->setText("000000083002");
        fee->Edit("edFBMC00")->setText("自费");
        fee->Edit("edBRXM00")->setText("吴住院");
        fee->findChild<QComboBox*>("edXB0000")->setCurrentText("女");
        fee->Edit("edBRLB00")->setText("门诊费用");
        fee->Edit("edGHKS01")->setText("2101");
        fee->Edit("edGHLB00")->setText("普通门诊");
        fee->LoadVisit(0);
        fee->show();
        QApplication::processEvents();
        return fee;
    }
    // By code unless told, whatever search field earlier tests left.
    static void pick(TInputEditBDE* e, const QString& code, TSRMValue field = svBM) {
        // Turned on for the look-up and off again after it. A failed ASSERT_TRUE returns from pick
        // alone, and the calling test goes on.
        e->setEnterBh(true);
        e->setInputFieldIndex(field);
        ASSERT_TRUE(e->LookupByText(code)) << code.toStdString();
        e->setEnterBh(false);
    }
    // Texts of the messages since the last DialogHook::clear(), so a test clears just before the
    // step it wants to check.
    static QStringList boxes() {
        QStringList r;
        for (const auto& s : DialogHook::shown()) r << s.text;
        return r;
    }
    int feeRowsOf(const QString& doc) const {
        int n = 0;
        // Grid rows count from 1 up to and including LastRow(); each match adds 1, and 0 means the
        // order was not imported.
        for (int r = 1; r <= fee->Model().rows.LastRow(); ++r) n += fee->Model().rows.Cell(FeeCol::DocNo, r) == doc;
        return n;
    }
    // F12 and the cash payment confirmed; any other dialog before it is a failure.
    void chargeInCash() {
        DialogHook::clear();
        // Queued before btnOKClick(), because the payment dialog opens and closes within that
        // call.
        DialogHook::pushDriver([](QWidget* d) {
            if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
                // The answer must be waiting before the click, for a question asked while the
                // payment is being confirmed.
                DialogHook::pushAnswer(true);
                pay->BtnConfirm->click();
                // Still visible means the payment did not go through; closing it lets btnOKClick()
                // return instead of waiting for a user.
                if (pay->isVisible()) pay->done(QDialog::Rejected);
            } else if (auto* dlg = qobject_cast<QDialog*>(d)) {
                QStringList texts;
                // The label texts go into the failure message, so the log shows what the
                // unexpected dialog said.
                for (auto* l : d->findChildren<QLabel*>()) texts << l->text();
                ADD_FAILURE() << "before the payment: " << d->windowTitle().toStdString() << " " << texts.join('|').toStdString();
                dlg->reject();
            }
        });
        fee->btnOKClick();
        QApplication::processEvents();
    }
    TempFolder tmp;
    QPointer<TfrmMZSF_FYXX00_REG000> fee;
    QString keptInvoiceNo;
    TLoginSession savedSession;
    TLoadedParameters savedParameters;
};

TEST_F(OrderEntry, FromFeeEntryIntoTheCharge) {
    ASSERT_TRUE(IsWindowClassRegistered("TfrmYJ_xmsq"));
    openFeeEntry();
    auto* proxy = fee->findChild<QPushButton*>("btnYJDL");
    ASSERT_TRUE(proxy && proxy->isEnabled());

    // Declared outside the driver, which fills them while the window is open; they are checked
    // after it has closed.
    QString saved, listedAfterRefusals;
    QStringList refusals;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* w = qobject_cast<TfrmYJ_xmsq*>(d);
        // A failed ASSERT in here leaves the driver and not the test. saved then stays empty, and
        // the check after the click stops the test.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Edtxm->text(), "吴住院");
        EXPECT_TRUE(w->Edtxm->isReadOnly());
        EXPECT_EQ(w->EdtKb->text(), "呼吸内科");
        EXPECT_EQ(w->InpEdtYS->text(), "张伟") << "the visit's doctor";
        EXPECT_TRUE(w->RBtnZy->isEnabled()) << "she is in hospital";
        EXPECT_EQ(w->DBGridYw->rowCount(), 0);

        // the chest film: no sub-items, its one entry left unchecked under rule "1"
        pick(w->InpEdtSqxm, "YJ001");
        w->InpEdtSqxmExit();
        EXPECT_EQ(w->ECmbJcks->currentText(), "放射科");
        ASSERT_EQ(w->LstVwMxxm->count(), 1);
        EXPECT_EQ(w->LstVwMxxm->item(0)->checkState(), Qt::Unchecked);
        // Refused in the window because no sub-item is checked.
        w->BtnSave->click();
        w->LstVwMxxm->item(0)->setCheckState(Qt::Checked);
        w->UMEdtSL->setText("0");
        w->BtnSave->click();  // the server refuses the quantity; nothing is kept
        // Read before the valid save, so 0 shows that neither refused attempt left an order in the
        // list.
        listedAfterRefusals = QString::number(w->DBGridYw->rowCount());
        w->UMEdtSL->setText("1");
        w->BtnSave->click();
        // Nothing was cleared since the window opened, so this holds the messages of both refused
        // saves.
        refusals = boxes();
        ASSERT_EQ(w->DBGridYw->rowCount(), 1) << refusals.join('|').toStdString();
        // The last column holds the order number, which the checks after the window closes need.
        saved = w->DBGridYw->item(0, w->DBGridYw->columnCount() - 1)->text();
        EXPECT_EQ(w->DBGridYw->item(0, 8)->text(), "45.00");
        EXPECT_EQ(w->DBGridYwjj->rowCount(), 1) << "its priced item";

        // the blood count with its default sub-items, the same sample as the film is refused
        pick(w->InpEdtSqxm, "XCG", svPYM);  // its code also begins its sub-items' codes
        EXPECT_EQ(w->LstVwMxxm->count(), 3);
        w->InpEdtSqxmExit();
        // Asks for the same sample as the film, so the new order has to join the film's group. The
        // film was ordered once: quantity 2 is refused, quantity 1 accepted.
        w->ChkBoxTz->setChecked(true);
        w->UMEdtSL->setText("2");
        DialogHook::clear();
        w->BtnSave->click();
        EXPECT_EQ(boxes(), QStringList{"数量不相等的项目不能同组！"});
        w->UMEdtSL->setText("1");
        w->BtnSave->click();
        EXPECT_EQ(w->DBGridYw->rowCount(), 2);
        if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->grab().save("/tmp/yj-entry.png");
        // Leaving the window ends the dialog and hands its orders to fee entry; without it the
        // click below would not return.
        w->BtnExit->click();
    });
    // Runs the driver above from start to end before the next line is reached.
    proxy->click();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(refusals.contains("明细项目至少要选择一个！")) << refusals.join('|').toStdString();
    EXPECT_TRUE(std::any_of(refusals.begin(), refusals.end(), [](const QString& t) { return t.contains("数量必须大于零"); }))
        << refusals.join('|').toStdString();
    EXPECT_EQ(listedAfterRefusals, "0");
    // The blood count was saved last, so it is taken to be her order with the highest number.
    const QString second = testdb::scalar("select max(YJDJH0) from YJ_YW0000 where BRID00 = 83002");
    EXPECT_EQ(testdb::scalar("select count(distinct YJFZH0) || ':' || count(*) from YJ_YW0000 where YJDJH0 in (" + saved + ", " +
                             second + ")"),
              "1:2")
        << "one group";
    ASSERT_GT(feeRowsOf(saved), 0) << "handed back and imported";
    ASSERT_GT(feeRowsOf(second), 0);

    chargeInCash();
    const QString doc = testdb::scalar("select SFDJH0 from YJ_YW0000 where YJDJH0 = " + saved);
    // SFDJH0 stays 0 until an order is charged and then holds the receipt's number.
    EXPECT_NE(doc, "0") << boxes().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select sum(HJJE00) from SF_FYMX00 where DJH000 = " + doc + " and YDJLX0 = '1'"), "60.8")
        << "45.00 + 15.00 + 0.80";
}

// Looked up by number: a card holder on account must read his card; a registration no longer
// valid leaves the window unable to save; a typed birth date must be a date.
TEST_F(OrderEntry, LookUpsAndTheBirthDateRefuse) {
    TfrmYJ_xmsq w;
    w.setProperty("VisitDeptNo", "2001");
    w.show();
    QApplication::processEvents();
    // Goes through the field's own key handling and clears the messages first, so boxes() shows
    // what this one look-up said.
    const auto enter = [&](const QString& no) {
        w.UMEdtZYHGHH->setText(no);
        w.UMEdtZYHGHH->setFocus();
        DialogHook::clear();
        QTest::keyClick(w.UMEdtZYHGHH, Qt::Key_Return);
    };
    enter("000000009821");  // 褚六: a valid card, a visit on account
    EXPECT_TRUE(boxes().contains("持卡门诊病人必须读卡！")) << boxes().join('|').toStdString();
    EXPECT_TRUE(w.Edtxm->text().isEmpty());
    EXPECT_FALSE(w.Edtxm->isReadOnly());
    // Refusing the holder must also leave no visit behind, or a save could still be written for
    // him.
    EXPECT_EQ(w.Rules().Visit.patientId, 0);

    enter("G975100001");  // a registration of a year ago
    EXPECT_EQ(boxes(), QStringList{"没有有效挂号！"});
    EXPECT_FALSE(w.BtnSave->isEnabled());
    enter("000000009701");  // a valid one later does not bring 保存 back
    EXPECT_EQ(w.Edtxm->text(), "刘一");
    EXPECT_FALSE(w.BtnSave->isEnabled());
    w.LstVwMxxm->setFocus();
    DialogHook::clear();
    // With 保存 disabled, Enter in the sub-item list must not bring up a message either.
    QTest::keyClick(w.LstVwMxxm, Qt::Key_Return);
    EXPECT_TRUE(boxes().isEmpty());

    // A second window, because the first one keeps 保存 disabled after the invalid registration.
    TfrmYJ_xmsq byName;
    byName.show();
    QApplication::processEvents();
    byName.Edtxm->setText("路人丙");
    byName.UMEdtCsrq->setText("2000.13.01");
    DialogHook::clear();
    // Returns false for month 13 after showing one message; the valid date below returns true.
    EXPECT_FALSE(byName.UMEdtCsrqExit());
    EXPECT_EQ(boxes(), QStringList{"日期格式应象2000.01.01"});
    byName.UMEdtCsrq->setText("2000.12.01");
    EXPECT_TRUE(byName.UMEdtCsrqExit());
    RollBackQuietly();
}

// The executing departments in the Part's order: the ordering department itself, a fixed one, the
// receiving ones of the requesting department, the item's in general, else the visit's; and the
// sub-items checked by YJ_MXXMSFQX.
TEST_F(OrderEntry, ExecutingDepartmentsAndSubItemsOfAnItem) {
    TOrderEntry e;
    e.VisitDeptNo = "2001";
    // Gives each department as name:id, because two may share a name, as the two 检验科 with 3002 and
    // 8302 do. The second argument is the department shown in the window, used when no other rule
    // finds one.
    const auto depts = [&](qint64 item) {
        QStringList r;
        for (const TOrderChoice& d : e.ExecDepts(item, "内科门诊")) r << d.name + u':' + QString::number(d.id);
        return r.join(u',');
    };
    // 1001 is the login department that SetUp put into LoginSession.
    EXPECT_EQ(depts(83105), "门诊收费处:1001") << "the login department carries it out";
    EXPECT_EQ(depts(83101), "放射科:3001");
    EXPECT_EQ(depts(83103), "检验科:3002,检验科:8302");
    EXPECT_EQ(depts(83104), "放射科:3001");
    e.VisitDeptNo = "2101";
    // Item 83103 has receiving departments for 2001 but none for 2101, so the result is the name
    // shown together with the visit's department number.
    EXPECT_EQ(depts(83103), "内科门诊:2101") << "nothing for 呼吸内科: the department shown";

    // Sets the rule on the shared object before each listing; + stands for checked. The name and
    // code passed on describe an item without sub-items, which is then listed as its own single
    // entry.
    const auto marks = [&](const char* rule, qint64 item) {
        e.SubItemRule = QString::fromLatin1(rule);
        QStringList r;
        for (const TOrderChoice& c : e.SubItems(item, "胸部正位片", "YJ001")) r << c.name + (c.checked ? "+" : "-");
        return r.join(u',');
    };
    // Rule 1 checks the item's default sub-items, two of three here; Y checks the three of them
    // and N none.
    EXPECT_EQ(marks("1", 83102), "白细胞计数+,红细胞计数+,血小板计数-");
    EXPECT_EQ(marks("Y", 83102), "白细胞计数+,红细胞计数+,血小板计数+");
    EXPECT_EQ(marks("N", 83102), "白细胞计数-,红细胞计数-,血小板计数-");
    EXPECT_EQ(marks("1", 83101), "胸部正位片-") << "the item itself, left for the clerk";
    EXPECT_EQ(marks("Y", 83101), "胸部正位片+");

    // YJ_XMZJYSWSSKS: the doctors holding rights in the department of that name; the name is bound
    EXPECT_EQ(e.DoctorPickerFilter("' or 1=1 --"), "1 = 0");
    EXPECT_EQ(e.DoctorPickerFilter("呼吸内科"), "ygbh00 in (select YGBH00 from VW_XT_YHBMQX where BMBH00 in (2101))");
    RollBackQuietly();
}

// More than 200 listed orders: only the first 200 go back.
TEST_F(OrderEntry, TwoHundredOrdersGoBack) {
    QStringList listed;
    for (int i = 1; i <= 201; ++i) listed << QString::number(61900000 + i);
    const QStringList back = TOrderEntry::ReturnedOrders(listed);
    // 201 numbers go in and 61900201 is dropped; order is kept, so the list ends at 61900200.
    ASSERT_EQ(back.size(), 200);
    EXPECT_EQ(back.first(), "61900001");
    EXPECT_EQ(back.last(), "61900200");
    // A short list is not padded: value(1) on a list of one gives a default QString.
    EXPECT_EQ(TOrderEntry::ReturnedOrders({"7"}).value(1), QString());

    // a person by name with 201 open orders of today and one of yesterday: 退出 hands back the
    // first 200 of today's
    const QString orders = "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, BRXM00, ZLXMID, ZLXMJC, SL0000, YJKS00,"
                           " KDKS00, KDRQ00, KDSJ00, XMZT00, SFDJH0) select 8398000 + i, 0, '0', '0', '路人庚', 83101,"
                           " '胸部正位片', 1, 3001, 2001, to_char(sysdate() - (i = 0)::int * interval '1 day', 'YYYYMMDD'),"
                           " '08:00:00', '1', 0 from generate_series(0, 201) i";
    // The series 0 to 201 makes 202 rows. For i = 0 the interval is one day, so 8398000 is dated
    // yesterday; 8398001 to 8398201 are today's, which gives the 201 rows expected in the grid.
    testdb::exec(orders);
    TfrmYJ_xmsq w;
    w.setProperty("VisitDeptNo", "2001");
    w.show();
    QApplication::processEvents();
    w.Edtxm->setText("路人庚");
    // With no visit loaded, the list goes by the typed name.
    w.ListTodayOrders();
    EXPECT_EQ(w.DBGridYw->rowCount(), 201);
    w.BtnExitClick();
    const QStringList handed = w.returnedOrders();
    ASSERT_EQ(handed.size(), 200);
    EXPECT_EQ(handed.first(), "8398001") << "yesterday's order is neither listed nor handed back";
    // 201 were listed, so 8398201 is the one cut off.
    EXPECT_EQ(handed.last(), "8398200");
    // This fixture keeps no list of orders to delete, so the test removes its own number range.
    testdb::exec("delete from YJ_YW0000 where YJDJH0 between 8398000 and 8398201");
    RollBackQuietly();
}

// A person by name whose typed birth date is no day: the save stops at the date, nothing written.
TEST_F(OrderEntry, ABirthDateThatIsNoDayStopsTheSave) {
    TfrmYJ_xmsq w;
    w.setProperty("VisitDeptNo", "2001");
    w.show();
    QApplication::processEvents();
    w.Edtxm->setText("路人辛");
    w.Edtxb->setText("男");
    // The other fields are filled in properly, so the date is the one thing that can stop the
    // save.
    w.UMEdtCsrq->setText("2000.13.01");
    pick(w.InpEdtSqxm, "YJ001");
    w.InpEdtSqxmExit();
    ASSERT_EQ(w.LstVwMxxm->count(), 1);
    w.LstVwMxxm->item(0)->setCheckState(Qt::Checked);
    w.InpEdtKdks->setText("内科门诊");
    pick(w.InpEdtYS, "陈医生", svMC);
    DialogHook::clear();
    w.BtnSaveClick();
    EXPECT_EQ(boxes(), QStringList{"日期格式应象2000.01.01"});
    EXPECT_EQ(testdb::scalar("select count(*) from YJ_YW0000 where BRXM00 = '路人辛'"), "0");
    // Nothing else is changed before the second save, so its success shows that the date alone had
    // stopped the first.
    w.UMEdtCsrq->setText("2000.12.01");
    DialogHook::clear();
    w.BtnSaveClick();
    // The dots are dropped for storage: 2000.12.01 becomes 20001201. Visit number and patient are
    // 0, as for other orders by name.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', count(*), min(ZYHGHH), min(BRID00), min(CSRQ00), min(MZZYBZ)) from YJ_YW0000"
                             " where BRXM00 = '路人辛'"),
              "1|0|0|20001201|0")
        << boxes().join('|').toStdString();
    EXPECT_EQ(w.DBGridYw->rowCount(), 1) << "today's orders of that name without visit";
    // The child rows are found through the order's name, so the order row has to go last; deleted
    // earlier, it would leave the subqueries empty and the children behind.
    testdb::exec("delete from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where BRXM00 = '路人辛');"
                 " delete from YJ_YWJJ00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where BRXM00 = '路人辛');"
                 " delete from YJ_YWXMMX where YJDJH0 in (select YJDJH0 from YJ_YW0000 where BRXM00 = '路人辛');"
                 " delete from YJ_YW0000 where BRXM00 = '路人辛'");
    RollBackQuietly();
}

// "医技修改" end to end: orders written at this desk are its own, so the clerk deletes one and
// changes another in the maintenance window; what 退出 leaves listed comes into the fee grid and
// is charged at its new price.
TEST_F(OrderEntry, MaintenanceFromFeeEntryIntoTheCharge) {
    ASSERT_TRUE(IsWindowClassRegistered("TfrmYJ_xmwh"));
    // Writes an order as this operator and prices it, with one Commit for both, so the window
    // meets a saved and priced order.
    auto write = [](qint64 item, const QList<qint64>& details) {
        YjOrderFields f;
        f.execDept = item == 83101 ? 3001 : 3002;  // not the desk's department
        f.patientId = 83002;
        f.visitId = 83002;
        f.itemId = item;
        f.doctor = 701;
        f.orderDept = 2101;
        f.enteredBy = LoginSession.OperatorName;
        for (qint64 d : details) f.details << YjOrderDetail{d, Quantity::of(1)};
        const qint64 n = YjAddOrder(f);
        YjPriceOrder(n);
        ExecSql(QStringLiteral("Commit"));
        return n;
    };
    const qint64 film = write(83101, {83101});
    const qint64 blood = write(83102, {83111, 83112});
    // Joined with a comma to fit into the in (...) list of the query below.
    const QString both = QString("%1, %2").arg(film).arg(blood);
    EXPECT_EQ(testdb::scalar("select string_agg(yjlrbz, ',') from YJ_YW0000 where YJDJH0 in (" + both + ")"), "Y,Y");
    openFeeEntry();
    auto* button = fee->findChild<QPushButton*>("btnYJXG");
    ASSERT_TRUE(button && button->isEnabled());
    QStringList listed, handed;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* w = qobject_cast<TfrmYJ_xmwh*>(d);
        ASSERT_NE(w, nullptr) << d->metaObject()->className();
        // Column 19 holds the order number. The row is searched for each time because deleting an
        // order shifts the rows below it; -1 means it is not listed.
        auto rowOf = [w](qint64 order) {
            for (int r = 0; r < w->DBGridEhYw->rowCount(); ++r)
                if (w->DBGridEhYw->item(r, 19)->text() == QString::number(order)) return r;
            return -1;
        };
        ASSERT_GE(rowOf(film), 0) << boxes().join('|').toStdString();
        ASSERT_GE(rowOf(blood), 0);
        w->DBGridEhYw->setCurrentCell(rowOf(film), 0);
        w->DBGridEhYw->setFocus();
        // The answer has to be queued first, since the question is asked inside TBtnDeleteClick().
        DialogHook::pushAnswer(true);  // "您确定要删除项目吗？"
        w->TBtnDeleteClick();
        w->DBGridEhYw->setCurrentCell(rowOf(blood), 0);
        // Queued after the deletion, so that the next dialog to open is the edit dialog this
        // driver expects.
        DialogHook::pushDriver([](QWidget* e) {
            auto* edit = qobject_cast<TfrmYJ_XmEdit*>(e);
            ASSERT_NE(edit, nullptr);
            edit->UMEdtSL->setText("2");
            edit->BtnSaveClick();
            // If the save was refused the dialog is still open; rejecting it lets TBtnEditClick()
            // return.
            if (edit->isVisible()) edit->reject();
        });
        w->TBtnEditClick();
        // Read after both changes and before leaving, as the list that the hand-over must match.
        for (int r = 0; r < w->DBGridEhYw->rowCount(); ++r) listed << w->DBGridEhYw->item(r, 19)->text();
        QTest::mouseClick(w->TBtnExit, Qt::LeftButton);
        // Taken inside the driver, while the window still exists.
        handed = w->property("ReturnedOrders").toStringList();
    });
    button->click();
    QApplication::processEvents();
    EXPECT_TRUE(boxes().contains("删除成功!")) << boxes().join('|').toStdString();
    EXPECT_TRUE(boxes().contains("项目修改成功！")) << boxes().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from YJ_YW0000 where YJDJH0 = " + QString::number(film)), "0");
    EXPECT_FALSE(listed.contains(QString::number(film)));
    EXPECT_EQ(handed, listed);
    // The deleted film must not reach the fee grid, although fee entry was opened while the order
    // still existed.
    EXPECT_EQ(feeRowsOf(QString::number(film)), 0);
    ASSERT_GT(feeRowsOf(QString::number(blood)), 0) << "handed back and imported";

    chargeInCash();
    const QString doc = testdb::scalar("select SFDJH0 from YJ_YW0000 where YJDJH0 = " + QString::number(blood));
    // 0 would mean that the order was not charged, and the receipt query below would have nothing
    // to find.
    ASSERT_NE(doc, "0") << boxes().join('|').toStdString();
    // charged as changed: two of it, at what the change priced
    EXPECT_EQ(testdb::scalar("select string_agg(distinct trim_scale(SL0000)::text, ',') from YJ_YWJJ00 where YJDJH0 = " +
                             QString::number(blood)),
              "2");
    // The expected amount is read from the priced items and not fixed here. trim_scale removes
    // trailing zeros on both sides, so 31.60 and 31.6 compare equal as text.
    const QString priced =
        testdb::scalar("select trim_scale(sum(ZJE000))::text from YJ_YWJJ00 where YJDJH0 = " + QString::number(blood));
    ASSERT_FALSE(priced.isEmpty());
    // Narrowed to this order by YDJH00, because the window hands back what it lists and the
    // receipt may carry other orders of hers.
    EXPECT_EQ(testdb::scalar("select trim_scale(sum(HJJE00))::text from SF_FYMX00 where DJH000 = " + doc +
                             " and YDJLX0 = '1' and YDJH00 = " + QString::number(blood)),
              priced);
}

}  // namespace test_yjorderentry
