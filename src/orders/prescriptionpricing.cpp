/*
 * Prices a prescription typed at the fee desk and keeps its state between lookup, entry and save,
 * either for a registered visit or, with WalkIn set, for a buyer known by name alone. A visit
 * found by FindRegistration leads to a loaded or new prescription; picked drugs fill Lines, and
 * the visit's insurance class steers both the drug picker and the rounding of the total. Save
 * sends Total and Lines as they stand, so CheckLines, SumLines and RoundTotal belong before it.
 * LoadedVersion travels from load or save into the next save or delete. Save and Remove end their
 * own database unit, by commit on success and by rollback on refusal or error.
 */
#include "orders/prescriptionpricing.h"

#include "cards/cardcheck.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "receipts/receiptbooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace prescriptionpricing_detail {

// A value from the database or the window that goes into a picker's condition: digits only.
QString digitsOr(const QString& v, const QString& fallback) {
    // PickerFilter writes the result straight into condition text instead of binding it, so
    // anything but one to nine digits gives way to the fallback. Nine digits also stay within a
    // 32-bit integer.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}$"));
    return re.match(v.trimmed()).hasMatch() ? v.trimmed() : fallback;
}
// A category code (letters and digits, as the insurance centres are coded).
QString codeOr(const QString& v, const QString& fallback) {
    // Also written between quotes in PickerFilter's condition: a quote, a space or an eleventh
    // character makes the whole value fall back.
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z]{1,10}$"));
    return re.match(v.trimmed()).hasMatch() ? v.trimmed() : fallback;
}

// Short all-digit input is filled with zeros on the left to twelve characters, so "1234" looks up
// "000000001234". Input of twelve or more digits, or with other characters, is only trimmed.
QString registrationNumber(const QString& typed) {
    const QString t = typed.trimmed();
    return IsAllDigits(t) && !t.isEmpty() && t.size() < 12 ? t.rightJustified(12, u'0') : t;
}

// A setting that is missing or doesn't read as an integer counts as the default, so callers
// needn't handle a bad value.
int param(const QString& name, int def) {
    bool ok = false;
    const int v = GetCS(name, QString::number(def)).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Only 1 selects rounding upward; every other value rounds half up. lineAmount has already turned
// away modes other than 0 and 1 when it calls this.
RoundMode modeOf(int mode) { return mode == 1 ? RoundMode::Upward : RoundMode::HalfUp; }

// Rounds by a pair of settings, one for the mode and one for the number of decimals. Without them
// the mode is 0 and two decimals are kept.
Money roundBy(const QString& modeName, const QString& digitsName, Money v) {
    return RoundToDigits(param(modeName, 0), param(digitsName, 2), v);
}

// A line's amount from the exact product, rounded once as the desk's line parameters say.
Money lineAmount(Money price, Quantity quantity) {
    // A mode other than 0 or 1 gives a zero amount instead of a guess at the rounding. The
    // decimals are held to 0..4, since Money counts in units of 0.0001.
    const int mode = param(QStringLiteral("YF_CFMXJE_CZFS"), 0);
    if (mode != 0 && mode != 1) return Money();
    return price.times(quantity, std::clamp(param(QStringLiteral("YF_CFMXJE_SRWS"), 2), 0, 4), modeOf(mode));
}

}  // namespace prescriptionpricing_detail
using namespace prescriptionpricing_detail;

// Converts the price of a store unit into the price of another unit, given how many smallest units
// each holds. A price of 24.0000 for a store unit of 24 becomes 12.0000 for a unit of 12. Integer
// arithmetic throughout keeps binary fractions out of the price.
std::optional<Money> UnitPrice(Money storePrice, Quantity storeFactor, Quantity unitFactor, UnitPriceRounding rounding) {
    // A zero or negative store factor has no price to give, and zero would divide by zero below.
    // Callers must treat the empty result as a failure.
    if (storeFactor.units() <= 0) return std::nullopt;
    // exact: price units x unit factor / store factor, then to whole units of 0.0001
    const __int128 num = static_cast<__int128>(storePrice.units()) * unitFactor.units();
    // Both factors carry the same scale, which cancels in the division, so the quotient is already
    // in Money's units.
    const __int128 den = storeFactor.units();
    __int128 q = num / den, r = num % den;
    // C++ division truncates toward zero. Moving a negative remainder up by the divisor turns the
    // quotient into a floor, so the remainder lies in 0..den-1 and one comparison serves both
    // signs.
    if (r < 0) {
        r += den;
        q -= 1;
    }
    // Doubling the remainder compares it with one half without a fraction. For 12345 units, unit
    // factor 1 and store factor 2, the quotient is 6172 with remainder 1, a tie: HalfUp gives 6173
    // (0.6173), while half-even keeps the even 6172 (0.6172).
    const __int128 twice = 2 * r;
    if (twice > den || (twice == den && (rounding == UnitPriceRounding::HalfUp || (q % 2 != 0)))) q += 1;
    return Money::fromUnits(static_cast<qint64>(q));
}

// WalkIn decides which prescriptions can be loaded, which fields Save sends and which checks
// apply, so it is settled at construction.
TPrescriptionPricing::TPrescriptionPricing(bool walkIn) : WalkIn(walkIn) {}

QString TPrescriptionPricing::DoseCountRefusal(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("中药贴数不能为空!");
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok && n > 0 ? QString() : QStringLiteral("中药贴数必须为大于1的整数!");
}

QString TPrescriptionPricing::DecoctionCountRefusal(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("中药代煎数不能为空!");
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok && n >= 0 ? QString() : QStringLiteral("中药代煎数必须为大于0的整数!");
}

// The tests run in order and the first match wins: a name with both 西 and 成 gives "0", "中成药房"
// gives "1" before the test for "中药" is reached, and "中药房" gives "2". A name with none of these
// characters counts as "0".
QString TPrescriptionPricing::ClassOfPharmacyName(const QString& name) {
    if (name.contains(u'西') || name.contains(u'心') || name.contains(u'住')) return QStringLiteral("0");
    if (name.contains(u'成')) return QStringLiteral("1");
    if (name.contains(u'草') || name.contains(QStringLiteral("中药"))) return QStringLiteral("2");
    return QStringLiteral("0");
}

// Lists the active pharmacies of the session's hospital. Departments of kind '2' are listed in
// both modes and kind '3' only for a walk-in; otherwise :store repeats '2' and adds nothing.
QVector<TRxPharmacy> TPrescriptionPricing::PharmacyList() const {
    QVector<TRxPharmacy> r;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select BMBH00, BMMC00 from BM_BMBM00 where BMXZ00 in ('2', :store) and FLAG00 = '1' "
                            "and coalesce(YYID00, '') = :yy order by BMXZ00, BH0000, BMBH00"));
    q.Bind(QStringLiteral("store"), WalkIn ? QStringLiteral("3") : QStringLiteral("2"));
    q.Bind(QStringLiteral("yy"), LoginSession.DeptHospitalId.trimmed());
    for (q.Open(); !q.Eof(); q.Next()) r.append({q.Field(0).AsInteger(), q.Field(1).AsString().trimmed()});
    return r;
}

