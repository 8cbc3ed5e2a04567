/*
 * Copies prescriptions, medical-technology orders and registration-fee documents from the hospital
 * database into the fee grid, one row per line. Import picks the reader by document kind; the
 * reader does its checks first, then writes rows into the shared model through targetRow. Whatever
 * can refuse a document comes before the first row is written, so a refused document leaves the
 * grid as it was. Insurance and scheme codes come from outer-joined mapping rows, and the context
 * decides which of the candidate codes and amounts ends up in a cell. Cash-account prescriptions
 * must also hold their lock before rows are written.
 */
#include "charging/documentimport.h"

#include "charging/prescriptionlock.h"
#include "foundation/db/datamodule.h"
#include "foundation/parametercache.h"

#include <QMap>
#include <array>
#include <QVector>

namespace {

using Line = QMap<QString, QString>;

// Opens the query and returns its rows as text maps keyed by upper-case column name. The
// upper-casing lets the readers ask for "CFID00" although the SQL spells it in lower case. A
// misspelt key raises no error: value() just returns an empty string, so a renamed column must be
// changed in the SQL and in the reader together.
QVector<Line> readLines(DbQuery& q) {
    QVector<Line> lines;
    for (q.Open(); !q.Eof(); q.Next()) {
        Line l;
        for (int i = 0; i < q.FieldCount(); ++i) l.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        lines.append(l);
    }
    return lines;
}

// Only blank text is replaced; other text comes back as it was, surrounding spaces included.
QString orZero(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("0") : s; }

// Accepts a whole number that fits 64 bits, spaces around it allowed. Empty text, "12.5", "A7" and
// a number too long all fail. It guards the casts in the SQL, where such text would end in a
// database error instead of a refusal.
bool numberText(const QString& s) {
    bool ok = false;
    s.trimmed().toLongLong(&ok);
    return ok;
}

// The bound values every mapped query takes.
void bindMapping(DbQuery& q, const DocumentImportContext& ctx, bool ratioAgain) {
    q.Bind(QStringLiteral("ins"), ctx.insured() ? QStringLiteral("Y") : QStringLiteral("N"));
    q.Bind(QStringLiteral("zx"), ctx.centreKind.trimmed());
    q.Bind(QStringLiteral("rt"), ratioAgain ? QStringLiteral("Y") : QStringLiteral("N"));
    q.Bind(QStringLiteral("fb"), ctx.feeClassNo.trimmed());
    q.Bind(QStringLiteral("lb"), ctx.patientKind.trimmed());
    q.Bind(QStringLiteral("sch"), ctx.schemeFeeClassName);
}

// A scheme's mapping rows are those of its fee class (an empty name is bound as NULL).
const QString kSchemeMapping = QStringLiteral(
    " and (coalesce(:sch, '') = '' or d.FBBH00 in (select c.FBBH00 from BM_BRFBB0 c where c.FBMC00 = :sch))");

// The same answer must drive the query's :rt and ratioRule. With :rt bound as "N" the ratio join
// finds no row, and ratioRule would then take every line for one without a ratio and set it to 1.
bool ratioLookedUpAgain(const DocumentImportContext& ctx) {
    return ctx.feeClassNo.trimmed() != ctx.loadedFeeClassNo.trimmed() || ctx.centreKind != ctx.loadedCentreKind;
}

// Document lines keep their amounts unless the patient is charged as insured.
bool allCash(const DocumentImportContext& ctx) {
    return ctx.feeClassNo.trimmed() == QLatin1String("3") || ctx.scheme() || ctx.fullSelfPayLines ||
           (ctx.feeClassName.contains(QStringLiteral("医保")) && ctx.letterCodedSite);
}

// Put before an item's own invoice code when an insured patient's item has no insurance code: an
// item with invoice code "05" gets "99000000000005". Orders and registration-fee lines use it; a
// drug falls back on its own number instead.
const QString kUnmappedPrefix = QStringLiteral("990000000000");

// Columns 1 to 6 (name, strength and pack size, unit, price, quantity, amount) from the line's fields.
void setItemCells(FeeGridRows& rows, int r, const Line& l, const std::array<const char*, 6>& fields) {
    // Relies on the six grid columns being consecutive from FeeCol::Name, so the order of the
    // field names passed in is the order of the columns.
    for (int i = 0; i < 6; ++i) rows.SetCell(FeeCol::Name + i, r, l.value(QString::fromLatin1(fields[i])));
}

// The invoice item and the insurance flag: the mapping's for an insured patient where it has them,
// else the line's own.
void setInvoiceColumns(FeeGridRows& rows, int r, bool insured, const Line& l, const QString& ownName, const QString& ownCode) {
    // Name and code are chosen separately, so a mapping that has only a name gives its name
    // together with the line's own code. The insurance flag is "Y" only for an insured patient
    // whose mapping says exactly "Y"; a line without a mapping row gets "N".
    const QString mappedName = l.value(QStringLiteral("YBFPMC")), mappedCode = l.value(QStringLiteral("YBFPXM"));
    rows.SetHidden(FeeHid::InvoiceItemName, r, insured && !mappedName.isEmpty() ? mappedName : ownName);
    rows.SetHidden(FeeHid::InvoiceItemCode, r, insured && !mappedCode.isEmpty() ? mappedCode : ownCode);
    rows.SetHidden(FeeHid::InsItemFlag, r, insured && l.value(QStringLiteral("SFYBXM")) == u'Y' ? QStringLiteral("Y") : QStringLiteral("N"));
    rows.SetHidden(FeeHid::InsAttribute, r, insured ? l.value(QStringLiteral("SFSX00")) : QString());
}

}  // namespace

// Looks in the model's slots 1 to 300 first, then in the grid rows. The row test needs the
// document kind as well as the number, because an order can bear the same number as a
// prescription.
bool DocumentImporter::IsPrescriptionListed(const FeeEntryModel& model, const QString& docNo) {
    const QString n = docNo.trimmed();
    for (int i = 1; i <= 300; ++i)
        if (model.DocumentSlots[i] == n) return true;
    for (int r = 1; r <= model.rows.LastRow(); ++r)
        if (model.rows.Cell(FeeCol::DocNo, r).trimmed() == n && model.rows.Hidden(FeeHid::DocKind, r).trimmed() == u'0')
            return true;
    return false;
}

