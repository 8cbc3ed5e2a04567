#include "cards/ewalletrecovery.h"

#include "cards/cardissue.h"
#include "cards/ewallet.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/exceptionrecord.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

namespace {

// Moves the journal into DZQB_LOG under the given name; failures are ignored.
void setJournalAside(const QString& name) {
    QDir dir(LoginIniSettings.EWalletLogDir);
    dir.mkpath(QStringLiteral("DZQB_LOG"));
    const QString target = dir.filePath(QStringLiteral("DZQB_LOG/") + name);
    QFile::remove(target);
    QFile::rename(EWalletJournalPath(), target);
}

QString journalTimeShown(const QString& t) {
    if (t.contains(u':')) return t;
    return t.mid(0, 2) + QStringLiteral(":") + t.mid(2, 2) + QStringLiteral(":") + t.mid(4, 2);
}

// Serialises every desk that books this card transaction until its unit ends: a second desk
// finding the same journal (a shared folder, a failed rename) waits here and then sees the first
// desk's booking.
void lockDebit(const EWalletPayment& p) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select 1 from (select pg_advisory_xact_lock(hashtext(:k))) x"));
    q.Bind(QStringLiteral("k"), p.counter.isEmpty()
                                    ? QStringList{QStringLiteral("DZQB"), p.patientId, p.date, p.time, QString::number(p.amountFen)}.join(u'|')
                                    : QStringList{QStringLiteral("DZQB"), p.cardNo, p.counter, p.terminalNo}.join(u'|'));
    q.Open();
    q.Close();
}

// Booked already: the card transaction (card, counter, terminal) has its row, whoever wrote it.
// A journal written before the card answered has no counter: its payment's own row, or the record
// an earlier recovery of this journal left.
bool creditedAlready(const EWalletPayment& p) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    if (!p.counter.isEmpty()) {
        q.SetSql(QStringLiteral("select 1 from SF_DZQBLS where coalesce(ICKH00, '') = coalesce(:kh, '') and JYJSQ0 = :jsq"
                                " and coalesce(ZDJBH0, '') = coalesce(:zd, '') and CZBZ00 = '0'"));
        q.Bind(QStringLiteral("kh"), p.cardNo);
        q.Bind(QStringLiteral("jsq"), p.counter);
        q.Bind(QStringLiteral("zd"), p.terminalNo);
    } else {
        q.SetSql(QStringLiteral(
            "select 1 from SF_DZQBLS where BRID00 = :brid and DJH000 = :djh"
            " union all select 1 from BM_YBYCJL where BRID00 = :brid and CZLB00 in ('4', '5') and FSRQ00 = :rq"
            " and FSSJ00 = :sj and HJJE00 = :je"));
        q.Bind(QStringLiteral("brid"), p.patientId.toLongLong());
        q.Bind(QStringLiteral("djh"), p.documentNo.toLongLong());
        q.Bind(QStringLiteral("rq"), p.date);
        q.Bind(QStringLiteral("sj"), p.time);
        q.Bind(QStringLiteral("je"), Money::fromFen(p.amountFen).toDbText());
    }
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

void quietRollback() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

