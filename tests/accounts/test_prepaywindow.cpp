// The deposit and refund window against the database: the amount as typed, the refund limits by
// payment method, deposits and refunds driven through the window's widgets, the refund without card
// approved by an administrator, the e-wallet deposit through the simulated card, the receipt numbers
// the server takes, the opener's unit, and many desks on one account.
#include "accounts/prepaydialogs.h"
#include "accounts/prepayrules.h"
#include "accounts/prepaywindow.h"
#include "cards/ewallet.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "shell/loginini.h"
#include "shell/passwordverify.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QTableWidget>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <thread>

namespace test_prepaywindow {
namespace {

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
        DialogHook::deactivate();
        DbTest::TearDown();
    }
    void param(const char* name, const char* value) { cache.append({name, value}); }
    QStringList journal() const {
        QFile f(folder.file("journal.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return gbk::decode(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString boxes() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
        return out.join(u'\n');
    }
    QString movements(qint64 patient) {
        return testdb::scalar(QStringLiteral("select concat(string_agg(concat(JFJE00, '/', ZFFSMC, '/', PJXH00), ',' order by "
                                             "DJH000), ';', (select concat(XJYE00, '+', ZZYE00, '=', ZYE000) from SF_BRZHXX "
                                             "where BRID00 = %1 and JFLBID = 1)) from SF_BRJFB0 where BRID00 = %1")
                                  .arg(patient));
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

}  // namespace

TEST(PrepayAmount, PlainDecimalTextOnly) {
    EXPECT_EQ(ParsePrepayAmount("100"), Money::fromYuan(100));
    EXPECT_EQ(ParsePrepayAmount(" 50.50 "), Money::parse("50.5"));
    EXPECT_EQ(ParsePrepayAmount("0.29")->toFen(), 29);  // exact fen, never 28
    for (const char* bad : {"1e3", "-5", "１００", "1,000.00", "123456789012345", "0.001", "", ".5", "5.5x"})
        EXPECT_FALSE(ParsePrepayAmount(QString::fromUtf8(bad)).has_value()) << bad;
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
    if (const QString out = qEnvironmentVariable("KAVREL_PRINT_OUT"); !out.isEmpty())
        w->grab().save(out + "/prepay_deposit_window.png");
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

// The e-wallet deposit of a social-security card: the journal goes down before the card pays, the
// card's reply and the account movement are committed together and the journal is then removed;
// a card pulled after paying leaves the journal, and the next e-wallet deposit credits that debit
// once before it takes its own.
TEST_F(Prepay, EWalletDepositThroughTheSimulatedCard) {
    const QByteArray wallet = "[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\n"
                              "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n";
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    qputenv("KAVREL_ICK_SCENARIO", folder.file("ICK_SIM.ini").toLocal8Bit());
    LoginIniSettings.EWalletLogDir = folder.path() + "/wallet/";
    QDir().mkpath(LoginIniSettings.EWalletLogDir);
    LoadedParameters.SF_SFQYDZQB = "1";
    LoadedParameters.SF_DZQBSFZYJJ = "Y";
    testdb::exec("delete from SF_DZQBLS where BRID00 = 901; update IC_YHXX00 set KLDH00 = 'YB-CPUK' where ICKH00 = 'P901'");
    auto walletFen = [&] {
        QFile f(folder.file("ICK_SIM.ini"));
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("balance=")) return line.mid(8).trimmed().toInt();
        return -1;
    };
    auto deposit = [&](const char* amount) {
        auto w = window("收预交金");
        w->LoadPatient(901);
        EXPECT_FALSE(w->plDZQBYE->isHidden());
        EXPECT_EQ(w->edDZQBYE->text(), Money::fromFen(walletFen()).toString(2));
        w->edBRZFFS->setCurrentText("电子钱包");
        EXPECT_EQ(w->edBRZFFS->currentText(), "电子钱包");
        w->edYJJE00->setText(amount);
        w->btnOKClick();
        return w->result() == QDialog::Accepted;
    };
    folder.write("ICK_SIM.ini", wallet);
    EXPECT_TRUE(deposit("30")) << boxes().toStdString();
    EXPECT_EQ(walletFen(), 4300);
    EXPECT_EQ(movements(901), "30.00/电子钱包/0070001;300.00+30.00=330.00");
    EXPECT_EQ(testdb::scalar("select sum(JYJE00) from SF_DZQBLS where BRID00 = 901"), "3000");
    EXPECT_FALSE(QFile::exists(EWalletJournalPath()));

    // pulled out after paying: nothing is booked, the journal stays for the recovery
    folder.write("ICK_SIM.ini", QByteArray(wallet).replace("balance=7300", "balance=4300") + "fail=removed\n");
    DialogHook::clear();
    EXPECT_FALSE(deposit("20"));
    EXPECT_TRUE(boxes().contains("电子钱包扣费不成功!操作失败")) << boxes().toStdString();
    EXPECT_EQ(movements(901), "30.00/电子钱包/0070001;300.00+30.00=330.00");
    EXPECT_TRUE(QFile::exists(EWalletJournalPath()));
    // the next e-wallet deposit credits the 20 first, once, then takes its own 10
    folder.write("ICK_SIM.ini", QByteArray(wallet).replace("balance=7300", "balance=2300").replace("counter=0", "counter=5"));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(deposit("10")) << boxes().toStdString();
    EXPECT_EQ(walletFen(), 1300);
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 901"), "60");
    EXPECT_EQ(testdb::scalar("select ZZYE00 from SF_BRZHXX where BRID00 = 901 and JFLBID = 1"), "60");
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
    TPrepayWindowValues v;
    v.PatientId = 901;
    v.AccountState = "0";
    v.Category = "门诊预交金";
    v.Method = "现金";
    v.Amount = "30";
    v.ReceiptNo = "0070001";
    v.CashBalance = "300";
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
