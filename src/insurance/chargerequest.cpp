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
#include "foundation/ui/messages.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace insurance_files;

namespace {

bool param(const char* name, const char* value, const char* def = "N") {
    return GetCS(QString::fromLatin1(name), QString::fromLatin1(def)).trimmed() == QString::fromLatin1(value);
}

QString orTimes(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("次") : v.trimmed(); }

// Amounts and prices as the request carries them: the shortest decimal ("20", "3.33").
QString shortest(Money m) { return Quantity::fromUnits(m.units()).toString(); }

Money cents(Money m) { return m.rounded(2, RoundMode::HalfUp); }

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

void rollBack() { ExecSql(QStringLiteral("RollBack")); }

}  // namespace

QString CutToByteLength(const QString& text, int n) { return gbk::leftBytes(text, n); }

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

QList<TChargeRequestLine> BuildChargeRequestLines(QList<TChargeRequestRow>& rows, const TChargeRequestVisit& visit) {
    const bool invoiceCodes = param("ZY_YBFPBH", "Y");
    const bool priceFromAmount = param("SF_YBDJSLJE", "Y");
    const bool sendReduced = param("SF_SFXYBFSJMJE", "N", "Y");
    const bool splitAboveCeiling = param("SF_SFXMCGSXSFCF", "Y", "Y");
    const bool excessKeepsCode = param("SF_FYBXMSFSYYBBH", "Y");
    QList<TChargeRequestLine> out;
    for (TChargeRequestRow& r : rows) {
        if (r.itemId.trimmed().isEmpty()) continue;
        if (r.insuranceName.trimmed().isEmpty()) r.insuranceName = r.name;
        r.spec = orTimes(r.spec);
        r.unit = orTimes(r.unit);
        const QString nonInsured = visit.nonInsuredPrefix.trimmed() + r.invoiceItemCode.trimmed();
        TChargeRequestLine l;
        l.code = r.insuranceCode.trimmed().isEmpty() ? nonInsured : r.insuranceCode.trimmed();
        l.insured = visit.catalogueRestriction != 0 ? r.insuredFlag.trimmed() : QStringLiteral("Y");
        l.invoiceItem = (invoiceCodes ? r.invoiceItemCode : r.invoiceItemName).trimmed();
        l.name = CutToByteLength(r.insuranceName.trimmed(), 50);
        l.spec = r.spec;
        l.unit = r.unit;
        l.doctor = r.doctor.trimmed();
        if (l.doctor.isEmpty()) l.doctor = r.orderingDoctor.trimmed();
        if (l.doctor.isEmpty()) l.doctor = QStringLiteral("系统用户");
        l.itemId = r.sourceKind.trimmed() != u"0" && !r.sourceItemCode.trimmed().isEmpty() ? r.sourceItemCode.trimmed()
                                                                                           : r.itemId.trimmed();
        l.quantity = r.quantity;
        if (r.insuredFlag.trimmed() == u"Y" && splitAboveCeiling && r.ceiling > Money() && r.ceiling < r.price) {
            // Each part rounded once; the excess is what the row charges beyond the insured part.
            TChargeRequestLine insured = l;
            insured.price = r.ceiling;
            insured.amount = r.ceiling.times(r.quantity);
            TChargeRequestLine excess = l;
            excess.price = r.price - r.ceiling;
            excess.amount = r.amount - insured.amount;
            excess.insured = QStringLiteral("N");
            excess.code = !r.insuranceCode.trimmed().isEmpty() && excessKeepsCode ? r.insuranceCode.trimmed() : nonInsured;
            out << insured << excess;
            continue;
        }
        l.price = r.price;
        l.amount = r.amount;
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

bool WriteChargeRequest(TChargeRequestVisit& visit, QList<TChargeRequestRow>& rows, TChargeRequestResult& result) {
    result = TChargeRequestResult();
    const QList<TChargeRequestLine> built = BuildChargeRequestLines(rows, visit);
    PurgeOldChargeRequestRows();
    const qint64 id = GetSequenceValue(QStringLiteral("SQ_SF_TEMP00_ID0000"));
    {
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
    QStringList& lines = result.lines;
    lines.clear();

    const bool coop = visit.personNo.trimmed() == visit.cardNo.trimmed() || visit.ruralCoopFlag.trimmed() == u"1";
    const bool checkUp = visit.regDept.trimmed() == u"职工体检" || visit.regDept.trimmed() == u"居民体检" ||
                         (param("SF_YBZGTJHSFYZMTJJK", "Y") && visit.regKind.trimmed() == u"体检号");
    const bool overLimit = !checkUp && visit.overLimit && param("SF_SFXMYBJK", "Y") && !visit.presettlement;
    QString detailSection;
    if (checkUp) {
        const bool residents = visit.regDept.trimmed() == u"居民体检";
        visit.specialDisease = residents ? QStringLiteral("000003000007") : QStringLiteral("000003000006");
        const QString today = AppClock::now().toString(QStringLiteral("yyyyMMdd"));
        lines << QStringLiteral("[tjsf]") << QStringLiteral("request=TRUE") << QStringLiteral("success=TRUE")
              << QStringLiteral("error=") << QStringLiteral("cardno=") + visit.cardNo.trimmed()
              << QStringLiteral("tjlsh0=") + visit.insuranceRegSerial.trimmed()
              << QStringLiteral("bqbm00=") + visit.specialDisease
              << QStringLiteral("bqbmmc=") + (residents ? QStringLiteral("居民体检") : QStringLiteral("职工体检"))
              << QStringLiteral("sfrq00=") + today << QStringLiteral("sfyhzc=") + today << QStringLiteral("ndtjxe=");
        detailSection = QStringLiteral("[tjsfmx]");
        result.operation = QStringLiteral("体检收费_门诊收费");
    } else {
        QString section;
        if (overLimit) {
            section = QStringLiteral("[mzcxzsf]");
            detailSection = QStringLiteral("[mzcxzsfmx]");
            result.operation = QStringLiteral("门诊收费_门诊收费超限制收费");
        } else if (visit.presettlement) {
            section = u'[' + prefix + QStringLiteral("mzsfyjs]");
            detailSection = u'[' + prefix + (visit.railway ? QStringLiteral("mzsfmx]") : QStringLiteral("mzsfyjsmx]"));
            result.operation = QStringLiteral("门诊收费_门诊收费预结算");
        } else {
            section = u'[' + prefix + QStringLiteral("mzsf]");
            detailSection = u'[' + prefix + QStringLiteral("mzsfmx]");
            result.operation = QStringLiteral("门诊收费_门诊收费");
        }
        if ((param("SF_YBJSSAZTSBZ", "Y") && visit.presettlement && visit.presettlementDiseaseCount > 1) ||
            param("SF_FYJSSFXXZTSBZ", "N", "Y")) {
            TfrmMZSF_InputBox box;
            box.rules.PresetDisease = visit.specialDisease;
            box.SetRegistration(visit.registrationNo);
            box.LoadDiseases(visit.insuranceClass);
            if (RunModal(box) == QDialog::Accepted)
                InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), ChosenSpecialDisease);
            else
                InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), QString());
            visit.specialDisease = InsuranceExchangeState.value(QStringLiteral("bqbm00"));
        }
        lines << section << QStringLiteral("request=TRUE") << QStringLiteral("id0000=") + visit.personNo.trimmed()
              << QStringLiteral("cardno=") + visit.cardNo.trimmed()
              << QStringLiteral("mzlsh0=") + visit.insuranceRegSerial.trimmed()
              << QStringLiteral("bqbm00=") +
                     GetCoopDiagnosisCode(visit.registrationNo, visit.specialDisease, visit.patientId).trimmed();
        if (coop) lines << (visit.specialDisease.trimmed().isEmpty() ? QStringLiteral("mzlx00=P") : QStringLiteral("mzlx00=T"));
        if (!visit.presettlement && visit.settlementNo != 0)
            lines << QStringLiteral("yy_djlsh0=") + QString::number(visit.settlementNo);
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
        if (outside != QStringLiteral(" ") && !outside.isEmpty() &&
            !AskYesNo(outside + QStringLiteral(",是否继续,继续的话这些将按自费处理?"), QStringLiteral("目录外药品转自费处理"))) {
            rollBack();
            return false;
        }
    }
    {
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
        tempId = p.Value("AD_ID0000").toLongLong();
    }

    const int count = countOf(QStringLiteral("select count(*) from BM_SFCFMX_TEMP00 where ID0000 = :id"), {{"id", tempId}});
    if (count == 0) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("医保接口文件生成错误,原因:没有查找到满足条件的病人费用信息!"), IconNone);
        rollBack();
        return false;
    }
    result.rowCount = count;
    result.tempId = tempId;
    const int all = countOf(QStringLiteral("select count(*) from SF_JZB000 where BRID00 = :b and MZID00 = :v and YBDJH0 <> '0'"),
                            {{"b", static_cast<qint64>(visit.patientId)}, {"v", visit.visitId}});
    const int reversed = countOf(QStringLiteral("select count(*) from SF_JZB000 where BRID00 = :b and MZID00 = :v"
                                                " and YBDJH0 <> '0' and HJJE00 < 0"),
                                 {{"b", static_cast<qint64>(visit.patientId)}, {"v", visit.visitId}});
    lines << QStringLiteral("cfxms0=") + QString::number(count)
          << QStringLiteral("bcsfcs=") + QString::number(all - 2 * reversed + 1);
    if (param("SF_YBSFFSGHKSBM", "Y"))
        lines << QStringLiteral("Yyksbm=") + GetInsuranceDeptCode(visit.registrationNo, 0, visit.patientId)
              << QStringLiteral("yszjhm=") + GetInsuranceDeptCode(visit.registrationNo, 1, visit.patientId);

    DbQuery& q = dm().qryGeneral;
    if (!visit.railway) {
        for (const char* flag : {"Y", "N"}) {
            q.Close();
            q.SetSql(QStringLiteral("select NAME00, VALUE0 from BM_SFCF00_TEMP00 where ID0000 = :id and BZ0000 = :bz"
                                    " order by NAME00"));
            q.Bind(QStringLiteral("id"), tempId);
            q.Bind(QStringLiteral("bz"), QString::fromLatin1(flag));
            q.Open();
            if (!q.IsEmpty()) {
                const bool insured = flag[0] == 'Y';
                lines << (insured ? (coop ? QStringLiteral("[nh0000]") : QStringLiteral("[yb0000]"))
                                  : (coop ? QStringLiteral("[fnh000]") : QStringLiteral("[fyb000]")));
                for (; !q.Eof(); q.Next())
                    lines << q.Field(0).AsString().trimmed() + u'=' + shortest(Money::fromDbText(q.Field(1).AsString()));
            }
            q.Close();
        }
    }
    const bool coopInvoiceCodes = coop && param("SF_SFHANHTSBZBR", "Y");
    const bool doctorCert = param("SF_MZSFYSZJHM", "Y");
    const QString certNo = doctorCert ? GetInsuranceDeptCode(visit.registrationNo, 1, visit.patientId) : QString();
    lines << detailSection;
    q.Close();
    q.SetSql(QStringLiteral("select m.XMBH00, m.SFYB00, m.FPXMMC, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, m.XMSL00, m.XMJE00,"
                            " m.YSXM00, (select x.BH0000 from BM_YBFPXM x where x.XMMC00 = m.FPXMMC limit 1) as NHFPXM"
                            " from BM_SFCFMX_TEMP00 m where m.ID0000 = :id order by m.XH0000"));
    q.Bind(QStringLiteral("id"), tempId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto f = [&q](int i) { return q.Field(i).AsString().trimmed(); };
        lines << f(0) << f(1) << (coopInvoiceCodes ? f(10) : f(2)) << f(3) << orTimes(f(4)) << orTimes(f(5))
              << shortest(Money::fromDbText(f(6))) << Quantity::parse(f(7)).toString()
              << shortest(Money::fromDbText(f(8))) << (doctorCert ? certNo : f(9));
    }
    q.Close();
    if (GetCS(QStringLiteral("SF_DYYBFP"), QString()).trimmed() == u"1") lines << QStringLiteral("[sfdyfp]") << QStringLiteral("fpsfdy=N");

    LoginIniSettings.ReaderInInterface = QStringLiteral("1");
    const QString folder = coop ? ruralCoopFolder() : insuranceFolder();
    QDir().mkpath(folder);
    if (!writeLines(folder, QStringLiteral("request.txt"), lines)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保交换文件的目录") + folder + QStringLiteral("创建不成功,医保操作失败!"),
                         IconNone);
        return false;
    }
    if (!visit.presettlement && param("SF_SFCLYBJKDFS", "Y"))
        writeLines(insuranceFolder(), QStringLiteral("request_ycjl.txt"), lines);
    result.sent = built;
    result.written = true;
    return true;
}
