/*
 * Runs two maintenance windows whose grids edit rows in a client-side cache and write them to the
 * database on saving. Each window owns a rules object that holds the cached rows, a state word and
 * the key values a new row starts with. Buttons and key filters call the rules, and StateChanged
 * then turns the state word into enabled and disabled buttons, so it has to follow a change of
 * state. Data comes in through Rows.Load, is changed in the grid or by a look-up pick, and goes
 * out through Rows.ApplyUpdates. In the second window three dependent filter boxes supply the
 * codes, and they are filled from the widest to the narrowest before the rows are read.
 */
#include "dictionaries/cachedwindows.h"

#include "dictionaries/cachedgrid.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Returns the result column numbered `column`, counted from 0, as trimmed text in query order; no
// rows give an empty list. Database errors are not caught here and reach the caller's handler.
QStringList cachedFirstColumn(const QString& sql, const DbBinds& binds, int column) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.Field(column).AsString().trimmed();
    return out;
}

// Refills a filter box with names and codes; its first entry chosen (none when it is empty).
void fillFilter(TExpandComboBox* box, const QString& sql, const DbBinds& binds) {
    // The query runs twice, once for the codes in column 1 and once for the names in column 0.
    // Entry i of both lists must come from the same row, so the statement needs an order by that
    // gives the same sequence both times.
    box->clear();
    box->setValues(cachedFirstColumn(sql, binds, 1));
    box->addItems(cachedFirstColumn(sql, binds, 0));
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

// Decides whether a key pressed on the item cell opens the look-up. Shift, Ctrl and Alt
// combinations are refused first, so shortcuts still work. The last test accepts whatever carries
// the keypad modifier, so the keypad's point or minus counts although it is neither digit nor
// letter.
bool isLookupKey(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    const int k = e->key();
    return (k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z) || k == Qt::Key_Space ||
           (k >= Qt::Key_F1 && k <= Qt::Key_F10) || (e->modifiers() & Qt::KeypadModifier);
}

// Has to match the place of XMMC00 in the SetColumns list below, where BBMC00 is 0. The look-up's
// position, the column Save reports and the step in NextCell depend on it.
const int kItemColumn = 1;  // 收费项目名称
}  // namespace

// ---- 特定费用报表费用统计项目维护: rules --------------------------------------------------------------

TSpecialFeeItems::TSpecialFeeItems() {
    // The item's name is shown and filled by Pick, while SFXMID and TJDX00 stay hidden because the
    // table stores them and the user does not type them.
    Rows.SetColumns({CachedColumn(QStringLiteral("BBMC00"), QStringLiteral("报表名称"), 220),
                     CachedColumn(QStringLiteral("XMMC00"), QStringLiteral("收费项目名称"), 220, false),
                     HiddenColumn(QStringLiteral("SFXMID")), HiddenColumn(QStringLiteral("TJDX00"))});
    // XMMC00 is left out since it comes from the joined BM_YYSFXM and is no column to write. These
    // three fields are also the ones Delete uses to find a row.
    Rows.SetTable(QStringLiteral("XT_TSTJXM"), {QStringLiteral("BBMC00"), QStringLiteral("SFXMID"), QStringLiteral("TJDX00")});
}

// Target has to be set before Read, which binds it: system code "4" gives "0", other codes give
// "1". State and read-only are set first too, so a failing read still leaves the rules in a
// browsing state.
void TSpecialFeeItems::Open() {
    Target = LoginSession.SystemCode == QLatin1String("4") ? QStringLiteral("0") : QStringLiteral("1");
    State = QStringLiteral("CANCEL");
    Rows.SetReadOnly(true);
    Read();
}

// Loads the rows of the current Target. The inner join leaves out rows whose SFXMID has no item in
// BM_YYSFXM. State is not touched, and a database error is passed on.
void TSpecialFeeItems::Read() {
    Rows.Load(QStringLiteral("select t.BBMC00, x.XMMC00, t.SFXMID, t.TJDX00 from XT_TSTJXM t join BM_YYSFXM x on x.SFXMID = t.SFXMID"
                             " where t.TJDX00 = :tjdx00 order by t.BBMC00, x.XMMC00"),
              {{QStringLiteral("tjdx00"), Target}});
}

