// Prints the cost of the dictionary windows against bare SQL: the operator's settings saved by
// 系统参数设置 against the same upserts; the contract-unit list over 10,000 units (one number, and
// every unit in use) and one unit's credit patients over 100,000 credit rows against bare indexed
// SELECTs; a credit patient's save against the same writes; the patient picker limited to
// patients without a unit over 1,000,000 patients, to its first rows. Round trips of the saves.
//   dictionaries_bench [--rounds N]
#include "benchcluster.h"
#include "benchpatients.h"
#include "benchtiming.h"
#include "dictionaries/contractunits.h"
#include "dictionaries/sysparams.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "foundation/ui/procedureunit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Put in place before the settings window is built; the method picked for it below is the
    // first of these two names.
    qputenv("KAVREL_INPUT_METHODS", "拼音输入法;五笔输入法");
    QApplication app(argc, argv);
    DialogHook::activate();
    const int rounds = BenchArg(app.arguments(), "--rounds", 10);

    BenchCluster cluster(QStringLiteral("kv_dictbench"), 54493, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    // The rows go in through the program's main connection. The credit patients are numbered so
    // that g / 1000 gives the unit: g = 41000 is patient 2041000 with BRGFZH JZ41000 in unit 10001
    // + 41 = 10042, the patient and unit used further down.
    const bool made = BenchPrepare(module, cluster, [&] {
        // 10,000 units; 100,000 patients with a credit row each, 1,000 per unit of the first 100
        ExecSql(QStringLiteral("insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, DWQC00, DWBXBH, DWZL00, SFYX00)"
                               " select 10000 + g, lpad(g::text, 6, '0'), concat('单位', g), concat('单位全称', g),"
                               " concat('B', g), '行政', case when g % 10 = 0 then 'N' else 'Y' end"
                               " from generate_series(1, 10000) g"));
        // Integer division puts g = 0 to 999 in unit 10001 and g = 99000 to 99999 in unit 10100, a
        // thousand patients for each of the hundred units.
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, TYDWID, BRGFZH)"
                               " select 2000000 + g, concat('DB', g), concat('记账', g), '男', '19800101', 1, '0',"
                               " 10001 + g / 1000, concat('JZ', g) from generate_series(0, 99999) g"));
        // Repeats the unit and BRGFZH of the patient rows above, from the same g. The ceiling
        // starts at 1000, which is also where the counter of the credit saves starts.
        ExecSql(QStringLiteral("insert into BM_JZBRXX (BRID00, SFYX00, KSRQ00, JSRQ00, TYDWID, BRGFZH, JZSX00)"
                               " select 2000000 + g, 'Y', '20260101', '20261231', 10001 + g / 1000, concat('JZ', g), 1000"
                               " from generate_series(0, 99999) g"));
        // 900,000 patients without a unit beside them: 1,000,000 in all
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                               " select 3000000 + g, concat('PK', g), concat(case when g % 100 = 0 then '挑选' else '普通' end, g),"
                               " '女', 1, '0' from generate_series(0, 899999) g"));
    });
    if (!made) return 1;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    // The bare statements on XT_YHCS00 name YGBH00 = 1 literally, so they have to follow if this
    // operator changes.
    LoginSession.OperatorId = 1;

    // the settings, as 确定(&Q) saves them
    TfrmMZSF_SysParams settings;
    // Called by hand because the window is never put on the screen here; it comes before the
    // fields are set so that it cannot overwrite them.
    settings.FormShow();
    settings.edInputMethod->setEditText(QStringLiteral("拼音输入法"));
    settings.edInputMethodType->setEditText(QStringLiteral("名称"));
    // Shared with the credit saves below: the first report prints the refused settings saves, the
    // last one the sum of both kinds.
    int refused = 0;
    const auto save = [&] {
        if (!settings.SaveSettings()) ++refused;
    };
    // the operator's own settings, so the keys ours writes are the ones read back
    bareWrite(bare, QStringLiteral("delete from XT_YHCS00 where YGBH00 = 1"));
    // The saved keys have to be read between our rounds and the bare ones. The bare upserts write
    // keys for the same operator, so a later read could no longer tell which side wrote them.
    const double settingsMs = perRoundMs(rounds, save);
    const int settingsTrips = roundTripsOf(save);
    // Read over the second connection, which sees committed rows only, so a save that left its
    // transaction open would show up as missing keys.
    const QStringList savedKeys = bareColumn(bare, QStringLiteral("select NAME00 from XT_YHCS00 where YGBH00 = 1"));
    const QStringList bareKeys{"HZSRF0",  "FZSRF0", "IPTDRT", "RTNRUM",    "XSTBAR",  "NEWFPGS",    "SF_QYKPXT",    "MZFP00",
                               "MZGHD0",  "MZYJJD", "MZRQD0", "SF_MZBLDY", "MZJSD0",  "SF_SFDYJSD", "SF_SFDYYJJTK", "SF_SFDYJSD_TK"};
    // one exchange of four statements (a bound statement takes one only: sent so, they failed)
    long long bareSettingsRows = 0;
    // The advisory lock is held to the commit, as part of the exchange being timed. With the
    // conflict clause each later round updates the same 16 rows, so the table does not grow from
    // round to round.
    const double bareSettingsMs = perRoundMs(rounds, [&] {
        bareSettingsRows = bareScript(bare, QStringLiteral(
            "begin; select pg_advisory_xact_lock(hashtext('XT_YHCS00'), 1);"
            " insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) select 1, n, 'Y' from unnest(array['") +
                               bareKeys.join(QStringLiteral("', '")) + QStringLiteral("']) n"
            " on conflict (YGBH00, NAME00) do update set VALUE0 = excluded.VALUE0; commit;"));
    });
    sameKeys("settings saved: the operator's keys", savedKeys, bareKeys);
    // The select of the lock returns a row of its own, so 16 keys are expected to count as 17.
    sameWork("settings saved: rows written (and the lock's row)", bareKeys.size() + 1, bareSettingsRows);
    reportRatio("operator settings saved (16 settings) vs bare upserts", settingsMs, bareSettingsMs);
    reportFigure("round trips of one settings save", settingsTrips, "trips");
    reportFigure("settings saves refused", refused, "rounds");

    // the unit list
    TGridQuery units;
    // FetchAll is there so that the whole list is read, as bareSelect reads its whole result;
    // stopping at the first rows would make the two sides unequal. The COMMIT ends the transaction
    // before the next round and counts in the time.
    const auto list = [&](const TContractUnitFilter& f) {
        PrepareUnitQuery(units, f);
        units.Open();
        units.FetchAll();
        ExecSql(QStringLiteral("COMMIT"));
    };
    TContractUnitFilter one;
    // The number of the unit with g = 4242, padded to six digits as the fill does it. 4242 is no
    // multiple of ten, so the unit is in use.
    one.number = QStringLiteral("004242");
    const double oneMs = perRoundMs(rounds, [&] { list(one); });
    // Kept now, because the same query object is opened again for the whole list and its count
    // then changes.
    const int oneListed = units.RecordCount();
    int bareOne = 0;
    const double bareOneMs = perRoundMs(rounds, [&] {
        bareOne = bareSelect(bare, QStringLiteral("select * from BM_TYDWB0 where DWBH00 = :bh"), {{QStringLiteral("bh"), one.number}});
    });
    reportRatio("unit list, one number of 10,000 units vs bare SELECT", oneMs, bareOneMs);
    sameWork("unit list, one number: units", oneListed, bareOne);
    const double allMs = perRoundMs(rounds, [&] { list(TContractUnitFilter{}); });
    std::printf("units in use listed: %d\n", units.RecordCount());
    int bareAll = 0;
    const double bareAllMs = perRoundMs(rounds, [&] {
        bareAll = bareSelect(bare, QStringLiteral("select * from BM_TYDWB0 where SFYX00 = 'Y' order by DWBH00"));
    });
    // The fill marks each tenth unit 'N', which takes 1,000 from the 10,000 and leaves these
    // 9,000.
    reportRatio("unit list, every unit in use (9,000) vs bare SELECT", allMs, bareAllMs);
    sameWork("unit list, every unit in use: units", units.RecordCount(), bareAll);

    // one unit's credit patients
    TGridQuery credits;
    const double creditMs = perRoundMs(rounds, [&] {
        // Unit 10042 owns g = 41000 to 41999, so 1,000 of the 100,000 credit rows are expected.
        PrepareCreditPatientQuery(credits, 10042, true);
        credits.Open();
        credits.FetchAll();
        ExecSql(QStringLiteral("COMMIT"));
    });
    std::printf("credit patients of one unit: %d\n", credits.RecordCount());
    int bareCredits = 0, bareView = 0;
    const double bareCreditMs = perRoundMs(rounds, [&] {
        bareCredits = bareSelect(bare, QStringLiteral("select * from BM_JZBRXX where TYDWID = 10042 and SFYX00 = 'Y'"));
    });
    reportRatio("credit patients of one unit over 100,000 rows vs bare SELECT", creditMs, bareCreditMs);
    // the same joined rows read bare: what the server's plan costs, apart from the grid's fetch
    const double bareViewMs = perRoundMs(rounds, [&] {
        bareView = bareSelect(bare, QStringLiteral("select * from VW_BM_JZBRXX where TYDWID = 10042 and SFYX00 = 'Y' order by BRGFZH, JZBRID"));
    });
    reportRatio("credit patients of one unit, the joined view read bare vs bare SELECT", bareViewMs, bareCreditMs);
    sameWork("credit patients of one unit: rows", credits.RecordCount(), bareCredits);
    sameWork("credit patients of one unit: the view's rows", credits.RecordCount(), bareView);

    // a credit patient's ceiling changed, as the dialog saves it
    const QString jzbrid = bareColumn(bare, QStringLiteral("select JZBRID from BM_JZBRXX where BRID00 = 2041000")).value(0);
    int ceiling = 1000;
    // Each call sends a ceiling one higher than the last, starting with 1001, so that no round
    // saves the value already stored and the final value shows whether the last save arrived.
    const auto creditSave = [&] {
        StoredProc p(QStringLiteral("SP_SF_JZBRB0_EDIT00"));
        // Number, BRBLH0, BRGFZH, name and unit all belong to g = 41000 of the fill; only the
        // ceiling differs from what is stored there, and fields the fill left out go in as empty
        // text or null.
        p.In("AD_JZBRID", jzbrid.toLongLong()).In("AD_BRID00", 2041000).In("AS_BRBLH0", "DB41000").In("AS_MRN000", "")
            .In("AS_BRGFZH", "JZ41000").In("AS_KSRQ00", "20260101").In("AS_JSRQ00", "20261231")
            .In("AD_JZSX00", QString::number(++ceiling)).In("AD_DBRBH0", QVariant()).In("AS_DBRXM0", "").In("AS_GX0000", "")
            .In("AS_BZ0000", "").In("AS_BRXM00", "记账41000").In("AS_BRXB00", "男").In("AS_BRCSRQ", "19800101")
            .In("AS_BRHYZK", "").In("AS_BRZY00", "").In("AS_BRMZ00", "").In("AS_BRZJBH", "").In("AS_FBMC00", "自费")
            .In("AS_BRDH00", "").In("AS_BRJTDZ", "").In("AS_BRYB00", "").In("AD_TYDWID", 10042).In("AS_TYDWMC", "")
            .In("AS_BRLXGX", "").In("AS_BRLXXM", "").In("AS_BRLXDZ", "").In("AS_BRLXDH", "").In("AS_BRZTQK", "")
            .In("AS_BRLX00", "").In("AS_YBZXMC", "").In("AS_BRLBMC", "").In("AS_BEIZHU", "").In("AD_CZY000", 1)
            .In("AS_CZYXM0", "x").In("AS_CZBZ00", "2").Messages();
        if (!RunProcedureUnit(p)) ++refused;
    };
    const double saveMs = perRoundMs(rounds, creditSave);
    const int saveTrips = roundTripsOf(creditSave);
    // Reads the stored ceiling over the bare connection, so it shows what was committed, whichever
    // side wrote it. The cast drops the decimals so that the text converts to a whole number.
    const auto ceilingNow = [&] {
        return bareColumn(bare, QStringLiteral("select JZSX00::bigint from BM_JZBRXX where JZBRID = %1").arg(jzbrid)).value(0).toLongLong();
    };
    // Must run before the bare rounds, which raise the same row further.
    sameWork("credit save: the ceiling ours wrote", ceilingNow(), ceiling);
    // one exchange of six statements (sent bound, they failed at once); each round raises the
    // ceiling by one, as each of ours does
    long long bareSaveRows = 0;
    const double bareSaveMs = perRoundMs(rounds, [&] {
        // Locks the credit row, then the patient row, and holds both to the commit. The new
        // ceiling is computed from the stored one, so these rounds go on from where ours ended.
        bareSaveRows = bareScript(bare, QStringLiteral(
            "begin; select 1 from BM_JZBRXX where JZBRID = %1 for update;"
            " select 1 from BM_BRXXB0 where BRID00 = 2041000 for update;"
            " update BM_BRXXB0 set BRXM00 = '记账41000', TYDWID = 10042, BRGFZH = 'JZ41000' where BRID00 = 2041000;"
            " update BM_JZBRXX set JZSX00 = JZSX00 + 1, KSRQ00 = '20260101', JSRQ00 = '20261231' where JZBRID = %1; commit;")
                                       .arg(jzbrid));
    });
    // Two locking selects and two updates, each meeting one row by its number, make the 4.
    sameWork("credit save: rows the bare statements locked and wrote", 4, bareSaveRows);
    // The one extra stands for a run of the function beyond the counted rounds: with 10 rounds, a
    // ceiling of 1012 left by our saves has to read 1023 here. The counter itself is not moved by
    // the bare side.
    sameWork("credit save: the ceiling after the bare rounds", ceilingNow(), ceiling + rounds + 1);
    reportRatio("credit patient saved vs bare SQL", saveMs, bareSaveMs);
    reportFigure("round trips of one credit save", saveTrips, "trips");
    reportFigure("credit saves and settings saves refused", refused, "rounds");

    // the picker offering patients without a unit, to its first rows
    TfrmZYSF_ShowBRXX00 picker;
    // Leaves the 900,000 patients of the last insert; the 100,000 credit patients all have a unit.
    picker.SetCondition(QStringLiteral("TYDWID is null"));
    picker.MatchRadio(0)->setChecked(true);
    const double pickMs = perRoundMs(rounds, [&] {
        // Only multiples of 100 bear this name, so the text matches 1200, the ten from 12000 to
        // 12900 and the hundred from 120000 to 129900: 111 patients, well under the limit of 500
        // in the bare select.
        picker.SearchEdit()->setText(QStringLiteral("挑选12"));
        picker.Search();
        ExecSql(QStringLiteral("COMMIT"));
    });
    std::printf("picker rows: %d\n", picker.Query()->RecordCount());
    int barePicked = 0;
    const double barePickMs = perRoundMs(rounds, [&] {
        barePicked = bareSelect(bare, QStringLiteral("select BRID00, BRBLH0, MRN000, BRXM00, BRXB00, BRCSRQ, BRZJBH, TYDWMC, BRGFZH"
                                                     " from BM_BRXXB0 where TYDWID is null and BRXM00 like '挑选12%' limit 500"));
    });
    reportRatio("patient picker, no unit, over 1,000,000 patients vs bare SELECT", pickMs, barePickMs);
    sameWork("patient picker: rows", picker.Query()->RecordCount(), barePicked);
    return benchExit();
}