// Works as for prescriptions, but orders have slots 301 to 600 and kind "1". Prescription 5001 in
// the grid therefore does not make order 5001 count as listed.
bool DocumentImporter::IsOrderListed(const FeeEntryModel& model, const QString& docNo) {
    const QString n = docNo.trimmed();
    for (int i = 301; i <= 600; ++i)
        if (model.DocumentSlots[i] == n) return true;
    for (int r = 1; r <= model.rows.LastRow(); ++r)
        if (model.rows.Cell(FeeCol::DocNo, r).trimmed() == n && model.rows.Hidden(FeeHid::DocKind, r).trimmed() == u'1')
            return true;
    return false;
}

// Gives each number once, in the order of its first row. It reads the rows alone and not the
// document slots, and a row without a document number, such as a decoction fee, adds nothing.
QStringList DocumentImporter::PrescriptionsInGrid(const FeeEntryModel& model) {
    QStringList r;
    for (int row = 1; row <= model.rows.LastRow(); ++row) {
        const QString n = model.rows.Cell(FeeCol::DocNo, row).trimmed();
        if (!n.isEmpty() && model.rows.Hidden(FeeHid::DocKind, row).trimmed() == u'0' && !r.contains(n)) r << n;
    }
    return r;
}

// Counts distinct document numbers of one kind, not rows: a prescription of eight drugs counts
// once. It is asked before a document is added, so reaching the limit already means full.
bool DocumentImporter::documentCountFull(const QString& kind) const {
    QStringList docs;
    for (int row = 1; row <= model_.rows.LastRow(); ++row) {
        const QString n = model_.rows.Cell(FeeCol::DocNo, row).trimmed();
        if (!n.isEmpty() && model_.rows.Hidden(FeeHid::DocKind, row).trimmed() == kind && !docs.contains(n)) docs << n;
    }
    return docs.size() >= kMaxDocuments;
}

bool DocumentImporter::roomFor(int lines) {
    const FeeGridRows& rows = model_.rows;
    // A blank current row will take the first line, so it is not counted as an extra row. With 290
    // data rows of which the current one is blank, 11 lines fit (290 - 1 + 11 = 300) and 12 do
    // not. The row is clamped and tested just as in targetRow, and the two must stay alike.
    const int reused = rows.InUse(std::clamp(model_.CurrentRow, 1, rows.LastRow())) ? 0 : 1;
    if (rows.DataRowCount() - reused + lines <= kFeeMaxRows) return true;
    // the grid holds 300 rows: the document stays out whole
    say(QStringLiteral("提示"), QStringLiteral("您所输入的网格的行数已超出!"));
    return false;
}

// Returns the row for the next line: the current row if it is blank, else a new one at the end,
// and makes it current. The caller has to fill the row before asking again, or the same row is
// handed out twice. There is no limit check here, so roomFor must have agreed to the whole
// document first.
int DocumentImporter::targetRow() {
    FeeGridRows& rows = model_.rows;
    int r = std::clamp(model_.CurrentRow, 1, rows.LastRow());
    if (!rows.InUse(r)) {
        model_.CurrentRow = r;
        return r;
    }
    rows.AppendRow();
    model_.CurrentRow = rows.LastRow();
    return model_.CurrentRow;
}

// Replaces the document's stored ratio when the fee class or centre differs from the loaded one.
// HASBL tells whether a ratio row was found at all, and without one the ratio becomes 1.
// SplitRowAmount takes no row argument, so the row is made current and its ratio stored before the
// call.
void DocumentImporter::ratioRule(int row, const DocumentImportContext& ctx, const Line& l) {
    if (!ratioLookedUpAgain(ctx)) return;
    const QString ratio = l.value(QStringLiteral("HASBL")) == QLatin1String("t") || l.value(QStringLiteral("HASBL")) == QLatin1String("1")
                              ? l.value(QStringLiteral("NEWZFBL"))
                              : QStringLiteral("1");
    model_.rows.SetCell(FeeCol::RatioCopy, row, ratio);
    model_.rows.SetHidden(FeeHid::Ratio, row, ratio);
    model_.CurrentRow = row;
    model_.SplitRowAmount();
}

// Two ways to fill the payment columns: the four amounts stored with the document, or the whole
// line as cash with nothing on the account. The second discards the stored split, except that an
// order may keep its other-payer amount.
void DocumentImporter::fillAmounts(int row, const DocumentImportContext& ctx, const Line& l, bool order) {
    FeeGridRows& rows = model_.rows;
    const QString amount = l.value(QStringLiteral("AMOUNT"));
    if (!allCash(ctx)) {
        rows.SetCell(FeeCol::Cash, row, l.value(QStringLiteral("ZFJE00")));
        rows.SetCell(FeeCol::Account, row, l.value(QStringLiteral("JZJE00")));
        rows.SetCell(FeeCol::Other, row, l.value(QStringLiteral("GFJE00")));
        rows.SetCell(FeeCol::SelfPay, row, l.value(QStringLiteral("QZFJE0")));
        return;
    }
    rows.SetCell(FeeCol::Cash, row, amount);
    rows.SetCell(FeeCol::Account, row, QStringLiteral("0"));
    // a scheme settles each line whole: none of it is left to another payer
    if (order && !ctx.scheme() && GetCS(QStringLiteral("SF_SFXYBFSJMJE"), QStringLiteral("Y")).trimmed() == QLatin1String("N")) {
        // With an amount of 100.00 and GFJE00 of 30.00, the other column shows 30.00 and self-pay
        // 70.00, while the cash column keeps the full 100.00 written above.
        const Money other = Money::fromDbText(l.value(QStringLiteral("GFJE00")));
        rows.SetCell(FeeCol::Other, row, other.toString(2));
        rows.SetCell(FeeCol::SelfPay, row, (Money::fromDbText(amount) - other).toString(2));
    } else {
        rows.SetCell(FeeCol::Other, row, QStringLiteral("0"));
        rows.SetCell(FeeCol::SelfPay, row, amount);
    }
}

