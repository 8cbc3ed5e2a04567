#pragma once
// The administrator's SQL tool "查询条件" and its result window. It runs the text the operator
// types, which is its job, but only for an operator holding its module, one statement per run, and
// each run is a unit of its own that is rolled back when it ends: nothing typed stays in the
// program's session, and a statement that writes changes nothing.
#include "foundation/db/dbconnection.h"

#include <QAbstractTableModel>
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTableView;

// The rights key of the tool.
inline constexpr char kSqlToolModule[] = "Action_Help_tool";
bool OperatorHoldsSqlTool();

// One run of the typed text: the rows when it gave a result set, the error text otherwise (a
// statement without a result set is refused the way the database refuses a bad one).
struct TSqlToolRun {
    bool ok = false;
    QString error;
    DbResult result;
};
TSqlToolRun RunSqlToolText(const QString& text);

class TSqlResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSqlResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetResult(DbResult result);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    DbResult result_;
};

class TfrmMZSF_QueryResult : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_QueryResult(QWidget* parent = nullptr);
    void ShowResult(DbResult result);
    QTableView* DBGrid1;
    TSqlResultModel* Model;
    void Print();
};

class TfrmMZSF_SqlInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_SqlInput(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QPushButton* btnQuery;
    QPushButton* btnCheckHandIn;

    void Query();
    void CheckHandIn();
    void RegisterReportControl();
    void ReadInsuranceCard();
    static bool RegisterControl(const QString& fileName);
};
