// Card recycling through the simulated card library, the card deposit, and the field rules of the
// card-issue windows.
#include "cards/cardrecycle.h"
#include "cards/cardreader.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/ccadvcontrols.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

namespace test_cardrecycle {

namespace {

class CardServices : public DbTest {
protected:
    // The suite empties the card, patient, fee and item tables; the demo rows come back after it.
    static inline std::unique_ptr<testdb::KeptTables> kept;
    static void SetUpTestSuite() {
        kept = std::make_unique<testdb::KeptTables>(
            QStringList{"IC_YHXX00", "XT_XTCS00", "SF_FYMX00", "SF_BRFY00", "BM_BRXXB0", "BM_YYSFXM"});
    }
    static void TearDownTestSuite() { kept.reset(); }
    void SetUp() override {
        DbTest::SetUp();
        savedParams_ = LoadedParameters;
        savedCache_ = LoginSession.ParamCache;
        DialogHook::clear();
        SetProgramFolder(dir.path());
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        LoginSession.OperatorId = 5;
        testdb::exec(
            "delete from IC_YHXX00; delete from XT_XTCS00 where NAME00 in ('IC_ICKZDHSXK', 'IC_SFDM', 'SF_BXSICKYJFB');"
            " delete from SF_FYMX00; delete from SF_BRFY00; delete from BM_BRXXB0; delete from BM_YYSFXM;"
            " insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values ('IC_ICKZDHSXK', 'Y', '999');"
            " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKLB0, SFDM00, BRID00) values"
            " ('100000001', 'A1B2C3', 'M0001', 'SLE4442', '4', '0', '900', 1),"
            " ('100000002', 'D4E5F6', 'M0002', 'SLE4442', '1', '0', '900', 2),"
            " ('100000003', 'G7H8I9', 'M0003', 'SLE4442', '3', '1', '900', 3);"
            " insert into IC_KLDM00 (KLDH00, KLWBMC) values ('SLE4442', '院内IC卡') on conflict do nothing");
        scenario("[card]\nkind=SLE4442\ncardno=100000001\ninnerno=A1B2C3\n");
    }
    void TearDown() override {
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        LoginSession.ParamCache = savedCache_;
        LoadedParameters = savedParams_;
        LoginIniSettings.Yb96 = 0;
        CardReaderState = TCardReaderState();
        DbTest::TearDown();
    }
    void scenario(const QByteArray& text) { dir.write("ICK_SIM.ini", text); }
    QString scenarioText() const {
        QFile f(dir.file("ICK_SIM.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static CardRewriteDevice library(int yb96 = 0) {
        CardReaderState.CurrentPort = 1;
        CardReaderState.CurrentModel = "MW-RD-Norvane";
        LoginIniSettings.Yb96 = yb96;
        return CardLibraryRewriter();
    }
    TempFolder dir;
    TLoadedParameters savedParams_;
    Tparameter* savedCache_ = nullptr;
};

TEST_F(CardServices, ARecycledCardGetsANewNumberAndIsStockedBlank) {
    ASSERT_TRUE(RecycleCard("100000001", library()));
    const QString newNo =
        testdb::scalar("select ICKH00 from IC_YHXX00 where ICKNBH = 'A1B2C3' and ICKH00 <> '100000001'");
    ASSERT_FALSE(newNo.isEmpty());
    EXPECT_EQ(testdb::scalar("select concat_ws('|', ZT0000, KMH000, KLDH00, SFDM00, ICKLB0) from IC_YHXX00 where "
                             "ICKH00 = '" + newNo + "'"),
              "0|M0001|SLE4442|900|0")
        << "committed, as blank stock with the old card's face number, kind and fee code";
    EXPECT_TRUE(scenarioText().contains("cardno=" + newNo)) << "the card carries the new number";
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(CardServices, RecyclingRefusals) {
    EXPECT_FALSE(RecycleCard("100000002", library())) << "a valid card";
    EXPECT_FALSE(RecycleCard("100000003", library())) << "a card the hospital did not issue";
    EXPECT_FALSE(RecycleCard("999", library()));
    ASSERT_EQ(DialogHook::shown().size(), 3);
    for (const auto& s : DialogHook::shown()) EXPECT_EQ(s.text, "在数据库中不存在此IC卡,请插入需要回收的卡。");

    // The card in the reader is another card: the library refuses to rewrite, nothing is stocked.
    DialogHook::clear();
    scenario("[card]\nkind=SLE4442\ncardno=555\ninnerno=OTHER\n");
    EXPECT_FALSE(RecycleCard("100000001", library()));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "卡类型不符");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00"), "3");

    // Switched off: nothing happens and nothing is said.
    DialogHook::clear();
    testdb::exec("update XT_XTCS00 set VALUE0 = 'N' where NAME00 = 'IC_ICKZDHSXK'");
    EXPECT_FALSE(RecycleCard("100000001", library()));
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(CardServices, AStockRowTheDatabaseRefusesLeavesTheCardAsItWas) {
    testdb::exec(
        "create function kv_refuse_stock() returns trigger language plpgsql as"
        " $$ begin raise exception 'stock closed'; end $$;"
        " create trigger kv_refuse_stock before insert on IC_YHXX00 for each row execute function kv_refuse_stock()");
    QString modeSeen;
    CardRewriteDevice d = library(1);
    d.rewrite = [&modeSeen](const QString& mode, int, const QString&, const QString&, const QString&, const QString&) {
        modeSeen = mode;
        return 0;
    };
    EXPECT_FALSE(RecycleCard("100000001", d));
    testdb::exec("drop trigger kv_refuse_stock on IC_YHXX00; drop function kv_refuse_stock()");
    EXPECT_TRUE(modeSeen.isEmpty()) << "the card was not rewritten";
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "IC卡入库失败，请重试！");
    EXPECT_TRUE(DialogHook::shown()[0].detail.contains("stock closed"));

    // After a card read (YB96 1) the rewrite uses mode "1".
    ASSERT_TRUE(RecycleCard("100000001", d));
    EXPECT_EQ(modeSeen, "1");
}

// The card is rewritten only once its new number is committed in stock, so a desk that dies or a
// commit that fails never leaves a card with a number the database does not know; a number stocked
// by a desk that died before the rewrite is the one the card's next recycling writes.
TEST_F(CardServices, ACardIsRewrittenOnlyWithANumberCommittedInStock) {
    CardRewriteDevice d = library();
    QString written, committedAtRewrite;
    d.rewrite = [&](const QString&, int, const QString&, const QString&, const QString& no, const QString&) {
        written = no;
        committedAtRewrite = testdb::scalar("select ZT0000 from IC_YHXX00 where ICKH00 = '" + no + "'");
        return 0;
    };
    ASSERT_TRUE(RecycleCard("100000001", d));
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(committedAtRewrite, "0") << "seen from another session while the card was rewritten";

    // A desk died after committing the stock row and before rewriting the card: the card still has
    // its old number, and its next recycling writes the number already stocked.
    testdb::exec("delete from IC_YHXX00 where ICKNBH = 'A1B2C3' and ICKH00 <> '100000001';"
                 " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKLB0, SFDM00, YWCZ00, RKRQ00, RKSJ00)"
                 " values ('100000077', 'A1B2C3', 'M0001', 'SLE4442', '0', '0', '900', '7', '20260101', '08:00:00')");
    written.clear();
    ASSERT_TRUE(RecycleCard("100000001", d));
    EXPECT_EQ(written, "100000077");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKNBH = 'A1B2C3'"), "2") << "nothing stocked twice";

    // A rewrite the library refuses takes the committed row back: the card keeps its old number.
    testdb::exec("delete from IC_YHXX00 where ICKNBH = 'A1B2C3' and ICKH00 <> '100000001'");
    d.rewrite = [&](const QString&, int, const QString&, const QString&, const QString& no, const QString&) {
        written = no;
        return 3;
    };
    EXPECT_FALSE(RecycleCard("100000001", d));
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKNBH = 'A1B2C3'"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = '" + written + "'"), "0");
}

TEST_F(CardServices, CardDepositOfUnsettledFees) {
    testdb::exec(
        "insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values ('IC_SFDM', '900', '999');"
        " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '就诊卡工本费', 10);"
        " insert into BM_BRXXB0 (BRID00, BRXM00, FBBH00) values (1, '甲', 3), (2, '乙', 12);"
        " insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (11, 1, 0), (12, 2, 0), (13, 2, 77);"
        " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (11, 900, 10), (11, 901, 5), (13, 900, 10)");
    LoadedParameters.IC_SFDM = 900;
    QString text = "old", amount;
    GetCardDepositText(text, 1);
    EXPECT_EQ(text, "就诊卡工本费:10");
    GetCardDepositAmount(amount, 1);
    EXPECT_EQ(amount, "10.00");
    GetCardDepositText(text, 2);
    EXPECT_EQ(text, "") << "the deposit of patient 2 is settled";
    GetCardDepositAmount(amount, 2);
    EXPECT_EQ(amount, "0");

    // Fee class 3 is listed; 12 is not matched by the entry 2 of "2,3".
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0, SYXT00) values ('SF_BXSICKYJFB', '2,3', '999');"
                 " insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (14, 2, 0);"
                 " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (14, 900, 10)");
    Tparameter cache("4");
    LoginSession.ParamCache = &cache;
    GetCardDepositText(text, 1);
    EXPECT_EQ(text, "");
    GetCardDepositText(text, 2);
    EXPECT_EQ(text, "就诊卡工本费:10");

