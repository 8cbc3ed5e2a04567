/*
 * Runs the account settlement at the desk: a patient is found by card or record number, the
 * unsettled fees of a period are shown, and the settle button closes them. A search ends in
 * takeAccountRow, LoadAccounts and LoadUnsettledFees, which fill `state_` and the grids. The
 * button copies the widgets into `state_`, runs the checks, hands `state_` to RunSettlementUnit
 * and, after a commit, goes on to printing, refund receipts and card recycling. `loading_` keeps
 * date changes made by the program from wiping the fees, and `settling_` blocks a second press
 * while dialogs are open. Fee entry can drive the same path through openSettlementWindow.
 */
#include "charging/settlementwindow.h"

#include "accounts/accounthelpers.h"
#include "accounts/prepaywindow.h"
#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "cards/cardrecycle.h"
#include "charging/feelist.h"
#include "charging/settlementinsured.h"
#include "dictionaries/patientmarks.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "insurance/diseasechoice.h"
#include "insurance/exceptionrecord.h"
#include "insurance/exchange.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicingsystem.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/lists/settlementstatement.h"
#include "printing/receipts/prepayreceipt.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QDebug>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Read-only is the default because most fields here only display what a load put into `state_`;
// the fields the operator types into pass false.
QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

QTableWidget* grid(QWidget* parent, const char* name, const QStringList& headers) { return MakeListGrid(parent, name, headers); }

QTableWidgetItem* cell(const QString& text, bool amount = false) { return MakeListCell(text, amount); }

// A price as the fee lists show it: two decimals, more only where the price has them.
QString priceText(const QString& stored) {
    // The comparison is made at four decimals: 1.5000 and its two-decimal form 1.50 are equal, so
    // 1.50 is shown. 1.2345 differs from its two-decimal form, so the text comes from Quantity and
    // keeps the further digits.
    const QString full = Money::fromDbText(stored).toString(4);
    const QString two = Money::fromDbText(stored).toString(2);
    return Money::fromDbText(two) == Money::fromDbText(full) ? two : Quantity::parse(stored).toString();
}

// The registration picker shows the patient's registrations with unsettled fees of the period.
class RegistrationHost : public ISettlementChoiceHost {
public:
    // chooseSpecialDisease uses this same host for its disease query; it reads the picked row from
    // the picker itself and leaves `chosen` alone.
    TGridQuery query;
    // Stays empty until the picker reports a number; chooseRegistration copies it into the field
    // only after the dialog was accepted.
    QString chosen;
    TGridQuery* ChoiceQuery() override { return &query; }
    void SetRegistrationNo(const QString& no) override { chosen = no; }
};

}  // namespace

// The parameters are loaded before build and formShow because formShow decides from them which
// modes, checkboxes and fields are usable. With WA_DeleteOnClose, the close() at the end of
// afterSettlement also disposes of the window, so nothing may rely on the object surviving a
// finished settlement.
TfrmMZSF_FYJS00::TfrmMZSF_FYJS00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_FYJS00"));
    setWindowTitle(QStringLiteral("门诊病人费用结算"));
    setAttribute(Qt::WA_DeleteOnClose);
    setKeyPreview(true);
    P_ = LoadSettlementParameters();
    build();
    formShow();
}