// Appends a row that already carries Target, and returns its number so that the caller can move
// the cursor there. It may also be called while editing: NextCell does so on the last row, which
// turns "EDIT" into "ADD".
int TSpecialFeeItems::Add() {
    State = QStringLiteral("ADD");
    Rows.SetReadOnly(false);
    return Rows.Append({QStringLiteral("TJDX00")}, {Target});
}

// State and the read-only flag change together: Editing() drives the buttons and the grid's key
// filter, while the flag governs the cells.
void TSpecialFeeItems::Edit() {
    State = QStringLiteral("EDIT");
    Rows.SetReadOnly(false);
}

void TSpecialFeeItems::Delete(int row) {
    // The caller passes currentIndex().row(), which is -1 when the grid has no current cell, so
    // nothing chosen means nothing asked and nothing deleted.
    if (row < 0 || row >= Rows.RecordCount()) return;
    // While editing, the removal is part of the cached changes: Save writes it and Cancel drops
    // it, so no question is asked.
    if (Editing()) {
        Rows.Remove(row);
        return;
    }
    if (!AskYesNo(QStringLiteral("您确定要删除吗？"), Caption)) return;
    // the row as it was read, by its three columns; one that is gone already is no success
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("delete from XT_TSTJXM where BBMC00 = :bbmc00 and SFXMID = :sfxmid and TJDX00 = :tjdx00"));
        q.Bind(QStringLiteral("bbmc00"), Rows.Value(row, QStringLiteral("BBMC00")));
        q.Bind(QStringLiteral("sfxmid"), Rows.Value(row, QStringLiteral("SFXMID")));
        q.Bind(QStringLiteral("tjdx00"), Rows.Value(row, QStringLiteral("TJDX00")));
        q.ExecSQL();
        // Zero rows means the row was deleted or changed since it was read; more than one means
        // the three values are not unique. Both are thrown into the same path as a database
        // failure, ahead of the commit, so nothing is lost.
        if (q.RowsAffected() != 1) throw EDatabaseError(QStringLiteral("该行已被其他人删除"));
        ExecSql(QStringLiteral("commit"));
        ShowInfoBox(QStringLiteral("删除成功!"));
    } catch (const EDatabaseError&) {
        // Rolled back before the box opens, so that no failed unit of work stays open while the
        // user reads it.
        RollBackQuietly();
        ShowWarningBox(QStringLiteral("删除出错!"));
    }
    // Read again after success and failure alike, so the grid shows what the table holds now,
    // including changes made by others.
    Read();
}

