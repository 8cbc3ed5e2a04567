#pragma once
// The registration daily list and the grouped registration statistics on the report frame: both
// read the registration history VW_SF_GHLSXX with one statement of fixed fragments and bound values.
#include "printing/gridreport.h"
#include "reports/reportwindow.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class TExpandComboBox;

// One comparison of a drill-down on the registration history: a column of the view (or "CZRQ00"
// followed by "CZSJ00", the moment as one text), "=", ">=" or "<=", and the value.
struct TRegistrationCondition {
    QString column, op;
    QVariant value;
};
inline const QString kRegistrationMoment = QStringLiteral("CZRQ00||CZSJ00");

// " and ..." of the comparisons, each value bound; a column outside the view's or an operator
// outside the three throws std::invalid_argument.
QString RegistrationConditionSql(const QList<TRegistrationCondition>& conditions, DbBinds& binds);

// The status text of a list: "[挂号次数:] 正常: 3 人、已冲销: -1 人、[合计:] 12.50元" (the drill-down
// writes "[金额合计:] ").
struct TRegistrationSummaryGroup {
    QString status;
    qint64 count = 0;
    Money amount;
};
QString RegistrationSummaryText(const QList<TRegistrationSummaryGroup>& groups, bool drillDown);

class TfrmMZSF_GHQK00_BB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHQK00_BB(QMdiArea* area = nullptr);
    void FillLists();  // on show
    // The drill-down: keeps the conditions, hides the filter panel, runs list and summary.
    void LoadByConditions(const QList<TRegistrationCondition>& conditions);
    QList<TRegistrationCondition> PanelConditions() const;
    bool DrillDown() const { return drillDown_; }

    QComboBox *edYBMC00, *edZXKSMC;
    QCheckBox* chkDZX;
    QLabel* Label5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TReportSpec registrationListSpec(TfrmMZSF_GHQK00_BB*);
    QList<TRegistrationCondition> conditions_;
    bool drillDown_ = false;
};

// The group options of the statistics: caption of the option, view column, caption in the result.
struct TRegistrationGroupOption {
    QString option, column, caption;
    bool selected = false;
};
QList<TRegistrationGroupOption> RegistrationGroupOptions();

// The statistics' statement: the total row, "union all", the grouped rows, kept in that order.
TReportSql BuildRegistrationStatistics(const QList<TRegistrationGroupOption>& options,
                                       const QList<TRegistrationCondition>& conditions);

class TfrmMZSF_GHTJ00 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHTJ00(QMdiArea* area = nullptr);
    void FillLists();
    QList<TRegistrationGroupOption> Options() const;
    void SetOptions(const QList<TRegistrationGroupOption>& options);
    QList<TRegistrationCondition> Conditions() const;
    void ChooseGroups();  // "设置(&F)"
    void PrintStatistics();

    QComboBox *edGHLB00, *edCZLB00;
    QListWidget* lstGroupBy;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TReportSpec registrationStatisticsSpec(TfrmMZSF_GHTJ00*);
};

class TfrmMZSF_GHGroupSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHGroupSetup(QWidget* parent = nullptr);
    void SetOptions(const QList<TRegistrationGroupOption>& options);
    QList<TRegistrationGroupOption> Options() const;
    // A drag of `from` dropped on `to`: the option moves to that place.
    void MoveOption(int from, int to);
    // A drop at `at` (the list's viewport) of the option in row `from` dragged from `source`:
    // refused (false) unless it comes from this list and lands on one of its options.
    bool DropOption(const QObject* source, int from, const QPoint& at);

    QListWidget* lstGroupBy;
    QPushButton *BitBtn1, *BitBtn2;
};

// The statistics' print layout: 200 x 210 mm, the summary on a page of its own.
class TfrmMZSF_PrintGHDTJ : public TGridReportHost {
public:
    TfrmMZSF_PrintGHDTJ();
};
