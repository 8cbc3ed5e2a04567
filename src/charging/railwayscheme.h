#pragma once
// The railway scheme's exchange at the fee desk (gtyb.ini positions 4 to 7 of the railway bridge):
// the settlement (4, trial or final) with its amounts (5) and the account balance (6), the
// total check in fen, the settlement's record, the withdrawal of an ordinary settlement (7) and
// the reversal of a chronic or particular-outpatient one (the bridge's reversal by the record).
//
// Every final settlement and every withdrawal is journalled on the short connection before it
// goes out (one open row per visit) and completed with its answer, so a kill at any point leaves a
// trace. A final settlement the desk does not keep (a total apart from the window's, a zero total,
// an answer that cannot be read) is reversed at once; one that cannot be reversed stays listed.
#include "charging/feegrid.h"
#include "charging/residentscheme.h"
#include "foundation/text/money.h"
#include "insurance/schemebridges.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace railwayscheme {

constexpr int kSettle = 4, kAmounts = 5, kBalance = 6, kWithdraw = 7;
inline const QString kSchemeFeeClass = QStringLiteral("广铁医保");
// The scheme's categories in the order the record's columns keep them ("003" the personal
// account, "999" the cash the patient pays).
inline const QStringList kCategories{QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("201"),
                                     QStringLiteral("202"), QStringLiteral("301"), QStringLiteral("302"),
                                     QStringLiteral("304"), QStringLiteral("701"), QStringLiteral("999")};

// "11", "13", "16" for the three sub-schemes; empty for any other name.
QString SubSchemeCode(const QString& name);
// The function number position 4 is started with: 130504 for 门慢, 160104 for 门特, else the ini's (0).
int SettleFunctionNo(const QString& subSchemeCode);
// The scheme's item category of a drug category ("4" → "0", "0" → "1", "1" → "2", "2" → "3");
// empty for any other, a blank one too.
QString ItemCategory(const QString& drugCategory);
// The scheme's total agrees with the window's (less than 5 fen apart) and an amount the scheme
// returned is a plain decimal ("12,5", "1e3" or a blank are none): the residents' rules.
using residentscheme::SchemeAmount;
using residentscheme::TotalsAgree;
// An amount the scheme returned as the desk reads it: a blank is 0, other text as SchemeAmount.
std::optional<Money> AmountOrZero(const QString& text);

}  // namespace railwayscheme

// What the window hands the exchange.
struct TRailwayInput {
    qint64 patientId = 0, visitId = 0;
    QString subSchemeCode;   // "11", "13", "16"
    QString name, cardNo, idNumber, insuranceNo;  // edBRXM00, edcardno, edGRSFZH, edGRBXH0
    QString balanceText;     // edGRZHYE
    QString diagnosisCode;   // DiagnosisCode
    QString diseaseCode;     // the chronic visit's particular disease (edTSBZBM)
    QString centreClass;     // InsuranceCentreCategory: the split components' mapping
    QString doctorBadgeNo, doctorName;
    qint64 doctorNo = 0;     // edJZYS00
    Money windowTotal;       // edHJJE00
    QString windowTotalText;
};

// A settlement as far as the scheme answered it.
struct TRailwaySettlement {
    qint64 docNo = 0;        // ChargeDocumentNo (PYWLSH)
    qint64 journalId = 0;
    QString flag;            // "1" final, "0" trial
    QString serial;          // SchemeSerialNo (PWYXLH)
    Money total;             // SchemeTotal
    std::array<Money, 9> categories{};  // SchemeCategoryAmounts in railwayscheme::kCategories order
    Money balance;           // BalanceAfterSettlement
    bool recorded = false;   // SF_GTYBDJ holds it in state "0"
    bool mismatch = false;   // the scheme's total was apart from the window's: withdrawn at once
    bool held = false;       // answered, not kept, and the scheme could not be made to give it back
    Money account() const { return categories[1]; }
    Money cash() const { return categories[8]; }
    Money fund() const { return total - account() - cash(); }
};

// An open journal row: the scheme may hold a settlement no desk kept.
struct TRailwayOpenRow {
    qint64 journalId = 0, patientId = 0, visitId = 0;
    QString serial, subScheme, state, docSerial, note, started;
    Money total;
};

// What a withdrawal came to.
enum class TRailwayWithdrawal {
    Done,        // nothing left at the scheme, and the record says so
    Unrecorded,  // the scheme gave it back; the record could not be written (shown; still listed)
    Kept,        // not sent or refused: the scheme still holds it
};

class RailwaySchemeExchange {
public:
    enum class Outcome {
        NotSent,    // refused before anything went out (the journal, another desk's open settlement)
        Failed,     // the bridge failed (its wrapper said why): nothing kept
        Matched,    // the scheme's total agrees; a final settlement is recorded in state "0"
        Unkept,     // answered but not kept (mismatch, zero, unreadable): reversed, or listed
    };

    // The item rows of the grid (split drugs as their components, 16 values each), sized
    // (grid rows - 1) + the extra rows of the split drugs; false with the message naming the line.
    static bool BuildItemRows(const FeeGridRows& rows, qint64 docNo, const QString& today, const QString& centreClass,
                              QList<TBridgeItemRow>& out, QString& error);
    // The extra rows the split drugs of the grid add.
    static int CountSplitExtraRows(const FeeGridRows& rows);

    // Position 4 with `flag` and the rows (BridgeItemRows are set to them right before), then 5
    // and 6, the total check and, for a final settlement, the record. `s` keeps docNo and rows.
    Outcome Settle(const QString& flag, const QList<TBridgeItemRow>& rows, const TRailwayInput& in, TRailwaySettlement& s);
    // Takes a recorded final settlement back at the scheme (7 for an ordinary one, the bridge's
    // reversal for 门慢/门特) and its record away. A settlement not recorded: Done unless the
    // scheme still holds one the desk did not keep.
    TRailwayWithdrawal Withdraw(TRailwaySettlement& s, const TRailwayInput& in);
    // An open journal row taken back the same way; true when done.
    bool WithdrawOpen(const TRailwayOpenRow& row);
    // The desk lets go of its journal row (charged, or left for the next opening to take up).
    static void Leave(qint64 journalId);

    // The open journal rows no live desk holds (all desks'), oldest first.
    static QList<TRailwayOpenRow> OpenRows();

    // Item rows of the last submission, sent again by the final settlement.
    QList<TBridgeItemRow> SubmittedRows;

private:
    TRailwayWithdrawal reverse(TRailwaySettlement& s, const QString& subScheme, const QString& cardNo, qint64 patientId);
    // False with the refusal or the error when the row could not be written.
    bool journal(qint64 id, const QString& state, const QString& serial, std::optional<Money> total, const QString& result,
                 const QString& note, QString* failure = nullptr);
    bool record(const TRailwaySettlement& s, const TRailwayInput& in, const QString& state, QString& refusal);
};
