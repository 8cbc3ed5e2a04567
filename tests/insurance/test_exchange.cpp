#include "insurancefixture.h"

#include "foundation/loadedparameters.h"

#include <QTest>

namespace test_exchange {
using namespace insurance_fixture;

using ExchangeFiles = ExchangeTest;

TEST_F(ExchangeFiles, RequestLayoutAndFolder) {
    TInsuranceExchangeState& s = InsuranceExchangeState;
    s.setValue("id0000", "440100000001");
    s.setValue("cardno", "Y0000001");
    s.setValue("ghksmc", QStringLiteral("门诊内科专家诊室"));
    s.setValue("ghfy00", "5");
    s.DeptCode = "0101";
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_挂号"), "0"));
    // The folder is made, the reader counts as held, the lines are GBK with CR LF; "ghksmc" is
    // cut to 10 bytes and the department code is sent only when the parameter asks for it.
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
    QFile raw(file("request.txt"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains(gbk::encode(QStringLiteral("ghksmc=门诊内科专\r\n"))));
    EXPECT_EQ(readGbkLines(file("request.txt")),
              (QStringList{"[mzgh]", "request=TRUE", "id0000=440100000001", "cardno=Y0000001",
                           QStringLiteral("ghksmc=门诊内科专"), "ghfy00=5"}));

    param("SF_YBSFFSGHKSBM", "Y");
    LoginIniSettings.InsuranceInterfaceKind = "sy";
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_挂号"), "0"));
    const QStringList lines = readGbkLines(file("request.txt"));
    EXPECT_EQ(lines.value(0), "[symzgh]");
    EXPECT_EQ(lines.value(4), "Yyksbm=0101");
    EXPECT_EQ(InsuranceVisitKind, QStringLiteral("生育"));
    // Sections without the prefix mark stay as they are.
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("体检挂号_冲销"), "0"));
    EXPECT_EQ(readGbkLines(file("request.txt")).value(0), "[tjdjcx]");
}

TEST_F(ExchangeFiles, FolderThatCannotBeMade) {
    CurrentExchangeDir = QDir(tmp.path()).filePath("missing/YBJK");  // one level only
    EXPECT_FALSE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), ""));
    const auto boxes = shownOf("box");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("医保交换文件的目录") + CurrentExchangeDir + QStringLiteral("创建不成功,医保操作失败!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes[0].icon, IconQuestion);

    // A rural co-operative folder that cannot be made: its own notice, no icon of the question kind.
    DialogHook::clear();
    CurrentExchangeDir = QDir(tmp.path()).filePath("YBJK");
    LoginIniSettings.RuralCoopDir = QDir(tmp.path()).filePath("missing/NHJK");
    EXPECT_FALSE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), ""));
    const auto coop = shownOf("box");
    ASSERT_EQ(coop.size(), 1);
    EXPECT_EQ(coop[0].title, QStringLiteral("提示"));
    EXPECT_EQ(coop[0].text, QStringLiteral("农合医疗交换文件的目录") + LoginIniSettings.RuralCoopDir +
                                QStringLiteral("创建不成功,请与系统管理员联系!"));
}

// An exchange folder other accounts may write is refused before anything is written into it.
TEST_F(ExchangeFiles, FolderOthersMayWriteIsRefused) {
    CurrentExchangeDir = QDir(tmp.path()).filePath("OPEN");
    ASSERT_TRUE(QDir().mkdir(CurrentExchangeDir));
    for (QFile::Permissions open : {QFile::Permissions(QFile::WriteOther), QFile::Permissions(QFile::WriteGroup)}) {
        DialogHook::clear();
        QFile::setPermissions(CurrentExchangeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | open);
        EXPECT_FALSE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), ""));
        const auto boxes = shownOf("box");
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("医保交换文件的目录") + CurrentExchangeDir +
                                     QStringLiteral("可被其他用户写入,不能用于医保交换,请与系统管理员联系!"));
        EXPECT_FALSE(QFile::exists(QDir(CurrentExchangeDir).filePath("request.txt")));
    }
    QFile::setPermissions(CurrentExchangeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DialogHook::clear();
    EXPECT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), "")) << "closed to others: used";
}

// The one-card amount is sent in fen from a copy: a second request sends the same amount.
TEST_F(ExchangeFiles, OneCardAmountInFenEveryTime) {
    InsuranceExchangeState.setValue("amount", "3.5");
    InsuranceExchangeState.setValue("operid", "17");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊收费_一卡通结算"), ""));
        EXPECT_TRUE(readGbkLines(file("request.txt")).contains("amount=350"));
    }
    EXPECT_EQ(InsuranceExchangeState.value("amount"), "3.5");
    // A reply read keeps the caller's one-card operator.
    ClearInsuranceReply();
    EXPECT_EQ(InsuranceExchangeState.value("operid"), "17");
}

