#pragma once
// The railway special-scheme search "查询--广铁医保": the visit search of fee entry, whose chosen
// visit of a "广铁医保" patient goes the 门慢 route (the insured person and the choice of the
// person's approved special disease) or the 门特 route (the insured person confirmed) into the
// railway fee-entry window.
#include "charging/visitsearch.h"
#include "insurance/schemebridges.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QListWidget;
class QPushButton;

// The special disease the last 门慢 route chose. Each railway window keeps its own copy in its
// edits (edTSBZBM, edTSBZMC), which is what it submits: a second window does not change it.
extern QString RailwaySpecialDiseaseCode;
extern QString RailwaySpecialDiseaseName;

// "选择病种": the insured person and the person's approved special diseases (the rows of the last
// read of function 17), one of which the cashier may check.
class TfrmMZSF_gtyb_tsbz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_gtyb_tsbz(QWidget* parent = nullptr);

    void FormShow();
    void btnSelectClick();
    void BtnClockClick();

    QString ChosenDiseaseCode;
    QString ChosenDiseaseName;

    QHash<QString, QLineEdit*> PersonEdits;
    QListWidget* ckTSBZ00;
    QPushButton* btnSelect;
    QPushButton* BtnClock;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QList<TBridgeRow> rows_;
    bool closingByButton_ = false;
};

class TfrmMZSF_FYXX00_Search_gtmt : public TfrmMZSF_FYXX00_Search {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search_gtmt(QWidget* parent = nullptr);

    Q_INVOKABLE void SetSubScheme(const QString& subScheme) { SubScheme = subScheme; }
    void OpenSelectedVisit() override;
    // The railway window the last opening made (nullptr when none opened).
    QWidget* LastOpened() const { return lastOpened_; }

    QString SubScheme;

protected:
    QString SchemeCaption() const override;

private:
    // The route of the sub-scheme up to the opened window; false when it ended early.
    bool runRoute(const QVariantMap& visit, bool chronic);
    QPointer<QWidget> lastOpened_;
};
