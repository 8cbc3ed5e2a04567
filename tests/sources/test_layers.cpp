#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_layers {

namespace {

// The layers below the subsystems, and the tests that link them alone.
const char* const kLowerLayers[] = {"src/foundation", "src/platform", "tests/foundation", "tests/platform",
                                    "tests/support"};

// "file:line include" of every include of a subsystem's folder (every folder of src/ but the
// foundation and the platform) in the files under `folder`.
QStringList includesOfSubsystems(const QString& root, const QString& folder, int& files) {
    QStringList subsystems = QDir(QDir(root).filePath("src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    subsystems.removeAll("foundation");
    subsystems.removeAll("platform");
    static const QRegularExpression include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    QStringList out;
    QDirIterator it(QDir(root).filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        ++files;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = include.match(lines[i]);
            if (m.hasMatch() && subsystems.contains(m.captured(1).section(u'/', 0, 0)))
                out << QDir(root).relativeFilePath(path) + u':' + QString::number(i + 1) + u' ' + m.captured(1);
        }
    }
    return out;
}

// The foundation and the platform layers build and test without any subsystem: their library and
// their test programs link none, and none of their files includes one's header either (a header
// alone would still compile).
TEST(Layers, TheFoundationAndThePlatformIncludeNoSubsystem) {
    const QString root = qEnvironmentVariable("KAVREL_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "KAVREL_SOURCE_DIR names the source tree";
    int files = 0;
    QStringList reaches;
    for (const char* folder : kLowerLayers) reaches << includesOfSubsystems(root, QLatin1String(folder), files);
    ASSERT_GT(files, 100) << "the scan found the layers' files";
    EXPECT_TRUE(reaches.isEmpty()) << "includes of a subsystem:\n" << reaches.join(u'\n').toStdString();
}

}  // namespace

}  // namespace test_layers
