/*
 * Runs the window that refunds a patient's charges: pending prescriptions, orders and fees are
 * approved row by row, and the approved rows are then refunded together. The state lives in desk_;
 * the grids are drawn from it and write back only the picked row. A patient arrives through
 * OpenRefundWindow or, in find mode, through FindVisits, and both fill the patient fields and call
 * SetPatient before LoadPatient. ApproveSelected and btnShengPiClick change the approved list, and
 * each change ends in afterApprovalChange, which redraws that list and its total. btnOKClick hands
 * desk_ and the shown fields to a TRefundTransaction.
 */
#include "charging/refundwindow.h"

#include "charging/refundsettle.h"

#include "cards/cardcheck.h"
#include "foundation/db/dberror.h"
#include "foundation/text/dates.h"
#include "charging/foundpatientchoice.h"
#include "charging/visitload.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The object name matters beyond styling: OpenRefundWindow finds an edit by it with findChild and
// fills it from the request, so renaming an edit breaks callers that pass its name. Edits are
// read-only unless the caller says otherwise; setText from code still works on them.
QLineEdit* rwEdit(QWidget* parent, const char* name, bool readOnly = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

// Starts with no rows and as many columns as headings, so the headings and the column list later
// given to rwFillGrid must come from the same table. Cells can't be edited and whole rows are
// selected, which lets a row number alone stand for the user's choice.
QTableWidget* rwGrid(QWidget* parent, const char* name, const QStringList& headers, bool multi = false) {
    auto* g = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(false);
    return g;
}

// One grid column: field is the key looked up in the row's map, heading the UTF-8 title. amount
// turns on right alignment and, unless rwIsQuantity names the field, the two-decimal format.
struct TRefundColumn {
    const char* field;
    const char* heading;
    bool amount;
};

// The columns of each pending page's master and detail grid.
const QList<TRefundColumn> kRwPrescriptionCols = {{"PJXH00", "票据号", false}, {"CFLSH0", "处方号", false}, {"BCCFH0", "被冲处方号", false},
                                          {"GHH000", "挂号号", false}, {"BRXM00", "病人姓名", false}, {"SRRQ00", "输入日期", false},
                                          {"SRSJ00", "输入时间", false}, {"CFZJE0", "处方总金额", true}, {"JZDH00", "结账单号", false}};
const QList<TRefundColumn> kRwPrescriptionLineCols = {{"CFLSH0", "处方号", false}, {"YPNM00", "药品内码", false}, {"YPMC00", "药品名称", false},
                                              {"YPGG00", "规格", false},  {"CFDW00", "单位", false},     {"YPZSL0", "数量", true},
                                              {"LSDJ00", "零售单价", true}};
const QList<TRefundColumn> kRwOrderCols = {{"PJXH00", "票据号", false}, {"YJDJH0", "单据号", false}, {"CXDJH0", "被冲单据号", false},
                                   {"GHH000", "挂号号", false}, {"BRXM00", "病人姓名", false}, {"XB0000", "性别", false},
                                   {"KDRQ00", "开单日期", false}, {"KDSJ00", "开单时间", false}, {"KDKSMC", "开单科室", false},
                                   {"KDYSXM", "开单医生", false}, {"ZJE000", "总金额", true}};
const QList<TRefundColumn> kRwOrderLineCols = {{"YJDJH0", "单据号", false}, {"SFXMMC", "收费项目", false}, {"XMDJ00", "单价", true},
                                       {"XMSL00", "数量", true},    {"AMOUNT", "金额", true},       {"ZFJE00", "自付金额", true},
                                       {"JZJE00", "记账金额", true}, {"GFJE00", "公费金额", true},  {"CXBZ00", "冲销标志", false}};
const QList<TRefundColumn> kRwFeeCols = {{"PJXH00", "票据号", false}, {"JZDH00", "结账单号", false}, {"DJH000", "单据号", false},
                                 {"XM0000", "姓名", false},   {"MZH000", "挂号号", false},   {"XMMC00", "项目名称", false},
                                 {"XMDJ00", "单价", true},     {"XMSL00", "数量", true},      {"HJJE00", "合计金额", true},
                                 {"ZFJE00", "自付金额", true}, {"JZJE00", "记账金额", true},  {"GFJE00", "公费金额", true}};
const QList<TRefundColumn> kRwSettlementCols = {{"JZDH00", "结账单号", false}, {"BRZJE0", "总金额", true},    {"ZFJE00", "自付金额", true},
                                        {"GRZHZF", "个人账户", true},  {"TCJJZF", "统筹基金", true}, {"XMMC00", "项目名称", false},
                                        {"XMJE00", "项目金额", true}};

// Quantities carry the amount flag for their right alignment but keep their text as it comes: a
// quantity of 3 stays "3", where a price of 3 becomes "3.00".
bool rwIsQuantity(const char* field) { return qstrcmp(field, "YPZSL0") == 0 || qstrcmp(field, "XMSL00") == 0; }

QStringList rwHeadings(const QList<TRefundColumn>& cols) {
    QStringList h;
    for (const TRefundColumn& c : cols) h << QString::fromUtf8(c.heading);
    return h;
}

// Replaces a grid's whole content with the given rows. current is the row to mark, -1 for none;
// colour, if given, is asked once per row, and an invalid QColor leaves the default text colour. A
// field absent from a row's map gives an empty cell.
void rwFillGrid(QTableWidget* g, const QList<TRefundColumn>& cols, const QList<QVariantMap>& rows, int current,
              const std::function<QColor(const QVariantMap&)>& colour = {}) {
    // Filling and setCurrentCell would otherwise emit currentCellChanged, whose handler writes the
    // row back into the desk's list and loads the details again.
    const QSignalBlocker block(g);
    g->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QColor c = colour ? colour(rows[r]) : QColor();
        for (int k = 0; k < cols.size(); ++k) {
            // Text that doesn't parse as money is shown unchanged. For the rest, 12.5 equals its
            // two-decimal rounding and is shown as "12.50", while 0.125 rounds to 0.13, differs,
            // and so stays "0.125" instead of losing a digit.
            QString text = rows[r].value(QString::fromLatin1(cols[k].field)).toString();
            // prices and amounts with their two decimals (a price keeps more when it has them)
            if (cols[k].amount && !rwIsQuantity(cols[k].field))
                if (const auto m = Money::tryParse(text); m && m->rounded(2, RoundMode::HalfAway) == *m) text = m->toString(2);
            auto* item = new QTableWidgetItem(text);
            if (cols[k].amount) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c.isValid()) item->setForeground(c);
            g->setItem(r, k, item);
        }
    }
    // An out-of-range row, such as -1 or one past the end of a list that has shrunk, is skipped.
    if (current >= 0 && current < g->rowCount()) g->setCurrentCell(current, 0);
    g->resizeColumnsToContents();
}

}  // namespace

