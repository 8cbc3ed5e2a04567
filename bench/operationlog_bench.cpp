// Operation log figures on a throw-away cluster with the demo hospital and 2,000,000 log rows over
// two months: the window's content search (its select on the report connection, the content cut
// to whole characters as the grid shows it) against the bare indexed SELECT of the same rows, for a
// rare word over a month, a common one over a day, and a month without a content text.
//
//   operationlog_bench [--rounds 10] [--rows 2000000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "reports/lookupqueries.h"
#include "shell/workstation.h"

#include <QApplication>
#include <cstdio>

namespace {
// The window's run: the select, then the content of every row cut as the grid shows it.
int run(const TReportSql& r) {
    TGridQuery rows;
    dm().RunReport([&](DbQuery& q) {
        rows.SetConnection(q.connection());
        rows.SetSql(r.sql);
        rows.SetParams(r.binds);
        rows.Open();
    });
    const int f = rows.FieldIndex(QStringLiteral("CZNR00"));
    for (int i = 0; i < rows.RecordCount(); ++i) rows.SetText(i, f, gbk::leftBytes(rows.Field(i, f).AsString(), 255));
    return rows.RecordCount();
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);
    const int count = BenchArg(args, "--rows", 2000000);
    BenchCluster cluster(QStringLiteral("kv_oplogbench"), 54403, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();
    LoginSession.OperatorId = 1;
    // every 10,000th row names a rare patient; a fifth of them a common word
    ExecSql(QStringLiteral(
                "insert into XT_XTCZRZ (CZID00, CZTABLE, CZLX00, CZRYBM, DATAID, CZNR00, CZRQ00, CZSJ00)"
                " select 90000000 + n, case n % 4 when 0 then 'BM_BRXXB0' when 1 then 'IC_YHXX00' when 2 then 'SF_BRZHXX' else 'XT_YHZB00' end,"
                " n % 4, 1 + n % 3, (5201 + n % 3)::text,"
                " concat('修改病人信息 ', case when n % 10000 = 0 then '罕见姓名' || n when n % 5 = 0 then '联系电话' else '家庭住址' end,"
                " ' 由 ', md5(n::text), ' 改为 ', md5((n + 1)::text)),"
                " to_char(date '20261001' + n % 61, 'YYYYMMDD'), to_char(time '00:00' + (n % 86400) * interval '1 second', 'HH24:MI:SS')"
                " from generate_series(1, %1) n")
                .arg(count));
    ExecSql(QStringLiteral("Commit"));
    ExecSql(QStringLiteral("analyze XT_XTCZRZ"));
    ExecSql(QStringLiteral("Commit"));
    std::printf("%d operation log rows over two months\n", count);

    struct Case {
        const char* what;
        QString from, to, content;
    };
    const QString bareHead = QStringLiteral(
        "select X.CZID00, X.CZTABLE, X.CZLX00, X.CZRQ00, X.CZSJ00, Y.ZWXM00, X.CZNR00 from XT_XTCZRZ X"
        " join BM_YGBM00 Y on Y.YGBH00 = X.CZRYBM where (X.CZRQ00, X.CZSJ00) between (cast(:d1 as varchar), cast(:t1 as varchar)) and (cast(:d2 as varchar), cast(:t2 as varchar))");
    for (const Case& c : {Case{"content search, a rare name over a month", "2026100100:00:00", "2026103123:59:59", "罕见姓名"},
                          Case{"content search, a common word over a day", "2026101500:00:00", "2026101523:59:59", "联系电话"},
                          Case{"no content text, a day", "2026101500:00:00", "2026101523:59:59", ""}}) {
        const TReportSql ours = LookupQueries::OperationLog(c.from, c.to, QString(), c.content, -1);
        DbBinds binds = {{QStringLiteral("d1"), c.from.left(8)}, {QStringLiteral("t1"), c.from.mid(8)},
                         {QStringLiteral("d2"), c.to.left(8)}, {QStringLiteral("t2"), c.to.mid(8)}};
        QString bare = bareHead;
        if (!c.content.isEmpty()) {
            bare += QStringLiteral(" and X.CZNR00 like :c");
            binds.append({QStringLiteral("c"), u'%' + c.content + u'%'});
        }
        bare += QStringLiteral(" order by X.CZID00");
        const int shown = run(ours);
        const double ms = perRoundMs(rounds, [&] { run(ours); });
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(db.DBHis.raw(), bare, binds); });
        std::printf("%d rows: ", shown);
        reportRatio(c.what, ms, bareMs);
        sameWork(c.what, shown, bareRows);
    }
    return benchExit();
}
