#pragma once
// Blank IC cards handed out to cashiers in number ranges: the list of a period's hand-outs with the
// current cashier's card balance, and the dialog that adds, edits or deletes one hand-out.
#include <QDate>
#include <QDialog>
#include <QString>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;
class TInputEditBDE;

// One hand-out as the dialog edits it.
struct TIcHandOut {
    qint64 Id = 0;         // ICLYID, 0 when adding
    QString CashierNo;     // ICSYR0
    QString CashierName;
    QString FirstNo;       // ICQSH0
    QString LastNo;        // ICZZH0
    QString Count;         // ICKLYS
};

// The cashiers' card balances brought up to date for a period, as a short unit of its own, so the
// rows it writes are never left locked while the list is looked at.
void RefreshCardBalances(const QDate& from, const QDate& to);
// The hand-outs of the period, by cashier name and keeper name when given.
void OpenHandOuts(TGridQuery& query, const QDate& from, const QDate& to, const QString& cashierName,
                  const QString& keeperName);
// One cashier's balance row for the period.
void OpenCashierBalance(TGridQuery& query, int cashierNo, const QDate& from, const QDate& to);
// Runs the hand-out procedure for operation "1" add, "2" edit, "3" delete and ends its unit;
// shows its failure. True when saved.
bool SaveIcHandOut(const TIcHandOut& h, const QString& operation);

class TFrmMZSF_ICGL00_Edit00 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMZSF_ICGL00_Edit00(QWidget* parent = nullptr);
    // "添加", "修改" or "删除".
    void SetMode(const QString& mode);
    // For edit and delete: the hand-out shown.
    void Load(const TIcHandOut& h);

    QLineEdit* edICQSH0;
    QLineEdit* edICZZH0;
    QLineEdit* edICKLYS;
    TInputEditBDE* edSYRXM0;
    QLineEdit* edICSYR0;
    QPushButton* btnOK;

    void Confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateOk();
    void TakeCashierNumber();
    QString mode_;
    QString operation_ = QStringLiteral("1");
    qint64 id_ = 0;
};

class TFrmMZSF_ICLYQK : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMZSF_ICLYQK(QWidget* parent = nullptr);

    QDateEdit* dtpKSRQ;
    QDateEdit* dtpJSRQ;
    TInputEditBDE* edSYRXM0;
    TInputEditBDE* edCZYXM0;
    QPushButton* btnQuery;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnPrint;
    TDBGridEh* grdLYQK;
    TDBGridEh* grdICYE;
    TGridQuery* qryLYQK;
    TGridQuery* qryICYE;

    void Query();
    void Add();
    void Edit();
    void Print();
    TIcHandOut CurrentHandOut() const;

private:
    void RowChanged();
    void OpenDialog(const QString& mode);
};
