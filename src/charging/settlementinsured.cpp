/*
 * Settles a patient's charges with the insurance scheme, as a trial or for real, and books the
 * scheme's answer in the hospital's database. RunInsuredSettlement drives it: disease choice,
 * interface rows and their checks, the visit's registration for the day, the request, then the
 * exchange, which calls back to book the result and take the self-paid part. The window's
 * TSettlementWindowState and the global InsuranceExchangeState carry data between the steps, so
 * their order matters: a reply replaces exchange values that later steps read. LoadInsuredVisit
 * fills the visit fields used here and belongs before a settlement. The InsuredBranchEnd returned
 * tells the caller whether the unit is committed, goes on as self-paid or stops.
 */
#include "charging/settlementinsured.h"

#include "accounts/prepaywindow.h"
#include "cards/cardcheck.h"
#include "cards/ewallet.h"
#include "cards/ewalletrecovery.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "insurance/chargerequest.h"
#include "insurance/dayregistration.h"
#include "insurance/diseasechoice.h"
#include "insurance/exchange.h"
#include "insurance/settlementrequest.h"
#include "printing/printframe.h"

// Read by ResetInsuredArrears at the moment of its call, so a change takes effect with the next
// call.
QString SpecialStaffContractUnitName;

// The insured exchange's reply values as SF_SF_YBFYJS takes them; kind "1" "1" a settlement,
// "1" "0" a pre-settlement.
Money InsuredSelfPayOf(const TInsuranceExchangeState& R, qint64 patientId, const QString& kind2) {
    // The function's arguments are positional: a1 to a9, the patient, y1 to y13, sy, the fixed '1'
    // and last the kind. The placeholders are text casts to numeric, so amounts are bound in their
    // database text form rather than as floating point.
    QString sql = QStringLiteral("select SF_SF_YBFYJS(cast(:a1 as numeric), cast(:a2 as numeric), cast(:a3 as numeric), "
                                 "cast(:a4 as numeric), cast(:a5 as numeric), cast(:a6 as numeric), cast(:a7 as numeric), "
                                 "cast(:a8 as numeric), cast(:a9 as numeric), cast(:brid as numeric)");
    for (int i = 1; i <= 13; ++i) sql += QStringLiteral(", cast(:y%1 as numeric)").arg(i);
    sql += QStringLiteral(", cast(:sy as numeric), '1', cast(:k as varchar))");
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    // The order is the contract with the placeholders: keys[0] is bound as a1, keys[2] (zhzfe0) as
    // a3, keys[8] (grzfe0) as a9. Moving one key silently shifts amounts into another argument.
    const char* keys[] = {"bcbxf0", "jjzfe0", "zhzfe0", "dbzhzf", "dbjjzf", "bjjjzf", "gwybz0", "dbgrzf", "grzfe0"};
    for (int i = 0; i < 9; ++i) q.Bind(QStringLiteral("a%1").arg(i + 1), R.amount(QLatin1String(keys[i])).toDbText());
    q.Bind(QStringLiteral("brid"), patientId);
    for (int i = 1; i <= 13; ++i) q.Bind(QStringLiteral("y%1").arg(i), R.extraAmount(i).toDbText());
    q.Bind(QStringLiteral("sy"), R.amount(QStringLiteral("sybxzf")).toDbText());
    q.Bind(QStringLiteral("k"), kind2);
    q.Open();
    const Money self = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return self;
}

// Sums an SQL expression over the charge lines (alias m) of the bills (alias f) under one
// settlement number. The expression becomes part of the statement text, so callers pass constant
// text and leave values to binds. A settlement without lines gives 0, not null, through the
// coalesce.
Money InsuredSettlementSum(qint64 settlementNo, const QString& what) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(sum(") + what +
             QStringLiteral("), 0) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.JZDH00 = :jz"));
    q.Bind(QStringLiteral("jz"), settlementNo);
    q.Open();
    const Money sum = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return sum;
}

