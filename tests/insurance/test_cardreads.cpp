/*
 * Checks card reads through an insurance interface program, the way back of the card reader, two
 * lookups and the connection to the front database. A simulator plays the interface program: a
 * test starts it on a folder, lets the detection set the program flags, and then reads in a mode
 * given as text. The scenario file decides the answer and can be rewritten while the simulator
 * runs. Who holds the reader is kept in ReaderInInterface, "1" for the interface program and "0"
 * after its return, and a failed return must leave the "1".
 */
#include "insurancefixture.h"

#include "insurance/frontserver.h"
#include "insurance/lookups.h"
#include "foundation/paths.h"
#include "foundation/text/textscramble.h"
#include "shell/processcheck.h"

namespace test_cardreads {
using namespace insurance_fixture;

using CardReads = ExchangeTest;

TEST_F(CardReads, DetectsTheInterfaceProgramByProcessName) {
    // Other test programs may run the simulator at the same time: a name nobody runs is absent.
    const QString configured = LoginIniSettings.InsuranceProgram;
    // The program is configured as a Windows path, yet detection goes by the name of a running
    // process, so a name that no process has gives the flag N.
    LoginIniSettings.InsuranceProgram = QStringLiteral("D:\\YBJK\\NO-SUCH-INTERFACE.EXE");
    EXPECT_FALSE(DetectInsurancePrograms(""));
    EXPECT_EQ(InsuranceProgramFlag, "N");
    LoginIniSettings.InsuranceProgram = configured;
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    EXPECT_TRUE(IsProcessRunning(QStringLiteral(KAVREL_BIN_DIR "/yysfjk-sim")));
    EXPECT_TRUE(DetectInsurancePrograms("FNWND360"));  // "YYSFJK-SIM.EXE" in any letter case
    EXPECT_EQ(InsuranceProgramFlag, "Y");
    // The two flags are independent: finding the insurance program does not switch the railway one
    // on.
    EXPECT_EQ(RailwayProgramFlag, "N");
}

TEST_F(CardReads, NothingRunningWritesNothing) {
    // Filled beforehand so that the check shows the call emptied the text, not that it was empty
    // from the start.
    QString first = "old", second = "old";
    EXPECT_TRUE(ReadCardViaInsuranceProgram("0", first, second));
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "0");
    // The folder is not made by the fixture, so its absence proves that no request was written for
    // a program that is not there.
    EXPECT_FALSE(QFileInfo::exists(folder));
    // A free reader needs no reclaiming.
    EXPECT_TRUE(ReclaimCardReader());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(CardReads, ReadsThroughTheSimulator) {
    QDir().mkpath(folder);
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(DetectInsurancePrograms(""));
    // Mode 2 gives the card number in the first text; mode 3 gives the identity number there and
    // the card number in the second. In 00081234567890ABCDEF the third character is the type and
    // the fourth the length mark. The 16 characters from the fifth on are kept, and eight zeros
    // fill them up to 24. With Z as the third character the read fails and the warning quotes the
    // data.
    struct Case {
        const char* mode;
        const char* values;  // reply values of the scenario
        bool ok;
        QString first, second, warning;
    } cases[] = {
        {"2", "cardno=Y55", true, "Y55", "", {}},
        // A letter before 18 digits is dropped; 16 digits are cut to 15.
        {"3", "cardno=Y66\nid0000=A440100198001011234", true, "440100198001011234", "Y66", {}},
        {"3", "cardno=Y66\nid0000=4401001980010112", true, "440100198001011", "Y66", {}},
        // CPU card: type "0" starts after position 4, "8" means 16 characters, padded to 24.
        {"1", "carddata=00081234567890ABCDEF", true, "1234567890ABCDEF00000000", "", {}},
        {"1", "carddata=00Z81234567890ABCDEF", false, "", "", QStringLiteral("医保读卡失败,非法卡类型！carddata=00Z81234567890ABCDEF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        DialogHook::clear();
        // The file is written anew for each case, so no reply value carries over from the one
        // before.
        scenario(QStringLiteral("[scenario]\nmode=normal\n[values]\n") + QLatin1String(c.values) + u'\n');
        QString first, second;
        EXPECT_EQ(ReadCardViaInsuranceProgram(c.mode, first, second), c.ok);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        const auto boxes = shownOf("box");
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            // The count is asserted first because the next line takes element 0.
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, c.warning);
        }
    }
    DialogHook::clear();
    scenario("[scenario]\nmode=error\nerror=读卡器中没有卡\n");
    QString first, second;
    EXPECT_FALSE(ReadCardViaInsuranceProgram("2", first, second));
    ASSERT_EQ(shownOf("box").size(), 1);
    EXPECT_EQ(shownOf("box")[0].text, QStringLiteral("医保读卡失败,error=读卡器中没有卡"));

    // The reader comes back from the interface program.
    scenario("[scenario]\nmode=normal\n");
    // Set by hand to pretend that the interface program holds the reader. It can come back in two
    // ways, by ReclaimCardReader and by a read in mode 0, and both must end at "0".
    LoginIniSettings.ReaderInInterface = "1";
    EXPECT_TRUE(ReclaimCardReader());
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "0");
    LoginIniSettings.ReaderInInterface = "1";
    EXPECT_TRUE(ReadCardViaInsuranceProgram("0", first, second));
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "0");
}

