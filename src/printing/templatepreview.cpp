/*
 * Turns a loaded print template and its data rows into report pages, shows them with thumbnails
 * and zoom, and prints or exports them. RenderAll walks the main rows; for each one DrawRecord
 * draws the free items or the grid, and these append drawing operations to the last page in Pages.
 * While grids are drawn, their texts also go row by row into ExportSheet, which the xlsx and CSV
 * exports read later, so an export needs a finished render. The cursors of the main and grid data
 * and the column run kept in the grid are shared by the drawing methods, which makes their order
 * matter. The building_ flag blocks printing while pages are being made or printed.
 */
#include "printing/templatepreview.h"

#include "foundation/ui/inputdialogs.h"

#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/reportpreview.h"
#include "printing/sheet.h"
#include "printing/templateprint.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Template positions and sizes are whole tenths of a millimetre, while Pages holds millimetres. A4
// width is 2100 units and 210 mm.
constexpr double kUnit = 0.1;  // a canvas unit in millimetres

// A blank family falls back to 宋体 and a size of zero or less to 9 points, so text from an
// incomplete template still has a usable font.
ReportFontSpec TemplateFont(const QString& name, int size, const TFontStyleSet& style, int color) {
    ReportFontSpec f;
    f.family = name.trimmed().isEmpty() ? QStringLiteral("宋体") : name.trimmed();
    f.pointSize = size > 0 ? size : 9;
    f.bold = style.bold;
    f.italic = style.italic;
    f.color = TemplateColor(color);
    return f;
}

// Codes outside the tested ones fall through to left, and to vertical centre in the function
// below. DrawItems passes 0 and 2 for date items to get left and centre.
int HAlignFlag(int a) { return a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft; }
int VAlignFlag(int a) { return a == 0 ? Qt::AlignTop : a == 1 ? Qt::AlignBottom : Qt::AlignVCenter; }

// Width of a text as the grid measures it: GBK bytes times half the width of "高".
double GridTextWidth(const QString& s, const ReportFontSpec& f) {
    // "高" takes two bytes in GBK and an ASCII letter one. If "高" is 32 units wide, "AB高" has 4
    // bytes and measures 4 * 32 / 2 = 64 units. It is an estimate from byte counts, not the true
    // width in a proportional font.
    return gbk::byteLength(s) * ReportTextWidthMm(QStringLiteral("高"), f) / kUnit / 2;
}
double LineHeightUnits(const ReportFontSpec& f) { return ReportLineHeightMm(f) / kUnit; }

}  // namespace

TFrm_Tpl_Preview::TFrm_Tpl_Preview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_Tpl_Preview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menu = new QMenuBar(this);
    // Ties a menu entry to a member function; the object name is set so that the action can be
    // found by name.
    auto action = [&](QMenu* m, const char* name, const QString& text, void (TFrm_Tpl_Preview::*slot)()) {
        auto* a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menu->addMenu(QStringLiteral("文件(&F)"));
    actPrint = action(file, "actPrint", QStringLiteral("打印当前页"), &TFrm_Tpl_Preview::PrintCurrent);
    actPrintAll = action(file, "actPrintAll", QStringLiteral("打印所有"), &TFrm_Tpl_Preview::PrintAll);
    actPrintAll->setShortcut(QKeySequence(Qt::Key_P));
    actPrintNo = action(file, "actPrintNo", QStringLiteral("打印指定页"), &TFrm_Tpl_Preview::PrintRange);
    actPrintNo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actPrinter = file->addAction(QStringLiteral("打印机"));
    actPrinter->setObjectName(QStringLiteral("actPrinter"));
    // Works on PrinterName, the same member PrintPages hands to the printing call.
    connect(actPrinter, &QAction::triggered, this, [this] { ShowPrinterSetup(this, PrinterName); });
    actClose = file->addAction(QStringLiteral("关  闭"));
    actClose->setObjectName(QStringLiteral("actClose"));
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    QMenu* move = menu->addMenu(QStringLiteral("移动(&G)"));
    actFirst = move->addAction(QStringLiteral("第一笔"));
    actPrior = move->addAction(QStringLiteral("上一笔"));
    actNext = move->addAction(QStringLiteral("下一笔"));
    actLast = move->addAction(QStringLiteral("末一笔"));
    QMenu* zoom = menu->addMenu(QStringLiteral("缩放(&Z)"));
    actOrg = zoom->addAction(QStringLiteral("缩放至100%"));
    actPageWidth = zoom->addAction(QStringLiteral("缩放至页宽"));
    actFullPage = zoom->addAction(QStringLiteral("整页"));
    layout->setMenuBar(menu);

    auto* bar = new QToolBar(this);
    auto tool = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    TlBtnRefresh = tool("TlBtnRefresh", QStringLiteral("查询"), QStringLiteral("重新查询统计"));
    connect(TlBtnRefresh, &QToolButton::clicked, this, &TFrm_Tpl_Preview::Refresh);
    TlBtnExport = tool("TlBtnExport", QStringLiteral("导出"), QStringLiteral("结果导出"));
    connect(TlBtnExport, &QToolButton::clicked, this, &TFrm_Tpl_Preview::ExportGrid);
    auto* printer = tool("btnPrinter", QStringLiteral("打印机"), QStringLiteral("打印机设置"));
    connect(printer, &QToolButton::clicked, actPrinter, &QAction::trigger);
    auto* print = tool("btnPrint", QStringLiteral("打印"), QStringLiteral("打印所有"));
    connect(print, &QToolButton::clicked, actPrintAll, &QAction::trigger);
    cbbZoomComboBox = new QComboBox(bar);
    cbbZoomComboBox->setObjectName(QStringLiteral("cbbZoomComboBox"));
    cbbZoomComboBox->addItems({QStringLiteral("整页"), QStringLiteral("适合宽度"), QStringLiteral("适合高度"), "200%", "150%",
                               "100%", "75%", "50%", "40%", "30%", "25%", "20%", "15%", "10%"});
    cbbZoomComboBox->setCurrentText("100%");
    bar->addWidget(cbbZoomComboBox);
    EdtPage = new QLineEdit(QStringLiteral("1"), bar);
    EdtPage->setObjectName(QStringLiteral("EdtPage"));
    EdtPage->setFixedWidth(50);
    bar->addWidget(EdtPage);
    layout->addWidget(bar);
    auto* splitter = new QSplitter(this);
    ThumbnailPreview = new QListWidget(splitter);
    ThumbnailPreview->setObjectName(QStringLiteral("ThumbnailPreview"));
    ThumbnailPreview->setViewMode(QListView::IconMode);
    ThumbnailPreview->setFlow(QListView::TopToBottom);
    ThumbnailPreview->setMovement(QListView::Static);
    ThumbnailPreview->setIconSize(QSize(90, 120));
    ThumbnailPreview->setMinimumWidth(110);
    PrintPreview = new ReportPageView(splitter);
    PrintPreview->setObjectName(QStringLiteral("PrintPreview"));
    // The view gets the address of the member Pages, which stays the same when BeginDocument
    // assigns a new document to it.
    PrintPreview->setDocument(&Pages);
    splitter->addWidget(ThumbnailPreview);
    splitter->addWidget(PrintPreview);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({130, 770});
    layout->addWidget(splitter, 1);
    // Rows count from 0 and pages from 1. Row -1 means no selection and is ignored.
    connect(ThumbnailPreview, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) SetCurrentPage(row + 1);
    });

    connect(actFirst, &QAction::triggered, this, [this] { SetCurrentPage(1); });
    connect(actPrior, &QAction::triggered, this, [this] { SetCurrentPage(CurrentPage() - 1); });
    connect(actNext, &QAction::triggered, this, [this] { SetCurrentPage(CurrentPage() + 1); });
    connect(actLast, &QAction::triggered, this, [this] { SetCurrentPage(Pages.pageCount()); });
    connect(EdtPage, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int n = EdtPage->text().trimmed().toInt(&ok);
        // Text that is not a number leads to page 1.
        SetCurrentPage(ok ? n : 1);
    });
    // Page changes come back from the view whatever caused them, so this is where the page box and
    // the thumbnail follow. The blocker stops the thumbnail from sending the page to the view once
    // more.
    connect(PrintPreview, &ReportPageView::pageChanged, this, [this](int p) {
        EdtPage->setText(QString::number(p));
        const QSignalBlocker block(ThumbnailPreview);
        ThumbnailPreview->setCurrentRow(p - 1);
    });
    // activated fires for a choice by the operator and not for setCurrentIndex or setCurrentText,
    // so the code below that sets the item also has to set the zoom itself. Items 0 to 2 are the
    // fit modes; the others are read as numbers, "75%" giving 75.
    connect(cbbZoomComboBox, &QComboBox::activated, this, [this](int i) {
        const QString t = cbbZoomComboBox->itemText(i);
        if (i == 0) PrintPreview->setZoomMode(ReportPageView::WholePage);
        else if (i == 1) PrintPreview->setZoomMode(ReportPageView::PageWidth);
        else if (i == 2) PrintPreview->setZoomMode(ReportPageView::PageHeight);
        else PrintPreview->setZoom(QString(t).remove(u'%').toInt());
        PrintPreview->setFocus();
    });
    connect(PrintPreview, &ReportPageView::zoomChanged, this, [this](int percent) {
        // A zoom by mode keeps its item; a percentage selects its item, or none.
        const int i = cbbZoomComboBox->currentIndex();
        if (i >= 0 && i <= 2) return;
        const QSignalBlocker block(cbbZoomComboBox);
        // For a percentage not in the list, such as 83%, findText returns -1 and the box shows no
        // item.
        cbbZoomComboBox->setCurrentIndex(cbbZoomComboBox->findText(QStringLiteral("%1%").arg(percent)));
    });
    connect(actOrg, &QAction::triggered, this, [this] {
        cbbZoomComboBox->setCurrentText("100%");
        PrintPreview->setZoom(100);
    });
    connect(actPageWidth, &QAction::triggered, this, [this] {
        // The item is selected before the mode is set, so the zoomChanged handler finds a fit mode
        // selected and leaves it alone.
        cbbZoomComboBox->setCurrentIndex(1);
        PrintPreview->setZoomMode(ReportPageView::PageWidth);
    });
    connect(actFullPage, &QAction::triggered, this, [this] {
        cbbZoomComboBox->setCurrentIndex(0);
        PrintPreview->setZoomMode(ReportPageView::WholePage);
    });
    resize(900, 700);
    updateStatus();
}

