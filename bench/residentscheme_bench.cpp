// Prints the cost of a residents' special-item submission of 100 item rows (70 lines and 10
// packages of three components each) as the window makes it: the item rows built (the packages'
// look-ups), the journal before and after each call, the calls through the bridge wrapper and the
// record, against the same four calls (2001, 3001, 2006, 2004) made through the wrapper alone on
// the simulator; the difference is the desk's local part.
//   residentscheme_bench
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "charging/residentscheme.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "insurance/districtbridges.h"
#include "platform/hnbridge/hnbridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// 10 package lines (参术苓颗粒, 3 bags) and 70 lines of 1.00.
FeeGridRows grid() {
    // Rows 1 to 80 are filled, while row 0 and row 81 stay blank. Ten packages of three components
    // and 70 plain lines make 100 item rows. The amounts are 10 x 13.32 + 70 x 1.00 = 203.20,
    // which must stay equal to the window total set in main.
    FeeGridRows g;
    g.SetRowCount(82);
    for (int r = 1; r <= 80; ++r) {
        const bool pack = r <= 10;
        g.SetCell(FeeCol::Name, r, pack ? QStringLiteral("参术苓颗粒(协定处方)") : QStringLiteral("检查费%1").arg(r));
        g.SetCell(FeeCol::Price, r, pack ? QStringLiteral("4.44") : QStringLiteral("1.00"));
        g.SetCell(FeeCol::Qty, r, pack ? QStringLiteral("3") : QStringLiteral("1"));
        g.SetCell(FeeCol::Amount, r, pack ? QStringLiteral("13.32") : QStringLiteral("1.00"));
        g.SetHidden(FeeHid::DocKind, r, pack ? QStringLiteral("0") : QStringLiteral("1"));
        g.SetHidden(FeeHid::ItemId, r, pack ? QStringLiteral("61085") : QStringLiteral("1001"));
        g.SetHidden(FeeHid::DeptNo, r, QStringLiteral("7106"));
        g.SetHidden(FeeHid::DocLineId, r, QStringLiteral("9855201"));
        g.SetHidden(FeeHid::InsItemCode, r, QStringLiteral("PJXE010001"));
        g.SetHidden(FeeHid::InvoiceItemCode, r, QStringLiteral("01"));
        g.SetHidden(FeeHid::Ratio, r, QStringLiteral("1"));
    }
    return g;
}

// A position's loaded names with the values given first, the rest empty.
TBridgeParams loaded(int position, const QStringList& values) {
    // Values are matched to names by position, so their order must follow the loaded names;
    // surplus values are dropped. The blank pair appended at the end is there for call(), which
    // leaves the last pair out of its count.
    TBridgeParams p;
    SchemeBridges().LoadHnBridgeParamNames(position, p);
    p.append({QString(), QString()});
    for (int k = 0; k < values.size() && k < p.size(); ++k) p[k].second = values[k];
    return p;
}

