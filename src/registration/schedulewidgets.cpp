/*
 * Supplies the shared parts of the maintenance windows: picker keys, picker dialogs, Enter
 * handling, button rows and combo lists. A key filter on a name field opens a picker, and the
 * picker function hands back a number and a name only when a row was chosen. The Enter helpers
 * report a taken key by setting it to 0, so later handlers see nothing to do. The list readers
 * share the data module's QueryTEMP, so one must finish before another starts.
 */
#include "registration/schedulewidgets.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "printing/gridreport.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include "foundation/ui/basewindows.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
class PickerKeyFilter : public QObject {
public:
    // The edit is the filter's parent, so the filter is destroyed with it and needs no other
    // owner.
    PickerKeyFilter(QLineEdit* edit, bool letters, std::function<void(const QString&)> open)
        : QObject(edit), letters_(letters), open_(std::move(open)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        // Letters with Ctrl or Alt are let through, so shortcuts such as Ctrl+C keep working.
        // Shift is allowed, and k->text() then hands on the capital.
        const bool letter = letters_ && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z &&
                            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (k->key() == Qt::Key_Space || letter) {
            open_(letter ? k->text() : QString());
            // Returning true keeps the character out of the edit; other keys go on to it.
            return true;
        }
        return false;
    }

private:
    bool letters_;
    std::function<void(const QString&)> open_;
};
}  // namespace

QPushButton* MaintenanceButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    return b;
}

// The new layout installs itself on the dialog, which must not have one yet, and takes over the
// form. It is returned so that the caller can add more below the buttons, as the schedule dialog
// does with its hint line.
QVBoxLayout* MaintenanceDialogBody(QWidget* dialog, QLayout* form, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    auto* v = new QVBoxLayout(dialog);
    v->addLayout(form);
    v->addLayout(row);
    return v;
}

void InstallPickerKeys(QLineEdit* edit, bool letters, std::function<void(const QString&)> open) {
    edit->installEventFilter(new PickerKeyFilter(edit, letters, std::move(open)));
}

void InstallPickerKeys(QLineEdit* edit, bool letters, std::function<void()> open) {
    // The explicit function type selects the overload that takes the key, so this one does not
    // call itself.
    InstallPickerKeys(edit, letters, std::function<void(const QString&)>([open = std::move(open)](const QString&) { open(); }));
}

// The id and name are written only after a row with a number was accepted; on cancel, or when no
// row is there, they keep their old values.
bool PickRegistrationDepartment(QWidget* parent, QString& id, QString& name, const QString& search) {
    TfrmMZSF_ShowBMMC p(parent);
    p.SetDeptKind(QStringLiteral("挂号科室"));
    if (!search.isEmpty()) p.SetSearchText(search);
    if (RunModal(p) != QDialog::Accepted || p.FieldText(QStringLiteral("BMBH00")).isEmpty()) return false;
    id = p.FieldText(QStringLiteral("BMBH00"));
    name = p.FieldText(QStringLiteral("BMMC00"));
    return true;
}

bool PickDoctor(QWidget* parent, const QString& deptName, QString& id, QString& name) {
    // The department reaches the picker through this global, so it is set before the picker is
    // built. A blank name leaves the global as it is.
    if (!deptName.trimmed().isEmpty()) ShowInputDeptPreset = deptName.trimmed();
    TfrmMZSF_ShowInput p(parent);
    if (RunModal(p) != QDialog::Accepted || p.FieldText(QStringLiteral("YGBH00")).isEmpty()) return false;
    id = p.FieldText(QStringLiteral("YGBH00"));
    name = p.FieldText(QStringLiteral("ZWXM00"));
    return true;
}

bool PickSpecialty(QWidget* parent, QString& code, QString& name) {
    TfrmMZSF_ShowZKMC p(parent);
    if (RunModal(p) != QDialog::Accepted || p.FieldText(QStringLiteral("ZKBM00")).isEmpty()) return false;
    code = p.FieldText(QStringLiteral("ZKBM00"));
    name = p.FieldText(QStringLiteral("ZKMC00"));
    return true;
}

bool EnterOnButton(QObject* sender, int& key) {
    auto* button = qobject_cast<QAbstractButton*>(sender);
    // Check boxes and radio buttons are QAbstractButtons too, so they are excluded by name and
    // Enter moves on from them.
    if (!button || !IsEnterKey(key) || qobject_cast<QCheckBox*>(sender) || qobject_cast<QRadioButton*>(sender)) return false;
    // Cleared before the click, because the click may open a dialog or close the window. The key
    // counts as taken even if the button is disabled and ignores click().
    key = 0;
    button->click();
    return true;
}

// The order matters: the list is tested first, then buttons, and only what is left moves the focus
// on.
bool ListWindowEnter(QWidget* form, QWidget* list, QWidget* back, QObject* sender, int& key) {
    if (!IsEnterKey(key)) return false;
    if (IsWithinForm(list, sender)) {
        key = 0;
        back->setFocus();
        return true;
    }
    if (EnterOnButton(sender, key)) return true;
    key = 0;
    SelectNextControl(form, true);
    return true;
}

// The values are copied out and the query closed before returning, so the shared query is free for
// the next reader.
QStringList FirstColumnValues(const QString& sql) {
    QStringList out;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(sql);
    q.Open();
    for (; !q.Eof(); q.Next()) out << q.Field(0).AsString();
    q.Close();
    return out;
}

void FitListColumns(TDBGridEh* grid) {
    AutoFitGridColumns(grid);
    // The fitted width is the text's alone.
    for (int i = 0; i < grid->ColumnCount(); ++i) grid->Columns(i)->SetWidth(grid->Columns(i)->Width() + 14);
}

QStringList RoomsOfDepartment(const QString& deptId) {
    QStringList rooms;
    // Without a valid department number the list is empty and the database is not asked.
    if (deptId.trimmed().toLongLong() <= 0) return rooms;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select CKMC00 from BM_CKBM00 where FLAG00 = '4' and BMBH00 = :ks order by CKBH00"));
    q.Bind("ks", deptId.trimmed().toLongLong());
    q.Open();
    for (; !q.Eof(); q.Next()) rooms << q.FieldByName(QStringLiteral("CKMC00")).AsString();
    q.Close();
    return rooms;
}

