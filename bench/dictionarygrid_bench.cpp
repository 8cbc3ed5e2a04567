// Prints the figures of the inline-grid dictionaries and the accounting-item order against a
// throw-away cluster of its own: a save with the re-read of a 1,000-row list beside a bare UPDATE
// and SELECT, the input codes of 10,000 names beside a bare indexed look-up each, and the rebuild
// of the order over 500 items beside one bare INSERT ... SELECT; with the round trips of each.
//   dictionarygrid_bench [--rows N] [--names N] [--items N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "dictionaries/dictionarygrid.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "reports/accountingitems.h"

#include <QApplication>
#include <QHash>
#include <cstdio>

namespace {
// The panel of a window nobody looks at.
class HeadlessPanel : public TDictionaryPanel {
public:
    QString Text(const QString& f) const override { return texts.value(f); }
    void SetText(const QString& f, const QString& t) override { texts[f] = t; }
    void Focus(const QString&) override {}
    void StateChanged() override {}
    QHash<QString, QString> texts;
};
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int rows = BenchArg(a, "--rows", 1000);
    const int names = BenchArg(a, "--names", 10000);
    const int items = BenchArg(a, "--items", 500);
    const int rounds = BenchArg(a, "--rounds", 20);

    BenchCluster cluster(QStringLiteral("kvbench"), 55462, true);
    if (!cluster.ok()) return 1;
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorId = 0;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;
    bareWrite(bare, QStringLiteral("insert into BM_BRZTB0 (ZTBH00, ZTMC00, PY0000, WB0000)"
                                   " select 100 + n, '职退' || n, 'ZT' || n, 'BP' || n from generate_series(1, %1) n")
                        .arg(rows - 4));

    // a save of the last row with the list read again
    const TDictionaryGridMember& member = *DictionaryGridMember(QStringLiteral("TfrmMZSF_BRZT00"));
    HeadlessPanel panel;
    TDictionaryGridRules rules(member, panel);
    rules.Open();
    int flip = 0, refused = 0;
    const auto save = [&] {
        rules.RowChanged(rules.Rows.RecordCount() - 1);
        panel.texts[QStringLiteral("edPY0000")] = QStringLiteral("P%1").arg(++flip);
        if (!rules.Save()) ++refused;
    };
    const double saveMs = perRoundMs(rounds, save);
    const int saveTrips = roundTripsOf(save);
    const auto savedCode = [&] {
        return bareColumn(bare, QStringLiteral("select PY0000 from BM_BRZTB0 where ZTBH00 = %1").arg(100 + rows - 4)).value(0);
    };
    const QString oursCode = savedCode(), oursLast = QStringLiteral("P%1").arg(flip);
    long long bareUpdated = 0;
    int bareListed = 0;
    const auto bareSave = [&] {
        bareUpdated = bareWrite(bare, QStringLiteral("update BM_BRZTB0 set PY0000 = :p where ZTBH00 = :k"),
                                {{QStringLiteral("p"), QStringLiteral("Q%1").arg(++flip)}, {QStringLiteral("k"), 100 + rows - 4}});
        bareListed = int(bareColumn(bare, QStringLiteral("select * from VW_BM_BRZTB0 order by ZTBH00")).size());
    };
    const double bareSaveMs = perRoundMs(rounds, bareSave);
    std::printf("list of %d rows (bare %d)\n", rules.Rows.RecordCount(), bareListed);
    reportRatio("save with the list read again", saveMs, bareSaveMs);
    reportFigure("round trips of a save", saveTrips, "trips");
    sameWork("save: saves refused", refused, 0);
    sameKeys("save: the last row's code, as ours saved it last", {oursCode}, {oursLast});
    sameWork("save: rows the bare update wrote", 1, bareUpdated);
    sameWork("save: the list read again, rows", rules.Rows.RecordCount(), bareListed);

