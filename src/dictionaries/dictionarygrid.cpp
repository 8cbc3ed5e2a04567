/*
 * Runs a maintenance window, an edit panel above a list, from the description in a
 * TDictionaryGridMember. TDictionaryGridRules holds the state (the open Rows, the current row,
 * CurrentKey and OperationFlag) and reaches the widgets only through the panel interface, which
 * TDictionaryGridForm implements. The flag is "1" for a new row not yet saved, "2" for an existing
 * row and "3" while deleting. A move in the grid calls RowChanged, which loads the record into the
 * panel; the rules answer with StateChanged, where the form sets its buttons and grid row. The
 * first showEvent fills the choice lists and then opens the list.
 */
#include "dictionaries/dictionarygrid.h"

#include "dictionaries/dictionaryedit.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/procedureunit.h"
#include "platform/inputmethod/inputmethod.h"
#include "foundation/ui/gridfilter.h"
#include "printing/gridreport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include "foundation/ui/expandcombobox.h"
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Stands for the grid wherever a field name is expected: NameOf returns it and Focus accepts it,
// so a member's Enter table can lead to the list.
const QString kGridName = QStringLiteral("grid");
const QString kGridAddQuestion = QStringLiteral("您刚才添加的内容未保存，是否要保存？");
const QString kGridEditQuestion = QStringLiteral("您刚才所做的修改未保存，是否要保存？");
const QString kGridTimeFormat = QStringLiteral("HH:mm:ss");

QPushButton* gridToolButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// ---- rules --------------------------------------------------------------------------------------

TDictionaryGridRules::TDictionaryGridRules(const TDictionaryGridMember& member, TDictionaryPanel& panel)
    : member_(member), panel_(panel) {}

// The position in this list is the stored value, so "不能开项目" is 2. Changing the order would change
// the meaning of rows already saved.
const QStringList& TDictionaryGridRules::RightsTexts() {
    static const QStringList texts{QStringLiteral("都可以"), QStringLiteral("不能开处方"), QStringLiteral("不能开项目"),
                                   QStringLiteral("都不能")};
    return texts;
}

// Gives -1 for a text that is none of the four; RunChecks and Write both depend on that.
int TDictionaryGridRules::RightsValueOf(const QString& text) { return static_cast<int>(RightsTexts().indexOf(text)); }

// A value outside 0 to 3 gives an empty text, which RowChanged uses to recognise it.
QString TDictionaryGridRules::RightsTextOf(int value) { return RightsTexts().value(value); }

const TGridField* TDictionaryGridRules::FieldOf(const QString& name) const {
    for (const TGridField& f : member_.fields)
        if (f.objectName == name) return &f;
    return nullptr;
}

QString TDictionaryGridRules::RowText(const QString& column) const {
    if (row_ < 0 || row_ >= Rows.RecordCount()) return {};
    return Rows.DisplayText(row_, column);  // as the list shows it: an amount with its two decimals
}

void TDictionaryGridRules::Open() {
    OperationFlag = QStringLiteral("2");
    Reread(0);
}

// Keeps the wished row within the new list: row 9 of a list that now has 5 records becomes 4, and
// an empty list gives -1. A database error is not caught here but passes to the caller, as
// showEvent expects.
void TDictionaryGridRules::Reread(int row) {
    Rows.Close();
    Rows.SetSql(member_.listSql);
    Rows.Open();
    RowChanged(Rows.IsEmpty() ? -1 : qBound(0, row, Rows.RecordCount() - 1));
}