// Dispatches on the kind: "0" prescription, "1" order, "2" registration-fee document; any other
// kind is refused. The number is trimmed here once, so the readers compare and bind it without
// spaces.
DocumentImporter::Outcome DocumentImporter::Import(const DocumentImportContext& ctx, const QString& docNo,
                                                   const QString& kind) {
    const QString no = docNo.trimmed();
    Outcome o = Outcome::Refused;
    if (kind == QLatin1String("0")) o = importPrescription(ctx, no);
    else if (kind == QLatin1String("1")) o = importOrder(ctx, no);
    else if (kind == QLatin1String("2")) o = importRegFeeDocument(ctx, no);
    if (o == Outcome::Imported) {
        // PriceRow runs while the last row written is still current, and the cursor moves
        // afterwards. The order matters when a single line went into a blank row 3 of 7: row 3 is
        // current for PriceRow, and only then does the cursor go to row 7.
        model_.PriceRow();
        model_.CurrentRow = model_.rows.LastRow();
        model_.CurrentCol = FeeCol::RatioCopy;
    }
    return o;
}

// Works in a fixed order: number, duplicates and document count, skin test, lines and owner,
// decoction items, room in the grid, lock, and last the rows. Each step before the rows may
// return, so a new check belongs above the lock; below it, a refusal would leave the prescription
// locked.
DocumentImporter::Outcome DocumentImporter::importPrescription(const DocumentImportContext& ctx, const QString& no) {
    if (no.isEmpty() || !numberText(no)) return Outcome::Refused;
    if (IsPrescriptionListed(model_, no)) return Outcome::AlreadyListed;
    if (documentCountFull(QStringLiteral("0"))) {
        say(QStringLiteral("提示"), QStringLiteral("处方单已达300张,不能再添加!"));
        return Outcome::Refused;
    }
    DbQuery q(&dm().DBHis);
    // The skin test comes first: a refused prescription is never locked.
    if (!ctx.registrationNo.trimmed().isEmpty()) {
        // The database function answers -1 for an allergic reaction and -2 for a test not done,
        // and both stop the charge. Any other value, or no row at all, lets it go on. The question
        // needs a registration number and is skipped without one.
        q.SetSql(QStringLiteral("select SF_MZ_PSCFYS(:ghh, cast(:no as numeric)) as NFJJ00"));
        q.Bind(QStringLiteral("ghh"), ctx.registrationNo);
        q.Bind(QStringLiteral("no"), no);
        q.Open();
        const int result = q.IsEmpty() ? 0 : q.Field(0).AsInteger();
        if (result == -1 || result == -2) {
            say(QStringLiteral("系统提示"), QStringLiteral("处方流水号:") + no +
                                                (result == -1 ? QStringLiteral("皮试过敏,不可收费!") : QStringLiteral("未做皮试,不可收费!")));
            return Outcome::Refused;
        }
    }
    const bool again = ratioLookedUpAgain(ctx);
    // The mapping tables are outer-joined, so a drug without a mapping still comes in, with blank
    // mapping fields. Table d is joined only for insured patients and b only when the ratio is
    // looked up again. HASBL keeps "no ratio row" apart from a row whose ratio is empty. YFYYID
    // lists the distinct YYID00 values of the dispensing departments, separated by commas.
    q.SetSql(QStringLiteral(
        "select m.cfid00, m.YPNM00, m.YPMC00, m.YPGG00, m.CFDW00, m.LSDJ00, m.YPZSL0, m.AMOUNT, m.ZFBL00, m.ZFJE00, "
        "m.JZJE00, m.GFJE00, m.QZFJE0, m.BMMC00, m.YSXM00, m.YFBMBH, m.YSGZH0, m.FPXMMC, m.BH0000, m.ZYDJS0, m.ZYMRCS, "
        "m.BRID00 as CFBRID, m.YPDLBH, m.CFTS00, d.SFXMID as DSFXMID, "
        "(select y.YPBM00 from BM_YD0000 y where y.YPNM00 = m.YPNM00 limit 1) as HOSPCODE, "
        "d.DYSFXM, d.YBXMBH, d.YBFPXM, d.YBFPMC, d.SFYBXM, d.SFSX00, x.YBXMMC, b.ZFBL00 as NEWZFBL, "
        "case when b.SFXMID is null then '0' else '1' end as HASBL, "
        "(select string_agg(distinct coalesce(p.YYID00, ''), ',') from YF_MZCF00 c join BM_BMBM00 p on p.BMBH00 = c.YFBMBH "
        "  where c.CFLSH0 = m.CFLSH0) as YFYYID "
        "from VW_SF_CFMX00 m "
        "left join VW_SF_YBSFDY d on :ins = 'Y' and d.SFXMID = m.YPNM00 and d.YBZXLB = :zx and d.SFYP00 = 'Y' ") +
        kSchemeMapping + QStringLiteral(" "
        "left join BM_YBSFXM x on x.XMBH00 = d.YBXMBH and x.YBZXLB = d.YBZXLB "
        "left join VW_BM_YBSFDY b on :rt = 'Y' and b.SFYP00 = 'Y' and b.FBBH00::text = :fb and b.YBZXLB = :zx "
        "  and b.YBBRLB = :lb and b.SFXMID = m.YPNM00 "
        "where m.CFLSH0 = cast(:no as numeric) order by m.cfid00"));
    bindMapping(q, ctx, again);
    q.Bind(QStringLiteral("no"), no);
    const QVector<Line> lines = readLines(q);
    if (lines.isEmpty()) return Outcome::Refused;
    // Another patient's prescription never joins this charge; a walk-in's without patient may.
    const QString owner = lines.first().value(QStringLiteral("CFBRID")).trimmed();
    // The owner is compared only when both sides are known: a patient id of 0 or a prescription
    // without BRID00 passes.
    if (ctx.patientId != 0 && !owner.isEmpty() && owner.toLongLong() != ctx.patientId) {
        say(QStringLiteral("系统提示"), QStringLiteral("处方流水号:") + no + QStringLiteral("不是该病人的处方,不可收费!"));
        return Outcome::Refused;
    }

    // The decoction fee's items are settled before anything is written.
    const int doses = lines.first().value(QStringLiteral("ZYDJS0")).toInt();
    // Doses and times per day are read from the first line and hold for the whole prescription.
    // Blank text converts to 0, and with 0 doses there is no decoction fee.
    const int perDay = lines.first().value(QStringLiteral("ZYMRCS")).toInt();
    const bool insured = ctx.insured();
    // Fee class 3 can be exempted from the decoction fee by a system parameter. The prescription
    // then gets no fee rows, and its number goes to DecoctionDosesToClear once its drugs are in
    // the grid.
    const bool skipDecoction = ctx.feeClassNo.trimmed() == QLatin1String("3") && doses > 0 &&
                               GetCS(QStringLiteral("SF_YBFYDJSFZDBSDJF"), QStringLiteral("N")).trimmed() == QLatin1String("Y");
    QVector<Line> decoction;
    if (doses > 0 && !skipDecoction) {
        // Three times a day has its own fee code. On a pharmacy-decoction site a department list
        // containing "B" overrides either choice; the list is split at the commas first, so an
        // entry such as "AB" does not match.
        QString code = GetCS(perDay == 3 ? QStringLiteral("YF_ZYJYF_SFDM_SC") : QStringLiteral("YF_ZYJYF_SFDM"), QString()).trimmed();
        if (ctx.pharmacyDecoctionSite && lines.first().value(QStringLiteral("YFYYID")).split(u',').contains(QStringLiteral("B")))
            code = GetCS(QStringLiteral("YF_ZYJYF_SFDMEH"), QString()).trimmed();
        // The first dose may have an item of its own; "0" or a blank parameter means it is charged
        // like the others.
        const QString first = GetCS(QStringLiteral("YF_ZYJYF_SFDM_FIRST"), QStringLiteral("0")).trimmed();
        const bool firstOwn = first != QLatin1String("0") && !first.isEmpty();
        auto badCode = [this] {
            say(QStringLiteral("非法参数"), QStringLiteral("请核对系统参数对应的中药代煎费的代码！"));
            return Outcome::BadParameter;
        };
        // Both codes are tested before any look-up, because the item query casts them to integer.
        // The fee is not optional once doses are present: a bad code stops the whole prescription.
        if (!numberText(code) || (firstOwn && !numberText(first))) return badCode();
        DbQuery item(&dm().DBHis);
        // The item is priced for the patient's fee class, centre and patient kind, with a blank
        // centre or kind looked up as "0". The insurance name is joined through the item's own
        // YBXMBH, not through the mapping's as in the drug query.
        const QString itemSql(QStringLiteral(
            "select i.SFXMID, i.XMMC00, i.DW0000, i.SFJE00, i.ZFBL00, i.JMBL00, i.SCZFJE, i.JMJE00, i.YBFPMC, i.YBFPXM, "
            "i.YBXMBH as OWNYBXMBH, i.YBSFSX, i.SFYBXM as OWNSFYBXM, i.WBSM00 as HOSPCODE, d.YBFPMC as DYBFPMC, d.YBFPXM as DYBFPXM, "
            "d.SFYBXM as DSFYBXM, x.YBXMMC, d.SFXMID as DSFXMID, d.YBXMBH as DYBXMBH, d.SFSX00 as DSFSX00 "
            "from VW_SF_YYSFXM i "
            "left join VW_SF_YBSFDY d on :ins = 'Y' and d.SFXMID = i.SFXMID and d.YBZXLB = :zx and d.SFYP00 = 'N' ") +
            kSchemeMapping + QStringLiteral(" "
            "left join BM_YBSFXM x on x.XMBH00 = i.YBXMBH and x.YBZXLB = :zx "
            "where i.SFXMID = cast(:id as integer) and i.FBBH00::text = :fb "
            "and i.YBZXLB = coalesce(nullif(:zx, ''), '0') and i.YBBRLB = coalesce(nullif(:lb, ''), '0') limit 1"));
        // Runs the item query for one code and gives nothing when no row fits, which the callers
        // turn into the bad-parameter outcome. The ratio look-up is bound as off, since the item
        // row already carries the ratio of the fee class.
        auto itemOf = [&](const QString& id) -> std::optional<Line> {
            item.SetSql(itemSql);
            bindMapping(item, ctx, false);
            item.Bind(QStringLiteral("id"), id);
            const QVector<Line> r = readLines(item);
            if (r.isEmpty()) return std::nullopt;
            return r.first();
        };
        const auto regular = itemOf(code);
        if (!regular) return badCode();
        // One fee line per dose: three doses with an own first item give first, regular, regular.
        // The regular item was looked up before the loop, so it must exist even when a single dose
        // uses only the first item.
        for (int d = 1; d <= doses; ++d) {
            if (d == 1 && firstOwn) {
                const auto own = itemOf(first);
                if (!own) return badCode();
                decoction.append(*own);
            } else {
                decoction.append(*regular);
            }
        }
    }

    // Drugs and decoction lines are counted together, so 5 drugs with 7 doses ask for 12 rows.
    // Checking before the lock is taken means a full grid leaves no lock behind.
    if (!roomFor(int(lines.size() + decoction.size()))) return Outcome::Refused;
    if (ctx.cashAccount && lock_.Holds(no)) {
        // Taken already with the visit's other prescriptions in one statement.
    } else if (ctx.cashAccount) {
        // Take returns the numbers it could not lock, so an empty result means success. Only one
        // number is asked for, hence the first refusal is the one to show.
        const QVector<PrescriptionLock::Refusal> refused = lock_.Take({no});
        if (!refused.isEmpty()) {
            say(QStringLiteral("系统提示"), PrescriptionLock::RefusalText(refused.first()));
            return Outcome::Refused;
        }
    } else {
        // A charge that does not go through the cash account needs no lock, so the prescription's
        // lock is released before its rows are written.
        lock_.Release({no});
    }

    FeeGridRows& rows = model_.rows;
    for (const Line& l : lines) {
        const int r = targetRow();
        rows.SetCell(FeeCol::DocNo, r, no);
        setItemCells(rows, r, l, {"YPMC00", "YPGG00", "CFDW00", "LSDJ00", "YPZSL0", "AMOUNT"});
        fillAmounts(r, ctx, l, false);
        rows.SetCell(FeeCol::Dept, r, l.value(QStringLiteral("BMMC00")));
        rows.SetCell(FeeCol::Doctor, r, l.value(QStringLiteral("YSXM00")));
        rows.SetCell(FeeCol::RatioCopy, r, l.value(QStringLiteral("ZFBL00")));
        const QString drug = l.value(QStringLiteral("YPNM00"));
        const QString mapped = l.value(QStringLiteral("DYSFXM")).trimmed();
        // The item id is the mapping's DYSFXM only for an insured patient outside a scheme. A
        // scheme's row keeps the drug's own number, as does a drug without a mapping.
        rows.SetHidden(FeeHid::ItemId, r, insured && !ctx.scheme() && !mapped.isEmpty() ? mapped : drug);
        rows.SetDrug(r, FeeRowDrug{l.value(QStringLiteral("YPDLBH")).trimmed(), l.value(QStringLiteral("CFTS00")).trimmed()});
        rows.SetHidden(FeeHid::DeptNo, r, l.value(QStringLiteral("YFBMBH")));
        rows.SetHidden(FeeHid::DoctorNo, r, l.value(QStringLiteral("YSGZH0")));
        const QString insCode = l.value(QStringLiteral("YBXMBH")).trimmed();
        // The insurance code is written in up to three steps, each overriding the one before: the
        // general insured rule, then the scheme's, then the scheme's with hospital codes. Moving
        // one of them changes the result.
        rows.SetHidden(FeeHid::InsItemCode, r, insured ? (insCode.isEmpty() ? drug : insCode) : QString());
        // a scheme's drug has the code its mapping gives, none without one (the submission's check
        // lists it): the drug's own number means nothing to the scheme
        if (ctx.scheme()) rows.SetHidden(FeeHid::InsItemCode, r, insCode);
        // With hospital codes the test is whether a mapping row exists, not whether it has a code.
        // A mapped drug gets its hospital code, and an unmapped one gets its own number after all,
        // where the rule above would leave it blank.
        if (ctx.scheme() && ctx.hospitalCodes) {
            const bool hasRow = !l.value(QStringLiteral("DSFXMID")).trimmed().isEmpty();
            rows.SetHidden(FeeHid::InsItemCode, r, hasRow ? l.value(QStringLiteral("HOSPCODE")).trimmed() : drug);
        }
        setInvoiceColumns(rows, r, insured, l, l.value(QStringLiteral("FPXMMC")), l.value(QStringLiteral("BH0000")));
        rows.SetHidden(FeeHid::LineFlag, r, QStringLiteral("0"));
        rows.SetHidden(FeeHid::DocKind, r, QStringLiteral("0"));
        rows.SetHidden(FeeHid::InsItemName, r, insured ? l.value(QStringLiteral("YBXMMC")) : QString());
        rows.SetHidden(FeeHid::Ratio, r, l.value(QStringLiteral("ZFBL00")));
        rows.SetHidden(FeeHid::OtherRatio, r, QStringLiteral("0"));
        rows.SetHidden(FeeHid::ImportedSelfPay, r, l.value(QStringLiteral("QZFJE0")));
        rows.SetHidden(FeeHid::OtherAmount, r, l.value(QStringLiteral("GFJE00")));
        rows.SetHidden(FeeHid::DocLineId, r, l.value(QStringLiteral("CFID00")));
        // Has to follow the assignments above: it overwrites the ratio and its visible copy, which
        // would otherwise be set back to the document's values.
        ratioRule(r, ctx, l);
    }
    if (skipDecoction && !DecoctionDosesToClear.contains(no)) DecoctionDosesToClear << no;
    // These rows get document kind "0" but no document number, so the duplicate check and the
    // document count pass over them. Quantity is 1 on each row, because every dose has its own.
    for (const Line& item : decoction) {
        const int r = targetRow();
        const Money price = Money::fromDbText(orZero(item.value(QStringLiteral("SFJE00"))));
        const Quantity ratio = Quantity::parse(orZero(item.value(QStringLiteral("ZFBL00"))));
        const Quantity other = Quantity::parse(orZero(item.value(QStringLiteral("JMBL00"))));
        rows.SetCell(FeeCol::Name, r, item.value(QStringLiteral("XMMC00")));
        rows.SetCell(FeeCol::Unit, r, item.value(QStringLiteral("DW0000")));
        rows.SetCell(FeeCol::Price, r, orZero(item.value(QStringLiteral("SFJE00"))));
        rows.SetCell(FeeCol::Qty, r, QStringLiteral("1"));
        rows.SetCell(FeeCol::Amount, r, price.toString(2));
        if (insured) {
            // An insured patient's fee is entered whole as cash and self-pay; the item's own
            // ratios are used only in the other branch.
            rows.SetCell(FeeCol::Cash, r, price.toString(2));
            rows.SetCell(FeeCol::Account, r, QStringLiteral("0"));
            rows.SetCell(FeeCol::Other, r, QStringLiteral("0"));
            rows.SetCell(FeeCol::SelfPay, r, price.toString(2));
        } else {
            // The account part takes the remainder, so the three parts add up to the amount.
            const Money cash = price.times(ratio, 2);
            // Cash and other are each rounded to two decimals, and the account gets what is left.
            // A price of 10.00 with ratios 0.333 and 0.333 gives 3.33 cash, 3.33 other and 3.34
            // account, again 10.00 in all.
            const Money oth = price.times(other, 2);
            rows.SetCell(FeeCol::Cash, r, cash.toString(2));
            rows.SetCell(FeeCol::Account, r, (price - cash - oth).toString(2));
            rows.SetCell(FeeCol::Other, r, oth.toString(2));
            rows.SetCell(FeeCol::SelfPay, r, orZero(item.value(QStringLiteral("SCZFJE"))));
        }
        // The item query returns neither department nor doctor, so all four values are copied from
        // row r - 1. A drug line has been written before any fee line, so r is at least 2 here.
        rows.SetCell(FeeCol::Dept, r, rows.Cell(FeeCol::Dept, r - 1));
        rows.SetCell(FeeCol::Doctor, r, rows.Cell(FeeCol::Doctor, r - 1));
        rows.SetHidden(FeeHid::DeptNo, r, rows.Hidden(FeeHid::DeptNo, r - 1));
        rows.SetHidden(FeeHid::DoctorNo, r, rows.Hidden(FeeHid::DoctorNo, r - 1));
        rows.SetHidden(FeeHid::ItemId, r, item.value(QStringLiteral("SFXMID")));
        rows.SetHidden(FeeHid::InsItemCode, r, insured ? item.value(QStringLiteral("OWNYBXMBH")) : QString());
        // Later assignments win here too: the scheme's mapped code replaces the item's own, and
        // the hospital code replaces both. Unlike for drugs, the hospital code applies without a
        // scheme as well.
        if (ctx.scheme()) rows.SetHidden(FeeHid::InsItemCode, r, item.value(QStringLiteral("DYBXMBH")));
        if (ctx.hospitalCodes) rows.SetHidden(FeeHid::InsItemCode, r, item.value(QStringLiteral("HOSPCODE")).trimmed());
        if (ctx.scheme() || ctx.schemeRows) rows.SetDrug(r, FeeRowDrug{QStringLiteral("4"), QStringLiteral("1")});
        const QString mappedInvoice = item.value(QStringLiteral("DYBFPMC"));
        rows.SetHidden(FeeHid::InvoiceItemName, r, insured && !mappedInvoice.isEmpty() ? mappedInvoice : item.value(QStringLiteral("YBFPMC")));
        // A blank flag first becomes "0" and then "N", so the column does not stay empty.
        rows.SetHidden(FeeHid::InsItemFlag, r, insured ? orZero(item.value(QStringLiteral("OWNSFYBXM"))).replace(u'0', u'N') : QStringLiteral("N"));
        rows.SetHidden(FeeHid::LineFlag, r, QStringLiteral("1"));
        rows.SetHidden(FeeHid::DocKind, r, QStringLiteral("0"));
        const QString mappedCode = item.value(QStringLiteral("DYBFPXM"));
        rows.SetHidden(FeeHid::InvoiceItemCode, r, insured && !mappedCode.isEmpty() ? mappedCode : item.value(QStringLiteral("YBFPXM")));
        rows.SetHidden(FeeHid::InsItemName, r, insured ? item.value(QStringLiteral("YBXMMC")) : QString());
        rows.SetHidden(FeeHid::Ratio, r, orZero(item.value(QStringLiteral("ZFBL00"))));
        rows.SetCell(FeeCol::RatioCopy, r, rows.Hidden(FeeHid::Ratio, r));
        rows.SetHidden(FeeHid::OtherRatio, r, insured ? QStringLiteral("0") : orZero(item.value(QStringLiteral("JMBL00"))));
        rows.SetHidden(FeeHid::ImportedSelfPay, r, orZero(item.value(QStringLiteral("SCZFJE"))));
        rows.SetHidden(FeeHid::OtherAmount, r, orZero(item.value(QStringLiteral("JMJE00"))));
        rows.SetHidden(FeeHid::DocLineId, r, QStringLiteral("0"));
        rows.SetHidden(FeeHid::InsAttribute, r, insured ? item.value(QStringLiteral("YBSFSX")) : QString());
        if (ctx.scheme() && ctx.hospitalCodes) rows.SetHidden(FeeHid::InsAttribute, r, item.value(QStringLiteral("DSFSX00")));
    }
    return Outcome::Imported;
}