TFrm_Tpl_Preview::~TFrm_Tpl_Preview() = default;

// Has to come before SetPaperSize and RenderAll, which read the orientation, size and items from
// Template.
bool TFrm_Tpl_Preview::LoadTemplate(const QString& sysId, int tempId) { return Template.Load(sysId, tempId); }

// A width or height of zero or less is replaced by the A4 value. Landscape puts the longer side
// across, whichever way the sizes came in: 148 x 210 becomes 210 x 148. Otherwise the sizes stay
// as given.
void TFrm_Tpl_Preview::SetPaperSize(double widthMm, double heightMm) {
    const bool landscape = Template.F_Orientation == 1;
    const double w = widthMm > 0 ? widthMm : 210, h = heightMm > 0 ? heightMm : 297;
    paperW_ = landscape ? std::max(w, h) : w;
    paperH_ = landscape ? std::min(w, h) : h;
}

// The paper size must be set before this, because NewPage copies it into the first page. The
// export rows are emptied before NewPage too, so no page break is recorded in front of the first
// page.
void TFrm_Tpl_Preview::BeginDocument() {
    building_ = true;
    Pages = ReportDocument();
    Pages.title = QStringLiteral("Norvane票据打印");
    Pages.finished = false;
    ExportSheet.clear();
    ExportPageBreaks.clear();
    // -1 means that no grid header has been copied yet; drawGridHeader and drawGridChunk test it
    // to export the header once.
    ExportHeaderRow = -1;
    NewPage();
    updateStatus();
}

void TFrm_Tpl_Preview::EndDocument() {
    // Cleared before updateStatus, which would otherwise leave the print actions disabled.
    building_ = false;
    Pages.finished = true;
    PrintPreview->setDocument(&Pages);
    fillThumbnails();
    updateStatus();
}

void TFrm_Tpl_Preview::fillThumbnails() {
    // Clearing the list and selecting a row would both signal a row change and move the page; the
    // blocker keeps the view where it is.
    const QSignalBlocker block(ThumbnailPreview);
    ThumbnailPreview->clear();
    for (int i = 0; i < Pages.pageCount(); ++i) {
        const QImage img = Pages.pageImage(i, 20);
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(img)), QString::number(i + 1), ThumbnailPreview);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    ThumbnailPreview->setCurrentRow(PrintPreview->currentPage() - 1);
}

void TFrm_Tpl_Preview::NewPage() {
    ReportPage p;
    p.widthMm = paperW_;
    p.heightMm = paperH_;
    Pages.pages << p;
    // The number stored is the index of the first export row on the new page. With a title, a
    // header and 30 rows copied so far, it is 32.
    if (!ExportSheet.isEmpty()) ExportPageBreaks << static_cast<int>(ExportSheet.size());
}

void TFrm_Tpl_Preview::SetCurrentPage(int n) {
    PrintPreview->setCurrentPage(n);
    // Shows the page the view reports rather than n, since n may lie outside the document: the
    // previous action on page 1 asks for page 0.
    EdtPage->setText(QString::number(PrintPreview->currentPage()));
}

