/*
 * Carries a charge from the fee grid to the database and brings the outcome back. FillChargeRows
 * sorts the grid into plain rows, documents with their lines, and registration fee documents;
 * SaveChargeOnServer writes these as JSON texts and passes them with the totals to one stored
 * procedure. SaveInsuredResultOnServer stores the insurer's reply for a settlement number, after
 * checking the reply's amounts. Both saves report a refusal in the result's step and messages,
 * while database errors they do not translate reach the caller as exceptions.
 */
#include "charging/feecharge.h"

#include "charging/feeentrymodel.h"
#include "foundation/db/datamodule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <optional>

namespace {

// The save's rows as JSON text, written straight into one string: each value a text or null, as the
// entry reads them (QJsonObject costs a charge's desk more than the rest of its save).
class ChargeJsonText {
public:
    // Commas are steered by two flags. first_ is true when nothing stands yet in the open
    // container, so no comma is due; keyed_ is true between a key and the container that is its
    // value. Two objects in an array come out as [{"a":"1"},{"a":null}]: the second brace gets its
    // comma because closing the first object cleared first_. Begin and end calls must be paired by
    // the caller; nothing here checks it.
    void beginArray() { open(u'['); }
    void endArray() { close(u']'); }
    void beginObject() { open(u'{'); }
    void endObject() { close(u'}'); }
    // "key": the value as a JSON text, or null
    void field(QLatin1StringView key, const std::optional<QString>& value) {
        separate();
        out_ += u'"';
        // Keys are written unescaped, so they must be literals without quotes, backslashes or
        // control characters.
        out_ += key;
        out_ += QLatin1String("\":");
        if (value) {
            string(*value);
        } else {
            // An absent value becomes null, while an empty text stays "", so the two remain
            // distinct for the reader.
            out_ += QLatin1String("null");
        }
    }
    void key(QLatin1StringView key) {  // before a nested array
        separate();
        out_ += u'"';
        out_ += key;
        out_ += QLatin1String("\":");
        first_ = true;
        // Tells the next open() that the comma was already dealt with before the key; otherwise a
        // comma could land between the colon and the bracket.
        keyed_ = true;
    }
    void element(const QString& value) {
        separate();
        string(value);
    }
    const QString& text() const { return out_; }

private:
    void open(QChar c) {
        if (!keyed_) separate();
        keyed_ = false;
        out_ += c;
        first_ = true;
    }
    void close(QChar c) {
        out_ += c;
        // The container just closed is itself an entry of its parent, so whatever follows it there
        // needs a comma, even if the container was empty.
        first_ = false;
    }
    void separate() {
        if (!first_) out_ += u',';
        first_ = false;
    }
    // Escapes what JSON forbids inside a text: the quote, the backslash and the characters below
    // 0x20. Everything else, Chinese included, goes out as it is.
    void string(QStringView s) {
        out_ += u'"';
        for (const QChar c : s) {
            switch (c.unicode()) {
                case u'"': out_ += QLatin1String("\\\""); break;
                case u'\\': out_ += QLatin1String("\\\\"); break;
                case u'\n': out_ += QLatin1String("\\n"); break;
                case u'\r': out_ += QLatin1String("\\r"); break;
                case u'\t': out_ += QLatin1String("\\t"); break;
                default:
                    if (c.unicode() < 0x20)
                        out_ += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                    else
                        out_ += c;
            }
        }
        out_ += u'"';
    }
    QString out_;
    bool first_ = true;
    bool keyed_ = false;
};

std::optional<QString> jsonMoney(Money m) { return m.toDbText(); }
// Passes the trimmed text on when it is a whole number of 64 bits, else null: " 12 " gives "12",
// while an empty text or "1.5" gives null. The digits are not reformatted, so "007" stays "007".
std::optional<QString> jsonNumber(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    t.toLongLong(&ok);
    return ok ? std::optional<QString>(t) : std::nullopt;
}
// A text that is not a readable quantity becomes null instead of 0, so the server can tell it from
// a real zero.
std::optional<QString> jsonDecimal(const QString& text) {
    const std::optional<Quantity> q = Quantity::tryParse(text.trimmed());
    return q ? std::optional<QString>(q->toString()) : std::nullopt;
}
// An empty list gives "[]", not an empty text, so the parameter is valid JSON in either case.
QString jsonList(const QStringList& values) {
    ChargeJsonText j;
    j.beginArray();
    for (const QString& s : values) j.element(s.trimmed());
    j.endArray();
    return j.text();
}
QString zeroIfBlank(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("0") : s.trimmed(); }

}  // namespace

