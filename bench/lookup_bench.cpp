// Prints the time from a keystroke in a look-up edit to its popup list filled, against a doctor
// dictionary of 50,000 rows in a throw-away database of its own (made from database/ and dropped
// afterwards).
//   lookup_bench [--server host:port] [--user name] [--rows N] [--rounds N]
// Without --server it starts a cluster of its own (benchcluster.h).
// The host may be a socket folder (a cluster of tools/kavrel-db cluster-start).
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/dbgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The defaults for host, port and user matter only together with --server; without it main
// overwrites all three with those of its own cluster, even if --user was given.
struct Args {
    bool server = false;
    QString host = QStringLiteral("/var/run/postgresql");
    int port = 5432;
    QString user = QStringLiteral("postgres");
    int rows = 50000;
    int rounds = 40;
};

// Reads the arguments as pairs of option and value, starting after the program name. A pair with
// an unknown option is skipped, and a last option without a value is ignored: "--rows 1000
// --rounds" leaves rounds at 40.
Args parse(const QStringList& a) {
    Args r;
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == "--server") {
            r.server = true;
            // Splits at the last colon: "localhost:5433" gives host localhost and port 5433.
            // Without a colon, as in a socket folder like /tmp/pg, the whole text is the host and
            // the port stays 5432.
            const int colon = a[i + 1].lastIndexOf(u':');
            r.host = colon < 0 ? a[i + 1] : a[i + 1].left(colon);
            if (colon >= 0) r.port = a[i + 1].mid(colon + 1).toInt();
        } else if (a[i] == "--user") {
            r.user = a[i + 1];
        } else if (a[i] == "--rows") {
            r.rows = a[i + 1].toInt();
        } else if (a[i] == "--rounds") {
            r.rounds = a[i + 1].toInt();
        }
    }
    return r;
}

// True only if the program started, ended by itself within five minutes and returned 0. Its output
// is forwarded to this console, so its own error text is visible when this returns false.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// sendEvent delivers directly instead of queueing, so the widget's handlers for press and release
// have run when this returns.
void key(QWidget* w, int k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Maps '7' to Key_7 and 'c' or 'C' to Key_C by offset, which holds for the digits 0 to 9 and the
// letters a to z that the search texts are made of.
int letterKey(QChar c) { return c.isDigit() ? Qt::Key_0 + (c.unicode() - '0') : Qt::Key_A + (c.toUpper().unicode() - 'A'); }

struct Stats {
    double median, p95, max;
};
// Sorts its own copy, so the caller's samples keep their order. The list must not be empty. For 40
// samples the median is element 20, p95 element 38 and the maximum element 39, counted from 0.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

// Milliseconds from the key on the edit (the list opens) to the list filled, and from each further
// key in the list's search box to the list refilled.
std::pair<std::vector<double>, std::vector<double>> measure(TInputEditBDE* edit, const QStringList& texts) {
    // Each text adds one sample to open and one to refine for each character after the first, so
    // 40 texts of three characters give 40 and 80.
    std::vector<double> open, refine;
    for (const QString& t : texts) {
        // Focus changes and their pending events are settled before the clock starts, so they are
        // not counted as part of the key.
        edit->setFocus();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        key(edit, letterKey(t[0]), t.left(1));
        while (!edit->Popup()->isVisible() && timer.elapsed() < 5000) QApplication::processEvents();
        // The wait above ends after 5 seconds even if no list appears; such a text is then
        // recorded with about 5000 ms instead of hanging the run.
        open.push_back(timer.nsecsElapsed() / 1e6);
        for (int i = 1; i < t.size(); ++i) {
            timer.restart();
            // Once the list is open, typing continues in the list's own search box, so the further
            // keys go there and not to the edit.
            QLineEdit* box = edit->Popup()->EditInput();
            QKeyEvent press(QEvent::KeyPress, letterKey(t[i]), Qt::NoModifier, t.mid(i, 1));
            QApplication::sendEvent(box, &press);
            // No events are processed before this reading, so it covers just what the key press
            // does before sendEvent returns.
            refine.push_back(timer.nsecsElapsed() / 1e6);
        }
        // Closes the list again. If it stayed visible, the wait for the next text would end at
        // once and its first-key time would mean nothing.
        key(edit->Popup()->EditInput(), Qt::Key_Escape, QString());
        QApplication::processEvents();
    }
    return {open, refine};
}

}  // namespace

