#pragma once
// The insurance office's reports: the insured settlement daily report and the report by centre
// class (tabs over one batch of their procedures), the insurance payments with their chart, the
// insured income and the insured charges per cashier. Members of the report frame: each run is one
// report run whose procedure writes its batch, reads it back and deletes it.
#include "reports/reportwindow.h"

#include <memory>

class QAction;
class QTabWidget;
class QToolButton;
class TExpandComboBox;

// A report window whose result is shown on tabs, one query of the run's batch each; the first tab
// is the frame's own grid. The prints, the filter and the column chooser follow the active tab.
class InsuredTabsWindow : public ReportWindow {
    Q_OBJECT
public:
    InsuredTabsWindow(TReportSpec declaration, QMdiArea* area);
    int ActiveTab() const;
    void SetActiveTab(int tab);
    TGridQuery* TabRows(int tab) const { return rows_.value(tab); }
    TDBGridEh* TabGrid(int tab) const { return grids_.value(tab); }
    int TabCount() const { return static_cast<int>(rows_.size()); }

    QTabWidget* Tabs;

protected:
    // The first call takes the frame's grid; the others make a grid of their own. `titleSort`: a
    // click on the titles re-sorts the rows read by the marked columns (the batch they came from is
    // gone by then, so they are sorted here rather than read again).
    void AddTab(const QString& caption, const QString& gridName, const QList<TReportColumn>& columns, bool titleSort = true);
    // Opens a tab's rows on the run's connection.
    void OpenTab(int tab, DbQuery& q, const TReportSql& r);
    void CloseTabs(int from, int to);
    virtual void TabChanged();
    void RefreshButtons();
    int unprintedTab_ = -1;  // a tab the list print leaves out

private:
    QList<TDBGridEh*> grids_;
    QList<TGridQuery*> rows_;
    QList<QList<TReportColumn>> columns_;
};

// "医保病人结算报表"
class TfrmZYSF_YBBRJS_RBB000 : public InsuredTabsWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_YBBRJS_RBB000(QMdiArea* area = nullptr);
    void FillLists();          // on show: hospitals, centres, categories, the fifth tab, doctor mode
    void FillCategories();     // the centre's insured kinds
    QString HospitalPart() const;
    QString HospitalValue() const;
    QString CentreValue() const;  // the centre's text for the procedures, "0" for all
    QString CategoryValue() const;
    bool DoctorMode() const;
    void PrintFeeList();       // "打印清单"
    // The settlement's daily fee list of the sixth tab's current row (nullptr: none to print).
    std::unique_ptr<struct TDayListPrint> FeeListPrint() const;
    qint64 Batch() const { return batch_; }

    QComboBox *edYBZXMC, *edbrlbmc, *edYYJC00h;
    QPushButton* btnPrintList;

protected:
    // While the window exists a wheel turn over any grid of the program moves that grid a row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TReportSpec insuredDailyDeclaration(TfrmZYSF_YBBRJS_RBB000*);
    void TabChanged() override;
    void InvoiceItemColumns(int tab);
    qint64 batch_ = 0, detailBatch_ = 0;
    int designedColumns_[2] = {0, 0};
};

// "门诊医保病人报表"
class TFrmZYSF_YBBRJS_RBBNEW : public InsuredTabsWindow {
    Q_OBJECT
public:
    explicit TFrmZYSF_YBBRJS_RBBNEW(QMdiArea* area = nullptr);
    void FillLists();
    QString HospitalPart() const;
    int WardId() const;  // the chosen ward, 0 all

    QComboBox *edYBZXMC, *edYYJC00n;
    TInputEditBDE* edZXKSMC;

    void ShowColumnChooser();  // "选项(&O)": the chooser, then the layout stored

private:
    friend TReportSpec insuredClassDeclaration(TFrmZYSF_YBBRJS_RBBNEW*);
    qint64 batch_ = 0;
};

// "医保支付情况查询"
class TfrmZYSF_YBLBTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_YBLBTJ(QMdiArea* area = nullptr);
    void FillLists();
    // The chart of the per-method sums: kind 1 bar, 0 pie, 3 line; `show` false builds it only.
    void Chart(int kind, const std::function<void(class TFrmMZSF_Chart&)>& look = {});

    QComboBox *edYBLBMC, *edZFFSMC;
    TGridQuery* qrySummary;
    QToolButton* btnChart;
    QAction *miBar, *miPie, *miLine;

private:
    friend TReportSpec insuredPaymentDeclaration(TfrmZYSF_YBLBTJ*);
};

// "门诊医保收入报表"
class TfrmMZSF_MZYBSRBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYBSRBB(QMdiArea* area = nullptr);
    void FillLists();
    QString CentrePart() const;

    TExpandComboBox* edYBZXMC;

private:
    friend TReportSpec insuredIncomeDeclaration(TfrmMZSF_MZYBSRBB*);
    QMap<QString, QString> captions_;
};

// "医保收费分收费员统计"
class TfrmZYSF_YBSFMX_SFYTJ0 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_YBSFMX_SFYTJ0(QMdiArea* area = nullptr);
    void FillLists();

    QComboBox* edYBZXMC;

private:
    friend TReportSpec insuredCashierDeclaration(TfrmZYSF_YBSFMX_SFYTJ0*);
    QMap<int, QString> items_;  // invoice item number -> name
};