// Makes `row` the current one: the key and the panel are loaded from the record, the flag returns
// to "2", which drops a pending new row, then the member's hook runs and the form updates itself.
// The hook comes after the fields so that it sees the new row's texts.
void TDictionaryGridRules::RowChanged(int row) {
    row_ = Rows.IsEmpty() ? -1 : row;
    saveEnabled_ = RowsEnabled();
    if (row_ >= 0) {
        const int k = Rows.FieldIndex(member_.key);
        const DbField key = Rows.Field(row_, k);
        // A null number key becomes 0; a text key is taken as text.
        CurrentKey = member_.textKey ? QVariant(key.AsString()) : QVariant(key.IsNull() ? 0 : key.AsInt64());
        for (const TGridField& f : member_.fields) {
            if (f.column.isEmpty()) continue;
            const QString text = RowText(f.column);
            if (f.kind == TGridField::Rights) {
                // a null counts as 0; a value outside the four leaves the box as it was
                const int v = text.trimmed().isEmpty() ? 0 : text.trimmed().toInt();
                // Only the plain form of a number counts: "2" shows "不能开项目", while "02", "7" and
                // "x" are passed over. The comparison with the text is needed because toInt gives
                // 0 for "x", which would otherwise read as "都可以".
                if (!RightsTextOf(v).isEmpty() && (text.trimmed().isEmpty() || text.trimmed() == QString::number(v)))
                    panel_.SetText(f.objectName, RightsTextOf(v));
            } else if (f.kind == TGridField::Time) {
                // A text that is no time is reported and the picker keeps the time it had.
                if (!QTime::fromString(text, kGridTimeFormat).isValid())
                    ShowWarningBox(QStringLiteral("“%1”不是正确的时间,请修改该门诊时间!").arg(text));
                else
                    panel_.SetText(f.objectName, text);
            } else {
                panel_.SetText(f.objectName, text);
            }
        }
    } else if (!Rows.Active() || Rows.IsEmpty()) {
        // Only a closed or empty list resets the key. With records present and a row of -1,
        // CurrentKey stays as it was.
        CurrentKey = member_.textKey ? QVariant(QString()) : QVariant(0);
    }
    OperationFlag = QStringLiteral("2");
    if (member_.afterRowChange) member_.afterRowChange(*this);
    panel_.StateChanged();
}

// What the operator has entered so far, as Add and Arrow judge it: an empty result means there is
// nothing worth asking about. By default it is the trimmed name followed by the use flag, so a
// blank name with the flag "Y" gives "Y" and still counts as entered.
QString TDictionaryGridRules::QuestionText() const {
    if (member_.addQuestionText) return member_.addQuestionText(*this);
    QString text = panel_.Text(member_.nameField).trimmed();
    if (!member_.useFlagField.isEmpty()) text += panel_.Text(member_.useFlagField).trimmed();
    return text;
}

// Starts a new row in the panel; nothing reaches the database until Save. The question comes only
// when another new row is pending, not for edits to an existing one. CurrentKey and the current
// row are not reset here, so unless a save or the hook changes them they still belong to the row
// shown before.
void TDictionaryGridRules::Add() {
    if (OperationFlag == QStringLiteral("1") && (member_.addAskAlways || !QuestionText().isEmpty()) &&
        AskYesNo(kGridAddQuestion, QStringLiteral("添加确认")))
        Save();
    // A field starts with the member's add value; without one, a rights field starts at value 0,
    // "都可以", and the others blank.
    for (const TGridField& f : member_.fields)
        panel_.SetText(f.objectName, member_.addValues.value(f.objectName, f.kind == TGridField::Rights
                                                                                ? RightsTextOf(0)
                                                                                : QString()));
    OperationFlag = QStringLiteral("1");
    // In an empty list saving may still be off from RowChanged, and the first row could not be
    // saved without this.
    saveEnabled_ = true;
    if (member_.afterAdd) member_.afterAdd(*this);
    panel_.StateChanged();
    panel_.Focus(member_.nameField);
}

// The checks run in their declared order and the first failure ends them, with its message shown
// and the focus in the field at fault. The member's extra checks run only when all declared ones
// have passed.
bool TDictionaryGridRules::RunChecks() {
    for (const TGridCheck& c : member_.checks) {
        const QString text = panel_.Text(c.field);
        bool failed = false;
        switch (c.kind) {
            case TGridCheck::Blank: failed = text.trimmed().isEmpty(); break;
            // This kind accepts " Y " with its spaces; the next one wants exactly "Y" or "N".
            case TGridCheck::YesNoTrimmed:
                failed = text.trimmed() != QStringLiteral("Y") && text.trimmed() != QStringLiteral("N");
                break;
            case TGridCheck::YesNoBlankIsY:
                // Only a truly empty field is filled in. A single space stays and fails the test
                // below, which reads the panel again to see the "Y" just set.
                if (text.isEmpty()) panel_.SetText(c.field, QStringLiteral("Y"));
                failed = panel_.Text(c.field) != QStringLiteral("Y") && panel_.Text(c.field) != QStringLiteral("N");
                break;
            case TGridCheck::Rights: failed = RightsValueOf(text) < 0; break;
        }
        if (failed) {
            ShowCaptionedBox(c.caption, c.message, IconInformation);
            panel_.Focus(c.field);
            return false;
        }
    }
    return !member_.extraChecks || member_.extraChecks(*this);
}

