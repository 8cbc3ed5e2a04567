// Talks to the railway scheme through the program's own interface routines, with gtyb.ini and the
// interface library next to the program (the simulator in the demo):
//
//   raildemo --card                          reads the railway card
//   raildemo --call N [--param V ...] [--read M] [--rows FILE]
//                                            calls the function at position N with the values V
//                                            (in the order of its parameters), then reads the
//                                            results by the names of position M (default N);
//                                            --rows: input rows, one a line, values split by "|"
//   raildemo --refund SERIAL --subscheme 13|16 --patient BRID00
//                                            reverses a settled railway charge at the scheme
//
// Without arguments: the card, the person query of the card (positions 1 and 2) and the reversal
// of the demo's settlement GTLS000001 of 广铁一 (patient 9893, sub-scheme 13). Boxes the routines
// show are printed; the exit code is 0 when every step succeeded.
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "shell/bootstrap.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

namespace {

// A name that is missing (index -1), stands at index 0 or comes last gives def. The word after the
// name is taken as it is, even when it is another option: "--read --rows x" yields "--rows" for
// --read.
QString argAfter(const QStringList& args, const char* name, const QString& def = {}) {
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// Empties the hook after printing, so that each step shows only its own boxes and none is printed
// twice.
void printBoxes() {
    for (const DialogHook::Shown& s : DialogHook::shown()) std::printf("  [%s] %s\n", qPrintable(s.title), qPrintable(s.text));
    DialogHook::clear();
}

// HgInterfaceReady lives in the shared bridges, so a later call skips the set-up. The function
// table has to load first; if that fails, InitHgInterface is not tried. Returns false when either
// fails.
bool ready(ISchemeBridges& b) {
    if (!b.HgInterfaceReady) {
        b.HgInterfaceReady = b.LoadHgFunctionTable() && b.InitHgInterface();
        printBoxes();
        if (!b.HgInterfaceReady) {
            std::printf("railway interface: not connected\n");
            return false;
        }
        std::printf("railway interface: logged in (%s, hospital %s)\n", qPrintable(b.Hg().Server), qPrintable(b.Hg().HospitalNo));
    }
    return true;
}

// The number read here is only printed; main takes the card number for the person query from
// Hg().RailwayCardNumber.
bool card(ISchemeBridges& b) {
    QString no;
    const bool ok = b.ReadHgInsuranceCard(no);
    std::printf("card: %s\n", ok ? qPrintable(no) : "not read");
    printBoxes();
    return ok;
}

void printResults(ISchemeBridges& b) {
    for (const auto& v : b.BridgeReturnValues) std::printf("  %s = %s\n", qPrintable(v.first), qPrintable(v.second));
    int r = 0;
    for (const TBridgeRow& row : b.BridgeResultTable) {
        QStringList cells;
        for (const auto& c : row) cells << c.first + u'=' + c.second;
        std::printf("  row %d: %s\n", ++r, qPrintable(cells.join(QStringLiteral(" | "))));
    }
}

// Fills the parameters by position, calls the function, and reads the results only if the call
// passed. Parameters go in as an argument, but input rows and results travel through the shared
// bridges, which printResults then reads.
bool call(ISchemeBridges& b, int index, const QStringList& values, int readIndex, const QString& rowsFile) {
    b.Hg().BridgeFunctionIndex = index;
    TBridgeParams params;
    b.LoadHgParamNames(index, params);
    // The first and last entries of params are left as loaded. With five entries, slots 1 to 3
    // take values 0 to 2 and the count passed on is 3. Missing values become empty strings,
    // surplus ones are ignored.
    for (int k = 1; k < params.size() - 1; ++k) params[k].second = values.value(k - 1);
    QString result;
    if (!rowsFile.isEmpty()) {
        QFile f(rowsFile);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::printf("rows: cannot read %s\n", qPrintable(rowsFile));
            return false;
        }
        // Rows of an earlier call would otherwise stay in front of these, and the numbering below
        // would not start at 0.
        b.BridgeItemRows.clear();
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            TBridgeItemRow row;
            // Each cell carries the zero-based number of its row, taken before the row is
            // appended: the second line "A| B" gives two cells numbered 1, "A" and "B". Empty
            // values between bars are kept, so positions do not shift; empty lines are dropped.
            for (const QString& v : line.split(u'|')) row.append({int(b.BridgeItemRows.size()), QString(), v.trimmed()});
            b.BridgeItemRows.append(row);
        }
        b.CallHgFunctionWithRows(index, params, int(params.size()) - 2, result);
    } else {
        b.CallHgFunction(index, params, int(params.size()) - 2, result);
    }
    std::printf("function %d: %s\n", index, qPrintable(result));
    printBoxes();
    // A plain call must reach 1, while a call with rows already passes at 0.
    if (!HgResultAtLeast(result, rowsFile.isEmpty() ? 1 : 0)) return false;
    TBridgeParams names;
    b.LoadHgParamNames(readIndex, names);
    QString read;
    b.ReadHgResults(readIndex, read);
    std::printf("results of %d: %s\n", readIndex, qPrintable(read));
    printBoxes();
    printResults(b);
    // The step also fails when the call passed but the read stayed below 1; whatever was read has
    // been printed by then.
    return HgResultAtLeast(read, 1);
}

