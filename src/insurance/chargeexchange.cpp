#include "insurance/chargeexchange.h"

#include "cards/ewalletrecovery.h"
#include "insurance/exceptionrecord.h"
#include "insurance/exchange.h"
#include "insurance/exchangefiles.h"

#include "accounts/accounthelpers.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QDir>
#include <QLoggingCategory>
#include <QThread>

using namespace insurance_files;

namespace {

Q_LOGGING_CATEGORY(lcCharge, "kavrel.insurance.charge")

const QString kUnreversed = QStringLiteral("医保费用已被收过，请登陆医保端程序进行退费操作！ ");

// The money keys a charge reply carries: each must be a number when given.
const char* const kChargeMoneyKeys[] = {"jjzfe0", "zhzfe0", "grzfe0", "dbzhzf", "dbgrzf", "dbjjzf",
                                  "bjjjzf", "bcbxf0", "sybxzf", "gwybz0"};

bool exceptionRecordOn() { return GetCS(QStringLiteral("SF_SFCLYBJKDFS"), QStringLiteral("N")).trimmed() == u"Y"; }

QString waitTimerOf(const QString& operation) {
    const TInsuranceOperation* op = FindInsuranceOperation(operation);
    return op ? op->timer : QString();
}

struct ExchangeRow {
    qint64 id = 0;
    QString operation, document, state, card, reply;
    double patientId = 0;
    Money amount;
};

QString callReplyStore(DbQuery& q, qint64 id, ExchangeRow& r, const QString& state, qint64 settlement) {
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    q.SetSql(QStringLiteral(
        "call SP_ZY_YBREPLY_REG000(AD_ID0000 => cast(:id as numeric), AD_MZZYBZ => '0', AD_BRID00 => cast(:brid as numeric),"
        " AD_CZLBMC => cast(:op as varchar), AD_QSDJH0 => 0, AD_JSDJH0 => cast(:jzdh as numeric),"
        " AD_YBDJH0 => cast(:doc as varchar), AD_CZY000 => cast(:czy as numeric), AD_CZBZ00 => '1',"
        " AD_GRZHZF => cast(:zh as numeric), AD_TCJJZF => cast(:tc as numeric), AD_ZFJE00 => cast(:zf as numeric),"
        " AD_YBXJZF => 0, AD_SBGRZH => 0, AD_SBTCJJ => 0, AD_YBXX00 => cast(:xx as text), AS_YHMSG0 => null,"
        " AS_SYSMSG => null, as_JSZT00 => cast(:zt as varchar), as_GZZH00 => cast(:gz as varchar),"
        " as_YBKH00 => cast(:kh as varchar), ad_HJJE00 => cast(:je as numeric))"));
    q.Bind("id", id);
    q.Bind("brid", static_cast<qint64>(r.patientId));
    q.Bind("op", r.operation);
    q.Bind("jzdh", settlement);
    q.Bind("doc", r.document);
    q.Bind("czy", LoginSession.OperatorId);
    q.Bind("zh", s.amount(QStringLiteral("zhzfe0")).toDbText());
    q.Bind("tc", s.amount(QStringLiteral("jjzfe0")).toDbText());
    q.Bind("zf", s.amount(QStringLiteral("grzfe0")).toDbText());
    q.Bind("xx", r.reply);
    q.Bind("zt", state);
    q.Bind("gz", InsuranceWorkstationKey());
    q.Bind("kh", r.card);
    q.Bind("je", r.amount.toDbText());
    q.Open();
    const QString msg = q.FieldByName(QStringLiteral("AS_YHMSG0")).AsString().trimmed();
    if (id == 0) r.id = q.FieldByName(QStringLiteral("AD_ID0000")).AsInt64();
    q.Close();
    return msg;
}

// A short unit that sets a known row's state is run once more when it met a lost session: the
// short connection comes back with the next statement, and the scheme's answer must not be lost
// with the old one.
void onShortConnection(const std::function<void(DbQuery&)>& unit) {
    try {
        dm().RunShortTransaction(unit);
        return;
    } catch (const EDatabaseError& e) {
        if (!IsConnectionLoss(e)) throw;
        qCWarning(lcCharge) << "short connection lost, the row's state is written again:" << e.message();
    }
    dm().RunShortTransaction(unit);
}

// The row's state on the short connection; the message of a refusal (a document stored before).
QString storeRow(ExchangeRow& r, const QString& state, qint64 settlement = 0) {
    QString msg;
    auto unit = [&](DbQuery& q) { msg = callReplyStore(q, r.id, r, state, settlement); };
    if (r.id == 0)
        dm().RunShortTransaction(unit);  // the pending row itself: not made twice
    else
        onShortConnection(unit);
    return msg;
}

void markRow(qint64 id, const QString& handled, const QString& state = QString(), qint64 settlement = 0) {
    onShortConnection([&](DbQuery& q) {
        q.SetSql(QStringLiteral("update BM_YBJS00 set CLZT00 = :cl, JSZT00 = coalesce(cast(:zt as varchar), JSZT00),"
                                " JSDJH0 = case when cast(:jz as numeric) <> 0 then cast(:jz as numeric) else JSDJH0 end"
                                " where ID0000 = :id"));
        q.Bind("cl", handled);
        q.Bind("zt", state.isEmpty() ? QVariant() : QVariant(state));
        q.Bind("jz", settlement);
        q.Bind("id", id);
        q.ExecSQL();
    });
}

void rollBackQuietly() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

// The scheme's document of a reply; "0" names none (nothing charged to reverse), as a blank one.
QString replyDocument(const TInsuranceExchangeState& s) {
    const QString d = s.rawValue(QStringLiteral("djlsh0"));
    return d.trimmed() == u"0" ? QString() : d;
}

// Why a reply the wait accepted cannot be taken; empty when it can.
QString replyProblem(const ExchangeRow& r, const TInsuredChargeExchange* x) {
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    for (const char* k : kChargeMoneyKeys) {
        const QString v = s.rawValue(QString::fromLatin1(k));
        if (!v.isEmpty() && !Money::tryParse(v)) return QStringLiteral("医保返回金额%1=%2不是数字").arg(QLatin1String(k), v);
    }
    if (replyDocument(s).isEmpty()) return QStringLiteral("医保返回没有单据号djlsh0");
    if (x) {
        const QString card = s.rawValue(QStringLiteral("cardno")), person = s.rawValue(QStringLiteral("id0000"));
        if (!card.isEmpty() && !x->cardNo.trimmed().isEmpty() && card != x->cardNo.trimmed())
            return QStringLiteral("医保返回卡号%1与本次收费不符").arg(card);
        if (!person.isEmpty() && !x->personNo.trimmed().isEmpty() && person != x->personNo.trimmed())
            return QStringLiteral("医保返回个人编号%1与本次收费不符").arg(person);
    }
    (void)r;
    return {};
}

// Undoes the scheme's charge of a row. True when the scheme confirmed it: the row is marked, the
// record closed and the case kept in BM_YBYCJL.
bool reverse(ExchangeRow& r) {
    if (!SendInsuranceReversal(InsuranceReversalOf(r.operation), r.document, r.card, QString(), QStringLiteral("-1")))
        return false;
    markRow(r.id, QStringLiteral("1"), QStringLiteral("3"));
    CloseInsuranceExceptionRecord();
    try {
        // The number is taken in the short unit too: the main unit stays as the caller left it.
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral(
                "insert into BM_YBYCJL (JLID00, BRID00, BRXM00, YBKH00, CFXMS0, HJJE00, CZLB00, FSCZY0, FSRQ00, FSSJ00, CLCZY0)"
                " select nextval('SQ_BM_YBYCJL_JLID00'), BRID00, null, YBKH00, 0, HJJE00, '6', CZY000, to_char(JLSJ00, 'YYYYMMDD'),"
                " to_char(JLSJ00, 'HH24:MI:SS'), :cl from BM_YBJS00 where ID0000 = :row"));
            q.Bind("cl", LoginSession.OperatorId);
            q.Bind("row", r.id);
            q.ExecSQL();
        });
    } catch (const EDatabaseError& e) {
        qCWarning(lcCharge) << "reversal of" << r.document << "not kept in BM_YBYCJL:" << e.message();
    }
    return true;
}

