/*
 * Lists the hospital's diagnoses next to the railway disease each is mapped to, and lets the user
 * change the mapping through a picker laid over the grid cell. A key press in the name column,
 * while editing is on, goes from gridKey to ShowIEdt; leaving the picker runs InpEdtJbzdExit,
 * which writes the pick into the row and into pending_. Nothing reaches the database until
 * tbsaveClick passes pending_ to SaveRailwayDiseaseMappings and commits. Save and cancel both end
 * editing, and a successful save or a cancel empties pending_, reloads the list and walks back to
 * the edited diagnosis. The list is read in batches, so code that moves through rows may have to
 * fetch more first.
 */
#include "insurance/railwaydiseasemap.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMapNameColumn = 4;  // GTJBMC, the one column a pick fills
constexpr int kMapBatch = 500;

}  // namespace

// The left join keeps diagnoses without a railway code, with GTJBMC null. The last test compares
// two truth values: with filter 1 the left side is true, so rows having a code pass; with filter 2
// it is false, so rows whose code is null or empty pass; 0 lets every row through. There is no
// order by, because the batch reading in the window supplies the ICD900 key.
QString RailwayDiseaseMapSql() {
    return QStringLiteral(
        "select a.ICD900, a.JBMC00, a.PYSM00, a.WBSM00, b.JBMC00 as GTJBMC, a.GTICD9 from xt_icd900 a"
        " left join SF_GTICD9 b on a.GTICD9 = b.GTICD9"
        " where (cast(:filter as integer) = 0 or (cast(:filter as integer) = 1) = (coalesce(a.GTICD9, '') <> ''))");
}

// Runs one update per entry and stops at the first failure. Updates already made stay in the open
// unit, so a caller that catches the error must roll back, as tbsaveClick does.
void SaveRailwayDiseaseMappings(const QHash<QString, QString>& codes) {
    DbQuery q(&dm().DBHis);
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        q.SetSql(QStringLiteral("update xt_icd900 set GTICD9 = :GTICD9 where ICD900 = :OLD_ICD900"));
        // A blank code is stored as null, which the list statement counts as not mapped.
        q.Bind(QStringLiteral("GTICD9"), it.value().trimmed().isEmpty() ? QVariant() : QVariant(it.value()));
        q.Bind(QStringLiteral("OLD_ICD900"), it.key());
        q.ExecSQL();
        // No row updated means the diagnosis has gone since the list was read; throwing here keeps
        // the other mappings from being committed as if all had been saved.
        if (q.RowsAffected() != 1)
            throw EDatabaseError(QStringLiteral("本院ICD9码%1已不存在,不能保存它的对应!").arg(it.key()));
    }
}

