#pragma once
// The public-medical statements (the reimbursement list and the account-bill statistics by
// certificate head and by bill group, the latter laid out in five-row blocks on a sheet) and the
// contract units' statements (the account-bill summary, the unit fee report and its per-patient
// detail). Members of the report frame: each run on the report connection, every value bound, the
// procedures' rows read and deleted in the run that wrote them.
#include "printing/sheet.h"
#include "reports/reportwindow.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace AccountBillQueries {
// The account-bill statistics' read-back: the batch's rows, limited to the ticked heads (texts) or
// groups (numbers) when there are any, then one "合  计" row summing the same columns over the
// same rows (never over a total row of the batch).
TReportSql ByHead(qint64 batch, const QStringList& heads);
TReportSql ByGroup(qint64 batch, const QList<qint64>& groups);
// The unit fee report and its detail: fees as charged, or (settled) the settlements; the detail
// limited to the unit of that name when it is not blank. One row per settlement in the detail:
// its valid receipts' serials joined, its amount once.
TReportSql UnitFees(const TReportPeriod& p, bool settled);
TReportSql UnitFeeDetail(const TReportPeriod& p, bool settled, const QString& unitName);
// "合计:" + the sum as "0.00" + " 元".
QString TotalText(const Money& sum);
}  // namespace AccountBillQueries

// "公医委托门诊医疗费报销表"
class TfrmMZSF_SGYSBB_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SGYSBB_TJ0000(QMdiArea* area = nullptr);
    QString GroupValue() const;  // "0" provincial, "1" municipal
    QString GroupWord() const;   // "省公医", "市公医"
    QRadioButton *rbSGY, *rbSHGY;
    qint64 batch_ = 0;
};

// The account-bill statistics' common part: the merge period, the check list and the captions.
class TAccountBillStatistics : public ReportWindow {
    Q_OBJECT
public:
    TAccountBillStatistics(TReportSpec declared, QMdiArea* area);
    virtual void FillCheckList() = 0;  // on show
    QListWidget* CheckList_BRLB;
    qint64 batch_ = 0;
    QMap<int, QString> itemNames_;  // invoice items by their number (BM_FPXM00.BH0000)

protected:
    QStringList TickedTexts() const;
    QList<int> TickedRows() const;
    // The captions of the result's fields after a run: the first two, then item names, formats,
    // the total, self-paid and on-account columns.
    void CaptionResult(const QString& first, const QString& prefix, const QString& selfPaid);
    bool printEnabled_ = false;  // once a run had rows, "打印" stays on
};

// "公医记帐单统计(按公医证头)"
class TFrmMZSF_GYJZDTJZT : public TAccountBillStatistics {
    Q_OBJECT
public:
    explicit TFrmMZSF_GYJZDTJZT(QMdiArea* area = nullptr);
    void FillCheckList() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// "公医记帐单统计(按公医组别)"
class TFrmMZSF_GYJZDTJZB : public TAccountBillStatistics {
    Q_OBJECT
public:
    explicit TFrmMZSF_GYJZDTJZB(QMdiArea* area = nullptr);
    void FillCheckList() override;
    // The result in five-row blocks on the sheet (a run with rows writes it anew from row 1).
    void LayOutSheet();
    void PrintSheet();
    QList<qint64> groupCodes_;  // HZDLB0 of the check list's entries, in its order
    TSheetModel sheet;
    TSheetWidget* F1Book1;
};

// "特约单位记账单汇总表"
class TfrmMZSF_GZSGYB_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_GZSGYB_TJ0000(QMdiArea* area = nullptr);
    QComboBox* edJBMC00;
    qint64 batch_ = 0;
    int level_ = 0;                 // the level of the last run
    QMap<int, QString> itemNames_;  // the level's items by number
};

// The two unit fee reports: the settled switch and the total text of the last run.
class TContractUnitFees : public ReportWindow {
    Q_OBJECT
public:
    TContractUnitFees(TReportSpec declared, QMdiArea* area);
    QCheckBox* ckbsfjz;
    QString totalText_;
};

// "特约单位费用报表"
class TfrmMZSF_TYDWFY_BB : public TContractUnitFees {
    Q_OBJECT
public:
    explicit TfrmMZSF_TYDWFY_BB(QMdiArea* area = nullptr);
};

// "特约单位费用明细报表"
class TfrmMZSF_TYDWFY_MXBB : public TContractUnitFees {
    Q_OBJECT
public:
    explicit TfrmMZSF_TYDWFY_MXBB(QMdiArea* area = nullptr);
    // The look-up preferences, today or (at the configured site) yesterday unticked and run.
    void OpenDefaults();
    void SettledToggled();
    TInputEditBDE* edTYDWMC;
};
