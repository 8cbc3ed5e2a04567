// The citizen-card service through our simulated library: submissions after a card issue or
// change, their marks, and the loader's behaviour.
#include "cards/citizencard.h"
#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/smkdll/smkdll.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace test_citizencard {

namespace {

class CitizenCard : public DbTest {
protected:
    // The suite empties the card and patient tables; the demo rows come back after it, so the card
    // suites run later in the program still find the demo hospital's cards.
    static inline std::unique_ptr<testdb::KeptTables> kept;
    static void SetUpTestSuite() { kept = std::make_unique<testdb::KeptTables>(QStringList{"IC_YHXX00", "BM_BRXXB0"}); }
    static void TearDownTestSuite() { kept.reset(); }
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        SetProgramFolder(dir.path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so")));
        testdb::exec(
            "delete from IC_YHXX00; delete from BM_BRXXB0;"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, BRMZ00, BRZJBH, BRGJ00, BRJTDZ, BRYB00,"
            " BRDH00, BRZY00) values (7, 'MZ7', '李四', '女', '19900215', '壮族', '440104199002151226', '中国',"
            " '广州市天河区体育西路2号', '510620', '13800000000', '职员'),"
            " (8, 'MZ8', '王五', '男', '19700101', '汉族', '', '中国', '', '', '', '');"
            " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00) values ('PTYB31000001', 'SMK', '1', 7),"
            " ('100000008', 'SLE4442', '1', 8)");
    }
    void scenario(const QByteArray& text) { dir.write("smk-sim.ini", text); }
    QString mark(const char* card) {
        return testdb::scalar(QString("select SCBZ00 from IC_YHXX00 where ICKH00 = '%1'").arg(card));
    }
    QString records() const {
        QFile f(dir.file("smk-sim-records.txt"));
        return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
    }
    TempFolder dir;
};

TEST_F(CitizenCard, RegistersTheHolderAndMarksTheCard) {
    EXPECT_TRUE(SubmitCitizenRecord("PTYB31000001", 0));
    EXPECT_EQ(mark("PTYB31000001"), "1") << "committed";
    // The service's number is the card number without its prefix; the texts went over in GBK.
    EXPECT_EQ(records(),
              "31000001\t李四\t2\t19900215\t08\t440104199002151226\t中国\t广州市天河区体育西路2号\t510620\t13800000000"
              "\t职员\t\t\n");
    CitizenRecordRead r;
    EXPECT_FALSE(CitizenServiceRefused(ReadCitizenRecord("31000001", r)));
    EXPECT_EQ(r.name, "李四");
    EXPECT_EQ(r.birthDate, "19900215");
    EXPECT_EQ(r.idNumber, "440104199002151226");
    EXPECT_EQ(r.address, "广州市天河区体育西路2号");
    EXPECT_EQ(r.outs.size(), kSmkRecordOuts);

    EXPECT_FALSE(CitizenServiceRefused(ChangeCitizenCardSsid("31000001", "31000002")));
    EXPECT_TRUE(records().startsWith("31000002\t"));
    EXPECT_FALSE(CitizenServiceRefused(ChangeCitizenCardSsid("31000002", "")));
    EXPECT_TRUE(records().isEmpty()) << "a card given back leaves the service";
}

TEST_F(CitizenCard, RefusalsAreShownAndMarked) {
    scenario("[service]\nregister=error:身份证号码校验错误\nchange=error:无此市民卡\n");
    EXPECT_FALSE(SubmitCitizenRecord("PTYB31000001", 0));
    EXPECT_EQ(mark("PTYB31000001"), "0");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "error:身份证号码校验错误");

    DialogHook::clear();
    EXPECT_FALSE(SubmitCitizenRecord("PTYB31000001", 1));
    EXPECT_EQ(mark("PTYB31000001"), "3");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "error:无此市民卡(病人姓名:李四;就诊卡号：PTYB31000001);");

    scenario("[service]\nchange=ok\n");
    DialogHook::clear();
    EXPECT_FALSE(SubmitCitizenRecord("PTYB31000001", 1)) << "the service holds no record to change";
    scenario("");
    EXPECT_TRUE(SubmitCitizenRecord("PTYB31000001", 0));
    EXPECT_TRUE(SubmitCitizenRecord("PTYB31000001", 1));
    EXPECT_EQ(mark("PTYB31000001"), "4");
}

// The mark is set before the call and committed; the answer's mark is the first statement of a
// new unit, which the data module runs again on a new session when the old one was ended.
TEST_F(CitizenCard, AnAnswerAfterTheSessionWasEndedIsStillRecorded) {
    const QString pid = [&] {
        DbQuery q(&dm().DBHis);
        q.SetSql("select pg_backend_pid()");
        q.Open();
        return q.Field(0).AsString();
    }();
    scenario("[service]\ndbpid=" + pid.toUtf8() + "\n");
    EXPECT_TRUE(SubmitCitizenRecord("PTYB31000001", 0));
    EXPECT_TRUE(records().startsWith("31000001\t")) << "the service has the record";
    EXPECT_EQ(mark("PTYB31000001"), "1") << "registered on the new session";
}

TEST_F(CitizenCard, CardsOutsideTheServiceAndOtherModesAreNotSubmitted) {
    EXPECT_TRUE(SubmitCitizenRecord("100000008", 0));
    EXPECT_TRUE(SubmitCitizenRecord("PTYB31000001", 2));
    EXPECT_FALSE(QFile::exists(dir.file("smk-sim.log"))) << "no call was made";
    EXPECT_EQ(mark("100000008"), "");
}

TEST_F(CitizenCard, LibraryMissingOrUnloadable) {
    QFile::remove(dir.file("libSMK_DLL.so"));
    CitizenRecordRead r;
    EXPECT_EQ(ReadCitizenRecord("31000001", r), "");
    EXPECT_EQ(RegisterCitizenRecord(CitizenRecord{}), "");
    EXPECT_TRUE(SubmitCitizenRecord("PTYB31000001", 0)) << "an empty result is no refusal";
    EXPECT_EQ(mark("PTYB31000001"), "") << "but nothing was registered either";

    dir.write("libSMK_DLL.so", "not a library");
    try {
        ChangeCitizenCardSsid("1", "2");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "不能加载SMK_DLL.dll，请拷贝该文件到应用程序目录下！");
    }
}

TEST_F(CitizenCard, TextsAreCutTo255BytesWithoutSplittingACharacter) {
    CitizenRecord r;
    r.cardNo = "31000009";
    r.address = QString(200, u'路');  // 400 bytes
    EXPECT_FALSE(CitizenServiceRefused(RegisterCitizenRecord(r)));
    const QStringList fields = records().split(u'\t');
    ASSERT_GT(fields.size(), 7);
    EXPECT_EQ(fields[7], QString(127, u'路'));
}

}  // namespace

}  // namespace test_citizencard
