// The payment dialog against the database and the simulated card library: one payment line per
// method committed with the charge or nothing, and an e-wallet debit made once whatever fails.
#include "charging/cashzf.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_cashzf {

namespace {

// Runs the payment dialog against the database and a card library played from a scenario file,
// then compares the booked lines, the wallet's records and the card's balance. A test writes the
// charge's record with charge, fills and shows the dialog with open and presses Confirm through
// confirm; other helpers read back what was committed. The scenario file is input and result at
// once, as a debit changes the balance in it. WalletPayment switches the e-wallet on over the same
// fixture. The dialog shows yuan while the card and its records count fen, so balance 7300 appears
// as 73.00.
const char* const kWallet = "[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\n"
                            "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n";
// Several queries and the journal's file pattern spell 1001 out, so a new number here has to be
// carried over to them.
constexpr int kDoc = 1001;

// One grid line for open. For cash and transfers `kind` holds the currency, for a bank card the
// bank; a row that names neither rate nor card gets 1.00 and a blank.
struct Row {
    const char* method;
    const char* kind;
    const char* amount;
    const char* rate = "1.00";
    const char* card = "";
};

class PaymentDialog : public DbTest {
protected:
    // The tables the suite empties, put back for the suites after it.
    static inline std::unique_ptr<testdb::KeptTables> kept;
    static void SetUpTestSuite() {
        // The tables are kept before the first SetUp empties them. WalletPayment inherits this
        // pair of functions, so its suite keeps and puts back the tables once more for itself.
        kept = std::make_unique<testdb::KeptTables>(QStringList{"SF_DZQBLS", "SF_DZQBDJ", "SF_BRJFB0", "IC_YHXX00",
                                                                "BM_BRXXB0", "BM_YHKDM0", "BM_WBHLB0"});
    }
    static void TearDownTestSuite() { kept.reset(); }
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        ApplyParameterDefaults(LoadedParameters, false);
        LoadedParameters.SF_GHDLX0 = "9";
        LoadedParameters.SF_SFCKJDDW = 1;
        // These are globals that the refund test changes; setting them here lets a test start as a
        // plain payment whatever ran before.
        PayRefundFlag = 0;
        PayLockedRows = 1;
        LoginSession.OperatorId = 5;
        LoginSession.OperatorName = "收费员";
        LoginSession.HospitalId = "001";
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        // The closing slash matters, because file names are appended to this path directly.
        EWalletDir = dir.path() + "/wallet/";
        QDir().mkpath(EWalletDir);
        scenario(kWallet);
        // Card S12345678 is the sbkh of kWallet and belongs to patient 1, whose name the wallet's
        // records later show. 港币 with rate 0 and 日元 without a rate are there for the rate checks,
        // and 人民币 survives the delete because the tests pay in it.
        testdb::exec(
            "delete from SF_DZQBLS; delete from SF_DZQBDJ; delete from SF_BRJFB0; delete from IC_YHXX00;"
            " delete from BM_BRXXB0; delete from BM_YHKDM0; delete from BM_WBHLB0 where WBHLMC <> '人民币';"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ) values (1, 'MZ1', '张三', '男', '19800131');"
            " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00) values ('S12345678', 'YB-CPUK', '1', 1);"
            " insert into BM_YHKDM0 values ('01', '工商银行'), ('02', '建设银行');"
            " insert into BM_WBHLB0 values ('美元', 7.1, 1), ('港币', 0, 2), ('日元', null, 3)");
    }
    void TearDown() override {
        // The dialog goes first, while the database and the card library it works with are still
        // in place.
        dlg.reset();
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        DbTest::TearDown();
    }
    void scenario(const QByteArray& text) { dir.write("ICK_SIM.ini", text); }
    // The balance in fen as the scenario file now has it. -1 stands for an unreadable file or a
    // missing balance line, so neither can pass for an emptied wallet, which is 0.
    int walletBalance() const {
        QFile f(dir.file("ICK_SIM.ini"));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("balance=")) return line.mid(8).trimmed().toInt();
        return -1;
    }
    // The record the charge wrote under its payment document, committed or on the open unit.
    void charge(const char* due, bool committed = true) {
        const QString sql = QStringLiteral(
                                "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00,"
                                " ZFFSMC, JFBZ00, JZDH00) values (%1, 1, 1, 1, %2, to_char(current_date, 'YYYYMMDD'), '10:00:00', 1, '现金',"
                                " '0', 5001)")
                                .arg(kDoc)
                                .arg(due);
        // A committed record goes in over the tests' own connection. The other branch uses the
        // program's main connection and leaves the unit open, so testdb::scalar does not see the
        // row until the dialog commits.
        if (committed) testdb::exec(sql);
        else ExecSql(sql);
    }
    // Amounts and grid are filled before StartPayment takes up the document, and only then is the
    // dialog shown. The first grid row is already there, so AddGridRow is called from the second
    // on.
    void open(const char* due, const QList<Row>& rows) {
        dlg = std::make_unique<TfrmMZSF_CASHZF>();
        dlg->edZJE000->setText(due);
        dlg->edYFJE00->setText(due);
        dlg->edJZJE00->setText("0.00");
        for (int r = 0; r < rows.size(); ++r) {
            if (r > 0) dlg->AddGridRow();
            const Row& x = rows[r];
            // Grid column 0 is skipped, so these land in columns 1 to 6. Column 5, the converted
            // amount, is left blank for the dialog to work out.
            const char* cells[] = {x.method, x.kind, x.amount, x.rate, "", x.card};
            for (int c = 0; c < 6; ++c)
                dlg->SGrid->setItem(r, c + 1, new QTableWidgetItem(QString::fromUtf8(cells[c])));
        }
        dlg->edHBLX00->setEditText("人民币");
        dlg->edHL0000->setText("1.00");
        dlg->edZHJE00->setText("0");
        dlg->StartPayment(kDoc);
        dlg->show();
        QApplication::processEvents();
    }
    bool confirm() {
        // The Yes has to be queued beforehand, because the question comes up inside
        // BtnConfirmClick and is answered before that call returns.
        DialogHook::pushAnswer(true);
        dlg->BtnConfirmClick();
        return dlg->result() == QDialog::Accepted && dlg->CanCloseFlag;
    }
    // Per method what the hand-in will sum, committed.
    QString byMethod() {
        // Gives for example "1=57.50 2=10.00 8=20.00": method number and sum, in order of the
        // number. Two lines of one method fall together, and rows still uncommitted on the main
        // connection do not count.
        return testdb::scalar(QStringLiteral("select string_agg(ZFFS00 || '=' || s, ' ' order by ZFFS00) from (select"
                                             " ZFFS00, sum(JFJE00) s from SF_BRJFB0 where DJH000 = %1 group by ZFFS00) t")
                                  .arg(kDoc));
    }
    QString lastDetail() const {
        // Searches from the newest box back, so an earlier detail message cannot hide the latest;
        // the result is empty when there was none.
        for (int i = DialogHook::shown().size() - 1; i >= 0; --i)
            if (DialogHook::shown()[i].kind == "detail") return DialogHook::shown()[i].text;
        return {};
    }
    QStringList texts() const {
        QStringList l;
        for (const auto& s : DialogHook::shown()) l << s.text;
        return l;
    }
    // The server process behind the main connection, which a scenario can name as the one to cut
    // off.
    int mainPid() {
        DbQuery q(&dm().DBHis);
        q.SetSql("select pg_backend_pid()");
        q.Open();
        const int pid = q.Field(0).AsString().toInt();
        // Ends the unit the select began. It would also throw away a charge left open on this
        // connection, so this helper suits committed charges only.
        ExecSql("RollBack");
        return pid;
    }
    void restart() {
        dlg.reset();
        // Released before the new one is made; a plain assignment would build the second database
        // module while the first was still alive.
        db.reset();
        db = std::make_unique<TfrmDB>();
        db->ConnectMain(testdb::params());
    }
    TempFolder dir;
    std::unique_ptr<TfrmMZSF_CASHZF> dlg;
};

