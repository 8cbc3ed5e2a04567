// Public-medical account-sheet figures over 300,000 invoices of a year (6,000 public-medical
// patients of two sheet categories, two lines an invoice):
// - the available list of 门诊记账单管理 for this month, alone and with a certificate prefix,
//   against the bare indexed SELECT of the same invoices;
// - a 50-invoice sheet saved (the server entry that locks category, month and sheet, books every
//   invoice and writes the lines, then the commit) against bare SQL writing the same rows, with the
//   save's round trips; the sheet is undone between rounds, outside the figure;
// - the fee certificate of a settlement filled and rendered to PDF, city form and new layout,
//   against the bare SELECTs of its rows.
//   gfsheet_bench [--rounds N] [--invoices N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/gfsheet.h"
#include "printing/invoicecertificate.h"
#include "printing/invoiceforms.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Used both for the number of patients made and as the modulus that spreads the invoices. The two
// must agree, or invoices would point at patient numbers that don't exist.
constexpr int kPatients = 6000;

// Removes every sheet numbered 1000 or higher, which covers all sheets of the bench because the
// sequence is set to start there. Putting GYJZD0 back to 0 makes the invoices available again, so
// the next round can book the same ones. It serves the desk's saves and the bare ones alike, as
// both draw from that sequence.
void undoSheets() {
    ExecSql(QStringLiteral("update SF_PJSYQK set GYJZD0 = 0 where GYJZD0 >= 1000"));
    ExecSql(QStringLiteral("delete from SF_GYZDMX where GYJZD0 >= 1000"));
    ExecSql(QStringLiteral("delete from SF_GYJZDH where GYJZD0 >= 1000"));
    ExecSql(QStringLiteral("COMMIT"));
}

// Writes the invoice ids as a PostgreSQL array literal, such as {7600000000002,7600000000004},
// which the bare statements cast to numeric[]. An empty list gives {}, which matches no row.
QString idArray(const QList<TGfInvoice>& rows) {
    QStringList t;
    for (const TGfInvoice& i : rows) t << QString::number(i.id);
    return u'{' + t.join(u',') + u'}';
}

}  // namespace

