#pragma once
// "门诊病人预约挂号": the patient the finder hands over, booked for a clinic day, department and
// category, optionally on a doctor's number table and a time slot; the notice follows the save.
#include "foundation/ui/basewindows.h"
#include "registration/appointmentbooking.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class TfrmMZSF_YYGH00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YYGH00(QMdiArea* area = nullptr);

    // The finder's hand-over: the columns named as the finder gives them ("BRID00" ... "BRLX00").
    void SetPatient(const QMap<QString, QString>& values);
    void LoadAppointmentFee();
    // "预约(&Q)": the list checks, then the save; true when booked (the window then closes).
    bool SaveAppointment();
    void PrintAppointmentSlip();
    TAppointmentEntry Entry() const;
    QString LastRegistrationNo() const { return lastRegistrationNo_; }
    qint64 NumberTableId() const { return tableId_; }

    qint64 PatientId = 0;
    QLineEdit *edBRBLH0, *edBRXM00, *edBRXB00, *edBRZJBH, *edBRZJLX, *edFBMC00, *edBRMZ00, *edBRZY00, *edTYDWMC,
        *edBRJTDZ, *edBRLX00, *edBRDH00;
    QDateEdit* edBRCSRQ;
    QComboBox *edGHLBMC_2, *edLNYD00_2, *edYXJB00_2;
    QLineEdit *edGHKSMC_2, *edGHKSBH_2, *edYSXM00_2, *edYSXKH0_2, *edGHF000_2, *edGHFJF0_2;
    QDateEdit* edGHRQ00;
    QCheckBox* CheckBox1;
    QTimeEdit *edFromTime, *edTotime;
    QPushButton *btnOK, *btnExit;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateOk();
    void categoryChanged();
    void elderlyChanged();
    void departmentChanged();
    void pickDepartment(const QString& key);
    void pickDoctor(const QString& key);
    void recomputeFee();
    Money fee_;
    qint64 tableId_ = 0;
    bool loading_ = false;
    bool shown_ = false;
    QString lastRegistrationNo_;
};
