/*
 * Prepares a refund at the cashier's desk: loads a patient's refundable prescriptions, orders and
 * fee lines, and moves chosen rows into an approved list. LoadPatient fills the three pending
 * lists; ApproveSelected and AutoApprove check a row against the settlement and cashier rules,
 * append it and read the lists again. The list statements leave approved keys out, so an approved
 * row drops from its pending list and UndoApproved brings it back by a reload. The settlement
 * number kept in Approved ties the steps together: the first approval sets it and later rows are
 * compared with it. Parameters, visit fields and search flags must be set before LoadPatient,
 * because they shape the SQL.
 */
#include "charging/refundrules.h"

#include "charging/foundvisits.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbquery.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "receipts/receiptbooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These texts are stored in the Type column of approved rows and KindOf compares them literally,
// so rewording one changes how rows are classified.
const QString kRrPrescription = QStringLiteral("处方退款");
const QString kRrOrder = QStringLiteral("医技项目退款");
// KindOf has no case for this text and reports such a row as Fee. KeysOf and UndoApproved
// therefore test for it by name.
const QString kRrReserved = QStringLiteral("医嘱退款");

// A value of spaces only counts as unset and gives the default; otherwise the trimmed value is
// returned.
QString rrOrDefault(const QString& value, const QString& def) { return value.trimmed().isEmpty() ? def : value.trimmed(); }

// A column missing from the row reads as an empty string, the same as an empty value.
QString rrField(const QVariantMap& row, const char* name) { return row.value(QString::fromLatin1(name)).toString(); }

// Rows as the grids show them: amounts with their two decimals.
QList<QVariantMap> rrRows(DbQuery& q) {
    // Names are put in upper case because the server returns unquoted column names in lower case,
    // while rrField looks them up in capitals. KV_ columns serve only the ordering and are dropped
    // here and in rrJsonRows alike.
    QList<QVariantMap> rows;
    for (; !q.Eof(); q.Next()) {
        QVariantMap m;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const QString name = q.FieldName(i).toUpper();
            if (!name.startsWith(QLatin1String("KV_"))) m.insert(name, q.Field(i).DisplayText());
        }
        rows.append(m);
    }
    return rows;
}

// A list's rows as one json value of the statement that reads them all: each row an object of
// [is a number, text] pairs, so the texts come back as the server wrote them.
QString rrJsonList(const QString& sql, const char* orderKeys) {
    // Numbers travel as text beside a flag, so they never pass through a JSON double: 12.50
    // arrives as [true, "12.50"]. With no rows json_agg gives null, which coalesce turns into an
    // empty array. The order keys must be qualified with x and name columns of the inner
    // statement. Both placeholders are filled in one arg() call, so the inserted SQL is not
    // scanned for placeholders again.
    return QStringLiteral(
               "(select coalesce(json_agg((select json_object_agg(upper(e.key), json_build_array(json_typeof(e.value) = 'number',"
               " e.value #>> '{}')) from json_each(to_json(x)) e) order by %1), '[]')::text from (%2) x)")
        .arg(QLatin1String(orderKeys), sql);
}

// The rows of rrJsonList, as rrRows gives them.
QList<QVariantMap> rrJsonRows(const QString& text) {
    QList<QVariantMap> rows;
    const QJsonArray list = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue& r : list) {
        const QJsonObject o = r.toObject();
        QVariantMap m;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key().startsWith(QLatin1String("KV_"))) continue;
            const QJsonArray pair = it.value().toArray();
            // A database null arrives as JSON null in the second place and becomes an empty
            // string.
            const QString v = pair.at(1).isNull() ? QString() : pair.at(1).toString();
            m.insert(it.key(), pair.at(0).toBool() ? DecimalDisplayText(v) : v);
        }
        rows.append(m);
    }
    return rows;
}

// A key list as the queries bind it; closed with 0 so an empty list still forms one.
QString rrKeys(const QStringList& keys) {
    // Blank keys are skipped: " 12", "" and "7" become "12,7,0". The statements split this text
    // and cast it to numeric[], so each key has to be a number.
    QStringList all;
    for (const QString& k : keys)
        if (!k.trimmed().isEmpty()) all << k.trimmed();
    all << QStringLiteral("0");
    return all.join(u',');
}

// The invoice that currently stands for the settlement's paper: its replacement when reprinted.
const char* kRrServingInvoice =
    " join sf_pjsyqk F on F.PJH000 = case when coalesce(E.NEWPJH, 0) <> 0 then E.NEWPJH else E.PJH000 end";

// Empty text, or text that is not a whole number, gives 0. The settlement rules read 0 as "no
// settlement".
qint64 rrNumber(const QString& text) { return text.trimmed().toLongLong(); }

}  // namespace

