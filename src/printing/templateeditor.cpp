/*
 * Edits a report template in a dialog: the objects of the page and of the bands are listed in a
 * tree, drawn as a layout and changed one at a time. All of it works on the loaded Doc; a
 * selection is just a band index and an object index into it, turned into a pointer on demand.
 * Applying an edit changes Doc, then rebuilds the tree and the picture from it. Checking,
 * previewing and saving all pass through CheckFaults, and the last two are refused while faults
 * remain. Closing with unsaved changes offers to save first.
 */
#include "printing/templateeditor.h"

#include "foundation/ui/messages.h"
#include "printing/printframe.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Together the two roles address an object in Doc: the band index, or -1 for the page, and the
// index among its objects. Heading rows carry neither, which is how the selection handler tells
// them apart.
constexpr int kBandRole = Qt::UserRole;
constexpr int kOpRole = Qt::UserRole + 1;

QString Place(const QRectF& r) {
    return QStringLiteral("%1, %2  %3×%4").arg(r.left(), 0, 'f', 1).arg(r.top(), 0, 'f', 1).arg(r.width(), 0, 'f', 1).arg(r.height(), 0, 'f', 1);
}

QString KindText(const ReportOp& op) {
    switch (op.kind) {
    case ReportOp::Text: return QStringLiteral("文本");
    case ReportOp::RichText: return QStringLiteral("富文本");
    case ReportOp::Line: return QStringLiteral("线");
    case ReportOp::Rect: return QStringLiteral("框");
    default: return QStringLiteral("图片");
    }
}

// Negative numbers can be entered, so BtnApplyClick has to hold sizes at zero or above itself. The
// box keeps one decimal: 12.34 shows as 12.3.
QDoubleSpinBox* MmBox(QWidget* parent, const char* name) {
    auto* b = new QDoubleSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(-500, 1000);
    b->setDecimals(1);
    b->setSingleStep(0.5);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}

}  // namespace

// Builds and connects the widgets before loading, so a failed load still leaves a window with a
// message and a working Close button. Provided, PreviewData, RequiredObjects and PreviewMemos are
// not read here but when checking or previewing, so they may be filled in after construction.
TfrmReportTemplateEditor::TfrmReportTemplateEditor(const QString& fileName, QWidget* parent) : QDialog(parent), FileName(fileName) {
    setObjectName(QStringLiteral("frmReportTemplateEditor"));
    setWindowTitle(QStringLiteral("报表模板编辑 - ") + QFileInfo(fileName).fileName());
    resize(1100, 720);
    auto* top = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    top->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("数据带与对象:"), left));
    TreeLayout = new QTreeWidget(left);
    TreeLayout->setObjectName(QStringLiteral("TreeLayout"));
    TreeLayout->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("类型/数据集"), QStringLiteral("文本"), QStringLiteral("位置(mm)")});
    TreeLayout->header()->setSectionResizeMode(QHeaderView::Interactive);
    TreeLayout->setColumnWidth(0, 130);
    TreeLayout->setColumnWidth(1, 110);
    TreeLayout->setColumnWidth(2, 170);
    ll->addWidget(TreeLayout, 1);

    auto* box = new QGroupBox(QStringLiteral("对象"), left);
    auto* form = new QFormLayout(box);
    EdName = new QLineEdit(box);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setReadOnly(true);
    EdText = new QLineEdit(box);
    EdText->setObjectName(QStringLiteral("EdText"));
    EdLeft = MmBox(box, "EdLeft");
    EdTop = MmBox(box, "EdTop");
    EdWidth = MmBox(box, "EdWidth");
    EdHeight = MmBox(box, "EdHeight");
    form->addRow(QStringLiteral("名称"), EdName);
    form->addRow(QStringLiteral("文本"), EdText);
    auto* xy = new QHBoxLayout;
    xy->addWidget(new QLabel(QStringLiteral("左"), box));
    xy->addWidget(EdLeft);
    xy->addWidget(new QLabel(QStringLiteral("上"), box));
    xy->addWidget(EdTop);
    form->addRow(QStringLiteral("位置"), xy);
    auto* wh = new QHBoxLayout;
    wh->addWidget(new QLabel(QStringLiteral("宽"), box));
    wh->addWidget(EdWidth);
    wh->addWidget(new QLabel(QStringLiteral("高"), box));
    wh->addWidget(EdHeight);
    form->addRow(QStringLiteral("大小"), wh);
    BtnApply = new QPushButton(QStringLiteral("应用(&A)"), box);
    BtnApply->setObjectName(QStringLiteral("BtnApply"));
    form->addRow(QString(), BtnApply);
    ll->addWidget(box);
    MemoCheck = new QPlainTextEdit(left);
    MemoCheck->setObjectName(QStringLiteral("MemoCheck"));
    MemoCheck->setReadOnly(true);
    MemoCheck->setMaximumHeight(90);
    ll->addWidget(MemoCheck);

    auto* scroll = new QScrollArea(split);
    ImgLayout = new QLabel(scroll);
    ImgLayout->setObjectName(QStringLiteral("ImgLayout"));
    ImgLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(ImgLayout);
    scroll->setWidgetResizable(true);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({380, 480});

    auto* bar = new QHBoxLayout;
    BtnCheck = new QPushButton(QStringLiteral("检查(&C)"), this);
    BtnPreview = new QPushButton(QStringLiteral("预览(&V)"), this);
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BtnCheck->setObjectName(QStringLiteral("BtnCheck"));
    BtnPreview->setObjectName(QStringLiteral("BtnPreview"));
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    bar->addStretch();
    for (QPushButton* b : {BtnCheck, BtnPreview, BtnSave, BtnClose}) bar->addWidget(b);
    top->addLayout(bar);

    // Headings have no object role, and the item can be null when the tree is cleared; both leave
    // the previous selection and the panel as they are.
    connect(TreeLayout, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        if (it && it->data(0, kOpRole).isValid()) SelectObject(it->data(0, kBandRole).toInt(), it->data(0, kOpRole).toInt());
    });
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
    connect(BtnCheck, &QPushButton::clicked, this, [this] { BtnCheckClick(); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { close(); });

    loaded_ = Doc.load(FileName);
    if (!loaded_) MemoCheck->setPlainText(QStringLiteral("模板文件不能读取：") + FileName);
    // After a failed load, disabling save also keeps the unreadable file from being overwritten
    // with whatever Doc then holds.
    for (QPushButton* b : {BtnApply, BtnCheck, BtnPreview, BtnSave}) b->setEnabled(loaded_);
    fillTree();
    drawLayout();
}