// A charge reply for the row lying late in the folder: read it and keep its document.
bool lateReply(ExchangeRow& r) {
    const TInsuranceOperation* op = FindInsuranceOperation(r.operation);
    if (!op) return false;
    // A reply is taken once it reads the same twice (a writer may still be at it).
    bool ready = false;
    for (int look = 0; look < 3 && !ready; ++look) {
        if (look) QThread::msleep(100);
        ready = IsInsuranceReplyReady(r.operation);
    }
    if (!ready) return false;
    ReadInsuranceReply(r.operation);
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    if (s.value(QStringLiteral("success")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) != 0) return false;
    r.document = replyDocument(s);
    if (r.document.isEmpty()) return false;
    r.reply = s.rawText();
    if (!storeRow(r, QStringLiteral("1")).isEmpty()) return false;  // a document taken before is no reply to this row
    r.state = QStringLiteral("1");
    return true;
}

bool committedWith(const QString& document) {
    bool found = false;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select 1 from SF_JZB000 where YBDJH0 = :d limit 1"));
        q.Bind("d", document);
        q.Open();
        found = !q.IsEmpty();
        q.Close();
    });
    return found;
}

}  // namespace

bool SendInsuranceReversal(const QString& operation, const QString& document, const QString& cardNo,
                           const QString& personNo, const QString& ruralFlag) {
    TInsuranceExchangeState& s = InsuranceExchangeState;
    s.clear();
    s.setValue(QStringLiteral("cxdjh0"), document);
    s.setValue(QStringLiteral("cardno"), cardNo);
    s.setValue(QStringLiteral("id0000"), personNo);
    if (!WriteInsuranceRequest(operation, ruralFlag)) return false;
    return RunInsuranceExchangeWait(waitTimerOf(operation)) == QDialog::Accepted &&
           s.value(QStringLiteral("success")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QString InsuranceReversalOf(const QString& operation) {
    if (operation == QStringLiteral("门诊收费_门诊收费超限制收费")) return QStringLiteral("门诊超限制收费_冲销");
    if (operation == QStringLiteral("体检收费_门诊收费")) return QStringLiteral("体检收费_冲销");
    return QStringLiteral("门诊收费_冲销");
}

QString InsuranceWorkstationKey() { return LoginSession.MachineName + u'|' + QDir(insuranceFolder()).absolutePath(); }

namespace {

// The workstation's exchanges not yet settled, read on the short connection.
QList<ExchangeRow> openRows() {
    QList<ExchangeRow> rows;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select ID0000, CZLBMC, YBDJH0, JSZT00, YBKH00, BRID00, HJJE00 from BM_YBJS00"
                                " where GZZH00 = :gz and CLZT00 = '0' order by ID0000"));
        q.Bind("gz", InsuranceWorkstationKey());
        q.Open();
        for (; !q.Eof(); q.Next()) {
            ExchangeRow r;
            r.id = q.Field(0).AsInt64();
            r.operation = q.Field(1).AsString().trimmed();
            r.document = q.Field(2).AsString().trimmed();
            r.state = q.Field(3).AsString().trimmed();
            r.card = q.Field(4).AsString().trimmed();
            r.patientId = q.Field(5).AsFloat();
            r.amount = Money::fromDbText(q.Field(6).AsString());
            rows << r;
        }
        q.Close();
    });
    return rows;
}

}  // namespace

