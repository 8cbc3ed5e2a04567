#pragma once
// "门诊日清单特殊打印": the visits of a period, one line per visit with its total and first and last
// fee day, and the summed list of one visit printed with the self-pay ratios of a chosen fee
// category. The search and the print are plain functions; the window gathers and shows.
#include "foundation/db/dbconnection.h"
#include "printing/daylists/daylistprint.h"

#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TExpandComboBox;

struct TSpecialVisitSearch {
    QString name, recordNo, visitNo, cardNo;  // name and visit number are patterns as typed
    QDate from, to;
};

// The visit lines under the search, ordered by visit number.
QList<QVariantMap> QueryVisits(const TSpecialVisitSearch& s);

// The fee categories of bm_ybbrlb: names and their keys ("centre|kind"), as the database gives them.
QList<QPair<QString, QString>> LoadFeeCategories();
// The fee-category list of the special day-list windows: the names with their keys as values, the
// first one chosen; empty, and nothing chosen, without categories.
void LoadFeeCategoryList(TExpandComboBox* box);


class TfrmMZSF_MZRiQingDanTSDY : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZRiQingDanTSDY(QWidget* parent = nullptr);

    void QueryVisitsNow();
    void BtnQueryClick();
    void BitBtn1Click();
    void btnPrintMZRQDClick();
    const QList<QVariantMap>& Visits() const { return visits_; }

    QDateEdit* edFromCZRQ;
    QDateEdit* edEndCZRQ;
    QLineEdit* edMZH;
    QLineEdit* edICKH00;
    QPushButton* BitBtn1;
    QLineEdit* edXM;
    QLineEdit* edBLH;
    QPushButton* BtnQuery;
    QPushButton* BtnExit;
    TExpandComboBox* EcboxYBLB;
    QPushButton* btnPrintMZRQD;
    QTableWidget* DBGrid2;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown_ = false;
    QList<QVariantMap> visits_;
};