// Takes a trimmed copy of the settings, so the rules can compare with "Y" or "1" directly. The
// defaults decide what a blank setting means: the check on the original cashier is on, while
// automatic approval and the handed-in check are off.
TRefundParameters LoadRefundParameters() {
    TRefundParameters p;
    const TLoadedParameters& L = LoadedParameters;
    p.SF_MZFYGZTFCL = rrOrDefault(L.SF_MZFYGZTFCL, QStringLiteral("Y"));
    p.SF_SFTKZDSP = rrOrDefault(L.SF_SFTKZDSP, QStringLiteral("N"));
    p.SF_TKPAR0_CZY000 = rrOrDefault(L.SF_TKPAR0_CZY000, QStringLiteral("Y"));
    p.SF_YJKTKZYXTSTK = rrOrDefault(L.SF_YJKTKZYXTSTK, QStringLiteral("N"));
    p.SF_MZJSSFXSBFSYB = rrOrDefault(L.SF_MZJSSFXSBFSYB, QStringLiteral("N"));
    p.SF_PJHSC0 = L.SF_PJHSC0.trimmed();
    p.SF_SFXMYBJK = L.SF_SFXMYBJK.trimmed();
    p.SF_SFGLGZGHD = rrOrDefault(L.SF_SFGLGZGHD, QStringLiteral("N"));
    p.SF_YBGHZTQKMC = GetCS(QStringLiteral("SF_YBGHZTQKMC"), QString()).trimmed();
    return p;
}

// A fee line has no kind text of its own; its approved row carries the item's name in that column
// instead.
QString RefundKindText(TRefundKind kind) {
    switch (kind) {
    case TRefundKind::Prescription: return kRrPrescription;
    case TRefundKind::Order: return kRrOrder;
    case TRefundKind::Fee: break;
    }
    return QString();
}

// The titles follow the order in which the approve methods list a row's values. The first column,
// the key used for removing rows, has no title.
QStringList TApprovedRefunds::Headings() {
    return {QString(), QStringLiteral("结算单号"), QStringLiteral("单据号"), QStringLiteral("挂号号"), QStringLiteral("姓名"),
            QStringLiteral("操作日期"), QStringLiteral("操作时间"), QStringLiteral("金额"), QStringLiteral("项目类别"),
            QStringLiteral("票据号")};
}

// Short rows are padded and long ones cut, so each stored row has exactly ColumnCount cells. The
// settlement number is not touched here; sameSettlement has already set it.
void TApprovedRefunds::Append(const QStringList& row) {
    QStringList r = row;
    while (r.size() < ColumnCount) r << QString();
    rows_.append(r.mid(0, ColumnCount));
}

// An index out of range is ignored. Removing the last row also forgets the settlement, so the next
// approval may start with another one.
void TApprovedRefunds::DeleteApprovedRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    rows_.removeAt(row);
    if (rows_.isEmpty()) RefundSettlementNo = 0;
}

// Takes back the rows of one kind that share a key and returns how many went. Several documents
// can share a key, since approvePrescription and approveOrder store the reversed document's number
// there.
int TApprovedRefunds::RemoveKey(TRefundKind kind, const QString& key) {
    int removed = 0;
    // Runs from the end so that a removal does not shift the rows still to be visited.
    for (int r = RowCount() - 1; r >= 0; --r)
        if (KindOf(rows_[r]) == kind && rows_[r].value(Key).trimmed() == key.trimmed()) {
            DeleteApprovedRow(r);
            ++removed;
        }
    return removed;
}

void TApprovedRefunds::Clear() {
    rows_.clear();
    RefundSettlementNo = 0;
}

// Counts only rows with a key, so it can be smaller than RowCount.
int TApprovedRefunds::ApprovedCount() const {
    int n = 0;
    for (const QStringList& r : rows_) n += !r.value(Key).trimmed().isEmpty();
    return n;
}

// Whatever is neither of the two known texts is a fee line, because approveFee writes the item's
// name in this column.
TRefundKind TApprovedRefunds::KindOf(const QStringList& row) {
    const QString type = row.value(Type);
    if (type == kRrPrescription) return TRefundKind::Prescription;
    if (type == kRrOrder) return TRefundKind::Order;
    return TRefundKind::Fee;
}

Money TApprovedRefunds::Total() const {
    Money total;
    for (const QStringList& r : rows_)
        if (const auto m = Money::tryParse(r.value(Amount).trimmed())) total += *m;
    return total;
}

// Gives the keys as the pending lists know them, which is not always the Key column. A fee line is
// known by its Key, a prescription or order by its Document, since its Key may be the number of
// the document it reverses. With key 500 and documents 601 and 602, the result is 601 and 602.
QStringList TApprovedRefunds::KeysOf(TRefundKind kind) const {
    QStringList keys;
    for (const QStringList& r : rows_) {
        if (r.value(Key).trimmed().isEmpty() || KindOf(r) != kind || r.value(Type) == kRrReserved) continue;
        keys << (kind == TRefundKind::Fee ? r.value(Key) : r.value(Document)).trimmed();
    }
    return keys;
}

// For a fee line, pass the line's MXID00 and not its document number, because KeysOf returns the
// Key column for that kind.
bool TApprovedRefunds::ContainsDocument(TRefundKind kind, const QString& document) const {
    return KeysOf(kind).contains(document.trimmed());
}

// Swaps in new rows and keeps the selection on the same key if it is still there. Otherwise the
// first row is selected, or -1 is set for an empty list. An approved row is gone after the reload,
// so the selection then moves to the top.
void TPendingList::Replace(const QList<QVariantMap>& rows, const QString& keyField) {
    // The key has to be read before Rows is replaced, since CurrentRow looks into the old rows.
    const QString key = CurrentRow() ? CurrentRow()->value(keyField).toString() : QString();
    Rows = rows;
    Current = Rows.isEmpty() ? -1 : 0;
    if (key.isEmpty()) return;
    for (int i = 0; i < Rows.size(); ++i)
        if (Rows[i].value(keyField).toString() == key) {
            Current = i;
            return;
        }
}