// Sends the panel to the procedure, with the parameters bound in declared order, unless the member
// brings its own write step. The result tells whether the unit succeeded. The list is not read
// again here; the callers do that.
bool TDictionaryGridRules::Write() {
    if (member_.write) return member_.write(*this);
    StoredProc proc(member_.procedure);
    for (const TGridParam& p : member_.params) {
        const QString text = p.field.isEmpty() ? QString() : panel_.Text(p.field);
        switch (p.source) {
            case TGridParam::Key: proc.In(p.name, CurrentKey); break;
            case TGridParam::Typed: proc.In(p.name, text); break;
            case TGridParam::Trimmed: proc.In(p.name, text.trimmed()); break;
            case TGridParam::RightsValue: {
                const int v = RightsValueOf(text);
                // A text that is none of the four rights goes out as null rather than as -1.
                proc.In(p.name, v < 0 ? QVariant() : QVariant(v));
                break;
            }
            case TGridParam::Number: {
                bool ok = false;
                const qint64 v = text.trimmed().toLongLong(&ok);
                // "12 " is sent as 12, while a blank or "1.5" is sent as null. A delete sends null
                // whatever was typed.
                proc.In(p.name, ok && OperationFlag != QStringLiteral("3") ? QVariant(v) : QVariant());
                break;
            }
            case TGridParam::Flag: proc.In(p.name, OperationFlag); break;
            // A member that declares a Custom parameter must also supply paramValue, which is
            // called without a test.
            case TGridParam::Custom: proc.In(p.name, member_.paramValue(*this, p.name)); break;
            case TGridParam::Value: {
                bool ok = false;
                // Takes the value behind the chosen entry, not the text on show, and sends null
                // when that is no whole number. Unlike Number it is also sent on a delete.
                const qint64 v = panel_.Value(p.field).trimmed().toLongLong(&ok);
                proc.In(p.name, ok ? QVariant(v) : QVariant());
                break;
            }
            case TGridParam::Output: proc.Out(p.name); break;
        }
    }
    return RunProcedureUnit(proc);
}

// Compares keys as text, so one search serves number and text keys. A key that is no longer in the
// list gives 0, the first record; callers test for an empty list beforehand.
int TDictionaryGridRules::RowOfKey(const QVariant& key) const {
    const int k = Rows.FieldIndex(member_.key);
    for (int r = 0; r < Rows.RecordCount(); ++r)
        if (Rows.Field(r, k).AsString() == key.toString()) return r;
    return 0;
}

// Checks, writes and reads the list again. A failed add returns before the reread so that the
// typed row is kept, while a failed edit does reread and the panel shows the stored values again.
// The result is that of the write, even when the reread fails afterwards.
bool TDictionaryGridRules::Save() {
    if (!RunChecks()) return false;
    const bool adding = OperationFlag == QStringLiteral("1");
    // Kept now, because RowChanged replaces CurrentKey during the reread.
    const QVariant bookmark = CurrentKey;
    const bool ok = Write();
    if (adding && !ok) {
        // the typed row stays in the panel, still a new row
        panel_.StateChanged();
        return false;
    }
    try {
        Rows.Close();
        Rows.SetSql(member_.listSql);
        Rows.Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return ok;
    }
    // The key of an added row is not known here, so the last record is chosen, which is the new
    // one when listSql sorts it last. An edit returns to its own row by the key.
    RowChanged(Rows.IsEmpty() ? -1 : adding ? Rows.RecordCount() - 1 : RowOfKey(bookmark));
    return ok;
}

void TDictionaryGridRules::Update() {
    if (!RowsEnabled()) return;
    OperationFlag = QStringLiteral("2");
    Write();
    Reread(0);
}

