/*
 * Shows a report's pages on screen, lets the user page and zoom through them, and prints, saves or
 * reopens them. A window is given either a report, whose pages render() makes once the window is
 * up, or a finished document, which it copies. Both end up in doc_, which the page view reads
 * through a pointer and which printing and saving use as well. The print button takes one of two
 * ways: a routine registered for the document kind when the overlay box is checked and shown,
 * otherwise a registered reprint or the previewed pages themselves. While pages are being made the
 * window handles events now and then, so a few flags keep rendering from starting twice and hold
 * back a close until the run has ended.
 */
#include "printing/reportpreview.h"

#include "foundation/ui/inputdialogs.h"

#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Matched against LoginSession.HospitalId in UpdateStatus. It starts empty, and as long as the id
// is not in it, kind "3" gets its overlay box unchecked and disabled.
QStringList SiteOverlayPrintsHandInSheet;

namespace {

constexpr double kScreenDpi = 96;

class PageCanvas : public QWidget {
public:
    explicit PageCanvas(ReportPageView* view) : QWidget(view), view_(view) {
        // Qt does not clear the background for a widget with this attribute, so paintEvent has to
        // fill the whole rectangle itself before anything else.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Runs again for every repaint and keeps no picture: it asks the view for document, page and
    // zoom each time. With no valid page just the dark background remains.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), view_->palette().color(QPalette::Dark));
        const ReportDocument* doc = view_->document();
        const int page = view_->currentPage();
        if (!doc || page < 1 || page > doc->pageCount()) return;
        const QRect sheet = rect().adjusted(kGap, kGap, -kGap, -kGap);
        p.fillRect(sheet.translated(3, 3), QColor(60, 60, 60));
        p.fillRect(sheet, Qt::white);
        // Zoom is turned into a resolution: 150 % paints at 96 * 150 / 100 = 144 dpi. The page
        // index is 0-based here, while currentPage() counts from 1.
        doc->paintPage(page - 1, p, kScreenDpi * view_->zoom() / 100.0, sheet.topLeft());
    }

public:
    static constexpr int kGap = 12;

private:
    ReportPageView* view_;
};

// The registry is built on the first call, so a routine may be registered from another unit's
// static initialiser without depending on the order in which units are initialised.
QHash<QString, DirectPrintRoutine>& DirectRoutines() {
    static QHash<QString, DirectPrintRoutine> r;
    return r;
}
QHash<QString, std::function<void()>>& ReprintRoutines() {
    static QHash<QString, std::function<void()>> r;
    return r;
}

}  // namespace

// ---- page view -------------------------------------------------------------------------------

ReportPageView::ReportPageView(QWidget* parent) : QScrollArea(parent), canvas_(new PageCanvas(this)) {
    setWidget(canvas_);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    applyZoom();
}

// Resets to page 1, or 0 without pages, and emits pageChanged even if the number stays the same.
// The dialog passes the same address each time its contents change, so the call is what makes the
// view notice a replaced document.
void ReportPageView::setDocument(const ReportDocument* doc) {
    doc_ = doc;
    page_ = doc && doc->pageCount() > 0 ? 1 : 0;
    applyZoom();
    emit pageChanged(page_);
}

// With 5 pages, asking for 9 gives 5 and asking for 0 gives 1. No signal is sent when the page
// stays the same.
void ReportPageView::setCurrentPage(int page) {
    const int count = doc_ ? doc_->pageCount() : 0;
    const int p = count == 0 ? 0 : std::clamp(page, 1, count);
    if (p == page_) return;
    page_ = p;
    applyZoom();
    emit pageChanged(page_);
}

// Called after each page the renderer adds. It acts just once, when the first page arrives and the
// view still stands at 0, so the reader's place is not moved by later pages.
void ReportPageView::pagesChanged() {
    if (page_ == 0 && doc_ && doc_->pageCount() > 0) {
        page_ = 1;
        applyZoom();
        emit pageChanged(page_);
    }
}

