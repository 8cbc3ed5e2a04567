// The customer LED display: the line file, the program started beside it, and a folder that
// cannot be made.
#include "foundation/loadedparameters.h"
#include "foundation/parameterloader.h"
#include "foundation/paths.h"
#include "foundation/ui/messages.h"
#include "platform/leddisp/leddisp.h"
#include "testdb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace test_leddisp {

class LedDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        DialogHook::clear();
        saved_ = ProgramFolder();
        SetProgramFolder(dir.path() + "/");
    }
    void TearDown() override {
        SetProgramFolder(saved_);
        LedDisplayDir.clear();
    }
    QByteArray read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file the display program writes, once it has run (it is never waited for by the client),
    // read when it holds `line` (or anything at all); what it holds by then when that never comes.
    QByteArray logWhenWritten(const QString& path, const QByteArray& line = QByteArray()) const {
        QDeadlineTimer deadline(30000);
        QByteArray b;
        while (!deadline.hasExpired()) {
            b = read(path);
            if (!b.isEmpty() && (line.isEmpty() || b.contains(line))) return b;
            QThread::msleep(20);
        }
        return b;
    }
    void installDisplayProgram(const QString& folder) {
        ASSERT_TRUE(QFile::copy(KAVREL_BIN_DIR "/leddisp.exe", folder + "/leddisp.exe"));
    }
    TempFolder dir;
    QString saved_;
};

TEST_F(LedDisplay, TheFolderSettingDefaultsToTheProgramFolder) {
    ReadLedDisplayDir();
    EXPECT_EQ(LedDisplayDir, dir.path() + "/");
    dir.write("leddispjk.ini", "[LDJK]\r\nDIR=" + QFile::encodeName(dir.path()) + "/led\r\n");
    ReadLedDisplayDir();
    EXPECT_TRUE(LedDisplayDir.startsWith(dir.path() + "/led")) << LedDisplayDir.toStdString();
}

TEST_F(LedDisplay, TheLineIsWrittenAndShownByTheProgram) {
    LedDisplayDir = dir.path() + "/led";
    ASSERT_TRUE(ShowOnLedDisplay("12.50")) << "the folder is made";
    EXPECT_EQ(read(dir.path() + "/led/leddisp.txt"), "12.50\r\n") << "no program there: not reported";
    installDisplayProgram(LedDisplayDir);
    ASSERT_TRUE(ShowOnLedDisplay("3.00"));
    ASSERT_TRUE(ShowOnLedDisplay("90.00"));
    EXPECT_EQ(read(dir.path() + "/led/leddisp.txt"), "90.00\r\n") << "only the last text stays";
    // Each start shows what the file holds then: the first one may still have seen 3.00.
    const QByteArray log = logWhenWritten(dir.path() + "/led/leddisp.log", "90.00\n");
    EXPECT_TRUE(log.contains("90.00\n")) << log.toStdString();
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(LedDisplay, AFailingProgramIsNotReported) {
    LedDisplayDir = dir.path();
    installDisplayProgram(LedDisplayDir);
    dir.write("leddisp-sim.ini", "[LED]\nfail=1\n");
    EXPECT_TRUE(ShowOnLedDisplay("5.00"));
    // once the program has run and failed: nothing shown, nothing reported
    ASSERT_FALSE(logWhenWritten(dir.file("leddisp-failed.txt")).isEmpty());
    EXPECT_TRUE(read(dir.file("leddisp.log")).isEmpty());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(LedDisplay, AFolderThatCannotBeMadeShowsTheBoxOncePerCall) {
    LedDisplayDir = dir.path() + "/no/such/level";
    EXPECT_FALSE(ShowOnLedDisplay("0.00"));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "收费显示屏文件的目录" + LedDisplayDir + "创建不成功,操作失败!");
    EXPECT_EQ(DialogHook::shown()[0].title, "提示");
    // The windows' call: only when the display is switched on.
    LoadedParameters.SF_LEDDISPJK = "N";
    ShowAmountOnLedDisplay("1.00");
    EXPECT_EQ(DialogHook::shown().size(), 1);
    LoadedParameters.SF_LEDDISPJK = "Y";
    ShowAmountOnLedDisplay("1.00");
    EXPECT_EQ(DialogHook::shown().size(), 2);
    LoadedParameters.SF_LEDDISPJK = "N";
}

}  // namespace test_leddisp
