// The deposit and refund window against the database: the amount as typed, the refund limits by
// payment method, deposits and refunds driven through the window's widgets, the refund without card
// approved by an administrator, the e-wallet deposit through the simulated card, the receipt numbers
// the server takes, the opener's unit, and many desks on one account.
#include "accounts/prepaydialogs.h"
#include "accounts/prepayrules.h"
#include "accounts/prepaywindow.h"
#include "cards/cardreading.h"
#include "cards/ewallet.h"
#include "foundation/appclock.h"
#include "foundation/paths.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "shell/credentials.h"
#include "shell/passwordverify.h"
#include "shell/windowregistry.h"
#include "shownboxes.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <thread>

namespace test_prepaywindow {

class Prepay : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedParams_ = LoadedParameters;
        savedSession_ = LoginSession;
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.SystemCode = "4";
        LoginSession.HospitalId = "001";
        LoadedParameters.SF_PJHSC0 = "1";
        LoadedParameters.SF_YJJPJ0 = "N";
        LoadedParameters.SF_JYJJSFTSJFCG = "";
        LoadedParameters.SF_SFQYDZQB = "0";
        LoadedParameters.SF_YJJFXJZFZDXE = Money::fromYuan(100);
        LoadedParameters.SF_YJJDGS0 = "17";  // the slip library: its journal shows the receipt's texts
        LoadedParameters.MZYJJD = "Y";
        SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
        qputenv("KAVREL_PJDY_JOURNAL", folder.file("journal.log").toLocal8Bit());
        SetPreviewsHidden(true);
        // 马一 (901) holds card P901 with password "1234" and 300 in cash; 马二 (902) has no card;
        // the cashier's books of prepayment receipts (type 7) and refund receipts (type 2).
        testdb::exec(QStringLiteral(
            "delete from SF_PJSYQK where PLBH00 in (2, 7); delete from SF_BRJFB0 where BRID00 in (901, 902);"
            " delete from SF_BRZHXX where BRID00 in (901, 902); delete from IC_YHXX00 where BRID00 in (901, 902);"
            " delete from BM_BRXXB0 where BRID00 in (901, 902); delete from BM_PJLYQK where PJLYID in (71, 72);"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
            "  (901, 'R901', '马一', '男', '19800101', 1), (902, 'R902', '马二', '女', '19900101', 1);"
            " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKMM0) values ('P901', 'SLE4442', '1', 901, '%1');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00) values (901, 1, 300, 300, 0, 0);"
            " insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0) values"
            "  (71, 7, 1, 'Y', '0070001', '0070500', '0070001'), (72, 2, 1, 'Y', '0020001', '0020002', '0020001');"
            " update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';")
                         .arg(ScrambleText("1234")));
    }
    void TearDown() override {
        SetUserPasswordVerifier({});
        LoadedParameters = savedParams_;
        LoginSession = savedSession_;
        LoginSession.ParamCache = savedCache_;
        SetPreviewsHidden(false);
        SetPjdyLibraryPath(QString());
        qunsetenv("KAVREL_PJDY_JOURNAL");
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    void param(const char* name, const char* value) { cache.append({name, value}); }
    QStringList journal() const {
        QFile f(folder.file("journal.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return gbk::decode(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString boxes() { return ShownBoxes(); }
    QString movements(qint64 patient) {
        return testdb::scalar(QStringLiteral("select concat(string_agg(concat(JFJE00, '/', ZFFSMC, '/', PJXH00), ',' order by "
                                             "DJH000), ';', (select concat(XJYE00, '+', ZZYE00, '=', ZYE000) from SF_BRZHXX "
                                             "where BRID00 = %1 and JFLBID = 1)) from SF_BRJFB0 where BRID00 = %1")
                                  .arg(patient));
    }
    // What the window holds for a cash deposit of 30 to 马一, as a save without widgets takes it.
    static TPrepayWindowValues cashDeposit() {
        TPrepayWindowValues v;
        v.PatientId = 901;
        v.AccountState = "0";
        v.Category = "门诊预交金";
        v.Method = "现金";
        v.Amount = "30";
        v.CashBalance = "300";
        return v;
    }
    // The window as a menu action opens it, shown offscreen.
    std::unique_ptr<TfrmMZSF_MZYJJ0_Reg000> window(const QString& mode) {
        auto w = std::make_unique<TfrmMZSF_MZYJJ0_Reg000>();
        w->SetMode(mode);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    TempFolder folder;
    Tparameter cache;
    Tparameter* savedCache_ = nullptr;
    TLoadedParameters savedParams_;
    TLoginSession savedSession_;
};

TEST(PrepayAmount, PlainDecimalTextOnly) {
    EXPECT_EQ(ParsePrepayAmount("100"), Money::fromYuan(100));
    EXPECT_EQ(ParsePrepayAmount(" 50.50 "), Money::parse("50.5"));
    EXPECT_EQ(ParsePrepayAmount("0.29")->toFen(), 29);  // exact fen, never 28
    for (const char* bad : {"1e3", "-5", "１００", "1,000.00", "123456789012345", "0.001", "", ".5", "5.5x"})
        EXPECT_FALSE(ParsePrepayAmount(QString::fromUtf8(bad)).has_value()) << bad;
}

// An amount the save cannot take is refused before anything is written, each with its own message.
TEST_F(Prepay, AmountsRefusedBeforeTheSave) {
    struct Case {
        const char* amount;
        const char* mode;
        const char* box;
    } cases[] = {
        {"-20", "0", "系统提示:您所输入的交款金额应该为大于0的值,请重新输入!"},
        {"-20", "1", "系统提示:您所输入的金额不是有效的数值型数据，请重新输入！!"},
        {"2O", "0", "系统提示:您所输入的金额不是有效的数值型数据，请重新输入！!"},
        {"0", "0", "信息提示:病人的预交金额不能为零!"},
    };
    for (const Case& c : cases) {
        TPrepayWindowValues v = cashDeposit();
        v.Amount = QString::fromUtf8(c.amount);
        v.ModeFlag = QString::fromUtf8(c.mode);
        DialogHook::clear();
        EXPECT_FALSE(SaveMovement(v).committed) << c.amount;
        EXPECT_EQ(boxes(), QString::fromUtf8(c.box)) << c.amount << c.mode;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 901"), "0");
}

// Newest first: e-wallet 100, cash 150, e-wallet 100; the balance of 300 is 150 from the e-wallet.
TEST_F(Prepay, BalanceSplitsByTheNewestPayments) {
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00) values"
                 " (90101, 901, 1, 100, '20261201', '08:00:00', 18, '0'), (90102, 901, 1, 150, '20261202', '08:00:00', 1, '0'),"
                 " (90103, 901, 1, 100, '20261203', '08:00:00', 18, '0')");
    EXPECT_EQ(SplitBalanceByEWallet(Money::fromYuan(300), 901), "150|150");
    EXPECT_EQ(SplitBalanceByBankCard(Money::fromYuan(300), 901), "300|0");
}

// A deposit typed at the window: the server takes the receipt number from the book, the movement
// carries it, the receipt prints it, the book moves on and the window closes with OK.
TEST_F(Prepay, DepositThroughTheWindowTakesTheBooksNumber) {
    auto w = window("收预交金");
    w->LoadPatient(901);
    EXPECT_EQ(w->edBRXM00->text(), "马一");
    EXPECT_EQ(w->edZHZT00->text(), "账户有效");
    w->edBRZFFS->setCurrentText("现金");
    w->edYJJPJH->setText("0070099");  // a stale hint is never what prints
    QTest::keyClicks(w->edYJJE00, "50.5x");
    if (const QString out = qEnvironmentVariable("KAVREL_PRINT_OUT"); !out.isEmpty()) {
        QCoreApplication::processEvents();
        w->grab().save(out + "/prepay_deposit_window.png");
    }
    EXPECT_EQ(w->edYJJE00->text(), "50.5");
    ASSERT_TRUE(w->btnOK->isEnabled());
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted) << boxes().toStdString();
    EXPECT_EQ(movements(901), "50.50/现金/0070001;350.50+0.00=350.50")
        << testdb::scalar("select string_agg(concat(BRID00,':',JFLBID,':',ZYE000,':',XJYE00), ',') from SF_BRZHXX").toStdString();
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 71"), "0070002");
    EXPECT_EQ(testdb::scalar("select concat(PJXH00, '/', XJJE00, '/', XM0000) from SF_PJSYQK where PLBH00 = 7"),
              "0070001/50.50/马一");
    ASSERT_EQ(journal().size(), 1);
    const QStringList t = journal()[0].split(u'|');
    EXPECT_EQ(t.value(3 + 9), "0070001");
    EXPECT_EQ(t.value(3 + 7), "50.50");
}

// Found by card and password: a wrong password shows nothing, the right one refunds; the refund
// takes the refund book's number; the cash cap and the server's own check on the locked row.
TEST_F(Prepay, RefundByCardWithPasswordAndItsCaps) {
    auto w = window("退预交金");
    w->edICKH00->setText("P901");
    w->edICKMM0->setText("9999");
    w->FindPatient();
    EXPECT_TRUE(boxes().contains("你所输入的就诊卡的密码不对，请重新输入密码!"));
    EXPECT_TRUE(w->edBRXM00->text().isEmpty());
    w->edICKH00->setText("P901");
    w->edICKMM0->setText("1234");
    w->FindPatient();
    ASSERT_EQ(w->edBRXM00->text(), "马一") << boxes().toStdString();
    w->edBRZFFS->setCurrentText("现金");
    w->edYJJE00->setText("400");
    DialogHook::clear();
    w->btnOKClick();
    EXPECT_TRUE(boxes().contains("您所输入的退款金额超过病人的现金余额与停用限额差,请重新输入!"));
    // another desk takes 250 meanwhile: the shown balance says 300, the server knows better
    testdb::exec("update SF_BRZHXX set XJYE00 = 50, ZYE000 = 50 where BRID00 = 901");
    w->edYJJE00->setText("80");
    DialogHook::clear();
    w->btnOKClick();
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes().contains("您所输入的退款金额超过病人的现金余额与停用限额差")) << boxes().toStdString();
    testdb::exec("update SF_BRZHXX set XJYE00 = 300, ZYE000 = 300 where BRID00 = 901");
    w->edYJJE00->setText("80");
    w->btnOKClick();
    EXPECT_EQ(w->result(), QDialog::Accepted) << boxes().toStdString();
    EXPECT_EQ(movements(901), "-80.00/现金/0020001;220.00+0.00=220.00");
    EXPECT_TRUE(journal().value(0).startsWith("MZSF_MZYJJD0_Print|17|1|0|"));
}

// Found by card for a refund: a card without password (never set, or deleted, which leaves the
// scrambled empty text) takes an empty entry; a staff card holding its owner's login hash takes his
// password; anything else is the wrong password.
TEST_F(Prepay, RefundByCardWithoutPasswordOrWithAStaffCardsHash) {
    ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath("Secrets.INI")));
    const struct {
        QString stored;
        int staff;
        const char* typed;
        bool found;
    } cases[] = {
        {QString(), 0, "", true},
        {ScrambleText(""), 0, "", true},
        {ScrambleText(""), 0, "1234", false},
        {ScrambleText("1234"), 0, "", false},
        {HashPassword(7, "staff7"), 7, "staff7", true},
        {HashPassword(7, "staff7"), 7, "staff8", false},
    };
    for (const auto& c : cases) {
        testdb::exec(QStringLiteral("update IC_YHXX00 set ICKMM0 = %1, YGBH00 = %2 where ICKH00 = 'P901'")
                         .arg(c.stored.isNull() ? QStringLiteral("null") : u'\'' + c.stored + u'\'',
                              c.staff ? QString::number(c.staff) : QStringLiteral("null")));
        auto w = window("退预交金");
        w->edICKH00->setText("P901");
        w->edICKMM0->setText(QString::fromUtf8(c.typed));
        DialogHook::clear();
        w->FindPatient();
        EXPECT_EQ(w->edBRXM00->text() == "马一", c.found) << c.stored.toStdString() << " / " << c.typed << boxes().toStdString();
        EXPECT_EQ(boxes().contains("你所输入的就诊卡的密码不对，请重新输入密码!"), !c.found) << c.typed;
    }
}

