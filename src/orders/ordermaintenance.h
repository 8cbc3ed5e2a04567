#pragma once
// "医技项目维护": a visit's open medical-technology orders over a period, opened from fee entry's
// "医技修改". The cashier deletes orders or detail rows, changes an order in "修改医技项目", groups
// orders (同组) or takes them out of their group (消组), and hands the listed orders back to fee
// entry. Every change is a unit of its own, ended before the window waits for the cashier again.
#include "foundation/text/money.h"
#include "foundation/ui/basewindows.h"
#include "orders/orderdesk.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;
class TUserMaskEdit;

// One listed order.
struct OrderMaintenanceRow {
    QStringList cells;  // the grid's columns in order
    double orderNo = 0, groupNo = 0, patientId = 0;
    QString kind, name, quantity;
    Money total;
};

// A detail row of an order.
struct OrderDetailRow {
    double id = 0;
    QStringList cells;  // name, result unit, quantity, reference value, remark
};

// The window's rules without the widgets.
class OrderMaintenance {
public:
    static const QStringList& Columns();  // the order grid's captions

    QString HeldOrders = QStringLiteral("0");
    qint64 VisitDeptNo = 0;
    QDate From, To;
    QString Kind = QStringLiteral("0");  // the radio chosen: "0" outpatient, "1" inpatient
    bool CardReadFlag = false;
    QString Number;         // the visit number held, trimmed
    double VisitId = 0;
    double PatientId = 0;   // 0 none, -1 after a failed look-up
    OrderVisit Visit;

    // By number: a blank number holds no visit (every order of the kind is listed). Returns the
    // failure's text ("持卡门诊病人必须读卡！" or the database's), empty on success.
    QString LookupVisitByNumber(const QString& number);
    // By a card's patient; `kindFromVisit` sets the kind the visit has.
    QString LookupVisitByPatient(double patientId);
    // The failure of a look-up: no visit, no rows.
    void FailLookup();

    // The orders of the visit (or of the kind), the period in either order, the server's dates.
    void ListVisitOrders();
    const QList<OrderMaintenanceRow>& Rows() const { return rows_; }
    Money Total() const { return total_; }
    QList<OrderDetailRow> DetailsOf(double orderNo) const;
    // The first 200 listed orders.
    QStringList ReturnedOrders() const;

    // The card rule before a change of an order of `row`: empty when it passes.
    QString CheckCardForRow(const OrderMaintenanceRow& row) const;
    // "N" in YJ_YW0000.yjlrbz: written for another department.
    bool EnteredElsewhere(double orderNo) const;
    // The delete of an order (detailId 0) or of one detail row, the order and its group priced
    // again, in one unit. Empty on success, else the database's text (the unit rolled back).
    QString Delete(double orderNo, double groupNo, double detailId) const;
    // 同组: the rows after the first into the first's group. Stops at a row of another patient
    // ("不同的病人不能同组") or quantity ("数量不相等的项目不能同组！"), returned in `stop`; a row the
    // server refuses undoes only itself and goes into `errors`. What was grouped is committed.
    void Group(const QList<OrderMaintenanceRow>& selected, QString& stop, QStringList& errors) const;
    // 消组: each row out of its group, errors collected; committed.
    void Ungroup(const QList<OrderMaintenanceRow>& selected, QStringList& errors) const;

private:
    QString checkCardForVisit() const;
    QString takeVisit(double patientId, const QString& kind, const QString& number);
    QList<OrderMaintenanceRow> rows_;
    Money total_;
};

class TfrmYJ_xmwh : public TfrmRootModel {
    Q_OBJECT
    Q_PROPERTY(QString HeldOrders READ heldOrders WRITE setHeldOrders)
    Q_PROPERTY(QString VisitDeptNo READ visitDeptNo WRITE setVisitDeptNo)
    Q_PROPERTY(QDate DTPFrom READ dateFrom WRITE setDateFrom)
    Q_PROPERTY(QDate DTPEnd READ dateEnd WRITE setDateEnd)
    Q_PROPERTY(QStringList ReturnedOrders READ returnedOrders)
public:
    explicit TfrmYJ_xmwh(QWidget* parent = nullptr);

    OrderMaintenance& Model() { return m_; }

    QToolButton* TBtnReadICK = nullptr;
    QToolButton* TBtnAdd = nullptr;
    QToolButton* TBtnDelete = nullptr;
    QToolButton* TBtnEdit = nullptr;
    QToolButton* TBtnImport = nullptr;
    QToolButton* TBtnTZ = nullptr;
    QToolButton* TBtnQxtz = nullptr;
    QToolButton* TlBtnZX = nullptr;
    QToolButton* TBtnRefresh = nullptr;
    QToolButton* TBtnPrint = nullptr;
    QToolButton* TBtnHelp = nullptr;
    QToolButton* TBtnExit = nullptr;
    QRadioButton* RBtnMz = nullptr;
    QRadioButton* RBtnZY = nullptr;
    QLineEdit* UMEdtZYHGHH = nullptr;
    QLineEdit* EdtKH = nullptr;
    QLineEdit* EdtXm = nullptr;
    QLineEdit* EdtXb = nullptr;
    QLineEdit* UMEdtCsrq = nullptr;
    QLineEdit* EdtCh = nullptr;
    QLineEdit* EdtKb = nullptr;
    QLineEdit* EdtFb = nullptr;
    QLineEdit* EdtZhye = nullptr;
    QDateEdit* DTPFrom = nullptr;
    QDateEdit* DTPEnd = nullptr;
    QTableWidget* DBGridEhYw = nullptr;
    QTableWidget* DBGridEhYwmx = nullptr;

    Q_INVOKABLE void SetVisitNo(const QString& number) { visitNo_ = number.trimmed(); }
    Q_INVOKABLE void UMEdtZYHGHHKeyDown(int key);
    Q_INVOKABLE void ReadCardClick();
    void EdtKHKeyPress(int& key);
    void TBtnRefreshClick();
    void TBtnDeleteClick();
    void TBtnEditClick();
    void TBtnTZClick();
    void TBtnQxtzClick();
    void TBtnExitClick();
    // The selected order rows, in the order they were selected.
    QList<int> SelectedRows() const;

    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QString heldOrders() const { return m_.HeldOrders; }
    void setHeldOrders(const QString& s) { m_.HeldOrders = s; }
    QString visitDeptNo() const { return QString::number(m_.VisitDeptNo); }
    void setVisitDeptNo(const QString& d) { m_.VisitDeptNo = d.trimmed().toLongLong(); }
    QDate dateFrom() const;
    void setDateFrom(const QDate& d);
    QDate dateEnd() const;
    void setDateEnd(const QDate& d);
    QStringList returnedOrders() const { return returned_; }

    void clearPatientBoxes();
    void showVisit(bool feeClassName);
    void listVisitOrders();
    void fillDetails();
    void failLookup(const QString& text);
    void selectOrder(double orderNo);
    void afterPatientFound(double patientId, bool feeClassName);

    OrderMaintenance m_;
    QString visitNo_;
    QStringList returned_;
    QList<int> selectionOrder_;
    bool filling_ = false;
    bool shown_ = false;
};
