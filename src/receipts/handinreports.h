#pragma once
// The hand-in statistics and cashier reports on the report frame: the per-cashier cash statement
// with its daily confirmation, the accounting-layout statistics, the computed hand-in daily report
// with its fixed layout, and the hand-in summary. Each runs its procedure and reads its batch in one
// report run; the statement's two edits are the only writes, each a unit of its own on the main
// session.
#include "printing/reportlayer.h"
#include "printing/reportform.h"
#include "printing/templatebands.h"
#include "reports/reportwindow.h"

#include <QDialog>

class QCheckBox;
class QStatusBar;
class QLineEdit;
class QTabWidget;

inline constexpr char kHandInStatisticsTemplate[] = "门诊收费员缴款报表.fr3";

// The statement's two edits of a sheet: "1" confirms it, "2" records today's handed-in amount.
struct THandInEditResult {
    QString message, detail;
    bool ok() const { return message.isEmpty(); }
};
THandInEditResult EditHandInSheet(qint64 sheet, const Money& amount, const QString& kind);

// The hand-in amounts of the statement's second page: per cashier the sum of the sheets' item
// "07" with the sum in words, and a last row "合计"; by hand-in or by confirmation time.
TReportSql BuildHandInAmounts(const TReportPeriod& period, bool byConfirmation);

class TfrmZYSF_BRJKQR_EDIT00 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_BRJKQR_EDIT00(QMdiArea* area = nullptr);
    void SetUpPages();  // on show: the cut-off period of the first page, today on the second
    void ConfirmClick();   // "缴款(&D)"
    void SaveClick();      // "保存(&S)"
    void Print();          // "打印报表(&P)": the template when present, else the report host
    void DesignTemplate(); // Ctrl+F12
    void QueryAmounts();   // "统计(&U)" of the second page
    void PrintAmounts();   // "打印报表(&P)" of the second page
    void PrintAmountsSpecial();
    TemplateDataSet ResultSet() const;  // the statistics as "FrxDBSFYJKTJ"
    QString PeriodText(bool dashes) const;

    QTabWidget* PageControl1;
    QCheckBox* chk_jkqrsj;
    QLineEdit* Edit1;
    QPushButton *Button1, *BitBtn5, *BtBtnSelect;
    // the second page
    QDateEdit *DateTimePicker5, *DateTimePicker7;
    QTimeEdit *DateTimePicker6, *DateTimePicker8;
    QCheckBox* chk_jkqr;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4;
    TGridQuery* qryAmounts;
    TDBGridEh* DBGridEh2;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RowChanged();
    TReportPeriod AmountsPeriod() const;
};

// The hand-in daily report's rows on the fixed layout (TfrmMZSF_SFYJKB_RBB001).
void BuildHandInDailyLayout(ReportForm& form, ReportDataSource* rows, const QString& title, const QString& timeLine,
                            const QString& operatorLine, const QDateTime& printedAt);

class TfrmMZSF_SFYJKB_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYJKB_RBB000(QMdiArea* area = nullptr);
    void FillCashiers();  // on show
    void Print();         // "打印(&P)"
    QString PrintTitle() const;
    QString TimeLine() const;
    const QString& SheetNo() const { return sheet_; }
    bool PerCashier() const;
    void ShowItemDetail();  // the item detail of the current row's paper

    QComboBox* edCZY000;
    QPushButton* btnYJXJMX;  // the item detail, kept hidden

    QString sheet_ = QStringLiteral("0");  // the run's computed sheet
};

// The receipt items and payment methods of one kind of paper over the daily report's period, of
// every cashier.
class TfrmMZSF_YJXJMX_FPXM00 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_YJXJMX_FPXM00(QWidget* parent = nullptr);
    void Load(const QString& paperName, const TReportPeriod& period);

    TGridQuery* qryItems;
    TDBGridEh* DBGridEh1;
    QStatusBar* StatusBar1;
};

class TfrmMZSF_SFYJKTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYJKTJ(QMdiArea* area = nullptr);
    void FillCashiers();  // on show
    qint64 LastBatch() const { return batch_; }

    QComboBox* edCZY000;
    QCheckBox* CheckBox1;
    QLabel* Label2;
    QPushButton* btnCWJK;

    // the run's batch and its column captions by number
    qint64 batch_ = 0;
    QMap<QString, QString> captions_;
};

class TfrmMZSF_SFYJKHZB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYJKHZB(QMdiArea* area = nullptr);
    void Print();  // "打印": the report host with the window's own column builder
};

class QTreeWidget;
class QTreeWidgetItem;

// The cash journal and the bank-card reconciliation: a tree of the cashiers with records in the
// period ("所有收费员" and name "_" login id), the chosen cashier's (or every) payment records, the
// total from the same read.
class TCashierTreeReport : public ReportWindow {
    Q_OBJECT
public:
    void Refresh();                 // "刷新(&R)": the tree anew, then the list of its root
    void LoadList();                // the selected node's records; a failed read says so with its statement
    qint64 SelectedCashier() const; // 0: all
    Money Total() const { return FooterValue(totalFooter_); }

    QTreeWidget* TreeView1;

protected:
    TCashierTreeReport(TReportSpec spec, QString cashierCondition, int totalFooter, QMdiArea* area);

private:
    QString cashierCondition_;  // the records that put a cashier in the tree
    int totalFooter_;
};

// The period's records of the journal or the reconciliation; cashier 0 all.
TReportSql BuildCashJournal(const TReportPeriod& period, qint64 cashier, bool cashOnly);
TReportSql BuildCardReconciliation(const TReportPeriod& period, qint64 cashier);

class TfrmMZSF_SFYXJRJZ : public TCashierTreeReport {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYXJRJZ(QMdiArea* area = nullptr);
    QCheckBox* ckXJXX;
};

class TfrmMZSF_SFYYLDZBB : public TCashierTreeReport {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYYLDZBB(QMdiArea* area = nullptr);
};

class TFrmBB_SFYXJGHTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmBB_SFYXJGHTJ(QMdiArea* area = nullptr);
    void Print();  // "打印(&P)": the grid print window

    qint64 batch_ = 0;
    QMap<int, QString> categories_;  // registration categories by number
};

class QRadioButton;
class TExpandComboBox;

class TfrmMZSF_SFYMX0_BB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYMX0_BB(QMdiArea* area = nullptr);
    void FillLists();       // on show
    void BasisChanged();    // ckSFRQ00Click
    void ColumnsChanged();  // ckFPXMClick
    void BranchChanged();   // edYYJC00Change
    QString PaymentPart() const;
    bool ByConfirmation() const;

    QComboBox *edZFLBMC, *edHSXM00;
    TExpandComboBox* EC_BRFB;
    TInputEditBDE* edZXKSMC;
    QRadioButton *ckSFRQ00, *RadioButton2, *ckFPXM, *ckHSXM;

    qint64 batch_ = 0;
    QMap<int, QString> names_;  // column number -> item name
};

// The shipped default of "门诊收费员缴款报表.fr3": the memos M_title and M_tjsj and a data band over
// "FrxDBSFYJKTJ" with the statement's columns, across an A4 page.
ReportDocument HandInStatisticsDefaultTemplate();
