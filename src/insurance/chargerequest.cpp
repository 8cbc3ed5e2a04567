/*
 * Turns the fee rows of an insured visit into the text request that the insurance interface reads.
 * WriteChargeRequest drives the work: the rows are shaped in memory, stored by a procedure under a
 * fresh id, checked and completed by further procedures, and then read back from the tables to
 * form the file. The main steps share the caller's open database unit, that id, and
 * dm().qryGeneral, which each reader closes before and after use. The layout functions further
 * down do not depend on WriteChargeRequest, so other request writers can call them with their own
 * sections and scopes.
 */
#include "insurance/chargerequest.h"

#include "insurance/exchange.h"
#include "insurance/exchangefiles.h"
#include "insurance/lookups.h"
#include "insurance/diseasechoice.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace insurance_files;

namespace {

// def goes to GetCS as the default, so it decides the answer for an unset parameter. A call with
// value "N" and def "Y" is true only once the parameter is set to N, the reverse of the usual Y
// switches.
bool param(const char* name, const char* value, const char* def = "N") {
    return GetCS(QString::fromLatin1(name), QString::fromLatin1(def)).trimmed() == QString::fromLatin1(value);
}

// A blank strength or unit becomes 次, so its position in the detail block is not left empty.
QString orTimes(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("次") : v.trimmed(); }

// Amounts and prices as the request carries them: the shortest decimal ("20", "3.33").
QString shortest(Money m) { return Quantity::fromUnits(m.units()).toString(); }

// Brings both sides of the price check to two decimals, halves upwards: 9.995 becomes 10.00.
Money cents(Money m) { return m.rounded(2, RoundMode::HalfUp); }

// Takes over the shared qryGeneral and closes whatever it had open, so call it only when no loop
// is still reading that query. An empty result counts as 0.
int countOf(const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    for (const auto& [n, v] : binds) q.Bind(n, v);
    q.Open();
    const int n = q.IsEmpty() ? 0 : q.Field(0).AsInteger();
    q.Close();
    return n;
}

// Ends the caller's whole unit, not just the request rows. WriteChargeRequest uses it when the
// user declines to go on or no fee rows are found; its other stops leave the unit to the caller.
void rollBack() { ExecSql(QStringLiteral("RollBack")); }

}  // namespace

// The limit counts bytes of the GBK form, not characters: 50 bytes hold 25 Chinese characters or
// 50 ASCII ones.
QString CutToByteLength(const QString& text, int n) { return gbk::leftBytes(text, n); }

// Has a transaction of its own so that a failed cleanup stays apart from the charge in progress.
// Database errors end here; other exceptions pass through.
void PurgeOldChargeRequestRows() {
    try {
        dm().RunShortTransaction([](DbQuery& q) {
            q.SetSql(QStringLiteral("call SP_SF_SFCFMX_TEMP00_PURGE()"));
            q.ExecSQL();
        });
    } catch (const EDatabaseError& e) {
        qWarning().noquote() << "old charge request rows not purged:" << e.message();  // the next request tries again
    }
}