// The count handed over is one less than the list's size, because the last pair is a blank
// terminator: the settle call below has four pairs and passes 3. True means the result text,
// trimmed, is exactly "1".
bool call(int position, TBridgeParams params) {
    QString result;
    SchemeBridges().BridgeFunctionIndex = position;
    SchemeBridges().CallHnBridgeFunction(position, params, int(params.size()) - 1, result);
    return result.trimmed() == u"1";
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    BenchCluster cluster(QStringLiteral("kv_residentsbench"), 54383, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    // Without a connection there is nothing to measure, so the message is printed and the run ends
    // with 1.
    try {
        module.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1;
    // the simulator and the demo's settings in folders of their own; its journal off
    QTemporaryDir program, sim;
    const QString demo = QStringLiteral(KAVREL_SOURCE_DIR "/database/demo/");
    QFile::copy(demo + "si_jm.ini", program.filePath("si_jm.ini"));
    QFile::copy(demo + "hnbridge-sim.ini", sim.filePath("hnbridge-sim.ini"));
    // The settings files are copied before this, so they are in place when the function table is
    // loaded. Both temporary folders belong to main and are deleted when it returns, after the
    // last bridge call.
    SetProgramFolder(program.path());
    // The folder and the library path have to be set before the bridge is initialised below.
    qputenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(sim.path()));
    HnBridgeLibrary().setPath(QCoreApplication::applicationDirPath() + "/libHNBridge.so");
    ISchemeBridges& b = SchemeBridges();
    // The table comes first; if it cannot be loaded, initialisation is not attempted and the run
    // ends with 1.
    if (!b.LoadHnBridgeFunctionTable() || !b.InitHnBridge()) return 1;
    b.LoadHnBridgeDiseaseCodes();
    // Set by hand, and only once both steps above have succeeded.
    b.HnBridgeReady = true;

    // Built once, outside the timing, since the grid is the same in each round.
    const FeeGridRows g = grid();
    TResidentSubmissionInput in;
    // The clean-up statements in the loop name 9855 literally, so a change here must be made there
    // too.
    in.patientId = 9855;
    in.visitId = 9855;
    in.name = QStringLiteral("何居民");
    in.registrationNo = QStringLiteral("000000009855");
    in.idNumber = QStringLiteral("440126195511110063");
    in.diseaseCode = QStringLiteral("MT101");
    in.approvalNo = QStringLiteral("TZ20260155");
    in.centreClass = QStringLiteral("PJ");
    // Equals the sum of the grid's amounts. The number is parsed from this text, so the two cannot
    // differ.
    in.windowTotalText = QStringLiteral("203.20");
    in.windowTotal = Money::parse(in.windowTotalText);
    ResidentSchemeSubmitter submitter;
    QList<TBridgeItemRow> items;
    std::vector<double> ours, bare;
    int sent = 0;
    // Both ways are timed in turn within a round, so a slow spell of the machine tends to touch
    // both lists and not just one.
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer t;
        t.start();
        QString error;
        // Inside the timing, as the building of the rows is part of the desk's own cost. The
        // callback answers the same code for any argument, so it adds no query of its own.
        ResidentSchemeSubmitter::BuildItemRows(g, false, in.centreClass, [](int) { return QStringLiteral("H1001"); }, items, error);
        TResidentSubmission s;
        const auto outcome = submitter.Submit(items, in, s);
        ours.push_back(t.nsecsElapsed() / 1e6);
        sent = static_cast<int>(items.size());
        // A submission that stopped early would have done less work and spoiled the comparison, so
        // any other outcome ends the run.
        if (outcome != ResidentSchemeSubmitter::Outcome::Recorded) {
            std::fprintf(stderr, "submission not recorded (%d)\n", int(outcome));
            return 1;
        }
        // the visit free again for the next round (outside the timing)
        ExecSql(QStringLiteral("update SF_PYYBJL set ZT0000 = '2' where JKLB00 = 'PJ' and GHID00 = 9855"));
        ExecSql(QStringLiteral("delete from SF_PYJMYB where BRID00 = 9855"));
        // Ends the clean-up as one committed unit before the next submission of the same visit.
        ExecSql(QStringLiteral("COMMIT"));

        // Restarting here keeps the clean-up out of the bare time.
        t.restart();
        call(residentscheme::kRegister, loaded(residentscheme::kRegister, {"2001", in.idNumber}));
        // The number returned by registration goes into the item rows and the later calls, so the
        // order register, upload, pre-settle, settle is fixed.
        const QString jzjlh = b.BridgeReturnValues.value(0).second;
        // Works on a copy: the number is written into the first field of each of the bridge's
        // rows, and the list in items stays as built. This must be done before the upload call.
        b.BridgeItemRows = items;
        for (TBridgeItemRow& row : b.BridgeItemRows) row[0].Value = jzjlh;
        call(residentscheme::kUpload, {{"FN", "3001"}});
        call(residentscheme::kPreSettle, loaded(residentscheme::kPreSettle, {"2006", jzjlh}));
        call(residentscheme::kSettle, {{"FN", "2004"}, {"JZJLH", jzjlh}, {"JSBZ", "1"}, {"", ""}});
        bare.push_back(t.nsecsElapsed() / 1e6);
    }
    const double ms = benchMedian(ours), bareMs = benchMedian(bare);
    std::printf("residents' special items: %d item rows sent (70 lines, 10 packages of 3 components)\n", sent);
    reportRatio("residents' submission (100 rows) vs its bridge calls alone", ms, bareMs);
    // Submission time less bridge time: 12 ms against 9 ms would give 3 ms. The -1 fills the bare
    // column, as a difference has no counterpart there.
    tableRow(QStringLiteral("residents' submission: the desk's local part"), ms - bareMs, -1, "ms");
    return benchExit();
}
