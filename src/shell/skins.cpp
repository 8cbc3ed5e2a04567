/*
 * Applies Qt style sheets as skins to the whole application and keeps each operator's choice in
 * the database. The shared TSkinData holds the current file and whether a skin is active. Loading
 * reads the operator's stored name and activates that file, while the dialog lists the skin
 * folder, applies an entry as soon as it is selected, and writes the name only when confirmed.
 */
#include "shell/skins.h"

#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Serves both as the list entry for "no skin" and as the name stored in the database, so changing
// it would orphan the rows already saved.
const QString kNoSkin = QStringLiteral("无");
}

TSkinData& SkinData() {
    static TSkinData data;
    return data;
}

// A file that cannot be opened gives an empty sheet, which removes the previous skin and does not
// leave it standing. Without a QApplication, as in a console program, the cast gives null and no
// sheet is set.
void TSkinData::Activate() {
    QFile f(skinFile_);
    const QString sheet = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(sheet);
    active_ = true;
}

void TSkinData::Deactivate() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(QString());
    active_ = false;
}

QString SkinFolder() { return ProgramFolder() + QStringLiteral("skins/"); }

QString OperatorSkinName() {
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select value0 from xt_yhcs00 where ygbh00 = :yg and name00 = 'SYSTEMSKIN'"));
    q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
    q.Open();
    const QString v = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("VALUE0")).AsString().trimmed();
    q.Close();
    // An operator with no row or a blank value gets the "no skin" name, so callers do not have to
    // handle empty text.
    return v.isEmpty() ? kNoSkin : v;
}

void LoadOperatorSkin() {
    // "无" names no file: nothing is drawn.
    SkinData().SetSkinFile(SkinFolder() + OperatorSkinName());
    SkinData().Activate();
}

void ShowSkinForm() {
    TfrmSetSkin form(FindMainWindow());
    RunModal(form);
}

TfrmSetSkin::TfrmSetSkin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetSkin"));
    setWindowTitle(QStringLiteral("皮肤设置"));
    auto* label = new QLabel(QStringLiteral("选择皮肤"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(200);
    BitBtn2 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(ComboBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addSpacing(12);
    box->addLayout(buttons);

    folder_ = SkinFolder();
    current_ = OperatorSkinName();
    // The list is filled before the signal is connected. The other way round, clearing and
    // selecting would each trigger preview and restyle the application while the dialog is still
    // being built.
    FillSkinList(folder_);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TfrmSetSkin::preview);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSetSkin::save);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetSkin::FillSkinList(const QString& folder) {
    QStringList names{kNoSkin};
    for (const QString& e : QDir(folder).entryList({QStringLiteral("*.qss")}, QDir::Files | QDir::Hidden | QDir::System))
        if (e.contains(u'.')) names << e;
    names.sort();
    ComboBox1->clear();
    ComboBox1->addItems(names);
    const int at = ComboBox1->findText(current_);
    // After sorting, the "no skin" entry can stand anywhere in the list, so it is looked up and
    // not assumed at index 0. It is selected when the stored skin file is no longer in the folder.
    ComboBox1->setCurrentIndex(at < 0 ? ComboBox1->findText(kNoSkin) : at);
}

void TfrmSetSkin::preview(const QString& name) {
    if (name == kNoSkin) {
        SkinData().Deactivate();
        return;
    }
    // Takes effect on the whole application at once, but nothing is stored until save runs.
    SkinData().SetSkinFile(folder_ + name);
    SkinData().Activate();
}

void TfrmSetSkin::save() {
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // Delete and insert share one transaction, so the operator ends up with a single
        // SYSTEMSKIN row whether or not one existed. If the insert fails, the rollback brings the
        // old row back.
        q.SetSql(QStringLiteral("delete from XT_YHCS00 where YGBH00 = :yg and NAME00 = 'SYSTEMSKIN'"));
        q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
        q.ExecSQL();
        q.SetSql(QStringLiteral("insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000) values (:yg, 'SYSTEMSKIN', :v, '系统皮肤')"));
        q.Bind(QStringLiteral("yg"), LoginSession.OperatorId);
        q.Bind(QStringLiteral("v"), ComboBox1->currentText().trimmed());
        q.ExecSQL();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // An error of the rollback is dropped, so that the message below shows the error that
        // caused it. The dialog then stays open for another try.
        try {
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError&) {
        }
        ShowDetailMessage(QStringLiteral("出错"), e.message(), e.message());
        return;
    }
    accept();
}