// Handing the reader back goes to every interface program that shares it.
TEST_F(CardReads, HandBackToBothPrograms) {
    const QString railway = QDir(tmp.path()).filePath("TLJK");
    QDir().mkpath(folder);
    QDir().mkpath(railway);
    LoginIniSettings.RailwayDir = railway;
    // Both programs have the same name here, so a single detection finds the two, while separate
    // folders keep their requests apart.
    LoginIniSettings.RailwayProgram = LoginIniSettings.InsuranceProgram;
    LoginIniSettings.RailwayReaderInInterface = "1";
    Sim insurance(folder), rail(railway);
    ASSERT_TRUE(insurance.started() && rail.started());
    ASSERT_TRUE(DetectInsurancePrograms(""));
    EXPECT_EQ(RailwayProgramFlag, "Y");
    // Removed after the simulators have started, so the line looked for below can only come from
    // the hand-back.
    QFile::remove(QDir(railway).filePath("yysfjk-sim.log"));
    LoginIniSettings.ReaderInInterface = "1";
    QString first, second;
    EXPECT_TRUE(ReadCardViaInsuranceProgram("0", first, second));
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "0");
    QFile log(QDir(railway).filePath("yysfjk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The flag alone would not show that the second program was asked; its own log does.
    EXPECT_TRUE(log.readAll().contains("[control] | Request=true"));
    // A railway program that refuses keeps the reader.
    tmp.write("TLJK/yysfjk-sim.ini", "[scenario]\nmode=error\n");
    LoginIniSettings.ReaderInInterface = "1";
    // The insurance simulator still answers normally, so the refusal of one program is enough to
    // fail the whole hand-back.
    EXPECT_FALSE(ReadCardViaInsuranceProgram("0", first, second));
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
}

TEST_F(CardReads, NoAnswerMeansReadAgain) {
    QDir().mkpath(folder);
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(DetectInsurancePrograms(""));
    scenario("[scenario]\nmode=silent\n");
    // Small waits keep the test short, since a silent simulator makes every call wait until it
    // gives up.
    InterfaceReplyWait = TInterfaceReplyWait{50, 20, 5, 0};
    QString first, second;
    EXPECT_FALSE(ReadCardViaInsuranceProgram("2", first, second));
    ASSERT_EQ(shownOf("box").size(), 1);
    // No answer has its own wording, which asks to try again; a refusal shows the error text of
    // the reply.
    EXPECT_EQ(shownOf("box")[0].text, QStringLiteral("医保读卡失败,请重试"));
    LoginIniSettings.ReaderInInterface = "1";
    EXPECT_FALSE(ReclaimCardReader());
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
}

TEST_F(CardReads, Lookups) {
    // From 18 characters the date is digits 7 to 14, 19800215. From 15 digits it is digits 7 to
    // 12, 800215, with 19 put in front. 19800230 is no real day, so the age of 40 is used and the
    // year is this year less 40. With neither number nor age, the year is the current one.
    EXPECT_EQ(GetInsuredBirthDate("44010019800215123X", "0"), QDate(1980, 2, 15));
    EXPECT_EQ(GetInsuredBirthDate("440100800215123", "0"), QDate(1980, 2, 15));
    EXPECT_EQ(GetInsuredBirthDate("44010019800230123X", "40").year(), QDate::currentDate().year() - 40);
    EXPECT_EQ(GetInsuredBirthDate("Y0001", "").year(), QDate::currentDate().year());
    {
        testdb::KeptTables kept({"BM_GYZTWH"});  // the demo's heads come back afterwards
        testdb::exec("delete from BM_GYZTWH");
        // With no prefixes kept, a number passes as long as it is not blank. Once SZ is kept,
        // SZ123 passes by its beginning and GF001, accepted a moment ago, is refused.
        EXPECT_EQ(CheckPublicMedicalCertNo(QStringLiteral("公费"), "GF001"), 1);  // no headers kept
        EXPECT_EQ(CheckPublicMedicalCertNo(QStringLiteral("公费"), " "), 0);
        testdb::exec("insert into BM_GYZTWH (BRLB00, ZTBH00, FBBH00) values ('G', 'SZ', 2)");
        EXPECT_EQ(CheckPublicMedicalCertNo(QStringLiteral("公费"), "SZ123"), 1);
        EXPECT_EQ(CheckPublicMedicalCertNo(QStringLiteral("公费"), "GF001"), 0);
    }
}

// The front database: settings beside the program, the password unscrambled from XT_DBMS00.
TEST_F(CardReads, FrontServerConnection) {
    // The program folder is global and is where the settings file is looked for, so it points to
    // the temporary folder during the test and is set back at the end.
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(tmp.path());
    testdb::exec("create table if not exists XT_DBMS00 (SJKYH0 varchar(30), SJKMM0 varchar(200), SYZT00 varchar(1))");
    // The user is stored in capitals and written in small letters in the settings, so the password
    // must be found regardless of letter case.
    testdb::exec(QStringLiteral("insert into XT_DBMS00 (SJKYH0, SJKMM0, SYZT00) values ('POSTGRES', '%1', '1')")
                     .arg(ScrambleText("front-secret")));
    const DbParams p = testdb::params();
    // Rewrites the settings with another database name, so the same test can fail first and then
    // connect. Server and port go into one value, joined by a colon.
    auto settings = [&](const QString& db) {
        tmp.write("ybjklogin.ini", gbkLines({"[MAIN]", QStringLiteral("SERVERNAME=%1:%2").arg(p.host).arg(p.port),
                                             "DBName=" + db, "USERNAME=postgres"}));
    };
    settings("kavrel_no_such_db");
    EXPECT_FALSE(ConnectFrontServer());
    ASSERT_EQ(shownOf("box").size(), 1);
    EXPECT_TRUE(shownOf("box")[0].text.startsWith(QStringLiteral("连接医保前置服务器失败！")));
    // The message may describe the failure but must not show the unscrambled password.
    EXPECT_FALSE(shownOf("box")[0].text.contains("front-secret"));

    DialogHook::clear();
    settings(p.database);
    EXPECT_TRUE(ConnectFrontServer());
    EXPECT_TRUE(FrontServerConnection().isOpen());
    EXPECT_EQ(FrontServerConnection().params().password, "front-secret");
    EXPECT_TRUE(ConnectFrontServer());  // already connected
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // The connection is shared by the whole program; left open, it would count as already
    // connected for whatever runs next.
    FrontServerConnection().close();
    SetProgramFolder(savedFolder);
}

}  // namespace test_cardreads
