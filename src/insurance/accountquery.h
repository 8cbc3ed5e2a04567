#pragma once
// "医保病人账户查询": what the insurance centre holds for the card in the interface's reader, its
// sheet TFrmMZSF_YbbrcxPrint (A4) and the alignment of the patient master with the card.
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class ReportForm;

// The window's fields, in its order.
struct TInsuranceAccountFields {
    QString cardNo, id, centre, name, sex, age, employer, workState, area, allowed, cardState, balance;
};
// The fields of the last reply. Sex: a railway reply's "2" is "女"; otherwise `xbie00` equal to
// SF_YBBRXB (default "0") is "男". Age: the short age of `csrq00` at `today` (YYYYMMDD), else `brnl00`.
TInsuranceAccountFields AccountFieldsFromReply(bool railway, const QString& today);

// The sheet: one A4 portrait band of captioned boxes; the balance followed by "元".
void BuildInsuranceAccountSheet(ReportForm& form, const TInsuranceAccountFields& f);

// The print sheet of the window: its form filled from the fields, shown in the print preview, from
// which the operator prints; it is gone once the preview closes.
class TFrmMZSF_YbbrcxPrint {
public:
    explicit TFrmMZSF_YbbrcxPrint(const TInsuranceAccountFields& f);
    ~TFrmMZSF_YbbrcxPrint();
    ReportForm& Form() { return *form_; }
    void Preview();

private:
    std::unique_ptr<ReportForm> form_;
};

// The master row of a patient beside what the card says.
struct TMasterSync {
    qint64 patientId = 0;
    QString name, card, category, insuranceClass, status;            // as the master holds them
    QString newCard, newCategory, newInsuranceClass, newStatus;      // as the card says
    bool Differs() const;
    QString Question() const;
};
enum class SyncCheck { Ready, NoPatient, NameMismatch, NoCentreClass };
// Loads the patient's master row and finds the card's class, group and category (read only).
SyncCheck PrepareMasterSync(qint64 patientId, const TInsuranceAccountFields& f, TMasterSync& sync);
// Writes the card's values into the master and commits; database errors propagate after a rollback.
void ApplyMasterSync(const TMasterSync& sync);

class TfrmMZSF_YBBRZH_CIR000 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_YBBRZH_CIR000(QWidget* parent = nullptr);

    void QueryByCard();     // "医保刷卡查询(&R)"
    void PrintSheet();      // "打印(&P)"
    void SyncWithMaster();  // "医保信息同步"
    TInsuranceAccountFields Fields() const;
    void SetFields(const TInsuranceAccountFields& f);

    QLineEdit *edYBKH00, *edIDKH00, *edYBZXMC, *edXM0000, *edXB0000, *edNL0000, *edDWMC00, *edGZZTMC, *edDQMC00,
        *edYXJZ00, *edKZT000, *edYBZHYE;
    QPushButton *btnQuery, *btnPrint, *btnSync, *btnExit;
};
