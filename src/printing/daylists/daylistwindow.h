#pragma once
// The daily fee list window "门诊日清单查询": the lists of a period found by list number, name,
// record number, operator or card, the items of the current one, and the print commands. The
// searches are plain functions a test drives; the window only gathers its fields and shows rows.
#include "foundation/db/dbconnection.h"

#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TInputEditBDE;

// What the cashier typed; texts are trimmed by the builder.
struct TDayListSearch {
    QString listNo, name, recordNo, operatorName, cardNo;
    QDate from, to;
};

// The conditions of one list query: the program's own fragments with their bound values. The
// print-all command reads the same lists again with them.
struct TDayListConditions {
    QString where;  // " and ..." fragments over VW_SF_RQD000 (alias v)
    DbBinds binds;
    bool periodOnly = false;  // the period (:rq1, :rq2) alone: the lists are those of its days
};

TDayListConditions BuildDayListConditions(const TDayListSearch& s);

// Rows of one statement, read in a short unit of its own on the report connection; field names in
// capitals, values as texts.
QList<QVariantMap> ReadDayListRows(const QString& sql, const DbBinds& binds);

// The lists under the conditions, ordered by list number and patient, on the report connection.
QList<QVariantMap> ReadDayLists(const TDayListConditions& c);
// The items of one list (its row as ReadDayLists gave it).
QList<QVariantMap> ReadDayListItems(const QVariantMap& list);

// The result grids of the day-list windows: columns by field, read-only, whole rows selected;
// amounts with two decimals.
struct DayListGridColumn {
    const char* field;
    const char* title;
    int width;
};
// The search box both day-list windows start with: its caption and the period ("操作日期" from
// "至" to, today's date format) on the first row of its grid, which the window fills further.
class QGridLayout;
class QVBoxLayout;
QGridLayout* AddDayListSearchBox(QVBoxLayout* top, QWidget* owner, const QString& caption, QDateEdit*& from, QDateEdit*& to);
template <class W>
W* DayListNamed(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
void AddDayListLabel(QGridLayout* g, const char* text, int row, int col);

void SetUpDayListGrid(QTableWidget* g, const DayListGridColumn* cols, int n);
void FillDayListGrid(QTableWidget* g, const DayListGridColumn* cols, int n, const QList<QVariantMap>& rows);

class TfrmMZSF_MZRiQingDanCir : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZRiQingDanCir(QWidget* parent = nullptr);

    void RunListQuery();
    void LoadListDetail();
    void BtnQueryClick();
    void BitBtn1Click();
    void btnPrintZYRQDClick();
    void btnAllClick();
    void btnHZPrintClick();
    // Ctrl+F12: the template editor on MZFYRQD.fr3 of the folder the prints read.
    void EditListTemplate();
    // False while a template print runs: moving through its lists must not reload the detail.
    bool RowChangeAttached() const { return bool(rowChange_); }

    const QList<QVariantMap>& Lists() const { return lists_; }
    const QList<QVariantMap>& Items() const { return items_; }
    const TDayListConditions& QueryConditions() const { return conditions_; }
    int CurrentList() const;
    void SetCurrentList(int row);

    QDateEdit* edFromCZRQ;
    QDateEdit* edEndCZRQ;
    TInputEditBDE* edCZYXM;
    QLineEdit* edQDH;
    QLineEdit* edICKH00;
    QPushButton* BitBtn1;
    QLineEdit* edXM;
    QLineEdit* edFPH;
    QPushButton* BtnQuery;
    QPushButton* BtnExit;
    QCheckBox* CBShowDetail;
    QPushButton* btnHZPrint;
    QPushButton* btnAll;
    QPushButton* btnPrintZYRQD;
    QTableWidget* DBGrid1;
    QWidget* PLShowDetailInfo;
    QTableWidget* DBGrid2;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillLists();
    void ListRowChanged();
    void AttachRowChange();
    // Runs a print with the row-change handler detached for the template layout, attached again on
    // every way out.
    void RunListPrint(const std::function<void()>& print);
    QMetaObject::Connection rowChange_;
    TDayListSearch Search() const;
    bool shown_ = false;
    QList<QVariantMap> lists_, items_;
    TDayListConditions conditions_;
};
