#pragma once
// The registration statistics by department, category and doctor, and the doctors' workload by
// time slots: members of the report frame; each run is one report run whose procedure or work
// statements write their batch and read it back.
#include "reports/reportwindow.h"
#include "reports/registrationreports.h"
#include "printing/sheet.h"
#include "printing/templatebands.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QRadioButton;
class QTableWidget;
class QTabBar;
class TExpandComboBox;
class TInputEditBDE;

// ---------------------------------------------------------------- registration statistics

class TfrmMZSF_GHKS00_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHKS00_TJ0000(QMdiArea* area = nullptr);

private:
    friend TReportSpec departmentRegistrationSpec(TfrmMZSF_GHKS00_TJ0000*);
    qint64 batch_ = 0;
    QMap<QString, QString> captions_;  // column number text -> department
};

class TfrmMZSF_GHLBTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHLBTJ(QMdiArea* area = nullptr);
    bool Monthly() const;
    // The double click: the daily list of the row's department over the period (nullptr: none).
    TfrmMZSF_GHQK00_BB* DrillDown();
    QString MonthlyTitle() const;

    QCheckBox* chk_yf;

private:
    friend TReportSpec categoryRegistrationSpec(TfrmMZSF_GHLBTJ*);
    void MonthlyToggled();
    QMap<int, QString> categories_;  // category number -> name
};

class TfrmMZSF_ysyxghtj : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_ysyxghtj(QMdiArea* area = nullptr);
    void FillLists();  // on show
    TfrmMZSF_GHQK00_BB* DrillDown();

    TExpandComboBox* ECB_ksmc;
};

class TFrmMZSF_BB_ksghstj : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_BB_ksghstj(QMdiArea* area = nullptr);
};

// ---------------------------------------------------------------- doctors' workload

// One time slot: its start and end as the slot grid holds them ("YYYYMMDDHH:NN:SS").
struct TWorkloadSlot {
    QString start, end;
};
// The slots of the rows (row 1 on) whose trimmed start and end are both filled.
QList<TWorkloadSlot> WorkloadSlots(const QList<TWorkloadSlot>& rows);
// "start至end " for every slot, joined.
QString WorkloadTimeLine(const QList<TWorkloadSlot>& slots);
// One condition on (date, time) columns met by a record in any slot; the values bound.
QString WorkloadSlotCondition(const QList<TWorkloadSlot>& slots, const QString& dateColumn, const QString& timeColumn,
                              DbBinds& binds);
// A slot text the set-up dialog takes: a date "YYYYMMDD" that is a day and a time "HH:NN:SS".
bool WorkloadSlotTextValid(const QString& text);

// The fee-detail popup: the opener's query and values, its time line.
class TfrmMZSF_FYMX00_SHOW00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYMX00_SHOW00(QMdiArea* area = nullptr);
    // Opens the query on a report run of its own; a database error is shown, the list stays empty.
    void Load(const QString& sql, const DbBinds& binds, const QString& timeLine);
    void Print();
    QString TimeLine() const { return timeLine_; }

    TGridQuery* Query1;
    TDBGridEh* DBGridEh2;
    TDbGridEhFilter* DbGridEhFilter1;
    QPushButton *btnReflsh, *BtnPrint, *BtnExit;

private:
    QString timeLine_;
};

class TfrmMZSF_SetupGHTJ0 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_SetupGHTJ0(QWidget* parent = nullptr);
    void MoveSelected(int step);  // -1 up, +1 down
    bool Accept();                // OK: false when refused (a box said why)

    QListWidget* ListBox1;
    QTableWidget* StringGrid;
    QPushButton *SpeedButton5, *SpeedButton6, *BitBtn1, *BitBtn2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmMZSF_YSGZL0_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSGZL0_TJ0000(QMdiArea* area = nullptr);
    void FillLists();  // on show
    void Run();        // the run button
    bool AmountMode() const;
    bool Executing() const;
    bool AccountingPage() const;
    // The set-up dialog: `edit` fills it before it is shown modally (tests answer it there).
    void Setup(const std::function<void(TfrmMZSF_SetupGHTJ0&)>& edit = {});
    QList<TWorkloadSlot> SlotRows() const;  // rows 1 on, row 1 the pickers' period
    QStringList Dimensions(bool checkedOnly) const;
    QString DimensionText() const { return dimensionText_; }
    qint64 ResultBatch() const { return resultBatch_; }
    QString Title() const;
    // The double click on the current cell: the popup, the daily list or the filter (nullptr).
    QWidget* DrillDown();

    QLabel* Label1;
    QRadioButton *ckJE, *ckKSJE, *ckCFYS, *ckZXYS, *RadioButton1, *RadioButton2;
    QWidget* PLYSLB;
    QComboBox* edYBLB00;
    TExpandComboBox* ECB_SJD;
    QPushButton* btnSetup;
    QListWidget* ListBox1;
    QTableWidget* StringGrid;
    QTabBar* PageControl1;
    QCheckBox* Chk_XKH;