// Also leaves the fitting modes, after which resizing the window no longer changes the zoom.
void ReportPageView::setZoom(int percent) {
    mode_ = Percent;
    zoom_ = std::clamp(percent, 5, 800);
    applyZoom();
    emit zoomChanged(zoom_);
}

void ReportPageView::setZoomMode(ZoomMode mode) {
    mode_ = mode;
    applyZoom();
    emit zoomChanged(zoom_);
}

void ReportPageView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    if (mode_ != Percent) applyZoom();
}

// Brings the canvas size in line with page and zoom, and in the fitting modes works out the zoom
// first. Whatever changes page, zoom or mode has to end here, because the scroll range follows
// from the canvas size.
void ReportPageView::applyZoom() {
    // A4 portrait stands in while there is no page, so the canvas has a sensible size from the
    // start.
    double w = 210, h = 297;
    if (doc_ && page_ >= 1 && page_ <= doc_->pageCount()) {
        w = doc_->pages[page_ - 1].widthMm;
        h = doc_->pages[page_ - 1].heightMm;
    }
    const double pxPerMm100 = kScreenDpi / 25.4;  // at 100 %
    // Leaves out the gap on both sides plus 4 pixels of slack, 28 in all, so a fitted page does
    // not fill the viewport to the last pixel and call up scroll bars.
    const QSize room = viewport()->size() - QSize(2 * PageCanvas::kGap + 4, 2 * PageCanvas::kGap + 4);
    if (mode_ == PageWidth || mode_ == WholePage || mode_ == PageHeight) {
        // Example for an A4 page in a viewport 1000 pixels wide: room is 972, the page is 793.7
        // pixels wide at 100 %, so 97200 / 793.7 = 122.46 is cut to 122. Cutting instead of
        // rounding keeps the page within the room.
        const int byWidth = static_cast<int>(room.width() * 100 / (w * pxPerMm100));
        const int byHeight = static_cast<int>(room.height() * 100 / (h * pxPerMm100));
        // The fitted zoom has the lower limit of 5 but not the upper limit of 800 that setZoom
        // applies.
        zoom_ = std::max(5, mode_ == PageWidth ? byWidth : mode_ == PageHeight ? byHeight : std::min(byWidth, byHeight));
    }
    const double s = pxPerMm100 * zoom_ / 100.0;
    // A4 at 100 % gives 794 x 1123 pixels of paper, and with the gaps a canvas of 818 x 1147.
    canvas_->resize(static_cast<int>(std::lround(w * s)) + 2 * PageCanvas::kGap,
                    static_cast<int>(std::lround(h * s)) + 2 * PageCanvas::kGap);
    canvas_->update();
}

// ---- printers --------------------------------------------------------------------------------