// The drug class follows from the pharmacy's name, so a pharmacy chosen by hand should come
// through here. LoadPrescription sets the two separately, because a stored prescription has its
// own class.
void TPrescriptionPricing::ChoosePharmacy(const TRxPharmacy& p) {
    Pharmacy = p;
    DrugClass = ClassOfPharmacyName(p.name);
}

// Reads the drug that NewPrescription puts on the first line of a herbal prescription. The setting
// names it by number.
void TPrescriptionPricing::LoadSurchargeItem() {
    // Cleared first, so that a setting switched off or a drug no longer found can't leave the
    // earlier item in use.
    HerbalSurchargeItem = {};
    const QString no = GetCS(QStringLiteral("YF_ZYFJF_YPNM00"), QStringLiteral("0")).trimmed();
    // "0", a blank or anything but digits means no surcharge item. The digit test also protects
    // the integer cast in the query.
    if (no == QLatin1String("0") || !IsAllDigits(no) || no.isEmpty()) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YPNM00, YPMC00, YPGG00, MZFYDW, M2J000, GJJ000, LSJ000 from BM_YD0000 "
                            "where YPNM00 = cast(:no as integer)"));
    q.Bind(QStringLiteral("no"), no);
    q.Open();
    if (q.IsEmpty()) return;
    HerbalSurchargeItem = {q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsString(),
                           Quantity::parse(q.Field(4).AsString()), Money::fromDbText(q.Field(5).AsString()),
                           Money::fromDbText(q.Field(6).AsString())};
}

// Looks a visit up by registration number (kind 0) or by patient number (kind 1) and fills Visit.
// The refusals below all return before Visit is touched, so a failed lookup leaves the previous
// visit in place.
TPrescriptionPricing::Found TPrescriptionPricing::FindRegistration(int kind, const QString& value,
                                                                  const std::function<int(const QStringList&)>& choose) {
    const QString v = kind == 0 ? registrationNumber(value) : value.trimmed();
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select v.GHID00, v.GHH000, v.BRID00, v.XM0000, v.XB0000, v.BRBLH0, v.LBBH00, v.CSRQ00, "
                            "v.GHKS00, d.BMMC00 as GHKSMC from VW_YS_YXGH00 v left join BM_BMBM00 d on d.BMBH00 = v.GHKS00 "
                            "where %1 order by v.GHH000")
                 .arg(kind == 0 ? QStringLiteral("v.GHH000 = :v")
                                : QStringLiteral("v.BRID00 = cast(nullif(:v, '') as numeric)")));
    // A patient number that isn't all digits is bound as an empty string, which nullif turns into
    // null. The query then finds no row instead of failing on the cast.
    q.Bind(QStringLiteral("v"), kind == 1 && !IsAllDigits(v) ? QString() : v);
    q.Open();
    // One result row as text. The indexes used below follow the order of the select list: f[2] is
    // BRID00, f[6] is LBBH00, f[9] the department's name.
    struct Row {
        QStringList f;
    };
    QVector<Row> rows;
    for (; !q.Eof(); q.Next()) {
        Row r;
        for (int i = 0; i < q.FieldCount(); ++i) r.f << q.Field(i).AsString();
        rows.append(r);
    }
    // A typed number isn't enough for a registration made with a card; the user is told to read
    // the card. This test looks at the registration's own category, the later one at the patient's
    // card.
    if (kind == 0 && !rows.isEmpty() && rows.first().f[6].trimmed() == QLatin1String("1")) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该挂号号是持卡病人的挂号号,请先读卡后,再进行本操作!"), 2);
        return Found::Refused;
    }
    // Has to stand before the card look-up below, which reads the first row without asking whether
    // there is one.
    if (rows.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         kind == 0 ? QStringLiteral("该挂号号不存在或已经失效！") : QStringLiteral("该病人卡未挂号！"), 2);
        return Found::Refused;
    }
    // The registration may be of another category while its patient holds a card all the same, so
    // typing the number is refused here too.
    if (kind == 0 && !GetPatientCardNo(rows.first().f[2].toLongLong()).isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人是持卡病人,只能读卡操作!"), 2);
        return Found::Refused;
    }
    // A patient with several registrations must pick one through the callback. Without a callback,
    // or with an index outside the list, the lookup is refused rather than settled on the first
    // row. A registration number takes the first row.
    int at = 0;
    if (kind == 1 && rows.size() > 1) {
        QStringList lines;
        const QString gap(5, u' ');
        for (const Row& r : rows) lines << r.f[3].trimmed() + gap + r.f[1] + gap + r.f[9];
        at = choose ? choose(lines) : -1;
        if (at < 0 || at >= rows.size()) return Found::Refused;
    }
    const QStringList& f = rows[at].f;
    // Emptied before filling, so nothing of the previous patient remains in fields that this
    // lookup doesn't set.
    Visit = {};
    Visit.registrationId = f[0].toLongLong();
    Visit.registrationNo = f[1].trimmed();
    Visit.patientId = f[2].toLongLong();
    Visit.name = f[3].trimmed();
    Visit.sex = f[4].trimmed();
    Visit.recordNo = f[5].trimmed();
    Visit.accountCategory = f[6].toInt();
    Visit.birthDate = f[7].trimmed();
    Visit.dept = f[8].trimmed();
    Visit.deptName = f[9].trimmed();
    // Needs Visit.patientId, so it comes after the fields above.
    readPatientOfVisit();
    return Found::Taken;
}

// The patient's fee category, insurance class and valid card, read for the visit in hand.
bool TPrescriptionPricing::readPatientOfVisit() {
    // The joins are left joins: a patient without an insurance match or a fee category still gives
    // a row, and the blanks become defaults below. The result tells whether the patient's own row
    // was found.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select f.FBMC00, i.YBZXLB, p.YBBRLB, p.FBBH00 from BM_BRXXB0 p "
                            "left join IC_YBBRLB i on i.YBLB00 = p.YBLB00 and i.FBBH00 = p.FBBH00 "
                            "left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00 where p.BRID00 = :id"));
    q.Bind(QStringLiteral("id"), Visit.patientId);
    q.Open();
    // A blank counts as missing. The defaults make the visit an uninsured one: insurance class "0"
    // selects the ordinary picker view and the ordinary total rounding, and fee category "1" is
    // the one a walk-in is filtered by.
    auto orDefault = [](const QString& s, const char* d) { return s.trimmed().isEmpty() ? QString::fromLatin1(d) : s.trimmed(); };
    Visit.feeClassName = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    Visit.insuranceClass = orDefault(q.IsEmpty() ? QString() : q.Field(1).AsString(), "0");
    Visit.insuredKind = orDefault(q.IsEmpty() ? QString() : q.Field(2).AsString(), "0");
    Visit.feeCategory = orDefault(q.IsEmpty() ? QString() : q.Field(3).AsString(), "1");
    Visit.cardNo = GetPatientCardNo(Visit.patientId);
    return !q.IsEmpty();
}

