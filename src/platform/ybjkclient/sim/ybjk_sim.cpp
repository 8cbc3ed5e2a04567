// The scheme's settlement client as far as the front database sees it:
//
//   ybjk-sim [--server HOST[:PORT]/DB | --ini FILE] [--user U] [--set mz|mt] COMMAND ARGS...
//     register JYDJH NAME [--sex X] [--category C] [--dept D] [--id NO] [--employer E] [--kind K]
//              [--date "YYYY-MM-DD[ HH:MM]"]      a visit in state 0
//     take JYDJH                                  the visit's items in state 0 become 1
//     settle JYDJH [--fund AMOUNT | --fund-ratio R] [--hospital AMOUNT]
//                                                 a settlement of the items taken since the last
//                                                 one: the next FYPC, the shares, JSRQ now
//     refund JYDJH [--total AMOUNT [--fund A] [--hospital H]]
//                                                 a negative settlement: the newest positive one
//                                                 in reverse, or the amounts given (together at
//                                                 most what it settled)
//     show JYDJH                                  the visit's rows
//     fault down|raise|slow|settle --at STATEMENT [--item K] [--ms M]
//                                                 the next time the hospital's desk issues the
//                                                 statement (as the table of front statements
//                                                 numbers them; 7 with --item: its K-th item from
//                                                 now), the server goes away under it, raises, is
//                                                 M ms slow, or the client settles the items taken
//                                                 so far (7 only); once
//     faults                                      the faults armed
//     clear                                       every fault taken back
//     script FILE                                 one command a line ("#" starts a comment)
//
// The connection: --server, else SERVERNAME and DBName of --ini (default ./ybjklogin.ini); the user
// is the client's own account (default postgres), its password from PGPASSWORD. --set mt works on
// the special-outpatient tables (HIS_ZYDJ, HIS_CFXM, HIS_FYJS). Amounts are decimal texts with
// at most two places; everything is computed by the server in numeric. Exit 0 done, 1 refused or
// failed (the reason on stderr), 2 wrong use.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

namespace {

// Wrong use of the command line. main prints it together with the usage text and exits with 2;
// inside a script it is rethrown as Refused, so there the exit code is 1.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A well-formed command that the visit's rows do not allow, or a script that cannot be read or
// stops at a line. main treats it like a database error and exits with 1; thrown inside inUnit it
// also rolls the transaction back.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table names of one set. They are put into the SQL text itself, since a table name cannot be
// a bound value, and come only from the fixed lists in tablesOf.
struct Tables {
    QString visits, items, settlements;
};

Tables tablesOf(const QString& set) {
    if (set == QLatin1String("mz")) return {"HIS_MZDJ", "HIS_MZXM", "HIS_MZJS"};
    if (set == QLatin1String("mt")) return {"HIS_ZYDJ", "HIS_CFXM", "HIS_FYJS"};
    throw Usage("--set takes mz or mt");
}

// Flushed after each line, so that a program reading the output through a pipe gets every result
// at once and not when the buffer fills.
void out(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Options after the command's positional arguments.
struct Args {
    QStringList positional;
    QHash<QString, QString> options;
    // The default stands in only for an option that was not given; one given with an empty value
    // returns that empty text.
    QString opt(const char* name, const QString& def = {}) const { return options.value(QLatin1String(name), def); }
    bool has(const char* name) const { return options.contains(QLatin1String(name)); }
};

Args parse(const QStringList& words) {
    Args a;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // The word after an option is its value whatever it looks like, even when it starts with
        // "--" itself. The words 100 --fund 12.50 give the positional 100 and fund = 12.50; of a
        // repeated option the last value stays.
        if (w.startsWith(QLatin1String("--"))) {
            if (i + 1 >= words.size()) throw Usage(("option " + w + " needs a value").toStdString());
            a.options.insert(w.mid(2), words[++i]);
        } else {
            a.positional << w;
        }
    }
    return a;
}

// Checks an amount but leaves it a text, which the server casts to numeric, so no binary rounding
// gets in. A sign, a third decimal or an eleventh digit before the point is refused: 12.5 passes,
// -5 and 1.234 do not. The default passes the same check, so callers with an empty default first
// make sure the option is there.
QString amount(const Args& a, const char* name, const QString& def) {
    const QString v = a.opt(name, def).trimmed();
    static const QRegularExpression re(QStringLiteral("^\\d{1,10}(\\.\\d{1,2})?$"));
    if (!re.match(v).hasMatch()) throw Usage(QStringLiteral("--%1 takes an amount such as 12.50, not \"%2\"").arg(QLatin1String(name), v).toStdString());
    return v;
}

class Client {
public:
    Client(QSqlDatabase db, Tables t) : db_(std::move(db)), t_(std::move(t)) {}