bool ShowPrinterSetup(QWidget* parent, QString& printerName) {
    const QStringList names = PrinterNames();
    // A prepared answer from DialogHook takes the place of the dialog. An invalid variant counts
    // as Cancel, and printerName then keeps its value.
    if (HookAnswers({QStringLiteral("printer"), QStringLiteral("打印设置"), names.join(u'\n'), printerName, IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        if (!a.isValid()) return false;
        printerName = a.toString();
        return true;
    }
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("打印设置"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("打印机:"), &dlg));
    auto* combo = new QComboBox(&dlg);
    combo->setObjectName(QStringLiteral("cbPrinter"));
    combo->addItems(names);
    combo->setMinimumWidth(260);
    const QString current = printerName.isEmpty() ? CurrentDefaultPrinterName() : printerName;
    // A name that is not in the list gives index -1, which is raised to 0 so that the first
    // printer is offered.
    combo->setCurrentIndex(std::max(0, static_cast<int>(names.indexOf(current))));
    row->addWidget(combo, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定(&O)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消(&C)"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    // With an empty printer list the combo has no text, so even OK returns false and printerName
    // stays as it was.
    if (RunModal(dlg) != QDialog::Accepted || combo->currentText().isEmpty()) return false;
    printerName = combo->currentText();
    return true;
}

bool PrintReportDocument(const ReportDocument& doc, const QString& printerName, int fromPage, int toPage,
                         const std::function<void(int, int)>& progress) {
    // The name is settled once, trimmed, so that the printer set-up and the messages below use the
    // same one.
    const QString name = printerName.trimmed().isEmpty() ? CurrentDefaultPrinterName() : printerName.trimmed();
    // A document without pages fails silently; the failures below each show a message.
    if (doc.pageCount() == 0) return false;
    if (name.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("打印"), QStringLiteral("没有安装打印机，未打印！"), IconWarning);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!ConfigurePrinter(printer, name)) {
        ShowCaptionedBox(QStringLiteral("打印"), QStringLiteral("打印机“%1”不存在，未打印！").arg(name), IconWarning);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = doc.print(printer, fromPage, toPage, progress);
    // The wait cursor goes before the failure box opens, otherwise the user would have to answer
    // it under an hourglass.
    QApplication::restoreOverrideCursor();
    if (!ok) ShowCaptionedBox(QStringLiteral("打印"), QStringLiteral("打印机“%1”无法打印，未打印！").arg(name), IconWarning);
    return ok;
}

// Registering a kind a second time replaces its earlier routine.
void RegisterDirectPrint(const QString& documentKind, DirectPrintRoutine routine) {
    DirectRoutines().insert(documentKind, std::move(routine));
}

void RegisterReportReprint(const QString& documentKind, std::function<void()> routine) {
    ReprintRoutines().insert(documentKind, std::move(routine));
}

void ClearPrintRoutines() {
    DirectRoutines().clear();
    ReprintRoutines().clear();
}

// ---- TFormRpPreview --------------------------------------------------------------------------

TFormRpPreview::TFormRpPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormRpPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    // The window deletes itself after closing, so it must be created with new and callers must not
    // keep a plain pointer to it beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no border icons
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    // Makes one text button and adds it to the bar. A null slot leaves the connection to the
    // caller: the export button runs a stored function, and close() returns bool, which does not
    // fit the slot type used here.
    auto button = [&](const char* name, const QString& text, void (TFormRpPreview::*slot)()) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (slot) connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("SpeedButton9", QStringLiteral("正常"), &TFormRpPreview::ZoomNormal);
    button("SpeedButton7", QStringLiteral("放大"), &TFormRpPreview::ZoomPageWidth);
    bar->addSeparator();
    button("SpeedButton5", QStringLiteral("上一页"), &TFormRpPreview::PriorPage);
    button("SpeedButton4", QStringLiteral("下一页"), &TFormRpPreview::NextPage);
    bar->addSeparator();
    button("btnPrintSetup", QStringLiteral("打印设置"), &TFormRpPreview::PrinterSetup);
    btnPrint = button("btnPrint", QStringLiteral("打印(&P)"), &TFormRpPreview::BtnPrintClick);
    cdPrintPart = new QCheckBox(QStringLiteral("套打(&T)"), bar);
    cdPrintPart->setObjectName(QStringLiteral("cdPrintPart"));
    cdPrintPart->setChecked(true);
    bar->addWidget(cdPrintPart);
    bar->addSeparator();
    button("SpeedButton1", QStringLiteral("保存报表"), &TFormRpPreview::SaveReport);
    button("SpeedButton2", QStringLiteral("打开报表"), &TFormRpPreview::OpenReport);
    auto* excel = button("btnExcel", QStringLiteral("导出Excel"), nullptr);
    connect(excel, &QToolButton::clicked, this, [this] {
        if (excel_) excel_();
    });
    // A widget in a toolbar is shown and hidden through its action, so that action is kept. It has
    // to be fetched before anything else is added to the bar, since it is taken as the last one.
    excelAction_ = bar->actions().last();
    excelAction_->setVisible(false);
    bar->addSeparator();
    auto* close = button("btnClose", QStringLiteral("退出(&X)"), nullptr);
    connect(close, &QToolButton::clicked, this, &QDialog::close);
    layout->addWidget(bar);
    QRPreview = new ReportPageView(this);
    QRPreview->setObjectName(QStringLiteral("QRPreview"));
    layout->addWidget(QRPreview, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (QLabel*& panel : StatusPanel) {
        panel = new QLabel(StatusBar1);
        panel->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(panel, 1);
    }
    layout->addWidget(StatusBar1);
    // The view keeps the address of the member. Later reports and files replace the contents of
    // doc_, so the pointer holds for the life of the window.
    QRPreview->setDocument(&doc_);
}

TFormRpPreview::~TFormRpPreview() { report_ = nullptr; }

// Makes no pages yet: clearing rendered_ lets the next render() do so. The old pages are dropped
// at once.
void TFormRpPreview::SetReport(ReportForm* report) {
    report_ = report;
    rendered_ = false;
    doc_ = ReportDocument();
    PageCount = 0;
    QRPreview->setDocument(&doc_);
}

void TFormRpPreview::SetExcelExport(std::function<void()> routine) {
    excel_ = std::move(routine);
    excelAction_->setVisible(static_cast<bool>(excel_));
}

// Takes a copy and marks it as rendered with no report behind it, so a later render() returns at
// once and leaves these pages alone.
void TFormRpPreview::SetDocument(const ReportDocument& doc) {
    report_ = nullptr;
    rendered_ = true;
    doc_ = doc;
    PageCount = doc_.pageCount();
    QRPreview->setDocument(&doc_);
}

// Makes the pages of report_ into doc_ once. It returns at once if they exist, if there is no
// report, or if a run is under way; the last case can arise because processEvents() below may
// deliver a click that leads back here.
void TFormRpPreview::render() {
    if (rendered_ || !report_ || rendering_) return;
    rendering_ = true;
    ReportRenderer renderer(*report_);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Called with each page's 0-based index. The page count, the view and the status text are
    // moved on here, so they are right before events are handled.
    renderer.run(doc_, [this, &sinceEvents](const ReportDocument&, int pageIndex) {
        PageCount = pageIndex + 1;
        QRPreview->pagesChanged();
        StatusPanel[1]->setText(QStringLiteral("共 %1 页").arg(PageCount));
        // The first page shows while the rest is made; later pages let the window breathe now and then.
        if (isVisible() && (pageIndex == 0 || sinceEvents.elapsed() > 40)) {
            StatusPanel[0]->setText(QStringLiteral("第 %1 页").arg(QRPreview->currentPage()));
            QCoreApplication::processEvents();
            // The time is counted again from the end of event handling, so a slow handler does not
            // cause another round at the very next page.
            sinceEvents.restart();
        }
        // Turns false once closeEvent has asked for an end to the run.
        return !closeAfterRender_;
    });
    // Must be cleared before the close() at the end, since closeEvent refuses to close while it is
    // set.
    rendering_ = false;
    rendered_ = true;
    PageCount = doc_.pageCount();
    QRPreview->pagesChanged();
    UpdateStatus();
    if (closeAfterRender_) close();
}

void TFormRpPreview::PreparePages() { render(); }

bool TFormRpPreview::ShowPreview() {
    showMaximized();
    const bool modal = DocumentKind == QLatin1String("9") || DocumentKind == QLatin1String("20");
    // Queued so that rendering starts from the event loop after the window has been shown, which
    // lets its first page appear early. For non-modal kinds this function returns before any page
    // exists.
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    if (!modal) return false;
    // The window frees itself once closed: what it printed is read while it closes.
    bool printed = false;
    // A local loop holds the caller until the window has finished. The result is copied to a local
    // inside the signal, because the member must not be read once the window may be gone.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, [this, &printed, &loop] {
        printed = Printed;
        loop.quit();
    });
    // Covers a window that is destroyed without having sent finished(); the loop would otherwise
    // go on waiting.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return printed;
}

void TFormRpPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    UpdateStatus();
    QRPreview->setZoom(100);
}

// A close during rendering is noted and refused, because render() is still on the call stack and
// using the members. Its callback then returns false, and render() closes the window as its last
// step.
void TFormRpPreview::closeEvent(QCloseEvent* e) {
    if (rendering_) {  // the page run ends first; the window closes after it
        closeAfterRender_ = true;
        e->ignore();
        return;
    }
    report_ = nullptr;
    QDialog::closeEvent(e);
}

void TFormRpPreview::keyPressEvent(QKeyEvent* e) {
    // Escape takes the same way as the close button, so the rule in closeEvent about a running
    // render applies to it too.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// More than a text refresh: it enables Print, sets the overlay box by document kind and settings,
// and puts the zoom back to 100. It also runs after each page move, so a box the user changed can
// be set again there.
void TFormRpPreview::UpdateStatus() {
    btnPrint->setEnabled(true);
    StatusPanel[0]->setText(QStringLiteral("第 %1 页").arg(QRPreview->currentPage()));
    StatusPanel[1]->setText(QStringLiteral("共 %1 页").arg(PageCount));
    const TLoadedParameters& p = LoadedParameters;
    // Just a capital "Y" switches a setting on; an empty value or "y" counts as off.
    auto on = [](const QString& v) { return v == QLatin1String("Y"); };
    QString text = QStringLiteral("票据信息显示");
    const QString& k = DocumentKind;
    if (k == QLatin1String("0")) {
        text = QStringLiteral("门诊挂号单");
        cdPrintPart->setChecked(on(p.SF_GHDSFTD));
    } else if (k == QLatin1String("1")) {
        text = QStringLiteral("门诊发票");
        cdPrintPart->setEnabled(true);
        // Without "NO:" in the serial text the box keeps the state it had.
        if (SerialText.contains(QLatin1String("NO:"))) cdPrintPart->setChecked(on(p.SF_JHFPSFTD));
    } else if (k == QLatin1String("3")) {
        text = QStringLiteral("门诊缴款单");
        cdPrintPart->setChecked(on(p.SF_JKDSFTD));
        if (!SiteOverlayPrintsHandInSheet.contains(LoginSession.HospitalId)) {
            cdPrintPart->setChecked(false);
            cdPrintPart->setEnabled(false);
        }
    } else if (k == QLatin1String("4")) {
        text = QStringLiteral("预交金单据");
        cdPrintPart->setChecked(on(p.SF_YJJDSFTD));
        cdPrintPart->setEnabled(true);
    } else if (k == QLatin1String("5")) {
        text = QStringLiteral("预交金退款单据");
        cdPrintPart->setChecked(on(p.SF_YJJTKDSFTD));
        cdPrintPart->setEnabled(true);
    }
    // A receipt shown for browsing is never printed again onto stationery. Its receipt number is
    // the serial of the sheets and the document number of the two-part receipt.
    const QString browsing = QStringLiteral("查询浏览");
    if ((k == QLatin1String("4") || k == QLatin1String("5")) && (SerialText == browsing || DocumentNo == browsing)) {
        cdPrintPart->setChecked(false);
        cdPrintPart->setEnabled(false);
    } else if (k == QLatin1String("9") || k == QLatin1String("20")) {
        text = k == QLatin1String("9") ? QStringLiteral("报表信息") : QStringLiteral("诊疗单");
        cdPrintPart->setChecked(false);
        cdPrintPart->setEnabled(false);
    } else if (k == QLatin1String("1-1")) {
        cdPrintPart->setChecked(false);
    }
    StatusPanel[2]->setText(text);
    QRPreview->setZoom(100);
}

void TFormRpPreview::ZoomNormal() { QRPreview->setZoom(100); }
void TFormRpPreview::ZoomPageWidth() { QRPreview->setZoomMode(ReportPageView::PageWidth); }

void TFormRpPreview::PriorPage() {
    // The check here keeps UpdateStatus from running when there is no earlier page, so a click on
    // page 1 changes neither zoom nor box.
    if (QRPreview->currentPage() > 1) {
        QRPreview->setCurrentPage(QRPreview->currentPage() - 1);
        UpdateStatus();
    }
}

void TFormRpPreview::NextPage() {
    if (QRPreview->currentPage() < PageCount) {
        QRPreview->setCurrentPage(QRPreview->currentPage() + 1);
        UpdateStatus();
    }
}

void TFormRpPreview::PrinterSetup() { ShowPrinterSetup(this, PrinterName); }

namespace {
// The box sits on the toolbar, which shows or hides it through its action.
bool OverlayBoxShown(QCheckBox* box) {
    // Asks the action, whose visibility is a plain setting, so the answer does not depend on
    // whether the window itself is on screen. A box outside a toolbar falls back to its own hidden
    // flag.
    if (auto* bar = qobject_cast<QToolBar*>(box->parentWidget()))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == box) return a->isVisible();
    return !box->isHidden();
}
}  // namespace