// Works in three steps: check and tidy the cached rows, write them, then read them again. A return
// value of -1 means saved, so the failing exits return a row of 0 or more, and State stays "ADD"
// or "EDIT" there so the user can go on correcting.
int TSpecialFeeItems::Save(int& badColumn) {
    // There is no step in the loop head because Remove moves the later rows up. With names "A",
    // "", "B", row 1 is removed, "B" becomes row 1 and is checked next; stepping on would skip it.
    for (int r = 0; r < Rows.RecordCount();) {
        const QString name = Rows.Value(r, QStringLiteral("BBMC00")).trimmed();
        // A row without a report name counts as not entered, even if an item was picked, and is
        // dropped before the item check can complain about it.
        if (name.isEmpty()) {
            Rows.Remove(r);
            continue;
        }
        Rows.SetValue(r, QStringLiteral("BBMC00"), name);
        Rows.SetValue(r, QStringLiteral("TJDX00"), Target);
        // Both halves of the item are needed. OpenLookup overwrites the name with a blank but
        // leaves the old SFXMID, so testing the name catches a look-up that was left without a
        // pick.
        if (Rows.Value(r, QStringLiteral("XMMC00")).trimmed().isEmpty() || Rows.Value(r, QStringLiteral("SFXMID")).trimmed().isEmpty()) {
            ShowWarningBox(QStringLiteral("收费项目必须！"));
            badColumn = kItemColumn;
            return r;
        }
        ++r;
    }
    QString message;
    int failed = -1;
    if (!Rows.ApplyUpdates(message, failed)) {
        ShowDbError(Caption, QStringLiteral("保存失败!"), message);
        badColumn = 0;
        // An unknown failing row is reported as row 0, because passing on -1 would tell the caller
        // that the save succeeded.
        return failed >= 0 ? failed : 0;
    }
    // The rows are already written at this point, so a failing re-read is shown but does not turn
    // the save into a failure; State still moves to "SAVE".
    try {
        Read();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    State = QStringLiteral("SAVE");
    Rows.SetReadOnly(true);
    return -1;
}

void TSpecialFeeItems::Cancel() {
    Rows.CancelUpdates();
    State = QStringLiteral("CANCEL");
    Rows.SetReadOnly(true);
}

// Name and id are set together so that the item shown and the item stored agree. This also
// replaces the blank that OpenLookup put in the name.
void TSpecialFeeItems::Pick(int row, const QString& name, const QString& id) {
    Rows.SetValue(row, QStringLiteral("XMMC00"), name.trimmed());
    Rows.SetValue(row, QStringLiteral("SFXMID"), id.trimmed());
}

// ---- 特定费用报表费用统计项目维护: window -------------------------------------------------------------

TfrmMZSF_TDFYBBXMWH::TfrmMZSF_TDFYBBXMWH(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_TDFYBBXMWH"));
    setWindowTitle(rules_.Caption);
    OpenAtNormalSize();
    // The window is created with new by the registered factory below and deletes itself on
    // closing; rules_ is a member and goes with it, cached changes included.
    setAttribute(Qt::WA_DeleteOnClose);
    btnAdd = DictionaryButton(this, "btnAdd", QStringLiteral("增加(&A)"));
    btnDelete = DictionaryButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnEdit = DictionaryButton(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnRefresh = DictionaryButton(this, "btnRefresh", QStringLiteral("刷新(&R)"));
    btnSave = DictionaryButton(this, "btnSave", QStringLiteral("保存(&S)"));
    btnCancel = DictionaryButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnExit = DictionaryButton(this, "btnExit", QStringLiteral("退出(&X)"));
    btnHelp = DictionaryButton(this, "btnHelp", QStringLiteral("帮助(&H)"));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnDelete, btnEdit, btnRefresh, btnSave, btnCancel, btnExit, btnHelp}) bar->addWidget(b);
    bar->addStretch();
    dbgrid = new TCachedView(this);
    dbgrid->setObjectName(QStringLiteral("dbgrid"));
    ShowCachedRows(dbgrid, &rules_.Rows);
    // The filter sees keys before the grid does, which lets Enter move between cells and a typed
    // letter open the look-up.
    dbgrid->installEventFilter(this);
    // As a child of the viewport, the edit shares the coordinates that visualRect returns, so
    // OpenLookup can place it without converting them.
    InputEdit = new TInputEditBDE(dbgrid->viewport());
    InputEdit->setObjectName(QStringLiteral("InputEditBDE1"));
    TQueryOption& o = InputEdit->QueryOption();
    o.TableName = QStringLiteral("vw_bm_yysfxm");
    o.AddField(QStringLiteral("xmmc00"), QStringLiteral("项目名称"), 100);
    o.AddField(QStringLiteral("bh0000"), QStringLiteral("项目编号"), 80);
    o.AddField(QStringLiteral("pysm00"), QStringLiteral("拼音码"), 80);
    o.AddField(QStringLiteral("wbsm00"), QStringLiteral("五笔码"), 80);
    o.AddField(QStringLiteral("sfje00"), QStringLiteral("收费金额"), 60);
    // The sixth field, so index 5 in SelectedValues, which is where LeaveLookup takes the id from.
    // A field inserted before it would shift that index.
    o.AddField(QStringLiteral("sfxmid"), QStringLiteral("ID"), 0, false);
    o.InputFieldBM = QStringLiteral("bh0000");
    o.InputFieldMC = QStringLiteral("xmmc00");
    o.InputFieldPYM = QStringLiteral("pysm00");
    o.InputFieldWBM = QStringLiteral("wbsm00");
    InputEdit->installEventFilter(this);
    InputEdit->hide();
    // Typing after a pick makes the picked row stale. Forgetting it prevents a hand-edited name
    // from being stored with the id of the earlier choice.
    connect(InputEdit, &QLineEdit::textEdited, this, [this] { InputEdit->ForgetChoice(); });

    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(dbgrid, 1);
    resize(640, 460);

    connect(btnAdd, &QPushButton::clicked, this, [this] {
        // Moving the focus to the grid makes a look-up that still has it store its pick and hide,
        // before a row is added.
        dbgrid->setFocus();
        const int row = rules_.Add();
        dbgrid->setCurrentIndex(rules_.Rows.index(row, 0));
        StateChanged();
    });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        dbgrid->setFocus();
        rules_.Edit();
        StateChanged();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        rules_.Delete(dbgrid->currentIndex().row());
        StateChanged();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // The cell still open in its editor must reach the cache before Save checks and writes the
        // rows.
        dbgrid->Post();
        dbgrid->setFocus();
        int column = 0;
        const int bad = rules_.Save(column);
        if (bad >= 0) dbgrid->setCurrentIndex(rules_.Rows.index(bad, column));
        StateChanged();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        dbgrid->setFocus();
        rules_.Cancel();
        StateChanged();
    });
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        dbgrid->setFocus();
        rules_.Refresh();
        StateChanged();
    });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    StateChanged();
}

