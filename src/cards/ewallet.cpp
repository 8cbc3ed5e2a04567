/*
 * Charges a patient's e-wallet card and keeps a trace from which the money can be found again if
 * the booking fails. Two paths share PurchaseFromWallet and end in InsertEWalletRow on the
 * caller's open transaction: PayFromEWallet guards the charge with the Dzqbrz.ini journal,
 * DebitWalletForDeposit with a record in SF_DZQBDJ and the day file. In both, the trace is written
 * before the card is asked to pay and updated once it has answered. It has to outlive the caller's
 * commit; only then may DeleteEWalletLog or CloseEWalletDebit settle it.
 */
#include "cards/ewallet.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <unistd.h>
#include <stdexcept>

namespace {

// The order the journal's keys are written in.
QList<QPair<QString, QString>> journalLines(const EWalletPayment& p) {
    // ReadEWalletLog looks the values up by these same keys, so a key changed here must change
    // there too. idType and bankCardNo are not journalled and come back empty.
    QList<QPair<QString, QString>> l = {
        {"BRID00", p.patientId},    {"BRXM00", p.name},          {"XB0000", p.sex},
        {"CSRQ00", p.birthDate},    {"ICKH00", p.cardNo},        {"DZQBZH", p.walletAccount},
        {"ZJHM00", p.idNumber},     {"SBKH00", p.socialCardNo},  {"JYJE00", QString::number(p.amountFen)},
        {"JYHYE0", QString::number(p.balanceAfter)},             {"ZDJYRQ", p.date},
        {"ZDJYSJ", p.time},         {"JYSCXX", p.tradeText},     {"JYJSQ0", p.counter},
        {"JYFJY0", p.tradeRecord},  {"CZY000", p.operatorNo},    {"CZYXM0", p.operatorName},
        {"DJH000", p.documentNo},   {"ZDJBH0", p.terminalNo},
    };
    // An unread balance (-1) is left out instead of written; the reader then keeps its own default
    // of -1, and the recovery knows there is nothing to compare the card with.
    if (p.balanceBefore >= 0) l.append(qMakePair(QStringLiteral("CZQYE0"), QString::number(p.balanceBefore)));
    if (p.outcomeUnknown) l.append(qMakePair(QStringLiteral("JYZT00"), QStringLiteral("1")));
    return l;
}

// Written whole and on the disk before the program goes on (the journal is what is left when
// everything else is lost): a file beside it, synced, then put in its place at once.
void writeWholeFile(const QString& path, const QByteArray& bytes) {
    // The part file lies in the same folder as its target, because rename replaces a file in one
    // step only within one file system.
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    // The order matters: flush hands Qt's buffer to the system, and fsync can force to disk only
    // what the system already has. A short write or a failed step stops the chain.
    const bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // On failure the file already at the path stays as it was and only the part file goes. Nothing
    // is reported, so callers cannot tell that the write failed.
    if (!written || ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
}

}  // namespace

void ShowWalletCardError(int code) {
    QString text;
    try {
        text = ickdll::ICK_ErrorString(code, QStringLiteral("11"), QStringLiteral("22"));
    } catch (const EIckLibraryError&) {
        // No library to ask: the code alone.
    }
    ShowCaptionedBox(QStringLiteral("提示"), QString::number(code) + QStringLiteral(":") + text, IconError);
}

namespace {

void walletErrorBox(int code) { ShowWalletCardError(code); }

// Swallows the database error so that the caller can still show the failure that made it roll
// back.
void walletRollback() {
    try {
        ExecSql(QStringLiteral("Rollback"));
    } catch (const EDatabaseError&) {
        // The session is gone: the server has dropped its work already.
    }
}

}  // namespace

QString EWalletYuanText(Money amount) {
    // "73.00" loses both zeros and then the dot, giving "73"; "20.50" gives "20.5". The loop ends
    // once the dot is gone, so "100.00" becomes "100" and keeps the zeros of its whole part.
    QString t = amount.toString(2);
    while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.'))) t.chop(1);
    return t;
}

// Runs on the shared query inside the caller's open transaction and commits nothing; a database
// error propagates. CZBZ00 is written as '0', and together with card, counter and terminal it is
// what the recovery searches for to see that a debit is already booked.
void InsertEWalletRow(const EWalletPayment& p, const QString& accountCategory) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "insert into SF_DZQBLS (BRID00, ICKH00, DZQBZH, XM0000, XB0000, CSRQ00, ZJLX00, ZJHM00, YHKH00, SBKH00,"
        " FLAG00, CZBZ00, CZQYE0, JYHYE0, JYJE00, ZDJYRQ, ZDJYSJ, JYSCXX, JYJSQ0, JYFJY0, JYMXJL, CWXX00, CZY000,"
        " CZYXM0, JFLBMC, ZFFSMC, DJH000, ZDJBH0) values (:brid, :ickh, :zh, :xm, :xb, :csrq, '', :zjhm, '', :sbkh,"
        " '0', '0', 0, :hye, :je, :rq, :sj, :scxx, :jsq, :fjy, '', '', :czy, :czyxm, :jflb, '电子钱包', :djh,"
        " :zdjbh)"));
    // The numeric texts are converted without a check: an empty or non-numeric one is bound as 0,
    // so callers must fill patientId, documentNo and operatorNo beforehand.
    q.Bind("brid", p.patientId.toLongLong());
    q.Bind("ickh", p.cardNo);
    q.Bind("zh", p.walletAccount);
    q.Bind("xm", p.name);
    q.Bind("xb", p.sex);
    q.Bind("csrq", p.birthDate);
    q.Bind("zjhm", p.idNumber);
    q.Bind("sbkh", p.socialCardNo);
    q.Bind("hye", p.balanceAfter);
    q.Bind("je", p.amountFen);
    q.Bind("rq", p.date);
    q.Bind("sj", p.time);
    q.Bind("scxx", p.tradeText);
    q.Bind("jsq", p.counter);
    q.Bind("fjy", p.tradeRecord);
    q.Bind("czy", p.operatorNo.toInt());
    q.Bind("czyxm", p.operatorName);
    q.Bind("djh", p.documentNo.toLongLong());
    q.Bind("zdjbh", p.terminalNo);
    q.Bind("jflb", accountCategory);
    q.ExecSQL();
}

