/*
 * Reads from DBHis what fee entry needs when it loads a visit, and returns it as plain structs.
 * The results feed one another: the insurance kind and fee class from ReadPatient are the key
 * ReadInsuranceClass looks up, and the centre kind found there, with the patient kind, is the key
 * for ReadPatientKind. The readers use a query of their own and keep nothing between calls. A
 * missing row is not an error: the caller gets default values, with `found` left false in the
 * structs that have it. The three objects defined first are shared by the whole program.
 */
#include "charging/visitload.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "printing/invoicingsystem.h"

#include <limits>

TFeeEntryShared FeeEntryShared;
// Filled during static initialisation, so StandardSpecialDiseaseDialogs must not read globals of
// other translation units: the order in which those are constructed is not fixed.
SpecialDiseaseDialogs FeeEntrySpecialDiseaseDialogs = StandardSpecialDiseaseDialogs();
std::function<QString(int mode)> FeeEntryInvoicingStatus = KpConnectAndDescribe;

namespace VisitLoad {

namespace {
// Registration numbers are compared by plain equality, so the text bound to :ghh must have the
// padded width: "A123" goes out as 12 characters. Trimming first keeps blanks typed around the
// number from counting towards the width.
QString regNo12(const QString& no) { return PadRight(no.trimmed(), 12); }
}  // namespace

// Fields are read by position, so the select list and the indices below must be changed together.
// The cast in the statement fixes the type of the bound id.
Patient ReadPatient(qint64 patientId) {
    Patient p;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select fbbh00, YBKH00, YBID00, YBLB00, YBBRLB, brztqk, tydwmc, BRJTDZ, BRDH00, BRZJBH from bm_brxxb0 "
                            "where brid00 = cast(:id as numeric)"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Open();
    // An unknown patient comes back with found = false, fee class 0 and empty texts. Check `found`
    // before relying on the rest.
    if (q.IsEmpty()) return p;
    p.found = true;
    p.feeClass = q.Field(0).AsInteger();
    p.insuranceCardNo = q.Field(1).AsString().trimmed();
    p.insuranceId = q.Field(2).AsString().trimmed();
    p.insuranceKind = q.Field(3).AsString().trimmed();
    p.patientKind = q.Field(4).AsString().trimmed();
    p.stateText = q.Field(5).AsString().trimmed();
    p.contractUnit = q.Field(6).AsString().trimmed();
    p.address = q.Field(7).AsString().trimmed();
    p.phone = q.Field(8).AsString().trimmed();
    p.idDocumentNo = q.Field(9).AsString().trimmed();
    return p;
}

// This result has no `found` flag: an unknown pair of insurance kind and fee class gives empty
// names and a default ratio, which looks the same as a row whose columns are blank.
InsuranceClass ReadInsuranceClass(const QString& insuranceKind, int feeClass) {
    InsuranceClass c;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YBMC00, YBZXLB, SFXNH0, MRZFBL from ic_ybbrlb where YBLB00 = :lb and FBBH00 = :fb"));
    q.Bind(QStringLiteral("lb"), insuranceKind);
    q.Bind(QStringLiteral("fb"), feeClass);
    q.Open();
    if (q.IsEmpty()) return c;
    c.name = q.Field(0).AsString().trimmed();
    c.centreKind = q.Field(1).AsString().trimmed();
    c.newRural = q.Field(2).AsString().trimmed();
    // A ratio that does not parse as a number becomes a default Quantity instead of failing the
    // whole load.
    c.drugDefaultRatio = Quantity::tryParse(q.Field(3).AsString()).value_or(Quantity());
    return c;
}

// Without a matching row the struct's own default stays, so catalogueLimit is 1. With a row it is
// whatever the column holds, 0 included.
PatientKind ReadPatientKind(const QString& centreKind, const QString& patientKind) {
    PatientKind k;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select FBMGZ0, SFMLXZ from bm_ybbrlb where YBZXLB = :zx and YBBRLB = :lb"));
    q.Bind(QStringLiteral("zx"), centreKind);
    q.Bind(QStringLiteral("lb"), patientKind);
    q.Open();
    if (q.IsEmpty()) return k;
    k.found = true;
    k.ruleCode = q.Field(0).AsString().trimmed();
    k.catalogueLimit = q.Field(1).AsInteger();
    return k;
}

// Text and binds are built together so that whoever runs the statement can bind exactly what it
// names. `binds` is replaced, not extended. Patient 42 with number "A123" gives two binds, id = 42
// and ghh = "A123" padded to 12; with a blank number only id is bound and the documents of all the
// patient's registrations count.
QString VisitSpecialDiseaseSql(qint64 patientId, const QString& registrationNo, DbBinds& binds) {
    QString sql = QStringLiteral("select tsbzbh as BH0000, tsbzmc as MC0000 from VW_SF_YBTZBZ where djh000 = 0 "
                                 "and BRID00 = cast(:id as numeric) and coalesce(trim(tsbzbh), '') <> ''");
    binds = {{QStringLiteral("id"), patientId}};
    if (!registrationNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and GHH000 = :ghh");
        binds.append({QStringLiteral("ghh"), regNo12(registrationNo)});
    }
    return sql + QStringLiteral(" group by tsbzbh, tsbzmc order by tsbzbh");
}

QVector<SpecialDiseaseDialogs::Listed> ReadVisitSpecialDiseases(qint64 patientId, const QString& registrationNo) {
    QVector<SpecialDiseaseDialogs::Listed> r;
    DbQuery q(&dm().DBHis);
    DbBinds binds;
    q.SetSql(VisitSpecialDiseaseSql(patientId, registrationNo, binds));
    // The builder above has filled `binds` by now, with one or two entries, so the loop has to
    // follow SetSql.
    for (const auto& b : binds) q.Bind(b.first, b.second);
    for (q.Open(); !q.Eof(); q.Next()) r.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
    return r;
}

// Builds the statement from the filters that are filled in. A blank registration number drops that
// condition and takes the patient's documents from every registration.
QVector<UnbilledDocument> ReadUnbilled(qint64 patientId, const QString& registrationNo, const QString& kind,
                                       const QString& diseaseNo, const QString& specialDiseaseCode,
                                       const QString& visitDiseaseCode) {
    QVector<UnbilledDocument> r;
    DbQuery q(&dm().DBHis);
    QString sql = QStringLiteral("select djlsh0, zldccf from vw_sf_wjzcf where BRID00 = cast(:id as numeric) and cfyjbz = :k");
    const bool withReg = !registrationNo.trimmed().isEmpty();
    if (withReg) sql += QStringLiteral(" and GHH000 = :ghh");
    // `diseaseNo` only switches the filter on; its value is never compared. With it blank,
    // documents of any disease are returned. With it filled, a filled `specialDiseaseCode` selects
    // documents carrying `visitDiseaseCode`, and a blank one selects documents that carry no
    // disease code. So ("7", "", "B2") lists the documents without a code, while ("7", "A1", "B2")
    // lists those of B2.
    const bool byDisease = !diseaseNo.trimmed().isEmpty() && !specialDiseaseCode.trimmed().isEmpty();
    const bool blankDisease = !diseaseNo.trimmed().isEmpty() && specialDiseaseCode.trimmed().isEmpty();
    if (byDisease) sql += QStringLiteral(" and rpad(TSBZBH, 12) = :tsbz");
    else if (blankDisease) sql += QStringLiteral(" and coalesce(trim(TSBZBH), '') = ''");
    q.SetSql(sql + QStringLiteral(" order by djlsh0"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("k"), kind);
    // The optional values are bound under the same flags that added their placeholders, which
    // keeps text and binds in step.
    if (withReg) q.Bind(QStringLiteral("ghh"), regNo12(registrationNo));
    if (byDisease) q.Bind(QStringLiteral("tsbz"), PadRight(visitDiseaseCode.trimmed(), 12));
    for (q.Open(); !q.Eof(); q.Next()) r.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
    return r;
}

// Lists the fee lines of the registration's unsettled documents in category 0. What a line did not
// store is taken from the item dictionary, and the left joins keep lines whose item, department or
// doctor has no entry. A line of 5.00 that stored neither price nor quantity shows as 5.00 times
// 1, so price times quantity still gives its amount.
QVector<AccountFeeLine> ReadRegFeeOnAccount(const QString& registrationNo) {
    QVector<AccountFeeLine> r;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select b.DJH000, coalesce(m.XMMC00, i.XMMC00) as XMMC00, coalesce(m.XMGG00, i.GG0000) as XMGG00, "
        "coalesce(m.XMDW00, i.DW0000) as XMDW00, coalesce(m.XMDJ00, m.HJJE00) as XMDJ00, coalesce(m.XMSL00, 1) as XMSL00, "
        "m.HJJE00, m.ZFJE00, m.JZJE00, m.GFJE00, d.BMMC00, y.ZWXM00, m.ZFBL00, p.XMMC00 as fpxmmc, m.XMBH00 "
        "from kv_sf_unsettled b join SF_FYMX00 m on m.DJH000 = b.DJH000 "
        "left join bm_yysfxm i on i.SFXMID = m.XMBH00 left join bm_fpxm00 p on p.FPXMID = i.MZFPID "
        "left join BM_BMBM00 d on d.BMBH00 = m.KDKS00 left join BM_YGBM00 y on y.YGBH00 = m.KDYS00 "
        "where b.JFLBID = 0 and b.MZH000 = :ghh and coalesce(m.CXBZ00, 'Z') = 'Z' "
        "order by b.DJH000, m.XH0000"));
    q.Bind(QStringLiteral("ghh"), regNo12(registrationNo));
    // The indices 0 to 14 follow the select list, so a new column belongs at its end. The texts
    // are passed on untrimmed.
    for (q.Open(); !q.Eof(); q.Next()) {
        AccountFeeLine l;
        l.docNo = q.Field(0).AsString();
        l.name = q.Field(1).AsString();
        l.spec = q.Field(2).AsString();
        l.unit = q.Field(3).AsString();
        l.price = q.Field(4).AsString();
        l.qty = q.Field(5).AsString();
        l.amount = q.Field(6).AsString();
        l.cash = q.Field(7).AsString();
        l.account = q.Field(8).AsString();
        l.other = q.Field(9).AsString();
        l.dept = q.Field(10).AsString();
        l.doctor = q.Field(11).AsString();
        l.ratio = q.Field(12).AsString();
        l.invoiceItem = q.Field(13).AsString();
        l.itemId = q.Field(14).AsString();
        r.append(l);
    }
    return r;
}

