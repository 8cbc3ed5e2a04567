/*
 * Runs the dialog that changes, cancels or merely shows one registration.
 * ShowRegistrationChangeDialog sets the mode, loads the patient and fills the fields, and the
 * first showing then runs FormShow, which compares the documented fees with the tariff. From there
 * the field signals drive UpdateOk and RecomputeFees, with loading_ raised while code fills
 * several fields together. btnOKClick checks the entries, Request copies them, and
 * SaveRegistrationChangeUnit does the saving; notices and the printed slip come only after a
 * successful save. The queries share dm().QueryTEMP, so one result must be closed before the next
 * is opened.
 */
#include "registration/registrationchangewindow.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "printing/regslip.h"
#include "registration/numbertablepicker.h"
#include "registration/registrationfinder.h"
#include "registration/registrationpresets.h"
#include "registration/registrationrules.h"
#include "receipts/receiptbooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the first column of the first row as text, and an empty string when there is no row, which
// callers use as a test for existence. It reopens the shared QueryTEMP, so do not call it while
// reading another result from there. Database errors pass through to the caller.
QString changeReadText(const QString& sql, const DbBinds& binds = {}) {
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    const QString v = q.IsEmpty() ? QString() : q.Field(0).AsString();
    q.Close();
    return v;
}

QLineEdit* changeEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QComboBox* changeCombo(QWidget* parent, const char* name, const QStringList& items, bool editable = false) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

}  // namespace