// Also serves the 停用 button. A pending new row is dealt with first, since it has no record to
// delete, then the member's own step if there is one. The final Reread returns the flag to "2"
// whether or not the write succeeded.
void TDictionaryGridRules::Delete() {
    if (!RowsEnabled()) return;
    if (OperationFlag == QStringLiteral("1")) {
        // the pending new row is discarded; nothing is deleted
        Reread(0);
        return;
    }
    if (member_.deleteStep) return member_.deleteStep(*this);
    OperationFlag = QStringLiteral("3");
    Write();
    Reread(0);
}

// A valid Remembered key decides the row to return to; otherwise the first record is shown.
void TDictionaryGridRules::Refresh() {
    if (Remembered.isValid()) return RereadAt(Remembered);
    Reread(0);
}

void TDictionaryGridRules::RereadAt(const QVariant& key) {
    Rows.Close();
    Rows.SetSql(member_.listSql);
    Rows.Open();
    RowChanged(Rows.IsEmpty() ? -1 : RowOfKey(key));
}

// Enter in the name. The next field is position 1 of enterChain, so a member lists its name field
// first there. With codes, one blank code is enough to fetch both, and a code already typed is
// then replaced; if the call fails the focus stays in the name.
void TDictionaryGridRules::NameEnter() {
    const QString name = panel_.Text(member_.nameField);
    if (name.isEmpty()) return;
    const QString next = member_.enterChain.value(1);
    if (!member_.codes) {
        // Without codes a name of spaces moves on unless the member asks for real text; a wholly
        // empty name has already stopped above.
        if (member_.nameEnterNeedsText && name.trimmed().isEmpty()) return;
        panel_.Focus(next);
        return;
    }
    if (panel_.Text(QStringLiteral("edPY0000")).trimmed().isEmpty() || panel_.Text(QStringLiteral("edWB0000")).trimmed().isEmpty()) {
        QString py, wb;
        if (!GetInputCodes(name, py, wb)) return;
        panel_.SetText(QStringLiteral("edPY0000"), py);
        panel_.SetText(QStringLiteral("edWB0000"), wb);
    }
    panel_.Focus(next);
}

// The same filling for when the name is left by any way, without moving the focus. After NameEnter
// has filled both codes, the focus leaving the name finds them present and the procedure is not
// called twice.
void TDictionaryGridRules::FillCodes() {
    const QString name = panel_.Text(member_.nameField);
    if (name.trimmed().isEmpty()) return;
    if (!panel_.Text(QStringLiteral("edPY0000")).trimmed().isEmpty() && !panel_.Text(QStringLiteral("edWB0000")).trimmed().isEmpty()) return;
    QString py, wb;
    if (!GetInputCodes(name, py, wb)) return;
    panel_.SetText(QStringLiteral("edPY0000"), py);
    panel_.SetText(QStringLiteral("edWB0000"), wb);
}

// Compares the typed text with the text as the list displays it, without trimming: against a shown
// "12.50" a typed "12.5" counts as a change. Names in `compared` that are no field are skipped.
bool TDictionaryGridRules::PanelDiffers() const {
    if (member_.differs && member_.differs(*this)) return true;
    for (const QString& field : member_.compared) {
        const TGridField* f = FieldOf(field);
        if (f && panel_.Text(field) != RowText(f->column)) return true;
    }
    return false;
}

// Up or Down from the panel: offers to save what is pending, then moves one record. Without a name
// or use flag entered nothing happens, unless the member sets addAskAlways.
void TDictionaryGridRules::Arrow(bool down) {
    if (!saveEnabled_) return;
    const bool named = !QuestionText().isEmpty();
    if (!member_.addAskAlways && !named) return;
    if (OperationFlag == QStringLiteral("1") && named && AskYesNo(kGridAddQuestion, QStringLiteral("添加确认"))) Save();
    // The flag is read afresh, since a successful save above has turned it to "2" and loaded the
    // stored row. A new row that was declined still has "1" and gets no second question.
    if (OperationFlag == QStringLiteral("2") && row_ >= 0 && PanelDiffers() &&
        AskYesNo(kGridEditQuestion, QStringLiteral("修改确认")))
        Save();
    if (Rows.IsEmpty()) return;
    // The move stops at both ends: Down on row 4 of 5 records stays at 4.
    const int to = qBound(0, (row_ < 0 ? 0 : row_) + (down ? 1 : -1), Rows.RecordCount() - 1);
    // At an end the row does not change and is not loaded again, except over a pending new row,
    // whose texts must give way to the record.
    if (to != row_ || OperationFlag == QStringLiteral("1")) RowChanged(to);
}

