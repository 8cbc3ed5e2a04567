// Card reading: IC cards through the simulated library on one or more readers, swipes told from
// typing, and the card record with the old-card stocking.
#include "cardfixture.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"
#include "foundation/ui/usermaskedit.h"

#include "foundation/text/gbk.h"
#include "foundation/text/idcard.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace test_cardreading {

using cardtest::CardTest;

bool readPatientCard(QString* kind = nullptr) {
    QString k;
    const bool ok = ReadCardNumber("1", k);
    if (kind) *kind = k;
    return ok;
}

TEST_F(CardTest, IcCardReadAndRefusedNumbers) {
    cardInReader("1000001000001");
    QString kind;
    ASSERT_TRUE(readPatientCard(&kind));
    EXPECT_EQ(CardReadState.CardNo, "1000001000001");
    EXPECT_EQ(CardReadState.InnerNo, "1000001000001");
    EXPECT_EQ(CardReadState.Source, "ICK");
    EXPECT_EQ(kind, "SLE4442");
    EXPECT_TRUE(DialogHook::shown().isEmpty());

    // What a reader may hand over from a broken, blank or foreign card.
    struct Case {
        QByteArray scenario;
        const char* message;
    } cases[] = {
        {"[card]\nkind=SLE4442\ncardno=10\\x01\\xFF0001000001\n", "读卡号失败，该卡不是合法卡片！:2"},
        {"[card]\nkind=SLE4442\ncardno=1000001000001'--\n", "读卡号失败，该卡不是合法卡片！:13"},
        {"[card]\nkind=SLE4442\ncardno=" + QByteArray(200, '0') + "\n", "读卡失败:MW-RD-Norvane:SLE4442:24"},
        {"[card]\nkind=SLE4442\ncardno=FFFFFFFFFFFFFFFFFF\n", "读卡失败:MW-RD-Norvane:SLE4442:24"},
        {"[card]\nkind=SLE4442\ncardno=9D01000000000000000000001\n", "读卡失败:MW-RD-Norvane:SLE4442:24"},
        {"[card]\nkind=SLE4442\ncardno=\n", "读卡失败:MW-RD-Norvane:SLE4442:24"},
        {"[card]\nkind=SLE4442\ncardno=1000001000001\nstate=removed\n", "读卡过程中卡被拔出:MW-RD-Norvane:SLE4442:21"},
        {"[card]\nkind=SLE4442\ncardno=1000001000001\nstate=out\n", "读卡器中没有卡:MW-RD-Norvane:SLE4442:1"},
        {"[card]\nkind=YB-CPUK\ncardno=880011\n", "卡类型不符:MW-RD-Norvane:SLE4442:23"},
        {"[card]\nkind=SLE4442\ncardno=1000009000001\n", "该卡不是本院合法使用卡片！"},
        {"[card]\nkind=SLE4442\ncardno=1000001000001\ninnerno=1000002000001\n",
         "该卡不是合法卡片！:1000001000001:1000002000001"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        reader(c.scenario);
        EXPECT_FALSE(readPatientCard()) << c.scenario.constData();
        EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8(c.message)}) << c.scenario.constData();
        EXPECT_TRUE(CardReadState.CardNo.isEmpty() && CardReadState.InnerNo.isEmpty()) << c.scenario.constData();
    }
}

