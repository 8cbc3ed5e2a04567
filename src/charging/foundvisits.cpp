/*
 * Runs one visit search and keeps its result in memory for the getters. Find first turns an
 * invoice into a registration number, then reads the matching visits once: every row goes to
 * covered_, its patient to patients_, and rows passing the pending-items filter also to listed_.
 * chosen_ is the shared switch: 0 means undecided, any other value narrows what the getters return
 * without cutting the lists. Call Find first, then ChoosePatient if several patients remain, then
 * the getters.
 */
#include "charging/foundvisits.h"

#include "foundation/db/datamodule.h"

namespace {

// Year first and fixed width makes text order equal date order: "20240131" sorts before
// "20240201". An invalid date becomes empty text.
QString foundDay(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// Upper-case keys let lookups such as "GHH000" work whatever case the server reports for column
// names.
QVariantMap foundRowOf(const DbQuery& q) {
    QVariantMap m;
    for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
    return m;
}

QString foundText(const QVariantMap& m, const char* name) { return m.value(QString::fromLatin1(name)).toString(); }
// A missing, empty or non-numeric id becomes 0, the value chosen_ uses for undecided.
qint64 foundPatientOf(const QVariantMap& m) { return foundText(m, "BRID00").toLongLong(); }

}  // namespace

// Blanks alone count as not filled in, and neither the card nor the dates count as typed.
bool TVisitCriteria::HasTypedValue(bool withInvoice) const {
    return !RegistrationNo.trimmed().isEmpty() || !RecordNo.trimmed().isEmpty() || !Name.trimmed().isEmpty() ||
           (withInvoice && !InvoiceNo.trimmed().isEmpty());
}

// Every element is quoted, so a comma, a brace or the word NULL inside a value stays text. A1 and
// B,2 give {"A1","B,2"}; an empty list gives {}.
QString RegistrationArray(const QStringList& values) {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i) out += u',';
        QString v = values.at(i);
        // Backslashes must be doubled first; otherwise those added before the quotes would be
        // doubled too.
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        out += u'"' + v + u'"';
    }
    return out + u'}';
}

// " 123 " gives 123; "12a", empty text, 0, a negative number and one too large for 64 bits all
// give -1.
qint64 InvoiceNumberOf(const QString& typed) {
    bool ok = false;
    const qint64 n = typed.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : -1;
}

QString PendingReversalVisitFilter(bool settled) {
    // A document a unit's summary took is settled for the correction, yet has no settlement to refund.
    const QString docs = settled ? QStringLiteral("SF_BRFY00") : QStringLiteral("kv_sf_unsettled");
    const QString cond = settled ? QStringLiteral(" and f.JZDH00 <> 0") : QString();
    // Three alternatives: orders, prescriptions, or neither. Within the first two, both exists are
    // tested separately, so one order on a matching document and another with CXDJH0 set are
    // enough together, but an order and a prescription cannot complete each other. The outer
    // parentheses keep the ors from escaping into a surrounding condition.
    return QStringLiteral(
               "(exists (select 1 from YJ_YW0000 o join %1 f on f.DJH000 = o.SFDJH0"
               " where o.BRID00 = v.BRID00 and o.ZYHGHH = v.GHH000%2)"
               " and exists (select 1 from YJ_YW0000 o where o.BRID00 = v.BRID00 and o.ZYHGHH = v.GHH000 and o.CXDJH0 is not null)"
               " or exists (select 1 from YF_MZCF00 p join %1 f on f.DJH000 = p.DJH000"
               " where p.BRID00 = v.BRID00 and p.GHH000 = v.GHH000%2)"
               " and exists (select 1 from YF_MZCF00 p where p.BRID00 = v.BRID00 and p.GHH000 = v.GHH000 and p.BCCFH0 is not null)"
               " or not exists (select 1 from YF_MZCF00 p where p.BRID00 = v.BRID00)"
               " and not exists (select 1 from YJ_YW0000 o where o.BRID00 = v.BRID00))")
        .arg(docs, cond);
}

