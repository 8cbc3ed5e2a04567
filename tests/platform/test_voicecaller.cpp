/*
 * Exercises an exchange of files in the program folder, where SendVoiceShowRequest leaves a
 * request for a separate caller program and that program answers with a reply file. The reply is
 * the permit for the next request: while one stands unanswered a further call returns 0 and
 * changes nothing, and once a reply is there the next call removes it and writes. Login and exit
 * also rewrite VoiceShow.ini. The tests play the caller by writing the reply themselves, or start
 * the VoiceShowSim process on the same temporary folder.
 */
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "platform/voicecaller/voicecaller.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_voicecaller {

namespace {

class VoiceCaller : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = ProgramFolder();
        savedSession_ = LoginSession;
        savedIni_ = LoginIniSettings;
        SetProgramFolder(dir.path());
        LoginIniSettings.VoiceShow = "Y";
        LoginSession.HospitalShortName = "示范一院";
        // Lower case on purpose of the check: the settings file is expected to hold DEMO.
        LoginSession.LoginId = "demo";
    }
    // Folder, session and settings are globals shared with the other tests, so the copies taken at
    // the start of SetUp go back whole.
    void TearDown() override {
        SetProgramFolder(savedFolder_);
        LoginSession = savedSession_;
        LoginIniSettings = savedIni_;
    }
    QByteArray read(const char* name) const {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    bool exists(const char* name) const { return QFile::exists(dir.file(name)); }
    // Waits for the caller program's reply.
    bool replied(int ms = 30000) const {
        // Polls every 10 ms and returns as soon as the reply exists, so the long limit costs time
        // only when the caller fails.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (exists("VoiceShowReply.ini")) return true;
            QThread::msleep(10);
        }
        return false;
    }
    TempFolder dir;
    QString savedFolder_;
    TLoginSession savedSession_;
    TLoginIniSettings savedIni_;
};

TEST_F(VoiceCaller, SwitchedOffWritesNothing) {
    LoginIniSettings.VoiceShow = "N";
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Patient, "张三 男 自费"), 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(VoiceCaller, UnansweredRequestDropsTheNextOne) {
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Patient, " 张三 男 自费 "), 1);
    // Only the outer spaces go; those between name, sex and payment kind stay.
    const QByteArray first = gbk::encode("[Request]\r\nAct=1\r\nOutString=张三 男 自费\r\n");
    EXPECT_EQ(read("VoiceShowRequest.ini"), first) << "GBK, trimmed";
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::AmountDue, "12.50"), 0);
    EXPECT_EQ(read("VoiceShowRequest.ini"), first) << "unchanged";

    // The existence of the reply is what counts: this one holds a bare section, and the empty ones
    // in the next test work as well.
    dir.write("VoiceShowReply.ini", "[Reply]\r\n");
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::AmountDue, "12.50"), 1);
    EXPECT_EQ(read("VoiceShowRequest.ini"), "[Request]\r\nAct=3\r\nOutString=12.50\r\n");
    EXPECT_FALSE(exists("VoiceShowReply.ini"));
    // The single file is the request, so these acts do not create VoiceShow.ini either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

TEST_F(VoiceCaller, LoginAndExitRewriteTheSettingsFile) {
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Login, ""), 1);
    // With no settings file before, comport is written empty. The default port 1 applies only to
    // an existing file without that line, as the last case shows.
    EXPECT_EQ(read("VoiceShow.ini"), gbk::encode("[MAIN]\r\ncomport=\r\nHOSPITAL=示范一院\r\nUserNo=DEMO\r\n"));
    EXPECT_EQ(read("VoiceShowRequest.ini"), "[Request]\r\nAct=0\r\nOutString=\r\n");

    // An existing port must survive the rewrite, while exit renews the hospital name and drops the
    // UserNo line.
    dir.write("VoiceShow.ini", "[MAIN]\r\ncomport=3\r\nHOSPITAL=x\r\nUserNo=X\r\n");
    dir.write("VoiceShowReply.ini", "");
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Exit, ""), 1);
    EXPECT_EQ(read("VoiceShow.ini"), gbk::encode("[MAIN]\r\ncomport=3\r\nHOSPITAL=示范一院\r\n"));

    dir.write("VoiceShow.ini", "[MAIN]\r\nHOSPITAL=x\r\n");
    dir.write("VoiceShowReply.ini", "");
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Login, ""), 1);
    EXPECT_TRUE(read("VoiceShow.ini").contains("comport=1\r\n")) << "default port of an existing file";
}

TEST_F(VoiceCaller, WithTheCallerProgram) {
    QProcess sim;
    sim.start(QStringLiteral(KAVREL_BIN_DIR "/VoiceShowSim"), {dir.path(), "--count", "3"});
    ASSERT_TRUE(sim.waitForStarted());
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Login, ""), 1);
    // Without this wait the next request could find the first one unanswered, return 0 and be
    // lost, and the program would wait for a third request in vain.
    ASSERT_TRUE(replied());
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Patient, "李四 女 医保"), 1);
    ASSERT_TRUE(replied());
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::CashTaken, "100.00-87.50"), 1);
    // The log is read after the program has ended, so all three lines are in it.
    ASSERT_TRUE(sim.waitForFinished(30000));
    // The login line has an empty text between its two tabs, followed by the hospital and user
    // that login put into VoiceShow.ini.
    EXPECT_EQ(QString::fromUtf8(read("VoiceShowSim.log")),
              "0\t\t示范一院\tDEMO\n1\t李四 女 医保\n5\t100.00-87.50\n");
}

TEST_F(VoiceCaller, SilentCallerKeepsTheFirstRequest) {
    QProcess sim;
    // The program ends after taking one request and writes no reply.
    sim.start(QStringLiteral(KAVREL_BIN_DIR "/VoiceShowSim"), {dir.path(), "--scenario", "silent", "--count", "1"});
    ASSERT_TRUE(sim.waitForStarted());
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Patient, "王五 男 自费"), 1);
    ASSERT_TRUE(sim.waitForFinished(30000)) << "it took the request";
    EXPECT_EQ(SendVoiceShowRequest(VoiceAct::Clear, " "), 0) << "never answered: the display is left alone";
    // Taking a request does not remove its file, so the first text is still there and the refused
    // Clear has not replaced it.
    EXPECT_EQ(read("VoiceShowRequest.ini"), gbk::encode("[Request]\r\nAct=1\r\nOutString=王五 男 自费\r\n"));
}

}  // namespace
}  // namespace test_voicecaller
