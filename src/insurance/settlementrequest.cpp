/*
 * Builds the text lines of an outpatient settlement request from the window's data and the stored
 * fee rows. SendSettlementRequest first writes a header, either for a check-up or for a charge,
 * registering the insured day beforehand where that is needed. It then reads the fee rows' count
 * and total, refuses an empty or mismatching set, and appends the count lines and the body. The
 * window and the shared exchange state carry values between the steps, so their order matters.
 */
#include "insurance/settlementrequest.h"

#include "insurance/chargerequest.h"
#include "insurance/exchange.h"
#include "insurance/lookups.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

// The hospital id that gets its own variant of the total check; while empty, the general variant
// applies everywhere.
QString SiteSettlementTotalCheck;

namespace {

// The stored value is trimmed and compared with regard to case. With value and default both "N", a
// parameter falling back to its default counts as a match.
bool settleParam(const char* name, const char* value, const char* def = "N") {
    return GetCS(QString::fromLatin1(name), QString::fromLatin1(def)).trimmed() == QString::fromLatin1(value);
}

QString settleDay(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// Whether the detail total is held against the fee total, by the site's variant.
bool totalChecked(const QString& insuranceClass) {
    // At the named hospital one parameter must be "N" and class "3" is exempt; elsewhere both
    // parameters must be "N" and the class plays no part. The emptiness test keeps an empty
    // setting from matching an empty hospital id.
    const bool site = !SiteSettlementTotalCheck.isEmpty() && LoginSession.HospitalId == SiteSettlementTotalCheck;
    if (site) return settleParam("SF_SFSYSFXMZMYHJM", "N", "N") && insuranceClass.trimmed() != u"3";
    return settleParam("SF_SFSYFPXMZMYHJM", "N", "N") && settleParam("SF_SFSYSFXMZMYHJM", "N", "N");
}

}  // namespace

// Common way out of a refused request: undoes the open database work, lets the operator confirm
// again, and returns false for the caller to pass on.
bool TSettlementRequest::refuse() {
    RollBackQuietly();
    w_.EnableConfirm();
    return false;
}

// Registers the visit and returns whether the request may go on. On success the new serial and
// class data go into the window, where the header picks them up.
bool TSettlementRequest::registerDay() {
    TDayRegistration r;
    r.patientId = w_.PatientId();
    r.registrationNo = w_.RegistrationNo();
    r.regDept = w_.RegistrationDeptName();
    r.cardNo = w_.CardNo();
    r.personNo = w_.PersonNo();
    r.ruralCoopFlag = w_.RuralCoopFlag();
    r.notWrittenText = QStringLiteral("医保病人本日就诊登记(挂号)接口文件生成失败,医保操作失败!");
    r.storedSubCentre = w_.SubCentreName();
    r.storedState = w_.SubCentreState();
    r.reclassify = true;
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // Copied before the call, because the reply overwrites the shared state.
    const QString swipedCard = s.value(QStringLiteral("cardno")), swipedPerson = s.value(QStringLiteral("id0000"));
    switch (RegisterInsuredDay(r)) {
    case DayRegistrationOutcome::Registered:
        w_.SetInsuranceRegSerial(r.serial);
        w_.SetInsuranceClassData(r.classData);
        return true;
    case DayRegistrationOutcome::NotOk:
        // Over the count of ordinary visits: settled as self-paid on the old serial when wanted.
        if (s.value(QStringLiteral("error")).contains(QLatin1String("ORA-20225")) &&
            AskYesNo(QStringLiteral("此病人普通门诊次数累积超限额是否按自费结算?"), QStringLiteral("结算"))) {
            // The refusal's reply cleared the card and person the request names: the swiped ones.
            if (s.value(QStringLiteral("cardno")).isEmpty()) s.setValue(QStringLiteral("cardno"), swipedCard);
            if (s.value(QStringLiteral("id0000")).isEmpty()) s.setValue(QStringLiteral("id0000"), swipedPerson);
            return true;
        }
        // Does what refuse() does, but also sets the serial to "0", so a rejected registration
        // leaves no earlier serial in the window.
        RollBackQuietly();
        w_.SetInsuranceRegSerial(QStringLiteral("0"));
        w_.EnableConfirm();
        return false;
    // Both leave the switch for refuse() below, with the window's serial untouched.
    case DayRegistrationOutcome::NotWritten:
    case DayRegistrationOutcome::NotStored:
        break;
    }
    return refuse();
}

// A false return can leave the header in the request lines; the next call clears them first.
bool TSettlementRequest::SendSettlementRequest() {
    ISettlementRequestWindow& w = w_;
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // Zeroed first, so that a refusal before the rows are read does not leave an earlier request's
    // count.
    w.SetRowCount(0);
    const QString reg = w.RegistrationNo().trimmed();
    const bool hasNumber = !reg.isEmpty() && reg != u"0";
    const double patient = w.PatientId();
    const QString prefix = InsuranceSectionPrefix(reg, patient, w.InsuranceRegSerial());
    QStringList& lines = w.RequestLines();
    lines.clear();
    DeleteInsuranceExchangeFiles();

    const bool presettle = w.SettleMode().trimmed() == u"1";
    const bool railway = RailwayPatientFlag;
    // Without a swiped card both numbers are blank: that alone makes no rural co-operative patient.
    const QString card = s.value(QStringLiteral("cardno"));
    coop_ = IsRuralCoopPatient(card.isEmpty() ? QStringLiteral("-") : s.value(QStringLiteral("id0000")), card,
                               w.RuralCoopFlag());
    QString detailSection;
    if (IsCheckUpVisit(w.RegistrationDeptName(), w.RegistrationKind())) {
        QString disease;
        lines << CheckUpRequestHeader(card, w.InsuranceRegSerial(), w.RegistrationDeptName(), disease);
        w.SetSpecialDisease(disease);
        detailSection = QStringLiteral("[tjsfmx]");
        operation_ = QStringLiteral("体检收费_门诊收费");
    } else {
        // A special disease overrides the choice to settle without insurance, so this must come
        // before the test below.
        if (!w.SpecialDisease().trimmed().isEmpty()) w.SetWithoutInsurance(false);
        const bool always = w.InsuredCategory().trimmed() == u"C";
        // Registration has to precede the header, which takes its serial from the window.
        if (!w.WithoutInsurance() && (always || coop_) && !registerDay()) return false;

        QString section;
        // Pre-settlement outranks the over-limit case: an over-limit patient in mode "1" still
        // gets the pre-settlement sections.
        if (settleParam("SF_SFXMYBJK", "Y") && w.OverLimit() && !presettle) {
            section = u'[' + prefix + QStringLiteral("mzcxzsf]");
            detailSection = u'[' + prefix + QStringLiteral("mzcxzsfmx]");
            operation_ = QStringLiteral("门诊收费_门诊收费超限制收费");
        } else if (presettle) {
            section = u'[' + prefix + QStringLiteral("mzsfyjs]");
            // With an empty prefix, a railway pre-settlement pairs [mzsfyjs] with [mzsfmx], any
            // other pairs it with [mzsfyjsmx].
            detailSection = u'[' + prefix + (railway ? QStringLiteral("mzsfmx]") : QStringLiteral("mzsfyjsmx]"));
            operation_ = QStringLiteral("门诊收费_门诊收费预结算");
        } else {
            section = u'[' + prefix + QStringLiteral("mzsf]");
            detailSection = u'[' + prefix + QStringLiteral("mzsfmx]");
            operation_ = QStringLiteral("门诊收费_门诊收费");
        }
        const QString disease = w.SpecialDisease();
        TRequestHeader h;
        h.section = section;
        h.person = {QStringLiteral("id0000=") + w.PersonNo().trimmed(),
                    QStringLiteral("cardno=") + s.value(QStringLiteral("cardno"))};
        h.serial = w.InsuranceRegSerial();
        // Without a usable registration number ("" or "0") the diagnosis is looked up over the
        // window's date range.
        h.diseaseCode = hasNumber ? GetCoopDiagnosisCode(reg, disease, patient)
                                  : GetCoopDiagnosisCodeInPeriod(disease, settleDay(w.FromDate()), settleDay(w.ToDate()), patient);
        h.coop = coop_;
        h.specialDiseaseSet = !disease.trimmed().isEmpty();
        // The number goes out in mode "0" only; other modes send 0.
        h.settlementNo = w.SettleMode().trimmed() == u"0" ? w.SettlementNo() : 0;
        lines << OutpatientRequestHeader(h);
    }

    // The rows, their total and their doctor in one read.
    const qint64 tempId = w.TempId();
    int rows = 0;
    Money detailTotal;
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The coalesce turns the null sum of an empty set into 0; the row count then tells whether
        // anything was found.
        q.SetSql(QStringLiteral("select count(*), coalesce(sum(XMJE00), 0), max(YSXM00) from BM_SFCFMX_TEMP00 where ID0000 = :id"));
        q.Bind(QStringLiteral("id"), tempId);
        q.Open();
        rows = q.Field(0).AsInteger();
        detailTotal = Money::fromDbText(q.Field(1).AsString());
        w.SetDoctorName(q.Field(2).AsString().trimmed());
        q.Close();
    }
    if (rows == 0) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成错误,原因:没有查找到满足条件的病人费用信息!"),
                         IconNone);
        return refuse();
    }
    w.SetRowCount(rows);
    const Money fees = w.FeeTotal();
    // A difference of exactly 1.00 passes: 100.00 against 101.00 is accepted, 100.00 against
    // 101.01 is refused.
    if (totalChecked(w.InsuranceClass()) && (detailTotal - fees).abs() > Money::parse(QStringLiteral("1.00"))) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("医保接口文件生成错误,原因:接口文件生成的明细费用总额(") + detailTotal.toString(2) +
                             QStringLiteral("元)与病人费用的总额(") + fees.toString(2) + QStringLiteral("元)不对！"),
                         IconNone);
        return refuse();
    }

    TChargeCountScope scope;
    scope.patientId = patient;
    scope.settlementNo = w.SettlementNo();
    scope.fromDate = settleDay(w.FromDate());
    scope.toDate = settleDay(w.ToDate());
    lines << RequestCountLines(rows, InsuranceChargeCount(scope), reg, patient, false);

    TRequestBody body;
    body.tempId = tempId;
    body.railway = railway;
    body.coop = coop_;
    body.detailSection = detailSection;
    body.coopInvoiceCodes = coop_ && settleParam("SF_SFHANHTSBZBR", "Y");
    body.doctorCertificate = settleParam("SF_MZSFYSZJHM", "Y");
    body.registrationNo = reg;
    body.patientId = patient;
    // Any value but "N" switches the invoice lines on, even a blank one; with "N", SF_DYYBFP set
    // to "1" still does.
    body.invoiceLines = LoadedParameters.SF_SFDYJSD.trimmed() != u"N" ||
                        GetCS(QStringLiteral("SF_DYYBFP"), QString()).trimmed() == u"1";
    AppendRequestBody(lines, body);
    return true;
}
