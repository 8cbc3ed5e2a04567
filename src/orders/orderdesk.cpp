/*
 * Answers the questions the order windows put to the database and builds the SQL text they share.
 * LookupOrderVisit turns a stored procedure's results into an OrderVisit, whose three class codes
 * ItemSourceFor then turns into the view and filter of the item picker. EditExecDepts works down a
 * chain of sources until one names an executing department. OrderDeskCondition returns a condition
 * with two open parameters, and HeldOrderList prepares the text for one of them.
 */
#include "orders/orderdesk.h"

#include "cards/cardprocs.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"

#include <QRegularExpression>

QString OrderVisit::BalanceText() const {
    return kind == u"1" ? QStringLiteral("住院:") + inBalance.toString(2) : QStringLiteral("门诊:") + outBalance.toString(2);
}

OrderVisit LookupOrderVisit(double patientId, const QString& kind, const QString& number) {
    // Without a number the patient id alone is passed. With one, an id of 0 goes in as a null
    // value, so number and kind alone decide.
    StoredProc& p = number.trimmed().isEmpty()
                        ? RunSProcGetBrxx(QVariant(static_cast<qint64>(patientId)), QString(), QString())
                        : RunSProcGetBrxx(patientId != 0 ? QVariant(static_cast<qint64>(patientId)) : QVariant(), kind,
                                          number.trimmed());
    auto text = [&p](const char* name) { return p.Value(QString::fromLatin1(name)).toString().trimmed(); };
    OrderVisit v;
    v.number = text("PZYHGHH");
    v.visitId = text("PZYGHID").toDouble();
    v.patientId = text("PBRID00").toDouble();
    v.kind = text("PMZZYBZ").left(1);
    // An empty kind counts as outpatient. The class defaults below, "0", "0" and "1", are the same
    // ones ItemSourceFor falls back to.
    if (v.kind.isEmpty()) v.kind = QStringLiteral("0");
    v.name = text("PXM0000");
    v.sex = text("PXB0000");
    v.age = text("PBRNL00");
    v.bed = text("PCH0000");
    v.dept = text("PKSMC00");
    v.insuranceName = text("PYBMC00");
    v.feeClassName = text("PFBMC00");
    v.insuranceClass = text("PYBLB00").isEmpty() ? QStringLiteral("0") : text("PYBLB00");
    v.insuredClass = text("PYBBRLB").isEmpty() ? QStringLiteral("0") : text("PYBBRLB");
    v.feeClassNo = text("PFBBH00").isEmpty() ? QStringLiteral("1") : text("PFBBH00");
    // A balance that is empty or unreadable becomes Money() and does not fail the look-up.
    v.outBalance = Money::tryParse(text("PMZYE00")).value_or(Money());
    v.inBalance = Money::tryParse(text("PZYYE00")).value_or(Money());
    return v;
}

QString HeldOrderList(const QString& held) {
    // The leading 0 keeps the list from ever being empty. "0 , 12 , x" gives "0,0,12" and an empty
    // text gives "0", so the numeric[] cast in OrderDeskCondition meets digits only.
    QStringList numbers{QStringLiteral("0")};
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,14}$"));
    for (const QString& part : held.split(u','))
        if (digits.match(part.trimmed()).hasMatch()) numbers << part.trimmed();
    return numbers.join(u',');
}

QString OrderCodeOr(const QString& code, const QString& fallback) {
    // ItemSourceFor writes the result between quotes in SQL text, so a code with a quote, a blank
    // inside or more than ten characters is replaced by the fallback.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z]{1,10}$"));
    return re.match(code.trimmed()).hasMatch() ? code.trimmed() : fallback;
}

