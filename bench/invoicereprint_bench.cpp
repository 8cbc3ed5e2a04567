// Prints the cost of the reprint desk against the bare forms: the search by a name's beginning
// over a day of 10^6 invoices against its bare indexed SELECT, and a five-page provincial split's
// registration (one server call, committed) against five bare inserts, with the round trips.
//   invoicereprint_bench [--rounds N] [--invoices N] [--explain]   (--explain: both search plans)
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "printing/invoicewindows/invoicedesk.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <tuple>

// Loads patients, settlements and invoices with generate_series, commits them, and then measures
// two things: the desk's search by name and the registration of a five-page split. Each is run
// through the program's data module and again over a separate bare connection, and the row counts
// of both sides are compared so that a ratio stands for equal work. The load has to be committed
// before the bare connection can see it. The split and its bare counterpart draw invoice ids from
// one running counter, so no invoice is used twice. Round trips and statements are counted beside
// the times.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);
    const int invoices = BenchArg(args, "--invoices", 1000000);

    BenchCluster cluster(QStringLiteral("kv_reprintbench"), 55587, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    // The same operator, id and name, is written into the generated invoices as CZY000 and CZYXM0,
    // and the name is passed again to the split registration.
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    try {
        module.ConnectMain(cluster.params());
        // Raises the end of the receipt book so that the numbers drawn by the split rounds fit
        // into it.
        ExecSql(QStringLiteral("update BM_PJLYQK set PJZZH0 = '1999999' where PJLYID = 1"));
        // 100,000 patients, the invoices over a year (about 2,700 a day), each of its own settlement
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00)"
                               " select 700000 + g, concat('SB', 700000 + g), concat('病人', g), 1, '0'"
                               " from generate_series(0, 99999) g"));
        // The series starts at 0, hence invoices - 1. Everything derives from g: g = 368 gives
        // settlement 80000000000368, invoice 81000000000368, patient 700368 and a date three days
        // back, since 368 % 365 = 3.
        ExecSql(QStringLiteral(
            "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000, HJJE00, ZFJE00)"
            " select 80000000000000 + g, 81000000000000 + g, 700000 + g % 100000,"
            " to_char(current_date - g % 365, 'YYYYMMDD'), 1, 10, 10 from generate_series(0, %1) g").arg(invoices - 1));
        // Uses the same g arithmetic as the settlements, so FZPJH0 finds its settlement and both
        // fall on the same day. The print times run minute by minute from 08:00 to 17:59, as g %
        // 600 stops at 599.
        ExecSql(QStringLiteral(
            "insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, XJJE00, XJFKJE, CZY000, CZYXM0,"
            " SFDY00, FPDYRQ, FPDYSJ, XM0000)"
            " select 81000000000000 + g, 1, 81000000000000 + g, 700000 + g % 100000, lpad(g::text, 12, '0'), 10, 10, 10, 10,"
            " 1, '演示收费员', 'Y', to_char(current_date - g % 365, 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 600) * interval '1 minute', 'HH24:MI:SS'), '病人'"
            " from generate_series(0, %1) g").arg(invoices - 1));
        // Only the first invoices get an item line, since only those are split: ids 0 to rounds *
        // 2 + 2, which is 23 invoices for 10 rounds. The split and the bare loop below take
        // consecutive ids from that range.
        ExecSql(QStringLiteral("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)"
                               " select 81000000000000 + g, 41, '西药', 10, 1 from generate_series(0, %1) g")
                    .arg(rounds * 2 + 2));
        // Without fresh statistics after the bulk load the planner would work from outdated row
        // estimates, and the search plans would say little.
        ExecSql(QStringLiteral("ANALYZE"));
        // The bare connection is another session and sees these rows only once they are committed.
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));

    // the search of one day by a name's beginning, as the cashier types it
    TInvoiceDeskSearch s;
    // Three days back matches g % 365 = 3, about 2,740 of 1,000,000 invoices. The name's beginning
    // fits 1,111 of the 100,000 patients (12, 120 to 129, 1200 to 1299, 12000 to 12999), so
    // roughly 30 rows are listed.
    s.From = s.To = QDate::currentDate().addDays(-3);
    s.PatientName = QStringLiteral("病人12");
    int listed = 0;
    const double searchMs = perRoundMs(rounds, [&] {
        listed = static_cast<int>(SearchDeskInvoices(InvoiceDeskKind::Reprint, s).size());
        // Ends the transaction in each round, so the commit is part of the search figure; the bare
        // SELECT sends none of its own.
        ExecSql(QStringLiteral("COMMIT"));
    });
    // The bare LIKE needs its own % after the same beginning that the desk receives in
    // PatientName; change the two together or the row counts differ.
    const DbBinds day{{QStringLiteral("d"), s.From.toString(QStringLiteral("yyyyMMdd"))},
                      {QStringLiteral("n"), QStringLiteral("病人12%")}};
    int bareListed = 0;
    const double bareSearchMs = perRoundMs(rounds, [&] {
        bareListed = bareSelect(bare, QStringLiteral("select q.*, j.JZDH00 from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.FZPJH0"
                                                     " join BM_BRXXB0 b on b.BRID00 = q.BRID00"
                                                     " where q.FPCXRQ = :d and q.PJZT00 = '0' and b.BRXM00 like :n"
                                                     " order by q.FPDYRQ desc, q.FPDYSJ desc"),
                                day);
    });
    reportRatio("reprint search of one day by name over the invoices vs bare indexed SELECT", searchMs, bareSearchMs);
    reportFigure("invoices listed", listed, "rows");
    sameWork("reprint search: invoices", listed, bareListed);
    // where the time goes: the desk's own statement sent bare (one round trip, planned for its
    // values), and the round trips of one search through the data module
    QVariantMap deskBinds;
    // The call also fills deskBinds with the values of its placeholders, which are then copied
    // into the list form that bareSelect takes.
    const QString deskSql = DeskInvoiceSearchSql(InvoiceDeskKind::Reprint, s, deskBinds);
    DbBinds deskValues;
    for (auto it = deskBinds.cbegin(); it != deskBinds.cend(); ++it) deskValues.push_back({it.key(), it.value()});
    int deskListed = 0;
    const double deskBareMs = perRoundMs(rounds, [&] { deskListed = bareSelect(bare, deskSql, deskValues); });
    reportRatio("the desk's search statement sent bare vs bare indexed SELECT", deskBareMs, bareSearchMs);
    sameWork("reprint search: the desk's statement sent bare, invoices", listed, deskListed);
    int exchanges = 0, statements = 0;
    // The observer gets the number of statements in each exchange, so the two totals can differ:
    // calls with 3 and 1 make two exchanges and four statements.
    DbConnection::SetRoundTripObserver([&](const DbConnection&, int n) {
        ++exchanges;
        statements += n;
    });
    SearchDeskInvoices(InvoiceDeskKind::Reprint, s);
    ExecSql(QStringLiteral("COMMIT"));
    // The observer refers to local counters, so it is removed before further calls could add to
    // them.
    DbConnection::SetRoundTripObserver({});
    reportFigure("reprint search with its commit: round trips", exchanges, "exchanges");
    reportFigure("reprint search with its commit: statements the server ran", statements, "statements");
    if (args.contains(QStringLiteral("--explain")))
        for (const auto& [what, sql, binds] : {std::tuple{"desk", deskSql, deskValues},
                                               std::tuple{"bare", QStringLiteral("select q.*, j.JZDH00 from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.FZPJH0"
                                                                                 " join BM_BRXXB0 b on b.BRID00 = q.BRID00"
                                                                                 " where q.FPCXRQ = :d and q.PJZT00 = '0' and b.BRXM00 like :n"
                                                                                 " order by q.FPDYRQ desc, q.FPDYSJ desc"),
                                                          day}}) {
            std::printf("-- %s\n", what);
            // With analyze the server really runs the statement, so the plan shows actual times
            // and rows beside the buffers touched.
            for (const QString& line : bareColumn(bare, QStringLiteral("explain (analyze, buffers) ") + sql, binds))
                std::printf("%s\n", qPrintable(line));
        }

    // five pages of a 10.00 invoice: the registration and its commit
    int next = 0, refused = 0;
    quint64 trips = 0;
    const double splitMs = perRoundMs(rounds, [&] {
        const qint64 id = 81000000000000 + next++;
        const quint64 before = DbConnection::StatementCount();
        StoredProc p(QStringLiteral("SP_SF_FPCF00_REG000_NEW"));
        // The arrays carry one entry for each of the five pages asked for in ad_FPSL00, and the
        // page amounts must add up to the original: 5 × 2 = 10, the value given as AD_YZJE00.
        p.In("AD_PJH000", id).In("as_SFBDFP", QStringLiteral("Y")).In("ad_CZY000", 1).In("as_CZYXM0", LoginSession.OperatorName)
            .In("as_SFZC00", QStringLiteral("Y")).In("ad_FPSL00", 5).In("ad_FPZS00", 1)
            .In("AS_JE0000", QStringLiteral("{{2,0,0,0,0,2,2},{2,0,0,0,0,2,2},{2,0,0,0,0,2,2},{2,0,0,0,0,2,2},{2,0,0,0,0,2,2}}"))
            .In("AS_FPXH00", QStringLiteral("{\"\",\"\",\"\",\"\",\"\"}")).In("AD_YZJE00", QStringLiteral("10"))
            .Out("AD_NEWPJH").Out("AS_NEWPJH").Out("AS_PJXH00").Out("AS_ZFXH00").Messages();
        dm().ExecProc(p);
        ExecSql(QStringLiteral("COMMIT"));
        // The difference covers the procedure call and its commit; the value of the last round is
        // the one reported.
        trips = DbConnection::StatementCount() - before;
        // A refusal is counted, not thrown, so the rounds go on; the comparison of refused with 0
        // at the end brings it to light.
        if (p.Failed()) {
            std::fprintf(stderr, "split refused: %s\n", qPrintable(p.YHMSG0()));
            ++refused;
        }
    });
    // the pages ours registered for its last invoice, and the rows each bare round inserted
    const QString pagesOf = QStringLiteral("select count(*) from SF_PJSYQK where CFYPJH = %1");
    // next - 1 is the last invoice split, so this has to be read before the bare loop moves next
    // on. The bare connection can see the pages because the round committed them.
    const int oursPages = bareColumn(bare, pagesOf.arg(81000000000000 + next - 1)).value(0).toInt();
    long long barePages = 0;
    int bareTrips = 0;
    const double bareMs = perRoundMs(rounds, [&] {
        const QString id = QString::number(81000000000000 + next++);
        // Both counters start again in each round, so they end up holding one round's work: 7
        // statements (begin, five inserts, commit) and 5 rows.
        bareTrips = 0;
        barePages = 0;
        const auto send = [&](const QString& sql) {
            ++bareTrips;
            return bareWrite(bare, sql);
        };
        send(QStringLiteral("begin"));
        for (int k = 0; k < 5; ++k)
            barePages += send(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, BRZJE0, ZFJE00, XJJE00,"
                                             " CZY000, SFDY00, PJZT00, CFYPJH) values (nextval('SQ_SF_PJSYQK_PJH000'), 1,"
                                             " %1, 700000, 2, 2, 2, 1, 'Y', '0', %1)")
                                  .arg(id));
        send(QStringLiteral("commit"));
    });
    reportRatio("five-page split registration and commit vs five bare inserts", splitMs, bareMs);
    reportFigure("five-page split registration: round trips", double(trips), "statements");
    reportFigure("five bare inserts: round trips", bareTrips, "statements");
    sameWork("split registration: refused", refused, 0);
    sameWork("split registration: pages of one invoice", oursPages, barePages);
    return benchExit();
}