// Creates and wires the widgets without reading any parameter; formShow sets the starting values
// afterwards. As the signals are connected here already, those starting values run through the
// handlers too.
void TfrmMZSF_FYJS00::build() {
    auto* root = new QVBoxLayout(this);
    auto* top = new QGroupBox(this);
    auto* g = new QGridLayout(top);
    edICKH00 = lineEdit(top, "edICKH00", false);
    btnReadCard = new QPushButton(QStringLiteral("读卡(&R)"), top);
    btnReadCard->setObjectName(QStringLiteral("btnReadCard"));
    edGHH000 = lineEdit(top, "edGHH000", false);
    edGHH000->setMaxLength(20);  // longer numbers are refused with a message, not cut
    edFromDate = new QDateEdit(top);
    edFromDate->setObjectName(QStringLiteral("edFromDate"));
    edToDate = new QDateEdit(top);
    edToDate->setObjectName(QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The whole date and the popup button, however narrow the window's columns get.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 40);
    }
    BtnRefresh = new QPushButton(QStringLiteral("刷新(&S)"), top);
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    edBRBLH0 = lineEdit(top, "edBRBLH0", false);
    edBRXM00 = lineEdit(top, "edBRXM00");
    edBRXB00 = lineEdit(top, "edBRXB00");
    edNN0000 = lineEdit(top, "edNN0000");
    edFBMC00 = lineEdit(top, "edFBMC00");
    edJFLBMC = lineEdit(top, "edJFLBMC");
    edXJYE00 = lineEdit(top, "edXJYE00");
    edZZYE00 = lineEdit(top, "edZZYE00");
    edYXQFJE = lineEdit(top, "edYXQFJE");
    for (QLineEdit* e : {edXJYE00, edZZYE00, edYXQFJE}) e->setAlignment(Qt::AlignRight);
    // Hidden, yet part of the data path: chooseSpecialDisease writes a disease code here and
    // LoadUnsettledFees copies it into DiseaseFilter before the totals are read.
    edtsbz = lineEdit(top, "edtsbz");
    edtsbz->hide();
    int c = 0;
    auto label = [&](const QString& t, int row, int col) { g->addWidget(new QLabel(t, top), row, col, Qt::AlignRight); };
    label(QStringLiteral("就诊卡"), 0, c);
    g->addWidget(edICKH00, 0, 1);
    g->addWidget(btnReadCard, 0, 2);
    label(QStringLiteral("挂号号"), 0, 3);
    g->addWidget(edGHH000, 0, 4);
    label(QStringLiteral("记账日期"), 0, 5);
    g->addWidget(edFromDate, 0, 6);
    label(QStringLiteral("至"), 0, 7);
    g->addWidget(edToDate, 0, 8);
    g->addWidget(BtnRefresh, 0, 9);
    label(QStringLiteral("病历号"), 1, 0);
    g->addWidget(edBRBLH0, 1, 1);
    label(QStringLiteral("姓名"), 1, 3);
    g->addWidget(edBRXM00, 1, 4);
    label(QStringLiteral("性别"), 1, 5);
    g->addWidget(edBRXB00, 1, 6);
    label(QStringLiteral("年龄"), 1, 7);
    g->addWidget(edNN0000, 1, 8);
    label(QStringLiteral("费别"), 2, 0);
    g->addWidget(edFBMC00, 2, 1);
    label(QStringLiteral("账户类别"), 2, 3);
    g->addWidget(edJFLBMC, 2, 4);
    label(QStringLiteral("现金余额"), 2, 5);
    g->addWidget(edXJYE00, 2, 6);
    label(QStringLiteral("转账余额"), 2, 7);
    g->addWidget(edZZYE00, 2, 8);
    label(QStringLiteral("许可欠费"), 3, 7);
    g->addWidget(edYXQFJE, 3, 8);
    CBTYBR = new QCheckBox(QStringLiteral("取消限制结算"), top);
    CBTYBR->setObjectName(QStringLiteral("CBTYBR"));
    LTYDW = new QLabel(top);
    LTYDW->setObjectName(QStringLiteral("LTYDW"));
    CBJSBFSYB = new QCheckBox(QStringLiteral("不发送医保"), top);
    CBJSBFSYB->setObjectName(QStringLiteral("CBJSBFSYB"));
    LJSBFSYB = new QLabel(top);
    LJSBFSYB->setObjectName(QStringLiteral("LJSBFSYB"));
    g->addWidget(CBTYBR, 3, 0, 1, 2);
    g->addWidget(CBJSBFSYB, 3, 3, 1, 2);
    // These start hidden. formShow shows CBTYBR when SF_MZJSSFKYCZTYDW is "Y", and LoadAccounts
    // shows CBJSBFSYB for certain insured patients. The casts give the initializer list a single
    // element type.
    for (QWidget* w : {static_cast<QWidget*>(CBTYBR), static_cast<QWidget*>(LTYDW), static_cast<QWidget*>(CBJSBFSYB),
                       static_cast<QWidget*>(LJSBFSYB)})
        w->hide();
    for (QLineEdit* e : {edICKH00, edBRBLH0, edGHH000}) e->setMinimumWidth(130);
    for (int col : {1, 4, 6, 8}) g->setColumnStretch(col, 1);
    root->addWidget(top);

    DBGrid2 = grid(this, "DBGrid2", {QStringLiteral("账户类别名称")});
    // Takes up room only while a search has found several accounts; showAccountList shows it and
    // chooseListedAccount hides it again.
    DBGrid2->hide();
    root->addWidget(DBGrid2);

    auto* mid = new QHBoxLayout;
    DBGrid1 = grid(this, "DBGrid1", {QStringLiteral("项目"), QStringLiteral("金额")});
    DBGrid1->setMaximumWidth(300);
    DBGridEh1 = grid(this, "DBGridEh1",
                     {QStringLiteral("项目名称"), QStringLiteral("单位"), QStringLiteral("收费标准"), QStringLiteral("数量"),
                      QStringLiteral("合计金额"), QStringLiteral("操作日期"), QStringLiteral("操作时间"), QStringLiteral("操作员"),
                      QStringLiteral("单据号"), QStringLiteral("挂号号")});
    mid->addWidget(DBGrid1);
    mid->addWidget(DBGridEh1, 1);
    root->addLayout(mid, 1);

    auto* bottom = new QGroupBox(this);
    auto* b = new QGridLayout(bottom);
    edHJJE00 = lineEdit(bottom, "edHJJE00");
    edXJJE00 = lineEdit(bottom, "edXJJE00");
    edJZJE00 = lineEdit(bottom, "edJZJE00");
    edGFJE00 = lineEdit(bottom, "edGFJE00");
    const QStringList totalLabels{QStringLiteral("费用合计"), QStringLiteral("现金金额"), QStringLiteral("记账金额"),
                                  QStringLiteral("其它金额")};
    const QList<QLineEdit*> totals{edHJJE00, edXJJE00, edJZJE00, edGFJE00};
    // Label and field alternate along one row: total i has its label in column 2*i and its field
    // in 2*i+1, so the third total (i = 2) sits in columns 4 and 5. Both lists must keep the same
    // order.
    for (int i = 0; i < totals.size(); ++i) {
        totals[i]->setAlignment(Qt::AlignRight);
        b->addWidget(new QLabel(totalLabels[i], bottom), 0, 2 * i, Qt::AlignRight);
        b->addWidget(totals[i], 0, 2 * i + 1);
    }
    ckJS = new QRadioButton(QStringLiteral("结算留账(&J)"), bottom);
    ckJS->setObjectName(QStringLiteral("ckJS"));
    ckJS->setToolTip(QStringLiteral("结算和打印发票"));
    ckJS_QZ = new QRadioButton(QStringLiteral("结算清账(&Z)"), bottom);
    ckJS_QZ->setObjectName(QStringLiteral("ckJS_QZ"));
    ckJS_QZ->setToolTip(QStringLiteral("结算和打印发票并退还余额"));
    ckJS_TuiKa = new QRadioButton(QStringLiteral("清账退卡(&T)"), bottom);
    ckJS_TuiKa->setObjectName(QStringLiteral("ckJS_TuiKa"));
    ckJS_TuiKa->setToolTip(QStringLiteral("结算和打印发票并退还余额及就诊卡压金"));
    b->addWidget(ckJS, 1, 0, 1, 2);
    b->addWidget(ckJS_QZ, 1, 2, 1, 2);
    b->addWidget(ckJS_TuiKa, 1, 4, 1, 2);
    b->addWidget(new QLabel(QStringLiteral("票据号"), bottom), 2, 0, Qt::AlignRight);
    edFPH000 = lineEdit(bottom, "edFPH000", false);
    b->addWidget(edFPH000, 2, 1);
    chkcxzbox1 = new QCheckBox(QStringLiteral("超限制"), bottom);
    chkcxzbox1->setObjectName(QStringLiteral("chkcxzbox1"));
    b->addWidget(chkcxzbox1, 2, 2);
    btnYJS000 = new QPushButton(QStringLiteral("预结算"), bottom);
    btnYJS000->setObjectName(QStringLiteral("btnYJS000"));
    // Two separate gates: LoadAccounts decides whether the button is visible for this patient,
    // updateConfirmEnabled whether it can be pressed. Both start closed.
    btnYJS000->hide();
    btnYJS000->setEnabled(false);
    BtnConfirm = new QPushButton(QStringLiteral("确定(&Q)"), bottom);
    BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
    BtnConfirm->setEnabled(false);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), bottom);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {btnYJS000, BtnConfirm, BtnExit}) {
        button->setMinimumWidth(100);
        buttons->addWidget(button);
    }
    b->addLayout(buttons, 2, 4, 1, 4);
    root->addWidget(bottom);

    connect(btnReadCard, &QPushButton::clicked, this, &TfrmMZSF_FYJS00::ReadCardAgain);
    connect(BtnRefresh, &QPushButton::clicked, this, &TfrmMZSF_FYJS00::RefreshClick);
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_FYJS00::BtnConfirmClick);
    connect(btnYJS000, &QPushButton::clicked, this, &TfrmMZSF_FYJS00::btnYJS000Click);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    // Marks the moment input begins. A change that leaves exactly one character sets the time
    // again, so deleting back to one character counts as a new start, while a whole number set in
    // one go leaves the time untouched.
    connect(edICKH00, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    // The fees shown belong to the old registration or period, so a change drops them until the
    // next refresh. dateChanged also fires when the program sets a date, hence the `loading_`
    // test; textEdited on the registration field reports typing only.
    auto periodChanged = [this] {
        if (!loading_) clearFees();
    };
    connect(edGHH000, &QLineEdit::textEdited, this, periodChanged);
    connect(edFromDate, &QDateEdit::dateChanged, this, periodChanged);
    connect(edToDate, &QDateEdit::dateChanged, this, periodChanged);
    // Applies when the loaded patient's fee class is the one set for record-number search: typing
    // another number then removes the name and fees of the patient shown before. LoadAccounts
    // writes this field with setText, which does not fire textEdited.
    connect(edBRBLH0, &QLineEdit::textEdited, this, [this] {
        if (P_.XT_BRBYKFB != u"0" && QString::number(state_.FeeCategory) == P_.XT_BRBYKFB) {
            clearFees();
            edBRXM00->clear();
            edBRXB00->clear();
            edJFLBMC->clear();
        }
    });
    // textChanged, unlike textEdited, also reports values set by the program, so the buttons
    // follow the totals and a serial filled in by formShow or runChecks.
    for (QLineEdit* e : {edHJJE00, edXJJE00, edJZJE00, edGFJE00, edFPH000})
        connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_FYJS00::updateConfirmEnabled);
    for (QRadioButton* r : {ckJS, ckJS_QZ, ckJS_TuiKa}) connect(r, &QRadioButton::toggled, this, &TfrmMZSF_FYJS00::updateConfirmEnabled);
    // The grid has two columns, and moving between them in the same row also changes the current
    // cell. Comparing the rows avoids reading the same fee lines again.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (row != prev) showFeeLines();
    });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, &TfrmMZSF_FYJS00::chooseListedAccount);
    for (QWidget* w : {static_cast<QWidget*>(edICKH00), static_cast<QWidget*>(edGHH000), static_cast<QWidget*>(edBRBLH0),
                       static_cast<QWidget*>(edFPH000)})
        w->installEventFilter(this);
}

void TfrmMZSF_FYJS00::formShow() {
    try {
        // A failure to set up the card field is swallowed so that the window still opens.
        SetupCardEdit(btnReadCard, edICKH00);
    } catch (const std::exception&) {
    }
    // A new date editor does not start at today, so both calls change the date and would run the
    // period handler; the flag holds it back.
    loading_ = true;
    edFromDate->setDate(QDate::currentDate());
    edToDate->setDate(QDate::currentDate());
    loading_ = false;
    CardReturnedFlag = QStringLiteral("N");
    InvoiceBalanceNote.clear();
    (P_.SF_FYJSMR0 == u"1" ? ckJS_QZ : P_.SF_FYJSMR0 == u"2" ? ckJS_TuiKa : ckJS)->setChecked(true);
    // No patient is loaded yet. With the id at 0, updateConfirmEnabled keeps the settle button off
    // and LoadAccounts and LoadUnsettledFees return at once.
    state_.PatientId = 0;
    // Either parameter turns the record-number search on, "0" meaning off in both. RefreshClick
    // tests the same pair, so the field is editable exactly when the search would use it.
    const bool byRecord = P_.XT_BRBYKFB != u"0" || P_.SF_CKBRABLHJS != u"0";
    edBRBLH0->setReadOnly(!byRecord);
    // With "1" the serial comes from the system and cannot be typed; runChecks compares it with
    // the current number again before settling. Otherwise the field starts at "0", since
    // updateConfirmEnabled keeps the settle button off while it is blank.
    if (P_.SF_PJHSC0 == u"1") {
        edFPH000->setReadOnly(true);
        edFPH000->setText(GetCurrentInvoiceNo());
    } else {
        edFPH000->setText(QStringLiteral("0"));
    }
    const bool showLimits = P_.SF_MZJSSFKYCZTYDW == u"Y";
    CBTYBR->setVisible(showLimits);
    chkcxzbox1->setChecked(false);
    chkcxzbox1->setEnabled(GetCS(QStringLiteral("SF_SFXMYBJK"), QStringLiteral("N")).trimmed() == u"Y");
    // These are the settings for patients without insurance. LoadAccounts sets both modes anew for
    // an insured patient from SF_YBJSSFYXQZHTK.
    ckJS_QZ->setEnabled(P_.SF_FYJSQZGNSFQY == u"Y");
    ckJS_TuiKa->setEnabled(P_.SF_ZFJSSFYXQZHTK == u"Y");
    clearFees();
}

// Must run before LoadPatient, which loads the fees at once: LoadUnsettledFees sets FromCharge to
// "1" when either list is non-empty, and that changes how the special disease is chosen.
void TfrmMZSF_FYJS00::SetChargedLists(const QString& prescriptions, const QString& orders) {
    state_.ChargedPrescriptionList = prescriptions;
    state_.ChargedOrderList = orders;
}

