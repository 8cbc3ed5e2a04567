/*
 * Carries the fee-entry window's state into the insurance pre-settlement and brings the outcome
 * back. PresettlementInputOf takes a snapshot of visit, rows, documents and amounts;
 * RunFeeEntryPresettlement passes it to RunPresettlement, copies filled-in texts to the grid and
 * stores the figures in the window. PresettlementStillFits later takes a fresh snapshot and
 * compares its request lines with those sent, so both uses must read the window in the same way.
 */
#include "charging/feepresettlement.h"

#include "charging/feeentrywindow.h"
#include "foundation/session.h"

#include <QLineEdit>

namespace {
// A field name the window does not know gives an empty text instead of a null access.
QString editText(TfrmMZSF_FYXX00_REG000& w, const char* name) {
    QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}
Money editMoney(TfrmMZSF_FYXX00_REG000& w, const char* name) { return Money::parse(editText(w, name)); }
}  // namespace

TPresettlementInput PresettlementInputOf(TfrmMZSF_FYXX00_REG000& w) {
    TPresettlementInput in;
    TChargeRequestVisit& v = in.visit;
    v.patientId = static_cast<double>(w.PatientId);
    v.visitId = w.VisitId;
    v.accountCategory = w.AccountCategory;
    v.registrationNo = editText(w, "edMZH000");
    v.regDept = editText(w, "edGHKS00");
    v.regKind = editText(w, "edGHLB00");
    v.insuranceRegSerial = w.InsuranceRegNo;
    v.cardNo = w.InsuranceCardNo;
    v.personNo = w.InsuranceId;
    v.insuranceClass = w.InsuranceKind;
    v.centreCategory = w.InsuranceCentreKind;
    v.insuranceName = w.InsuranceClassName;
    v.ruralCoopFlag = w.IsNewRuralScheme;
    v.specialDisease = w.SpecialDiseaseCode;
    const FeeEntryModel& m = w.Model();
    const FeeGridRows& g = m.rows;
    for (int r = 1; r < g.RowCount(); ++r) {
        // Rows without an item name are left out, which also drops the empty input row at the end.
        if (!g.InUse(r)) continue;
        TChargeRequestRow row;
        row.itemId = g.Hidden(FeeHid::ItemId, r);
        row.name = g.Cell(FeeCol::Name, r);
        row.spec = g.Cell(FeeCol::Spec, r);
        row.unit = g.Cell(FeeCol::Unit, r);
        row.price = Money::parse(g.Cell(FeeCol::Price, r));
        row.quantity = Quantity::parse(g.Cell(FeeCol::Qty, r));
        row.amount = Money::parse(g.Cell(FeeCol::Amount, r));
        row.doctor = g.Cell(FeeCol::Doctor, r);
        row.orderingDoctor = g.OrderingDoctor(r);
        row.insuranceCode = g.Hidden(FeeHid::InsItemCode, r);
        row.invoiceItemName = g.Hidden(FeeHid::InvoiceItemName, r);
        row.insuredFlag = g.Hidden(FeeHid::InsItemFlag, r);
        row.sourceKind = g.Hidden(FeeHid::DocKind, r);
        row.invoiceItemCode = g.Hidden(FeeHid::InvoiceItemCode, r);
        row.insuranceName = g.Hidden(FeeHid::InsItemName, r);
        row.reduction = Money::parse(g.Hidden(FeeHid::OtherAmount, r));
        row.ceiling = Money::parse(g.Hidden(FeeHid::InsAttribute, r));
        row.sourceItemCode = g.Hidden(FeeHid::ItemCode, r);
        // Skipped rows make the position in in.rows differ from the grid row: with row 2 blank,
        // grid row 3 becomes in.rows[1]. ShowChargeRequestFills needs the grid row to find its way
        // back.
        row.gridRow = r;
        in.rows << row;
    }
    // Slot 0 is not read. Slots 1 to 300 go to prescriptions and 301 to 600 to orders, so slot 301
    // is the first order.
    for (int i = 1; i < m.DocumentSlots.size() && i <= 600; ++i)
        (i <= 300 ? in.prescriptions : in.orders) << m.DocumentSlots[i];
    in.feeClassName = editText(w, "edFBMC00");
    in.total = editMoney(w, "edHJJE00");
    in.balance = editMoney(w, "edZHYE00");
    in.reduction = editMoney(w, "edGFJE00");
    in.arrears = editMoney(w, "edYXQF00");
    in.wallet = editMoney(w, "edDZQB");
    in.walletOn = in.wallet > Money();
    // The callback captures nothing, so it does not depend on the window still being there.
    in.show = [](const QString& title, const QString& text, const QString& number) {
        TfrmMZSF_FYXX00_REG000::ShowNumberedMessage(title, text, number);
    };
    return in;
}

void RunFeeEntryPresettlement(TfrmMZSF_FYXX00_REG000& w) {
    if (w.Model().FeeClass != 3) return;  // insured visits only
    TPresettlementInput in = PresettlementInputOf(w);
    if (in.rows.isEmpty()) return;
    TPresettlementResult out;
    const bool shown = RunPresettlement(in, out);
    // Runs whether or not a result was shown, because the request may have filled in row texts
    // either way.
    ShowChargeRequestFills(w, in.rows);
    if (shown) {
        w.PresettledSelfPay = out.selfPaid;
        w.PresettledInsured = out.insured;
        w.PresettledTotal = out.total;
        w.PresettledRequest = out.request;
        // the charge sends the disease the scheme priced
        w.SpecialDiseaseCode = in.visit.specialDisease;
    }
    // Taken back outside the if, so the registration serial in the visit reaches the window even
    // when RunPresettlement returns false.
    w.InsuranceRegNo = in.visit.insuranceRegSerial;
}

void ShowChargeRequestFills(TfrmMZSF_FYXX00_REG000& w, const QList<TChargeRequestRow>& rows) {
    FeeGridRows& g = w.Model().rows;
    bool changed = false;
    for (const TChargeRequestRow& r : rows) {
        // A row number outside the present grid, or the header, is skipped.
        if (r.gridRow < 1 || r.gridRow >= g.RowCount()) continue;
        const int i = r.gridRow;
        if (g.Hidden(FeeHid::InsItemName, i).trimmed().isEmpty() && !r.insuranceName.trimmed().isEmpty()) {
            g.SetHidden(FeeHid::InsItemName, i, r.insuranceName);
            changed = true;
        }
        // The grid's own text wins: a value is copied only into a blank cell and only when it is
        // not blank itself. The same holds for the insurance name above.
        for (const auto& [col, value] : {std::pair{int(FeeCol::Spec), r.spec}, std::pair{int(FeeCol::Unit), r.unit}}) {
            if (g.Cell(col, i).trimmed().isEmpty() && !value.trimmed().isEmpty()) {
                g.SetCell(col, i, value);
                changed = true;
            }
        }
    }
    if (changed) w.RefreshGrid();
}

bool PresettlementStillFits(TfrmMZSF_FYXX00_REG000& w) {
    // With no request written there is nothing to compare, so the answer is true.
    if (!w.PresettledRequest.written) return true;
    TPresettlementInput now = PresettlementInputOf(w);
    // The lines are rebuilt from the current grid, so a change that alters a request line makes
    // this false, while one that does not show up in the lines passes.
    return BuildChargeRequestLines(now.rows, now.visit) == w.PresettledRequest.sent;
}