namespace {

// Surrounding blanks are ignored but case is not: " Y " is on, "y" is off.
bool insuredParamOn(const char* name, const char* def) {
    return GetCS(QString::fromLatin1(name), QString::fromLatin1(def)).trimmed() == u"Y";
}

// Serials and document numbers use "0" for none as well as blank text, so both forms have to count
// as missing; "00" does not.
bool insuredBlankOrZero(const QString& t) { return t.trimmed().isEmpty() || t.trimmed() == u"0"; }

// The settlement window as the request builder reads it.
class SettlementRequestWindow : public ISettlementRequestWindow {
public:
    // Keeps a reference to the state, not a copy: the setters below change the settlement itself,
    // and the state must outlive this object.
    SettlementRequestWindow(TSettlementWindowState& s, qint64 temp) : s_(s), temp_(temp) {}
    QString RegistrationNo() const override { return s_.RegistrationNo; }
    double PatientId() const override { return static_cast<double>(s_.PatientId); }
    QString RegistrationDeptName() const override { return s_.VisitDeptName; }
    QString RegistrationKind() const override { return s_.VisitKindName; }
    // Just the exact flag "1" makes a trial; a blank or other value is sent as a real settlement,
    // "0".
    QString SettleMode() const override { return s_.PresettleFlag == u"1" ? QStringLiteral("1") : QStringLiteral("0"); }
    qint64 SettlementNo() const override { return s_.SettlementNo; }
    QString InsuranceRegSerial() const override { return s_.InsuredVisitSerial; }
    void SetInsuranceRegSerial(const QString& serial) override { s_.InsuredVisitSerial = serial; }
    QString SpecialDisease() const override { return s_.SettleDiseaseCode; }
    void SetSpecialDisease(const QString& code) override { s_.SettleDiseaseCode = code; }
    QString CardNo() const override { return s_.InsuredCardNo; }
    QString PersonNo() const override { return s_.InsuredId; }
    QString RuralCoopFlag() const override { return s_.RuralCoopFlag; }
    QString InsuranceClass() const override { return s_.InsuranceCategory; }
    QString InsuredCategory() const override { return s_.InsuredCategory; }
    QString SubCentreName() const override { return s_.InsuranceCentreName; }
    QString SubCentreState() const override { return s_.PatientState; }
    void SetInsuranceClassData(const TInsuredClassData& d) override {
        // An empty class in the reply keeps the one already known, while category and state are
        // overwritten even with empty text. registerInsuredVisitDay applies the same rule to its
        // reply.
        if (!d.insuranceClass.isEmpty()) s_.InsuranceCategory = d.insuranceClass;
        s_.InsuredCategory = d.insuredCategory;
        s_.PatientState = d.state;
    }
    qint64 TempId() const override { return temp_; }
    Money FeeTotal() const override { return s_.Total; }
    QDate FromDate() const override { return s_.FromDate; }
    QDate ToDate() const override { return s_.ToDate; }
    bool OverLimit() const override { return s_.OverLimit; }
    bool WithoutInsurance() const override { return s_.NoInsurance; }
    // Lets the request builder turn the settlement into a self-paid one; RunInsuredSettlement
    // looks at the flag again after sending the request.
    void SetWithoutInsurance(bool on) override { s_.NoInsurance = on; }
    void EnableConfirm() override {}  // the window enables its button when the press ends
    // Handed out by reference so that the builder fills the list which SaveChargeRequestFile later
    // writes. The lines live in memory, which is why the trial can roll back the database and
    // still save them.
    QStringList& RequestLines() override { return lines_; }
    void SetRowCount(int rows) override { rows_ = rows; }
    void SetDoctorName(const QString&) override {}
    int Rows() const { return rows_; }

private:
    TSettlementWindowState& s_;
    qint64 temp_;
    QStringList lines_;
    int rows_ = 0;
};

// The exchange folder of the patient's scheme: the railway's for class "Z".
void insuredExchangeFolderOf(const TSettlementWindowState& s) {
    // Folder and railway flag are set together from the same test, so that they cannot disagree
    // from one patient to the next. Blanks and case do not matter: " z" selects the railway
    // folder.
    const bool railway = s.InsuranceCategory.trimmed().toUpper() == u"Z";
    CurrentExchangeDir = railway ? LoginIniSettings.RailwayDir : LoginIniSettings.InsuranceDir;
    RailwayPatientFlag = railway;
}

// The special disease of the settlement (updtsbz).
void chooseInsuredDisease(TSettlementWindowState& s) {
    // Check-up visits take a fixed code chosen by the department name and skip the dialog; one
    // exact name gets its own code, other check-up visits share the second.
    if (IsCheckUpSettlement(s)) {
        s.SettleDiseaseCode = s.VisitDeptName.trimmed() == u"居民体检" ? QStringLiteral("000003000007") : QStringLiteral("000003000006");
        return;
    }
    // The dialog needs SF_YBJSSAZTSBZ on. A trial then asks, but a real settlement asks only if
    // SF_FYJSSFXXZTSBZ is "N". With both at their default "Y", a trial shows the dialog and the
    // real settlement keeps the code already in the state.
    if (!insuredParamOn("SF_YBJSSAZTSBZ", "Y") || (s.PresettleFlag != u"1" && GetCS(QStringLiteral("SF_FYJSSFXXZTSBZ"), QStringLiteral("Y")).trimmed() != u"N"))
        return;
    TfrmMZSF_InputBox box;
    box.rules.PresetDisease = s.SettleDiseaseCode;
    box.SetRegistration(s.InsuredRegistrationNo);
    box.LoadDiseases(s.InsuranceCentreClass);
    // The dialog's answer comes back through this global, so it is emptied first; otherwise an
    // earlier patient's choice could be taken as this one's.
    ChosenSpecialDisease.clear();
    const QString chosen = RunModal(box) == QDialog::Accepted ? ChosenSpecialDisease : QString();
    // A cancelled dialog leaves chosen empty, and that too is stored: the code held before is
    // dropped from the exchange values, the global and the state alike.
    InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), chosen);
    CurrentSpecialDisease = s.SettleDiseaseCode = chosen;
}