// ---- the lists -------------------------------------------------------------------------------

QString TRefundDesk::visitsArg() const {
    // Find mode passes the visits found by the search, otherwise the array holds just the current
    // visit number.
    return RegistrationArray(FindMode ? FoundVisitNos : QStringList{VisitNo.trimmed()});
}

// Visit mode keeps to the visit; find mode to the found visits unless an invoice search found a
// charge without registration. Prescriptions keep to a visit only when there is one.
bool TRefundDesk::keepsToVisits(bool prescriptions) const {
    // An empty visit number and "0" both mean there is no visit. Only prescriptions drop the visit
    // condition then; orders and fees keep it.
    const QString v = VisitNo.trimmed();
    const bool hasVisit = !v.isEmpty() && v != QLatin1String("0");
    if (!FindMode) return prescriptions ? hasVisit : true;
    if (!SearchByVisits) return false;
    return prescriptions ? hasVisit : true;
}

// The three lists' statements, each keeping to the patient (:b) and leaving its approved keys out
// (:donep, :doneo, :donef); with `visits` also to the visits (:visits).
QString TRefundDesk::prescriptionsSql(bool visits) const {
    // A is the open refund document and C the prescription it refers to through BCCFH0. A has no
    // charge yet, so settlement and invoice are reached through C's charge. Each line is rounded
    // before summing: two lines of 0.125 give 0.26, not 0.25.
    QString sql = QStringLiteral(
        "select A.CFLSH0, A.BCCFH0, A.GHH000, coalesce(nullif(trim(A.BRXM00), ''), P.BRXM00) as BRXM00, A.SRRQ00, A.SRSJ00,"
        " (select coalesce(sum(round(m.LSDJ00 * m.ypzsl0, 2)), 0) from YF_MZCFMX m where m.CFLSH0 = A.CFLSH0) as CFZJE0,"
        " B.JZDH00, F.PJXH00"
        " from YF_MZCF00 A join YF_MZCF00 C on C.CFLSH0 = A.BCCFH0"
        " join sf_brfy00 B on B.DJH000 = C.DJH000"
        " join sf_jzb000 D on D.JZDH00 = B.JZDH00"
        " join sf_pjsyqk E on E.PJH000 = D.PJH000");
    sql += QString::fromLatin1(kRrServingInvoice);
    sql += QStringLiteral(
        " left join BM_BRXXB0 P on P.BRID00 = B.BRID00"
        " where A.CFZT00 in ('0', '5') and coalesce(A.DJH000, 0) = 0 and B.BRID00 = :b and B.JZDH00 <> 0"
        " and not (A.CFLSH0 = any(string_to_array(:donep, ',')::numeric[]))");
    // The :visits placeholder exists only under this condition, so the caller must pass the same
    // keepsToVisits result that bindLists works out.
    if (visits) sql += QStringLiteral(" and A.GHH000 = any(cast(:visits as varchar[]))");
    // The two halves cannot return the same document: the first needs a matching BCCFH0, the
    // second needs it null. The second supplies 0 as settlement number, which sameSettlement lets
    // pass beside any settlement.
    if (P.SF_SFTKZDSP == QLatin1String("Y")) {
        // the visit's prescriptions that were never charged
        sql += QStringLiteral(
            " union all select A.CFLSH0, A.BCCFH0, A.GHH000, coalesce(nullif(trim(A.BRXM00), ''), P.BRXM00), A.SRRQ00,"
            " A.SRSJ00, (select coalesce(sum(round(m.LSDJ00 * m.ypzsl0, 2)), 0) from YF_MZCFMX m where m.CFLSH0 = A.CFLSH0),"
            " 0, '0' from YF_MZCF00 A left join BM_BRXXB0 P on P.BRID00 = A.BRID00"
            " where A.BRID00 = :b and A.CFZT00 in ('0', '5') and coalesce(A.DJH000, 0) = 0 and A.BCCFH0 is null"
            " and not (A.CFLSH0 = any(string_to_array(:donep, ',')::numeric[]))");
        if (visits) sql += QStringLiteral(" and A.GHH000 = any(cast(:visits as varchar[]))");
    }
    // Ordering by position applies to the whole union and sorts by document number.
    return sql + QStringLiteral(" order by 1");
}