int TFrm_Tpl_Preview::CurrentPage() const { return PrintPreview->currentPage(); }

void TFrm_Tpl_Preview::updateStatus() {
    setWindowTitle(building_ ? QStringLiteral("打印预览 - 创建打印页...") : QStringLiteral("打印预览"));
    // Printing needs at least one installed printer and one page.
    const bool any = !PrinterNames().isEmpty() && Pages.pageCount() > 0;
    actPrint->setEnabled(!building_ && any);
    actPrintAll->setEnabled(!building_ && any);
    actPrintNo->setEnabled(!building_ && any);
    actPrinter->setEnabled(!building_);
}

// Coordinates and pen width are in canvas units: a width of 2 draws 0.2 mm. The operation goes to
// the last page, so a page must exist.
void TFrm_Tpl_Preview::rule(int x1, int y1, int x2, int y2, int color, double widthUnits) {
    ReportOp op;
    op.kind = ReportOp::Line;
    op.rect = QRectF(QPointF(x1 * kUnit, y1 * kUnit), QPointF(x2 * kUnit, y2 * kUnit));
    op.penMm = widthUnits * kUnit;
    op.pen = TemplateColor(color);
    Pages.pages.last().ops << op;
}

// Operations are kept in the order they are added, so a background has to be added before the text
// that stands on it.
void TFrm_Tpl_Preview::text(const QRect& box, const QString& s, const ReportFontSpec& font, int align, quint32 flags) {
    ReportOp op;
    op.kind = ReportOp::Text;
    op.rect = QRectF(box.x() * kUnit, box.y() * kUnit, box.width() * kUnit, box.height() * kUnit);
    op.text = s;
    op.font = font;
    op.align = align;
    op.flags = flags;
    Pages.pages.last().ops << op;
}

// Gathers the printed texts into title rows for the export. A text whose top lies less than 20
// units (2 mm) from an existing title joins it: tops 100 and 115 become one row with four spaces
// between the texts. The row keeps the top of its first text.
void TFrm_Tpl_Preview::addTitle(const QString& s, const ReportFontSpec& font, int top, int height) {
    for (Ttitle& t : Titles)
        if (std::abs(t.Top - top) < 20) {
            t.Text += QStringLiteral("    ") + s;
            return;
        }
    // Without a grid no title counts as above it. Both tops are template positions without the
    // cell offset, so the comparison holds in any cell of the page.
    const bool above = !Template.Grids.isEmpty() && top < Template.Grids.first().F_Top;
    Titles << Ttitle{s, font.pointSize, font.bold, top, height, above};
}

// ox and oy shift the whole set into one cell of a page divided into cells. Items print when both
// their visible and print flags are set.
void TFrm_Tpl_Preview::DrawItems(int ox, int oy) {
    // Titles are rebuilt on every call; drawGridChunk reads them right afterwards, before the next
    // chunk replaces them.
    Titles.clear();
    for (const TxxLine& l : Template.Lines) {
        if (!l.F_Visual || !l.F_Print) continue;
        const int x = l.F_Left + ox, y = l.F_Top + oy;
        // Direction 1 runs to the right from the start point, anything else downwards.
        if (l.F_Direction == 1) rule(x, y, x + l.F_Length, y, l.F_Color, 2);
        else rule(x, y, x, y + l.F_Length, l.F_Color, 2);
    }
    auto draw = [&](const QString& name, const QString& s, const QString& fontName, int size, const TFontStyleSet& st,
                    int color, int h, int v, bool spread, int left, int top, int width, int height) {
        const ReportFontSpec f = TemplateFont(fontName, size, st, color);
        ReportOp op;
        text(QRect(left + ox, top + oy, width, height), s, f,
             (spread ? Qt::AlignHCenter : HAlignFlag(h)) | VAlignFlag(v), spread ? ReportOp::Spread : ReportOp::Clip);
        // text() has just added the operation, so last() is the one to name.
        Pages.pages.last().ops.last().name = name;
        addTitle(s, f, top, height);
    };
    for (const TxxLabel& l : Template.Labels)
        if (l.F_Visual && l.F_Print)
            draw(l.F_NameEG, Template.LabelText(l), l.F_FontName, l.F_FontSize, l.F_FontStyle, l.F_FontColor, l.F_HAlign,
                 l.F_VAlign, l.F_Disperse, l.F_Left, l.F_Top, l.F_Width, l.F_Height);
    for (const TxxEdit& e : Template.Edits)
        if (e.F_Visual && e.F_Print)
            draw(e.F_NameEG, Template.EditText(e), e.F_FontName, e.F_FontSize, e.F_FontStyle, e.F_FontColor, e.F_HAlign,
                 e.F_VAlign, e.F_Disperse, e.F_Left, e.F_Top, e.F_Width, e.F_Height);
    // Date items print their field like an edit.
    for (const TxxDate& d : Template.Dates) {
        if (!d.F_Visual || !d.F_Print) continue;
        // EditText takes an edit item, so a temporary one carries just the field of the date.
        TxxEdit e;
        e.F_Field = d.F_Field;
        draw(d.F_NameEG, Template.EditText(e), d.F_FontName, d.F_FontSize, d.F_FontStyle, d.F_FontColor, 0, 2, false,
             d.F_Left, d.F_Top, d.F_Width, d.F_Height);
    }
    // Items come by kind and not by position; sorting by top makes the export rows follow the
    // paper. The stable sort keeps titles of equal top in the order they were added.
    std::stable_sort(Titles.begin(), Titles.end(), [](const Ttitle& a, const Ttitle& b) { return a.Top < b.Top; });
    // The first title above the grid also takes in the space over it: top 50 and height 80 become
    // a height of 130, measured from the top edge of the template.
    if (!Titles.isEmpty() && Titles.first().AboveGrid) Titles.first().Height += Titles.first().Top;
}