// The card edit takes a swipe: at Enter the track becomes the card's number and the patient is
// found by it; a number typed slowly where typing is not allowed is refused silently and leaves
// the edit empty; leaving the edit converts what it holds. Leaving the amount tells the voice
// caller the deposit (act 4) or the refund (act 6).
TEST_F(Prepay, CardEditTakesASwipeAndTheAmountIsCalledOut) {
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    qputenv("KAVREL_ICK_SCENARIO", folder.file("ICK_SIM.ini").toLocal8Bit());
    testdb::exec("insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, SYBZ00) values ('CK', '磁卡', '0', '1') on conflict do nothing;"
                 " delete from IC_KLDM00 where KLDH00 = 'JMCK';"
                 " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) values ('6200901', '6200901', 'CK', '1', 901);"
                 " delete from XT_XTCS00 where NAME00 = 'XT_SGLRKH';"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('XT_SGLRKH', 'N')");
    auto w = window("收预交金");
    auto enter = [&](const char* text, qint64 msAgo) {
        w->edICKH00->setText(QString::fromUtf8(text));
        CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-msAgo);
        QTest::keyClick(w->edICKH00, Qt::Key_Return);
    };
    enter(";6200901=991?", 40);
    EXPECT_EQ(w->edICKH00->text(), "6200901");
    EXPECT_EQ(w->edBRXM00->text(), "马一") << boxes().toStdString();
    w->ClearPatient();
    DialogHook::clear();
    enter("6200901", 300);
    EXPECT_EQ(w->edICKH00->text(), "");
    EXPECT_TRUE(w->edBRXM00->text().isEmpty());
    EXPECT_EQ(boxes(), "") << "refused silently, nothing looked up";
    auto leave = [](QWidget* edit, Qt::FocusReason reason = Qt::TabFocusReason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(edit, &out);
    };
    w->edICKH00->setText(";6200901=");
    CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-40);
    leave(w->edICKH00);
    EXPECT_EQ(w->edICKH00->text(), "6200901");
    w->edICKH00->setText("6200901x");
    CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-300);
    leave(w->edICKH00);
    EXPECT_EQ(w->edICKH00->text(), "");

    const QString savedFolder = ProgramFolder();
    const TLoginIniSettings savedIni = LoginIniSettings;
    SetProgramFolder(folder.path());
    LoginIniSettings.VoiceShow = "Y";
    auto called = [&](QLineEdit* amount, const char* text, Qt::FocusReason reason = Qt::TabFocusReason) {
        QFile::remove(folder.file("VoiceShowRequest.ini"));
        amount->setText(QString::fromUtf8(text));
        leave(amount, reason);
        QFile f(folder.file("VoiceShowRequest.ini"));
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    };
    EXPECT_EQ(called(w->edYJJE00, "50.5"), "[Request]\r\nAct=4\r\nOutString=50.5\r\n");
    EXPECT_EQ(called(w->edYJJE00, ""), "") << "nothing to call out";
    EXPECT_EQ(called(w->edYJJE00, "50.5", Qt::ActiveWindowFocusReason), "") << "a box taking the focus is no leaving";
    auto r = window("退预交金");
    EXPECT_EQ(called(r->edYJJE00, "20"), "[Request]\r\nAct=6\r\nOutString=20\r\n");
    SetProgramFolder(savedFolder);
    LoginIniSettings = savedIni;
    qunsetenv("KAVREL_ICK_SCENARIO");
    SetIckLibraryPath(QString());
}

