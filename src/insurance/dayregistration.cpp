/*
 * Registers an insured visit with the centre and stores the answer locally. RegisterInsuredDay
 * puts the visit into the shared InsuranceExchangeState, writes the request, waits for the reply
 * and reads the reply's values from that same state. Only an accepted wait leads on to
 * StoreDayRegistration, which updates the visit rows and the patient row in one short transaction
 * and returns the patient's class data as it then stands. A failed store is reported separately
 * from a failed exchange, because by then the centre already holds the registration.
 */
#include "insurance/dayregistration.h"

#include "insurance/exchange.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"

TInsuredClassData StoreDayRegistration(const TDayRegistration& r, const QString& visitKind,
                                       const QString& seriousClass, const QString& seriousClassName,
                                       const QString& subCentre, const QString& state) {
    const QString reg = r.registrationNo.trimmed();
    // A blank number or "0" means there is no usable registration number, so the update falls back
    // to the patient's rows of the database server's current date. The flag decides both the SQL
    // text and the bindings below, which must stay in step.
    const bool byNumber = !reg.isEmpty() && reg != u"0";
    const qint64 patient = static_cast<qint64>(r.patientId);
    TInsuredClassData out;
    // Both updates share this unit, so an error in the second also undoes the serial written by
    // the first.
    dm().RunShortTransaction([&](DbQuery& q) {
        // Without a number the serial goes to the registrations of the day it was made for, never
        // to the patient's earlier visits.
        q.SetSql(QStringLiteral("update SF_BRXXB0 set YBGHH0 = :lsh, BXLB00 = :kind, DBLB00 = :dblb, DBLBMC = :dbmc"
                                " where BRID00 = :b and %1")
                     .arg(byNumber ? QStringLiteral("GHH000 in (:g, :p)")
                                   : QStringLiteral("GHRQ00 = to_char(sysdate(), 'YYYYMMDD')")));
        q.Bind(QStringLiteral("lsh"), r.serial.trimmed());
        q.Bind(QStringLiteral("kind"), visitKind);
        q.Bind(QStringLiteral("dblb"), seriousClass);
        q.Bind(QStringLiteral("dbmc"), seriousClassName);
        q.Bind(QStringLiteral("b"), patient);
        if (byNumber) {
            q.Bind(QStringLiteral("g"), reg);
            // The number is matched both bare and padded to 12 characters: "12345" is also tried
            // with seven padding characters, so a row stored either way is found.
            q.Bind(QStringLiteral("p"), PadRight(reg, 12));
        }
        q.ExecSQL();

        // Both sides are trimmed, so a difference in padding alone does not cause a write to the
        // patient row.
        const bool newState = state.trimmed() != r.storedState.trimmed();
        const bool newCentre = subCentre.trimmed() != r.storedSubCentre.trimmed();
        // Three cases follow, and each ends in a statement yielding class, category and state in
        // that order, so one read serves them all. With reclassify set, a new state or a new
        // centre is enough to enter the first.
        if (r.reclassify && (newState || newCentre)) {
            // The class and centre category the sub-centre names (fee class 3), the insured
            // category the state names in that centre category; the old ones where none match.
            q.SetSql(QStringLiteral(
                "with old as (select b.BRID00, b.YBLB00, b.YBBRLB, y.YBZXLB from BM_BRXXB0 b"
                "             left join IC_YBBRLB y on y.YBLB00 = b.YBLB00 and y.FBBH00 = b.FBBH00 where b.BRID00 = :b),"
                " nw as (select YBLB00, YBZXLB from IC_YBBRLB where YBMC00 = :fzx and FBBH00 = 3 order by YBLB00 limit 1)"
                " update BM_BRXXB0 t set"
                "   YBLB00 = coalesce((select YBLB00 from nw), old.YBLB00),"
                "   YBBRLB = coalesce((select l.YBBRLB from BM_YBBRLB l where l.BRLBMC = :st"
                "                       and l.YBZXLB = coalesce((select YBZXLB from nw), old.YBZXLB)"
                "                     order by l.YBBRLB limit 1), old.YBBRLB),"
                "   BRZTQK = :st"
                " from old where t.BRID00 = old.BRID00"
                " returning t.YBLB00, t.YBBRLB, t.BRZTQK"));
            q.Bind(QStringLiteral("b"), patient);
            q.Bind(QStringLiteral("fzx"), subCentre.trimmed());
            q.Bind(QStringLiteral("st"), state.trimmed());
        } else if (!r.reclassify && newState) {
            q.SetSql(QStringLiteral("update BM_BRXXB0 set BRZTQK = :st where BRID00 = :b returning YBLB00, YBBRLB, BRZTQK"));
            q.Bind(QStringLiteral("b"), patient);
            q.Bind(QStringLiteral("st"), state.trimmed());
        } else {
            // Nothing to change: the current values are just read, so the caller still gets
            // complete class data.
            q.SetSql(QStringLiteral("select YBLB00, YBBRLB, BRZTQK from BM_BRXXB0 where BRID00 = :b"));
            q.Bind(QStringLiteral("b"), patient);
        }
        q.Open();
        // A patient without a row leaves the three fields empty; that is not treated as an error.
        if (!q.IsEmpty()) {
            out.insuranceClass = q.Field(0).AsString().trimmed();
            out.insuredCategory = q.Field(1).AsString().trimmed();
            out.state = q.Field(2).AsString().trimmed();
        }
        q.Close();
    });
    return out;
}