// Draws the current main row. Model 0 gives each row its own page or pages, model 1 fills the
// cells of a page one after another, and any other model draws nothing. column and row hold the
// next free cell and belong to the caller, so they carry over from one main row to the next.
void TFrm_Tpl_Preview::DrawRecord(int& column, int& row) {
    const bool hasGrid = !Template.Grids.isEmpty();
    TemplateData& main = Template.MainData;
    // Steps the shared main cursor forward to see whether a row follows and then back again. The
    // step back matters, because RenderAll moves on from the same cursor.
    auto lookAhead = [&]() {
        if (!main.Active()) return false;
        main.Next();
        const bool more = !main.Eof();
        main.Prior();
        return more;
    };
    if (Template.F_Model == 0) {
        if (hasGrid) DrawGridPages();
        else DrawItems(0, 0);
        // The page for the next row is opened only when there is one. Three main rows without a
        // grid make three pages: one from BeginDocument and two from here.
        if (lookAhead()) NewPage();
    } else if (Template.F_Model == 1) {
        if (hasGrid) {
            DrawGridCells(column, row);
            return;
        }
        const int cols = Template.F_ModelColCount > 0 ? Template.F_ModelColCount : 1;
        const int rows = Template.F_ModelRowCount > 0 ? Template.F_ModelRowCount : 1;
        // An A4 page with 2 columns and 3 rows has cells of 1050 x 990 units. The fourth record
        // then falls in column 1, row 1 and is shifted by (1050, 990).
        const int cellW = static_cast<int>(paperW_ / kUnit / cols), cellH = static_cast<int>(paperH_ / kUnit / rows);
        DrawItems(column * cellW, row * cellH);
        if (++column >= cols) {
            column = 0;
            ++row;
            // After the last cell of a page, a new page is begun only if another record follows,
            // which avoids a blank page at the end.
            if (lookAhead() && row >= rows) {
                row = 0;
                NewPage();
            }
        }
    }
}

// Builds the whole document anew from the loaded template and its data. With no main rows one
// record is still drawn, so the fixed texts and the grid appear.
void TFrm_Tpl_Preview::RenderAll() {
    SetPaperSize(Template.F_Width, Template.F_Height);
    BeginDocument();
    try {
        // Every main row is drawn, not only the current one.
        int column = 0, row = 0;
        if (Template.MainData.Active() && Template.MainData.RecordCount() > 0) {
            for (Template.MainData.First(); !Template.MainData.Eof(); Template.MainData.Next()) DrawRecord(column, row);
        } else {
            DrawRecord(column, row);
        }
    } catch (...) {
        // Closes the document before passing the error on; otherwise building_ would stay set and
        // printing would remain blocked.
        EndDocument();
        throw;
    }
    SetCurrentPage(1);
    EndDocument();
}

// ---- grids -----------------------------------------------------------------------------------

bool TFrm_Tpl_Preview::takesPart(const TxxGrid& g, int i, bool drawing) const {
    // Decides whether a column belongs to the current run of columns. Fixed columns belong to
    // every run, others from FirstCol on. The upper limit LastCol is tested only while drawing,
    // because fitColumnRun calls this to find that limit.
    const TxxGridCol& c = g.Cols[i];
    if (!c.F_ColVisual || !c.F_ColPrint) return false;
    if (c.F_ColFixed) return true;
    return i >= g.FirstCol && (!drawing || i <= g.LastCol);
}

// Finds how many columns fit the grid width from FirstCol on, sets LastCol, and returns true when
// columns are left over. With widths 300 (fixed), 400, 400 and a grid width of 1000, the sum
// reaches 700 and the third column would make 1100, so LastCol becomes 1.
bool TFrm_Tpl_Preview::fitColumnRun(TxxGrid& g) {
    int sum = 0;
    g.LastCol = g.FirstCol;
    for (int i = 0; i < g.Cols.size(); ++i) {
        if (!takesPart(g, i, false)) {
            // Columns that do not print take no width but still move LastCol, so they cannot hold
            // up the run.
            if (i >= g.FirstCol) g.LastCol = i;
            continue;
        }
        // The first column of a run is accepted even if it is wider than the grid; otherwise the
        // run could be empty and never advance. Fixed columns are not a place to break either.
        if (sum + g.Cols[i].F_ColWidth > g.F_Width && i > g.FirstCol && !g.Cols[i].F_ColFixed) {
            g.LastCol = i - 1;
            return true;
        }
        sum += g.Cols[i].F_ColWidth;
        if (i >= g.FirstCol) g.LastCol = i;
    }
    g.LastCol = std::max(g.LastCol, static_cast<int>(g.Cols.size()) - 1);
    return false;
}

// Fits a text into its cell by lowering the font size one point at a time, down to 6, and then
// centres it vertically by moving the top of the box. This is why the text is drawn with top
// alignment.
void TFrm_Tpl_Preview::drawCellText(const QRect& box, const QString& s, const ReportFontSpec& font, int align) {
    ReportFontSpec f = font;
    QRect r = box;
    for (;;) {
        while (LineHeightUnits(f) > r.height() && f.pointSize > 6) f.pointSize -= 1;
        const double lh = LineHeightUnits(f);
        const double tw = GridTextWidth(s, f);
        if (tw > r.width() && r.width() > 0) {
            // A width of 200 in a box of 90 needs 3 lines. With a line height of 35 they take 105,
            // and a box 120 high has 15 to spare, so the top moves down by 7.
            const int lines = static_cast<int>(std::ceil(tw / r.width()));
            const double overflow = lines * lh - r.height();
            if (overflow > 0 && f.pointSize > 6) {
                // A smaller font changes line height and width alike, so the whole measurement
                // starts again.
                f.pointSize -= 1;
                continue;
            }
            // If the lines do not fit even at the smallest size, the text starts at the unchanged
            // top of the box.
            if (overflow <= 0) r.setTop(r.top() + static_cast<int>(-overflow / 2));
        } else {
            r.setTop(r.top() + static_cast<int>((r.height() - lh) / 2));
        }
        break;
    }
    text(r, s, f, align | Qt::AlignTop, ReportOp::WordWrap);
}