TFrmMZSF_GTJBDY::TFrmMZSF_GTJBDY(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMZSF_GTJBDY"));
    setWindowTitle(QStringLiteral("广铁医保疾病目录对应"));
    auto* bar = new QToolBar(this);
    auto tool = [this, bar](const char* name, const QString& caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    ToolButton3 = tool("ToolButton3", QStringLiteral("修改(&E)"));
    ToolButton4 = tool("ToolButton4", QStringLiteral("刷新(&R)"));
    ToolButton8 = tool("ToolButton8", QStringLiteral("查找(&F)"));
    tbsave = tool("tbsave", QStringLiteral("保存(&S)"));
    TBCancle = tool("TBCancle", QStringLiteral("取消(&C)"));
    bar->addSeparator();
    btnFirst = tool("btnFirst", QStringLiteral("|<"));
    btnPrior = tool("btnPrior", QStringLiteral("<"));
    btnNext = tool("btnNext", QStringLiteral(">"));
    btnLast = tool("btnLast", QStringLiteral(">|"));
    bar->addSeparator();
    ToolButton5 = tool("ToolButton5", QStringLiteral("退出(&X)"));
    tbsave->setEnabled(false);
    TBCancle->setEnabled(false);

    RBqb = new QRadioButton(QStringLiteral("全部"), this);
    RBqb->setObjectName(QStringLiteral("RBqb"));
    RBydy = new QRadioButton(QStringLiteral("已对应"), this);
    RBydy->setObjectName(QStringLiteral("RBydy"));
    RBwdy = new QRadioButton(QStringLiteral("未对应"), this);
    RBwdy->setObjectName(QStringLiteral("RBwdy"));
    RBqb->setChecked(true);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {RBqb, RBydy, RBwdy}) group->addButton(r);

    Qryybdy = new TGridQuery(this);
    Qryybdy->setObjectName(QStringLiteral("Qryybdy"));
    // Batches continue by ICD900, so the list comes in the order of that key, and RecordCount
    // tells only how many rows are loaded so far, not how many match.
    Qryybdy->SetIncremental(kMapBatch, {QStringLiteral("ICD900")}, true);
    DBGdybdy = new TDBGridEh(this);
    DBGdybdy->setObjectName(QStringLiteral("DBGdybdy"));
    // Column positions count from 0 in the order added here, which puts GTJBMC at 4. Inserting or
    // moving a column before it means changing kMapNameColumn too.
    DBGdybdy->AddColumn(QStringLiteral("ICD900"), QStringLiteral("本院ICD9码"), 100);
    DBGdybdy->AddColumn(QStringLiteral("JBMC00"), QStringLiteral("本院疾病名称"), 240);
    DBGdybdy->AddColumn(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 90);
    DBGdybdy->AddColumn(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 90);
    DBGdybdy->AddColumn(QStringLiteral("GTJBMC"), QStringLiteral("广铁疾病名称"), 240);
    DBGdybdy->AddColumn(QStringLiteral("GTICD9"), QStringLiteral("广铁ICD码"), 100);
    DBGdybdy->SetDataSet(Qryybdy);
    DBGdybdy->horizontalHeader()->setStretchLastSection(true);
    DBGdybdy->installEventFilter(this);
    DbGridEhFilter1 = new TDbGridEhFilter(this);
    DbGridEhFilter1->setDbGridEh(DBGdybdy);
    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));

    // The picker is a child of the grid's viewport, so the cell rectangle from visualRect can be
    // used as its geometry without converting coordinates.
    InpEdtJbzd = new TInputEditBDE(DBGdybdy->viewport());
    InpEdtJbzd->setObjectName(QStringLiteral("InpEdtJbzd"));
    TQueryOption& o = InpEdtJbzd->QueryOption();
    o.TableName = QStringLiteral("SF_GTICD9");
    o.RecordNumber = 30;
    // Name first and code second must stay so: InpEdtJbzdExit reads the picked values by position,
    // 0 as the name and 1 as the code.
    o.AddField(QStringLiteral("JBMC00"), QStringLiteral("疾病名称"), 200);
    o.AddField(QStringLiteral("GTICD9"), QStringLiteral("诊断码"), 80);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 80);
    o.InputFieldBM = QStringLiteral("GTICD9");
    o.InputFieldMC = QStringLiteral("JBMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    InpEdtJbzd->setDataBaseName(QStringLiteral("His_DB"));
    InpEdtJbzd->installEventFilter(this);
    InpEdtJbzd->hide();

    auto* filters = new QHBoxLayout;
    filters->addWidget(RBqb);
    filters->addWidget(RBydy);
    filters->addWidget(RBwdy);
    filters->addStretch();
    auto* top = new QVBoxLayout(this);
    top->addWidget(bar);
    top->addLayout(filters);
    top->addWidget(DBGdybdy, 1);
    top->addWidget(lblFooter);

    connect(ToolButton4, &QToolButton::clicked, this, &TFrmMZSF_GTJBDY::Refresh);
    for (QRadioButton* r : {RBqb, RBydy, RBwdy})
        connect(r, &QRadioButton::clicked, this, [this] {
            // While editing, a reload would replace the unsaved picks shown in the grid. The new
            // choice takes effect at the Refresh that follows a save or cancel, since filter()
            // reads the buttons then.
            if (!editable_) Refresh();
        });
    connect(ToolButton3, &QToolButton::clicked, this, &TFrmMZSF_GTJBDY::ToolButton3Click);
    connect(tbsave, &QToolButton::clicked, this, &TFrmMZSF_GTJBDY::tbsaveClick);
    connect(TBCancle, &QToolButton::clicked, this, &TFrmMZSF_GTJBDY::TBCancleClick);
    connect(ToolButton8, &QToolButton::clicked, this, &TFrmMZSF_GTJBDY::ToolButton8Click);
    connect(DBGdybdy, &QAbstractItemView::doubleClicked, this, &TFrmMZSF_GTJBDY::ToolButton8Click);
    connect(ToolButton5, &QToolButton::clicked, this, &QWidget::close);
    connect(btnFirst, &QToolButton::clicked, this, [this] { DBGdybdy->SetCurrentCell(0, std::max(0, DBGdybdy->SelectedIndex())); });
    connect(btnPrior, &QToolButton::clicked, this, [this] {
        DBGdybdy->SetCurrentCell(std::max(0, DBGdybdy->Row() - 1), std::max(0, DBGdybdy->SelectedIndex()));
    });
    connect(btnNext, &QToolButton::clicked, this, [this] {
        // On the last loaded row the next batch is fetched before moving: at row 499 of 500
        // loaded, 500 >= 500 fetches, and the cursor can go to row 500. At the true end the min
        // below keeps it on the last row.
        if (DBGdybdy->Row() + 1 >= Qryybdy->RecordCount()) Qryybdy->FetchMore();
        DBGdybdy->SetCurrentCell(std::min(Qryybdy->RecordCount() - 1, DBGdybdy->Row() + 1), std::max(0, DBGdybdy->SelectedIndex()));
    });
    connect(btnLast, &QToolButton::clicked, this, [this] {
        try {
            // The last loaded row need not be the last of the list, so everything is read first.
            // If that fails, the cursor goes to the last row that did load.
            Qryybdy->FetchAll();
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("读取疾病目录失败!"), e.message());
        }
        DBGdybdy->SetCurrentCell(Qryybdy->RecordCount() - 1, std::max(0, DBGdybdy->SelectedIndex()));
    });
}

