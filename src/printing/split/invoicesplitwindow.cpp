/*
 * Shows one loaded invoice as a read-only tab and up to ten editable new invoices beside it, then
 * registers and prints them or shows a preview. The amounts, totals and checks live in the split
 * member: showModel and showTotals write it to the fields, amountEdited stores each typed amount
 * at once, and readPageFields fetches the typed dates before they are overwritten. A caller sets
 * the reprint flag, loads the invoice, then puts in the serials, and the first showing applies the
 * window mode. SaveAndPrint validates, registers, commits and only then prints, whereas a preview
 * leaves nothing registered.
 */
#include "printing/split/invoicesplitwindow.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/invoicedispatch.h"
#include "printing/reissuedinvoice.h"
#include "printing/templateprint.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The component name of a field on page `page` from its page-0 name.
QString FieldName(int page, const QString& base) {
    // Page 0 keeps the plain name and later pages get a two-digit suffix: edJE05 on page 3 is
    // edJE05_03. The two serial fields drop their final 0 instead, so edFPXH0 is edFPXH on page 1
    // and edFPXH_02 on page 2. buildPage and the lookups in edit and label both go through here,
    // so they agree on the names.
    if (page == 0) return base;
    if (base == u"edFPXH0" || base == u"edTFPXH0") {
        const QString stem = base.left(base.size() - 1);
        return page == 1 ? stem : stem + QStringLiteral("_%1").arg(page, 2, 10, QLatin1Char('0'));
    }
    return base + QStringLiteral("_%1").arg(page, 2, 10, QLatin1Char('0'));
}

QString CellName(int cell) { return QStringLiteral("edJE%1").arg(cell, 2, 10, QLatin1Char('0')); }

// Column and row count from 0 within the item grid. buildPage doubles the column, for caption and
// amount side by side, and adds one row for the heading: {16, 1, 1} puts its caption at row 2,
// column 2 and its amount at column 3. The table must hold each cell from 1 to 18 once, because
// showModel and amountLeft look up all 18 fields and use them without a null check.
struct CellPlace {
    int cell, column, row;
    const char* caption;  // empty: a caption label of its own
};
// The receipt's three columns of item and amount.
const CellPlace kCells[] = {
    {1, 0, 0, "西    药"}, {2, 0, 1, "中 成 药"}, {3, 0, 2, "中 草 药"}, {13, 0, 3, ""}, {15, 0, 4, ""},
    {4, 1, 0, "诊 察 费"}, {16, 1, 1, "床 位 费"}, {6, 1, 2, "检 查 费"}, {7, 1, 3, "其中 CT"}, {8, 1, 4, "     MRI"},
    {10, 1, 5, "化 验 费"}, {5, 2, 0, "治 疗 费"}, {17, 2, 1, "其中 输血费"}, {18, 2, 2, "     输氧费"},
    {9, 2, 3, "手 术 费"}, {11, 2, 4, "其 它 费"}, {12, 2, 5, "特需服务"}, {14, 2, 6, ""},
};

}  // namespace

