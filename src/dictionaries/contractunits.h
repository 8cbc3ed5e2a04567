#pragma once
// 特约单位管理: the contract units (upper list) and each unit's credit patients (lower list), kept
// through the dictionary edit dialogs TfrmMZSF_TYDW00_Edit and TfrmMZSF_JZBRXX_EDIT00.
#include "dictionaries/dictionaryedit.h"
#include "foundation/db/dbquery.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBGridEh;
class TDbGridEhFilter;
class TGridQuery;
class TInputEditBDE;

// The unit list's conditions: each filter's trimmed text, matched exactly when not blank; 在用 and
// 显示停用 choose the rows in use or out of use when exactly one is checked.
struct TContractUnitFilter {
    QString number, name, account;
    bool inUse = true, stopped = false;
};
void PrepareUnitQuery(TGridQuery& query, const TContractUnitFilter& filter);
// The credit patients of unit `unitId`; with `inUseOnly` only those in force.
void PrepareCreditPatientQuery(TGridQuery& query, qint64 unitId, bool inUseOnly);

// The credit ceiling as typed: a plain decimal ("12", "-5", "12.345"); blank, grouped ("1,000"),
// full-width or exponent forms are no number.
bool IsPlainDecimal(const QString& text);

class TfrmMZSF_TYDW00_Edit : public TDictionaryEditDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_TYDW00_Edit(QWidget* parent = nullptr);
    qint64 UnitId = 0;
    void SaveUnit() { Save(); }
    // Leaving the name: both codes from SP_YK_GETPYWB unless both are filled.
    void edDWMC00Exit();

protected:
    bool OkRule() const override;
    QList<TDictionaryParam> ProcedureParams() const override;
    void ModeApplied() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmMZSF_JZBRXX_EDIT00 : public TDictionaryEditDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_JZBRXX_EDIT00(QWidget* parent = nullptr);
    qint64 CreditPatientId = 0;
    qint64 PatientId = 0;

    QLineEdit* edICKH00;
    QLineEdit* edTYDWID;
    TInputEditBDE* edTYDWMC;
    QPushButton* btnFind;
    QPushButton* btnReadCard;

    void SaveCreditPatient() { Save(); }
    // 查找(&C): the patient picker, patients without a unit only.
    void FindPatient();
    // 读卡(&R) and Enter in the card edit.
    void ReadCard();
    void FillFromCard();
    // The patient's master row with its fee and insurance class, into the fields.
    bool FillFromPatient(const QString& whereSql, const DbBinds& binds, bool refuseUnit);
    // The class lists for the fee class (and insurance class) as they stand.
    void FillInsuranceClasses(bool takeFirst);
    void FillPatientCategories(bool takeFirst, bool byInsuranceFeeClass);

protected:
    bool OkRule() const override;
    bool Check() override;
    QList<TDictionaryParam> ProcedureParams() const override;
    QString DbErrorTitle() const override { return QStringLiteral("非法操作"); }
    QString DbErrorMessage() const override { return QStringLiteral("记账病人信息设置出现未知的错误,请稍候再试!"); }
    void ModeApplied() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillFeeClasses();
    void FillCombo(QComboBox* combo, const QStringList& names, bool takeFirst);
    bool filling_ = false;
};

class TfrmMZSF_TYDW00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_TYDW00(QMdiArea* area = nullptr);

    QLineEdit *edDWBH00, *edDWMC00, *edYHZH00;
    QCheckBox *CKZY, *ckTY, *ckShowInUse;
    QPushButton *btnQuery, *btnAdd, *btnEdit, *btnStop, *btnShow, *btnStart;
    QPushButton *btnJZBRAdd, *btnJZBREdit, *btnJZBRDelete;
    QWidget* pnlJZBR;
    TDBGridEh *dbgTYDW, *dbgJZBR;
    TGridQuery *qryTYDW, *qryJZBR;
    TDbGridEhFilter* JZBRFilter;

    void QueryUnits();
    void QueryCreditPatients();
    // The unit dialog in one of its modes ("添加", "修改", "删除", "查询").
    void OpenUnitDialog(const QString& mode);
    void StartUnit();
    void OpenCreditDialog(const QString& mode);
    int UnitRow() const;
    int CreditRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void UnitRowChanged();
    void UpdateCreditButtons();
    bool shown_ = false;
};
