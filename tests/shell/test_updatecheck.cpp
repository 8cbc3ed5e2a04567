/*
 * Checks the look for changed files at the start (CheckForUpdate) and the copying that follows it
 * (RunUpdate and the updater program). Two temporary folders play the parts: prog holds the
 * program's files, AutoUpdate.ini and the updater, while share is the update folder with
 * UpdateFileList.ini. The check takes the list over into prog and compares the ages of the files
 * it names; on a difference it starts the updater and asks the program to end, and the updater
 * then copies. A test therefore sets up settings, list, files with fixed ages and an updater
 * before it runs the check.
 */
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "shell/startup.h"
#include "shell/updatecheck.h"
#include "testdb.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_updatecheck {

namespace {

// Has to run after the contents are written, because every write sets the time anew. The file is
// opened since setFileTime works only on an open one.
void setAge(const QString& path, const QDateTime& at) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
}

// A file that is missing or cannot be read gives an empty array, so the comparison with its
// expected text fails plainly.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder and an update folder; the list names the program's own files and shared ones.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        DialogHook::clear();
        ResetTerminationRequest();
        // Folders and files as an administrator sets them up: writable by their owner only.
        oldMask = ::umask(022);
        ::chmod(QFile::encodeName(share.path()).constData(), 0755);
        SetProgramFolder(prog.path());
        // Both ages lie in the past, so a file written during the test without setAge is newer
        // than either.
        old = QDateTime::currentDateTime().addDays(-2);
        fresh = QDateTime::currentDateTime().addDays(-1);
    }
    void TearDown() override {
        ResetTerminationRequest();
        ::umask(oldMask);
    }
    // Mode 0 switches the check off. The entry for main is the folder, which may be followed by @
    // and an account, as in folder@clerk/secret.
    void autoUpdate(const QString& serverList, const QString& mode = "1") {
        prog.write("AutoUpdate.ini", ("[Option]\r\nAutoUpdateMode=" + mode + "\r\nDefaultServer=main\r\n[ServerList]\r\nmain=" +
                                      serverList + "\r\n")
                                         .toUtf8());
    }
    void fileList(const QString& text) {
        share.write("UpdateFileList.ini", text.toUtf8());
        // A fixed age, so a test can tell whether the copy in prog kept the time of the original.
        setAge(share.file("UpdateFileList.ini"), fresh);
    }
    // The same file in both folders with the given ages.
    void both(const QString& name, const QDateTime& local, const QDateTime& shared) {
        // Folders come first, for names such as skins/blue.qss, and the ages last, since writing
        // would overwrite them.
        QDir().mkpath(QFileInfo(prog.file(name)).absolutePath());
        QDir().mkpath(QFileInfo(share.file(name)).absolutePath());
        // The contents say which side a file came from whatever its age: after a copy, prog holds
        // "new kavrel" in place of "old kavrel".
        prog.write(name, "old " + name.toUtf8());
        share.write(name, "new " + name.toUtf8());
        setAge(prog.file(name), local);
        setAge(share.file(name), shared);
    }
    // A stand-in updater that writes down how it was started.
    void fakeUpdater() {
        // The script writes its arguments to started.txt in its own folder, where startedUpdater
        // looks for them.
        prog.write(UpdaterProgramName(), "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started.txt\"\n");
        // Without the execute bit the script could not be started as a program.
        QFile::setPermissions(prog.file(UpdaterProgramName()),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Both folders empty again, with the settings, the stand-in updater and the list.
    void startOver() {
        // Both folders are made anew under the mask 022 set in SetUp, so share comes back with
        // mode 0755 whatever a case did to it.
        QDir(share.path()).removeRecursively();
        QDir(prog.path()).removeRecursively();
        QDir().mkpath(share.path());
        QDir().mkpath(prog.path());
        autoUpdate(share.path());
        fakeUpdater();
        fileList(list);
    }
    // The updater is a process of its own, so its trace may come late; the answer is false only
    // after 30 s without one.
    bool startedUpdater() {
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(prog.file("started.txt")) && waited.elapsed() < 30000) QThread::msleep(20);
        return QFile::exists(prog.file("started.txt"));
    }
    // Id 4 leads to section MZSF with its two files, one of them written with a backslash, and
    // [PublicFile] adds common.dat for any program.
    const QString list = "[ExeIDList]\r\n4=MZSF\r\n[MZSF]\r\n1=kavrel\r\n2=skins\\blue.qss\r\n[PublicFile]\r\n1=common.dat\r\n";
    TempFolder prog, share;
    QDateTime old, fresh;
    mode_t oldMask = 022;
};