// The signals are connected last, so setting the count and adding the tabs during construction
// runs none of the handlers, which need all the pages to exist.
TfrmMZSF_FP0000_CF0000::TfrmMZSF_FP0000_CF0000(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_FP0000_CF0000"));
    setWindowTitle(QStringLiteral("门诊票据信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(644, 504);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("票据张数:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edFPZS00 = new QSpinBox(this);
    edFPZS00->setObjectName(QStringLiteral("edFPZS00"));
    edFPZS00->setRange(1, 10);
    edFPZS00->setValue(1);
    // The filter lets Return in the count box move on to the print button.
    edFPZS00->installEventFilter(this);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog an auto-default button is pressed by Return from another field; without
        // this, Return in an amount cell could start a print.
        b->setAutoDefault(false);
        return b;
    };
    BtnPrint = button("BtnPrint", QStringLiteral("打印(&P)"));
    btnAdd = button("btnAdd", QStringLiteral("增加(&A)"));
    btnDec = button("btnDec", QStringLiteral("减少(&D)"));
    BtnExit = button("BtnExit", QStringLiteral("退出(&X)"));
    btnPreview = button("btnPreview", QStringLiteral("预览(&V)"));
    top->addWidget(Label1);
    top->addWidget(edFPZS00);
    for (QPushButton* b : {BtnPrint, btnAdd, btnDec, BtnExit, btnPreview}) top->addWidget(b);
    top->addStretch();
    root->addLayout(top);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(true);
    for (int page = 0; page < kSplitPageCount; ++page) {
        QWidget* w = buildPage(page);
        // The digit or letter after & is the tab's shortcut. Page 10 takes A, since a shortcut is
        // one character and &10 would clash with page 1.
        const QString caption = page == 0    ? QStringLiteral("原发票 ")
                                : page == 10 ? QStringLiteral("新发票&A ")
                                             : QStringLiteral("新发票&%1 ").arg(page);
        PageControl->addTab(w, caption);
    }
    root->addWidget(PageControl, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    statusText = new QLabel(StatusBar1);
    statusText->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(statusText, 1);
    root->addWidget(StatusBar1);

    connect(BtnExit, &QPushButton::clicked, this, &QDialog::close);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000::BtnAddClick);
    connect(btnDec, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000::btnDecClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000::BtnPrintClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000::btnPreviewClick);
    // Count changes reach SetCount through this signal; the add and reduce buttons merely alter
    // the box's value.
    connect(edFPZS00, &QSpinBox::valueChanged, this, [this](int n) { SetCount(n); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
}

QWidget* TfrmMZSF_FP0000_CF0000::buildPage(int page) {
    auto* w = new QWidget;
    w->setObjectName(page == 0 ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet%1").arg(page + 1));
    auto* g = new QGridLayout(w);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    // On a new page the date and the 18 amounts can be edited; on page 0 they are read-only. The
    // number, serial and memo fields are read-only on both.
    const bool fresh = page > 0;
    auto lineEdit = [&](const QString& base, bool editable) {
        auto* e = new QLineEdit(w);
        e->setObjectName(FieldName(page, base));
        e->setReadOnly(!editable);
        return e;
    };
    auto valueLabel = [&](const QString& base) {
        auto* l = new QLabel(w);
        l->setObjectName(FieldName(page, base));
        return l;
    };
    auto caption = [&](const QString& text) { return new QLabel(text, w); };
    auto* title = caption(QStringLiteral("广东省医疗机构门诊收费专用收据"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    title->setFont(f);
    g->addWidget(title, 0, 0, 1, 8);
    g->addWidget(caption(QStringLiteral("发票号:")), 1, 0);
    g->addWidget(lineEdit(QStringLiteral("edFPH0"), false), 1, 1);
    g->addWidget(caption(QStringLiteral("日期:")), 1, 2);
    g->addWidget(lineEdit(QStringLiteral("edFPRQ"), fresh), 1, 3);
    g->addWidget(caption(QStringLiteral("NO.")), 1, 4);
    g->addWidget(lineEdit(QStringLiteral("edFPXH0"), false), 1, 5);
    g->addWidget(lineEdit(QStringLiteral("edTFPXH0"), false), 1, 6, 1, 2);
    g->addWidget(caption(QStringLiteral("姓    名:")), 2, 0);
    g->addWidget(valueLabel(QStringLiteral("lbXM00")), 2, 1, 1, 3);
    QLabel* ratioLabel = caption(QStringLiteral("自付比例:"));
    // Only page 0's label is named, because showModel looks up Label10 to replace its text with
    // the split's ratio label.
    if (page == 0) ratioLabel->setObjectName(QStringLiteral("Label10"));
    g->addWidget(ratioLabel, 2, 4);
    g->addWidget(valueLabel(QStringLiteral("lbZFBL")), 2, 5, 1, 3);
    // the item grid: three columns of caption and amount
    auto* grid = new QFrame(w);
    grid->setFrameShape(QFrame::Box);
    auto* gg = new QGridLayout(grid);
    gg->setVerticalSpacing(1);
    for (int c = 0; c < 3; ++c) {
        gg->addWidget(new QLabel(QStringLiteral("项    目"), grid), 0, c * 2);
        gg->addWidget(new QLabel(QStringLiteral("金    额"), grid), 0, c * 2 + 1);
    }
    // Up to 12 digits and at most two decimals, so 12.5 and .5 can be typed but 1.234 cannot. One
    // validator, owned by the page, serves its 18 cells.
    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,2})?")), w);
    for (const CellPlace& p : kCells) {
        QLabel* cap = nullptr;
        if (*p.caption) {
            cap = new QLabel(QString::fromUtf8(p.caption), grid);
        } else {
            // A named label gets its text from showModel. On pages 2 to 10 the label of cell 13
            // stays unnamed and blank, so label() returns null for it there.
            cap = new QLabel(grid);
            // 13 has its caption on pages 0 and 1 only; 14 and 15 on every page
            if (p.cell != 13 || page <= 1)
                cap->setObjectName(FieldName(page, QStringLiteral("lbXM%1").arg(p.cell)));
        }
        gg->addWidget(cap, p.row + 1, p.column * 2);
        auto* e = new QLineEdit(grid);
        e->setObjectName(FieldName(page, CellName(p.cell)));
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(90);
        e->setReadOnly(!fresh);
        if (fresh) {
            e->setValidator(validator);
            e->installEventFilter(this);
            const int cell = p.cell;
            // textEdited fires for the user's input and not for setText, so the writes of
            // showModel and amountLeft do not come back as edits.
            connect(e, &QLineEdit::textEdited, this, [this, page, cell](const QString& t) { amountEdited(page, cell, t); });
        }
        gg->addWidget(e, p.row + 1, p.column * 2 + 1);
    }
    g->addWidget(grid, 4, 0, 1, 8);
    g->addWidget(caption(QStringLiteral("合计大写:")), 5, 0);
    g->addWidget(valueLabel(QStringLiteral("lbDXJE")), 5, 1, 1, 4);
    g->addWidget(caption(QStringLiteral("￥")), 5, 5);
    g->addWidget(valueLabel(QStringLiteral("lbzhjje")), 5, 6, 1, 2);
    g->addWidget(caption(QStringLiteral("医保/公医记账金额:")), 6, 0, 1, 2);
    g->addWidget(valueLabel(QStringLiteral("lbjzje")), 6, 2);
    g->addWidget(caption(QStringLiteral("个人缴费金额:")), 6, 3, 1, 2);
    g->addWidget(valueLabel(QStringLiteral("lbHJJE")), 6, 5);
    // Pages 2 to 10 have no such label, so showModel tests it for null.
    if (page <= 1) g->addWidget(valueLabel(QStringLiteral("lbyhkje")), 6, 6, 1, 2);
    g->addWidget(caption(QStringLiteral("收费单位章:")), 7, 0);
    g->addWidget(caption(QStringLiteral("审核员:")), 7, 2);
    g->addWidget(valueLabel(QStringLiteral("lbGFZH")), 7, 3);
    g->addWidget(caption(QStringLiteral("收费员:")), 7, 4);
    g->addWidget(valueLabel(QStringLiteral("lbSFY0")), 7, 5);
    g->addWidget(caption(QStringLiteral("广东省财政厅监制")), 7, 6, 1, 2);
    QLineEdit* memo = lineEdit(QStringLiteral("edMemo"), false);
    memo->setEnabled(!fresh);
    g->addWidget(memo, 8, 0, 1, 8);
    g->setRowStretch(9, 1);
    return w;
}

// Searches the whole window by object name, so a name must occur once among its line edits. The
// result is null when the page has no such field.
QLineEdit* TfrmMZSF_FP0000_CF0000::edit(int page, const QString& baseName) const {
    return findChild<QLineEdit*>(FieldName(page, baseName));
}

QLabel* TfrmMZSF_FP0000_CF0000::label(int page, const QString& baseName) const {
    return findChild<QLabel*>(FieldName(page, baseName));
}

// The reprint flag is copied into the split here, so it has to be set on the window before this
// call; a later change does not reach the split.
void TfrmMZSF_FP0000_CF0000::LoadOriginalInvoice(qint64 settlementNo) {
    split.ReprintFlag = ReprintFlag;
    split.LoadOriginalInvoice(settlementNo);
    showModel();
}

// Kept apart from showModel so that typing an amount refreshes the totals without rewriting the
// cells, which would disturb the text and cursor of the one being edited.
void TfrmMZSF_FP0000_CF0000::showTotals() {
    for (int page = 0; page < kSplitPageCount; ++page) {
        const TSplitPage& p = split.pages[page];
        label(page, QStringLiteral("lbDXJE"))->setText(p.capitals);
        label(page, QStringLiteral("lbzhjje"))->setText(p.total);
        label(page, QStringLiteral("lbHJJE"))->setText(p.selfPay);
        label(page, QStringLiteral("lbjzje"))->setText(p.booked);
    }
    StatusBar1->setVisible(split.StatusVisible());
    statusText->setText(split.StatusVisible() ? split.StatusText() : QString());
}

// Overwrites each field from the split. Whatever was typed and is not yet stored there is lost, so
// SetCount and SaveAndPrint call readPageFields first.
void TfrmMZSF_FP0000_CF0000::showModel() {
    for (int page = 0; page < kSplitPageCount; ++page) {
        const TSplitPage& p = split.pages[page];
        edit(page, QStringLiteral("edFPH0"))->setText(p.number);
        edit(page, QStringLiteral("edFPRQ"))->setText(p.date);
        edit(page, QStringLiteral("edFPXH0"))->setText(p.serial);
        edit(page, QStringLiteral("edTFPXH0"))->setText(p.refundNote);
        label(page, QStringLiteral("lbXM00"))->setText(p.nameLine);
        label(page, QStringLiteral("lbZFBL"))->setText(p.ratioText);
        label(page, QStringLiteral("lbGFZH"))->setText(p.publicNo);
        label(page, QStringLiteral("lbSFY0"))->setText(p.cashier);
        edit(page, QStringLiteral("edMemo"))->setText(p.memo);
        if (QLabel* l = label(page, QStringLiteral("lbyhkje"))) l->setText(p.bankCard);
        if (QLabel* l = label(page, QStringLiteral("lbXM13"))) l->setText(p.caption13);
        label(page, QStringLiteral("lbXM14"))->setText(p.caption14);
        label(page, QStringLiteral("lbXM15"))->setText(p.caption15);
        for (int cell = 1; cell <= kSplitCells; ++cell)
            edit(page, CellName(cell))->setText(TInvoiceSplit::CellText(p.amounts[cell - 1]));
        PageControl->setTabVisible(page, p.visible);
    }
    findChild<QLabel*>(QStringLiteral("Label10"))->setText(split.RatioLabel);
    showTotals();
}

// What the cashier may have typed that the rules read: the dates of the new pages.
void TfrmMZSF_FP0000_CF0000::readPageFields() {
    // Page 0 is left out because its date cannot be edited. Amounts need no reading here, as
    // amountEdited has already stored them.
    for (int page = 1; page < kSplitPageCount; ++page)
        split.pages[page].date = edit(page, QStringLiteral("edFPRQ"))->text();
}

void TfrmMZSF_FP0000_CF0000::amountEdited(int page, int cell, const QString& text) {
    // the rule holds for every change, typed or pasted: a text that is no amount never stands
    QLineEdit* e = edit(page, CellName(cell));
    // A refused text is replaced by the amount last stored, so the field and the split stay in
    // step and the totals need no update.
    if (!TInvoiceSplit::AmountTextAllowed(text)) {
        e->setText(TInvoiceSplit::CellText(split.pages[page].amounts[cell - 1]));
        return;
    }
    // The amount is stored while the text stays as typed: 12.5 counts as 12.50 at once, but the
    // field is rewritten only by amountLeft. An emptied cell becomes nullopt, not zero, so it
    // stays blank.
    split.pages[page].amounts[cell - 1] =
        text.trimmed().isEmpty() ? std::nullopt : std::optional<Money>(Money::parse(text.trimmed()));
    split.Recompute();
    showTotals();
}

void TfrmMZSF_FP0000_CF0000::amountLeft() {
    // blank cells stay blank; every other one is written as its amount with two decimals
    for (int page = 1; page < kSplitPageCount; ++page)
        for (int cell = 1; cell <= kSplitCells; ++cell) {
            QLineEdit* e = edit(page, CellName(cell));
            const QString t = TInvoiceSplit::CellText(split.pages[page].amounts[cell - 1]);
            // Only differing texts are written, for instance 12.5 becoming 12.50. The pass covers
            // the cells of all new pages, and setText on an unchanged one would move its cursor
            // for nothing.
            if (e->text() != t) e->setText(t);
        }
}

void TfrmMZSF_FP0000_CF0000::FormShow() {
    // The split decides first, since the visibility set below is read from its flags and pages.
    split.FormShow();
    const bool offered = split.splitOffered;
    Label1->setVisible(offered);
    edFPZS00->setVisible(offered);
    btnAdd->setVisible(offered);
    btnDec->setVisible(offered);
    edFPZS00->setReadOnly(!offered);
    BtnPrint->setVisible(!split.printHidden);
    {
        // Without the block, putting the box back to 1 would emit valueChanged and run SetCount
        // while the window is still being set up.
        const QSignalBlocker block(edFPZS00);
        edFPZS00->setValue(1);
    }
    for (int page = 0; page < kSplitPageCount; ++page) PageControl->setTabVisible(page, split.pages[page].visible);
}

void TfrmMZSF_FP0000_CF0000::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Once per window: a later show event would otherwise put the count box back to 1 while the
    // split still held more pages.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMZSF_FP0000_CF0000::closeEvent(QCloseEvent* e) {
    // putOut chooses the check-up template by this flag, so SaveAndPrint calls close() only after
    // the last page is put out.
    CheckupInvoiceFlag = QStringLiteral("N");
    QDialog::closeEvent(e);
}

bool TfrmMZSF_FP0000_CF0000::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFPZS00 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return moves the focus only if the print button can be used, and the key is then
        // consumed. In view-only mode the button is hidden and the box handles the key itself.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && BtnPrint->isEnabled() && BtnPrint->isVisible()) {
            BtnPrint->setFocus();
            return true;
        }
    }
    // Besides the count box only the amount cells of the new pages are watched, so this is a cell
    // losing focus. The event is still passed on.
    if (watched != edFPZS00 && event->type() == QEvent::FocusOut) amountLeft();
    return QDialog::eventFilter(watched, event);
}

