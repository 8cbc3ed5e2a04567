/*
 * Prices a changed registration and saves a change or a cancellation as one database unit.
 * SaveRegistrationChangeUnit reads the registration's state, refuses or asks where needed, runs
 * the edit procedure, has the insurance scheme reverse its part when one is involved, and commits.
 * A rollback cannot undo what the scheme has done, so each request is tracked by a row in
 * BM_YBJS00 that is written in short transactions outside the unit. If the unit fails after the
 * scheme's reply, KeptRegistrationReversal finds that row on the next try and the reply is used
 * again instead of a second request going out.
 */
#include "registration/registrationchange.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "insurance/exchange.h"
#include "registration/registrationexchange.h"
#include "registration/registrationfees.h"
#include "registration/registrationrules.h"

#include <QDialog>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcRegChange, "kavrel.registration.change")

// The reversals' pending rows, apart from the registrations' own (which the next F4 settles).
QString changeReversalKey() { return InsuranceWorkstationKey() + QStringLiteral("|退号"); }

// Runs one statement in a transaction of its own, so its effect stays when the surrounding unit is
// rolled back. The bind callback is called after the SQL is set and before it is executed.
void changeShortUnit(const QString& sql, const std::function<void(DbQuery&)>& bind) {
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(sql);
        bind(q);
        q.ExecSQL();
    });
}
}  // namespace

// A tariff reading that fails leaves its part at zero and its text empty. Example: category 5.00,
// additional 10.00, booklet 1.00 and carried 2.00 give a category part of 6.00, an additional part
// of 12.00 and a total of 18.00.
TChangeFees ComputeChangeFees(const TChangeFeeInputs& in) {
    TChangeFees f;
    TTabFees tab;
    if (RefreshRegFee(tab, in.category, in.preferential)) {
        f.categoryPart = tab.RegFee;
        // The text is built before the booklet and card are added, so it names the bare category
        // fee even when categoryPart ends up higher.
        f.categoryText = in.category.trimmed() + QStringLiteral(":") + PlainNumberText(tab.RegFee);
    }
    // Until a department is named, the additional fees, booklet, card and carried difference are
    // all left out and only the category fee counts.
    if (!in.deptName.trimmed().isEmpty()) {
        TExtraFeeInputs x;
        x.category = in.category;
        x.deptId = in.deptId;
        x.visitKind = in.visitKind;
        if (RefreshExtraFees(tab, x)) {
            f.additionalPart = tab.ExtraFee;
            f.additionalText = tab.ExtraFeeText;
        }
        if (in.booklet) f.categoryPart += in.bookletFee;
        // A negative difference is dropped: with 10.00 documented against a tariff of 12.00,
        // carried is -2.00 and the total stays at 12.00.
        if (in.carried > Money()) f.additionalPart += in.carried;
        if (in.card) f.categoryPart += in.cardFee;
    }
    return f;
}

namespace RegistrationChange {

QString VisitCode(const QString& visitText) {
    return visitText.trimmed() == QStringLiteral("初诊") ? QStringLiteral("0") : QStringLiteral("1");
}

// Example: with nothing documented, a new total of 5.00 is refused for slip type "1" and allowed
// for slip type "9" with fee class 9. Once something is documented, any new total passes, zero
// included.
bool ZeroFeeAllows(bool cancel, Money documented, const QString& slipType, int feeClass, Money totalShown) {
    if (cancel || !documented.isZero()) return true;
    if (slipType.trimmed() == QLatin1String("9") && feeClass == 9) return true;
    return totalShown.isZero();
}

Notice ChangeCashNotice(Money oldCash, Money newCash) {
    // "above 0.009": a difference of 0.009 or less is rounding, not money owed
    const Money edge = Money::fromUnits(90);
    // Only the new amount is rounded, halves away from zero, so 12.345 becomes 12.35. With 10.00
    // paid before and 12.50 now the clerk collects 2.50; the other way round the clerk gives 2.50
    // back.
    const Money n = newCash.rounded(2, RoundMode::HalfAway);
    if (n - oldCash > edge)
        return {QStringLiteral("收款提示"), QStringLiteral("请向病人补收现金金额: ") + (n - oldCash).toString(2) + QStringLiteral("元")};
    if (oldCash - n > edge)
        return {QStringLiteral("退款提示"), QStringLiteral("请退还病人现金金额: ") + (oldCash - n).toString(2) + QStringLiteral("元")};
    return {};
}

// The output is written only on success, so after false the caller's amount is unchanged.
bool ParseReversalFee(const QString& text, Money& out) {
    if (text.trimmed().isEmpty()) return false;
    const auto m = Money::tryParse(text.trimmed());
    if (!m || *m < Money()) return false;
    out = *m;
    return true;
}

}  // namespace RegistrationChange

