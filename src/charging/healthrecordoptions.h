#pragma once
// "居民健康档案选项": once a charge is settled the cashier chooses what of it goes to the patient's
// resident health record (the patient's information, this settlement, each settlement line). The
// choice reaches the database through SP_JK_MZZYSC, one call per line and a closing call, in one
// unit; the upload itself is the database's.
#include "foundation/ui/basewindows.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTableWidget;

// The choice without the widgets.
struct HealthRecordChoice {
    struct Line {
        QString settlementNo, itemNo, name, amount;
        // shown only on demand: reduction, its approver and reason, self-pay ratio, full self-pay
        QString reduction, reductionBy, reductionWhy, ratio, fullSelfPay;
        QString upload = QStringLiteral("1");  // JKJKBZ: "1" goes, "0" not
    };
    // The diagnosis columns in grid order: the first five are shown.
    static const QStringList& DiagnosisColumns();
    double patientId = 0;
    QString settlementNo;  // general number format
    double visitId = 0;    // MZID00 of the settlement
    QList<QStringList> diagnoses;  // DiagnosisColumns() of each row
    QList<Line> lines;

    // The visit, its diagnoses and the settlement's lines; nothing when the settlement is blank.
    // Database errors propagate.
    void Load();
    void SetAllLines(bool upload);
    // The calls of one confirmation on the open unit, without its commit; database errors propagate.
    void Send(bool settlementGoes, bool patientGoes) const;
};

class TFrmMZSF_JMJKDAOP : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_JMJKDAOP(QWidget* parent = nullptr);

    double PatientId = 0;
    QString SettlementNo;
    double VisitId = 0;  // the settlement's visit, read on show
    QString RegistrationNo;  // handed over by the fee desk; the lines are the settlement's

    QCheckBox* chkBRXX = nullptr;  // "病人所有信息"
    QCheckBox* chkJZXX = nullptr;  // "本次结账信息"
    QTableWidget* gridZD = nullptr;
    QTableWidget* gridJZMX = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;

    HealthRecordChoice& Choice() { return choice_; }
    // Reads the lists on show; failures leave them as they are.
    void LoadSettlement();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fillGrids();
    void readTicks();
    HealthRecordChoice choice_;
    bool loaded_ = false;
    bool canClose_ = false;
};
