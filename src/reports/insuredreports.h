#pragma once
// Insured reports: the designated-disease settlements, the prescription averages per department
// and doctor, the insured fee summary in and out of the scheme's scope, and the two declaration
// windows (the per-patient outpatient summary and the declaration register).
#include "reports/reportwindow.h"

#include "foundation/text/money.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

namespace InsuredQueries {
// The per-patient outpatient summary of patient category 3 for the period, the total row first.
TReportSql DeclarationSummary(const QString& fromDate, const QString& toDate);
// The register's two rows (outpatient, inpatient); `cashier` 0: every cashier.
TReportSql Register(const QString& fromDate, const QString& toDate, int cashier);
// The inpatient family-bed fees of the period (any cashier).
TReportSql FamilyBeds(const QString& fromDate, const QString& toDate);
// " 总金额：" + the amount in capital numerals + " ￥:" + the amount.
QString TotalLine(Money total);
}  // namespace InsuredQueries

// 门诊医保特殊病种统计
class TfrmMZSF_TSBZ00_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_TSBZ00_TJ0000(QMdiArea* area = nullptr);
    QComboBox* edYBZX00;
    QRadioButton *rbAll, *rbPT, *rbCZ;
    qint64 batch = 0;
};

// 厦门医保平均数统计
class TfrmZYSF_XMYB_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_XMYB_TJ0000(QMdiArea* area = nullptr);
    QRadioButton *rbACard, *rbOther;
    QLabel* Label1;
    qint64 batch = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// 医保费用报表统计(Tamsley)
class TFrmMZSF_YBBRYBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_YBBRYBB(QMdiArea* area = nullptr);
    void FillTypes();
    void PrintTemplate();
    QComboBox* cbYBLB00;
    QLabel* lblZJE;
    QPushButton* btnPrintTemplate;
    Money total;
    qint64 batch = 0;
};
// The built-in design of "ybbrytj.fr3".
class ReportDocument;
ReportDocument InsuredFeeSummaryDefaultTemplate();
inline constexpr char kInsuredFeeSummaryTemplate[] = "ybbrytj.fr3";

// 省医保门诊医疗费汇总申报表
class TfrmMZSF_SHEYB0_BB0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SHEYB0_BB0000(QMdiArea* area = nullptr);
};

// 医疗费用申报登记表
class TFrmMZSF_YLFYSBDJB : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_YLFYSBDJB(QMdiArea* area = nullptr);
    void Button1Click();
    void Button2Click();

    QDateEdit *edFromDate, *edToDate;
    QComboBox* CbSFY000;
    QPushButton *Button1, *Button2, *Button3;
    TGridQuery* qryResult;
    TDBGridEh* DBGrid1;
    QLineEdit *EdMZTCZC, *EDZYTCZC, *EDTCZC, *EDMZZHZC, *EDZYZHZC, *EDZWZC, *EDMZXJZC, *EDZYXJZC, *EDXJZC, *EDMZGWYBZ,
        *EDZYGWYBZ, *EDGWYBZ, *EDMZZCXJ, *EDZYXJ, *EDYLFYZJ, *EDJTBCFY;
    QLineEdit *Edit17, *Edit20;
    QDateEdit* DateTimePicker1;
    QTimeEdit* DateTimePicker2;
};
