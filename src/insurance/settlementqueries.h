#pragma once
// The district schemes' charged settlements looked back at: a query window that lists this
// hospital's records by day or by the scheme's visit number and asks the scheme what it holds for
// one (4006), and a slip window that lists the employee scheme's special-item settlements and
// reprints a settlement slip. Each window is a declaration of one of the two.
#include "foundation/ui/basewindows.h"
#include "insurance/handover.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QLabel;
class QTextEdit;
class QVBoxLayout;
class TDBGridEh;
class TGridQuery;

namespace settlementqueries {

// The scheme's answer as the pane shows it: per row "|label=value" for each declared field, then
// a line feed and a carriage return; JSBZ "1" … "3" read as their texts, anything else as returned.
QString AnswerText(const QList<QList<QPair<QString, QString>>>& rows, int fields);

struct TQuerySheet {
    QString objectName, caption;
    handover::TBridge bridge = handover::TBridge::Residents;
    // "select … from … where CXZT00 = '1'": the day or the visit condition and the order follow
    QString listSql;
    QString identityField, totalField;  // the record's identity number and total columns
    QString listFailed;
};

// A day-and-visit-number list of charged records: the pickers, the edit, the query and exit buttons.
class TSettlementListWindow : public TfrmOperateModel {
    Q_OBJECT
public:
    TSettlementListWindow(const QString& objectName, const QString& caption, QMdiArea* area);

    QDateEdit *dtpFrom, *dtpTO;
    QLineEdit* edtJZJLH;
    QPushButton *btnCX, *btnExit;
    TDBGridEh* dbrgrdPY;
    TGridQuery* qryPY;

protected:
    // Lists `sql` (its where clause open) by the trimmed visit number, else by the pickers' days.
    void List(const QString& sql, const QString& order, const QString& failed);
    // the pickers, edit and buttons in a row of their own; the window adds its other buttons
    QHBoxLayout* top_;
    QVBoxLayout* layout_;
};

class TSettlementQueryWindow : public TSettlementListWindow {
    Q_OBJECT
public:
    TSettlementQueryWindow(const TQuerySheet& sheet, QMdiArea* area);

    void btnCXClick();
    void btnQryClick();
    // the scheme's answer of the last question, as built (the pane shows it line by line)
    QString Answer() const { return answer_; }

    QPushButton* btnQry;
    QGroupBox *grp1, *grp2;
    QTextEdit* redt1;
    QLabel* StatusBar1;

private:
    void dsPYYBDJDataChange();
    const TQuerySheet& sheet_;
    QString answer_;
};

struct TSlipSheet {
    QString objectName, caption;
    // The template of the current row's slip; empty for the employee scheme's own.
    std::function<QString(const TGridQuery& rows, int row)> ownTemplate;
};

class TSettlementSlipWindow : public TSettlementListWindow {
    Q_OBJECT
public:
    TSettlementSlipWindow(const TSlipSheet& sheet, QMdiArea* area);

    void btnCXClick();
    void btnPrintClick();

    QPushButton* btnPrint;
    QGroupBox* grp1;

private:
    void dsPYYBDJDataChange();
    const TSlipSheet& sheet_;
};

}  // namespace settlementqueries
