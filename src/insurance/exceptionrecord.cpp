/*
 * Keeps a charge request on disk from sending until it is closed, so that one left open can be
 * found and settled later. Opening writes the record file and closing removes it; a record still
 * present is what the pending check reports and what resolving turns into a BM_YBYCJL row. The
 * file is the only link between these steps, so its keys must match in writer and reader. An
 * optional daily log gets an entry at opening and another at closing.
 */
#include "insurance/exceptionrecord.h"

#include "insurance/exchange.h"
#include "insurance/exchangefiles.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace insurance_files;

namespace {

const QString kRecord = QStringLiteral("request_ycjl.ini");
const QString kRequestCopy = QStringLiteral("request_ycjl.txt");

// A parameter that is not set counts as "N"; only a capital "Y", blanks aside, turns the log on.
bool dailyLogOn() { return GetCS(QStringLiteral("SF_SFCLYBJKDFS_BC"), QStringLiteral("N")).trimmed() == u"Y"; }

QString dailyLogPath(const QString& serverDate) {
    return QDir(insuranceFolder()).filePath(serverDate + QStringLiteral(".txt"));
}

// Append mode creates a missing file, so the existence test is what keeps a closing entry from
// starting a day's log by itself.
void appendLog(const QString& path, const QStringList& lines, bool create) {
    if (!create && !QFile::exists(path)) return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;  // the log never stops a charge
    QByteArray bytes;
    for (const QString& l : lines) bytes += gbk::encode(l) + "\r\n";
    f.write(bytes);
}

// The record's values by key (lower case); sections are not needed to tell them apart.
QHash<QString, QString> readRecord(const QString& path) {
    QHash<QString, QString> values;
    QByteArray bytes;
    if (!readBytes(path, bytes)) return values;
    QString text;
    isGbkText(bytes, text);
    for (const QString& line : splitLines(text)) {
        const int eq = line.indexOf(u'=');
        // Section lines such as "[BRXX]" have no "=" and drop out here. The split is at the first
        // "=", so "brxm00=A=B" yields "A=B"; a repeated key keeps its last value.
        if (eq > 0) values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Swallows a database error so that the caller still reaches its own return after a failure.
void quietRollback() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

}  // namespace

// Inserts without committing: the caller has to commit or roll back, and database errors pass
// through to it. The number is drawn first because the caller needs it back to name the archived
// files. Runs on the shared general query, closing whatever was open there.
QString InsertInsuranceExceptionRow(const TInsuranceExceptionRow& r) {
    const QString id = GetSequenceText(8, QStringLiteral("SQ_BM_YBYCJL_JLID00"));
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "insert into BM_YBYCJL (JLID00, BRID00, BRXM00, YBKH00, CFXMS0, HJJE00, CZLB00, FSCZY0, FSRQ00, FSSJ00, CLCZY0)"
        " values (:id, :brid, :xm, :ybkh, :cfxms, :je, :lb, :fsczy, :rq, :sj, :clczy)"));
    q.Bind("id", id);
    q.Bind("brid", r.patientId);
    q.Bind("xm", r.name);
    q.Bind("ybkh", r.card);
    q.Bind("cfxms", r.rowCount);
    q.Bind("je", r.amount.toDbText());
    q.Bind("lb", r.kind);
    q.Bind("fsczy", r.sentBy);
    q.Bind("rq", r.date);
    q.Bind("sj", r.time);
    q.Bind("clczy", r.handledBy);
    q.ExecSQL();
    return id;
}

int OpenInsuranceExceptionRecord(double patientId, const QString& name, const QString& cardNo, int operatorId,
                                 const QString& kind, Money amount, int rowCount) {
    // Read before anything is written, so a database error here leaves no record behind. The date
    // is the server's, the time comes from the application clock.
    const QString date = GetServerDateText(QStringLiteral("YYYYMMDD"));
    const QString time = AppClock::now().toString(QStringLiteral("HH:mm:ss"));
    QDir().mkpath(insuranceFolder());
    // The cast to an integer matters: printed as a double, 12345678 would become "1.23457e+07",
    // which toLongLong reads back as 0 when the record is resolved.
    writeLines(insuranceFolder(), kRecord,
               {QStringLiteral("[BRXX]"), QStringLiteral("brid00=") + QString::number(static_cast<qint64>(patientId)),
                QStringLiteral("brxm00=") + name, QStringLiteral("ybkh00=") + cardNo, QStringLiteral("czlb00=") + kind,
                QStringLiteral("[CFXX]"), QStringLiteral("cfxms0=") + QString::number(rowCount),
                QStringLiteral("hjje00=") + amount.toString(2), QStringLiteral("fsczy0=") + QString::number(operatorId),
                QStringLiteral("fssj00=") + time, QStringLiteral("fsrq00=") + date});
    if (dailyLogOn())
        appendLog(dailyLogPath(date),
                  {QStringLiteral("BRXM00=") + name, QStringLiteral("BRID00=") + QString::number(static_cast<qint64>(patientId)),
                   QStringLiteral("YBKH00=") + cardNo, QStringLiteral("HJJE00=") + amount.toString(2),
                   QStringLiteral("TIME00=") + date + time, QStringLiteral("request=True")},
                  true);
    return 1;
}