// The parameters and the find mode must be in desk_ before build(), which chooses the visible top
// panel by desk_.FindMode.
TfrmMZSF_FYXX00_TuiKuan::TfrmMZSF_FYXX00_TuiKuan(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_TuiKuan"));
    setWindowTitle(QStringLiteral("病人费用退款处理"));
    setToolTip(QStringLiteral("先执行审批,再进行退款操作!"));
    desk_.P = LoadRefundParameters();
    desk_.FindMode = desk_.P.FindMode();
    build();
}

// Creates the widgets first and connects them last, so nothing done while building reaches a
// handler. The tables and edits belong to their Qt parents and are deleted with the window.
void TfrmMZSF_FYXX00_TuiKuan::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    Panel_xx = new QGroupBox(QStringLiteral("病人基本信息"), this);
    Panel_xx->setObjectName(QStringLiteral("Panel_xx"));
    auto* px = new QGridLayout(Panel_xx);
    edMZH000 = rwEdit(Panel_xx, "edMZH000");
    edBRXM00 = rwEdit(Panel_xx, "edBRXM00");
    edXB0000 = rwEdit(Panel_xx, "edXB0000");
    edCSRQ00 = rwEdit(Panel_xx, "edCSRQ00");
    edFBMC00 = rwEdit(Panel_xx, "edFBMC00");
    edBRBLH0 = rwEdit(Panel_xx, "edBRBLH0");
    edGHKS00 = rwEdit(Panel_xx, "edGHKS00");
    edGHLB00 = rwEdit(Panel_xx, "edGHLB00");
    edBRLB00 = rwEdit(Panel_xx, "edBRLB00");
    const QList<QPair<const char*, QLineEdit*>> shown = {{"挂号号:", edMZH000}, {"姓名:", edBRXM00},   {"性别:", edXB0000},
                                                         {"出生日期:", edCSRQ00}, {"费别:", edFBMC00}, {"病历号:", edBRBLH0},
                                                         {"挂号科室:", edGHKS00}, {"挂号类别:", edGHLB00}, {"记账类别:", edBRLB00}};
    // Five label and edit pairs to a row, each pair taking two grid columns: item 6 goes to row 6
    // / 5 = 1, with its label in column (6 % 5) * 2 = 2 and its edit in column 3.
    for (int i = 0; i < shown.size(); ++i) {
        px->addWidget(new QLabel(QString::fromUtf8(shown[i].first), Panel_xx), i / 5, (i % 5) * 2);
        px->addWidget(shown[i].second, i / 5, (i % 5) * 2 + 1);
    }
    // Values that are carried but not shown. btnOKClick reads edFBBH00, edJFLBID and, outside find
    // mode, edICKH01 into the refund form, so they must stay although the user never sees them.
    edFBBH00 = rwEdit(Panel_xx, "edFBBH00");
    edJFLBID = rwEdit(Panel_xx, "edJFLBID");
    edICKH01 = rwEdit(Panel_xx, "edICKH01");
    edGHKSBH = rwEdit(Panel_xx, "edGHKSBH");
    for (QLineEdit* hidden : {edFBBH00, edJFLBID, edICKH01, edGHKSBH}) hidden->hide();
    root->addWidget(Panel_xx);

    Panel_look = new QGroupBox(QStringLiteral("病人信息查询"), this);
    Panel_look->setObjectName(QStringLiteral("Panel_look"));
    auto* pl = new QGridLayout(Panel_look);
    // Read-only: its text comes from a card read in BitBtn1Click or, after a search by other
    // values, from the card number FindVisits looks up.
    edICKH00 = rwEdit(Panel_look, "edICKH00");
    BitBtn1 = new QPushButton(QStringLiteral("读卡(&R)"), Panel_look);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    edFromDate = new QDateEdit(Panel_look);
    edFromDate->setObjectName(QStringLiteral("edFromDate"));
    edToDate = new QDateEdit(Panel_look);
    edToDate->setObjectName(QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumWidth(120);
    }
    edMZH001 = rwEdit(Panel_look, "edMZH001", false);
    edBRBLH01 = rwEdit(Panel_look, "edBRBLH01", false);
    edBRXM01 = rwEdit(Panel_look, "edBRXM01", false);
    edtPJXH = rwEdit(Panel_look, "edtPJXH", false);
    btnFidnByTwo = new QPushButton(QStringLiteral("查找(&U)"), Panel_look);
    btnFidnByTwo->setObjectName(QStringLiteral("btnFidnByTwo"));
    pl->addWidget(new QLabel(QStringLiteral("卡号:"), Panel_look), 0, 0);
    pl->addWidget(edICKH00, 0, 1);
    pl->addWidget(BitBtn1, 0, 2);
    pl->addWidget(new QLabel(QStringLiteral("挂号日期:"), Panel_look), 0, 3);
    pl->addWidget(edFromDate, 0, 4);
    pl->addWidget(new QLabel(QStringLiteral("至"), Panel_look), 0, 5);
    pl->addWidget(edToDate, 0, 6);
    pl->addWidget(new QLabel(QStringLiteral("挂号号:"), Panel_look), 1, 0);
    pl->addWidget(edMZH001, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("病历号:"), Panel_look), 1, 3);
    pl->addWidget(edBRBLH01, 1, 4);
    pl->addWidget(new QLabel(QStringLiteral("姓名:"), Panel_look), 1, 5);
    pl->addWidget(edBRXM01, 1, 6);
    pl->addWidget(new QLabel(QStringLiteral("发票号"), Panel_look), 1, 7);
    pl->addWidget(edtPJXH, 1, 8);
    pl->addWidget(btnFidnByTwo, 1, 9);
    root->addWidget(Panel_look);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Puts a master grid above its detail grid in a splitter, with extra height shared 3 to 2.
    // Without a detail grid the master fills the page alone, as on the approved page.
    auto page = [this](const QString& caption, QTableWidget* master, QTableWidget* detail) {
        auto* s = new QSplitter(Qt::Vertical, PageControl1);
        master->setParent(s);
        s->addWidget(master);
        if (detail) {
            detail->setParent(s);
            s->addWidget(detail);
            s->setStretchFactor(0, 3);
            s->setStretchFactor(1, 2);
        }
        PageControl1->addTab(s, caption);
    };
    DBGridEh1 = rwGrid(this, "DBGridEh1", rwHeadings(kRwPrescriptionCols), true);
    DBGrid6 = rwGrid(this, "DBGrid6", rwHeadings(kRwPrescriptionLineCols));
    DBGridEh2 = rwGrid(this, "DBGridEh2", rwHeadings(kRwOrderCols));
    DBGrid3 = rwGrid(this, "DBGrid3", rwHeadings(kRwOrderLineCols));
    DBGridEh3 = rwGrid(this, "DBGridEh3", rwHeadings(kRwFeeCols));
    DBGrid2 = rwGrid(this, "DBGrid2", rwHeadings(kRwSettlementCols));
    SGridSFXM00 = rwGrid(this, "SGridSFXM00", TApprovedRefunds::Headings());
    // The order of these four calls fixes the tab indexes used throughout the class: 0
    // prescriptions, 1 orders, 2 fees, 3 approved rows. Moving or inserting a page means changing
    // each place that tests an index.
    page(QStringLiteral("待审批的处方项目(&C) "), DBGridEh1, DBGrid6);
    page(QStringLiteral("待审批的非处方项目(&F) "), DBGridEh2, DBGrid3);
    page(QStringLiteral("待审批的费用(&N) "), DBGridEh3, DBGrid2);
    page(QStringLiteral("已审批的项目(&H) "), SGridSFXM00, nullptr);
    root->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    edFPH000 = rwEdit(this, "edFPH000", false);
    edTKJEHJ = rwEdit(this, "edTKJEHJ");
    edTKJEHJ->setAlignment(Qt::AlignRight);
    for (QLineEdit* e : {edFPH000, edTKJEHJ}) e->setMaximumWidth(140);
    chkcxzbox1 = new QCheckBox(QStringLiteral("超限制"), this);
    chkcxzbox1->setObjectName(QStringLiteral("chkcxzbox1"));
    cbYBCX = new QCheckBox(QStringLiteral("不发送医保冲销请求"), this);
    cbYBCX->setObjectName(QStringLiteral("cbYBCX"));
    // Stays hidden, and so unchecked by the user, until LoadPatient finds an insured visit.
    cbYBCX->hide();
    btnShengPi = new QPushButton(QStringLiteral("审批(&P)"), this);
    btnShengPi->setObjectName(QStringLiteral("btnShengPi"));
    btnOK = new QPushButton(QStringLiteral("退款(&Q)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Refunding starts from the approved page; pageChanged enables the button there and disables
    // it on the other pages.
    btnOK->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出(&X)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    bottom->addWidget(new QLabel(QStringLiteral("发票序号:"), this));
    bottom->addWidget(edFPH000);
    bottom->addWidget(new QLabel(QStringLiteral("已审批金额合计:"), this));
    bottom->addWidget(edTKJEHJ);
    bottom->addWidget(chkcxzbox1);
    bottom->addWidget(cbYBCX);
    bottom->addStretch(1);
    for (QPushButton* b : {btnShengPi, btnOK, BitBtn2}) {
        b->setMinimumWidth(96);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    // Connected after the pages are added, because adding the first tab already changes the
    // current index and pageChanged would then run on a half-built window.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmMZSF_FYXX00_TuiKuan::pageChanged);
    connect(btnShengPi, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiKuan::btnShengPiClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiKuan::btnOKClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiKuan::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiKuan::BitBtn1Click);
    connect(btnFidnByTwo, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_TuiKuan::btnFidnByTwoClick);
    // Enter in one of the search fields does the same as the search button.
    for (QLineEdit* e : {edMZH001, edBRBLH01, edBRXM01, edtPJXH})
        connect(e, &QLineEdit::returnPressed, this, &TfrmMZSF_FYXX00_TuiKuan::btnFidnByTwoClick);
    const QList<QTableWidget*> masters = {DBGridEh1, DBGridEh2, DBGridEh3};
    for (int p = 0; p < 3; ++p) {
        QTableWidget* g = masters[p];
        // p is the page index and picks the desk list that belongs to the grid. The row must be
        // stored in Current before showDetail, which reads the current row from the list and not
        // from the grid. filling_ keeps redraws from being taken for a user's choice.
        connect(g, &QTableWidget::currentCellChanged, this, [this, p](int row) {
            if (filling_) return;
            TPendingList& list = p == 0 ? desk_.Prescriptions : p == 1 ? desk_.Orders : desk_.Fees;
            list.Current = row;
            showDetail(p);
            if (p == 2) updateApproveButton();
        });
        // A double click approves the row, as the button does.
        connect(g, &QTableWidget::cellDoubleClicked, this, [this] {
            // ApproveSelected reports database errors itself. Other standard exceptions are
            // stopped here, since Qt does not support exceptions leaving a slot into its event
            // loop.
            try {
                ApproveSelected();
            } catch (const std::exception&) {
            }
        });
    }
    // approvedRow_ remembers the picked approved row for the undo in btnShengPiClick and lets
    // showApproved mark it again after a redraw.
    connect(SGridSFXM00, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!filling_) approvedRow_ = row;
    });
    Panel_xx->setVisible(!desk_.FindMode);
    Panel_look->setVisible(desk_.FindMode);
}