// Continues the visit's pending prescription with the highest number, or starts a new one if there
// is none. CFSRBZ '2' is the origin that LoadPrescription lets the desk change, so the one found
// here isn't refused for its origin.
bool TPrescriptionPricing::OpenVisitPrescription() {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select CFLSH0 from YF_MZCF00 where GHH000 = :ghh and CFSRBZ = '2' and CFZT00 = '0' "
                            "and BCCFH0 is null order by CFLSH0 desc limit 1"));
    q.Bind(QStringLiteral("ghh"), Visit.registrationNo);
    q.Open();
    if (q.IsEmpty()) return NewPrescription();
    return LoadPrescription(q.Field(0).AsString());
}

// Looks for a pending prescription of origin '0', which LoadPrescription would refuse to open for
// change. It only answers the question and leaves the state alone.
bool TPrescriptionPricing::HasDoctorStationPrescription() const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select 1 from YF_MZCF00 where GHH000 = :ghh and CFSRBZ = '0' and CFZT00 = '0' "
                            "and BCCFH0 is null limit 1"));
    q.Bind(QStringLiteral("ghh"), Visit.registrationNo);
    q.Open();
    return !q.IsEmpty();
}

// Replaces Lines with the stored lines, in the order of their ids. A number that is blank or not
// all digits leaves Lines empty, and rows with a quantity of zero or less are left out.
void TPrescriptionPricing::readLines(const QString& number) {
    Lines.clear();
    if (!IsAllDigits(number.trimmed()) || number.trimmed().isEmpty()) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select m.CFID00, m.YPNM00, m.YPMC00, m.YPGG00, coalesce(m.JLDW00, m.CFDW00), m.ZHL000, "
                            "m.LSDJ00, m.GJDJ00, m.CSL000, m.ZFBL00, coalesce(m.YBLB00, '7'), d.MZDJ00, d.DPDJ00, d.SJDJ00 "
                            "from YF_MZCFMX m left join BM_YD0000 d on d.YPNM00 = m.YPNM00 "
                            "where m.CFLSH0 = cast(:no as numeric) and m.CSL000 > 0 order by m.CFID00"));
    q.Bind(QStringLiteral("no"), number.trimmed());
    for (q.Open(); !q.Eof(); q.Next()) {
        TRxLine l;
        // The stored id goes back to the database through linesJson, which tells an existing line
        // from a new one.
        l.cfid = q.Field(0).AsString();
        l.drugNo = q.Field(1).AsString();
        l.name = q.Field(2).AsString();
        l.spec = q.Field(3).AsString();
        l.unit = q.Field(4).AsString();
        l.unitFactor = Quantity::parse(q.Field(5).AsString());
        l.price = Money::fromDbText(q.Field(6).AsString());
        l.purchasePrice = Money::fromDbText(q.Field(7).AsString());
        l.quantityText = q.Field(8).AsString();
        l.selfPayRatio = Quantity::parse(q.Field(9).AsString());
        l.insuranceClass = q.Field(10).AsString();
        l.narcotic = q.Field(11).AsString();
        l.toxic = q.Field(12).AsString();
        l.psychotropic = q.Field(13).AsString();
        Lines.append(l);
    }
}

// Loads a pending prescription of this mode: walk-ins must have no patient, visits must have one.
// The row has to be uncharged (DJH000 = 0) and of state '0'. Header fields, Visit and Lines are
// replaced only after both checks below have passed, except that a number not found empties Lines.
bool TPrescriptionPricing::LoadPrescription(const QString& number) {
    const QString no = number.trimmed();
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
                 "select c.CFLSH0, c.CFSRBZ, c.YFBMBH, p.BMMC00 as YFBMMC, c.GHKS00, k.BMMC00, c.YSXM00, c.YSGZH0, "
                 "c.SSKS00, c.CFZJE0, c.ZYTS00, c.ZYDJS0, c.YPDLBH, c.GHH000, c.BRID00, c.GHID00, c.BRXM00, c.XB0000, "
                 "c.CSRQ00, c.CFBBH0, c.CFXZ00 from YF_MZCF00 c "
                 "left join VW_YF_YPCKFX k on k.BMBH00::text = c.GHKS00 left join BM_BMBM00 p on p.BMBH00 = c.YFBMBH "
                 "where c.CFLSH0 = cast(nullif(:no, '') as numeric) and c.CFZT00 = '0' and c.BCCFH0 is null "
                 "and c.DJH000 = 0 and %1")
                 .arg(WalkIn ? QStringLiteral("c.CFXZ00 = '0' and c.BRID00 is null")
                             : QStringLiteral("c.CFXZ00 in ('0', '1', '2', '3') and c.BRID00 is not null")));
    // Text that isn't all digits becomes null in the query and ends in the same "not found"
    // message as an unknown number.
    q.Bind(QStringLiteral("no"), IsAllDigits(no) ? no : QString());
    q.Open();
    if (q.IsEmpty()) {
        Lines.clear();
        ShowInfoBox(QStringLiteral("该处方单不存在！"));
        return false;
    }
    // A prescription of another origin stays with whoever entered it. Returning here keeps the
    // prescription already in hand.
    if (q.Field(1).AsString().trimmed() != QLatin1String("2")) {
        if (WalkIn) ShowWarningBox(QStringLiteral("该处方收费处不能修改,只能由输入者修改."));
        else ShowWarningBox(QStringLiteral("非收费处输入的处方,收费处不能修改."));
        return false;
    }
    PrescriptionNo = q.Field(0).AsString();
    Pharmacy = {q.Field(2).AsInteger(), q.Field(3).AsString().trimmed()};
    Department = q.Field(4).AsString().trimmed();
    DepartmentName = q.Field(5).AsString().trimmed();
    // The picked flags start false, so a later change sends null for a doctor number, or a
    // walk-in's department, that the user didn't pick again.
    DepartmentPicked = false;
    DoctorName = q.Field(6).AsString().trimmed();
    LoadedDoctorNo = DoctorNo = q.Field(7).AsString();
    LoadedDoctorDept = DoctorDept = q.Field(8).AsString();
    DoctorPicked = false;
    Total = Money::fromDbText(q.Field(9).AsString());
    // Blank counts in the database become one dose and no decoctions, the same values a new
    // prescription starts with.
    Doses = q.Field(10).AsString().trimmed().isEmpty() ? QStringLiteral("1") : q.Field(10).AsString().trimmed();
    Decoctions = q.Field(11).AsString().trimmed().isEmpty() ? QStringLiteral("0") : q.Field(11).AsString().trimmed();
    const QString cls = q.Field(12).AsString().trimmed();
    // Only "1" and "2" are kept; a blank or any other stored class counts as "0".
    DrugClass = LoadedDrugClass = cls == QLatin1String("2") || cls == QLatin1String("1") ? cls : QStringLiteral("0");
    // Save and Remove hand this number back to their procedures, so it must belong to the header
    // just read.
    LoadedVersion = q.Field(19).AsInteger();
    PrescriptionNature = q.Field(20).AsString().trimmed().isEmpty() ? QStringLiteral("0") : q.Field(20).AsString().trimmed();
    if (WalkIn) {
        BuyerName = q.Field(16).AsString().trimmed();
    } else {
        // The visit of the prescription itself, with its patient's category, class and card: never
        // the last lookup's.
        Visit = {};
        Visit.registrationNo = q.Field(13).AsString().trimmed();
        Visit.patientId = q.Field(14).AsInt64();
        Visit.registrationId = q.Field(15).AsInt64();
        Visit.dept = Department;
        Visit.name = q.Field(16).AsString().trimmed();
        Visit.sex = q.Field(17).AsString().trimmed();
        Visit.birthDate = q.Field(18).AsString().trimmed();
        DbQuery v(&dm().DBHis);
        // The registration and its department are left-joined to the patient: if the registration
        // isn't found, the record number is still read, the department name is empty and the
        // account category is 0.
        v.SetSql(QStringLiteral("select d.BMMC00, p.BRBLH0, coalesce(nullif(trim(r.LBBH00), '')::integer, 0) "
                                "from BM_BRXXB0 p left join SF_BRXXB0 r on r.GHH000 = :ghh "
                                "left join BM_BMBM00 d on d.BMBH00 = r.GHKS00 where p.BRID00 = :id"));
        v.Bind(QStringLiteral("ghh"), Visit.registrationNo);
        v.Bind(QStringLiteral("id"), Visit.patientId);
        v.Open();
        if (!v.IsEmpty()) {
            Visit.deptName = v.Field(0).AsString().trimmed();
            Visit.recordNo = v.Field(1).AsString().trimmed();
            Visit.accountCategory = v.Field(2).AsInteger();
        }
        // Uses the patient number set above, so the insurance class and card belong to this
        // prescription's patient before any price is rounded or drug picked.
        readPatientOfVisit();
    }
    readLines(PrescriptionNo);
    return true;
}