// Draws the header and returns the y where the rows begin. Neighbouring heads with equal captions
// merge, first downwards through the levels and then to the right. With the heads Fee/Drug,
// Fee/Exam and Total/Total, Fee spans two columns above Drug and Exam, and Total fills both levels
// of its column.
int TFrm_Tpl_Preview::drawGridHeader(TxxGrid& g, int ox, int oy) {
    const ReportFontSpec font = TemplateFont(g.F_FontName1, g.F_FontSize1, g.F_FontStyle1, g.F_FontColor1);
    // The first column sets the number of levels; the other printed columns must have as many
    // heads, since they are indexed with it.
    const int levels = g.Cols.isEmpty() ? 0 : static_cast<int>(g.Cols.first().Heads.size());
    for (TxxGridCol& c : g.Cols)
        for (TGridHead& h : c.Heads) h.Used = false;
    // Used marks heads already covered by a merged cell. The marks were reset just above, because
    // the header is drawn again for each chunk.
    const int x0 = g.F_Left + ox, y0 = g.F_Top + oy;
    int x = x0;
    QStringList sheetRow;
    for (int i = 0; i < g.Cols.size(); ++i) {
        if (!takesPart(g, i, true)) continue;
        TxxGridCol& c = g.Cols[i];
        for (int L = 0; L < levels; ++L) {
            if (c.Heads[L].Used) continue;
            int span = 1;
            while (L + span < levels && !c.Heads[L + span].Used && c.Heads[L + span].Caption == c.Heads[L].Caption) ++span;
            for (int k = L; k < L + span; ++k) c.Heads[k].Used = true;
            int width = c.F_ColWidth;
            for (int j = i + 1; j < g.Cols.size(); ++j) {
                // A column outside the run is stepped over and does not end a merge between its
                // neighbours.
                if (!takesPart(g, j, true)) continue;
                TxxGridCol& d = g.Cols[j];
                bool same = true;
                for (int k = L; k < L + span; ++k)
                    if (d.Heads[k].Used || d.Heads[k].Caption != c.Heads[k].Caption) same = false;
                // The block grows to the right only while every level it covers matches; the first
                // mismatch ends it, so merged cells stay rectangles.
                if (!same) break;
                for (int k = L; k < L + span; ++k) d.Heads[k].Used = true;
                width += d.F_ColWidth;
            }
            // The fill is inset 4 units at the left and top and ends 2 units before the right and
            // bottom edges, which keeps it clear of the rules.
            const QRect cell(x + 4, y0 + L * g.F_FixHeight + 4, width - 6, span * g.F_FixHeight - 6);
            ReportOp fill;
            fill.kind = ReportOp::Rect;
            fill.rect = QRectF(cell.x() * kUnit, cell.y() * kUnit, cell.width() * kUnit, cell.height() * kUnit);
            fill.penMm = 0;
            fill.fill = TemplateColor(g.F_FixColor);
            Pages.pages.last().ops << fill;
            // Captions are centred when vertical rules are printed; without rules they follow the
            // alignment of their column, so they stand over its values.
            drawCellText(cell, c.Heads[L].Caption, font, g.F_PrintVLine ? Qt::AlignHCenter : HAlignFlag(c.F_ColAlign));
            const int bottom = y0 + (L + span) * g.F_FixHeight;
            // Cells draw their right and bottom edges; the left and top edges come from the border
            // drawn after the loop.
            if (g.F_PrintVLine) rule(x + width, y0 + L * g.F_FixHeight, x + width, bottom, g.F_LineColor);
            if (g.F_PrintHLine) rule(x, bottom, x + width, bottom, g.F_LineColor);
        }
        // The export has a single header row and takes the lowest level: for Fee over Drug the
        // cell reads Drug.
        sheetRow << c.Heads.value(levels - 1).Caption;
        x += c.F_ColWidth;
    }
    const int y = y0 + levels * g.F_FixHeight;
    // Style 0 gives a border of 1 unit (0.1 mm), style 1 one of 4 units (0.4 mm).
    const double border = g.F_BorderStyle * 3 + 1;
    if (g.F_PrintVLine) {
        rule(x0, y0, x0, y, g.F_BorderColor, border);
        rule(x, y0, x, y, g.F_BorderColor, border);
    }
    if (g.F_PrintHLine) rule(x0, y0, x, y0, g.F_BorderColor, border);
    // A hidden column whose top caption contains 打印横线 acts as a switch: the header then gets its
    // top and bottom lines even when horizontal rules are off.
    bool marker = false;
    for (const TxxGridCol& c : g.Cols)
        if (!c.F_ColVisual && c.Heads.value(0).Caption.contains(QStringLiteral("打印横线"))) marker = true;
    if (marker) {
        rule(x0, y0, x, y0, g.F_BorderColor, border);
        rule(x0, y, x, y, g.F_BorderColor, border);
    }
    if (ExportHeaderRow < 0) {  // one header row in the copy
        ExportHeaderRow = static_cast<int>(ExportSheet.size());
        exportRow(sheetRow);
    }
    return y;
}

// Computes a footer text from the collected values of other columns; which is 0 for the page
// footer and 1 for the closing total. The first operator found in the order + - * / is the only
// one applied, so a formula should use one kind. Text with neither an operator nor || is returned
// unchanged.
QString TFrm_Tpl_Preview::evaluateFooterFormula(const TxxGrid& g, int which, const QString& formula) const {
    auto pieceValue = [&](const QString& piece, bool& found) {
        found = false;
        for (const TxxGridCol& c : g.Cols)
            if (c.F_ColField.compare(piece.trimmed(), Qt::CaseInsensitive) == 0) {
                found = true;
                // The data type picks the slot: 0 holds the footer text, 1 the row count, 2 the
                // sum. The clamp keeps other type numbers inside these three.
                const QVariant& v = c.Values[which][std::clamp(c.F_ColDataType, 0, 2)];
                return v.toString().trimmed().toDouble();
            }
        // A piece that matches no column's field counts as 0.
        return 0.0;
    };
    for (const QChar op : {u'+', u'-', u'*', u'/'}) {
        if (!formula.contains(op)) continue;
        // Pieces are applied from left to right and rounded to hundredths at each step. For
        // "A-B-C" with 10, 3 and 2 the first piece sets the result to 10, then it becomes 7 and 5.
        // A zero divisor is skipped and leaves the result as it was.
        double result = op == u'*' ? 1 : 0;
        bool first = true;
        for (const QString& piece : formula.split(op)) {
            bool found = false;
            const double v = pieceValue(piece, found);
            if (op == u'+') result = RoundHundredthsEven(result + v);
            else if (op == u'-') result = first ? v : RoundHundredthsEven(result - v);
            else if (op == u'*') result = RoundHundredthsEven(result * v);
            else if (first) result = v;
            else if (v != 0) result = RoundHundredthsEven(result / v);
            first = false;
        }
        return TemplateNumberText(result);
    }
    if (formula.contains(QLatin1String("||"))) {
        QString out;
        for (const QString& piece : formula.split(QStringLiteral("||"))) {
            bool found = false;
            for (const TxxGridCol& c : g.Cols)
                if (c.F_ColField.compare(piece.trimmed(), Qt::CaseInsensitive) == 0) {
                    out += c.Values[which][std::clamp(c.F_ColDataType, 0, 2)].toString().trimmed();
                    found = true;
                    break;
                }
            // When joining, a piece that is no field is kept literally, so fixed words can stand
            // between the values.
            if (!found) out += piece;
        }
        return out;
    }
    return formula;
}

