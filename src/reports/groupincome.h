#pragma once
// The patient-group income reports: staff families, retired cadres, charity patients, the
// health-care fund's payments, contract-unit patients and income by patient category. Members of
// the report frame; each run is one report run whose procedure writes its batch and whose
// read-back captions the batch's value columns.
#include "reports/reportwindow.h"

class QComboBox;
class QLabel;
class QRadioButton;
class TExpandComboBox;
class TDBgridEhAgent;

// The report's caption of a batch's value column from the invoice items: number -> name (the
// items in use only when `inUseOnly`).
QMap<int, QString> ReadInvoiceItemNames(DbQuery& q, bool inUseOnly);

class TfrmMZSF_ZGJSYL_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_ZGJSYL_TJ0000(QMdiArea* area = nullptr);
    void FillLists();  // on show: the accounting items of BM_PARAMS
    bool ByAccountingItem() const;
    // The chosen item text, "所有项目" when blank.
    QString ItemText() const;

    QRadioButton *rbFPXM, *rbHSXM;
    QComboBox* cbHSXMMC;

private:
    friend TReportSpec staffFamilyDeclaration(TfrmMZSF_ZGJSYL_TJ0000*);
    qint64 batch_ = 0;
    QMap<int, QString> captions_;  // column number -> caption
};

// The patients of a group one row each, the total row first, their responsible doctors while any
// is in use: the retired cadres, and (its own subclass) the foreign-affairs patients.
struct TPatientListKind {
    QString objectName, caption, procedure, printTitle;
    bool footerRow = false;  // an empty footer row under the grid
};

class TFrmZYSF_TJ_BYLXBRTJBR : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmZYSF_TJ_BYLXBRTJBR(QMdiArea* area = nullptr);
    void Print();

protected:
    TFrmZYSF_TJ_BYLXBRTJBR(const TPatientListKind& kind, QMdiArea* area);

private:
    friend TReportSpec retiredCadreDeclaration(TFrmZYSF_TJ_BYLXBRTJBR*, const TPatientListKind&);
    qint64 batch_ = 0;
    QMap<int, QString> captions_;
    QString printTitle_;
};

class TFrmZYSF_TJ_BYWSZLTJBR : public TFrmZYSF_TJ_BYLXBRTJBR {
    Q_OBJECT
public:
    explicit TFrmZYSF_TJ_BYWSZLTJBR(QMdiArea* area = nullptr);
};

class TfrmMZSF_MZCSSRBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZCSSRBB(QMdiArea* area = nullptr);

    QLabel* lblList;

private:
    friend TReportSpec charityDeclaration(TfrmMZSF_MZCSSRBB*);
    qint64 batch_ = 0;
    QMap<int, QString> captions_;
};

class TFrmMZSF_BJBRFYHZBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_BJBRFYHZBB(QMdiArea* area = nullptr);
};

class TFrmZYSF_TYDWFY_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmZYSF_TYDWFY_TJ0000(QMdiArea* area = nullptr);
    // The unit's name as typed, trimmed: "0" to the procedure when blank.
    QString UnitName() const;

    TInputEditBDE* edTYDWMC;
    QPushButton* btnSetup;
    TDBgridEhAgent* columnAgent;

private:
    friend TReportSpec contractUnitDeclaration(TFrmZYSF_TYDWFY_TJ0000*);
    qint64 batch_ = 0;
    QMap<int, QString> captions_;
};

class TfrmMZSF_BRLBSRTJB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRLBSRTJB(QMdiArea* area = nullptr);
    void FillLists();          // on show: the fee categories, then their patient categories
    void FillCategories();     // the categories of the chosen fee category, "所有" chosen
    // The centre kind of the chosen category: "-1" when none is found.
    QString CentreKind();
    void Print();              // "打印列表(&P)" on the layout form with the total in words
    QString StateText() const; // " (未结算) ", " (已结算) " or nothing
    Money GrandTotal() const { return total_; }

    TExpandComboBox *edBRFB00, *edYBBRLB;
    QRadioButton *rbYJS, *rbWJS, *rbQB;

private:
    friend TReportSpec categoryIncomeDeclaration(TfrmMZSF_BRLBSRTJB*);
    qint64 batch_ = 0;
    Money total_;
};
