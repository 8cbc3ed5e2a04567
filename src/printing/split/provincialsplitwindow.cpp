/*
 * Shows the split as six tabs of read-only boxes, one tab per model page, and hands the buttons to
 * the model. The first show event runs FormShow, which has the model load its pages; showModel
 * then copies them into the boxes. Data flows back only through the date pickers and the chosen
 * tab. Boxes are found by object name, so the names given in buildPage and those used in showModel
 * must agree. Two flags guard re-entry: showing_ while the boxes are filled, running_ during a
 * print or preview.
 */
#include "printing/split/provincialsplitwindow.h"

#include "foundation/ui/messages.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The controls without a page suffix on page 0; on the new pages they end in "_0k".
bool Unsuffixed(const QString& base) {
    return base == u"edJE13" || base == u"edJE14" || base == u"edJE15" || base == u"lbXM14";
}

// On page 2 "edxm" becomes "edxm02" and "edJE13" becomes "edJE13_02"; on page 0 they are "edxm00"
// and plain "edJE13".
QString ControlName(int page, const QString& base) {
    if (Unsuffixed(base)) return page == 0 ? base : base + QStringLiteral("_0%1").arg(page);
    return base + QStringLiteral("0%1").arg(page);
}

struct AmountBox {
    const char* base;
    int field;
};
// Ties each amount box to its slot in TProvincialPage::amounts. The base names must be ones
// buildPage creates, since showModel uses the box it finds without testing for null. The box
// edJE14 is not here because it shows the ready text selfPaySum.
const AmountBox kAmountBoxes[] = {{"edyyf", PaMedicine}, {"edzcf", PaExamination}, {"edzlf", PaTreatment},
                                  {"edqtf", PaOther},    {"edgyjz", PaBooked},      {"edgrjf", PaPersonal},
                                  {"edxxje", PaTotal},   {"edJE13", PaDrugs},       {"edJE15", PaItems}};

}  // namespace