// Draws one footer row and moves y below it. If no column has anything to show, y stays where it
// is and no row is exported, but the collected values are cleared all the same.
void TFrm_Tpl_Preview::drawFooterRow(TxxGrid& g, int which, int x0, int& y, int rowHeight) {
    const ReportFontSpec font = TemplateFont(g.F_FontName2, g.F_FontSize2, g.F_FontStyle2, g.F_FontColor2);
    int x = x0;
    bool any = false;
    QStringList sheetRow;
    for (int i = 0; i < g.Cols.size(); ++i) {
        if (!takesPart(g, i, true)) continue;
        TxxGridCol& c = g.Cols[i];
        // Page type 0 prints in the page footer, 1 in the closing total and 2 in both.
        const bool kind = which == 0 ? (c.F_ColPageType == 0 || c.F_ColPageType == 2)
                                     : (c.F_ColPageType == 1 || c.F_ColPageType == 2);
        const QString label = c.Values[which][0].toString();
        QString value;
        if (kind && (!label.isEmpty() || c.F_ColDataType == 1 || c.F_ColDataType == 2)) {
            // Counts and sums come from the values drawGridRows collected. For other types the
            // footer text is printed, and it is evaluated as a formula when it equals the column's
            // own field.
            if (c.F_ColDataType == 1) value = QString::number(c.Values[which][1].toInt());
            else if (c.F_ColDataType == 2) value = TemplateNumberText(c.Values[which][2].toDouble());
            else value = label.compare(c.F_ColField, Qt::CaseInsensitive) == 0 && !label.isEmpty()
                             ? evaluateFooterFormula(g, which, label) : label;
            drawCellText(QRect(x + 5, y, c.F_ColWidth - 10, rowHeight), value, font, HAlignFlag(c.F_ColAlign));
            any = true;
        }
        sheetRow << value;
        x += c.F_ColWidth;
        if (any && g.F_PrintVLine) rule(x, y, x, y + rowHeight, g.F_LineColor);
    }
    // Runs after all cells are drawn, since a formula may read any column. Clearing lets page
    // values start from zero on the next page, and totals with the next main row. Slot 0, the
    // footer text, is kept.
    for (TxxGridCol& c : g.Cols) c.Values[which][1] = c.Values[which][2] = QVariant();
    if (!any) return;
    exportRow(sheetRow);
    y += rowHeight;
    if (g.F_PrintHLine) rule(x0, y, x, y, g.F_LineColor);
}

// Draws rows from the current grid cursor until the data ends or the grid height is used up, and
// leaves the cursor on the first row not drawn. The caller tests Eof to see whether another chunk
// is needed.
void TFrm_Tpl_Preview::drawGridRows(TxxGrid& g, int ox, int oy, int top) {
    const ReportFontSpec font = TemplateFont(g.F_FontName2, g.F_FontSize2, g.F_FontStyle2, g.F_FontColor2);
    TemplateData& data = Template.GridData;
    const int x0 = g.F_Left + ox, bottom = g.F_Top + g.F_Height + oy;
    int runWidth = 0;
    int marker = -1;
    for (int i = 0; i < g.Cols.size(); ++i) {
        if (takesPart(g, i, true)) runWidth += g.Cols[i].F_ColWidth;
        // The marker column is hidden and draws nothing itself; its text groups the rows, and a
        // line is drawn wherever that text changes.
        if (!g.Cols[i].F_ColVisual && g.Cols[i].Heads.value(0).Caption.contains(QStringLiteral("打印横线"))) marker = i;
    }
    const int xEnd = x0 + runWidth;
    int y = top;
    int rows = 0;
    // At least 1, because rowH is a divisor and a loop step further down, also when the grid has
    // no rows.
    int rowH = std::max(1, g.F_DetailHeight);
    const double lineH = LineHeightUnits(font);
    while (!data.Eof()) {
        // Set back for each row, since a long text may have made the previous one taller.
        rowH = std::max(1, g.F_DetailHeight);
        QList<QString> texts(g.Cols.size());
        for (int i = 0; i < g.Cols.size(); ++i) {
            if (!takesPart(g, i, true) && i != marker) continue;
            texts[i] = Template.CellText(g.Cols[i]);
            if (i == marker) continue;
            const int boxW = g.Cols[i].F_ColWidth - 10;
            const double tw = GridTextWidth(texts[i], font);
            if (boxW > 0 && tw > boxW) {
                // With a row height of 50, a line height of 40, a box of 290 and a text of 700,
                // three lines need 120, so the row grows to 124. The 4 extra units give
                // drawCellText room to keep the font size.
                const int need = static_cast<int>(std::ceil(tw / boxW) * lineH);
                if (need > rowH) rowH = need + 4;
            }
        }
        int x = x0;
        QStringList sheetRow;
        for (int i = 0; i < g.Cols.size(); ++i) {
            TxxGridCol& c = g.Cols[i];
            // Every printed column counts every row, also while another column run is on paper,
            // so a closing total covers the whole grid.
            if (c.F_ColVisual && c.F_ColPrint && (c.F_ColDataType == 1 || c.F_ColDataType == 2)) {
                const QString v = takesPart(g, i, true) ? texts[i] : Template.CellText(c);
                // Each row is added to the page values and to the totals, so that clearing the
                // page values at a footer leaves the totals intact. Text that is not a number adds
                // 0.
                for (int w = 0; w < 2; ++w) {
                    if (c.F_ColDataType == 1) c.Values[w][1] = c.Values[w][1].toInt() + 1;
                    if (c.F_ColDataType == 2) c.Values[w][2] = c.Values[w][2].toDouble() + v.trimmed().toDouble();
                }
            }
            if (!takesPart(g, i, true)) continue;
            drawCellText(QRect(x + 5, y, c.F_ColWidth - 10, rowH), texts[i], font, HAlignFlag(c.F_ColAlign));
            sheetRow << texts[i];
            x += c.F_ColWidth;
            if (g.F_PrintVLine) rule(x, y, x, y + rowH, g.F_LineColor);
        }
        exportRow(sheetRow);
        // The cursor moves on before the checks below, so they see the following row, while texts
        // still holds the one just drawn.
        data.Next();
        y += rowH;
        ++rows;
        if (marker >= 0) {
            // With the marker texts A, A, B a line follows the second and the third row. The end
            // of the data counts as an empty text.
            const QString next = data.Eof() ? QString() : Template.CellText(g.Cols[marker]);
            if (next != texts[marker]) rule(x0, y, xEnd, y, g.F_LineColor);
        }
        // An interval of 5 rules every fifth row, counted from the start of this chunk; zero or
        // less rules every row.
        if (g.F_PrintHLine && (g.F_Interval <= 0 || rows % g.F_Interval == 0)) rule(x0, y, xEnd, y, g.F_LineColor);
        // Room for the footer is checked after the row is drawn. With rows of 50, PageFooterRows 2
        // and 90 units left, 90 is less than 100, so the footer is printed; the 40 units that
        // remain are less than a row and the loop ends.
        if (data.Eof() || bottom - y < g.PageFooterRows * rowH) {
            if (data.Eof() && g.F_FillAll) {
                // With 230 units left and rows of 50, four empty rows are ruled. The height is
                // that of the last printed row.
                const int empty = (bottom - y) / rowH;
                for (int k = 0; k < empty; ++k) {
                    int xx = x0;
                    for (int i = 0; i < g.Cols.size(); ++i)
                        if (takesPart(g, i, true)) {
                            xx += g.Cols[i].F_ColWidth;
                            if (g.F_PrintVLine) rule(xx, y, xx, y + rowH, g.F_LineColor);
                        }
                    y += rowH;
                    if (g.F_PrintHLine) rule(x0, y, xEnd, y, g.F_LineColor);
                }
            }
            if (g.HasPageFooter) drawFooterRow(g, 0, x0, y, g.F_DetailHeight);
        }
        // Tested after a row has been drawn, so each pass consumes at least one row even in a grid
        // too low for it, and the callers that loop until Eof come to an end.
        if (bottom - y < rowH) break;
    }
    // The closing total waits for the end of the data, so it appears in the last chunk; a grid
    // without rows gets it too.
    if (data.Eof() && g.HasTotalFooter) drawFooterRow(g, 1, x0, y, g.F_DetailHeight);
    if (data.Eof() && rows == 0 && g.F_FillAll) {  // no rows at all: the empty ruled rows
        while (bottom - y >= rowH) {
            y += rowH;
            if (g.F_PrintHLine) rule(x0, y, xEnd, y, g.F_LineColor);
        }
    }
    const double border = g.F_BorderStyle * 3 + 1;
    if (g.F_PrintVLine) {
        rule(x0, top, x0, y, g.F_BorderColor, border);
        rule(xEnd, top, xEnd, y, g.F_BorderColor, border);
    }
    if (g.F_PrintHLine) {
        // With a header the top line is already drawn at the header's upper edge.
        if (!g.F_PrintHeader) rule(x0, top, xEnd, top, g.F_BorderColor, border);
        rule(x0, y, xEnd, y, g.F_BorderColor, border);
    }
    if (marker >= 0) rule(x0, y, xEnd, y, g.F_BorderColor, border);
}

