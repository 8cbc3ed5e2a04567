#pragma once
// "查询" of contract-unit patients: their visits found by card, by registration or record number,
// or by unit and account number; the choice opens fee entry on account or the settlement window.
#include "charging/visitsearch.h"

class TInputEditBDE;

// The contract-unit look-up edit over VW_BM_TYDWB0: the unit's name shown, its code, pinyin and
// wubi codes and bank account listed. Windows hand it the operator's look-up settings at show
// (TakeUnitLookupDefaults).
TInputEditBDE* MakeUnitLookupEdit(QWidget* parent, const char* name);
void TakeUnitLookupDefaults(TInputEditBDE* edit);

// What one list query needs; the window fills it from its page and the server's clock.
struct TContractSearchConditions {
    QString mode;
    QString cardNo;              // card page: any state of the card
    QString regNo, recordNo;     // visit page: "%" makes a pattern, "_" is a character
    QString unitName, accountNo; // unit page
    QString today;               // yyyyMMdd: the credit account is in force that day
    QString validityDay;         // day of (server time − 6 hours)
    bool ownValidDays = false;   // SF_PARAMS_GHYXTS "N": each registration's own valid days
    int validDays = 1;           // else the system's GHYXTS
};
TVisitListQuery BuildContractVisitQuery(const TContractSearchConditions& c);
// A typed number as the list compares it: exact, or with "%" a LIKE pattern whose "_" and "\" are
// characters. Returns the SQL condition on `column` and adds the bound value.
QString TypedNumberCondition(const QString& column, const QString& typed, DbBinds& binds, const QString& name);

class TfrmMZSF_TYBR00_Search : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_TYBR00_Search(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void ListVisits();
    void OpenSelectedVisit();
    void btnNewDJClick();
    void ReadCardClick();

    QString Mode;
    const QList<QVariantMap>& Rows() const { return rows_; }
    int CurrentRow() const;

    QTabWidget* PageControl1;
    QLineEdit* edICKH00;
    QPushButton* BitBtn1;
    QPushButton* btnFindCard;
    QLineEdit* edGHH000;
    QLineEdit* edBRBLH0;
    QPushButton* btnFindVisit;
    TInputEditBDE* edTYDW00;
    QLineEdit* edJZH000;
    QPushButton* btnFindUnit;
    QPushButton* btnSelect;
    QPushButton* btnByDocument;
    QPushButton* btnNewDJ;
    QPushButton* btnExit;
    QTableWidget* DBGrid1;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseList();
    void ChooseCurrent();
    void UpdateFindButtons();
    void SetModalResultOk();
    bool shown_ = false;
    QString typedCard_;
    QList<QVariantMap> rows_;
    QHash<qint64, QPointer<QWidget>> opened_;  // by GHID00 (or BRID00 for the settlement)
};
