/*
 * Builds a modal edit dialog from a table of field declarations and saves what was typed through
 * one stored procedure. The constructor makes one widget for each declared field, so fields_ and
 * widgets_ run in parallel and are read with the same index. SetMode chooses the operation flag,
 * the read-only state and the buttons, and FillFromRow copies a list row into the fields. A change
 * in a field signals UpdateOk, which asks the member's OkRule, and Save goes on only while 确定 is
 * shown and enabled. OpenDictionaryDialog runs the dialog and reads the caller's list again after
 * an accepted save.
 */
#include "dictionaries/dictionaryedit.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/dates.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/procedureunit.h"
#include "platform/inputmethod/inputmethod.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


TOutOfUseRows::TOutOfUseRows(TDBGridEh* grid, TGridQuery* rows) : QStyledItemDelegate(grid), grid_(grid), rows_(rows) {}

void TOutOfUseRows::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The view row is turned into a record number first, because SFYX00 is read by record.
    // Anything but exactly "Y", a blank included, is drawn as out of use.
    if (rows_->DisplayText(grid_->VisibleRecord(index.row()), QStringLiteral("SFYX00")) != QLatin1String("Y")) {
        option->palette.setColor(QPalette::Text, Qt::red);
        // The selected row needs a colour of its own, or the selection would hide that it is out
        // of use.
        option->palette.setColor(QPalette::HighlightedText, QColor(255, 200, 200));
    }
}