// Builds the fields, lays them out and only then connects the signals, so creating the widgets and
// adding the fixed items sets off no fee calculation. The dialog holds no registration yet;
// SetMode, LoadPatient and FillFrom must follow.
TfrmMZSF_BRGH00_CANCEL::TfrmMZSF_BRGH00_CANCEL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_BRGH00_CANCEL"));
    setWindowTitle(QStringLiteral("挂号修改、挂号退号"));
    edBRXM00 = changeEdit(this, "edBRXM00");
    edBRXB00 = changeCombo(this, "edBRXB00", {QStringLiteral("男"), QStringLiteral("女")});
    edCSRQ00 = changeEdit(this, "edCSRQ00");
    // With this mask an empty field does not read as empty: text() still returns the two dashes.
    // Code that reads the date has to allow for that.
    edCSRQ00->setInputMask(QStringLiteral("9999-99-99;_"));
    edBRBLH0 = changeEdit(this, "edBRBLH0");
    edGHH000 = changeEdit(this, "edGHH000", true);
    edGHRQ00 = changeEdit(this, "edGHRQ00", true);
    edGHRQ00->setEnabled(false);
    edFBMC00 = changeEdit(this, "edFBMC00", true);
    edGFZH00 = changeEdit(this, "edGFZH00", true);
    edSFCZ00 = changeCombo(this, "edSFCZ00", {QStringLiteral("初诊"), QStringLiteral("复诊")}, true);
    edGHLBMC = changeCombo(this, "edGHLBMC", {});
    edGHKSMC = changeEdit(this, "edGHKSMC", true);
    // The hidden fields edGHKSBH and edYSBH00 carry the numbers belonging to the department and
    // doctor names shown. Whoever sets a name must set its number too.
    edGHKSBH = changeEdit(this, "edGHKSBH");
    edGHKSBH->hide();
    edYSXM00 = changeEdit(this, "edYSXM00", true);
    edYSXM00->setPlaceholderText(QStringLiteral("按*键可选择任何医生"));
    edYSBH00 = changeEdit(this, "edYSBH00");
    edYSBH00->hide();
    edSFNLYD = changeCombo(this, "edSFNLYD", {QStringLiteral("否"), QStringLiteral("是")});
    edHZLB00 = changeCombo(this, "edHZLB00", {});
    edBRMZ00 = changeEdit(this, "edBRMZ00", true);
    edBRZJBH = changeEdit(this, "edBRZJBH", true);
    edBRJTDZ = changeEdit(this, "edBRJTDZ", true);
    edTYDWMC = changeEdit(this, "edTYDWMC", true);
    edGHF000 = changeEdit(this, "edGHF000", true);
    edFJF000 = changeEdit(this, "edFJF000", true);
    edYGHF00 = changeEdit(this, "edYGHF00", true);
    edYJJXH0 = changeEdit(this, "edYJJXH0");
    edICKH00 = changeEdit(this, "edICKH00");
    // Hidden as well: it holds the cash paid so far as text, for the notices after the save.
    edXJZF00 = changeEdit(this, "edXJZF00", true);
    edXJZF00->hide();
    cbBLBF00 = new QCheckBox(QStringLiteral("补收病历本费(&S)"), this);
    cbBLBF00->setObjectName(QStringLiteral("cbBLBF00"));
    cbBK0000 = new QCheckBox(QStringLiteral("补卡(&B)"), this);
    cbBK0000->setObjectName(QStringLiteral("cbBK0000"));
    btnOK = new QPushButton(QStringLiteral("改号(&Q)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Enter moves on: it never saves by itself
    for (QPushButton* b : {btnOK, btnExit}) {
        // Both properties have to go: QDialog makes its push buttons auto-default, and Enter in a
        // field would then press one. keyPressEvent gives Enter its meaning here.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* grid = new QGridLayout;
    // Each logical column takes two grid columns, the label in 2c and the field in 2c+1. Column 1
    // therefore uses grid columns 2 and 3, and a span of 3 stretches its field over columns 3 to
    // 5.
    const auto row = [&](int r, int c, const QString& label, QWidget* w, int span = 1) {
        auto* l = new QLabel(label, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, c * 2);
        grid->addWidget(w, r, c * 2 + 1, 1, span);
    };
    row(0, 0, QStringLiteral("病 历 号*"), edBRBLH0);
    row(0, 1, QStringLiteral("挂 号 号"), edGHH000);
    row(0, 2, QStringLiteral("挂号日期"), edGHRQ00);
    row(1, 0, QStringLiteral("姓    名*"), edBRXM00);
    row(1, 1, QStringLiteral("性    别*"), edBRXB00);
    row(1, 2, QStringLiteral("出生日期"), edCSRQ00);
    row(2, 0, QStringLiteral("费    别*"), edFBMC00);
    row(2, 1, QStringLiteral("公费证号"), edGFZH00);
    row(2, 2, QStringLiteral("是否初诊*"), edSFCZ00);
    row(3, 0, QStringLiteral("挂号科室*"), edGHKSMC);
    row(3, 1, QStringLiteral("医生姓名"), edYSXM00);
    row(3, 2, QStringLiteral("挂号类别*"), edGHLBMC);
    row(4, 0, QStringLiteral("老年优待*"), edSFNLYD);
    row(4, 1, QStringLiteral("优先级别"), edHZLB00);
    row(4, 2, QStringLiteral("民    族"), edBRMZ00);
    row(5, 0, QStringLiteral("证件号码"), edBRZJBH);
    row(5, 1, QStringLiteral("家庭地址"), edBRJTDZ, 3);
    row(6, 0, QStringLiteral("单位名称"), edTYDWMC);
    row(6, 1, QStringLiteral("挂号单号"), edYJJXH0);
    row(6, 2, QStringLiteral("原挂号费"), edYGHF00);
    row(7, 0, QStringLiteral("挂号合计"), edGHF000);
    row(7, 1, QStringLiteral("附 加 费"), edFJF000, 3);
    auto* checks = new QHBoxLayout;
    checks->addWidget(cbBLBF00);
    checks->addWidget(cbBK0000);
    checks->addWidget(edICKH00);
    checks->addStretch();
    checks->addWidget(btnOK);
    checks->addWidget(btnExit);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(checks);
    // The odd grid columns 1, 3 and 5 are the ones holding fields.
    for (int c = 1; c < 6; c += 2) grid->setColumnMinimumWidth(c, 150);
    // what the clerk cannot type into looks so
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));

    for (QLineEdit* e : {edBRXM00, edBRBLH0, edFBMC00, edGHKSMC})
        connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00_CANCEL::UpdateOk);
    connect(edBRXB00, &QComboBox::currentTextChanged, this, &TfrmMZSF_BRGH00_CANCEL::UpdateOk);
    connect(edSFCZ00, &QComboBox::currentTextChanged, this, [this] {
        UpdateOk();
        RecomputeFees();
    });
    // A category chosen by hand no longer belongs to the number table picked before, so TableId is
    // dropped. While loading_ is raised the change comes from code, and the table must stay.
    connect(edGHLBMC, &QComboBox::currentTextChanged, this, [this] {
        UpdateOk();
        if (loading_) return;
        TableId = 0;
        RecomputeFees();
    });
    connect(edSFNLYD, &QComboBox::currentTextChanged, this, [this] { RecomputeFees(); });
    connect(cbBLBF00, &QCheckBox::toggled, this, &TfrmMZSF_BRGH00_CANCEL::BookletToggled);
    connect(cbBK0000, &QCheckBox::toggled, this, &TfrmMZSF_BRGH00_CANCEL::CardToggled);
    // Text changes are reported with their time here and key presses in eventFilter; CardInput's
    // answer there becomes CardSwipedFlag, which btnOKClick tests.
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, QDateTime::currentDateTime()); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_BRGH00_CANCEL::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Key presses and double clicks go to the field itself first, so the dialog has to filter them
    // to open its pickers, check a card or show the fee text.
    edFJF000->installEventFilter(this);
    edYSXM00->installEventFilter(this);
    edGHKSMC->installEventFilter(this);
    edICKH00->installEventFilter(this);
    edICKH00->hide();
}

