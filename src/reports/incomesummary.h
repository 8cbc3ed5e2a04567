#pragma once
// The income summaries on the report frame: the department income summary with its split print,
// the cashier cash-income audit (also the hand-in report's layout "3"), the income summary daily
// report with its two-column layout, and the patient fee report with its drill-down and
// settlement. Each run is one report run on the writing server: the procedure, its batch read
// back, and the captions of its columns.
#include "printing/sheet.h"
#include "reports/reportwindow.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TExpandComboBox;

// The split settings of SF_EJBBCFGDLSYJMXZTDX: F fixed columns, font size S, page switch X.
struct TFixedSplit {
    int fixed = 100, fontSize = 100, pageSwitch = 0;
    bool set = false;
    static TFixedSplit Parse(const QString& value);
};

// The fixed-column split print: F leading columns on every page, the rest in pages of L - F.
// Throws std::runtime_error when it cannot lay the grid out.
void FillFixedSplitSheet(TSheetModel& sheet, const TDBGridEh* grid, const TFixedSplit& f, int rowsPerPage, int columnsPerPage,
                         const QString& title, const QString& line2, const QString& footer);

class TfrmMZSF_MZSR00_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZSR00_RBB000(QMdiArea* area = nullptr);
    void FillLists();
    void ClassificationChanged();
    QString Title() const;
    QString Line2() const;
    QString Footer() const;
    void SpecialPrint();  // "特殊打印(&V)"
    void Export();        // "导出Excel"
    qint64 LastBatch() const { return batch_; }
    int RecordCount() const { return records_; }
    int GridColumns() const { return gridColumns_; }
    const TFixedSplit& Split() const { return split_; }
    TSheetModel& SplitSheet() { return F1Book1; }
    // The route of the special print: 0 the grid print window, 1 split, 2 split with fixed columns.
    int SpecialRoute() const;

    QComboBox *edZXKSMC, *edZFLBMC;
    QRadioButton *Ra_all, *Ra_zf, *Ra_jz, *Ra_jm, *ckJZSJ, *ckCYSJ;
    TExpandComboBox *ExpandComboBox1, *ExpandComboBox2;
    QLabel* lbHSXM;
    QPushButton* btnExcel;

private:
    friend TReportSpec departmentSummarySpec(TfrmMZSF_MZSR00_RBB000*);
    qint64 batch_ = 0;
    QString suffix_;
    int records_ = 0, gridColumns_ = 0;
    QMap<QString, QString> captions_;
    TFixedSplit split_;
    TSheetModel F1Book1;
};

class TfrmZYSF_XJSRRBB_KJPZ00 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_XJSRRBB_KJPZ00(QMdiArea* area = nullptr);
    void OnShowDefaults();
    void SetMode(const QString& mode);
    void RunReport();
    // The hand-in report's entry: the sheet's first and last moment and cashier as presets, the
    // controls locked, the query button hidden, and the run.
    void OpenForHandIn(const QString& fromDate, const QString& fromTime, const QString& toDate, const QString& toTime,
                       const QString& cashier);
    qint64 LastBatch() const { return batch_; }
    const QString& Mode() const { return mode_; }

    QComboBox* edCZY000;

private:
    friend TReportSpec cashAuditSpec(TfrmZYSF_XJSRRBB_KJPZ00*);
    QString mode_;
    qint64 batch_ = 0;
    bool oneCashier_ = false;
    QMap<QString, QString> captions_;
};

class TfrmMZSF_MZSRHZ_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZSRHZ_RBB000(QMdiArea* area = nullptr);
    QString Title() const;
    void Print();  // the two-column layout
    qint64 LastBatch() const { return batch_; }

    QComboBox* edZFLBMC;
    QLineEdit* edZXKSMC;
    QRadioButton *ckKDKS, *RadioButton3, *Ra_all, *Ra_zf, *Ra_jz, *Ra_jm;
    QPushButton* btnCWJK;

private:
    friend TReportSpec summaryDailySpec(TfrmMZSF_MZSRHZ_RBB000*);
    qint64 batch_ = 0;
    QString suffix_;
};

// The layout of the income summary daily report: two detail columns a page, the header on every
// page, the summary on a page of its own.
class TfrmMZSF_MZSRHZ_previewRBB {
public:
    TfrmMZSF_MZSRHZ_previewRBB();
    ReportForm Report;
    std::unique_ptr<ReportDataSource> Rows;
};