// Brings in an order together with its group. The members are found first, so that duplicates can
// be checked for each of them, and the lines of all are then read in one query. No lock is
// involved, unlike for prescriptions.
DocumentImporter::Outcome DocumentImporter::importOrder(const DocumentImportContext& ctx, const QString& no) {
    if (no.isEmpty() || !numberText(no)) return Outcome::Refused;
    DbQuery q(&dm().DBHis);
    // The order and, when it belongs to a group, every unbilled order of the group.
    const QString members = QStringLiteral(
        "select o.YJDJH0 from YJ_YW0000 o where o.SFDJH0 = 0 and o.CXDJH0 is null and (o.YJDJH0 = cast(:no as numeric) "
        "or o.YJFZH0 = (select g.YJFZH0 from YJ_YW0000 g where g.YJDJH0 = cast(:no as numeric)))");
    // The same member condition is used here and inside the line query below, so both select by
    // one rule. An order without a group has a null group number, which equals nothing, and so it
    // comes in alone.
    q.SetSql(members + QStringLiteral(" order by o.YJDJH0"));
    q.Bind(QStringLiteral("no"), no);
    QStringList orders;
    for (q.Open(); !q.Eof(); q.Next()) orders << q.Field(0).AsString().trimmed();
    if (orders.isEmpty()) return Outcome::Refused;
    // One member already in the grid is enough to stop the import, since the group comes in whole
    // and that member's lines would be entered twice.
    for (const QString& o : orders)
        if (IsOrderListed(model_, o)) return Outcome::AlreadyListed;
    if (documentCountFull(QStringLiteral("1"))) {
        say(QStringLiteral("提示"), QStringLiteral("医技单已达300张,不能再添加!"));
        return Outcome::Refused;
    }
    const bool again = ratioLookedUpAgain(ctx);
    // Lines are sorted by order and then by line id, which keeps the rows of each order together
    // in the grid.
    q.SetSql(QStringLiteral(
        "select m.ID0000, m.YJDJH0, m.yjfzh0 as YJFZH0, m.SFDM00, m.SFXMMC, m.XMGG00, m.XMDW00, m.XMDJ00, m.XMSL00, "
        "m.AMOUNT, m.ZFBL00, m.ZFJE00, m.JZJE00, m.GFJE00, m.QZFJE0, m.YJKS00, m.YJKSMC, m.KDYSBH, m.KDYSXM, m.ZLDCCF, "
        "m.FPXMMC, m.BH0000, m.YBFPXM as ITEMYBFPXM, d.SFXMID as DSFXMID, "
        "(select s.WBSM00 from BM_YYSFXM s where s.SFXMID = m.SFDM00) as HOSPCODE, d.YBXMBH, d.YBFPXM, d.YBFPMC, d.SFYBXM, d.SFSX00, "
        "b.ZFBL00 as NEWZFBL, case when b.SFXMID is null then '0' else '1' end as HASBL "
        "from VW_SF_YJYWMX m "
        "left join VW_SF_YBSFDY d on :ins = 'Y' and d.SFXMID = m.SFDM00 and d.YBZXLB = :zx and d.SFYP00 = 'N' ") +
        kSchemeMapping + QStringLiteral(" "
        "left join VW_BM_YBSFDY b on :rt = 'Y' and b.SFYP00 = 'N' and b.FBBH00::text = :fb and b.YBZXLB = :zx "
        "  and b.YBBRLB = :lb and b.SFXMID = m.SFDM00 "
        "where m.CXBZ00 = 'Z' and m.YJDJH0 in (") + members + QStringLiteral(") order by m.YJDJH0, m.ID0000"));
    bindMapping(q, ctx, again);
    q.Bind(QStringLiteral("no"), no);
    const QVector<Line> lines = readLines(q);
    if (lines.isEmpty()) return Outcome::Refused;
    if (!roomFor(int(lines.size()))) return Outcome::Refused;
    const bool insured = ctx.insured();
    FeeGridRows& rows = model_.rows;
    for (const Line& l : lines) {
        const int r = targetRow();
        const QString amount = l.value(QStringLiteral("AMOUNT"));
        // The number comes from the line and not from the argument, because a group brings in
        // several orders, each under its own number.
        rows.SetCell(FeeCol::DocNo, r, l.value(QStringLiteral("YJDJH0")));
        setItemCells(rows, r, l, {"SFXMMC", "XMGG00", "XMDW00", "XMDJ00", "XMSL00", "AMOUNT"});
        fillAmounts(r, ctx, l, true);
        rows.SetCell(FeeCol::Dept, r, l.value(QStringLiteral("YJKSMC")));
        rows.SetCell(FeeCol::Doctor, r, l.value(QStringLiteral("KDYSXM")));
        rows.SetCell(FeeCol::RatioCopy, r, l.value(QStringLiteral("ZFBL00")));
        rows.SetOrderingDoctor(r, l.value(QStringLiteral("KDYSXM")));
        const QString item = l.value(QStringLiteral("SFDM00"));
        const QString insCode = l.value(QStringLiteral("YBXMBH")).trimmed();
        const QString insItem = insCode.isEmpty() ? kUnmappedPrefix + l.value(QStringLiteral("ITEMYBFPXM")).trimmed() : insCode;
        // For an insured patient the item id holds the insurance code, or the prefixed invoice
        // code when there is none. The hospital's own item number is not lost: ItemCode receives
        // it further down.
        rows.SetHidden(FeeHid::ItemId, r, insured ? insItem : item);
        rows.SetHidden(FeeHid::DeptNo, r, l.value(QStringLiteral("YJKS00")));
        rows.SetHidden(FeeHid::DoctorNo, r, l.value(QStringLiteral("KDYSBH")));
        rows.SetHidden(FeeHid::InsItemCode, r, insured ? insItem : QString());
        if (ctx.scheme()) {
            // A scheme puts the hospital's item number back as the item id. Its insurance code
            // stays blank without a mapping row, with hospital codes too; only drugs fall back on
            // their own number there.
            rows.SetHidden(FeeHid::ItemId, r, item);
            rows.SetHidden(FeeHid::InsItemCode, r, l.value(QStringLiteral("DSFXMID")).isEmpty() ? QString() : insCode);
            if (ctx.hospitalCodes && !l.value(QStringLiteral("DSFXMID")).isEmpty())
                rows.SetHidden(FeeHid::InsItemCode, r, l.value(QStringLiteral("HOSPCODE")).trimmed());
        }
        if (ctx.scheme() || ctx.schemeRows) rows.SetDrug(r, FeeRowDrug{QStringLiteral("4"), QStringLiteral("1")});
        setInvoiceColumns(rows, r, insured, l, l.value(QStringLiteral("FPXMMC")), l.value(QStringLiteral("BH0000")));
        rows.SetHidden(FeeHid::LineFlag, r, QStringLiteral("0"));
        rows.SetHidden(FeeHid::DocKind, r, QStringLiteral("1"));
        rows.SetHidden(FeeHid::MedtechGroup, r, l.value(QStringLiteral("YJFZH0")));
        rows.SetHidden(FeeHid::Ratio, r, l.value(QStringLiteral("ZFBL00")));
        const Money amt = Money::fromDbText(amount);
        QString otherRatio = QStringLiteral("0");
        // The other payer's share is worked out from the amounts: 30.00 of 120.00 gives 0.25. A
        // zero amount would divide by zero, so it keeps the ratio "0", as does an insured
        // patient's line.
        if (!insured && !amt.isZero()) {
            const Money other = Money::fromDbText(l.value(QStringLiteral("GFJE00")));
            otherRatio = QString::number(other.toDouble() / amt.toDouble(), 'g', 6);
        }
        rows.SetHidden(FeeHid::OtherRatio, r, otherRatio);
        rows.SetHidden(FeeHid::ImportedSelfPay, r, l.value(QStringLiteral("QZFJE0")));
        rows.SetHidden(FeeHid::OtherAmount, r, l.value(QStringLiteral("GFJE00")));
        rows.SetHidden(FeeHid::DocLineId, r, l.value(QStringLiteral("ID0000")));
        rows.SetHidden(FeeHid::TreatmentRx, r, l.value(QStringLiteral("ZLDCCF")));
        rows.SetHidden(FeeHid::ItemCode, r, item);
        ratioRule(r, ctx, l);
    }
    return Outcome::Imported;
}