TEST_F(PaymentDialog, ThreeMethodsWithChangeBookOneLineEachAndSumAsTheHandIn) {
    charge("87.50");
    // 60 + 20 + 10 is 90.00 against 87.50 due, so 2.50 goes back. The change comes off the cash
    // line, which is booked as 57.50, and the three lines add up to the due again.
    open("87.50", {{"现金", "人民币", "60"}, {"银行卡", "工商银行", "20", "1", "6222020000001111"}, {"转账", "人民币", "10"}});
    EXPECT_EQ(dlg->edHJSSJE->text(), "90.00");
    EXPECT_EQ(dlg->edZHJE00->text(), "2.50");
    ASSERT_TRUE(confirm()) << texts().join("|").toStdString();
    EXPECT_TRUE(texts().contains("确认合计实收[折合人民币]为：90.00 元！"));
    EXPECT_EQ(byMethod(), "1=57.50 2=10.00 8=20.00");
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where DJH000 = 1001"), "87.5");
    // concat_ws leaves out null columns, so the cash and transfer lines show only their number and
    // change, while the card line also has its bank and card number.
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws(',', XH0000, ZHHBJE, ZPKHYH, ZPZH00), ';' order by XH0000)"
                             " from SF_BRJFB0 where DJH000 = 1001"),
              "1,2.50;2,0.00,工商银行,6222020000001111;3,0.00") << "the change is stored once";
    EXPECT_FALSE(dm().DBHis.inTransaction()) << "no unit open after OK";
    dlg->BtnConfirmClick();  // a second press on a closed dialog
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where DJH000 = 1001"), "3");
}

