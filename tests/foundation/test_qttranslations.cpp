// Qt's own dialogs and standard buttons speak Chinese after the program's start-up.
#include "foundation/session.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool CataloguesPresent() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm"));
}

struct ButtonTexts {
    QString cancel, save, yes, no;
};

// The texts as the operator sees them, without the accelerator marks.
ButtonTexts StandardButtonTexts() {
    auto plain = [](QAbstractButton* b) {
        return b ? b->text().remove(QLatin1Char('&')) : QStringLiteral("<no button>");
    };
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QMessageBox message(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("继续吗？"),
                        QMessageBox::Yes | QMessageBox::No);
    return {plain(box.button(QDialogButtonBox::Cancel)), plain(box.button(QDialogButtonBox::Save)),
            plain(message.button(QMessageBox::Yes)), plain(message.button(QMessageBox::No))};
}

// How the file dialog's type column names a folder and the file system's root.
QString FolderType() { return QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())); }
QString DriveType() { return QAbstractFileIconProvider().type(QFileInfo(QDir::rootPath())); }

void ExpectChinese(const ButtonTexts& t) {
    EXPECT_EQ(t.cancel, QStringLiteral("取消"));
    EXPECT_EQ(t.save, QStringLiteral("保存"));
    // Qt's catalogue keeps the accelerator letter after the word: "是(&Y)".
    EXPECT_EQ(t.yes, QStringLiteral("是(Y)"));
    EXPECT_EQ(t.no, QStringLiteral("否(N)"));
}

}  // namespace

// The test program starts as the program does (InitApplicationDefaults).
TEST(QtTranslations, StartUpMakesStandardButtonsChinese) {
    if (!CataloguesPresent()) GTEST_SKIP() << "qt6-translations-l10n is not installed: no qtbase_zh_CN.qm in "
                                           << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    ExpectChinese(StandardButtonTexts());
}

// Qt's catalogue has no word for a folder; the dialog's list must not read "Folder" beside 名称.
TEST(QtTranslations, FileDialogNamesFoldersInChinese) {
    if (!CataloguesPresent()) GTEST_SKIP() << "qt6-translations-l10n is not installed";
    EXPECT_EQ(FolderType(), QStringLiteral("文件夹"));
    EXPECT_EQ(DriveType(), QStringLiteral("驱动器"));
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("名称")) << "the catalogue still answers";
}

TEST(QtTranslations, MissingCatalogueIsLoggedAndTheProgramGoesOn) {
    if (!CataloguesPresent()) GTEST_SKIP() << "qt6-translations-l10n is not installed";
    static QStringList warnings;
    warnings.clear();
    QTemporaryDir empty;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg) warnings << m;
    });
    const QString loaded = InstallQtTranslations(empty.path());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(loaded.isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(empty.path())) << warnings.front().toStdString();
    // The earlier catalogue is taken away, not left stacked: the texts are Qt's English.
    EXPECT_EQ(StandardButtonTexts().cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(FolderType(), QStringLiteral("Folder"));

    EXPECT_EQ(InstallQtTranslations(), QStringLiteral("qt_zh_CN"));
    ExpectChinese(StandardButtonTexts());
    EXPECT_EQ(FolderType(), QStringLiteral("文件夹"));
}
