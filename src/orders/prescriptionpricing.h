#pragma once
// Prescription pricing at the charging desk ("门诊处方划价") and for walk-in buyers ("门诊零散处方划价"):
// the visit, the prescription's header and lines, the drug picked from a pharmacy's stock, the unit
// switch, the checks, the total and the save. The windows are thin over this class; a test drives
// it without pixels. Every write is one server entry in the save's own unit, committed there.
#include "foundation/text/money.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// How a unit price is brought to four decimals from the exact quotient of the store price.
enum class UnitPriceRounding {
    HalfUp,    // the desk: an exact half at the fifth decimal goes up
    HalfEven,  // walk-in buyers: an exact half goes to the even fourth decimal
};

// Price of one unit of `unitFactor` smallest units, from the price of a store unit of
// `storeFactor` smallest units; nullopt when the store factor is not above 0.
std::optional<Money> UnitPrice(Money storePrice, Quantity storeFactor, Quantity unitFactor, UnitPriceRounding rounding);

// One line of the prescription as the grid holds it.
struct TRxLine {
    QString cfid;  // the stored line; empty for a line not yet saved
    QString drugNo, name, spec, unit;
    Quantity unitFactor = Quantity::of(1);  // ZHL000
    Money price, purchasePrice;             // LSDJ00, GJDJ00
    QString quantityText;                   // CSL000 as typed
    Quantity selfPayRatio = Quantity::of(1);
    QString insuranceClass = QStringLiteral("7");
    QString narcotic = QStringLiteral("0"), toxic = QStringLiteral("0"), psychotropic = QStringLiteral("0");
    bool Empty() const { return name.trimmed().isEmpty(); }
    Quantity quantity() const { return Quantity::parse(quantityText); }
};

// The visit the desk prices for.
struct TRxVisit {
    qint64 patientId = 0, registrationId = 0;
    QString registrationNo, dept, deptName, birthDate, name, sex, recordNo, cardNo, feeClassName;
    int accountCategory = 0;
    QString insuranceClass = QStringLiteral("0");  // YBZXLB
    QString insuredKind = QStringLiteral("0");     // YBBRLB
    QString feeCategory = QStringLiteral("1");     // FBBH00
};

// A row of the drug picker, by the positions of its column list.
enum RxPick {
    PickName = 0, PickSpec = 1, PickCode = 2, PickDrugNo = 5, PickUnit = 6, PickStoreFactor = 7, PickPrice = 8,
    PickInpatientFactor = 9, PickOutpatientFactor = 10, PickPurchasePrice = 11, PickCategory = 13,
    PickRatio = 16, PickInsuranceClass = 17, PickStock = 18, PickPharmacyNo = 19, PickPharmacyName = 20,
    PickNarcotic = 21, PickToxic = 22, PickPsychotropic = 23,
};

struct TRxPharmacy {
    int no = 0;
    QString name;
};

// The herbal surcharge drug (附加费).
struct TZYFJXM {
    QString drugNo, name, spec, unit;
    Quantity unitFactor = Quantity::of(1);
    Money purchasePrice, price;
    bool Valid() const { return !drugNo.isEmpty(); }
};

class TPrescriptionPricing {
public:
    explicit TPrescriptionPricing(bool walkIn);

    const bool WalkIn;
    int EditMode = 0;  // 0 browse, 1 new, 2 change
    QString PrescriptionNo;
    int LoadedVersion = 0;
    TRxPharmacy Pharmacy;
    TRxVisit Visit;
    QString DrugClass = QStringLiteral("0"), LoadedDrugClass = QStringLiteral("0");
    QString NarcoticClass, ToxicClass, PsychotropicClass;  // of the drug picked last; empty: none yet
    QString PrescriptionNature = QStringLiteral("0");
    int UnitKindIndex = 0;
    TZYFJXM HerbalSurchargeItem;
    QString LastUpdateErrorText;
    QVector<TRxLine> Lines;
    // The header as loaded (doctor, department) and the doctor chosen in the picker since.
    QString DoctorName, DoctorNo, DoctorDept, LoadedDoctorNo, LoadedDoctorDept;
    bool DoctorPicked = false;
    QString Department, DepartmentName;  // walk-in: the department the buyer gave
    bool DepartmentPicked = false;
    QString BuyerName;                   // walk-in
    QString Doses = QStringLiteral("1"), Decoctions = QStringLiteral("0");
    bool Surcharge = false;
    Money Total;
    // The walk-in's free registration.
    QString FreeRegistrationNo;
    qint64 FreeRegistrationPatientId = 0;

    bool Herbal() const { return DrugClass == QLatin1String("2"); }
    // Class by a pharmacy's name: "西", "心", "住" Western; "成" patent; "草", "中药" herbal.
    static QString ClassOfPharmacyName(const QString& name);
    // What leaving the dose or the decoction count says of its text; empty when it may stand.
    static QString DoseCountRefusal(const QString& text);
    static QString DecoctionCountRefusal(const QString& text);
    // The pharmacies of the login department's hospital (walk-in: drug stores too).
    QVector<TRxPharmacy> PharmacyList() const;
    void ChoosePharmacy(const TRxPharmacy& p);
    void LoadSurchargeItem();

    enum class Found { Taken, Refused, Chosen, DoctorStation };
    // kind 0: registration number; kind 1: patient id. `choose` picks one of several lines (-1: none).
    Found FindRegistration(int kind, const QString& value, const std::function<int(const QStringList&)>& choose);
    // The visit's open desk prescription (loaded), else a new one started.
    bool OpenVisitPrescription();
    bool HasDoctorStationPrescription() const;
    // Loads an open prescription by number; false after the refusal was shown.
    bool LoadPrescription(const QString& number);
    bool NewPrescription();
    bool StartChange(const QString& numberField);
    void Cancel();

    // The drug picker's view and condition (program fragments and checked values only).
    QString PickerView() const;
    QString PickerFilter(int row) const;
    // Writes a picked drug into the line; false when refused (the message shown).
    bool ApplyPickedDrug(int row, const QString& pickedText, const QStringList& values);
    // F4: the drug's next unit that differs from the line's.
    bool SwitchUnit(int row);
    Money LineAmount(const TRxLine& l) const;
    Money LineSelfPaid(const TRxLine& l) const;
    int DoseFactor() const;

    enum class Focus { None, Doctor, Decoctions, Name, Quantity, Pharmacy, Department, Doses };
    struct Check {
        bool ok = true;
        Focus focus = Focus::None;
        int row = -1;
    };
    Check CheckLines();
    std::optional<Money> SumLines(int factor) const;
    // The names standing on more than one line, joined as the question shows them.
    QString RepeatedNames() const;
    Money RoundTotal(Money sum) const;

    enum class Saved { Saved, Removed, Refused, Failed };
    // The save's unit: header and lines, committed. The total is Total (rounded by the caller's
    // steps). `freeRegistration`: walk-in with SF_MZLSCFSFCSMFH "Y".
    Saved Save(bool freeRegistration, const QString& slipHint, const QString& invoiceHint);
    Saved Remove(const QString& number);
    // A placeholder ("挂号科") registration moves to the picked doctor's department, in a short unit.
    bool MovePlaceholderRegistration(const QString& doctorNo);

    // Receipt numbers of the operator's active books (0 slip, 1 invoice), "0" when none.
    static QString CurrentBookNumber(int kind);

private:
    bool readPatientOfVisit();
    void readLines(const QString& number);
    QString linesJson() const;
};
