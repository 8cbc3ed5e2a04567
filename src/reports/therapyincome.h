#pragma once
// The traditional-medicine therapy income: its figures are computed into SF_ZYTSLF by one server
// entry in the button's own unit (a recomputation asked first) and kept; the list shows what is
// kept for the period, by ordering and by executing department.
#include "reports/reportwindow.h"

class QFrame;
class QRadioButton;

class TFrmMZSF_ZYTSSRBB : public ReportWindow {
    Q_OBJECT
public:
    explicit TFrmMZSF_ZYTSSRBB(QMdiArea* area = nullptr);
    // The run: the kept figures looked up, the question, the computation, then the list.
    void Compute();
    QString ModeFlag() const;     // "0" by ordering, "1" by executing department
    QString HospitalText() const; // the chosen branch, or the hospital's short name and "(全部)"
    // Whether the last Compute wrote (false: answered no, or it failed).
    bool Computed() const { return computed_; }

    QRadioButton *rbKD, *rbZX;
    QFrame* P_TS;

private:
    friend TReportSpec therapyDeclaration(TFrmMZSF_ZYTSSRBB*);
    bool computed_ = false;
};