TEST_F(UpdateCheck, OffOrUnsetMeansNoLookAtAll) {
    EXPECT_FALSE(CheckForUpdate("4", 1));  // no AutoUpdate.ini
    autoUpdate(share.path(), "0");
    fileList(list);
    both("kavrel", old, fresh);
    fakeUpdater();
    // Everything else is ready for an update here, so only mode 0 explains the refusal to look.
    EXPECT_FALSE(CheckForUpdate("4", 1));
    EXPECT_FALSE(QFile::exists(prog.file("UpdateFileList.ini"))) << "the update folder was not read";
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(UpdateCheck, ChangedFileStartsTheUpdaterAndEndsTheProgram) {
    // The account after @ must be split off, or the folder would not be found.
    autoUpdate(share.path() + "@clerk/secret");
    fileList(list);
    both("kavrel", old, fresh);
    fakeUpdater();
    EXPECT_TRUE(CheckForUpdate("4", 1));
    // The program has to end so that the updater can replace its files.
    EXPECT_TRUE(TerminationRequested());
    ASSERT_TRUE(startedUpdater());
    // The updater is given the system code and the letter a.
    EXPECT_EQ(readAll(prog.file("started.txt")).trimmed(), "4 a");
    // The check notes the running program's file name for the updater. The "?" is what a missing
    // key would give, and it matches no file name.
    EXPECT_EQ(IniFile(prog.file("AutoUpdate.ini")).ReadString("Option", "ExeName", "?"),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(readAll(prog.file("UpdateFileList.ini")), readAll(share.file("UpdateFileList.ini")))
        << "the list was taken over";
    // The copy keeps the time of the original, which is how later checks can tell that the list
    // has not changed.
    EXPECT_EQ(QFileInfo(prog.file("UpdateFileList.ini")).lastModified().toSecsSinceEpoch(),
              fresh.toSecsSinceEpoch());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// Which differences make an update: the program's section first, then the shared files.
TEST_F(UpdateCheck, WhatCountsAsChanged) {
    autoUpdate(share.path());
    fakeUpdater();
    // Ages are compared for difference, not for order, so a local file of yesterday still counts
    // as changed against one from two days ago on the share. A file found only on the share counts
    // as well, one found only locally does not.
    struct Case {
        const char* what;
        // A function and not ready-made files, because startOver empties both folders before each
        // case.
        std::function<void()> arrange;
        bool update;
    } cases[] = {
        {"same ages", [&] { both("kavrel", fresh, fresh); both("common.dat", fresh, fresh); }, false},
        {"shared file newer", [&] { both("kavrel", fresh, fresh); both("common.dat", old, fresh); }, true},
        {"local file newer: ages differ", [&] { both("kavrel", fresh, old); }, true},
        {"missing locally", [&] { share.write("kavrel", "x"); }, true},
        {"missing on the share", [&] { prog.write("kavrel", "x"); }, false},
        {"in a subfolder", [&] { both("skins/blue.qss", old, fresh); }, true},
    };
    for (const Case& c : cases) {
        startOver();
        c.arrange();
        ResetTerminationRequest();
        EXPECT_EQ(CheckForUpdate("4", 1), c.update) << c.what;
        // Waited for only where a start is expected; in the other cases the wait would run its
        // full 30 s.
        if (c.update) {
            EXPECT_TRUE(startedUpdater()) << c.what;
        }
    }
    // Another program's id, or a list without this program: no update.
    fileList(list);
    both("kavrel", old, fresh);
    QFile::remove(prog.file("started.txt"));
    // kavrel is out of date here, so the answer can only come from id 9 missing in [ExeIDList].
    EXPECT_FALSE(CheckForUpdate("9", 1));
}

// The update folder out of reach or without its list, the updater missing, a garbage list: a box
// where the check says so, and the program starts as usual.
TEST_F(UpdateCheck, FailuresLetTheProgramStart) {
    autoUpdate(prog.path() + "/no-such-share@clerk/secret");
    EXPECT_FALSE(CheckForUpdate("4", 1));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "错误提示");
    EXPECT_TRUE(DialogHook::shown()[0].text.contains("no-such-share无法连接"));
    EXPECT_FALSE(DialogHook::shown()[0].text.contains("secret")) << "the password is never shown";
    EXPECT_FALSE(DialogHook::shown()[0].text.contains("clerk"));

    DialogHook::clear();
    // The folder can be reached now but holds no list yet, which gives a different message from
    // the one before.
    autoUpdate(share.path());
    EXPECT_FALSE(CheckForUpdate("4", 1));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.startsWith("服务器连接失败，无法完成")) << DialogHook::shown()[0].text.toStdString();

    DialogHook::clear();
    fileList(list);
    both("kavrel", old, fresh);
    EXPECT_FALSE(CheckForUpdate("4", 1)) << "no updater beside the program";
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "错误更新");
    EXPECT_TRUE(DialogHook::shown()[0].text.endsWith(UpdaterProgramName() + "不存在！！！"));
    // With no updater to hand over to, the program must not be asked to end.
    EXPECT_FALSE(TerminationRequested());

    DialogHook::clear();
    fakeUpdater();
    fileList("\x01\x02garbage[[[\r\n==\r\n[ExeIDList\r\n4\r\n");
    // With the age fileList gives, the garbage would match the good copy already in prog and would
    // not be taken over.
    setAge(share.file("UpdateFileList.ini"), QDateTime::currentDateTime());  // newer than the copy taken above
    EXPECT_FALSE(CheckForUpdate("4", 1));
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// A list that names a place outside the program folder: the check does not start the updater for
// it, and the updater refuses the whole list.
TEST_F(UpdateCheck, ListNamingAPathOutsideTheProgramFolderIsRefused) {
    // Stands for any place outside prog; its victim.txt must come through every case unchanged.
    TempFolder elsewhere;
    elsewhere.write("victim.txt", "keep");
    setAge(elsewhere.file("victim.txt"), old);
    share.write("victim.txt", "overwritten");
    setAge(share.file("victim.txt"), fresh);
    // A link inside prog that leads out of it. The share holds a real folder of the same name, so
    // a plain copy would write through the link.
    QFile::link(elsewhere.path(), prog.file("linked"));
    QDir().mkpath(share.file("linked"));
    share.write("linked/victim.txt", "overwritten");
    QDir().mkpath(share.file("linked/made"));
    share.write("linked/made/victim.txt", "overwritten");
    autoUpdate(share.path());
    fakeUpdater();
    // Climbs out of prog with leading .. parts; the loop also tries it with backslashes, next to
    // absolute paths and names that go through the link.
    const QString rel = QDir(prog.path()).relativeFilePath(elsewhere.file("victim.txt"));
    for (const QString& name : {rel, QString(rel).replace('/', '\\'), elsewhere.file("victim.txt"),
                                QString("C:\\victim.txt"), QString("linked/victim.txt"), QString("linked/made/victim.txt")}) {
        SCOPED_TRACE(name.toStdString());
        // kavrel is listed after the bad name as an honest change, which lets the checks below
        // show that one bad entry stops the whole list.
        fileList("[ExeIDList]\r\n4=MZSF\r\n[MZSF]\r\n1=" + name + "\r\n2=kavrel\r\n");
        both("kavrel", old, fresh);
        // Names through the link look harmless as text; only the file system shows where they
        // lead, so UpdateListRelativePath is not expected to turn them down.
        if (!name.startsWith("linked")) {
            EXPECT_TRUE(UpdateListRelativePath(name).isEmpty());
        }
        CheckForUpdate("4", 1);  // started for kavrel
        const TUpdateResult r = RunUpdate(prog.path(), "4");
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Message.contains("程序目录以外")) << r.Message.toStdString();
        EXPECT_TRUE(r.Copied.isEmpty());
        EXPECT_EQ(readAll(elsewhere.file("victim.txt")), "keep");
        EXPECT_EQ(readAll(prog.file("kavrel")), "old kavrel") << "nothing of a refused list is copied";
        EXPECT_FALSE(QFileInfo::exists(elsewhere.file("made"))) << "no folder made beyond the link";
    }
    // An ordinary name with a backslash is still accepted and comes out with a slash.
    EXPECT_EQ(UpdateListRelativePath("skins\\blue.qss"), "skins/blue.qss");
}