TEST_F(CardTest, ReadersAndKindsTriedInTurn) {
    LoginIniSettings.CardPorts = "1;2;";
    LoginIniSettings.CardReaderModels = "MW-RD-Norvane;MW-CPU;";
    LoginIniSettings.PatientCardKinds = "SLE4442;YB-CPUK;";
    LoadCardReaderSettings();
    // The first reader answers 25 for its only kind: the second one is tried.
    reader("[card]\nport=1\nkind=SLE4442\ncardno=1\nerror=25\n[card2]\nport=2\nkind=YB-CPUK\ncardno=880011\n");
    QString kind;
    ASSERT_TRUE(readPatientCard(&kind));
    EXPECT_EQ(kind, "YB-CPUK");
    EXPECT_EQ(CardReadState.CardNo, "YB880011") << "an insurance kind's prefix goes in front";
    EXPECT_EQ(CardReaderState.CurrentPort, 2);
    // A reader that does not answer (22) ends its kinds; the next reader still reads.
    reader("[reader]\nnoanswer=1\n[card]\nport=2\nkind=YB-CPUK\ncardno=MT4711\n");
    ASSERT_TRUE(readPatientCard(&kind));
    EXPECT_EQ(CardReadState.CardNo, "MTYB4711");
    EXPECT_EQ(CardReadState.InnerNo, "MTYB4711");
    // Neither reader has a card: the last reader's error is reported.
    DialogHook::clear();
    reader("");
    EXPECT_FALSE(readPatientCard());
    EXPECT_EQ(shownTexts(), QStringList{"读卡器中没有卡:MW-CPU:YB-CPUK:1"});

    // Kinds of one reader: 23 (not this kind) goes on to the next kind.
    LoginIniSettings.CardPorts = "1;";
    LoginIniSettings.PatientCardKinds = "SLE4442,YB-CPUK;";
    LoadCardReaderSettings();
    cardInReader("880011", "YB-CPUK");
    ASSERT_TRUE(readPatientCard(&kind));
    EXPECT_EQ(kind, "YB-CPUK");
    // A card the reader read with a blank number is refused as it is, not tried as the next kind.
    DialogHook::clear();
    cardInReader("FFFFFFFFFFFFFFFFFF");
    EXPECT_FALSE(readPatientCard(&kind));
    EXPECT_EQ(shownTexts(), QStringList{"读卡失败:MW-RD-Norvane:SLE4442:24"});

    // A staff read tries only the staff kinds; a purpose of hospital kinds refuses an insurance kind.
    cardInReader("1000001900001");
    ASSERT_TRUE(ReadCardNumber("0", kind));
    EXPECT_EQ(CardReadState.CardNo, "1000001900001");
    LoginIniSettings.PatientCardKinds = "YB-CPUK;";
    LoadCardReaderSettings();
    DialogHook::clear();
    EXPECT_FALSE(ReadCardNumber("3", kind));
    EXPECT_EQ(shownTexts(), QStringList{"卡类型不正确,不是此类病人的卡类型!"});

    CardReaderState.ReaderCount = 0;
    DialogHook::clear();
    EXPECT_FALSE(ReadCardNumber("1", kind));
    EXPECT_EQ(shownTexts(), QStringList{"login.ini中卡参数设置错误！"});
}

TEST_F(CardTest, OtherHospitalsCardsAndTheCardNumberFile) {
    cardInReader("1000002000007");
    EXPECT_TRUE(readPatientCard()) << "the partner hospital is listed in IC_YYID00";
    cardInReader("1000009000001");
    Tparameter cache;
    cache.append({"SF_BRWJKSFQYXTS", "Y"});
    LoginSession.ParamCache = &cache;
    EXPECT_FALSE(readPatientCard());
    LoginSession.ParamCache = nullptr;
    EXPECT_EQ(shownTexts(), QStringList{"此卡为外院卡或在本院未登记,请到收费处建卡登记！"});

    // The card number file of the configured site.
    LoginIniSettings.CardFileDir = dir.path();
    CardNumberFileSiteCode = QStringList{"001"};
    cardInReader("1000001000001");
    ASSERT_TRUE(readPatientCard());
    QFile f(QDir(dir.path()).filePath("dk.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "1000001000001\r\n");
    CardNumberFileSiteCode.clear();
}

TEST_F(CardTest, MissingLibraryEndsTheRead) {
    SetIckLibraryPath(dir.file("libICK_DLL.so"));
    cardInReader("1000001000001");
    EXPECT_FALSE(readPatientCard());
    EXPECT_EQ(shownTexts(), QStringList{"读卡号失败"});
}

TEST_F(CardTest, CardRecordAndValidCard) {
    cardInReader("1000001000003");
    QString card, face, patient;
    int staff = -1, state = -1;
    ASSERT_TRUE(ReadCardRecord("1", card, staff, state, face, patient));
    EXPECT_EQ(card, "1000001000003");
    EXPECT_EQ(state, 2);
    EXPECT_EQ(face, "M000003");
    EXPECT_EQ(patient, "3");
    EXPECT_FALSE(ReadValidCard("1", card, staff, face, patient));
    EXPECT_EQ(shownTexts(), QStringList{"此卡为暂停使用卡"});

    cardInReader("1000001900001");
    ASSERT_TRUE(ReadValidCard("0", card, staff, face, patient));
    EXPECT_EQ(staff, 1);

    DialogHook::clear();
    cardInReader("1000001000099");
    EXPECT_FALSE(ReadCardRecord("1", card, staff, state, face, patient));
    EXPECT_EQ(shownTexts(), QStringList{"在数据库中不存在此IC卡,请入库登记！"});
}

TEST_F(CardTest, OldCardIsStockedOnAUnitOfItsOwn) {
    // The caller's open work stays open and is not committed with the stocking.
    ExecSql("insert into BM_BRFBB0 values (77, '未提交')");
    cardInReader("OLD4711");
    QString card, face, patient;
    int staff = 0, state = -1;
    EXPECT_FALSE(ReadCardRecord("1", card, staff, state, face, patient)) << "the card must now be issued";
    EXPECT_EQ(shownTexts(), QStringList{"旧卡入库成功！"});
    EXPECT_EQ(card, "OLD4711");
    EXPECT_EQ(face, "OLD4711");
    EXPECT_EQ(state, 0);
    EXPECT_EQ(testdb::scalar("select ZT0000 || KLDH00 || RKCZY0 from IC_YHXX00 where ICKH00 = 'OLD4711'"), "0SLE44421");
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRFBB0 where FBBH00 = 77"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 = 'OLD4711'"), "1");

    // Read again: now a blank card in stock.
    DialogHook::clear();
    ASSERT_TRUE(ReadCardRecord("1", card, staff, state, face, patient));
    EXPECT_EQ(state, 0);
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'OLD4711'");
}

