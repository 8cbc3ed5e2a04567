/*
 * Builds the registration list's SQL from typed criteria and prepares a slip for reprinting.
 * BuildList only composes text and bound values, with Conditions keeping the two in step; running
 * the query is left to the caller. PrepareSlipReprint does touch the database: it reads the
 * registration, then its receipt, takes a new serial when the slip type asks for one, commits, and
 * only then fills the global RegistrationSlipFields. A database error or refusal up to the commit
 * rolls back, shows a message and leaves those fields as they were.
 */
#include "registration/registrationquery.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/regslipfields.h"
#include "registration/registrationpresets.h"
#include "receipts/receiptbooks.h"

#include <QDate>

namespace RegistrationQuery {

namespace {
// Number columns of the list: the count row gives them 0, every other column an empty text.
const QStringList& numberColumns() {
    static const QStringList n = {"GHID00", "BRID00", "FBBH00", "LBBH00", "GHY000", "GHKS00", "JZKS00", "JZYS00",
                                  "THY000", "PJH000", "GHYXTS", "ZFGHF0", "GHJE00", "DJH000", "FYHJJE"};
    return n;
}

// Collects a where clause and its bound values together. Each added piece starts with " and ", so
// the caller must put a first condition into sql before adding more.
class Conditions {
public:
    QString sql;
    DbBinds binds;
    void add(const QString& condition, const QString& value) {
        // The name comes from the number of values already bound, which keeps it unique: after d1
        // and d2 the first added value is p2. Values must therefore only be appended, never
        // removed.
        const QString name = QStringLiteral("p%1").arg(binds.size());
        sql += QStringLiteral(" and ") + QString(condition).replace(QStringLiteral(":v"), QLatin1Char(':') + name);
        binds.append({name, value});
    }
    // a typed "%", "_" or "\" is a character of the name, not a wildcard
    void contains(const char* column, const QString& value) {
        if (value.trimmed().isEmpty()) return;
        add(QLatin1String(column) + QStringLiteral(" like :v escape '\\'"),
            QLatin1Char('%') + EscapeLikeText(value.trimmed()) + QLatin1Char('%'));
    }
    // a padded number matches stored padded or not, as a blank-padded comparison would
    void equals(const char* column, const QString& value, int pad = 0) {
        const QString v = value.trimmed();
        if (v.isEmpty()) return;
        if (pad <= 0) {
            add(QLatin1String(column) + QStringLiteral(" = :v"), v);
            return;
        }
        // Both names are taken before either value is appended, hence the + 1. With two values
        // bound, the pair becomes p2 for the trimmed text and p3 for the padded one.
        const QString plain = QStringLiteral("p%1").arg(binds.size()), padded = QStringLiteral("p%1").arg(binds.size() + 1);
        sql += QStringLiteral(" and %1 in (:%2, :%3)").arg(QLatin1String(column), plain, padded);
        binds.append({plain, v});
        binds.append({padded, PadRight(v, pad)});
    }
};

QString plainNumber(Money m) {
    QString t = m.toString(4);
    // Zeros are cut only behind a decimal point, otherwise "100" would shrink to "1". "12.5000"
    // becomes "12.5", and "30.0000" becomes "30" once its bare point is dropped too.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t;
}
}  // namespace

// BuildList uses this one order for the inner select, the outer select and the count row. A new
// numeric column must also go into numberColumns, or the count row offers a text where the union
// expects a number.
const QStringList& ListColumns() {
    static const QStringList c = {
        "YBMC00", "GHID00", "BRBLH0", "GHH000", "YBGHH0", "GHLB00", "GHLBMC", "BRID00", "SFCZ00", "SFCZMC", "XM0000",
        "BRDH00", "BRLXDH", "XB0000", "CSRQ00", "FBBH00", "FBMC00", "LBBH00", "JFLBMC", "GFZH00", "GHRQ00", "GHSJ00",
        "GHY000", "GHYXM0", "GHKS00", "GHKSMC", "JZRQ00", "JZSJ00", "JZKS00", "JZYS00", "JZYSXM", "THRQ00", "THSJ00",
        "THY000", "THYXM0", "SFYY00", "PJH000", "THBZ00", "GHYXTS", "HZLB00", "HZLBMC", "SFNLYD", "NLYDMC", "HZSJD0",
        "HZSJN0", "JZSJN0", "ZFGHF0", "GHJE00", "DJH000", "BRJTDZ", "ZDMC00", "FYHJJE"};
    return c;
}

TRegistrationListQuery BuildList(const TRegistrationCriteria& c) {
    Conditions w;
    w.sql = QStringLiteral("GHRQ00 between :d1 and :d2");
    w.binds = {{QStringLiteral("d1"), c.fromDate}, {QStringLiteral("d2"), c.toDate}};
    // The two windows use separate sets of criteria: with ownQuery set, the fields of the other
    // branch are ignored, and the reverse. The date range above applies to both.
    if (c.ownQuery) {
        // "现金结算" names no account category of its own: the cash registrations are category 0
        if (c.accountCategory.trimmed() == QStringLiteral("现金结算")) w.sql += QStringLiteral(" and LBBH00 = 0");
        else w.equals("JFLBMC", c.accountCategory);
        // Date and time are joined into one text so that the times bound only the ends of the
        // range. From 20240101 08:00:00 to 20240103 12:00:00, a registration at 20:00 on the 2nd
        // is still found, which separate time conditions would exclude.
        w.add(QStringLiteral("concat(GHRQ00, GHSJ00) >= :v"), c.fromDate + c.fromTime);
        w.add(QStringLiteral("concat(GHRQ00, GHSJ00) <= :v"), c.toDate + c.toTime);
    } else {
        w.equals("GHH000", c.regNo, 12);
        w.contains("GHLBMC", c.category);
        w.contains("SFCZMC", c.firstOrReturn);
        w.contains("GHKSMC", c.department);
        w.contains("GHYXM0", c.clerkName);
        w.contains("JZYSXM", c.doctorName);
        if (!c.cancelFrom.trimmed().isEmpty()) w.add(QStringLiteral("THRQ00 >= :v"), c.cancelFrom.trimmed());
        if (!c.cancelTo.trimmed().isEmpty()) w.add(QStringLiteral("THRQ00 <= :v"), c.cancelTo.trimmed());
        w.equals("THYXM0", c.cancelClerk);
        // Unlike contains, this puts a wildcard only at the end, so the name must start with the
        // typed text.
        if (!c.name.trimmed().isEmpty())
            w.add(QStringLiteral("XM0000 like :v escape '\\'"), EscapeLikeText(c.name.trimmed()) + QLatin1Char('%'));
        w.equals("CSRQ00", c.birthDate);
        w.equals("XB0000", c.sex);
        w.equals("BRBLH0", c.recordNo, 30);
        w.equals("FBMC00", c.feeClass);
        w.equals("GFZH00", c.certificateNo);
        w.equals("HZLB00", c.queueCategory);
        if (!c.cardNo.trimmed().isEmpty())
            w.add(QStringLiteral("BRID00 in (select i.BRID00 from IC_YHXX00 i where i.ICKH00 = :v and i.ZT0000 = '1')"),
                  c.cardNo.trimmed());
    }
    QStringList countRow;
    // Builds one value per list column, in list order, because a union matches its columns by
    // position. The count travels as text in the GHRQ00 column, next to the label in GHH000. As an
    // aggregate without grouping, it yields its single row even when nothing matched, showing 0.
    for (const QString& col : ListColumns()) {
        if (col == QLatin1String("GHH000")) countRow << QStringLiteral("'合计数'");
        else if (col == QLatin1String("GHRQ00")) countRow << QStringLiteral("count(*)::text");
        else if (numberColumns().contains(col)) countRow << QStringLiteral("0");
        else countRow << QStringLiteral("''");
    }
    const QString cols = ListColumns().join(QStringLiteral(", "));
    TRegistrationListQuery q;
    // the matching rows are read once; the count row comes last whatever the order of the rest
    q.sql = QStringLiteral("with m as materialized (select ") + cols + QStringLiteral(" from VW_SF_BRGH00 where ") +
            w.sql + QStringLiteral(") select ") + cols + QStringLiteral(" from (select m.*, 0 as KVROW from m union all select ") +
            countRow.join(QStringLiteral(", ")) +
            QStringLiteral(", 1 from m) x order by x.KVROW, x.GHRQ00, x.GHSJ00, x.GHH000");
    q.binds = w.binds;
    return q;
}

QString FeeTotalText(Money total) { return QStringLiteral("挂号下所发生的总费用:") + plainNumber(total) + QStringLiteral("元"); }

// The account category is named only for the result window's own query, since the other branch of
// BuildList does not filter by it.
QString Describe(const TRegistrationCriteria& c) {
    QString t = QStringLiteral("挂号日期:%1-%2").arg(c.fromDate, c.toDate);
    if (c.ownQuery && !c.accountCategory.trimmed().isEmpty()) t += QStringLiteral(" 帐户类别:") + c.accountCategory.trimmed();
    return t;
}

bool CancelDateTextValid(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return true;
    if (t.size() != 8) return false;
    // Only the ASCII digits pass, so full-width ones are refused here. The calendar check after
    // the loop then rejects texts such as "20230230".
    for (const QChar ch : t)
        if (ch < u'0' || ch > u'9') return false;
    return QDate::fromString(t, QStringLiteral("yyyyMMdd")).isValid();
}

QString CancelDateHint() { return QStringLiteral("请输入8位日期格式,如:20010101"); }

bool PrepareSlipReprint(const QString& registrationNo) {
    const QString no = registrationNo.trimmed();
    // The list's count row carries 合计数 as its registration number; choosing it, or nothing, ends
    // here without a message.
    if (no.isEmpty() || no == QStringLiteral("合计数")) return false;
    DbQuery& q = dm().qryCmd;
    QVariantMap r;
    try {
        q.Close();
        q.SetSql(QStringLiteral("select v.GHH000, v.BRBLH0, v.XM0000, v.XB0000, v.CSRQ00, v.GHLBMC, v.GHKSMC, v.JZYSXM, v.GHRQ00, "
                                "v.GHYXM0, v.YBGHH0, v.ZFGHF0, kv_pj_standing_id(v.PJH000) as PJH000 "
                                "from VW_SF_BRGH00 v where v.GHH000 = :ghh"));
        q.Bind(QStringLiteral("ghh"), PadRight(no, 12));
        q.Open();
        if (q.IsEmpty()) {
            q.Close();
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未查找该挂号单对应的挂号信息,票据显示失败!"), IconInformation);
            return false;
        }
        // The row is copied out because the same query object is used again below for the receipt.
        // Keys are put in upper case to match the lookups, whatever case the database reports.
        for (int i = 0; i < q.FieldCount(); ++i) r.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    const auto v = [&](const char* c) { return r.value(QLatin1String(c)).toString(); };
    // An empty or non-numeric id becomes 0, which skips the receipt read below and leaves the
    // serial empty.
    const qint64 receipt = v("PJH000").toLongLong();
    QString serial, hint = QStringLiteral("0");
    Money cash, account;
    try {
        if (receipt != 0) {
            // what the patient paid himself, by cash, bank card or e-wallet, beside the account's part
            q.SetSql(QStringLiteral("select PJXH00, XJJE00 + YHKJE0 + DZQBJE, ZZJE00 from SF_PJSYQK where PJH000 = :id"));
            q.Bind(QStringLiteral("id"), receipt);
            q.Open();
            if (!q.IsEmpty()) {
                serial = q.Field(0).AsString();
                cash = Money::fromDbText(q.Field(1).AsString());
                account = Money::fromDbText(q.Field(2).AsString());
            }
            q.Close();
        }
        hint = GetCurrentReceiptSerial(q, LoginSession.OperatorId, 0);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    // For other slip types nothing is written to the database and the serial stays that of the
    // receipt read above.
    if (LoadedParameters.SF_GHDLX0.trimmed() == QLatin1String("9")) {
        // the serial is the one the book gives under its lock; the number shown is only a hint
        StoredProc p(QStringLiteral("SP_SF_FPBD00_REG000"));
        p.In(QStringLiteral("AD_PJH000"), receipt)
            .In(QStringLiteral("AS_YJJXH0"), hint)
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AS_CZBZ00"), QStringLiteral("5"))
            .Out(QStringLiteral("AD_NEWPJH"))
            .Messages();
        try {
            dm().ExecProc(p);
            // A refusal by the procedure arrives as a result, not as an exception, so it needs its
            // own rollback and message.
            if (p.Failed()) {
                RollBackQuietly();
                ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
                return false;
            }
            // The new serial is read before the commit, so a failure of this read still undoes
            // what the procedure did.
            q.SetSql(QStringLiteral("select PJXH00 from SF_PJSYQK where PJH000 = :id"));
            q.Bind(QStringLiteral("id"), p.Value(QStringLiteral("AD_NEWPJH")));
            q.Open();
            serial = q.Field(0).AsString();
            q.Close();
            ExecSql(QStringLiteral("Commit"));
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            ShowDbError(QStringLiteral("操作失败"), QStringLiteral("补打挂号单失败!"), e.message());
            return false;
        }
    }
    TRegistrationSlipFields& f = RegistrationSlipFields;
    // Clears what an earlier slip left behind. This has to come before GetQueueSlotText, which
    // writes the queue label into this same structure.
    f = TRegistrationSlipFields{};
    f.SlipSerial = QStringLiteral("[补]") + serial;
    f.RegistrationNo = v("GHH000");
    f.RecordNo = v("BRBLH0");
    f.PatientName = v("XM0000");
    f.PatientSex = v("XB0000");
    f.RegistrationClass = v("GHLBMC");
    f.ClinicName = v("GHKSMC");
    f.DoctorName = v("JZYSXM");
    // the slip's forms hold a "yyyy-MM-dd" date in its box: the long form would run into the label beside it
    const auto slipDate = [](const QString& yyyymmdd) {
        const QDate d = QDate::fromString(yyyymmdd.trimmed(), QStringLiteral("yyyyMMdd"));
        // A blank or impossible date prints as an empty box.
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    };
    f.BirthDate = slipDate(v("CSRQ00"));
    f.VisitDate = slipDate(v("GHRQ00"));
    try {
        // Returns the time range and, as a side effect, sets BookletFeeLine. The commit is already
        // done by now, so an error here costs only the slot, not the reprint.
        f.QueueTime = GetQueueSlotText(no);
    } catch (const EDatabaseError&) {
        f.QueueTime.clear();  // a slip without its slot still shows
    }
    f.OperatorText = v("GHYXM0");
    f.InsuranceFlag = v("YBGHH0");
    const QString total = (cash + account).toString(2);
    f.RegistrationFee = total;
    f.FeeText = total + QStringLiteral("元");
    f.AmountText = f.FeeText;
    // Taken from the patient's own payment, not from the total. With 12.00 paid by himself, 3.00
    // from the account and ZFGHF0 of 5, the total shows 15.00 and this field 7.00.
    f.ConsultationFee = (cash - Money::parse(v("ZFGHF0"))).toString(2);
    return true;
}

}  // namespace RegistrationQuery
