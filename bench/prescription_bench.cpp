// Prints what the prescription pricing desk costs on a throw-away server with 20,000 drugs stocked
// in three pharmacies (60,000 stock rows) and self-pay ratios for every third drug in each fee class:
// - the drug picker's keystroke: the statement the picker sends for the typed text (its view, the
//   window's condition, its order and 30 rows), through the data module and bare, against the bare
//   indexed SELECT on the drug master and the stock that answers the same search;
// - the line checks of a 30-line prescription against the bare stock query of its drugs;
// - the save of a 20-line prescription (one server entry and the commit) against one pgbench
//   TPC-B transaction, with its round trips.
//   prescription_bench [--rounds N] [--seconds S] [--order-field COLUMN]
// --order-field orders the picker's list first by that column, as an older picker did by the code.
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "orders/prescriptionpricing.h"
#include "orders/prescriptionwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 20,000 drugs with pinyin of 3 to 6 letters and wubi of 4 (of 16 letters each, spread evenly), names of a few common stems; stocked in
// the demo's three pharmacies (one in fifty at 0); a ratio for every third drug per fee class.
const char* const kFill =
    "insert into BM_YD0000 (YPNM00, YPBM00, YPMC00, YPGG00, PYSM00, WBSM00, KCDW00, K2J000, MZFYDW, M2J000, ZYFYDW, Z2J000,"
    " JLDW00, LSJ000, GJJ000, LBBH00, YBLB00, MZDJ00, FPXMID)"
    " select 100000 + g, 'B' || lpad(((g * 7919) % 20011)::text, 6, '0'),"
    "  (array['阿莫西林','头孢','布洛芬','维生素','复方','甘草','板蓝根','氨溴索','奥美拉唑','硝苯地平'])[1 + g % 10]"
    "  || (array['胶囊','片','颗粒','注射液','口服液'])[1 + (g / 10) % 5] || g,"
    "  '10mg*' || (g % 50 + 1),"
    "  upper(translate(substr(md5(g::text), 1, 3 + g % 4), '0123456789abcdef', 'abcdefghjklmnpqs')),"
    "  upper(translate(substr(md5(g::text), 11, 4), '0123456789abcdef', 'abcdefghijklmnoy')),"
    "  '盒', 100, '板', 10, '粒', 1, '粒', 10 + g % 90, 8 + g % 70, (g % 4)::text, (4 + g % 4)::text, '0', 11"
    " from generate_series(1, 20000) g;"
    "insert into YF_YPKCXX (YFBMBH, YPNM00, YKKCSL)"
    " select p, 100000 + g, case when g % 50 = 0 then 0 else 100000 + g % 500 end"
    " from generate_series(1, 20000) g, unnest(array[7104, 7105, 7106]) p;"
    "insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00)"
    " select 100000 + g, 'Y', f.FBBH00, '0', '0', 0.2 from generate_series(1, 20000, 3) g, BM_BRFBB0 f"
    " on conflict do nothing;";

struct Search {
    const char* name;
    TSRMValue field;
    TPPFXValue mode;
    bool pharmacy;  // a pharmacy chosen (else every pharmacy of the hospital)
    bool insured;   // the insured patient's view
    QStringList texts;
    QString bare;   // the bare indexed SELECT, :t the pattern
};

// What a cashier types: the first letters of the codes of ten drugs spread over the list.
QStringList typedTexts(QSqlDatabase db, const char* column, int letters) {
    return bareColumn(db, QStringLiteral("select lower(left(%1, %2)) from BM_YD0000 where YPNM00 > 100000 and mod(YPNM00, 1999) = 0"
                                         " order by YPNM00 limit 10")
                              .arg(QLatin1String(column))
                              .arg(letters));
}

QString bareSearch(const QString& where, bool anyPharmacy, const QString& order) {
    return QStringLiteral(
               "select d.YPMC00, d.YPGG00, d.YPBM00, d.PYSM00, d.WBSM00, d.YPNM00, d.MZFYDW, d.K2J000, d.LSJ000, d.Z2J000,"
               " d.M2J000, d.GJJ000, k.YFBMBH, d.LBBH00, k.YKKCSL, d.YBLB00, k.YKKCSL, d.MZDJ00, d.DPDJ00, d.SJDJ00"
               " from BM_YD0000 d join YF_YPKCXX k on k.YPNM00 = d.YPNM00"
               " where %1 and d.LBBH00 in ('0', '3') and %2 order by %3 limit 30")
        .arg(where,
             anyPharmacy ? QStringLiteral("k.YFBMBH in (select BMBH00 from BM_BMBM00 where BMXZ00 in ('2', '3')"
                                          " and FLAG00 = '1' and YYID00 = '001')")
                         : QStringLiteral("k.YFBMBH = 7105"),
             order);
}

