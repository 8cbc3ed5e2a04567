#pragma once
// The outpatient search: every filled field of the search window narrows the list of patients;
// the result list shows them with their insured category and the operator who issued their card.
#include "foundation/db/dbconnection.h"

#include <QMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;

// The search's conditions, by the field's column name (BRXM00, ICKH00, FBMC00, ZWXM00, ...).
using TPatientConditions = QMap<QString, QString>;

struct TPatientSearch {
    QString sql;    // the whole statement: the program's own text, every value bound
    DbBinds binds;
    QString refusal;  // a field that cannot be searched as typed; then no statement
};
// A name matches anywhere in it, with "%" and "_" taken as characters; the card must be the
// patient's valid card; every other field matches exactly.
TPatientSearch BuildPatientSearch(const TPatientConditions& conditions);

class TfrmMZSF_BRXXB0 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRXXB0(QWidget* parent = nullptr);
    QLineEdit* edICKH00;
    QPushButton* btnRead;
    QPushButton* btnSearch;
    QMap<QString, QWidget*> Fields;  // by column name
    TPatientConditions Conditions() const;
    void ReadCard();
    void Search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

class TfrmMZSF_ShowDetailBRXX00 : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowDetailBRXX00(QWidget* parent = nullptr);
    // False (after its message) when nothing matched; the window then closes.
    bool Load(const TPatientSearch& search);
    TDBGridEh* DBGrid1;
    TGridQuery* Query1;
    QPushButton* btnDetail;
    QPushButton* btnPrint;
    QPushButton* btnFrontPage;
    QPushButton* btnDownload;  // "收费明细下载查询"
    void Print();
    // The account view of the current patient; the window shown, or nullptr.
    QWidget* ShowDetail();
    void PrintFrontPage();
    // The patient's insured fee total of a period from the insurance interface.
    void DownloadFees();

private:
    void RowChanged();
};