// Draws one page or cell: the free items, then the header and as many rows as fit. The cursor of
// the grid data tells the caller whether to go on.
void TFrm_Tpl_Preview::drawGridChunk(int ox, int oy) {
    TxxGrid& g = Template.Grids.first();
    DrawItems(ox, oy);
    // Titles above the grid are exported ahead of the header row, and not again once that row has
    // been copied.
    if (ExportHeaderRow < 0)
        for (const Ttitle& t : Titles)
            if (t.AboveGrid) exportRow({t.Text});
    // Must come before the header and the rows, which use LastCol to choose their columns.
    const bool more = fitColumnRun(g);
    int top = g.F_Top + oy;
    if (g.F_PrintHeader) top = drawGridHeader(g, ox, oy);
    // Without details the cursor is still run to the end, because the callers loop until Eof.
    if (g.F_PrintDetail) {
        drawGridRows(g, ox, oy, top);
    } else {
        while (!Template.GridData.Eof()) Template.GridData.Next();
    }
    // Titles below the grid go into the export after its last row, not at every page break.
    for (const Ttitle& t : Titles)
        if (!t.AboveGrid && Template.GridData.Eof()) exportRow({t.Text});
    if (more) g.FirstCol = g.LastCol > g.FirstCol ? g.LastCol : g.LastCol + 1;
    else g.FirstCol = g.LastCol = 0;
}

namespace {

// Limits the grid rows to those of the current main row when both data sets have the master field;
// otherwise the grid keeps its rows. In either case it is rewound, so every main row starts at the
// top of its grid.
void ApplyMasterFilter(TPrintTemplate& t) {
    const TxxGrid& g = t.Grids.first();
    if (!g.F_MasterField.isEmpty() && t.MainData.Active() && t.MainData.HasField(g.F_MasterField) &&
        t.GridData.HasField(g.F_MasterField))
        t.GridData.SetFilter(g.F_MasterField, t.MainData.FieldText(g.F_MasterField));
    t.GridData.First();
}

}  // namespace

void TFrm_Tpl_Preview::DrawGridPages() {
    TxxGrid& g = Template.Grids.first();
    ApplyMasterFilter(Template);
    if (!g.F_Visual) return;
    g.FirstCol = g.LastCol = 0;
    // The first chunk always prints, so a grid without rows still shows its page and totals.
    do {
        drawGridChunk(0, 0);
        // A page is added only while rows remain, so the last chunk leaves no blank page behind
        // it.
        if (!Template.GridData.Eof()) NewPage();
    } while (!Template.GridData.Eof());
    g.FirstCol = g.LastCol = 0;
}

// Places the chunks of a grid into the cells of a page, left to right and then down. column and
// row keep their values between main rows, so the next grid continues in the next free cell.
void TFrm_Tpl_Preview::DrawGridCells(int& column, int& row) {
    TxxGrid& g = Template.Grids.first();
    ApplyMasterFilter(Template);
    if (!g.F_Visual) return;
    const int cols = Template.F_ModelColCount > 0 ? Template.F_ModelColCount : 1;
    const int rows = Template.F_ModelRowCount > 0 ? Template.F_ModelRowCount : 1;
    const int cellW = static_cast<int>(paperW_ / kUnit / cols), cellH = static_cast<int>(paperH_ / kUnit / rows);
    g.FirstCol = g.LastCol = 0;
    do {
        // The wrap comes before drawing, so a full page is followed by a new one only when
        // something is left to draw. With 2 x 2 cells the fifth chunk finds column 2, moves to row
        // 2, and so starts at cell (0, 0) of a new page.
        if (column >= cols) {
            column = 0;
            ++row;
        }
        if (row >= rows) {
            row = 0;
            NewPage();
        }
        drawGridChunk(column * cellW, row * cellH);
        ++column;
    } while (!Template.GridData.Eof());
    g.FirstCol = g.LastCol = 0;
}

void TFrm_Tpl_Preview::exportRow(const QStringList& cells) { ExportSheet << cells; }

// ---- printing and export ---------------------------------------------------------------------

bool TFrm_Tpl_Preview::PrintPages(int from, int to) {
    // The same flag guards building and printing, so a print asked for during either is refused
    // with false.
    if (building_) return false;
    building_ = true;  // no second print while this one runs
    updateStatus();
    setWindowTitle(QStringLiteral("打印预览 - 创建打印页..."));
    struct Hourglass {  // while the pages go out, also when printing fails
        Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Hourglass() { QApplication::restoreOverrideCursor(); }
    } hourglass;
    const int count = Pages.pageCount();
    const bool ok = PrintReportDocument(Pages, PrinterName, from, to, [this, count](int page, int percent) {
        setWindowTitle(QStringLiteral("%1 - 打印共%2页，当前正在打印第%3页。（完成%%4）...")
                           .arg(QCoreApplication::applicationName()).arg(count).arg(page).arg(percent));
        repaint();
    });
    // Released before updateStatus, which enables the actions again and restores the title.
    building_ = false;
    updateStatus();
    return ok;
}

void TFrm_Tpl_Preview::PrintCurrent() { PrintPages(CurrentPage(), CurrentPage()); }
void TFrm_Tpl_Preview::PrintAll() { PrintPages(1, 0); }

