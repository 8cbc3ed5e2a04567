// Prints the cost of the invoice split's registration and of the self-service invoice search
// against their bare forms: a ten-page split of a 100.00 invoice (one server call) against the
// same rows written by bare SQL, with the round trips of each, and the self-service search of one
// day over 500,000 invoices against the bare indexed SELECT.
//   invoicesplit_bench [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicewindows/invoicedesk.h"
#include "printing/split/invoicesplit.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);

    BenchCluster cluster(QStringLiteral("kv_splitbench"), 54493, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    const int invoices = 2 * (rounds + 1);
    try {
        module.ConnectMain(cluster.params());
        // invoices 95390000000001.. of 100.00 on the receipt's first cell; a book large enough
        ExecSql(QStringLiteral("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH) values (961, '西药费', 961, 1)"));
        ExecSql(QStringLiteral("update BM_PJLYQK set PJZZH0 = '1999999' where PJLYID = 1"));
        ExecSql(QStringLiteral(
            "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000, HJJE00, ZFJE00)"
            " select 95380000000000 + g, 95390000000000 + g, 9530, to_char(current_date, 'YYYYMMDD'), 1, 100, 100"
            " from generate_series(1, %1) g").arg(invoices));
        ExecSql(QStringLiteral(
            "insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, BRZJE0, ZFJE00, XJJE00, XJFKJE, CZY000, XM0000, XSRQ00)"
            " select 95390000000000 + g, 1, 95390000000000 + g, 9530, 100, 100, 100, 100, 1, '邵拆分', '20261219'"
            " from generate_series(1, %1) g").arg(invoices));
        ExecSql(QStringLiteral("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)"
                               " select 95390000000000 + g, 961, '西药费', 100, 1 from generate_series(1, %1) g")
                    .arg(invoices));
        // 500,000 invoices over a year, about 1,400 a day, each of its own settlement and patient
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00)"
                               " select 700000 + g, concat('SB', 700000 + g), concat('病人', g), 1, '0'"
                               " from generate_series(0, 49999) g"));
        ExecSql(QStringLiteral(
            "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000, HJJE00, ZFJE00)"
            " select 80000000000000 + g, 81000000000000 + g, 700000 + g % 50000,"
            " to_char(current_date - g % 365, 'YYYYMMDD'), 1, 10, 10 from generate_series(0, 499999) g"));
        ExecSql(QStringLiteral(
            "insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, XJJE00, CZY000, CZYXM0, SFDY00,"
            " FPDYRQ, FPDYSJ, XM0000)"
            " select 81000000000000 + g, 1, 81000000000000 + g, 700000 + g % 50000, lpad(g::text, 12, '0'), 10, 10, 10,"
            " case when g % 7 = 0 then 0 else 1 end, '演示收费员', case when g % 7 = 0 then 'N' else 'Y' end,"
            " to_char(current_date - g % 365, 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 600) * interval '1 minute', 'HH24:MI:SS'), '病人'"
            " from generate_series(0, 499999) g"));
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));

    // the split: loading and spreading are the window's; the figure is the registration and commit
    int next = 1, refused = 0;
    quint64 trips = 0;
    SplitWindowMode = QStringLiteral("1");
    // the window's loading and spreading stay outside the figure: only the registration and commit
    double splitTotalMs = 0;
    for (int round = 0; round <= rounds; ++round) {
        CurrentInvoiceId = 95390000000000 + next;
        TInvoiceSplit s;
        s.LoadOriginalInvoice(95380000000000 + next);
        s.FormShow();
        s.SetCount(10, LoginSession.OperatorName);
        ExecSql(QStringLiteral("COMMIT"));
        QElapsedTimer t;
        t.start();
        const quint64 before = DbConnection::StatementCount();
        const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, LoginSession.OperatorName);
        ExecSql(QStringLiteral("COMMIT"));
        trips = DbConnection::StatementCount() - before;
        if (round > 0) splitTotalMs += t.nsecsElapsed() / 1e6;  // the first round warms up
        if (!r.ok) {
            std::fprintf(stderr, "split refused: %s\n", qPrintable(r.message));
            ++refused;
        }
        ++next;
    }
    const double splitMs = splitTotalMs / rounds;
    quint64 bareTrips = 0;
    const double bareSplitMs = perRoundMs(rounds, [&] {
        const QString id = QString::number(95390000000000 + next);
        const QStringList statements{
            QStringLiteral("begin"),
            QStringLiteral("select * from SF_PJSYQK where PJH000 = %1 for update").arg(id),
            QStringLiteral("update SF_PJSYQK set PJZT00 = '3' where PJH000 = %1").arg(id),
            QStringLiteral("update BM_PJLYQK set PJDQH0 = lpad((PJDQH0::numeric + 10)::text, 7, '0') where PJLYID = 1"),
            QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, BRZJE0, ZFJE00, XJJE00, CZY000, SFDY00,"
                           " PJZT00, CFYPJH) select nextval('SQ_SF_PJSYQK_PJH000'), 1, %1, 9530, 10, 10, 10, 1, 'Y', '0', %1"
                           " from generate_series(1, 10)").arg(id),
            QStringLiteral("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) select PJH000, 961, '西药费', 10, 1"
                           " from SF_PJSYQK where CFYPJH = %1").arg(id),
            QStringLiteral("commit")};
        // a failing statement would leave the rest of the unit undone: a figure of nothing
        for (const QString& sql : statements) bareResultRows(bareExec(bare, sql), "bare split");
        bareTrips = statements.size();
        ++next;
    });
    reportRatio("ten-page split registration and commit vs its rows by bare SQL", splitMs, bareSplitMs);
    reportFigure("ten-page split registration: round trips", double(trips), "statements");
    reportFigure("the same rows by bare SQL: round trips", double(bareTrips), "statements");

    // the self-service search of one day, every edit blank, over 500,000 invoices
    TInvoiceDeskSearch s;
    s.From = s.To = QDate::currentDate().addDays(-3);
    int listed = 0;
    const double searchMs = perRoundMs(rounds, [&] {
        listed = static_cast<int>(SearchDeskInvoices(InvoiceDeskKind::SelfService, s).size());
        ExecSql(QStringLiteral("COMMIT"));
    });
    const DbBinds day{{QStringLiteral("d"), s.From.toString(QStringLiteral("yyyyMMdd"))}};
    int bareListed = 0;
    const double bareSearchMs = perRoundMs(rounds, [&] {
        bareListed = bareSelect(bare, QStringLiteral("select q.*, j.JZDH00 from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.FZPJH0"
                                                     " where q.FPDYRQ between :d and :d and q.ZFBZ00 = '0'"
                                                     " order by q.FPDYRQ desc, q.FPDYSJ desc"),
                                day);
    });
    reportRatio("self-service search of one day over 500,000 invoices vs bare indexed SELECT", searchMs, bareSearchMs);
    reportFigure("invoices listed for the day", listed, "rows");
    sameWork("self-service search: invoices", listed, bareListed);
    sameWork("split registration: refused", refused, 0);
    return benchExit();
}
