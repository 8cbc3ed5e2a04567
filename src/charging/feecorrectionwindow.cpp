/*
 * Lets a cashier choose one pending correction of a patient, have it approved and carry it out.
 * The window either receives a visit from its opener or, in find mode, searches for visits itself;
 * both ways end in a load that fills lists_. The three tabs, the detail grids and the OK button
 * are all drawn from lists_, and grid row n stands for entry n of its list, so a grid must not be
 * sorted on its own. OK passes the approver check, the card check and the approval prompt before
 * TFeeCorrection::Correct runs, and then loads the lists again.
 */
#include "charging/feecorrectionwindow.h"

#include "cards/cardcheck.h"
#include "charging/approvalprompt.h"
#include "charging/foundpatientchoice.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/text/dates.h"
#include "foundation/ui/approvercheck.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One grid column: field is the upper-case key into the row maps of TFeeCorrection, and width is
// in pixels. The order of entries in an array is the order of columns on screen.
struct TCorrectionColumn {
    const char* field;
    const char* caption;
    int width;
};

const TCorrectionColumn kPrescriptionColumns[] = {
    {"CFLSH0", "处方号", 90},   {"BCCFH0", "被冲处方号", 90}, {"GHH000", "挂号号", 100},    {"BRXM00", "病人姓名", 70},
    {"SRRQ00", "输入日期", 84}, {"SRSJ00", "输入时间", 70},   {"CFZJE0", "处方总金额", 84}, {"SFXMMC", "处方类别", 70},
    {"YFBMMC", "药房", 90},
};
const TCorrectionColumn kPrescriptionLineColumns[] = {
    {"CFLSH0", "处方号", 90}, {"YPNM00", "药品编码", 70}, {"YPMC00", "药品名称", 160}, {"YPGG00", "规格", 90},
    {"CFDW00", "单位", 50},   {"YPZSL0", "数量", 60},     {"LSDJ00", "单价", 70},
};
const TCorrectionColumn kOrderColumns[] = {
    {"YJDJH0", "医技单号", 90}, {"CXDJH0", "被冲医技单号", 96}, {"GHH000", "挂号号", 100},   {"BRXM00", "病人姓名", 70},
    {"ZLXMJC", "项目", 110},    {"KDRQ00", "开单日期", 84},     {"KDSJ00", "开单时间", 70}, {"ZJE000", "金额", 70},
    {"YJKSMC", "医技科室", 90}, {"KDYSXM", "开单医生", 70},
};
const TCorrectionColumn kOrderLineColumns[] = {
    {"SFDM00", "收费编码", 70}, {"SFXMMC", "项目名称", 160}, {"XMGG00", "规格", 80}, {"XMDW00", "单位", 50},
    {"XMDJ00", "单价", 70},     {"XMSL00", "数量", 60},       {"AMOUNT", "金额", 70},
};
// The query also delivers ZFJE00, which stays in the row map without a column. A field added here
// must be in the select of TFeeCorrection::Load, or its cells stay blank.
const TCorrectionColumn kFeeLineColumns[] = {
    {"MXID00", "明细号", 80}, {"DJH000", "单据号", 80}, {"XMMC00", "项目名称", 150}, {"XMGG00", "规格", 80},
    {"XMDW00", "单位", 50},   {"XMDJ00", "单价", 70},   {"XMSL00", "数量", 60},       {"HJJE00", "金额", 70},
    {"MZH000", "挂号号", 100}, {"CZRQ00", "日期", 84},  {"CZSJ00", "时间", 70},       {"CZYXM0", "操作员", 70},
};

// N is deduced from the array, so the column count follows the table of columns by itself.
// Selection is limited to one whole row because a correction takes exactly one.
template <size_t N>
QTableWidget* makeCorrectionGrid(QWidget* parent, const char* name, const TCorrectionColumn (&columns)[N]) {
    auto* g = new QTableWidget(0, int(N), parent);
    g->setObjectName(QLatin1String(name));
    QStringList captions;
    for (const TCorrectionColumn& c : columns) captions << QString::fromUtf8(c.caption);
    g->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < int(N); ++i) g->setColumnWidth(i, columns[i].width);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(false);
    return g;
}