QString TRefundDesk::ordersSql(bool visits) const {
    // Every list keeps to the patient: the visits a search found may be of other patients too.
    QString sql = QStringLiteral(
        "select A.YJDJH0, A.CXDJH0, A.GHH000, A.BRXM00, A.XB0000, A.KDRQ00, A.KDSJ00, A.KDKSMC, A.KDYSXM, A.ZJE000,"
        " B.JZDH00, F.PJXH00"
        " from VW_SF_YJYW00 A join YJ_YW0000 C on C.YJDJH0 = A.CXDJH0"
        " join sf_brfy00 B on B.DJH000 = C.SFDJH0"
        " join sf_jzb000 D on D.JZDH00 = B.JZDH00"
        " join sf_pjsyqk E on E.PJH000 = D.PJH000");
    // Adds the alias F, which supplies PJXH00. Its condition reads E, so it must follow the join
    // that defines E.
    sql += QString::fromLatin1(kRrServingInvoice);
    sql += QStringLiteral(
        " where A.BRID00 = :b and A.SFDJH0 = 0 and B.JZDH00 <> 0 and (E.PLBH00 = 1 or B.YBDJH0 <> '0')"
        " and not (A.YJDJH0 = any(string_to_array(:doneo, ',')::numeric[]))");
    if (visits) sql += QStringLiteral(" and A.GHH000 = any(cast(:visits as varchar[]))");
    // Orders without a CXDJH0 have no earlier charge to reach, so they too come with settlement 0
    // and invoice "0".
    if (P.SF_SFTKZDSP == QLatin1String("Y")) {
        sql += QStringLiteral(
            " union all select A.YJDJH0, A.CXDJH0, A.GHH000, A.BRXM00, A.XB0000, A.KDRQ00, A.KDSJ00, A.KDKSMC, A.KDYSXM,"
            " A.ZJE000, 0, '0' from VW_SF_YJYW00 A"
            " where A.BRID00 = :b and A.XMZT00 = '1' and A.SFDJH0 = 0 and A.CXDJH0 is null"
            " and not (A.YJDJH0 = any(string_to_array(:doneo, ',')::numeric[]))");
        if (visits) sql += QStringLiteral(" and A.GHH000 = any(cast(:visits as varchar[]))");
    }
    return sql + QStringLiteral(" order by 1");
}

QString TRefundDesk::feesSql(bool visits) const {
    // KV_XH: the line's place in its document, for the order only
    QString sql = QStringLiteral(
        "select A.JZDH00, A.YBDJH0, A.XM0000, A.BRID00, A.JFLBID, A.MZH000, A.DJH000, A.CZRQ00, A.CZSJ00,"
        " B.MXID00, B.XMBH00, B.XMMC00, B.XMDJ00, B.XMSL00, B.HJJE00, B.ZFJE00, B.JZJE00, B.GFJE00, B.CXBZ00, B.SFYDJ0,"
        " F.PJXH00, B.XH0000 as KV_XH"
        " from sf_brfy00 A join sf_fymx00 B on B.DJH000 = A.DJH000"
        " join SF_JZB000 C on C.JZDH00 = A.JZDH00"
        " join sf_pjsyqk E on E.PJH000 = C.PJH000");
    sql += QString::fromLatin1(kRrServingInvoice);
    // There is no half for uncharged items here: a fee line needs a settlement, which fits the
    // strict comparison ApproveSelected makes for fees.
    sql += QStringLiteral(
        " where A.BRID00 = :b and A.JZDH00 <> 0 and (E.PLBH00 = 1 or A.YBDJH0 <> '0')"
        " and not (B.MXID00 = any(string_to_array(:donef, ',')::numeric[]))");
    if (visits) sql += QStringLiteral(" and A.MZH000 = any(cast(:visits as varchar[]))");
    return sql + QStringLiteral(" order by A.DJH000, B.XH0000, B.MXID00");
}

// Binds what the list statements refer to. With a name in `only` it serves one list; with null it
// serves LoadPatient's combined statement, where all three lists share the same placeholders.
void TRefundDesk::bindLists(DbQuery& q, const char* only) const {
    auto wanted = [only](const char* name) { return !only || qstrcmp(only, name) == 0; };
    q.Bind(QStringLiteral("b"), PatientId);
    if (wanted("donep")) q.Bind(QStringLiteral("donep"), rrKeys(Approved.KeysOf(TRefundKind::Prescription)));
    if (wanted("doneo")) q.Bind(QStringLiteral("doneo"), rrKeys(Approved.KeysOf(TRefundKind::Order)));
    if (wanted("donef")) q.Bind(QStringLiteral("donef"), rrKeys(Approved.KeysOf(TRefundKind::Fee)));
    // In the combined statement one list may keep to the visits while another does not, so the
    // value is bound as soon as either needs it. In visit mode without a visit number, for
    // example, prescriptions go without it but orders and fees still use it.
    const bool visits = only ? keepsToVisits(qstrcmp(only, "donep") == 0) : keepsToVisits(true) || keepsToVisits(false);
    if (visits) q.Bind(QStringLiteral("visits"), visitsArg());
}

// The two reloads below work the same way: the same keepsToVisits argument must go into the SQL
// and, through the name given to bindLists, into the binding. The key field must be the column
// that the statement's exclusion tests.
void TRefundDesk::ReloadPrescriptions() {
    DbQuery q(&dm().DBHis);
    q.SetSql(prescriptionsSql(keepsToVisits(true)));
    bindLists(q, "donep");
    q.Open();
    Prescriptions.Replace(rrRows(q), QStringLiteral("CFLSH0"));
}

void TRefundDesk::ReloadOrders() {
    DbQuery q(&dm().DBHis);
    q.SetSql(ordersSql(keepsToVisits(false)));
    bindLists(q, "doneo");
    q.Open();
    Orders.Replace(rrRows(q), QStringLiteral("YJDJH0"));
}

void TRefundDesk::ReloadFees() {
    DbQuery q(&dm().DBHis);
    q.SetSql(feesSql(keepsToVisits(false)));
    bindLists(q, "donef");
    q.Open();
    Fees.Replace(rrRows(q), QStringLiteral("MXID00"));
}