// The wish is kept in `plainOnly_` as well as applied, because each LoadAccounts may show the
// pre-settlement button and enable the other modes again; it calls applyPlainSettlementOnly
// afterwards to undo that.
void TfrmMZSF_FYJS00::SetPlainSettlementOnly() {
    plainOnly_ = true;
    applyPlainSettlementOnly();
}

// A disabled choice that stays checked would still decide the settlement: the plain one is taken.
void TfrmMZSF_FYJS00::applyPlainSettlementOnly() {
    if (!plainOnly_) return;
    btnYJS000->setVisible(false);
    ckJS_QZ->setEnabled(false);
    ckJS_TuiKa->setEnabled(false);
    if (ckJS_QZ->isChecked() || ckJS_TuiKa->isChecked()) ckJS->setChecked(true);
}

// Loads a patient whose id the caller already knows, without a search; the account category is the
// one `state_` holds at that moment. E-wallet amounts of an earlier patient are dropped first, so
// TopUpFromEWallet has to come after this call. Limits left held are returned before LoadAccounts
// reads the account, and a failure there is logged without stopping the load.
void TfrmMZSF_FYJS00::LoadPatient(qint64 patientId) {
    state_.EWalletTopUpAmount = state_.EWalletTopUpRequest = Money();
    state_.EWalletTopUpRecordNo = 0;
    state_.PatientId = patientId;
    state_.SettleDiseaseCode = CurrentSpecialDisease;
    // a stop limit a fee desk lowered for its settlement and died before giving it back
    try {
        GiveBackLeftStopLimits(patientId);
    } catch (const EDatabaseError& e) {
        qWarning() << "stop limits left held not given back:" << e.message();  // the next load tries again
    }
    LoadAccounts();
}

// The e-wallet amount fee entry took off the account's stop limit: the limit is given back at once,
// the amount only kept here. The credit and the card's debit are made in the settlement's unit;
// closing the window leaves neither.
void TfrmMZSF_FYJS00::TopUpFromEWallet(Money amount) {
    // A negative amount counts as zero. Called before LoadPatient, this would be lost: a request
    // of 50.00 is set to zero there, and without a patient the give-back below is skipped.
    state_.EWalletTopUpRequest = amount > Money() ? amount : Money();
    if (state_.PatientId == 0) return;
    try {
        GiveBackStopLimit(state_.PatientId, state_.EWalletTopUpRequest);
    } catch (const EDatabaseError& e) {
        // the window still opens; the limit stays lowered until someone corrects it
        ShowDetailMessage(QStringLiteral("提示"),
                          QStringLiteral("预交金账户的止付金额(") + state_.EWalletTopUpRequest.toString(2) +
                              QStringLiteral("元)未能恢复,请核对该病人账户!"),
                          e.message());
    }
}

// Empties the fee side and leaves the patient. Setting the totals can fire updateConfirmEnabled,
// which may enable the settle button for a clearing or card return even without lines, so the two
// explicit disabling calls have to stay last. The line count is zeroed before the texts for the
// same handler, which reads it.
void TfrmMZSF_FYJS00::clearFees() {
    DBGrid1->setRowCount(0);
    DBGridEh1->setRowCount(0);
    feeLineCount_ = 0;
    for (QLineEdit* e : {edHJJE00, edXJJE00, edJZJE00, edGFJE00}) e->setText(QStringLiteral("0.00"));
    state_.Total = state_.Cash = state_.Account = state_.Other = Money();
    BtnConfirm->setEnabled(false);
    btnYJS000->setEnabled(false);
}

void TfrmMZSF_FYJS00::clearPatient() {
    // Zeroed first: clearFees below can trigger updateConfirmEnabled, which must already see that
    // there is no patient. The card, registration number and serial fields are left as typed.
    state_.PatientId = 0;
    for (QLineEdit* e : {edBRBLH0, edBRXM00, edBRXB00, edNN0000, edFBMC00, edJFLBMC, edXJYE00, edZZYE00, edYXQFJE}) e->clear();
    clearFees();
}

// Single place that decides both buttons, called after changes of totals, serial, mode, lines and
// `settling_`. It needs a cash total, a serial and a patient. The pre-settlement needs all of that
// plus at least one fee line and an insured patient.
void TfrmMZSF_FYJS00::updateConfirmEnabled() {
    bool on = !edXJJE00->text().trimmed().isEmpty() && !edFPH000->text().trimmed().isEmpty() && state_.PatientId != 0;
    // nothing to settle: only a clearing or a card return has something to do
    if (feeLineCount_ == 0 && ckJS->isChecked()) on = false;
    // Lines that cancel out, such as 10.00 and a return of -10.00, leave nothing to settle. A
    // negative total passes here; runChecks then asks with No as the default answer.
    if (feeLineCount_ > 0 && state_.Total.isZero() && state_.Cash.isZero()) on = false;
    if (settling_) on = false;
    BtnConfirm->setEnabled(on);
    btnYJS000->setEnabled(on && feeLineCount_ > 0 && state_.insured());
}

void TfrmMZSF_FYJS00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    // Read after the base class has run, because the base receives `key` by reference and a key it
    // has used up must not be acted on again. The branches set `key` to 0 for the same reason: it
    // marks the key as used.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (sender == edGHH000 && enter && !edGHH000->text().trimmed().isEmpty()) {
        key = 0;
        FindAccountsByCard();
    } else if (sender == edBRBLH0 && enter) {
        key = 0;
        BtnRefresh->setFocus();
    } else if (sender == DBGrid2 && enter) {
        key = 0;
        chooseListedAccount();
    } else if (sender == DBGrid1 && enter && edFPH000->isEnabled()) {
        key = 0;
        edFPH000->setFocus();
    } else if (sender == edICKH00) {
        // Kept from before the card read, so that the Enter test below does not depend on what the
        // call leaves in `key`.
        const int pressed = key;
        bool read = false;
        try {
            // Each key pressed in the card field passes through this call, but only Enter goes on
            // to the search. A failed read empties the field, which ends in the focus staying here
            // instead of a search for a half-typed number.
            read = ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            edICKH00->clear();
            key = 0;
            return;
        }
        if (pressed != Qt::Key_Return && pressed != Qt::Key_Enter) return;
        key = 0;
        if (!read) edICKH00->clear();
        if (edICKH00->text().trimmed().isEmpty()) {
            edICKH00->setFocus();
            return;
        }
        FindAccountsByCard();
    }
}

// The registration number is dropped first, as it belongs to the previous card and would narrow
// the new search. runChecks also calls this after a change of fee class, to load the patient
// afresh.
void TfrmMZSF_FYJS00::ReadCardAgain() {
    edGHH000->clear();
    PromptInsertCard(1);
    QString card;
    edICKH00->setText(ReadCardChecked(QStringLiteral("1"), card));
    if (!edICKH00->text().trimmed().isEmpty()) FindAccountsByCard();
}

// The card is required and the registration number only narrows the search: with both blank the
// first message appears, with a registration number alone the second. All refusals come before
// `state_.PatientId` is reset, so they leave the loaded patient in place.
void TfrmMZSF_FYJS00::FindAccountsByCard() {
    const QString card = edICKH00->text().trimmed(), reg = edGHH000->text().trimmed();
    if (card.isEmpty() && reg.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("请先输入病人就诊卡号或病人挂号号,再进行操作!"), IconWarning);
        edICKH00->setFocus();
        return;
    }
    if (card.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("非法操作,请先读卡后,再进行本操作!"), IconWarning);
        edICKH00->setFocus();
        return;
    }
    if (reg.size() > 12) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号号不能超过12位!"), IconWarning);
        edGHH000->setFocus();
        return;
    }
    // Reset before the query, so the old patient cannot be settled under the new card while a list
    // of several accounts waits for a choice.
    state_.PatientId = 0;
    // The leading :: is needed: inside the class the plain name finds this method, which takes no
    // arguments, and not the search function.
    const QList<TSettlementAccountRow> rows = ::FindAccountsByCard(card, reg, state_.AccountCategory);
    if (rows.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("该卡不存在"), QStringLiteral("系统查找不到该卡对应的病人预交金账户信息！"), IconWarning);
        clearPatient();
        if (btnReadCard->isVisible()) btnReadCard->setFocus();
        return;
    }
    showAccountList(rows);
}

// Does one of two things. With a card in the field, with neither record nor registration number
// typed, or with the record search switched off, it reloads the fees of the loaded patient.
// Otherwise it searches by record and registration number, and the fees follow through
// showAccountList.
void TfrmMZSF_FYJS00::RefreshClick() {
    const QString record = edBRBLH0->text().trimmed(), reg = edGHH000->text().trimmed();
    if ((record.isEmpty() && reg.isEmpty()) || (P_.XT_BRBYKFB == u"0" && P_.SF_CKBRABLHJS == u"0") || !edICKH00->text().trimmed().isEmpty()) {
        if (state_.PatientId != 0) LoadUnsettledFees();
        return;
    }
    if (reg.size() > 12) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号号不能超过12位!"), IconWarning);
        return;
    }
    const QList<TSettlementAccountRow> rows = FindAccountsByRecordNo(record, reg, state_.AccountCategory, P_);
    if (rows.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("该病人不存在"), QStringLiteral("系统查找不到该病人预交金账户信息！"), IconWarning);
        clearPatient();
        return;
    }
    showAccountList(rows);
}