    // No deposit item: its default label and price.
    testdb::exec("delete from BM_YYSFXM");
    GetCardDepositText(text, 2);
    EXPECT_EQ(text, "诊疗卡押金:0");
    GetCardDepositAmount(amount, 2);
    EXPECT_EQ(amount, "0");
}

TEST_F(CardServices, ClearingTheDeposit) {
    testdb::exec("update IC_YHXX00 set ICKJE0 = 10");
    LoadedParameters.SF_SFSYICK = "N";
    ClearCardDeposit("100000002");
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select ICKJE0 from IC_YHXX00 where ICKH00 = '100000002'"), "10") << "cards not in use";
    LoadedParameters.SF_SFSYICK = "Y";
    ClearCardDeposit("100000002");
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select concat(ICKJE0, '|', SFDM00) from IC_YHXX00 where ICKH00 = '100000002'"), "0.00|0");
    EXPECT_EQ(testdb::scalar("select ICKJE0 from IC_YHXX00 where ICKH00 = '100000001'"), "10");
    LoadedParameters.SF_SFSYICK = "N";
}

TEST_F(CardServices, FieldRulesOfTheIssueWindows) {
    dir.write("mzjksetfocus.INI",
              gbk::encode("[OBJECT-CAPTION]\r\nEDBRXM00=姓名\r\nCBBRXB00=性别\r\nEDBRDH00=电话\r\nEDTSSX00=特殊\r\n"
                          "EDBRCSRQ=出生日期\r\n[EMPTY]\r\n姓名=N\r\n性别=N\r\n电话=N\r\n特殊=N\r\n"
                          "[OBJECT-Enabled]\r\n电话=N\r\n出生日期=N\r\n"
                          "[OBJECT-CAPTION_SMK]\r\nEDBRDH00=电话\r\n[EMPTY_SMK]\r\n电话=N\r\n"));
    QWidget form;
    auto* name = new QLineEdit(&form);
    name->setObjectName("edBRXM00");
    auto* sex = new QComboBox(&form);
    sex->setObjectName("cbBRXB00");
    auto* phone = new QLineEdit(&form);
    phone->setObjectName("edBRDH00");
    phone->setText("123");
    auto* special = new TCCAdvEdit(&form);  // derives from an edit: never checked
    special->setObjectName("edTSSX00");
    auto* birth = new QDateEdit(&form);
    birth->setObjectName("edBRCSRQ");
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QString missing = "kept";
    FindMissingRequiredFields(&form, "0", missing);
    EXPECT_EQ(missing, " 姓名, 性别");
    EXPECT_TRUE(name->hasFocus());

    name->setText("张三");
    sex->addItem("男");
    missing = "kept";
    FindMissingRequiredFields(&form, "0", missing);
    EXPECT_EQ(missing, "kept");
    phone->clear();
    FindMissingRequiredFields(&form, "1", missing);
    EXPECT_EQ(missing, " 电话") << "the citizen-card sections";

    ApplyFieldEnabling(&form, "0");
    EXPECT_FALSE(phone->isEnabled());
    EXPECT_FALSE(birth->isEnabled());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(special->isEnabled());
    ApplyFieldEnabling(&form, "1");
    EXPECT_TRUE(phone->isEnabled());
}

}  // namespace

}  // namespace test_cardrecycle