void TFormRpPreview::BtnPrintClick() {
    // Disabled first, so a second click cannot start another print while a routine shows its
    // dialogs.
    btnPrint->setEnabled(false);
    try {
        // a hidden 套打 box (the blank-paper invoice copy) never prints onto stock
        if (cdPrintPart->isChecked() && OverlayBoxShown(cdPrintPart)) {
            // A copy, so the running routine stays valid even if the registry is changed
            // meanwhile.
            const DirectPrintRoutine routine = DirectRoutines().value(DocumentKind);
            // A kind without a routine prints nothing; Print comes back at the next page move.
            if (!routine) return;
            if (routine({DocumentKind, DocumentNo, SerialText, SettleKind, Captured})) {
                Printed = true;
                close();
            } else {
                btnPrint->setEnabled(true);  // refused (its message shown): the cashier may try again
            }
            return;
        }
        // Pages may not exist yet when printing without showing the window; if they do, this
        // returns at once.
        render();
        // A registered reprint returns nothing, so it counts as printed unless it throws.
        if (const auto again = ReprintRoutines().value(DocumentKind)) {
            again();
        } else if (!PrintReportDocument(doc_, PrinterName)) {
            btnPrint->setEnabled(true);
            return;
        }
        Printed = true;
        close();
    } catch (...) {  // the routine has shown its own message
        btnPrint->setEnabled(true);
    }
}