// One debit the card made and the account may lack: asked, looked for under the lock, credited
// when missing, recorded in BM_YBYCJL and committed. False (rolled back) when declined or failed.
// `id` is the record's number.
bool resolveDebit(const EWalletPayment& p, int handlingOperator, QString& id) {
    const Money amount = Money::fromFen(p.amountFen);
    if (!AskYesNo(QStringLiteral("病人“") + p.name + QStringLiteral("”(证件号:") + p.idNumber + QStringLiteral(")在") + p.date +
                      QStringLiteral(" ") + journalTimeShown(p.time) + QStringLiteral(",\n已经扣了电子钱包帐户金额: ") +
                      EWalletYuanText(amount) + QStringLiteral("元,而本院预交金帐户未充入,是否充入该笔金额？"),
                  QStringLiteral("提示"))) {
        ExecSql(QStringLiteral("rollback"));
        return false;
    }
    QString outcome;
    try {
        lockDebit(p);
        if (creditedAlready(p)) {
            ShowInfoBox(QStringLiteral("该笔费用已充值过！电子钱包流水表单据号=") + p.documentNo);
            outcome = QStringLiteral("5");
        } else {
            outcome = QStringLiteral("4");
            qint64 movement = 0;
            if (!TopUpPrepayFromEWallet(p.patientId.toDouble(), amount, movement)) return false;
            EWalletPayment row = p;
            const QString stamp = GetServerDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
            row.date = stamp.left(8);
            row.time = stamp.mid(8);
            row.operatorNo = QString::number(LoginSession.OperatorId);
            row.operatorName = LoginSession.OperatorName;
            row.documentNo = QString::number(movement);
            try {
                InsertEWalletRow(row);
            } catch (const EDatabaseError& e) {
                quietRollback();
                ShowDetailMessage(QString(), QStringLiteral("记录写入表SF_DZQBLS失败！") + e.message(), e.message());
                return false;
            }
        }
    } catch (const EDatabaseError& e) {
        quietRollback();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("电子钱包院内充值失败!"), e.message());
        return false;
    }
    try {
        id = InsertInsuranceExceptionRow({p.patientId.toLongLong(), p.name, p.socialCardNo, -1, amount, outcome,
                                          p.operatorNo.toInt(), p.date, p.time, handlingOperator});
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        ShowCaptionedBox(QStringLiteral("错误提示"), QStringLiteral("保存到表bm_ybycjl失败,请联系管理员"), IconError);
        quietRollback();
        return false;
    }
    return true;
}

// The payment dialog's debits the card made (state '1') that this operator never booked: a booked
// one is closed, the others are credited like a journal. False when one stays open. A debit whose
// patient was never saved (a card issue that did not commit) has nobody to credit: the card issue
// lists it for a refund or a booking by hand.
bool resolvePendingDebits(int handlingOperator) {
    struct Row {
        EWalletPayment p;
        QString file;
    };
    QList<Row> rows;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral(
            "select d.DJH000, d.BRID00, d.ICKH00, d.JYJE00, d.DZQBZH, d.ZJHM00, d.SBKH00, d.JYHYE0, d.JYJSQ0, d.JYSCXX,"
            " d.JYFJY0, d.ZDJYRQ, d.ZDJYSJ, d.WJM000, d.CZY000, b.BRXM00, b.BRXB00, b.BRCSRQ"
            " from SF_DZQBDJ d join BM_BRXXB0 b on b.BRID00 = d.BRID00"
            " where d.ZT0000 = '1' and d.CZY000 = :czy order by d.DJH000"));
        q.Bind("czy", LoginSession.OperatorId);
        q.Open();
        auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)).AsString().trimmed(); };
        for (; !q.Eof(); q.Next()) {
            Row r;
            r.p.documentNo = f("DJH000");
            r.p.patientId = f("BRID00");
            r.p.cardNo = f("ICKH00");
            r.p.amountFen = f("JYJE00").toLongLong();
            r.p.walletAccount = f("DZQBZH");
            r.p.idNumber = f("ZJHM00");
            r.p.socialCardNo = f("SBKH00");
            r.p.balanceAfter = f("JYHYE0").toLongLong();
            r.p.counter = f("JYJSQ0");
            r.p.tradeText = f("JYSCXX");
            r.p.tradeRecord = f("JYFJY0");
            r.p.terminalNo = r.p.tradeRecord.mid(30, 12).trimmed();
            r.p.date = f("ZDJYRQ");
            r.p.time = f("ZDJYSJ");
            r.p.operatorNo = f("CZY000");
            r.p.name = f("BRXM00");
            r.p.sex = f("BRXB00");
            r.p.birthDate = f("BRCSRQ");
            r.file = f("WJM000");
            rows.append(r);
        }
        q.Close();
    });
    for (const Row& r : rows) {
        // Booked by its payment after all (the commit went through, closing it did not).
        bool booked = false;
        try {
            lockDebit(r.p);
            booked = creditedAlready(r.p);
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError& e) {
            quietRollback();
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("电子钱包院内充值失败!"), e.message());
            return false;
        }
        if (!booked) {
            QString id;
            if (!resolveDebit(r.p, handlingOperator, id)) return false;
        }
        try {
            CloseEWalletDebit(r.p.documentNo);
        } catch (const EDatabaseError&) {
            // Booked either way: the next look finds its row and closes it then.
        }
        if (!r.file.isEmpty()) QFile::remove(r.file);
    }
    return true;
}

}  // namespace

