#pragma once
// The cashiers' workload and card sales, the visit-card statistics and the fees unsettled at a
// moment: members of the report frame.
#include "printing/reportform.h"
#include "reports/reportwindow.h"

#include <QDateTime>

class QComboBox;
class QLabel;
class TExpandComboBox;

// ---------------------------------------------------------------- cashier workload

class TfrmMZSF_SFYGZL_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYGZL_TJ0000(QMdiArea* area = nullptr);
    // On show: the operator's own name without a picked row.
    void FillDefaults();
    // The cashier the run passes: "0" all, a picked row's number, or the one employee of the typed
    // name (several: the user picks one). Empty when no cashier answers (a box said why).
    QString CashierParameter();
    void Run();  // the run button
    qint64 Batch() const { return batch_; }
    QString PrintTitle() const;
    QString CashierLine() const;  // the cashier text, or "全部"

private:
    friend TReportSpec cashierWorkloadReport(TfrmMZSF_SFYGZL_TJ0000*);
    qint64 batch_ = 0;
    QString cashier_;  // the resolved parameter of the run under way
};

class TFrmMZSF_BB_SFYGZLTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_BB_SFYGZLTJ(QMdiArea* area = nullptr);
    void ReadFormat();  // on show, once
    QString Format() const { return format_; }
    bool SqlRoute() const { return format_ == u"PT"; }

private:
    QString format_;
};

// The card sales report's own print layout: title, period and cashier, the ruled rows, the run time.
struct TfrmMZSF_ICKXSQK_Print {
    ReportForm Report;
    TfrmMZSF_ICKXSQK_Print();
    void SetTexts(const QString& title, const QString& period, const QString& cashier, const QString& time);
};

class TfrmMZSF_ICKXSQK : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_ICKXSQK(QMdiArea* area = nullptr);
    void FillCashiers();  // on show
    QString RunTime() const { return runTime_; }
    void PrintOwn();      // "打印(&P)"
    // The print layout as the last preview laid it out (tests).
    ReportDocument LastPrint() const { return lastPrint_; }

    QComboBox* edCZY000 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TReportSpec cardSalesReport(TfrmMZSF_ICKXSQK*);
    QString runTime_;
    qint64 serial_ = 0;
    ReportDocument lastPrint_;
};

// ---------------------------------------------------------------- visit-card statistics

class TfrmMZSF_CardTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_CardTJ(QMdiArea* area = nullptr);
    void ReadCard();  // "读卡(&R)"
    QString CardKindValue() const;  // the picked kind's code, padded to 20; empty: all kinds

    TExpandComboBox* edCZLB00 = nullptr;
    TInputEditBDE *InputED_FBBH = nullptr, *InputED_KLDM = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TReportSpec cardBusinessReport(TfrmMZSF_CardTJ*);
    QString card_;      // the card read; empty: the period list
    bool readRun_ = false;
};

class TfrmMZSF_ICKH00_HZTJ00 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_ICKH00_HZTJ00(QMdiArea* area = nullptr);
};

class TfrmMZSF_ICKH00_QKTJ00 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_ICKH00_QKTJ00(QMdiArea* area = nullptr);
};

// ---------------------------------------------------------------- unsettled fees

class TFrmMZSF_WJSFYCX : public ReportWindow {
    Q_OBJECT
public:
    // summary: the per-category twin TFrmMZSF_WJSFYHZ
    explicit TFrmMZSF_WJSFYCX(QMdiArea* area = nullptr, bool summary = false);
    void FillDefaults();  // on show: today and its moment
    bool Summary() const { return summary_; }
    int KindOfRun() const { return runKind_; }
    QString PrintTitle() const;
    QString MomentLine() const;

    TExpandComboBox* edJBMC00 = nullptr;

private:
    friend TReportSpec unsettledReport(TFrmMZSF_WJSFYCX*, bool);
    void LabelColumns();
    bool summary_;
    int runKind_ = 0;          // the kind of the shown result's run
    QString runKindText_;
    qint64 batch_ = 0;
    bool printOn_ = false;  // a run had rows since the moment last changed
};

class TFrmMZSF_WJSFYHZ : public TFrmMZSF_WJSFYCX {
    Q_OBJECT
public:
    explicit TFrmMZSF_WJSFYHZ(QMdiArea* area = nullptr) : TFrmMZSF_WJSFYCX(area, true) {}
};

// The item names of one finance-item kind by the two digits of a GHKS column (0 invoice items by
// BH0000, 1 first-level accounting items by BH0000, 2 accounting items by HSXMID).
QMap<QString, QString> UnsettledColumnCaptions(int kind);
