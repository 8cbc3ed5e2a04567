#pragma once
// The average cost per visit: per doctor and per department this period against the same period a
// year before (同比) or the period just before (环比), and the insured patients month by month.
// Each statistics run computes a batch on the server; the load reads the kept batch again, with
// the growth threshold, without computing.
#include "reports/reportwindow.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class TExpandComboBox;

// The threshold of the growth filter: its number, or nothing for an empty or unreadable text
// (then every row is loaded, as "全部").
std::optional<double> VisitCostThreshold(const QString& text);

// The doctor and department windows: the common inputs, the statistics and the load.
class TVisitCostWindow : public ReportWindow {
    Q_OBJECT
public:
    enum class Kind { Doctor, Department };
    TVisitCostWindow(Kind kind, const QString& objectName, const QString& caption, const QString& flag, QMdiArea* area);
    void FillLists();  // on show: the month, the categories and the branches
    // Reads the kept batch with the current filters (no batch: nothing).
    void Load();
    qint64 Batch() const { return batch_; }
    QString ReportName() const;
    QString Subtitle() const;
    void Print();

    TExpandComboBox* edYBLB00;
    QCheckBox *CBLFBJ, *chkSFBHZJ;
    QGroupBox* GroupBox1;
    QRadioButton *rbqb, *RBQT;
    QLineEdit* edbfb;
    QRadioButton *RBKDKS = nullptr, *RBZXKS = nullptr;
    TDBGridEh* DBGridEhCfmx;

private:
    friend TReportSpec visitCostDeclaration(TVisitCostWindow*, Kind, const QString&, const QString&);
    TReportSql LoadSql() const;
    Kind kind_;
    QString flag_;
    qint64 batch_ = 0;
};

class TFrmMZSF_MZYSFY : public TVisitCostWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZYSFY(QMdiArea* area = nullptr)
        : TVisitCostWindow(Kind::Doctor, QStringLiteral("FrmMZSF_MZYSFY"), QStringLiteral("门诊医生次均费用报表(同比)"),
                           QStringLiteral("0"), area) {}
};
class TFrmMZSF_MZYSFY_HB : public TVisitCostWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZYSFY_HB(QMdiArea* area = nullptr)
        : TVisitCostWindow(Kind::Doctor, QStringLiteral("FrmMZSF_MZYSFY_HB"), QStringLiteral("门诊医生次均费用报表(环比)"),
                           QStringLiteral("1"), area) {}
};
class TFrmMZSF_MZKSCJFY : public TVisitCostWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZKSCJFY(QMdiArea* area = nullptr)
        : TVisitCostWindow(Kind::Department, QStringLiteral("FrmMZSF_MZKSCJFY"), QStringLiteral("门诊科室次均费用报表(同比)"),
                           QStringLiteral("0"), area) {}
};
class TFrmMZSF_MZKSCJFY_HB : public TVisitCostWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_MZKSCJFY_HB(QMdiArea* area = nullptr)
        : TVisitCostWindow(Kind::Department, QStringLiteral("FrmMZSF_MZKSCJFY_HB"),
                           QStringLiteral("门诊科室次均费用报表(环比)"), QStringLiteral("1"), area) {}
};

class TFrmMZSF_YBBRFY : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_YBBRFY(QMdiArea* area = nullptr);
    void FillLists();
    void Print();

    TExpandComboBox *edYBLB00, *edksmc;
    TDBGridEh* DBGridEhCfmx;

private:
    friend TReportSpec insuredCostDeclaration(TFrmMZSF_YBBRFY*);
    qint64 batch_ = 0;
};
