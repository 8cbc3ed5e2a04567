#pragma once
// "医保收费项目查询": the insurance charge catalogue by fee class and insurance class. The query is
// built in cataloguequery.h; the rows come in pages as the grid scrolls.
#include <QWidget>

class QComboBox;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;

class TfrmMZSF_YBSFXM : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_YBSFXM(QWidget* parent = nullptr);

    QComboBox* cbFBMC00;   // "费别："; each entry's data is its FBBH00
    QComboBox* cbYBMC00;   // "医保类别："
    QRadioButton* rbYP0000;  // "药品"
    QRadioButton* rbYLXM00;  // "医疗项目"
    QPushButton* btnQuery;
    QPushButton* btnExit;
    TDBGridEh* DBGridEh1;
    TGridQuery* qryYBSFXM;
    TDbGridEhFilter* DbGridEhFilter1;
    QToolButton* btnFirst;
    QToolButton* btnPrior;
    QToolButton* btnNext;
    QToolButton* btnLast;

    // The chosen fee-class name; empty when none is chosen.
    QString FeeClassName() const;
    void Query();
    void LoadInsuranceClasses();
    // The navigator's moves; Last reads the remaining pages first.
    void MoveTo(int row);
    void GoLast();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