OrderItemSource ItemSourceFor(const QString& insuranceClass, const QString& insuredClass, const QString& feeClassNo) {
    // A class that OrderCodeOr rejects becomes "0" and so takes the second view. Classes "2", "1",
    // "3" give ybbrlb = '1', YBZXLB = '2', fbbh00 = '3': the insured class fills the first place,
    // not the insurance class.
    const QString cls = OrderCodeOr(insuranceClass, QStringLiteral("0"));
    if (cls != u"0")
        return {QStringLiteral("VW_YJ_YBFYYZ"),
                QStringLiteral("(ybbrlb = '%1' and YBZXLB = '%2' and fbbh00 = '%3' and sfsfxm = 'Y') or sfsfxm = 'N'")
                    .arg(OrderCodeOr(insuredClass, QStringLiteral("0")), cls, OrderCodeOr(feeClassNo, QStringLiteral("1")))};
    return {QStringLiteral("VW_YJ_FBFYYZ"),
            QStringLiteral("(ybbrlb = '0' and ybzxlb = '0' and fbbh00 = '1' and sfsfxm = 'Y') or sfsfxm = 'N'")};
}

QList<QPair<QString, QString>> EditExecDepts(qint64 itemId, qint64 requestingDept) {
    QList<QPair<QString, QString>> depts;
    DbQuery q(&dm().DBHis);
    auto readAll = [&q, &depts] {
        for (q.Open(); !q.Eof(); q.Next()) depts << qMakePair(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    // Returned for an item marked 'Y' in DLKSZX, and again as the last resort when neither view
    // has a row.
    const QPair<QString, QString> login{LoginSession.DeptName, QString::number(LoginSession.DeptId)};
    q.SetSql(QStringLiteral("select z.DLKSZX, b.BMBH00, b.BMMC00 from BM_ZLZD00 z left join BM_BMBM00 b on b.BMBH00 = z.ZXKS00 "
                            "where z.ZLXMID = :item"));
    q.Bind(QStringLiteral("item"), itemId);
    q.Open();
    // The three values are copied out before Close because the same query object runs the next
    // statements.
    const QString ownDept = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    const qint64 fixedNo = q.IsEmpty() ? 0 : q.Field(1).AsString().toLongLong();
    const QString fixedName = q.IsEmpty() ? QString() : q.Field(2).AsString().trimmed();
    q.Close();
    if (ownDept == u"Y") return {login};
    if (fixedNo > 0) return {qMakePair(fixedName, QString::number(fixedNo))};
    q.SetSql(QStringLiteral("select BMMC00, BMBH00 from VW_YS_YJJSKS where SQXMKS = :dept and ZLXMID = :item order by BMBH00"));
    q.Bind(QStringLiteral("dept"), requestingDept);
    q.Bind(QStringLiteral("item"), itemId);
    readAll();
    // The first view is limited to the requesting department; the second lists the item's
    // departments whoever asks.
    if (depts.isEmpty()) {
        q.SetSql(QStringLiteral("select BMMC00, BMBH00 from VW_YS_YJZXKS where ZLXMID = :item order by BMBH00"));
        q.Bind(QStringLiteral("item"), itemId);
        readAll();
    }
    if (depts.isEmpty()) depts << login;
    return depts;
}

// The alias replaces each %1, while :dept and :held stay open for the caller to bind. A row counts
// as reversed when another row of the same ZYHGHH carries its number in CXDJH0; a row with its own
// CXDJH0 set stays only with a positive quantity.
QString OrderDeskCondition(const QString& a) {
    // received from the visit's department, or ordered by it
    return QStringLiteral(
               "(%1.YJKSBH = :dept"
               " or (%1.ZLXMID in (select f.ZLXMID from vw_XT_xmfwfx f where f.jsxmks = :dept)"
               "     and %1.KDKSBH in (select f.SQXMKS from vw_XT_xmfwfx f where f.jsxmks = :dept))"
               " or %1.KDKSBH = :dept)"
               " and not exists (select 1 from YJ_YW0000 r where r.CXDJH0 = %1.YJDJH0 and r.ZYHGHH = %1.ZYHGHH)"
               " and (coalesce(%1.CXDJH0, 0) = 0 or %1.SL0000 > 0) and %1.SFDJH0 = 0"
               " and %1.YJDJH0 <> all (string_to_array(:held, ',')::numeric[])")
        .arg(a);
}