void chmodTo(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// An update folder other users could have written to: the check says so and starts no updater,
// and the updater copies nothing. A sound folder still updates.
TEST_F(UpdateCheck, UpdateFolderOthersCouldWriteIsRefused) {
    TempFolder elsewhere;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* refusal;  // in the updater's message; empty: the update goes ahead
    } cases[] = {
        {"sound folder", [] {}, ""},
        {"world-writable listed file", [&] { chmodTo(share.file("kavrel"), 0666); }, "不可信,未升级!"},
        {"group-writable update folder", [&] { chmodTo(share.path(), 0775); }, "不可信,未升级!"},
        {"world-writable list", [&] { chmodTo(share.file("UpdateFileList.ini"), 0646); }, "不可信,未升级!"},
        {"group-writable subfolder", [&] { chmodTo(share.file("skins"), 0775); }, "不可信,未升级!"},
        {"link out of the update folder",
         [&] {
             elsewhere.write("kavrel", "planted");
             // Given the fresh age, so the planted file would count as a change if the link were
             // followed.
             setAge(elsewhere.file("kavrel"), fresh);
             QFile::remove(share.file("kavrel"));
             ASSERT_TRUE(QFile::link(elsewhere.file("kavrel"), share.file("kavrel")));
         },
         "链接指向升级目录以外"},
        {"link inside the update folder",
         [&] {
             // The target lies within the update folder this time and is refused all the same:
             // links are not followed wherever they lead.
             share.write("kavrel.real", "new kavrel");
             setAge(share.file("kavrel.real"), fresh);
             QFile::remove(share.file("kavrel"));
             ASSERT_TRUE(QFile::link(share.file("kavrel.real"), share.file("kavrel")));
         },
         "是链接,不跟随"},
        {"name with ..",
         [&] {
             // Begins like a proper subfolder, but skins/.. is the folder itself and the second ..
             // goes above it.
             fileList("[ExeIDList]\r\n4=MZSF\r\n[MZSF]\r\n1=kavrel\r\n2=skins/../../x/kavrel\r\n");
         },
         "程序目录以外"},
        {"listed file owned by another user",
         [&] {
             // Only root can give a file away; the case is skipped otherwise.
             ASSERT_EQ(::chown(QFile::encodeName(share.file("kavrel")).constData(), 65534, 65534), 0);
         },
         "属主不是root或程序目录的属主"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "listed file owned by another user" && ::geteuid() != 0) continue;
        startOver();
        both("kavrel", old, fresh);
        both("skins/blue.qss", old, fresh);
        // Runs after the files are in place, because the cases change modes, owner or links of
        // files that must already exist.
        c.arrange();
        DialogHook::clear();
        ResetTerminationRequest();
        // Looks at the first character of the text: the empty one of the sound folder gives 0, so
        // an update is expected there.
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(CheckForUpdate("4", 1), !refused);
        EXPECT_EQ(TerminationRequested(), !refused);
        if (refused) {
            EXPECT_EQ(DialogHook::shown().size(), 1);
            // A loop instead of shown()[0], so a missing box fails the count above without reading
            // past the end of the list.
            for (const auto& box : DialogHook::shown()) {
                EXPECT_EQ(box.title, "错误提示");
                // The check gives one general message for every kind of refusal; the particular
                // reason is looked for in the updater's result below.
                EXPECT_TRUE(box.text.startsWith("升级目录" + WithTrailingBackslash(share.path()) + "不可信,未升级!"))
                    << box.text.toStdString();
            }
        } else {
            EXPECT_TRUE(DialogHook::shown().isEmpty());
            EXPECT_TRUE(startedUpdater());
        }
        // The updater run on the list as it stands copies nothing of a refused folder.
        QFile::remove(prog.file("UpdateFileList.ini"));
        // QFile::copy does not overwrite, hence the removal just before.
        ASSERT_TRUE(QFile::copy(share.file("UpdateFileList.ini"), prog.file("UpdateFileList.ini")));
        const TUpdateResult r = RunUpdate(prog.path(), "4");
        EXPECT_EQ(r.Ok, !refused);
        if (refused) {
            EXPECT_TRUE(r.Message.contains(c.refusal)) << r.Message.toStdString();
            EXPECT_TRUE(r.Copied.isEmpty());
            EXPECT_EQ(readAll(prog.file("kavrel")), "old kavrel");
            EXPECT_EQ(readAll(prog.file("skins/blue.qss")), "old skins/blue.qss");
        } else {
            // Names come back with slashes, though the list has skins\blue.qss. common.dat is
            // listed too but lies in neither folder, so it is not among them.
            EXPECT_EQ(r.Copied, QStringList({"kavrel", "skins/blue.qss"}));
            EXPECT_EQ(readAll(prog.file("kavrel")), "new kavrel");
        }
        chmodTo(share.path(), 0755);
    }
}