// A row counts as kept when the reply is stored (JSZT00 '1') but the row is not closed (CLZT00
// '0'); the newest one wins. A row without a reversal serial gives false, although fee and rowId
// may have been set by then, so use the outputs only after true.
bool KeptRegistrationReversal(const QString& registrationNo, QString& serial, QString& fee, qint64& rowId) {
    bool found = false;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select ID0000, YBXX00 from BM_YBJS00 where GZZH00 = :gz and CLZT00 = '0' and JSZT00 = '1'"
                                " and YBXX00 like :ghh order by ID0000 desc limit 1"));
        q.Bind("gz", changeReversalKey());
        // The line break before the wildcard ends the number, so 123 does not match a row written
        // for 1234. This relies on ghh000 being the first line of YBXX00, as
        // changeReverseWithScheme writes it.
        q.Bind("ghh", QStringLiteral("ghh000=") + registrationNo.trimmed() + QStringLiteral("\n%"));
        q.Open();
        if (!q.IsEmpty()) {
            rowId = q.Field(0).AsInt64();
            const QString text = q.Field(1).AsString();
            serial = ExchangeRowValue(text, QStringLiteral("ghlsh0"));
            fee = ExchangeRowValue(text, QStringLiteral("ghfy00"));
            found = !serial.isEmpty();
        }
        q.Close();
    });
    return found;
}

namespace {

// What decides whether the registration may be touched: thbz must be "1", drugs and orders must be
// 0, and heldElsewhere must be blank. The two unbilled counts lead to a question rather than an
// outright refusal, provided the parameter allows it.
struct TChangeLockState {
    QString thbz;
    int drugs = 0, orders = 0, unbilledOrders = 0, unbilledPrescriptions = 0;
    QString heldElsewhere;
};

// Runs in the unit's own transaction, not a short one, so what it locks is held until the commit
// or rollback; each way out of the save must end in one of the two. The number is padded to 12
// characters, as it is for the procedures.
TChangeLockState changeLockAndRead(const QString& registrationNo) {
    TChangeLockState s;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select thbz, unreturned_drugs, unreversed_orders, unbilled_orders, unbilled_prescriptions,"
                            " held_elsewhere from kv_registration_change_state(:ghh)"));
    q.Bind("ghh", PadRight(registrationNo.trimmed(), 12));
    q.Open();
    s.thbz = q.Field(0).AsString().trimmed();
    s.drugs = int(q.Field(1).AsInt64());
    s.orders = int(q.Field(2).AsInt64());
    s.unbilledOrders = int(q.Field(3).AsInt64());
    s.unbilledPrescriptions = int(q.Field(4).AsInt64());
    s.heldElsewhere = q.Field(5).AsString().trimmed();
    q.Close();
    return s;
}

// The unbilled orders and prescriptions: refused when the parameter is off, else voided on a yes.
bool changeAllowVoids(const TChangeLockState& s) {
    // A missing parameter counts as "Y", so the clerk is asked rather than refused.
    const bool allowed = GetCS(QStringLiteral("SF_WJZCFSFYXTH"), QStringLiteral("Y")).trimmed() == QLatin1String("Y");
    // Nothing is voided here; a yes only lets the save go on. A count of 0 passes without a
    // question, and a refusal rolls back before its box opens so that no lock is held while the
    // clerk reads it.
    const auto ask = [&](int count, const QString& refusal, const QString& question) {
        if (count <= 0) return true;
        if (!allowed) {
            RollBackQuietly();
            ShowWarningBox(refusal);
            return false;
        }
        if (!AskYesNo(question, QStringLiteral("作废确认"))) {
            RollBackQuietly();
            return false;
        }
        return true;
    };
    // Orders are asked about first, and a no there ends the matter without the question on
    // prescriptions.
    return ask(s.unbilledOrders, QStringLiteral("参数[SF_WJZCFSFYXTH]未启用，含有未记帐的医技单无法退号!"),
               QStringLiteral("该挂号含有未记帐的医技单，是否作废？")) &&
           ask(s.unbilledPrescriptions, QStringLiteral("参数[SF_WJZCFSFYXTH]未启用，含有未记帐的处方单无法退号!"),
               QStringLiteral("该挂号含有未记帐的处方单，是否作废？"));
}

