/*
 * Builds the detail message window, which unfolds to show the full detail and a remark the
 * operator can type, and the smaller numbered message window. SetMessage fills a window before it
 * is run, and each showing of the detail window starts folded. Its buttons then unfold the panel,
 * print the detail through PrintMessageLines, or store remark and detail through ErrorTableMessage
 * and InsertErrorRecord. Print errors and database errors of a save are caught in the button slots
 * and shown in a box, so the window stays open.
 */
#include "foundation/ui/messagewindow.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "foundation/session.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// These captions are also the state of the window: Expanded and btnDetailsClick compare the
// button's text with them. They must differ, and the text must change together with the height.
const QString kExpand = QStringLiteral("详细情况>>>");
const QString kCollapse = QStringLiteral("<<<详细情况");

// A static inside a function is built on first use, so it does not depend on the initialisation
// order of other files. An empty function means that no factory was set.
TfrmMessage::PrinterFactory& printerFactory() {
    static TfrmMessage::PrinterFactory f;
    return f;
}

QPlainTextEdit* makeMemo(QWidget* parent, const char* name, bool readOnly) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(readOnly);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

QPushButton* makeWindowButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
    // take Enter. Switched off, Enter stays with the button marked as default.
    b->setAutoDefault(false);
    return b;
}

// The memo separates lines with a bare LF, so "a", LF, "b" comes back as "a", CR LF, "b".
QString memoText(const QPlainTextEdit* m) { return m->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

QString forMemo(QString text) {
    // CR LF has to be replaced before single CRs; the other way round each CR LF would become two
    // line breaks. The text is a copy, so the caller's string keeps its line ends.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

QLabel* makeIcon(QWidget* parent, QStyle::StandardPixmap which) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("Image1"));
    l->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    l->setFixedWidth(40);
    return l;
}

// The short message: read-only, borderless, in the window colour.
QPlainTextEdit* makeShortMemo(QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QStringLiteral("MemoMsg"));
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    // Without focus the memo is skipped by Tab and cannot take the keyboard from the buttons.
    m->setFocusPolicy(Qt::NoFocus);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette p = m->palette();
    // A text edit paints its background with the Base colour, so giving it the Window colour makes
    // the memo look like a label.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    m->setPalette(p);
    return m;
}

void dialogFrame(QDialog* d) {
    // CustomizeWindowHint drops the default frame, so only the title, system menu and close button
    // named here are asked for. Both constructors call this before the window is shown, since
    // changing the flags hides a visible window.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
}

}  // namespace

QFont SystemFont(int pointSize, bool bold) {
    QFont f;
    // Qt takes the first family of the list that is installed, so the order is the order of
    // preference.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei Mono"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

TfrmMessage::TfrmMessage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMessage"));
    dialogFrame(this);
    icon_ = makeIcon(this, QStyle::SP_MessageBoxCritical);
    MemoMsg_ = makeShortMemo(this);
    btnDetails_ = makeWindowButton(this, "btnDetails", kExpand);
    btnOK_ = makeWindowButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    // The only default button, so Enter closes the window unless a focused memo uses the key
    // itself.
    btnOK_->setDefault(true);
    btnPrint_ = makeWindowButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    Button1_ = makeWindowButton(this, "Button1", QStringLiteral("保存(&S)"));

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("Panel1"));
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    memoMsgDetails_ = makeMemo(panel_, "memoMsgDetails", true);
    mnoUser_ = makeMemo(panel_, "mnoUser", false);
    auto* splitter = new QSplitter(Qt::Vertical, panel_);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(memoMsgDetails_);
    splitter->addWidget(mnoUser_);
    // The splitter shares out its real height in this proportion, 80 to 45, so these are weights
    // and not final pixel heights.
    splitter->setSizes({80, 45});
    auto* pl = new QVBoxLayout(panel_);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->addWidget(splitter);
    panel_->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(icon_);
    top->addWidget(MemoMsg_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // Four buttons in 336 pixels: the three short ones as narrow as their captions allow, the rest
    // for either caption of the details button.
    for (QPushButton* b : {btnOK_, btnPrint_, Button1_})
        b->setFixedWidth(std::max(b->fontMetrics().horizontalAdvance(b->text()) + 18, 60));
    buttons->addWidget(btnDetails_, 1);
    for (QPushButton* b : {btnOK_, btnPrint_, Button1_}) buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 8, 6, 6);
    main->setSpacing(6);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    main->addWidget(panel_, 1);
    // The size is set by setHeight alone, so the layout is told to impose no limits of its own.
    main->setSizeConstraint(QLayout::SetNoConstraint);

    // Each call places its second widget after its first, so the pairs have to run in chain order.
    setTabOrder(btnDetails_, btnOK_);
    setTabOrder(btnOK_, btnPrint_);
    setTabOrder(btnPrint_, Button1_);
    setTabOrder(Button1_, memoMsgDetails_);
    setTabOrder(memoMsgDetails_, mnoUser_);

    connect(btnDetails_, &QPushButton::clicked, this, &TfrmMessage::btnDetailsClick);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrint_, &QPushButton::clicked, this, &TfrmMessage::btnPrintClick);
    connect(Button1_, &QPushButton::clicked, this, &TfrmMessage::Button1Click);
    // Comes last because setHeight uses panel_, which must exist by then.
    setHeight(kCollapsedHeight);
}