// Qt sends a show event each time the window is shown again, for instance after being hidden;
// shown_ makes formShow run for the first one only, so dates, invoice number and tab aren't reset
// under the user.
void TfrmMZSF_FYXX00_TuiKuan::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    if (shown_) return;
    shown_ = true;
    formShow();
}

// Sets the starting state on first show. When OpenRefundWindow has loaded a patient, this runs
// after that load, so the tab chosen here replaces the one LoadPatient left.
void TfrmMZSF_FYXX00_TuiKuan::formShow() {
    Panel_xx->setVisible(!desk_.FindMode);
    Panel_look->setVisible(desk_.FindMode);
    if (desk_.FindMode) {
        edFromDate->setDate(QDate::currentDate());
        edToDate->setDate(QDate::currentDate());
    }
    try {
        // The value "1" locks the invoice serial; with another value the cashier may type over the
        // proposed number. If reading the number fails, the error is shown and the window still
        // opens.
        edFPH000->setReadOnly(desk_.P.SF_PJHSC0 == QLatin1String("1"));
        edFPH000->setText(RefundSerialShown(desk_.P));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取发票号失败"), e.message());
    }
    // the external invoicing system's state, when it is in use
    if (LoadedParameters.SF_SFQYCZPJKPJK.trimmed() == QLatin1String("Y") && LoadedParameters.SF_QYKPXT.trimmed() == QLatin1String("Y") &&
        FeeEntryInvoicingStatus)
        setWindowTitle(windowTitle() + FeeEntryInvoicingStatus(1));
    chkcxzbox1->setChecked(false);
    chkcxzbox1->setEnabled(desk_.P.SF_SFXMYBJK == QLatin1String("Y"));
    if (desk_.P.SF_SFTKZDSP == QLatin1String("Y")) PageControl1->setCurrentIndex(3);
    else PageControl1->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits nothing when the index doesn't change: a
    // window starting on tab 0 would otherwise never get its button states set. When the index
    // does change, pageChanged runs twice, which only sets the same state again.
    pageChanged(PageControl1->currentIndex());
}

