// Test programs run offscreen, and dialogs are answered by the hook so that nothing waits for a person.
#include "foundation/db/datamodule.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "foundation/session.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A runtime folder of its own: the single-instance lock of the tests never meets a running program's.
    QTemporaryDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    KavrelApplication app(argc, argv);
    InitApplicationDefaults();
    DialogHook::activate();
    // A write left open while the program waits for the user fails the test that left it.
    TfrmDB::SetOpenUnitReporter([](const QString& report) { ADD_FAILURE() << report.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    testdb::shutdown();
    return rc;
}