// Seeds the cluster in one try block, then measures the list, the sheet save and the certificate
// in that order. The later parts lean on the earlier ones: the save takes its fifty invoices from
// the list, and undoSheets keeps them free for the next round.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 10);
    const int invoices = BenchArg(args, "--invoices", 300000);

    BenchCluster cluster(QStringLiteral("kv_gfsheetbench"), 54529, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    // Keeps message boxes from waiting for a person while the bench runs unattended.
    DialogHook::activate();
    const QDate today = QDate::currentDate();
    try {
        module.ConnectMain(cluster.params());
        // patients 600000… of the kind 公医 with fee class 4 (category 1) and 5 (category 2),
        // certificates GB00000…; the invoices spread over the patients and the days of a year
        ExecSql(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, BRGFZH)"
            " select 600000 + g, concat('MZ', 600000 + g), concat('公医', g), '男', 4 + g % 2, '0', concat('GB', lpad(g::text, 5, '0'))"
            " from generate_series(0, %1) g")
                    .arg(kPatients - 1));
        // 7919 shares no factor with 6000, so any 6,000 invoices in a row reach each patient once,
        // and 300,000 give each one fifty. Invoice 1 goes to patient 601919, invoice 2 to 603838.
        // The bigint cast is needed because 300000 * 7919 is about 2.38 billion, beyond a 32-bit
        // integer.
        ExecSql(QStringLiteral(
            "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH)"
            " select 9600000000000 + i, 7600000000000 + i, 600000 + (i::bigint * 7919) % %2, to_char(current_date - i % 365, 'YYYYMMDD'),"
            " '09:00:00', 1, 0 from generate_series(1, %1) i")
                    .arg(invoices)
                    .arg(kPatients));
        // Derived from the settlements just made, picked by their number range. The serial is the
        // settlement's offset padded to eight digits, so invoice 12 gets 00000012.
        ExecSql(QStringLiteral(
            "insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, CZY000, SFDY00, CZYXM0,"
            " FPDYRQ, FPDYSJ, XM0000, XB0000)"
            " select PJH000, PJH000, lpad((JZDH00 - 9600000000000)::text, 8, '0'), BRID00, '000000000106', 80, 2, 78, 1, 'Y',"
            " '演示收费员', JZRQ00, JZSJ00, '公医', '男' from SF_JZB000 where JZDH00 > 9600000000000"));
        // The two lines add up to the invoice: 20.00 + 60.00 = 80, with a patient's share of 20.00
        // * 0.1 = 2, leaving the 78 written above.
        ExecSql(QStringLiteral(
            "insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)"
            " select PJH000, 11, '西药费', 20.00, 0.1 from SF_PJSYQK where PJH000 > 7600000000000"
            " union all select PJH000, 13, '检查费', 60.00, 0 from SF_PJSYQK where PJH000 > 7600000000000"));
        // With false as the last argument the next nextval returns 1000 itself, so no sheet of the
        // bench falls below the limit undoSheets works with.
        ExecSql(QStringLiteral("select setval('SQ_SF_PJSYQK_GYJZD0', 1000, false)"));
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%d invoices of %d public-medical patients over a year\n", invoices, kPatients);

    // ---- the available list of this month ----
    const QString month = today.toString(QStringLiteral("yyyy-MM"));
    TGfSheetDesk desk;
    desk.maximum = TGfSheetDesk::LoadMaximum();
    desk.queriedCategory = 1;
    desk.queriedMonth = month;
    // From the first of the month to today, so the list grows with the day on which the bench is
    // run.
    const TGfFilter monthOnly{QDate(today.year(), today.month(), 1), today, QString(), QString()};
    TGfFilter withPrefix = monthOnly;
    withPrefix.certPrefix = QStringLiteral("GB0012");  // patients 120-129, five of category 1
    desk.LoadOpenSheet();
    desk.ListAvailable(withPrefix);
    const qsizetype prefixed = desk.available.size();
    desk.ListAvailable(monthOnly);
    ExecSql(QStringLiteral("COMMIT"));
    std::printf("this month: %lld invoices listed, %lld with prefix GB0012\n", static_cast<long long>(desk.available.size()),
                static_cast<long long>(prefixed));
    // Fifty is what the sheet below takes from the list. A shortage is only reported, and the run
    // goes on.
    if (desk.available.size() < 50 || prefixed == 0) std::fprintf(stderr, "fewer invoices listed than made\n");

    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    // Fee class 4 stands here for category 1, the one the desk was told to query. An empty :gf
    // switches the certificate condition off, so one text serves both filters.
    const QString bareList = QStringLiteral(
        "select q.PJH000, q.PJXH00, b.BRBLH0, q.GHH000, b.BRXM00, b.BRXB00, b.BRGFZH, q.BRZJE0, q.CZYXM0, q.FPDYRQ, q.FPDYSJ, q.BRID00"
        " from SF_PJSYQK q join BM_BRXXB0 b on b.BRID00 = q.BRID00"
        " where q.GYJZD0 = 0 and q.FPDYRQ between :ks and :js and q.PJZT00 = '0' and q.ZFBZ00 = '0'"
        " and b.YBLB00 = '0' and b.FBBH00 = 4 and (coalesce(:gf, '') = '' or (b.BRGFZH || '*') like :gfp)"
        " order by q.PJH000");
    // The dates are bound as yyyyMMdd text, the form in which the invoices were seeded, so BETWEEN
    // on text follows the calendar. The prefix pattern comes from the desk's own CertPattern, so
    // both sides match by the same rule.
    const auto binds = [&](const TGfFilter& f) {
        return DbBinds{{QStringLiteral("ks"), f.from.toString(QStringLiteral("yyyyMMdd"))},
                       {QStringLiteral("js"), f.to.toString(QStringLiteral("yyyyMMdd"))},
                       {QStringLiteral("gf"), f.certPrefix},
                       {QStringLiteral("gfp"), TGfSheetDesk::CertPattern(f.certPrefix)}};
    };
    for (const TGfFilter* f : std::initializer_list<const TGfFilter*>{&monthOnly, &withPrefix}) {
        const double ours = perRoundMs(rounds, [&] {
            desk.ListAvailable(*f);
            ExecSql(QStringLiteral("COMMIT"));
        });
        const DbBinds b = binds(*f);
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, bareList, b); });
        const char* what = f->certPrefix.isEmpty() ? "available list, month (300,000 invoices)" : "available list, month + prefix";
        reportRatio(what, ours, bareMs);
        // Compares the row counts of the last round on each side, since a ratio means little if
        // the two lists differ.
        sameWork(what, static_cast<long long>(desk.available.size()), bareRows);
    }

    // ---- a 50-invoice sheet ----
    desk.ListAvailable(monthOnly);
    ExecSql(QStringLiteral("COMMIT"));
    const QList<TGfInvoice> fifty = desk.available.mid(0, 50);
    // Puts the desk back to an unsaved group of the same fifty invoices. undoSheets resets only
    // the database, not what the desk remembers of its last save.
    const auto fresh = [&] {
        desk.currentSheet = -1;
        desk.loadedIds.clear();
        desk.group = fifty;
        desk.unsaved = true;
    };
    fresh();
    // Counted on a save of its own, which is undone before the timed rounds begin.
    const int trips = roundTripsOf([&] { desk.Save(1); });
    undoSheets();
    double saveMs = 0;
    int refused = 0;
    // Runs one round more than asked: with 10 rounds there are 11 saves, and the sum of the last
    // 10 is divided by 10. The time is taken before undoSheets, so the undo stays out of it.
    for (int i = 0; i <= rounds; ++i) {
        fresh();
        QElapsedTimer t;
        t.start();
        const TGfSaveResult r = desk.Save(1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!r.ok) {
            ++refused;
            std::fprintf(stderr, "save refused: %s %s\n", qPrintable(r.message), qPrintable(r.detail));
        }
        if (i > 0) saveMs += ms;  // the first is the warm-up
        undoSheets();
    }
    saveMs /= rounds;
    // bare: the same rows written by plain statements in one transaction
    const DbBinds ids{{QStringLiteral("ids"), idArray(fifty)}};
    double bareSaveMs = 0;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer t;
        t.start();
        // currval is kept per session, so the update and the lines get the number the first insert
        // drew on this same connection. For the fifty invoices item 11 comes to 1000.00 with a
        // share of 100.00, and item 13 to 3000.00 with a share of 0.
        for (const char* sql :
             {"begin",
              "insert into SF_GYJZDH (GYJZD0, JZDLB0, HBRQ00, HBSJ00, CZR000, FPNY00, ZH0000, FPZS00)"
              " values (nextval('SQ_SF_PJSYQK_GYJZD0'), 1, to_char(now(), 'YYYYMMDD'), to_char(now(), 'HH24:MI:SS'), 1,"
              " to_char(now(), 'YYYYMM'), (select coalesce(max(ZH0000), 0) + 1 from SF_GYJZDH where JZDLB0 = 1"
              " and FPNY00 = to_char(now(), 'YYYYMM')), 50)",
              "update SF_PJSYQK set GYJZD0 = currval('SQ_SF_PJSYQK_GYJZD0') where PJH000 = any(:ids::numeric[])",
              "insert into SF_GYZDMX (GYJZD0, XMBH00, XMMC00, XMJE00, XMZFJE)"
              " select currval('SQ_SF_PJSYQK_GYJZD0'), XMBH00, min(XMMC00), sum(XMJE00), round(sum(XMJE00 * ZFBL00), 2)"
              " from SF_PJSYMX where PJH000 = any(:ids::numeric[]) group by XMBH00",
              "commit"}) {
            PGresult* r = bareExec(bare, QString::fromLatin1(sql), ids);
            if (r && PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
                std::fprintf(stderr, "bare save: %s", PQresultErrorMessage(r));
            // The result belongs to the caller and must be freed for every statement, failed ones
            // included.
            if (r) PQclear(r);
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (i > 0) bareSaveMs += ms;
        undoSheets();
    }
    bareSaveMs /= rounds;
    reportRatio("50-invoice sheet save vs bare SQL", saveMs, bareSaveMs);
    reportFigure("sheet save: round trips", trips, "round trips");
    reportFigure("sheet save: refused rounds", refused, "rounds");

    // ---- the fee certificate to PDF, per layout ----
    TLoadedParameters& p = LoadedParameters;
    p.XT_JEQZ00 = p.XT_YBJEQZ = "0.00";
    p.SF_FPWidth = 224.37;  // the city stock
    p.SF_FPHeigh = 154.78;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("certificate.pdf"));
    const qint64 settlement = 9000000000003;  // the demo's insured settlement
    // Looked up once so that the bare SELECTs read the invoice belonging to the settlement the
    // form is filled from.
    const qint64 invoice = CertificateInvoiceId(settlement);
    ExecSql(QStringLiteral("COMMIT"));
    const DbBinds sb{{QStringLiteral("j"), settlement}, {QStringLiteral("p"), invoice}};
    // Measured once and used as the base for both layouts. In the first SELECT false sorts before
    // true, so an invoice with PJZT00 '0' comes first, and the lowest number among those.
    const double bareCert = perRoundMs(rounds, [&] {
        bareSelect(bare, QStringLiteral("select PJH000 from vw_sf_fp0000 where JZDH00 = :j order by PJZT00 <> '0', PJH000 limit 1"), sb);
        bareSelect(bare, QStringLiteral("select * from vw_sf_fp0000 where PJH000 = :p"), sb);
        bareSelect(bare, QStringLiteral("select * from BM_BRXXB0 where BRID00 = (select BRID00 from SF_PJSYQK where PJH000 = :p)"), sb);
        bareSelect(bare, QStringLiteral("select XMBH00, XMMC00, XMJE00 from SF_PJSYMX where PJH000 = :p and XMJE00 <> 0 order by XMBH00"), sb);
    });
    for (const char* kind : {"1", "0"}) {
        // The setting has to be in place before the form is filled; the label of the figure is
        // chosen from it too.
        p.SF_FPLXBZ0 = QString::fromLatin1(kind);
        int failed = 0;
        const double ms = perRoundMs(rounds, [&] {
            auto form = FillInvoiceCertificate(QStringLiteral("1000003"), QStringLiteral("3"), settlement);
            // No form means the certificate was stopped. The round is counted and nothing is
            // rendered, and the count is printed after the ratio.
            if (!form) {
                ++failed;
                return;
            }
            form->render().writePdf(pdf);
            ExecSql(QStringLiteral("COMMIT"));
        });
        reportRatio(p.SF_FPLXBZ0 == u"1" ? "certificate to PDF, city form (A)" : "certificate to PDF, new layout (B)", ms, bareCert);
        if (failed) std::fprintf(stderr, "certificate stopped with a box %d times\n", failed);
    }
    return benchExit();
}