TDictionaryEditDialog::TDictionaryEditDialog(const char* objectName, const QString& procedure,
                                             QList<TDictionaryMode> modes, QList<TDictionaryField> fields,
                                             QWidget* parent)
    : TfrmRootModel(parent), procedure_(procedure), modes_(std::move(modes)), fields_(std::move(fields)) {
    setObjectName(QString::fromLatin1(objectName));
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    for (const TDictionaryField& f : fields_) {
        QWidget* w = nullptr;
        switch (f.kind) {
            case TDictionaryField::Line: {
                auto* e = new QLineEdit(this);
                connect(e, &QLineEdit::textChanged, this, &TDictionaryEditDialog::UpdateOk);
                w = e;
                break;
            }
            case TDictionaryField::Combo: {
                auto* c = new QComboBox(this);
                c->setEditable(true);
                c->setInsertPolicy(QComboBox::NoInsert);
                connect(c, &QComboBox::currentTextChanged, this, &TDictionaryEditDialog::UpdateOk);
                w = c;
                break;
            }
            case TDictionaryField::Date: {
                auto* d = new QDateEdit(this);
                d->setCalendarPopup(true);
                d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                // The day is set before the signal is connected: a change signalled here would run
                // UpdateOk while btnOK does not exist yet and OkRule is still pure virtual.
                d->setDate(QDate::currentDate());
                connect(d, &QDateEdit::dateChanged, this, &TDictionaryEditDialog::UpdateOk);
                w = d;
                break;
            }
        }
        w->setObjectName(QString::fromLatin1(f.objectName));
        widgets_ << w;
    }
    btnOK = new QPushButton(QStringLiteral("确定(&Q)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // In a QDialog an auto-default button is pressed by Enter; here Enter has to go on to the next
    // control, see FormKeyDown.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TDictionaryEditDialog::Save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Hidden fields take no cell but stay alive, so Text and FillFromRow still work on them. Each
// shown field uses two grid columns: with columns = 2 the third one (i = 2) gets row 1, its label
// in column 0 and its widget in column 1.
QWidget* TDictionaryEditDialog::BuildFieldGrid(int columns, const QStringList& hidden) {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (qsizetype n = 0; n < fields_.size(); ++n) {
        QWidget* w = widgets_[n];
        if (hidden.contains(w->objectName())) {
            w->hide();
            continue;
        }
        auto* label = new QLabel(QString::fromUtf8(fields_[n].label), box);
        label->setBuddy(w);
        grid->addWidget(label, i / columns, (i % columns) * 2, Qt::AlignRight);
        grid->addWidget(w, i / columns, (i % columns) * 2 + 1);
        ++i;
    }
    return box;
}

QWidget* TDictionaryEditDialog::Field(const QString& objectName) const {
    for (QWidget* w : widgets_)
        if (w->objectName() == objectName) return w;
    return nullptr;
}

// These three give null for an unknown name and also for a field of another kind.
QLineEdit* TDictionaryEditDialog::Line(const char* name) const { return qobject_cast<QLineEdit*>(Field(QString::fromLatin1(name))); }
QComboBox* TDictionaryEditDialog::Combo(const char* name) const { return qobject_cast<QComboBox*>(Field(QString::fromLatin1(name))); }
QDateEdit* TDictionaryEditDialog::Date(const char* name) const { return qobject_cast<QDateEdit*>(Field(QString::fromLatin1(name))); }

QString TDictionaryEditDialog::Text(const QString& objectName) const {
    QWidget* w = Field(objectName);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* d = qobject_cast<QDateEdit*>(w)) return d->date().toString(QStringLiteral("yyyyMMdd"));
    return {};
}

void TDictionaryEditDialog::SetText(const QString& objectName, const QString& text) {
    QWidget* w = Field(objectName);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
    else if (auto* d = qobject_cast<QDateEdit*>(w)) {
        // QDateEdit ignores an invalid date, which would leave the day of an earlier fill
        // standing, so a substitute day is set instead.
        const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
        d->setDate(day.isValid() ? day : ParseDateYYYYMMDD(QString()).date());
    }
}

// A row outside the list leaves the fields as they are; a declared column that the query does not
// return is skipped.
void TDictionaryEditDialog::FillFromRow(const TGridQuery& rows, int row) {
    if (row < 0 || row >= rows.RecordCount()) return;
    for (const TDictionaryField& f : fields_)
        if (*f.column && rows.FieldIndex(QString::fromLatin1(f.column)) >= 0)
            SetText(QString::fromLatin1(f.objectName), rows.DisplayText(row, QString::fromLatin1(f.column)));
    // Setting a text equal to the present one sends no change signal, so the rule is asked once
    // more here.
    UpdateOk();
}

void TDictionaryEditDialog::SetMode(const QString& modeText) {
    for (const TDictionaryMode& m : modes_)
        if (m.text == modeText) mode_ = m;
    // A text missing from the table still becomes the mode, with the defaults: empty flag, fields
    // editable, 确定 shown and the caption unchanged.
    if (mode_.text != modeText) mode_ = TDictionaryMode{modeText};
    if (!mode_.caption.isEmpty()) setWindowTitle(mode_.caption);
    OperationFlag = mode_.flag;
    for (QWidget* w : widgets_) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(mode_.readOnly);
        else w->setEnabled(!mode_.readOnly);
    }
    btnOK->setVisible(mode_.okShown);
    btnCancel->setText(mode_.cancelCaption.isEmpty() ? QStringLiteral("取消(&C)") : mode_.cancelCaption);
    // The member's hook comes after the general settings, so it can override them, and before
    // UpdateOk, so OkRule sees its changes.
    ModeApplied();
    UpdateOk();
}

void TDictionaryEditDialog::UpdateOk() { btnOK->setEnabled(OkRule()); }

void TDictionaryEditDialog::Save() {
    // SaveUnit and the like call this without the button, so its state is tested here too; a mode
    // that hides 确定 cannot save.
    if (!btnOK->isVisible() || !btnOK->isEnabled() || !Check()) return;
    StoredProc proc(procedure_);
    for (const TDictionaryParam& p : ProcedureParams()) {
        if (p.value) proc.In(p.name, p.value());
        else proc.Out(p.name);
    }
    if (RunProcedureUnit(proc, DbErrorTitle(), DbErrorMessage())) accept();
}

void TDictionaryEditDialog::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    if (shown_) return;
    shown_ = true;
    for (qsizetype n = 0; n < fields_.size(); ++n) {
        if (!fields_[n].chinese) continue;
        QWidget* w = widgets_[n];
        // The text of an editable combo box is typed in its inner line edit, so the input method
        // is set on that one.
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) w = c->lineEdit();
        SetImeName(w, LoadedParameters.HZSRF0);
    }
}

void TDictionaryEditDialog::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    EnterToNextControl(key);
}

// The dialog is gone by the time `reread` runs, so `reread` must not use it.
bool OpenDictionaryDialog(TDictionaryEditDialog* dialog, const std::function<void()>& reread) {
    const bool ok = RunModalAndDelete(dialog) == QDialog::Accepted;
    if (ok && reread) reread();
    return ok;
}

// On failure `pinyin` and `wubi` keep the values the caller gave them.
bool GetInputCodes(const QString& name, QString& pinyin, QString& wubi) {
    StoredProc proc(QStringLiteral("SP_YK_GETPYWB"));
    proc.In(QStringLiteral("P_HZ"), name).Out(QStringLiteral("P_PY")).Out(QStringLiteral("P_WB"));
    try {
        dm().ExecProc(proc);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return false;
    }
    pinyin = proc.Text(QStringLiteral("P_PY"));
    wubi = proc.Text(QStringLiteral("P_WB"));
    return true;
}
