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

bool SubmitCitizenRecord(const QString& cardNo, int mode) {
    if (mode != 0 && mode != 1) return true;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select ICKH00, BRID00 from VW_IC_SMBTDJ where ICKH00 = :ickh"));
        q.Bind(QStringLiteral("ickh"), cardNo);
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return true;
        }
        const QString card = q.FieldByName(QStringLiteral("ICKH00")).AsString();
        const QVariant patient = q.FieldByName(QStringLiteral("BRID00")).Value();
        q.Close();
        q.SetSql(QStringLiteral("select * from VW_IC_SMBTDJ where BRID00 = :brid"));
        q.Bind(QStringLiteral("brid"), patient);
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            return true;
        }
        auto f = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString().trimmed(); };
        const CitizenRecord r{f("SMICKH"), f("BRXM00"), f("SMBRXB"), f("SMCSRQ"), f("SMMZDM"), f("BRZJBH"), f("SMGJ00"),
                              f("SMJTDZ"), f("BRYB00"), f("BRDH00"), f("SMBRZY"), f("EMAIL0"), f("BZ0000")};
        q.Close();
        // No library at this workstation: nothing goes over, so nothing is marked.
        if (!CitizenServiceInstalled()) return true;
        // Until the service has answered, the card stands as refused: a submission whose answer is
        // lost (program ended, database gone) is offered for submission again.
        setSubmissionMark(card, mode == 0 ? QStringLiteral("0") : QStringLiteral("3"));
        if (mode == 0) {
            const QString result = RegisterCitizenRecord(r);
            if (result.isEmpty()) return true;
            if (!CitizenServiceRefused(result)) {
                setSubmissionMark(card, QStringLiteral("1"));
                return true;
            }
            ShowWarningBox(result);
            setSubmissionMark(card, QStringLiteral("0"));
            return false;
        }
        const QString result = ChangeCitizenRecord(r);
        if (result.isEmpty()) return true;
        if (!CitizenServiceRefused(result)) {
            setSubmissionMark(card, QStringLiteral("4"));
            return true;
        }
        ShowWarningBox(result + QStringLiteral("(病人姓名:") + r.name + QStringLiteral(";就诊卡号：") + cardNo +
                       QStringLiteral(");"));
        setSubmissionMark(card, QStringLiteral("3"));
        return false;
    } catch (const EDatabaseError& e) {
        ExecSql(QStringLiteral("RollBack"));
        ShowDetailMessage(QString(), QStringLiteral("提交市民信息失败！"), e.message());
        return false;
    }
}