// Enter walks the transfer fields: the bank and the transfer unit lead to the cheque number, the
// cheque number to OK.
TEST_F(Prepay, EnterWalksTheTransferFields) {
    auto w = window("收预交金");
    w->show();
    QApplication::setActiveWindow(w.get());
    w->LoadPatient(901);
    w->edBRZFFS->setCurrentText("转账");
    w->edYJJE00->setText("10");
    ASSERT_TRUE(w->edKHYH00->isEnabled());
    // The key goes where the application sends it: to the field that has the focus.
    for (QWidget* from : {static_cast<QWidget*>(w->edKHYH00), static_cast<QWidget*>(w->edZZDW00)}) {
        from->setFocus();
        QApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w->edZPHM00) << from->objectName().toStdString();
    }
    QTest::keyClick(w->edZPHM00, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->btnOK);
}

// An opener's patient that is not found: the message, then the window closes before it is shown.
// A found patient's account keeps the state it was read with when the window shows: a frozen
// account is refused by the save.
TEST_F(Prepay, OpenersPatientNotFoundOrWithAFrozenAccount) {
    auto gone = std::make_unique<TfrmMZSF_MZYJJ0_Reg000>();
    gone->SetMode("收预交金");
    gone->LoadPatient(909);
    EXPECT_TRUE(boxes().contains("系统查找不到病人信息,请重新输入查询条件！"));
    bool shown = false;
    DialogHook::pushDriver([&](QWidget*) { shown = true; });
    EXPECT_EQ(RunModal(*gone), QDialog::Rejected);
    gone.reset();
    EXPECT_FALSE(shown) << "an empty window was shown";
    DialogHook::clear();

    testdb::exec("update SF_BRZHXX set SFDJ00 = '1' where BRID00 = 901");
    auto w = std::make_unique<TfrmMZSF_MZYJJ0_Reg000>();
    w->SetMode("收预交金");
    w->LoadPatient(901);
    EXPECT_EQ(w->edZHZT00->text(), "账户已冻结");
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Values().AccountState, "1");
    w->edBRZFFS->setCurrentText("现金");
    w->edYJJE00->setText("10");
    w->btnOKClick();
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes().contains("该病人的账户的状态不是有效的状态,操作失败")) << boxes().toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 901"), "0");
}

