/*
 * Builds the request that charges the remaining items again after a partial refund, and saves it
 * for the insurance exchange. The build clears the state left by an earlier one, sums the
 * remaining rows, then appends header, count lines and body to the window's RequestLines in that
 * order. An empty operation_ is the shared sign that there is nothing to send. SaveRechargeRequest
 * uses the lines and the coop_ flag of the last build, so a build has to come first.
 */
#include "insurance/rechargerequest.h"

#include "insurance/chargerequest.h"
#include "insurance/exchange.h"
#include "insurance/exchangefiles.h"
#include "insurance/lookups.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"

namespace {

// Compares exactly after trimming, so a lower-case "y" does not count as "Y". `def` is what GetCS
// gets as its default and decides the answer for a parameter that is not set.
bool rechargeParam(const char* name, const char* value, const char* def = "N") {
    return GetCS(QString::fromLatin1(name), QString::fromLatin1(def)).trimmed() == QString::fromLatin1(value);
}

QString rechargeDay(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

bool TRechargeRequest::WriteRechargeRequest() {
    if (!BuildRechargeRequest()) return false;
    // An empty operation after a good build means nothing remains, so no file is written and the
    // result is still true. If saving fails, the operation is cleared below so that no window
    // waits for a reply to a request that was not saved.
    if (operation_.isEmpty() || SaveRechargeRequest()) return true;
    operation_.clear();
    return false;
}

bool TRechargeRequest::SaveRechargeRequest() const {
    return SaveChargeRequestFile(w_.RequestLines(), coop_, rechargeParam("SF_SFCLYBJKDFS", "Y"));
}

bool TRechargeRequest::BuildRechargeRequest() {
    IRefundRequestWindow& w = w_;
    operation_.clear();
    w.SetRowCount(0);
    QStringList& lines = w.RequestLines();
    lines.clear();
    const QString reg = w.RegistrationNo().trimmed();
    const double patient = w.PatientId();
    const QString prefix = InsuranceSectionPrefix(reg, patient, w.InsuranceRegSerial());
    const bool coop = coop_ = IsRuralCoopPatient(w.PersonNo(), w.CardNo(), w.RuralCoopFlag());
    const QString folder = coop ? insurance_files::ruralCoopFolder() : insurance_files::insuranceFolder();
    // Files of an earlier exchange go first, so that an old reply is not taken for the answer to
    // this request. The folder depends on the patient's scheme, so `coop` must be settled before
    // this.
    insurance_files::removeNoCase(folder, QStringLiteral("reply.txt"));
    insurance_files::removeNoCase(folder, QStringLiteral("request.txt"));

    // What remains, before anything is asked: a refund of everything re-charges nothing. The sums
    // of the amount sections count too, so rows lost on the way are never taken for nothing left.
    const qint64 tempId = w.TempId();
    int rows = 0;
    Money sum;
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // Subselects without a FROM always give one row, and coalesce turns the sum over no rows
        // into 0. The abs() keeps sections of opposite sign from cancelling: 5 and -5 count as 10,
        // not as nothing left.
        q.SetSql(QStringLiteral("select (select count(*) from BM_SFCFMX_TEMP00 where ID0000 = :id),"
                                " (select coalesce(sum(XMJE00), 0) from BM_SFCFMX_TEMP00 where ID0000 = :id),"
                                " (select coalesce(sum(abs(VALUE0)), 0) from BM_SFCF00_TEMP00 where ID0000 = :id)"));
        q.Bind(QStringLiteral("id"), tempId);
        q.Open();
        rows = q.Field(0).AsInteger();
        sum = Money::fromDbText(q.Field(1).AsString());
        const Money sections = Money::fromDbText(q.Field(2).AsString());
        q.Close();
        if (rows == 0 && !sections.isZero()) return false;
    }
    w.SetAmountSum(sum);
    // The window's row count is still 0 and operation_ still empty here, which is how callers see
    // that there is nothing to charge.
    if (sum.isZero()) return true;

    const TInsuranceExchangeState& s = InsuranceExchangeState;
    const QString disease = s.value(QStringLiteral("bqbm00"));
    QString detailSection;
    if (IsCheckUpVisit(w.RegistrationDept(), w.RegistrationKind())) {
        QString code;
        lines << CheckUpRequestHeader(w.CardNo(), w.InsuranceRegSerial(), w.RegistrationDept(), code);
        detailSection = QStringLiteral("[tjsfmx]");
        operation_ = QStringLiteral("体检收费_门诊收费");
    } else {
        QString section;
        // The order matters: the question is asked only if the parameter is "Y" and the window is
        // over the limit. Answering no leads to the ordinary charge below.
        if (rechargeParam("SF_SFXMYBJK", "Y") && w.OverLimit() &&
            AskYesNo(QStringLiteral("是否要进行超限制收费?"), QStringLiteral("确认"))) {
            section = QStringLiteral("[mzcxzsf]");
            detailSection = QStringLiteral("[mzcxzsfmx]");
            operation_ = QStringLiteral("门诊收费_门诊收费超限制收费");
        } else {
            section = u'[' + prefix + QStringLiteral("mzsf]");
            detailSection = u'[' + prefix + QStringLiteral("mzsfmx]");
            operation_ = QStringLiteral("门诊收费_门诊收费");
        }
        TRequestHeader h;
        h.section = section;
        h.person = {coop ? QStringLiteral("id0000=") + w.PersonNo().trimmed() : QStringLiteral("cardno=") + w.CardNo().trimmed()};
        h.serial = w.InsuranceRegSerial();
        // The diagnosis is looked up over the refund's date range only if the parameter is "N" and
        // no registration was searched for; otherwise by the registration. Its default is "Y", so
        // an unset parameter means by registration.
        h.diseaseCode = rechargeParam("SF_MZFYGZTFCL", "N", "Y") && w.RegistrationSearch().trimmed().isEmpty()
                            ? GetCoopDiagnosisCodeInPeriod(disease, rechargeDay(w.FromDate()), rechargeDay(w.ToDate()), patient)
                            : GetCoopDiagnosisCode(reg, disease, patient);
        h.coop = coop;
        h.specialDiseaseSet = !disease.trimmed().isEmpty();
        h.settlementNo = w.SettlementNo();
        lines << OutpatientRequestHeader(h);
    }

    w.SetRowCount(rows);
    TChargeCountScope scope;
    scope.patientId = patient;
    scope.registrationNo = reg;
    scope.serverDay = !rechargeParam("SF_YBTKSFSYYGH", "Y");
    lines << RequestCountLines(rows, InsuranceChargeCount(scope), reg, patient, true);

    TRequestBody body;
    body.tempId = tempId;
    body.railway = RailwayPatientFlag;
    body.coop = coop;
    body.detailSection = detailSection;
    body.registrationNo = reg;
    body.patientId = patient;
    // Invoice lines are left out only if SF_SFDYJSD_TK is "N" and SF_DYYBFP is not "1"; an empty
    // SF_SFDYJSD_TK therefore includes them.
    body.invoiceLines = LoadedParameters.SF_SFDYJSD_TK.trimmed() != u"N" ||
                        GetCS(QStringLiteral("SF_DYYBFP"), QString()).trimmed() == u"1";
    AppendRequestBody(lines, body);
    return true;
}