// A stored date YYYYMMDD as the cashier reads it.
QString correctionCell(const char* field, const QString& value) {
    const QString f = QString::fromLatin1(field);
    // Only text of eight characters is tried as a date: "20240305" becomes "2024-03-05", while
    // "20241340" is no valid date and is shown unchanged.
    if ((f.endsWith(QLatin1String("RQ00"))) && value.size() == 8) {
        const QDate d = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
        if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    // prices keep at least the two decimals of money ("12.50"; "12.3456" as it is)
    if ((f == u"XMDJ00" || f == u"LSDJ00") && !value.isEmpty()) {
        // "12" has no point and becomes "12.00". In "12.5" the point is at 2 and the size is 4, so
        // the difference of 2 means one decimal and a zero is added. Longer fractions are not cut
        // or rounded.
        const qsizetype dot = value.indexOf(u'.');
        if (dot < 0) return value + QStringLiteral(".00");
        if (value.size() - dot == 2) return value + u'0';
    }
    return value;
}

// Quantities are in the list as well as amounts and prices. A new numeric column needs its field
// here to be right-aligned.
bool correctionRightAligned(const char* field) {
    static const QStringList money{"CFZJE0", "ZJE000", "HJJE00", "AMOUNT", "XMDJ00", "LSDJ00", "XMSL00", "YPZSL0"};
    return money.contains(QString::fromLatin1(field));
}

template <size_t N>
void fillCorrectionGrid(QTableWidget* g, const TCorrectionColumn (&columns)[N], const QList<QVariantMap>& rows) {
    // The row count is set before the cells because setItem needs an existing row. The table owns
    // the items: lowering the count or setting a new item deletes the old ones.
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < int(N); ++c) {
            auto* item = new QTableWidgetItem(correctionCell(columns[c].field, rows.at(r).value(QString::fromLatin1(columns[c].field)).toString()));
            if (correctionRightAligned(columns[c].field)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    // Selecting the first row also makes it the current one, which is what the detail grids and
    // CorrectFees read. On the two master grids with details, a change of current cell runs
    // showDetail.
    if (!rows.isEmpty()) g->selectRow(0);
}

QLineEdit* correctionEdit(QWidget* parent, const char* name, bool readOnly = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    if (readOnly) {
        // what the cashier cannot type into does not look like a field to type into
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    }
    return e;
}

QString rowText(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString(); }

}  // namespace

// The widgets must be built before the rest of the constructor touches them. Both panels exist in
// both modes and one is merely hidden, so code can fill either without asking for the mode. OK
// starts disabled, as the lists are still empty.
TfrmMZSF_FYXX00_TuiFei::TfrmMZSF_FYXX00_TuiFei(bool findMode, QMdiArea* area) : TfrmOperateModel(area), findMode_(findMode) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_TuiFei"));
    setWindowTitle(QStringLiteral("病人费用更正处理"));
    build();
    const QDate today = QDate::currentDate();
    edFromDate->setDate(today);
    edToDate->setDate(today);
    Panel_xx->setVisible(!findMode_);
    Panel_look->setVisible(findMode_);
    PageControl1->setCurrentIndex(0);
    updateOK();
}