// The interface rows of the settlement and the server's checks of them; 0 when refused (shown).
qint64 prepareInsuredRows(TSettlementWindowState& s) {
    // The procedure writes the interface rows and returns their id in AD_ID0000, which goes in as
    // 0. That id ties the later checks and the request to these rows. The disease code is one of
    // the inputs, so chooseInsuredDisease has to run before.
    StoredProc yb(QStringLiteral("SP_SF_MZSF00_YBJK00"));
    yb.In("AD_BRID00", s.PatientId)
        .In("AD_JFLBID", s.AccountCategory)
        .In("AS_GHH000", s.RegistrationNo.trimmed().isEmpty() ? QStringLiteral("0") : s.RegistrationNo.trimmed())
        .In("AS_YBMC00", s.InsuranceCentreName)
        .In("AD_JZDH00", s.SettlementNo)
        .In("as_TSBZBH", s.SettleDiseaseCode.trimmed())
        .InOut("AD_ID0000", 0)
        .Messages();
    dm().ExecProc(yb);
    if (yb.Failed()) {
        ShowDetailMessage(QStringLiteral("医保病人门诊收费接口生成失败"), yb.YHMSG0(), yb.SYSMSG());
        return 0;
    }
    const qint64 temp = yb.Value("AD_ID0000").toLongLong();
    StoredProc check(QStringLiteral("SP_SF_WSPYPTS"));
    check.In("PBRID00", s.PatientId)
        .In("PGHH000", s.RegistrationNo.trimmed())
        .In("PJZDH00", s.SettlementNo)
        .In("PTEMPID", temp)
        .Out("V_RETURN")
        .Out("V_ERROR0");
    dm().ExecProc(check);
    // Codes 2 and 3 refuse the settlement with the procedure's text, 1 shows the text and goes on,
    // and other values go on without a message.
    const int rc = check.Value("V_RETURN").toInt();
    if (rc == 2 || rc == 3) {
        ShowErrorBox(check.Text(QStringLiteral("V_ERROR0")));
        return 0;
    }
    if (rc == 1) ShowInfoBox(check.Text(QStringLiteral("V_ERROR0")));
    // Depends on the same parameter as the disease choice, as the check compares the rows with the
    // chosen disease's directory.
    if (insuredParamOn("SF_YBJSSAZTSBZ", "Y")) {
        StoredProc p(QStringLiteral("SP_SF_TSBZWMLTS"));
        p.In("PBRID00", s.PatientId)
            .In("PTSBZBH", s.SettleDiseaseCode.trimmed())
            .In("PGHH000", s.RegistrationNo.trimmed())
            .In("PJZDH00", s.SettlementNo)
            .In("PTEMPID", temp)
            .Out("PYPMCS0")
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("判断是否存在特殊病种外目录"), p.YHMSG0(), p.SYSMSG());
            return 0;
        }
        // Empty text or a single blank means nothing lies outside the directory. Otherwise the
        // text is put in front of the question, and answering no refuses the whole settlement, not
        // just those items.
        const QString outside = p.Text(QStringLiteral("PYPMCS0"));
        if (!outside.isEmpty() && outside != u" " &&
            !AskYesNo(outside + QStringLiteral(",是否继续,继续的话这些将按自费处理?"), QStringLiteral("目录外药品转自费处理")))
            return 0;
    }
    return temp;
}