namespace {

// A reversal's reply kept with its pending row: '1' with the serial.
void keepReversalReply(const QString& document, const QString& serial, const QString& reply) {
    onShortConnection([&](DbQuery& q) {
        q.SetSql(QStringLiteral("update SF_YBCXDJ set ZT0000 = '1', DJLSH0 = :s, YBXX00 = :x where CXDJH0 = :d and ZT0000 = '0'"));
        q.Bind("s", serial);
        q.Bind("x", reply);
        q.Bind("d", document);
        q.ExecSQL();
    });
}

// A reversal reply lying in the folder for the pending reversal of `document`. The reply names no
// document and stays in the folder until the next request: it is taken only with a serial no other
// reversal kept, so an earlier reversal's answer never passes for this one's.
bool lateReversalReply(const QString& operation, const QString& document) {
    // taken once it reads the same twice, as a late charge reply is
    bool ready = false;
    for (int look = 0; look < 3 && !ready; ++look) {
        if (look) QThread::msleep(100);
        ready = IsInsuranceReplyReady(operation);
    }
    if (!ready) return false;
    ReadInsuranceReply(operation);
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    if (s.value(QStringLiteral("success")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) != 0) return false;
    const QString serial = s.rawValue(QStringLiteral("djlsh0")).trimmed();
    if (serial.isEmpty()) return false;
    bool kept = false;
    onShortConnection([&](DbQuery& q) {
        q.SetSql(QStringLiteral("update SF_YBCXDJ set ZT0000 = '1', DJLSH0 = :s, YBXX00 = :x where CXDJH0 = :d and ZT0000 = '0'"
                                " and not exists (select 1 from SF_YBCXDJ o where o.DJLSH0 = :s and o.CXDJH0 <> :d)"));
        q.Bind("s", serial);
        q.Bind("x", s.rawText());
        q.Bind("d", document);
        q.ExecSQL();
        kept = q.RowsAffected() == 1;
    });
    return kept;
}

}  // namespace