// A row gives no line without an item id, two lines when its price passes the ceiling, and one
// line otherwise, so line positions need not match grid rows. The ceiling split comes first and
// leaves the loop early; neither the price rewrite nor the reduction touches a split row.
QList<TChargeRequestLine> BuildChargeRequestLines(QList<TChargeRequestRow>& rows, const TChargeRequestVisit& visit) {
    const bool invoiceCodes = param("ZY_YBFPBH", "Y");
    const bool priceFromAmount = param("SF_YBDJSLJE", "Y");
    // True only when the parameter is N. Unset counts as Y, and the amount is then sent without
    // taking off the reduction.
    const bool sendReduced = param("SF_SFXYBFSJMJE", "N", "Y");
    const bool splitAboveCeiling = param("SF_SFXMCGSXSFCF", "Y", "Y");
    const bool excessKeepsCode = param("SF_FYBXMSFSYYBBH", "Y");
    QList<TChargeRequestLine> out;
    for (TChargeRequestRow& r : rows) {
        // Skipped before anything is filled in, so a blank grid row stays as the window had it.
        if (r.itemId.trimmed().isEmpty()) continue;
        if (r.insuranceName.trimmed().isEmpty()) r.insuranceName = r.name;
        r.spec = orTimes(r.spec);
        r.unit = orTimes(r.unit);
        // Stands in for a missing insurance code: prefix 990000000000 with invoice item code 03
        // gives 99000000000003.
        const QString nonInsured = visit.nonInsuredPrefix.trimmed() + r.invoiceItemCode.trimmed();
        TChargeRequestLine l;
        l.code = r.insuranceCode.trimmed().isEmpty() ? nonInsured : r.insuranceCode.trimmed();
        // With a restriction of 0 the line starts as Y whatever the row says. The ceiling test
        // below still reads the row's own flag, so a row flagged N is not split even then.
        l.insured = visit.catalogueRestriction != 0 ? r.insuredFlag.trimmed() : QStringLiteral("Y");
        l.invoiceItem = (invoiceCodes ? r.invoiceItemCode : r.invoiceItemName).trimmed();
        l.name = CutToByteLength(r.insuranceName.trimmed(), 50);
        l.spec = r.spec;
        l.unit = r.unit;
        l.doctor = r.doctor.trimmed();
        if (l.doctor.isEmpty()) l.doctor = r.orderingDoctor.trimmed();
        if (l.doctor.isEmpty()) l.doctor = QStringLiteral("系统用户");
        // Only a row whose source kind is not "0" and that has a source item code sends that code;
        // otherwise the grid's item id goes out.
        l.itemId = r.sourceKind.trimmed() != u"0" && !r.sourceItemCode.trimmed().isEmpty() ? r.sourceItemCode.trimmed()
                                                                                           : r.itemId.trimmed();
        l.quantity = r.quantity;
        // A ceiling of zero means no split. Price 120, ceiling 100, quantity 2 and amount 240 give
        // an insured line of 2 at 100 = 200 and an excess line of 2 at 20 = 40. Because the excess
        // amount is a subtraction, the two always add up to the row's amount, whatever the
        // rounding.
        if (r.insuredFlag.trimmed() == u"Y" && splitAboveCeiling && r.ceiling > Money() && r.ceiling < r.price) {
            // Each part rounded once; the excess is what the row charges beyond the insured part.
            TChargeRequestLine insured = l;
            insured.price = r.ceiling;
            insured.amount = r.ceiling.times(r.quantity);
            TChargeRequestLine excess = l;
            excess.price = r.price - r.ceiling;
            excess.amount = r.amount - insured.amount;
            excess.insured = QStringLiteral("N");
            // The excess is marked N in either case; the parameter only decides whether it still
            // shows the row's insurance code. A row without one gets the non-insured code.
            excess.code = !r.insuranceCode.trimmed().isEmpty() && excessKeepsCode ? r.insuranceCode.trimmed() : nonInsured;
            out << insured << excess;
            continue;
        }
        l.price = r.price;
        l.amount = r.amount;
        // Price times quantity must agree with the amount to the cent. 3.33 x 3 = 9.99 against an
        // amount of 10.00 does not, so the line goes out as 1 at 10.00. The reduction is
        // considered only for lines that were not rewritten here.
        if (priceFromAmount && cents(r.price.times(r.quantity, 4)) != cents(r.amount)) {
            l.price = r.amount;
            l.quantity = Quantity::of(1);
        } else if (sendReduced && r.reduction != Money()) {
            l.amount = r.amount - r.reduction;
        }
        out << l;
    }
    return out;
}

