#pragma once
// The residents' scheme's charged settlements at this hospital, listed by day or by the scheme's
// visit number, and what the scheme holds for one of them (4006).
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QPair>
#include <QString>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QLabel;
class QTextEdit;
class TDBGridEh;
class TGridQuery;

namespace residentsettlements {

// The scheme's answer as the pane shows it: per row "|label=value" for each declared field, then
// a line feed and a carriage return; JSBZ "1" … "3" read as their texts, anything else as returned.
QString AnswerText(const QList<QList<QPair<QString, QString>>>& rows, int fields);

}  // namespace residentsettlements

class TfrmMZSF_JKXXCX_PYJMYB : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_JKXXCX_PYJMYB(QMdiArea* area = nullptr);

    void btnCXClick();
    void btnQryClick();
    // the scheme's answer of the last question, as built (the pane shows it line by line)
    QString Answer() const { return answer_; }

    QDateEdit *dtpFrom, *dtpTO;
    QLineEdit* edtJZJLH;
    QPushButton *btnCX, *btnExit, *btnQry;
    QGroupBox *grp1, *grp2;
    TDBGridEh* dbrgrdPY;
    TGridQuery* qryPYJMYB;
    QTextEdit* redt1;
    QLabel* StatusBar1;

private:
    void dsPYYBDJDataChange();
    QString answer_;
};
