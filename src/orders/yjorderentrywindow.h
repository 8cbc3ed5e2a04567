/*
 * Declares the order dialog: its widgets, their handlers, and a small set of properties through
 * which a caller hands in data and reads results. The held orders, the visit department and the
 * given visit number are not kept in the dialog but passed straight into rules_, so Rules() and
 * the properties show the same state. The list of returned orders is the dialog's own and is
 * read-only as a property. Properties and invokable methods can also be reached by name through
 * Qt's meta-object system.
 */
#pragma once
// "增加医技项目" (TfrmYJ_xmsq): fee entry's "医技代录" writes medical-technology orders for the visit
// it charges and takes today's open orders back. The rules and the SQL are TOrderEntry's.
#include "orders/yjorderentry.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QWidget;
class TInputEditBDE;

class TfrmYJ_xmsq : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString HeldOrders READ heldOrders WRITE setHeldOrders)
    Q_PROPERTY(QString VisitDeptNo READ visitDeptNo WRITE setVisitDeptNo)
    Q_PROPERTY(QStringList ReturnedOrders READ returnedOrders)
public:
    explicit TfrmYJ_xmsq(QWidget* parent = nullptr);

    // Hands out the live object, not a copy: what a caller changes through it is what the dialog
    // itself goes on to use.
    TOrderEntry& Rules() { return rules_; }
    QString heldOrders() const { return rules_.HeldOrders; }
    void setHeldOrders(const QString& v) { rules_.HeldOrders = v; }
    QString visitDeptNo() const { return rules_.VisitDeptNo; }
    void setVisitDeptNo(const QString& v) { rules_.VisitDeptNo = v; }
    QStringList returnedOrders() const { return returned_; }

    // Only stores the trimmed number; no lookup starts here, and blank text becomes an empty
    // string.
    Q_INVOKABLE void SetVisitNo(const QString& no) { rules_.GivenVisitNo = no.trimmed(); }
    // fee entry's calls: the read-card button and Enter in the number box
    Q_INVOKABLE void ReadCardClick() { TBtnReadICKClick(); }
    Q_INVOKABLE void UMEdtZYHGHHKeyDown(int key);

    void TBtnReadICKClick();
    // The key comes by reference, so the handler can change it for its caller.
    void EdtKHKeyPress(int& key);
    void RBtnZyClick(bool byUser);
    void InpEdtSqxmMChange();
    void InpEdtSqxmExit();
    void InpEdtYSKeyDown();
    bool UMEdtCsrqExit();
    void BtnSaveClick();
    void BtnExitClick();
    // Closes through QDialog::reject, so a caller waiting in exec() gets Rejected.
    void BtnCancelClick() { reject(); }
    void ArrangeDetailGrids();
    void ListTodayOrders();
    void LoadExecDepts(qint64 itemId);
    void ClearVisit();
    void ClearEntry();

    // Components by their names.
    QRadioButton *RBtnMz, *RBtnZy;
    // The component pointers have no initialiser, so they must be assigned before a handler uses
    // them.
    QLineEdit *UMEdtZYHGHH, *EdtKH, *Edtxm, *Edtxb, *UMEdtCsrq, *EdtKb, *EdtFb, *EdtZhlb, *EdtKyje, *EdtBz, *UMEdtSL;
    QPushButton *TBtnReadICK, *BtnSave, *BtnCancel, *BtnExit;
    QComboBox *CmbBoxYe, *ECmbJcks, *ECmbBQ;
    QCheckBox *ChkJJ, *ChkMX, *ChkBoxTz, *ChkBoxJz;
    TInputEditBDE *InpEdtSqxm, *InpEdtLczd, *InpEdtKdks, *InpEdtYS, *InpEdtBwmc;
    QListWidget* LstVwMxxm;
    QTableWidget *DBGridYw, *DBGridYwmx, *DBGridYwjj;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPickers();
    void lookUp(const QVariant& patientId, const QString& kind, const QString& number, bool byNumberOnRegistration);
    void lookUpFailed(const QString& text);
    void lookUpTypedNumber();
    void showVisit();
    void syncVisitKind(qint64 patientId);
    void setPatientBoxesEditable(bool on);
    void closeLists();
    void showCurrentOrder();
    bool enterJumpsSite() const;
    qint64 selectedOrderNo() const;
    void setNumberQuietly(const QString& text);

    TOrderEntry rules_;
    QStringList returned_;
    QWidget* lowerPanel_ = nullptr;
    QSplitter* detailSplitter_ = nullptr;
    bool shown_ = false;
    bool quiet_ = false;
};