// The steps depend on their order: the rows must be stored before the server can check them, and
// the last procedure must have run before they are counted and read back. A stop can leave result
// partly filled, so result.written is the sign of a finished request. visit.specialDisease may
// have changed on return, even after a stop.
bool WriteChargeRequest(TChargeRequestVisit& visit, QList<TChargeRequestRow>& rows, TChargeRequestResult& result) {
    result = TChargeRequestResult();
    const QList<TChargeRequestLine> built = BuildChargeRequestLines(rows, visit);
    PurgeOldChargeRequestRows();
    // Ties the rows of this request together. The procedures and queries below find them by this
    // id, which keeps requests made at the same time on other desks apart.
    const qint64 id = GetSequenceValue(QStringLiteral("SQ_SF_TEMP00_ID0000"));
    {
        // Prices, quantities and amounts travel as text because JSON numbers in Qt are doubles and
        // could alter a decimal. xh counts request lines from 1, so both halves of a split row get
        // a number.
        QJsonArray json;
        int xh = 0;
        for (const TChargeRequestLine& l : built)
            json.append(QJsonObject{{"xh", ++xh}, {"xmbh", l.code}, {"sfyb", l.insured}, {"fpxm", l.invoiceItem},
                                    {"xmmc", l.name}, {"xmgg", l.spec}, {"xmdw", l.unit},
                                    {"xmdj", l.price.toDbText()}, {"xmsl", l.quantity.toString()},
                                    {"xmje", l.amount.toDbText()}, {"ysxm", l.doctor}, {"sfxmid", l.itemId}});
        StoredProc p(QStringLiteral("SP_SF_SFCFMX_TEMP00"));
        p.In("AD_ID0000", id).In("AS_ROWS", QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))).Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("医保病人门诊收费接口生成失败"), p.YHMSG0(), p.SYSMSG());
            return false;
        }
    }
    qint64 tempId = id;

    const QString prefix = InsuranceSectionPrefix(visit.registrationNo);
    DeleteInsuranceExchangeFiles();
    // A reference into result, so after a later stop the lines gathered so far remain visible to
    // the caller.
    QStringList& lines = result.lines;
    lines.clear();

    const bool coop = IsRuralCoopPatient(visit.personNo, visit.cardNo, visit.ruralCoopFlag);
    const bool checkUp = IsCheckUpVisit(visit.regDept, visit.regKind);
    // Check-up and pre-settlement both outrank the over-limit mark. The branches below therefore
    // choose in the order check-up, over-limit, pre-settlement, ordinary charge.
    const bool overLimit = !checkUp && visit.overLimit && param("SF_SFXMYBJK", "Y") && !visit.presettlement;
    QString detailSection;
    if (checkUp) {
        // Also overwrites visit.specialDisease with the check-up's code, which the server
        // procedures below then receive.
        lines << CheckUpRequestHeader(visit.cardNo, visit.insuranceRegSerial, visit.regDept, visit.specialDisease);
        detailSection = QStringLiteral("[tjsfmx]");
        result.operation = QStringLiteral("体检收费_门诊收费");
    } else {
        QString section;
        if (overLimit) {
            section = QStringLiteral("[mzcxzsf]");
            detailSection = QStringLiteral("[mzcxzsfmx]");
            result.operation = QStringLiteral("门诊收费_门诊收费超限制收费");
        } else if (visit.presettlement) {
            // With a prefix xx the sections become [xxmzsfyjs] and [xxmzsfyjsmx]. A railway
            // patient keeps the ordinary detail name [xxmzsfmx] under the pre-settlement header.
            // The over-limit sections above take no prefix.
            section = u'[' + prefix + QStringLiteral("mzsfyjs]");
            detailSection = u'[' + prefix + (visit.railway ? QStringLiteral("mzsfmx]") : QStringLiteral("mzsfyjsmx]"));
            result.operation = QStringLiteral("门诊收费_门诊收费预结算");
        } else {
            section = u'[' + prefix + QStringLiteral("mzsf]");
            detailSection = u'[' + prefix + QStringLiteral("mzsfmx]");
            result.operation = QStringLiteral("门诊收费_门诊收费");
        }
        // Two separate reasons to ask for the disease: a pre-settlement with more than one of
        // them, under its parameter, or the second parameter set to N. Unset, that one counts as Y
        // and does not ask.
        if ((param("SF_YBJSSAZTSBZ", "Y") && visit.presettlement && visit.presettlementDiseaseCount > 1) ||
            param("SF_FYJSSFXXZTSBZ", "N", "Y")) {
            TfrmMZSF_InputBox box;
            box.rules.PresetDisease = visit.specialDisease;
            box.SetRegistration(visit.registrationNo);
            box.LoadDiseases(visit.insuranceClass);
            // The choice is handed over through the shared bqbm00 entry. Closing the box without
            // accepting stores an empty code there, so cancelling also drops the code the visit
            // came with.
            if (RunModal(box) == QDialog::Accepted)
                InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), ChosenSpecialDisease);
            else
                InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), QString());
            visit.specialDisease = InsuranceExchangeState.value(QStringLiteral("bqbm00"));
        }
        TRequestHeader h;
        h.section = section;
        h.person = {QStringLiteral("id0000=") + visit.personNo.trimmed(), QStringLiteral("cardno=") + visit.cardNo.trimmed()};
        h.serial = visit.insuranceRegSerial;
        // The code sent may differ from the visit's own, as it goes through GetCoopDiagnosisCode.
        // specialDiseaseSet below looks at the visit's code instead, after any choice in the box.
        h.diseaseCode = GetCoopDiagnosisCode(visit.registrationNo, visit.specialDisease, visit.patientId);
        h.coop = coop;
        h.specialDiseaseSet = !visit.specialDisease.trimmed().isEmpty();
        // Zero makes the header leave out the yy_djlsh0 line, so a pre-settlement sends no
        // settlement number.
        h.settlementNo = visit.presettlement ? 0 : visit.settlementNo;
        lines << OutpatientRequestHeader(h);
    }

    // The server's checks.
    {
        StoredProc p(QStringLiteral("SP_SF_WSPYPTS"));
        p.In("PBRID00", static_cast<qint64>(visit.patientId))
            .In("PGHH000", visit.registrationNo.trimmed())
            .In("PJZDH00", visit.settlementNo)
            .In("PTEMPID", tempId)
            .Out("V_RETURN")
            .Out("V_ERROR0");
        dm().ExecProc(p);
        const int rc = p.Value("V_RETURN").toInt();
        // 2 and 3 stop the request with the server's text, 1 shows the text and goes on, and other
        // values pass without a message.
        if (rc == 2 || rc == 3) {
            ShowErrorBox(p.Text(QStringLiteral("V_ERROR0")));
            return false;
        }
        if (rc == 1) ShowInfoBox(p.Text(QStringLiteral("V_ERROR0")));
    }
    if (param("SF_YBJSSAZTSBZ", "Y")) {
        StoredProc p(QStringLiteral("SP_SF_TSBZWMLTS"));
        p.In("PBRID00", static_cast<qint64>(visit.patientId))
            .In("PTSBZBH", visit.specialDisease.trimmed())
            .In("PGHH000", visit.registrationNo.trimmed())
            .In("PJZDH00", visit.settlementNo)
            .In("PTEMPID", tempId)
            .Out("PYPMCS0")
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("判断是否存在特殊病种外目录"), p.YHMSG0(), p.SYSMSG());
            return false;
        }
        const QString outside = p.Text(QStringLiteral("PYPMCS0"));
        // A single space counts as nothing found, just like an empty text. Otherwise the text
        // opens the question, and a No undoes the unit because the request rows are already stored
        // in it.
        if (outside != QStringLiteral(" ") && !outside.isEmpty() &&
            !AskYesNo(outside + QStringLiteral(",是否继续,继续的话这些将按自费处理?"), QStringLiteral("目录外药品转自费处理"))) {
            rollBack();
            return false;
        }
    }
    {
        // Pre-settlement and real charge have separate procedures with the same parameters, so a
        // change to this list has to suit both.
        StoredProc p(visit.presettlement ? QStringLiteral("SP_SF_MZSF00_YBJK02") : QStringLiteral("SP_SF_MZSF00_YBJK00"));
        p.In("AD_BRID00", static_cast<qint64>(visit.patientId))
            .In("AD_JFLBID", visit.accountCategory)
            .In("AS_GHH000", visit.registrationNo.trimmed())
            .In("AS_YBMC00", visit.insuranceName.trimmed())
            .In("AD_JZDH00", visit.settlementNo)
            .In("as_TSBZBH", visit.specialDisease.trimmed())
            .InOut("AD_ID0000", tempId)
            .Messages();
        dm().ExecProc(p);
        if (p.Failed()) {
            ShowDetailMessage(QStringLiteral("医保病人门诊收费接口生成失败"), p.YHMSG0(), p.SYSMSG());
            return false;
        }
        // The procedure may hand back a different id. The count, the body and the result must use
        // this one, not the id the rows were first stored under.
        tempId = p.Value("AD_ID0000").toLongLong();
    }

    // Counts the stored rows rather than the lines built above, so cfxms0 agrees with the detail
    // rows that AppendRequestBody reads by the same id.
    const int count = countOf(QStringLiteral("select count(*) from BM_SFCFMX_TEMP00 where ID0000 = :id"), {{"id", tempId}});
    if (count == 0) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("医保接口文件生成错误,原因:没有查找到满足条件的病人费用信息!"), IconNone);
        rollBack();
        return false;
    }
    result.rowCount = count;
    result.tempId = tempId;
    // Narrowed to this one visit; no date or registration condition is set.
    TChargeCountScope scope;
    scope.patientId = visit.patientId;
    scope.visitId = visit.visitId;
    lines << RequestCountLines(count, InsuranceChargeCount(scope), visit.registrationNo, visit.patientId, false);

    TRequestBody body;
    body.tempId = tempId;
    body.railway = visit.railway;
    body.coop = coop;
    body.detailSection = detailSection;
    body.coopInvoiceCodes = coop && param("SF_SFHANHTSBZBR", "Y");
    body.doctorCertificate = param("SF_MZSFYSZJHM", "Y");
    body.registrationNo = visit.registrationNo;
    body.patientId = visit.patientId;
    body.invoiceLines = GetCS(QStringLiteral("SF_DYYBFP"), QString()).trimmed() == u"1";
    AppendRequestBody(lines, body);

    // The exception copy is asked for only on real charges, never for a pre-settlement. A failed
    // write returns without a rollback, leaving that to the caller.
    if (!SaveChargeRequestFile(lines, coop, !visit.presettlement && param("SF_SFCLYBJKDFS", "Y"))) return false;
    result.sent = built;
    result.written = true;
    return true;
}