void TfrmMZSF_FP0000_CF0000::SetCount(int n) {
    // Dates typed so far go into the split first, because showModel below writes them back to the
    // fields.
    readPageFields();
    const QString refused = split.SetCount(n, LoginSession.OperatorName);
    if (!refused.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), refused, IconQuestion);
        return;
    }
    showModel();
    PageControlChange();
}

void TfrmMZSF_FP0000_CF0000::BtnAddClick() {
    // The box's range would stop at 10 without a word; this check gives the message instead.
    if (edFPZS00->value() >= 10) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统设置一张收费票据最多的张数为10张！"), IconQuestion);
        return;
    }
    // The new value emits valueChanged, which runs SetCount and rebuilds the pages.
    edFPZS00->setValue(edFPZS00->value() + 1);
}

void TfrmMZSF_FP0000_CF0000::btnDecClick() {
    if (edFPZS00->value() != 1) edFPZS00->setValue(edFPZS00->value() - 1);
}

void TfrmMZSF_FP0000_CF0000::PageControlChange() {
    const int page = PageControl->currentIndex();
    // Page 0 is skipped because its date is read-only, and an index of -1, no current tab, is
    // skipped too.
    if (page >= 1 && page < kSplitPageCount) edit(page, QStringLiteral("edFPRQ"))->setFocus();
}

