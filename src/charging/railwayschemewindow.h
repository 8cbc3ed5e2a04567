#pragma once
// The railway scheme's fee entry "门诊病人费用登记(广铁医保)": a scheme window with the railway
// profile (the hospital's own codes, the "广铁医保" fee class's mapping), its three sub-schemes,
// the visit's diagnosis under the scheme's disease codes, the submission to the railway bridge
// with its result dialog, the final settlement of the chronic and particular-outpatient visits,
// the withdrawal and the save bound to the settlement. The settlement dialog and the insured
// person's dialog the searches show after a card read are here too.
#include "charging/railwayscheme.h"
#include "charging/schemewindow.h"
#include "foundation/ui/basewindows.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TInputEditBDE;

class TfrmMZSF_FYXX00_REG000_gtyb : public TfrmMZSF_FYXX00_SchemeBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_gtyb(QMdiArea* mdiArea = nullptr);

    void SetMode(const QString& mode) override;
    // "广铁普通", "广铁门慢", "广铁门特": the code and the caption; any other name changes nothing.
    Q_INVOKABLE void SetSubScheme(const QString& subScheme);
    void LoadVisit(int accountCategory) override;
    void InpEdtJbzdExit();

    // "提交广铁医保(&W)", the hidden "撤消提交" and "费用登记" (F12, and the result's confirmation).
    void btnPYYBClick();
    void btnCXTJClick();
    void btnOKClick() override;
    // Position 4 (5, 6) with the flag; `buildRows`: the grid's rows anew (the submission), else
    // the submission's again. True when the totals agree (and a final settlement is recorded).
    bool SettleWithScheme(const QString& flag, bool buildRows);
    void RemoveEmptyRows();
    int CountSplitExtraRows() const;

    QString SubSchemeName, SubSchemeCode;
    QString DiagnosisCode;
    QString DoctorBadgeNo, DoctorName;
    qint64 ChargeDocumentNo = 0;
    const TRailwaySettlement& Settlement() const { return settlement_; }
    QString SchemeSerialNo() const { return settlement_.serial; }
    Money SchemeTotal() const { return settlement_.total; }
    bool Submitted() const { return submitted_; }
    TRailwayInput Input() const;

    TInputEditBDE* DiagnosisEdit() const { return jbzd_; }
    QPushButton* SubmitButtonRail() const { return SubmitButton(); }

    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    bool VisitFieldsReset() override;
    void AccountCategoryLabelled() override;
    void SchemeCharged() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyRailState();
    // The withdrawal's end as 撤消提交 shows it: "撤消提交成功！" and the buttons reset, or the
    // settlement kept while the scheme still holds it.
    void FinishWithdrawal(TRailwayWithdrawal w);
    void ListOpenSettlements();
    bool ShowResult();
    QString text(const char* name) const;
    RailwaySchemeExchange exchange_;
    TRailwaySettlement settlement_;
    TInputEditBDE* jbzd_ = nullptr;
    bool submitted_ = false;  // a submission answered: the result decides, F12 saves
    bool finalDone_ = false;  // the chronic or particular visit's final settlement is recorded
    bool busy_ = false;
    bool charged_ = false;
    bool listed_ = false;
    bool loadStopped_ = false;  // the chronic visit without its disease: nothing loaded
};

// "结算信息": the scheme's result of a railway submission, confirmed (OK) or cancelled.
class TfrmMZSF_GTYBSFXX : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GTYBSFXX(QWidget* parent = nullptr);
    QString SerialNo;
    Money TotalAmount, FundAmount, AccountAmount, SelfPaidAmount;
    QLineEdit *edtJZJLH = nullptr, *edtZFY = nullptr, *edtSBZFJE = nullptr, *edtgrzhzf = nullptr, *edtZFJE00 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

// "病人基本信息": the insured person the railway bridge returned (the first row of its results).
class TfrmMZSF_gtyb_brxx : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_gtyb_brxx(QWidget* parent = nullptr);
    QLineEdit* Field(const char* name) const;
    QPushButton *btnSelect = nullptr, *BtnClock = nullptr;
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};
