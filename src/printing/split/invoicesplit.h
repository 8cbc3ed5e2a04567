#pragma once
// The invoice split: one loaded invoice (page 0) and up to ten new invoices (pages 1 to 10) in the
// layout of the provincial receipt, the amounts spread over them, the check that they add up to
// the invoice, and their registration in one server call. The window is a thin view of it.
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Set by the callers before the split window opens, read by it (and by the callers after it).
extern QString SplitWindowMode;     // "1" splitting offered, "3" view only
extern QString CheckupInvoiceFlag;  // "Y" while a check-up unit's invoice is put out
// CurrentInvoiceId (printing/invoicedispatch.h) is the invoice in hand; a registration replaces it.

constexpr int kSplitPageCount = 11;  // page 0 and new invoices 1 to 10
constexpr int kSplitCells = 18;

struct TSplitPage {
    // The 18 cell amounts: nullopt is a blank cell (it counts as 0).
    std::array<std::optional<Money>, kSplitCells> amounts{};
    QString number, date, serial, refundNote, nameLine, ratioText, capitals, total, selfPay, booked, bankCard,
        publicNo, cashier, memo, caption13, caption14, caption15;
    bool visible = false;  // the page's tab

    Money amount(int cell) const { return amounts[cell - 1].value_or(Money()); }
    // The page total: cells 01 to 06 and 09 to 16 (07, 08, 17, 18 are parts of 06 and 05).
    Money Total() const;
};

struct TSplitRegistration {
    bool ok = false;
    QString message, detail;
    QList<qint64> ids;     // the new invoices, page by page
    QStringList serials;   // the serials they were given
};

class TInvoiceSplit {
public:
    std::array<TSplitPage, kSplitPageCount> pages;
    qint64 SettlementNo = 0;
    qint64 InvoiceId = 0;
    Quantity SelfPayRatio = Quantity::of(1);
    QString ReprintFlag;
    QString RatioLabel = QStringLiteral("自付比例:");
    bool splitOffered = false;
    bool printHidden = false;
    int count = 1;
    Money loadedTotal;  // the invoice total as loaded: the server refuses one changed since

    // Fills page 0 and page 1 from the provincial receipt fields of the settlement's invoice
    // CurrentInvoiceId.
    void LoadOriginalInvoice(qint64 settlementNo);
    // What the window offers: splitting with mode "1" and a fully self-paid invoice; "3" no print.
    void FormShow();
    // The count change. A count above 10 is refused with its message (returned) and changes nothing.
    QString SetCount(int n, const QString& operatorName);
    void ClearSplitPage(int k);
    void DistributeAmounts(int n);
    void FillPageHeaders(const QString& operatorName);
    // Totals, capitals and booked amounts of the new pages from their cells.
    void Recompute();
    bool StatusVisible() const { return SelfPayRatio == Quantity::of(1); }
    QString StatusText() const;
    Money SplitTotal() const;

    // The shares of `amount` over `n` pages: each the amount / n to the cent while the last page
    // keeps the amount's sign, else the cent floor with the cents left one each to the first pages.
    static QList<Money> Shares(Money amount, int n);
    // Whether a text may stand in a new page's amount cell: digits with at most one point.
    static bool AmountTextAllowed(const QString& text);
    // The money text of a cell as the window writes it: two decimals, blank stays blank.
    static QString CellText(const std::optional<Money>& m);

    // Empty when the split may be printed; else the message (blank totals become "0").
    QString ValidateSplit();
    // The pages to register: the visible new pages, or page 0 alone for a reprint without a split;
    // empty when nothing is registered (the invoice printed as it stands).
    QList<int> PagesToRegister() const;
    // Registers the pages in one server call; on success the caller's unit still has to commit.
    TSplitRegistration Register(const QList<int>& pageList, qint64 operatorId, const QString& operatorName) const;
    // Copies page p into the provincial receipt print fields, with the serial to print.
    void CopyPageToPrintFields(int p, const QString& serial) const;
};