// Plays the insurance interface program: answers the next request of the folder with `reply`.
class InterfaceProgram {
public:
    InterfaceProgram(const QString& folder, const QByteArray& reply)
        : worker_([this, folder, reply] {
              for (int i = 0; i < 3000 && !stop_; ++i) {  // at least 30 s
                  QFile request(QDir(folder).filePath("Request.txt"));
                  if (request.exists()) {
                      request.remove();
                      QFile out(QDir(folder).filePath("reply.txt"));
                      if (out.open(QIODevice::WriteOnly)) out.write(reply);
                      return;
                  }
                  QThread::msleep(10);
              }
          }) {}
    ~InterfaceProgram() {
        stop_ = true;
        worker_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// An insurance card read through the interface program and matched against the stocked cards:
// the 15-digit ID number of the reply finds the card stocked under its 18-digit form.
TEST_F(CardTest, InsuranceCardReadThroughTheInterfaceProgram) {
    TempFolder exchange;
    CurrentExchangeDir = exchange.path() + "/";
    InterfaceReplyWait = {20, 10, 3000, 1};  // up to 30 s for the thread below; it answers at once
    // The interface program runs now; the flag of an earlier detection says it did not.
    LoginIniSettings.InsuranceProgram = QCoreApplication::applicationFilePath();
    InsuranceProgramFlag = "N";
    LoginIniSettings.AutoO = "1";
    LoginIniSettings.PatientCardKinds = "YB-SFZH;";
    ExecSql("insert into IC_KLDM00 values ('YB-SFZH', '身份证医保', '1', 'SFZH', '4')");
    LoadCardReaderSettings();
    const QString wide = ConvertIdNo15To18("440100720301001");
    ExecSql("insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) values ('SFZH" + wide + "', 'SFZH" + wide +
            "', 'YB-SFZH', '1', 6)");
    QString kind;
    {
        InterfaceProgram program(exchange.path(), "[mzghsk]\r\nreply=TRUE\r\nsuccess=TRUE\r\ncardno=YBK001\r\nid0000=440100720301001\r\n");
        ASSERT_TRUE(ReadCardNumber("1", kind));
    }
    EXPECT_EQ(CardReadState.CardNo, "SFZH" + wide);
    EXPECT_EQ(CardReadState.InnerNo, "SFZH" + wide);

    DialogHook::clear();
    {
        InterfaceProgram program(exchange.path(), "[mzghsk]\r\nreply=TRUE\r\nsuccess=TRUE\r\ncardno=YBK002\r\nid0000=440100650101002\r\n");
        EXPECT_FALSE(ReadCardNumber("1", kind));
    }
    EXPECT_EQ(shownTexts().value(0), "请先在院内卡具上将该医保卡入库！如果入库不成功，那该卡可能是作废卡！");
    EXPECT_TRUE(CardReadState.CardNo.isEmpty());
    LoginIniSettings.InsuranceProgram.clear();
    InterfaceReplyWait = TInterfaceReplyWait();
    CurrentExchangeDir.clear();
}

class Swipe : public CardTest {
protected:
    // Types the track into the edit the way a reader does, `ms` before Enter.
    bool swipe(QLineEdit& edit, const QString& track, qint64 ms, const QString& state = "1", const QString& out = "1") {
        edit.clear();
        int key = Qt::Key_Semicolon;
        ReadPatientCard(state, out, &edit, key);
        edit.setText(track);
        CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-ms);
        key = Qt::Key_Return;
        return ReadPatientCard(state, out, &edit, key);
    }
    QLineEdit edit;
};

TEST_F(Swipe, SwipeToldFromTyping) {
    ASSERT_TRUE(swipe(edit, ";6200001=991?", 40));
    EXPECT_EQ(edit.text(), "6200001");
    EXPECT_EQ(CardReadState.PatientId, "5");
    EXPECT_EQ(CardReadState.FaceNo, "CK6200001");
    EXPECT_EQ(CardReadState.Source, "CK");
    ASSERT_TRUE(swipe(edit, ";6200001=", 40, "1", "0"));
    EXPECT_EQ(edit.text(), "CK6200001");
    ASSERT_TRUE(swipe(edit, ";6200001=", 40, "1", "2"));
    EXPECT_EQ(edit.text(), "MZ0000000005");

    // Typed slowly: accepted while XT_SGLRKH allows typing, refused silently when it does not.
    EXPECT_TRUE(swipe(edit, "6200001", 300));
    ExecSql("update XT_XTCS00 set VALUE0 = 'N' where NAME00 = 'XT_SGLRKH'");
    EXPECT_FALSE(swipe(edit, "6200001", 300));
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(CardReadState.CardNo.isEmpty());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(swipe(edit, "6200001", 100));

    // Only the encrypted magnetic kind: typing is never accepted.
    ExecSql("update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'XT_SGLRKH'");
    ExecSql("update IC_KLDM00 set KLDH00 = 'JMCK' where KLDH00 = 'CK'");
    EXPECT_FALSE(swipe(edit, "6200001", 300));
    EXPECT_TRUE(swipe(edit, "6200001", 10));

    // A mask edit keeps its text.
    TUserMaskEdit mask;
    EXPECT_FALSE(swipe(mask, "6200001", 300));
    EXPECT_EQ(mask.text(), "6200001");
}

TEST_F(Swipe, RefusedSwipes) {
    struct Case {
        const char* track;
        const char* state;
        const char* message;
    } cases[] = {
        {";6200001=", "0", "该卡为非法卡或不是空白卡！"},
        {";7777777=", "1", "该卡为非法卡或不是有效卡！"},
        {";1' or '1'='1=", "1", "该卡为非法卡！"},
        {"", "1", "该卡为非法卡！"},
        {";6200001=", "9", "该卡为非法卡或者不是本院卡！"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        EXPECT_FALSE(swipe(edit, QString::fromUtf8(c.track), 20, c.state)) << c.track;
        EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8(c.message)}) << c.track;
        EXPECT_TRUE(CardReadState.CardNo.isEmpty() && CardReadState.PatientId.isEmpty()) << c.track;
    }
    DialogHook::clear();
    EXPECT_FALSE(swipe(edit, QString(5000, u'6'), 20)) << "an over-long track";
    EXPECT_EQ(shownTexts(), QStringList{"该卡为非法卡！"});
    DialogHook::clear();
    EXPECT_FALSE(swipe(edit, "6200001", 20, "2")) << "state 2 wants more than seven characters";
    EXPECT_TRUE(DialogHook::shown().isEmpty());

