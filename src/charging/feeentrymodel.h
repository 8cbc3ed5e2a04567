#pragma once
// The rules of the fee-entry window without its widgets: the item rows, the document slots, the
// pricing of rows, the totals with the credit ceiling, and the grid's editing keys. The window
// copies its header edits in and the totals out; a test drives it directly.
#include "charging/feegrid.h"
#include "foundation/text/money.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// The parameters pricing reads, taken once when the window shows.
struct FeePricingSettings {
    int roundMode = 0;                    // YF_CFMXJE_CZFS
    bool letterCodedSite = false;         // the hospital id sorts at or after "A"
    bool creditCeilingOn = false;         // SF_SFSYJZSX
    bool breakdownVisible = false;        // Panel10 shown
    QString defaultRegDeptOnItem = "Y";   // SF_ZXKSSFMRGHKS
    QString ratioEditable = "N";          // SF_GFBRXJJSSFKXGZFBL: the row ends at column 13
    QString doctorDeptFill = "N";         // SF_TSBRFYDJ
    bool stayAfterItemChoice = false;     // SiteStayAfterItemChoice
    bool quantityAfterItemChoice = false; // SiteQuantityAfterItemChoice
    bool materialCharging = false;        // SF_LSCLSFXZ
    bool schemeAllCash = false;           // a district scheme's window: every row all cash, all full self-pay
    bool redWhenRatioNotOne = false;      // red rows: a ratio other than 1 (else the insurance item flag "Y")
    bool schemeRows = false;              // a scheme's window: a typed item is drug category "4", one dose
    bool hospitalCodes = false;           // the railway window: a typed item goes under its own WBSM00
};

// The header edits pricing and the keys read.
struct FeeHeader {
    QString feeClassNo;     // edFBBH00
    QString feeClassName;   // edFBMC00
    QString regDeptNo;      // edGHKS01
    QString regDeptName;    // edGHKS00
    QString doctorNo;       // edJZYS00
    QString doctorName;     // edJZYSxm
    QString ceilingText;    // edJZSX
    QString publicMedicalSeq;  // PublicMedicalListSeq
};

// The footer totals as PriceRow writes them.
struct FeeTotals {
    QString amount;   // edHJJE00
    QString cash;     // edZFJE00
    QString account;  // edJZJE00
    QString other;    // edGFJE00
    QString selfPay;  // EdYBZF00
    QString prescriptionsLabel;  // Label20
    QString breakdown;           // Edit1
};

// One charge item as a picker hands it over (columns of VW_SF_YYSFXM by name).
using FeeItemValues = QMap<QString, QString>;

class FeeEntryModel {
public:
    using enum FeeCol::Col;
    using enum FeeHid::Hid;

    FeeEntryModel();

    FeeGridRows rows;
    QVector<QString> DocumentSlots;  // 0 .. 1500
    FeePricingSettings settings;
    FeeHeader header;
    FeeTotals totals;
    int CurrentRow = 1;
    int CurrentCol = 1;
    int FeeClass = 0;
    QString InsuranceId;
    Quantity DrugDefaultRatio;  // MRZFBL

    // Where messages go (caption, text); the window shows them as boxes.
    std::function<void(const QString& caption, const QString& text)> message;

    void SplitRowAmount();
    // False when a price or quantity was refused (the message was shown and the cell reset).
    bool PriceRow();
    void ComputeTotals();
    // The footer as the rows stand, without repricing them (a scheme window's cell selection).
    void SumTotals();
    bool OkEnabled(const QString& invoiceNo) const;  // edHJJE00Change
    // The row is drawn in red (the lines the insurance pays, as the window's rule names them).
    bool RowRed(int row) const;

    // Cell editability of SGridSFXM00SelectCell.
    bool CellEditable(int col, int row) const;

    // The grid keys.
    void DeleteGridRow(int row);
    void DeleteKey();  // Del on CurrentRow
    // Enter; false when the grid is full (the message was shown).
    bool EnterKey();
    // Enter in column 13 (the end of the row when the ratio is editable).
    void EnterInRatioColumn();
    // Filters a character typed in the quantity and ratio columns: true to keep it.
    bool AcceptsCharacter(int col, QChar c) const;

    // A row filled from the charge-item picker's chosen row.
    void ApplyPickedItem(const FeeItemValues& item);
    // The member rows of a combined item appended from the current row; false (and nothing added)
    // when they would pass the row limit.
    bool ExpandCombinedItem(const QVector<FeeItemValues>& members, const QString& deptName,
                            const QString& deptNo, const QString& doctorName, const QString& doctorNo);

    // The department or doctor picked for the current row.
    void ApplyDepartment(const QString& deptNo, const QString& deptName);
    void ApplyDoctor(const QString& doctorNo, const QString& doctorName, const QString& doctorDeptNo,
                     const QString& doctorDeptName);

    // Texts are money only when they are plain decimals ("12", "-0.5", "3.25").
    static bool IsPlainDecimal(const QString& text);
    // The general number format: up to 15 significant digits, no trailing zeros.
    static QString GeneralText(Money m);

private:
    RoundMode mode() const;
    Money rounded(Money m, int digits) const;
    // The other amount of a row in money: per unit on rows priced from the item master.
    Money rowOtherAmount(int row, Quantity q) const;
    Money product(Money price, Quantity q, int digits) const;
    void splitWith(int row, Money selfPay);
    // Amount from price and quantity, cash from the rest; the cells written by `text`.
    struct RowFigures {
        Money amount, cash, account, other;
    };
    RowFigures repriceRow(int row, Money price, Quantity q, QString (*text)(Money));
    void fillDefaultDeptAndDoctor(int row);
    void typedItemCodes(int row, const FeeItemValues& item);
};