// Starts an empty prescription under a fresh number. Nothing is stored until Save; a visit without
// a patient is refused before a number is used up.
bool TPrescriptionPricing::NewPrescription() {
    if (!WalkIn && Visit.patientId == 0) {
        ShowInfoBox(QStringLiteral("请输入挂号号."));
        return false;
    }
    QString number;
    // A short unit of its own: the number is never given twice, saved or not.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select SF_YK_GETLSH(:p) as RESULT"));
        q.Bind(QStringLiteral("p"), QStringLiteral("MZYF_MZCFH"));
        q.Open();
        number = q.Field(0).AsString().trimmed();
    });
    // 1 marks a new prescription and 2 a change. Save passes the mode on, and a free registration
    // is made only in mode 1.
    EditMode = 1;
    PrescriptionNo = number;
    // Version 0 says that nothing is stored yet: Cancel then empties the lines instead of reading
    // them, and Remove sends no version.
    LoadedVersion = 0;
    Total = Money();
    LoadedDrugClass = DrugClass;
    Lines.clear();
    DoctorName.clear();
    DoctorNo.clear();
    DoctorDept.clear();
    LoadedDoctorNo.clear();
    LoadedDoctorDept.clear();
    DoctorPicked = false;
    DepartmentPicked = false;
    if (!WalkIn) Department = Visit.dept;
    Doses = QStringLiteral("1");
    Decoctions = QStringLiteral("0");
    // The surcharge is charged once per dose: its quantity is 1, and the dose count multiplies it
    // like any herbal line.
    if (!WalkIn && Herbal() && Surcharge && HerbalSurchargeItem.Valid()) {
        TRxLine l;
        l.drugNo = HerbalSurchargeItem.drugNo;
        l.name = HerbalSurchargeItem.name;
        l.spec = HerbalSurchargeItem.spec;
        l.unit = HerbalSurchargeItem.unit;
        l.unitFactor = HerbalSurchargeItem.unitFactor;
        l.purchasePrice = HerbalSurchargeItem.purchasePrice;
        l.price = HerbalSurchargeItem.price;
        l.quantityText = QStringLiteral("1");
        l.insuranceClass = QStringLiteral("7");
        Lines.append(l);
    }
    // The blank line is where the user types the next drug. It has no name, so CheckLines refuses
    // it if it's still there.
    Lines.append(TRxLine());
    return true;
}

// Opens the loaded prescription for change. The number in the field must be the one in hand; a
// number typed over but not loaded would otherwise change a different prescription from the one on
// screen.
bool TPrescriptionPricing::StartChange(const QString& numberField) {
    if (numberField.trimmed() != PrescriptionNo.trimmed() || PrescriptionNo.isEmpty()) {
        Lines.clear();
        ShowInfoBox(QStringLiteral("该处方单不存在！"));
        return false;
    }
    // Reads it again so that the change starts from the current lines and version. EditMode turns
    // to 2 only if that succeeds.
    if (!LoadPrescription(PrescriptionNo)) return false;
    LoadedDrugClass = DrugClass;
    EditMode = 2;
    return true;
}

void TPrescriptionPricing::Cancel() {
    EditMode = 0;
    // A version above 0 means the prescription exists in the database, so its stored lines come
    // back. An unsaved one has none to read.
    if (!PrescriptionNo.isEmpty() && LoadedVersion > 0) readLines(PrescriptionNo);
    else Lines.clear();
}

// Insured visits pick from a view that also carries the insurance columns PickerFilter tests. A
// walk-in takes the ordinary view.
QString TPrescriptionPricing::PickerView() const {
    return !WalkIn && Visit.insuranceClass != QLatin1String("0") ? QStringLiteral("VW_SF_YF_YBYPSRTS")
                                                                 : QStringLiteral("VW_SF_YF_YPSRTS");
}

