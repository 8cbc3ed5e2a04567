#pragma once
// The schedule list "门诊医师排班管理" and its edit dialog.
#include "foundation/ui/basewindows.h"
#include "registration/schedule.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TDBGridEh;
class TGridQuery;

class TfrmMZSF_YSPBB0_Edit00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSPBB0_Edit00(QWidget* parent = nullptr);
    void SetMode(const QString& mode);
    void FillFrom(const TGridQuery& rows, int row, bool withDetail);
    // Checks and sends the schedule; true when saved (the result flag is then "1").
    bool SaveSchedule(bool fromNext = false);
    TScheduleEntry Entry() const;
    QString Mode;
    QString as_CZBZ00 = QStringLiteral("0");
    qint64 ScheduleId = 0;
    QString Result = QStringLiteral("0");
    QLineEdit *edKSMCID, *edYGBH00, *edYSZKBH;  // hidden numbers
    QLineEdit *edKSMC00, *edYSXM00, *edYSZKMC;
    QComboBox *cbYSMZLB, *cbYSPBXQ, *cbYSPBSJ, *cbYSZC00;
    QLineEdit *edYSPBXH, *edYSYYH0, *edYYXHMX;
    QCheckBox* chkZZGHBZ;
    QPushButton *btnOK, *btnNext, *btnExit;
    QLabel* StatusBar1;

private:
    void departmentSet();
    void updateButtons();
    void next();
};

class TfrmMZSF_YSPBB0 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSPBB0(QMdiArea* area = nullptr);
    void LoadSchedules();
    TSchedules::Filter CurrentFilter() const;
    QTabBar* tabXQ;
    QLineEdit *edKSMC, *edYS;
    TDBGridEh* dbgYSPBB0;
    TGridQuery* qryYSPBB0;
    QPushButton *btnQuery, *btnAdd, *btnEdit, *btnDelete, *btnStop, *btnOpenAll, *btnStopAll, *btnSelfService,
        *btnGetYYS, *btnGenerate, *btnPrint, *btnExit;
    QString SortClause;
    // Enter moves to the next control; in the list it goes back to the department filter.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void rowChanged();
    QString current(const char* field) const;
    void reloadAt(int row);
    void setAll(bool stop);
    void fetchQuotas();
    void openDialog(const QString& mode);
};