// Without the configured state name there can be no rule, so the database is not asked.
// LoadPatient makes the same test inside its combined statement.
bool TRefundDesk::HasInsuredStateRule(const QString& insuranceClass, const QString& feeClass) const {
    if (P.SF_YBGHZTQKMC.trimmed().isEmpty()) return false;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select 1 from BM_BRZTQK where YBZXLB = :c and YBBRLB = :s and FBBH00::text = :f limit 1"));
    q.Bind(QStringLiteral("c"), insuranceClass.trimmed());
    q.Bind(QStringLiteral("s"), P.SF_YBGHZTQKMC.trimmed());
    q.Bind(QStringLiteral("f"), feeClass.trimmed());
    q.Open();
    return !q.IsEmpty();
}

// Returns false with a message when the patient cannot be used. By then PatientId and the
// insurance fields have already been reset, but the pending lists and AccountCategory still hold
// their former contents. They are replaced only once all checks have passed.
bool TRefundDesk::LoadPatient(qint64 patientId, TRefundMessage& message) {
    // Set before the statement is built and bound, because bindLists reads PatientId for the :b of
    // every list.
    PatientId = patientId;
    InsuranceCardNo = InsuranceId = InsuranceClass = QStringLiteral("0");
    CentreName.clear();
    RuralFlag.clear();
    InsuredVisit = false;
    const QString failed = QStringLiteral("操作失败");
    // One exchange: the patient, his insured-state rule and scheme centre (the centre of his own fee
    // class first, as the other charging windows read it), and the three lists.
    DbQuery q(&dm().DBHis);
    // Starting from a one-row select gives a result row even for an unknown patient, whose BRID00
    // is then null. The lateral part picks at most one centre, so that row is not multiplied. HIT
    // tells a centre found with an empty name from no centre at all.
    q.SetSql(QStringLiteral(
                 "select b.BRID00, trim(coalesce(b.YBKH00, '0')), trim(coalesce(b.YBID00, '0')), trim(coalesce(b.YBLB00, '0')),"
                 " coalesce(b.FBBH00::text, ''), b.BRXM00,"
                 " case when exists (select 1 from BM_BRZTQK z where z.YBZXLB = trim(coalesce(b.YBLB00, '0')) and z.YBBRLB = :s"
                 " and z.FBBH00::text = coalesce(b.FBBH00::text, '')) then 1 else 0 end,"
                 " c.YBMC00, c.SFXNH0, c.HIT, %1, %2, %3"
                 " from (select 1) one left join BM_BRXXB0 b on b.BRID00 = :b"
                 " left join lateral (select y.YBMC00, trim(coalesce(y.SFXNH0, '')) as SFXNH0, 1 as HIT from ic_ybbrlb y"
                 " where y.YBLB00 = coalesce(nullif(trim(coalesce(b.YBLB00, '0')), ''), '0')"
                 " order by case when y.FBBH00::text = coalesce(b.FBBH00::text, '') then 0 else 1 end, y.FBBH00 limit 1) c on true")
                 .arg(rrJsonList(prescriptionsSql(keepsToVisits(true)), "x.cflsh0"),
                      rrJsonList(ordersSql(keepsToVisits(false)), "x.yjdjh0"),
                      rrJsonList(feesSql(keepsToVisits(false)), "x.djh000, x.kv_xh, x.mxid00")));
    q.Bind(QStringLiteral("s"), P.SF_YBGHZTQKMC.trimmed());
    bindLists(q, nullptr);
    q.Open();
    if (q.IsEmpty() || q.Field(0).IsNull()) {
        message = {failed, QStringLiteral("该病人数据不完整,请与系统管理员联系！")};
        return false;
    }
    const QString ybkh = q.Field(1).AsString(), ybid = q.Field(2).AsString(), yblb = q.Field(3).AsString();
    PatientName = q.Field(5).AsString();
    // The blank test is needed beside the SQL flag so that a rule row with an empty state name
    // does not count when no name is configured.
    const bool stateRule = !P.SF_YBGHZTQKMC.trimmed().isEmpty() && q.Field(6).AsInteger() == 1;
    const bool centreFound = !q.Field(9).IsNull();
    const QString centre = q.Field(7).AsString(), rural = q.Field(8).AsString();
    const QString prescriptions = q.Field(10).AsString(), orders = q.Field(11).AsString(), fees = q.Field(12).AsString();
    q.Close();
    const QString reg = InsuranceRegNo.trimmed();
    // Only a registration number of exactly "0" is refused here, and only for a patient with an
    // insurance id. An empty number passes, and the visit is then handled as not insured.
    if (reg == QLatin1String("0") && !ybid.isEmpty() && ybid != QLatin1String("0") &&
        P.SF_MZJSSFXSBFSYB != QLatin1String("Y") && !stateRule) {
        message = {failed, QStringLiteral("该病人是医保病人，但系统查找不到该病人对应的医保挂号号信息，请与系统管理员联系！")};
        return false;
    }
    InsuranceCardNo = ybkh.isEmpty() ? QStringLiteral("0") : ybkh;
    InsuranceId = ybid.isEmpty() ? QStringLiteral("0") : ybid;
    InsuranceClass = yblb.isEmpty() ? QStringLiteral("0") : yblb;
    if (!reg.isEmpty() && reg != QLatin1String("0")) {
        // A centre is required only for a visit with an insurance registration; for others a
        // missing one is ignored.
        if (!centreFound) {
            message = {failed, QStringLiteral("系统表数据不完整,在IC_YBBRLB表中查找不到该医保病人对应的医保中心名称！")};
            return false;
        }
        CentreName = centre;
        RuralFlag = rural;
        InsuredVisit = true;
    }
    Prescriptions.Replace(rrJsonRows(prescriptions), QStringLiteral("CFLSH0"));
    Orders.Replace(rrJsonRows(orders), QStringLiteral("YJDJH0"));
    Fees.Replace(rrJsonRows(fees), QStringLiteral("MXID00"));
    // The account category comes from the first fee line, or is 0 when there is none.
    AccountCategory = Fees.Rows.isEmpty() ? 0 : rrField(Fees.Rows.first(), "JFLBID").toInt();
    // Runs last because AutoApprove starts from the rows just placed in the lists.
    if (P.SF_SFTKZDSP == QLatin1String("Y")) AutoApprove();
    return true;
}