// Rebuilds the whole tree from Doc, which drops the current item. A caller that wants the panel
// and picture to follow must call SelectObject afterwards, as BtnApplyClick does.
void TfrmReportTemplateEditor::fillTree() {
    TreeLayout->clear();
    auto addOps = [&](QTreeWidgetItem* parent, int band, const QList<ReportOp>& ops) {
        for (int i = 0; i < ops.size(); ++i) {
            const ReportOp& op = ops[i];
            auto* it = new QTreeWidgetItem(parent, {op.name.isEmpty() ? QStringLiteral("(无名)") : op.name, KindText(op), op.text,
                                                    Place(op.rect)});
            it->setData(0, kBandRole, band);
            it->setData(0, kOpRole, i);
        }
    };
    auto* page = new QTreeWidgetItem(TreeLayout, {QStringLiteral("页面"), QStringLiteral("固定对象"), QString(),
                                                  QStringLiteral("数据区 %1 至 %2").arg(Doc.bandsTopMm).arg(Doc.bandsBottomMm)});
    if (!Doc.pages.isEmpty()) addOps(page, -1, Doc.pages.first().ops);
    for (int b = 0; b < Doc.bands.size(); ++b) {
        const ReportDataBand& band = Doc.bands[b];
        QString kind = band.kind == ReportDataBand::Footer ? QStringLiteral("页脚: ") + band.master
                       : band.master.isEmpty()            ? QStringLiteral("主数据: ") + band.dataset
                                                          : QStringLiteral("明细数据: ") + band.dataset;
        QString info = QStringLiteral("高 %1").arg(band.heightMm);
        if (band.kind == ReportDataBand::Data && !band.master.isEmpty()) info += QStringLiteral("，主带 ") + band.master;
        if (band.newPage) info += QStringLiteral("，每行换页");
        if (band.reprint) info += QStringLiteral("，续页重印");
        auto* it = new QTreeWidgetItem(TreeLayout, {band.name, kind, QString(), info});
        addOps(it, b, band.ops);
    }
    TreeLayout->expandAll();
}

