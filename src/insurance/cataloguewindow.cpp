/*
 * Shows how drugs or charge items map to the insurance classes, in a grid that reads its rows page
 * by page. Choosing a fee class refills the insurance-class list, and Query hands both choices and
 * the drug or item button to BuildCatalogueQuery and opens the result. As only part of the rows
 * may be loaded, MoveTo, GoLast and the Tab handling in eventFilter fetch more before they move
 * past the last loaded row. The grid's filter is cleared before a new query and on closing.
 */
#include "insurance/cataloguewindow.h"

#include "insurance/cataloguequery.h"

#include "shell/windowregistry.h"

#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Creates the widgets first, then connects them, and fills the fee classes last. No query runs
// here, so the grid stays empty until the operator asks for one.
TfrmMZSF_YBSFXM::TfrmMZSF_YBSFXM(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_YBSFXM"));
    setWindowTitle(QStringLiteral("医保收费项目查询"));

    cbFBMC00 = new QComboBox(this);
    cbFBMC00->setObjectName(QStringLiteral("cbFBMC00"));
    cbYBMC00 = new QComboBox(this);
    cbYBMC00->setObjectName(QStringLiteral("cbYBMC00"));
    cbFBMC00->setMinimumWidth(150);
    cbYBMC00->setMinimumWidth(150);
    rbYP0000 = new QRadioButton(QStringLiteral("药品"), this);
    rbYP0000->setObjectName(QStringLiteral("rbYP0000"));
    rbYLXM00 = new QRadioButton(QStringLiteral("医疗项目"), this);
    rbYLXM00->setObjectName(QStringLiteral("rbYLXM00"));
    rbYP0000->setChecked(true);
    // Query looks at rbYP0000 alone, so the two buttons have to exclude each other.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(rbYP0000);
    kinds->addButton(rbYLXM00);
    btnQuery = new QPushButton(QStringLiteral("查询(&Q)"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("费别："), this));
    top->addWidget(cbFBMC00);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("医保类别："), this));
    top->addWidget(cbYBMC00);
    top->addSpacing(12);
    top->addWidget(rbYP0000);
    top->addWidget(rbYLXM00);
    top->addStretch();
    top->addWidget(btnQuery);
    top->addWidget(btnExit);

    qryYBSFXM = new TGridQuery(this);
    qryYBSFXM->setObjectName(QStringLiteral("qryYBSFXM"));
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The field names have to match result columns of BuildCatalogueQuery; a column renamed in one
    // place must be renamed in the other.
    DBGridEh1->AddColumn(QStringLiteral("XMMC00"), QStringLiteral("收费名称"), 220);
    DBGridEh1->AddColumn(QStringLiteral("FBMC00"), QStringLiteral("费别"), 90);
    DBGridEh1->AddColumn(QStringLiteral("YBMC00"), QStringLiteral("医保类别"), 110);
    DBGridEh1->AddColumn(QStringLiteral("XMJE00"), QStringLiteral("金额"), 80);
    DBGridEh1->AddColumn(QStringLiteral("ZFBL00"), QStringLiteral("自付比例"), 70);
    DBGridEh1->AddColumn(QStringLiteral("pysm00"), QStringLiteral("拼音首码"), 80);
    DBGridEh1->AddColumn(QStringLiteral("wbsm00"), QStringLiteral("五笔首码"), 80);
    DBGridEh1->SetDataSet(qryYBSFXM);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DbGridEhFilter1 = new TDbGridEhFilter(this);
    DbGridEhFilter1->setDbGridEh(DBGridEh1);

    // A button with text ignores its arrow. First and last need text because Qt's arrow types have
    // only the four plain directions.
    const auto nav = [this](const char* name, const QString& tip, Qt::ArrowType arrow, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        if (text.isEmpty())
            b->setArrowType(arrow);
        else
            b->setText(text);
        return b;
    };
    btnFirst = nav("btnFirst", QStringLiteral("第一条"), Qt::NoArrow, QStringLiteral("|◀"));
    btnPrior = nav("btnPrior", QStringLiteral("上一条"), Qt::LeftArrow, {});
    btnNext = nav("btnNext", QStringLiteral("下一条"), Qt::RightArrow, {});
    btnLast = nav("btnLast", QStringLiteral("最后一条"), Qt::NoArrow, QStringLiteral("▶|"));
    auto* navRow = new QHBoxLayout;
    for (QToolButton* b : {btnFirst, btnPrior, btnNext, btnLast}) navRow->addWidget(b);
    navRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(navRow);
    layout->addWidget(DBGridEh1, 1);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_YBSFXM::Query);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnFirst, &QToolButton::clicked, this, [this] { MoveTo(0); });
    // Row() - 1 and Row() + 1 may lie outside the rows; MoveTo brings them back into range.
    connect(btnPrior, &QToolButton::clicked, this, [this] { MoveTo(DBGridEh1->Row() - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { MoveTo(DBGridEh1->Row() + 1); });
    connect(btnLast, &QToolButton::clicked, this, &TfrmMZSF_YBSFXM::GoLast);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { DbGridEhFilter1->AddFilter(); });
    connect(cbFBMC00, &QComboBox::currentIndexChanged, this, &TfrmMZSF_YBSFXM::LoadInsuranceClasses);
    for (QWidget* w : {static_cast<QWidget*>(cbFBMC00), static_cast<QWidget*>(cbYBMC00), static_cast<QWidget*>(DBGridEh1)})
        w->installEventFilter(this);

    {
        // The first item added to an empty combo box becomes current and emits
        // currentIndexChanged, which would load insurance classes for a fee class nobody chose.
        // The signals stay blocked until the index is back at -1.
        const QSignalBlocker quiet(cbFBMC00);
        for (const TCatalogueFeeClass& f : CatalogueFeeClasses()) cbFBMC00->addItem(f.entry(), f.code);
        // None chosen at first: a query then lists every fee class.
        cbFBMC00->setCurrentIndex(-1);
    }
    // Called directly because the signal was blocked; with no fee class chosen it just leaves the
    // second list empty.
    LoadInsuranceClasses();
    resize(900, 560);
}