// ---- the window ---------------------------------------------------------------------------------

TDictionaryGridForm::TDictionaryGridForm(const TDictionaryGridMember& member, QMdiArea* area)
    : TfrmOperateModel(area), member_(member), rules_(member, *this) {
    // Drops the first letter of the class name: "TfrmAbc" becomes the object name "frmAbc".
    setObjectName(member.className.mid(1));
    setWindowTitle(member.caption);
    OpenAtNormalSize();

    btnAdd = gridToolButton(this, "btnAdd", QStringLiteral("增加(&A)"));
    if (member.updateButton) btnUpdate = gridToolButton(this, "btnUpdate", QStringLiteral("修改(&U)"));
    btnSave = gridToolButton(this, "btnSave", QStringLiteral("保存(&S)"));
    btnDelete = gridToolButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnRefresh = gridToolButton(this, "btnRefresh", QStringLiteral("刷新(&R)"));
    btnPrint = gridToolButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnExit = gridToolButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* bar = new QHBoxLayout;
    if (member.switchButton) btnSwitch = gridToolButton(this, "btnSwitch", QStringLiteral("停用"));
    for (QPushButton* b : {btnAdd, btnUpdate, btnSave, btnDelete, btnRefresh, btnPrint, btnExit, btnSwitch})
        if (b) bar->addWidget(b);
    bar->addStretch();

    auto* panel = new QGridLayout;
    int column = 0, line = 0;
    for (const TGridField& f : member.fields) {
        QWidget* w = Build(f);
        fields_.insert(f.objectName, w);
        if (f.kind == TGridField::Hidden) {
            w->hide();
            continue;
        }
        const bool captioned = f.kind == TGridField::Radio || f.kind == TGridField::Check;  // the button holds its text
        auto* label = new QLabel(captioned ? QString() : f.label, this);
        label->setBuddy(w);
        panel->addWidget(label, line, column * 2, Qt::AlignRight);
        panel->addWidget(w, line, column * 2 + 1);
        if (++column == 3) column = 0, ++line;
    }
    for (int c = 1; c < 6; c += 2) panel->setColumnStretch(c, 1);

    dbgrid = new TDBGridEh(this);
    dbgrid->setObjectName(QStringLiteral("dbgrid"));
    dbgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const TGridColumnTitle& c : member.columns) dbgrid->AddColumn(c.field, c.title, c.width);
    dbgrid->SetDataSet(&rules_.Rows);
    if (member.gridFilter) {
        DbGridFilter = new TDbGridEhFilter(this);
        DbGridFilter->setDbGridEh(dbgrid);
        connect(dbgrid, &QAbstractItemView::doubleClicked, DbGridFilter, &TDbGridEhFilter::AddFilter);
    }
    if (member.outOfUseRed) dbgrid->setItemDelegate(new TOutOfUseRows(dbgrid, &rules_.Rows));
    connect(dbgrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        // moving_ is set while StateChanged itself moves the grid; without it that move would come
        // back here as if the operator had chosen a row.
        if (moving_ || !index.isValid()) return;
        const int row = dbgrid->Row();
        if (row >= 0 && row != rules_.Row()) rules_.RowChanged(row);
    });

    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addLayout(panel);
    v->addWidget(dbgrid, 1);
    if (!member.status.isEmpty()) {
        StatusBar1 = new QLabel(member.status, this);
        StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
        StatusBar1->setFrameShape(QFrame::Panel);
        StatusBar1->setFrameShadow(QFrame::Sunken);
        v->addWidget(StatusBar1);
    }
    resize(760, 520);

    connect(btnAdd, &QPushButton::clicked, this, [this] { rules_.Add(); });
    if (btnUpdate) connect(btnUpdate, &QPushButton::clicked, this, [this] { rules_.Update(); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // a second click while the first save runs finds the button off
        btnSave->setEnabled(false);
        rules_.Save();
        // Needed for a save that stops at a failed check: that way out does not call StateChanged,
        // and the button would stay off.
        StateChanged();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] { rules_.Delete(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        if (DbGridFilter) DbGridFilter->ClearFilter();
        rules_.Refresh();
    });
    connect(btnPrint, &QPushButton::clicked, this, &TDictionaryGridForm::Print);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        if (DbGridFilter) DbGridFilter->ClearFilter();
        close();
    });
    if (btnSwitch) connect(btnSwitch, &QPushButton::clicked, this, [this] { rules_.Delete(); });
    // These stay off until the list has been opened and StateChanged has run. 增加 and 刷新 work from
    // the start.
    for (QPushButton* b : {btnSave, btnDelete, btnPrint, btnUpdate, btnSwitch})
        if (b) b->setEnabled(false);
    setKeyPreview(true);
}