// The page as laid out: the fixed objects, and each band once under the other from the top of the
// band area, outlined and named.
void TfrmReportTemplateEditor::drawLayout() {
    ReportDocument view;
    // A scratch copy, so frames and marks never reach Doc or the saved file. A default page is
    // used when the template has none, since the code below relies on page 0.
    view.pages << (Doc.pages.isEmpty() ? ReportPage{} : Doc.pages.first());
    double y = Doc.bandsTopMm;
    ReportOp area;
    area.kind = ReportOp::Rect;
    area.rect = QRectF(1, Doc.bandsTopMm, view.pages[0].widthMm - 2, Doc.bandsBottomMm - Doc.bandsTopMm);
    area.pen = QColor(160, 160, 160);
    area.penMm = 0.2;
    view.pages[0].ops.prepend(area);
    for (const ReportDataBand& b : Doc.bands) {
        ReportOp frame;
        frame.kind = ReportOp::Rect;
        frame.rect = QRectF(1, y, view.pages[0].widthMm - 2, b.heightMm);
        frame.pen = QColor(70, 110, 200);
        frame.fill = b.kind == ReportDataBand::Footer ? QColor(240, 246, 236) : b.master.isEmpty() ? QColor(236, 242, 252) : QColor(252, 249, 236);
        frame.penMm = 0.2;
        view.pages[0].ops << frame;
        ReportOp name = TemplateTextOp(QString(), QRectF(1.5, y, 14, 3), b.name, 5);
        name.font.color = QColor(70, 110, 200);
        name.align = Qt::AlignLeft | Qt::AlignTop;
        view.pages[0].ops << name;
        for (ReportOp op : b.ops) {
            // Band objects are stored relative to the top of their band, so the copy is moved down
            // by it.
            op.rect.translate(0, y);
            view.pages[0].ops << op;
        }
        // With the area starting at 20 and heights 8 and 6, the bands lie at 20 and 28 and the
        // next one at 34.
        y += b.heightMm;
    }
    // the selected object in red
    if (const ReportOp* s = selected()) {
        ReportOp mark;
        mark.kind = ReportOp::Rect;
        mark.rect = s->rect;
        if (band_ >= 0) {
            // Must add up the heights just as the drawing loop does, or the mark would miss its
            // object.
            double top = Doc.bandsTopMm;
            for (int i = 0; i < band_; ++i) top += Doc.bands[i].heightMm;
            mark.rect.translate(0, top);
        }
        mark.pen = Qt::red;
        mark.penMm = 0.4;
        view.pages[0].ops << mark;
    }
    ImgLayout->setPixmap(QPixmap::fromImage(view.pageImage(0, 55)));  // the whole width of the page in view
}

// Looks the object up anew from band_ and op_, with both indices checked, and gives null when
// nothing fits. The pointer goes straight into Doc's lists, so it must not be kept over a change
// to them.
ReportOp* TfrmReportTemplateEditor::selected() {
    if (band_ == -1 && !Doc.pages.isEmpty() && op_ >= 0 && op_ < Doc.pages.first().ops.size()) return &Doc.pages.first().ops[op_];
    if (band_ >= 0 && band_ < Doc.bands.size() && op_ >= 0 && op_ < Doc.bands[band_].ops.size()) return &Doc.bands[band_].ops[op_];
    return nullptr;
}

// The indices are stored first because selected() reads them; a pair that matches no object
// empties the panel. The tree's highlight is not moved, so the tree's own handler can call this
// without a loop.
void TfrmReportTemplateEditor::SelectObject(int band, int op) {
    band_ = band;
    op_ = op;
    const ReportOp* o = selected();
    EdName->setText(o ? o->name : QString());
    EdText->setText(o ? o->text : QString());
    EdText->setEnabled(o && (o->kind == ReportOp::Text || o->kind == ReportOp::RichText));
    EdLeft->setValue(o ? o->rect.left() : 0);
    EdTop->setValue(o ? o->rect.top() : 0);
    EdWidth->setValue(o ? o->rect.width() : 0);
    EdHeight->setValue(o ? o->rect.height() : 0);
    drawLayout();
}

// Searches the page before the bands and takes the first exact match, so a name used in both gives
// the page's object. The comma expressions select, then return true.
bool TfrmReportTemplateEditor::SelectObjectNamed(const QString& name) {
    if (!Doc.pages.isEmpty())
        for (int i = 0; i < Doc.pages.first().ops.size(); ++i)
            if (Doc.pages.first().ops[i].name == name) return SelectObject(-1, i), true;
    for (int b = 0; b < Doc.bands.size(); ++b)
        for (int i = 0; i < Doc.bands[b].ops.size(); ++i)
            if (Doc.bands[b].ops[i].name == name) return SelectObject(b, i), true;
    return false;
}