// Success is exactly the result "1". The journal entries of the serial are listed either way, in
// JLID00 order, so a failed reversal can be followed too.
bool refund(ISchemeBridges& b, const QString& serial, const QString& sub, qint64 patient) {
    QString result;
    b.RefundHgSettlement(serial, sub, result, patient);
    std::printf("reversal of %s (%s, patient %lld): %s\n", qPrintable(serial), qPrintable(sub), patient,
                result == QLatin1String("1") ? "reversed" : "not reversed");
    printBoxes();
    DbQuery q(&dm().DBShort);
    q.SetSql(QStringLiteral("select ZT0000, coalesce(JGDM00, ''), coalesce(JGXX00, ''), to_char(FSSJ00, 'YYYY-MM-DD HH24:MI:SS')"
                            " from SF_GTYBCXJL where PWYXLH = :s order by JLID00"));
    q.Bind(QStringLiteral("s"), serial);
    q.Open();
    for (; !q.Eof(); q.Next())
        std::printf("  journal %s: state %s, result %s, %s\n", qPrintable(q.Field(3).AsString()), qPrintable(q.Field(0).AsString()),
                    qPrintable(q.Field(1).AsString()), qPrintable(q.Field(2).AsString()));
    return result == QLatin1String("1");
}

}  // namespace

// Runs the steps in a fixed order, card, call, refund, whatever their order on the command line,
// and they share one logged-in interface.
int main(int argc, char** argv) {
    KavrelApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    SetProgramFolder(QCoreApplication::applicationDirPath());
    ReadLoginIni();
    ReadInstallationSecrets(InstallationSecretsPath());
    TfrmDB db;
    // Active before connecting, so that boxes raised by a failed connection are collected and can
    // be printed below.
    DialogHook::activate();
    if (!ConnectDatabases(db, db.qryLogin, db.qryGeneral, QStringLiteral("4"), QStringLiteral("raildemo"),
                          qEnvironmentVariable("KAVREL_DEMO_USER", QStringLiteral("DEMO")),
                          qEnvironmentVariable("KAVREL_DEMO_PASSWORD", QStringLiteral("demo1234")))) {
        for (const DialogHook::Shown& s : DialogHook::shown()) std::fprintf(stderr, "database: %s\n", qPrintable(s.text));
        return 1;
    }
    DialogHook::clear();
    LoginSession.OperatorId = 1;
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    ISchemeBridges& b = SchemeBridges();
    if (!ready(b)) return 1;
    bool ok = true;
    const bool any = args.contains(QStringLiteral("--card")) || args.contains(QStringLiteral("--call")) ||
                     args.contains(QStringLiteral("--refund"));
    // The step stands left of &&, so it runs even after an earlier failure, and ok stays false
    // once any step has failed.
    if (!any || args.contains(QStringLiteral("--card"))) ok = card(b) && ok;
    if (!any) {
        // Here ok comes first: without a card read there is no number to query. The function at 1
        // is called and its results are read by the names of 2. The reversal needs no card and
        // runs regardless.
        ok = ok && call(b, 1, {b.Hg().RailwayCardNumber, b.HgHospitalNo(), QStringLiteral("11")}, 2, QString());
        ok = refund(b, QStringLiteral("GTLS000001"), QStringLiteral("13"), 9893) && ok;
    }
    if (args.contains(QStringLiteral("--call"))) {
        QStringList values;
        // argAfter finds only the first occurrence, so repeated --param options are gathered here
        // in order: "--param 5 --param 7" gives 5, 7.
        for (qsizetype i = 0; i + 1 < args.size(); ++i)
            if (args[i] == QLatin1String("--param")) values << args[i + 1];
        const int index = argAfter(args, "--call").toInt();
        ok = call(b, index, values, argAfter(args, "--read", QString::number(index)).toInt(), argAfter(args, "--rows")) && ok;
    }
    // Without --subscheme it is 13; a missing or non-numeric --patient becomes 0.
    if (args.contains(QStringLiteral("--refund")))
        ok = refund(b, argAfter(args, "--refund"), argAfter(args, "--subscheme", QStringLiteral("13")),
                    argAfter(args, "--patient").toLongLong()) && ok;
    // Released only after the last step, as all of them use the interface; boxes raised by the
    // release are printed too.
    b.ReleaseHgInterface();
    printBoxes();
    return ok ? 0 : 1;
}