// With SF_DZQBTKFS "0" no e-wallet limit applies: a refund to the e-wallet of a patient who never
// paid by it is booked, and the day file names the holder as the card gives him, ID type and bank
// card included.
TEST_F(Prepay, EWalletRefundWithTheLimitsOff) {
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    qputenv("KAVREL_ICK_SCENARIO", folder.file("ICK_SIM.ini").toLocal8Bit());
    folder.write("ICK_SIM.ini", "[wallet]\nbalance=700\nidno=440104198001311234\nsbkh=S12345678\nname=马一\nsex=男\n"
                                "birth=19800101\nidtype=01\nbankcard=6222000011112222\n");
    const QString dir = folder.path() + "/wallet/";
    QDir().mkpath(dir);
    const QString savedDir = EWalletDir;
    EWalletDir = dir;
    LoginIniSettings.EWalletLogDir = dir;
    LoadedParameters.SF_SFQYDZQB = "1";
    LoadedParameters.SF_DZQBSFZYJJ = "Y";
    LoadedParameters.SF_DZQBTKFS = "0";
    testdb::exec("delete from SF_DZQBLS where BRID00 = 901; update IC_YHXX00 set KLDH00 = 'YB-CPUK' where ICKH00 = 'P901';"
                 " update SF_BRZHXX set ZZYE00 = 50, ZYE000 = 350 where BRID00 = 901");
    auto w = window("退预交金");
    w->LoadPatient(901);
    w->edBRZFFS->setCurrentText("电子钱包");
    ASSERT_EQ(w->edBRZFFS->currentText(), "电子钱包");
    w->edYJJE00->setText("15");
    w->btnOKClick();
    EXPECT_EQ(w->result(), QDialog::Accepted) << boxes().toStdString();
    EXPECT_EQ(movements(901), "-15.00/电子钱包/0020001;300.00+35.00=335.00");
    EXPECT_EQ(testdb::scalar("select concat(JYJE00, '/', ZJLX00, '/', YHKH00) from SF_DZQBLS where BRID00 = 901"),
              "-1500/01/6222000011112222");
    QFile day(dir + "DZQB" + AppClock::now().toString("yyyyMMdd") + ".txt");
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gbk::decode(day.readAll())
                    .startsWith("[退款操作]901|P901|0|马一|男|19800101|01|440104198001311234|6222000011112222|S12345678\r\n"));
    EWalletDir = savedDir;
    qunsetenv("KAVREL_ICK_SCENARIO");
    SetIckLibraryPath(QString());
}

// A card holder refunded without card passes only through the administrator's badge check.
TEST_F(Prepay, RefundWithoutCardApprovedByTheAuditor) {
    param("SF_MZTYJJSFKZSYBLH", "Y");
    param("SF_TYJJWKCZSSFTCMMYZ", "Y");
    SetUserPasswordVerifier([](DbQuery&, const QString&, const QString& badge, const QString& password) {
        return badge == "DEMOSH" && password == "ok" ? 2 : -4;
    });
    auto w = window("退预交金");
    DialogHook::pushDriver([](QWidget* d) {
        auto* mmhd = qobject_cast<TfrmMZSF_MMHD*>(d);
        ASSERT_NE(mmhd, nullptr);
        EXPECT_EQ(mmhd->windowTitle(), "预交金退款管理员审核验证");
        mmhd->edtUser->setText("demosh");  // lower case: no badge matches
        mmhd->btnOKClick();
        EXPECT_EQ(mmhd->result(), 0);
        mmhd->edtUser->setText("DEMOSH");
        mmhd->edtPasswd->setText("bad");
        mmhd->btnOKClick();
        EXPECT_TRUE(mmhd->edtPasswd->text().isEmpty());
        EXPECT_EQ(mmhd->edtUser->text(), "DEMOSH");
        mmhd->edtPasswd->setText("ok");
        mmhd->btnOKClick();
    });
    w->edBRBLH0_1->setText("R901");
    w->FindPatient();
    EXPECT_TRUE(boxes().contains("胸卡号错误，请重新输入"));
    EXPECT_TRUE(boxes().contains("密码错误!"));
    ASSERT_EQ(w->edBRXM00->text(), "马一") << boxes().toStdString();
    EXPECT_EQ(VerifiedOperatorId, 2);
    w->edBRZFFS->setCurrentText("现金");
    w->edYJJE00->setText("20");
    w->btnOKClick();
    EXPECT_EQ(w->result(), QDialog::Accepted) << boxes().toStdString();
    EXPECT_EQ(movements(901), "-20.00/现金/0020001;280.00+0.00=280.00");
}