TEST_F(PaymentDialog, ARefusedRowUndoesTheRowsOnlyAndTheDialogStaysOpen) {
    charge("40", false);  // the caller kept its charge open
    // The third method does not exist, so two good rows come before the failure and have to be
    // undone with it.
    open("40", {{"现金", "人民币", "10"}, {"转账", "人民币", "10"}, {"支票", "人民币", "10"}, {"现金", "人民币", "10"}});
    EXPECT_FALSE(confirm());
    EXPECT_EQ(lastDetail(), "第3行:支付方式支票不存在!");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0"), "0") << "nothing committed";
    // Read over the main connection, where the caller's open unit is visible: the 40 is still
    // there although the outside count above was 0. A full rollback would have lost it.
    DbQuery q(&dm().DBHis);
    q.SetSql("select count(*), sum(JFJE00) from SF_BRJFB0 where DJH000 = 1001");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "1") << "the charge's own record is still there";
    EXPECT_EQ(q.Field(1).AsString(), "40");
    q.Close();
    dlg->SGrid->item(2, 1)->setText("转账");
    ASSERT_TRUE(confirm());
    // With the third row turned into a transfer, each method has two rows of 10.
    EXPECT_EQ(byMethod(), "1=20.00 2=20.00") << "the charge committed with its lines";
}

