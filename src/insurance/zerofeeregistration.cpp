/*
 * Finds a patient, registers the visit with the insurance scheme at no fee, and writes the result
 * log. RegisterZeroFeePatient drives the work: lock the patient's row, check the day, ask for the
 * clinic, fill the exchange state, write the request, wait for the reply, then stamp and commit.
 * The queries share dm().qryGeneral, so each helper closes it before and after use and copies its
 * values out first. The exchange state is shared too: the reply read during the wait supplies the
 * serial and the values that stampDay stores.
 */
#include "insurance/zerofeeregistration.h"

#include "insurance/exchange.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Both lookups select this list and takePatient reads its columns by name, so a change here has to
// be matched there.
const QString kPatientColumns = QStringLiteral("BRID00, BRXM00, BRBLH0, YBKH00, YBID00, YBLB00, FBBH00");

// Numbers come through text, so an empty or non-numeric column gives 0 instead of an error.
void takePatient(const DbQuery& q, TZeroFeePatient& out) {
    out.id = q.FieldByName(QStringLiteral("BRID00")).AsString().toLongLong();
    out.name = q.FieldByName(QStringLiteral("BRXM00")).AsString().trimmed();
    out.recordNo = q.FieldByName(QStringLiteral("BRBLH0")).AsString().trimmed();
    out.cardNo = q.FieldByName(QStringLiteral("YBKH00")).AsString().trimmed();
    out.insuranceId = q.FieldByName(QStringLiteral("YBID00")).AsString().trimmed();
    out.insuranceClass = q.FieldByName(QStringLiteral("YBLB00")).AsString().trimmed();
    out.feeClass = q.FieldByName(QStringLiteral("FBBH00")).AsString().toLongLong();
}

void tip(const QString& text) { ShowCaptionedBox(QStringLiteral("提示"), text, IconNone); }

// The patient's row, held until the unit ends; false when another desk holds it.
bool holdPatient(qint64 patientId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // With nowait a row locked elsewhere fails at once with SQLSTATE 55P03 instead of hanging the
    // desk until the other registration ends.
    q.SetSql(QStringLiteral("select BRID00 from BM_BRXXB0 where BRID00 = :b for update nowait"));
    q.Bind(QStringLiteral("b"), patientId);
    try {
        q.Open();
    } catch (const EDatabaseError& e) {
        q.Close();
        // The rollback comes first because PostgreSQL refuses further statements in a unit after
        // an error. Only the lock conflict becomes a message; any other error goes on to the
        // caller with the unit already ended.
        RollBackQuietly();
        if (e.sqlState() != QLatin1String("55P03")) throw;
        tip(QStringLiteral("此病人正在其他工作站办理医保挂号,请稍后再试!"));
        return false;
    }
    q.Close();
    return true;
}

// A row counts only if it is dated today by the database, its clinic exists in BM_BMBM00, it has a
// matching fee row, and it carries a real scheme number. A null, blank or "0" YBGHH0 means not yet
// registered with the scheme. stampDay fills this same column.
bool registeredToday(qint64 patientId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "select count(*) from SF_BRXXB0 a join BM_BMBM00 d on d.BMBH00 = a.GHKS00"
        " where a.BRID00 = :b and a.GHRQ00 = to_char(sysdate(), 'YYYYMMDD')"
        " and trim(coalesce(a.YBGHH0, '0')) not in ('', '0')"
        " and exists (select 1 from SF_BRFY00 f where f.BRID00 = a.BRID00 and f.JFLBID::text = a.LBBH00)"));
    q.Bind(QStringLiteral("b"), patientId);
    q.Open();
    const bool found = q.Field(0).AsInteger() > 0;
    q.Close();
    return found;
}

// Gives an empty string when the combination of fee class and insurance class has no row.
QString ruralCoopFlag(const TZeroFeePatient& p) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select SFXNH0 from IC_YBBRLB where FBBH00 = :f and YBLB00 = :l"));
    q.Bind(QStringLiteral("f"), p.feeClass);
    q.Bind(QStringLiteral("l"), p.insuranceClass);
    q.Open();
    const QString flag = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    return flag;
}