QWidget* TDictionaryGridForm::Build(const TGridField& f) {
    QWidget* w = nullptr;
    switch (f.kind) {
        case TGridField::YesNo:
        case TGridField::Rights:
        case TGridField::Category: {
            auto* c = new QComboBox(this);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            if (f.kind == TGridField::YesNo) c->addItems({QStringLiteral("Y"), QStringLiteral("N")});
            if (f.kind == TGridField::Rights) c->addItems(TDictionaryGridRules::RightsTexts());
            // Adding entries to an empty combo box selects the first one; a new panel must show no
            // choice.
            c->setCurrentIndex(-1);
            w = c;
            break;
        }
        case TGridField::Pick:
        case TGridField::NoYes: {
            auto* c = new TExpandComboBox(this);
            if (f.kind == TGridField::NoYes) {
                c->addItems({QStringLiteral("N"), QStringLiteral("Y")});
                c->setValues({QStringLiteral("N"), QStringLiteral("Y")});
            }
            c->setCurrentIndex(-1);
            w = c;
            break;
        }
        case TGridField::DeptLookup: {
            auto* e = new TInputEditBDE(this);
            if (member_.configureLookup) member_.configureLookup(f.objectName, e);
            e->installEventFilter(this);
            // textEdited comes from typing only, not from setText, so text set by a program keeps
            // the choice while a typed change drops it.
            connect(e, &QLineEdit::textEdited, e, [e] { e->ForgetChoice(); });
            w = e;
            break;
        }
        case TGridField::Radio:
        case TGridField::Check: {
            QAbstractButton* b = f.kind == TGridField::Radio ? static_cast<QAbstractButton*>(new QRadioButton(f.label, this))
                                                             : new QCheckBox(f.label, this);
            const QString name = f.objectName;
            // clicked comes from the operator only: setChecked in SetText does not send it, so
            // loading a row does not run the member's handler.
            connect(b, &QAbstractButton::clicked, this, [this, name] {
                if (member_.fieldClicked) member_.fieldClicked(rules_, name);
            });
            w = b;
            break;
        }
        case TGridField::Time: {
            auto* t = new QTimeEdit(this);
            t->setDisplayFormat(kGridTimeFormat);
            w = t;
            break;
        }
        case TGridField::Lookup: {
            auto* e = new TInputEditBDE(this);
            TQueryOption& o = e->QueryOption();
            o.TableName = QStringLiteral("VW_SF_GHSFXM");
            o.RecordNumber = 30;
            o.AddField(QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 120);
            o.AddField(QStringLiteral("BH0000"), QStringLiteral("编码"), 80);
            o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 80);
            o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔码"), 80);
            o.AddField(QStringLiteral("SFJE00"), QStringLiteral("收费标准"), 80);
            o.AddField(QStringLiteral("SFXMID"), QStringLiteral("ID"), 0, false);
            o.InputFieldBM = QStringLiteral("BH0000");
            o.InputFieldMC = QStringLiteral("XMMC00");
            o.InputFieldPYM = QStringLiteral("PYSM00");
            o.InputFieldWBM = QStringLiteral("WBSM00");
            e->setInputFieldIndex(svMC);
            e->setPPFX(pvXHPP);  // by name, from the start
            e->installEventFilter(this);
            // a typed item is no pick: the id and the price go with the pick
            connect(e, &QLineEdit::textEdited, this, [this, e] {
                e->ForgetChoice();
                for (const TGridField& h : member_.fields)
                    if (h.kind == TGridField::Hidden || h.kind == TGridField::ReadOnly) SetText(h.objectName, {});
            });
            w = e;
            break;
        }
        case TGridField::ReadOnly: {
            auto* e = new QLineEdit(this);
            e->setReadOnly(true);
            // Tab and mouse clicks pass this field by; its text comes from SetText alone.
            e->setFocusPolicy(Qt::NoFocus);
            w = e;
            break;
        }
        default: {
            auto* e = new QLineEdit(this);
            if (f.maxLength > 0) e->setMaxLength(f.maxLength);
            w = e;
            break;
        }
    }
    w->setObjectName(f.objectName);
    return w;
}

