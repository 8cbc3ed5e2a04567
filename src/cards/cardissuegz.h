#pragma once
// The card issue window of the sites that read the national identity card ("门诊病人建卡登记" at
// SF_FPLXBZ0 "2"): a visible card edit that takes only blank stocked cards, the list of patients
// on file who resemble the entry, the identity card read, and after the save the card fees taken
// in cash and either a clean window or the card handed to the registration window. Its save goes
// through the card-issue rules of cards/cardissue.h with the settings of this window.
#include "cards/cardissue.h"
#include "cards/cardissueform.h"
#include "cards/cardstock.h"

#include <QWidget>

class QCheckBox;
class QTableWidget;
class TInputEditBDE;

// What the confirm checks besides the entry.
struct IdCardIssueCheckContext {
    QStringList feeClasses;                                       // the valid fee classes
    bool insuranceInterface = false;                              // XT_YBFSJK "Y"
    std::function<int(const QString&, const QString&)> certCheck;  // CheckPublicMedicalCertNo
};
// The confirm checks 7 to 15 in their order: the first that fails (message, focus). Fills the
// defaults they set (ID type, receipt number, limits, amount, a certificate number "0" cleared).
CardIssueProblem CheckIdCardIssueEntry(CardIssueEntry& e, const IdCardIssueCheckContext& ctx);

// The similar-patient list: one bound select by name, the other fields narrowing it when filled.
struct SimilarPatientQuery {
    QString sql;
    QList<QPair<QString, QString>> binds;
};
SimilarPatientQuery BuildSimilarPatientQuery(const QString& name, const QString& sex, const QString& homePhone,
                                             const QString& contactPhone, const QString& feeClass,
                                             const QString& nation, const QString& region);

class TfrmMZSF_BuyCardInfo_GZ : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BuyCardInfo_GZ(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    QString NewRecordNumber();
    void Button1Click();       // "读身份证(&S)"
    void ReadCardClick();      // "读卡(&R)"
    void BtnConfirmClick();
    void RefreshSimilarPatients();
    bool JumpByFocusSettings(const QString& key);

    int ReturnFlag = 0;        // 1: opened by the registration window's "建卡(&A)"
    QString ModeText;
    QString InsuredFlag = QStringLiteral("N");
    qint64 SettlementNo = 0;
    qint64 ReceiptId = 0;
    CardIssueResult LastSave;
    // The window's own swipe judgement of its card edit (Enter within 200 ms of the first character).
    TCardSwipeTimer Swipe;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void open();
    void modeClicked(bool insured);
    void clearPatientFields();
    void changed();
    void updateConfirm();
    void ageChanged();
    bool cardEnter();
    bool cardIsBlankStocked(const QString& cardNo);
    void feeClassChanged();
    bool feeClassLeft();
    void fillInsuranceClasses(bool setText);
    void newCardChanged();
    void enterPressed(QWidget* field);
    void afterSave(const CardIssueEntry& e);
    void takeCardFeeInCash();
    void clearAfterSave();
    void handOverToRegistration(const QString& cardNo);
    CardIssueEntry entry() const;
    QLineEdit* edit(const char* name) const { return fields_.edit(name); }
    QComboBox* combo(const char* name) const { return fields_.combo(name); }

    IssueFields fields_;
    QDateEdit* birth_;
    TInputEditBDE* feeClass_;
    QRadioButton* ordinary_;
    QRadioButton* insured_;
    QCheckBox* useInsuranceCard_;
    QCheckBox* buyCard_;
    QCheckBox* recordBookFee_;
    QCheckBox* preferential_;
    QCheckBox* priority_;
    QRadioButton* cash_;
    QPushButton* readCard_;
    QPushButton* confirm_;
    QTableWidget* similar_;
    QStringList validFeeClasses_;
    bool opened_ = false;
    bool saving_ = false;
    bool changing_ = false;
};