// `category` is the JFLBID of the account. The inner join means that an account whose category is
// missing from BM_BRJFLB is reported as not found, just like a patient without one.
Account ReadAccount(qint64 patientId, int category) {
    Account a;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select b.JFLBMC, a.XJYE00, a.ZZYE00, a.YXQFJE, a.YBZHYE from sf_brzhxx a "
                            "join BM_BRJFLB b on b.JFLBID = a.JFLBID where a.BRID00 = cast(:id as numeric) and a.JFLBID = :lb"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("lb"), category);
    q.Open();
    if (q.IsEmpty()) return a;
    a.found = true;
    a.name = q.Field(0).AsString().trimmed();
    a.cash = Money::fromDbText(q.Field(1).AsString());
    a.transfer = Money::fromDbText(q.Field(2).AsString());
    a.arrears = Money::fromDbText(q.Field(3).AsString());
    a.insuranceBalance = Money::fromDbText(q.Field(4).AsString());
    return a;
}

QString ReadInsuranceCardKind(qint64 patientId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YBSBK0 from VW_SF_BRZHXX where BRID00 = cast(:id as numeric)"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Open();
    // "0" stands for a patient without a row. A row with a blank value still gives empty text, so
    // callers can meet both.
    return q.IsEmpty() ? QStringLiteral("0") : q.Field(0).AsString().trimmed();
}