// Derives four buttons from the state. Delete, refresh and exit are left alone, since Delete has
// its own behaviour for browsing and for editing.
void TfrmMZSF_TDFYBBXMWH::StateChanged() {
    const bool editing = rules_.Editing();
    btnAdd->setEnabled(!editing);
    btnEdit->setEnabled(!editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
}

void TfrmMZSF_TDFYBBXMWH::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    // A show event comes again when a hidden window is shown once more; reading only the first
    // time keeps unsaved rows from being replaced.
    if (shown_) return;
    shown_ = true;
    InputEdit->TakeOperatorDefaults(LoadedParameters.RTNRUM);
    InputEdit->hide();
    try {
        rules_.Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    StateChanged();
}

void TfrmMZSF_TDFYBBXMWH::OpenLookup(const QString& text) {
    // Without a current cell the look-up goes to the item cell of row 0; in an empty grid that
    // index is invalid too, and nothing opens.
    const QModelIndex at = dbgrid->currentIndex().isValid() ? dbgrid->currentIndex() : rules_.Rows.index(0, kItemColumn);
    if (!at.isValid()) return;
    const int row = at.row();
    // The blank hides the old name behind the edit and marks the item as not chosen: if the user
    // leaves without a pick, Save refuses the row.
    rules_.Rows.SetValue(row, QStringLiteral("XMMC00"), QStringLiteral(" "));
    const QRect cell = dbgrid->visualRect(rules_.Rows.index(row, kItemColumn));
    InputEdit->setGeometry(cell.x(), cell.y(), cell.width() + 3, cell.height());
    InputEdit->ForgetChoice();
    // The row is kept on the edit itself because the grid's current row may have moved by the time
    // the look-up loses the focus.
    InputEdit->setProperty("row", row);
    InputEdit->show();
    InputEdit->setFocus();
    InputEdit->setText(text);
    // setText does not emit textEdited, which is reserved for typing, so the signal is sent by
    // hand. The letter that opened the look-up then counts as its first typed character.
    if (!text.isEmpty()) emit InputEdit->textEdited(text);
}

void TfrmMZSF_TDFYBBXMWH::LeaveLookup() {
    // Enter and FocusOut both lead here. The first call hides the edit, so a second one for the
    // same look-up stops at this test.
    if (!InputEdit->isVisible()) return;
    const int row = InputEdit->property("row").toInt();
    const QStringList picked = InputEdit->SelectedValues();
    // A pick is stored only with a chosen row and some text left in the edit; value(5) is the
    // sfxmid field. Otherwise the row keeps its blank name.
    if (!picked.isEmpty() && !InputEdit->text().trimmed().isEmpty()) rules_.Pick(row, InputEdit->text(), picked.value(5));
    // Choice and text are cleared before hiding, so a FocusOut raised by hide() finds nothing to
    // store.
    InputEdit->ForgetChoice();
    InputEdit->clear();
    InputEdit->hide();
}

// Enter walks column 0, column 1, then column 0 of the next row; with no current cell it starts at
// row 0, column 0. With three rows and the cursor at row 2, column 1, Add appends row 3 and the
// cursor goes to its first cell. The key filter calls this only while editing.
void TfrmMZSF_TDFYBBXMWH::NextCell() {
    const QModelIndex at = dbgrid->currentIndex();
    int row = at.isValid() ? at.row() : 0, column = at.isValid() ? at.column() : -1;
    // the next column that takes typing (the item column through its look-up)
    if (column < kItemColumn) {
        dbgrid->setCurrentIndex(rules_.Rows.index(row, column + 1));
        return;
    }
    if (row + 1 >= rules_.Rows.RecordCount()) row = rules_.Add(), rules_.State = QStringLiteral("ADD"), StateChanged();
    else ++row;
    dbgrid->setCurrentIndex(rules_.Rows.index(row, 0));
}

bool TfrmMZSF_TDFYBBXMWH::eventFilter(QObject* watched, QEvent* event) {
    if (watched == InputEdit && event->type() == QEvent::FocusOut) {
        LeaveLookup();
    } else if (watched == InputEdit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The pick is stored before the focus moves, then the cursor goes to the first cell of
            // the next row, since the item is the last visible column.
            LeaveLookup();
            dbgrid->setFocus();
            const int row = dbgrid->currentIndex().row();
            // Appending directly instead of through Add leaves State as it is, so "EDIT" stays
            // "EDIT" here.
            if (row + 1 >= rules_.Rows.RecordCount()) rules_.Rows.Append({QStringLiteral("TJDX00")}, {rules_.Target});
            dbgrid->setCurrentIndex(rules_.Rows.index(row + 1, 0));
            return true;
        }
    } else if (watched == dbgrid && event->type() == QEvent::KeyPress && rules_.Editing() &&
               !dbgrid->Typing()) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter is tested before isLookupKey because the keypad's Enter carries the keypad
        // modifier and would otherwise open the look-up.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            NextCell();
            return true;
        }
        if (dbgrid->currentIndex().column() == kItemColumn && isLookupKey(k)) {
            // Space opens an empty look-up; another key starts it with its own text in lower case,
            // so A gives "a".
            OpenLookup(k->key() == Qt::Key_Space ? QString() : k->text().toLower());
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_TDFYBBXMWH, [](const TWindowRequest&) -> QWidget* { return new TfrmMZSF_TDFYBBXMWH; });

