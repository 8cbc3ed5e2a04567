#include "charging/feecharge.h"

#include "charging/feeentrymodel.h"
#include "foundation/db/datamodule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace {

QJsonValue jsonMoney(Money m) { return m.toDbText(); }
QJsonValue jsonNumber(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    t.toLongLong(&ok);
    return ok ? QJsonValue(t) : QJsonValue();
}
QJsonValue jsonDecimal(const QString& text) {
    const std::optional<Quantity> q = Quantity::tryParse(text.trimmed());
    return q ? QJsonValue(q->toString()) : QJsonValue();
}
QString jsonText(const QJsonArray& a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); }
QString zeroIfBlank(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("0") : s.trimmed(); }

}  // namespace

TChargeResult SaveChargeOnServer(const TChargeRequest& r) {
    QJsonArray rows;
    for (const TChargeRow& x : r.rows) {
        QJsonObject o;
        o[QStringLiteral("xmbh")] = jsonNumber(x.itemId);
        o[QStringLiteral("xmmc")] = x.name;
        o[QStringLiteral("xmgg")] = x.spec;
        o[QStringLiteral("xmdw")] = x.unit;
        o[QStringLiteral("xmdj")] = jsonDecimal(x.price);
        o[QStringLiteral("xmsl")] = jsonDecimal(x.quantity);
        o[QStringLiteral("hjje")] = jsonMoney(x.amount);
        o[QStringLiteral("zfje")] = jsonMoney(x.cash);
        o[QStringLiteral("jzje")] = jsonMoney(x.account);
        o[QStringLiteral("gfje")] = jsonMoney(x.other);
        o[QStringLiteral("qzfje")] = jsonMoney(x.fullSelfPay);
        o[QStringLiteral("kdks")] = jsonNumber(x.orderDept);
        o[QStringLiteral("kdys")] = jsonNumber(x.orderDoctor);
        o[QStringLiteral("zxks")] = jsonNumber(x.dept);
        o[QStringLiteral("zxys")] = jsonNumber(x.doctor);
        o[QStringLiteral("sfydj")] = x.lineFlag.trimmed().isEmpty() ? QStringLiteral("1") : x.lineFlag.trimmed();
        o[QStringLiteral("zfbl")] = x.ratio.trimmed();
        rows.append(o);
    }
    QJsonArray docs;
    for (const TChargeDocument& d : r.documents) {
        QJsonObject o;
        o[QStringLiteral("kind")] = d.kind;
        o[QStringLiteral("doc")] = jsonNumber(d.number);
        o[QStringLiteral("zxks")] = jsonNumber(d.dept);
        o[QStringLiteral("zxys")] = jsonNumber(d.doctor);
        QJsonArray lines;
        for (const TChargeDocLine& l : d.lines) {
            QJsonObject x;
            x[QStringLiteral("id")] = jsonNumber(l.lineId);
            x[QStringLiteral("sfxmid")] = jsonNumber(l.itemId);
            x[QStringLiteral("hjje")] = jsonMoney(l.amount);
            x[QStringLiteral("zfje")] = jsonMoney(l.cash);
            x[QStringLiteral("jzje")] = jsonMoney(l.account);
            x[QStringLiteral("gfje")] = jsonMoney(l.other);
            x[QStringLiteral("qzfje")] = jsonMoney(l.fullSelfPay);
            x[QStringLiteral("qzfje0")] = jsonMoney(l.importedFullSelfPay);
            x[QStringLiteral("zfbl")] = jsonDecimal(l.ratio);
            x[QStringLiteral("zxks")] = jsonNumber(d.dept);
            x[QStringLiteral("zxys")] = jsonNumber(d.doctor);
            lines.append(x);
        }
        o[QStringLiteral("lines")] = lines;
        docs.append(o);
    }
    QJsonArray regFees, decoction;
    for (const QString& s : r.regFeeDocuments) regFees.append(s.trimmed());
    for (const QString& s : r.decoctionClears) decoction.append(s.trimmed());

    StoredProc p(QStringLiteral("SP_SF_MZSF00_SAVE"));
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
        .In("AS_ROWS", jsonText(rows))
        .In("AS_DOCS", jsonText(docs))
        .In("AS_GHDJ", jsonText(regFees))
        .In("AS_ZYDJS0", jsonText(decoction))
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
        .InOut("AD_BRID00", r.patientId)
        .Out("AD_DJH000")
        .Out("AD_JFDJH0")
        .Out("AD_JZDH00")
        .Out("AS_PJXH00")
        .Out("AS_STEP")
        .Messages();
    dm().ExecProc(p);
    TChargeResult out;
    out.step = p.Text(QStringLiteral("AS_STEP")).trimmed();
    out.userMessage = p.YHMSG0();
    out.systemMessage = p.SYSMSG();
    out.ok = !p.Failed();
    if (out.ok) {
        out.patientId = p.Text(QStringLiteral("AD_BRID00")).toLongLong();
        out.feeDocNo = p.Text(QStringLiteral("AD_DJH000")).toLongLong();
        out.paymentDocNo = p.Text(QStringLiteral("AD_JFDJH0")).toLongLong();
        out.settlementNo = p.Text(QStringLiteral("AD_JZDH00")).toLongLong();
        out.invoiceSerial = p.Text(QStringLiteral("AS_PJXH00")).trimmed();
    }
    return out;
}