TFindOutcome TFoundVisits::Find(const TVisitCriteria& c) {
    listed_.clear();
    covered_.clear();
    patients_.clear();
    chosen_ = 0;
    invoiceDocument_.clear();
    outcome_ = TFindOutcome::NoVisit;

    QString invoiceRegNo;
    if (!c.InvoiceNo.trimmed().isEmpty()) {
        // Letters in the number find nothing rather than failing as a conversion.
        const qint64 invoice = InvoiceNumberOf(c.InvoiceNo);
        QVariantMap doc;
        if (invoice > 0) {
            DbQuery q(&dm().DBHis);
            // The left join keeps a document whose patient row is missing. When several documents
            // share the settlement, the lowest DJH000 decides.
            q.SetSql(QStringLiteral(
                "select f.DJH000, f.BRID00, f.MZH000, b.BRXM00 as XM0000, b.BRXB00 as XB0000, b.BRCSRQ as CSRQ00,"
                " b.BRBLH0, b.FBBH00, (select x.FBMC00 from BM_BRFBB0 x where x.FBBH00 = b.FBBH00) as FBMC00"
                " from SF_BRFY00 f join SF_JZB000 j on j.JZDH00 = f.JZDH00 left join BM_BRXXB0 b on b.BRID00 = f.BRID00"
                " where f.JZDH00 <> 0 and j.PJH000 = :pjh order by f.DJH000 limit 1"));
            q.Bind(QStringLiteral("pjh"), invoice);
            q.Open();
            if (!q.IsEmpty()) doc = foundRowOf(q);
        }
        if (doc.isEmpty()) return outcome_ = TFindOutcome::InvoiceNotFound;
        const QString regNo = foundText(doc, "MZH000").trimmed();
        if (regNo.isEmpty() || regNo == QLatin1String("0")) {
            // The search ends here without applying the card, the dates or the other typed values.
            // The patient is decided at once, with a VisitCount of 0.
            invoiceDocument_ = doc;
            TFoundPatient p;
            p.PatientId = foundPatientOf(doc);
            p.Name = foundText(doc, "XM0000");
            p.Sex = foundText(doc, "XB0000");
            p.RecordNo = foundText(doc, "BRBLH0");
            p.BirthDate = foundText(doc, "CSRQ00");
            patients_.append(p);
            chosen_ = p.PatientId;
            return outcome_ = TFindOutcome::ChargeWithoutRegistration;
        }
        invoiceRegNo = regNo;
    }

    // The program's own fragments; every value bound.
    QString where = QStringLiteral(
        " where v.SFYY00 = 'N' and coalesce(v.THRQ00, '') = '' and v.GHRQ00 >= :f and v.GHRQ00 <= :t");
    // where and binds grow together: each condition added below also appends its own parameter.
    DbBinds binds{{QStringLiteral("f"), foundDay(c.From)}, {QStringLiteral("t"), foundDay(c.To)}};
    auto equal = [&](const char* column, const QString& value, const char* name) {
        if (value.trimmed().isEmpty()) return;
        where += QStringLiteral(" and v.%1 = :%2").arg(QLatin1String(column), QLatin1String(name));
        binds.append({QString::fromLatin1(name), value.trimmed()});
    };
    // A subselect instead of a join keeps a visit from appearing twice when several card rows
    // match.
    if (!c.CardNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and v.BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :card and k.ZT0000 = '1')");
        binds.append({QStringLiteral("card"), c.CardNo.trimmed()});
    }
    equal("GHH000", c.RegistrationNo, "ghh");
    // A separate parameter name lets the typed number and the invoice's apply together: 100 typed
    // with an invoice of registration 200 finds nothing.
    equal("GHH000", invoiceRegNo, "fpghh");
    equal("BRBLH0", c.RecordNo, "blh");
    equal("XM0000", c.Name, "xm");
    // The filter becomes a column, not a where condition, so that visits failing it still reach
    // covered_.
    const QString filter = c.OnlyWithPendingItems
                               ? QStringLiteral("case when ") + PendingReversalVisitFilter(c.Purpose == TVisitPurpose::Refund) +
                                     QStringLiteral(" then 1 else 0 end")
                               : QStringLiteral("1");

    DbQuery q(&dm().DBHis);
    // The newest-first order carries over into listed_, covered_ and patients_; FirstVisit depends
    // on it.
    q.SetSql(QStringLiteral("select v.*, %1 as KV_LISTED from VW_SF_BRGH00 v%2 order by v.GHRQ00 desc, v.GHSJ00 desc, v.GHID00 desc")
                 .arg(filter, where));
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        QVariantMap row = foundRowOf(q);
        // Taking the flag out leaves only the view's own columns in the row.
        const bool listed = row.take(QStringLiteral("KV_LISTED")).toString() == QLatin1String("1");
        const qint64 patient = foundPatientOf(row);
        covered_.append({patient, foundText(row, "GHH000")});
        // Patients are told apart by BRID00, so namesakes stay separate; their details come from
        // their newest visit.
        auto it = std::find_if(patients_.begin(), patients_.end(), [&](const TFoundPatient& p) { return p.PatientId == patient; });
        if (it == patients_.end()) {
            TFoundPatient p;
            p.PatientId = patient;
            p.Name = foundText(row, "XM0000");
            p.Sex = foundText(row, "XB0000");
            p.RecordNo = foundText(row, "BRBLH0");
            p.BirthDate = foundText(row, "CSRQ00");
            patients_.append(p);
            // Appending can invalidate the iterator, so it is set again before the count.
            it = patients_.end() - 1;
        }
        // Counts visits the filter left out too, so it can exceed the patient's listed rows.
        ++it->VisitCount;
        if (listed) listed_.append(std::move(row));
    }
    // Three visits found but none listed ends like an empty search, with no patient left to
    // choose.
    if (listed_.isEmpty()) {
        covered_.clear();
        patients_.clear();
        return outcome_ = TFindOutcome::NoVisit;
    }
    // Only patients with a listed visit can be chosen.
    patients_.erase(std::remove_if(patients_.begin(), patients_.end(),
                                   [&](const TFoundPatient& p) {
                                       return std::none_of(listed_.begin(), listed_.end(),
                                                           [&](const QVariantMap& v) { return foundPatientOf(v) == p.PatientId; });
                                   }),
                    patients_.end());
    // This also narrows RegistrationNos: if patients 7 and 9 had visits but only 7 has a listed
    // one, covered_ still holds those of 9, and choosing 7 hides them.
    if (patients_.size() == 1) chosen_ = patients_.first().PatientId;
    return outcome_ = TFindOutcome::Found;
}