TEST_F(ExchangeFiles, RuralCoopSwipe) {
    param("SF_SFXMYBJK", "N");
    const QString coop = QDir(tmp.path()).filePath("NHJK");
    LoginIniSettings.RuralCoopDir = coop;
    InsuranceExchangeState.PatientName = QStringLiteral("王五");
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(QStringLiteral("NH2024001"));
    DialogHook::pushAnswer(QStringLiteral("王五"));
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), ""));
    const auto questions = shownOf("question");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("询问"));
    EXPECT_EQ(readGbkLines(QDir(coop).filePath("request.txt")),
              (QStringList{"[mzghsk]", "request=TRUE", "id0000=NH2024001", "cardno=NH2024001",
                           QStringLiteral("yy_xming0=王五")}));
    EXPECT_FALSE(QFile::exists(file("request.txt")));

    // "-1" suppresses the question; the insurance folder takes an ordinary patient's request.
    DialogHook::clear();
    InsuranceExchangeState.clear();
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), "-1"));
    EXPECT_TRUE(shownOf("question").isEmpty());
    EXPECT_TRUE(QFile::exists(file("request.txt")));
    EXPECT_FALSE(QFile::exists(QDir(coop).filePath("request.txt")));

    // Enter at the question answers No: a hurried cashier does not make a rural co-operative patient.
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊收费_刷卡"), ""));
    EXPECT_EQ(readGbkLines(file("request.txt")).value(0), "[mzsfsk]");
    EXPECT_FALSE(QFile::exists(QDir(coop).filePath("request.txt")));
}

TEST_F(ExchangeFiles, ReplyReading) {
    InsuranceExtraAmountKeys = {};
    InsuranceExtraAmountKeys[3] = "ybyl03";
    writeReply({"[symzgh]", "reply=TRUE", "success=TRUE", "id0000=NH1", QStringLiteral("xming0= 张三 "),
                "jjzfe0=60.55", "grzfe0=", "ybyl03=1.25", "sfsj00=0930", "unknown=1", "", "error=after the end"});
    ReadInsuranceReply(QStringLiteral("门诊挂号_挂号"));
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    EXPECT_EQ(s.value("success"), "TRUE");
    EXPECT_EQ(s.value("cardno"), "NH1");  // copied from the person number
    EXPECT_EQ(s.value("xming0"), QStringLiteral("张三"));
    EXPECT_EQ(s.amount("jjzfe0"), Money::parse("60.55"));
    EXPECT_EQ(s.value("grzfe0"), "0");
    EXPECT_EQ(s.extraAmount(3), Money::parse("1.25"));
    EXPECT_EQ(s.value("sfsj00"), "09:30:00");
    EXPECT_EQ(s.value("bjjbie"), "04");
    EXPECT_EQ(s.value("gzztmc"), QStringLiteral("在职"));
    EXPECT_EQ(s.value("icztmc"), QStringLiteral("有效"));
    EXPECT_TRUE(s.value("error").isEmpty());  // lines after an empty line are not read
    InsuranceExtraAmountKeys = {};
    // The ordinary states follow every line, also one of a key the state does not hold.
    ClearInsuranceReply();
    ParseInsuranceReplyLine(QStringLiteral("unknown=1"));
    EXPECT_EQ(s.value("gzztmc"), QStringLiteral("在职"));
    EXPECT_EQ(s.value("icztmc"), QStringLiteral("有效"));

    struct Case {
        QByteArray bytes;
        QString error;
    } cases[] = {
        {gbkLines({"[sxmzgh]", "reply=TRUE", "success=TRUE"}), QStringLiteral("接口文件类型不对！")},
        {gbkLines({"[mzghsk]", "reply=TRUE", "success=TRUE"}), QStringLiteral("接口文件类型不对！")},
        {QByteArray("[mzgh]\r\nreply=TRUE\r\nsuccess=TRUE\r\nxming0=\xff\xfe\r\n"), QStringLiteral("接口文件编码不对！")},
    };
    for (const Case& c : cases) {
        tmp.write("YBJK/reply.txt", c.bytes);
        ReadInsuranceReply(QStringLiteral("门诊挂号_挂号"));
        EXPECT_EQ(s.value("success"), "FALSE") << c.error.toStdString();
        EXPECT_EQ(s.value("error"), c.error);
    }
}