void JournalLateInsuranceReplies() {
    try {
        QList<ExchangeRow> rows = openRows();
        for (ExchangeRow& r : rows)
            if (r.state == u"0") lateReply(r);
        // the reversals this workstation sent and never heard back from
        QList<QPair<QString, QString>> reversals;
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select CZLBMC, CXDJH0 from SF_YBCXDJ where GZZH00 = :gz and ZT0000 = '0' order by FSSJ00"));
            q.Bind("gz", InsuranceWorkstationKey());
            q.Open();
            for (; !q.Eof(); q.Next()) reversals.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
            q.Close();
        });
        for (const auto& [operation, document] : reversals) lateReversalReply(operation, document);
    } catch (const EDatabaseError& e) {
        qCWarning(lcCharge) << "late insurance replies not journaled:" << e.message();
    }
}

TInsuranceReversalResult RunInsuranceReversal(const TInsuranceReversal& x) {
    TInsuranceReversalResult res;
    const QString document = x.document.trimmed();
    QString state, serial;
    bool pendingBefore = false;  // a request for it went out in an earlier try
    try {
        // The pending row goes first; a row kept by an earlier try says what the scheme did.
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral(
                "insert into SF_YBCXDJ (CXDJH0, JZDH00, BRID00, CZLBMC, ZT0000, CZY000, GZZH00)"
                " values (:d, :jz, :br, :op, '0', :czy, :gz) on conflict (CXDJH0) do nothing"));
            q.Bind("d", document);
            q.Bind("jz", x.settlementNo);
            q.Bind("br", static_cast<qint64>(x.patientId));
            q.Bind("op", x.operation);
            q.Bind("czy", LoginSession.OperatorId);
            q.Bind("gz", InsuranceWorkstationKey());
            q.ExecSQL();
            pendingBefore = q.RowsAffected() == 0;
            q.SetSql(QStringLiteral("select ZT0000, DJLSH0 from SF_YBCXDJ where CXDJH0 = :d"));
            q.Bind("d", document);
            q.Open();
            state = q.FieldByName(QStringLiteral("ZT0000")).AsString().trimmed();
            serial = q.FieldByName(QStringLiteral("DJLSH0")).AsString().trimmed();
            q.Close();
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("医保冲销记录保存失败!"), e.message());
        return res;
    }
    if (state == u"1") {
        qCInfo(lcCharge) << "reversal of" << document << "answered before, not sent again";
        res.outcome = InsuranceReversalOutcome::Reversed;
        res.serial = serial;
        return res;
    }
    if (state == u"2") {
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("该医保单据已经冲销过,不能重复冲销!"), document);
        return res;
    }
    try {
        // Sent before and never heard back from: a reply lying in the folder may be the answer. A
        // reversal asked for the first time has none there; what lies there is another's.
        if (pendingBefore && lateReversalReply(x.operation, document)) {
            res.outcome = InsuranceReversalOutcome::Reversed;
            res.serial = InsuranceExchangeState.rawValue(QStringLiteral("djlsh0"));
            return res;
        }
    } catch (const EDatabaseError& e) {
        qCWarning(lcCharge) << "late reversal reply of" << document << "not kept:" << e.message();
    }
    ClearInsuranceReply();
    TInsuranceExchangeState& s = InsuranceExchangeState;
    s.clear();
    s.setValue(QStringLiteral("cxdjh0"), document);
    s.setValue(QStringLiteral("cardno"), x.cardNo.trimmed());
    s.setValue(QStringLiteral("id0000"), x.personNo.trimmed());
    if (!WriteInsuranceRequest(x.operation, x.ruralFlag)) {
        res.outcome = InsuranceReversalOutcome::NotWritten;
        return res;
    }
    res.sent = true;
    const int waited = RunInsuranceExchangeWait(waitTimerOf(x.operation));
    const bool success = s.value(QStringLiteral("success")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    if (waited != QDialog::Accepted || !success) {
        if (s.has(QStringLiteral("success")) && !success && s.rawValue(QStringLiteral("replyunreadable")).isEmpty()) {
            // refused outright: nothing was reversed, a later try asks again
            try {
                onShortConnection([&](DbQuery& q) {
                    q.SetSql(QStringLiteral("delete from SF_YBCXDJ where CXDJH0 = :d and ZT0000 = '0'"));
                    q.Bind("d", document);
                    q.ExecSQL();
                });
            } catch (const EDatabaseError& e) {
                qCWarning(lcCharge) << "refused reversal of" << document << "left pending:" << e.message();
            }
        }
        res.outcome = InsuranceReversalOutcome::Refused;
        return res;
    }
    res.serial = s.rawValue(QStringLiteral("djlsh0"));
    try {
        keepReversalReply(document, res.serial, s.rawText());
    } catch (const EDatabaseError& e) {
        // Reversed at the scheme, not kept: the caller's unit must not go on without the record.
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("医保已冲销,冲销记录保存失败,请重试!"), e.message());
        return res;
    }
    res.outcome = InsuranceReversalOutcome::Reversed;
    return res;
}