// Builds the picker's condition for one line from the fee category, drug class, insurance,
// pharmacy and, after the first line, the special drug classes. The parts are joined as text, so
// values from outside pass through digitsOr or codeOr first.
QString TPrescriptionPricing::PickerFilter(int row) const {
    QStringList c;
    c << QStringLiteral("FBBH00 = %1").arg(WalkIn ? QStringLiteral("1") : digitsOr(Visit.feeCategory, QStringLiteral("1")));
    // With XT_XYCYTCF set to "Y", classes "0" and "1" share one prescription and '3' is offered
    // too. Otherwise class "2" is offered alone, and another class together with '3'.
    const QString cls = digitsOr(DrugClass, QStringLiteral("0")).left(1);
    if (GetCS(QStringLiteral("XT_XYCYTCF"), QStringLiteral("N")).trimmed() == QLatin1String("Y") &&
        (cls == QLatin1String("0") || cls == QLatin1String("1")))
        c << QStringLiteral("LBBH00 in ('0', '1', '3')");
    else if (cls == QLatin1String("2"))
        c << QStringLiteral("LBBH00 = '2'");
    else
        c << QStringLiteral("LBBH00 in ('%1', '3')").arg(cls);
    if (PickerView() == QLatin1String("VW_SF_YF_YBYPSRTS"))
        c << QStringLiteral("YBZXLB = '%1' and YBBRLB = '%2'")
                 .arg(codeOr(Visit.insuranceClass, QStringLiteral("0")), codeOr(Visit.insuredKind, QStringLiteral("0")));
    // Until a pharmacy is chosen, drugs of all pharmacies of the hospital are offered, and the
    // first pick settles the pharmacy in ApplyPickedDrug.
    if (Pharmacy.no != 0)
        c << QStringLiteral("YFBMBH = %1").arg(Pharmacy.no);
    else
        c << QStringLiteral("BMXZ00 in ('2', '3') and coalesce(YYID00, '') = '%1'")
                 .arg(codeOr(LoginSession.DeptHospitalId, QString()));
    // Later lines must match the classes of the last picked drug. With narcotic "0" and toxic "1"
    // the picker shows only DPDJ00 = '1'; with all three "0" it shows only ordinary drugs. The
    // first line is free, since it decides the class.
    if (!WalkIn && row > 0 && !NarcoticClass.isEmpty() && !ToxicClass.isEmpty() && !PsychotropicClass.isEmpty()) {
        const QString mz = digitsOr(NarcoticClass, "0"), dp = digitsOr(ToxicClass, "0"), sj = digitsOr(PsychotropicClass, "0");
        if (mz != QLatin1String("0")) c << QStringLiteral("MZDJ00 = '%1'").arg(mz);
        else if (dp != QLatin1String("0")) c << QStringLiteral("DPDJ00 = '%1'").arg(dp);
        else if (sj != QLatin1String("0")) c << QStringLiteral("SJDJ00 = '%1'").arg(sj);
        else c << QStringLiteral("MZDJ00 = '0' and DPDJ00 = '0' and SJDJ00 = '0'");
    }
    return c.join(QStringLiteral(" and "));
}

// Puts a picked drug on a line. The values are the picker's columns, addressed by the Pick
// constants, and short lists are accepted where a column is optional. The line is written only
// after stock and prices have passed, so a refused pick leaves it unchanged.
bool TPrescriptionPricing::ApplyPickedDrug(int row, const QString& pickedText, const QStringList& values) {
    if (Pharmacy.no == 0 && values.size() >= 20) {
        ChoosePharmacy({values.value(PickPharmacyNo).toInt(), values.value(PickPharmacyName).trimmed()});
    }
    if (values.size() <= 6 || row < 0 || row >= Lines.size()) return false;
    const std::optional<Money> stock = Money::tryParse(values.value(PickStock));
    // Only a stock that reads as zero stops the pick; a blank one doesn't. CheckLines later
    // compares the real quantity with the stock in the database.
    if (stock && stock->isZero() && !values.value(PickStock).trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("库存不够"), QStringLiteral("您所输入的药品的库存为零,不能进行处方划价!"), 3);
        return false;
    }
    // A blank purchase price counts as 0, while a blank retail price fails below: a line may lack
    // a cost but not a price.
    const QString gjText = values.value(PickPurchasePrice).trimmed().isEmpty() ? QStringLiteral("0") : values.value(PickPurchasePrice);
    const auto gjj = Money::tryParse(gjText), lsj = Money::tryParse(values.value(PickPrice));
    const auto m2j = Quantity::tryParse(values.value(PickOutpatientFactor)), k2j = Quantity::tryParse(values.value(PickStoreFactor));
    const UnitPriceRounding rounding = WalkIn ? UnitPriceRounding::HalfEven : UnitPriceRounding::HalfUp;
    std::optional<Money> price, purchase;
    // The outpatient factor must be above zero, or the unit price would come out as zero or
    // negative. UnitPrice itself rejects the store factor.
    if (gjj && lsj && m2j && k2j && !values.value(PickPrice).trimmed().isEmpty() && m2j->units() > 0) {
        price = UnitPrice(*lsj, *k2j, *m2j, rounding);
        purchase = UnitPrice(*gjj, *k2j, *m2j, rounding);
    }
    if (!price || !purchase) {
        ShowErrorBox(QStringLiteral("系统出错!"));
        return false;
    }
    TRxLine& l = Lines[row];
    // The quantity may have been typed already, and the id ties the line to its stored row.
    // Everything else is reset, so nothing of the drug replaced stays behind.
    const QString keptQuantity = l.quantityText;
    const QString keptId = l.cfid;
    l = TRxLine();
    l.cfid = keptId;
    l.quantityText = keptQuantity;
    l.name = pickedText.trimmed().isEmpty() ? values.value(PickName) : pickedText;
    l.spec = values.value(PickSpec);
    l.drugNo = values.value(PickDrugNo);
    l.unit = values.value(PickUnit);
    l.unitFactor = *m2j;
    l.purchasePrice = *purchase;
    l.price = *price;
    if (!WalkIn) {
        // Without a ratio column the patient pays everything (ratio 1), and a blank insurance
        // class becomes "7", the same default readLines uses.
        l.selfPayRatio = values.size() > PickRatio ? Quantity::parse(values.value(PickRatio)) : Quantity::of(1);
        l.insuranceClass = values.value(PickInsuranceClass).trimmed().isEmpty() ? QStringLiteral("7")
                                                                                 : values.value(PickInsuranceClass).trimmed();
        // The last three columns set the classes that PickerFilter uses for the following lines.
        // The nature of the prescription is the first class that is neither blank nor "0", in the
        // order narcotic, toxic, psychotropic; classes "0", "2", "1" give "2".
        if (values.size() > 22) {
            l.narcotic = NarcoticClass = values.value(PickNarcotic).trimmed();
            l.toxic = ToxicClass = values.value(PickToxic).trimmed();
            l.psychotropic = PsychotropicClass = values.value(PickPsychotropic).trimmed();
            PrescriptionNature = QStringLiteral("0");
            for (const QString& c : {NarcoticClass, ToxicClass, PsychotropicClass})
                if (c != QLatin1String("0") && !c.isEmpty()) {
                    PrescriptionNature = c;
                    break;
                }
        }
    }
    return true;
}

