#pragma once
// The income reports on the report frame: the department income (all departments and the
// specific-department twin) on SP_SF_KSSRTJ, and the daily income by item on SP_SF_MZSRTJHSXM or
// SP_SF_KCDWFY. Each run is one report run on the writing server: the procedure, the read-back of
// its batch, the column captions and the income line under the grid.
#include "printing/sheet.h"
#include "printing/templatebands.h"
#include "reports/reportwindow.h"

class QLabel;
class QRadioButton;
class TExpandComboBox;

// Fills a list with a first entry and the rows of a program's own select (item and value fields).
void FillListFromSql(TExpandComboBox* list, const QString& first, const QString& firstValue, const QString& sql,
                     const QString& itemField, const QString& valueField);

// The captions of a batch's value columns: column number -> caption, through the caption map's
// class code and the level's dictionary (0 invoice items, 1 first-level, 2 second-level
// accounting items). Numbers without a caption are left out.
QMap<int, QString> ReadIncomeColumnCaptions(DbQuery& q, qint64 batch, int level);

// The period's income line: cash (cash-category documents settled without insurance), insurance
// (documents of insured settlements) and all documents; `category` the patients' insurance category
// ("-1" all).
struct TIncomeLine {
    Money cash, insurance, all;
    Money Card() const { return all - cash - insurance; }
    QString Text() const;
};
TIncomeLine ReadIncomeLine(DbQuery& q, const TReportPeriod& period, const QString& category);

class TFrmZYSF_KSHSXMSR : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmZYSF_KSHSXMSR(QMdiArea* area = nullptr);
    void FillLists();     // on show
    void LevelChanged();  // the accounting-item list only for the accounting levels
    void Print();         // "打印(&P)": split print or the grid print window
    qint64 LastBatch() const { return batch_; }
    int RecordCount() const { return records_; }
    int GridColumns() const { return gridColumns_; }
    const TIncomeLine& IncomeLine() const { return line_; }
    TSheetModel& SplitSheet() { return F1Book1; }

    TExpandComboBox *edJBMC00, *ECB_brlb, *ExpandComboBox2;
    QLabel *lbHSXM, *P_ts;
    QRadioButton *RBQB, *RBBF;

private:
    friend TReportSpec departmentIncomeSpec(TFrmZYSF_KSHSXMSR*);
    QString LevelText() const;
    qint64 batch_ = 0;
    int level_ = 0, records_ = 0, gridColumns_ = 0;
    QMap<int, QString> captions_;
    TIncomeLine line_;
    TSheetModel F1Book1;
};

class TFrmMZSF_KSHSXMSR_TD : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_KSHSXMSR_TD(QMdiArea* area = nullptr);
    void FillLists();
    void LevelChanged();
    void Print();
    qint64 LastBatch() const { return batch_; }
    int RecordCount() const { return records_; }
    int GridColumns() const { return gridColumns_; }
    TSheetModel& SplitSheet() { return F1Book1; }

    TExpandComboBox *edJBMC00, *ECB_brlb, *edhsxm00;
    QLabel* lbHSXM;

private:
    friend TReportSpec specificIncomeSpec(TFrmMZSF_KSHSXMSR_TD*);
    qint64 batch_ = 0;
    int level_ = 0, records_ = 0, gridColumns_ = 0;
    QMap<int, QString> captions_;
    QMap<int, QString> invoiceItems_;
    TSheetModel F1Book1;
};

// The patient fee classes the daily income's columns GHKS06 onward stand for, in FBBH00 order.
struct TFeeClassColumn {
    int fbbh = 0;
    QString name;
};
QList<TFeeClassColumn> ReadFeeClassColumns(DbQuery& q);

// The insurance line of a period.
QString ReadInsuranceLine(DbQuery& q, const TReportPeriod& period);

class QComboBox;

class TFrmMZSF_MZRSRBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZRSRBB(QMdiArea* area = nullptr);
    void Print();          // "打印(&P)": the template when present, else the report host
    void DesignTemplate(); // Ctrl+F12
    qint64 LastBatch() const { return batch_; }
    const QString& InsuranceLine() const { return insurance_; }
    const QStringList& TitleTexts() const { return titles_; }
    QString ProcedureName() const;
    // The result as the template's data set "FrxDBMZRSRTJ".
    TemplateDataSet ResultSet() const;

    QComboBox* ComboBox1;
    QRadioButton *rbHX, *rbZX;
    QLabel* P_TS;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend TReportSpec dailyIncomeSpec(TFrmMZSF_MZRSRBB*);
    qint64 batch_ = 0;
    QString insurance_;
    QStringList titles_;               // the ten category titles of the template
    std::optional<QList<TFeeClassColumn>> classes_;  // read once per window
};

inline constexpr char kDailyIncomeTemplate[] = "门诊收费日收入报表.fr3";
// The shipped template: the memos, the category titles over their columns, one band of the rows.
ReportDocument DailyIncomeDefaultTemplate();