// True means the failure has been rolled back and shown, and the caller only has to return.
bool changeProcFailed(const StoredProc& p) {
    if (!p.Failed()) return false;
    RollBackQuietly();
    ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
    return true;
}

// The scheme's reversal: a kept one (reversed before, its recording failed) or a new request
// behind a pending row that holds the reply. False after its message; the unit is rolled back.
bool changeReverseWithScheme(const TChangeRequest& r, QString& serial, Money& fee, qint64& rowId) {
    QString feeText;
    // With a kept reversal the whole exchange is skipped and only the check of serial and fee at
    // the end still applies.
    if (!KeptRegistrationReversal(r.registrationNo, serial, feeText, rowId)) {
        const bool railway = r.insuranceClass.trimmed().toUpper() == QLatin1String("Z");
        CurrentExchangeDir = railway ? LoginIniSettings.RailwayDir : LoginIniSettings.InsuranceDir;
        RailwayPatientFlag = railway;
        TInsuranceExchangeState& R = InsuranceExchangeState;
        // The exchange state is shared, so it is emptied first; otherwise values of an earlier
        // exchange could go out with this request or be read as its reply.
        R.clear();
        R.setValue(QStringLiteral("ghlsh0"), r.insuranceSerial.trimmed());
        R.setValue(QStringLiteral("cardno"), r.insuranceCard);
        R.setValue(QStringLiteral("id0000"), r.insurancePersonId);
        const bool checkUp = r.deptName.trimmed() == QStringLiteral("职工体检");
        const QString op = checkUp ? QStringLiteral("体检挂号_冲销") : QStringLiteral("门诊挂号_冲销");
        // the pending row first: once the request is out, a reply must survive this unit's rollback
        dm().RunShortTransaction([&](DbQuery& q) {
            // The row starts with JSZT00 '0' (no reply yet) and CLZT00 '0' (open). Its returned
            // ID0000 is how the later updates, and the closing after the commit, find it.
            q.SetSql(QStringLiteral(
                "insert into BM_YBJS00 (ID0000, MZZYBZ, BRID00, CZLBMC, CZY000, CZBZ00, YBXX00, JSZT00, CLZT00, GZZH00, YBKH00, HJJE00)"
                " values (nextval('SQ_BM_YBJS00_ID0000'), '0', :brid, :op, :czy, '0', :xx, '0', '0', :gz, :kh, cast(:je as numeric))"
                " returning ID0000"));
            q.Bind("brid", r.patientId);
            q.Bind("op", op);
            q.Bind("czy", LoginSession.OperatorId);
            q.Bind("xx", QStringLiteral("ghh000=%1\nghlsh0_old=%2").arg(r.registrationNo.trimmed(), r.insuranceSerial.trimmed()));
            q.Bind("gz", changeReversalKey());
            q.Bind("kh", r.insuranceCard.trimmed());
            q.Bind("je", r.totalShown.toDbText());
            q.Open();
            rowId = q.Field(0).AsInt64();
            q.Close();
        });
        const bool written = checkUp ? WriteInsuranceRequest(op, QString()) : WriteInsuranceRequest(op, r.sfxnh0);
        // The request was not written, so there is no reply to wait for: the unit is rolled back
        // and the row is set to '2', which takes it out of the open ones.
        if (!written) {
            RollBackQuietly();
            changeShortUnit(QStringLiteral("update BM_YBJS00 set CLZT00 = '2' where ID0000 = :id"), [&](DbQuery& q) { q.Bind("id", rowId); });
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconQuestion);
            return false;
        }
        if (RunInsuranceExchangeWait(checkUp ? QStringLiteral("Timer_TJGHCX") : QStringLiteral("Timer_GHCX")) != QDialog::Accepted) {
            // no reply, or the scheme refused: nothing reversed there
            RollBackQuietly();
            changeShortUnit(QStringLiteral("update BM_YBJS00 set CLZT00 = '2' where ID0000 = :id"), [&](DbQuery& q) { q.Bind("id", rowId); });
            return false;
        }
        // From here R holds the reply, read under the same key the old serial was sent in.
        serial = R.value(QStringLiteral("ghlsh0")).trimmed();
        feeText = R.value(QStringLiteral("ghfy00")).trimmed();
        // The reply is stored at once, before its fee is checked and before the unit commits.
        // JSZT00 '1' is what makes the row visible to KeptRegistrationReversal if anything after
        // this fails.
        changeShortUnit(QStringLiteral("update BM_YBJS00 set JSZT00 = '1', YBXX00 = concat(YBXX00, '\nghlsh0=', cast(:lsh as text),"
                                 " '\nghfy00=', cast(:fy as text)) where ID0000 = :id"),
                  [&](DbQuery& q) {
                      q.Bind("lsh", serial);
                      q.Bind("fy", feeText);
                      q.Bind("id", rowId);
                  });
    }
    // Both paths meet here, so a kept reply has to pass the same test as a fresh one: a serial,
    // and a fee of zero or more.
    if (serial.isEmpty() || !RegistrationChange::ParseReversalFee(feeText, fee)) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("医保返回的挂号费不正确!"),
                          QStringLiteral("ghlsh0=") + serial + QStringLiteral(" ghfy00=") + feeText);
        return false;
    }
    return true;
}

}  // namespace