TEST_F(UpdateCheck, UpdaterCopiesTheChangedFilesAfterTheProgramHasEnded) {
    autoUpdate(share.path());
    fileList(list);
    both("kavrel", old, fresh);
    both("skins/blue.qss", old, fresh);
    both("common.dat", fresh, fresh);
    // The updater works from the list in prog, so the test puts it there as the check would have
    // done.
    ASSERT_TRUE(CopyIfChanged(share.file("UpdateFileList.ini"), prog.file("UpdateFileList.ini")));
    // The real updater program this time, not the script.
    ASSERT_TRUE(QFile::copy(QString(KAVREL_BIN_DIR) + "/" + UpdaterProgramName(), prog.file(UpdaterProgramName())));
    IniFile(prog.file("AutoUpdate.ini")).WriteString("Option", "ExeName", "kavrel-not-here");

    // The updater waits for the program (here a short-lived stand-in) before it copies.
    // The stand-in runs until the test ends it, so a loaded machine cannot end it early.
    QProcess program;
    program.start("sleep", {"600"});
    ASSERT_TRUE(program.waitForStarted());
    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Names the process the updater has to wait for before it copies.
    env.insert("KAVREL_UPDATE_WAIT_PID", QString::number(program.processId()));
    updater.setProcessEnvironment(env);
    updater.start(prog.file(UpdaterProgramName()), {"4", "a"});
    ASSERT_TRUE(updater.waitForStarted());
    // Gives an updater that did not wait the time to copy. One that does wait passes however long
    // this takes, so a slow machine cannot make the next check fail.
    QThread::msleep(300);
    EXPECT_EQ(readAll(prog.file("kavrel")), "old kavrel") << "nothing is copied while the program runs";
    program.terminate();
    // Waiting also reaps the child; until then its process id would still exist and the updater
    // could go on waiting for it.
    ASSERT_TRUE(program.waitForFinished(30000));
    ASSERT_TRUE(updater.waitForFinished(30000));
    EXPECT_EQ(updater.exitCode(), 0) << updater.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(prog.file("kavrel")), "new kavrel");
    EXPECT_EQ(readAll(prog.file("skins/blue.qss")), "new skins/blue.qss");
    EXPECT_EQ(readAll(prog.file("common.dat")), "old common.dat") << "same age: left alone";
    // The copy has taken over the time of the shared file. Equal ages are what lets the following
    // check answer false.
    EXPECT_EQ(QFileInfo(prog.file("kavrel")).lastModified().toSecsSinceEpoch(), fresh.toSecsSinceEpoch());
    // Once copied, the check finds nothing more to do.
    EXPECT_FALSE(CheckForUpdate("4", 1));
    // No half-written kavrel.part may be left beside the finished file.
    EXPECT_FALSE(QFile::exists(prog.file("kavrel.part")));
}

// AutoUpdate.ini that cannot be read ends the start with its message, before the login.
TEST_F(UpdateCheck, MalformedSettingsEndTheStart) {
    prog.write("AutoUpdate.ini", "[Option]\r\nAutoUpdateMode=yes please\r\n");
    // Leads to no server, so a start that got as far as connecting would show a database box
    // instead of the one about the settings.
    prog.write("Login.INI", "[MAIN]\r\nSERVERNAME=/nonexistent-kavrel:5432/x\r\n");
    EXPECT_NE(StartProgramIn(prog.path()), 0);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.contains("yes please")) << DialogHook::shown()[0].text.toStdString();
    EXPECT_FALSE(DialogHook::shown()[0].text.contains("数据库连接失败")) << "no login was tried";
}

}  // namespace

}  // namespace test_updatecheck