    // Commands that write run inside inUnit, each as one transaction. script is not wrapped,
    // because every line of it comes back through here and gets a transaction of its own; lines
    // done before a failing one therefore stay in the database.
    void run(const QStringList& words) {
        if (words.isEmpty()) throw Usage("command missing");
        const QString cmd = words.first();
        const Args a = parse(words.mid(1));
        if (cmd == QLatin1String("script")) return script(a);
        if (cmd == QLatin1String("fault")) return inUnit([&] { fault(a); });
        if (cmd == QLatin1String("faults")) return faults();
        if (cmd == QLatin1String("clear")) return inUnit([&] { clear(); });
        // Every command from here on works on one visit and takes its number as the first
        // positional word; those above take none.
        if (a.positional.isEmpty()) throw Usage((cmd + " needs the visit number JYDJH").toStdString());
        const QString jydjh = a.positional.first();
        if (jydjh.isEmpty() || jydjh.size() > 16) throw Usage("JYDJH is 1 to 16 characters");
        if (cmd == QLatin1String("register")) return inUnit([&] { registerVisit(jydjh, a); });
        if (cmd == QLatin1String("take")) return inUnit([&] { take(jydjh); });
        if (cmd == QLatin1String("settle")) return inUnit([&] { settle(jydjh, a); });
        if (cmd == QLatin1String("refund")) return inUnit([&] { refund(jydjh, a); });
        if (cmd == QLatin1String("show")) return show(jydjh);
        throw Usage(("unknown command " + cmd).toStdString());
    }

private:
    // Values are bound by position, also where the placeholders have names, so the list must
    // follow their order in the text. The query comes back executed but standing before its first
    // row: callers need next() before they read a value.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db_);
        if (!q.prepare(sql)) throw std::runtime_error(q.lastError().text().toStdString());
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec()) throw std::runtime_error(q.lastError().databaseText().toStdString());
        return q;
    }
    // A statement without parameters that cannot be prepared (a sequence made or dropped).
    void ddl(const QString& sql) {
        QSqlQuery q(db_);
        if (!q.exec(sql)) throw std::runtime_error(q.lastError().databaseText().toStdString());
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

    // Runs body between begin and commit, so that its statements take effect together or not at
    // all. An exception rolls back and travels on with its type unchanged, which main needs to
    // choose the exit code. Row locks taken in body last until the commit or rollback here.
    template <class F>
    void inUnit(F body) {
        if (!db_.transaction()) throw std::runtime_error(db_.lastError().text().toStdString());
        try {
            body();
        } catch (...) {
            db_.rollback();
            throw;
        }
        if (!db_.commit()) throw std::runtime_error(db_.lastError().text().toStdString());
    }

    // The visit's row under lock: settlements of one visit are numbered one after the other.
    void lockVisit(const QString& jydjh) {
        // A second client working on the same visit waits here until the first one's transaction
        // ends. Without the lock two settlements could both read the same highest FYPC and use the
        // same next number. It has to run inside inUnit; outside a transaction the lock would end
        // with this statement.
        QSqlQuery q = exec(QStringLiteral("select 1 from %1 where JYDJH = ? for update").arg(t_.visits), {jydjh});
        if (!q.next()) throw Refused(("no visit " + jydjh).toStdString());
    }

    void registerVisit(const QString& jydjh, const Args& a) {
        if (a.positional.size() < 2) throw Usage("register needs JYDJH and the patient's name");
        // Without --date a null is bound, and the coalesce below then takes the server's local
        // time in whole seconds. An empty text in its place would fail in the cast to timestamp.
        const QString date = a.opt("date");
        exec(QStringLiteral("insert into %1 (JYDJH, XM, XB, RYLB, BQDM, GMSFHM, DWMC, JZLB, RYRQ, DRBZ) "
                            "values (?, ?, ?, ?, ?, ?, ?, ?, coalesce(cast(? as timestamp), localtimestamp(0)), 0)")
                 .arg(t_.visits),
             {jydjh, a.positional[1], a.opt("sex"), a.opt("category"), a.opt("dept"), a.opt("id"), a.opt("employer"),
              a.opt("kind", QStringLiteral("11")), date.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(date)});
        out(QStringLiteral("registered %1 %2").arg(jydjh, a.positional[1]));
    }

    void take(const QString& jydjh) {
        lockVisit(jydjh);
        // Only items still in state 0 change, so a repeated take reports 0 items and is not
        // refused.
        QSqlQuery q = exec(QStringLiteral("update %1 set DRBZ = 1 where DRBZ = 0 and JYDJH = ?").arg(t_.items), {jydjh});
        out(QStringLiteral("took %1 item(s) of %2").arg(q.numRowsAffected()).arg(jydjh));
    }

    // Settles what was taken since the last settlement and lets the server work out the shares.
    // With items of 60.00 and 40.00 and no options the total is 100.00, SBZFJE round(100.00 * 0.7,
    // 2) = 70.00, YYFDJE 0 and the rest, GRZFJE3, 30.00.
    void settle(const QString& jydjh, const Args& a) {
        lockVisit(jydjh);
        const QString hospital = amount(a, "hospital", QStringLiteral("0"));
        // Used only when neither option is given. A given --fund wins over --fund-ratio: the ratio
        // is still bound below, but the coalesce takes the fund's amount first.
        QString ratio = QStringLiteral("0.7");
        QString fund;
        if (a.has("fund")) {
            fund = amount(a, "fund", {});
        } else if (a.has("fund-ratio")) {
            ratio = a.opt("fund-ratio").trimmed();
            // Zero to one with at most four decimals: 0, 0.75 and 1.0000 pass, while .7 and 1.5 do
            // not.
            static const QRegularExpression re(QStringLiteral("^(0(\\.\\d{1,4})?|1(\\.0{1,4})?)$"));
            if (!re.match(ratio).hasMatch()) throw Usage("--fund-ratio takes a number from 0 to 1");
        }
        // The items the client took since its last settlement.
        QSqlQuery items = exec(QStringLiteral("select coalesce(sum(i.JE), 0)::text, max(i.XMXH), count(*) from %1 i "
                                              "where i.JYDJH = ? and i.DRBZ = 1 and i.XMXH > coalesce("
                                              "(select max(s.ZDXMXH) from %2 s where s.JYDJH = ?), 0)")
                                   .arg(t_.items, t_.settlements),
                               {jydjh, jydjh});
        // An aggregate without grouping gives one row even when no item matches, so the count and
        // not next() tells that there is nothing to settle. The query took only items above the
        // highest ZDXMXH recorded so far: after a settlement up to item 3, items 4 and 5 are next.
        items.next();
        if (items.value(2).toInt() == 0) throw Refused(("no items taken to settle for " + jydjh).toStdString());
        const QString total = items.value(0).toString();
        const int lastItem = items.value(1).toInt();
        // The limit on the shares is part of the insert: when they exceed the total, v yields no
        // row, nothing is inserted and nothing is returned, which the next() below turns into a
        // refusal. FYPC counts on from the highest number of the visit, refunds included. The
        // values follow the order of the placeholders, so the total and JYDJH each appear twice.
        QSqlQuery q = exec(
            QStringLiteral("with v as (select ?::numeric as total, coalesce(?::numeric, round(?::numeric * ?::numeric, 2)) as fund, "
                           "?::numeric as hospital) "
                           "insert into %1 (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, ZDXMXH, DRBZ) "
                           "select ?, coalesce((select max(FYPC) from %1 where JYDJH = ?), 0) + 1, v.total, v.fund, "
                           "v.total - v.fund - v.hospital, v.hospital, localtimestamp(0), ?, 0 from v "
                           "where v.fund + v.hospital <= v.total "
                           "returning FYPC, ZYZJE::text, SBZFJE::text, GRZFJE3::text, YYFDJE::text")
                .arg(t_.settlements),
            {total, fund.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(fund), total, ratio, hospital,
             jydjh, jydjh, lastItem});
        if (!q.next()) throw Refused(("the fund's and the hospital's shares exceed the total " + total).toStdString());
        report(QStringLiteral("settled"), jydjh, q);
    }

    // Writes a settlement with negated amounts under the next FYPC. Without --total it copies the
    // newest positive settlement; with it, several part refunds may follow one another. After
    // 100.00 settled and 30.00 refunded, another 70.00 passes and 70.01 is refused.
    void refund(const QString& jydjh, const Args& a) {
        lockVisit(jydjh);
        QString total, fund, hospital;
        // --fund and --hospital are looked at only together with --total; otherwise all three
        // amounts come from the settlement itself.
        const bool given = a.has("total");
        if (given) {
            total = amount(a, "total", {});
            fund = amount(a, "fund", QStringLiteral("0"));
            hospital = amount(a, "hospital", QStringLiteral("0"));
        }
        // A refund reverses the newest settlement, never more than what is left of it.
        QSqlQuery last = exec(QStringLiteral("select s.ZYZJE::text, s.SBZFJE::text, s.YYFDJE::text, "
                                             "coalesce((select -sum(r.ZYZJE) from %1 r where r.JYDJH = s.JYDJH "
                                             "and r.FYPC > s.FYPC and r.ZYZJE < 0), 0)::text, "
                                             "exists (select 1 from %1 r where r.JYDJH = s.JYDJH and r.FYPC > s.FYPC and r.ZYZJE < 0) "
                                             "from %1 s where s.JYDJH = ? and s.ZYZJE > 0 order by s.FYPC desc limit 1")
                                  .arg(t_.settlements),
                              {jydjh});
        if (!last.next()) throw Refused(("no settlement to refund for " + jydjh).toStdString());
        // Column 3 is the sum of the refunds numbered after this settlement, turned positive, and
        // 0 when there are none. Earlier refunds have a lower FYPC and belong to older
        // settlements, so they do not count.
        const QString settled = last.value(0).toString(), refunded = last.value(3).toString();
        if (!given) {
            // The full reversal needs a settlement without any refund. Once a part has gone back,
            // the remainder has to be asked for with --total.
            if (last.value(4).toBool()) throw Refused(("the newest settlement of " + jydjh + " is refunded already").toStdString());
            total = settled;
            fund = last.value(1).toString();
            hospital = last.value(2).toString();
        }
        // The server compares in numeric, within the insert, so a refund over the limit writes no
        // row. A total of 50.00 with fund 20.00 and hospital 5.00 is stored as -50.00, -20.00,
        // -5.00 and a GRZFJE3 of -25.00. No ZDXMXH is set here, so the refund itself does not move
        // the point from which settle takes items.
        QSqlQuery q = exec(
            QStringLiteral("with v as (select ?::numeric as total, ?::numeric as fund, ?::numeric as hospital) "
                           "insert into %1 (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, DRBZ) "
                           "select ?, coalesce((select max(FYPC) from %1 where JYDJH = ?), 0) + 1, -v.total, -v.fund, "
                           "-(v.total - v.fund - v.hospital), -v.hospital, localtimestamp(0), 0 from v "
                           "where v.total > 0 and v.fund + v.hospital <= v.total and v.total + ?::numeric <= ?::numeric "
                           "returning FYPC, ZYZJE::text, SBZFJE::text, GRZFJE3::text, YYFDJE::text")
                .arg(t_.settlements),
            {total, fund, hospital, jydjh, jydjh, refunded, settled});
        if (!q.next())
            throw Refused(("a refund takes a positive total that covers its shares, at most the " + settled +
                           " settled less the " + refunded + " refunded")
                              .toStdString());
        report(QStringLiteral("refunded"), jydjh, q);
    }

    // Ties each armed fault to the set chosen by --set, so that faults and clear deal with the
    // rows of their own set. The visits table tells the two sets apart.
    QString setCode() const { return t_.visits == QLatin1String("HIS_MZDJ") ? QStringLiteral("mz") : QStringLiteral("mt"); }

    // An absent option returns the default without a range check, so a default may lie outside the
    // range to mean "not given": --item accepts 1 to 100000 and falls back to 0.
    static int whole(const Args& a, const char* name, int lo, int hi, int def) {
        if (!a.has(name)) return def;
        bool ok = false;
        const int v = a.opt(name).trimmed().toInt(&ok);
        if (!ok || v < lo || v > hi) throw Usage(QStringLiteral("--%1 takes a whole number from %2 to %3").arg(QLatin1String(name)).arg(lo).arg(hi).toStdString());
        return v;
    }

    // Armed in the front database; its hooks fire it at the desk's statement.
    void fault(const Args& a) {
        if (a.positional.size() != 1) throw Usage("fault needs one of down, raise, slow, settle");
        const QString action = a.positional.first();
        if (!QStringList{"down", "raise", "slow", "settle"}.contains(action)) throw Usage(("unknown fault " + action).toStdString());
        if (!a.has("at")) throw Usage("fault needs --at STATEMENT");
        const int at = whole(a, "at", 1, 15, 0);
        const int item = whole(a, "item", 1, 100000, 0);
        // A slow fault waits 1000 ms unless told otherwise; for the other actions the value
        // defaults to 0.
        const int ms = whole(a, "ms", 0, 600000, action == QLatin1String("slow") ? 1000 : 0);
        // Zero stands for no --item, so this refuses only an item number that was really given.
        if (item > 0 && at != 7) throw Usage("--item goes with --at 7, the item procedure");
        if (action == QLatin1String("settle") && at != 7) throw Usage("the client settles mid-upload: --at 7");
        QSqlQuery q = exec(QStringLiteral("insert into KV_SIM_FAULT (SETCODE, STMT, ITEM, ACTION, MS) values (:s, :t, :i, :a, :ms) returning ID"),
                           {setCode(), at, item, action, ms});
        q.next();
        const int id = q.value(0).toInt();
        // The fault's ID becomes part of the sequence name, kv_sim_once_12 for ID 12, and clear
        // relies on that name to match sequences with rows. PostgreSQL creates sequences within
        // the transaction, so the row and its sequence appear together or not at all.
        ddl(QStringLiteral("create sequence kv_sim_once_%1").arg(id));
        out(QStringLiteral("fault %1 %2 at statement %3%4%5").arg(id).arg(action).arg(at)
                .arg(item > 0 ? QStringLiteral(" item %1").arg(item) : QString(),
                     action == QLatin1String("slow") ? QStringLiteral(" %1 ms").arg(ms) : QString()));
    }

    void faults() {
        // Faults that kv_sim_fired reports as fired are left out of the list; clear deletes and
        // counts rows of the set without asking that.
        QSqlQuery q = exec(QStringLiteral("select ID, ACTION, STMT, ITEM, MS, HITS from KV_SIM_FAULT where SETCODE = :s and not kv_sim_fired(ID) order by ID"), {setCode()});
        while (q.next())
            out(QStringLiteral("fault %1 %2 at statement %3 item %4 ms %5 seen %6")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString(), q.value(5).toString()));
    }

    void clear() {
        // The rows go first: the search below looks for sequences without a row, and would
        // otherwise pass over those of the faults being cleared. In its pattern the backslashes
        // make the underscores literal, as a bare one matches any character.
        QSqlQuery q = exec(QStringLiteral("delete from KV_SIM_FAULT where SETCODE = :s"), {setCode()});
        const int n = q.numRowsAffected();
        // the once-sequences of faults no longer armed, of either set
        QSqlQuery seqs = exec(QStringLiteral("select c.relname from pg_class c where c.relkind = 'S' and c.relname like 'kv\\_sim\\_once\\_%'"
                                             " and not exists (select 1 from KV_SIM_FAULT f where c.relname = 'kv_sim_once_' || f.ID)"));
        // The names are read to the end before the first drop, so no sequence is dropped while the
        // result of the search is still being walked.
        QStringList names;
        while (seqs.next()) names << seqs.value(0).toString();
        for (const QString& name : names) ddl(QStringLiteral("drop sequence if exists %1").arg(name));
        out(QStringLiteral("cleared %1 fault(s)").arg(n));
    }

    // Expects a query already standing on the row its insert returned, with the columns in the
    // order FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE. All texts are filled in by one arg call, so a
    // percent sign in the visit number is not taken for another place to fill.
    static void report(const QString& what, const QString& jydjh, QSqlQuery& q) {
        out(QStringLiteral("%1 %2 FYPC %3 ZYZJE %4 SBZFJE %5 GRZFJE3 %6 YYFDJE %7")
                .arg(what, jydjh, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toString()));
    }

    // Only reads, and does not check that the visit exists: an unknown number prints the three
    // table headings with no rows under them.
    void show(const QString& jydjh) {
        const QList<QPair<QString, QString>> parts{
            {t_.visits, QStringLiteral("JYDJH, XM, RYRQ, BZ2, DRBZ")},
            {t_.items, QStringLiteral("XMXH, XMBH, XMMC, JG, MCYL, JE, DRBZ")},
            {t_.settlements, QStringLiteral("FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, DRBZ")}};
        for (const auto& [table, columns] : parts) {
            QStringList texts;
            // The server turns each column into text, so amounts keep their decimals; the alias
            // keeps the column's name, which a cast expression might lose.
            for (const QString& c : columns.split(QStringLiteral(", "))) texts << QStringLiteral("%1::text as %1").arg(c);
            QSqlQuery q = exec(QStringLiteral("select %1 from %2 where JYDJH = ? order by 1").arg(texts.join(QStringLiteral(", ")), table), {jydjh});
            out(table + u':');
            while (q.next()) {
                QStringList cells;
                // PostgreSQL folds unquoted names to lower case, hence the change back to upper
                // case for the output.
                for (int i = 0; i < q.record().count(); ++i) cells << q.record().fieldName(i).toUpper() + u'=' + q.value(i).toString();
                out(QStringLiteral("  ") + cells.join(u' '));
            }
        }
    }

    void script(const Args& a) {
        if (a.positional.isEmpty()) throw Usage("script needs a file");
        QFile f(a.positional.first());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) throw Refused(("cannot read " + f.fileName()).toStdString());
        QTextStream in(&f);
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            ++lineNo;
            // Skipped lines have been counted already, so the number in an error message agrees
            // with the line in the file.
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            try {
                // Splits as a command line does, with double quotes keeping a text together:
                // register 100 "A B" gives three words. A line starts with its command; the
                // connection and the set are those main was started with.
                const QStringList words = QProcess::splitCommand(line);
                // Keeps a script from calling itself, directly or through another one, without
                // end.
                if (!words.isEmpty() && words.first() == QLatin1String("script")) throw Usage("a script calls no script");
                run(words);
            } catch (const std::exception& e) {
                // The first failing line ends the script. The file and line number are put before
                // the reason, and whatever was thrown, wrong use included, goes on as Refused.
                throw Refused(QStringLiteral("%1:%2: %3").arg(f.fileName()).arg(lineNo).arg(QString::fromUtf8(e.what())).toStdString());
            }
        }
    }

    QSqlDatabase db_;
    Tables t_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);
    QString server, ini = QStringLiteral("ybjklogin.ini"), user = QStringLiteral("postgres"), set = QStringLiteral("mz");
    try {
        // Options for the connection and the set must stand before the command. The first word
        // without "--" ends them, and later options go to parse: in "settle 100 --set mt" the set
        // would stay mz.
        while (!words.isEmpty() && words.first().startsWith(QLatin1String("--"))) {
            const QString o = words.takeFirst();
            if (words.isEmpty()) throw Usage(("option " + o + " needs a value").toStdString());
            const QString v = words.takeFirst();
            if (o == QLatin1String("--server")) server = v;
            else if (o == QLatin1String("--ini")) ini = v;
            else if (o == QLatin1String("--user")) user = v;
            else if (o == QLatin1String("--set")) set = v;
            else throw Usage(("unknown option " + o).toStdString());
        }
        // Checked before connecting, so a wrong set is reported even when the server cannot be
        // reached.
        const Tables tables = tablesOf(set);
        if (server.isEmpty()) {
            if (!QFile::exists(ini)) throw Usage(("no --server and no " + ini).toStdString());
            QSettings s(ini, QSettings::IniFormat);
            server = s.value(QStringLiteral("MAIN/SERVERNAME")).toString().trimmed() + u'/' +
                     s.value(QStringLiteral("MAIN/DBName"), QStringLiteral("ybjk")).toString().trimmed();
        }
        // host[:port]/database; the host may be a socket folder
        const qsizetype slash = server.lastIndexOf(u'/');
        // Splitting at the last slash lets the host be a folder: /tmp:5433/ybjk gives host /tmp,
        // port 5433 and database ybjk. Position 0 is refused as well, which catches an ini file
        // without SERVERNAME, whose text here would be "/ybjk".
        if (slash <= 0) throw Usage("--server is HOST[:PORT]/DATABASE");
        QString host = server.left(slash);
        int port = 5432;
        static const QRegularExpression portRe(QStringLiteral(":(\\d+)$"));
        const auto m = portRe.match(host);
        // Only digits after a colon at the very end count as the port; they are cut off together
        // with the colon. Otherwise 5432, PostgreSQL's usual port, stays.
        if (m.hasMatch()) {
            port = m.captured(1).toInt();
            host.chop(m.capturedLength(0));
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(server.mid(slash + 1));
        db.setUserName(user);
        db.setPassword(qEnvironmentVariable("PGPASSWORD"));
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=ybjk-sim"));
        if (!db.open()) throw std::runtime_error(db.lastError().databaseText().toStdString());
        Client(db, tables).run(words);
        return 0;
    } catch (const Usage& e) {
        // Usage is a std::exception too, so this handler has to stay ahead of the general one;
        // behind it, wrong use would exit with 1 and print no usage text.
        std::fprintf(stderr, "ybjk-sim: %s\n", e.what());
        std::fprintf(stderr, "usage: ybjk-sim [--server HOST[:PORT]/DB | --ini FILE] [--user U] [--set mz|mt] "
                             "register|take|settle|refund|show|fault|faults|clear|script ...\n");
        return 2;
    } catch (const std::exception& e) {
        // Reached by refusals, database errors and a failed connection alike; the message alone
        // tells them apart, the exit code does not.
        std::fprintf(stderr, "ybjk-sim: %s\n", e.what());
        return 1;
    }
}