bool TopUpPrepayFromEWallet(double patientId, Money amount, qint64& movementNo) {
    StoredProc p(QStringLiteral("SP_SF_BRZHXX"));
    p.In("AD_BRID00", static_cast<qint64>(patientId))
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AS_JFLBMC", QStringLiteral("门诊预交金"))
        .In("AD_XJYE00", 0)
        .In("AD_ZZYE00", amount.toDbText())
        .In("AD_BJJE00", 0)
        .In("AD_TYJE00", 0)
        .In("AD_YXQFJE", 0)
        .In("AS_ZFFSMC", QStringLiteral("电子钱包"))
        .In("AS_ZPH000", QStringLiteral("门诊收费"))
        .In("AS_ZPKHYH", QString())
        .In("AS_ZPDWMC", QString())
        .In("AS_YJJXH0", QStringLiteral("0"))
        .In("AS_CZBZ00", QStringLiteral("0"))
        .Out("AD_PJH000")
        .Messages()
        .In("as_COMMIT", QStringLiteral("N"));
    dm().ExecProc(p);
    movementNo = p.Value("AD_PJH000").toLongLong();
    if (!p.Failed()) return true;
    ExecSql(QStringLiteral("Rollback"));
    ShowDetailMessage(QStringLiteral("电子钱包院内充值失败!"), p.YHMSG0(), p.SYSMSG());
    return false;
}

bool RecoverEWalletTopUp(int handlingOperator) {
    try {
        RecoverCardIssueDebits(true);
    } catch (const EDatabaseError&) {
        // Only a list to look into: it never holds up the payment.
    }
    if (!resolvePendingDebits(handlingOperator)) return false;
    if (!QFile::exists(EWalletJournalPath())) return true;
    EWalletPayment p;
    if (!ReadEWalletLog(EWalletJournalPath(), p)) {
        // Nothing in it can be credited to anyone; it is kept for the administrator to check.
        const QString name = QStringLiteral("Dzqbrz_damaged_") + AppClock::now().toString(QStringLiteral("yyyyMMddHHmmss")) +
                             QStringLiteral(".ini");
        setJournalAside(name);
        ShowWarningBox(QStringLiteral("电子钱包流水文件Dzqbrz.ini已损坏，无法充入预交金帐户，已移至DZQB_LOG\\") + name +
                       QStringLiteral("，请联系管理员核对！"));
        return true;
    }
    if (p.outcomeUnknown) {
        // The card never said whether it paid. When it still holds what it held, it did not.
        QString text;
        int now = 0;
        if (GetWalletCardInfo(LoginSession.HospitalId, 2, text, now) == 0 && p.balanceBefore >= 0 && now == p.balanceBefore) {
            setJournalAside(QStringLiteral("Dzqbrz_wkk_") + p.date + p.time + QStringLiteral(".ini"));
            ShowInfoBox(QStringLiteral("病人“") + p.name + QStringLiteral("”上次的电子钱包支付未扣款，无需充入。"));
            return true;
        }
    }
    QString id;
    if (!resolveDebit(p, handlingOperator, id)) return false;
    setJournalAside(QStringLiteral("Dzqbrz_ycjl_") + id + QStringLiteral(".ini"));
    return true;
}
