#pragma once
// "选择新的单据号": charging a patient without a visit card straight from the number of a
// prescription or of a medical-technology order.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QRadioButton;
class QPushButton;

// Every occurrence of `from` replaced by `to`, scanning from the left.
QString ReplaceAllText(const QString& text, const QString& from, const QString& to);

class TfrmZYSF_SelectDJH000 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_SelectDJH000(QWidget* parent = nullptr);
    void BtnConfirmClick();

    QRadioButton* rbPrescription;  // "按处方单号(&F)"
    QRadioButton* rbOrder;         // "按医技单号(&Y)"
    QLineEdit* edCFDJH0;
    QLineEdit* edYJDJH0;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
};