TfrmMZSF_FP0000_CF0000_New::TfrmMZSF_FP0000_CF0000_New(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_FP0000_CF0000_New"));
    setWindowTitle(QStringLiteral("广州门诊票据信息"));
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so the exit button serves for closing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    for (int k = 0; k < kProvincialPages; ++k)
        PageControl->addTab(buildPage(k), k == 0 ? QStringLiteral("原发票 ") : QStringLiteral("新发票&%1 ").arg(k));
    root->addWidget(PageControl);
    auto* bar = new QHBoxLayout;
    lbFPZS00 = new QLabel(QStringLiteral("票据张数:"), this);
    lbFPZS00->setObjectName(QStringLiteral("lbFPZS00"));
    edFPZS00 = new QSpinBox(this);
    edFPZS00->setObjectName(QStringLiteral("edFPZS00"));
    edFPZS00->setRange(0, kProvincialMaxCount);
    edFPZS00->setReadOnly(true);
    // The box only displays the count; changes go through the add and reduce buttons, where the
    // model can refuse them.
    edFPZS00->setEnabled(false);
    edFPZS00->installEventFilter(this);
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, Enter would otherwise press an auto-default button, which could start a
        // print.
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button(QStringLiteral("增加(&A)"), "btnAdd");
    btnDec = button(QStringLiteral("减少(&D)"), "btnDec");
    BtnPrint = button(QStringLiteral("打印(&P)"), "BtnPrint");
    btnPreview = button(QStringLiteral("预览(&V)"), "btnPreview");
    BtnExit = button(QStringLiteral("退出(&X)"), "BtnExit");
    for (QWidget* w : {static_cast<QWidget*>(lbFPZS00), static_cast<QWidget*>(edFPZS00), static_cast<QWidget*>(btnAdd),
                       static_cast<QWidget*>(btnDec)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(BtnPrint);
    bar->addWidget(btnPreview);
    bar->addWidget(BtnExit);
    root->addLayout(bar);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000_New::btnAddClick);
    connect(btnDec, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000_New::btnDecClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000_New::BtnPrintClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmMZSF_FP0000_CF0000_New::btnPreviewClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    // Connected after the tabs are added: adding the first one already emits currentChanged, which
    // would reach pageChanged before the model has loaded anything.
    connect(PageControl, &QTabWidget::currentChanged, this, &TfrmMZSF_FP0000_CF0000_New::pageChanged);
}

// Every page gets the same set of controls, told apart only by the page number in their names. A
// box removed or renamed here has to be changed in showModel too.
QWidget* TfrmMZSF_FP0000_CF0000_New::buildPage(int k) {
    auto* page = new QWidget(PageControl);
    page->setObjectName(QStringLiteral("TabSheet0%1").arg(k));
    auto* g = new QGridLayout(page);
    auto label = [&](const QString& text, int row, int col) { g->addWidget(new QLabel(text, page), row, col); };
    auto box = [&](const QString& base, int row, int col, int span = 1) {
        auto* e = new QLineEdit(page);
        e->setObjectName(ControlName(k, base));
        e->setReadOnly(true);
        g->addWidget(e, row, col, 1, span);
        return e;
    };
    auto* title = new QLabel(QStringLiteral("广东省医疗机构门诊收费专用收据"), page);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    title->setFont(f);
    g->addWidget(title, 0, 0, 1, 6, Qt::AlignCenter);
    auto* unit = box(QStringLiteral("edDW"), 1, 1, 2);
    unit->setText(QStringLiteral("Quellmoor"));
    label(QStringLiteral("发票号:"), 1, 3);
    box(QStringLiteral("edFPH"), 1, 4);
    box(QStringLiteral("edFPXH"), 1, 5)->setEnabled(k != 0);
    label(QStringLiteral("日期:"), 2, 3);
    QLineEdit* dateText = box(QStringLiteral("edFPRQ"), 2, 4);
    if (k > 0) {
        // On the new pages the picker takes this grid cell. The text box stays, hidden, so that
        // showModel can fill the same name on every page.
        dateText->setVisible(false);
        auto* picker = new QDateEdit(page);
        picker->setObjectName(QStringLiteral("DtFPRQ0%1").arg(k));
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        g->addWidget(picker, 2, 4);
        connect(picker, &QDateEdit::dateChanged, this, [this, k](const QDate& d) {
            // Dates set by showModel are ignored here; only the user's choice goes into the model,
            // as yyyyMMdd. It changes this page alone, and a later count change with the count
            // controls on overwrites it if page 0 has a date.
            if (showing_) return;
            model.pages[k].date = d.toString(QStringLiteral("yyyyMMdd"));
            edit(k, QStringLiteral("edFPRQ"))->setText(model.pages[k].date);
        });
    }
    label(QStringLiteral("姓 名"), 3, 0);
    box(QStringLiteral("edxm"), 3, 1, 5);
    label(QStringLiteral("医药费"), 4, 0);
    box(QStringLiteral("edyyf"), 4, 1);
    label(QStringLiteral("诊查费"), 4, 2);
    box(QStringLiteral("edzcf"), 4, 3);
    label(QStringLiteral("治疗费"), 5, 0);
    box(QStringLiteral("edzlf"), 5, 1);
    label(QStringLiteral("其 他"), 5, 2);
    box(QStringLiteral("edqtf"), 5, 3);
    label(QStringLiteral("医保/公医记账"), 6, 0);
    box(QStringLiteral("edgyjz"), 6, 1);
    label(QStringLiteral("个人缴费"), 6, 2);
    box(QStringLiteral("edgrjf"), 6, 3);
    label(QStringLiteral("结算方式"), 7, 0);
    box(QStringLiteral("edjsfs"), 7, 1);
    label(QStringLiteral("自付比例"), 7, 2);
    box(QStringLiteral("edzfbl"), 7, 3);
    label(QStringLiteral("合计人民币(大写)"), 8, 0);
    box(QStringLiteral("eddxje"), 8, 1, 3);
    label(QStringLiteral("￥:"), 8, 4);
    box(QStringLiteral("edxxje"), 8, 5);
    label(QStringLiteral("其中自费药"), 9, 0);
    box(QStringLiteral("edJE13"), 9, 1);
    label(QStringLiteral("其中自费项目"), 9, 2);
    box(QStringLiteral("edJE15"), 9, 3);
    auto* ratio = new QLabel(QStringLiteral("自付比率(0)"), page);
    ratio->setObjectName(ControlName(k, QStringLiteral("lbXM14")));
    g->addWidget(ratio, 10, 0);
    box(QStringLiteral("edJE14"), 10, 1);
    label(QStringLiteral("其中银行卡"), 10, 2);
    box(QStringLiteral("edyhkje"), 10, 3);
    label(QStringLiteral("收费员:"), 11, 0);
    box(QStringLiteral("edsfy"), 11, 1);
    label(QStringLiteral("退费票据:"), 11, 2);
    box(QStringLiteral("edTFPXH"), 11, 3);
    box(QStringLiteral("edMemo"), 12, 0, 6);
    auto* notes = new QLabel(QStringLiteral("注：医药费含西药、中成药、中草药；诊查费含挂号、诊金；治疗费含检查、化验、治疗、手术；"
                                            "其他含材料、输血、输氧等。"),
                             page);
    notes->setWordWrap(true);
    g->addWidget(notes, 13, 0, 1, 6);
    label(QStringLiteral("广东省财政厅监制"), 14, 5);
    return page;
}

QWidget* TfrmMZSF_FP0000_CF0000_New::control(int page, const QString& baseName) const {
    return findChild<QWidget*>(ControlName(page, baseName));
}

QLineEdit* TfrmMZSF_FP0000_CF0000_New::edit(int page, const QString& baseName) const {
    return findChild<QLineEdit*>(ControlName(page, baseName));
}

void TfrmMZSF_FP0000_CF0000_New::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Loads on the first show only; hiding and showing the window again keeps the split as it
    // stands.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMZSF_FP0000_CF0000_New::FormShow() {
    // Set here too, so that a direct call made before the window appears is not repeated by
    // showEvent.
    shown_ = true;
    model.FormShow();
    showModel();
}

void TfrmMZSF_FP0000_CF0000_New::showModel() {
    // Setting dates, hiding tabs and choosing the current tab all emit signals. While this flag is
    // set their handlers return at once, so a half-filled display does not write back into the
    // model. The scope guard clears it even if an exception leaves the function.
    showing_ = true;
    const auto done = qScopeGuard([this] { showing_ = false; });
    for (QWidget* w : {static_cast<QWidget*>(lbFPZS00), static_cast<QWidget*>(edFPZS00), static_cast<QWidget*>(btnAdd),
                       static_cast<QWidget*>(btnDec)})
        w->setVisible(model.countShown);
    BtnPrint->setVisible(model.printShown);
    edFPZS00->setValue(model.count);
    for (int k = 0; k < kProvincialPages; ++k) {
        const TProvincialPage& p = model.pages[k];
        PageControl->setTabVisible(k, k == 0 || p.visible);
        edit(k, QStringLiteral("edFPH"))->setText(p.number);
        edit(k, QStringLiteral("edFPRQ"))->setText(p.date);
        edit(k, QStringLiteral("edFPXH"))->setText(p.serial);
        edit(k, QStringLiteral("edxm"))->setText(p.nameLine);
        edit(k, QStringLiteral("edjsfs"))->setText(p.payMethod);
        edit(k, QStringLiteral("edzfbl"))->setText(p.category);
        edit(k, QStringLiteral("edsfy"))->setText(p.cashier);
        edit(k, QStringLiteral("eddxje"))->setText(p.capitals);
        edit(k, QStringLiteral("edJE14"))->setText(p.selfPaySum);
        edit(k, QStringLiteral("edyhkje"))->setText(p.bankCard);
        static_cast<QLabel*>(control(k, QStringLiteral("lbXM14")))->setText(p.ratioLabel);
        for (const AmountBox& a : kAmountBoxes)
            edit(k, QString::fromLatin1(a.base))->setText(p.amounts[a.field] ? p.amounts[a.field]->toString(2) : QString());
        // The picker is touched only for a valid eight-character date; for other text it keeps the
        // date it showed before.
        if (k > 0 && p.date.size() == 8) {
            auto* picker = findChild<QDateEdit*>(QStringLiteral("DtFPRQ0%1").arg(k));
            const QDate d = QDate::fromString(p.date, QStringLiteral("yyyyMMdd"));
            if (picker && d.isValid()) picker->setDate(d);
        }
    }
    // Comes after the visibility changes, because hiding the current tab makes Qt pick another
    // one.
    PageControl->setCurrentIndex(model.activePage);
}

// Keeps the model's active page in step with the tab, as a preview takes that page, and loads its
// values into the shared report fields. The index is -1 when there is no current tab.
void TfrmMZSF_FP0000_CF0000_New::pageChanged(int index) {
    if (showing_ || index < 0) return;
    model.activePage = index;
    model.LoadPageFields(index);
}

void TfrmMZSF_FP0000_CF0000_New::btnAddClick() {
    // On false the pages are unchanged and the model has shown any message itself, so nothing is
    // redrawn.
    if (model.Add()) showModel();
}

void TfrmMZSF_FP0000_CF0000_New::btnDecClick() {
    if (model.Dec()) showModel();
}

void TfrmMZSF_FP0000_CF0000_New::BtnPrintClick() {
    if (running_) return;  // a second press while the run prints does nothing
    // The model's message boxes run their own event loop, so another click can arrive before
    // PrintRun returns.
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    const bool closes = model.PrintRun(false);
    // Needed even when the window stays open: registration puts the server's serials and numbers
    // on the pages.
    showModel();
    // With WA_DeleteOnClose Qt deletes the window later, from the event loop, so the guard can
    // still reset running_ after this call.
    if (closes) close();
}

void TfrmMZSF_FP0000_CF0000_New::btnPreviewClick() {
    if (running_) return;
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    const bool closes = model.PrintRun(true);
    // There is no redraw before this because a preview changes none of the pages.
    if (closes) close();
}

bool TfrmMZSF_FP0000_CF0000_New::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the cast below, which holds only for key events. Anything
    // not handled here goes on to QDialog.
    if (watched == edFPZS00 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && BtnPrint->isVisible() && BtnPrint->isEnabled()) {
            BtnPrint->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowProvincialSplitWindow(const QString& settlementNo, const QString& invoiceId, const QString& patientId,
                               const QString& reprintFlag, const QString& serial) {
    auto* w = new TfrmMZSF_FP0000_CF0000_New;
    // All inputs are set before the window runs, since its first show event makes the model read
    // them.
    w->SetSettlementNo(settlementNo);
    w->SetInvoiceId(invoiceId);
    w->SetPatientId(patientId);
    w->SetReprintFlag(reprintFlag);
    w->SetInvoiceSerial(serial);
    // With permission given here, the loaded parameter SF_SFCFFP and the reprint flag decide
    // whether the count controls appear.
    w->SetSplitAllowed(QStringLiteral("Y"));
    RunModalAndDelete(w);
}