// ---- the request layout

bool IsCheckUpVisit(const QString& regDept, const QString& regKind) {
    const QString dept = regDept.trimmed();
    return dept == u"职工体检" || dept == u"居民体检" || (param("SF_YBZGTJHSFYZMTJJK", "Y") && regKind.trimmed() == u"体检号");
}

bool IsRuralCoopPatient(const QString& personNo, const QString& cardNo, const QString& coopFlag) {
    return personNo.trimmed() == cardNo.trimmed() || coopFlag.trimmed() == u"1";
}

QStringList CheckUpRequestHeader(const QString& cardNo, const QString& serial, const QString& regDept,
                                 QString& specialDisease) {
    const bool residents = regDept.trimmed() == u"居民体检";
    // Only the residents' department selects 000003000007. A visit that is a check-up through its
    // registration kind alone gets the employee code 000003000006 and name. The code is also
    // written back to the caller.
    specialDisease = residents ? QStringLiteral("000003000007") : QStringLiteral("000003000006");
    const QString today = AppClock::now().toString(QStringLiteral("yyyyMMdd"));
    return {QStringLiteral("[tjsf]"), QStringLiteral("request=TRUE"), QStringLiteral("success=TRUE"),
            QStringLiteral("error="), QStringLiteral("cardno=") + cardNo.trimmed(),
            QStringLiteral("tjlsh0=") + serial.trimmed(), QStringLiteral("bqbm00=") + specialDisease,
            QStringLiteral("bqbmmc=") + (residents ? QStringLiteral("居民体检") : QStringLiteral("职工体检")),
            QStringLiteral("sfrq00=") + today, QStringLiteral("sfyhzc=") + today, QStringLiteral("ndtjxe=")};
}