QString EWalletJournalName() { return QStringLiteral("Dzqbrz.ini"); }
// Deleting and recovering look only here, so a journal meant to be found again must be written
// with LoginIniSettings.EWalletLogDir as its folder.
QString EWalletJournalPath() { return QDir(LoginIniSettings.EWalletLogDir).filePath(EWalletJournalName()); }

qint64 EWalletFen(Money amount) {
    // The remainder is tested before the division, which would otherwise silently drop the part
    // below one fen and charge a different amount from the one booked.
    if (amount.units() % Money::kUnitsPerFen != 0)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value")
                                        .arg(QString::number(amount.units() / 100.0, 'g', 15))
                                        .toStdString());
    return amount.units() / Money::kUnitsPerFen;
}

int GetWalletCardInfo(const QString& hospitalId, int infoKind, QString& text, int& value) {
    return ickdll::SBK_YKT_ICGETINFO(hospitalId, infoKind, text, value);
}

int PayByWalletCard(const QString& hospitalId, int amountFen, const QString& timeStamp, IckPurchaseResult& out) {
    return ickdll::SBK_YKT_ICPURCHASE(hospitalId, amountFen, timeStamp, out);
}

// Replaces the previous journal: the folder holds one at a time, so an unresolved payment has to
// be recovered before the next one is written.
void WriteEWalletLog(const QString& folder, const EWalletPayment& p) {
    QDir dir(folder);
    dir.mkpath(QStringLiteral("DZQB_LOG"));
    QString text = QStringLiteral("[DZQB]\r\n");
    for (const auto& [key, value] : journalLines(p)) text += key + QStringLiteral("=") + value + QStringLiteral("\r\n");
    const QByteArray bytes = gbk::encode(text);
    writeWholeFile(dir.filePath(EWalletJournalName()), bytes);
    // The journal written ahead of the card is only a marker for recovery; the archive keeps one
    // copy per payment, made once the card has answered.
    if (p.outcomeUnknown) return;
    const QDateTime now = AppClock::now();
    // The time uses full-width colons since Windows does not allow ":" in a file name. The name is
    // exact to the second, so a second copy for the same patient within that second replaces the
    // first.
    const QString copy = now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(" ") +
                         now.toString(QStringLiteral("HH：mm：ss")) + QStringLiteral(" ") + p.name + QStringLiteral("(") +
                         p.patientId + QStringLiteral(")") + EWalletJournalName();
    writeWholeFile(dir.filePath(QStringLiteral("DZQB_LOG/") + copy), bytes);
}