// Only stores the two values; nothing is read until LoadPatient runs. LoadPatientForVisits takes
// the patient from here, so this call has to come first.
void TfrmMZSF_FYXX00_TuiKuan::SetPatient(qint64 patientId, const QString& insuranceRegNo) {
    desk_.PatientId = patientId;
    desk_.InsuranceRegNo = insuranceRegNo;
}

// leaveWithoutAsking_ is set before the close is queued, so closeEvent doesn't ask about approved
// rows that the failed load may have left behind.
void TfrmMZSF_FYXX00_TuiKuan::closeForFailure(const TRefundMessage& message) {
    showMessage(message);
    leaveWithoutAsking_ = true;
    // The caller may still be filling or showing the window: it closes once control is back.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// An empty message means there is nothing to tell, so callers can pass a result on without testing
// it.
void TfrmMZSF_FYXX00_TuiKuan::showMessage(const TRefundMessage& message) {
    if (!message.IsEmpty()) ShowCaptionedBox(message.Caption, message.Text, IconWarning);
}

// Loads the patient's lists into desk_ and draws everything from them. A database error is shown
// and leaves the window open with its grids as they were; a refusal by the desk shows its message
// and closes the window.
void TfrmMZSF_FYXX00_TuiKuan::LoadPatient(qint64 patientId) {
    // The visit number comes from the panel's edit, so that edit must be filled before this call,
    // by fillPatientPanel or by an earlier argument in OpenRefundWindow.
    desk_.VisitNo = edMZH000->text().trimmed();
    TRefundMessage message;
    bool ok = false;
    try {
        ok = desk_.LoadPatient(patientId, message);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人费用失败"), e.message());
        return;
    }
    if (!ok) {
        closeForFailure(message);
        return;
    }
    cbYBCX->setVisible(desk_.InsuredVisit);
    // a refund whose e-wallet part the wallet did not take is offered again
    if (LoadedParameters.SF_SFQYDZQB.trimmed() == u"1") {
        // Done before the lists are drawn. A database error here is reported but doesn't stop the
        // patient's charges from being shown.
        try {
            OfferOpenEWalletRefunds(patientId);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("读取电子钱包退款失败"), e.message());
        }
    }
    // Draws all three pending pages, also those behind the current tab, because pageChanged
    // doesn't redraw them on a later switch.
    for (int p = 0; p < 3; ++p) showPending(p);
    afterApprovalChange();
    if (desk_.P.SF_SFTKZDSP == QLatin1String("Y") && desk_.Approved.RowCount() > 0) PageControl1->setCurrentIndex(3);
}