// Moves a line to the drug's next unit and prices it again from the drug table, not from the
// line's rounded price, so switching round and back adds no rounding error. The typed quantity
// stays the same number and now counts the new unit.
bool TPrescriptionPricing::SwitchUnit(int row) {
    if (row < 0 || row >= Lines.size() || Lines[row].drugNo.trimmed().isEmpty()) return false;
    TRxLine& l = Lines[row];
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select ZYFYDW, Z2J000, KCDW00, K2J000, JLDW00, MZFYDW, M2J000, LSJ000, GJJ000 from BM_YD0000 "
                            "where YPNM00 = cast(:no as integer)"));
    q.Bind(QStringLiteral("no"), l.drugNo.trimmed());
    q.Open();
    if (q.IsEmpty()) return false;
    const Quantity k2j = Quantity::parse(q.Field(3).AsString());
    const Money lsj = Money::fromDbText(q.Field(7).AsString()), gjj = Money::fromDbText(q.Field(8).AsString());
    struct Kind {
        QString unit;
        Quantity factor;
    };
    // The four units in turn, each with its size in smallest units. JLDW00 is the smallest one,
    // hence the fixed factor 1, and KCDW00 is the one the stored prices are for.
    const Kind kinds[4] = {{q.Field(0).AsString(), Quantity::parse(q.Field(1).AsString())},
                           {q.Field(2).AsString(), k2j},
                           {q.Field(4).AsString(), Quantity::of(1)},
                           {q.Field(5).AsString(), Quantity::parse(q.Field(6).AsString())}};
    for (int tries = 0; tries < 4; ++tries) {
        const Kind k = kinds[UnitKindIndex];
        // The position is kept between calls, so each call goes on from the unit after the last
        // one tried. A unit with the same name as the line's is skipped, and four tries cover the
        // full circle before giving up.
        UnitKindIndex = (UnitKindIndex + 1) % 4;
        if (k.unit.trimmed() == l.unit.trimmed()) continue;
        // the database's rounding of these prices: half away from zero, which for prices is half up
        const auto price = UnitPrice(lsj, k2j, k.factor, UnitPriceRounding::HalfUp);
        const auto purchase = UnitPrice(gjj, k2j, k.factor, UnitPriceRounding::HalfUp);
        // Both prices must work out before the line is touched; otherwise unit and price would no
        // longer belong together.
        if (!price || !purchase) return false;
        l.unit = k.unit;
        l.unitFactor = k.factor;
        l.price = *price;
        l.purchasePrice = *purchase;
        return true;
    }
    return false;
}

// The amount of one dose: the dose count isn't in it. SumLines is the one that multiplies by
// doses.
Money TPrescriptionPricing::LineAmount(const TRxLine& l) const {
    return lineAmount(l.price, l.quantity());
}

Money TPrescriptionPricing::LineSelfPaid(const TRxLine& l) const {
    // Taken from the line amount already rounded, then rounded half-even to two decimals: 0.25 at
    // a ratio of 0.5 is 0.125 and gives 0.12.
    return LineAmount(l).times(l.selfPayRatio, 2, RoundMode::HalfEven);
}

// 1 for anything but a herbal prescription. A blank or unreadable dose count reads as 0 and is
// lifted to 1, so an amount never drops to zero because of it.
int TPrescriptionPricing::DoseFactor() const { return Herbal() ? std::max(1, Doses.trimmed().toInt()) : 1; }

// Stops at the first failure, shows its message and returns the field and, for a line, the row to
// go to. It also changes state: the lines get their drug classes from the database, and for a
// visit PrescriptionNature is set anew, so it should run before Save.
TPrescriptionPricing::Check TPrescriptionPricing::CheckLines() {
    if (DoctorName.trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("医生不能为空!"));
        return {false, Focus::Doctor};
    }
    // No more doses can be decocted than are prescribed: 5 doses with 7 decoctions is refused.
    if (Herbal() && Doses.trimmed().toLongLong() < Decoctions.trimmed().toLongLong()) {
        ShowWarningBox(QStringLiteral("无效代煎数!"));
        return {false, Focus::Decoctions};
    }
    if (WalkIn && BuyerName.trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("姓名不能为空!"));
        return {false, Focus::Name};
    }
    const int factor = DoseFactor();
    QStringList drugs;
    // An empty drug number would break the cast to integer[] and with it the whole query, so it
    // goes in as "0".
    for (const TRxLine& l : Lines) drugs << (l.drugNo.trimmed().isEmpty() ? QStringLiteral("0") : l.drugNo.trimmed());
    // stock and classes of every line's drug in one query
    QHash<QString, QStringList> info;
    if (!drugs.isEmpty()) {
        DbQuery q(&dm().DBHis);
        // The left join keeps a drug that has no stock row in this pharmacy, with a stock of 0; it
        // then fails as short of stock.
        q.SetSql(QStringLiteral("select d.YPNM00, coalesce(k.YKKCSL, 0), d.MZDJ00, d.DPDJ00, d.SJDJ00 from BM_YD0000 d "
                                "left join YF_YPKCXX k on k.YPNM00 = d.YPNM00 and k.YFBMBH = :yf "
                                "where d.YPNM00 = any(string_to_array(:list, ',')::integer[])"));
        q.Bind(QStringLiteral("yf"), Pharmacy.no);
        q.Bind(QStringLiteral("list"), drugs.join(u','));
        for (q.Open(); !q.Eof(); q.Next())
            info.insert(q.Field(0).AsString(), {q.Field(1).AsString(), q.Field(2).AsString(), q.Field(3).AsString(), q.Field(4).AsString()});
    }
    for (int i = 0; i < Lines.size(); ++i) {
        const TRxLine& l = Lines[i];
        if (l.name.trimmed().isEmpty()) {
            ShowWarningBox(QStringLiteral("药品名称不能为空!"));
            return {false, Focus::Name, i};
        }
        const QString t = l.quantityText.trimmed();
        const auto qty = Quantity::tryParse(t);
        // A blank and a zero get the same message. Text that can't be read as a quantity goes on
        // to the range check below.
        if (t.isEmpty() || (qty && qty->units() == 0)) {
            ShowWarningBox(QStringLiteral("数量不能为空!"));
            return {false, Focus::Quantity, i};
        }
        // Exponent notation is refused even where it would parse, so "1e5" doesn't pass as a
        // quantity.
        if (!qty || qty->units() < 0 || *qty > Quantity::of(999999999) ||
            t.contains(QRegularExpression(QStringLiteral("[eE]")))) {
            ShowWarningBox(QStringLiteral("数量超过有效范围[0..999999999]!"));
            return {false, Focus::Quantity, i};
        }
        const QStringList d = info.value(l.drugNo.trimmed());
        // quantity x doses x smallest units against the stock, exactly
        const __int128 need = static_cast<__int128>(qty->units()) * factor * l.unitFactor.units();
        // The needed amount is a product of two scaled numbers, so the stock is scaled once more
        // to match. Quantity 2 of a unit of 10 for 3 doses needs 60 smallest units: a stock of 60
        // passes and 59 is refused. The 128-bit type leaves room for the product.
        const __int128 have = static_cast<__int128>(Quantity::parse(d.value(0)).units()) * Quantity::kScale;
        if (d.isEmpty() || need > have) {
            ShowWarningBox(QStringLiteral("药品\"") + l.name.trimmed() + QStringLiteral("\"库存不足!"));
            return {false, Focus::Quantity, i};
        }
        // The database's classes replace those from the picker, so the comparison below rests on
        // values read in the same way for every line.
        Lines[i].narcotic = d.value(1);
        Lines[i].toxic = d.value(2);
        Lines[i].psychotropic = d.value(3);
    }
    // One prescription may hold drugs of one class combination only. Comparing each line with the
    // first is enough, since all must be equal. Walk-ins skip this, and Save sends nature "0" for
    // them.
    if (!WalkIn) {
        for (int i = 1; i < Lines.size(); ++i) {
            const TRxLine &a = Lines[0], &b = Lines[i];
            if (a.narcotic != b.narcotic || a.toxic != b.toxic || a.psychotropic != b.psychotropic) {
                ShowCaptionedBox(QStringLiteral("提示"),
                                 QStringLiteral("输入的药品有部分为麻毒药品,是否要开毒麻处方,请确认后再输!"), 3);
                return {false, Focus::None};
            }
        }
        // All lines agree by now, so the first one speaks for the prescription. The order of the
        // three classes is the one ApplyPickedDrug uses.
        if (!Lines.isEmpty()) {
            PrescriptionNature = QStringLiteral("0");
            for (const QString& c : {Lines[0].narcotic, Lines[0].toxic, Lines[0].psychotropic})
                if (!c.isEmpty() && c != QLatin1String("0")) {
                    PrescriptionNature = c;
                    break;
                }
        }
    }
    return {};
}