// The argument is left alone when the file or section is missing; otherwise it is reset and filled
// even if the answer is false, so its values count only after true.
bool ReadEWalletLog(const QString& path, EWalletPayment& p) {
    const IniFile ini(path);
    if (!ini.exists() || !ini.SectionExists(QStringLiteral("DZQB"))) return false;
    auto v = [&ini](const char* key) { return ini.ReadString(QStringLiteral("DZQB"), QString::fromLatin1(key), QString()).trimmed(); };
    p = EWalletPayment{};
    p.patientId = v("BRID00");
    p.name = v("BRXM00");
    p.sex = v("XB0000");
    p.birthDate = v("CSRQ00");
    p.cardNo = v("ICKH00");
    p.walletAccount = v("DZQBZH");
    p.idNumber = v("ZJHM00");
    p.socialCardNo = v("SBKH00");
    // The amount must parse, so its flag starts false and an empty text fails. The balance flag
    // starts true because a missing balance is accepted and stays 0; one that is present but
    // unreadable still rejects the journal.
    bool okAmount = false, okBalance = true;
    p.amountFen = v("JYJE00").toLongLong(&okAmount);
    if (!v("JYHYE0").isEmpty()) p.balanceAfter = v("JYHYE0").toLongLong(&okBalance);
    p.date = v("ZDJYRQ");
    p.time = v("ZDJYSJ");
    p.tradeText = v("JYSCXX");
    p.counter = v("JYJSQ0");
    p.tradeRecord = v("JYFJY0");
    p.operatorNo = v("CZY000");
    p.operatorName = v("CZYXM0");
    p.documentNo = v("DJH000");
    p.terminalNo = v("ZDJBH0");
    bool okBefore = true;
    if (!v("CZQYE0").isEmpty()) p.balanceBefore = v("CZQYE0").toLongLong(&okBefore);
    // A missing key means the outcome is known, that is, the card did pay.
    p.outcomeUnknown = v("JYZT00") == QStringLiteral("1");
    bool okPatient = false;
    p.patientId.toLongLong(&okPatient);
    // A journal that names no patient or no amount cannot be credited to anyone.
    return okPatient && okAmount && okBalance && okBefore && p.amountFen > 0;
}

// Removes only the current journal; the dated copies in DZQB_LOG stay. A file that is not there is
// no error.
bool DeleteEWalletLog() {
    QFile::remove(EWalletJournalPath());
    return true;
}

QString WriteWalletDayFile(const QString& folder, const QString& operation, const QString& result,
                           const EWalletPayment& p, const QString& accountCategory) {
    const bool payment = operation == QStringLiteral("0");
    const QString bar = QStringLiteral("|");
    // The order of the fields is the format of the record's first line. Empty values keep their
    // place between the bars, so later fields do not shift.
    const QStringList holder = {p.patientId, p.cardNo,   p.walletAccount, p.name,      p.sex, p.birthDate,
                                p.idType,    p.idNumber, p.bankCardNo,    p.socialCardNo};
    // Six entries make the six lines, the empty one included. A balanceBefore of -1 (not read) is
    // shown as 0.
    const QStringList lines = {
        QStringLiteral("[") + (payment ? QStringLiteral("缴款操作") : QStringLiteral("退款操作")) + QStringLiteral("]") +
            holder.join(bar),
        (result == QStringLiteral("0") ? QStringLiteral("提交成功：0") : QStringLiteral("提交失败：1")) + bar + operation +
            QStringLiteral("|交易前：") + QString::number(qMax<qint64>(p.balanceBefore, 0)) + QStringLiteral("|交易后：") +
            QString::number(p.balanceAfter) + QStringLiteral("|交易金额：") + QString::number(p.amountFen) + bar + p.date +
            bar + p.time + bar + p.tradeText + bar + p.counter,
        p.tradeRecord,
        QString(),
        QStringLiteral("ErrorInfo:|") + p.operatorNo + bar + p.operatorName + bar + accountCategory +
            QStringLiteral("|电子钱包|") + p.documentNo + bar + p.terminalNo,
        QString(79, u'-'),
    };
    // The closing line break lets the next appended record start on a line of its own.
    const QByteArray record = gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    // The file names take their day from AppClock, while the record carries p.date, so the two can
    // differ around midnight.
    const QString today = AppClock::now().toString(QStringLiteral("yyyyMMdd"));
    QFile day(dir.filePath(QStringLiteral("DZQB") + today + QStringLiteral(".txt")));
    // A day file that cannot be opened is skipped without a message, and the payment goes on.
    if (day.open(QIODevice::Append)) {
        day.write(record);
        day.flush();
        day.close();
    }
    if (!payment) return {};
    // Named by day and document, for example DZQBRC_20240105_123_0.txt, so a second payment record
    // for the same document on that day replaces the first.
    const QString pending =
        dir.filePath(QStringLiteral("DZQBRC_") + today + QStringLiteral("_") + p.documentNo + QStringLiteral("_0.txt"));
    writeWholeFile(pending, record);
    return pending;
}