    // Not an edit; no magnetic kind at all.
    QSpinBox spin;
    int key = Qt::Key_Return;
    EXPECT_FALSE(ReadPatientCard("1", "1", &spin, key));
    ExecSql("delete from IC_KLDM00 where KLDH00 = 'CK'");
    EXPECT_FALSE(swipe(edit, ";6200001=", 20));
    EXPECT_EQ(shownTexts().last(), "在数据库中不存在磁卡类型，请联系管理员！");
}

// Card texts of 10,000 bytes, from the card reader and from a magnetic swipe: refused with the
// reader's message, nothing of them kept as the card read.
TEST_F(Swipe, CardTextsOfTenThousandBytesAreRefused) {
    const QByteArray longNumber(10000, '1');
    QString kind;
    const struct {
        QByteArray field;
        QString shown;  // the start of the one message
    } cases[] = {
        {"cardno=", "该卡不是本院合法使用卡片！"},
        {"cardno=1000001000001\ninnerno=", "该卡不是合法卡片！:1000001000001:"},
    };
    for (const auto& [field, shown] : cases) {
        DialogHook::clear();
        reader("[card]\nkind=SLE4442\n" + field + longNumber + "\n");
        EXPECT_FALSE(ReadCardNumber("1", kind)) << field.constData();
        ASSERT_EQ(shownTexts().size(), 1) << field.constData();
        EXPECT_TRUE(shownTexts()[0].startsWith(shown)) << shownTexts()[0].toStdString();
        EXPECT_TRUE(CardReadState.CardNo.isEmpty() && CardReadState.InnerNo.isEmpty()) << field.constData();
    }
    DialogHook::clear();
    EXPECT_FALSE(swipe(edit, QString::fromLatin1(";" + longNumber + "="), 20));
    EXPECT_EQ(shownTexts(), QStringList{"该卡为非法卡！"});
    EXPECT_TRUE(CardReadState.CardNo.isEmpty() && CardReadState.PatientId.isEmpty());
}

}  // namespace test_cardreading
