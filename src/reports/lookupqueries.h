#pragma once
// The look-back windows of the fee desk: the fee change daily report (one kind of change at a
// time), the fee-category changes, the operation log, the card losses and the settlements with
// their invoice items. One select each, on the report connection, every typed value bound.
#include "reports/reportwindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace LookupQueries {
// The fee changes of a kind (its view from the four fixed ones; nothing for another text) in the
// period's moments; a blank cashier: every cashier.
std::optional<TReportSql> FeeChanges(const QString& kind, const TReportPeriod& p, const QString& cashier);
TReportSql FeeClassChanges(const QString& fromDate, const QString& toDate);
TReportSql CardLosses(const QString& fromDate, const QString& toDate);
// The operation log: `table` empty for every table, `kind` -1 for every operation; the moments
// in either order; the content as typed, its "%", "_" and "\" matched as themselves.
TReportSql OperationLog(const QString& from, const QString& to, const QString& table, const QString& content, int kind);
// A LIKE pattern that finds the text anywhere, its wildcard characters escaped (escape '\').
QString ContainsPattern(const QString& text);
struct TSettlementFilter {
    QString cashier, feeClass, centre, category;  // blank: any
};
TReportSql Settlements(const TReportPeriod& p, const TSettlementFilter& f);
// The printed period's filter line.
QString SettlementFilterLine(const QString& cashier, const QString& feeClassValue, const QString& feeClassText,
                             const QString& centreValue, const QString& centreText, const QString& categoryValue,
                             const QString& categoryText);
// The operation log's tables: list text and table name ("全部" first, no table).
const QList<QPair<QString, QString>>& LogTables();
}  // namespace LookupQueries

// "门诊费用变动日报表"
class TfrmMZSF_FYBD00_RBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYBD00_RBB000(QMdiArea* area = nullptr);
    void FormShow();
    QComboBox* edBDYY00;
};

// "门诊病人费别修改查询"
class TfrmMZSF_BRFBXG_CX : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRFBXG_CX(QMdiArea* area = nullptr);
};

// "门诊病人就诊卡挂失查询"
class TfrmMZSF_BRJZKGS_CX : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRJZKGS_CX(QMdiArea* area = nullptr);
};

// "操作日志查询"
class TFrmMzSf_BrXxCzRz : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMzSf_BrXxCzRz(QMdiArea* area = nullptr);
    void FormShow();
    QComboBox *cbTable, *cbKind;
    QLineEdit* edCZNR00;
};

// "门诊病人结算查询"
class TfrmMZSF_BRJSCX : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRJSCX(QMdiArea* area = nullptr);
    void FormShow();
    void FeeClassChanged();
    void CentreChanged();
    // The current row's settlement items into the item grid, four per row.
    void LoadItems();
    QString FilterLine() const { return filterLine_; }
    QComboBox *edFBBH00, *edYBLB00, *edYBBRLB;
    QCheckBox* ckFPMX;
    QTableWidget* sgFPMX;
    QPushButton* BtnFilter;

private:
    QString filterLine_;
};