void TFrmMZSF_GTJBDY::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again, and reloading then would lose the
    // user's place and the picks shown.
    if (shownOnce_) return;
    shownOnce_ = true;
    InpEdtJbzd->TakeOperatorDefaults(30);
    Refresh();
}

void TFrmMZSF_GTJBDY::closeEvent(QCloseEvent* event) {
    DbGridEhFilter1->ClearFilter();
    Qryybdy->Close();
    event->accept();
    // Inside an MDI area the frame is deleted and takes this widget with it as its child;
    // otherwise the widget deletes itself. Both are deferred because this event is still being
    // handled.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->deleteLater();
    else deleteLater();
}

int TFrmMZSF_GTJBDY::filter() const { return RBydy->isChecked() ? 1 : RBwdy->isChecked() ? 2 : 0; }

void TFrmMZSF_GTJBDY::Refresh() {
    // The grid filter is cleared before the query is opened again, so the new list starts
    // unfiltered.
    DbGridEhFilter1->ClearFilter();
    try {
        Qryybdy->SetSql(RailwayDiseaseMapSql());
        Qryybdy->Bind(QStringLiteral("filter"), filter());
        Qryybdy->Open();
        DbQuery q(&dm().DBHis);
        // Counts with the same statement and filter value in a separate query, because the grid's
        // query holds only the batches read so far.
        q.SetSql(QStringLiteral("select count(*) from (") + RailwayDiseaseMapSql() + QStringLiteral(") c"));
        q.Bind(QStringLiteral("filter"), filter());
        q.Open();
        listed_ = q.Field(0).AsInteger();
    } catch (const EDatabaseError& e) {
        listed_ = 0;
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取疾病目录失败!"), e.message());
    }
    lblFooter->setText(QStringLiteral("%1 条记录").arg(listed_));
    if (Qryybdy->RecordCount() > 0) DBGdybdy->SetCurrentCell(0, 0);
}

void TFrmMZSF_GTJBDY::setEditing(bool on) {
    editable_ = on;
    tbsave->setEnabled(on);
    TBCancle->setEnabled(on);
    // Reloading is off during editing for the same reason the radio buttons ignore clicks then.
    // The edit button stays enabled, so another row can be chosen without saving first.
    ToolButton4->setEnabled(!on);
}

// Turns editing on and puts the cursor in the name column, where gridKey accepts a letter or
// space. Picks already in pending_ are kept, so editing can resume after a failed save.
void TFrmMZSF_GTJBDY::ToolButton3Click() {
    const int row = DBGdybdy->Row();
    if (row < 0 || row >= Qryybdy->RecordCount()) return;
    const QString icd = Qryybdy->DisplayText(row, QStringLiteral("ICD900")).trimmed();
    if (icd.isEmpty()) return;
    EditedIcdCode = icd;
    setEditing(true);
    DBGdybdy->SetCurrentCell(row, kMapNameColumn);
    DBGdybdy->setFocus();
}