namespace {

QString AskReportFileName(QWidget* parent, bool save) {
    return AskFileName(parent, save, save ? QStringLiteral("保存报表") : QStringLiteral("打开报表"),
                       QStringLiteral("Report File(*.QR)"), QString(),
                       save ? QStringLiteral("SaveDlg1") : QStringLiteral("OpenDlg1"));
}

}  // namespace

void TFormRpPreview::SaveReport() {
    const QString name = AskReportFileName(this, true);
    if (name.isEmpty()) return;
    // Comes after the name was chosen, so a cancelled dialog costs no rendering.
    render();
    if (doc_.save(name + QStringLiteral(".QR")))
        ShowCaptionedBox(QStringLiteral("祝贺"), QStringLiteral("存盘成功!"), IconInformation);
    else
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("存盘失败!请稍后重试!"), IconError);
}

void TFormRpPreview::OpenReport() {
    const QString name = AskReportFileName(this, false);
    if (name.isEmpty()) return;
    // Loaded into a local first: a file that cannot be read leaves the shown pages as they were.
    ReportDocument loaded;
    if (!loaded.load(name)) return;  // errors are ignored
    SetDocument(loaded);
    UpdateStatus();
}

TFormRpPreview* PreviewReport(ReportForm& report, const QString& documentKind, const QString& documentNo,
                              const QString& serialText, const QString& settleKind) {
    // The document fields are filled before ShowPreview, which reads DocumentKind to decide
    // whether to wait. The report is kept by address and read later from the event loop, so for
    // non-modal kinds it has to outlive this call.
    auto* w = new TFormRpPreview(QApplication::activeWindow());
    w->DocumentKind = documentKind;
    w->DocumentNo = documentNo;
    w->SerialText = serialText;
    w->SettleKind = settleKind;
    w->SetReport(&report);
    // The window may delete itself while ShowPreview waits, so the result is returned through a
    // guarded pointer.
    QPointer<TFormRpPreview> guard(w);
    w->ShowPreview();
    return guard.data();  // null once a modal preview has closed
}
