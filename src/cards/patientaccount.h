#pragma once
// A patient's accounts, payments and fees, one settlement, and the fee lines behind a settlement
// or a period: read-only windows opened from the patient search, the registration query, the
// receipt audit and the fee reports.
#include "foundation/db/dbconnection.h"
#include "foundation/text/money.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDBGridEh;
class TGridQuery;

// The period a report hands the fee detail: the operation date from and to ("YYYYMMDD") and the
// date with its time from and to ("HH:MM:SS"); a blank date leaves that side open.
struct TFeePeriod {
    QString fromDate, toDate;
    QString fromTime = QStringLiteral("00:00:00");
    QString toTime = QStringLiteral("23:59:59");
};

class TfrmMZSF_BRXX00_ZHXX00 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRXX00_ZHXX00(QWidget* parent = nullptr);
    // The caller fills the four patient edits first.
    QLineEdit* edBRXM00;
    QLineEdit* edBRXB00;
    QLineEdit* edBRCSRQ;
    QLineEdit* edBRBLH0;
    QTabWidget* PageControl1;
    TDBGridEh* gridAccounts;
    TDBGridEh* gridPayments;
    TDBGridEh* gridOpenFees;
    TDBGridEh* gridOpenLines;
    TDBGridEh* gridSettledFees;
    TDBGridEh* gridSettledLines;
    QAction* actShowSettlement;  // "显示病人结账的信息..."
    QPushButton* btnPrint;
    qint64 PatientId = 0;

    // False (after its message) when the patient's rows cannot be read.
    bool LoadAccount(qint64 patientId);
    void Print();  // the grid of the current tab
    void ShowSettlement();

private:
    void loadLines(TDBGridEh* documents, TDBGridEh* lines);
    void updateActions();
};

class TfrmZYSF_SHOW00_JZXX00 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmZYSF_SHOW00_JZXX00(QWidget* parent = nullptr);
    QLineEdit* edBRXM00;
    QLineEdit* edBRXB00;
    QLineEdit* edBRCSRQ;
    QLineEdit* edMRN000;
    TDBGridEh* DBGrid1;  // the settlement
    TDBGridEh* DBGrid2;  // its lines
    TDBGridEh* DBGrid3;  // its receipts
    QAction* actShowItem;  // "显示该发票项目明细..."
    qint64 SettlementNo = 0;

    // False (after its message) when there is no such settlement; the window then closes.
    bool LoadSettlement(qint64 settlementNo);
    // The fee lines of the current line's invoice item; the window it opens, or nullptr.
    QWidget* ShowItemDetail();

private:
    void loadCurrent();
};

class TfrmZYSF_ZYBRFY_TJMX00 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmZYSF_ZYBRFY_TJMX00(QWidget* parent = nullptr);
    QLabel* Label1;  // "挂号号"; the fee report calls it "门诊号"
    QLineEdit* edZYH000;
    QLineEdit* edXM0000;
    QLineEdit* edCWH000;
    QLineEdit* edHZFY00;
    TDBGridEh* DBGrid1;  // the lines
    TDBGridEh* DBGrid2;  // the settlement's dates
    QLabel* lblCount;    // "次数:"
    QLabel* lblTotal;    // "合计:"
    qint64 PatientId = 0;
    TFeePeriod Period;

    // The patient's lines of the period (the caller sets PatientId, Period and the edits).
    bool LoadFeeDetails();
    // The same for one item column of a report: `item` the two-digit number of an invoice item
    // (level 0) or the code of a first-level accounting item (level 1); blank: every line.
    bool LoadFeeDetails(const QString& item, int level);
    // The settlement's dates, restricted to one invoice item when itemName is not blank; false
    // (after its message) when the settlement has no such lines, and the window then closes.
    bool LoadBySettlement(qint64 settlementNo, const QString& itemName);
    void ShowDate(int dateRow);
    Money Total() const { return total_; }

private:
    void openLines(const QString& where, const DbBinds& binds);
    qint64 settlement_ = 0;
    QString item_;
    Money total_;
};