// A single account is taken without asking; several are listed for a double click or Enter.
// `listed_` keeps the rows in grid order, so a grid row number is also the index into it. Both
// callers have already dealt with an empty result.
void TfrmMZSF_FYJS00::showAccountList(const QList<TSettlementAccountRow>& rows) {
    state_.AccountCount = static_cast<int>(rows.size());
    listed_ = rows;
    if (rows.size() == 1) {
        DBGrid2->hide();
        takeAccountRow(rows.first());
        return;
    }
    DBGrid2->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) DBGrid2->setItem(i, 0, cell(rows[i].AccountName));
    DBGrid2->setCurrentCell(0, 0);
    DBGrid2->show();
    DBGrid2->setFocus();
}

void TfrmMZSF_FYJS00::chooseListedAccount() {
    const int row = DBGrid2->currentRow();
    // currentRow is -1 when nothing is selected, and the index must fit `listed_`.
    if (row < 0 || row >= listed_.size()) return;
    DBGrid2->hide();
    takeAccountRow(listed_[row]);
}

void TfrmMZSF_FYJS00::takeAccountRow(const TSettlementAccountRow& row) {
    // The row's category becomes the window's: the account load uses it, and so do the next search
    // and the check for fees left over after settling.
    state_.AccountCategory = row.AccountCategory;
    state_.PatientId = row.PatientId;
    DBGrid1->setFocus();
    LoadAccounts();
}

// Loads account and patient into `state_`, shows them, decides which modes and checkboxes this
// patient may use, then loads the fees. `loading_` stays on while the dates are set, so the period
// handler does not clear anything in between, and is switched off on both ways out of the load.
void TfrmMZSF_FYJS00::LoadAccounts() {
    if (state_.PatientId == 0) return;
    loading_ = true;
    // The date goes in through the state and is written back to the field after the load, so the
    // editor shows whatever LoadAccountInto left there.
    state_.FromDate = edFromDate->date();
    const bool found = LoadAccountInto(state_);
    if (!found) {
        loading_ = false;
        clearPatient();
        return;
    }
    edFromDate->setDate(state_.FromDate);
    edBRBLH0->setText(state_.RecordNo);
    edBRXM00->setText(state_.Name);
    edBRXB00->setText(state_.Sex);
    edJFLBMC->setText(state_.AccountName);
    {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select d.FBMC00, c.BRCSRQ from BM_BRXXB0 c left join BM_BRFBB0 d on d.FBBH00 = c.FBBH00 where c.BRID00 = :id"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Open();
        edFBMC00->setText(q.Field(0).AsString());
        edNN0000->setText(FormatAgeShort(q.Field(1).AsString()));
        q.Close();
        // the patient's kind in the caption, replacing the last patient's
        q.SetSql(QStringLiteral("select TBLBMC from VW_BM_BRXXB2 where BRID00 = :id"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Open();
        const QString kind = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
        q.Close();
        if (!kind.isEmpty()) {
            const QString title = windowTitle();
            // Cuts the title at the earlier suffix before adding the new one; without it the
            // second patient's kind would be appended behind the first's. On the first patient
            // nothing is found (-1) and the whole title is kept.
            const int at = title.indexOf(QStringLiteral(",类别:"));
            setWindowTitle((at < 0 ? title : title.left(at)) + QStringLiteral(",类别:") + kind);
        }
    }
    edXJYE00->setText(state_.CashBalance.toString(2));
    edZZYE00->setText(state_.TransferBalance.toString(2));
    edYXQFJE->setText(state_.AllowedArrears.toString(2));
    ckJS_TuiKa->setEnabled(P_.SF_ZFJSSFYXQZHTK == u"Y");
    // Visibility only; applyPlainSettlementOnly further down hides the button again for a window
    // limited to plain settlement, so it has to run after this.
    btnYJS000->setVisible(state_.insured() && GetCS(QStringLiteral("SF_YBFYDJSFLJJS"), QStringLiteral("N")).trimmed() != u"Y");
    if (state_.insured()) {
        ckJS_QZ->setEnabled(P_.SF_YBJSSFYXQZHTK == u"Y");
        ckJS_TuiKa->setEnabled(P_.SF_YBJSSFYXQZHTK == u"Y");
        // a card that is its own insured id, the rural scheme and category C settle without the exchange by default
        const bool sameCard = state_.InsuredCardNo.trimmed() == state_.InsuredId.trimmed();
        const bool rural = state_.RuralCoopFlag == u"1", categoryC = state_.CategoryCFlag == u"Y";
        CBJSBFSYB->setVisible(GetCS(QStringLiteral("SF_MZJSSFXSBFSYB"), QStringLiteral("N")) == u"Y" || categoryC || sameCard || rural);
        // For these patients the box is ticked when the parameter is "N", also its default, and
        // unticked for other values. The category C line comes second and wins: a rural patient of
        // category C with the parameter at "Y" is unticked here and ticked again below.
        if (sameCard || rural) CBJSBFSYB->setChecked(GetCS(QStringLiteral("SF_SFXNHBFSYBBDG"), QStringLiteral("N")).trimmed() == u"N");
        if (categoryC) CBJSBFSYB->setChecked(true);
    }
    applyPlainSettlementOnly();
    // formShow may have checked a mode that was then disabled, and a patient may lose a mode the
    // previous one had. collectState reads the checked button without asking whether it is
    // enabled.
    if (!ckJS_QZ->isEnabled() && ckJS_QZ->isChecked()) ckJS->setChecked(true);
    if (!ckJS_TuiKa->isEnabled() && ckJS_TuiKa->isChecked()) ckJS->setChecked(true);
    // Yes narrows both dates to today; No keeps the from-date the account load gave. The fees are
    // read only after this answer, once, with the final period.
    if (P_.SF_MZJSTSNY == u"Y" &&
        AskYesNo(QStringLiteral("是否只结算本日的费用?\n\rY:结算本日, N:结算所有费用"), QStringLiteral("结算确认"))) {
        edFromDate->setDate(QDate::currentDate());
        edToDate->setDate(QDate::currentDate());
    }
    loading_ = false;
    LoadUnsettledFees();
}

// Fills the registration field when this fee class settles per registration: class 3 under
// SF_YBSFAGHDJS, class 1 under SF_PTBRSFAGHHJS. A typed number is kept. False comes only from a
// cancelled picker, and LoadUnsettledFees then stops.
bool TfrmMZSF_FYJS00::chooseRegistration() {
    const bool perRegistration = (state_.FeeCategory == 3 && P_.SF_YBSFAGHDJS == u"Y") ||
                                 (state_.FeeCategory == 1 && P_.SF_PTBRSFAGHHJS == u"Y");
    if (!perRegistration || !edGHH000->text().trimmed().isEmpty()) return true;
    RegistrationHost host;
    host.query.SetSql(QStringLiteral(
        "select r.GHH000, r.GHRQ00, r.GHSJ00 from SF_BRXXB0 r where r.BRID00 = :id and r.SFYY00 = 'N' and r.THRQ00 is null "
        "and exists (select 1 from kv_sf_unsettled f where f.BRID00 = r.BRID00 and f.MZID00 = r.GHID00 "
        "and f.CZRQ00 between :ks and :js) order by r.GHID00"));
    host.query.Bind(QStringLiteral("id"), state_.PatientId);
    // The dates are bound as yyyyMMdd text, where text order and date order agree, so "between"
    // works on the text column.
    host.query.Bind(QStringLiteral("ks"), edFromDate->date().toString(QStringLiteral("yyyyMMdd")));
    host.query.Bind(QStringLiteral("js"), edToDate->date().toString(QStringLiteral("yyyyMMdd")));
    host.query.Open();
    // No registration leaves the field blank, which LoadUnsettledFees turns into "0" for all of
    // them; exactly one is taken without asking; two or more go to the picker.
    if (host.query.RecordCount() < 2) {
        edGHH000->setText(host.query.RecordCount() == 1 ? host.query.DisplayText(0, QStringLiteral("GHH000")).trimmed() : QString());
        return true;
    }
    TfrmMZSF_FYJS00_Search picker(&host, this);
    if (RunModal(picker) != QDialog::Accepted) return false;
    edGHH000->setText(host.chosen.trimmed());
    return true;
}

// The special disease of an insured settlement: the one of the charge, the only one on the fees
// (offered in the input box) or one of several (the picker, which must be confirmed).
bool TfrmMZSF_FYJS00::chooseSpecialDisease() {
    // Drops the disease from all four places that carry it. Leaving one behind would let an
    // earlier patient's code filter the fees or reach the settlement.
    auto clear = [this] {
        CurrentSpecialDisease.clear();
        VisitDiseaseCode.clear();
        state_.SettleDiseaseCode.clear();
        edtsbz->clear();
    };
    if (P_.SF_YBJSSAZTSBZ == u"N") {
        clear();
        return true;
    }
    // The fee desk has chosen the disease already, so nothing is asked. The code filters the fees
    // only when both parameters allow it; otherwise the filter stays empty, while
    // SettleDiseaseCode keeps the disease for the settlement.
    if (state_.FromCharge == u"1") {
        const bool takeCharge = GetCS(QStringLiteral("ZY_KZMZFBBRCFFP"), QStringLiteral("-1")) != u"-1" && P_.SF_TSBZ_SFZJSBTSBZFY == u"Y";
        edtsbz->setText(takeCharge ? CurrentSpecialDisease : QString());
        if (!state_.SettleDiseaseCode.isEmpty()) CBJSBFSYB->setChecked(false);  // the charge's disease goes to the insurance
        return true;
    }
    if (P_.SF_FYJSSFXXZTSBZ == u"N") {
        clear();
        return true;
    }
    RegistrationHost host;
    // Lists each disease found on the unsettled fees of the period once. Rows with CZRQ00 19990101
    // count whatever the period, as long as it is not reversed, and a registration of "0" or blank
    // takes in all registrations.
    host.query.SetSql(QStringLiteral(
        "select t.tsbzbh as BH0000, max(t.tsbzmc) as MC0000 from VW_SF_YBTZBZ t join kv_sf_unsettled f on f.DJH000 = t.djh000 "
        "where f.BRID00 = :id and coalesce(t.tsbzbh, '') <> '' "
        "and (f.CZRQ00 between :ks and :js or (f.CZRQ00 = '19990101' and :ks <= :js)) "
        "and (coalesce(:ghh, '') in ('', '0') or f.MZH000 = :ghh) group by t.tsbzbh order by t.tsbzbh"));
    host.query.Bind(QStringLiteral("id"), state_.PatientId);
    host.query.Bind(QStringLiteral("ks"), state_.FromDate.toString(QStringLiteral("yyyyMMdd")));
    host.query.Bind(QStringLiteral("js"), state_.ToDate.toString(QStringLiteral("yyyyMMdd")));
    host.query.Bind(QStringLiteral("ghh"), state_.ChosenRegistrationNo);
    host.query.Open();
    if (host.query.RecordCount() < 2) {
        const QString listed = host.query.RecordCount() == 1 ? host.query.DisplayText(0, QStringLiteral("BH0000")).trimmed() : QString();
        TfrmMZSF_InputBox box(this);
        // The box hands back its choice through this shared variable, so an earlier patient's code
        // has to go before it opens.
        ChosenSpecialDisease.clear();
        box.rules.PresetDisease = listed;
        box.SetRegistration(state_.RegistrationNo);
        box.LoadDiseases(state_.InsuranceCentreClass);
        // Cancelling here means settling without a special disease, and the load goes on.
        // Cancelling the picker in the other branch returns false, and the caller clears the fees.
        if (RunModal(box) != QDialog::Accepted) {
            clear();
            return true;
        }
        // the box keeps the choice against the visit; at loading the window's unit holds nothing else
        ExecSql(QStringLiteral("Commit"));
        CurrentSpecialDisease = state_.SettleDiseaseCode = ChosenSpecialDisease;
        // The disease found on the fees takes precedence for the visit; the one chosen in the box
        // is used only when the fees carry none. The two can differ, for instance when the
        // operator replaces the preset.
        VisitDiseaseCode = listed.isEmpty() ? ChosenSpecialDisease : listed;
        edtsbz->setText(P_.SF_TSBZ_SFZJSBTSBZFY == u"Y" && !CurrentSpecialDisease.isEmpty() ? listed : QString());
    } else {
        TfrmMZSF_FYJS00_tsbz picker(&host, this);
        picker.LoadDiseases(state_.InsuranceCentreClass);
        if (RunModal(picker) != QDialog::Accepted) {
            clear();
            return false;
        }
        // Without a selected row the grid's negative index becomes 0, the first disease. The row
        // is then looked up in the query behind the picker.
        const int row = std::max(picker.DBGrid1->Row(), 0);
        const QString code = host.query.DisplayText(row, QStringLiteral("BH0000")).trimmed();
        edtsbz->setText(code);
        VisitDiseaseCode = code;
        CurrentSpecialDisease = state_.SettleDiseaseCode = picker.ChosenDisease;
    }
    if (!state_.SettleDiseaseCode.isEmpty()) CBJSBFSYB->setChecked(false);
    return true;
}

// Reads the fees for the current fields. The order matters: registration and dates go into
// `state_` first because the disease query uses them, and the disease is settled before
// DiseaseFilter is set, which the totals and lists depend on. Refusals after the registration step
// clear the fees, so that figures of an older filter do not stay settleable.
void TfrmMZSF_FYJS00::LoadUnsettledFees() {
    if (state_.PatientId == 0) return;
    edtsbz->clear();
    state_.FromCharge = (!state_.ChargedPrescriptionList.isEmpty() || !state_.ChargedOrderList.isEmpty()) ? QStringLiteral("1") : QString();
    loading_ = true;
    const bool chosen = chooseRegistration();
    loading_ = false;
    if (!chosen) return;
    state_.RegistrationNo = edGHH000->text().trimmed();
    // "0" stands for no particular registration in the queries here, which test for it.
    state_.ChosenRegistrationNo = state_.RegistrationNo.isEmpty() ? QStringLiteral("0") : state_.RegistrationNo;
    if (state_.RegistrationNo.size() > 12) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号号不能超过12位!"), IconWarning);
        clearFees();
        return;
    }
    state_.FromDate = edFromDate->date();
    state_.ToDate = edToDate->date();
    if (state_.FromDate > state_.ToDate) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("开始日期不能大于结束日期!"), IconWarning);
        clearFees();
        edFromDate->setFocus();
        return;
    }
    if (state_.FeeCategory == 3 && !chooseSpecialDisease()) {
        clearFees();
        return;
    }
    state_.DiseaseFilter = edtsbz->text().trimmed();
    // Looks at the highest settlement number among the patient's fees in the period and refuses
    // while one of its prescriptions still has CFZT00 '1'. Older settlements are not examined, and
    // a patient without a settled fee in the period passes.
    if (state_.insured() && P_.SF_SFPDYB_CF0000 == u"Y") {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral(
            "select 1 from SF_BRFY00 f join YF_MZCF00 c on c.DJH000 = f.DJH000 where c.CFZT00 = '1' and f.JZDH00 = "
            "(select max(JZDH00) from SF_BRFY00 where BRID00 = :id and JZDH00 <> 0 and CZRQ00 between :ks and :js "
            "and (:ghh = '0' or MZH000 = :ghh)) limit 1"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Bind(QStringLiteral("ks"), state_.FromDate.toString(QStringLiteral("yyyyMMdd")));
        q.Bind(QStringLiteral("js"), state_.ToDate.toString(QStringLiteral("yyyyMMdd")));
        q.Bind(QStringLiteral("ghh"), state_.ChosenRegistrationNo);
        q.Open();
        const bool undispensed = !q.IsEmpty();
        q.Close();
        if (undispensed) {
            ShowCaptionedBox(QStringLiteral("Norvane软件提示您"), QStringLiteral("该病人上一张发票有未发药的处方,请病人到药房发药后再做结算!"),
                             IconWarning);
            clearFees();
            edICKH00->setFocus();
            return;
        }
    }
    // The totals have to be in `state_` before showInvoiceItems, whose last step,
    // updateConfirmEnabled, tests them together with the number of lines.
    LoadFeeTotals(state_);
    showTotals();
    if (state_.insured() && P_.SF_YBBRJSSFTSDTJSFY == u"Y") {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select coalesce(sum(HJJE00), 0) from SF_JZB000 where BRID00 = :id and JZRQ00 = to_char(current_date, 'YYYYMMDD')"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Open();
        const Money settled = Money::fromDbText(q.Field(0).AsString());
        q.Close();
        // Information only; the load goes on either way.
        if (settled > Money())
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人当天已结算过，总费用") + settled.toString(2), IconInformation);
    }
    showInvoiceItems();
}

