#include "cards/citizencard.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "platform/smkdll/smkdll.h"

namespace {

void setSubmissionMark(const QString& cardNo, const QString& mark) {
    SetCitizenSubmissionMark(cardNo, mark);
    ExecSql(QStringLiteral("Commit"));
}

}  // namespace

void SetCitizenSubmissionMark(const QString& cardNo, const QString& mark) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("update IC_YHXX00 set SCBZ00 = :mark where ICKH00 = :ickh"));
    q.Bind(QStringLiteral("mark"), mark);
    q.Bind(QStringLiteral("ickh"), cardNo);
    q.ExecSQL();
}

namespace {

// The mark a card keeps while its record waits to be accepted by the service.
QString pendingMark(int mode) { return mode == 0 ? QStringLiteral("0") : QStringLiteral("3"); }

// The service's answer recorded. The session may have been ended while the service answered
// (the unit and its lock went with it): the mark is then written again on a new session.
void recordAnswer(const QString& cardNo, const QString& mark) {
    try {
        setSubmissionMark(cardNo, mark);
    } catch (const EDatabaseError& e) {
        if (!IsConnectionLoss(e)) throw;
        RollBackQuietly();
        setSubmissionMark(cardNo, mark);
    }
}

// Ends the unit of a resubmission that sends nothing (it holds the card's lock).
bool nothingSent(bool resubmit) {
    if (resubmit) ExecSql(QStringLiteral("Commit"));
    return true;
}

bool submitCitizenRecord(const QString& cardNo, int mode, bool resubmit) {
    if (mode != 0 && mode != 1) return true;
    try {
        DbQuery& q = dm().qryGeneral;
        if (resubmit) {
            q.Close();
            q.SetSql(QStringLiteral("select SCBZ00 from IC_YHXX00 where ICKH00 = :ickh for update"));
            q.Bind(QStringLiteral("ickh"), cardNo);
            q.Open();
            const bool stillPending = !q.IsEmpty() && q.Field(0).AsString().trimmed() == pendingMark(mode);
            q.Close();
            if (!stillPending) return nothingSent(true);
        }
        q.Close();
        q.SetSql(QStringLiteral("select ICKH00, BRID00 from VW_IC_SMBTDJ where ICKH00 = :ickh"));
        q.Bind(QStringLiteral("ickh"), cardNo);
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return nothingSent(resubmit);
        }
        const QString card = q.FieldByName(QStringLiteral("ICKH00")).AsString();
        const QVariant patient = q.FieldByName(QStringLiteral("BRID00")).Value();
        q.Close();
        q.SetSql(QStringLiteral("select * from VW_IC_SMBTDJ where BRID00 = :brid"));
        q.Bind(QStringLiteral("brid"), patient);
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return nothingSent(resubmit);
        }
        auto f = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString().trimmed(); };
        const CitizenRecord r{f("SMICKH"), f("BRXM00"), f("SMBRXB"), f("SMCSRQ"), f("SMMZDM"), f("BRZJBH"), f("SMGJ00"),
                              f("SMJTDZ"), f("BRYB00"), f("BRDH00"), f("SMBRZY"), f("EMAIL0"), f("BZ0000")};
        q.Close();
        // No library at this workstation: nothing goes over, so nothing is marked.
        if (!CitizenServiceInstalled()) return nothingSent(resubmit);
        // Until the service has answered, the card stands as refused: a submission whose answer is
        // lost (program ended, database gone) is offered for submission again. A resubmitted card
        // stands so already, and its lock is held until the answer is recorded.
        if (!resubmit) setSubmissionMark(card, pendingMark(mode));
        const QString result = mode == 0 ? RegisterCitizenRecord(r) : ChangeCitizenRecord(r);
        if (result.isEmpty()) return nothingSent(resubmit);
        if (!CitizenServiceRefused(result)) {
            recordAnswer(card, mode == 0 ? QStringLiteral("1") : QStringLiteral("4"));
            return true;
        }
        // Recorded before the warning, so that no lock waits for the operator.
        recordAnswer(card, pendingMark(mode));
        if (mode == 0)
            ShowWarningBox(result);
        else
            ShowWarningBox(result + QStringLiteral("(病人姓名:") + r.name + QStringLiteral(";就诊卡号：") + cardNo +
                           QStringLiteral(");"));
        return false;
    } catch (const EDatabaseError& e) {
        ExecSql(QStringLiteral("RollBack"));
        ShowDetailMessage(QString(), QStringLiteral("提交市民信息失败！"), e.message());
        return false;
    }
}

}  // namespace