// Whether the visit of today is registered with the centre already.
bool visitRegisteredToday(const TSettlementWindowState& s) {
    // Without a serial in the state there is nothing to reuse, so the database is not asked.
    if (insuredBlankOrZero(s.InsuredVisitSerial)) return false;
    DbQuery q(&dm().DBHis);
    // The day is the database server's, not the workstation's. A row counts if it holds a centre
    // number other than blank or 0, matches the registration number where one is given, and its
    // category also appears on one of the patient's bills. GHH000 is compared with the number
    // padded to 12.
    q.SetSql(QStringLiteral(
        "select 1 from SF_BRXXB0 r where r.BRID00 = :id and r.GHRQ00 = to_char(sysdate(), 'YYYYMMDD') "
        "and coalesce(trim(r.YBGHH0), '0') not in ('', '0') "
        "and (coalesce(:ghh, '') in ('', '0') or r.GHH000 = :pad) "
        "and exists (select 1 from SF_BRFY00 f where f.BRID00 = r.BRID00 and f.JFLBID::text = trim(r.LBBH00::text)) limit 1"));
    q.Bind(QStringLiteral("id"), s.PatientId);
    q.Bind(QStringLiteral("ghh"), s.RegistrationNo.trimmed());
    q.Bind(QStringLiteral("pad"), PadRight(s.RegistrationNo.trimmed(), 12));
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

// Done covers both a fresh registration and none being due; SelfPay means the cashier agreed to go
// on without the scheme; Stopped ends the press.
enum class InsuredDayEnd { Done, SelfPay, Stopped };

// The visit's registration with the centre for the day, where it is due. What the centre answers is
// stored on the short connection; the main unit holds no patient or registration row meanwhile.
InsuredDayEnd registerInsuredVisitDay(TSettlementWindowState& s, bool& registeredNow) {
    // Registration is due just for category C flag "N", a card number that differs from the
    // insured id, and no rural scheme. A blank flag is not "N", so such a patient passes on as
    // Done without registering.
    const bool ordinary = s.CategoryCFlag == u"N" && s.InsuredCardNo.trimmed() != s.InsuredId.trimmed() && s.RuralCoopFlag != u"1";
    if (!ordinary || visitRegisteredToday(s)) return InsuredDayEnd::Done;
    TDayRegistration r;
    r.patientId = static_cast<double>(s.PatientId);
    r.registrationNo = s.RegistrationNo.trimmed();
    r.regDept = s.VisitDeptName;
    r.checkUp = IsCheckUpSettlement(s);
    r.cardNo = s.InsuredCardNo.trimmed();
    r.personNo = s.InsuredId.trimmed();
    r.ruralCoopFlag = s.RuralCoopFlag;
    r.notWrittenText = r.checkUp ? QStringLiteral("体检病人本日就诊登记(挂号)接口文件生成失败,医保操作失败!")
                                 : QStringLiteral("医保病人本日就诊登记(挂号)接口文件生成失败,医保操作失败!");
    r.storedSubCentre = s.InsuranceCentreName;
    r.storedState = s.PatientState;
    r.reclassify = true;
    // The serial and the class data have to reach the state here, because the settlement request
    // reads them from it through SettlementRequestWindow.
    switch (RegisterInsuredDay(r)) {
    case DayRegistrationOutcome::Registered:
        s.InsuredVisitSerial = r.serial;
        if (!r.classData.insuranceClass.isEmpty()) s.InsuranceCategory = r.classData.insuranceClass;
        s.InsuredCategory = r.classData.insuredCategory;
        s.PatientState = r.classData.state;
        registeredNow = true;
        return InsuredDayEnd::Done;
    case DayRegistrationOutcome::NotOk:
        // ORA-20225 is the reply for too many ordinary outpatient visits, as the question says.
        // With another error, or a no, the serial goes back to "0", which later tests read as not
        // registered.
        if (InsuranceExchangeState.value(QStringLiteral("error")).contains(QLatin1String("ORA-20225")) &&
            AskYesNo(QStringLiteral("此病人普通门诊次数累积超限额是否按自费结算?"), QStringLiteral("结算")))
            return InsuredDayEnd::SelfPay;
        s.InsuredVisitSerial = QStringLiteral("0");
        return InsuredDayEnd::Stopped;
    default: return InsuredDayEnd::Stopped;
    }
}

// The self-paid part from the card's e-wallet where the site allows it: credited to the account in
// this unit and debited just before the commit; a shortfall left on the account is topped up in the
// deposit window, whose save commits the settlement with it. False: the unit is given up (the
// exchange rolls it back and reverses the scheme's charge).
bool payFromWalletAndFinish(TInsuredSettlementContext& ctx, Money self) {
    TSettlementWindowState& s = *ctx.state;
    TSettlementOutcome& out = *ctx.outcome;
    // The wallet is used when the parameter is not "0" and the fee category is 3; without
    // parameters in the context the rule is off.
    const bool walletRule = ctx.P && ctx.P->SF_YBBRFYDJKYJE_PT.trimmed() != u"0" && s.FeeCategory == 3;
    // Cleared on entry so that amounts and a record number left by an earlier attempt cannot be
    // debited or linked to this settlement.
    s.EWalletBalance = s.EWalletPayAmount = Money();
    s.EWalletPayRecordNo = 0;
    const double patient = static_cast<double>(s.PatientId);
    if (walletRule && self > Money()) {
        Money balance;
        // An unreadable or empty wallet does not stop the settlement: it goes on with the
        // patient's account alone.
        if (GetEWalletBalance(balance) && balance > Money()) {
            s.EWalletBalance = balance;
            // The wallet pays no more than it holds: with 30.00 in it and 50.00 to pay, 30.00 is
            // taken and 20.00 stays with the account; with 80.00 in it, 50.00 is taken.
            s.EWalletPayAmount = std::min(balance, self);
            if (!TopUpPrepayFromEWallet(patient, s.EWalletPayAmount, s.EWalletPayRecordNo)) {
                s.EWalletPayAmount = Money();
                return false;
            }
            // The credit has changed the account, so the balances returned by the booking
            // procedure are out of date; the shortfall test below needs the new ones.
            ReadPrepayBalance(s.PatientId, out.cashBalance, out.transferBalance);
        }
    }
    // Runs the caller's closing work, if it gave some, before the wallet is debited, so that a
    // refusal there leaves the wallet uncharged.
    if (ctx.finish && !ctx.finish()) return false;
    // A negative balance is the shortfall: -12.50 asks for a deposit of 12.50. Declining the
    // question or leaving the deposit window without accepting gives up the whole unit.
    if (walletRule && out.cashBalance < Money()) {
        bool topped = false;
        if (AskYesNo(QStringLiteral("病人账户金额不足: 需补交[") + (-out.cashBalance).toString(2) + QStringLiteral(" ]元![是][否]补交预交金"),
                     QStringLiteral("预交金补交提示"))) {
            TfrmMZSF_MZYJJ0_Reg000 deposit;
            deposit.SetMode(QStringLiteral("收预交金"));
            deposit.LoadPatient(s.PatientId);
            deposit.SetPurpose(QStringLiteral("预交金补交"));
            if (s.EWalletPayAmount > Money()) {
                // the deposit window debits the wallet with its save
                deposit.SetEWalletRecordNo(s.EWalletPayRecordNo);
                deposit.SetEWalletAmount(s.EWalletPayAmount);
                // The deposit window now owns the debit. Zeroing the amount keeps the step at the
                // end of this function from debiting the wallet a second time, while the record
                // number stays for the link.
                s.EWalletPayAmount = Money();
            }
            topped = RunModal(deposit) == QDialog::Accepted;
        }
        if (!topped) return false;
        ReadPrepayBalance(s.PatientId, out.cashBalance, out.transferBalance);
    }
    // linked also when the deposit window took the debit over: its save joins this unit
    LinkWalletRecordToSettlement(s.SettlementNo, s.EWalletPayRecordNo);
    // Left until last: no later step in this function can fail once the wallet has been debited.
    // EWalletUnit::Caller keeps the hospital's side of it in the caller's unit.
    if (s.EWalletPayAmount > Money()) {
        if (!PayFromEWallet(QStringLiteral("0"), patient, static_cast<double>(s.EWalletPayRecordNo), s.EWalletPayAmount, EWalletUnit::Caller))
            return false;
    }
    return true;
}

// The scheme's answer on the settlement (the hospital step of the exchange); false when refused (shown).
bool bookInsuredResult(TInsuredSettlementContext& ctx) {
    // Runs as the hospital step, after the scheme has answered. Returning false makes the exchange
    // undo the scheme's side, so each refusal below shows its reason first.
    TSettlementWindowState& s = *ctx.state;
    TSettlementOutcome& out = *ctx.outcome;
    const TInsuranceExchangeState& R = InsuranceExchangeState;
    // The scheme's document number proves that there is a result to book; a blank or "0" stops
    // before anything is written.
    const QString document = R.value(QStringLiteral("djlsh0")).trimmed();
    if (insuredBlankOrZero(document)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统操作失败！原因：医保病人费用结算没有返回正确的结果,请稍侯再试！"), IconNone);
        return false;
    }
    Money self = InsuredSelfPayOf(R, s.PatientId, QStringLiteral("1"));
    // Takes discounts off the self-paid part where SF_SFXYBFSJMJE is on together with at least one
    // of the two discount parameters.
    if ((insuredParamOn("SF_SFSYFPXMZMYHJM", "N") || insuredParamOn("SF_SFSYSFXMZMYHJM", "N")) && insuredParamOn("SF_SFXYBFSJMJE", "Y")) {
        // Two sources make up the reduction: lines with item numbers strictly between 9999999900
        // and 9999999990, whose amounts are negated so that a line of -5.00 counts as 5.00, and
        // the JMJE00 of lines marked '4'.
        const Money reduction =
            InsuredSettlementSum(s.SettlementNo, QStringLiteral("case when m.XMBH00 > 9999999900 and m.XMBH00 < 9999999990 then -m.HJJE00 else 0 end")) +
            InsuredSettlementSum(s.SettlementNo, QStringLiteral("case when m.JMBZ00 = '4' then coalesce(m.JMJE00, 0) else 0 end"));
        // One fen of rounding is tolerated. With 50.00 to pay, a reduction of 50.01 passes and
        // leaves -0.01; 50.02 is refused.
        if (reduction - self <= Money::fromFen(1)) {
            self = self - reduction;
        } else {
            // the exchange reverses the scheme's charge; an unconfirmed reversal it shows itself
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("该病人的减免总金额(") + reduction.toString(2) + QStringLiteral(")大于医保返回的自付金额(") +
                                 self.toString(2) + QStringLiteral("),系统操作中止！\r请重新进行费用优惠减免"),
                             IconError);
            return false;
        }
    }
    // Added after the reduction, so item 20006 neither raises the limit tested above nor is
    // reduced by it.
    if (SettlementSites.AddsItem20006ToSelfPay && s.InsuranceCategory.trimmed() == u"3")
        self += InsuredSettlementSum(s.SettlementNo, QStringLiteral("case when m.XMBH00 = 20006 then m.HJJE00 else 0 end"));
    const bool arrearsRule = insuredParamOn("SF_YBSFYXQF", "N");
    // Under the arrears rule the balance booked is what remains of the allowed arrears: 200.00
    // less 35.00 paid from the personal account gives 165.00. Otherwise it is the balance the
    // scheme reported.
    const Money balance = arrearsRule ? s.AllowedArrears - R.amount(QStringLiteral("zhzfe0")) : Money::parse(R.value(QStringLiteral("grzhye")));
    QStringList extras;
    // Sent as one comma-separated text, so the position tells the amounts apart; the loop has to
    // keep all thirteen in order, zeros included.
    for (int i = 1; i <= 13; ++i) extras << R.extraAmount(i).toDbText();
    // Parameter names and reply keys do not match one to one: jjzfe0 goes into ad_TCJJZF, while
    // ad_jjzfe0 takes bjjjzf. Check the pairs before changing a line.
    StoredProc p(QStringLiteral("SP_SF_BRFY00_YBJSDJ"));
    p.In("as_YBDJH0", document)
        .In("ad_JZDH00", s.SettlementNo)
        .In("as_YBLB00", s.InsuranceCategory.trimmed())
        .In("ad_ZFDJH0", out.paymentDocumentNo)
        .In("ad_ZFJE00", self.toDbText())
        .In("ad_TCJJZF", R.amount(QStringLiteral("jjzfe0")).toDbText())
        .In("ad_GRZHZF", R.amount(QStringLiteral("zhzfe0")).toDbText())
        .In("ad_YBXJZF", R.amount(QStringLiteral("grzfe0")).toDbText())
        .In("ad_SBTJJE", R.amount(QStringLiteral("dbjjzf")).toDbText())
        .In("ad_SBZHJE", R.amount(QStringLiteral("dbzhzf")).toDbText())
        .In("as_YBJZRQ", R.value(QStringLiteral("sfrq00")))
        .In("as_YBJZSJ", R.value(QStringLiteral("sfsj00")))
        .In("AS_YBZHYE", balance.toDbText())
        .In("as_TSBZBH", s.SettleDiseaseCode.trimmed())
        .In("ad_jjzfe0", R.amount(QStringLiteral("bjjjzf")).toDbText())
        .In("ad_bckbcs", R.amount(QStringLiteral("bckbcs")).toDbText())
        .In("ad_GWYBZ0", R.amount(QStringLiteral("gwybz0")).toDbText())
        .In("ad_FYBJE0", R.amount(QStringLiteral("fybfy0")).toDbText())
        .In("ad_YLZFJE", R.amount(QStringLiteral("ylzfje")).toDbText())
        .In("ad_CFDXJE", R.amount(QStringLiteral("cfdxje")).toDbText())
        .In("as_YBYL", extras.join(u','))
        .Out("AD_XJYE00")
        .Out("AD_ZZYE00")
        .Messages();
    dm().ExecProc(p);
    if (p.Failed()) {
        ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
        return false;
    }
    // The outcome is filled after the procedure has succeeded, and before the wallet step, which
    // tests cashBalance for a shortfall.
    out.cashBalance = Money::fromDbText(p.Text("AD_XJYE00"));
    out.transferBalance = Money::fromDbText(p.Text("AD_ZZYE00"));
    out.insured = true;
    out.insuranceDocument = document;
    out.selfPay = self;
    s.Cash = self;
    return payFromWalletAndFinish(ctx, self);
}