// Creates a database with the project's tool, fills it, times the searches and drops it again. The
// connection lives in an inner block so that it is closed before the drop, and a failed fill is
// carried in rc instead of returning early, so the drop still takes place.
int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Args a = parse(app.arguments());
    std::optional<BenchCluster> cluster;
    if (!a.server) {
        cluster.emplace(QStringLiteral("kv_lookup_cluster"), 54375, false);
        if (!cluster->ok()) return 1;
        a.host = cluster->socket();
        a.port = cluster->port();
        a.user = QStringLiteral("postgres");
    }
    // The program lies two folders below the project root, as in build/bin, and the database tool
    // is found from there.
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    // The process id keeps two runs against the same server from using the same database name.
    const QString db = QStringLiteral("kv_lookup_bench_%1").arg(getpid());
    if (!run(root + QStringLiteral("/tools/kavrel-db"),
             {"create", db, "--host", a.host, "--port", QString::number(a.port), "--user", a.user})) {
        std::fprintf(stderr, "lookup_bench: could not create the database %s\n", qPrintable(db));
        return 1;
    }
    int rc = 0;
    {
        TfrmDB module;
        frmDB = &module;
        DbParams p;
        p.host = a.host;
        p.port = a.port;
        p.database = db;
        p.user = a.user;
        module.ConnectMain(p);
        // Every value is computed from the row number i, so each run searches the same data. Row 1
        // is doctor 100001 with badge 000001, name 黄娟 and the four pinyin initials DPBN; the third
        // name character appears when i is divisible by 3.
        QSqlQuery fill(module.DBShort.raw());
        // Doctors with 3 to 5 pinyin initials, six-digit badges and two- or three-character names.
        const bool ok = fill.exec(QStringLiteral(
            "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, PYSM00, WBSM00, SFYS00) "
            "select 100000 + i, "
            "  substr('张王李赵刘陈杨黄周吴徐孙马朱胡林郭何高罗', 1 + (i * 7) % 20, 1) || "
            "  substr('伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平', 1 + (i * 13) % 20, 1) || "
            "  case when i % 3 = 0 then substr('华建国文红玉英春梅兰', 1 + (i * 3) % 10, 1) else '' end, "
            "  lpad(i::text, 6, '0'), null, '1', "
            "  (select string_agg(chr(65 + ((i * (17 + k * 31) + k * 7) % 26)), '') from generate_series(1, 3 + i % 3) k), "
            "  (select string_agg(chr(65 + ((i * (19 + k * 23) + k * 5) % 25)), '') from generate_series(1, 4) k), "
            "  'Y' from generate_series(1, %1) i")
                                      .arg(a.rows));
        if (!ok) {
            std::fprintf(stderr, "lookup_bench: %s\n", qPrintable(fill.lastError().text()));
            rc = 1;
        } else {
            // Gives the planner statistics for the rows just inserted, so its plans fit the
            // table's real size from the first search on.
            fill.exec(QStringLiteral("analyze BM_YGBM00"));
            // Owns the layout and the edit as their parent and is destroyed at the end of this
            // branch, before the module disconnects.
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* edit = new TInputEditBDE(&window);
            layout->addWidget(edit);
            // Three columns are listed, while four fields can be searched: WBSM00 is an input
            // field without a column of its own.
            TQueryOption o;
            o.TableName = QStringLiteral("VW_SF_YSXX00");
            o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 60);
            o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 80);
            o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 60);
            o.InputFieldBM = QStringLiteral("XKH000");
            o.InputFieldMC = QStringLiteral("ZWXM00");
            o.InputFieldPYM = QStringLiteral("PYSM00");
            o.InputFieldWBM = QStringLiteral("WBSM00");
            o.RecordNumber = 10;
            edit->setQueryOption(o);
            window.show();
            window.activateWindow();
            // The edit can take the keyboard focus only in an active window. The wait is limited
            // to 3 seconds, after which the run goes on regardless.
            QElapsedTimer wait;
            wait.start();
            while (QApplication::activeWindow() != &window && wait.elapsed() < 3000) QApplication::processEvents();

            QStringList letters;
            // Spreads the first letters over the alphabet without random numbers, so runs stay
            // comparable: round 0 gives "alw", round 1 gives "htf".
            for (int i = 0; i < a.rounds; ++i) {
                QString t;
                for (int k = 0; k < 3; ++k) t += QChar(u'a' + (i * 7 + k * 11 + i * k) % 26);
                letters << t;
            }
            QStringList digits;
            // The numbers run from 10 to 98 and are padded to three digits, for example "010",
            // "047" and "084" for the first three rounds. The leading zero matches the start of
            // the zero-padded badges.
            for (int i = 0; i < a.rounds; ++i) digits << QString::number(10 + (i * 37) % 89).rightJustified(3, u'0');
            // Texts points to one of the two lists above, which therefore have to outlive the
            // cases.
            struct Case {
                const char* name;
                TSRMValue field;
                TPPFXValue mode;
                const QStringList* texts;
            } cases[] = {
                {"pinyin, from the start", svPYM, pvXHPP, &letters},
                {"pinyin, anywhere", svPYM, pvQHPP, &letters},
                {"pinyin, in order", svPYM, pvWQPP, &letters},
                {"code, pinyin and wubi", svALL, pvXHPP, &letters},
                {"digits (badge or pinyin)", svPYM, pvXHPP, &digits},
            };
            std::printf("look-up edit over VW_SF_YSXX00, %d doctors, %d rows listed, %d rounds (ms)\n", a.rows,
                        o.RecordNumber, a.rounds);
            std::printf("%-28s %27s %31s\n", "", "first key: list open+filled", "further key: list refilled");
            std::printf("%-28s %9s %8s %8s %11s %8s %8s\n", "search", "median", "p95", "max", "median", "p95", "max");
            for (const Case& c : cases) {
                edit->setInputFieldIndex(c.field);
                edit->setPPFX(c.mode);
                measure(edit, c.texts->mid(0, 3));  // warm the statement cache
                const auto [open, refine] = measure(edit, *c.texts);
                const Stats so = stats(open), sr = stats(refine);
                std::printf("%-28s %9.2f %8.2f %8.2f %11.2f %8.2f %8.2f\n", c.name, so.median, so.p95, so.max, sr.median,
                            sr.p95, sr.max);
                // The -1 stands where rows with a bare side pass its figure; the look-up times
                // have no such counterpart.
                tableRow(QStringLiteral("doctor look-up %1: first key (median)").arg(QString::fromUtf8(c.name).trimmed()), so.median,
                         -1, "ms");
                tableRow(QStringLiteral("doctor look-up %1: further key (median)").arg(QString::fromUtf8(c.name).trimmed()),
                         sr.median, -1, "ms");
            }
            // What the server does with the prefix search.
            const TLookupStatement s = BuildLookupStatement(o, svPYM, pvXHPP, dvOracle, "", "", "zh", true);
            QSqlQuery plan(module.DBShort.raw());
            QString sql = s.sql;
            // The statement is run here as plain text with nothing bound, so the placeholder is
            // replaced by a literal prefix pattern.
            sql.replace(QStringLiteral(":BM0000"), QStringLiteral("'zh%'"));
            // With analyze the server really executes the search and reports actual times. If the
            // statement fails, the plan is left out and the exit code stays as it is.
            if (plan.exec(QStringLiteral("explain (analyze, costs off) ") + sql)) {
                std::printf("plan of the prefix search:\n");
                while (plan.next()) std::printf("  %s\n", qPrintable(plan.value(0).toString()));
            }
        }
        ExecSql(QStringLiteral("RollBack"));
        module.DisconnectAll();
        // The module ends with this block, so the global pointer is cleared before it would
        // dangle.
        frmDB = nullptr;
    }
    // Connects to the database "postgres", because PostgreSQL refuses to drop the database a
    // session is connected to. FORCE ends sessions still open on it, and a cluster started above
    // is still running, since it lives until main returns.
    QProcess::execute(QStringLiteral("psql"), {"-X", "-q", "-h", a.host, "-p", QString::number(a.port), "-U", a.user, "-d",
                                               "postgres", "-c", QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(db)});
    return benchExit(rc);
}