// Sets both globals on every call, so a railway patient's choice does not carry over to the next
// patient. It has to run before the request is written.
void chooseExchangeFolder(const QString& insuranceClass) {
    const bool railway = insuranceClass.trimmed().toUpper() == QLatin1String("Z");
    CurrentExchangeDir = railway ? LoginIniSettings.RailwayDir : LoginIniSettings.InsuranceDir;
    RailwayPatientFlag = railway;
}

// The scheme's number on the day's registrations of the patient, committed with the check.
void stampDay(const TZeroFeePatient& p, const QString& serial) {
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("update SF_BRXXB0 set YBGHH0 = :lsh, BXLB00 = :kind, DBLB00 = :dblb, DBLBMC = :dbmc"
                            " where BRID00 = :b and GHRQ00 = to_char(sysdate(), 'YYYYMMDD')"));
    q.Bind(QStringLiteral("lsh"), serial);
    q.Bind(QStringLiteral("kind"), InsuranceVisitKind);
    q.Bind(QStringLiteral("dblb"), s.value(QStringLiteral("dblb00")));
    // These two values come from the reply still held in the exchange state, so nothing may clear
    // it between the wait and this update.
    q.Bind(QStringLiteral("dbmc"), s.value(QStringLiteral("dblbmc")));
    q.Bind(QStringLiteral("b"), p.id);
    q.ExecSQL();
    // Ends the unit begun by holdPatient and releases the patient's row to other desks.
    ExecSql(QStringLiteral("Commit"));
}

QString g_logFolder;

}  // namespace

TZeroFeeLookup FindZeroFeePatient(const QString& typed, TZeroFeePatient& out) {
    if (typed.isEmpty()) return TZeroFeeLookup::Empty;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Two rows are enough to tell a unique match from several. Typed "123" matches "123" and also
    // "123" followed by 27 blanks; if both exist the answer is Ambiguous and `out` stays
    // untouched.
    q.SetSql(QStringLiteral("select %1 from BM_BRXXB0 where BRBLH0 in (:t, :p) limit 2").arg(kPatientColumns));
    q.Bind(QStringLiteral("t"), typed);
    q.Bind(QStringLiteral("p"), PadRight(typed, 30));
    q.Open();
    const int n = q.RecordCount();
    if (n == 1) takePatient(q, out);
    q.Close();
    return n == 0 ? TZeroFeeLookup::None : n == 1 ? TZeroFeeLookup::Found : TZeroFeeLookup::Ambiguous;
}

bool LoadZeroFeePatient(qint64 patientId, TZeroFeePatient& out) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select %1 from BM_BRXXB0 where BRID00 = :b").arg(kPatientColumns));
    q.Bind(QStringLiteral("b"), patientId);
    q.Open();
    const bool found = !q.IsEmpty();
    if (found) takePatient(q, out);
    q.Close();
    return found;
}