QStringList OutpatientRequestHeader(const TRequestHeader& h) {
    QStringList lines{h.section, QStringLiteral("request=TRUE")};
    lines << h.person << QStringLiteral("mzlsh0=") + h.serial.trimmed() << QStringLiteral("bqbm00=") + h.diseaseCode.trimmed();
    // Only a co-operative patient gets this line: T with a special disease, P without one.
    if (h.coop) lines << (h.specialDiseaseSet ? QStringLiteral("mzlx00=T") : QStringLiteral("mzlx00=P"));
    if (h.settlementNo != 0) lines << QStringLiteral("yy_djlsh0=") + QString::number(h.settlementNo);
    return lines;
}

// Each scope field that is set adds one more condition, joined by "and", so setting several
// narrows the count. Values are bound, never pasted into the SQL. Uses the shared qryGeneral, so
// no other reader may be open on it.
int InsuranceChargeCount(const TChargeCountScope& scope) {
    // One read on the patient's settlements (BRID00, JZRQ00); the conditions are fixed fragments.
    QString sql = QStringLiteral("select count(*), count(*) filter (where HJJE00 < 0) from SF_JZB000"
                                 " where BRID00 = :b and YBDJH0 <> '0'");
    QList<QPair<QString, QVariant>> binds{{"b", static_cast<qint64>(scope.patientId)}};
    if (scope.visitId) {
        sql += QStringLiteral(" and MZID00 = :v");
        binds.append({"v", *scope.visitId});
    }
    if (scope.settlementNo) {
        sql += QStringLiteral(" and MZID00 in (select f.MZID00 from SF_BRFY00 f where f.JZDH00 = :jz)");
        binds.append({"jz", *scope.settlementNo});
    }
    if (scope.registrationNo) {
        // The number is looked for both bare and filled up to 12 characters, so either stored form
        // matches.
        sql += QStringLiteral(" and MZID00 in (select r.GHID00 from SF_BRXXB0 r where r.GHH000 in (:g, :gp))");
        binds.append({"g", scope.registrationNo->trimmed()});
        binds.append({"gp", PadRight(scope.registrationNo->trimmed(), 12)});
    }
    // Both ends are needed; a single date is ignored. Comparing as text works because YYYYMMDD
    // sorts in date order, and both days are included.
    if (!scope.fromDate.isEmpty() && !scope.toDate.isEmpty()) {
        sql += QStringLiteral(" and JZRQ00 between :f and :t");
        binds.append({"f", scope.fromDate});
        binds.append({"t", scope.toDate});
    }
    if (scope.serverDay) sql += QStringLiteral(" and JZRQ00 = to_char(sysdate(), 'YYYYMMDD')");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    for (const auto& [n, v] : binds) q.Bind(n, v);
    q.Open();
    // A count without grouping returns exactly one row even when nothing matches, so the fields
    // are read without an emptiness test.
    const int all = q.Field(0).AsInteger();
    const int reversed = q.Field(1).AsInteger();
    q.Close();
    // The result is the number of the charge about to be made. With a charge, its reversal and a
    // new charge there are 3 rows, 1 of them reversed: 3 - 2 + 1 = 2. With no rows it is 1.
    return all - 2 * reversed + 1;
}

