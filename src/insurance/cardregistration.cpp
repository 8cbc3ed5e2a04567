/*
 * Takes a patient from his old visit card to his insurance card in one fixed sequence: look up the
 * old card, fetch the card's data through the insurance interface, confirm differences, store the
 * data, read the card again in the hospital's reader and exchange the cards. The steps pass their
 * results through shared state: CurrentExchangeDir and RailwayPatientFlag select the interface,
 * InsuranceExchangeState holds the reply and CardReadState the number read last. The insurance
 * data are a unit of their own, so they stay stored when a later step fails. A static initialiser
 * hands RegisterInsuranceCard to the card windows.
 */
#include "insurance/cardregistration.h"

#include "cards/cardcheck.h"
#include "cards/cardoperations.h"
#include "cards/cardprocs.h"
#include "cards/cardreading.h"
#include "cards/cardstock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"

#include <QDialog>

namespace {

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The insurance data of the reply, in a unit committed at once.
bool storeInsuranceData(qint64 patientId, const QString& sex) {
    const TInsuranceExchangeState& x = InsuranceExchangeState;
    StoredProc proc(QStringLiteral("SP_SF_YBXX00_REG000"));
    // A balance that does not parse as an amount goes to the procedure as null rather than zero,
    // so an unknown balance is not recorded as an empty account.
    const std::optional<Money> balance = Money::tryParse(x.rawValue(QStringLiteral("grzhye")));
    proc.In(QStringLiteral("AD_BRID00"), patientId)
        .In(QStringLiteral("AS_YBKH00"), x.value(QStringLiteral("cardno")))
        .In(QStringLiteral("AS_YBID00"), x.value(QStringLiteral("id0000")))
        .In(QStringLiteral("AS_BRXM00"), x.value(QStringLiteral("xming0")))
        .In(QStringLiteral("AS_BRXB00"), sex)
        .In(QStringLiteral("AS_BLANK0"), QString())
        .In(QStringLiteral("AS_DWMC00"), x.value(QStringLiteral("dwmc00")))
        .In(QStringLiteral("AS_ICZTMC"), x.value(QStringLiteral("icztmc")))
        .In(QStringLiteral("AS_GZZTMC"), x.value(QStringLiteral("gzztmc")))
        .In(QStringLiteral("AS_FZXMC0"), x.value(QStringLiteral("fzxmc0")))
        .In(QStringLiteral("AD_GRZHYE"), balance ? QVariant(balance->toDbText()) : QVariant())
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .Messages();
    return RunCardProcUnit(proc);
}

}  // namespace