DayRegistrationOutcome RegisterInsuredDay(TDayRegistration& r) {
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // The state must be filled before WriteInsuranceRequest is called. The fee goes out as the
    // fixed text "0.00".
    s.setValue(QStringLiteral("ghksmc"), r.regDept);
    s.setValue(QStringLiteral("ghfy00"), QStringLiteral("0.00"));
    s.setValue(QStringLiteral("cardno"), r.cardNo);
    s.setValue(QStringLiteral("id0000"), r.personNo);
    s.RegistrationNo = r.registrationNo;
    // A check-up has its own request, timer and serial key. Any department other than "居民体检" is
    // sent as the employees' check-up.
    if (r.checkUp) {
        const bool residents = r.regDept.trimmed() == u"居民体检";
        s.setValue(QStringLiteral("tjksmc"), residents ? QStringLiteral("居民体检") : QStringLiteral("职工体检"));
        s.setValue(QStringLiteral("bqbm00"), residents ? QStringLiteral("000003000007") : QStringLiteral("000003000006"));
    }
    if (!WriteInsuranceRequest(r.checkUp ? QStringLiteral("体检挂号_挂号") : QStringLiteral("门诊挂号_挂号"),
                               r.checkUp ? QString() : r.ruralCoopFlag)) {
        ShowCaptionedBox(QStringLiteral("提示"), r.notWrittenText, IconNone);
        return DayRegistrationOutcome::NotWritten;
    }
    // Here the request is already written, so the caller gets NotOk and nothing is stored.
    if (RunInsuranceExchangeWait(r.checkUp ? QStringLiteral("Timer_TJGH") : QStringLiteral("Timer_GH00")) != QDialog::Accepted)
        return DayRegistrationOutcome::NotOk;
    // The serial is kept in r before the storing step, so it is still there for the message and
    // the caller if storing throws.
    r.serial = s.value(r.checkUp ? QStringLiteral("tjlsh0") : QStringLiteral("ghlsh0"));
    try {
        // The reply's sub-centre and state are compared in there with the stored values the caller
        // put in r.
        r.classData = StoreDayRegistration(r, InsuranceVisitKind, s.value(QStringLiteral("dblb00")),
                                           s.value(QStringLiteral("dblbmc")), s.value(QStringLiteral("fzxmc0")),
                                           s.value(QStringLiteral("gzztmc")));
    } catch (const EDatabaseError& e) {
        // The centre holds the registration: its serial is shown, so the clerk can have it found.
        const QString text =
            QStringLiteral("医保中心已登记本日就诊(登记流水号:%1),但登记结果没有保存,请稍后重试!").arg(r.serial);
        ShowMessageWindow(QStringLiteral("医保登记保存失败"), text + u'\r' + DbErrorShortText(QString(), e.message()),
                          text + QStringLiteral("\r\n") + e.message());
        return DayRegistrationOutcome::NotStored;
    }
    return DayRegistrationOutcome::Registered;
}