TEST_F(PaymentDialog, RefundsLockedRowsAndTooMuchPaidOut) {
    charge("-50");
    // what the card paid for the settlement: a refund gives it back no more
    testdb::exec("insert into SF_JZB000 (JZDH00, BRID00) values (5001, 1) on conflict do nothing;"
                 " insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,"
                 " JZDH00, ZPZH00) values (1009, 1, 1, 0, 50, '20260101', '09:00:00', 8, '银行卡', '0', 5001, '6222')");
    // The destructor clears the rows even when a failed ASSERT leaves the test early. SF_JZB000 is
    // not among the tables the suite puts back, so its row must go here.
    struct Gone {
        ~Gone() { testdb::exec("delete from SF_BRJFB0 where DJH000 = 1009; delete from SF_JZB000 where JZDH00 = 5001"); }
    } gone;
    PayRefundFlag = 1;
    // -50 and -10 make 60 paid out where 50 is due, which is the excess Confirm refuses below.
    open("-50", {{"银行卡", "工商银行", "-50", "1", "6222"}, {"现金", "人民币", "-10"}});
    PayOriginalBankCardAmount = 50;
    PayLockedRows = 1;
    // The card's original amount and the locked row are set after open has shown the dialog, so
    // the totals are worked out again.
    dlg->RecalcTotals();
    EXPECT_EQ(dlg->lbYFJE00->text(), "应退(元)");
    EXPECT_EQ(dlg->lbHJSSJE->text(), "合计实退(￥)");
    EXPECT_FALSE(confirm());
    EXPECT_TRUE(texts().contains("多退病人退款金额，请修改退款金额!"));
    dlg->SGrid->setFocus();
    dlg->SGrid->setCurrentCell(0, 3);
    QTest::keyClick(dlg->SGrid, Qt::Key_Delete);
    QTest::keyClick(dlg->SGrid, Qt::Key_5);
    EXPECT_EQ(dlg->SGrid->rowCount(), 2) << "a locked row is not deleted";
    EXPECT_EQ(dlg->SGrid->item(0, 3)->text(), "-50") << "nor typed over";
    // Row 1 lies past the one locked row, so Delete takes it away; the remaining -50 meets the due
    // exactly.
    dlg->SGrid->setCurrentCell(1, 3);
    QTest::keyClick(dlg->SGrid, Qt::Key_Delete);
    EXPECT_EQ(dlg->SGrid->rowCount(), 1);
    ASSERT_TRUE(confirm());
    EXPECT_EQ(byMethod(), "8=-50.00");
    // The charge helper wrote this mark as 0; the refund's line carries 1.
    EXPECT_EQ(testdb::scalar("select JFBZ00 from SF_BRJFB0 where DJH000 = 1001"), "1");
}