// Two modes are known by their text: 挂号修改 changes and 挂号退号 cancels. Any other text gives a display
// without an OK button. Call it before FillFrom, as the change mode empties the category list that
// FillFrom adds to.
void TfrmMZSF_BRGH00_CANCEL::SetMode(const QString& mode) {
    Mode = mode;
    setWindowTitle(QStringLiteral("门诊病人") + mode);
    // The parameter must hold a whole number. If it does not, the query with its integer cast is
    // skipped and the booklet costs nothing.
    const QString item = GetCS(QStringLiteral("SF_BLGBFSFXMBH"), QString()).trimmed();
    BookletFee = Money();
    bool ok = false;
    item.toLongLong(&ok);
    if (ok)
        BookletFee = Money::fromDbText(changeReadText(QStringLiteral("select coalesce(SFJE00, 0) from BM_YYSFXM where SFXMID = cast(:id as integer)"),
                                                {{QStringLiteral("id"), item}}));
    const bool change = mode == QStringLiteral("挂号修改");
    if (!change) {
        cbBK0000->setChecked(false);
        cbBK0000->hide();
        edICKH00->clear();
        edICKH00->hide();
    }
    // Outside the change mode these fields are disabled as a group, so the registration can be
    // read but not edited.
    QList<QWidget*> fields{edBRXM00, edBRXB00, edCSRQ00, edFBMC00, edSFCZ00, edGHLBMC, edGHKSMC, edYSXM00, edSFNLYD, edHZLB00};
    if (change) {
        const bool cards = GetCS(QStringLiteral("SF_XJGHSK"), QStringLiteral("N")).trimmed() == QLatin1String("Y");
        cbBK0000->setChecked(false);
        cbBK0000->setVisible(cards);
        edICKH00->clear();
        cbBLBF00->show();
        edBRXM00->setReadOnly(false);
        btnOK->setText(QStringLiteral("改号(&Q)"));
        OperationFlag = QStringLiteral("1");
        // The lists are emptied for the fresh registration. Priorities are read here, while the
        // categories wait for RebuildCategories, which needs the department first.
        edGHLBMC->clear();
        edHZLB00->clear();
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select HZLBMC from BM_HZLB00 order by HZLBBH"));
        for (q.Open(); !q.Eof(); q.Next()) edHZLB00->addItem(q.Field(0).AsString().trimmed());
        q.Close();
        return;
    }
    edBRBLH0->setReadOnly(true);
    for (QWidget* w : fields) w->setEnabled(false);
    if (mode == QStringLiteral("挂号退号")) {
        btnOK->setText(QStringLiteral("退号(&Q)"));
        // OperationFlag "0" is what Request and btnOKClick read as a cancellation. The display
        // mode below keeps "1", but its button is hidden.
        OperationFlag = QStringLiteral("0");
        cbBLBF00->show();
        // The booklet tick stays visible in a cancellation to show whether one was charged, but
        // the clerk cannot change it.
        cbBLBF00->setEnabled(false);
    } else {
        btnOK->hide();
        OperationFlag = QStringLiteral("1");
    }
}

// The insurance class falls back to "0" and the carried difference to zero before the query, so a
// patient who is not found leaves neither from an earlier load.
void TfrmMZSF_BRGH00_CANCEL::LoadPatient(qint64 patientId) {
    PatientId = patientId;
    InsuranceClass = QStringLiteral("0");
    Carried = Money();
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select YBKH00, YBID00, YBLB00, BRZJBH, BRMZ00, TYDWMC, BRJTDZ from bm_brxxb0 where BRID00 = :id"));
    q.Bind("id", patientId);
    q.Open();
    if (!q.IsEmpty()) {
        InsuranceCard = q.Field(0).AsString().trimmed();
        InsurancePersonId = q.Field(1).AsString().trimmed();
        InsuranceClass = q.Field(2).AsString().trimmed();
        edBRZJBH->setText(q.Field(3).AsString());
        edBRMZ00->setText(q.Field(4).AsString());
        edTYDWMC->setText(q.Field(5).AsString());
        edBRJTDZ->setText(q.Field(6).AsString());
    }
    q.Close();
    // The patient counts as a card holder only when the parameter is "Y" and at least one card is
    // on record, whatever its state. Without that, ticking the card box adds no fee.
    CardHolder = false;
    if (GetCS(QStringLiteral("SF_XJGHSK"), QStringLiteral("N")).trimmed() == QLatin1String("Y")) {
        CardHolder = changeReadText(QStringLiteral("select count(*) from IC_YHXX00 where BRID00 = :id"), {{QStringLiteral("id"), patientId}}).toLongLong() > 0;
        cbBK0000->setChecked(false);
        edICKH00->clear();
    }
}