// Opens the picker over the name cell of the current row. startText must be empty or begin with a
// lower-case letter a to z, since the key to replay is worked out from its first character.
void TFrmMZSF_GTJBDY::ShowIEdt(const QString& startText) {
    const int row = DBGdybdy->Row();
    if (row < 0 || row >= Qryybdy->RecordCount()) return;
    pickRow_ = row;
    // The old name must be read before the cell is blanked below, or leaving without a pick would
    // put back a space instead of the name.
    pickOldName_ = Qryybdy->DisplayText(row, QStringLiteral("GTJBMC"));
    EditedIcdCode = Qryybdy->DisplayText(row, QStringLiteral("ICD900")).trimmed();
    Qryybdy->SetText(row, Qryybdy->FieldIndex(QStringLiteral("GTJBMC")), QStringLiteral(" "));
    DBGdybdy->SetCurrentCell(row, kMapNameColumn);
    const QRect cell = DBGdybdy->visualRect(DBGdybdy->currentIndex());
    InpEdtJbzd->setGeometry(cell.x(), cell.y(), cell.width() + 3, std::max(cell.height(), InpEdtJbzd->sizeHint().height()));
    // Drops the choice made for an earlier row, which InpEdtJbzdExit would otherwise record for
    // this one.
    InpEdtJbzd->ForgetChoice();
    InpEdtJbzd->setText(startText);
    InpEdtJbzd->show();
    InpEdtJbzd->raise();
    InpEdtJbzd->setFocus();
    // the key that opened the picker opens its list too, with the text it starts from, once the
    // picker has the focus (a window system may give it later)
    openKey_ = startText.isEmpty() ? Qt::Key_Space : Qt::Key_A + (startText.front().unicode() - u'a');
    // If setFocus took effect at once, FocusIn already came while openKey_ was still 0 and sent
    // nothing, so the key is sent here. If focus comes later, FocusIn sends it. For example, "c"
    // gives Key_A + 2, which is Key_C.
    if (InpEdtJbzd->hasFocus()) postOpenKey();
}

void TFrmMZSF_GTJBDY::postOpenKey() {
    // Zero means no key is waiting. It is reset after posting, so the two callers together send
    // the key once per opening. Qt's event queue owns the posted event and deletes it.
    if (openKey_ == 0) return;
    QCoreApplication::postEvent(InpEdtJbzd, new QKeyEvent(QEvent::KeyRelease, openKey_, Qt::NoModifier));
    openKey_ = 0;
}

void TFrmMZSF_GTJBDY::InpEdtJbzdExit() {
    // Moving the focus to the grid can already run this through FocusOut before the key handler
    // calls it directly. The picker is hidden by then, and the second call must not touch the row
    // again.
    if (!InpEdtJbzd->isVisible()) return;
    const QStringList picked = InpEdtJbzd->SelectedValues();
    const int row = pickRow_;
    if (row >= 0 && row < Qryybdy->RecordCount()) {
        if (!picked.isEmpty()) {
            Qryybdy->SetText(row, Qryybdy->FieldIndex(QStringLiteral("GTJBMC")), picked.value(0));
            Qryybdy->SetText(row, Qryybdy->FieldIndex(QStringLiteral("GTICD9")), picked.value(1));
            // Keyed by diagnosis, so a second pick for the same row replaces the first and only
            // the latest code is saved.
            pending_.insert(EditedIcdCode, picked.value(1));
        } else {
            // nothing picked: the row shows what it held
            Qryybdy->SetText(row, Qryybdy->FieldIndex(QStringLiteral("GTJBMC")), pickOldName_);
        }
        DBGdybdy->SetCurrentCell(row, kMapNameColumn);
    }
    InpEdtJbzd->ForgetChoice();
    InpEdtJbzd->clear();
    InpEdtJbzd->hide();
    pickRow_ = -1;
    // Drops a key that was never sent, so that a later FocusIn does not replay it.
    openKey_ = 0;
}

void TFrmMZSF_GTJBDY::tbsaveClick() {
    setEditing(false);
    try {
        SaveRailwayDiseaseMappings(pending_);
        // Commits only after every update has succeeded; an error from the updates or from the
        // commit itself rolls the whole unit back.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        // the edits stay for another 修改 and 保存
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
        return;
    }
    // Emptied only after the commit, and before Refresh shows the stored mappings again.
    pending_.clear();
    Refresh();
    locate(EditedIcdCode);
}