// Builds the two JSON texts, calls the procedure once and turns its answer into the result. A
// refusal can arrive in two ways, as a raised error or as a normal return that p.Failed() reports;
// both end in step, userMessage and systemMessage, so the caller needs to look at ok alone to tell
// success.
TChargeResult SaveChargeOnServer(const TChargeRequest& r) {
    ChargeJsonText rows;
    rows.beginArray();
    for (const TChargeRow& x : r.rows) {
        rows.beginObject();
        rows.field(QLatin1StringView("xmbh"), jsonNumber(x.itemId));
        rows.field(QLatin1StringView("xmmc"), x.name);
        rows.field(QLatin1StringView("xmgg"), x.spec);
        rows.field(QLatin1StringView("xmdw"), x.unit);
        rows.field(QLatin1StringView("xmdj"), jsonDecimal(x.price));
        rows.field(QLatin1StringView("xmsl"), jsonDecimal(x.quantity));
        rows.field(QLatin1StringView("hjje"), jsonMoney(x.amount));
        rows.field(QLatin1StringView("zfje"), jsonMoney(x.cash));
        rows.field(QLatin1StringView("jzje"), jsonMoney(x.account));
        rows.field(QLatin1StringView("gfje"), jsonMoney(x.other));
        rows.field(QLatin1StringView("qzfje"), jsonMoney(x.fullSelfPay));
        rows.field(QLatin1StringView("kdks"), jsonNumber(x.orderDept));
        rows.field(QLatin1StringView("kdys"), jsonNumber(x.orderDoctor));
        rows.field(QLatin1StringView("zxks"), jsonNumber(x.dept));
        rows.field(QLatin1StringView("zxys"), jsonNumber(x.doctor));
        // A blank line flag counts as "1".
        rows.field(QLatin1StringView("sfydj"), x.lineFlag.trimmed().isEmpty() ? QStringLiteral("1") : x.lineFlag.trimmed());
        rows.field(QLatin1StringView("zfbl"), x.ratio.trimmed());
        rows.endObject();
    }
    rows.endArray();
    ChargeJsonText docs;
    docs.beginArray();
    for (const TChargeDocument& d : r.documents) {
        // Department and doctor belong to the document; they are converted once and repeated on
        // each of its lines.
        const std::optional<QString> dept = jsonNumber(d.dept), doctor = jsonNumber(d.doctor);
        docs.beginObject();
        docs.field(QLatin1StringView("kind"), d.kind);
        docs.field(QLatin1StringView("doc"), jsonNumber(d.number));
        docs.field(QLatin1StringView("zxks"), dept);
        docs.field(QLatin1StringView("zxys"), doctor);
        // The nested array needs key() in front of it, as field() can write nothing but a text or
        // null.
        docs.key(QLatin1StringView("lines"));
        docs.beginArray();
        for (const TChargeDocLine& l : d.lines) {
            docs.beginObject();
            docs.field(QLatin1StringView("id"), jsonNumber(l.lineId));
            docs.field(QLatin1StringView("sfxmid"), jsonNumber(l.itemId));
            docs.field(QLatin1StringView("hjje"), jsonMoney(l.amount));
            docs.field(QLatin1StringView("zfje"), jsonMoney(l.cash));
            docs.field(QLatin1StringView("jzje"), jsonMoney(l.account));
            docs.field(QLatin1StringView("gfje"), jsonMoney(l.other));
            docs.field(QLatin1StringView("qzfje"), jsonMoney(l.fullSelfPay));
            docs.field(QLatin1StringView("qzfje0"), jsonMoney(l.importedFullSelfPay));
            docs.field(QLatin1StringView("zfbl"), jsonDecimal(l.ratio));
            docs.field(QLatin1StringView("zxks"), dept);
            docs.field(QLatin1StringView("zxys"), doctor);
            docs.endObject();
        }
        docs.endArray();
        docs.endObject();
    }
    docs.endArray();

    // The save without a subtransaction of its own: a failing step raises, and the data module's
    // undo of the failed statement takes every step back.
    StoredProc p(QStringLiteral("kv_sf_charge_save"));
    // Amounts travel as database text, flags as "Y" or "N", and blank record, registration and
    // invoice numbers as "0". A last imported document that is not a number becomes 0. The patient
    // id goes both ways, so the value read back after the call is the one to use.
    p.In("AD_CZY000", r.operatorId)
        .In("AS_CZYXM0", r.operatorName)
        .In("AD_CZYKS0", r.operatorDept)
        .In("AD_SFCKBH", r.windowNo)
        .In("AD_SDRZH0", r.lockHolderLog)
        .In("AD_SDCKID", r.lockHolderWindow)
        .In("AS_BRXM00", r.name.trimmed())
        .In("AS_BRXB00", r.sex.trimmed())
        .In("AS_BRBLH0", zeroIfBlank(r.recordNo))
        .In("AD_MZID00", r.visitId)
        .In("AS_MZH000", zeroIfBlank(r.registrationNo))
        .In("AS_JFLBMC", r.accountName.trimmed())
        .In("AD_JFLBID", r.accountCategory)
        .In("AD_BRFB00", r.feeClass)
        .In("AS_YBLB00", r.insuranceKind)
        .In("AS_YBBRLB", r.insurancePatientKind)
        .In("AS_SFYB00", r.insured ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_SFQZF0", r.chargeAsTruePrescription ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_YJJXH0", zeroIfBlank(r.invoiceSerial))
        .In("AD_ZFHJ00", r.cashTotal.toDbText())
        .In("AD_JZHJ00", r.accountTotal.toDbText())
        .In("AD_GFHJ00", r.otherTotal.toDbText())
        .In("AD_CASHDUE", r.cashDue.toDbText())
        .In("AD_CASHRND", r.cashRounded.toDbText())
        .In("AS_ROWS", rows.text())
        .In("AS_DOCS", docs.text())
        .In("AS_GHDJ", jsonList(r.regFeeDocuments))
        .In("AS_ZYDJS0", jsonList(r.decoctionClears))
        .In("AS_GHZXJ", r.regFeeToCash ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AD_LSCFH0", r.lastImportedDoc.trimmed().toLongLong())
        .In("AS_LSCFXM", r.walkInNameToPrescription ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_LSCFGH", r.tempPrescriptionRegistered ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_XGFB00", r.feeClassChanged ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AD_YFBBH0", r.loadedFeeClass)
        .In("AS_FBXGYY", r.feeClassChangeReason)
        .In("AS_XGZFBL", r.ratiosEditable ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_ZFBLYY", r.ratioChangeReason)
        .In("AD_OLDYB0", r.ratioOldInsured)
        .In("AS_GYBB00", r.publicMedicalRow ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_GYSXH0", r.publicMedicalSeq)
        .In("AS_GYZH00", r.publicMedicalCert)
        .In("AS_GYXLB0", r.publicMedicalNewList)
        .In("AS_ZMYY00", r.letterCodedSite ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AD_YBSKYE", r.swipedInsuranceBalance.toDbText())
        .InOut("AD_BRID00", r.patientId)
        .Out("AD_DJH000")
        .Out("AD_JFDJH0")
        .Out("AD_JZDH00")
        .Out("AS_PJXH00")
        .Out("AS_STEP")
        .Out("AD_HJJE00")
        .Out("AD_ZFJE00")
        .Out("AD_JZJE00")
        .Messages();
    // These three belong to scheme charges. For any other charge they are left out of the call
    // altogether, not sent as 0 or empty.
    if (r.schemeDocNo != 0) p.In("AD_YDJH00", r.schemeDocNo);
    if (!r.schemeSubmission.isEmpty()) p.In("AS_PYYB00", r.schemeSubmission);
    if (!r.schemeBind.isEmpty()) p.In("AS_BDGC00", r.schemeBind);
    TChargeResult out;
    try {
        dm().ExecProc(p);
    } catch (const EDatabaseError& e) {
        // as SP_SF_MZSF00_SAVE reports them: a step's refusal, or one raised inside a step (the invoice number)
        const EDatabaseError::Fields& f = e.fields();
        // A step's own refusal: the hint names the step, the primary text is for the user and the
        // detail for the log.
        if (e.sqlState() == QLatin1String("KV002")) {
            out.step = f.hint.trimmed();
            out.userMessage = f.primary.trimmed();
            out.systemMessage = f.detail;
            return out;
        }
        // P0001 is PostgreSQL's code for an exception raised without a code of its own. Such an
        // error names no step, so a fixed one is given, and the "!*" marks are taken out of the
        // text shown to the user.
        if (e.sqlState() == QLatin1String("P0001")) {
            out.step = QStringLiteral("SP_SF_JZMX00_REG000");
            out.userMessage = QString(f.primary).remove(QLatin1String("!*")).trimmed();
            out.systemMessage = f.context;
            return out;
        }
        // Any other database error, a lost connection for example, is no refusal of the charge and
        // goes on to the caller.
        throw;
    }
    out.step = p.Text(QStringLiteral("AS_STEP")).trimmed();
    out.userMessage = p.YHMSG0();
    out.systemMessage = p.SYSMSG();
    out.ok = !p.Failed();
    // The numbers are read after a success alone; a refused charge leaves them as the result was
    // constructed.
    if (out.ok) {
        out.patientId = p.Text(QStringLiteral("AD_BRID00")).toLongLong();
        out.feeDocNo = p.Text(QStringLiteral("AD_DJH000")).toLongLong();
        out.paymentDocNo = p.Text(QStringLiteral("AD_JFDJH0")).toLongLong();
        out.settlementNo = p.Text(QStringLiteral("AD_JZDH00")).toLongLong();
        out.invoiceSerial = p.Text(QStringLiteral("AS_PJXH00")).trimmed();
        const QString total = p.Text(QStringLiteral("AD_HJJE00"));
        // An empty total means the procedure did not report the settled amounts, and the three
        // stay unread. A total of "0" is not empty and counts as known.
        out.settledKnown = !total.isEmpty();
        if (out.settledKnown) {
            out.settledTotal = Money::fromDbText(total);
            out.settledCash = Money::fromDbText(p.Text(QStringLiteral("AD_ZFJE00")));
            out.settledAccount = Money::fromDbText(p.Text(QStringLiteral("AD_JZJE00")));
        }
    }
    return out;
}

// The reply's amount fields, and with that the list of what SaveInsuredResultOnServer checks and
// forwards: an amount under a key missing here is neither checked nor stored.
QStringList InsuredReplyAmountKeys() {
    QStringList keys{QStringLiteral("jjzfe0"), QStringLiteral("zhzfe0"), QStringLiteral("grzfe0"), QStringLiteral("dbgrzf"),
                     QStringLiteral("bjjjzf"), QStringLiteral("dbzhzf"), QStringLiteral("dbjjzf"), QStringLiteral("grzhye"),
                     QStringLiteral("sybxzf"), QStringLiteral("sbzfe0"), QStringLiteral("bjzfe0"), QStringLiteral("gwybz0"),
                     QStringLiteral("bckbcs"), QStringLiteral("fybfy0"), QStringLiteral("ylzfje"), QStringLiteral("cfdxje")};
    // Two digits with a leading zero, so the keys run from ybyl01 to ybyl13.
    for (int i = 1; i <= 13; ++i) keys << QStringLiteral("ybyl%1").arg(i, 2, 10, QLatin1Char('0'));
    return keys;
}

// Validates the reply's amounts, packs them into one JSON object and has the procedure store them
// for the settlement. Nothing is caught here, so unlike SaveChargeOnServer every database error
// reaches the caller as an exception.
TInsuredSaveResult SaveInsuredResultOnServer(qint64 settlementNo, qint64 patientId, const QString& name,
                                             const QString& document, const QString& insuranceKind,
                                             const QString& specialDisease, Money total,
                                             const QMap<QString, QString>& reply, bool publicMedicalRow,
                                             const QString& publicMedicalSeq, const QString& publicMedicalCert,
                                             const QString& publicMedicalNewList) {
    TInsuredSaveResult out;
    // Amounts are checked here, before anything is written: a number the reply mangled ("1,234.50",
    // a negative share, text) stops the charge with its key named.
    QJsonObject o;
    for (const QString& key : InsuredReplyAmountKeys()) {
        const QString v = reply.value(key).trimmed();
        // An amount the reply lacks or leaves blank is no error; its key is simply absent from the
        // JSON.
        if (v.isEmpty()) continue;
        const std::optional<Money> m = Money::tryParse(v);
        // grzhye alone may be negative. A reply with jjzfe0 as -5.00 stops here with
        // "jjzfe0=-5.00" as the system message, while grzhye as -5.00 passes.
        if (!m || (*m < Money() && key != QStringLiteral("grzhye"))) {
            out.step = QStringLiteral("SF_SF_YBFYJS");
            out.userMessage = QStringLiteral("医保返回的金额不合法!");
            out.systemMessage = key + QStringLiteral("=") + v;
            return out;
        }
        o[key] = m->toDbText();
    }
    // These three are texts, not amounts: they are sent unchecked and always present, empty when
    // the reply has none.
    for (const char* key : {"sfrq00", "sfsj00", "bjjbie"}) o[QLatin1String(key)] = reply.value(QLatin1String(key)).trimmed();
    StoredProc p(QStringLiteral("SP_SF_MZSF00_YBSAVE"));
    p.In("AD_JZDH00", settlementNo)
        .In("AD_BRID00", patientId)
        .In("AS_BRXM00", name)
        .In("AD_CZY000", 0)
        .In("AS_CZYXM0", QString())
        .In("AS_YBDJH0", document)
        .In("AS_YBLB00", insuranceKind)
        .In("AS_TSBZBH", specialDisease)
        .In("AD_HJJE00", total.toDbText())
        .In("AS_REPLY", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)))
        .In("AS_GYBB00", publicMedicalRow ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_GYSXH0", publicMedicalSeq)
        .In("AS_GYZH00", publicMedicalCert)
        .In("AS_GYXLB0", publicMedicalNewList)
        .Out("AD_ZFJE00")
        .Out("AS_STEP")
        .Messages();
    dm().ExecProc(p);
    out.step = p.Text(QStringLiteral("AS_STEP")).trimmed();
    out.userMessage = p.YHMSG0();
    out.systemMessage = p.SYSMSG();
    out.ok = !p.Failed();
    // Read whatever the outcome, so ok has to be looked at before this amount is used.
    out.cashDue = Money::fromDbText(p.Text(QStringLiteral("AD_ZFJE00")));
    return out;
}

// Refills the request's three lists from the grid and leaves its other fields alone, so it may be
// called again on the same request. Two rows of document 7001 that have line ids give one document
// with two lines; a row without a document number gives a plain row.
void FillChargeRows(const FeeEntryModel& m, TChargeRequest& r) {
    const FeeGridRows& g = m.rows;
    r.rows.clear();
    r.documents.clear();
    r.regFeeDocuments.clear();
    // Holds positions and not pointers, because appending to the list may move its elements.
    QMap<QString, int> docIndex;  // "kind|number" -> documents
    auto docOf = [&](const QString& kind, const QString& number) -> TChargeDocument& {
        const QString key = kind + u'|' + number;
        if (!docIndex.contains(key)) {
            docIndex.insert(key, static_cast<int>(r.documents.size()));
            r.documents.append({kind, number, {}, {}, {}});
        }
        // The reference holds until the next document is appended, so each grid row asks for it
        // afresh.
        return r.documents[docIndex.value(key)];
    };
    // the slots' documents first, in slot order, so one without rows left still fails loudly
    for (int i = 1; i < m.DocumentSlots.size() && i <= 600; ++i) {
        const QString s = m.DocumentSlots[i].trimmed();
        // A blank slot and a slot holding "0" are both empty.
        if (s.isEmpty() || s == u"0") continue;
        // The slot's position gives the kind: 1 to 300 are "0", 301 to 600 are "1". Number 5012 in
        // slot 301 is therefore kept under "1|5012", apart from a document 5012 of the other kind.
        docOf(i <= 300 ? QStringLiteral("0") : QStringLiteral("1"), s);
    }
    for (int row = 1; row < g.RowCount(); ++row) {
        if (!g.InUse(row)) continue;
        const QString docNo = g.Cell(FeeCol::DocNo, row).trimmed();
        auto cellMoney = [&](int col) { return Money::parse(g.Cell(col, row)); };
        // Without a document number the row was not imported from a document, so it carries its
        // full description along.
        if (docNo.isEmpty()) {
            TChargeRow x;
            x.itemId = g.Hidden(FeeHid::ItemId, row);
            x.name = g.Cell(FeeCol::Name, row);
            x.spec = g.Cell(FeeCol::Spec, row);
            x.unit = g.Cell(FeeCol::Unit, row);
            x.price = g.Cell(FeeCol::Price, row);
            x.quantity = g.Cell(FeeCol::Qty, row);
            x.amount = cellMoney(FeeCol::Amount);
            x.cash = cellMoney(FeeCol::Cash);
            x.account = cellMoney(FeeCol::Account);
            x.other = cellMoney(FeeCol::Other);
            x.fullSelfPay = cellMoney(FeeCol::SelfPay);
            x.dept = g.Hidden(FeeHid::DeptNo, row);
            x.doctor = g.Hidden(FeeHid::DoctorNo, row);
            x.lineFlag = g.Hidden(FeeHid::LineFlag, row);
            x.ratio = g.Hidden(FeeHid::Ratio, row);
            r.rows.append(x);
            continue;
        }
        if (docNo == kRegFeeOnAccount) {
            // On these rows the ItemId cell holds the document number, not an item. Several rows
            // of one document give a single entry, and their amounts are not sent from here.
            const QString d = g.Hidden(FeeHid::ItemId, row).trimmed();
            if (!r.regFeeDocuments.contains(d)) r.regFeeDocuments << d;
            continue;
        }
        // Anything but "1", a blank included, counts as kind "0". This must match the slot rule
        // above, or one document would be listed twice.
        const QString kind = g.Hidden(FeeHid::DocKind, row).trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("0");
        TChargeDocument& d = docOf(kind, docNo);
        // Written again by each row of the document, so the last row's department and doctor stand
        // for the whole document.
        d.dept = g.Hidden(FeeHid::DeptNo, row);
        d.doctor = g.Hidden(FeeHid::DoctorNo, row);
        TChargeDocLine l;
        l.lineId = g.Hidden(FeeHid::DocLineId, row);
        l.itemId = g.Hidden(FeeHid::ItemId, row);
        l.amount = cellMoney(FeeCol::Amount);
        l.cash = cellMoney(FeeCol::Cash);
        l.account = cellMoney(FeeCol::Account);
        l.other = cellMoney(FeeCol::Other);
        l.fullSelfPay = cellMoney(FeeCol::SelfPay);
        // The self-pay amount as imported travels beside the current one, which lets the procedure
        // see whether it was changed at the desk.
        l.importedFullSelfPay = Money::parse(g.Hidden(FeeHid::ImportedSelfPay, row));
        l.ratio = g.Cell(FeeCol::RatioCopy, row);
        // the decoction fee and other lines the import adds carry no line of the document
        if (l.lineId.trimmed().isEmpty()) {
            // Such a row is sent as a plain row, with the amounts already read above. Its document
            // stays in the list even when no other row adds a line to it.
            TChargeRow x;
            x.itemId = l.itemId;
            x.name = g.Cell(FeeCol::Name, row);
            x.spec = g.Cell(FeeCol::Spec, row);
            x.unit = g.Cell(FeeCol::Unit, row);
            x.price = g.Cell(FeeCol::Price, row);
            x.quantity = g.Cell(FeeCol::Qty, row);
            x.amount = l.amount;
            x.cash = l.cash;
            x.account = l.account;
            x.other = l.other;
            x.fullSelfPay = l.fullSelfPay;
            x.dept = d.dept;
            x.doctor = d.doctor;
            x.lineFlag = g.Hidden(FeeHid::LineFlag, row);
            x.ratio = g.Hidden(FeeHid::Ratio, row);
            r.rows.append(x);
            continue;
        }
        d.lines.append(l);
    }
}