// ---- 特约病人发票比例维护: rules --------------------------------------------------------------------

TInvoiceProportions::TInvoiceProportions() {
    // The first three fields are the filter codes. They have no grid column, so new rows must be
    // given them when they are appended.
    Rows.SetTable(QStringLiteral("BM_TYJZBL"), {QStringLiteral("FBBH00"), QStringLiteral("YBZXLB"), QStringLiteral("YBBRLB"),
                                                QStringLiteral("FPXMID"), QStringLiteral("ZFBL00"), QStringLiteral("MZZYBZ")});
}

void TInvoiceProportions::ReadItems() {
    // Names and ids come from two runs of one statement and are matched by position. FPXMID as
    // second sort key keeps items with equal BH0000 in the same sequence both times.
    ItemNames = cachedFirstColumn(QStringLiteral("select XMMC00, FPXMID from BM_FPXM00 order by BH0000, FPXMID"), {}, 0);
    ItemIds = cachedFirstColumn(QStringLiteral("select XMMC00, FPXMID from BM_FPXM00 order by BH0000, FPXMID"), {}, 1);
    // The columns are set here and not in the constructor because the item column needs the pick
    // list first. Names and stored values pair by position: 门诊 is "1", 住院 "2", 通用 "3".
    Rows.SetColumns({CachedColumn(QStringLiteral("FPXMID"), QStringLiteral("发票项目"), 160, true, ItemNames, ItemIds),
                     CachedColumn(QStringLiteral("ZFBL00"), QStringLiteral("自付比例"), 100),
                     CachedColumn(QStringLiteral("MZZYBZ"), QStringLiteral("门诊住院标志"), 120, true,
                                  {QStringLiteral("门诊"), QStringLiteral("住院"), QStringLiteral("通用")},
                                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})});
}

