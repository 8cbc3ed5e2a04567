#pragma once
// The residents' special-item search "查询--番禺居民门特": the visit search of fee entry, whose
// chosen visit of a "番禺居民医保" patient is checked with the residents' scheme (the insured state,
// the approvals, the disease choice) and opened in the special-item window.
#include "charging/visitsearch.h"

class TfrmMZSF_FYXX00_Search_pyjmmt : public TfrmMZSF_FYXX00_Search {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search_pyjmmt(QWidget* parent = nullptr);

    void OpenSelectedVisit() override;
    // The special-item window the last opening made (nullptr when none opened).
    QWidget* LastOpened() const { return lastOpened_; }

protected:
    QString SchemeCaption() const override { return QStringLiteral("查找(番禺居民门特)病人 -> 收费处理"); }

private:
    QPointer<QWidget> lastOpened_;
};
