#pragma once
// The rules and the SQL of the medical-technology order entry (TfrmYJ_xmsq, "增加医技项目"): the
// visit look-up and its card rule, the registration checks, the sub-items and executing departments
// of an item, the save as one unit and its pricing as another, today's open orders of the visit and
// the hand-back of up to 200 order numbers to fee entry. The widget only shows what these give.
#include "foundation/text/money.h"
#include "orders/yjorderprocs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

// A refusal of the entry's own (not the server's): the text the window shows.
class TOrderEntryRefusal : public std::runtime_error {
public:
    explicit TOrderEntryRefusal(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

struct TOrderVisit {
    QString kind = QStringLiteral("0");  // "0" outpatient, "1" inpatient
    qint64 visitId = 0;                  // GHID00 or ZYID00
    qint64 patientId = 0;                // 0: no patient
    QString number;                      // the visit's number as shown
    QString name, sex, birthDate, dept, feeName;
    QString insuranceClass = QStringLiteral("0"), insuredClass = QStringLiteral("0"), feeClass = QStringLiteral("1");
    Money balance;
    int orderDept = 0;                   // the visit's department and doctor
    int doctor = 0;
    QString doctorName;
};

// One entry of a list the window shows: a sub-item (id, code, check mark), a department or a ward.
struct TOrderChoice {
    QString name;
    qint64 id = 0;
    QString code;
    bool checked = false;
};

class TOrderEntry {
public:
    static constexpr int kReturnedSlots = 200;

    // Set by fee entry before the window shows.
    QString HeldOrders = QStringLiteral("0");
    QString VisitDeptNo;
    QString GivenVisitNo;  // TfrmYJ_xmsq.SetVisitNo

    TOrderVisit Visit;
    bool SaveDisabled = false;   // after "没有有效挂号！" or "挂号已经失效！", for the window's life
    QString SubItemRule;         // YJ_MXXMSFQX
    // YJ_MXXMSFQX as XT_XTCS00 holds it now.
    void LoadSubItemRule();

    // SP_YJ_GETBRXX and the visit it names. `byNumberOnRegistration`: typed as a registration number,
    // when a card holder on account must read his card instead ("持卡门诊病人必须读卡！").
    // EDatabaseError or TOrderEntryRefusal on failure; the visit is then cleared.
    void LookUp(const QVariant& patientId, const QString& kind, const QString& number, bool byNumberOnRegistration);
    // "" or the information that stops the visit ("没有有效挂号！", "挂号已经失效！"); outpatients only.
    QString CheckRegistration();
    // The visit's department and doctor (sf_brxxb0 or zy_brxxb0).
    void LoadVisitDoctor();
    // The patient's ZYZT00 and the stay's number ("" when not in hospital).
    QString PatientStayState(qint64 patientId, QString* stayNo) const;
    QStringList Newborns() const;        // an empty entry first
    QList<TOrderChoice> Wards() const;   // latest first
    void ClearVisit() { Visit = TOrderVisit(); }

    // The sub-items of an item in code order, checked by the rule; the item itself when it has none.
    QList<TOrderChoice> SubItems(qint64 itemId, const QString& itemName, const QString& itemCode) const;
    // The executing departments of an item for the requesting department; `shownDept` the name
    // in "科别：" for the last resort.
    QList<TOrderChoice> ExecDepts(qint64 itemId, const QString& shownDept) const;
    // GHQXBZ of the registration (0 when none).
    int RegistrationRestriction(const QString& number) const;

    // The item picker's view and extra condition (only the program's own codes in it).
    QString ItemPickerView() const;
    QString ItemPickerFilter() const;
    // The doctors holding rights in the department of that name ("" when none such).
    QString DoctorPickerFilter(const QString& deptName) const;

    // The save in one unit of its own ("Commit", or "RollBack" and the error raised again), then
    // the pricing in another; `pricingError` is the pricing's failure text, the order stays.
    struct Saved {
        qint64 order = 0;
        QString pricingError;
    };
    Saved Save(const YjOrderFields& fields);

    // Today's (server date) open orders of the patient, or of the name without visit; the grid's
    // columns in order, the order number last.
    QList<QStringList> TodayOrders(const QString& typedName) const;
    QList<QStringList> DetailRows(qint64 order) const;
    QList<QStringList> PricedItems(qint64 order, qint64 group) const;
    // The listed order numbers in the 200 slots fee entry takes (empty texts after the last).
    static QStringList ReturnedOrders(const QStringList& listed);
    // The numbers of HeldOrders.
    QList<qint64> HeldOrderNumbers() const;
    static QString OrderGridCaption(int column);
    static int OrderGridColumns();
};
