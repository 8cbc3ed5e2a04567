// The employee scheme's bridge simulator. Its folder: $KAVREL_HNHIS_DIR when set, else
// "hnhisbridge-sim/" next to the library; there:
//   hnhisbridge-sim.ini (UTF-8), the scenario, read at Initialize and at each CreateInstace:
//     [login] user=, password=     when set, Initialize must be given them
//     [f<function number>]         the answer of that function (the value of parameter 0):
//        run=N                     RunInstance's result (default 1)
//        msg=                      the library message after the run (default "交易成功")
//        <NAME>=value              a returned value GetParam gives
//        <DATASET>.<r>=COL=v|COL=v row r (from 1) of a result dataset
//     [fail] initialize=N release=N create=N putparam=N run=N destroy=N   a step's result
//            putrow=N [putrow.row=R]   PutRow's result (only for item row R, counted from 0)
//            rows=N                every dataset has N rows (0: none; negative or huge: so told)
//            and the common keys of bridgesim.h (slowms, nonul, nongbk, message)
//     [journal] off=1              no journal (timings)
//   hnhisbridge-sim.log   the journal: one line per call, secrets left out
#include "platform/hnhisbridge/hnhisbridge_api.h"
#include "platform/simkit/bridgesim.h"

#include <map>

#define HNHIS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Instance {
    simkit::Scenario sc{std::string()};
    std::string funcno;
    int rows = 0;
    std::string message = "实例已创建";
};

bool g_initialised = false;
int g_next = 1;
std::map<int, Instance> g_instances;
std::string g_message = "未初始化";
bool g_quiet = false;

std::string folder() { return bridgesim::Folder("KAVREL_HNHIS_DIR", "hnhisbridge-sim", reinterpret_cast<const void*>(&folder)); }
simkit::Scenario scenario() { return simkit::Scenario(folder() + "hnhisbridge-sim.ini"); }
void journal(const std::string& line) {
    if (!g_quiet) simkit::Log(folder() + "hnhisbridge-sim.log", line);
}

Instance* find(int h) {
    auto it = g_instances.find(h);
    return it == g_instances.end() ? nullptr : &it->second;
}

std::string section(const Instance& in) { return "f" + in.funcno; }

}  // namespace

HNHIS_EXPORT int Initialize(const char* ip, int port, const char* user, const char* password) {
    const simkit::Scenario sc = scenario();
    g_quiet = sc.text("journal", "off") == "1";
    journal("Initialize " + bridgesim::In(ip) + " " + std::to_string(port) + " " + bridgesim::In(user) + " ***");
    int r = bridgesim::Step(sc, "initialize", 1);
    if (sc.has("login", "user") && (sc.text("login", "user") != bridgesim::In(user) ||
                                    sc.text("login", "password") != bridgesim::In(password))) {
        r = 0;
        g_message = "用户名或密码错误";
    }
    g_initialised = r > 0;
    return r;
}

HNHIS_EXPORT int Release() {
    journal("Release");
    g_initialised = false;
    return bridgesim::Step(scenario(), "release", 1);
}

HNHIS_EXPORT int CreateInstace() {
    simkit::Scenario sc = scenario();
    g_quiet = sc.text("journal", "off") == "1";
    int h = g_initialised ? g_next++ : 0;
    if (h > 0) h = bridgesim::Step(sc, "create", h);
    journal("CreateInstace " + std::to_string(h));
    if (h > 0) {
        Instance in;
        in.sc = sc;
        g_instances[h] = in;
    } else {
        g_message = g_initialised ? bridgesim::FailMessage(sc, "CreateInstace") : "未初始化";
    }
    return h;
}