QList<QVariantMap> TFoundVisits::Visits() const {
    if (chosen_ == 0) return listed_;
    QList<QVariantMap> out;
    for (const QVariantMap& v : listed_)
        if (foundPatientOf(v) == chosen_) out.append(v);
    return out;
}

// A registration number occurring in several rows is returned once, at its newest position.
QStringList TFoundVisits::RegistrationNos() const {
    QStringList out;
    for (const auto& [patient, regNo] : covered_)
        if ((chosen_ == 0 || patient == chosen_) && !out.contains(regNo)) out.append(regNo);
    return out;
}

// An unknown id leaves the earlier choice in place. As the lists stay whole, another patient can
// be chosen later without a new search.
bool TFoundVisits::ChoosePatient(qint64 patientId) {
    for (const TFoundPatient& p : patients_)
        if (p.PatientId == patientId) {
            chosen_ = patientId;
            return true;
        }
    return false;
}

qint64 TFoundVisits::PatientId() const { return chosen_; }

QVariantMap TFoundVisits::FirstVisit() const {
    if (chosen_ == 0) return {};
    for (const QVariantMap& v : listed_)
        if (foundPatientOf(v) == chosen_) return v;
    return {};
}

// Queries the database on each call. Empty text means either no decided patient or a patient
// without a card row.
QString TFoundVisits::CardNoOfPatient() const {
    if (chosen_ == 0) return {};
    DbQuery q(&dm().DBHis);
    // the card in use before one given up or lost, which the card check at the correction would refuse
    q.SetSql(QStringLiteral("select ICKH00 from IC_YHXX00 where BRID00 = :b order by (ZT0000 = '1') desc, ICKH00 limit 1"));
    q.Bind(QStringLiteral("b"), chosen_);
    q.Open();
    return q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
}