void TfrmMZSF_FP0000_CF0000::BtnPrintClick() { SaveAndPrint(false); }
void TfrmMZSF_FP0000_CF0000::btnPreviewClick() { SaveAndPrint(true); }

void TfrmMZSF_FP0000_CF0000::putOut(int page, const QString& serial, qint64 invoiceId, bool preview) {
    // The page's contents travel in the shared print fields, so they are copied before a print or
    // preview call; those calls themselves receive just the serial, number or id.
    split.CopyPageToPrintFields(page, serial);
    const qint64 number = split.pages[page].number.trimmed().toLongLong();
    // The check-up flag is tested before preview, so such an invoice goes to its template in both
    // cases, found by invoice id. That is why SaveAndPrint registers it even for a preview.
    if (CheckupInvoiceFlag == u"Y") {
        PrintCheckupUnitInvoiceTemplate(QString::number(invoiceId));
    } else if (!preview) {
        ShowCaptionedBox(QStringLiteral("发票打印提示"), QStringLiteral("请确认在打印机中已放好发票！继续吗？"), IconQuestion);
        PrintInvoicesOfSettlement(serial, QString(), number);
    } else {
        PreviewReissuedInvoice(serial, QString(), number);
    }
}

void TfrmMZSF_FP0000_CF0000::SaveAndPrint(bool preview) {
    // a second press while a run is under way does nothing
    if (running_) return;
    running_ = true;
    // Only the print button is disabled; a press of the preview button during a run is stopped by
    // running_ alone.
    BtnPrint->setEnabled(false);
    // The guard covers the early returns and exceptions alike, so a failed run leaves the window
    // ready for another try.
    const auto done = qScopeGuard([this] {
        running_ = false;
        BtnPrint->setEnabled(true);
    });
    readPageFields();
    amountLeft();
    const QString refused = split.ValidateSplit();
    // Shown before the refusal is handled, because ValidateSplit may have turned blank totals into
    // 0 and the user should see them either way.
    showModel();
    if (!refused.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), refused, IconQuestion);
        return;
    }
    const QList<int> pagesToRegister = split.PagesToRegister();
    if (preview) {
        // Tabs were added in page order and hidden ones keep their index, so the tab index is the
        // page number.
        const int page = PageControl->currentIndex();
        if (page < 0 || page >= kSplitPageCount) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统传入的参数错误，系统无法打印收费票据信息！"), IconQuestion);
            return;
        }
        // The serial to print is handed over on page 1, so a preview of the original invoice uses
        // that one as well.
        const QString serial = split.pages[page == 0 ? 1 : page].serial;
        // The position in this list is also the position in the returned ids and serials: with
        // pages 1, 2, 3 to register, page 2 gives 1. It is -1 for a page that is not registered,
        // such as the original of a split.
        const int at = pagesToRegister.indexOf(page);
        if (CheckupInvoiceFlag != u"Y" || at < 0) {
            // a preview registers nothing
            putOut(page, serial, CurrentInvoiceId, true);
            return;
        }
        // the unit's template reads the new invoice: registered for the preview and taken back
        const bool wroteBefore = dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient();
        // wroteBefore is read ahead of this query and the savepoint, so it tells how the caller
        // left the transaction. The query is closed again before the savepoint is set.
        DbQuery probe(&dm().DBHis);
        probe.SetSql(QStringLiteral("select 1"));
        probe.Open();
        probe.Close();
        // Set after whatever the caller's unit has already written, so rolling back to it takes
        // away the preview's registration and keeps the earlier work.
        dm().DBHis.setSavepoint(QStringLiteral("split_preview"));
        // Declared before Register, so it also runs when registration fails or throws.
        const auto back = qScopeGuard([wroteBefore] {
            dm().DBHis.rollbackToSavepoint(QStringLiteral("split_preview"));
            // nothing of the preview stays; a unit that held nothing else ends here
            if (!wroteBefore) RollBackQuietly();
        });
        const TSplitRegistration reg = split.Register(pagesToRegister, LoginSession.OperatorId, LoginSession.OperatorName);
        if (!reg.ok) {
            ShowDetailMessage(QStringLiteral("操作失败"), reg.message, reg.detail);
            return;
        }
        // The template is put out while the new rows still exist; the guard removes them on
        // return. CurrentInvoiceId is left alone, since these ids do not last.
        putOut(page, reg.serials.value(at), reg.ids.value(at), true);
        return;
    }
    TSplitRegistration reg;
    // With nothing to register, no call, commit or change of CurrentInvoiceId takes place, and the
    // loaded invoice is printed.
    if (!pagesToRegister.isEmpty()) {
        try {
            reg = split.Register(pagesToRegister, LoginSession.OperatorId, LoginSession.OperatorName);
        } catch (const EDatabaseError& e) {
            // all pages or none: the window stays for another try
            RollBackQuietly();
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("发票登记失败,发票未打印!"), e.message());
            return;
        }
        // A refusal arrives as a result rather than an exception, but it needs the same rollback
        // and also leaves the window open.
        if (!reg.ok) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), reg.message, reg.detail);
            return;
        }
        // Committed before printing, so no paper goes out for invoices that could still be rolled
        // back, and a printer failure does not undo the registration.
        ExecSql(QStringLiteral("Commit"));
        // After a split the last new invoice becomes the one in hand: ids 501, 502, 503 leave 503.
        CurrentInvoiceId = reg.ids.last();
    }
    if (pagesToRegister.isEmpty()) {
        // Page 0's amounts are printed with page 1's serial, which ShowInvoiceSplitWindow has
        // already marked for a reprint.
        putOut(0, split.pages[1].serial, CurrentInvoiceId, false);
    } else {
        // The serials returned by the registration replace the one that was marked on opening, so
        // the reprint mark is put in front again here.
        const QString mark = ReprintFlag == u"Y" ? QStringLiteral("[补打]") : QString();
        // The index runs over pages, serials and ids together: the entry at 0 of each belongs to
        // the first registered page.
        for (int i = 0; i < pagesToRegister.size(); ++i) {
            // the printed number is the one the server gave
            try {
                putOut(pagesToRegister[i], mark + reg.serials[i], reg.ids[i], false);
            } catch (const EDatabaseError&) {
                // A database error ends the run and goes up to the caller. Another std::exception
                // costs only its own page: if page 2 of 3 fails, the warning appears and page 3 is
                // still printed.
                throw;
            } catch (const std::exception& e) {
                ShowWarningBox(QStringLiteral("发票已登记,未能打印:") + QString::fromUtf8(e.what()));
            }
        }
    }
    close();
}