// Redraws one pending page with its details. It can be called for a page that isn't in front:
// updateApproveButton goes by the visible tab, not by this argument.
void TfrmMZSF_FYXX00_TuiKuan::showPending(int page) {
    filling_ = true;
    if (page == 0) rwFillGrid(DBGridEh1, kRwPrescriptionCols, desk_.Prescriptions.Rows, desk_.Prescriptions.Current);
    if (page == 1) rwFillGrid(DBGridEh2, kRwOrderCols, desk_.Orders.Rows, desk_.Orders.Current);
    if (page == 2)
        // not charged at the cashier: red; refunded already: green (green wins)
        rwFillGrid(DBGridEh3, kRwFeeCols, desk_.Fees.Rows, desk_.Fees.Current, [](const QVariantMap& r) {
            // The order of the two tests gives green its precedence: a row whose CXBZ00 is not "Z"
            // is green whatever SFYDJ0 holds, while "Z" with SFYDJ0 "0" is red and "Z" with "1"
            // keeps the default colour.
            if (r.value(QStringLiteral("CXBZ00")).toString().trimmed() != QLatin1String("Z")) return QColor(Qt::darkGreen);
            if (r.value(QStringLiteral("SFYDJ0")).toString().trimmed() != QLatin1String("1")) return QColor(Qt::red);
            return QColor();
        });
    filling_ = false;
    showDetail(page);
    updateApproveButton();
}

// Looks up the details by the key of the list's current row: CFLSH0, YJDJH0 or JZDH00 by page.
// Without a current row the detail grid is emptied, so it doesn't keep lines of a row that has
// gone. If the read fails, the grid isn't touched and keeps its former lines. Page 3 has no
// details and falls through.
void TfrmMZSF_FYXX00_TuiKuan::showDetail(int page) {
    try {
        if (page == 0) {
            const QVariantMap* r = desk_.Prescriptions.CurrentRow();
            rwFillGrid(DBGrid6, kRwPrescriptionLineCols, r ? desk_.PrescriptionLines(r->value(QStringLiteral("CFLSH0")).toString()) : QList<QVariantMap>{}, -1);
        } else if (page == 1) {
            const QVariantMap* r = desk_.Orders.CurrentRow();
            rwFillGrid(DBGrid3, kRwOrderLineCols, r ? desk_.OrderLines(r->value(QStringLiteral("YJDJH0")).toString()) : QList<QVariantMap>{}, -1);
        } else if (page == 2) {
            const QVariantMap* r = desk_.Fees.CurrentRow();
            rwFillGrid(DBGrid2, kRwSettlementCols,
                     r ? desk_.SettlementLines(r->value(QStringLiteral("JZDH00")).toLongLong()) : QList<QVariantMap>{}, -1);
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取明细失败"), e.message());
    }
}

// Redraws the approved grid from desk_.Approved with signals blocked, so that approvedRow_ changes
// only through the correction below.
void TfrmMZSF_FYXX00_TuiKuan::showApproved() {
    filling_ = true;
    const QSignalBlocker block(SGridSFXM00);
    const TApprovedRefunds& a = desk_.Approved;
    SGridSFXM00->setRowCount(a.RowCount());
    for (int r = 0; r < a.RowCount(); ++r)
        for (int c = 0; c < TApprovedRefunds::ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(a.Cell(r, c));
            if (c == TApprovedRefunds::Amount) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SGridSFXM00->setItem(r, c, item);
        }
    SGridSFXM00->resizeColumnsToContents();
    // Keeps the mark inside a list that has become shorter: with row 2 marked and two rows left it
    // moves to row 1, and with none left it becomes -1, which marks nothing.
    if (approvedRow_ >= a.RowCount()) approvedRow_ = a.RowCount() - 1;
    if (approvedRow_ >= 0) SGridSFXM00->setCurrentCell(approvedRow_, 1);
    filling_ = false;
}

// To be called after each change to the approved list, so that the total and the grid can't
// disagree.
void TfrmMZSF_FYXX00_TuiKuan::afterApprovalChange() {
    edTKJEHJ->setText(desk_.Approved.Total().toString(2));
    showApproved();
}

// The approve button stands only where there is a row to approve; on the approved page it undoes.
void TfrmMZSF_FYXX00_TuiKuan::updateApproveButton() {
    // Goes by the tab in front. The approved page keeps the button enabled even with an empty
    // list, as it undoes there; the pending pages need a current row in their own list.
    const int page = PageControl1->currentIndex();
    if (page == 3) {
        btnShengPi->setEnabled(true);
        return;
    }
    const TPendingList& list = page == 0 ? desk_.Prescriptions : page == 1 ? desk_.Orders : desk_.Fees;
    btnShengPi->setEnabled(list.CurrentRow() != nullptr);
}

// Gives the shared button its meaning for the page: on page 3 it undoes, elsewhere it approves.
// btnShengPiClick makes the same split by index, so caption and action must be changed together.
void TfrmMZSF_FYXX00_TuiKuan::pageChanged(int page) {
    if (page == 3) {
        btnShengPi->setText(QStringLiteral("撤消审批(&P)"));
        btnShengPi->setEnabled(true);
        btnOK->setEnabled(true);
        showApproved();
        return;
    }
    btnShengPi->setText(QStringLiteral("审批(&P)"));
    btnOK->setEnabled(false);
    updateApproveButton();
}

// Setting the cell in the grid is enough: its currentCellChanged handler stores the row in the
// desk's list and loads the details.
void TfrmMZSF_FYXX00_TuiKuan::SelectPendingRow(int page, int row) {
    QTableWidget* g = page == 0 ? DBGridEh1 : page == 1 ? DBGridEh2 : DBGridEh3;
    PageControl1->setCurrentIndex(page);
    g->setCurrentCell(row, 0);
}

// Approves the current row of the page in front. The desk works from its own list's Current, which
// the grid handlers keep up to date, so only the page is passed.
void TfrmMZSF_FYXX00_TuiKuan::ApproveSelected() {
    const int page = PageControl1->currentIndex();
    // A double click comes here without passing through the button, so the button's enabled state
    // is tested to hold both ways to the same condition.
    if (page > 2 || !btnShengPi->isEnabled()) return;
    TRefundMessage m;
    try {
        m = desk_.ApproveSelected(page);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("审批失败"), e.message());
        return;
    }
    // A message doesn't end the method: the lists are redrawn either way, so the screen shows what
    // the desk holds afterwards.
    showMessage(m);
    showPending(page);
    afterApprovalChange();
    if (!m.IsEmpty() && page == 2) DBGridEh3->setFocus();
}