bool PrepareInsuredCharge(int operatorId) {
    QList<ExchangeRow> rows;
    try {
        rows = openRows();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("医保结算记录读取失败!"), e.message());
        return false;
    }
    for (ExchangeRow& r : rows) {
        if (r.state == u"0" && !lateReply(r)) {
            // Nothing known of it: the operator confirms through the exception record, or with
            // the record off it stays in the table for the scheme's own client.
            if (exceptionRecordOn() && InsuranceExceptionRecordPending()) {
                if (!ResolvePendingInsuranceException(operatorId)) return false;
            }
            markRow(r.id, QStringLiteral("2"));
            continue;
        }
        if (r.state != u"1") {
            markRow(r.id, QStringLiteral("1"));
            continue;
        }
        if (committedWith(r.document)) {
            CloseInsuranceExceptionRecord();  // before the row is marked, as a charge ends
            markRow(r.id, QStringLiteral("1"));
            continue;
        }
        if (!reverse(r)) {
            ShowWarningBox(kUnreversed);
            return false;
        }
    }
    if (exceptionRecordOn() && !ResolvePendingInsuranceException(operatorId)) return false;
    if (GetCS(QStringLiteral("SF_SFQYDZQB"), QStringLiteral("0")).trimmed() == u"1" && !RecoverEWalletTopUp(operatorId))
        return false;
    return true;
}