// The e-wallet deposit of a social-security card: a pending record before the card pays, the card's
// reply, the movement and the SF_DZQBLS row committed together, the day file kept and the pending
// "DZQBRC_" file removed after the commit. A session lost after the debit leaves the pending record
// and file, and the next e-wallet deposit credits that debit once before it takes its own; a card
// pulled before it answered is not credited. A refund to the e-wallet is booked and logged only.
TEST_F(Prepay, EWalletDepositThroughTheSimulatedCard) {
    const QByteArray wallet = "[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\n"
                              "sbkh=S12345678\nterminal=T00000000042\ncounter=0\nname=马一\nsex=男\nbirth=19800101\n";
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    qputenv("KAVREL_ICK_SCENARIO", folder.file("ICK_SIM.ini").toLocal8Bit());
    const QString dir = folder.path() + "/wallet/";
    LoginIniSettings.EWalletLogDir = dir;
    const QString savedDir = EWalletDir;
    EWalletDir = dir;
    QDir().mkpath(dir);
    LoadedParameters.SF_SFQYDZQB = "1";
    LoadedParameters.SF_DZQBSFZYJJ = "Y";
    LoadedParameters.SF_DZQBTKFS = "1";
    testdb::exec("delete from SF_DZQBLS where BRID00 = 901; delete from SF_DZQBDJ where BRID00 = 901;"
                 " update IC_YHXX00 set KLDH00 = 'YB-CPUK' where ICKH00 = 'P901'");
    auto walletFen = [&] {
        QFile f(folder.file("ICK_SIM.ini"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("balance=")) return line.mid(8).trimmed().toInt();
        return -1;
    };
    // each purchase raises the card's counter, which names the card transaction
    auto card = [&](int fen, int counter, const QByteArray& extra = {}) {
        folder.write("ICK_SIM.ini", QByteArray(wallet)
                                        .replace("balance=7300", "balance=" + QByteArray::number(fen))
                                        .replace("counter=0", "counter=" + QByteArray::number(counter)) +
                                        extra);
    };
    auto move = [&](const char* mode, const char* amount) {
        auto w = window(QString::fromUtf8(mode));
        w->LoadPatient(901);
        EXPECT_FALSE(w->plDZQBYE->isHidden());
        w->edBRZFFS->setCurrentText("电子钱包");
        EXPECT_EQ(w->edBRZFFS->currentText(), "电子钱包");
        w->edYJJE00->setText(amount);
        w->btnOKClick();
        return w->result() == QDialog::Accepted;
    };
    auto pendingFiles = [&] { return QDir(dir).entryList({"DZQBRC_*"}, QDir::Files); };
    auto dayLog = [&] {
        QFile f(dir + "DZQB" + QDate::currentDate().toString("yyyyMMdd") + ".txt");
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    };
    auto states = [] { return testdb::scalar("select string_agg(ZT0000, '' order by DJH000) from SF_DZQBDJ where BRID00 = 901"); };

    card(7300, 0);
    EXPECT_TRUE(move("收预交金", "30")) << boxes().toStdString();
    EXPECT_EQ(walletFen(), 4300);
    EXPECT_EQ(movements(901), "30.00/电子钱包/0070001;300.00+30.00=330.00");
    const QString first = testdb::scalar("select DJH000 from SF_BRJFB0 where BRID00 = 901");
    EXPECT_EQ(testdb::scalar("select concat(JYJE00, '/', JYHYE0, '/', CSRQ00, '/', ZJHM00, '/', CZBZ00) from SF_DZQBLS"
                             " where BRID00 = 901"),
              "3000/4300/19800101/440104198001311234/0");
    EXPECT_EQ(states(), "2");
    EXPECT_TRUE(pendingFiles().isEmpty());
    const QStringList lines = dayLog().split("\r\n");
    ASSERT_GE(lines.size(), 6) << dayLog().toStdString();
    EXPECT_EQ(lines[0], "[缴款操作]901|P901|6201000011112222|马一|男|19800101||440104198001311234||S12345678");
    EXPECT_TRUE(lines[1].startsWith("提交成功：0|0|交易前：0|交易后：4300|交易金额：3000|")) << lines[1].toStdString();
    EXPECT_EQ(lines[4], "ErrorInfo:|1|演示收费员|门诊预交金|电子钱包|" + first + "|T00000000042");
    EXPECT_EQ(lines[5], QString(79, u'-'));
    EXPECT_FALSE(QFile::exists(EWalletJournalPath())) << "one way of journaling: no Dzqbrz.ini for a deposit";

    // the session is lost right after the card paid: nothing is booked, the pending record and
    // the pending file stay
    card(4300, 1, "fail=dbdown\ndbpid=" + QByteArray::number(dm().DBHis.backendPid()) + "\n");
    DialogHook::clear();
    EXPECT_FALSE(move("收预交金", "20"));
    EXPECT_TRUE(boxes().contains("门诊预交金操作失败")) << boxes().toStdString();
    EXPECT_EQ(walletFen(), 2300);
    EXPECT_EQ(movements(901), "30.00/电子钱包/0070001;300.00+30.00=330.00");
    EXPECT_EQ(states(), "21");
    EXPECT_EQ(pendingFiles().size(), 1);
    // the next e-wallet deposit credits the 20 once, then takes its own 10
    card(2300, 5);
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(move("收预交金", "10")) << boxes().toStdString();
    EXPECT_TRUE(boxes().contains("已经扣了电子钱包帐户金额: 20元")) << boxes().toStdString();
    EXPECT_EQ(walletFen(), 1300);
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 901"), "60");
    EXPECT_EQ(testdb::scalar("select ZZYE00 from SF_BRZHXX where BRID00 = 901 and JFLBID = 1"), "60");
    EXPECT_EQ(states(), "222");
    EXPECT_TRUE(pendingFiles().isEmpty());

    // pulled out before the card answered: not booked, not credited by the next deposit
    card(1300, 6, "fail=removed\n");
    DialogHook::clear();
    EXPECT_FALSE(move("收预交金", "5"));
    EXPECT_TRUE(boxes().contains("电子钱包扣费不成功!操作失败")) << boxes().toStdString();
    EXPECT_EQ(states(), "2220");
    card(800, 7);
    DialogHook::clear();
    EXPECT_TRUE(move("收预交金", "1")) << boxes().toStdString();
    EXPECT_FALSE(boxes().contains("已经扣了电子钱包帐户金额")) << boxes().toStdString();
    EXPECT_TRUE(boxes().contains("有电子钱包扣款未能登记到病人账户,请核对后退款或手工补登!")) << boxes().toStdString();
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 901"), "61");

    // a refund to the e-wallet: booked and logged, the card untouched, no pending file
    card(700, 8);
    DialogHook::clear();
    EXPECT_TRUE(move("退预交金", "15")) << boxes().toStdString();
    EXPECT_EQ(walletFen(), 700);
    EXPECT_EQ(testdb::scalar("select concat(JYJE00, '/', CZQYE0, '/', JYHYE0, '/', XM0000, '/', CZBZ00, '/', ZFFSMC)"
                             " from SF_DZQBLS where BRID00 = 901 and CZBZ00 = '1'"),
              "-1500/0/0/马一/1/电子钱包");
    EXPECT_TRUE(dayLog().contains("[退款操作]901|P901|0|马一|男|19800101|01|440104198001311234||S12345678"))
        << dayLog().toStdString();
    EXPECT_TRUE(pendingFiles().isEmpty());
    EWalletDir = savedDir;
    qunsetenv("KAVREL_ICK_SCENARIO");
    SetIckLibraryPath(QString());
}

// The payment-record list and the pending-charge details of the window's two buttons.
TEST_F(Prepay, PaymentRecordsAndPendingChargeDetails) {
    TfrmMZSF_SFYYJS_SHOW00 list;
    list.LoadPayments(902);
    EXPECT_TRUE(boxes().contains("系统未找到满足条件的病人交款信息！"));
    EXPECT_EQ(list.DBGrid1->rowCount(), 1);  // the footer alone
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, CZYXM0) values"
                 " (90201, 901, 1, 20, '20261201', '08:00:00', 1, '现金', '0', 'a'), (90202, 901, 1, 30.5, '20261202', '08:00:00', 8, '银行卡', '0', 'b')");
    list.LoadPayments(901);
    ASSERT_EQ(list.DBGrid1->rowCount(), 3);
    EXPECT_EQ(list.DBGrid1->item(0, 0)->text(), "90202");  // newest first
    EXPECT_EQ(list.DBGrid1->item(2, 5)->text(), "合计:");
    EXPECT_EQ(list.DBGrid1->item(2, 6)->text(), "50.50");

    const QString today = QDate::currentDate().toString("yyyyMMdd");
    testdb::exec(QStringLiteral(
        "delete from SF_BRXXB0 where GHID00 = 90901; delete from YF_MZCF00 where CFLSH0 = 90901; delete from YF_MZCFMX where CFLSH0 = 90901;"
        " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHYXTS) values (90901, 'G90901', 901, '%1', 1);"
        " insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, CFZT00) values (90901, 0, 901, 'G90901', '0');"
        " insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, LSDJ00, ypzsl0, SFZBY0) values"
        "  (909011, 90901, 1, '阿莫西林', '0.25g', 1.235, 2, 'N'), (909012, 90901, 2, '自带药', '', 5, 1, 'Y');")
                     .arg(today));
    TFrmMZSF_DJZMXB details;
    details.LoadPendingCharges(901);
    ASSERT_EQ(details.DBGrid1->rowCount(), 2) << "the self-brought drug and no decoction line";
    EXPECT_EQ(details.DBGrid1->item(0, 1)->text(), "阿莫西林");
    EXPECT_EQ(details.DBGrid1->item(1, 3)->text(), "2.47");
    testdb::exec("delete from YF_MZCFMX where CFLSH0 = 90901; delete from YF_MZCF00 where CFLSH0 = 90901;"
                 " delete from SF_BRXXB0 where GHID00 = 90901");
}