void TfrmReportTemplateEditor::BtnApplyClick() {
    ReportOp* o = selected();
    if (!o) return;
    if (o->kind == ReportOp::Text || o->kind == ReportOp::RichText) o->text = EdText->text();
    if (o->kind == ReportOp::Line) {  // a line keeps its run, moved to the new start
        // A line from 10,20 to 60,20 has the run 50,0, so a new left of 15 moves its end to 65.
        // Working with points keeps lines that run left or upward; the width and height boxes are
        // ignored.
        const QPointF run = o->rect.bottomRight() - o->rect.topLeft();
        o->rect = QRectF(QPointF(EdLeft->value(), EdTop->value()), QPointF(EdLeft->value() + run.x(), EdTop->value() + run.y()));
    } else {
        o->rect = QRectF(EdLeft->value(), EdTop->value(), std::max(0.0, EdWidth->value()), std::max(0.0, EdHeight->value()));
    }
    modified_ = true;
    // Taken aside before the rebuild, because a change of the current tree item can write band_
    // and op_ through SelectObject. The call after it refreshes the panel and the picture.
    const int band = band_, op = op_;
    fillTree();
    SelectObject(band, op);
}

// The shared gate for check, preview and save. Without a Provided callback the list of sets is
// empty, so each field reference and each data band is reported as a fault.
QString TfrmReportTemplateEditor::CheckFaults() const {
    return CheckTemplate(Doc, Provided ? Provided() : QList<TemplateDataSet>(), RequiredObjects, QStringLiteral("\n"));
}

void TfrmReportTemplateEditor::BtnCheckClick() {
    QStringList sets;
    for (const TemplateDataSet& s : Provided ? Provided() : QList<TemplateDataSet>())
        sets << s.name + QStringLiteral("(") + s.fields.join(QStringLiteral(", ")) + QStringLiteral(")");
    const QString faults = CheckFaults();
    MemoCheck->setPlainText((faults.isEmpty() ? QStringLiteral("检查通过。") : QStringLiteral("检查发现问题：\n") + faults) +
                            QStringLiteral("\n打印提供的数据集：") + sets.join(QStringLiteral("；")));
}

// Works on Doc in memory, so applied but unsaved edits are shown. The check uses the sets from
// Provided while the pages are filled from PreviewData, so both must describe the same sets and
// fields.
void TfrmReportTemplateEditor::BtnPreviewClick() {
    const QString faults = CheckFaults();
    if (!faults.isEmpty()) {
        MemoCheck->setPlainText(QStringLiteral("检查发现问题，不能预览：\n") + faults);
        return;
    }
    const QList<TemplateDataSet> rows = PreviewData ? PreviewData() : QList<TemplateDataSet>();
    // Tests for no sets at all; sets without rows still go on to the preview.
    if (rows.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("没有可预览的数据，请先查询清单！"), IconInformation);
        return;
    }
    OutputTemplateDocument(FillTemplateBands(Doc, rows), QStringLiteral("N"), PreviewMemos);
}

// The result tells closeEvent whether it may close: false covers both faults and a failed write,
// and in both cases modified_ is left as it was.
bool TfrmReportTemplateEditor::BtnSaveClick() {
    const QString faults = CheckFaults();
    if (!faults.isEmpty()) {
        MemoCheck->setPlainText(QStringLiteral("检查发现问题，模板未保存：\n") + faults);
        return false;
    }
    if (!Doc.save(FileName)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("模板保存失败：") + FileName, IconWarning);
        return false;
    }
    modified_ = false;
    MemoCheck->setPlainText(QStringLiteral("模板已保存：") + FileName);
    return true;
}

// The order of the conditions matters: the question appears only after a change, and saving is
// tried only on yes. Answering no closes and drops the edits; a yes whose save fails keeps the
// dialog open, with the faults or the failure shown.
void TfrmReportTemplateEditor::closeEvent(QCloseEvent* event) {
    if (modified_ && AskYesNo(QStringLiteral("模板已修改，是否保存？"), QStringLiteral("提示")) && !BtnSaveClick()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
