#pragma once
// The district schemes' two small dialogs: the settlement the scheme answered, to confirm or
// cancel (or, as a pre-estimate, only to read), and the disease picker over the insured person's
// special-disease approvals. Both are made by name through the window registry.
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "insurance/schemebridges.h"

#include <QList>
#include <QPair>
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

// The body both schemes' "结算信息" dialogs share: the heading, the read-only amounts (object
// name, caption; the last, what the patient pays, in red) and 确认结算/取消结算 under them.
struct TSettlementDialogBody {
    QLabel* heading = nullptr;
    QList<QLineEdit*> edits;
    QPushButton *ok = nullptr, *cancel = nullptr;
};
TSettlementDialogBody BuildSettlementDialogBody(QDialog* dialog, const QList<QPair<const char*, QString>>& amounts);

class TfrmMZSF_PYYBSFXX : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_PYYBSFXX(QWidget* parent = nullptr);

    // What the caller fills before showing it.
    QString VisitRegistrationNo, SettlementBusinessNo;
    Money Total, FundAmount, SelfPayAmount;

    // The pre-estimate: the heading reads "预估算:", only "退出(&X)" is left.
    void ShowAsPreEstimate();

    QLabel* Heading = nullptr;
    QLineEdit* edtJZJLH = nullptr;
    QLineEdit* edtZFY = nullptr;
    QLineEdit* edtSBZFJE = nullptr;
    QLineEdit* edtZFJE00 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void FormShow();
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// One approval line of the picker: the fields of the approvals row as the list shows them.
QString ApprovalLine(const TBridgeRow& row, const std::function<QString(const QString&)>& diseaseName);
// The list's header line.
QString ApprovalHeader();

class TfrmMZSF_pyyb_tsbz : public TfrmRootModel {
    Q_OBJECT
    Q_PROPERTY(QString DiseaseCode MEMBER DiseaseCode)
    Q_PROPERTY(QString ApprovalNo MEMBER ApprovalNo)
    Q_PROPERTY(QString CheckClass MEMBER CheckClass)
    Q_PROPERTY(QString SubSchemeKind MEMBER SubSchemeKind)
public:
    explicit TfrmMZSF_pyyb_tsbz(QWidget* parent = nullptr);

    QString DiseaseCode, ApprovalNo;  // the outputs
    // For a visit of class "22": the chosen disease's check class (bm_pybzbm), "0" when none.
    QString CheckClass = QStringLiteral("0");
    // The text the caller gave: the particular search's sub-scheme ("番禺门特", "番禺放化疗检查").
    QString SubSchemeKind;

    QListWidget* CheckListBox1 = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* BtnClock = nullptr;
    QTextEdit* RichEdit1 = nullptr;

    Q_INVOKABLE void ShowPersonAndApprovals(const QString& context);
    void btnSelectClick();
    void BtnClockClick();

private:
    QList<TBridgeRow> approvals_;
    QLineEdit* field(const QString& name) const;
    int tickedCount(int* last = nullptr) const;
};

// The residents' person and special-disease choice "选择病种": the insured person of function 4002
// (InsuredPersonData) and the approvals of 1001 (BridgeResultTable), one of which may be ticked.
class TfrmMZSF_pyjmyb_tsbz : public TfrmRootModel {
    Q_OBJECT
    Q_PROPERTY(QString SelectedDiseaseCode MEMBER SelectedDiseaseCode)
    Q_PROPERTY(QString SelectedApprovalNo MEMBER SelectedApprovalNo)
public:
    explicit TfrmMZSF_pyjmyb_tsbz(QWidget* parent = nullptr);

    QString SelectedDiseaseCode, SelectedApprovalNo;  // BZDM and TZDXSPH as the scheme gave them

    QListWidget* ckTSBZ00 = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* BtnClock = nullptr;

    Q_INVOKABLE void ShowPersonAndApprovals(const QString& personText);
    void btnSelectClick();
    void BtnClockClick();
    QLineEdit* PersonEdit(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QList<TBridgeRow> approvals_;
    int tickedCount(int* last = nullptr) const;
};

// The residents' header line of the approvals and one approval's line (widths in GBK bytes).
QString ResidentApprovalHeader();