// The opener's unit: the movement joins it and leaves the commit to it; a refused movement rolls
// back only to its savepoint, the opener's write stays.
TEST_F(Prepay, InsideTheOpenersUnitTheOpenerCommits) {
    fixtureRowsOnMainUnit = true;
    ExecSql("update BM_BRXXB0 set BRDH00 = 'opener' where BRID00 = 902");
    TPrepayWindowValues v = cashDeposit();
    v.ReceiptNo = "0070001";
    v.ModeFlag = "1";
    v.Amount = "900";
    v.CashBalance = "999";  // shown wrongly: the server refuses
    EXPECT_FALSE(SaveMovement(v).committed);
    EXPECT_TRUE(dm().DBHis.inTransaction());
    v.ModeFlag = "0";
    v.Amount = "30";
    const TPrepaySaveResult r = SaveMovement(v);
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 901"), "0");  // not committed yet
    ExecSql("Commit");
    EXPECT_EQ(movements(901), "30.00/现金/0070001;330.00+0.00=330.00");
    EXPECT_EQ(testdb::scalar("select BRDH00 from BM_BRXXB0 where BRID00 = 902"), "opener");
}

// Inside the opener's unit the card refusing the opener's e-wallet amount undoes the movement only:
// the opener's own work and its unit stay.
TEST_F(Prepay, InsideTheOpenersUnitACardRefusalLeavesTheOpenersWork) {
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    qputenv("KAVREL_ICK_SCENARIO", folder.file("ICK_SIM.ini").toLocal8Bit());
    LoginIniSettings.EWalletLogDir = folder.path() + "/wallet/";
    QDir().mkpath(LoginIniSettings.EWalletLogDir);
    folder.write("ICK_SIM.ini", "[wallet]\nbalance=5000\nerror=7\n");
    fixtureRowsOnMainUnit = true;
    ExecSql("update BM_BRXXB0 set BRDH00 = 'opener' where BRID00 = 902");
    TPrepayWindowValues v = cashDeposit();
    v.EWalletRecordNo = 4711;
    v.EWalletAmount = Money::fromYuan(15);
    EXPECT_FALSE(SaveMovement(v).committed);
    EXPECT_TRUE(boxes().contains("7:")) << boxes().toStdString();
    ASSERT_TRUE(dm().DBHis.inTransaction());
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select BRDH00 from BM_BRXXB0 where BRID00 = 902"), "opener");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 901"), "0");
    testdb::exec("update BM_BRXXB0 set BRDH00 = null where BRID00 = 902");
    qunsetenv("KAVREL_ICK_SCENARIO");
    SetIckLibraryPath(QString());
}

