#pragma once
// The charge-item picker "选择收费项目名称": the hospital's charge items priced for one insurance
// centre, patient category and fee class, narrowed by code, pinyin, wubi or sequence number and by
// item category. With material charging on, dependent items are listed only beside a base item
// already on the visit or in the caller's grid.
#include "charging/feeentrymodel.h"
#include "foundation/ui/pickers.h"

#include <QVector>

class QComboBox;

// What the material restriction reads of the caller: its visit and the material data of its rows.
struct ChargeItemPickerContext {
    qint64 visitId = 0;
    QVector<FeeRowMaterial> rows;  // the caller's grid rows 1 onwards
};

class TfrmMZSF_ShowAllSFXMMC : public TLookupPicker {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowAllSFXMMC(QWidget* parent = nullptr);

    // Written by the caller before LoadItems: the fee class (blank: no fee-class filter), the
    // special-patient entry flag of the opening window, and the visit and rows of the caller.
    QString FeeClass;
    QString SpecialPatientEntry = QStringLiteral("N");
    ChargeItemPickerContext Context;

    void SetYBBRLB(const QString& category);
    void SetSearchText(const QString& text);
    void LoadItems(const QString& insuranceCategory);
    void SearchItems();
    // The condition admitting base items and the dependent items of the visit's base items.
    QString BuildMaterialRestriction(DbBinds& binds);
    // The first column of the first row: "0" without a row, "-1" when the statement fails.
    QString FirstValueOf(const QString& sql, const DbBinds& binds = {});
    static QString DistinctCommaList(const QString& list);

    QString InsuranceCategory() const { return insuranceCategory_; }
    QString PatientCategory() const { return patientCategory_; }
    QComboBox* CategoryBox() const { return cbLB_; }
    // The chosen row by column name; blank values when the list is empty.
    FeeItemValues ChosenItem() const;

protected:
    QString Source() const override;
    QStringList ExtraConditions(DbBinds& binds) const override;
    QStringList FetchKeys() const override;
    bool FetchKeysOneIndex() const override { return OneRowPerItem(); }
    bool TypingSearches() const override { return loaded_ && !baseList_; }
    int PageRows() const override { return 18; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillCategories();
    // The list on opening with a fee class: one row per item.
    bool OneRowPerItem() const { return baseList_ && !FeeClass.trimmed().isEmpty(); }
    QString insuranceCategory_;
    QString patientCategory_;
    bool loaded_ = false;
    bool baseList_ = false;
    bool materialRead_ = false;
    QString materialCondition_;
    DbBinds materialBinds_;
    QComboBox* cbLB_;
};
