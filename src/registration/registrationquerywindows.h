#pragma once
// "门诊病人挂号查询" and its result windows "挂号查询结果" (several may be open at once).
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "registration/registrationquery.h"

#include <QVariantMap>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimeEdit;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;

class TfrmMZSF_GuaHaoDetail : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GuaHaoDetail(QMdiArea* area = nullptr);
    ~TfrmMZSF_GuaHaoDetail() override;

    // The list for the criteria (kept for the window's life); false when the query failed.
    bool LoadByCriteria(const TRegistrationCriteria& criteria);
    const TRegistrationCriteria& Criteria() const { return criteria_; }
    Money FeeTotal() const { return feeTotal_; }
    // The current row by upper-case column name; empty on none.
    QVariantMap CurrentRow() const;
    bool IsCountRow(const QVariantMap& row) const;
    // Whether a record is drawn red (a registration given back).
    bool RowIsRed(int record) const;

    void QueryOwn();        // "查询"
    void ShowAccount();     // "详细信息"
    void ShowSlipInfo();    // "挂号单信息"
    void PrintList();       // "特殊打印"
    void ReprintSlip();     // "补打挂号单"

    QDateEdit *dtpFrom, *dtpTo;
    QTimeEdit *tmFrom, *tmTo;
    QComboBox* cbJFLB;
    QPushButton *btnQuery, *btnDetail, *btnSlipInfo, *btnPrint, *btnReprint, *btnExit;
    TDBGridEh* dbgGHXX;
    TGridQuery* qryGHXX;
    QTableWidget* footer;
    QStatusBar* statusBar;
    TDbGridEhFilter* filter;

private:
    void updateButtons();
    void fillFooter();
    void syncFooter();
    TRegistrationCriteria criteria_;
    Money feeTotal_;
};

class TfrmMZSF_GuaHaoCir : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GuaHaoCir(QMdiArea* area = nullptr);

    TRegistrationCriteria BuildCriteria() const;
    // "查询(&U)": hands the criteria to a new result window and closes.
    void QueryClick();
    void ReadCardClick();
    // The result window the last hand-over opened.
    TfrmMZSF_GuaHaoDetail* LastResult() const { return last_; }

    QLineEdit* edICKH00;
    QPushButton* BitBtn1;
    QLineEdit *edXM0000, *edCSRQ00, *edBRBLH0, *edGFZH00, *edGHKSMC, *edGHH000, *edJZYSXM, *edTHRQ1, *edTHRQ2, *edTHYXM0;
    QComboBox *cbXB0000, *cbFBMC00, *cbGHLBMC, *cbSFCZ, *cbHZLB;
    TInputEditBDE* edGHYXM0;
    QDateEdit *dtpGHRQ1, *dtpGHRQ2;
    QPushButton *BitBtn2, *btnExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmMZSF_GuaHaoDetail* openResult(bool copyDates);
    TfrmMZSF_GuaHaoDetail* last_ = nullptr;
};