// ---- the approval rules ----------------------------------------------------------------------

bool TRefundDesk::IsOwnSettlement(qint64 settlementNo) {
    // The JZY000 operator counts before CZY000. When the answer is no, the name found is left in
    // OtherCashierName for the refusal message; an unknown settlement also answers no, with an
    // empty name.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select coalesce(j.JZY000, j.CZY000), trim(coalesce(y.ZWXM00, '')) from SF_JZB000 j"
        " left join bm_ygbm00 y on y.YGBH00 = coalesce(j.JZY000, j.CZY000) where j.JZDH00 = :j"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    if (!q.IsEmpty() && q.Field(0).AsInteger() == LoginSession.OperatorId) return true;
    OtherCashierName = q.IsEmpty() ? QString() : q.Field(1).AsString();
    return false;
}

// A settlement counts as handed in once its invoice record has a JKDID0 above 0. No matching
// record answers false.
bool TRefundDesk::IsSettlementHandedIn(qint64 settlementNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select 1 from SF_JZB000 j join SF_PJSYQK p on p.PJH000 = j.PJH000 where j.JZDH00 = :j and coalesce(p.JKDID0, 0) > 0"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    return !q.IsEmpty();
}

// Step 1 and 2 of the page rules: the first approval decides the settlement.
bool TRefundDesk::sameSettlement(const QVariantMap& row, bool strict) {
    // Has a side effect: while no settlement is set, the row's own number is taken over, even if a
    // later check refuses the row.
    const qint64 jz = rrNumber(rrField(row, "JZDH00"));
    if (Approved.RefundSettlementNo == 0) Approved.RefundSettlementNo = jz;
    if (strict) return jz == Approved.RefundSettlementNo;
    // A row without a settlement fits any. With 812 set, rows of 812 and 0 pass and 900 is
    // refused. If the first row has 0, the number stays 0 and the first charged row decides.
    return !(jz != Approved.RefundSettlementNo && jz > 0);
}

// The special refund flag or a switched-off parameter skips the check. With requirePositive,
// documents that were never charged pass as well, since there is no original cashier to compare
// with.
bool TRefundDesk::cashierAllows(bool requirePositive) {
    if (SpecialRefundFlag == QLatin1String("Y") || P.SF_TKPAR0_CZY000 != QLatin1String("Y")) return true;
    if (requirePositive && Approved.RefundSettlementNo <= 0) return true;
    return IsOwnSettlement(Approved.RefundSettlementNo);
}

// The cheap conditions come first, so the database is asked only when the check applies.
bool TRefundDesk::handedInAllows() {
    return SpecialRefundFlag == QLatin1String("Y") || P.SF_YJKTKZYXTSTK != QLatin1String("Y") ||
           !IsSettlementHandedIn(Approved.RefundSettlementNo);
}

// Approves all open documents that reverse the same prescription, not just the selected one. If
// 601 and 602 both refer to 500, choosing either appends two rows with key 500, and undoing one
// takes back both. Without a reference the document is its own key and stands alone.
void TRefundDesk::approvePrescription(const QVariantMap& row) {
    const QString reversed = rrField(row, "BCCFH0").trimmed();
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select A.CFLSH0, A.BCCFH0, A.GHH000, coalesce(nullif(trim(A.BRXM00), ''), P.BRXM00), A.SRRQ00, A.SRSJ00,"
        " (select coalesce(sum(round(m.LSDJ00 * m.ypzsl0, 2)), 0) from YF_MZCFMX m where m.CFLSH0 = A.CFLSH0)"
        " from YF_MZCF00 A left join BM_BRXXB0 P on P.BRID00 = A.BRID00"
        " where A.CFZT00 in ('0', '5') and ") +
             (reversed.isEmpty() ? QStringLiteral("A.CFLSH0 = :k") : QStringLiteral("A.BCCFH0 = :k")) +
             QStringLiteral(" order by A.CFLSH0"));
    q.Bind(QStringLiteral("k"), rrNumber(reversed.isEmpty() ? rrField(row, "CFLSH0") : reversed));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString doc = q.Field(0).AsString();
        // Documents approved earlier are skipped, so repeating the approval adds no second row.
        if (Approved.ContainsDocument(TRefundKind::Prescription, doc)) continue;
        // Settlement and invoice come from the selected row for all documents of the group, since
        // this query does not read them.
        Approved.Append({reversed.isEmpty() ? doc : q.Field(1).AsString(), rrField(row, "JZDH00"), doc, q.Field(2).AsString(),
                         q.Field(3).AsString(), q.Field(4).AsString(), q.Field(5).AsString(), q.Field(6).DisplayText(),
                         kRrPrescription, rrField(row, "PJXH00")});
    }
}