// The fields are set one after another with loading_ raised, so no fee is worked out from a
// half-filled form; a single calculation follows at the end. The row is kept because the slip
// later needs its registration date.
void TfrmMZSF_BRGH00_CANCEL::FillFrom(const TRegistrationHandover& h) {
    AccountCategory = h.accountCategory;
    InsuranceSerial = h.insuranceSerial;
    FinderCardNo = h.cardNo;
    Row = h.row;
    const auto v = [&](const char* n) { return h.row.value(QLatin1String(n)).toString().trimmed(); };
    loading_ = true;
    edBRBLH0->setText(v("BRBLH0"));
    edBRXM00->setText(v("XM0000"));
    edBRXB00->setCurrentText(v("XB0000"));
    // Dates arrive as digits: "19900102" is shown as 1990-01-02. An unreadable birth date leaves
    // the field empty, while an unreadable registration date is shown as it came.
    const QDate birth = QDate::fromString(v("CSRQ00"), QStringLiteral("yyyyMMdd"));
    edCSRQ00->setText(birth.isValid() ? birth.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    edGHH000->setText(v("GHH000"));
    const QDate day = QDate::fromString(v("GHRQ00"), QStringLiteral("yyyyMMdd"));
    edGHRQ00->setText(day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : v("GHRQ00"));
    edFBMC00->setText(v("FBMC00"));
    edGFZH00->setText(v("GFZH00"));
    edSFCZ00->setCurrentText(v("SFCZMC"));
    edGHKSMC->setText(v("GHKSMC"));
    edGHKSBH->setText(v("GHKS00"));
    edYSXM00->setText(v("JZYSXM"));
    edYSBH00->setText(v("JZYS00"));
    edSFNLYD->setCurrentText(v("NLYDMC").isEmpty() ? QStringLiteral("否") : v("NLYDMC"));
    // A combo box that is not editable ignores a text it does not list, so the registration's own
    // category is added first if it is missing.
    if (edGHLBMC->findText(v("GHLBMC")) < 0) edGHLBMC->addItem(v("GHLBMC"));
    edGHLBMC->setCurrentText(v("GHLBMC"));
    // the cash paid for the registration: its settlements' self-paid parts
    edXJZF00->setText(Money::fromDbText(changeReadText(QStringLiteral("select coalesce(sum(ZFJE00), 0) from SF_JZB000 where MZID00 = :id"),
                                                 {{QStringLiteral("id"), v("GHID00")}}))
                          .toString(2));
    loading_ = false;
    RecomputeFees();
}

// A dialog can get further show events, for instance after being hidden. shown_ keeps FormShow to
// the first one, since a second run would reset the carried difference and the chosen table.
void TfrmMZSF_BRGH00_CANCEL::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// The order matters here: department and categories first, then the documented total, then the
// booklet tick, and only then the fee. Carried has to be zero during that calculation, because it
// is derived from the result.
void TfrmMZSF_BRGH00_CANCEL::FormShow() {
    loading_ = true;
    Carried = Money();
    TableId = 0;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select KSGHDY, BMBH00 from vw_sf_mzghks where BMMC00 = :mc"));
    q.Bind("mc", edGHKSMC->text().trimmed());
    q.Open();
    if (!q.IsEmpty()) {
        RestrictionFlag = q.Field(0).AsString().trimmed();
        edGHKSBH->setText(q.Field(1).AsString());
    }
    q.Close();
    // Needs the restriction flag and department number read just above. A category the department
    // does not offer ends up unselected.
    RebuildCategories();
    if (edHZLB00->count() == 0) {
        q.SetSql(QStringLiteral("select HZLBMC from BM_HZLB00 order by HZLBBH"));
        for (q.Open(); !q.Eof(); q.Next()) edHZLB00->addItem(q.Field(0).AsString().trimmed());
        q.Close();
    }
    edHZLB00->setCurrentIndex(edHZLB00->count() > 0 ? 0 : -1);
    const QString ghh = PadRight(edGHH000->text().trimmed(), 12);
    // Only documents with CXDJH0 = 0 are counted. With none, both the total and the first document
    // number are 0, which skips the booklet test and makes the zero-fee rule apply.
    q.SetSql(QStringLiteral("select coalesce(sum(HJJE00), 0), coalesce(min(DJH000), 0) from SF_BRFY00 where MZH000 = :ghh and CXDJH0 = 0"));
    q.Bind("ghh", ghh);
    q.Open();
    Documented = Money::fromDbText(q.Field(0).AsString());
    FirstDocument = q.Field(1).AsInt64();
    q.Close();
    const QString item = GetCS(QStringLiteral("SF_BLGBFSFXMBH"), QString()).trimmed();
    bool ok = false;
    const qint64 bookletItem = item.toLongLong(&ok);
    // Lowered here because RecomputeFees returns at once while it is raised, and the calculation
    // below is needed.
    loading_ = false;
    // The booklet counts as charged when the first document has a line for its item. The signal is
    // blocked because BookletToggled would add the fee to the shown total, and RecomputeFees is
    // about to count it anyway.
    if (ok && FirstDocument != 0 &&
        !changeReadText(QStringLiteral("select 1 from SF_FYMX00 where DJH000 = :d and XMBH00 = :x limit 1"),
                  {{QStringLiteral("d"), FirstDocument}, {QStringLiteral("x"), bookletItem}})
             .isEmpty()) {
        const QSignalBlocker b(cbBLBF00);
        cbBLBF00->setChecked(true);
    }
    RecomputeFees();
    // Example: 15.00 documented against a calculated 12.00 carries 3.00, which RecomputeFees adds
    // from its next run on. A negative difference is stored too, but ComputeChangeFees ignores it.
    Carried = Documented - Fees.total();
    edYGHF00->setText(edGHF000->text().trimmed().isEmpty() ? QStringLiteral("0") : edGHF000->text());
    // Remembered before anything is saved, so that the notice can compare it with the cash booked
    // afterwards.
    cashAtOpen_ = Money::parse(edXJZF00->text());
    // With the parameter at "1" the slip number comes from the operator's receipt serial and
    // cannot be typed; otherwise the field starts at "0".
    if (GetCS(QStringLiteral("SF_PJHSC0"), QString()).trimmed() == QLatin1String("1")) {
        edYJJXH0->setReadOnly(true);
        // the serial the slip will take: past the serials voided ahead
        const QString now = GetCurrentReceiptSerial(dm().QueryTEMP, LoginSession.OperatorId, 0);
        edYJJXH0->setText(now.trimmed().isEmpty() ? QStringLiteral("0") : now.trimmed());
    } else {
        edYJJXH0->setText(QStringLiteral("0"));
    }
    SlipType = GetCS(QStringLiteral("SF_GHDLX0"), QString()).trimmed();
    // The left join still returns the fee class when no insurance row matches; Sfxnh0 is then
    // blank.
    q.SetSql(QStringLiteral("select b.FBBH00, i.SFXNH0 from bm_brxxb0 b left join ic_ybbrlb i on i.FBBH00 = b.FBBH00 and i.YBLB00 = b.YBLB00"
                            " where b.BRID00 = :id"));
    q.Bind("id", PatientId);
    q.Open();
    if (!q.IsEmpty()) {
        FeeClassNo = int(q.Field(0).AsInt64());
        Sfxnh0 = q.Field(1).AsString().trimmed();
    }
    q.Close();
    UpdateOk();
}

// Keeps the shown category if the new list still has it and otherwise selects nothing. The signals
// are blocked, so the list can be rebuilt without dropping TableId; in return, each caller has to
// refresh the fees itself.
void TfrmMZSF_BRGH00_CANCEL::RebuildCategories() {
    const QString shown = edGHLBMC->currentText();
    const QSignalBlocker b(edGHLBMC);
    edGHLBMC->clear();
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // Flag "1" limits the list to the categories entered for the department in BM_KSGHDY; with any
    // other value all categories are listed.
    if (RestrictionFlag == QLatin1String("1")) {
        q.SetSql(QStringLiteral("select LBMC00 from VW_BM_GHLBB0 l where exists (select 1 from BM_KSGHDY k where k.LBBH00 = l.LBBH00"
                                " and k.BMBH00 = cast(:ks as integer)) order by XSXH00"));
        // An empty department number is replaced by "-1", since the integer cast would fail on an
        // empty text.
        q.Bind("ks", edGHKSBH->text().trimmed().isEmpty() ? QStringLiteral("-1") : edGHKSBH->text().trimmed());
    } else {
        q.SetSql(QStringLiteral("select LBMC00 from VW_BM_GHLBB0 order by XSXH00"));
    }
    for (q.Open(); !q.Eof(); q.Next()) edGHLBMC->addItem(q.Field(0).AsString().trimmed());
    q.Close();
    edGHLBMC->setCurrentIndex(edGHLBMC->findText(shown));
}

// The preferential choice is not tested here, because btnOKClick fills an empty one with 否.
void TfrmMZSF_BRGH00_CANCEL::UpdateOk() {
    const bool filled = !edBRBLH0->text().trimmed().isEmpty() && !edBRXM00->text().trimmed().isEmpty() &&
                        !edBRXB00->currentText().trimmed().isEmpty() && !edFBMC00->text().trimmed().isEmpty() &&
                        !edSFCZ00->currentText().trimmed().isEmpty() && !edGHLBMC->currentText().trimmed().isEmpty() &&
                        !edGHKSMC->text().trimmed().isEmpty();
    btnOK->setEnabled(filled);
}

// Works the fees out afresh from the fields and replaces both Fees and the shown total, so small
// adjustments made by the two tick boxes are overwritten by the full result. It does nothing while
// loading_ is raised; code that raises the flag must call this after lowering it.
void TfrmMZSF_BRGH00_CANCEL::RecomputeFees() {
    if (loading_) return;
    TChangeFeeInputs in;
    in.category = edGHLBMC->currentText();
    in.deptName = edGHKSMC->text();
    in.deptId = edGHKSBH->text();
    in.visitKind = edSFCZ00->currentText();
    in.preferential = edSFNLYD->currentText() == QStringLiteral("是");
    in.booklet = cbBLBF00->isChecked();
    in.bookletFee = BookletFee;
    // The tick alone is not enough: the card fee counts only for a patient who already has a card
    // on record.
    in.card = cbBK0000->isChecked() && CardHolder;
    in.cardFee = CardFee;
    in.carried = Carried;
    Fees = ComputeChangeFees(in);
    edGHF000->setText(Fees.total().toString(2));
    edFJF000->setText(Fees.detailText());
    edFJF000->setToolTip(Fees.detailText());
}

// Moves the total by the booklet fee without reading the tariff again: 12.00 with a booklet of
// 1.00 becomes 13.00, and 12.00 again when unticked. Fees.categoryPart moves along, because the
// slip prints it. With no total shown yet there is nothing to adjust.
void TfrmMZSF_BRGH00_CANCEL::BookletToggled(bool on) {
    if (edGHF000->text().trimmed().isEmpty()) return;
    Fees.categoryPart += on ? BookletFee : -BookletFee;
    edGHF000->setText(PlainNumberText(Money::parse(edGHF000->text()) + (on ? BookletFee : -BookletFee)));
}

// The fee is read again on unticking too, because that amount has to be taken off the total. For a
// patient without a card it stays zero and the total keeps its value.
void TfrmMZSF_BRGH00_CANCEL::CardToggled(bool on) {
    edICKH00->setVisible(on);
    if (on) edICKH00->setFocus();
    CardFee = Money();
    if (CardHolder) {
        const QString item = GetCS(QStringLiteral("IC_SFDM"), QStringLiteral("0")).trimmed();
        bool ok = false;
        item.toLongLong(&ok);
        if (ok)
            CardFee = Money::fromDbText(changeReadText(QStringLiteral("select coalesce(SFJE00, 0) from BM_YYSFXM where SFXMID = cast(:id as integer)"),
                                                 {{QStringLiteral("id"), item}}));
    }
    const Money total = edGHF000->text().trimmed().isEmpty() ? Money() : Money::parse(edGHF000->text());
    edGHF000->setText(PlainNumberText(on ? total + CardFee : total - CardFee));
}

// True means the key is used up, false lets an Enter on an empty field go on as usual. A number
// must be on record with ZT0000 '0'; otherwise it is cleared and the focus stays for another try.
// An accepted number moves the focus to edBRZJBH.
bool TfrmMZSF_BRGH00_CANCEL::NewCardEnter() {
    const QString no = edICKH00->text().trimmed();
    if (no.isEmpty()) return false;
    if (changeReadText(QStringLiteral("select 1 from IC_YHXX00 where ICKH00 = :no and ZT0000 = '0'"), {{QStringLiteral("no"), no}}).isEmpty()) {
        ShowCaptionedBox(QStringLiteral("非法卡"), QStringLiteral("非法卡,请重新输入卡号!"), IconWarning);
        edICKH00->clear();
        edICKH00->setFocus();
        return true;
    }
    edBRZJBH->setFocus();
    return true;
}

// Returning true keeps the event from the field, false lets it through. Apart from the double
// click on the fee text, only key presses are handled.
bool TfrmMZSF_BRGH00_CANCEL::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched == edFJF000) {
        ShowCaptionedBox(QStringLiteral("挂号费提示"), edFJF000->text(), IconInformation);
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == edICKH00) {
        // Each key is reported, not just Enter, so the flag follows the latest answer. It must be
        // set before NewCardEnter runs.
        CardSwipedFlag = CardInput::NoteKeyDown(enter, QDateTime::currentDateTime());
        if (enter) return NewCardEnter();
        return false;
    }
    // Enter and Tab are passed on before the picker tests, so moving between fields cannot open a
    // picker.
    if (enter || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) return QDialog::eventFilter(watched, event);
    if (watched == edYSXM00 && edYSXM00->isEnabled()) return edYSXM00KeyPress(k->text());
    const QChar c = k->text().isEmpty() ? QChar() : k->text().at(0);
    // A blank or an ASCII letter opens the department picker. The letter becomes the first search
    // character, while a blank is trimmed away and starts an empty search.
    if (watched == edGHKSMC && edGHKSMC->isEnabled() && (c == u' ' || (c.unicode() < 128 && c.isLetter()))) {
        const QString before = edGHKSMC->text();
        TfrmMZSF_ShowBMMC picker(this);
        picker.SetDeptKind(QStringLiteral("挂号科室"));
        picker.SetSearchText(k->text().trimmed());
        // The name is emptied while the picker is open and put back if the clerk cancels; number,
        // categories and table are touched only after a choice.
        edGHKSMC->clear();
        if (RunModal(picker) == QDialog::Accepted) {
            edGHKSBH->setText(picker.FieldText(QStringLiteral("BMBH00")));
            edGHKSMC->setText(picker.FieldText(QStringLiteral("BMMC00")));
            RestrictionFlag = changeReadText(QStringLiteral("select KSGHDY from vw_sf_mzghks where BMBH00 = cast(:id as integer)"),
                                       {{QStringLiteral("id"), edGHKSBH->text().trimmed()}})
                                  .trimmed();
            // The new department may offer other categories, and the number table belonged to the
            // old one. So the list is rebuilt and TableId dropped before the fees are worked out.
            RebuildCategories();
            TableId = 0;
            RecomputeFees();
        } else {
            edGHKSMC->setText(before);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Since no button is a default, Enter is handled here: it clicks a button that has the focus, and
// anywhere else it moves to the next field. It is not passed on to QDialog, which has its own
// handling for Enter.
void TfrmMZSF_BRGH00_CANCEL::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (QWidget* f = focusWidget(); f == btnOK || f == btnExit) {
            static_cast<QPushButton*>(f)->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// An asterisk opens the list of any doctor, a blank or ASCII letter the number tables. Other
// printable characters are swallowed; control keys such as Backspace return false and go on to the
// read-only field.
bool TfrmMZSF_BRGH00_CANCEL::edYSXM00KeyPress(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    if (c == u'*') {
        PickAnyDoctor();
        return true;
    }
    if (c == u' ' || (c.unicode() < 128 && c.isLetter())) {
        PickNumberTable(text.trimmed());
        return true;
    }
    return text.at(0).isPrint();  // the field takes no typing
}

// A choice here sets department, category, doctor and table together, so they match one another.
// Cancelling leaves all of them as they were.
void TfrmMZSF_BRGH00_CANCEL::PickNumberTable(const QString& typed) {
    TfrmMZSF_ShowGHHB picker(this);
    {
        // The blocker lets the search text go in without the picker reacting to it before its mode
        // is set.
        const QSignalBlocker b(picker.edSRM);
        picker.edSRM->setText(typed);
    }
    picker.VisitTime.clear();
    picker.SetMode(QStringLiteral("0"));
    if (RunModal(picker) != QDialog::Accepted) return;
    const auto f = [&](const char* n) { return picker.FieldText(QLatin1String(n)); };
    // Raised so that the category change below does not start a fee calculation while the doctor
    // fields still hold the old values.
    loading_ = true;
    edGHKSMC->setText(f("GHKSMC"));
    edGHKSBH->setText(f("GHKSBH"));
    RestrictionFlag = changeReadText(QStringLiteral("select KSGHDY from vw_sf_mzghks where BMBH00 = cast(:id as integer)"),
                               {{QStringLiteral("id"), f("GHKSBH")}})
                          .trimmed();
    RebuildCategories();
    // A restricted department's list may lack the table's category, so it is added before being
    // selected.
    if (edGHLBMC->findText(f("GHLBMC")) < 0) edGHLBMC->addItem(f("GHLBMC"));
    edGHLBMC->setCurrentText(f("GHLBMC"));
    edYSBH00->setText(f("GHYSBH"));
    edYSXM00->setText(f("YSXM00"));
    loading_ = false;
    // Set after loading_ is lowered and the category is in place, as nothing after this line drops
    // the table again.
    TableId = f("GHHBID").toLongLong();
    RecomputeFees();
    UpdateOk();
}

// With the parameter at "Y" the list is limited to the department shown, so one must be chosen
// first.
void TfrmMZSF_BRGH00_CANCEL::PickAnyDoctor() {
    const bool byDept = GetCS(QStringLiteral("YJ_XMZJYSWSSKS"), QStringLiteral("N")).trimmed() == QLatin1String("Y");
    if (byDept && edGHKSMC->text().trimmed().isEmpty()) {
        ShowInfoBox(QStringLiteral("请先输入挂号科室名称!"));
        return;
    }
    // Cancelling the picker leaves the name empty. The save then registers no doctor, even though
    // edYSBH00 still holds a number.
    edYSXM00->clear();
    TfrmMZSF_ShowInput picker(this);
    if (byDept) ShowInputDeptPreset = edGHKSMC->text().trimmed();
    if (RunModal(picker) == QDialog::Accepted) {
        edYSXM00->setText(picker.FieldText(QStringLiteral("ZWXM00")));
        edYSBH00->setText(picker.FieldText(QStringLiteral("YGBH00")));
    }
    // The preset is a global value, so it is emptied after either outcome; otherwise the next use
    // of that picker would start with this department.
    ShowInputDeptPreset.clear();
    edYSXM00->setFocus();
}

// Takes a copy of the form, so the save and the notices work from the same values. It changes
// nothing and checks nothing; btnOKClick has to do that first.
TChangeRequest TfrmMZSF_BRGH00_CANCEL::Request() const {
    TChangeRequest r;
    r.cancel = OperationFlag == QLatin1String("0");
    r.registrationNo = edGHH000->text();
    r.insuranceSerial = InsuranceSerial;
    r.patientId = PatientId;
    r.accountCategory = AccountCategory;
    r.recordNo = edBRBLH0->text().trimmed();
    r.name = edBRXM00->text().trimmed();
    r.sex = edBRXB00->currentText();
    // The mask's dashes are removed: 1990-01-02 becomes 19900102, and an empty date, which reads
    // as two dashes, becomes an empty string.
    r.birthDigits = QString(edCSRQ00->text()).remove(u'-').trimmed();
    r.feeClassName = edFBMC00->text().trimmed();
    r.visitText = edSFCZ00->currentText();
    r.categoryName = edGHLBMC->currentText();
    r.priorityText = edHZLB00->currentText();
    r.preferential = edSFNLYD->currentText() == QStringLiteral("是");
    r.deptId = edGHKSBH->text().trimmed().toLongLong();
    r.deptName = edGHKSMC->text();
    r.doctorId = edYSBH00->text().trimmed().toLongLong();
    r.doctorName = edYSXM00->text().trimmed();
    r.tableId = TableId;
    r.slipNo = edYJJXH0->text().trimmed().isEmpty() ? QStringLiteral("0") : edYJJXH0->text().trimmed();
    // The total comes from the shown text, so what the clerk sees is the amount that is saved.
    r.totalShown = Money::parse(edGHF000->text());
    r.insuranceClass = InsuranceClass;
    r.insuranceCard = InsuranceCard;
    r.insurancePersonId = InsurancePersonId;
    r.sfxnh0 = Sfxnh0;
    // A number typed before the box was unticked is not sent; "0" stands for no new card.
    r.newCardNo = cbBK0000->isChecked() && !edICKH00->text().trimmed().isEmpty() ? edICKH00->text().trimmed() : QStringLiteral("0");
    r.booklet = cbBLBF00->isChecked();
    return r;
}

// Runs the checks from cheap to binding and stops at the first that fails, leaving the dialog open
// with the entries kept. The card check comes first and applies to cancellations too.
void TfrmMZSF_BRGH00_CANCEL::btnOKClick() {
    if (!CheckCardMatchesPatient(FinderCardNo)) return;
    if (edSFNLYD->currentText().trimmed().isEmpty()) edSFNLYD->setCurrentText(QStringLiteral("否"));
    if (edHZLB00->currentText().trimmed().isEmpty()) edHZLB00->setCurrentText(QStringLiteral("普通"));
    // This combo box can be typed into, so the text has to be compared with the two listed items.
    if (edSFCZ00->findText(edSFCZ00->currentText().trimmed()) < 0 || edSFCZ00->currentText().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("是否初诊只能填写初诊或复诊！"), IconInformation);
        return;
    }
    const bool cancel = OperationFlag == QLatin1String("0");
    if (!cancel) {
        if (cbBK0000->isVisible() && cbBK0000->isChecked() && edICKH00->text().trimmed().isEmpty()) {
            ShowCaptionedBox(QStringLiteral("卡号未输入"), QStringLiteral("您所输入的数据不完整,请输入卡号!"), IconWarning);
            edICKH00->clear();
            edICKH00->setFocus();
            return;
        }
        // Refuses a card number that did not come from the reader, but only when XT_SGLRKH and
        // SF_SFSYICK are both "N" and a new card is ticked with a number entered.
        if (GetCS(QStringLiteral("XT_SGLRKH"), QStringLiteral("Y")).trimmed() == QLatin1String("N") && CardSwipedFlag != QLatin1String("Y") &&
            !edICKH00->text().trimmed().isEmpty() && GetCS(QStringLiteral("SF_SFSYICK"), QStringLiteral("Y")).trimmed() == QLatin1String("N") &&
            cbBK0000->isChecked()) {
            ShowCaptionedBox(QStringLiteral("非法卡号"), QStringLiteral("您所输入的卡号非法,系统要求从读卡器中读取!"), IconWarning);
            edICKH00->clear();
            edICKH00->setFocus();
            return;
        }
        // The tick boxes only add to or subtract from the shown text, so the total is worked out
        // in full once more before it is tested and sent. A cancellation keeps the total as shown.
        RecomputeFees();
    }
    if (!RegistrationChange::ZeroFeeAllows(cancel, Documented, SlipType, FeeClassNo, Money::parse(edGHF000->text()))) {
        ShowCaptionedBox(QStringLiteral("非法操作"),
                         QStringLiteral("非法操作:原挂号费用为零的,变动后的新挂号费只能也为零!\n\r请重新输入正确数据!"), IconWarning);
        if (edGHLBMC->isEnabled()) edGHLBMC->setFocus();
        return;
    }
    // The dialog closes only after a successful save; after a refusal or failure the clerk can
    // correct the entries and try again.
    if (SaveRegistrationChange()) accept();
}

// Once the unit is saved the result stays true: a failed notice or slip must not look like a
// failed save, or the clerk would repeat it.
bool TfrmMZSF_BRGH00_CANCEL::SaveRegistrationChange() {
    const TChangeRequest r = Request();
    const TChangeOutcome out = SaveRegistrationChangeUnit(r);
    if (!out.saved) return false;
    try {
        if (AccountCategory == 0) {
            if (!r.cancel) {
                // The cash is read back from the settlements as now booked. With 10.00 at opening
                // and 15.00 now, the notice asks for 5.00 more.
                const Money now = Money::fromDbText(
                    changeReadText(QStringLiteral("select coalesce(sum(j.ZFJE00), 0) from SF_JZB000 j join SF_BRXXB0 r on r.GHID00 = j.MZID00"
                                            " where r.GHH000 = :ghh"),
                             {{QStringLiteral("ghh"), PadRight(r.registrationNo.trimmed(), 12)}}));
                const auto n = RegistrationChange::ChangeCashNotice(cashAtOpen_, now);
                if (!n.text.isEmpty()) ShowCaptionedBox(n.caption, n.text, IconInformation);
            } else if (SlipType != QLatin1String("9") || out.selfPayDoc == 0) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请退还病人的挂号现金支付金额:") + edXJZF00->text() + QStringLiteral("元"),
                                 IconInformation);
            } else {
                // For slip type "9" the amount comes from the payments on the reversing document.
                // The sign is turned for display, so a sum of -12.00 asks the clerk to give back
                // 12.00.
                const Money paid = Money::fromDbText(changeReadText(QStringLiteral("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where DJH000 = :d"),
                                                              {{QStringLiteral("d"), out.selfPayDoc}}));
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请退还病人的挂号现金支付金额:") + (-paid).toString(2) + QStringLiteral("元"),
                                 IconInformation);
            }
        }
    } catch (const EDatabaseError&) {
        // the change stands; only its notice is missing
    }
    if (!r.cancel) {
        // The change is already committed, so any printing error only leads to the advice to print
        // the slip again.
        try {
            PrintChangedSlip();
        } catch (...) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("打印挂号单失败，请补打挂号单!"), IconInformation);
        }
    }
    return true;
}