void TfrmMZSF_FYJS00::showTotals() {
    edHJJE00->setText(state_.Total.toString(2));
    edXJJE00->setText(state_.Cash.toString(2));
    edJZJE00->setText(state_.Account.toString(2));
    edGFJE00->setText(state_.Other.toString(2));
}

void TfrmMZSF_FYJS00::showInvoiceItems() {
    const QList<TInvoiceItemRow> rows = LoadInvoiceItems(state_);
    // Filling the grid and setting the current cell would fire the handler that reads fee lines.
    // With the signals held back, the lines are read once, by the direct call below.
    DBGrid1->blockSignals(true);
    DBGrid1->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* name = cell(rows[i].Name);
        // The invoice-item id travels with the name cell; showFeeLines reads it back to fetch the
        // lines of the selected row.
        name->setData(Qt::UserRole, rows[i].FpxmId);
        DBGrid1->setItem(i, 0, name);
        DBGrid1->setItem(i, 1, cell(rows[i].Amount.toString(2), true));
    }
    DBGrid1->setCurrentCell(rows.isEmpty() ? -1 : 0, 0);
    DBGrid1->blockSignals(false);
    DBGrid1->resizeColumnToContents(0);
    showFeeLines();
    // The first row is the overall total, so a single row means there are no invoice items. The
    // message does not stop a clearing or card return, which may still have a balance to refund.
    if (rows.size() <= 1) {
        ShowCaptionedBox(QStringLiteral("病人费用已结算"), QStringLiteral("该病人没有未结算的费用信息!"), IconInformation);
        edICKH00->setFocus();
    }
}