bool SubmitCitizenRecord(const QString& cardNo, int mode) { return submitCitizenRecord(cardNo, mode, false); }

bool ResubmitCitizenRecord(const QString& cardNo, int mode) { return submitCitizenRecord(cardNo, mode, true); }

namespace {

const QString kNumberMovePending = QStringLiteral("5");
const QString kNumberMoved = QStringLiteral("4");

// The service's number of a citizen card: the card number from its 5th character on.
QString serviceNumber(const QString& card) { return card.trimmed().mid(4); }

bool serviceHolds(const QString& card) {
    CitizenRecordRead r;
    const QString reply = ReadCitizenRecord(serviceNumber(card), r);
    return !reply.isEmpty() && !CitizenServiceRefused(reply);
}

}  // namespace

void MarkCitizenNumberMove(const QString& oldCard) {
    // without the library at this desk nothing is sent, so nothing waits
    if (CitizenServiceInstalled()) SetCitizenSubmissionMark(oldCard, kNumberMovePending);
}

bool MoveCitizenCardNumber(const QString& oldCard, const QString& newCard) {
    const QString reply = ChangeCitizenCardSsid(serviceNumber(oldCard), serviceNumber(newCard));
    if (reply.isEmpty()) return false;
    if (CitizenServiceRefused(reply)) {
        ShowWarningBox(reply);
        return false;
    }
    recordAnswer(oldCard, kNumberMoved);
    return true;
}

void ResolveCitizenNumberMoves() {
    if (!CitizenServiceInstalled()) return;
    QList<QPair<QString, QString>> pending;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // the change procedure notes the replacement in the old card's remark
    q.SetSql(QStringLiteral("select o.ICKH00, n.ICKH00 from IC_YHXX00 o join IC_YHXX00 n on n.ICKH00 = substr(o.BZ0000, 4)"
                            " where o.SCBZ00 = :mark and o.BZ0000 like '换卡 %' order by o.ICKH00"));
    q.Bind(QStringLiteral("mark"), kNumberMovePending);
    q.Open();
    for (; !q.Eof(); q.Next()) pending.append({q.Field(0).AsString(), q.Field(1).AsString()});
    q.Close();
    ExecSql(QStringLiteral("Commit"));
    QStringList open;
    for (const auto& [oldCard, newCard] : pending) {
        try {
            // of two desks settling the same move the second waits here and finds it done
            q.Close();
            q.SetSql(QStringLiteral("select SCBZ00 from IC_YHXX00 where ICKH00 = :ickh for update"));
            q.Bind(QStringLiteral("ickh"), oldCard);
            q.Open();
            const bool still = !q.IsEmpty() && q.Field(0).AsString().trimmed() == kNumberMovePending;
            q.Close();
            if (!still) {
                ExecSql(QStringLiteral("Commit"));
                continue;
            }
            if (serviceHolds(newCard)) {
                setSubmissionMark(oldCard, kNumberMoved);
                continue;
            }
            QString reply;
            if (serviceHolds(oldCard)) {
                reply = ChangeCitizenCardSsid(serviceNumber(oldCard), serviceNumber(newCard));
                if (!reply.isEmpty() && !CitizenServiceRefused(reply)) {
                    recordAnswer(oldCard, kNumberMoved);
                    continue;
                }
            } else {
                reply = QStringLiteral("市民卡服务中查不到该病人的信息");
            }
            ExecSql(QStringLiteral("Commit"));
            open << reply + QStringLiteral("(原卡号：") + oldCard + QStringLiteral(";新卡号：") + newCard + u')';
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            open << e.message();
        } catch (const std::runtime_error& e) {
            RollBackQuietly();
            open << QString::fromUtf8(e.what());
        }
    }
    if (!open.isEmpty())
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("市民卡换卡未能在市民卡系统中完成,请核对!"), open.join(QStringLiteral("\r\n")));
}
