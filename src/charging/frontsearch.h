#pragma once
// The Guangzhou front-server searches: the visit search of fee entry, opening the scheme's own
// fee-entry window, and linking a listed visit to the scheme's visit number (JYDJH) on the front
// server, typed or picked from the front server's visits of the patient's name.
#include "charging/visitsearch.h"
#include "insurance/frontexchange.h"

#include <QDialog>

class TfrmMZSF_FYXX00_Search_front : public TfrmMZSF_FYXX00_Search {
    Q_OBJECT
public:
    TfrmMZSF_FYXX00_Search_front(const TFrontServerTableSet& tables, bool outpatient, QWidget* parent);

    void ListVisits() override;
    void OpenSelectedVisit() override;
    // "医保挂号对应" and "修改挂号对应" on the current row.
    void btnYBDYClick();
    // The link of the current row to a number: true when linked (its box shown), false after a
    // refusal or failure (its box shown).
    bool LinkCurrentVisit(const QString& jydjh);
    // The row's buttons: a visit is charged only once linked.
    void UpdateLinkButtons();

    const TFrontServerTableSet& Tables() const { return tables_; }
    QString SelJYHChoice, SelJYHName, SelJYHFromDate, SelJYHToDate;
    QPushButton* btnYBDY;  // "医保挂号对应"
    QPushButton* btnXGDY;  // "修改挂号对应"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLinkColumn();
    TFrontServerTableSet tables_;
    bool outpatient_;
    bool linkColumn_ = false;
};

class TfrmMZSF_FYXX00_Search_gdyb : public TfrmMZSF_FYXX00_Search_front {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search_gdyb(QWidget* parent = nullptr);
};

class TfrmMZSF_FYXX00_Search_gdmt : public TfrmMZSF_FYXX00_Search_front {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_Search_gdmt(QWidget* parent = nullptr);
};

class QLineEdit;
class QTableWidget;

// "医保对应---选择就医登记号": the front server's visits of one name and period (statement 15).
class TfrmMZSF_FYXX00_SelJYH : public QDialog {
    Q_OBJECT
public:
    TfrmMZSF_FYXX00_SelJYH(const TFrontServerTableSet& tables, QWidget* parent = nullptr);
    QString SelJYHName, SelJYHFromDate, SelJYHToDate;
    QString SelJYHChoice;  // empty: nothing chosen
    void ConfirmChoice();
    const QList<TFrontVisit>& Rows() const { return rows_; }

    QLineEdit* ed_JYDJH;
    QPushButton* btnOK;
    QTableWidget* DBGrid1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFrontServerTableSet tables_;
    QList<TFrontVisit> rows_;
};

class TfrmMZSF_FYXX00_SelJYH_gdyb : public TfrmMZSF_FYXX00_SelJYH {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_SelJYH_gdyb(QWidget* parent = nullptr)
        : TfrmMZSF_FYXX00_SelJYH(TFrontServerTableSet::Outpatient(), parent) {}
};

class TfrmMZSF_FYXX00_SelJYH_gdmt : public TfrmMZSF_FYXX00_SelJYH {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_SelJYH_gdmt(QWidget* parent = nullptr)
        : TfrmMZSF_FYXX00_SelJYH(TFrontServerTableSet::SpecialOutpatient(), parent) {}
};