QString ReadDepartmentName(const QString& deptNo) {
    bool ok = false;
    const qint64 no = deptNo.trimmed().toLongLong(&ok);
    // Refuses what cannot be a department number before any query runs. Without the upper limit
    // the cast to int below could wrap: 4294967297 would become 1 and return the name of another
    // department.
    if (!ok || no <= 0 || no > std::numeric_limits<int>::max()) return {};
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select BMMC00 from BM_BMBM00 where BMBH00 = :no"));
    q.Bind(QStringLiteral("no"), static_cast<int>(no));
    q.Open();
    return q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
}

// The fee class stored with the visit decides; the patient's own is used only when the visit
// stored none. Several patient kinds of that class may have a ceiling above 0, and the sort order
// with limit 1 makes the choice among them repeatable.
QString CeilingReminder(qint64 visitId, const QString& feeClassList) {
    QStringList classes;
    // The parts are trimmed because string_to_array compares them as exact text: "1, 3" must reach
    // the statement as "1,3", or class 3 would not match. A list without entries returns here
    // without a query.
    for (const QString& c : feeClassList.split(u',', Qt::SkipEmptyParts)) classes << c.trimmed();
    if (classes.isEmpty()) return {};
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select f.FBMC00, k.MZZFSX from bm_ybbrlb k join BM_BRFBB0 f on f.FBBH00 = k.FBBH00 "
        "where k.FBBH00 = (select coalesce(r.FBBH00, p.FBBH00) from SF_BRXXB0 r "
        "                  left join BM_BRXXB0 p on p.BRID00 = r.BRID00 where r.GHID00 = cast(:ghid as numeric)) "
        "and k.FBBH00::text = any(string_to_array(:list, ',')) and k.MZZFSX > 0 order by k.YBZXLB, k.YBBRLB limit 1"));
    q.Bind(QStringLiteral("ghid"), visitId);
    q.Bind(QStringLiteral("list"), classes.join(u','));
    q.Open();
    if (q.IsEmpty()) return {};
    return QStringLiteral("该病人费别为") + q.Field(0).AsString().trimmed() + QStringLiteral(",请记得输入记账上限") +
           q.Field(1).AsString() + QStringLiteral("元");
}