bool GetEWalletBalance(Money& balance) {
    QString text;
    int fen = 0;
    if (GetWalletCardInfo(LoginSession.HospitalId, 2, text, fen) == 0) {
        balance = Money::fromFen(fen);
        return true;
    }
    // Clears whatever the caller had in it, so an old balance is not taken for the card's answer.
    balance = Money();
    return false;
}

bool PayFromEWallet(const QString& mode, double patientId, double documentNo, Money amount, EWalletUnit unit) {
    if (mode != QStringLiteral("0")) return true;
    // Converted first, so an amount that cannot be paid throws before the database, the journal or
    // the card is involved.
    const qint64 fen = EWalletFen(amount);
    auto undo = [unit] {
        if (unit == EWalletUnit::Own) walletRollback();
    };
    // One server time serves the card call, the journal and the row, so they can be matched later.
    // "20240105093015" is split into date "20240105" and time "093015".
    const QString stamp = GetServerDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));

    EWalletPayment p;
    p.patientId = QString::number(static_cast<qint64>(patientId));
    p.documentNo = QString::number(static_cast<qint64>(documentNo));
    p.amountFen = fen;
    p.date = stamp.left(8);
    p.time = stamp.mid(8);
    p.operatorNo = QString::number(LoginSession.OperatorId);
    p.operatorName = LoginSession.OperatorName;
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The limit keeps the inner select to one value; a patient with several active cards would
        // otherwise make the statement fail.
        q.SetSql(QStringLiteral(
            "select a.BRXM00, a.BRCSRQ, a.BRXB00, (select ICKH00 from IC_YHXX00 where BRID00 = a.BRID00 and ZT0000 = '1'"
            " limit 1) ICKH00 from BM_BRXXB0 a where BRID00 = :lvBRID00"));
        q.Bind(QStringLiteral("lvBRID00"), static_cast<qint64>(patientId));
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            ShowWarningBox(QStringLiteral("该病人ID=") + p.patientId + QStringLiteral("不存在！"));
            return false;
        }
        p.name = q.FieldByName(QStringLiteral("BRXM00")).AsString().trimmed();
        p.birthDate = q.FieldByName(QStringLiteral("BRCSRQ")).AsString().trimmed();
        p.sex = q.FieldByName(QStringLiteral("BRXB00")).AsString().trimmed();
        p.cardNo = q.FieldByName(QStringLiteral("ICKH00")).AsString().trimmed();
        q.Close();
    }

    // What the card holds before it pays, and a journal written before it is asked to: a payment
    // whose answer never arrives (card pulled, program ended) is found and checked again.
    // A library without the balance query (-1) still pays; its journal then cannot be checked
    // against the card and the recovery asks the operator.
    QString info;
    int before = 0;
    const int infoRc = GetWalletCardInfo(LoginSession.HospitalId, 2, info, before);
    // Any other code means the card could not be read, so the payment stops before a journal is
    // written or money is asked for.
    if (infoRc != 0 && infoRc != -1) {
        undo();
        walletErrorBox(infoRc);
        return false;
    }
    p.balanceBefore = infoRc == 0 ? before : -1;
    p.outcomeUnknown = true;
    WriteEWalletLog(LoginIniSettings.EWalletLogDir, p);

    int rc = 0;
    bool untouched = false;
    try {
        rc = PurchaseFromWallet(p, stamp, untouched);
    } catch (...) {
        DeleteEWalletLog();  // the library never ran
        throw;
    }
    if (rc != 0) {
        // With the money proven untouched there is nothing to recover. Otherwise the marked
        // journal stays, and the recovery compares the card's balance with balanceBefore.
        if (untouched) DeleteEWalletLog();
        undo();
        walletErrorBox(rc);
        if (!untouched)
            ShowWarningBox(QStringLiteral("电子钱包扣款结果未能确认，请保留社保卡，下次收费前将核对该笔扣款！"));
        return false;
    }

    // Rewritten without the mark before the database is tried: from here on the money is gone from
    // the card, and the journal must say so even if the insert fails. This second write also makes
    // the dated copy.
    p.outcomeUnknown = false;
    WriteEWalletLog(LoginIniSettings.EWalletLogDir, p);
    ShowCaptionedBox(QStringLiteral("提示"),
                     p.name + QStringLiteral(" 电子钱包支付:") + EWalletYuanText(amount) + QStringLiteral(" 钱包余额:") +
                         EWalletYuanText(Money::fromFen(p.balanceAfter)),
                     IconError);
    try {
        InsertEWalletRow(p);
    } catch (const EDatabaseError& e) {
        // The journal is kept on purpose: the card has paid but the booking is undone, and the
        // recovery credits the amount from it.
        undo();
        ShowDetailMessage(QString(), QStringLiteral("记录写入表SF_DZQBLS失败！") + e.message(), e.message());
        return false;
    }
    return true;
}

