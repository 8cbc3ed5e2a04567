// Prints the time of an employee-scheme prescription call (function 2018, 12 parameters and 100
// item rows of 15 fields) made through the bridge wrapper, against the same library calls made
// directly on the simulator library with texts already in GBK.
//   districtbridges_bench [--rounds N] [--rows N] [--journal]
// The simulator keeps no journal unless --journal is given (it writes a line per call then, on
// both sides alike). No database is needed.
#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/schemebridges.h"
#include "platform/hnhisbridge/hnhisbridge.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

// Takes the samples by value, so sorting leaves the caller's order alone. There must be at least
// one sample; for an even count it returns the upper of the two middle ones, with 200 samples the
// 101st smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The library's entries, looked up by hand as a program without the wrapper would.
struct Direct {
    void* lib = nullptr;
    HnHis_CreateInstace_Fn create = nullptr;
    HnHis_PutParam_Fn putParam = nullptr;
    HnHis_PutRow_Fn putRow = nullptr;
    HnHis_RunInstance_Fn run = nullptr;
    HnHis_GetParam_Fn getParam = nullptr;
    HnHis_GetSysMessage_Fn message = nullptr;
    HnHis_DestroyInstance_Fn destroy = nullptr;
    // Succeeds only if all seven entries are found, so the calls below need no null checks.
    // RTLD_NOW resolves the library's symbols here and not during a timed call. If the same file
    // is already loaded, dlopen hands back that copy, with its state, and counts one more
    // reference.
    bool open(const QString& path) {
        lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        // The string has to match the exported symbol letter for letter, in this spelling.
        create = reinterpret_cast<HnHis_CreateInstace_Fn>(dlsym(lib, "CreateInstace"));
        putParam = reinterpret_cast<HnHis_PutParam_Fn>(dlsym(lib, "PutParam"));
        putRow = reinterpret_cast<HnHis_PutRow_Fn>(dlsym(lib, "PutRow"));
        run = reinterpret_cast<HnHis_RunInstance_Fn>(dlsym(lib, "RunInstance"));
        getParam = reinterpret_cast<HnHis_GetParam_Fn>(dlsym(lib, "GetParam"));
        message = reinterpret_cast<HnHis_GetSysMessage_Fn>(dlsym(lib, "GetSysMessage"));
        destroy = reinterpret_cast<HnHis_DestroyInstance_Fn>(dlsym(lib, "DestroyInstance"));
        return create && putParam && putRow && run && getParam && message && destroy;
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // a box the bridge shows answers itself and is printed: no run waits on it for good
    DialogHook::activate();
    const auto shownBoxes = [] {
        for (const auto& box : DialogHook::shown()) std::fprintf(stderr, "box: %s %s\n", qPrintable(box.text), qPrintable(box.detail));
    };
    int rounds = 200, rows = 100;
    bool journal = false;
    const QStringList a = app.arguments();
    // An option with a value takes the next word and skips it; as the last word on the line it is
    // ignored and the default stays.
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--rounds" && i + 1 < a.size()) rounds = a[++i].toInt();
        else if (a[i] == "--rows" && i + 1 < a.size()) rows = a[++i].toInt();
        else if (a[i] == "--journal") journal = true;
    }
    // Both folders are deleted when these objects go, so they are declared in main and last as
    // long as the calls do.
    QTemporaryDir program, sim;
    const QString demo = QStringLiteral(KAVREL_SOURCE_DIR "/database/demo/");
    QFile::copy(demo + "si.ini", QDir(program.path()).filePath("si.ini"));
    {
        // The inner block closes both files at its end, so the scenario is completely written
        // before the simulator can look for it.
        QFile in(demo + "hnhisbridge-sim.ini"), out(QDir(sim.path()).filePath("hnhisbridge-sim.ini"));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot copy the demo scenario\n");
            return 1;
        }
        out.write(in.readAll() + (journal ? "" : "\n[journal]\noff=1\n"));
    }
    SetProgramFolder(program.path());
    // The folder and the library path have to be set before the function table is loaded and the
    // bridge started below.
    qputenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim.path()));
    const QString libPath = QCoreApplication::applicationDirPath() + "/libHNHISBridge.so";
    HnHisBridgeLibrary().setPath(libPath);

    ISchemeBridges& b = SchemeBridges();
    // The bridge is started only if the function table was loaded, as || stops at the first
    // failure.
    if (!b.LoadHnHisFunctionTable() || !b.InitHnHisBridge()) {
        std::fprintf(stderr, "the bridge did not start\n");
        shownBoxes();
        return 1;
    }
    const int index = 31;  // 2018 in the demo's si.ini
    TBridgeParams params;
    b.LoadHnHisParamNames(index, params);
    params[0].second = "2018";
    for (int k = 1; k < params.size(); ++k) params[k].second = QStringLiteral("值%1").arg(k);
    // An empty closing pair. Both sides pass the size less one, so it lies in the array but is not
    // counted: 12 parameters make 13 entries.
    params.append({QString(), QString()});
    // The item rows are not an argument of the call: they wait in this list of the bridge, and the
    // direct side copies its texts from the same list.
    b.BridgeItemRows.clear();
    for (int r = 0; r < rows; ++r) {
        TBridgeItemRow row;
        for (int c = 1; c <= 15; ++c) row.append({0, QStringLiteral("COL%1").arg(c), QStringLiteral("项目%1-%2").arg(r).arg(c)});
        b.BridgeItemRows.append(row);
    }

    // The same calls without the wrapper: texts in GBK once, arrays built per call.
    Direct d;
    if (!d.open(libPath)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(libPath));
        return 1;
    }
    // Owns the GBK bytes to which plist and rowTexts hold bare pointers, so it must stay unchanged
    // for as long as direct() is called.
    std::vector<QByteArray> keep;
    std::vector<HNHIS_PARAM> plist;
    keep.reserve(params.size() * 2 + static_cast<size_t>(rows) * 32 + 8);
    for (const auto& p : params) {
        keep.push_back(gbk::encode(p.first));
        keep.push_back(gbk::encode(p.second));
        plist.push_back({keep[keep.size() - 2].constData(), keep.back().constData()});
    }
    std::vector<std::vector<std::pair<const char*, const char*>>> rowTexts(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 15; ++c) {
            keep.push_back(gbk::encode(b.BridgeItemRows[r][c].Name));
            keep.push_back(gbk::encode(b.BridgeItemRows[r][c].Value));
            rowTexts[r].push_back({keep[keep.size() - 2].constData(), keep.back().constData()});
        }
    }
    const QByteArray table = "CFXMLR", jslsh = "JSLSH", bcfyze = "BCFYZE";
    // One whole call from creating the instance to destroying it. A refused row ends the row loop,
    // yet the run and the destroy still follow, so no instance is left behind; the result is true
    // only if both the putting and the run returned 1.
    auto direct = [&] {
        // One byte longer than the size given to the library.
        char buf[HNHIS_BUFFER_SIZE + 1];
        const int h = d.create();
        int put = d.putParam(h, plist.data(), static_cast<int>(plist.size()) - 1, 12);
        // Fifteen fields and an empty closing one; the count passed is 15. The fields are set
        // again for each row, so the building of the arrays is part of the direct time.
        std::vector<HNHIS_FIELD> fields(16);
        for (int r = 0; put == 1 && r < rows; ++r) {
            for (int c = 0; c < 15; ++c) fields[c] = {r, rowTexts[r][c].first, rowTexts[r][c].second};
            fields[15] = {r, "", ""};
            put = d.putRow(h, table.constData(), fields.data(), 15, 15);
        }
        d.message(h, buf, HNHIS_BUFFER_SIZE);
        const int rc = d.run(h);
        d.message(h, buf, HNHIS_BUFFER_SIZE);
        d.getParam(h, jslsh.constData(), buf, HNHIS_BUFFER_SIZE);
        d.getParam(h, bcfyze.constData(), buf, HNHIS_BUFFER_SIZE);
        d.destroy(h);
        return put == 1 && rc == 1;
    };
    // Starts from QString texts on each call, whereas direct() finds them already encoded, so the
    // ratio includes the wrapper's conversions.
    auto wrapped = [&] {
        QString result;
        return b.CallHnHisFunction(index, params, int(params.size()) - 1, result);
    };

    std::vector<double> viaWrapper, bare;
    // Neither run is timed, so first-call costs stay out of the medians, and a failure on either
    // side ends the bench before any figure is printed.
    if (!wrapped() || !direct()) {  // warm-up
        std::fprintf(stderr, "the call failed\n");
        shownBoxes();
        return 1;
    }
    // Both sides run in each round, one after the other, so a slower spell of the machine falls on
    // both and not on one median alone.
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        wrapped();
        viaWrapper.push_back(t.nsecsElapsed() / 1000.0);
        t.restart();
        direct();
        bare.push_back(t.nsecsElapsed() / 1000.0);
    }
    const double w = median(viaWrapper), x = median(bare);
    std::printf("employee bridge, function 2018 with %d item rows of 15 fields (%d rounds, journal %s)\n", rows, rounds,
                journal ? "on" : "off");
    std::printf("  through the wrapper:        median %8.1f us per call\n", w);
    std::printf("  direct on the simulator:    median %8.1f us per call\n", x);
    std::printf("  ratio wrapper / direct:     %.2f\n", x > 0 ? w / x : 0.0);
    // Gives back the reference taken in open(); the pointers in d must not be called after this.
    dlclose(d.lib);
    return 0;
}
