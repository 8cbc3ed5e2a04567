#pragma once
// The integrated reports ("集成报表"): reports administrators define in the database (a template,
// its parameters, SQL text with named placeholders or a set-returning function, and an optional
// preprocessing procedure), listed by the operator's module rights, run with every value bound on
// the report connection in one transaction that is rolled back after the fetch, and shown in the
// preview, from which they print, save as prepared pages and go to a workbook.
#include "foundation/ui/basewindows.h"
#include "printing/reportlayer.h"
#include "printing/templatebands.h"

#include <QByteArray>
#include <QList>
#include <QString>

class DbConnection;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace IntegratedReports {

struct TreeRow {
    int type = 0;
    QString typeName;
    int report = 0;
    QString name;
};
// The reports in use open to the operator (0: every one whose module row exists), by type and order.
QList<TreeRow> ReadTree(qint64 operatorId);
bool ReportOpen(qint64 operatorId, int report);

struct Definition {
    bool found = false;
    int id = 0;
    QString name;
    int sqlKind = 0;     // 0 SQL text, 1 a set-returning function
    QString preprocess;  // the preprocessing procedure; blank: none
    QByteArray templ;
};
Definition ReadDefinition(int report);

struct ParamRow {
    int order = 0, number = 0, control = 0, valueType = 0;
    QString name, label, sql, system, function;
};
QList<ParamRow> ReadParams(int report);
QString ReadSql(int report);  // the pieces in order, each followed by two blanks

struct PreParam {
    bool in = true;
    QString name, type, value;
};
QList<PreParam> ReadPreParams(int report);

// The label of a parameter: ten GBK bytes, a shorter text padded with blanks on its left.
QString FitLabel(const QString& text);
// The session value a system parameter names (case does not matter); empty for any other name.
QString SessionValue(const QString& name);
// Whether a typed text is a number as a number parameter takes it.
bool IsNumber(const QString& text);

// A parameter as the run takes it.
struct RunParam {
    QString name;
    int valueType = 1;
    QString system;  // SFXTCS
    QString value;   // passed
    QString shown;   // printed
};

struct RunResult {
    bool ok = false;
    QString failTitle, failText, failDetail;
    QString preprocessFailure;  // shown, the run goes on
    TemplateDataSet data;       // "主数据Dataset"
    TemplateDataSet params;     // "参数dataset", empty without parameter rows
};
// Runs a report on `connection`: in one transaction that is rolled back after the rows are read.
RunResult Run(DbConnection& connection, const Definition& d, const QList<RunParam>& params, const QList<PreParam>& pre,
              const QString& sql, const QString& function);

// The columns a look-up statement gives, from the statement as a derived table; the error text
// when it does not open.
QStringList ProbeColumns(const QString& sql, QString* error = nullptr);

// The filled pages of a run on its template (the parameter set's one row where the template names
// it); the reason in `fault` when the template cannot be read or filled.
ReportDocument FillReport(const QByteArray& templ, const RunResult& r, QString& fault);
// The run's rows to a workbook: the report name, the parameters, the column heads and the rows.
QString SaveWorkbook(const QString& fileName, const QString& title, const RunResult& r);

}  // namespace IntegratedReports

class TFrmBB_FORM : public TfrmOperateModel {
    Q_OBJECT
public:
    // The window's own records of a parameter row, a control's value and the preprocessing result.
    struct TSqlParam {
        QString name;
        int control = 0, valueType = 0, number = 0;
        QString controlName, sql, system, value;
    };
    struct Tresult {
        QString value, shown;
    };
    struct Tresultvalue {
        QString value, name;
    };

    explicit TFrmBB_FORM(QMdiArea* area = nullptr);

    void BuildTree();                      // on show
    void ChooseReport(QTreeWidgetItem* item);
    void BuildPanel();                     // the chosen report's parameter controls
    Tresult ReadControl(const TSqlParam& p) const;
    // "确定": checks, runs and previews; false when nothing was shown.
    bool RunReport();
    int ChosenReport() const { return chosen_; }
    const QList<TSqlParam>& Params() const { return params_; }
    const IntegratedReports::RunResult& LastRun() const { return last_; }
    const ReportDocument& LastPages() const { return pages_; }

    QTreeWidget* Treereport;
    QGroupBox* GroupBox1;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    QWidget* control(int number) const;
    void clearPanel();
    int chosen_ = 0;
    int sqlKind_ = 0;
    QString function_, preprocess_;
    QByteArray templ_;
    QTreeWidgetItem* lastNode_ = nullptr;
    QList<TSqlParam> params_;
    IntegratedReports::RunResult last_;
    ReportDocument pages_;
    bool shown_ = false;
};