// Every field as text, whatever its widget: a radio button or check box gives "1" or "0", a time
// "HH:mm:ss". An unknown name gives a blank.
QString TDictionaryGridForm::Text(const QString& field) const {
    QWidget* w = fields_.value(field);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* t = qobject_cast<QTimeEdit*>(w)) return t->time().toString(kGridTimeFormat);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

void TDictionaryGridForm::SetText(const QString& field, const QString& text) {
    QWidget* w = fields_.value(field);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Any text but "1", a blank included, unchecks the button.
        b->setChecked(text == QLatin1String("1"));
        return;
    }
    // Tested before the general combo box below, because a list without an edit line cannot show a
    // text that is no entry.
    if (auto* c = qobject_cast<TExpandComboBox*>(w); c && !c->isEditable()) {
        c->setCurrentIndex(c->findText(text));  // a name that is no entry chooses none
        return;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        const int i = c->findText(text);
        c->setCurrentIndex(i);
        // The edit text is set last, since choosing index -1 empties it. A stored text outside the
        // list therefore stays visible.
        if (i < 0) c->setEditText(text);
    } else if (auto* t = qobject_cast<QTimeEdit*>(w)) {
        // A blank or bad text makes an invalid time, which QTimeEdit ignores, so the picker keeps
        // what it shows.
        t->setTime(QTime::fromString(text, kGridTimeFormat));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    }
}

QString TDictionaryGridForm::Value(const QString& field) const {
    if (auto* c = qobject_cast<TExpandComboBox*>(fields_.value(field))) return c->CurrentValue();
    return Text(field);
}

QStringList TDictionaryGridForm::Picked(const QString& field) const {
    if (auto* e = qobject_cast<TInputEditBDE*>(fields_.value(field))) return e->SelectedValues();
    return {};
}

void TDictionaryGridForm::SetEnabled(const QString& field, bool on) {
    if (QWidget* w = fields_.value(field)) w->setEnabled(on);
}

// `texts` and `values` must run in parallel, because Value returns the value at the chosen entry's
// place. Fields of another kind are left alone, and the choice is empty afterwards.
void TDictionaryGridForm::SetItems(const QString& field, const QStringList& texts, const QStringList& values) {
    auto* c = qobject_cast<TExpandComboBox*>(fields_.value(field));
    if (!c) return;
    c->clear();
    c->addItems(texts);
    c->setValues(values);
    c->setCurrentIndex(-1);
}