// The result has saved set only after the commit. On every other return the unit is rolled back
// and the clerk has been told or has said no, so a caller needs no message of its own.
TChangeOutcome SaveRegistrationChangeUnit(const TChangeRequest& r) {
    TChangeOutcome out;
    qint64 pendingRow = 0;
    try {
        const TChangeLockState s = changeLockAndRead(r.registrationNo);
        const auto refuse = [&](const QString& text) {
            RollBackQuietly();
            ShowWarningBox(text);
            return out;
        };
        // These refusals hold for a change as well as for a cancellation, and the first one that
        // applies is the one shown.
        if (s.thbz != QLatin1String("1")) return refuse(QStringLiteral("该挂号已经退号,不能再修改或退号!"));
        if (s.drugs > 0) return refuse(QStringLiteral("有处方未退药，不能退号!"));
        if (s.orders > 0) return refuse(QStringLiteral("有医技单未冲，不能退号!"));
        if (!s.heldElsewhere.isEmpty()) return refuse(s.heldElsewhere + QStringLiteral(",不能退号!"));
        if (!changeAllowVoids(s)) return out;

        // The doctor's number counts only together with a name. A number left over beside an empty
        // name is sent as 0.
        const bool doctor = !r.doctorName.trimmed().isEmpty();
        // One procedure serves both modes: AS_CZBZ00 is "0" for a cancellation and "1" for a
        // change. The whole total goes in as self-paid, with the account and fund shares at 0.
        StoredProc p(QStringLiteral("SP_SF_BRGHXX_EDIT00"));
        p.In(QStringLiteral("AS_SFNLYD"), r.preferential ? QStringLiteral("Y") : QStringLiteral("N"))
            .In(QStringLiteral("AS_HZLB00"), r.priorityText.trimmed())
            .In(QStringLiteral("AS_ICKH00"), r.newCardNo.trimmed().isEmpty() ? QStringLiteral("0") : r.newCardNo.trimmed())
            .In(QStringLiteral("AS_GHH000"), PadRight(r.registrationNo.trimmed(), 12))
            .In(QStringLiteral("AS_YBGHH0"), r.insuranceSerial.trimmed())
            .In(QStringLiteral("AS_BRBLH0"), r.recordNo)
            .In(QStringLiteral("AS_GHLBMC"), r.categoryName)
            .In(QStringLiteral("AS_SFCZ00"), RegistrationChange::VisitCode(r.visitText))
            .In(QStringLiteral("AS_XM0000"), r.name)
            .In(QStringLiteral("AS_XB0000"), r.sex)
            .In(QStringLiteral("AS_CSRQ00"), r.birthDigits)
            .In(QStringLiteral("AS_FBMC00"), r.feeClassName)
            .In(QStringLiteral("AD_GHY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_GHYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
            .In(QStringLiteral("AD_GHKS00"), r.deptId)
            .In(QStringLiteral("AD_JZYS00"), doctor ? r.doctorId : 0)
            .In(QStringLiteral("AS_JZYSXM"), doctor ? r.doctorName : QString())
            .In(QStringLiteral("AD_GHHBID"), r.tableId)
            .In(QStringLiteral("AS_YJJXH0"), r.slipNo)
            .In(QStringLiteral("AD_GHF000"), r.totalShown.toDbText())
            .In(QStringLiteral("AD_GRZHZF"), 0)
            .In(QStringLiteral("AD_TCJJZF"), 0)
            .In(QStringLiteral("AD_ZFJE00"), r.totalShown.toDbText())
            .In(QStringLiteral("AS_ZPZH00"), r.insuranceClass.trimmed())
            .In(QStringLiteral("AS_CZBZ00"), r.cancel ? QStringLiteral("0") : QStringLiteral("1"))
            .In(QStringLiteral("AS_SFSBLF"), r.booklet ? QStringLiteral("Y") : QStringLiteral("N"))
            .Out(QStringLiteral("AD_ZFDJH0"))
            .Out(QStringLiteral("AD_TJDJH0"))
            .Out(QStringLiteral("AD_GRDJH0"))
            .Messages();
        dm().ExecProc(p);
        if (changeProcFailed(p)) return out;
        // The document numbers are needed twice: by the procedure that records the scheme's
        // reversal, and by the caller's refund notice.
        out.selfPayDoc = p.Value(QStringLiteral("AD_ZFDJH0")).toLongLong();
        out.fundDoc = p.Value(QStringLiteral("AD_TJDJH0")).toLongLong();
        out.accountDoc = p.Value(QStringLiteral("AD_GRDJH0")).toLongLong();

        const QString serial = r.insuranceSerial.trimmed();
        // The scheme is involved on a cancellation, or on a change with account category 0, and
        // only with a real insurance serial. The hospital id is compared as text, so "0501" sorts
        // before "A" and passes while "B01" does not.
        if ((r.cancel || r.accountCategory == 0) && !serial.isEmpty() && serial != QLatin1String("0") &&
            LoginSession.ServerHospitalId < QLatin1String("A")) {
            QString reversal;
            Money fee;
            // The scheme is asked only after the edit procedure has succeeded, so a refusal by the
            // database costs no reversal there. Past this call a rollback no longer undoes
            // everything.
            if (!changeReverseWithScheme(r, reversal, fee, pendingRow)) return out;
            // Writes the reversal's serial and fee to the documents just made; the whole fee goes
            // to the self-paid one and the other two get 0.
            StoredProc y(QStringLiteral("SP_SF_BRGHXX_YBEDIT"));
            y.In(QStringLiteral("AS_GHH000"), PadRight(r.registrationNo.trimmed(), 12))
                .In(QStringLiteral("AS_YBGHH0"), reversal)
                .In(QStringLiteral("AD_ZFDJH0"), out.selfPayDoc)
                .In(QStringLiteral("AD_ZFJE00"), fee.toDbText())
                .In(QStringLiteral("AD_TJDJH0"), out.fundDoc)
                .In(QStringLiteral("AD_TJJE00"), 0)
                .In(QStringLiteral("AD_GRDJH0"), out.accountDoc)
                .In(QStringLiteral("AD_GRJE00"), 0)
                .Messages();
            dm().ExecProc(y);
            if (changeProcFailed(y)) return out;
        }
        // If the commit itself fails, the handler rolls back and the pending row stays open with
        // its reply, ready for the next try.
        ExecSql(QStringLiteral("Commit"));
        out.saved = true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return out;
    }
    // The row is closed only after the commit; closing it earlier would lose the kept reply if the
    // commit failed. A value of 0 means the scheme took no part.
    if (pendingRow != 0) {
        try {
            changeShortUnit(QStringLiteral("update BM_YBJS00 set CLZT00 = '1' where ID0000 = :id"), [&](DbQuery& q) { q.Bind("id", pendingRow); });
        } catch (const EDatabaseError& e) {
            // the registration is given back; a row left open is found by its THBZ00 at the next cancel
            qCWarning(lcRegChange) << "reversal row" << pendingRow << "not closed:" << e.message();
        }
    }
    return out;
}