TEST_F(PaymentDialog, GridInputRatesAndTheRowLimit) {
    charge("10");
    open("10", {{"现金", "人民币", "10"}});
    // Column 3 takes digits, one point and a leading minus, typed or pasted.
    dlg->SGrid->setCurrentCell(0, 3);
    dlg->SGrid->editItem(dlg->SGrid->item(0, 3));
    auto* editor = dlg->SGrid->findChild<QLineEdit*>(QString(), Qt::FindChildrenRecursively);
    QLineEdit* cellEditor = nullptr;
    // Combo boxes in the grid bring line edits of their own, so the search wants a visible one
    // that does not sit in a combo box. The first line edit found at all serves only when there is
    // no such editor.
    for (QLineEdit* e : dlg->SGrid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible() && !qobject_cast<QComboBox*>(e->parentWidget())) cellEditor = e;
    ASSERT_TRUE(cellEditor || editor);
    if (!cellEditor) cellEditor = editor;
    cellEditor->clear();
    // Typed keys are filtered one by one: the e is dropped and 13 remains. Pasted text is taken or
    // refused whole, so full-width digits and a second point leave the field empty.
    QTest::keyClicks(cellEditor, "1e3");
    EXPECT_EQ(cellEditor->text(), "13");
    cellEditor->clear();
    cellEditor->insert(QString::fromUtf8("１００"));
    cellEditor->insert("1.2.3");
    EXPECT_EQ(cellEditor->text(), "") << "pasted text is held to the same filter";
    // Escape closes the editor without writing to the cell, so the amount is still 10 for the
    // steps that follow.
    QTest::keyClick(cellEditor, Qt::Key_Escape);

    // A currency without a rate is refused; a change currency of rate 0 counts as 1.
    dlg->SGrid->setCurrentCell(0, 2);
    QTest::keyClick(dlg->SGrid, Qt::Key_Return);
    ASSERT_TRUE(dlg->edLBMC00->isVisible());
    dlg->edLBMC00->setCurrentText("港币");
    QTest::keyClick(dlg->edLBMC00, Qt::Key_Return);
    EXPECT_TRUE(texts().contains("货币类型港币的汇率未设置,请选择其它货币类型!"));
    EXPECT_EQ(dlg->SGrid->item(0, 2)->text(), "");
    dlg->edHBLX00->setCurrentText("港币");
    // Setting the text from code does not send `activated`, which Qt keeps for a user's choice, so
    // the test sends it itself. The -1 further down stands for a typed name that is not in the
    // list.
    emit dlg->edHBLX00->activated(dlg->edHBLX00->findText("港币"));
    EXPECT_EQ(dlg->edHL0000->text(), "1");
    dlg->edHBLX00->setEditText("卢布");
    emit dlg->edHBLX00->activated(-1);
    EXPECT_TRUE(texts().contains("请选择系统所设置的货币类型！"));

    // The method list puts a kind in: a bank-card kind typed by hand gives way to the first one.
    dlg->SGrid->item(0, 2)->setText("某某银行");
    dlg->SGrid->setCurrentCell(0, 1);
    QTest::keyClick(dlg->SGrid, Qt::Key_Return);
    ASSERT_TRUE(dlg->edZFFSMC->isVisible());
    EXPECT_EQ(dlg->edZFFSMC->itemText(0), "现金");
    EXPECT_EQ(dlg->edZFFSMC->itemText(1), "银行卡") << "transfer and bank card exchange places";
    dlg->edZFFSMC->setCurrentText("银行卡");
    QTest::keyClick(dlg->edZFFSMC, Qt::Key_Return);
    // 工商银行 is the first bank SetUp puts into BM_YHKDM0.
    EXPECT_EQ(dlg->SGrid->item(0, 2)->text(), "工商银行");

    // The 201st row.
    while (dlg->AddGridRow()) {
    }
    EXPECT_EQ(dlg->SGrid->rowCount(), 200);
    dlg->SGrid->setCurrentCell(199, 6);
    // Return in the last cell of the last row asks for a new row; at the limit it brings the
    // message instead.
    QTest::keyClick(dlg->SGrid, Qt::Key_Return);
    EXPECT_TRUE(texts().contains("您所输入的网格的行数已超出!"));
    EXPECT_EQ(dlg->SGrid->rowCount(), 200);
    // Enter walks the totals to Confirm without confirming.
    dlg->edHJSSJE->setFocus();
    QTest::keyClick(dlg->edHJSSJE, Qt::Key_Return);
    QTest::keyClick(dlg->edHBLX00->lineEdit(), Qt::Key_Return);
    QTest::keyClick(dlg->edHL0000, Qt::Key_Return);
    QTest::keyClick(dlg->edZHJE00, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dlg->BtnConfirm);
    EXPECT_FALSE(dlg->CanCloseFlag);
    dlg->BtnCancel->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

// The cashier types a card number into the last row's cell and presses Enter, as at the desk: the
// number stays and a new row is ready (it was written back empty before, and 确定 then asked for it).
TEST_F(PaymentDialog, ACardNumberTypedAndEnteredIsKept) {
    charge("30");
    open("30", {{"银行卡", "工商银行", "30", "1", ""}});
    dlg->SGrid->setFocus();
    dlg->SGrid->setCurrentCell(0, 6);
    QTest::keyClick(dlg->SGrid, Qt::Key_6);
    // The first key both opens the editor and is its first character, so the remaining digits go
    // to whichever widget now has the focus. 6 and 222020000000792 make the full number.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, dlg->SGrid) << "a key opens the cell's editor";
    QTest::keyClicks(editor, "222020000000792");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dlg->SGrid->item(0, 6)->text(), "6222020000000792");
    EXPECT_EQ(dlg->SGrid->rowCount(), 2);
    EXPECT_EQ(dlg->SGrid->currentRow(), 1);
    // The new empty row does not stand in the way of confirming.
    ASSERT_TRUE(confirm()) << texts().join(" | ").toStdString();
    EXPECT_EQ(testdb::scalar(QStringLiteral("select ZPZH00 from SF_BRJFB0 where DJH000 = %1 and ZFFS00 = 8").arg(kDoc)),
              "6222020000000792");
}

