#pragma once
// The designated-fee statistics and the outpatient income analysis, three members of the report
// frame's decision-cube route: a grouping select, a cube over it, no procedure and no result table.
// The designated-fee twins (by the departments and doctors who carried the fees out, or who
// ordered them) lay their pivot of a configured item set out on a sheet: items down, department
// and doctor across with each department's "小计" and the "合计"; the analysis window shows its
// pivot grid and graph, which the user rearranges himself.
#include "printing/sheet.h"
#include "reports/reportwindow.h"

#include <QDialog>

class QComboBox;
class QRadioButton;

// The heading lines and the name the sheet is filled with.
struct TDesignatedFeeHeading {
    QString title = QStringLiteral("特定费用统计报表");
    QString dateLine;  // "日期：... 至 ...    打印日期：...    打印人：..."
};

// Copies the pivot (items on its columns; department outer, doctor inner on its rows, with
// subtotals and the grand total) onto the sheet: row 3 the departments, row 4 the doctors, column 1
// the items from row 5, the amounts as the pivot shows them, the heading rows merged over the used
// columns, each department merged over its doctors and its "小计", thin borders from row 3 on.
// An empty pivot leaves the sheet empty (two rows).
void FillDesignatedFeeSheet(TSheetModel& sheet, const TDecisionSource& pivot, const TDesignatedFeeHeading& heading);
// The sheet's two empty rows, as before a run.
void ClearDesignatedFeeSheet(TSheetModel& sheet);

// The printed pages of the sheet's print area: as many columns as fit the page's width, the items'
// column and the four heading rows repeated on every page (a department cut by a page edge named
// again on the next one), pages down before across.
ReportDocument DesignatedFeePages(const TSheetModel& sheet);

// "页面设置": the paper (A4 or A3) and its orientation of the sheet, then print, preview or keep.
class TfrmDesignatedFeePageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDesignatedFeePageSetup(TSheetModel& sheet, QWidget* parent = nullptr);
    QComboBox* cbPaper;
    QRadioButton *rbPortrait, *rbLandscape;
    QPushButton *BtnPrint, *BtnPreview, *BtnOK, *BtnCancel;
    void Apply();    // the choices onto the sheet's page set-up
    void Print();    // printer set-up, then the pages
    void Preview();  // the pages in the shared preview

private:
    TSheetModel& sheet_;
};

class TDesignatedFeeWindow : public ReportWindow {
    Q_OBJECT
public:
    enum class Side { Executing, Ordering };
    TDesignatedFeeWindow(Side side, const QString& objectName, const QString& caption, QMdiArea* area);

    static QString FirstEntry() { return QStringLiteral("医生项目统计报表"); }
    // "0" in this outpatient system (system code "4"), "1" otherwise.
    static QString StatisticsTarget();
    TReportSql Query() const;  // the grouping select with its four values bound

    void FormCreate();     // the empty sheet, both dates today and the report list
    void BtnQueryClick();  // "统计(&U)"
    void BtnPrintClick();  // the used area as print area, then the page set-up
    TDesignatedFeeHeading Heading() const;

    Side WindowSide() const { return side_; }
    QComboBox* ComboBox1;
    TSheetModel Sheet;
    TSheetWidget* F1Book1;

private:
    Side side_;
};

// "特定费用统计": by the departments and doctors who carried the fees out.
class TfrmMZSF_TDFYTJ : public TDesignatedFeeWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_TDFYTJ(QMdiArea* area = nullptr);
};

// "特定费用统计(开单科室)": by those who ordered them.
class TFrmMZSF_TDFYKDTJ : public TDesignatedFeeWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_TDFYKDTJ(QMdiArea* area = nullptr);
};

// "门诊动态分析查询": the income of VW_SF_KSSRFX by date, department and doctor, its count and amount.
class TfrmZYSF_SRCUBE_FX0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_SRCUBE_FX0000(QMdiArea* area = nullptr);
    void FormShow();  // both dates today

protected:
    void closeEvent(QCloseEvent* event) override;
};