// Steps 4-8 of the pre-settlement: the request of the trial settlement, the unit rolled back, the
// scheme's split shown and kept on the window.
InsuredBranchEnd runInsuredPresettlement(TInsuredSettlementContext& ctx, SettlementRequestWindow& window) {
    TSettlementWindowState& s = *ctx.state;
    TSettlementRequest request(window);
    if (!request.SendSettlementRequest()) return InsuredBranchEnd::Stopped;
    RollBackQuietly();  // the trial settlement is undone; the request lines are kept
    // The last argument is fixed at false for a trial; the real settlement takes it from
    // SF_SFCLYBJKDFS.
    if (!SaveChargeRequestFile(window.RequestLines(), request.RuralCoop(), false)) return InsuredBranchEnd::Stopped;
    if (RunInsuranceExchangeWait(QStringLiteral("TimerMZSF_YJS")) != QDialog::Accepted) {
        if (InsuranceExchangeState.value(QStringLiteral("error")).contains(QLatin1String("ORA-20225")))
            ShowCaptionedBox(QStringLiteral("预结算"), QStringLiteral("此病人普通门诊次数累积超限额,请按自费结算！"), IconWarning);
        return InsuredBranchEnd::Stopped;
    }
    const TInsuranceExchangeState& R = InsuranceExchangeState;
    const Money self = InsuredSelfPayOf(R, s.PatientId, QStringLiteral("0"));
    // The self-paid part was computed by a query after the first rollback, so the unit is ended
    // again before the result box waits for the cashier.
    RollBackQuietly();
    // written with the window's next settlement, in its unit; closing the window forgets it
    s.Presettlement = R;
    s.HasPresettlement = true;
    // Affects the displayed text, not the self-paid amount. With jjzfe0 at 100.00 and dbjjzf at
    // 20.00 the fund is shown as 120.00 when the parameter is "Y" and as 100.00 otherwise.
    const bool withSerious = GetCS(QStringLiteral("SF_GRZFSFBHSB"), QStringLiteral("Y")).trimmed() == u"Y";
    const Money fund = R.amount(QStringLiteral("jjzfe0")) + (withSerious ? R.amount(QStringLiteral("dbjjzf")) : Money());
    const Money account = R.amount(QStringLiteral("zhzfe0")) + (withSerious ? R.amount(QStringLiteral("dbzhzf")) : Money());
    const QString text = QStringLiteral("医保预结算结果:本次结算总费用：") + R.amount(QStringLiteral("bcbxf0")).toString(2) +
                         QStringLiteral(" 元,其中个人现金支付：") + self.toString(2) + QStringLiteral(" 元,统筹基金支付：") + fund.toString(2) +
                         QStringLiteral(" 元,个人帐户支付：") + account.toString(2) + QStringLiteral(" 元,保健基金支付:") +
                         R.amount(QStringLiteral("bjjjzf")).toString(2) + QStringLiteral(" 元,商业保险支付:") +
                         R.amount(QStringLiteral("sybxzf")).toString(2) + QStringLiteral("元");
    ShowDetailMessage(QStringLiteral("医保预结算成功"), text, text);
    ctx.outcome->presettled = true;
    ctx.outcome->selfPay = self;
    // A successful trial also ends as Stopped, since nothing is to be committed; the caller
    // recognises success by outcome->presettled.
    return InsuredBranchEnd::Stopped;
}

}  // namespace