std::optional<Money> TPrescriptionPricing::SumLines(int factor) const {
    Money sum;
    for (const TRxLine& l : Lines) {
        const auto qty = Quantity::tryParse(l.quantityText);
        if (!qty) return std::nullopt;
        const Quantity total = Quantity::fromUnits(qty->units() * factor);
        sum += lineAmount(l.price, total);
    }
    return sum;
}

// For the desk's question about drugs entered twice. Names are compared after trimming, and blank
// ones are passed over.
QString TPrescriptionPricing::RepeatedNames() const {
    QString names;
    if (Lines.size() < 2) return names;
    for (int i = 0; i < Lines.size(); ++i) {
        const QString n = Lines[i].name.trimmed();
        if (n.isEmpty() || names.contains(n)) continue;
        for (int j = i + 1; j < Lines.size(); ++j)
            if (Lines[j].name.trimmed() == n) {
                names += QStringLiteral(" , ") + n;
                break;
            }
    }
    // Every name was added with " , " before it, so the leading comma goes: " , A , B" becomes "A
    // , B".
    names = names.trimmed();
    if (names.startsWith(u',')) names = names.mid(1).trimmed();
    return names;
}

// Insured visits have rounding settings of their own. This rounds the finished sum, after the
// separate rounding of each line in SumLines.
Money TPrescriptionPricing::RoundTotal(Money sum) const {
    if (!WalkIn && Visit.insuranceClass != QLatin1String("0"))
        return roundBy(QStringLiteral("YF_CFZJE_CZFS_YB"), QStringLiteral("YF_CFZJE_SRWS_YB"), sum);
    return roundBy(QStringLiteral("YF_CFZJE_CZFS"), QStringLiteral("YF_CFZJE_SRWS"), sum);
}

