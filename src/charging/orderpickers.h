#pragma once
// The pickers of a patient's unbilled medical-technology orders and prescriptions, and the order
// line editor. The fee-entry window hands over what its grid holds already and imports what the
// cashier chose; the line edit and the quantity change are each a short unit of their own.
#include <QDialog>
#include <QString>
#include <QStringList>

class PrescriptionLock;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace OrderPickers {
// "0 , 12 , 13" as the caller builds it: the numbers in it.
QStringList ParseList(const QString& list);
// The quantity typed into the prescription picker: blank counts as 0; false for text that is no
// number and for a negative quantity.
bool QuantityAccepted(QString& text);
}  // namespace OrderPickers

class TfrmZYSF_YJDJXX_ADD000 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_YJDJXX_ADD000(QWidget* parent = nullptr);

    qint64 PatientId = 0;
    QString ExcludedOrders = QStringLiteral("0");
    QString PatientCategory;
    QString InsuranceKind, CentreKind, FeeClass;  // edYJJZ00_YBLB00, _YBZXLB, _FBBH00
    QLineEdit* edGHH000;
    QStringList ChosenOrders, ChosenOrderPrescriptions;  // position j holds the j-th choice
    QString CurrentOrder, CurrentOrderPrescription;

    void LoadOrders(qint64 patientId);
    void Refresh();
    void OkClick();
    void SelectAllClick();
    void EditLine(const QString& mode);  // "添加", "修改", "删除"
    QTableWidget* Orders() const { return orders_; }
    QTableWidget* Lines() const { return lines_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listLines();
    void updateButtons();
    QString cell(QTableWidget* t, int row, const QString& field) const;
    QLineEdit* edNumber_;
    QTableWidget* orders_;
    QTableWidget* lines_;
    QLabel* footer_;
    QPushButton *btnOK_, *btnAll_, *btnAdd_, *btnDelete_, *btnEdit_;
    QStringList orderFields_, lineFields_;
};

class TfrmZYSF_YFCFXX_ADD000 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_YFCFXX_ADD000(QWidget* parent = nullptr);

    qint64 PatientId = 0;
    QString ExcludedPrescriptions;
    QLineEdit* edGHH000;  // "挂号号(2)"
    QLineEdit* edCFLSH0;  // "处方号(1)"
    // The window that opened the picker: its own locks do not stop a quantity change.
    const PrescriptionLock* Holder = nullptr;
    QStringList ChosenPrescriptions;
    QString CurrentPrescription;

    void LoadPrescriptions(qint64 patientId);
    void Refresh();
    void OkClick();
    void SelectAllClick();
    void EditQuantityClick();
    void SaveQuantityClick();
    QTableWidget* Prescriptions() const { return list_; }
    QTableWidget* Lines() const { return lines_; }
    QLineEdit* QuantityEdit() const { return edQty_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listLines();
    QString cell(QTableWidget* t, int row, const QString& field) const;
    QTableWidget* list_;
    QTableWidget* lines_;
    QLabel* footer_;
    QLineEdit* edDrug_;
    QLineEdit* edQty_;
    QPushButton *btnOK_, *btnAll_, *btnEdit_, *btnSave_, *btnRefresh_;
    QStringList listFields_, lineFields_;
};

class TfrmZYSF_YJJJ00_EDIT00 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_YJJJ00_EDIT00(QWidget* parent = nullptr);

    QString Mode, OperationFlag;
    qint64 LineId = 0;
    QString PatientCategory;

    void SetYBBRLB(const QString& category) { PatientCategory = category; }
    void SetMode(const QString& mode);
    QLineEdit* Field(const QString& name) const;
    void OkClick();
    void UnlockPrice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateOk();
    void openItemPicker(const QString& typed);
    QPushButton* btnOK_;
};