QStringList InsuredReplyAmountKeys() {
    QStringList keys{QStringLiteral("jjzfe0"), QStringLiteral("zhzfe0"), QStringLiteral("grzfe0"), QStringLiteral("dbgrzf"),
                     QStringLiteral("bjjjzf"), QStringLiteral("dbzhzf"), QStringLiteral("dbjjzf"), QStringLiteral("grzhye"),
                     QStringLiteral("sybxzf"), QStringLiteral("sbzfe0"), QStringLiteral("bjzfe0"), QStringLiteral("gwybz0"),
                     QStringLiteral("bckbcs"), QStringLiteral("fybfy0"), QStringLiteral("ylzfje"), QStringLiteral("cfdxje")};
    for (int i = 1; i <= 13; ++i) keys << QStringLiteral("ybyl%1").arg(i, 2, 10, QLatin1Char('0'));
    return keys;
}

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
        if (v.isEmpty()) continue;
        const std::optional<Money> m = Money::tryParse(v);
        if (!m || (*m < Money() && key != QStringLiteral("grzhye"))) {
            out.step = QStringLiteral("SF_SF_YBFYJS");
            out.userMessage = QStringLiteral("医保返回的金额不合法!");
            out.systemMessage = key + QStringLiteral("=") + v;
            return out;
        }
        o[key] = m->toDbText();
    }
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
    out.cashDue = Money::fromDbText(p.Text(QStringLiteral("AD_ZFJE00")));
    return out;
}

void FillChargeRows(const FeeEntryModel& m, TChargeRequest& r) {
    const FeeGridRows& g = m.rows;
    r.rows.clear();
    r.documents.clear();
    r.regFeeDocuments.clear();
    QMap<QString, int> docIndex;  // "kind|number" -> documents
    auto docOf = [&](const QString& kind, const QString& number) -> TChargeDocument& {
        const QString key = kind + u'|' + number;
        if (!docIndex.contains(key)) {
            docIndex.insert(key, static_cast<int>(r.documents.size()));
            r.documents.append({kind, number, {}, {}, {}});
        }
        return r.documents[docIndex.value(key)];
    };
    // the slots' documents first, in slot order, so one without rows left still fails loudly
    for (int i = 1; i < m.DocumentSlots.size() && i <= 600; ++i) {
        const QString s = m.DocumentSlots[i].trimmed();
        if (s.isEmpty() || s == u"0") continue;
        docOf(i <= 300 ? QStringLiteral("0") : QStringLiteral("1"), s);
    }
    for (int row = 1; row < g.RowCount(); ++row) {
        if (!g.InUse(row)) continue;
        const QString docNo = g.Cell(FeeCol::DocNo, row).trimmed();
        auto cellMoney = [&](int col) { return Money::parse(g.Cell(col, row)); };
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
            const QString d = g.Hidden(FeeHid::ItemId, row).trimmed();
            if (!r.regFeeDocuments.contains(d)) r.regFeeDocuments << d;
            continue;
        }
        const QString kind = g.Hidden(FeeHid::DocKind, row).trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("0");
        TChargeDocument& d = docOf(kind, docNo);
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
        l.importedFullSelfPay = Money::parse(g.Hidden(FeeHid::ImportedSelfPay, row));
        l.ratio = g.Cell(FeeCol::RatioCopy, row);
        // the decoction fee and other lines the import adds carry no line of the document
        if (l.lineId.trimmed().isEmpty()) {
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
