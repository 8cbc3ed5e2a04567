#pragma once
// The provincial invoice of a settlement on page 0 and up to five new invoices of it (pages 1 to
// 5): the amounts shared in cents, each field's pages adding up to the original and each page's
// fee groups to its total; the check before a print; the registration of every new invoice in one
// server call, committed before anything prints; the print and preview run page by page. The
// window TfrmMZSF_FP0000_CF0000_New is a thin view of it.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// Set by the reprint window while it hands over an invoice it has registered as a reprint and
// whose paper is not printed yet: printing it alone registers nothing more.
extern bool ProvincialReprintRegistered;

constexpr int kProvincialPages = 6;  // page 0 and new invoices 1 to 5
constexpr int kProvincialMaxCount = 5;

enum ProvincialAmount { PaMedicine, PaExamination, PaTreatment, PaOther, PaBooked, PaPersonal, PaTotal, PaDrugs, PaItems,
                        PaAmountCount };

struct TProvincialPage {
    QString number, date, serial, nameLine, payMethod, category, cashier, capitals, selfPaySum, ratioLabel, bankCard;
    std::array<std::optional<Money>, PaAmountCount> amounts{};  // nullopt: an empty field
    bool visible = false;
    Money amount(int field) const { return amounts[field].value_or(Money()); }
};

struct TProvincialRegistration {
    bool ok = false;
    QList<qint64> ids;
    QStringList serials;
    QString voidedSerial;  // the unprinted reprint's paper, to take out of the printer
};

class TProvincialSplit {
public:
    QString SettlementNo, InvoiceId, PatientId, SplitAllowed, ReprintFlag, InvoiceSerial;
    std::array<TProvincialPage, kProvincialPages> pages;
    int count = 0;
    int activePage = 0;
    bool countShown = false;  // the count controls (SplitAllowed "Y" and SF_SFCFFP "Y")
    bool printShown = true;
    bool registered = false;  // the reprint is registered already (ProvincialReprintRegistered)
    TProvincialRegistration registration;

    // Steps of showing the window: the fields loaded, page 0 filled, the mode's pages.
    void FormShow();
    // The count change through the buttons; a refusal's box is shown and false returned.
    bool Add();
    bool Dec();
    // Count k: pages 1 to k visible and shared, k active; false when a serial cannot be numbered.
    bool SetCount(int k);
    void ClearPage(int k);
    // The serial of page k: the original's plus k - 1, as many digits; empty for a blank or "0"
    // serial, nullopt for one that is no whole number.
    std::optional<QString> NumberedSerial(int k) const;
    void DistributeAmounts(int n);
    // Empty when the new pages may print; else the message shown.
    QString CheckNewInvoices() const;
    // Page k into ProvincialInvoiceReportFields.
    void LoadPageFields(int k) const;
    // "Y" when the total is split evenly: the total equals n times its share to the cent.
    QString EvenFlag(int n) const;
    // Registers the visible new pages in one unit and commits it; on a refusal rolls back and
    // shows it. The pages take the serials the server gave.
    bool RegisterNewInvoices(int n);
    // The print (preview false) or preview run as the buttons start it; true when the window
    // closes afterwards.
    bool PrintRun(bool preview);

    // The share of x over n pages, to the cent, halves away from zero.
    static Money Share(Money x, int n);
    // Page amounts of `parts` (fields of one partition of `total`, all of its sign) whose columns
    // add up to `pageTotals` and rows to each part: cent floors of the proportional share, the
    // cents left given in order. Empty when the parts do not partition the total.
    static QList<QList<Money>> Partition(const QList<Money>& parts, const QList<Money>& pageTotals);

private:
    bool PrintPage(int k, bool preview);
    bool ReprintOnly() const { return ReprintFlag == u"Y" && registered; }
    void FillPageFromOriginal(int k);
    bool registerOnPrint_ = true;
};

// Runs a print of something already registered and committed; a failure asks whether to print
// again, without registering anything more.
void PrintRegistered(const QString& what, const std::function<void()>& print);