void ShowInvoiceSplitWindow(qint64 settlementNo, const QString& pageOneSerial, const QString& pageZeroSerial,
                            bool reprint, bool askZeroTotal) {
    auto* w = new TfrmMZSF_FP0000_CF0000;
    // Set before loading, because LoadOriginalInvoice copies the flag into the split.
    if (reprint) w->ReprintFlag = QStringLiteral("Y");
    w->LoadOriginalInvoice(static_cast<qint64>(settlementNo));
    // Put in after loading, which fills page 1 itself. The field is set separately because
    // showModel has already run.
    w->split.pages[1].serial = (reprint ? QStringLiteral("[补打]") : QString()) + pageOneSerial;
    w->edit(1, QStringLiteral("edFPXH0"))->setText(w->split.pages[1].serial);
    // A null string means that no serial was given and keeps the loaded one; an empty but non-null
    // string does replace it.
    if (!pageZeroSerial.isNull()) {
        w->split.pages[0].serial = pageZeroSerial;
        w->edit(0, QStringLiteral("edFPXH0"))->setText(pageZeroSerial);
    }
    // The question comes last in the condition, so it is asked only for a zero, fully self-paid
    // invoice. Yes means do not print, and the window is discarded without being shown.
    if (askZeroTotal && Money::parse(w->split.pages[0].selfPay).isZero() && w->split.SelfPayRatio == Quantity::of(1) &&
        AskYesNo(QStringLiteral("发票的合计金额为零,是否不打印该发票吗?"), QStringLiteral("提示"))) {
        delete w;
        return;
    }
    RunModalAndDelete(w);
}