void TInvoiceProportions::Read() {
    Rows.Load(QStringLiteral("select * from vw_sf_tyfpblwh where FBBH00 = :fbbh00 and YBZXLB = :ybzxlb and YBBRLB = :ybbrlb"
                             " order by FPXMID, MZZYBZ"),
              {{QStringLiteral("fbbh00"), FeeCategory}, {QStringLiteral("ybzxlb"), CentreClass}, {QStringLiteral("ybbrlb"), PatientClass}});
    // An empty State is not "BROWSE", so rows read before the first button is pressed stay
    // editable.
    Rows.SetReadOnly(Browsing());
}

// EditMode "adding" lets Enter and Down append further rows, which "editing" prevents. The new row
// takes the codes of the rows last read, so it belongs to the set on the screen.
int TInvoiceProportions::Add() {
    State = QStringLiteral("ADD");
    EditMode = QStringLiteral("adding");
    Rows.SetReadOnly(false);
    return Rows.Append({QStringLiteral("FBBH00"), QStringLiteral("YBZXLB"), QStringLiteral("YBBRLB")},
                       {FeeCategory, CentreClass, PatientClass});
}

void TInvoiceProportions::Edit() {
    State = QStringLiteral("EDIT");
    EditMode = QStringLiteral("editing");
    Rows.SetReadOnly(false);
}

bool TInvoiceProportions::Save(QString& message) {
    // Enter past the last cell leaves a blank row behind. If the last of four rows has no item, it
    // is removed and three remain to be written; rows further up are not tested.
    if (Editing() && Rows.RecordCount() > 0 && Rows.Value(Rows.RecordCount() - 1, QStringLiteral("FPXMID")).isEmpty())
        Rows.Remove(Rows.RecordCount() - 1);
    int failed = -1;
    // On failure State and the cached changes stay as they are, so the user can correct the row
    // and save again.
    if (!Rows.ApplyUpdates(message, failed)) return false;
    State = QStringLiteral("BROWSE");
    Rows.SetReadOnly(true);
    return true;
}

void TInvoiceProportions::Cancel() {
    Rows.CancelUpdates();
    State = QStringLiteral("BROWSE");
    Rows.SetReadOnly(true);
}

// ---- 特约病人发票比例维护: window -------------------------------------------------------------------

