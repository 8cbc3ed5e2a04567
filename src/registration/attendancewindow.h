/*
 * Declares a window that keeps three lists in a stack and works on the visible one: grid(), rows()
 * and current() resolve to it, and the private actions go through them. SetView must come before
 * LoadView, which fills whatever view is up.
 */
#pragma once
// "门诊医师停诊确认": the day's number tables to confirm, the attendance records and their
// statistics, one view at a time.
#include "foundation/ui/basewindows.h"
#include "registration/attendance.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TDBGridEh;
class TGridQuery;

class TfrmMZSF_YSTZQR : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YSTZQR(QMdiArea* area = nullptr);
    // The values double as page indexes of the stack and as positions in SetView's title list, so
    // they must stay 0, 1, 2 in this order.
    enum View { Confirmation = 0, Records = 1, Statistics = 2 };
    View CurrentView() const;
    void SetView(View v);
    void LoadView();
    QRadioButton *rbHBXXQR, *rbCZXXCX, *rbCZXXTJ;
    QDateEdit *dtpKSRQ00, *dtpJSRQ00;
    QLabel *lblTo, *lblList;
    QLineEdit *edKSMC, *edYSXM;
    QStackedWidget* grids;
    TDBGridEh *dbgYSGHHB, *dbgYSCZXX, *dbgTJ;
    TGridQuery *qryYSGHHB, *qryYSCZXX, *qryTJ;
    QPushButton *btnQuery, *btnStop, *btnConfirm, *btnPrint, *btnExport, *btnDelete, *btnExit;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    TDBGridEh* grid() const;
    TGridQuery* rows() const;
    QString current(const char* field) const;
    void updateButtons();
    void stop();
    void confirm();
    void remove();
    void print();
    void exportList();
    void reloadAt(int row);
};