// Redraws the prescription and order pages only. If desk_.AutoApprove ever changes the fee list,
// page 2 must be drawn here too.
void TfrmMZSF_FYXX00_TuiKuan::AutoApprove() {
    desk_.AutoApprove();
    for (int p = 0; p < 2; ++p) showPending(p);
    afterApprovalChange();
}

// Takes a row off the approved list and updates that page and the total. Unlike the undo in
// btnShengPiClick, it doesn't redraw a pending page.
void TfrmMZSF_FYXX00_TuiKuan::DeleteApprovedRow(int row) {
    desk_.Approved.DeleteApprovedRow(row);
    afterApprovalChange();
}

// Like its two siblings below, reads one list again through the desk and then draws it;
// showPending also refreshes the details and the approve button.
void TfrmMZSF_FYXX00_TuiKuan::ReloadVisitPrescriptions() {
    desk_.ReloadPrescriptions();
    showPending(0);
}
void TfrmMZSF_FYXX00_TuiKuan::ReloadVisitOrders() {
    desk_.ReloadOrders();
    showPending(1);
}
void TfrmMZSF_FYXX00_TuiKuan::ReloadVisitFees() {
    desk_.ReloadFees();
    showPending(2);
}
// In find mode the desk keeps to the found visits; the reloads are the same calls.
void TfrmMZSF_FYXX00_TuiKuan::ReloadFoundPrescriptions() { ReloadVisitPrescriptions(); }
void TfrmMZSF_FYXX00_TuiKuan::ReloadFoundOrders() { ReloadVisitOrders(); }
void TfrmMZSF_FYXX00_TuiKuan::ReloadFoundFees() { ReloadVisitFees(); }
void TfrmMZSF_FYXX00_TuiKuan::ReloadAfterAutoApproval() {
    ReloadVisitPrescriptions();
    ReloadVisitOrders();
}

// On a pending page this approves; on the approved page it undoes the marked row and redraws the
// pending page that row belongs to.
void TfrmMZSF_FYXX00_TuiKuan::btnShengPiClick() {
    if (PageControl1->currentIndex() < 3) {
        ApproveSelected();
        return;
    }
    try {
        // no row picked: the first row decides, and its page's list is the one shown again
        const int row = approvedRow_ >= 0 && approvedRow_ < desk_.Approved.RowCount() ? approvedRow_ : 0;
        // The kind must be read before UndoApproved, since afterwards this index may hold another
        // row or none. With an empty list Row(0) would be out of range, so the kind falls back to
        // Fee.
        const TRefundKind kind =
            row < desk_.Approved.RowCount() ? TApprovedRefunds::KindOf(desk_.Approved.Row(row)) : TRefundKind::Fee;
        const TRefundMessage m = desk_.UndoApproved(row);
        showPending(kind == TRefundKind::Prescription ? 0 : kind == TRefundKind::Order ? 1 : 2);
        afterApprovalChange();
        if (!m.IsEmpty()) ShowCaptionedBox(m.Caption, m.Text, IconInformation);
    } catch (const std::exception&) {
    }
}

