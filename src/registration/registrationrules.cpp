/*
 * Turns parameters, the clock and database rows into the values a registration starts from:
 * department condition, receipt numbers, default fee, required-field message and preset number
 * table. What one registration holds lies in TRegistrationState, which ResetForNextPatient partly
 * clears and TNumberTableChoice::applyTo fills from a chosen row. FindPresetNumberTable builds its
 * query on OpenNumberTableConditions; whoever uses that text must bind its five clock parameters.
 * The price and number-table look-ups share dm().QueryTEMP and copy their results out before
 * closing it.
 */
#include "registration/registrationrules.h"
#include "receipts/receiptbooks.h"

#include "foundation/db/datamodule.h"
#include "foundation/text/inifile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

QString AppointmentTakeOverFlag;
QString DepartmentFirstPicker;
QString PreValidationEnabled;
QString SiteRegDeptKind5;
QString InsuranceDeptCode;
QString InsuranceDoctorCertNo;
t_IKYYGH OnlineAppointment;

// Mode, TakeOverVisitId, the card and booklet fees, NumbersOverLimit and AddOnAllowed are among
// the values that survive. Insurance numbers go to "0" rather than empty, the form in which the
// save sends "none" to its procedure.
void TRegistrationState::ResetForNextPatient() {
    InsuranceCardNo = InsuranceId = InsuranceCardNoOther = InsuranceIdOther = InsuranceClass = QStringLiteral("0");
    InsuranceName.clear();
    RuralCoopFlag.clear();
    RuralCoopFlagOther.clear();
    InsuranceClassOther.clear();
    DoctorCertNoCard.clear();
    DoctorCertNoOther.clear();
    FeesCard = FeesOther = TTabFees();
    PatientIdCard = PatientIdOther = NumberTableId = 0;
    RemainingAppointmentNumbers = RemainingOrdinaryNumbers = 0;
    PreValidationMessage.clear();
    PublicCareCountToday = 0;
}

// Example: mrxhs0 50, yyxhs0 10, ghyghs 30 and ghyyhs 5 give 50 - 10 - (30 - 5) = 15 ordinary
// numbers, 10 - 5 = 5 for appointments and 30 - 50 = -20 over the limit; a positive value there
// means more were given than planned.
void TNumberTableChoice::applyTo(TRegistrationState& s, bool withCertNo, bool cardTab) const {
    s.NumberTableId = id;
    s.RemainingOrdinaryNumbers = mrxhs0 - yyxhs0 - (ghyghs - ghyyhs);
    s.RemainingAppointmentNumbers = yyxhs0 - ghyyhs;
    s.NumbersOverLimit = ghyghs - mrxhs0;
    s.AddOnAllowed = addOn;
    if (withCertNo) (cardTab ? s.DoctorCertNoCard : s.DoctorCertNoOther) = certNo;
    s.FreeRegistration = false;
}

QList<qint64> ParseDeptNumbers(const QString& mzghksxs) {
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}$"));
    QList<qint64> out;
    for (const QString& part : mzghksxs.split(u',')) {
        const QString t = part.trimmed();
        // Nine digits at most keep the value well inside qint64. "3, 12,x,3" gives 3 and 12:
        // blanks are trimmed, the unparsable part and the repeat are dropped, and the order stays.
        if (number.match(t).hasMatch() && !out.contains(t.toLongLong())) out << t.toLongLong();
    }
    return out;
}

QString RegistrationDeptFilter(const QString& mzghksxs, const QString& hospitalId) {
    const QString setting = mzghksxs.trimmed();
    if (!setting.isEmpty() && setting != QLatin1String("0")) {
        // The condition is rebuilt from the parsed numbers, so the raw setting does not enter the
        // SQL: "3, 12" becomes BMBH00 in (3,12). If nothing parses, control falls through to the
        // kinds below.
        const QList<qint64> numbers = ParseDeptNumbers(setting);
        if (!numbers.isEmpty()) {
            QStringList texts;
            for (qint64 n : numbers) texts << QString::number(n);
            return QStringLiteral("BMBH00 in (%1)").arg(texts.join(u','));
        }
    }
    if (!SiteRegDeptKind5.isEmpty() && hospitalId == SiteRegDeptKind5) return QStringLiteral("BMXZ00 in ('1','5')");
    return QStringLiteral("BMXZ00 = '1'");
}

QString CurrentReceiptNumber(int operatorId, int receiptType) {
    const QString n = GetCurrentReceiptSerial(operatorId, receiptType).trimmed();
    return n.isEmpty() ? QStringLiteral("0") : n;
}

TReceiptNumbers ReceiptNumbersForCardTab(const QString& pjhsc0, const QString& ckbrsyghd, int operatorId) {
    TReceiptNumbers r;
    // Any other setting leaves both numbers at "0" and editable, without reading a receipt book.
    if (pjhsc0 != QLatin1String("1")) return r;
    r.readOnly = true;
    if (ckbrsyghd == QLatin1String("Y")) r.slip = CurrentReceiptNumber(operatorId, 0);
    r.invoice = CurrentReceiptNumber(operatorId, 1);
    return r;
}

TReceiptNumbers ReceiptNumbersAfterReset(const QString& pjhsc0, int operatorId) {
    TReceiptNumbers r;
    if (pjhsc0 != QLatin1String("1")) return r;
    r.readOnly = true;
    r.slip = CurrentReceiptNumber(operatorId, 0);
    r.invoice = CurrentReceiptNumber(operatorId, 1);
    return r;
}