double medianMs(const QStringList& texts, int rounds, const std::function<void(const QString&)>& fn) {
    std::vector<double> v;
    for (const QString& t : texts) fn(t);  // warm-up
    for (int r = 0; r < rounds; ++r)
        for (const QString& t : texts) {
            QElapsedTimer timer;
            timer.start();
            fn(t);
            v.push_back(timer.nsecsElapsed() / 1e6);
        }
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TRxLine lineOf(int drug) {
    TRxLine l;
    l.drugNo = QString::number(drug);
    l.name = QStringLiteral("测试药品%1").arg(drug);
    l.unit = QStringLiteral("板");
    l.unitFactor = Quantity::of(10);
    l.price = Money::parse("1.2000");
    l.purchasePrice = Money::parse("1.0000");
    l.quantityText = QStringLiteral("2");
    l.insuranceClass = QStringLiteral("4");
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 20);
    const int seconds = BenchArg(args, "--seconds", 5);
    const int of = static_cast<int>(args.indexOf(QStringLiteral("--order-field")));
    const QString orderField = of > 0 ? args.value(of + 1) : QString();

    BenchCluster cluster(QStringLiteral("kv_rxbench"), 54381, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    try {
        module.ConnectMain(cluster.params());
        for (const QString& statement : QString::fromUtf8(kFill).split(u';', Qt::SkipEmptyParts)) ExecSql(statement);
        ExecSql(QStringLiteral("COMMIT"));
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptId = 1001;
    LoginSession.DeptHospitalId = QStringLiteral("001");
    DialogHook::activate();  // a refusal is recorded and printed, never waits for a person
    QSqlDatabase bare = cluster.openBare(QStringLiteral("rx-bare"));

    // the picker as the desk opens it: a cash patient of fee class 1, Western drugs
    TPrescriptionPricing desk(false);
    const QString anyPharmacyLike = QStringLiteral("lower(d.PYSM00) like :t");
    Search searches[] = {
        {"pinyin from the start, 3 letters", svPYM, pvXHPP, true, false, typedTexts(bare, "PYSM00", 3),
         bareSearch(QStringLiteral("lower(d.PYSM00) like :t"), false, QStringLiteral("d.PYSM00"))},
        {"pinyin from the start, 1 letter", svPYM, pvXHPP, true, false, typedTexts(bare, "PYSM00", 1),
         bareSearch(QStringLiteral("lower(d.PYSM00) like :t"), false, QStringLiteral("d.PYSM00"))},
        {"wubi from the start, 2 letters", svWBM, pvXHPP, true, false, typedTexts(bare, "WBSM00", 2),
         bareSearch(QStringLiteral("lower(d.WBSM00) like :t"), false, QStringLiteral("d.WBSM00"))},
        {"name anywhere", svMC, pvQHPP, true, false,
         {QStringLiteral("西林胶囊1"), QStringLiteral("洛芬片2"), QStringLiteral("草颗粒3"), QStringLiteral("溴索4"),
          QStringLiteral("地平口服液5")},
         bareSearch(QStringLiteral("lower(d.YPMC00) like :t"), false, QStringLiteral("d.YPMC00"))},
        {"pinyin, 3 letters, every pharmacy", svPYM, pvXHPP, false, false, typedTexts(bare, "PYSM00", 3),
         bareSearch(anyPharmacyLike, true, QStringLiteral("d.PYSM00"))},
        {"pinyin, 3 letters, insured patient", svPYM, pvXHPP, true, true, typedTexts(bare, "PYSM00", 3),
         bareSearch(QStringLiteral("lower(d.PYSM00) like :t"), false, QStringLiteral("d.PYSM00"))},
    };
    std::printf("drug picker over 20,000 drugs in 3 pharmacies, 30 rows listed, median of %d rounds (ms)%s\n", rounds,
                orderField.isEmpty() ? "" : qPrintable(QStringLiteral(", ordered first by ") + orderField));
    std::printf("%-38s %12s %12s %12s %7s\n", "search", "data module", "statement", "bare SELECT", "ratio");
    for (Search& s : searches) {
        desk.Pharmacy = s.pharmacy ? TRxPharmacy{7105, QStringLiteral("门诊西药房(二)")} : TRxPharmacy{};
        desk.Visit = {};
        if (s.insured) {
            // an insured cash patient as the demo's 吴二: fee class 3, centre "A"
            desk.Visit.feeCategory = QStringLiteral("3");
            desk.Visit.insuranceClass = QStringLiteral("A");
            desk.Visit.insuredKind = QStringLiteral("0");
        }
        const TQueryOption o = DrugPickerOption(desk, 0);
        auto statement = [&](const QString& t) {
            return BuildLookupStatement(o, s.field, s.mode, dvOracle, orderField, QString(), t, true);
        };
        const double module = medianMs(s.texts, rounds, [&](const QString& t) {
            const TLookupStatement st = statement(t);
            DbQuery q(&dm().DBHis);
            q.SetSql(st.sql);
            for (const auto& b : st.binds) q.Bind(b.first, b.second);
            q.Open();
            for (; !q.Eof(); q.Next()) (void)q.Field(0).AsString();
        });
        ExecSql(QStringLiteral("RollBack"));
        int rows = 0;
        const double ours = medianMs(s.texts, rounds, [&](const QString& t) {
            const TLookupStatement st = statement(t);
            rows = ::bareSelect(bare, st.sql, st.binds);
        });
        const double bareMs = medianMs(s.texts, rounds, [&](const QString& t) {
            ::bareSelect(bare, s.bare, {{QStringLiteral("t"), statement(t).binds.value(0).second}});
        });
        std::printf("%-38s %12.3f %12.3f %12.3f %7.2f\n", s.name, module, ours, bareMs, bareMs > 0 ? module / bareMs : 0.0);
        tableRow(QStringLiteral("drug picker keystroke, %1").arg(QString::fromUtf8(s.name)), module, bareMs, "ms");
        if (rows < 0) std::fprintf(stderr, "the picker's statement failed: %s\n", qPrintable(statement(s.texts.value(0)).sql));
    }
    {
        desk.Pharmacy = {7105, QStringLiteral("门诊西药房(二)")};
        desk.Visit = {};
        const TLookupStatement st =
            BuildLookupStatement(DrugPickerOption(desk, 0), svPYM, pvXHPP, dvOracle, orderField, QString(), typedTexts(bare, "PYSM00", 3).value(0), true);
        QString sql = st.sql;
        sql.replace(QStringLiteral(":BM0000"), QStringLiteral("'%1'").arg(st.binds.value(0).second.toString()));
        QSqlQuery plan(bare);
        if (plan.exec(QStringLiteral("explain (analyze, costs off, timing off) ") + sql)) {
            std::printf("plan of the 3-letter pinyin search:\n");
            while (plan.next()) std::printf("  %s\n", qPrintable(plan.value(0).toString()));
        }
    }

    // the line checks of 30 lines against the bare stock query of their drugs
    TPrescriptionPricing p(false);
    p.Pharmacy = {7105, QStringLiteral("门诊西药房(二)")};
    p.DoctorName = QStringLiteral("张伟");
    QStringList drugs;
    for (int i = 0; i < 30; ++i) {
        p.Lines << lineOf(100001 + i * 2);
        drugs << QString::number(100001 + i * 2);
    }
    bool checked = true;
    const double checkMs = perRoundMs(rounds * 10, [&] {
        checked = p.CheckLines().ok && checked;
        ExecSql(QStringLiteral("RollBack"));
    });
    const double stockMs = perRoundMs(rounds * 10, [&] {
        ::bareSelect(bare, QStringLiteral("select YPNM00, YKKCSL from YF_YPKCXX where YFBMBH = 7105"
                                          " and YPNM00 = any(string_to_array(:l, ',')::integer[])"),
                     {{QStringLiteral("l"), drugs.join(u',')}});
    });
    if (!checked) std::fprintf(stderr, "the 30 lines did not pass the checks\n");
    for (const auto& shown : DialogHook::shown()) std::fprintf(stderr, "shown: %s %s\n", qPrintable(shown.text), qPrintable(shown.detail));
    DialogHook::clear();
    reportRatio("line checks, 30 lines vs bare stock query", checkMs, stockMs);

    // the save of 20 lines (new prescriptions, numbers of their own) against pgbench's TPC-B
    p.Lines.resize(20);
    p.Doses = QStringLiteral("1");
    p.DoctorNo = QStringLiteral("201");
    p.DoctorDept = QStringLiteral("2101");
    p.DoctorPicked = true;
    p.Total = p.RoundTotal(*p.SumLines(1));
    qint64 number = 90000000;
    bool saved = true;
    auto saveOne = [&] {
        p.EditMode = 1;
        p.LoadedVersion = 0;
        p.PrescriptionNo = QString::number(++number);
        for (TRxLine& l : p.Lines) l.cfid.clear();
        saved = p.Save(false, QString(), QString()) == TPrescriptionPricing::Saved::Saved && saved;
    };
    const int trips = roundTripsOf(saveOne);
    const double saveMs = perRoundMs(rounds * 10, saveOne);
    if (!saved) std::fprintf(stderr, "a save failed\n");
    for (const auto& shown : DialogHook::shown()) std::fprintf(stderr, "shown: %s %s\n", qPrintable(shown.text), qPrintable(shown.detail));
    cluster.pgbenchInit(1);
    const double tps = cluster.pgbenchTps(1, seconds);
    std::printf("20-line save: %d round trips (the entry, the commit, the lines read back)\n", trips);
    tableRow(QStringLiteral("20-line prescription save: round trips"), trips, -1, "round trips");
    reportRatio("20-line save vs pgbench TPC-B (1 client)", saveMs, tps > 0 ? 1000.0 / tps : 0);
    module.DisconnectAll();
    return benchExit(checked && saved ? 0 : 1);
}