QStringList RequestCountLines(int rows, int charges, const QString& registrationNo, double patientId,
                              bool departmentFirst) {
    QStringList dept;
    // The second argument of GetInsuranceDeptCode picks the value: 0 for the department line, 1
    // for the certificate number, as in AppendRequestBody.
    if (param("SF_YBSFFSGHKSBM", "Y"))
        dept << QStringLiteral("Yyksbm=") + GetInsuranceDeptCode(registrationNo, 0, patientId)
             << QStringLiteral("yszjhm=") + GetInsuranceDeptCode(registrationNo, 1, patientId);
    const QStringList counts{QStringLiteral("cfxms0=") + QString::number(rows), QStringLiteral("bcsfcs=") + QString::number(charges)};
    return departmentFirst ? dept + counts : counts + dept;
}

// Appends to lines already holding the header and counts. Both reads run one after the other on
// the shared qryGeneral, so the first must be closed before the second opens.
void AppendRequestBody(QStringList& lines, const TRequestBody& body) {
    DbQuery& q = dm().qryGeneral;
    if (!body.railway) {
        // Both sections in one read: the insured sums first.
        q.Close();
        q.SetSql(QStringLiteral("select BZ0000, NAME00, VALUE0 from BM_SFCF00_TEMP00 where ID0000 = :id and BZ0000 in ('Y', 'N')"
                                " order by BZ0000 desc, NAME00"));
        q.Bind(QStringLiteral("id"), body.tempId);
        q.Open();
        QString open;
        for (; !q.Eof(); q.Next()) {
            const QString flag = q.Field(0).AsString().trimmed();
            // A heading is written when the flag changes, relying on the descending order that
            // brings Y before N. A flag without rows gets no heading at all.
            if (flag != open) {
                const bool insured = flag == u"Y";
                lines << (insured ? (body.coop ? QStringLiteral("[nh0000]") : QStringLiteral("[yb0000]"))
                                  : (body.coop ? QStringLiteral("[fnh000]") : QStringLiteral("[fyb000]")));
                open = flag;
            }
            lines << q.Field(1).AsString().trimmed() + u'=' + shortest(Money::fromDbText(q.Field(2).AsString()));
        }
        q.Close();
    }
    // Fetched once, before the detail query opens. The same number then replaces the doctor's name
    // on each detail row.
    const QString certNo =
        body.doctorCertificate ? GetInsuranceDeptCode(body.registrationNo, 1, body.patientId) : QString();
    lines << body.detailSection;
    q.Close();
    // %1 adds an eleventh column, the scheme's invoice item number, only when coopInvoiceCodes is
    // set. Field 10 exists in that case alone, and limit 1 keeps the subquery to a single value.
    q.SetSql(QStringLiteral("select m.XMBH00, m.SFYB00, m.FPXMMC, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, m.XMSL00, m.XMJE00,"
                            " m.YSXM00%1 from BM_SFCFMX_TEMP00 m where m.ID0000 = :id order by m.XH0000")
                 .arg(body.coopInvoiceCodes
                          ? QStringLiteral(", (select x.BH0000 from BM_YBFPXM x where x.XMMC00 = m.FPXMMC limit 1)")
                          : QString()));
    q.Bind(QStringLiteral("id"), body.tempId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto f = [&q](int i) { return q.Field(i).AsString().trimmed(); };
        // The ten values carry no keys, so a reader can tell them apart only by position: adding,
        // dropping or swapping one shifts everything after it. Blank strengths and units are
        // filled again here because the text comes from the table.
        lines << f(0) << f(1) << (body.coopInvoiceCodes ? f(10) : f(2)) << CutToByteLength(f(3), 50) << orTimes(f(4))
              << orTimes(f(5)) << shortest(Money::fromDbText(f(6))) << Quantity::parse(f(7)).toString()
              << shortest(Money::fromDbText(f(8))) << (body.doctorCertificate ? certNo : f(9));
    }
    q.Close();
    if (body.invoiceLines) lines << QStringLiteral("[sfdyfp]") << QStringLiteral("fpsfdy=N");
}

bool SaveChargeRequestFile(const QStringList& lines, bool coop, bool exceptionCopy) {
    LoginIniSettings.ReaderInInterface = QStringLiteral("1");
    const QString folder = coop ? ruralCoopFolder() : insuranceFolder();
    // The outcome of mkpath is not tested here; a folder that could not be made shows up as a
    // failed write just below, and the message names it.
    QDir().mkpath(folder);
    if (!writeLines(folder, QStringLiteral("request.txt"), lines)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保交换文件的目录") + folder + QStringLiteral("创建不成功,医保操作失败!"),
                         IconNone);
        return false;
    }
    // The copy goes to the insurance folder even for a co-operative patient, and failing to write
    // it does not fail the request.
    if (exceptionCopy) writeLines(insuranceFolder(), QStringLiteral("request_ycjl.txt"), lines);
    return true;
}