// Shows the lines of the selected invoice item and brings the buttons up to date. Without a
// selected row, the line count falls to 0 and a plain settlement is no longer offered.
void TfrmMZSF_FYJS00::showFeeLines() {
    const int row = DBGrid1->currentRow();
    DBGridEh1->setRowCount(0);
    if (row < 0 || !DBGrid1->item(row, 0)) {
        feeLineCount_ = 0;
        updateConfirmEnabled();
        return;
    }
    const QList<TFeeLineRow> lines = LoadFeeLines(state_, DBGrid1->item(row, 0)->data(Qt::UserRole).toInt());
    DBGridEh1->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const TFeeLineRow& l = lines[i];
        const QStringList texts{l.Name, l.Unit, priceText(l.Price), l.Quantity, l.Amount.toString(2), l.Date, l.Time, l.Operator,
                                l.DocumentNo, l.RegistrationNo};
        for (int c = 0; c < texts.size(); ++c) DBGridEh1->setItem(i, c, cell(texts[c], c == 2 || c == 3 || c == 4));
    }
    DBGridEh1->resizeColumnsToContents();
    // Only the first row, the total, lists every line. Selecting an item with 3 of 12 lines must
    // leave the count at 12, since it decides whether there is something to settle and not what is
    // on screen.
    if (row == 0) feeLineCount_ = static_cast<int>(lines.size());
    updateConfirmEnabled();
}

// Updates fields and `state_` together, as the callers test `state_.CashBalance` right afterwards.
// When the patient has no such account, both keep their old values.
void TfrmMZSF_FYJS00::ShowPrepayBalance(qint64 patientId) {
    Money cash, transfer;
    if (!ReadPrepayBalance(patientId, cash, transfer)) return;
    edXJYE00->setText(cash.toString(2));
    edZZYE00->setText(transfer.toString(2));
    state_.CashBalance = cash;
    state_.TransferBalance = transfer;
}

// Takes one snapshot of the widgets; the checks and the settlement read `state_` from here on.
// DiseaseFilter and ChosenRegistrationNo are deliberately not read again: they stay those of the
// last fee load, so the settlement covers the fee set that was listed.
void TfrmMZSF_FYJS00::collectState() {
    state_.CardNo = edICKH00->text().trimmed();
    state_.RegistrationNo = edGHH000->text().trimmed();
    state_.FromDate = edFromDate->date();
    state_.ToDate = edToDate->date();
    state_.Serial = edFPH000->text().trimmed();
    state_.Mode = ckJS_TuiKa->isChecked() ? SettleMode::ReturnCard : ckJS_QZ->isChecked() ? SettleMode::Clear : SettleMode::Keep;
    // A tick counts only while the box is shown, since one left from an earlier patient survives
    // hiding. isVisibleTo asks about the box relative to this window and does not depend on the
    // window itself being on screen.
    state_.NoInsurance = CBJSBFSYB->isVisibleTo(this) && CBJSBFSYB->isChecked();
    state_.SkipKindRefusals = CBTYBR->isChecked();
    state_.OverLimit = chkcxzbox1->isEnabled() && chkcxzbox1->isChecked();
}

// The settle button's checks: any refusal leaves everything as it was.
bool TfrmMZSF_FYJS00::runChecks() {
    const QString inputError = SettlementInputError(state_, P_, QDate::currentDate());
    if (!inputError.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), inputError, IconWarning);
        return false;
    }
    // what an earlier press left with the insurance first: a charge the hospital never kept is reversed
    if (state_.insured() && !state_.NoInsurance) {
        if (!PrepareInsuredCharge(LoginSession.OperatorId)) return false;
    } else if (state_.ChargedPrescriptionList.isEmpty() && state_.ChargedOrderList.isEmpty() &&
               GetCS(QStringLiteral("SF_SFCLYBJKDFS"), QStringLiteral("N")).trimmed() == u"Y" &&
               !ResolvePendingInsuranceException(LoginSession.OperatorId)) {
        return false;
    }
    if (!state_.CardNo.isEmpty() && !CheckCardMatchesPatient(state_.CardNo)) return false;
    const QString feeClass = QString::number(state_.FeeCategory);
    // The first right is needed for every mode; returning a card needs the second one as well.
    if (!CheckVipModuleRight(feeClass, QStringLiteral("4VIPJS")) ||
        (state_.Mode == SettleMode::ReturnCard && !CheckVipModuleRight(feeClass, QStringLiteral("4VQZTK")))) {
        BtnConfirm->setFocus();
        return false;
    }
    // The number was read when the window opened and may have been used since. With 101 shown and
    // 102 now current, the operator is asked: No stops the settlement, Yes takes 102 into the
    // field and the state.
    const QString current = GetCurrentInvoiceNo().trimmed();
    if (P_.SF_PJHSC0 == u"1" && current != state_.Serial) {
        if (!AskYesNo(QStringLiteral("发票序号[") + state_.Serial + QStringLiteral("]已被使用,请确认[是][否]重新生成新发票序号？新发票序号[") + current +
                          QStringLiteral("]"),
                      QStringLiteral("票据序号错误提示")))
            return false;
        edFPH000->setText(current);
        state_.Serial = current;
    }
    // The shared code is taken over and emptied, so it does not pass to the next patient. A second
    // press after a later refusal still finds it in SettleDiseaseCode.
    if (!CurrentSpecialDisease.isEmpty()) state_.SettleDiseaseCode = CurrentSpecialDisease;
    CurrentSpecialDisease.clear();
    if (P_.SF_MZJSSFKYCZTYDW == u"Y" && !state_.SkipKindRefusals) {
        // Fee classes 14 and 22 are refused only while both the clearing and the card return are
        // enabled; the third rule, on the centre's name and the kind, applies regardless. Ticking
        // CBTYBR skips all three.
        const bool bothOn = ckJS_QZ->isEnabled() && ckJS_TuiKa->isEnabled();
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select p.FBBH00, coalesce(y.YBMC00, ''), p.YBLB00 from BM_BRXXB0 p left join IC_YBBRLB y "
                                "on y.FBBH00 = p.FBBH00 and y.YBLB00 = p.YBLB00 where p.BRID00 = :id"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Open();
        const int fb = q.Field(0).AsInteger();
        const QString centre = q.Field(1).AsString(), kind = q.Field(2).AsString().trimmed();
        q.Close();
        QString refusal;
        if (fb == 14 && bothOn) refusal = QStringLiteral("此病人为特约单位的病人，不能进行结算!");
        else if (fb == 22 && bothOn) refusal = QStringLiteral("此病人为医疗救助的病人，不能进行结算!");
        else if (centre.contains(QStringLiteral("福利卡")) && kind == u"Y") refusal = QStringLiteral("此病人为福利卡病人，不能进行结算!");
        if (!refusal.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), refusal, IconInformation);
            return false;
        }
    }
    if (state_.Mode == SettleMode::ReturnCard && !state_.CardNo.isEmpty()) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select ICKLB0 from IC_YHXX00 where ICKH00 = :card limit 1"));
        q.Bind(QStringLiteral("card"), state_.CardNo);
        q.Open();
        // A card without a row here counts as kind "0", one the hospital issued itself; any other
        // non-blank kind cannot be returned.
        const QString kind = q.IsEmpty() ? QStringLiteral("0") : q.Field(0).AsString().trimmed();
        q.Close();
        if (!kind.isEmpty() && kind != u"0") {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人所使用的卡不是本院卡,系统无法进行退卡操作!"), IconInformation);
            return false;
        }
    }
    // the totals again, over the same fee set the list showed
    const Money shownTotal = state_.Total, shownCash = state_.Cash;
    LoadFeeTotals(state_);
    showTotals();
    if (state_.Total != shownTotal || state_.Cash != shownCash) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人的未结算费用已发生变化,请核对后再结算!"), IconWarning);
        showInvoiceItems();
        return false;
    }
    // Blank or non-numeric text converts to 0, which switches the limit off. It concerns fees
    // charged to the account in a period reaching today: with a limit of 2, two invoices printed
    // today refuse the third settlement. Fee class 10 is left out of the count.
    const int limit = P_.SF_JZBRDTFPXZZS.toInt();
    if (limit > 0 && state_.Account > Money() && state_.ToDate >= QDate::currentDate()) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select count(*) from SF_JZB000 a join SF_PJSYQK b on b.PJH000 = a.PJH000 join BM_BRXXB0 c on c.BRID00 = a.BRID00 "
                                "where b.PJZT00 = '0' and a.JZJE00 > 0 and b.SFDY00 = 'Y' and a.BRID00 = :id "
                                "and b.DYRQ00 = to_char(current_date, 'YYYYMMDD') and c.FBBH00 <> 10"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Open();
        const int printed = q.Field(0).AsInteger();
        q.Close();
        if (printed >= limit) {
            ShowCaptionedBox(QStringLiteral("提示"),
                             QStringLiteral("该记帐病人当天已有打印") + QString::number(limit) + QStringLiteral("张发票，系统限制不能再进行当天费用结算"),
                             IconInformation);
            return false;
        }
    }
    const TPendingTexts pending = PendingItemTexts(state_.PatientId, P_);
    // The last argument is true for a clearing or card return, and for a plain settlement only
    // where the site setting extends the check to it.
    if (!AcceptPendingItems(pending, P_, state_.Mode != SettleMode::Keep || SettlementSites.ChecksOrdersOnPlainSettlement)) return false;
    const QString modeName = SettleModeName(state_.Mode);
    // Set before the unit so they are ready for the printing after it. They outlive this window's
    // settlement, so BtnConfirmClick resets them on failure and afterSettlement once everything is
    // printed.
    CardReturnedFlag = state_.Mode == SettleMode::ReturnCard ? QStringLiteral("Y") : QStringLiteral("N");
    InvoiceBalanceNote = state_.Mode == SettleMode::Clear        ? QStringLiteral("(清账)")
                         : state_.Mode == SettleMode::ReturnCard ? QStringLiteral("(退卡)")
                                                                 : QString();
    if (state_.FeeCategory == 1 && CountSelfPayInsuredMark(QString::number(state_.PatientId), QStringLiteral("1")) > 0 &&
        AskYesNo(P_.SF_BNGHYY_FYJSTS + QStringLiteral("[是][否]进行费别修改操作?"), QStringLiteral("提示"))) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmZYSF_FBEDIT");
        r.mode = QStringLiteral("部分门诊病人费别修改");
        if (IsWindowClassRegistered(r.className) && OperatorMayOpen(QStringLiteral("Action_br_fb01")))
            if (auto* d = qobject_cast<QDialog*>(CreateRegisteredWindow(r))) RunModalAndDelete(d);
        // The fee class may have been changed in the dialog, and totals and insurance data depend
        // on it. The patient is read again from the card and this settlement is given up; the
        // operator starts anew from the fresh figures.
        ReadCardAgain();
        return false;
    }
    const bool asked = state_.Total >= Money()
                           ? AskYesNo(QStringLiteral("确定要对病人进行") + modeName + QStringLiteral("吗?"), QStringLiteral("结算确认"))
                           : AskYesNoDefaultNo(QStringLiteral("该病人发票总金额为负数,[是][否]进行") + modeName + QStringLiteral("吗？"),
                                               QStringLiteral("结算确认[是]结算[否]不结算"));
    if (!asked) return false;
    // An earlier pre-settlement leaves "1" here, which would make the real settlement another
    // trial.
    state_.PresettleFlag = QStringLiteral("0");
    // Tested before anything is settled, since after the commit a missing connection would leave a
    // settlement without its invoice.
    if (InvoicingSystemEnabled() && KpConnect() != 1) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
        return false;
    }
    // Three cases: a site that does not have SF_SFDYJSD at "N" gets no formal invoice; otherwise
    // it is "Y" without a question unless MZSF_SFTSDYZSFP is "Y", when the operator decides.
    if (P_.SF_SFDYJSD != u"N") PrintFormalInvoiceFlag = QStringLiteral("N");
    else if (P_.MZSF_SFTSDYZSFP != u"Y") PrintFormalInvoiceFlag = QStringLiteral("Y");
    else PrintFormalInvoiceFlag = AskYesNo(QStringLiteral("是否打印正式发票"), QStringLiteral("打印发票")) ? QStringLiteral("Y") : QStringLiteral("N");
    return true;
}

