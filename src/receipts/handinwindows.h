#pragma once
// The cashiers' hand-in windows: the hand-in registration with its preview, the cash advance and
// its slip, the confirmation window and the confirmation query, the hand-in query with its sheet
// report and the re-issue of a sheet's paper, and the weekday cut-off times.
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "printing/reportlayer.h"

#include <QMap>

class QComboBox;
class ReportForm;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimeEdit;
class TDBGridEh;
class TGridQuery;
class TInputEditBDE;
struct TemplateDataSet;

// "收费员缴款登记": the unhanded records of a cashier up to an end time, handed in on one sheet.
class TfrmMZSF_SFY000_Settle : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFY000_Settle(QMdiArea* area = nullptr);
    void SetMode(const QString& mode);
    void RefreshUnhandedList();
    void btnOKClick();       // 缴款结算
    void BitBtn3Click();     // 缴款预览
    void BitBtn2Click();     // 现金预交
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    QString ModeText;
    QString SheetNo = QStringLiteral("0");  // the sheet of the last hand-in
    QString ShiftTime;                      // the kept shift-change time
    Money CashTotal;                        // the cash of the listed records

    QDateEdit* edToSFDate;
    QTimeEdit* edToTime;
    QComboBox* edSFY000;
    QPushButton* BtnQuery;
    TGridQuery* qryGetSFYJZ0;
    TDBGridEh* DBGrid1;
    QLabel* Label3;
    QLabel* Label5;
    QLabel* lblYJJXH0;
    QLineEdit* edYJJXH0;
    QPushButton* BitBtn3;
    QPushButton* btnOK;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void listChanged();
    void endChanged();
    void cashierChanged();
    bool checkEnd(bool againstServer);
    bool checkSerial();
    QString key() const;
    bool shown_ = false;
};

// "收费员现金预交设置": the logged-in cashier's cash advance.
class TfrmZYSF_SFYYJ_REG000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_SFYYJ_REG000(const Money& cashTaken, QWidget* parent = nullptr);
    QLineEdit* edYJJE00;
    QLineEdit* edYSXJZE;
    QLineEdit* edYJJJE0;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    void BtnConfirmClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// "门诊现金预交单": the advance slip.
std::unique_ptr<ReportForm> MakeCashAdvanceSlip(const QString& cashier, const QString& amountText);

// "收费员缴款确认": confirms sheets and withdraws confirmations.
class TfrmMZSF_SFYJKQR : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYJKQR(QMdiArea* area = nullptr);
    void RefreshList();
    void ConfirmClick(bool confirm);
    void btnDetailClick();
    void BtnPrintClick();
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    bool Confirmer = false;
    QDateEdit* edFromDate;
    QTimeEdit* edFromTime;
    QDateEdit* edToDate;
    QTimeEdit* edToTime;
    QLabel* lblPeriod;
    TInputEditBDE* edSFY000;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QPushButton* BtnQuery;
    QLabel* Label4;
    TGridQuery* qryList;
    TDBGridEh* DBGrid1;
    TGridQuery* qrySum;
    TDBGridEh* DBGrid2;
    QPushButton* BitBtn3;
    QPushButton* btnOK;
    QPushButton* btnDetail;
    QPushButton* BtnPrint;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void listChanged();
    qint64 currentSheet() const;
    bool rightsDecided_ = false;
};

// "收费员缴款票据确认查询": the sheets with their confirmation state.
class TFrmMZSF_JKQRCX : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_JKQRCX(QMdiArea* area = nullptr);
    void Query();
    QDateEdit* edFromDate;
    QTimeEdit* edFromTime;
    QDateEdit* edToDate;
    QTimeEdit* edToTime;
    TInputEditBDE* edSFY000;
    QComboBox* Cbqrzt;
    QPushButton* BtnQuery;
    QPushButton* BtnPrint;
    QPushButton* BitBtn1;
    TGridQuery* qryList;
    TDBGridEh* DBGrid1;

protected:
    void showEvent(QShowEvent* e) override;
};

// "收费员缴款情况查询": sheets of a period with their payments, report and paper re-issue.
class TfrmZYSF_SFY000_Cir000 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_SFY000_Cir000(QMdiArea* area = nullptr);
    void Query();
    void BtnPrintClick();   // 补打票据
    void btnDetailClick();  // 缴款单信息
    void RefreshSerial();

    QDateEdit* edFromDate;
    QTimeEdit* edFromTime;
    QDateEdit* edToDate;
    QTimeEdit* edToTime;
    TInputEditBDE* edSFY000;
    QComboBox* edYYJC00;
    QPushButton* BtnQuery;
    QPushButton* BtnExit;
    TGridQuery* qrySheets;
    TDBGridEh* DBGrid1;
    TGridQuery* qryPayments;
    TDBGridEh* DBGrid2;
    QLineEdit* edYJJXH0;
    QPushButton* btnDetail;
    QPushButton* BtnPrint;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void currentChanged();
    bool shown_ = false;
};

// The sheet report "门诊缴款单信息.fr3": its data sets and texts, the shipped layout.
inline constexpr char kHandInSheetTemplate[] = "门诊缴款单信息.fr3";
struct THandInSheetReport {
    QList<TemplateDataSet> sets;  // "jkxx" the sheet's rows, "hj" their sums
    QMap<QString, QString> memos;
};
THandInSheetReport ReadHandInSheetReport(const QString& sheet);
ReportDocument HandInSheetDefaultTemplate();
// Loads the working folder's template (the shipped layout when there is none), fills and previews it.
void ShowHandInSheetReport(const QString& sheet);

// "缴款截至时间设置": the seven weekday cut-off times of the program's area.
class TFormZYSF_JKJZSJSZ : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFormZYSF_JKJZSJSZ(QMdiArea* area = nullptr);
    void Load();
    void ConfirmClick();
    QString Area() const;
    QTableWidget* StringGrid1;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool loaded_ = false;
};