// The settlement's top-up of an insured patient: it must at least pay off the negative cash
// balance, and paid by transfer the cash debt moves into the transfer balance on the locked row.
TEST_F(Prepay, InsuredTopUpNetsTheNegativeCashBalance) {
    param("SF_YBBRFYDJKYJE_PT", "1");
    testdb::exec("update BM_BRXXB0 set FBBH00 = 3 where BRID00 = 901;"
                 " update SF_BRZHXX set XJYE00 = -50, ZZYE00 = 20, ZYE000 = -30 where BRID00 = 901");
    struct {
        const char* method;
        const char* amount;
        bool accepted;
        const char* balances;  // cash + transfer = total afterwards
    } cases[] = {
        {"转账", "30", false, "-50.00+20.00=-30.00"},
        {"转账", "150", true, "0.00+120.00=120.00"},
        {"现金", "100", true, "100.00+120.00=220.00"},  // no debt left: nothing to net
    };
    for (const auto& c : cases) {
        auto w = window("收预交金");
        w->LoadPatient(901);
        w->SetPurpose("预交金补交");
        w->edBRZFFS->setCurrentText(QString::fromUtf8(c.method));
        w->edZPHM00->setText("ZP001");
        w->edYJJE00->setText(c.amount);
        DialogHook::clear();
        w->btnOKClick();
        EXPECT_EQ(w->result() == QDialog::Accepted, c.accepted) << c.amount << boxes().toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(boxes().contains("该病人至少要补交 50.00 元 请重新输入金额!")) << boxes().toStdString();
        }
        EXPECT_EQ(testdb::scalar("select concat(XJYE00, '+', ZZYE00, '=', ZYE000) from SF_BRZHXX where BRID00 = 901"),
                  QString::fromUtf8(c.balances));
    }
    // a cash top-up of a negative cash balance is not netted
    testdb::exec("update SF_BRZHXX set XJYE00 = -50, ZZYE00 = 20, ZYE000 = -30 where BRID00 = 901");
    auto w = window("收预交金");
    w->LoadPatient(901);
    w->SetPurpose("预交金补交");
    w->edBRZFFS->setCurrentText("现金");
    w->edYJJE00->setText("60");
    w->btnOKClick();
    EXPECT_EQ(testdb::scalar("select concat(XJYE00, '+', ZZYE00) from SF_BRZHXX where BRID00 = 901"), "10.00+20.00");
}