TFRMMZSF_TYFPBLWH::TFRMMZSF_TYFPBLWH(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FRMMZSF_TYFPBLWH"));
    setWindowTitle(QStringLiteral("特约病人发票比例维护"));
    OpenAtNormalSize();
    setAttribute(Qt::WA_DeleteOnClose);
    // no system menu and no close box: 退出 closes it
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    btnAdd = DictionaryButton(this, "btnAdd", QStringLiteral("增加"));
    btnEdit = DictionaryButton(this, "btnEdit", QStringLiteral("修改"));
    btnSave = DictionaryButton(this, "btnSave", QStringLiteral("保存(&S)"));
    btnCancel = DictionaryButton(this, "btnCancel", QStringLiteral("取消"));
    btnRefresh = DictionaryButton(this, "btnRefresh", QStringLiteral("刷新"));
    btnExit = DictionaryButton(this, "btnExit", QStringLiteral("退出"));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnEdit, btnSave, btnCancel, btnRefresh, btnExit}) bar->addWidget(b);
    bar->addStretch();
    auto* filters = new QHBoxLayout;
    const auto filter = [&](const char* name, const QString& label) {
        auto* box = new TExpandComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(130);
        filters->addWidget(new QLabel(label, this));
        filters->addWidget(box);
        return box;
    };
    cbFB = filter("cbFB", QStringLiteral("费别："));
    cbYBZX = filter("cbYBZX", QStringLiteral("医保中心类别:"));
    cbBRLB = filter("cbBRLB", QStringLiteral("病人类别:"));
    filters->addStretch();
    dbgrid = new TCachedView(this);
    dbgrid->setObjectName(QStringLiteral("dbgrid"));
    dbgrid->installEventFilter(this);
    lbStatus = new QLabel(QStringLiteral("正在更新数据,请稍后......"), this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->hide();
    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addLayout(filters);
    v->addWidget(dbgrid, 1);
    v->addWidget(lbStatus);
    resize(640, 460);

    // A new fee category makes both narrower boxes out of date. They are refilled in order, then
    // Cancel drops changes that belong to the old codes and returns to browsing, and Refresh reads
    // the rows of the new ones.
    connect(cbFB, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillCentres();
        FillPatientClasses();
        Cancel();
        Refresh();
    });
    connect(cbYBZX, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillPatientClasses();
        Cancel();
        Refresh();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        const int row = rules_.Add();
        dbgrid->setFocus();
        dbgrid->setCurrentIndex(rules_.Rows.index(row, 0));
        StateChanged();
    });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        rules_.Edit();
        dbgrid->setFocus();
        StateChanged();
    });
    connect(btnSave, &QPushButton::clicked, this, &TFRMMZSF_TYFPBLWH::Save);
    connect(btnCancel, &QPushButton::clicked, this, &TFRMMZSF_TYFPBLWH::Cancel);
    connect(btnRefresh, &QPushButton::clicked, this, &TFRMMZSF_TYFPBLWH::Refresh);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
}

// Filling the box emits currentIndexChanged; filling_ makes the handlers ignore that, or a refill
// would cancel and read in the middle. The statement takes rows whose own class equals their
// centre class, and min() with group by gives one name for each centre.
void TFRMMZSF_TYFPBLWH::FillCentres() {
    filling_ = true;
    fillFilter(cbYBZX,
               QStringLiteral("select min(YBMC00), YBZXLB from IC_YBBRLB where FBBH00 = cast(:fb as integer) and YBLB00 = YBZXLB"
                              " group by YBZXLB order by YBZXLB"),
               {{QStringLiteral("fb"), cbFB->CurrentValue()}});
    filling_ = false;
}

// Binds the values of both other boxes, so it has to run after FillCentres.
void TFRMMZSF_TYFPBLWH::FillPatientClasses() {
    filling_ = true;
    fillFilter(cbBRLB,
               QStringLiteral("select BRLBMC, YBBRLB from BM_YBBRLB where FBBH00 = cast(:fb as integer) and YBZXLB = :zx"
                              " order by YBZXLB, YBBRLB"),
               {{QStringLiteral("fb"), cbFB->CurrentValue()}, {QStringLiteral("zx"), cbYBZX->CurrentValue()}});
    filling_ = false;
}

// The rules keep their own copy of the codes, so rows added later match the rows last read even if
// a box has been changed since.
void TFRMMZSF_TYFPBLWH::TakeCodes() {
    rules_.FeeCategory = cbFB->CurrentValue();
    rules_.CentreClass = cbYBZX->CurrentValue();
    rules_.PatientClass = cbBRLB->CurrentValue();
}

void TFRMMZSF_TYFPBLWH::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    if (shown_) return;
    shown_ = true;
    try {
        filling_ = true;
        fillFilter(cbFB, QStringLiteral("select FBMC00, FBBH00 from BM_BRFBB0 where FBBH00 > 1 order by FBBH00"), {});
        filling_ = false;
        FillCentres();
        FillPatientClasses();
        // ReadItems sets the columns, so it comes before the grid is attached; TakeCodes likewise
        // comes before Read, which binds the codes.
        rules_.ReadItems();
        ShowCachedRows(dbgrid, &rules_.Rows);
        rules_.EditMode.clear();
        TakeCodes();
        rules_.Read();
    } catch (const EDatabaseError& e) {
        // An error may have interrupted a fill, and a flag left set would silence the filter
        // boxes.
        filling_ = false;
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    StateChanged();
}