// The object names given here are more than labels: OpenCorrectionWindow finds line edits by them
// when it applies handed-over values, so renaming one cuts off the value meant for it.
void TfrmMZSF_FYXX00_TuiFei::build() {
    auto* root = new QVBoxLayout(this);

    Panel_xx = new QGroupBox(QStringLiteral("病人信息"), this);
    Panel_xx->setObjectName(QStringLiteral("Panel_xx"));
    auto* px = new QGridLayout(Panel_xx);
    edBRXM00 = correctionEdit(Panel_xx, "edBRXM00");
    edXB0000 = correctionEdit(Panel_xx, "edXB0000");
    edCSRQ00 = correctionEdit(Panel_xx, "edCSRQ00");
    edFBBH00 = correctionEdit(Panel_xx, "edFBBH00");
    edFBMC00 = correctionEdit(Panel_xx, "edFBMC00");
    edMZH000 = correctionEdit(Panel_xx, "edMZH000");
    edBRBLH0 = correctionEdit(Panel_xx, "edBRBLH0");
    edBRLB00 = correctionEdit(Panel_xx, "edBRLB00");
    edGHKS00 = correctionEdit(Panel_xx, "edGHKS00");
    edGHLB00 = correctionEdit(Panel_xx, "edGHLB00");
    // Hidden but in use: outside find mode btnOKClick compares this card number with the card
    // presented.
    edICKH01 = correctionEdit(Panel_xx, "edICKH01");
    edICKH01->hide();
    edFBBH00->hide();
    // Each cell takes two grid columns, the caption at col and the field at col + 1. Captions at
    // 0, 2, 4 and 6 therefore leave columns 1, 3, 5 and 7 to stretch. The label needs no parent
    // here, as the layout gives it one.
    auto cell = [](QGridLayout* g, const QString& caption, QWidget* w, int row, int col) {
        auto* l = new QLabel(caption);
        g->addWidget(l, row, col, Qt::AlignRight);
        g->addWidget(w, row, col + 1);
    };
    cell(px, QStringLiteral("姓名"), edBRXM00, 0, 0);
    cell(px, QStringLiteral("性别"), edXB0000, 0, 2);
    cell(px, QStringLiteral("出生日期"), edCSRQ00, 0, 4);
    cell(px, QStringLiteral("费别"), edFBMC00, 0, 6);
    cell(px, QStringLiteral("挂号号"), edMZH000, 1, 0);
    cell(px, QStringLiteral("病历号"), edBRBLH0, 1, 2);
    cell(px, QStringLiteral("账户类别"), edBRLB00, 1, 4);
    cell(px, QStringLiteral("挂号科室"), edGHKS00, 1, 6);
    cell(px, QStringLiteral("挂号类别"), edGHLB00, 2, 0);
    for (int c : {1, 3, 5, 7}) px->setColumnStretch(c, 1);
    root->addWidget(Panel_xx);

    Panel_look = new QGroupBox(QStringLiteral("病人信息查询"), this);
    Panel_look->setObjectName(QStringLiteral("Panel_look"));
    auto* pl = new QGridLayout(Panel_look);
    edICKH00 = correctionEdit(Panel_look, "edICKH00");
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), Panel_look);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    edFromDate = new QDateEdit(Panel_look);
    edFromDate->setObjectName(QStringLiteral("edFromDate"));
    edToDate = new QDateEdit(Panel_look);
    edToDate->setObjectName(QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 40);
    }
    // The registration number and record number can be typed, but edBRXM01 keeps the read-only
    // default: its name comes only from a visit already found.
    edMZH001 = correctionEdit(Panel_look, "edMZH001", false);
    edMZH001->setMaxLength(12);
    edBRBLH01 = correctionEdit(Panel_look, "edBRBLH01", false);
    edBRBLH01->setMaxLength(20);
    edBRXM01 = correctionEdit(Panel_look, "edBRXM01");
    btnFidnByTwo = new QPushButton(QStringLiteral("查找(&U)"), Panel_look);
    btnFidnByTwo->setObjectName(QStringLiteral("btnFidnByTwo"));
    cell(pl, QStringLiteral("就诊卡号"), edICKH00, 0, 0);
    pl->addWidget(BitBtn1, 0, 2);
    cell(pl, QStringLiteral("挂号日期"), edFromDate, 0, 3);
    cell(pl, QStringLiteral("至"), edToDate, 0, 5);
    cell(pl, QStringLiteral("挂号号"), edMZH001, 1, 0);
    cell(pl, QStringLiteral("病历号"), edBRBLH01, 1, 3);
    cell(pl, QStringLiteral("姓名"), edBRXM01, 1, 5);
    pl->addWidget(btnFidnByTwo, 1, 7);
    for (int c : {1, 4, 6}) pl->setColumnStretch(c, 1);
    root->addWidget(Panel_look);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The detail grid may be null, as for the fee lines, which have no second level; the master
    // then fills the page alone. With a detail, spare height is shared 3 to 2.
    auto page = [&](const QString& caption, QTableWidget* master, QTableWidget* detail) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        if (detail) {
            auto* split = new QSplitter(Qt::Vertical, w);
            split->addWidget(master);
            split->addWidget(detail);
            split->setStretchFactor(0, 3);
            split->setStretchFactor(1, 2);
            l->addWidget(split);
        } else {
            l->addWidget(master);
        }
        PageControl1->addTab(w, caption);
    };
    DBGridCF = makeCorrectionGrid(this, "DBGridCF", kPrescriptionColumns);
    DBGridCFMX = makeCorrectionGrid(this, "DBGridCFMX", kPrescriptionLineColumns);
    DBGridYJ = makeCorrectionGrid(this, "DBGridYJ", kOrderColumns);
    DBGridYJMX = makeCorrectionGrid(this, "DBGridYJMX", kOrderLineColumns);
    DBGridFY = makeCorrectionGrid(this, "DBGridFY", kFeeLineColumns);
    // The order of these three calls is fixed by TCorrectionPage: the tab index is cast straight
    // to that enum, and currentMaster maps the same numbers to grids. A tab inserted in between
    // would send rows to the wrong procedure.
    page(QStringLiteral("待审批的处方项目(&P) "), DBGridCF, DBGridCFMX);
    page(QStringLiteral("待审批的非处方项目(&F) "), DBGridYJ, DBGridYJMX);
    page(QStringLiteral("未结算的费用列表(&N) "), DBGridFY, nullptr);
    root->addWidget(PageControl1, 1);

    btnOK = new QPushButton(QStringLiteral("确定(&Q)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    BitBtn2 = new QPushButton(QStringLiteral("退出(&X)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Auto-default would let Enter press a button in a dialog, and one of these starts a
    // correction.
    for (QPushButton* b : {btnOK, BitBtn2, BitBtn1, btnFidnByTwo}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(BitBtn2);
    root->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiFei::btnOKClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiFei::BitBtn1Click);
    connect(btnFidnByTwo, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiFei::btnFidnByTwoClick);
    // Connected after the tabs are added, so the change of current tab caused by the first addTab
    // does not reach updateOK.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { updateOK(); });
    connect(DBGridCF, &QTableWidget::currentCellChanged, this, [this] { showDetail(); });
    connect(DBGridYJ, &QTableWidget::currentCellChanged, this, [this] { showDetail(); });
}

QTableWidget* TfrmMZSF_FYXX00_TuiFei::currentMaster() const {
    switch (PageControl1->currentIndex()) {
    case 0:
        return DBGridCF;
    case 1:
        return DBGridYJ;
    default:
        return DBGridFY;
    }
}

// Must run after each change of lists_, closing_ or the tab. For instance, with two prescriptions
// and no orders the button is on for the first tab and goes off on the second.
void TfrmMZSF_FYXX00_TuiFei::updateOK() {
    const auto page = static_cast<TCorrectionPage>(PageControl1->currentIndex());
    btnOK->setEnabled(!closing_ && !lists_.Of(page).isEmpty());
}

void TfrmMZSF_FYXX00_TuiFei::showLists() {
    fillCorrectionGrid(DBGridCF, kPrescriptionColumns, lists_.Prescriptions);
    fillCorrectionGrid(DBGridYJ, kOrderColumns, lists_.Orders);
    fillCorrectionGrid(DBGridFY, kFeeLineColumns, lists_.FeeLines);
    // Called even though the grids' signals may have done so: a refilled grid that was already on
    // row 0 need not report a new current cell, and the detail would then still belong to the
    // previous row.
    showDetail();
    updateOK();
}

// Both details are read again whichever master moved, so one step can cost two queries. An error
// in the first leaves the second grid as it was.
void TfrmMZSF_FYXX00_TuiFei::showDetail() {
    try {
        const int cf = DBGridCF->currentRow();
        fillCorrectionGrid(DBGridCFMX, kPrescriptionLineColumns,
             cf >= 0 && cf < lists_.Prescriptions.size() ? TFeeCorrection::PrescriptionLines(rowText(lists_.Prescriptions.at(cf), "CFLSH0"))
                                                         : QList<QVariantMap>());
        // While showLists refills DBGridCF, its signal can arrive here with DBGridYJ still holding
        // the previous rows. The size test covers that: an old row 4 against a new list of two
        // orders gives an empty detail, not an index past the end.
        const int yj = DBGridYJ->currentRow();
        fillCorrectionGrid(DBGridYJMX, kOrderLineColumns,
             yj >= 0 && yj < lists_.Orders.size() ? TFeeCorrection::OrderLines(rowText(lists_.Orders.at(yj), "YJDJH0"))
                                                  : QList<QVariantMap>());
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}

// Step 1 of a load: an insured visit's patient must exist, else the window closes.
bool TfrmMZSF_FYXX00_TuiFei::insuredCheck() {
    if (TFeeCorrection::InsuredPatientComplete(patientId_, insuranceRegNo_)) return true;
    // The lists are emptied before the message, so no row of the patient remains on screen while
    // the box is open; closing_ then keeps OK disabled until the window goes.
    lists_ = {};
    showLists();
    closing_ = true;
    updateOK();
    ShowCaptionedBox(QStringLiteral("操作失败"), QStringLiteral("该医保病人数据不完整,查找不到该医保病人的就诊卡号！"), IconError);
    // The close is queued because this can run inside OpenCorrectionWindow, which still uses the
    // window and returns it afterwards.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return false;
}

// The patient is stored first because both loads and the later correction read patientId_.
void TfrmMZSF_FYXX00_TuiFei::LoadPatient(qint64 patientId) {
    patientId_ = patientId;
    if (findMode_) LoadPendingItemsForVisits();
    else LoadPendingItems();
}

// Loads the single visit whose number stands in edMZH000, so that field and insuranceRegNo_ must
// be filled before the call.
void TfrmMZSF_FYXX00_TuiFei::LoadPendingItems() {
    try {
        if (!insuredCheck()) return;
        lists_ = TFeeCorrection::Load(patientId_, {edMZH000->text().trimmed()});
    } catch (const EDatabaseError& e) {
        // After an error the lists are emptied, so rows of an earlier load cannot be chosen for
        // correction.
        lists_ = {};
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    showLists();
}

// Find mode covers the visits held in found_, not just the first one shown in the panel. Load
// still restricts the rows to patientId_.
void TfrmMZSF_FYXX00_TuiFei::LoadPendingItemsForVisits() {
    try {
        if (!insuredCheck()) return;
        lists_ = TFeeCorrection::Load(patientId_, found_.RegistrationNos());
    } catch (const EDatabaseError& e) {
        lists_ = {};
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    showLists();
}

void TfrmMZSF_FYXX00_TuiFei::reload() {
    if (findMode_) LoadPendingItemsForVisits();
    else LoadPendingItems();
}

void TfrmMZSF_FYXX00_TuiFei::BitBtn1Click() {
    PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    card = card.trimmed();
    edICKH00->setText(card);
    // Starting from empty criteria keeps values typed for an earlier search from narrowing the
    // search by card.
    criteria_ = {};
    criteria_.CardNo = card;  // no card number: no patient restriction, the cashier chooses
    FindVisits();
}

void TfrmMZSF_FYXX00_TuiFei::btnFidnByTwoClick() {
    // The name and record number the last search filled in belong to that patient: a registration
    // number typed for another one would find nothing with them.
    if (!edMZH001->text().trimmed().isEmpty()) {
        edBRXM01->clear();
        edBRBLH01->clear();
    }
    // Collected in a local value so that a search refused for lack of input leaves criteria_
    // untouched.
    TVisitCriteria c;
    c.RegistrationNo = edMZH001->text().trimmed();
    c.RecordNo = edBRBLH01->text().trimmed();
    c.Name = edBRXM01->text().trimmed();
    if (!c.HasTypedValue(false)) {
        ShowInfoBox(QStringLiteral("病人姓名、病历号、挂号号 不能同时为空"));
        edMZH001->setFocus(Qt::OtherFocusReason);
        return;
    }
    criteria_ = c;
    FindVisits();
    // This search started without a card, so the patient's card number is looked up now;
    // btnOKClick needs it in edICKH00 for the card check.
    if (found_.PatientId() != 0) {
        try {
            edICKH00->setText(found_.CardNoOfPatient());
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        }
    }
}

void TfrmMZSF_FYXX00_TuiFei::fillPatientPanel(const QVariantMap& v) {
    edBRXM00->setText(rowText(v, "XM0000"));
    edXB0000->setText(rowText(v, "XB0000"));
    edCSRQ00->setText(FormatChineseDate(rowText(v, "CSRQ00")));
    edFBBH00->setText(rowText(v, "FBBH00"));
    edFBMC00->setText(rowText(v, "FBMC00"));
    edBRBLH0->setText(rowText(v, "BRBLH0"));
    edGHKS00->setText(rowText(v, "GHKSMC"));
    edGHLB00->setText(rowText(v, "GHLBMC"));
    edBRLB00->setText(rowText(v, "JFLBMC"));
    edMZH000->setText(rowText(v, "GHH000"));
    // insuredCheck reads this number, so the panel must be filled before LoadPatient is called.
    insuranceRegNo_ = rowText(v, "YBGHH0");
    edBRXM01->setText(rowText(v, "XM0000"));
    edBRBLH01->setText(rowText(v, "BRBLH0"));
    // Name and sex are kept apart from the fields because btnFidnByTwoClick and a search without
    // result clear edBRXM01, while CorrectFees still needs the values of the loaded patient.
    searchName_ = rowText(v, "XM0000");
    searchSex_ = rowText(v, "XB0000");
}

// The caller puts the card or the typed values into criteria_ first; this adds the purpose, the
// date range and the pending-items switch, which is on only when SF_SFGLGZGHD is "Y".
void TfrmMZSF_FYXX00_TuiFei::FindVisits() {
    criteria_.Purpose = TVisitPurpose::Correction;
    criteria_.From = edFromDate->date();
    criteria_.To = edToDate->date();
    criteria_.OnlyWithPendingItems = GetCS(QStringLiteral("SF_SFGLGZGHD"), QStringLiteral("N")) == QLatin1String("Y");
    TFindOutcome outcome;
    try {
        outcome = found_.Find(criteria_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    if (outcome != TFindOutcome::Found) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未找到该持卡病人的信息,请稍候再试!"), IconInformation);
        for (QLineEdit* e : {edICKH00, edBRXM01, edBRBLH01, edMZH001}) e->clear();
        return;
    }
    // Visits of several patients: the lists keep to the one the cashier chooses.
    if (!ChooseFoundPatient(found_)) return;
    fillPatientPanel(found_.FirstVisit());
    LoadPatient(found_.PatientId());
}

// The checks run from approver to card to the approval prompt inside CorrectFees, and each one can
// stop the correction before anything is written.
void TfrmMZSF_FYXX00_TuiFei::btnOKClick() {
    if (closing_ || patientId_ == 0) return;
    QString badge;
    try {
        if (!CheckApproverByParam(QStringLiteral("费用更正审核"), QStringLiteral("审核人"), QString::fromLatin1(kCorrectionApproverParam),
                                  QStringLiteral("-1"), badge))
            return;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    // Each mode has its own card field: the visible one filled by a search, or the hidden one
    // filled by the opener.
    if (!CheckCardMatchesPatient(findMode_ ? edICKH00->text() : edICKH01->text())) return;
    try {
        CorrectFees(badge);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    // Reached after success, refusal, a cancelled prompt and a database error alike, so the lists
    // show what the database holds now.
    reload();
}

void TfrmMZSF_FYXX00_TuiFei::CorrectFees(const QString& approverBadge) {
    const auto page = static_cast<TCorrectionPage>(PageControl1->currentIndex());
    const QList<QVariantMap>& rows = lists_.Of(page);
    const int row = currentMaster()->currentRow();
    // The current row is -1 when nothing is selected, and no correction is started then.
    if (row < 0 || row >= rows.size()) return;
    QString verified;
    if (!approverBadge.isEmpty()) {
        verified = ApproverNameOf(approverBadge);
        // Without a name for the badge, the badge itself is handed on, so the prompt still
        // receives who was verified.
        if (verified.isEmpty()) verified = approverBadge;
    }
    QString reason, approver;
    if (!AskApproval(QStringLiteral("更正"), verified, reason, approver)) return;
    TCorrectionRequest r;
    r.Page = page;
    // The whole row map is copied, including fields without a column, because Correct looks up its
    // keys there.
    r.Row = rows.at(row);
    r.PatientId = patientId_;
    // Correct passes name and sex on only for fee lines; they are filled for each page all the
    // same.
    r.Name = findMode_ ? searchName_ : edBRXM00->text();
    r.Sex = findMode_ ? searchSex_ : edXB0000->text();
    r.Approver = approver;
    r.Reason = reason;
    const TCorrectionOutcome out = TFeeCorrection::Correct(r);
    if (!out.Corrected) {
        ShowDetailMessage(QStringLiteral("操作失败"), out.Message, out.Detail);
        return;
    }
    // By now Correct has committed, so this message only reports and nothing can be taken back
    // from here.
    ShowCaptionedBox(QStringLiteral("恭喜"), TFeeCorrection::SuccessText(page), IconInformation);
}

QWidget* OpenCorrectionWindow(const TWindowRequest& r) {
    bool visitHandedOver = false;
    // The arguments are scanned once before the window exists because the mode is fixed in the
    // constructor.
    for (const auto& arg : r.args) visitHandedOver = visitHandedOver || arg.first == u"LoadPatient";
    // The menu (SF_MZFYGZTFCL "N") opens it to find visits itself; the visit search hands one over.
    const bool findMode = !visitHandedOver;
    auto* w = new TfrmMZSF_FYXX00_TuiFei(findMode);
    // Arguments are applied in the order given, and LoadPatient loads at once. The opener must
    // therefore list InsuranceRegNo and the edMZH000 text before it. A name other than the three
    // known ones is taken as the object name of a line edit, and is ignored when there is none.
    for (const auto& [name, value] : r.args) {
        if (name == u"PatientId") w->SetPatientId(value.toLongLong());
        else if (name == u"InsuranceRegNo") w->SetInsuranceRegNo(value);
        else if (name == u"LoadPatient") w->LoadPatient(value.toLongLong());
        else if (auto* e = w->findChild<QLineEdit*>(name)) e->setText(value);
    }
    return w;
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_TuiFei, OpenCorrectionWindow);