// Claims the document by inserting its record; the conflict clause lets just one of two
// simultaneous attempts get New. It runs in its own short transaction, so the claim survives a
// rollback of the caller's unit.
EWalletPendingState BeginEWalletDebit(EWalletPayment& p, QString& journalFile) {
    EWalletPendingState state = EWalletPendingState::New;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral(
            "insert into SF_DZQBDJ (DJH000, BRID00, ICKH00, JYJE00, ZT0000, ZDJYRQ, ZDJYSJ, CZY000)"
            " values (:djh, :brid, :ickh, :je, '0', :rq, :sj, :czy) on conflict (DJH000) do nothing"));
        q.Bind("djh", p.documentNo.toLongLong());
        q.Bind("brid", p.patientId.toLongLong());
        q.Bind("ickh", p.cardNo);
        q.Bind("je", p.amountFen);
        q.Bind("rq", p.date);
        q.Bind("sj", p.time);
        q.Bind("czy", p.operatorNo.toInt());
        q.ExecSQL();
        // The row was inserted, so the state stays New. Zero rows means that the document had a
        // record already, which is read and locked below.
        if (q.RowsAffected() == 1) return;
        q.Close();
        q.SetSql(QStringLiteral(
            "select BRID00, ICKH00, JYJE00, ZT0000, DZQBZH, ZJHM00, SBKH00, JYHYE0, JYJSQ0, JYSCXX, JYFJY0, ZDJYRQ,"
            " ZDJYSJ, WJM000 from SF_DZQBDJ where DJH000 = :djh for update"));
        q.Bind("djh", p.documentNo.toLongLong());
        q.Open();
        auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)).AsString().trimmed(); };
        const bool same = f("BRID00").toLongLong() == p.patientId.toLongLong() && f("ICKH00") == p.cardNo &&
                          f("JYJE00").toLongLong() == p.amountFen;
        const QString zt = f("ZT0000");
        // Tested before the comparison, so an unanswered record is Unknown even when the amount
        // differs. Past this point only state '1' with the same patient, card and amount is
        // Debited: a record of 5000 fen asked again for 7300 is a Mismatch, and so is a closed one
        // ('2').
        if (zt == QStringLiteral("0"))
            state = EWalletPendingState::Unknown;
        else if (!same || zt != QStringLiteral("1"))
            state = EWalletPendingState::Mismatch;
        else {
            state = EWalletPendingState::Debited;
            p.walletAccount = f("DZQBZH");
            p.idNumber = f("ZJHM00");
            p.socialCardNo = f("SBKH00");
            p.balanceAfter = f("JYHYE0").toLongLong();
            p.counter = f("JYJSQ0");
            p.tradeText = f("JYSCXX");
            p.tradeRecord = f("JYFJY0");
            p.date = f("ZDJYRQ");
            p.time = f("ZDJYSJ");
            journalFile = f("WJM000");
        }
        q.Close();
    });
    return state;
}

// The terminal number has no column here; the recovery cuts it out of JYFJY0 again, so tradeRecord
// must be stored whole.
void RecordEWalletDebit(const EWalletPayment& p, const QString& journalFile) {
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral(
            "update SF_DZQBDJ set ZT0000 = '1', DZQBZH = :zh, ZJHM00 = :zjhm, SBKH00 = :sbkh, JYHYE0 = :hye,"
            " JYJSQ0 = :jsq, JYSCXX = :scxx, JYFJY0 = :fjy, WJM000 = :wjm where DJH000 = :djh"));
        q.Bind("zh", p.walletAccount);
        q.Bind("zjhm", p.idNumber);
        q.Bind("sbkh", p.socialCardNo);
        q.Bind("hye", p.balanceAfter);
        q.Bind("jsq", p.counter);
        q.Bind("scxx", p.tradeText);
        q.Bind("fjy", p.tradeRecord);
        q.Bind("wjm", journalFile);
        q.Bind("djh", p.documentNo.toLongLong());
        q.ExecSQL();
    });
}