private:
    friend TReportSpec doctorWorkloadSpec(TfrmMZSF_YSGZL0_TJ0000*);
    std::optional<TReportSql> RunAmount(DbQuery& q);
    std::optional<TReportSql> RunRegistrations(DbQuery& q);
    void ModeChanged();
    void KindChanged();
    void PageChanged();
    void LabelColumns();
    void PickersToRow1();
    QString CategoryText() const;
    void BandChanged();
    qint64 inputBatch_ = 0, resultBatch_ = 0;
    QString dimensionText_, level_ = QStringLiteral("1"), timeLine_;
    bool runAccounting_ = false, runAmount_ = true, runExecuting_ = false;
    QList<TWorkloadSlot> runSlots_;
    QString bandFrom_ = QStringLiteral("00:00:00"), bandTo_ = QStringLiteral("23:59:59");
    QStringList runDimensionColumns_;
    QString runCategory_;
    bool runBand_ = false;
    QMap<QString, QString> captions_;  // column number text -> caption
};

// ---------------------------------------------------------------- labour fees

class TfrmMZSF_KSGZL0_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_KSGZL0_TJ0000(QMdiArea* area = nullptr);
    void FillLists();  // on show
    void Run();        // the run button
    void BranchChanged();
    qint64 ItemId() const;  // the picked charge item, 0 none
    QString TimeLine() const { return timeLine_; }
    QWidget* DrillDown();

    TExpandComboBox* edZXKSMC;
    TInputEditBDE* InpEdtSFXM;

private:
    friend TReportSpec labourFeeSpec(TfrmMZSF_KSGZL0_TJ0000*);
    QString timeLine_;
};

// ---------------------------------------------------------------- doctors' appointments

class TFrmMZSF_YYQKB : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_YYQKB(QMdiArea* area = nullptr);
    void SetUpPeriod();  // on show: the previous month
    void Run();
    QRadioButton *grp_xt_MZ, *grp_xt_ZY;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// ---------------------------------------------------------------- other workload reports

class TfrmMZSF_MZYSBFGZLTJ : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYSBFGZLTJ(QMdiArea* area = nullptr);
    void FillLists();
    TExpandComboBox *edKDKSMC, *ExpandComboBox1;

private:
    friend TReportSpec partialWorkloadSpec(TfrmMZSF_MZYSBFGZLTJ*);
    QMap<QString, QString> captions_;
    qint64 batch_ = 0;
};

class TfrmMZSF_ysdnsyqktj : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_ysdnsyqktj(QMdiArea* area = nullptr);
};

class TfrmMZSF_YSGZL0 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSGZL0(QMdiArea* area = nullptr);
    void FillLists();
    TExpandComboBox *edkemc00, *edghlb;
    QStringList excludedDepartments, excludedDoctors;
};

// The departments' daily work report: ward, outpatient and auxiliary figures of each department side
// by side over a span of days, printed as the grid or through its template.
inline constexpr char kDepartmentDailyWorkTemplate[] = "各科工作日报表.fr3";

class TFrm_GKSGZRBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrm_GKSGZRBB(QMdiArea* area = nullptr);
    // The operator's stored layout, both dates yesterday.
    void SetUpDefaults();
    void TbtnFetchDataClick();   // nothing when the end date is before the start date
    void TbtnShowClick();        // the column chooser, then the layout stored
    void TbtnFR3PrintClick();
    void DesignTemplate();       // Ctrl+F12
    QString PeriodText() const;  // "2026年12月19日--2026年12月19日"
    QString PrintDateText() const;
    TemplateDataSet ResultSet() const;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    QPushButton* TbtnFR3Print;
};

// The shipped default of "各科工作日报表.fr3": the memos Memo_TJRQ and Memo_PrintDate and a data band
// over "frxDBDataset1" with the report's columns.
ReportDocument DepartmentDailyWorkDefaultTemplate();

// ---------------------------------------------------------------- specialty workload

class TFrmMZSF_MZZKGH_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZZKGH_TJ0000(QMdiArea* area = nullptr);
    void FillLists();
    QString PaymentKind() const;   // as_TJLB00
    QString FeeKind() const;       // AS_FYFSLB
    QString Suffix() const { return suffix_; }
    QString Title(const QString& what) const;
    void SpecialPrint();

    QComboBox *edZXKSMC, *edZFLBMC;
    QRadioButton *Ra_all, *Ra_zf, *Ra_jz, *Ra_jm, *ckJZSJ, *ckCYSJ;
    TExpandComboBox *ExpandComboBox1, *edZKMC;

private:
    friend TReportSpec specialtySpec(TFrmMZSF_MZZKGH_TJ0000*);
    QString suffix_;
    QMap<QString, QString> captions_;
    TSheetModel F1Book1;
};