TEST_F(PaymentDialog, ALedFolderThatCannotBeMadeDoesNotStopThePayment) {
    charge("10");
    LoadedParameters.SF_LEDDISPJK = "Y";
    // The levels above the last one do not exist either, so the folder cannot be made in one step.
    LedDisplayDir = dir.path() + "/no/such/level";
    open("10", {{"现金", "人民币", "10"}});
    // Both are put back before the first ASSERT, so a failure cannot carry the display folder into
    // later tests.
    LoadedParameters.SF_LEDDISPJK = "N";
    LedDisplayDir.clear();
    EXPECT_EQ(texts().count("收费显示屏文件的目录" + dir.path() + "/no/such/level创建不成功,操作失败!"), 1);
    ASSERT_TRUE(confirm());
    EXPECT_EQ(byMethod(), "1=10.00");
}

class WalletPayment : public PaymentDialog {
protected:
    void SetUp() override {
        PaymentDialog::SetUp();
        // Set after the base SetUp, which puts the parameters back to their defaults.
        LoadedParameters.SF_SFQYDZQB = "1";
    }
    // A 100.00 cash charge of which the wallet pays what it holds.
    void openWithWallet() {
        // The wallet's 73.00 goes into a second row and the cash row drops to 27.00. A failed
        // ASSERT in here ends this helper only, and the calling test runs on.
        charge("100");
        open("100", {{"现金", "人民币", "100"}});
        ASSERT_TRUE(dlg->BtnDzqbzf->isVisibleTo(dlg.get()));
        dlg->BtnDzqbzf->click();
        ASSERT_EQ(dlg->edDZQBYE->text(), "73.00");
        ASSERT_EQ(dlg->SGrid->rowCount(), 2);
        ASSERT_EQ(dlg->SGrid->item(1, 1)->text(), "电子钱包");
    }
    // State, fen and card number, or empty without a record. In these tests state 0 is a debit
    // whose answer never came, 1 a debit made but not yet booked, and 2 one that is closed.
    QString pending() { return testdb::scalar("select concat_ws('|', ZT0000, JYJE00, ICKH00) from SF_DZQBDJ"); }
    // Without rows the sum is null and concat_ws drops it, so the result is "0" and not "0|0".
    QString walletRows() { return testdb::scalar("select concat_ws('|', count(*), sum(JYJE00)) from SF_DZQBLS"); }
    QString journal() const {
        const QStringList l = QDir(EWalletDir).entryList({"DZQBRC_*_1001_0.txt"}, QDir::Files);
        return l.isEmpty() ? QString() : l[0];
    }
};