TZeroFeeResult RegisterZeroFeePatient(const TZeroFeePatient& patient,
                                      const std::function<bool(QString& clinicName)>& askClinic) {
    TZeroFeeResult r;
    // The unit and the row lock live through both modal waits; every way out but the stamp ends it.
    TfrmDB::ModalFlow flow;
    // Ends the unit, and with it the row lock, for the exits that need no message of their own
    // here.
    const auto giveUp = [&r](TZeroFeeOutcome o) {
        RollBackQuietly();
        r.outcome = o;
        return r;
    };
    // No rollback is needed here, as holdPatient has already done it before returning false.
    if (!holdPatient(patient.id)) {
        r.outcome = TZeroFeeOutcome::Busy;
        return r;
    }
    if (registeredToday(patient.id)) {
        // Rolls back before the message, so the row is not kept locked while the box waits for the
        // user.
        RollBackQuietly();
        tip(QStringLiteral("此病人已挂号不能再挂号！"));
        r.outcome = TZeroFeeOutcome::AlreadyRegistered;
        return r;
    }
    const QString coop = ruralCoopFlag(patient);
    QString clinic;
    // A missing callback counts as a cancelled dialog. Nothing has been sent to the centre at this
    // point, so the rollback undoes everything.
    if (!askClinic || !askClinic(clinic)) return giveUp(TZeroFeeOutcome::Cancelled);

    TInsuranceExchangeState& s = InsuranceExchangeState;
    // Clears what an earlier exchange left behind, so that the request carries only this patient's
    // values.
    s.clear();
    s.RegistrationNo.clear();
    s.setValue(QStringLiteral("ghksmc"), clinic);
    s.setValue(QStringLiteral("ghfy00"), QStringLiteral("0"));
    s.setValue(QStringLiteral("cardno"), patient.cardNo);
    s.setValue(QStringLiteral("id0000"), patient.insuranceId);
    chooseExchangeFolder(patient.insuranceClass);
    if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_挂号"), coop)) {
        tip(QStringLiteral("医保接口文件生成失败,医保操作失败!"));
        return giveUp(TZeroFeeOutcome::RequestFailed);
    }
    if (RunInsuranceExchangeWait(QStringLiteral("Timer_GH00")) != QDialog::Accepted)
        return giveUp(TZeroFeeOutcome::WaitFailed);
    // Copied out before the stamp, so the serial can still be reported if saving it fails.
    r.serial = s.value(QStringLiteral("ghlsh0"));
    try {
        stampDay(patient, r.serial);
    } catch (const EDatabaseError& e) {
        // The rollback undoes only the hospital's side; the centre keeps its registration. The
        // serial therefore goes into both the message and the result, so it can be entered by
        // hand.
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"),
                    QStringLiteral("医保中心已挂号,医保挂号号:") + r.serial +
                        QStringLiteral(",但医院数据库保存医保挂号号失败!请记下该医保挂号号并与系统管理员联系!"),
                    e.message());
        r.outcome = TZeroFeeOutcome::StampFailed;
        return r;
    }
    r.outcome = TZeroFeeOutcome::Registered;
    tip(QStringLiteral("恭喜! 医保病人零挂号费的挂号操作成功!医保挂号号:") + r.serial +
        QStringLiteral("\r\n提示:本次挂号信息在医院数据库中不保存!"));
    return r;
}

QString ZeroFeeLogHeader() {
    return LoginSession.HospitalShortName + QStringLiteral("医保病人费用预结算(") +
           GetServerDateText(QStringLiteral("YYYY-MM-DD")) + u')';
}

QString ZeroFeeLogFolder() {
    if (!g_logFolder.isEmpty()) return g_logFolder;
    // Used only while no other folder is set. Qt may return an empty path here, which
    // WriteZeroFeeLog reports as a folder it cannot create.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void SetZeroFeeLogFolder(const QString& folder) { g_logFolder = folder; }

bool WriteZeroFeeLog(const QString& text, QString& error) {
    const QString folder = ZeroFeeLogFolder();
    const QString path = QDir(folder).filePath(QStringLiteral("预结算情况.txt"));
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        error = QStringLiteral("无法创建目录") + QDir::toNativeSeparators(folder);
        return false;
    }
    QString body = text;
    // Line ends are first reduced to LF and then widened to CR LF, so "a\r\nb\rc" becomes
    // "a\r\nb\r\nc" and no CR is doubled. Replacing on the encoded bytes is possible because LF
    // never occurs inside a GBK double-byte character.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QByteArray bytes = gbk::encode(body).replace('\n', "\r\n");
    // Closes the last line when text is present; an empty log stays an empty file.
    if (!body.isEmpty() && !body.endsWith(u'\n')) bytes += "\r\n";
    // QSaveFile replaces the old log only on commit, so a failed write leaves the previous file as
    // it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("无法写入文件%1：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}