class TfrmZYSF_ZYBRFY_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_ZYBRFY_TJ0000(QMdiArea* area = nullptr);
    void FillLists();
    QString Title() const;
    // Double click or Enter on a cell: the filter, or on GHKS99 the patient's fee details.
    QWidget* DrillDown();
    // "结算": the settlement window for the current row's patient; nullptr when refused.
    QWidget* Settle();
    qint64 LastBatch() const { return batch_; }
    // PatientFeeContractUnitColumn: the contract unit column shown.
    bool ContractUnitColumn() const;

    TExpandComboBox *edYBLB00, *edJBMC00;
    QComboBox* edZFLBMC;
    QLineEdit* edBRXM00;
    QRadioButton *rbBR00, *rbBRRQ, *rbBRYF;
    QLabel* lbYYJC00;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend TReportSpec patientFeeSpec(TfrmZYSF_ZYBRFY_TJ0000*);
    qint64 batch_ = 0;
    QString grouping_ = QStringLiteral("0");
    int level_ = 0;
    QMap<QString, QString> itemNames_;
};

class TfrmZYSF_KDBQ00_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_KDBQ00_RBB000(QMdiArea* area = nullptr);
    void FillLists();
    // The title of the last run (the controls may have changed since).
    QString Title() const { return title_; }
    qint64 LastBatch() const { return batch_; }
    // The department code the item-department layout passes: "-1" for all, the typed text when no
    // department has that name (the procedure refuses it).
    QString DepartmentCode() const;

    QComboBox *edZXKSMC, *edYBLB00, *edZFLBMC;
    TExpandComboBox* CB_TJLB;
    QRadioButton *Ra_all, *Ra_zf, *Ra_jz, *Ra_jm, *ckCFKS00, *ckZXKS00, *CK_KS, *CK_XM;

private:
    friend TReportSpec departmentDailySpec(TfrmZYSF_KDBQ00_RBB000*);
    qint64 batch_ = 0;
    int layout_ = 0;  // 0 invoice items, 1 accounting items, 2 item-department list
    QString title_;
    QMap<int, QString> captions_;
};

class TfrmMZSF_MZSR00_BB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZSR00_BB(QMdiArea* area = nullptr);
    void FillLists();
    // Refills the category list: every category, or the centres while "按大中心查询" is ticked.
    void p_fetch_ybzx_by_checkbox();
    QString Hospital() const;  // H of the titles
    QString Title() const;
    QString CategoryLine() const;  // "    费别:" + the category, or "    所有病人"
    // The card deposit of the period: previous balance, increase, decrease and closing balance.
    struct Deposit {
        Money before, increase, decrease;
        Money after() const { return before + increase + decrease; }
    };
    Deposit ReadDeposit() const;
    const QList<qint64>& Batches() const { return batches_; }
    // IncomeReportPreviousDay: both dates default to yesterday.
    static bool PreviousDay();

    QComboBox *edFBMC00, *edZFLBMC, *edHSXM00, *edYYJC00;
    QCheckBox* chk_dzx;
    TExpandComboBox* EX_FB;
    QRadioButton *ckFPXM, *ckHSXM00, *Ra_all, *Ra_zf, *Ra_jz, *Ra_jm;

private:
    friend TReportSpec outpatientIncomeSpec(TfrmMZSF_MZSR00_BB*);
    QString suffix_;
    QList<qint64> batches_;
    QString kind_;
};

class TfrmZYSF_ZYKSXM_BB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_ZYKSXM_BB(QMdiArea* area = nullptr);
    void FillLists();
    QString Title() const;
    qint64 LastBatch() const { return batch_; }
    bool QuantityMode() const;
    // The department columns read: SFXM01 to SFXM250, less SFXM141 to SFXM240 under SF_BBTJSFJQZDS.
    static QStringList DepartmentColumns();

    QComboBox *edZXKSMC, *edFBMC00, *edXMLB;
    QRadioButton *rbKDKS, *rbZXKS, *ckSLTJ, *ckSRTJ;
    QCheckBox* CheckBox1;

private:
    friend TReportSpec itemStatisticsSpec(TfrmZYSF_ZYKSXM_BB*);
    qint64 batch_ = 0;
    bool quantity_ = false;
    QMap<QString, QString> captions_;
};