// At the follow-up site, after the save, unbilled prescriptions lead on to the fee search (its
// card read run at once), and this window closes; elsewhere, or with none, nothing is asked.
TEST_F(Prepay, UnbilledPrescriptionsLeadOnToTheFeeSearchAtItsSite) {
    struct Seen {
        QString mode;
        int reads = 0;
    };
    static Seen seen;
    seen = {};
    RegisterWindowClass(kPrepayFollowUpWindow, [](const TWindowRequest& r) {
        auto* w = new QWidget;
        seen.mode = r.mode;
        auto* read = new QPushButton(w);
        read->setObjectName("BitBtn1");
        QObject::connect(read, &QPushButton::clicked, [] { ++seen.reads; });
        return w;
    });
    QString shown;
    auto run = [&](const char* site, const char* pending, const char* amount) {
        SitePrescriptionFollowUp = QString::fromUtf8(site);
        auto w = window("收预交金");
        w->LoadPatient(901);
        w->edBRZFFS->setCurrentText("现金");
        w->edCFJE00->setText(QString::fromUtf8(pending));
        w->edYJJE00->setText(amount);
        DialogHook::clear();
        DialogHook::pushAnswer(true);
        w->btnOKClick();
        const bool asked = boxes().contains("提示:该病人有未记帐处方,是否直接进行处方费用处理？");
        shown = boxes();
        DialogHook::clear();
        return std::make_pair(asked, w->isVisible() ? -1 : w->result());
    };
    EXPECT_EQ(run("002", "12.00", "10"), std::make_pair(false, int(QDialog::Accepted)));
    EXPECT_EQ(seen.mode, "");
    EXPECT_EQ(run("001", "0.00", "10"), std::make_pair(false, int(QDialog::Accepted)));
    EXPECT_EQ(run("001", "12.00", "10"), std::make_pair(true, int(QDialog::Accepted)));
    EXPECT_EQ(seen.mode, "收费登记");
    EXPECT_EQ(seen.reads, 1);
    // asked whatever the save did: a refused amount closes the window without a movement
    param("SF_SFSYJZK", "N");
    EXPECT_EQ(run("001", "12.00", "0"), std::make_pair(true, int(QDialog::Rejected)));
    EXPECT_EQ(seen.reads, 1);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 901"), "3");
    // the fee search is fee entry's module: without its right the cashier is told so and it stays shut
    {
        testdb::RightsTaken noFeeEntry({"Action_FY_SFDJ"});
        seen = {};
        EXPECT_EQ(run("001", "12.00", "10"), std::make_pair(true, int(QDialog::Accepted)));
        EXPECT_EQ(seen.mode, "");
        EXPECT_EQ(seen.reads, 0);
        EXPECT_TRUE(shown.contains("您没有使用门诊病人费用登记的权限!")) << shown.toStdString();
    }
    EXPECT_EQ(run("001", "12.00", "10"), std::make_pair(true, int(QDialog::Accepted)));
    EXPECT_EQ(seen.mode, "收费登记");
    EXPECT_FALSE(shown.contains("的权限"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->findChild<QPushButton*>("BitBtn1") && !qobject_cast<TfrmMZSF_MZYJJ0_Reg000*>(top)) delete top;
    SitePrescriptionFollowUp.clear();
    UnregisterWindowClass(kPrepayFollowUpWindow);
}

// Fifty desks post deposits and refunds on one account at once, each on a connection of its own:
// the balance ends at the start plus the accepted movements to the cent, each movement has its own
// receipt number, and the refunds the balance cannot cover are refused by the server.
TEST_F(Prepay, FiftyDesksOnOneAccount) {
    testdb::exec("update BM_PJLYQK set PJZZH0 = '0070999' where PJLYID = 71;"
                 "update BM_PJLYQK set PJZZH0 = '0020999' where PJLYID = 72;"
                 "update SF_BRZHXX set XJYE00 = 100, ZYE000 = 100 where BRID00 = 901");
    const DbParams p = testdb::params();
    std::atomic<int> accepted{0}, refused{0};
    std::vector<std::thread> desks;
    for (int i = 0; i < 50; ++i) {
        desks.emplace_back([&, i] {
            const QString name = QStringLiteral("desk%1").arg(i);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
                db.setHostName(p.host);
                db.setPort(p.port);
                db.setDatabaseName(p.database);
                db.setUserName(p.user);
                db.setPassword(p.password);
                if (!db.open()) return;
                const bool refund = i % 2 == 1;
                // deposits of 10.01, refunds of 19.37: the refunds exceed the start and all deposits, so some are refused
                QSqlQuery q(db);
                q.exec(QStringLiteral("call SP_SF_MZYJJ0_SAVE(901, 1, 'd', '门诊预交金', %1, 0, 0, 0, 0, '现金', '', '', '',"
                                      " 'X', '%2', 0, 'N', null, null, null, null, null)")
                           .arg(refund ? "-19.37" : "10.01", refund ? "1" : "0"));
                (q.lastError().isValid() ? refused : accepted)++;
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    for (auto& t : desks) t.join();
    EXPECT_EQ(accepted + refused, 50);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRJFB0 where BRID00 = 901"), QString::number(accepted.load()));
    EXPECT_EQ(testdb::scalar("select (100 + sum(JFJE00) = (select ZYE000 from SF_BRZHXX where BRID00 = 901 and JFLBID = 1))::text"
                             " from SF_BRJFB0 where BRID00 = 901"),
              "true");
    EXPECT_EQ(testdb::scalar("select (min(ZYE000) >= 0)::text from SF_BRZHXX where BRID00 = 901"), "true");
    EXPECT_EQ(testdb::scalar("select (count(distinct (PJLYID, PJXH00)) = count(*))::text from SF_PJSYQK where PLBH00 in (2, 7)"),
              "true");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK where PLBH00 in (2, 7)"), QString::number(accepted.load()));
}

}  // namespace test_prepaywindow