// A reply the program cannot take leaves nothing of its own behind: not the values before the
// refused part, not the mark of the refusal once the next reply has been read.
TEST_F(ExchangeFiles, RefusedReplyLeavesNothingOfItsOwn) {
    const QString swipe = QStringLiteral("[mzghsk]");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;     // the reason of a refusal; empty when read
        QString success;   // "success" afterwards
    } cases[] = {
        {"not GBK after good lines", QByteArray("[mzghsk]\r\nreply=TRUE\r\nsuccess=TRUE\r\ncardno=Y1\r\ngrzhye=88.8\r\nxming0=\xff\xfe\r\n"),
         QStringLiteral("接口文件编码不对！"), "FALSE"},
        {"another operation's section", gbkLines({"[mzsf]", "reply=TRUE", "success=TRUE", "cardno=Y1", "grzhye=88.8"}),
         QStringLiteral("接口文件类型不对！"), "FALSE"},
        {"cut inside the success line", QByteArray("[mzghsk]\r\nreply=TRUE\r\nsuccess=TR"), QStringLiteral("接口文件不完整！"), "FALSE"},
        {"cut inside the success line after values", QByteArray("[mzghsk]\r\nreply=TRUE\r\ncardno=Y1\r\ngrzhye=88.8\r\nsuccess="),
         QStringLiteral("接口文件不完整！"), "FALSE"},
        {"cut before any value", QByteArray("[mzghsk]\r\nrep"), {}, ""},
        {"empty", QByteArray(), QStringLiteral("接口文件类型不对！"), "FALSE"},
    };
    TInsuranceExchangeState& s = InsuranceExchangeState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseInsuranceReply(c.bytes, swipe), c.error);
        EXPECT_EQ(s.value("success"), c.success);
        EXPECT_NE(s.value("success"), "TRUE");
        EXPECT_EQ(s.value("error"), c.error);
        EXPECT_TRUE(s.value("cardno").isEmpty());
        EXPECT_EQ(s.amount("grzhye"), Money());
        EXPECT_EQ(s.rawValue("replyunreadable").isEmpty(), c.error.isEmpty());
        // The next reply is read whole and carries no mark of this one.
        EXPECT_EQ(ParseInsuranceReply(gbkLines({"[mzghsk]", "reply=TRUE", "success=TRUE", "cardno=Y2"}), swipe), "");
        EXPECT_EQ(s.value("cardno"), "Y2");
        EXPECT_TRUE(s.rawValue("replyunreadable").isEmpty());
        EXPECT_TRUE(s.value("replyunreadable").isEmpty());
    }
}

TEST_F(ExchangeFiles, ReplyReadiness) {
    const QString op = QStringLiteral("门诊挂号_刷卡");
    EXPECT_FALSE(IsInsuranceReplyReady(op));
    writeReply({"[mzghsk]", "reply=FALSE", "success=TRUE"});
    EXPECT_FALSE(IsInsuranceReplyReady(op));
    EXPECT_FALSE(IsInsuranceReplyReady(op));
    // Complete once it has stayed the same between two looks; "TRUE" without "=" counts.
    writeReply({"[mzghsk]", "TRUE", "success=TRUE"});
    EXPECT_FALSE(IsInsuranceReplyReady(op));
    EXPECT_TRUE(IsInsuranceReplyReady(op));
    // A last line without its line end is still being written.
    tmp.write("YBJK/reply.txt", "[mzghsk]\r\nreply=TRUE\r\nsuccess=TRUE\r\ncardno=Y00");
    EXPECT_FALSE(IsInsuranceReplyReady(op));
    EXPECT_FALSE(IsInsuranceReplyReady(op));
}

// The maternity mark belongs to the caller's registration: the caller's RollBack drops it
// together with the caller's other writes, nothing is committed behind the caller's back.
TEST_F(ExchangeFiles, MaternityMarkStaysInTheCallersUnit) {
    testdb::exec("create table if not exists SF_BRXXB0 (GHID00 integer primary key, GHH000 varchar(12),"
                 " BXLB00 varchar(10), YBGHH0 varchar(30))");
    testdb::exec("delete from SF_BRXXB0");
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, BXLB00) values (1, 'GH0001      ', 1, '普通')");
    LoginIniSettings.InsuranceInterfaceKind = "sy";
    InsuranceExchangeState.RegistrationNo = "GH0001";
    ExecSql("update SF_BRXXB0 set YBGHH0 = 'caller' where GHID00 = 1");
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_挂号"), "0"));
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select concat(BXLB00, '/', YBGHH0) from SF_BRXXB0"), QStringLiteral("普通/"));

    ExecSql("update SF_BRXXB0 set YBGHH0 = 'caller' where GHID00 = 1");
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_挂号"), "0"));
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select concat(BXLB00, '/', YBGHH0) from SF_BRXXB0"), QStringLiteral("生育/caller"));
}

// A successful swipe records the card's state on a unit of its own: it stays when the charge is
// rolled back.
TEST_F(ExchangeFiles, BlacklistSyncSurvivesTheCallersRollback) {
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (3, 'A', '市医保中心') on conflict do nothing");
    ExecSql("update IC_YBBRLB set YBMC00 = YBMC00 where YBLB00 = 'A'");  // the caller's open unit
    writeReply({"[mzghsk]", "reply=TRUE", "success=TRUE", "cardno=Y77", "id0000=4401", QStringLiteral("xming0=张三"),
                QStringLiteral("fzxmc0=市医保中心"), QStringLiteral("icztmc=挂失")});
    ReadInsuranceReply(QStringLiteral("门诊挂号_刷卡"));
    ExecSql("RollBack");
    EXPECT_TRUE(shownOf("box").isEmpty());
    EXPECT_EQ(testdb::scalar("select concat(YBZXLB, '/', YBID00, '/', ZT0000) from IC_YBHMD0 where YBKH00 = 'Y77'"),
              QStringLiteral("A/4401/挂失"));
}

}  // namespace test_exchange