void TfrmMessage::SetMessage(const QString& caption, const QString& shortText, const QString& detailText) {
    setWindowTitle(caption.isEmpty() ? QCoreApplication::applicationName() : caption);
    MemoMsg_->setPlainText(forMemo(shortText));
    memoMsgDetails_->setPlainText(forMemo(detailText));
    // Kept beside the memo because forMemo changes the line ends: DetailText, and with it a saved
    // record, returns the text exactly as given.
    detail_ = detailText;
}

bool TfrmMessage::Expanded() const { return btnDetails_->text() == kCollapse; }
QString TfrmMessage::DetailText() const { return detail_; }
QString TfrmMessage::RemarkText() const { return memoText(mnoUser_); }
// Applies to all windows of the program. Passing an empty function goes back to the current
// default printer.
void TfrmMessage::SetPrinterFactory(PrinterFactory factory) { printerFactory() = std::move(factory); }

void TfrmMessage::setHeight(int h) {
    // Exactly kExpandedHeight shows the panel and any other height hides it, so panel and window
    // size cannot disagree.
    panel_->setVisible(h == kExpandedHeight);
    setFixedSize(kWidth, h);
}

void TfrmMessage::showEvent(QShowEvent* e) {
    // A window shown again starts folded whatever its last state was. The remark is left alone, so
    // text typed earlier is still there after unfolding.
    btnDetails_->setText(kExpand);
    setHeight(kCollapsedHeight);
    btnOK_->setFocus();
    QDialog::showEvent(e);
}

void TfrmMessage::btnDetailsClick() {
    if (btnDetails_->text() == kExpand) {
        btnDetails_->setText(kCollapse);
        // The prompt goes in only while the remark is blank, so folding and unfolding never
        // overwrites typed text. Once there, it counts as a remark and is saved with the detail.
        if (mnoUser_->toPlainText().trimmed().isEmpty()) mnoUser_->setPlainText(QStringLiteral("建议："));
        setHeight(kExpandedHeight);
    } else {
        btnDetails_->setText(kExpand);
        setHeight(kCollapsedHeight);
    }
}

void TfrmMessage::btnPrintClick() {
    try {
        // A printer object of its own on the program's current printer (unless a test supplies
        // one), so the small page of this print does not stay on the shared printer.
        std::unique_ptr<QPrinter> printer;
        if (printerFactory()) {
            printer = printerFactory()();
        } else {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            if (!ConfigurePrinter(*printer, CurrentDefaultPrinterName())) throw std::runtime_error("获取打印设备时出错!");
        }
        // A factory may return null, so this check stands before the pointer is used.
        if (!printer) throw std::runtime_error("没有可用的打印机");
        // Uses the memo's text and not detail_, because the memo has bare LFs and the split leaves
        // no CR at the end of a line.
        PrintMessageLines(*printer, memoMsgDetails_->toPlainText().split(u'\n'));
    } catch (const std::exception& e) {
        // The texts thrown here and in PrintMessageLines are UTF-8 bytes, hence fromUtf8.
        ShowErrorBox(QStringLiteral("打印时出错！") + QString::fromUtf8(e.what()));
    }
}

void TfrmMessage::Button1Click() {
    try {
        InsertErrorRecord(ErrorTableMessage(RemarkText(), DetailText()));
        // InsertErrorRecord leaves the transaction open, so the row becomes permanent only with
        // this commit.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        try {
            // Ends the failed transaction before the box opens, so it is not left pending while
            // the operator reads.
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError&) {
            // The connection itself is gone; the error below says so.
        }
        ShowErrorBox(e.message());
    }
}