// The dialogs opened below run their own event loop, so a second click could arrive while the
// first is still at work; `settling_` is raised before anything else and also greys the buttons.
// `done` turns true only with a committed outcome, so refusals and database errors end in the same
// clean-up and leave the window open.
void TfrmMZSF_FYJS00::BtnConfirmClick() {
    if (settling_ || state_.PatientId == 0) return;
    settling_ = true;
    updateConfirmEnabled();
    collectState();
    bool done = false;
    try {
        if (runChecks() && (P_.SF_SFTSWF != u"Y" || AcceptPendingBeforeSettling(state_.PatientId, state_.Mode, P_, state_.RegistrationNo))) {
            // a negative balance is made good first, in the deposit window's own unit
            if (state_.CashBalance < Money() && state_.FeeCategory != 3) {
                ShowCaptionedBox(QStringLiteral("系统提示"),
                                 QStringLiteral("病人账户出现负值,请向该病人补交金额: ") + state_.CashBalance.toString(2) + QStringLiteral(" 元! "),
                                 IconInformation);
                TfrmMZSF_MZYJJ0_Reg000 deposit(this);
                deposit.SetMode(QStringLiteral("收预交金"));
                deposit.LoadPatient(state_.PatientId);
                // Cancelling the deposit does not stop the settlement; the operator is reminded of
                // the amount and the unit runs with the balance as it is.
                if (RunModal(deposit) == QDialog::Accepted) ShowPrepayBalance(state_.PatientId);
                else
                    ShowCaptionedBox(QStringLiteral("提示!"), QStringLiteral("请补交预交金额:") + state_.CashBalance.toString(2) + QStringLiteral("元!"),
                                     IconInformation);
            }
            outcome_ = RunSettlementUnit(state_, feeLineCount_ > 0, P_);
            done = outcome_.committed;
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    // Has to be lowered before updateConfirmEnabled, which keeps the buttons off while it is set.
    settling_ = false;
    if (!done) {
        CardReturnedFlag = QStringLiteral("N");
        InvoiceBalanceNote.clear();
        updateConfirmEnabled();
        return;
    }
    afterSettlement();
}

// Everything here follows a commit. Printing, the card's recycling and the settlement time
// therefore report a failure and go on, as none of them can undo the settlement. The window closes
// at the end.
void TfrmMZSF_FYJS00::afterSettlement() {
    // The unit may have settled under another serial than the one typed; printSettlement takes the
    // number from this field, so it is updated first.
    if (!outcome_.serial.isEmpty()) edFPH000->setText(outcome_.serial);
    ShowPrepayBalance(state_.PatientId);
    // The balance was just read again, so this is the shortfall the settlement itself left behind,
    // unlike the one dealt with before it. The deposit is optional here too.
    if (state_.CashBalance < Money() && P_.SF_YBBRFYDJKYJE_PT == u"0") {
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         QStringLiteral("病人账户出现负值,请叫该病人补交金额: ") + state_.CashBalance.toString(2) + QStringLiteral(" 元! "),
                         IconInformation);
        TfrmMZSF_MZYJJ0_Reg000 deposit(this);
        deposit.SetMode(QStringLiteral("收预交金"));
        deposit.LoadPatient(state_.PatientId);
        if (RunModal(deposit) == QDialog::Accepted) {
            ShowPrepayBalance(state_.PatientId);
            try {
                if (outcome_.settlementNo > 0) StampSettlementTime(outcome_.settlementNo);
            } catch (const EDatabaseError& e) {
                ShowDbError(QStringLiteral("操作失败"), QStringLiteral("结算时间未能更新!"), e.message());
            }
        } else
            ShowCaptionedBox(QStringLiteral("提示!"), QStringLiteral("请叫该病人补交预交金额:") + state_.CashBalance.toString(2) + QStringLiteral("元!"),
                             IconInformation);
    }
    // "N" prints the invoice and "Y" the settlement statement in its place; any other value prints
    // neither. Without a settlement number, as when a clearing had no lines, there is nothing to
    // print.
    if (outcome_.settlementNo > 0 && P_.SF_SFDYJSD == u"N") printSettlement();
    else if (outcome_.settlementNo > 0 && P_.SF_SFDYJSD == u"Y") {
        try {
            PrintSettlementStatement(0, outcome_.settlementNo);
        } catch (const std::exception& e) {
            ShowWarningBox(QStringLiteral("结算已完成,结算单未能打印:") + QString::fromUtf8(e.what()) + QStringLiteral("\n请补打结算单号") +
                           QString::number(outcome_.settlementNo) + QStringLiteral("的结算单!"));
        }
    }
    if (P_.SF_SFDYQD == u"Y" && outcome_.settlementNo > 0 &&
        AskYesNo(QStringLiteral("是否要打印门诊病人的处方清单吗?"), QStringLiteral("清单打印"))) {
        try {
            PrintPrescriptionFeeList(QString::number(outcome_.settlementNo), state_.ChosenRegistrationNo);
        } catch (const std::exception& e) {
            ShowWarningBox(QStringLiteral("处方清单未能打印:") + QString::fromUtf8(e.what()));
        }
    }
    printRefundReceipts();
    if (P_.JK_MZZYSFXZSCXX.startsWith(u'Y') && outcome_.settlementNo != 0 &&
        (IsCitizenCardNo(state_.CardNo) || state_.FeeCategory == 3) && IsWindowClassRegistered(QStringLiteral("TFrmMZSF_JMJKDAOP"))) {
        // the health-record upload is offered; what it does or fails at leaves the settlement alone
        try {
            TWindowRequest r;
            r.className = QStringLiteral("TFrmMZSF_JMJKDAOP");
            r.owner = this;
            r.args = {{QStringLiteral("GHH000"), state_.RegistrationNo},
                      {QStringLiteral("BRID00"), QString::number(state_.PatientId)},
                      {QStringLiteral("JZDH00"), QString::number(outcome_.settlementNo)}};
            if (auto* d = qobject_cast<QDialog*>(CreateRegisteredWindow(r))) RunModalAndDelete(d);
        } catch (const std::exception&) {
        }
    }
    // Any value other than "N" turns the reminder on, a blank one included.
    if (P_.SF_FYJSWSFTSWJSFY != u"N" && RemainingUnsettled(state_.PatientId, state_.AccountCategory) > Money())
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人还有费用未结算!"), IconInformation);
    // For a window opened from fee entry with a registration: points out prescriptions of that
    // visit still listed in vw_sf_wjzcf, which this settlement did not cover.
    if (state_.FromCharge == u"1" && !state_.RegistrationNo.isEmpty()) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select 1 from vw_sf_wjzcf where BRID00 = :id and GHH000 = :ghh limit 1"));
        q.Bind(QStringLiteral("id"), state_.PatientId);
        q.Bind(QStringLiteral("ghh"), state_.RegistrationNo);
        q.Open();
        const bool unbilled = !q.IsEmpty();
        q.Close();
        if (unbilled) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人本次挂号还有费用未记账!"), IconInformation);
    }
    // Recycling waits for the commit, so a settlement that fails leaves the patient's card usable.
    // Citizen cards are left out because the unit has already handled their return.
    if (state_.Mode == SettleMode::ReturnCard && !state_.CardNo.isEmpty() && !IsCitizenCardNo(state_.CardNo)) {
        try {
            RecycleCard(state_.CardNo, CardLibraryRewriter());
        } catch (const std::exception& e) {
            ShowWarningBox(QStringLiteral("结算已完成,回收就诊卡失败:") + QString::fromUtf8(e.what()));
        }
    }
    CardReturnedFlag = QStringLiteral("N");
    InvoiceBalanceNote.clear();
    // Last statement on purpose: the window is set to delete itself on closing.
    close();
}

