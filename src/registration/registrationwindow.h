#pragma once
// The registration window "门诊病人挂号登记": the card-holder and the other-patient tab, the
// receipt numbers, the account and the save button. Its rules live in registrationrules.h; this
// class owns the layout, the set-up order and the keys.
#include "foundation/ui/basewindows.h"
#include "registration/registrationrules.h"
#include "registration/registrationsave.h"

#include <functional>

class QAction;
class StoredProc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class TInputEditBDE;

// The window's look of an editable field (white) and of a read-only one (menu colour).
void SetRegistrationFieldEditable(QLineEdit* edit, bool editable);
void SetRegistrationComboEnabled(QComboBox* combo, bool enabled);

class TfrmMZSF_BRGH00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRGH00(QMdiArea* area = nullptr);
    ~TfrmMZSF_BRGH00() override;

    void SetMode(const QString& mode);
    // The set-up when the window is shown (the constructor runs it, as the window shows itself
    // while it is created); public so that a test can run it again under other parameters.
    void FormShow();
    void LoadReceiptNumbers();
    void ResetForNextPatient();
    // The captions of the empty required fields (mzjksetfocus.INI), focusing the first; "" when none.
    QString CheckRequiredFields();
    void ApplyRegistrationPresets();
    // Leaving the window: asks, then closes on Yes.
    void BitBtn3Click();
    bool OnCardTab() const;
    void ShowCardTab();
    void ShowOtherTab();
    // The fee texts after the booklet box changed: the default fee text on the active tab.
    void RefreshDefaultFeeText();

    // The fees of one tab, recomputed and shown.
    void RefreshFeesCard();
    void RefreshFeesOther();
    void ShowFeesCard();
    void ShowFeesOther();
    void ckGetBLF000Click();
    void edSFCZ00_2Change();
    void edGHKSMC_2Change();
    // The doctor edits' keys: a space, digit or letter opens the number-table picker, "*" starts a
    // free registration, anything else is dropped. True when the key was used or dropped.
    bool edYSXM00KeyPress(const QString& text);
    bool edYSXM00_2KeyPress(const QString& text);
    // The number-table picker for the tab, with the typed code; takes the chosen table over.
    void PickNumberTable(bool cardTab, const QString& typed);
    // "*" in a doctor edit: the staff picker over the doctor edit.
    void StartFreeRegistration(bool cardTab);
    // Before a save: the numbers of the chosen table, re-read now. False aborts (after its message).
    bool CheckNumberAvailability();
    // Before a save of slip kind "9": the server's check of the active tab (public-care number).
    // False refuses, with State.PreValidationMessage set; true when the check is off or passes.
    bool PreValidate();
    // Identifying the patient: the card holder by card (after the password, when asked) or, for
    // the XT_BRBYKFB fee class, by record number; another patient by public-care number (1), ID
    // number (2) or record number (other kinds).
    void BitBtn1Click();
    void LoadCardHolder();
    void LookUpByRecordNo();
    void LoadOtherPatient(int kind);
    // The other-patient triggers: leaving the record number, Enter in the public-care or ID number.
    void edBRBLH0_2Exit();
    void LookUpOtherByNumber(int kind);
    // Field handlers: department and category drop the chosen table, the visit time and the
    // priority clear the choice, age and birth date follow each other, the re-issued card.
    void edGHKSMCChange();
    void edGHLBMCChange();
    void edGHLBMC_2Change();
    void ClearRegistrationChoice(bool cardTab);
    void edBRLL00_2Change();
    void edBRCSRQ_2Change();
    void ckBRBGK0Click();
    void CheckReissueCard();
    void LoadDoctorInsuranceCodes();
    // "*" and the next record number.
    static QString NewRecordNumber();
    // The e-wallet balance of the card in the reader into edDZQB (yuan); false when it was not read.
    bool ReadEWalletBalance();
    // "建卡(&A)": the card-issue window, opened for this desk; the issued card comes back into
    // edICKH00 through HandCardBack, which brings a registration window forward or opens one.
    void SpeedButton8Click();
    static TfrmMZSF_BRGH00* HandCardBack(const QString& cardNo);
    // The account type chosen by the clerk: its id and the patient's balance on it.
    void edYJJZH0Change();
    // The fee category of the other-patient tab fills the insurance categories; the card-holder
    // tab's fee look-up takes the chosen row or goes back to the loaded values.
    void edBRFBMC_2Change();
    void edBRFBMC_2Exit();
    void edYBZXMC_2Enter();
    void edBRFBMCExit();
    // Entering the category look-up limits it to the department's categories (BM_KSGHDY); entering
    // the department tells the customer display; leaving it takes the chosen department's number.
    void edGHLBMCEnter(bool cardTab);
    void edGHKSMCEnter(bool cardTab);
    void edGHKSMCExit(bool cardTab);
    // Space in an address edit: the place-name picker over it; leaving the picker takes the name.
    void OpenAddressPicker(bool cardTab);
    void AddressPickerExit(bool cardTab);
    // Space in the work unit: the contract-unit list.
    void PickContractUnit();
    // The online appointments of the card holder (the appointment list, once it exists).
    void PickOnlineAppointment(const QString& cardNo, const QString& name, bool forced);
    // The appointment list's take-over of a booked visit; false when the visit's patient has no
    // valid card (said in a box; the window then goes).
    bool TakeOverAppointment(qint64 visitId);
    // The Enter moves and small keys of the fields; true when the key was used (key set to 0).
    bool FieldKeyDown(QObject* sender, int& key);

    // Where the later registration steps plug in: identifying the card holder after a card read or
    // Enter in the card edit, and the save ("挂号(F4)"). Unset, the window says so and does nothing.
    static std::function<void(TfrmMZSF_BRGH00&)> LoadCardHolderHook;
    static std::function<void(TfrmMZSF_BRGH00&)> SaveHook;

    // The save: F4 with its checks and the batch, one registration, and the steps after a batch.
    void BitBtn2Click();
    void SaveOneRegistration();
    void FinishRegistration();
    void PrintSlipsAfterSave();
    // The slip of one registration of the batch (empty: the last saved) from the active tab.
    void FillRegistrationSlipFields(const QString& registrationNo = QString());
    void ShowPaymentAfterSave();
    // The insured registration of the other-patient tab: the card swipe and the charge request.
    void SwipeInsuranceCardOther();
    bool BuildRegistrationChargeRequest();
    TRegistrationSave Save;

    TRegistrationState State;
    // The components in creation order, for the required-field check.
    QList<QWidget*> Components;

    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    // card-holder tab
    QLineEdit *edICKH00, *edICKMM0, *edSFYBGH, *edBRBLH0, *edBRXM00, *edBRXB00, *edBRCSRQ, *edBRZJBH, *edBRZJLX;
    TInputEditBDE* edBRFBMC;
    QLineEdit *edBRFBMC_0, *edBRZTQK, *edYBZXMC, *edGFZH00, *edBRZY00, *edBRMZ00, *edBRJTDZ, *edTYDWMC, *edBRDH00,
        *edBRHYZK, *edSFCZ00;
    QComboBox *edLNYD00, *edYXJB00;
    QCheckBox* CheckBox1;
    QTimeEdit* JZSJ01;
    QLineEdit *edYSXM00, *edYSXKH0, *edGHKSBH;
    TInputEditBDE *edGHKSMC, *edGHLBMC;
    QLineEdit *edGHF000, *edGHFJF0;
    QLabel* LBCARD;
    TInputEditBDE *EditZCMC, *edYSXM00_2_1, *edYSXM00_2_4;
    QPushButton* BitBtn1;
    QToolButton* SpeedButton8;
    // other-patient tab
    QRadioButton *rbFYBGH0, *rbYBBRGH;
    QPushButton* btnGHSK;
    QLineEdit *edBRBLH0_2, *edBRXM00_2;
    QComboBox* edBRXB00_2;
    QLineEdit *edBRCSRQ_2, *edBRLL00_2, *edBRZJBH_2, *edBRZJLX_2;
    TInputEditBDE* edBRFBMC_2;
    QComboBox *edBRFBMC_21, *edYBZXMC_2;
    QLineEdit* edGFZH00_2;
    QComboBox *edBRZY00_2, *edBRMZ00_2;
    QLineEdit *edBRJTDZ_2, *edTYDWMC_2, *edBRDH00_2;
    QComboBox *edBRHYZK_2, *edSFCZ00_2, *edLNYD00_2, *edYXJB00_2;
    QCheckBox* CheckBox2;
    QTimeEdit* JZSJ02;
    QLineEdit *edYSXM00_2, *edYSXKH0_2, *edGHKSBH_2;
    TInputEditBDE *edGHKSMC_2, *edGHLBMC_2, *edYSXM00_2_2, *edYSXM00_2_3, *Edit_DZMC;
    QLineEdit *edGHF000_2, *edGHFJF0_2;
    QCheckBox* ckBRBGK0;
    QLineEdit* edICKH00_2;
    // bottom panel and bar
    QToolButton* SpeedButton5;
    QLineEdit* edGHCS00;
    QCheckBox* ckGetBLF000;
    QLineEdit *edGHDXH0, *edFPXH00;
    QLabel* sptZHLBMC;
    QComboBox* edYJJZH0;
    QLineEdit *edJFLBID, *edZHYE00, *edDZQB;
    QLabel* Label41;
    QPushButton *BitBtn2, *BitBtn3, *BtnIKYYGH;
    QAction* Action1;

    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool checkCardTabBeforeSave();
    bool checkOtherTabBeforeSave();
    bool checkDuplicateAndRights(bool card);
    bool runPreValidation(bool card);
    void runBatch(bool refreshSlipNumber);
    Money batchCashPaid() const;
    bool readInsuranceBalance();
    bool saveInsuredSteps(StoredProc& registration);
    void fillRegistrationCall(StoredProc& p, bool card, bool first);
    bool finishUnitBeforeCommit();
    void installSaveHandlers();
    bool writeChargeRequestFile();
    // Fills the card-holder tab from a patient row of VW_BM_BRXXB0 / VW_BM_BRXXB1 (the current row
    // of QueryTEMP); false when a stop was shown. `byCard`: the card look-up's extra steps.
    bool fillCardHolder(bool byCard);
    void clearCardHolderFields();
    void chooseAccountType(qint64 patientId, bool byCard);
    template <class W>
    W* component(W* w, const char* name);
    void PageControl1Change();
    void TabSheet1Show();
    void TabSheet2Show();
    void setAccountCash();
    void applyReceiptNumbers(const TReceiptNumbers& r);
    void fillCombo(QComboBox* combo, const QString& sql, const QVariantList& binds = {});
    void setupLookups();
    void connectFieldHandlers();
    // A hidden look-up shown empty exactly over a field, with the focus.
    void ShowPickerOver(TInputEditBDE* picker, QWidget* field);
};