QString PlainNumberText(Money amount) {
    QString t = amount.toString(4);
    // Zeros may go only behind a decimal point: "2.5000" becomes "2.5" and "3.0000" becomes "3",
    // while a text without a point, such as "100", must keep its zeros.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

QString DefaultFeeText(const TRegistrationState& s, bool bookletChecked, const QString& ghlbbh) {
    // The value -100000 marks the category as not configured, which leaves the item fee out of the
    // sum.
    if (ghlbbh.trimmed() != QLatin1String("-100000"))
        return PlainNumberText(s.RegistrationItemFee + (bookletChecked ? s.BookletFee : Money()));
    return bookletChecked ? PlainNumberText(s.BookletFee) : QStringLiteral("0");
}

std::optional<Money> ItemPrice(const QString& itemIdText) {
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
    const QString t = itemIdText.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // A null price reads as 0, so nullopt means that the text is no number or has no row, not that
    // the item is unpriced.
    q.SetSql(QStringLiteral("select coalesce(SFJE00, 0) as SFJE00 from BM_YYSFXM where SFXMID = :id"));
    q.Bind("id", t.toLongLong());
    q.Open();
    std::optional<Money> price;
    if (!q.IsEmpty()) price = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return price;
}

QString RequiredFieldsMissing(const QList<QWidget*>& components, const QString& iniPath, QWidget** first) {
    if (first) *first = nullptr;
    const IniFile ini(iniPath);
    if (!ini.exists()) return {};
    QString list;
    for (QWidget* w : components) {
        // Comparing meta-objects exactly, not with qobject_cast, is what leaves out descendants
        // such as the picker edits.
        const QMetaObject* m = w->metaObject();
        QString text;
        if (m == &QLineEdit::staticMetaObject)
            text = static_cast<QLineEdit*>(w)->text();
        else if (m == &QComboBox::staticMetaObject)
            text = static_cast<QComboBox*>(w)->currentText();
        else
            continue;
        if (w->objectName().isEmpty()) continue;
        const QString caption =
            ini.ReadString(QStringLiteral("OBJECT-CAPTION_1"), w->objectName().toUpper(), QString()).trimmed();
        if (caption.isEmpty()) continue;
        // The file is read in two steps: the widget name gives the caption, and the caption is the
        // key in EMPTY. Only "N" makes a field required; a missing entry reads as "Y".
        if (ini.ReadString(QStringLiteral("EMPTY"), caption, QStringLiteral("Y")).trimmed() != QLatin1String("N")) continue;
        // The text is not trimmed, so a field holding just spaces counts as filled.
        if (!text.isEmpty()) continue;
        list += QStringLiteral(" ") + caption + QStringLiteral(",");
        if (first && !*first) *first = w;
    }
    if (!list.isEmpty()) list.chop(1);
    return list;
}

// A table whose GHJSSJ lies before its GHQSSJ runs over midnight and is sought under yesterday's
// date: the last condition accepts 22:00:00 to 06:00:00 both at 23:00:00 and at 05:00:00.
QString OpenNumberTableConditions() {
    // :today, :yesterday, :nowtime (workstation) and :srvtime (server) are the clock's; the two
    // clocks are one here (the program clock follows the server).
    return QStringLiteral(
        "GHMZSJ >= :yesterday and TZBZ00 = '0' "
        "and ((GHXHS0 - YYXHS0 > GHYGHS - GHYYHS + TQYYS0 and SFZJGH = '0') or SFZJGH = '1') "
        "and GHJSSJ >= :visittime "
        "and ((GHJSSJ >= GHQSSJ and GHJSSJ >= :nowtime and GHMZSJ = :today) "
        "  or (GHJSSJ < GHQSSJ and GHMZSJ = :yesterday and (GHQSSJ <= :srvtime or GHJSSJ >= :srvtime)))");
}

TNumberTableChoice FindPresetNumberTable(const TRegistrationPresets& p, const QString& visitTime, const QDateTime& now) {
    TNumberTableChoice c;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select GHHBID, GHLBMC, GHKSMC, GHKSBH, YSXM00, GHYSBH, MRXHS0, YYXHS0, GHYGHS, GHYYHS, "
                            "SFZJGH, YSZJHM from vw_sf_ysghhb where ") +
             OpenNumberTableConditions() +
             QStringLiteral(" and GHKSMC = :ks and GHLBMC = :lb and YSXM00 = :ys order by GHQSSJ"));
    const QString time = now.toString(QStringLiteral("HH:mm:ss"));
    q.Bind("yesterday", now.date().addDays(-1).toString(QStringLiteral("yyyyMMdd")));
    q.Bind("today", now.date().toString(QStringLiteral("yyyyMMdd")));
    q.Bind("visittime", visitTime);
    q.Bind("nowtime", time);
    q.Bind("srvtime", time);
    q.Bind("ks", p.DepartmentName);
    q.Bind("lb", p.CategoryName);
    q.Bind("ys", p.DoctorName);
    q.Open();
    // The first row by GHQSSJ wins; without a row the choice keeps id 0.
    if (!q.IsEmpty()) {
        auto f = [&](const char* n) { return q.FieldByName(QLatin1String(n)); };
        c.id = f("GHHBID").AsInt64();
        c.category = f("GHLBMC").AsString();
        c.deptName = f("GHKSMC").AsString();
        c.deptId = f("GHKSBH").AsString();
        c.doctorName = f("YSXM00").AsString();
        c.doctorId = f("GHYSBH").AsString();
        c.mrxhs0 = f("MRXHS0").AsInt64();
        c.yyxhs0 = f("YYXHS0").AsInt64();
        c.ghyghs = f("GHYGHS").AsInt64();
        c.ghyyhs = f("GHYYHS").AsInt64();
        c.addOn = f("SFZJGH").AsString();
        c.certNo = f("YSZJHM").AsString();
    }
    q.Close();
    return c;
}
