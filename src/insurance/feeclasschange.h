#pragma once
// "门诊病人费别修改": a patient's new fee class and insurance class; to "医保" with the insurance
// card read through the interface program. The rules and SQL are the plain functions below; the
// window only shows them.
#include "foundation/text/money.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;
class TInputEditBDE;

// The search fields as typed.
struct TFeeClassSearch {
    QString cardNo, name, sex, caseNo, recordNo;
    bool IsEmpty() const;
};

// The found patients, in batches of 200 by patient id: a condition on sex alone may name half the
// hospital. Every value is bound; case-file and record numbers are compared padded to 30.
void BuildFeeClassPatientQuery(const TFeeClassSearch& s, TGridQuery& q);

// The names the new fee class may take (SF_BRFBBHXSKZ not "-1": those SF_SF_GETFBBH allows the
// operator, in list order), trimmed.
QStringList LoadFeeClassNames();
// The insurance-class names of a fee class (the first is the default choice); its number, 0 when
// no fee class has the name.
QStringList InsuranceClassNamesOf(const QString& feeClassName, int* feeClassNo = nullptr);
bool HasRailwayInsuranceClass();
// The swipe's exchange folder and railway flag: the railway program's when the site has a railway
// class and the clerk says so (asked under `caption`), the ordinary folder otherwise, never the
// choice an earlier exchange left behind.
void ChooseSwipeExchangeFolder(bool railwayClass, const QString& caption);
// The patient's unsettled fees without the card fee item (IC_SFDM), exact.
Money UnsettledFeesWithoutCardFee(qint64 patientId);
// A staff fee class ("职工") needs a card beginning "888" when SF_ZGFBJLKKHXZ is "Y"; a patient
// without a card passes.
bool StaffFeeClassRefused(const QString& feeClassName, const QString& patientCardNo);

// What one save writes.
struct TFeeClassChange {
    qint64 patientId = 0;
    QString feeClassName;
    QString cardNo = QStringLiteral("0"), insuranceId = QStringLiteral("0");
    QString insuranceClass, status, region;
    QString modeFlag = QStringLiteral("2");  // "1" every patient, "2" ordinary
};
// The swipe's values (the reply, trimmed) into the change.
void TakeInsuranceReply(TFeeClassChange& c);
// SP_SF_BRFB00_EDIT00 and the self-pay insured mark as one unit: committed when both succeed,
// rolled back otherwise (after the procedure's message or the database error). True when saved.
bool SaveFeeClassChange(const TFeeClassChange& c);

class TfrmZYSF_FBEDIT : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_FBEDIT(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    QString ModeFlag() const { return modeFlag_; }

    void Search();        // "查询(&U)"
    void ReadCard();      // "读卡(&R)"
    void FeeClassChosen();
    bool FeeClassLeft();  // false when the "888" rule emptied it
    void Save();          // "保存(&S)"
    bool ListOpen() const;
    qint64 ShownPatientId() const;
    QStringList InsuranceClassNames() const { return insuranceNames_; }

    QLineEdit* edICKH00;
    QPushButton* BitBtn1;  // "读卡(&R)"
    QLineEdit* edBRXM00;
    QComboBox* cbBRXB00;
    QLineEdit* edBRBLH0;
    QLineEdit* edMRN000;   // hidden
    QPushButton* btnQuery;
    TDBGridEh* DBGridEh1;
    TGridQuery* qryPatients;
    QComboBox* cbFBMC00;
    TInputEditBDE* edYBMC00;
    QPushButton* btnSave;
    QPushButton* btnExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void closeList();
    QString shownPatientCard() const;
    QString modeFlag_ = QStringLiteral("2");
    QString searchedCardNo_;
    QStringList feeClassNames_, insuranceNames_;
    bool shown_ = false;
    bool checkingFeeClass_ = false;
};