// The pre-settlement: the insurance's split of the fees shown, nothing of the trial kept but the
// figures, which go to the account with the next settlement.
void TfrmMZSF_FYJS00::btnYJS000Click() {
    // Uses the same unit as a settlement with PresettleFlag at "1", but not runChecks, so the
    // confirmation and the insurance preparation are done here. The flag stays at "1" afterwards;
    // runChecks sets it back before a real settlement.
    if (settling_ || state_.PatientId == 0) return;
    collectState();
    if (IsCheckUpSettlement(state_)) {
        ShowCaptionedBox(QStringLiteral("预结算"), QStringLiteral("职工体检或居民体检接口不能进行预结算！"), IconWarning);
        return;
    }
    if (!AskYesNo(QStringLiteral("确定要对病人进行费用预结算吗?"), QStringLiteral("预结算"))) return;
    settling_ = true;
    updateConfirmEnabled();
    // The flag is shared with the invoice printers, so its value is saved and put back after the
    // trial, whether that worked or ended in a database error.
    const QString formal = PrintFormalInvoiceFlag;
    try {
        if (PrepareInsuredCharge(LoginSession.OperatorId)) {
            state_.PresettleFlag = QStringLiteral("1");
            PrintFormalInvoiceFlag = QStringLiteral("N");  // the trial takes no serial
            outcome_ = RunSettlementUnit(state_, feeLineCount_ > 0, P_);
        }
    } catch (const EDatabaseError& e) {
        // Ends the open unit before the message box, which may stay on screen for long and would
        // otherwise keep it open.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
    PrintFormalInvoiceFlag = formal;
    settling_ = false;
    updateConfirmEnabled();
}

// The invoice of the settlement; a failure is shown with the way to print it again.
void TfrmMZSF_FYJS00::printSettlement() {
    SplitWindowMode = QStringLiteral("1");
    const QString visitSerial = state_.InsuredVisitSerial.trimmed();
    if (!visitSerial.isEmpty() && visitSerial != u"0") {
        try {
            if (GetCS(QStringLiteral("SF_YBSFYXQF"), QStringLiteral("N")).trimmed() == u"Y")
                ResetInsuredArrears(state_, InsuranceExchangeState.value(QStringLiteral("grzhye")));
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            ShowWarningBox(QStringLiteral("结算已完成,许可欠费未能更新:") + e.message());
        }
        SwipeInsuranceCard();
        // For an insured visit, "1" goes on to the invoice below. With any other value the balance
        // slip is offered and the method returns, so no invoice is printed from here.
        if (GetCS(QStringLiteral("SF_DYYBFP"), QString()).trimmed() != u"1") {
            if (AskYesNo(QStringLiteral("是否要打印该医保病人的预交金余额吗?\n\r若要打印预交金余额,请重新放入发票!"), QStringLiteral("预交金余额打印"))) {
                try {
                    PrintPrepayBalanceSlip(edFPH000->text().trimmed(), state_.PatientId, outcome_.settlementNo);
                } catch (const std::exception& e) {
                    ShowWarningBox(QStringLiteral("结算已完成,预交金余额未能打印:") + QString::fromUtf8(e.what()));
                }
            }
            return;
        }
    }
    try {
        // With the invoicing system on, the settlement is handed over under that system's own
        // ticket number; otherwise it goes to the printer under the serial in the field, or "0"
        // when no formal invoice was wanted.
        if (InvoicingSystemEnabled()) {
            const QString ticket = KpGetCurrentTicketNo(P_.SF_KP_MZFPDYPLBH.trimmed());
            KpTransferInvoice(P_.SF_KP_MZFPDYPLBH, ticket, P_.SF_KP_FPZRDYMS.toInt(), outcome_.settlementNo);
        } else {
            PrintInvoiceAfterCharge(PrintFormalInvoiceFlag == u"Y" ? edFPH000->text().trimmed() : QStringLiteral("0"), QStringLiteral("1"),
                                    outcome_.settlementNo);
        }
    } catch (const std::exception& e) {
        ShowWarningBox(QStringLiteral("结算已完成,发票未能打印:") + QString::fromUtf8(e.what()) + QStringLiteral("\n请在发票重打中补打结算单号") +
                       QString::number(outcome_.settlementNo) + QStringLiteral("的发票!"));
    }
}

void TfrmMZSF_FYJS00::printRefundReceipts() {
    if (P_.SF_SFDYYJJTK != u"Y" || (outcome_.cashRefund.isZero() && outcome_.transferRefund.isZero())) return;
    if (P_.SF_FYJSSFTSDYJ == u"Y") ShowCaptionedBox(QStringLiteral("打印提示"), QStringLiteral("请准备好打印机,放入退款单!"), IconInformation);
    // Rebuilds the balance from before the refunds, so each receipt can show what was left after
    // its own. With 30.00 cash and 20.00 transfer refunded and nothing remaining, it starts at
    // 50.00; the cash receipt shows 20.00, the transfer receipt 0.00.
    Money balance = outcome_.cashRefund + outcome_.transferRefund + outcome_.cashBalance + outcome_.transferBalance;
    auto print = [&](const QString& method, Money amount, qint64 movement, const QString& receipt) {
        if (amount.isZero()) return;
        // Reduced before printing, so a receipt that fails does not falsify the balance on the
        // next one.
        balance = balance - amount;
        TPrepayReceiptTexts t;
        t.Method = method;
        t.PatientName = edBRXM00->text();
        t.RecordNo = edBRBLH0->text();
        // Refunds are held as positive amounts but appear on the receipt with the opposite sign:
        // 30.00 is printed as -30.00.
        t.Amount = (-amount).toString(2);
        t.MovementNo = QString::number(movement);
        t.ReceiptNo = receipt;
        t.BalanceAfter = balance.toString(2);
        try {
            PrintPrepayRefundReceipt(t);
        } catch (const std::exception& e) {
            ShowWarningBox(QStringLiteral("退款已完成,退款单未能打印:") + QString::fromUtf8(e.what()) + QStringLiteral("\n请在预交金收据重打中补打!"));
        }
    };
    // Cash goes first; the balances on the two receipts follow from this order.
    print(QStringLiteral("现金"), outcome_.cashRefund, outcome_.cashRefundMovement, outcome_.cashRefundReceipt);
    print(QStringLiteral("转账"), outcome_.transferRefund, outcome_.transferRefundMovement, outcome_.transferRefundReceipt);
}

namespace {

// The menu and fee entry open it with their calls in order (the fee desk's list names of either form).
QWidget* openSettlementWindow(const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYJS00;
    QString prescriptions, orders;
    for (const auto& arg : r.args) {
        const QString& name = arg.first;
        const QString& value = arg.second;
        if (name == u"SetAccountCategory") w->SetAccountCategory(value.toInt());
        else if (name == u"edGHH000") w->edGHH000->setText(value);
        else if (name == u"edBRBLH0") w->edBRBLH0->setText(value);
        else if (name == u"ChargedPrescriptionList" || name == u"PrescriptionList") prescriptions = value;
        else if (name == u"ChargedOrderList" || name == u"OrderList") orders = value;
        else if (name == u"PlainSettlementOnly") w->SetPlainSettlementOnly();
        else if (name == u"LoadPatient") {
            // The lists are collected first and handed over together here, so their own order
            // among the arguments does not matter as long as both come earlier.
            w->SetChargedLists(prescriptions, orders);
            w->LoadPatient(value.toLongLong());
        } else if (name == u"PrepayBalanceBefore") w->SetBalanceBeforeCharge(Money::fromDbText(value));
        else if (name == u"TopUpFromEWallet") w->TopUpFromEWallet(Money::fromDbText(value));
    }
    return w;
}

}  // namespace

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYJS00, openSettlementWindow);