QStringList TDictionaryGridForm::ItemTexts(const QString& field) const {
    QStringList out;
    if (auto* c = qobject_cast<QComboBox*>(fields_.value(field)))
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

void TDictionaryGridForm::Focus(const QString& field) {
    QWidget* w = field == kGridName ? dbgrid : fields_.value(field);
    if (w) w->setFocus(Qt::OtherFocusReason);
}

// The one place where the buttons and the grid row follow the rules' state. It has to be called
// after each change there, as the rules do themselves.
void TDictionaryGridForm::StateChanged() {
    const bool rows = rules_.RowsEnabled();
    btnSave->setEnabled(rules_.SaveEnabled());
    for (QPushButton* b : {btnDelete, btnPrint, btnUpdate, btnSwitch})
        if (b) b->setEnabled(rows);
    if (btnSwitch && member_.switchCaption) btnSwitch->setText(member_.switchCaption(rules_));
    if (rules_.Row() >= 0 && dbgrid->Row() != rules_.Row()) {
        moving_ = true;
        // SelectedIndex may be negative while no cell is chosen; the first column is used then.
        dbgrid->SetCurrentCell(rules_.Row(), qMax(0, dbgrid->SelectedIndex()));
        moving_ = false;
    }
}

// Loads the entries of the choice fields. Each query of itemsSql gives the shown text in its first
// column and the value in its second.
void TDictionaryGridForm::FillCategories() {
    for (auto it = member_.itemsSql.begin(); it != member_.itemsSql.end(); ++it) {
        QStringList texts, values;
        DbQuery q(&dm().DBHis);
        q.SetSql(it.value());
        q.Open();
        for (; !q.Eof(); q.Next()) texts << q.Field(0).AsString(), values << q.Field(1).AsString();
        SetItems(it.key(), texts, values);
    }
    for (const TGridField& f : member_.fields) {
        if (f.kind != TGridField::Category) continue;
        auto* c = qobject_cast<QComboBox*>(fields_.value(f.objectName));
        c->clear();
        // This query object is shared through dm(), so it is closed before use and again after it.
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select LBMC00 from vw_bm_ghlbb0 order by XSXH00, LBBH00"));
        q.Open();
        for (; !q.Eof(); q.Next()) c->addItem(q.FieldByName(QStringLiteral("LBMC00")).AsString());
        q.Close();
        c->setCurrentIndex(-1);
    }
}

void TDictionaryGridForm::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // the name takes Chinese text: the operator's input method
    if (QWidget* name = fields_.value(member_.nameField)) SetImeName(name, LoadedParameters.HZSRF0);
    if (DbGridFilter) DbGridFilter->ClearFilter();
    if (member_.lookupPreferences)
        for (const TGridField& f : member_.fields)
            if (auto* e = f.kind == TGridField::DeptLookup ? qobject_cast<TInputEditBDE*>(fields_.value(f.objectName)) : nullptr)
                e->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : e->QueryOption().RecordNumber);
    try {
        // The entries must be there before the list opens: opening loads the first row, whose
        // texts are looked up among them, and SetItems clears the choice.
        FillCategories();
        rules_.Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
}

bool TDictionaryGridForm::eventFilter(QObject* watched, QEvent* event) {
    // the window previews every object's events: only its own look-up counts
    if (event->type() == QEvent::FocusOut && member_.codesOnLeave && watched == fields_.value(member_.nameField))
        rules_.FillCodes();
    // The key search makes sure that the look-up belongs to this panel. The event is only watched
    // and still goes on to the base class.
    if (event->type() == QEvent::FocusOut && member_.lookupLeft && qobject_cast<TInputEditBDE*>(watched) &&
        fields_.key(static_cast<QWidget*>(watched)).size() > 0)
        member_.lookupLeft(rules_);
    return TfrmOperateModel::eventFilter(watched, event);
}

// Climbs from the sender to its parents, because the key may arrive at an inner widget, such as
// the line edit of an editable combo box. A sender that is neither a field nor the grid gives a
// blank.
QString TDictionaryGridForm::NameOf(const QObject* sender) const {
    for (const QObject* o = sender; o && o != this; o = o->parent()) {
        if (o == dbgrid) return kGridName;
        for (auto it = fields_.begin(); it != fields_.end(); ++it)
            if (it.value() == o) return it.key();
    }
    return {};
}

void TDictionaryGridForm::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    const QString name = NameOf(sender);
    if (IsEnterKey(key)) {
        // Enter outside the panel and the grid, on a button for instance, is left untouched. From
        // here on the key counts as used.
        if (name.isEmpty()) return;
        key = 0;
        if (name == member_.nameField) return rules_.NameEnter();
        if (name == kGridName) {
            if (member_.gridEnterToName) Focus(member_.nameField);
            return;
        }
        // A fixed target for a field goes before its place in the chain.
        if (member_.enterTo.contains(name)) return Focus(member_.enterTo.value(name));
        const QStringList& chain = member_.enterChain;
        const qsizetype i = chain.indexOf(name);
        if (i < 0) return;
        // After the last field the chain starts again: with 4 names, index 3 leads to 0.
        Focus(chain.value((i + 1) % chain.size()));
        return;
    }
    // arrowControls lists the controls that keep Up and Down for themselves; elsewhere the keys
    // move through the records.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && member_.arrows && !member_.arrowControls.contains(name))
        rules_.Arrow(key == Qt::Key_Down);
}

void TDictionaryGridForm::Print() {
    if (!member_.print) return;
    PrintMaintenanceList(dbgrid, member_.caption, TListPrintOptions::Dictionary(true));
}