bool IsCheckUpSettlement(const TSettlementWindowState& s) { return IsCheckUpVisit(s.VisitDeptName, s.VisitKindName); }

// SelfPay lets the caller go on with the settlement as self-paid, SelfPayAfresh follows a scheme
// exchange that ended without a charge, Committed means the exchange has finished the unit, and
// Stopped leaves nothing to go on with.
InsuredBranchEnd RunInsuredSettlement(TInsuredSettlementContext& ctx) {
    TSettlementWindowState& s = *ctx.state;
    const bool trial = s.PresettleFlag == u"1";
    // a trial never settles: where the real one would go on as self-paid, it ends
    const InsuredBranchEnd selfPay = trial ? InsuredBranchEnd::Stopped : InsuredBranchEnd::SelfPay;
    // 不发送医保 on an ordinary insured card: self-paid without a word to the scheme. A card that is
    // the insured id, category C or the rural scheme goes through the checks and the request first.
    if (s.NoInsurance && s.CategoryCFlag != u"Y" && s.InsuredCardNo.trimmed() != s.InsuredId.trimmed() && s.RuralCoopFlag != u"1")
        return selfPay;
    if (insuredParamOn("SF_YBBNCZSSFZXJJZ", "N") &&
        AskYesNoDefaultNo(QStringLiteral("现在不能进行医保刷卡结帐,是否转为按自费结帐？"), QStringLiteral("确认")))
        return selfPay;
    PromptInsertCard(2);
    TInsuranceExchangeState& X = InsuranceExchangeState;
    // The exchange values are global and may still hold another patient, so card, insured id and
    // visit serial are set before the first step that can use them.
    X.setValue(QStringLiteral("cardno"), s.InsuredCardNo.trimmed());
    X.setValue(QStringLiteral("id0000"), s.InsuredId.trimmed());
    X.setValue(QStringLiteral("mzlsh0"), s.InsuredVisitSerial);
    chooseInsuredDisease(s);
    const qint64 temp = prepareInsuredRows(s);
    if (temp == 0) return InsuredBranchEnd::Stopped;
    // Has to precede registerInsuredVisitDay, the first step that exchanges files with the centre.
    insuredExchangeFolderOf(s);
    bool registeredNow = false;
    switch (registerInsuredVisitDay(s, registeredNow)) {
    case InsuredDayEnd::SelfPay: return selfPay;
    case InsuredDayEnd::Stopped: return InsuredBranchEnd::Stopped;
    case InsuredDayEnd::Done: break;
    }
    // the registration's reply replaced the exchange values: the request names the patient's own card
    X.setValue(QStringLiteral("cardno"), s.InsuredCardNo.trimmed());
    X.setValue(QStringLiteral("id0000"), s.InsuredId.trimmed());
    SettlementRequestWindow window(s, temp);
    if (trial) return runInsuredPresettlement(ctx, window);
    TSettlementRequest request(window);
    if (!request.SendSettlementRequest()) return InsuredBranchEnd::Stopped;
    // The request builder may have set the flag, or it was set from the start for a card that had
    // to pass the checks first; either way the charge exchange is skipped.
    if (s.NoInsurance) return InsuredBranchEnd::SelfPay;

    TInsuredChargeExchange x;
    x.operation = request.Operation();
    x.patientId = static_cast<double>(s.PatientId);
    x.patientName = s.Name.trimmed();
    x.cardNo = s.InsuredCardNo.trimmed();
    x.personNo = s.InsuredId.trimmed();
    x.amount = s.Total;
    x.rowCount = window.Rows();
    const bool exceptionCopy = insuredParamOn("SF_SFCLYBJKDFS", "N");
    // Both callbacks capture locals by reference, the window and request included, so they are
    // valid only while this function is running; RunInsuredChargeExchange is called below within
    // that time.
    x.writeRequest = [&] { return SaveChargeRequestFile(window.RequestLines(), request.RuralCoop(), exceptionCopy); };
    // The settlement number is handed to the exchange only once the booking, the wallet step and
    // the caller's finish have succeeded.
    x.hospitalStep = [&](qint64& settlement) {
        if (!bookInsuredResult(ctx)) return false;
        settlement = s.SettlementNo;
        return true;
    };
    // Starts as NotCharged so that it has a defined value before the wrapped call assigns the real
    // one.
    InsuredChargeOutcome outcome = InsuredChargeOutcome::NotCharged;
    RunSwitchedDocument(LoadedParameters.SF_YBPrinterM, [&] { outcome = RunInsuredChargeExchange(x); });
    if (outcome == InsuredChargeOutcome::Charged) return InsuredBranchEnd::Committed;
    // The serial obtained in this press is dropped when the charge fails, so another press with
    // this state finds no registration and asks the centre again.
    if (registeredNow) s.InsuredVisitSerial = QStringLiteral("0");
    // Self-payment is offered only if the scheme has definitely not charged; other unsuccessful
    // outcomes stop here, or the patient could pay for what the scheme has booked.
    if (outcome == InsuredChargeOutcome::NotCharged && X.value(QStringLiteral("error")).contains(QLatin1String("ORA-20225")) &&
        AskYesNo(QStringLiteral("此病人普通门诊次数累积超限额,是否按自费结算?"), QStringLiteral("结算"))) {
        s.InsuredId = QStringLiteral("0");
        return InsuredBranchEnd::SelfPayAfresh;
    }
    return InsuredBranchEnd::Stopped;
}