HNHIS_EXPORT int PutParam(int h, const HNHIS_PARAM* params, int lastIndex, int count) {
    Instance* in = find(h);
    if (!in || !params || lastIndex < 0 || count > lastIndex + 1) return -1;
    if (!g_quiet) {
        std::string line = "PutParam " + std::to_string(h) + " last=" + std::to_string(lastIndex) + " count=" + std::to_string(count);
        for (int k = 0; k < count; ++k) line += " " + bridgesim::Pair(bridgesim::In(params[k].Name), bridgesim::In(params[k].Value));
        journal(line);
    }
    if (count > 0) in->funcno = bridgesim::In(params[0].Value);
    const int r = bridgesim::Step(in->sc, "putparam", 1);
    if (r != 1) in->message = bridgesim::FailMessage(in->sc, "PutParam");
    return r;
}

HNHIS_EXPORT int PutRow(int h, const char* table, const HNHIS_FIELD* fields, int lastIndex, int count) {
    Instance* in = find(h);
    if (!in || !fields || lastIndex < 0 || count > lastIndex + 1) return -1;
    const int row = count > 0 ? fields[0].Row : -1;
    if (!g_quiet) {
        std::string line = "PutRow " + std::to_string(h) + " " + bridgesim::In(table) + " row=" + std::to_string(row) +
                           " last=" + std::to_string(lastIndex) + " count=" + std::to_string(count);
        for (int k = 0; k < count; ++k) line += " " + bridgesim::Pair(bridgesim::In(fields[k].Name), bridgesim::In(fields[k].Value));
        journal(line);
    }
    ++in->rows;
    int r = 1;
    if (in->sc.has("fail", "putrow") && (!in->sc.has("fail", "putrow.row") || in->sc.number("fail", "putrow.row", -1) == row))
        r = in->sc.number("fail", "putrow", 1);
    if (r != 1) in->message = bridgesim::FailMessage(in->sc, "PutRow");
    return r;
}

HNHIS_EXPORT int RunInstance(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    bridgesim::Slow(in->sc);
    int r = in->sc.number(section(*in), "run", 1);
    r = bridgesim::Step(in->sc, "run", r);
    in->message = r == 1 ? in->sc.text(section(*in), "msg", "交易成功") : bridgesim::FailMessage(in->sc, "RunInstance");
    journal("RunInstance " + std::to_string(h) + " FUNCNO=" + in->funcno + " rows=" + std::to_string(in->rows) + " -> " +
            std::to_string(r));
    return r;
}

HNHIS_EXPORT int GetParam(int h, const char* name, char* buf, int size) {
    Instance* in = find(h);
    if (!in) return -1;
    journal("GetParam " + std::to_string(h) + " " + bridgesim::In(name));
    bridgesim::Answer(in->sc, in->sc.text(section(*in), bridgesim::In(name)), buf, size);
    return 1;
}

HNHIS_EXPORT int GetRowSize(int h, const char* dataset) {
    Instance* in = find(h);
    if (!in) return -1;
    int n = static_cast<int>(bridgesim::Rows(in->sc, section(*in), simkit::Lower(bridgesim::In(dataset))).size());
    n = bridgesim::Step(in->sc, "rows", n);
    journal("GetRowSize " + std::to_string(h) + " " + bridgesim::In(dataset) + " -> " + std::to_string(n));
    return n;
}

HNHIS_EXPORT int GetColData(int h, const char* dataset, int row, const char* column, char* buf) {
    Instance* in = find(h);
    if (!in) return -1;
    const auto rows = bridgesim::Rows(in->sc, section(*in), simkit::Lower(bridgesim::In(dataset)));
    const std::string value =
        row >= 1 && row <= static_cast<int>(rows.size()) ? bridgesim::Cell(rows[row - 1], bridgesim::In(column)) : std::string();
    bridgesim::Answer(in->sc, value, buf, HNHIS_BUFFER_SIZE);
    return 1;
}

HNHIS_EXPORT int GetSysMessage(int h, char* buf, int size) {
    Instance* in = find(h);
    bridgesim::Answer(in ? in->sc : scenario(), in ? in->message : g_message, buf, size);
    return 1;
}

HNHIS_EXPORT int DestroyInstance(int h) {
    Instance* in = find(h);
    journal("DestroyInstance " + std::to_string(h));
    const int r = in ? bridgesim::Step(in->sc, "destroy", 1) : 0;
    g_instances.erase(h);
    return r;
}