// Works like approvePrescription: orders that share a CXDJH0 are approved together, and one
// without it is looked up by its own number.
void TRefundDesk::approveOrder(const QVariantMap& row) {
    const qint64 reversed = rrNumber(rrField(row, "CXDJH0"));
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select YJDJH0, GHH000, BRXM00, KDRQ00, KDSJ00, ZJE000 from VW_SF_YJYW00 where SFDJH0 = 0 and ") +
             (reversed > 0 ? QStringLiteral("CXDJH0 = :k") : QStringLiteral("YJDJH0 = :k")) + QStringLiteral(" order by YJDJH0"));
    q.Bind(QStringLiteral("k"), reversed > 0 ? reversed : rrNumber(rrField(row, "YJDJH0")));
    q.Open();
    const QString key = rrField(row, "CXDJH0").trimmed().isEmpty() ? rrField(row, "YJDJH0") : rrField(row, "CXDJH0");
    for (; !q.Eof(); q.Next()) {
        const QString doc = q.Field(0).AsString();
        if (Approved.ContainsDocument(TRefundKind::Order, doc)) continue;
        Approved.Append({key, rrField(row, "JZDH00"), doc, q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsString(),
                         q.Field(4).AsString(), q.Field(5).DisplayText(), kRrOrder, rrField(row, "PJXH00")});
    }
}

void TRefundDesk::approveFee(const QVariantMap& row) {
    // The refund of a line is its amount negated: -5.00 for 5.00, 5.00 for a reduction line of -5.00.
    const Money amount = -Money::fromDbText(rrField(row, "HJJE00"));
    // The line's own MXID00 is the key, so fee lines are approved and taken back one at a time.
    // The item name goes in the Type column, which makes KindOf report Fee.
    Approved.Append({rrField(row, "MXID00"), rrField(row, "JZDH00"), rrField(row, "DJH000"), rrField(row, "MZH000"), rrField(row, "XM0000"),
                     rrField(row, "CZRQ00"), rrField(row, "CZSJ00"), amount.toString(2), rrField(row, "XMMC00"), rrField(row, "PJXH00")});
}

// Approves the current row of page 0 (prescriptions), 1 (orders) or 2 (fees). An empty message
// means it was approved or there was nothing to do; a filled one gives the reason for refusal. The
// settlement check must come first, because the two checks after it read the number it sets.
TRefundMessage TRefundDesk::ApproveSelected(int page) {
    const TRefundMessage otherSettlement{QStringLiteral("非法退款"), QStringLiteral("退款只能是同一次结算的费用!")};
    const TRefundMessage handedIn{QStringLiteral("非法操作"),
                                  QStringLiteral("您所选择的退款的项目已被缴款登记过,请使用[门诊费用特殊退款处理]进行退款!")};
    // Built on demand, unlike the two fixed messages, because the name in it is known only after
    // IsOwnSettlement has refused.
    auto cashierMessage = [this] {
        return TRefundMessage{QStringLiteral("系统提示"), QStringLiteral("您的身份非法,系统设定要求冲销操作应该由原结算的操作员(") +
                                                          OtherCashierName + QStringLiteral(")") + QStringLiteral("进行冲销!")};
    };
    if (page == 0 || page == 1) {
        const TPendingList& list = page == 0 ? Prescriptions : Orders;
        const QVariantMap* row = list.CurrentRow();
        if (!row) return {};
        // A copy, since the pointer leads into the list that the reload replaces.
        const QVariantMap selected = *row;
        if (!sameSettlement(selected, false)) return otherSettlement;
        if (!cashierAllows(true)) {
            if (page == 0 && Approved.ApprovedCount() <= 1) Approved.RefundSettlementNo = 0;
            return cashierMessage();
        }
        if (!handedInAllows()) return handedIn;
        if (page == 0) {
            approvePrescription(selected);
            ReloadPrescriptions();
        } else {
            approveOrder(selected);
            ReloadOrders();
        }
        return {};
    }
    if (page != 2) return {};
    const QVariantMap* row = Fees.CurrentRow();
    if (!row) return {};
    const QVariantMap selected = *row;
    // Both tests on the line itself come before sameSettlement, so a line refused here cannot set
    // the settlement number.
    if (rrField(selected, "SFYDJ0").trimmed() != QLatin1String("1"))
        return {QStringLiteral("非法操作"), QStringLiteral("您所选择的退款的项目不是收费处登记的,请重新选择项目进行退款!")};
    if (rrField(selected, "CXBZ00").trimmed() != QLatin1String("Z"))
        return {QStringLiteral("非法操作"), QStringLiteral("您所选择的退款的项目已被退款,请重新选择项目进行退款!")};
    // Fees are compared strictly: here a settlement of 0 does not pass beside another one, and the
    // cashier check is made without the exception for uncharged documents.
    if (!sameSettlement(selected, true)) return otherSettlement;
    if (!cashierAllows(false)) return cashierMessage();
    if (!handedInAllows()) return handedIn;
    if (Approved.ContainsDocument(TRefundKind::Fee, rrField(selected, "MXID00"))) return {};
    approveFee(selected);
    ReloadFees();
    return {};
}