TEST_F(WalletPayment, TheWalletPaysItsShareOnceAndTheRecordsFollow) {
    openWithWallet();
    EXPECT_EQ(dlg->SGrid->item(0, 5)->text(), "27.00");
    EXPECT_TRUE(dlg->edHJXJJE->isVisibleTo(dlg.get()));
    ASSERT_TRUE(confirm()) << texts().join("|").toStdString();
    EXPECT_EQ(walletBalance(), 0);
    EXPECT_EQ(byMethod(), "1=27.00 18=73.00");
    EXPECT_EQ(walletRows(), "1|7300");
    EXPECT_EQ(testdb::scalar("select concat_ws('|', JFLBMC, ZFFSMC, DJH000, ZDJBH0, XM0000) from SF_DZQBLS"),
              "现金结算|电子钱包|1001|T00000000042|张三");
    EXPECT_EQ(pending(), "2|7300|S12345678") << "closed after the commit";
    EXPECT_EQ(journal(), "") << "the per-payment file goes after the commit";
    // The 2 begins the date in the day file's name and keeps the per-payment DZQBRC files out of
    // the list.
    const QStringList days = QDir(EWalletDir).entryList({"DZQB2*.txt"}, QDir::Files);
    ASSERT_EQ(days.size(), 1);
    QFile f(EWalletDir + days[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(f.readAll()).split("\r\n");
    // Six lines that each end in a line break split into seven parts, the last one empty.
    ASSERT_EQ(lines.size(), 7) << "six lines, each ended";
    EXPECT_TRUE(lines[0].startsWith("[缴款操作]1|S12345678|6201000011112222|张三|")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("提交成功：0|0|交易前：0|交易后：0|交易金额：7300|")) << lines[1].toStdString();
    EXPECT_EQ(lines[4], "ErrorInfo:|5|收费员|现金结算|电子钱包|1001|T00000000042");
}

TEST_F(WalletPayment, ASecondPressWhileTheFirstWaitsBooksNothingMore) {
    openWithWallet();
    int inner = -1;
    // Runs while the question is open, so the click on Confirm inside it is a true second press.
    // The queued Yes would answer a second question if one came, and the count of boxes would then
    // be above 1.
    DialogHook::pushDriver([&](QWidget* box) {
        // The cashier presses Confirm again (a second Enter) while the question is up.
        DialogHook::pushAnswer(true);
        dlg->BtnConfirm->click();
        inner = static_cast<int>(DialogHook::shown().size());
        box->findChild<QPushButton*>("btnYes")->click();
    });
    // Called directly instead of through confirm, because the driver itself answers the question.
    dlg->BtnConfirmClick();
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << texts().join("|").toStdString();
    EXPECT_EQ(inner, 1) << "the second press asked nothing";
    EXPECT_EQ(walletBalance(), 0) << "one debit";
    EXPECT_EQ(walletRows(), "1|7300");
    EXPECT_EQ(byMethod(), "1=27.00 18=73.00");
}

// Cash typed above the due and the wallet holding all of it: the card pays the due, no change.
TEST_F(WalletPayment, AWholeConversionDebitsTheCardWhatIsBooked) {
    charge("50");
    // The wallet holds 73.00 and covers the due of 50, so the cash row itself turns into the
    // wallet's. Its 60 becomes 50, and 5000 fen leave the card.
    open("50", {{"现金", "人民币", "60"}});
    dlg->BtnDzqbzf->click();
    ASSERT_EQ(dlg->SGrid->item(0, 1)->text(), "电子钱包");
    EXPECT_EQ(dlg->edZHJE00->text(), "0.00") << "no change out of the card";
    ASSERT_TRUE(confirm()) << texts().join("|").toStdString();
    EXPECT_EQ(byMethod(), "18=50.00");
    EXPECT_EQ(walletBalance(), 7300 - 5000);
    EXPECT_EQ(walletRows(), "1|5000");
}

TEST_F(WalletPayment, AmountsInFenAreTheNearestFen) {
    charge("0.29");
    // 0.29 times 100 in floating point is slightly below 29, so cutting off the fraction would
    // debit 28 fen.
    open("0.29", {{"电子钱包", "人民币", "0.29"}});
    ASSERT_TRUE(confirm()) << texts().join("|").toStdString();
    EXPECT_EQ(walletBalance(), 7300 - 29);
    EXPECT_EQ(walletRows(), "1|29");
}

TEST_F(WalletPayment, DatabaseDownAfterTheDebitLeavesThePendingRecordAndNoSecondDebit) {
    openWithWallet();
    // The wallet is read while everything works; only then is the failure put in, so it strikes at
    // the debit. The process number has to be taken from the connection this confirm will use.
    scenario(QByteArray(kWallet) + "fail=dbdown\ndbpid=" + QByteArray::number(mainPid()) + "\n");
    EXPECT_FALSE(confirm());
    EXPECT_TRUE(texts().contains("电子钱包扣费不成功!操作失败"));
    EXPECT_TRUE(dlg->isVisible()) << "open for another attempt";
    EXPECT_EQ(walletBalance(), 0) << "the card paid";
    EXPECT_EQ(pending(), "1|7300|S12345678");
    EXPECT_NE(journal(), "") << "the file stays";
    EXPECT_EQ(walletRows(), "0");
    EXPECT_EQ(byMethod(), "1=100.00") << "nothing of the payment committed";

    // The program is started again; the same document's payment books the debit made.
    restart();
    // The card as the debit left it, without the failure, so a second debit would find nothing to
    // take.
    scenario(QByteArray(kWallet).replace("balance=7300", "balance=0"));
    DialogHook::clear();
    // The wallet's row is typed in, since an empty card has no balance to convert. The pending
    // record in state 1 lets the payment be booked without asking the card again.
    open("100", {{"现金", "人民币", "27"}, {"电子钱包", "人民币", "73"}});
    ASSERT_TRUE(confirm()) << texts().join("|").toStdString();
    EXPECT_EQ(walletBalance(), 0) << "not debited again";
    EXPECT_EQ(walletRows(), "1|7300");
    EXPECT_EQ(byMethod(), "1=27.00 18=73.00");
    EXPECT_EQ(pending(), "2|7300|S12345678");
    EXPECT_EQ(journal(), "");
}

TEST_F(WalletPayment, CardLibraryFailuresTakeNothingTwice) {
    struct Case {
        const char* extra;
        const char* shown;
        const char* pendingAfter;
        int balanceAfter;
    } cases[] = {
        {"error=31\n", "31:", "", 7300},                           // refused: nothing taken, no record
        {"fail=removed\n", "21:", "0|7300|S12345678", 0},           // taken, answer lost
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        // Both cases use the same document within one test, where SetUp runs only once, so the
        // first case's records have to go.
        testdb::exec("delete from SF_DZQBDJ; delete from SF_BRJFB0");
        scenario(kWallet);
        openWithWallet();
        // Put in after the wallet's share was worked out, so opening succeeds and the debit is
        // what fails.
        scenario(QByteArray(kWallet) + c.extra);
        EXPECT_FALSE(confirm()) << c.extra;
        bool shown = false;
        for (const QString& t : texts()) shown = shown || t.startsWith(c.shown);
        EXPECT_TRUE(shown) << c.extra << texts().join("|").toStdString();
        EXPECT_EQ(pending(), c.pendingAfter) << c.extra;
        EXPECT_EQ(walletBalance(), c.balanceAfter) << c.extra;
        EXPECT_EQ(byMethod(), "1=100.00") << c.extra;
        // Another press: a refused debit is made now; one whose answer was lost is never made again.
        const bool refused = QByteArray(c.extra) == "error=31\n";
        // Takes the failure away but keeps the balance the first attempt left: 7300 after a
        // refusal, 0 after a lost answer.
        scenario(QByteArray(kWallet).replace("balance=7300", "balance=" + QByteArray::number(c.balanceAfter)));
        EXPECT_EQ(confirm(), refused) << c.extra;
        EXPECT_EQ(walletBalance(), 0) << c.extra << " taken once";
        if (!refused) {
            EXPECT_TRUE(texts().contains("该单据上次的电子钱包扣款结果未能确认,请先核对该笔扣款!"));
        }
        // After the refusal the second press books both lines; after the lost answer the charge
        // keeps its single cash line of 100.00.
        EXPECT_EQ(byMethod(), refused ? "1=27.00 18=73.00" : "1=100.00") << c.extra;
        // A dialog that was not accepted is cancelled before it is destroyed and the next case
        // opens its own.
        if (!dlg->CanCloseFlag) dlg->BtnCancelClick();
        dlg.reset();
    }
}

}  // namespace

}  // namespace test_cashzf
