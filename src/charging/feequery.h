#pragma once
// "门诊病人费用查询": a patient's registrations, fee documents with their lines, and payments within
// a date-and-time range, each list filtered by a column value and printed. Changes nothing.
#include "charging/visitsearch.h"
#include "foundation/ui/basewindows.h"
#include "shell/windowregistry.h"

class QTimeEdit;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;

struct TFeeQueryConditions {
    QString cardNo, recordNo, regNo, name;  // blank: no condition
    QString fromDate, toDate;               // yyyyMMdd
    QString fromTime, toTime;               // HH:mm:ss
};
struct TFeeQuerySet {
    TVisitListQuery registrations, headers, payments;
    QStringList registrationKeys, headerKeys, paymentKeys;  // the rows' keys for batch reads
};
TFeeQuerySet BuildPatientFeeQueries(const TFeeQueryConditions& c);
// The lines of one fee document, every line with its ordering doctor's name when there is one.
TVisitListQuery BuildFeeLineQuery(qint64 documentNo);

class TfrmMZSF_FYCir0 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYCir0(QMdiArea* area = nullptr);
    ~TfrmMZSF_FYCir0() override;

    TFeeQueryConditions Conditions() const;
    void QueryPatientFees();
    void PrintClick();
    void ReadCardClick();
    void LoadLines();

    QLineEdit *edICKH00, *edBRBLH0, *edGHH000, *edXM0000;
    QPushButton *BitBtn1, *btnQuery, *btnPrint, *btnExit;
    QDateEdit *dtpFrom, *dtpTo;
    QTimeEdit *tmFrom, *tmTo;
    QLabel* lbDate;
    QTabWidget* PageControl1;
    TGridQuery *qryGHXX, *qryFYXX, *qryFYMX, *qryJFXX;
    TDBGridEh *dbgGHXX, *dbgFYXX, *dbgFYMX, *dbgJFXX;
    TDbGridEhFilter *filterGHXX, *filterFYXX, *filterJFXX;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ClearFilters();
};

// The menu's opener of the window (public, as the tests take the window away and put it back).
QWidget* OpenFeeQueryWindow(const TWindowRequest& request);