// Clears the visit fields and seeds the exchange values before testing for insurance, so an
// uninsured patient does not inherit the previous patient's visit or serial.
void LoadInsuredVisit(TSettlementWindowState& s) {
    s.InsuredVisitSerial = QStringLiteral("0");
    s.VisitDeptName.clear();
    s.VisitKindName.clear();
    s.InsuredRegistrationNo.clear();
    s.VisitDeptNo = 0;
    TInsuranceExchangeState& X = InsuranceExchangeState;
    X.setValue(QStringLiteral("cardno"), s.InsuredCardNo.trimmed());
    X.setValue(QStringLiteral("id0000"), s.InsuredId.trimmed());
    X.setValue(QStringLiteral("fzxmc0"), s.InsuranceCentreName);
    X.setValue(QStringLiteral("mzlsh0"), QStringLiteral("0"));
    if (!s.insured()) return;
    DbQuery q(&dm().DBHis);
    // Picks the patient's latest registration (highest GHID00) in the account category, narrowed
    // to the registration number if one is given. The outer max() calls return one row even
    // without a match: the serial is then '0' and the other columns are null.
    q.SetSql(QStringLiteral(
        "with v as (select max(a.GHID00) as GHID00 from SF_BRXXB0 a where a.BRID00 = :id and a.LBBH00::text = cast(:lb as text) "
        "  and (coalesce(:ghh, '') in ('', '0') or a.GHH000 = :pad)) "
        "select coalesce(max(nullif(trim(a.YBGHH0), '')), '0'), max(c.BMMC00), max(d.LBMC00), max(a.GHH000), max(c.BMBH00) "
        "from v join SF_BRXXB0 a on a.GHID00 = v.GHID00 "
        "left join BM_BMBM00 c on c.BMBH00 = a.GHKS00 left join BM_GHLBB0 d on d.LBBH00::text = a.GHLB00::text"));
    q.Bind(QStringLiteral("id"), s.PatientId);
    q.Bind(QStringLiteral("lb"), QString::number(s.AccountCategory));
    q.Bind(QStringLiteral("ghh"), s.RegistrationNo.trimmed());
    q.Bind(QStringLiteral("pad"), PadRight(s.RegistrationNo.trimmed(), 12));
    q.Open();
    if (!q.IsEmpty()) {
        s.InsuredVisitSerial = q.Field(0).AsString().trimmed().isEmpty() ? QStringLiteral("0") : q.Field(0).AsString().trimmed();
        s.VisitDeptName = q.Field(1).AsString().trimmed();
        s.VisitKindName = q.Field(2).AsString().trimmed();
        s.InsuredRegistrationNo = q.Field(3).AsString().trimmed();
        s.VisitDeptNo = q.Field(4).AsInteger();
    }
    q.Close();
    // Replaces the "0" set above, so that the exchange values and the state name the same visit.
    X.setValue(QStringLiteral("mzlsh0"), s.InsuredVisitSerial);
}

// Recomputes the patient's allowed arrears and commits at once. The commit closes whatever is
// pending on the connection, so this must not be called in the middle of a settlement's unit.
void ResetInsuredArrears(const TSettlementWindowState& s, const QString& accountBalance) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("call SP_SF_BRZHXX_YXQFJE(cast(:id as numeric), cast(:thk as varchar), cast(:ye as numeric), "
                            "cast(:unit as varchar))"));
    // A returned card sends flag "1" and a balance of 0 whatever accountBalance says: "12.50" goes
    // out as 12.50 in the other modes and as 0 here.
    const bool returned = s.Mode == SettleMode::ReturnCard;
    q.Bind(QStringLiteral("thk"), returned ? QStringLiteral("1") : QStringLiteral("0"));
    q.Bind(QStringLiteral("ye"), returned ? QStringLiteral("0") : Money::parse(accountBalance).toDbText());
    q.Bind(QStringLiteral("unit"), SpecialStaffContractUnitName);
    q.Bind(QStringLiteral("id"), s.PatientId);
    q.ExecSQL();
    ExecSql(QStringLiteral("Commit"));
}
