#pragma once
// The employee scheme's particular-scheme search: the residents' own-item search, whose chosen
// visit of a "番禺医保" patient is checked with the employee scheme (insured state "3", the
// approvals, the disease choice of class "22") and opened in the check window ("番禺放化疗检查") or
// the particular-disease window ("番禺门特").
#include "charging/residentsearch.h"

class TfrmMZSF_FYXX00_Search_pymt : public TfrmMZSF_FYXX00_Search_pyjmmt {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search_pymt(QWidget* parent = nullptr);

    // Keeps the sub-scheme and appends it, bracketed, to the mode's caption.
    Q_INVOKABLE void SetSubScheme(const QString& subScheme);
    QString SubSchemeKind;

protected:
    // the mode's caption stays, with the sub-scheme after it
    QString SchemeCaption() const override { return QString(); }
    bool PassesSchemeGate(const QVariantMap& visit) override;
    bool RunScheme(const QVariantMap& visit) override;
    TfrmMZSF_FYXX00_REG000* CreateFeeEntryWindow() const override;
    QString HandOverScheme() const override;
};