// Approves prescriptions and orders without a click, one current row of each per round, and leaves
// fee lines to the cashier. It gives no message: the first row refused by the settlement or
// cashier rule ends the run, and what remains can be approved by hand.
void TRefundDesk::AutoApprove() {
    // Each round approves at least one document or stops; the bound keeps a list that never
    // shrinks (a row the approval cannot read back) from turning forever.
    for (int round = 0; round < 10000; ++round) {
        const int before = Approved.RowCount();
        if (const QVariantMap* row = Prescriptions.CurrentRow()) {
            const QVariantMap selected = *row;
            if (!sameSettlement(selected, false) || !cashierAllows(true)) {
                // sameSettlement may just have taken over the refused row's number. With nothing
                // approved it is cleared again, so that it does not bind the next choice.
                if (Approved.RowCount() == 0) Approved.RefundSettlementNo = 0;
                return;
            }
            approvePrescription(selected);
        }
        if (const QVariantMap* row = Orders.CurrentRow()) {
            const QVariantMap selected = *row;
            if (!sameSettlement(selected, false) || !cashierAllows(true)) {
                if (Approved.RowCount() == 0) Approved.RefundSettlementNo = 0;
                return;
            }
            approveOrder(selected);
        }
        // ReloadAfterAutoApproval
        ReloadPrescriptions();
        ReloadOrders();
        if (Prescriptions.Rows.isEmpty() && Orders.Rows.isEmpty()) return;
        // No new row in this round means the same rows would be tried again, so the loop ends.
        if (Approved.RowCount() == before) return;
    }
}

// Takes back one approved row, or for prescriptions and orders the whole group under its key. The
// returned message says that nothing is left to undo, so it also follows a successful undo of the
// last approval.
TRefundMessage TRefundDesk::UndoApproved(int row) {
    const TRefundMessage nothing{QStringLiteral("系统提示"), QStringLiteral("没有审批项目可以撤消!")};
    if (Approved.ApprovedCount() == 0) {
        Approved.Clear();
        return nothing;
    }
    // An index outside the list falls back to the first row.
    if (row < 0 || row >= Approved.RowCount()) row = 0;
    const QStringList selected = Approved.Row(row);
    const QString key = selected.value(TApprovedRefunds::Key).trimmed();
    const TRefundKind kind = TApprovedRefunds::KindOf(selected);
    // Rows of this type and rows without a key cannot be taken back one by one; they stay, without
    // a message.
    if (selected.value(TApprovedRefunds::Type) == kRrReserved || key.isEmpty()) return {};
    if (kind == TRefundKind::Fee) {
        Approved.DeleteApprovedRow(row);
        ReloadFees();
    } else {
        Approved.RemoveKey(kind, key);
        // Only the list of that kind is read again. Its documents are no longer among the approved
        // keys, so they reappear.
        kind == TRefundKind::Prescription ? ReloadPrescriptions() : ReloadOrders();
    }
    // the last row taken back: the settlement is forgotten and the cashier told nothing is left
    if (Approved.ApprovedCount() == 0) {
        // DeleteApprovedRow clears the number only when no row remains at all; here it is also
        // cleared when just rows without a key are left.
        Approved.RefundSettlementNo = 0;
        return nothing;
    }
    return {};
}

// ---- the detail lists ------------------------------------------------------------------------

QList<QVariantMap> TRefundDesk::PrescriptionLines(const QString& prescriptionNo) const {
    // Text that is not a number is looked up as 0, by rrNumber; OrderLines does the same.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, ypzsl0 as YPZSL0, LSDJ00 from YF_MZCFMX where CFLSH0 = :c order by CFID00"));
    q.Bind(QStringLiteral("c"), rrNumber(prescriptionNo));
    q.Open();
    return rrRows(q);
}

QList<QVariantMap> TRefundDesk::OrderLines(const QString& orderNo) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select YJDJH0, SFXMMC, XMDJ00, XMSL00, AMOUNT, ZFJE00, JZJE00, GFJE00, CXBZ00 from VW_SF_YJYWMX where YJDJH0 = :o"));
    q.Bind(QStringLiteral("o"), rrNumber(orderNo));
    q.Open();
    return rrRows(q);
}

QList<QVariantMap> TRefundDesk::SettlementLines(qint64 settlementNo) const {
    DbQuery q(&dm().DBHis);
    // The settlement's totals repeat on each detail row. The inner join means a settlement without
    // details gives an empty list, totals included.
    q.SetSql(QStringLiteral(
        "select A.JZDH00, A.HJJE00 as BRZJE0, A.ZFJE00, A.GRZHZF, A.TCJJZF, B.XMMC00, B.XMJE00"
        " from sf_jzb000 A join sf_jzmx00 B on B.JZDH00 = A.JZDH00 where A.JZDH00 = :j order by B.XH0000"));
    q.Bind(QStringLiteral("j"), settlementNo);
    q.Open();
    return rrRows(q);
}

// Shows the operator's current receipt serial only when SF_PJHSC0 is "1". "0" stands both for the
// switched-off setting and for an operator without a current serial.
QString RefundSerialShown(const TRefundParameters& P) {
    if (P.SF_PJHSC0 != QLatin1String("1")) return QStringLiteral("0");
    DbQuery q(&dm().DBHis);
    const QString no = GetCurrentReceiptSerial(q, LoginSession.OperatorId, 1);
    return no.isEmpty() ? QStringLiteral("0") : no;
}