// The card-issue window hands over its caller mode, the invoice, the settlement and the serials.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FP0000_CF0000, [](const TWindowRequest& r) {
    SplitWindowMode = r.arg(QStringLiteral("CallerMode"), QStringLiteral("1"));
    // Must precede LoadOriginalInvoice, which loads the invoice named by this global.
    CurrentInvoiceId = r.arg(QStringLiteral("InvoiceId")).toLongLong();
    auto* w = new TfrmMZSF_FP0000_CF0000(r.owner);
    w->ReprintFlag = r.arg(QStringLiteral("ReprintFlag"));
    w->LoadOriginalInvoice(r.arg(QStringLiteral("SettlementNo")).toLongLong());
    // Taken as passed: unlike ShowInvoiceSplitWindow, this path adds no reprint mark.
    w->split.pages[1].serial = r.arg(QStringLiteral("edFPXH"));
    w->edit(1, QStringLiteral("edFPXH0"))->setText(w->split.pages[1].serial);
    const QString zero = r.arg(QStringLiteral("edFPXH0"));
    // Here an empty argument counts as not given and leaves page 0's serial as loaded.
    if (!zero.isEmpty()) {
        w->split.pages[0].serial = zero;
        w->edit(0, QStringLiteral("edFPXH0"))->setText(zero);
    }
    // Returned loaded but not yet shown; the mode set above takes effect at the first show event,
    // through FormShow.
    return w;
});
