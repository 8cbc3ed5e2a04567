#pragma once
// The file exchange with the outside insurance interface programs of this workstation: the system
// writes request.txt into the exchange folder, the program answers with reply.txt (both GBK, CR LF).
// The reply values land in InsuranceExchangeState; the waiting window TfrmMZSF_Splash polls for the
// reply. Card reads through the interface programs use the same folder with short requests of their
// own and a blocking wait.
//
// The reader-held flag ("1" while an interface program may hold the card reader, "0" when it is
// free) is LoginIniSettings.ReaderInInterface, kept in memory. The exchange folder in use is
// CurrentExchangeDir (foundation/loginini.h); both come from this workstation's Login.INI.
#include "insurance/exchangestate.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;


// The exchange's process values.
extern QString InsuranceProgramFlag;  // "Y" when the insurance program ran at the last detection
extern QString RailwayProgramFlag;    // "Y" when the railway program ran at the last detection
extern bool RailwayPatientFlag;       // on while the railway exchange folder serves the patient
extern QString InsuranceVisitKind;    // "普通" ordinary or "生育" maternity

// One operation of the exchange protocol.
struct TInsuranceOperation {
    QString name;            // the text callers pass ("门诊挂号_刷卡")
    QString requestSection;  // without brackets; empty when written by a request builder
    bool prefixed = false;   // the interface category ([OTHER] YBJKLB) goes after the "["
    QStringList keys;        // written after "request=TRUE", in this order
    QString replySection;    // "[mzghsk]"; empty when no reply ever matches
    QString timer;           // the waiting window's timer of the operation
};
const QList<TInsuranceOperation>& InsuranceExchangeOperations();
const TInsuranceOperation* FindInsuranceOperation(const QString& name);

// Writes request.txt of a general operation. `text` is the visit's rural co-operative flag: "1" a
// rural co-operative patient, "-1" no rural co-operative question, anything else no information.
// False only when an exchange folder cannot be made (after the message).
bool WriteInsuranceRequest(const QString& operation, const QString& text);
// True when a complete reply lies in the insurance folder or else the rural co-operative folder.
bool IsInsuranceReplyReady(const QString& operation);
// Clears the state and reads the reply into it; the outcome is in "success" and "error".
void ReadInsuranceReply(const QString& operation);
// Deletes request.txt and reply.txt of both folders (main window show and program exit).
void DeleteInsuranceExchangeFiles();

// Looks for the interface programs by their process names ([YBJK] EXE, [TLJK] EXE); sets both
// program flags. True when either runs. Linux has no top-level window classes, so `windowClass`
// (blank: "FNWND360") finds nothing here; the process names decide.
bool DetectInsurancePrograms(const QString& windowClass);
// Card reads through the interface programs: mode "0" hands the reader back, "1" reads a CPU card,
// "2" and "3" swipe the insurance card. True when done; failures are shown.
bool ReadCardViaInsuranceProgram(const QString& mode, QString& first, QString& second);
// Sleeps until reply.txt is there and Request.txt gone (600 ms, then up to 100 checks 200 ms apart).
bool WaitForInterfaceReply();
struct TInterfaceReplyWait {
    int firstMs = 600;
    int stepMs = 200;
    int checks = 100;
    int retryScale = 1;  // the pauses before a reply is read again are multiplied by this
};
extern TInterfaceReplyWait InterfaceReplyWait;
// True when the card reader is free for this program (taken back from the interface program).
bool ReclaimCardReader();
// The insurance card swipe before insured charges: true when the reply was accepted. On any
// failure the reply values are cleared, so no caller reads an earlier patient's balance.
bool SwipeInsuranceCard();
// How SwipeInsuranceCard asks for the insurance card (the card services set it); kind 2.
extern std::function<void(int kind)> InsuranceInsertCardPrompt;

// The modal waiting window of an exchange: the caller starts one named timer and shows it. Every
// timer polls for the reply every 100 ms, reads it once, judges it by its operation's rule, shows a
// failure and ends with Accepted (OK) or Rejected (Cancel). The operator can cancel the wait, and it
// ends by itself after InsuranceWaitTimeoutSeconds without a reply; the exception record of an
// insured charge (request_ycjl.ini) is left in place then, so the next charge asks about it.
class TfrmMZSF_Splash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_Splash(QWidget* parent = nullptr);
    ~TfrmMZSF_Splash() override;

    // The timer of that name; nullptr for an unknown name.
    QTimer* ExchangeTimer(const QString& name) const;
    // Starts the named timer (and the time-out); false for an unknown name.
    bool StartExchangeTimer(const QString& name);
    // The cancel routine of SpeedButton1: nothing while a reply file lies in the folder.
    void CancelExchange();

public slots:
    // Escape asks for the cancel routine as well.
    void reject() override;

protected:
    void done(int r) override;

private:
    void tick(const QString& timerName);
    void timedOut();
    void stopTimers();

    QList<QTimer*> timers_;
    QTimer* timeout_;
    QToolButton* SpeedButton1_;
    QLabel* Label1_;
    QLabel* Label2_;
};
extern TfrmMZSF_Splash* frmMZSF_Splash;
// Seconds the waiting window waits for a reply before it gives up as cancelled.
extern int InsuranceWaitTimeoutSeconds;

// Creates the waiting window, starts the named timer, shows it modally and returns the modal result
// (QDialog::Accepted or QDialog::Rejected; Rejected for an unknown timer).
int RunInsuranceExchangeWait(const QString& timerName);

// "sy" when the newest registration of that number is a work-injury or maternity visit: the
// prefix of the charge, pre-settlement and detail sections.
QString InsuranceSectionPrefix(const QString& registrationNo);
// The same of the patient's newest registration of that number, or, when the number is blank or
// "0", of the one holding that insurance registration serial (the settlement and the re-charge).
QString InsuranceSectionPrefix(const QString& registrationNo, double patientId, const QString& serial);