InsuredChargeOutcome RunInsuredChargeExchange(const TInsuredChargeExchange& x) {
    ExchangeRow r;
    r.operation = x.operation;
    r.patientId = x.patientId;
    r.card = x.cardNo.trimmed();
    r.amount = x.amount;
    try {
        const QString msg = storeRow(r, QStringLiteral("0"));
        if (!msg.isEmpty()) throw EDatabaseError(msg);
    } catch (const EDatabaseError& e) {
        rollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("医保结算记录保存失败!"), e.message());
        return InsuredChargeOutcome::NotCharged;
    }
    if (exceptionRecordOn())
        OpenInsuranceExceptionRecord(x.patientId, x.patientName, x.cardNo, LoginSession.OperatorId, ExceptionKind::Charge,
                                     x.amount, x.rowCount);
    auto notCharged = [&] {
        rollBackQuietly();
        markRow(r.id, QStringLiteral("1"), QStringLiteral("2"));
        CloseInsuranceExceptionRecord();
        return InsuredChargeOutcome::NotCharged;
    };
    ClearInsuranceReply();  // nothing of an earlier reply may pass for this one's
    if (!x.writeRequest || !x.writeRequest()) return notCharged();

    const int waited = RunInsuranceExchangeWait(waitTimerOf(x.operation));
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    const bool success = s.value(QStringLiteral("success")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    if (!success) {
        // Refused outright, or no reply at all: the wait has shown why.
        if (s.has(QStringLiteral("success")) && s.rawValue(QStringLiteral("replyunreadable")).isEmpty()) return notCharged();
        rollBackQuietly();
        return InsuredChargeOutcome::Unknown;  // pending row and record stay for the next charge
    }
    r.document = replyDocument(s);
    r.reply = s.rawText();
    QString problem = replyProblem(r, &x);
    if (problem.isEmpty() && waited != QDialog::Accepted) problem = s.value(QStringLiteral("error"));
    if (!r.document.isEmpty()) {
        QString stored;
        try {
            stored = storeRow(r, QStringLiteral("1"));
        } catch (const EDatabaseError& e) {
            // The reply is not kept: its document is known here only, so the charge is reversed now.
            if (problem.isEmpty()) problem = e.message();
        }
        if (!stored.isEmpty()) {
            // The document is taken already: an old reply answered again. Nothing of this one.
            rollBackQuietly();
            ShowDetailMessage(QStringLiteral("医保收费失败"), QStringLiteral("医保返回的单据号已使用过,本次收费未完成!"), stored);
            return InsuredChargeOutcome::Unknown;
        }
    }
    bool hospitalDone = false;
    qint64 settlement = 0;
    if (problem.isEmpty()) {
        try {
            if (x.hospitalStep && x.hospitalStep(settlement)) {
                if (x.commit)
                    x.commit();
                else
                    ExecSql(QStringLiteral("Commit"));
                hospitalDone = true;
            }
        } catch (const std::exception& e) {
            problem = QString::fromUtf8(e.what());
        }
    }
    if (hospitalDone) {
        // The record goes before the row is marked: a record left beside a closed row (the program
        // ended in between) would have the next charge ask the cashier to have the scheme refund a
        // charge the hospital holds. An open row is settled by its document instead.
        CloseInsuranceExceptionRecord();
        try {
            markRow(r.id, QStringLiteral("1"), QString(), settlement);
        } catch (const EDatabaseError& e) {
            // Committed with its settlement: the next look finds it by the document and closes it.
            qCWarning(lcCharge) << "charge row" << r.id << "not marked:" << e.message();
        }
        return InsuredChargeOutcome::Charged;
    }
    rollBackQuietly();
    if (!problem.isEmpty()) ShowDetailMessage(QStringLiteral("医保收费失败"), QStringLiteral("医保收费未完成,将冲销医保费用!"), problem);
    if (r.document.isEmpty()) return InsuredChargeOutcome::Unknown;
    if (reverse(r)) return InsuredChargeOutcome::Reversed;
    ShowWarningBox(kUnreversed);
    return InsuredChargeOutcome::Unreversed;
}
