#pragma once
// The combined-item window "组合项目输入": picks one package of charge items with its executing
// department and doctor; on OK the caller appends the package's member rows to its grid.
#include "charging/feeentrymodel.h"
#include "foundation/db/dbconnection.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TInputEditBDE;

class TfrmMZSF_ZHXMMCInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_ZHXMMCInput(QWidget* parent = nullptr);

    // Written by the caller before LoadCombinedItems.
    QString FeeClass;
    QString PatientCategory;

    void LoadCombinedItems(const QString& insuranceCategory);
    void SearchCombinedItems();

    // What the caller reads after OK.
    const QVector<FeeItemValues>& Members() const { return members_; }
    QString DeptName() const;
    QString DeptNo() const;
    QString DoctorName() const;
    QString DoctorNo() const;  // blank unless a doctor was picked from the popup

    QLineEdit* SearchEdit() const { return edSRM_; }
    QTableWidget* ItemList() const { return lstItems_; }
    QTableWidget* MemberList() const { return lstMembers_; }
    TInputEditBDE* DeptEdit() const { return edZXKSMC_; }
    TInputEditBDE* DoctorEdit() const { return edZXYS00_; }
    QLabel* TotalLabel() const { return lbTotal_; }
    QPushButton* OkButton() const { return btnOK_; }
    QString InsuranceCategory() const { return insuranceCategory_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ListItems(const QString& sql, const DbBinds& binds);
    void MoveToItem(int row);
    // OK's checks; closes with OK when `closeAnyway` or while OK is enabled.
    void TryAccept(bool requireMembers);
    QString SearchColumn() const;

    QString insuranceCategory_ = QStringLiteral("0");
    QVector<FeeItemValues> items_;
    QVector<FeeItemValues> members_;
    QString doctorNo_;
    QLineEdit* edSRM_;
    QRadioButton* ckBM_;
    QRadioButton* ckPYM_;
    QRadioButton* ckWBM_;
    TInputEditBDE* edZXKSMC_;
    QLineEdit* edZHKSID_;
    TInputEditBDE* edZXYS00_;
    QTableWidget* lstItems_;
    QTableWidget* lstMembers_;
    QPlainTextEdit* memo_;
    QLabel* lbTotal_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};
