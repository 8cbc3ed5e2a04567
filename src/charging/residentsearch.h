#pragma once
// The residents' special-item search "查询--番禺居民门特": the visit search of fee entry, whose
// chosen visit of a "番禺居民医保" patient is checked with the residents' scheme (the insured state,
// the approvals, the disease choice) and opened in the special-item window.
#include "charging/visitsearch.h"

class TfrmMZSF_FYXX00_REG000;

class TfrmMZSF_FYXX00_Search_pyjmmt : public TfrmMZSF_FYXX00_Search {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search_pyjmmt(QWidget* parent = nullptr);

    void OpenSelectedVisit() override;
    // The special-item window the last opening made (nullptr when none opened).
    QWidget* LastOpened() const { return lastOpened_; }

protected:
    QString SchemeCaption() const override { return QStringLiteral("查找(番禺居民门特)病人 -> 收费处理"); }
    // The scheme's gate and question; false ends the opening (after its message, if any).
    virtual bool PassesSchemeGate(const QVariantMap& visit);
    // The scheme's person, approvals and disease choice; false ends the opening.
    virtual bool RunScheme(const QVariantMap& visit);
    // The fee-entry window the visit goes to (nullptr after its message when not installed), and
    // its hand-over's scheme word.
    virtual TfrmMZSF_FYXX00_REG000* CreateFeeEntryWindow() const;
    virtual QString HandOverScheme() const { return QStringLiteral("pyjmmt"); }

private:
    QPointer<QWidget> lastOpened_;
};