    // the input codes of many names
    QStringList texts;
    for (int i = 0; i < names; ++i) texts << QStringLiteral("门诊病人%1号类别").arg(i);
    // The bare side is the same call sent bare, name by name (it was an indexed look-up of another
    // table, a fifth of whose keys did not exist): both must give every name the same codes.
    QStringList oursCodes, bareCodes;
    QElapsedTimer t;
    t.start();
    for (const QString& n : texts) {
        StoredProc p(QStringLiteral("SP_YK_GETPYWB"));
        p.In(QStringLiteral("P_HZ"), n).Out(QStringLiteral("P_PY")).Out(QStringLiteral("P_WB"));
        dataModule.ExecProc(p);
        oursCodes << n + u'=' + p.Value(QStringLiteral("P_PY")).toString() + u'/' + p.Value(QStringLiteral("P_WB")).toString();
    }
    const double codesMs = double(t.nsecsElapsed()) / 1e6;
    ExecSql(QStringLiteral("Commit"));
    t.restart();
    for (const QString& n : texts) {
        PGresult* r = bareExec(bare, QStringLiteral("call SP_YK_GETPYWB(:hz, null, null)"), {{QStringLiteral("hz"), n}});
        if (r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            bareCodes << n + u'=' + QString::fromUtf8(PQgetvalue(r, 0, 0)) + u'/' + QString::fromUtf8(PQgetvalue(r, 0, 1));
        bareResultRows(r, "bare SP_YK_GETPYWB");
    }
    const double lookMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("%lld names coded (bare %lld)\n", static_cast<long long>(oursCodes.size()), static_cast<long long>(bareCodes.size()));
    reportRatio("SP_YK_GETPYWB per name", codesMs / names, lookMs / names);
    sameKeys("SP_YK_GETPYWB: every name's codes", oursCodes, bareCodes);

    // the rebuild of the accounting-item order
    // two statements: one exchange of the simple protocol (sent bound, they failed and the order
    // was rebuilt over the demo's items alone)
    bareScript(bare, QStringLiteral("delete from bm_yyhsxm where BH0000 not in ('HS01', 'HS02');"
                                    " insert into bm_yyhsxm (BH0000, hxxmmc, XSXLH0)"
                                    " select 'B' || lpad(n::text, 4, '0'), '核算' || n, n from generate_series(1, %1) n")
                         .arg(items - 2));
    const int itemCount = bareColumn(bare, QStringLiteral("select count(*) from bm_yyhsxm")).value(0).toInt();
    const auto stale = [&] { bareWrite(bare, QStringLiteral("delete from BM_PARAMS")); };
    const auto ordered = [&] { return bareColumn(bare, QStringLiteral("select BH0000 || ':' || XLH000::integer from BM_PARAMS")); };
    double rebuildMs = 0, bareMs = 0;
    int trips = 0;
    long long bareOrdered = 0;
    QStringList oursOrder;
    for (int i = 0; i <= rounds; ++i) {
        stale();
        t.restart();
        trips = roundTripsOf([] { RebuildAccountingItemOrder(); });
        if (i) rebuildMs += double(t.nsecsElapsed()) / 1e6;
        if (i == rounds) oursOrder = ordered();
        stale();
        t.restart();
        bareOrdered = bareWrite(bare, QStringLiteral("insert into BM_PARAMS (ID0000, BH0000, XMMC00, XGBH00, XLH000)"
                                                     " select HSXMID, BH0000, HSXMMC, substr(BH0000, 1, 2), row_number() over (order by XSXLH0, BH0000)"
                                                     "   from bm_yyhsxm"));
        if (i) bareMs += double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("%d accounting items (bare ordered %lld)\n", itemCount, bareOrdered);
    sameWork("rebuild: items ordered", oursOrder.size(), bareOrdered);
    sameKeys("rebuild: each item's place", oursOrder, ordered());
    reportRatio("rebuild of the order", rebuildMs / rounds, bareMs / rounds);
    reportFigure("round trips of a rebuild", trips, "trips");
    return benchExit();
}