// Collects the form from the window, runs the refund and acts on its outcome. The approved rows
// themselves aren't copied into the form: the transaction gets them through desk_.
void TfrmMZSF_FYXX00_TuiKuan::btnOKClick() {
    if (refunding_) return;  // one refund per press, also when the click comes twice
    refunding_ = true;
    // The destructor clears refunding_ on each way out, including the early return and an
    // exception, so a failed refund can't block the next one.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{refunding_};
    TRefundForm f;
    f.Name = edBRXM00->text();
    f.Sex = edXB0000->text();
    f.FeeClass = edFBBH00->text();
    f.FeeClassName = edFBMC00->text();
    f.VisitNo = edMZH000->text();
    f.Dept = edGHKS00->text();
    f.RegKind = edGHLB00->text();
    f.AccountCategory = edJFLBID->text();
    // In find mode the card number is the one read or looked up in the search panel; otherwise it
    // is the hidden edit, which the opener can fill by name.
    f.CardNo = desk_.FindMode ? edICKH00->text() : edICKH01->text();
    f.InvoiceSerial = edFPH000->text();
    f.NoInsuranceReversal = cbYBCX->isChecked();
    f.OverLimit = chkcxzbox1->isChecked();
    TRefundTransaction refund(desk_, f, LoadRefundSettleParameters());
    refund.Committed = [this] { showApproved(); };  // the list is empty while the money is paid out
    // Disabled while Run works, as a visible sign beside the refunding_ guard.
    btnOK->setEnabled(false);
    const TRefundOutcome outcome = refund.Run();
    btnOK->setEnabled(true);
    // Recorded before the outcome is tested, so after a refund that didn't go through LastRefund
    // holds that attempt's numbers and not those of an earlier one.
    LastRefund = {refund.RefundedSettlementNo, refund.NewSettlementNo, refund.RefundPaymentDocNo};
    // The window stays open with the approved rows in focus, so the cashier can change them or try
    // again.
    if (outcome != TRefundOutcome::Refunded) {
        SGridSFXM00->setFocus();
        return;
    }
    showApproved();
    // leaveWithoutAsking_ must be set before close(), or closeEvent could ask whether to give up a
    // refund that is already done.
    if (refund.CloseWindow) {
        leaveWithoutAsking_ = true;
        close();
    }
}

void TfrmMZSF_FYXX00_TuiKuan::BitBtn2Click() { close(); }

// Covers each way of closing the window, the exit button included. It asks only while rows are
// approved and no code path has set leaveWithoutAsking_; a "no" ignores the event and keeps the
// window open.
void TfrmMZSF_FYXX00_TuiKuan::closeEvent(QCloseEvent* event) {
    if (!leaveWithoutAsking_ && desk_.Approved.ApprovedCount() > 0 &&
        !AskYesNo(QStringLiteral("确定取消病人费用退款操作吗?若退出,您所审批的项目将自动失效!"), QStringLiteral("退出确认"))) {
        event->ignore();
        return;
    }
    TfrmOperateModel::closeEvent(event);
}

// Copies a visit's fields into the panel, including hidden edits the refund form reads. A missing
// key gives an empty string, so values of the previous patient are overwritten rather than left
// standing. The card number isn't set here.
void TfrmMZSF_FYXX00_TuiKuan::fillPatientPanel(const QVariantMap& visit) {
    auto v = [&](const char* k) { return visit.value(QString::fromLatin1(k)).toString(); };
    edMZH000->setText(v("GHH000"));
    edBRXM00->setText(v("XM0000"));
    edXB0000->setText(v("XB0000"));
    edCSRQ00->setText(v("CSRQ00"));
    edFBBH00->setText(v("FBBH00"));
    edFBMC00->setText(v("FBMC00"));
    edBRBLH0->setText(v("BRBLH0"));
    edGHKS00->setText(v("GHKSMC"));
    edGHLB00->setText(v("GHLBMC"));
    edJFLBID->setText(v("LBBH00"));
    edBRLB00->setText(v("JFLBMC"));
}