// The slip's fields are a shared global, so they are reset first and nothing from the previous
// slip can remain.
void TfrmMZSF_BRGH00_CANCEL::PrintChangedSlip() {
    TRegistrationSlipFields& f = RegistrationSlipFields;
    f = TRegistrationSlipFields{};
    const QString no = edGHH000->text().trimmed();
    // The serial is read back from the saved registration; the one on the form is used only when
    // that is blank.
    f.SlipSerial = changeReadText(QStringLiteral("select coalesce(GHDXH0, '0') from SF_BRXXB0 where GHH000 = :ghh"),
                            {{QStringLiteral("ghh"), PadRight(no, 12)}});
    if (f.SlipSerial.trimmed().isEmpty()) f.SlipSerial = edYJJXH0->text();
    f.RegistrationNo = no;
    f.RecordNo = edBRBLH0->text().trimmed();
    f.PatientName = edBRXM00->text().trimmed();
    f.PatientSex = edBRXB00->currentText();
    // A complete date has 10 characters. An empty mask leaves just the two dashes, so the slip
    // gets no birth date then.
    f.BirthDate = edCSRQ00->text().remove(u'_').size() == 10 ? edCSRQ00->text() : QString();
    f.RegistrationClass = edGHLBMC->currentText();
    f.ClinicName = edGHKSMC->text();
    f.DoctorName = edYSXM00->text();
    // the registration's own day, not the workstation's
    const QDate day = QDate::fromString(Row.value(QStringLiteral("GHRQ00")).toString().trimmed(), QStringLiteral("yyyyMMdd"));
    f.VisitDate = day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : edGHRQ00->text();
    f.QueueTime = GetQueueSlotText(no);
    f.OperatorText = LoginSession.OperatorName;
    f.InsuranceFlag = InsuranceCard;
    f.FeeList = Fees.additionalText;
    f.FeeText = Fees.categoryPart.toString(2) + QStringLiteral("元");
    f.AmountText = edGHF000->text();
    // The fields are filled in either case, but the slip is printed only when the parameter is
    // "0", which is also its default.
    if (GetCS(QStringLiteral("SF_GHD000_PRINT0"), QStringLiteral("0")).trimmed() == QLatin1String("0")) PrintRegistrationSlip(no);
}

// FillFrom comes last because its fee calculation uses the booklet fee from SetMode and the card
// holder mark from LoadPatient. The dialog is deleted by RunModalAndDelete, so d must not be used
// after that call.
bool ShowRegistrationChangeDialog(QWidget* parent, const TRegistrationHandover& h) {
    auto* d = new TfrmMZSF_BRGH00_CANCEL(parent);
    d->SetMode(h.mode);
    d->LoadPatient(h.patientId);
    d->FillFrom(h);
    return RunModalAndDelete(d) == QDialog::Accepted;
}
