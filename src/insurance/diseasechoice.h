#pragma once
// The special-disease choice dialogs: the one disease an insured visit is charged under
// (TfrmMZSF_InputBox, recorded against the visit in the caller's unit), and the settlement
// window's two choices (the disease to send, the insured registration to settle). Their rules live
// in TSpecialDiseaseRules; the widgets stay thin.
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;
class QLabel;
class TDBGridEh;
class TGridQuery;

// The codes the fee-entry dialog chose, joined by ";"; empty when nothing or cancelled.
extern QString ChosenSpecialDisease;

struct TSpecialDiseaseItem {
    QString code;
    QString text;  // code "_" name
    bool checked = false;
};
// The code of a shown item: the text before the first "_", trimmed.
QString SpecialDiseaseCode(const QString& itemText);

class TSpecialDiseaseRules {
public:
    QString RegistrationNo, VisitId, PatientId;  // the ids "0" when unknown
    QString InsuranceClass;
    QStringList Flag0Prescriptions, Flag1Prescriptions;
    QString DiseaseFilter;
    QString PresetDisease;

    // Keeps the number and reads the visit and patient of that registration.
    void SetRegistration(const QString& registrationNo);
    // The diseases of the class's group, the preselected one checked.
    QList<TSpecialDiseaseItem> LoadDiseases(const QString& insuranceClass);
    // Every disease of the class's group (any fee class), none checked.
    static QList<TSpecialDiseaseItem> DiseasesOfClass(const QString& insuranceClass, bool insuredFeeClassOnly);

    enum class Outcome { Stay, Ok };
    // "确定": two checked refused; one asked and recorded against the visit (the caller's unit);
    // `chosen` gets its code. None checked: Ok with nothing chosen.
    Outcome Confirm(const QList<TSpecialDiseaseItem>& items, QString& chosen);
};

class TfrmMZSF_InputBox : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_InputBox(QWidget* parent = nullptr);
    ~TfrmMZSF_InputBox() override;

    TSpecialDiseaseRules rules;
    QListWidget* CheckListBox1 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    void SetRegistration(const QString& registrationNo) { rules.SetRegistration(registrationNo); }
    void LoadDiseases(const QString& insuranceClass);

public slots:
    void OkClick();
    void CancelClick();

private:
    QList<TSpecialDiseaseItem> items() const;
};

// What the settlement window lends its two dialogs: the query they show, and where the chosen
// registration number goes.
class ISettlementChoiceHost {
public:
    virtual ~ISettlementChoiceHost() = default;
    virtual TGridQuery* ChoiceQuery() = 0;
    virtual void SetRegistrationNo(const QString& registrationNo) = 0;
};

// Both settlement dialogs: a grid on the host's query, Up and Down move it, the choose button
// only while it has rows.
class TSettlementChoiceDialog : public TfrmRootModel {
    Q_OBJECT
public:
    TSettlementChoiceDialog(ISettlementChoiceHost* host, QWidget* parent);
    TDBGridEh* DBGrid1 = nullptr;
    QPushButton* BtnSelect = nullptr;  // "选定(&S)"
    QPushButton* BtnExit = nullptr;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void RefreshButtons();

public slots:
    virtual void SelectClick() = 0;

protected:
    QString currentField(const QString& field) const;
    ISettlementChoiceHost* host_;
};

class TfrmMZSF_FYJS00_tsbz : public TSettlementChoiceDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYJS00_tsbz(ISettlementChoiceHost* host, QWidget* parent = nullptr);
    QListWidget* CheckListBox1 = nullptr;
    QString ChosenDisease;
    void LoadDiseases(const QString& insuranceClass);
    void SelectClick() override;
};

class TfrmMZSF_FYJS00_Search : public TSettlementChoiceDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYJS00_Search(ISettlementChoiceHost* host, QWidget* parent = nullptr);
    void SelectClick() override;
};