// Completes criteria_, whose search values the caller has set, with purpose and date range, then
// handles the outcomes. Only a chosen visit or a charge without registration goes on to load a
// patient; the other outcomes show a message or return.
void TfrmMZSF_FYXX00_TuiKuan::FindVisits() {
    desk_.SearchByVisits = true;
    criteria_.Purpose = TVisitPurpose::Refund;
    criteria_.From = edFromDate->date();
    criteria_.To = edToDate->date();
    criteria_.OnlyWithPendingItems = desk_.P.SF_SFGLGZGHD == QLatin1String("Y");
    TFindOutcome outcome;
    try {
        outcome = found_.Find(criteria_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查找病人就诊记录失败"), e.message());
        return;
    }
    if (outcome == TFindOutcome::InvoiceNotFound) {
        ShowCaptionedBox(QStringLiteral("记录未找到"), QStringLiteral("记录未找到,请重新输入进行查找!"), IconInformation);
        return;
    }
    if (outcome == TFindOutcome::ChargeWithoutRegistration) {
        // a charge without registration: that patient's settled charges, whatever their visit
        const QVariantMap& doc = found_.InvoiceDocument();
        const QString name = doc.value(QStringLiteral("XM0000")).toString();
        // Stands in for the visit this charge doesn't have. GHKSMC, GHLBMC and LBBH00 are left
        // out, so department, registration kind and account category become empty.
        fillPatientPanel({{QStringLiteral("GHH000"), QStringLiteral("0")}, {QStringLiteral("XM0000"), name},
                          {QStringLiteral("XB0000"), QStringLiteral(" ")}, {QStringLiteral("CSRQ00"), QStringLiteral(" ")},
                          {QStringLiteral("FBBH00"), QStringLiteral("1")}, {QStringLiteral("FBMC00"), QStringLiteral("自费")},
                          {QStringLiteral("BRBLH0"), QStringLiteral("0")}, {QStringLiteral("JFLBMC"), QStringLiteral("现金结算")}});
        SetPatient(doc.value(QStringLiteral("BRID00")).toLongLong(), QStringLiteral("0"));
        // Turns off the visit-based search set at the top and drops the visit numbers of an
        // earlier search, so the lists are built for the patient and not for someone else's
        // visits. Both must happen before the load.
        desk_.SearchByVisits = false;
        desk_.FoundVisitNos.clear();
        edBRXM01->setText(name);
        edBRBLH01->clear();
        LoadPatientForVisits();
        return;
    }
    if (outcome == TFindOutcome::NoVisit) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未找到该持卡病人的信息,请稍候再试!"), IconInformation);
        for (QLineEdit* e : {edICKH00, edBRXM01, edBRBLH01, edMZH001}) e->clear();
        return;
    }
    // If no patient is chosen, the window keeps the one it had.
    if (!ChooseFoundPatient(found_)) return;
    desk_.FoundVisitNos = found_.RegistrationNos();
    const QVariantMap first = found_.FirstVisit();
    edBRXM01->setText(first.value(QStringLiteral("XM0000")).toString());
    edBRBLH01->setText(first.value(QStringLiteral("BRBLH0")).toString());
    // Works on a copy so that only the panel gets the formatted birth date.
    QVariantMap shown = first;
    shown.insert(QStringLiteral("CSRQ00"), FormatChineseDate(first.value(QStringLiteral("CSRQ00")).toString()));
    fillPatientPanel(shown);
    // Visit numbers, panel and patient are all set by now, which the load below depends on: it
    // reads the visit number from the panel and the patient from desk_.
    SetPatient(found_.PatientId(), first.value(QStringLiteral("YBGHH0")).toString());
    LoadPatientForVisits();
    // After a search by card the number is already in the field; only the other searches need it
    // looked up.
    if (!criteria_.CardNo.isEmpty()) return;
    try {
        edICKH00->setText(found_.CardNoOfPatient());
    } catch (const EDatabaseError&) {
    }
}

// In find mode the load builds its lists over the found visits (or the patient after an invoice of
// a charge without registration).
void TfrmMZSF_FYXX00_TuiKuan::LoadPatientForVisits() { LoadPatient(desk_.PatientId); }

void TfrmMZSF_FYXX00_TuiKuan::BitBtn1Click() {
    PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    // Set even when the read gave nothing, which clears the number of the card read before.
    edICKH00->setText(card.trimmed());
    // No card read (the read showed why): a search without its holder would list every patient.
    if (card.trimmed().isEmpty()) return;
    // Starts from empty criteria so that values typed for an earlier search don't narrow the
    // search by card. FindVisits adds the date range afterwards.
    criteria_ = TVisitCriteria();
    criteria_.CardNo = card.trimmed();
    FindVisits();
}

// Searches by the typed values. At least one of the four is needed; the date range alone doesn't
// start a search.
void TfrmMZSF_FYXX00_TuiKuan::btnFidnByTwoClick() {
    criteria_ = TVisitCriteria();
    criteria_.RegistrationNo = edMZH001->text().trimmed();
    criteria_.InvoiceNo = edtPJXH->text().trimmed();
    criteria_.RecordNo = edBRBLH01->text().trimmed();
    criteria_.Name = edBRXM01->text().trimmed();
    if (!criteria_.HasTypedValue(true)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人姓名、病历号、挂号号、票据号 不能同时为空"), IconInformation);
        edMZH001->setFocus();
        return;
    }
    // A registration or invoice number takes precedence over name and record number. FindVisits
    // writes the found patient's name and record number into these same edits, so without the
    // clearing, a search for a new invoice would still carry the previous patient's name.
    if (!criteria_.RegistrationNo.isEmpty() || !criteria_.InvoiceNo.isEmpty()) {
        edBRXM01->clear();
        edBRBLH01->clear();
        criteria_.Name.clear();
        criteria_.RecordNo.clear();
    }
    FindVisits();
}

// The visit search and the menu open it with their calls in order.
QWidget* OpenRefundWindow(const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_TuiKuan;
    // Collected from the arguments until LoadPatient arrives; "0" is the insurance number used
    // when none is passed.
    qint64 patient = 0;
    QString insuranceReg = QStringLiteral("0");
    // Arguments act in the order given, so patient, insurance number and edits such as edMZH000
    // must precede LoadPatient. For example PatientId "5" followed by an empty LoadPatient loads
    // patient 5, while LoadPatient "7" loads patient 7 whatever PatientId said. A name that
    // matches neither a known call nor an edit is ignored.
    for (const auto& [name, value] : r.args) {
        if (name == u"SetTKSFBXZBR_Tuikuan") w->SetTKSFBXZBR_Tuikuan(value);
        else if (name == u"PatientId") patient = value.toLongLong();
        else if (name == u"InsuranceRegNo") insuranceReg = value;
        else if (name == u"LoadPatient") {
            w->SetPatient(value.isEmpty() ? patient : value.toLongLong(), insuranceReg);
            w->LoadPatient(value.isEmpty() ? patient : value.toLongLong());
        } else if (auto* e = w->findChild<QLineEdit*>(name)) e->setText(value);
    }
    // Returned without being shown; formShow runs when the caller first shows it.
    return w;
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_TuiKuan, OpenRefundWindow);