void PrintMessageLines(QPrinter& printer, const QStringList& lines) {
    // Positions count from the edge of the paper and not from the printable area. Page, margins
    // and resolution are all set before the painter begins, since the resolution cannot change
    // during a job.
    printer.setFullPage(true);
    printer.setPageSize(
        QPageSize(QSizeF(15.0, 15.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The positions are dots of the receipt printers the layout was made for.
    printer.setResolution(600);
    QPainter p;
    if (!p.begin(&printer)) {
        const QString name =
            printer.printerName().isEmpty() ? QStringLiteral("默认打印机") : printer.printerName();
        throw std::runtime_error(QStringLiteral("无法在%1上开始打印作业").arg(name).toStdString());
    }
    // Tied to the printer, so the 11 points are measured at its resolution and fontMetrics gives
    // printer dots.
    p.setFont(QFont(SystemFont(11, true), &printer));
    const int pageHeight = printer.height();
    int row = 0;
    for (const QString& line : lines) {
        int y = 100 + 150 * row;
        // At 600 dpi a page of 15 mm is about 354 dots high. Rows start at 100, 250 and 400, so
        // the third line goes to a new page. The test on row keeps a first line that is too tall
        // from leaving a blank page before it.
        if (row > 0 && y + p.fontMetrics().ascent() > pageHeight) {
            printer.newPage();
            row = 0;
            y = 100;
        }
        // drawText expects the baseline, so the ascent is added to make y the top of the line.
        p.drawText(50, y + p.fontMetrics().ascent(), line);
        ++row;
    }
    if (!p.end()) throw std::runtime_error("打印作业未能完成");
}

QString ErrorTableMessage(const QString& remark, const QString& detail) {
    // Trimming serves only the test for blank; a remark that is kept goes in with its own spaces
    // and line ends.
    return remark.trimmed().isEmpty() ? detail : remark + QStringLiteral("\n\r") + detail;
}

void InsertErrorRecord(const QString& message) {
    // Thrown as EDatabaseError so that Button1Click handles it like any other failed save.
    if (!frmDB) throw EDatabaseError(QStringLiteral("ERROR:  数据模块未创建"));
    DbQuery q(&frmDB->DBHis);
    q.SetSql(
        QStringLiteral("insert into XT_ERROR0 (E_ID00, E_YGBH, E_NAME, E_JSJ0, E_XTDM, E_MSG0) "
                       "values (nextval('SQ_XT_ERROR0_E_ID00'), :ygbh, :name, :jsj, :xtdm, :msg)"));
    // The values are bound and not joined into the statement, so quotes and line breaks in a
    // message are stored as they are.
    q.Bind(QStringLiteral("ygbh"), LoginSession.OperatorId);
    q.Bind(QStringLiteral("name"), LoginSession.OperatorName);
    q.Bind(QStringLiteral("jsj"), LoginSession.MachineName);
    q.Bind(QStringLiteral("xtdm"), LoginSession.SystemCode);
    q.Bind(QStringLiteral("msg"), message);
    q.ExecSQL();
}

TfrmmzsfMessage::TfrmmzsfMessage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmmzsfMessage"));
    dialogFrame(this);
    auto* icon = makeIcon(this, QStyle::SP_MessageBoxInformation);
    MemoMsg_ = makeShortMemo(this);
    Label1_ = new QLabel(this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    auto* ok = makeWindowButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    // As in the detail window, auto-default is off and this one button takes Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(MemoMsg_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1_, 1);
    bottom->addWidget(ok);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 8, 6, 6);
    main->addLayout(top, 1);
    main->addLayout(bottom);
    setFixedSize(TfrmMessage::kWidth, TfrmMessage::kCollapsedHeight);
}

void TfrmmzsfMessage::SetMessage(const QString& caption, const QString& text, const QString& number) {
    // An empty caption is passed on as it is here; the application name does not take its place as
    // it does in TfrmMessage.
    setWindowTitle(caption);
    MemoMsg_->setPlainText(forMemo(text));
    Label1_->setText(number);
}

void TfrmmzsfMessage::showEvent(QShowEvent* e) {
    setFixedSize(TfrmMessage::kWidth, TfrmMessage::kCollapsedHeight);
    // Found by name because the button is not kept in a field. The constructor must go on creating
    // it as "btnOK", or the pointer would be null.
    findChild<QPushButton*>(QStringLiteral("btnOK"))->setFocus();
    QDialog::showEvent(e);
}

void ShowNumberedMessage(const QString& caption, const QString& text, const QString& number) {
    // The number is recorded in the detail field, where a test can read it.
    if (HookAnswers({QStringLiteral("numbered"), caption, text, number, IconInformation})) return;
    TfrmmzsfMessage dlg;
    dlg.SetMessage(caption, text, number);
    RunModal(dlg);
}