// Brings in the uncancelled lines of a registration-fee document; a blank cancel mark counts as
// uncancelled. The stored split is not used: each line is entered whole as cash with ratio 1, so
// neither fillAmounts nor ratioRule takes part.
DocumentImporter::Outcome DocumentImporter::importRegFeeDocument(const DocumentImportContext& ctx, const QString& no) {
    if (no.isEmpty() || !numberText(no)) return Outcome::Refused;
    DbQuery q(&dm().DBHis);
    // Outer joins: a line without department, doctor or invoice item still comes in, with blank
    // names the cashier sees, since the document is settled whole.
    q.SetSql(QStringLiteral(
        "select f.XMBH00, coalesce(f.XMMC00, i.XMMC00) as XMMC00, coalesce(f.XMGG00, i.GG0000) as XMGG00, "
        "coalesce(f.XMDW00, i.DW0000) as XMDW00, coalesce(f.XMDJ00, f.HJJE00) as XMDJ00, coalesce(f.XMSL00, 1) as XMSL00, "
        "f.HJJE00, f.GFJE00, f.QZFJE0, f.KDKS00, k.BMMC00 as KDKSMC, f.KDYS00, y.ZWXM00 as KDYSXM, p.XMMC00 as FPXMMC, "
        "coalesce(i.MZFPID::text, '') as FPBH00, i.YBFPXM as ITEMYBFPXM, i.WBSM00 as HOSPCODE, d.SFXMID as DSFXMID, d.YBXMBH, d.YBFPXM, d.YBFPMC, d.SFYBXM, d.SFSX00 "
        "from SF_FYMX00 f "
        "left join BM_YYSFXM i on i.SFXMID = f.XMBH00 "
        "left join BM_BMBM00 k on k.BMBH00 = f.KDKS00 "
        "left join BM_YGBM00 y on y.YGBH00 = f.KDYS00 "
        "left join BM_FPXM00 p on p.FPXMID = i.MZFPID "
        "left join VW_SF_YBSFDY d on :ins = 'Y' and d.SFXMID = f.XMBH00 and d.YBZXLB = :zx and d.SFYP00 = 'N' ") +
        kSchemeMapping + QStringLiteral(" "
        " where f.DJH000 = cast(:no as numeric) and coalesce(f.CXBZ00, 'Z') = 'Z' order by f.XH0000, f.XMBH00"));
    // The query has no ratio join, hence the fixed false. It also fills gaps in old-style lines:
    // when price and quantity are both absent it gives the line's amount and 1, so price times
    // quantity still equals the amount.
    bindMapping(q, ctx, false);
    q.Bind(QStringLiteral("no"), no);
    const QVector<Line> lines = readLines(q);
    if (lines.isEmpty()) return Outcome::Refused;
    if (!roomFor(int(lines.size()))) return Outcome::Refused;
    const bool insured = ctx.insured();
    FeeGridRows& rows = model_.rows;
    for (const Line& l : lines) {
        const int r = targetRow();
        const QString amount = l.value(QStringLiteral("HJJE00"));
        setItemCells(rows, r, l, {"XMMC00", "XMGG00", "XMDW00", "XMDJ00", "XMSL00", "HJJE00"});
        rows.SetCell(FeeCol::Cash, r, amount);
        rows.SetCell(FeeCol::Account, r, QStringLiteral("0"));
        rows.SetCell(FeeCol::Other, r, QStringLiteral("0"));
        rows.SetCell(FeeCol::SelfPay, r, amount);
        rows.SetCell(FeeCol::Dept, r, l.value(QStringLiteral("KDKSMC")));
        rows.SetCell(FeeCol::Doctor, r, l.value(QStringLiteral("KDYSXM")));
        const QString item = l.value(QStringLiteral("XMBH00"));
        const QString insCode = l.value(QStringLiteral("YBXMBH")).trimmed();
        // The item id is the hospital's number for insured patients too, unlike on order rows; the
        // insurance code goes only into its own column.
        rows.SetHidden(FeeHid::ItemId, r, item);
        rows.SetHidden(FeeHid::DeptNo, r, l.value(QStringLiteral("KDKS00")));
        rows.SetHidden(FeeHid::DoctorNo, r, l.value(QStringLiteral("KDYS00")));
        rows.SetHidden(FeeHid::InsItemCode, r, insured ? (insCode.isEmpty() ? kUnmappedPrefix + l.value(QStringLiteral("ITEMYBFPXM")).trimmed() : insCode) : QString());
        if (ctx.scheme()) {
            // Follows the order rule: no mapping row means no scheme code, and the hospital code
            // is used only for a mapped item.
            rows.SetHidden(FeeHid::InsItemCode, r, l.value(QStringLiteral("DSFXMID")).isEmpty() ? QString() : insCode);
            if (ctx.hospitalCodes && !l.value(QStringLiteral("DSFXMID")).isEmpty())
                rows.SetHidden(FeeHid::InsItemCode, r, l.value(QStringLiteral("HOSPCODE")).trimmed());
        }
        if (ctx.scheme() || ctx.schemeRows) rows.SetDrug(r, FeeRowDrug{QStringLiteral("4"), QStringLiteral("1")});
        setInvoiceColumns(rows, r, insured, l, l.value(QStringLiteral("FPXMMC")), l.value(QStringLiteral("FPBH00")));
        rows.SetHidden(FeeHid::LineFlag, r, QStringLiteral("1"));
        rows.SetHidden(FeeHid::DocKind, r, QStringLiteral("2"));
        // Ratio 1 and other ratio 0 match the amounts above, where the whole line is cash.
        // Changing one side without the other would make the row contradict itself.
        rows.SetHidden(FeeHid::Ratio, r, QStringLiteral("1"));
        rows.SetCell(FeeCol::RatioCopy, r, QStringLiteral("1"));
        rows.SetHidden(FeeHid::OtherRatio, r, QStringLiteral("0"));
        // The document's own self-pay and other amounts are kept in hidden columns only, with
        // blanks stored as "0"; the visible columns show the line as full self-pay.
        rows.SetHidden(FeeHid::ImportedSelfPay, r, orZero(l.value(QStringLiteral("QZFJE0"))));
        rows.SetHidden(FeeHid::OtherAmount, r, orZero(l.value(QStringLiteral("GFJE00"))));
        rows.SetHidden(FeeHid::ItemCode, r, item);
    }
    return Outcome::Imported;
}
