#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_layers {

namespace {

// The layers below the subsystems, and the tests that link them alone.
const char* const kLowerLayers[] = {"src/foundation", "src/platform", "tests/foundation", "tests/platform",
                                    "tests/support"};

// Where an include names a file: beside the including file first, as the compiler looks for a
// quoted name, else under src/ (the one include folder of the layers).
QString includedPath(const QString& root, const QString& includingDir, const QString& name) {
    const QString beside = QDir::cleanPath(includingDir + u'/' + name);
    if (name.startsWith(u'.') || QFileInfo::exists(beside)) return QDir(root).relativeFilePath(beside);
    return QDir::cleanPath(QStringLiteral("src/") + name);
}

// "file:line include" of every include that reaches a subsystem: a file of a subsystem's folder of
// src/ (every folder but the foundation and the platform) or of a subsystem's tests, however the
// name is spelt ("shell/loginini.h", "../shell/loginini.h", "../insurance/insurancefixture.h").
QStringList includesOfSubsystems(const QString& root, const QString& folder, int& files) {
    QStringList subsystems = QDir(QDir(root).filePath("src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    subsystems.removeAll("foundation");
    subsystems.removeAll("platform");
    static const QStringList lowerTests{"foundation", "platform", "support"};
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
            if (!m.hasMatch()) continue;
            const QStringList parts = includedPath(root, QFileInfo(path).path(), m.captured(1)).split(u'/');
            const bool reaches = parts.size() > 2 && ((parts[0] == u"src" && subsystems.contains(parts[1])) ||
                                                      (parts[0] == u"tests" && !lowerTests.contains(parts[1])));
            if (reaches) out << QDir(root).relativeFilePath(path) + u':' + QString::number(i + 1) + u' ' + m.captured(1);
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


// The scan itself, on a small tree of its own: each spelling of an include from below is found,
// and the includes that stay in the layers (their own files, Qt, the test support) are not.
TEST(Layers, AnIncludeFromBelowIsFoundHoweverItIsSpelt) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    auto put = [&](const QString& name, const QByteArray& text) {
        const QString path = tree.filePath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put("src/shell/loginini.h", "");
    put("src/foundation/text/gbk.h", "");
    put("tests/insurance/insurancefixture.h", "");
    put("tests/support/dbfixture.h", "");
    put("src/foundation/session.cpp",
        "#include \"foundation/text/gbk.h\"\n#include <QString>\n#include \"shell/loginini.h\"\n"
        "  #  include \"../shell/loginini.h\"\n");
    put("src/foundation/text/gbk.cpp", "#include \"gbk.h\"\n#include \"../../shell/loginini.h\"\n");
    put("tests/foundation/test_session.cpp",
        "#include \"dbfixture.h\"\n#include \"../support/dbfixture.h\"\n#include \"../insurance/insurancefixture.h\"\n"
        "#include \"../../src/shell/loginini.h\"\n");
    int files = 0;
    QStringList reaches;
    for (const char* folder : {"src/foundation", "tests/foundation"}) reaches << includesOfSubsystems(tree.path(), QLatin1String(folder), files);
    reaches.sort();
    EXPECT_EQ(files, 4);
    EXPECT_EQ(reaches, QStringList({"src/foundation/session.cpp:3 shell/loginini.h", "src/foundation/session.cpp:4 ../shell/loginini.h",
                                    "src/foundation/text/gbk.cpp:2 ../../shell/loginini.h",
                                    "tests/foundation/test_session.cpp:3 ../insurance/insurancefixture.h",
                                    "tests/foundation/test_session.cpp:4 ../../src/shell/loginini.h"}))
        << reaches.join(u'\n').toStdString();
}

}  // namespace

}  // namespace test_layers