QString TfrmMZSF_YBSFXM::FeeClassName() const {
    if (cbFBMC00->currentIndex() < 0) return {};
    // The entry is "code  name": the name follows the two blanks.
    const QString entry = cbFBMC00->currentText();
    // The code is a plain number, so the first pair of blanks is the separator, and later pairs
    // stay part of the name. For "3  ABC" the pair is found at 1 and the name starts at 3.
    const qsizetype at = entry.indexOf(QStringLiteral("  "));
    return at < 0 ? entry.trimmed() : entry.mid(at + 2).trimmed();
}

void TfrmMZSF_YBSFXM::LoadInsuranceClasses() {
    // Cleared before the check, so names of an earlier fee class cannot remain and narrow a query
    // they do not belong to.
    cbYBMC00->clear();
    if (cbFBMC00->currentIndex() < 0) return;
    cbYBMC00->addItems(CatalogueInsuranceClasses(cbFBMC00->currentData().toLongLong()));
    // Choosing a fee class also selects its first insurance class, the one with the highest
    // YBLB00, so the next query is narrowed by both.
    cbYBMC00->setCurrentIndex(cbYBMC00->count() > 0 ? 0 : -1);
}

void TfrmMZSF_YBSFXM::Query() {
    // The filter was set on the previous result and would otherwise carry over to the new rows.
    DbGridEhFilter1->ClearFilter();
    // An empty name means no narrowing, so a box without a choice leaves that condition out of the
    // SQL.
    const TCatalogueQuery q = BuildCatalogueQuery(rbYP0000->isChecked(), FeeClassName(),
                                                  cbYBMC00->currentIndex() < 0 ? QString() : cbYBMC00->currentText());
    qryYBSFXM->SetSql(q.sql);
    qryYBSFXM->SetParams(q.binds);
    // Pages of 200 rows, continued by the key columns. The keys depend on the choices: with both
    // classes chosen, FBBH00 and YBZXLB are fixed and only SFXMID, YBBRLB and YBLB00 remain. They
    // must therefore come from the same `q` as the SQL and be set before Open.
    qryYBSFXM->SetIncremental(200, q.keys);
    qryYBSFXM->Open();
    if (!qryYBSFXM->IsEmpty()) DBGridEh1->SetCurrentCell(0, 0);
}

void TfrmMZSF_YBSFXM::MoveTo(int row) {
    // The check for an empty result also protects the clamp below, whose upper bound would be -1
    // and so less than its lower bound.
    if (!qryYBSFXM->Active() || qryYBSFXM->IsEmpty()) return;
    while (row >= qryYBSFXM->RecordCount() && qryYBSFXM->CanFetchMore()) qryYBSFXM->FetchMore();
    // With 200 rows loaded and row 199 current, "next" asks for row 200: a further page makes it
    // reachable, and without one the clamp returns to 199.
    row = std::clamp(row, 0, qryYBSFXM->RecordCount() - 1);
    // Keeps the current column; when none is selected the index may be negative, and column 0 is
    // used.
    DBGridEh1->SetCurrentCell(row, std::max(0, DBGridEh1->SelectedIndex()));
    DBGridEh1->setFocus();
}

void TfrmMZSF_YBSFXM::GoLast() {
    if (!qryYBSFXM->Active()) return;
    // RecordCount covers only the rows read so far, so all remaining pages have to be fetched
    // before the last row is known. For an empty result MoveTo receives -1 and returns at its own
    // check.
    qryYBSFXM->FetchAll();
    MoveTo(qryYBSFXM->RecordCount() - 1);
}

// Returning true consumes the key, so the watched widget does not act on it as well; keys not
// handled here go on to the base class.
bool TfrmMZSF_YBSFXM::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    if (watched == cbFBMC00 || watched == cbYBMC00) {
        auto* box = static_cast<QComboBox*>(watched);
        if (key == Qt::Key_Space) {
            box->showPopup();
            return true;
        }
        if (watched == cbFBMC00 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            cbYBMC00->setFocus();
            return true;
        }
        if (watched == cbYBMC00 && key == Qt::Key_Left) {
            cbFBMC00->setFocus();
            return true;
        }
    } else if (watched == DBGridEh1) {
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Shift+Tab normally arrives as Key_Backtab, but a Tab carrying the Shift modifier is
            // accepted as backwards too.
            const bool back = key == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            // From the last column of the last row read, the next page first.
            if (!back && DBGridEh1->Row() + 1 >= qryYBSFXM->RecordCount() && qryYBSFXM->CanFetchMore())
                qryYBSFXM->FetchMore();
            int moved = key;
            MoveGridCell(this, DBGridEh1, moved, back ? Qt::ShiftModifier : Qt::NoModifier);
            // Consumed even when the cell cannot move further, because Qt would otherwise use Tab
            // to take the focus out of the grid.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The MDI frame is released with deleteLater because it is the parent of this window, and deleting
// it at once would destroy the window inside its own close handler.
void TfrmMZSF_YBSFXM::closeEvent(QCloseEvent* event) {
    DbGridEhFilter1->ClearFilter();
    event->accept();
    // Closed from its own button, the window takes its frame in the main window with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->deleteLater();
}

// The factory ignores the request, so the window opens the same way each time: drugs selected, no
// fee class chosen and no rows.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YBSFXM, [](const TWindowRequest&) { return new TfrmMZSF_YBSFXM; });
