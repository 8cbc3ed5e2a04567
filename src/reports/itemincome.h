#pragma once
// Income by item, class and clinic line, and the revenue shares and bonuses, on the report frame:
// the cashiers' income by invoice item (SP_SF_SFYTJ0_MXSR00), the clinic-line items
// (SP_SF_MZZKSR_TJRBB0), one item by executing and ordering department (SP_SF_TDXMTJ_JSBB00), the
// in-house preparations per doctor (one select), the departments' shares or bonuses
// (SP_SF_MZKSSRFCBB) and the doctors' bonuses (SP_SF_MZYSJJSRFPBB).
#include "printing/sheet.h"
#include "reports/reportwindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class TExpandComboBox;

class TfrmMZSF_SRFLHZ_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_SRFLHZ_TJ0000(QMdiArea* area = nullptr);
    void Run();  // "统计(&U)": the class first
    qint64 LastBatch() const { return batch_; }

    QComboBox* edTJLBMC;

private:
    friend TReportSpec cashierClassReport(TfrmMZSF_SRFLHZ_TJ0000*);
    qint64 batch_ = 0;
    QMap<int, QString> captions_;
};

class TfrmMZSF_MZZKXM_BB : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZZKXM_BB(QMdiArea* area = nullptr);
    void FillLists();  // on show
    qint64 LastBatch() const { return batch_; }
    bool CountMode() const;

    TExpandComboBox *edZXKSMC, *edFBMC00, *edXMLB;
    QRadioButton *ckSLTJ, *ckSRTJ;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend TReportSpec clinicLineReport(TfrmMZSF_MZZKXM_BB*);
    QString Title() const;
    qint64 batch_ = 0;
    bool countRun_ = false;  // the mode of the result shown
    QMap<int, QString> captions_;
};

class TfrmZYSF_TDXMTJ_JSBB000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmZYSF_TDXMTJ_JSBB000(QMdiArea* area = nullptr);
    void FillLists();              // on show
    void ExpandComboBox1Change();  // the level's items, "所有项目" chosen
    void BtnTSDYClick();           // "特殊打印(&T)"
    qint64 LastBatch() const { return batch_; }
    int RecordCount() const { return records_; }
    int GridColumns() const { return gridColumns_; }
    bool SplitPrinted() const { return splitPrinted_; }
    TSheetModel& SplitSheet() { return F1Book1; }
    QString PrintTitle() const;
    QString PrintPeriod() const;

    TExpandComboBox *ExpandComboBox1, *ExpandComboBox2;
    QCheckBox* CheckBox1;
    QRadioButton *ckJZSJ, *ckCYSJ;

private:
    friend TReportSpec particularItemReport(TfrmZYSF_TDXMTJ_JSBB000*);
    qint64 batch_ = 0;
    int records_ = 0, fields_ = 0, gridColumns_ = 0;
    QString basisWord_ = QStringLiteral("记帐");
    bool splitPrinted_ = false;
    QMap<int, QString> captions_;
    TSheetModel F1Book1;
};

class TfrmMZSF_MZYNZJ_TJ0000 : public ReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYNZJ_TJ0000(QMdiArea* area = nullptr);
};

// The department and the doctor share reports: one frame, the doctor report adds the doctor.
class TShareReportWindow : public ReportWindow {
    Q_OBJECT
public:
    TShareReportWindow(bool doctors, const QString& caption, QMdiArea* area);
    void FillLists();  // on show
    void BtnTSDYClick();
    qint64 LastBatch() const { return batch_; }
    int RecordCount() const { return records_; }
    int GridColumns() const { return gridColumns_; }
    QString ReportKind() const { return kind_; }
    QString FailureTitle() const;
    QString Title() const;
    QString PeriodLine() const;
    TSheetModel& SplitSheet() { return F1Book1; }

    TExpandComboBox *edKDKSMC, *ExpandComboBox1;
    QRadioButton *ckJZSJ, *ckJSSJ;
    QLabel* lblList;

protected:
    friend TReportSpec shareReport(TShareReportWindow*, bool, const QString&);
    bool doctors_;
    QString kind_ = QStringLiteral("0");
    qint64 batch_ = 0;
    int level_ = 1, records_ = 0, gridColumns_ = 0;
    QMap<int, QString> captions_;
    TSheetModel F1Book1;
};

class TfrmMZSF_MZKSSRFCBB : public TShareReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZKSSRFCBB(QMdiArea* area = nullptr);
    // "科室收入" the revenue share, "奖金收入" the bonus; another text changes nothing.
    void SetReportKind(const QString& kind);
};

class TfrmMZSF_MZYSSRJJBB : public TShareReportWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZYSSRJJBB(QMdiArea* area = nullptr);
};