// Reuses the highest sequence this operator has for the patient with JKDH00 = 0 and leaves newList
// at "0". Only without one does it work out a new number and set newList to "1". The number is not
// stored here, so a further call gives the same one until a row carrying it exists.
PublicMedicalList NextPublicMedicalList(qint64 patientId, const QString& todayText) {
    PublicMedicalList l;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select max(SXH000) from SF_GYBB00 where BRID00 = cast(:id as numeric) and CZY000 = :op "
                            "and JKDH00 = 0"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    // max() returns one row even when nothing matched, with a null in it, so the field's text has
    // to be tested as well as IsEmpty.
    if (!q.IsEmpty() && !q.Field(0).AsString().trimmed().isEmpty()) {
        l.sequence = q.Field(0).AsString().trimmed();
        return l;
    }
    const QString prefix = todayText + LoginSession.LoginId.trimmed().toUpper();
    q.SetSql(QStringLiteral("select max(SXH000) from SF_GYBB00 where SXH000 like concat(:p, '%')"));
    q.Bind(QStringLiteral("p"), prefix);
    q.Open();
    // The highest number under today's prefix is continued, or 1 is taken when there is none. The
    // digits are cut out right behind the prefix: a maximum ending in "007" is read as 7 and gives
    // "008". The zeros in front make the text order of max() agree with the order of the numbers.
    int next = 1;
    if (!q.IsEmpty() && !q.Field(0).AsString().trimmed().isEmpty())
        next = q.Field(0).AsString().trimmed().mid(prefix.size(), 3).toInt() + 1;
    l.sequence = prefix + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
    l.newList = QStringLiteral("1");
    return l;
}

QString NewRecordNumber() { return QStringLiteral("HZF") + QString::number(GetSequenceValue(QStringLiteral("SQ_BM_BRXXB0_BRBLH0"))); }

}  // namespace VisitLoad