void TFrmMZSF_GTJBDY::TBCancleClick() {
    pending_.clear();
    setEditing(false);
    Refresh();
    locate(EditedIcdCode);
}

void TFrmMZSF_GTJBDY::ToolButton8Click() { DbGridEhFilter1->AddFilter(); }

// Searches row by row from the top, fetching further batches as it runs out of loaded rows: with
// batches of 500, row 1200 lies in the third. Returns false for an empty code, one not in the list
// (as when the radio filter now excludes it) or a read error.
bool TFrmMZSF_GTJBDY::locate(const QString& icd) {
    if (icd.isEmpty()) return false;
    try {
        for (int row = 0;; ++row) {
            if (row >= Qryybdy->RecordCount()) {
                if (!Qryybdy->CanFetchMore()) return false;
                Qryybdy->FetchMore();
                // A fetch may bring no rows, and without this second check the loop would read
                // past the end.
                if (row >= Qryybdy->RecordCount()) return false;
            }
            if (Qryybdy->DisplayText(row, QStringLiteral("ICD900")).trimmed() == icd) {
                DBGdybdy->SetCurrentCell(row, std::max(0, DBGdybdy->SelectedIndex()));
                return true;
            }
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取疾病目录失败!"), e.message());
    }
    return false;
}

void TFrmMZSF_GTJBDY::moveToNextEditableColumn() {
    // only the mapped-name column is ever editable; past it the next record's first column
    const int row = DBGdybdy->Row(), col = DBGdybdy->SelectedIndex();
    // With editing on, Enter at row 5, column 0 goes to column 4 of that row, and the next Enter
    // goes to row 6, column 0. With editing off it goes straight to the next row.
    if (editable_ && col < kMapNameColumn) {
        DBGdybdy->SetCurrentCell(row, kMapNameColumn);
        return;
    }
    if (row + 1 >= Qryybdy->RecordCount() && Qryybdy->CanFetchMore()) Qryybdy->FetchMore();
    if (row + 1 < Qryybdy->RecordCount()) DBGdybdy->SetCurrentCell(row + 1, 0);
}

// Returns true when the key has been used up, so the grid does not act on it as well. Enter works
// whether or not editing is on; letters and space open the picker only in the name column during
// editing.
bool TFrmMZSF_GTJBDY::gridKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        moveToNextEditableColumn();
        return true;
    }
    if (!editable_ || DBGdybdy->SelectedIndex() != kMapNameColumn) return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        // Built from the key code, so the letter is lower case whatever Shift or Caps Lock say:
        // Key_C minus Key_A is 2, giving "c".
        ShowIEdt(QString(QChar(u'a' + (e->key() - Qt::Key_A))));
        return true;
    }
    if (e->key() == Qt::Key_Space) {
        ShowIEdt(QString());
        return true;
    }
    return false;
}

bool TFrmMZSF_GTJBDY::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGdybdy && event->type() == QEvent::KeyPress) return gridKey(static_cast<QKeyEvent*>(event));
    if (watched == InpEdtJbzd) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Leaving the picker with its choice intact lets InpEdtJbzdExit record it.
                DBGdybdy->setFocus();
                InpEdtJbzdExit();
                return true;
            }
            if (k->key() == Qt::Key_Escape || !k->text().isEmpty()) {
                // any other character drops the pick
                InpEdtJbzd->ForgetChoice();
                // The choice has to be forgotten before the focus moves, because the FocusOut this
                // causes can run InpEdtJbzdExit at once and would still record the pick.
                DBGdybdy->setFocus();
                InpEdtJbzdExit();
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn) postOpenKey();
        // Focus lost to the picker's own list is not the end of the pick, so the exit is skipped
        // for a popup reason or while that list is visible.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            !(InpEdtJbzd->Popup() && InpEdtJbzd->Popup()->isVisible()))
            InpEdtJbzdExit();
    }
    return QWidget::eventFilter(watched, event);
}

// The window is created without a parent here; closeEvent sees to its deletion.
KAVREL_REGISTER_WINDOW(TFrmMZSF_GTJBDY, [](const TWindowRequest&) { return new TFrmMZSF_GTJBDY; });