// The lines as the save procedure takes them. Quantities and prices go as text, so their decimals
// don't pass through a JSON floating-point number.
QString TPrescriptionPricing::linesJson() const {
    QJsonArray a;
    const int factor = DoseFactor();
    for (const TRxLine& l : Lines) {
        QJsonObject o;
        // A line without the id is a new one; a stored line keeps its id so the procedure can tell
        // which row it is.
        if (!l.cfid.isEmpty()) o.insert(QStringLiteral("cfid"), l.cfid);
        o.insert(QStringLiteral("ypnm"), l.drugNo.trimmed());
        o.insert(QStringLiteral("ypmc"), l.name.trimmed());
        o.insert(QStringLiteral("ypgg"), l.spec);
        o.insert(QStringLiteral("jldw"), l.unit);
        o.insert(QStringLiteral("zhl"), l.unitFactor.toString());
        o.insert(QStringLiteral("lsdj"), l.price.toDbText());
        o.insert(QStringLiteral("gjdj"), l.purchasePrice.toDbText());
        // Both quantities are sent: csl for one dose and ypzsl for all. Quantity 10 with 5 doses
        // gives 10 and 50.
        const Quantity q = l.quantity();
        o.insert(QStringLiteral("csl"), q.toString());
        o.insert(QStringLiteral("ypzsl"), Quantity::fromUnits(q.units() * factor).toString());
        if (!WalkIn) {
            o.insert(QStringLiteral("zfbl"), l.selfPayRatio.toString());
            o.insert(QStringLiteral("yblb"), l.insuranceClass);
        }
        a.append(o);
    }
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Stores the prescription and, for a new walk-in that asks for it, the free registration, in one
// database unit. Refused means a procedure reported a failure and Failed a database error; both
// have shown their message and rolled back.
TPrescriptionPricing::Saved TPrescriptionPricing::Save(bool freeRegistration, const QString& slipHint,
                                                      const QString& invoiceHint) {
    LastUpdateErrorText.clear();
    try {
        // Saving without lines deletes the prescription. Remove commits by itself, so nothing may
        // be pending before it; its success is reported as Removed, so the caller can tell the two
        // apart.
        if (Lines.isEmpty()) {
            // an emptied prescription leaves nothing behind
            const Saved r = Remove(PrescriptionNo);
            if (r == Saved::Saved) return Saved::Removed;
            return r;
        }
        StoredProc p(QStringLiteral("SP_YF_MZCF00_BC"));
        const bool herbal = Herbal();
        // The version goes in as loaded and comes back as the new one. In a change, a doctor
        // number, or a walk-in's department, that wasn't picked again is sent as null, not as the
        // text read earlier. Visit fields are sent empty or 0 for a walk-in.
        p.In(QStringLiteral("ad_CFLSH0"), PrescriptionNo.trimmed())
            .In(QStringLiteral("as_XGBZ"), EditMode == 2 ? QStringLiteral("2") : QStringLiteral("1"))
            .InOut(QStringLiteral("ad_CFBBH0"), LoadedVersion)
            .In(QStringLiteral("ad_YFBMBH"), Pharmacy.no)
            .In(QStringLiteral("as_YPDLBH"), DrugClass)
            .In(QStringLiteral("ad_GHID00"), WalkIn ? 0 : Visit.registrationId)
            .In(QStringLiteral("as_GHH000"), WalkIn ? QString() : Visit.registrationNo)
            .In(QStringLiteral("ad_BRID00"), WalkIn ? 0 : Visit.patientId)
            .In(QStringLiteral("as_BRXM00"), WalkIn ? BuyerName.trimmed() : Visit.name)
            .In(QStringLiteral("as_XB0000"), WalkIn ? QString() : Visit.sex)
            .In(QStringLiteral("as_CSRQ00"), WalkIn ? QString() : Visit.birthDate)
            .In(QStringLiteral("ad_YSGZH0"), EditMode == 2 && !DoctorPicked ? QVariant() : QVariant(DoctorNo.trimmed().isEmpty() ? QVariant() : QVariant(DoctorNo.toInt())))
            .In(QStringLiteral("as_SSKS00"), DoctorDept)
            .In(QStringLiteral("as_YSXM00"), DoctorName.trimmed())
            .In(QStringLiteral("as_GHKS00"), WalkIn ? (EditMode == 2 && !DepartmentPicked ? QVariant() : QVariant(Department))
                                                    : QVariant(Visit.dept))
            .In(QStringLiteral("as_CFXZ00"), WalkIn ? QStringLiteral("0") : PrescriptionNature)
            .In(QStringLiteral("as_ZYTS00"), herbal ? Doses.trimmed() : QStringLiteral("1"))
            .In(QStringLiteral("ad_ZYDJS0"), herbal ? Decoctions.trimmed().toInt() : 0)
            .In(QStringLiteral("ad_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("ad_CFZJE0"), Total.toDbText())
            .In(QStringLiteral("as_YBBZ"), !WalkIn && Visit.insuranceClass != QLatin1String("0") ? QStringLiteral("Y")
                                                                                                 : QStringLiteral("N"))
            .In(QStringLiteral("as_LINES"), linesJson())
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return Saved::Refused;
        }
        // Runs before the commit, so that the prescription and its registration are stored
        // together or not at all. In a change (mode 2) no second registration is made.
        if (WalkIn && freeRegistration && EditMode == 1) {
            StoredProc g(QStringLiteral("SP_SF_MZCFHJGMFH"));
            g.In(QStringLiteral("AS_XM0000"), BuyerName.trimmed())
                .In(QStringLiteral("AD_GHY000"), LoginSession.OperatorId)
                .In(QStringLiteral("AS_GHYXM0"), LoginSession.OperatorName)
                .In(QStringLiteral("AD_CZYKS0"), LoginSession.DeptId)
                .In(QStringLiteral("AD_GHKS00"), Department.trimmed().toLongLong())
                .In(QStringLiteral("AD_JZYS00"), DoctorNo.trimmed().toLongLong())
                .In(QStringLiteral("AS_JZYSXM"), DoctorName.trimmed())
                .In(QStringLiteral("AD_GHHBID"), 0)
                .In(QStringLiteral("AS_YJJXH0"), slipHint)
                .In(QStringLiteral("AS_FPXH00"), invoiceHint)
                .In(QStringLiteral("AS_CZBZ00"), QStringLiteral("0"))
                .InOut(QStringLiteral("AS_GHH000"), QString())
                .Messages()
                .Out(QStringLiteral("AS_BRID00"));
            dm().ExecProc(g);
            if (g.Failed()) {
                // This also undoes the prescription saved just above, which isn't committed yet.
                RollBackQuietly();
                ShowDetailMessage(QStringLiteral("操作失败"), g.YHMSG0(), g.SYSMSG());
                return Saved::Refused;
            }
            FreeRegistrationNo = g.Text(QStringLiteral("AS_GHH000")).trimmed();
            FreeRegistrationPatientId = g.Value(QStringLiteral("AS_BRID00")).toLongLong();
        }
        ExecSql(QStringLiteral("Commit"));
        // Keeps the next save or delete in step with the stored row, whose version has just been
        // set by the procedure.
        LoadedVersion = p.Value(QStringLiteral("ad_CFBBH0")).toInt();
        // New lines receive their ids only by reading them back. Without this a second save would
        // send them as new again.
        readLines(PrescriptionNo);
        return Saved::Saved;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("保存出错."), LastUpdateErrorText + u'\r' + e.message());
        return Saved::Failed;
    }
}

// Deletes a prescription by number in a unit of its own. A blank or non-numeric number is refused
// without a message.
TPrescriptionPricing::Saved TPrescriptionPricing::Remove(const QString& number) {
    const QString no = number.trimmed();
    if (no.isEmpty() || !IsAllDigits(no)) return Saved::Refused;
    try {
        StoredProc p(QStringLiteral("SP_YF_MZCF00_SC"));
        // The version is sent only for the prescription in hand. For another number the version
        // loaded here would belong to the wrong row, so null goes instead.
        p.In(QStringLiteral("ad_CFLSH0"), no)
            .In(QStringLiteral("ad_CFBBH0"), no == PrescriptionNo.trimmed() && LoadedVersion > 0 ? QVariant(LoadedVersion) : QVariant())
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            return Saved::Refused;
        }
        ExecSql(QStringLiteral("Commit"));
        // The header state is forgotten only when the deleted prescription is the one in hand;
        // lines and edit mode are reset in either case.
        if (no == PrescriptionNo.trimmed()) {
            PrescriptionNo.clear();
            LoadedVersion = 0;
            Total = Money();
        }
        Lines.clear();
        EditMode = 0;
        return Saved::Saved;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), e.message(), e.message());
        return Saved::Failed;
    }
}

// Moves a visit registered under the department 挂号科 to the picked doctor's department. Other
// visits, walk-ins and a doctor number that isn't all digits are left alone and give false. It
// belongs before Save, which sends Visit.dept as the prescription's department.
bool TPrescriptionPricing::MovePlaceholderRegistration(const QString& doctorNo) {
    if (WalkIn || Visit.deptName.trimmed() != QStringLiteral("挂号科") || !IsAllDigits(doctorNo.trimmed()) ||
        doctorNo.trimmed().isEmpty() || Visit.registrationNo.isEmpty())
        return false;
    bool moved = false;
    // A short unit of its own on a row no main unit of this window holds: the visit's registration.
    dm().RunShortTransaction([&](DbQuery& q) {
        // Joining through the doctor's row means that an unknown doctor updates nothing. A
        // department without a default MRGHLB leaves the registration's category as it was, and
        // returning hands back the new department without a second query.
        q.SetSql(QStringLiteral("update SF_BRXXB0 r set GHKS00 = y.BMBH00, GHLB00 = coalesce(y.MRGHLB::text, r.GHLB00) "
                                "from BM_YGBM00 y join BM_BMBM00 d on d.BMBH00 = y.BMBH00 "
                                "where y.YGBH00 = cast(:yg as integer) and r.GHH000 = :ghh returning r.GHKS00, d.BMMC00"));
        q.Bind(QStringLiteral("yg"), doctorNo.trimmed());
        q.Bind(QStringLiteral("ghh"), Visit.registrationNo);
        q.Open();
        if (!q.IsEmpty()) {
            // Visit follows the stored row, and with the new name a second call normally ends at
            // the first test.
            Visit.dept = q.Field(0).AsString();
            Visit.deptName = q.Field(1).AsString().trimmed();
            moved = true;
        }
    });
    return moved;
}

// The operator's current receipt number of the given kind, with "0" standing for none.
QString TPrescriptionPricing::CurrentBookNumber(int kind) {
    DbQuery q(&dm().DBHis);
    const QString v = GetCurrentReceiptSerial(q, LoginSession.OperatorId, kind).trimmed();
    return v.isEmpty() ? QStringLiteral("0") : v;
}