bool InsuranceExceptionRecordPending() { return !existingNoCase(insuranceFolder(), kRecord).isEmpty(); }

// True when nothing is pending or the record has been stored. After a "no" or a database error it
// returns false and leaves the files in place, so the next call asks again.
bool ResolvePendingInsuranceException(int operatorId) {
    const QString path = existingNoCase(insuranceFolder(), kRecord);
    if (path.isEmpty()) return true;
    const QHash<QString, QString> v = readRecord(path);
    if (!AskYesNo(QStringLiteral("病人“") + v.value("brxm00") + QStringLiteral("”(医保卡号:") + v.value("ybkh00") +
                      QStringLiteral(")在") + v.value("fsrq00") + QStringLiteral(" ") + v.value("fssj00") +
                      QStringLiteral("发给医保\n总金额为“") + v.value("hjje00") +
                      QStringLiteral("”的收费记录,而本院未收取该费用,请确认医保端已退该费用！要继续吗？"),
                  QStringLiteral("提示"))) {
        quietRollback();
        return false;
    }
    QString id;
    try {
        // The values follow the field order of TInsuranceExceptionRow. The sender comes from the
        // file, while operatorId is whoever answers now. A missing or non-numeric count or id
        // becomes 0.
        id = InsertInsuranceExceptionRow({v.value("brid00").toLongLong(), v.value("brxm00"), v.value("ybkh00"),
                                          v.value("cfxms0").toInt(), Money::parse(v.value("hjje00")), v.value("czlb00"),
                                          v.value("fsczy0").toInt(), v.value("fsrq00"), v.value("fssj00"), operatorId});
        // Committed before the files are renamed, and inside the try: if the insert or the commit
        // fails, the record keeps its name and stays pending.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        ShowCaptionedBox(QStringLiteral("错误提示"), QStringLiteral("保存到表bm_ybycjl失败,请联系管理员"), IconError);
        quietRollback();
        return false;
    }
    QDir dir(insuranceFolder());
    const QString target = QStringLiteral("request_ycjl") + id;
    // QDir::rename fails when the target exists, so an older file of that name goes first. Id 57
    // gives request_ycjl57.ini, a name the pending check no longer matches.
    dir.remove(target + QStringLiteral(".ini"));
    dir.rename(QFileInfo(path).fileName(), target + QStringLiteral(".ini"));
    const QString copy = existingNoCase(insuranceFolder(), kRequestCopy);
    if (!copy.isEmpty()) {
        dir.remove(target + QStringLiteral(".txt"));
        dir.rename(QFileInfo(copy).fileName(), target + QStringLiteral(".txt"));
    }
    return true;
}

// Needs InsuranceExchangeState still filled with this charge's values, since the logged name, card
// and amount come from there and not from the record file.
void CloseInsuranceExceptionRecord() {
    if (dailyLogOn()) {
        const TInsuranceExchangeState& s = InsuranceExchangeState;
        // Four shares added and bjjjzf taken off: 60, 20, 25 and 5 less 10 log 100.00.
        const Money amount = s.amount(QStringLiteral("jjzfe0")) + s.amount(QStringLiteral("zhzfe0")) +
                             s.amount(QStringLiteral("grzfe0")) + s.amount(QStringLiteral("dbgrzf")) -
                             s.amount(QStringLiteral("bjjjzf"));
        QString date;
        try {
            date = GetServerDateText(QStringLiteral("YYYYMMDD"));
        } catch (const EDatabaseError&) {
            // Falls back to the local date, so a database error cannot keep the record from being
            // removed below. Qt wants the year and day letters in lower case, unlike the server's
            // format.
            date = AppClock::now().toString(QStringLiteral("yyyyMMdd"));
        }
        appendLog(dailyLogPath(date),
                  {QStringLiteral("BRXM00=") + s.value(QStringLiteral("xming0")),
                   QStringLiteral("YBKH00=") + s.value(QStringLiteral("cardno")),
                   QStringLiteral("HJJE00=") + amount.toString(2),
                   QStringLiteral("TIME01=") + date + AppClock::now().toString(QStringLiteral("HH:mm:ss")),
                   QStringLiteral("reply=True")},
                  false);
    }
    // Done whether or not the log is on; a record left here would make a finished charge look
    // pending.
    removeNoCase(insuranceFolder(), kRecord);
    removeNoCase(insuranceFolder(), kRequestCopy);
}