// Nothing is written to the database before storeInsuranceData, so a "no" to one of the questions
// up to there leaves the patient's data as they were. The reply must stay loaded until the end,
// because stocking a new card takes the insurance card number from it again.
bool RegisterInsuranceCard(qint64 patientId) {
    if (patientId <= 0) return false;
    QString name, oldCard, centre;
    try {
        DbQuery q(&dm().DBHis);
        // A patient may hold several cards. The ordering prefers status '1' to '2' and then the
        // lowest card number, and that one card is later passed on as the old card to be replaced.
        q.SetSql(QStringLiteral("select BRXM00, ICKH00, FBMC00 from VW_IC_YHXXB0 where BRID00 = :b and ZT0000 in ('1', '2')"
                                " and FBBH00 = 3 order by ZT0000, ICKH00 limit 1"));
        q.Bind(QStringLiteral("b"), patientId);
        q.Open();
        if (q.IsEmpty()) {
            ShowWarningBox(QStringLiteral("找不到持有效卡的医保病人！"));
            return false;
        }
        name = q.Field(0).AsString().trimmed();
        oldCard = q.Field(1).AsString().trimmed();
        centre = q.Field(2).AsString().trimmed();
        q.Close();
        ExecSql(QStringLiteral("RollBack"));  // nothing read stays open while the card is fetched
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询病人信息失败"), e.message());
        return false;
    }
    if (!AskYesNo(QStringLiteral("确认已将医保病人的医保卡放入医保读卡器中,确认吗?"), QStringLiteral("读卡确认"))) return false;
    bool railwayClass = false;
    {
        DbQuery q(&dm().DBHis);
        // The railway question is asked only where an insurance class 'Z' exists. Otherwise
        // CurrentExchangeDir and RailwayPatientFlag keep the values they had before the call.
        q.SetSql(QStringLiteral("select 1 from IC_YBBRLB where YBLB00 = 'Z' limit 1"));
        q.Open();
        railwayClass = !q.IsEmpty();
        q.Close();
        ExecSql(QStringLiteral("RollBack"));
    }
    if (railwayClass) {
        const bool railway = AskYesNo(QStringLiteral("是否铁路医保,确认吗?"), QStringLiteral("确认"));
        // The folder has to be chosen before the request is written, since the exchange runs
        // through it. The flag set beside it decides further down how the sex code is read.
        CurrentExchangeDir = railway ? LoginIniSettings.RailwayDir : LoginIniSettings.InsuranceDir;
        RailwayPatientFlag = railway;
    }
    if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString())) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
        return false;
    }
    if (RunInsuranceExchangeWait(QStringLiteral("Timer_YBGH")) != QDialog::Accepted) return false;
    const TInsuranceExchangeState& x = InsuranceExchangeState;
    const QString replyName = x.value(QStringLiteral("xming0")).trimmed();
    // The question appears only when the names differ; the stored name was trimmed as well, so
    // padding alone does not raise it.
    if (name != replyName &&
        !AskYesNo(QStringLiteral("患者姓名 ") + quoted(name) + QStringLiteral(" 与此医保卡姓名") + quoted(replyName) +
                      QStringLiteral("不符,是否继续？如果继续，系统将变更患者姓名！"),
                  QStringLiteral("确认")))
        return false;
    const QString replyCentre = x.value(QStringLiteral("fzxmc0"));
    if (centre != replyCentre &&
        !AskYesNo(QStringLiteral("患者所属医保中心") + quoted(centre) + QStringLiteral(" 与此医保卡中心") + quoted(replyCentre) +
                      QStringLiteral("名称不符,是否继续？！"),
                  QStringLiteral("确认")))
        return false;
    // The two interfaces code the sex differently. A railway reply gives "女" for "2" and "男" for
    // everything else, even an empty code. Otherwise only the configured code gives "男": with
    // SF_YBBRXB empty, "0" is "男" and "1" is "女", while a railway "1" is "男".
    const QString sexCode = x.value(QStringLiteral("xbie00"));
    QString sex;
    if (RailwayPatientFlag)
        sex = sexCode == QLatin1String("2") ? QStringLiteral("女") : QStringLiteral("男");
    else
        sex = sexCode == (LoadedParameters.SF_YBBRXB.isEmpty() ? QStringLiteral("0") : LoadedParameters.SF_YBBRXB)
                  ? QStringLiteral("男")
                  : QStringLiteral("女");
    // Stored before the hospital's reader is used, so a card that cannot be read there ends the
    // change but not the update of the insurance data.
    if (!storeInsuranceData(patientId, sex)) return false;
    if (LoadedParameters.SF_SFSYYGKJ != QLatin1String("Y"))
        ShowInfoBox(QStringLiteral("请将医保卡放入院内读卡器中！"));
    QString kind = LoginIniSettings.InsuranceCardKind;
    if (!ReadCardNumber(QStringLiteral("2"), kind)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请核对医保卡类是否设置正确后再重新读卡！"), IconWarning);
        return false;
    }
    const QString cardNo = CardReadState.CardNo.trimmed();
    // Stocking a new card and the change are one unit: a refused change leaves no stray card.
    try {
        if (!cardNo.isEmpty()) {
            DbQuery q(&dm().DBHis);
            // Decides between three cases. No row means a new card, which is stocked first; a
            // lowest status of "1" means the card already belongs to a patient and is refused;
            // with another status the card is known and goes straight to the change.
            q.SetSql(QStringLiteral("select count(*), min(ZT0000) from IC_YHXX00 where ICKH00 = :k"));
            q.Bind(QStringLiteral("k"), cardNo);
            q.Open();
            const int rows = q.Field(0).AsInteger();
            const QString lowest = q.Field(1).AsString();
            q.Close();
            if (rows > 0 && lowest == QLatin1String("1")) {
                // Ends the transaction before the box opens, so it does not stay open until the
                // operator answers.
                ExecSql(QStringLiteral("RollBack"));
                ShowWarningBox(QStringLiteral("该医保卡已经注册给患者了，不能再次注册！"));
                return false;
            }
            if (rows == 0) {
                StoredProc& p = RunSProcICKXK(CardReadState.InnerNo, cardNo, QStringLiteral("8"), QString(), kind,
                                              x.value(QStringLiteral("cardno")), QStringLiteral("0"), LoginSession.OperatorId);
                if (p.Failed()) {
                    // The texts are copied before the rollback, because `p` only refers to a
                    // procedure object kept elsewhere, and they are shown after it.
                    const QString msg = p.YHMSG0(), detail = p.SYSMSG();
                    RollBackQuietly();
                    ShowDetailMessage(QStringLiteral("操作失败"), msg, detail);
                    return false;
                }
            }
        }
        StoredProc change(QStringLiteral("SP_SF_ICK000_CHANGE"));
        change.In(QStringLiteral("AS_ICKH00"), cardNo)
            .In(QStringLiteral("AD_BRID00"), patientId)
            .In(QStringLiteral("AS_OLDKH0"), oldCard)
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
            .In(QStringLiteral("AS_CARDBZ"), QStringLiteral("2"))
            .In(QStringLiteral("AS_CZBZ00"), QStringLiteral("1"))
            .In(QStringLiteral("AS_YBZHYE"), 0)
            .Out(QStringLiteral("AD_JZDH00"))
            .Messages();
        dm().ExecProc(change);
        // The procedure reports its own refusal through Failed(), while a database error arrives
        // as an exception. Both ways roll back, which also takes out a card stocked just above.
        if (change.Failed()) {
            const QString msg = change.YHMSG0(), detail = change.SYSMSG();
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), msg, detail);
            return false;
        }
        // Reached only when the stocking, if it was needed, and the change have both succeeded;
        // the success message waits for this commit.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("医保卡更换失败"), e.message());
        return false;
    }
    ShowCaptionedBox(QStringLiteral("成功"), QStringLiteral("医保卡更换成功！"), IconInformation);
    return true;
}

// The card windows' insurance card buttons call it from now on.
static const bool kInsuranceCardChangeSet = (SetInsuranceCardChange(&RegisterInsuranceCard), true);
