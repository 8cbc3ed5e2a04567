#pragma once
// Services around the visit card: a returned or voided hospital card gets a new number and goes
// back to stock, the card deposit shown on invoices and cleared at registration, and the per-site
// field rules of the card-issue windows (mzjksetfocus.INI).
#include <QString>
#include <functional>

class QWidget;

// The card side of a recycling, as the card library does it.
struct CardRewriteDevice {
    // Rewrites the card with its new number (the library's ICK_HSXK): 0 = done, -1 = no library.
    std::function<int(const QString& mode, int port, const QString& model, const QString& kind,
                      const QString& newCardNo, const QString& innerNo)>
        rewrite;
    // The library's message for an error code.
    std::function<QString(int code, const QString& model, const QString& kind)> errorText;
    // The reader in use and the library mode (after a card read YB96 is 1).
    int port = 0;
    QString model;
    int yb96 = 0;
};

// The card library on the reader in use (CardReaderState), in the library mode of Login.INI's YB96.
CardRewriteDevice CardLibraryRewriter();

// True when the card got a new number, was rewritten and is in stock again. Only when XT_XTCS00
// holds IC_ICKZDHSXK = 'Y'. The stock row is committed before the card is rewritten and taken back
// when the rewrite fails; one left behind (a desk that died in between) is the number the card's
// next recycling writes.
bool RecycleCard(const QString& cardNo, const CardRewriteDevice& device);

// Clears the card's deposit (amount and fee code 0); the caller commits.
void ClearCardDeposit(const QString& cardNo);

// The card deposit's label on receipts: the name of the fee item IC_SFDM names and ":", else
// "诊疗卡押金:".
QString CardDepositLabel();
// The deposit item's name, ":" and its price when the patient has the deposit among his unsettled
// fees, else empty.
void GetCardDepositText(QString& text, double patientId);
// The deposit item's price as "0.00" when the patient has the deposit among his unsettled fees,
// else "0".
void GetCardDepositAmount(QString& text, double patientId);

// Variant "0" ordinary card issue, "1" citizen-card issue. The captions of the required fields the
// form leaves empty, each as " " + caption, joined by ","; the first of them gets the focus. The
// list is left as it was when every required field is filled.
void FindMissingRequiredFields(QWidget* form, const QString& variant, QString& missing);
// Enables or disables the form's fields by their rule.
void ApplyFieldEnabling(QWidget* form, const QString& variant);