void DropEWalletDebit(const QString& documentNo) {
    dm().RunShortTransaction([&](DbQuery& q) {
        // The state condition protects a debit the card has confirmed: only an unanswered record
        // can be dropped. After that the document can be claimed as New again.
        q.SetSql(QStringLiteral("delete from SF_DZQBDJ where DJH000 = :djh and ZT0000 = '0'"));
        q.Bind("djh", documentNo.toLongLong());
        q.ExecSQL();
    });
}

void CloseEWalletDebit(const QString& documentNo) {
    dm().RunShortTransaction([&](DbQuery& q) {
        // The recovery lists state '1' only, so this takes the debit off its list. The row remains
        // and keeps the document from being debited a second time.
        q.SetSql(QStringLiteral("update SF_DZQBDJ set ZT0000 = '2' where DJH000 = :djh"));
        q.Bind("djh", documentNo.toLongLong());
        q.ExecSQL();
    });
}

int PurchaseFromWallet(EWalletPayment& p, const QString& timeStamp, bool& untouched) {
    IckPurchaseResult out;
    const int rc = PayByWalletCard(LoginSession.HospitalId, static_cast<int>(p.amountFen), timeStamp, out);
    untouched = false;
    if (rc != 0) {
        QString info;
        int now = 0;
        // With 10000 fen before, a balance still at 10000 proves that nothing was taken; 2700, or
        // a balance that cannot be read, leaves the outcome open. Without a first balance there is
        // nothing to compare, and -1 means that no library was there to charge the card.
        untouched = rc == -1 || (p.balanceBefore >= 0 && GetWalletCardInfo(LoginSession.HospitalId, 2, info, now) == 0 &&
                                 now == p.balanceBefore);
        return rc;
    }
    p.walletAccount = out.WalletAccount;
    p.idNumber = out.IdNumber;
    p.socialCardNo = out.SocialCardNo;
    p.balanceAfter = out.BalanceAfter;
    p.tradeText = out.TradeText;
    p.counter = QString::number(out.Counter);
    p.tradeRecord = out.TradeRecord;
    // Takes characters 31 to 42 of the trade record, empty if it is shorter. The recovery makes
    // the same cut and matches it against ZDJBH0, so both places must change together.
    p.terminalNo = out.TradeRecord.mid(30, 12).trimmed();
    return 0;
}

bool DebitWalletForDeposit(EWalletPayment& p, const QString& accountCategory, QString& pendingFile) {
    QString info;
    int before = 0;
    // Unlike in PayFromEWallet, no error code stops the payment here; a balance that cannot be
    // read only means that a later refusal cannot be proven harmless.
    p.balanceBefore = GetWalletCardInfo(LoginSession.HospitalId, 2, info, before) == 0 ? before : -1;
    QString journal;
    // Every state but New refuses, Debited too: an earlier debit is left to the recovery, not
    // booked from here.
    if (BeginEWalletDebit(p, journal) != EWalletPendingState::New) {
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("电子钱包扣费不成功!操作失败"),
                          QStringLiteral("该票据已有一笔电子钱包扣款记录：") + p.documentNo);
        return false;
    }
    bool untouched = false;
    const int rc = PurchaseFromWallet(p, p.date + p.time, untouched);
    if (rc != 0) {
        // An untouched card frees the document for another try. Otherwise the record stays in
        // state '0' and blocks a second charge.
        if (untouched) DropEWalletDebit(p.documentNo);
        ShowWalletCardError(rc);
        return false;
    }
    p.balanceBefore = 0;  // read only to tell an untouched card; the log and the row say 0
    // The day file comes first because its pending path is stored with the debit, which lets the
    // recovery delete that file later.
    pendingFile = WriteWalletDayFile(EWalletDir, QStringLiteral("0"), QStringLiteral("0"), p, accountCategory);
    // Confirmed on its own connection before the row is inserted: if the insert throws or the
    // caller rolls back, the record in state '1' still shows that the card paid.
    RecordEWalletDebit(p, pendingFile);
    InsertEWalletRow(p, accountCategory);
    return true;
}