// Reads "7" as page 7, "5-12" as 5 to 12 and an empty text as all pages. A side that is not a
// number counts as 1, so "-3" means 1 to 3; anything after a second dash is dropped. The numbers
// are not checked against pageCount.
void TFrm_Tpl_Preview::ParsePageRange(const QString& text, int pageCount, int& from, int& to) {
    const QString t = text.trimmed();
    auto part = [](const QString& s) {
        bool ok = false;
        const int n = s.trimmed().toInt(&ok);
        return ok ? n : 1;
    };
    if (t.isEmpty()) {
        from = 1, to = pageCount;
    } else if (t.contains(u'-')) {
        from = part(t.section(u'-', 0, 0));
        to = part(t.section(u'-', 1, 1));
    } else {
        from = to = part(t);
    }
}

void TFrm_Tpl_Preview::PrintRange() {
    if (building_) return;
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("pnlPrintPage"));
    dlg.setWindowTitle(QStringLiteral("指定打印页码范围"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* group = new QGroupBox(QStringLiteral("页码范围"), &dlg);
    auto* g = new QVBoxLayout(group);
    auto* all = new QRadioButton(QStringLiteral("全部(&A)"), group);
    all->setObjectName(QStringLiteral("rbAllPage"));
    auto* cur = new QRadioButton(QStringLiteral("当前页(&E)"), group);
    cur->setObjectName(QStringLiteral("rbCurPage"));
    auto* range = new QRadioButton(QStringLiteral("页码范围(&G):"), group);
    range->setObjectName(QStringLiteral("rbPrintPage"));
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("edtPageRange"));
    // The validator admits digits and dashes but not their arrangement; ParsePageRange deals with
    // the rest.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), edit));
    all->setChecked(true);
    g->addWidget(all);
    g->addWidget(cur);
    g->addWidget(range);
    g->addWidget(edit);
    g->addWidget(new QLabel(QStringLiteral("请输入一个页码或用\"-\"连接的两个页码，\n例如：1 或 5-12"), group));
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("打印(&P)"), &dlg);
    ok->setObjectName(QStringLiteral("btnPrintPageOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), &dlg);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    if (RunModal(dlg) != QDialog::Accepted) return;
    if (all->isChecked()) return PrintAll();
    if (cur->isChecked()) return PrintCurrent();
    int from = 1, to = 0;
    // The text field counts only when the range button is chosen; left empty, it prints
    // everything.
    ParsePageRange(edit->text(), Pages.pageCount(), from, to);
    PrintPages(from, to);
}

// Copies the collected rows into a sheet whose rows and columns count from 1, while ExportSheet
// counts from 0. The widest row sets the number of columns.
void TFrm_Tpl_Preview::FillExportSheet(TSheetModel& sheet) const {
    sheet.Clear();
    int columns = 1;
    for (const QStringList& row : ExportSheet) columns = std::max(columns, static_cast<int>(row.size()));
    const int rows = static_cast<int>(ExportSheet.size());
    // At least one row is made even when nothing was collected; lastRow below still gets the true
    // count.
    sheet.EnsureSize(std::max(1, rows), columns);
    int tableFirst = -1, tableLast = -1;
    for (int r = 0; r < rows; ++r) {
        const QStringList& cells = ExportSheet[r];
        for (int c = 0; c < cells.size(); ++c) sheet.SetText(r + 1, c + 1, cells[c]);
        // A row with one cell in a wider sheet is taken for a title and merged across the table.
        // In a sheet of one column this cannot be told apart, so every row counts as a table row.
        if (cells.size() == 1 && columns > 1 && r != ExportHeaderRow) {  // a title
            sheet.Merge(r + 1, 1, r + 1, columns);
            sheet.Cell(r + 1, 1).format.wordWrap = true;
        } else {
            if (tableFirst < 0) tableFirst = r + 1;
            tableLast = r + 1;
        }
        if (r == ExportHeaderRow)
            for (int c = 1; c <= columns; ++c) {
                sheet.Cell(r + 1, c).format.bold = true;
                sheet.Cell(r + 1, c).format.hAlign = Qt::AlignHCenter;
                sheet.Cell(r + 1, c).format.vAlign = Qt::AlignVCenter;
            }
    }
    // The borders run from the first table row to the last. With titles in rows 1 and 2, the
    // header in 3 and data up to 10, the rectangle starts at row 3 and is 8 rows high.
    if (tableFirst > 0) sheet.SetCellBorders(QRect(1, tableFirst, columns, tableLast - tableFirst + 1), true);
    if (!Template.Grids.isEmpty()) {  // column widths from the grid's columns (tenths of a mm to pixels)
        // c advances for printed columns only, in the same order as the exported cells, so hidden
        // columns do not shift the widths.
        int c = 1;
        for (const TxxGridCol& col : Template.Grids.first().Cols)
            if (col.F_ColVisual && col.F_ColPrint)
                sheet.SetColumnWidth(c++, static_cast<int>(col.F_ColWidth * 0.1 / 25.4 * 96 * 38));
    }
    sheet.lastRow = rows;
    sheet.lastColumn = columns;
}

void TFrm_Tpl_Preview::ExportGrid() {
    const QString filter = QStringLiteral("Excel 工作簿 (*.xlsx);;CSV (*.csv)");
    QString name = AskFileName(this, true, QStringLiteral("结果导出"), filter, QStringLiteral("xlsx"));
    if (name.isEmpty()) return;
    // Any ending other than .csv leads to a workbook, and .xlsx is appended if it is missing:
    // "a.txt" is saved as "a.txt.xlsx".
    if (!name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        if (!name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) name += QStringLiteral(".xlsx");
        TSheetModel sheet;
        FillExportSheet(sheet);
        sheet.SaveXlsx(name);  // a failed save is ignored
        return;
    }
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;  // a failed save is ignored
    QByteArray out;
    for (const QStringList& row : ExportSheet) {
        QStringList cells;
        for (QString c : row) {
            // Line breaks and runs of spaces become single spaces, so a record stays on one line.
            // A cell with a comma or a quote is quoted and its quotes are doubled: a"b is written
            // as "a""b".
            c = c.simplified();
            if (c.contains(u',') || c.contains(u'"')) c = u'"' + c.replace(u'"', QStringLiteral("\"\"")) + u'"';
            cells << c;
        }
        // The CSV is written in GBK with CRLF line ends, and no mark of the encoding is added.
        out += gbk::encode(cells.join(u',')) + "\r\n";
    }
    f.write(out);
}

void TFrm_Tpl_Preview::Refresh() {
    // Nothing is queried here: the flag is set before closing, so whoever opened the dialog can
    // tell a refresh from a plain close.
    Refreshed = true;
    close();
}