void TFRMMZSF_TYFPBLWH::StateChanged() {
    // before the first state every button is enabled and the grid editable
    const bool none = rules_.State.isEmpty();
    // "ADD" leaves save, cancel and refresh enabled; "BROWSE" leaves add, edit, exit and refresh.
    // Exit is off while editing, so the user saves or cancels before closing.
    const bool browse = rules_.Browsing();
    for (QPushButton* b : {btnAdd, btnEdit, btnExit}) b->setEnabled(none || browse);
    for (QPushButton* b : {btnSave, btnCancel}) b->setEnabled(none || !browse);
    btnRefresh->setEnabled(true);
    rules_.Rows.SetReadOnly(browse);
}

void TFRMMZSF_TYFPBLWH::Save() {
    dbgrid->Post();  // the edited cell is posted first
    lbStatus->show();
    // Lets the status label paint before the write blocks the window. User input is held back, so
    // no second click can start another action meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int current = dbgrid->currentIndex().row();
    QString message;
    if (!rules_.Save(message)) {
        ShowDetailMessage(QStringLiteral("出错"), QStringLiteral("保存时失败！") + message, message);
        return;
    }
    // Save may have dropped a blank last row, so the remembered row is checked against the new
    // count before the cursor returns to it.
    if (current >= 0 && current < rules_.Rows.RecordCount()) dbgrid->setCurrentIndex(rules_.Rows.index(current, 0));
    lbStatus->hide();
    StateChanged();
}

void TFRMMZSF_TYFPBLWH::Cancel() {
    rules_.Cancel();
    dbgrid->setFocus();
    StateChanged();
}

void TFRMMZSF_TYFPBLWH::Refresh() {
    TakeCodes();
    try {
        rules_.Read();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    StateChanged();
}

bool TFRMMZSF_TYFPBLWH::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dbgrid && event->type() == QEvent::KeyPress && !dbgrid->Typing()) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QModelIndex at = dbgrid->currentIndex();
        const bool last = at.isValid() && at.row() + 1 >= rules_.Rows.RecordCount();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && at.isValid()) {
            // Enter walks columns 0 to 2, and from the last column on to the next row.
            if (at.column() < 2) {
                dbgrid->setCurrentIndex(rules_.Rows.index(at.row(), at.column() + 1));
            } else {
                // the Tab of the last column: the next row, one appended after the last
                if (last && rules_.EditMode != QLatin1String("editing"))
                    rules_.Rows.Append({QStringLiteral("FBBH00"), QStringLiteral("YBZXLB"), QStringLiteral("YBBRLB")},
                                       {rules_.FeeCategory, rules_.CentreClass, rules_.PatientClass});
                // The count is read again because a row may just have been appended; in "editing"
                // on the last row nothing was, and the cursor stays.
                if (at.row() + 1 < rules_.Rows.RecordCount()) dbgrid->setCurrentIndex(rules_.Rows.index(at.row() + 1, 0));
            }
            return true;
        }
        // in 修改 moving past the last row appends nothing
        if (k->key() == Qt::Key_Down && last && rules_.EditMode == QLatin1String("editing")) return true;
        // Down appends only while the rows are editable, and keeps its column in the new row,
        // unlike Enter, which returns to column 0.
        if (k->key() == Qt::Key_Down && last && !rules_.Rows.ReadOnly()) {
            rules_.Rows.Append({QStringLiteral("FBBH00"), QStringLiteral("YBZXLB"), QStringLiteral("YBBRLB")},
                               {rules_.FeeCategory, rules_.CentreClass, rules_.PatientClass});
            dbgrid->setCurrentIndex(rules_.Rows.index(at.row() + 1, at.column()));
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

KAVREL_REGISTER_WINDOW(TFRMMZSF_TYFPBLWH, [](const TWindowRequest&) -> QWidget* { return new TFRMMZSF_TYFPBLWH; });
