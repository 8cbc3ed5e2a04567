// The residents' scheme's bridge simulator. Its folder: $KAVREL_HNBRIDGE_DIR when set, else
// "hnbridge-sim/" next to the library; there:
//   hnbridge-sim.ini (UTF-8), the scenario, read at Initialize and at each CreateInstace:
//     [login] user=, password=, fhz=, msg=   the login (FN 1): when user is set, USERID and PWD must
//                                  match; fhz forces its FHZ
//     [f<function number>]         the answer of that function (parameter FN); [f<number>.<GMSFHM>]
//                                  that of one person, when it has fhz= or a first row:
//        fhz=                      the returned FHZ (default "1"); msg= the returned MSG
//        <NAME>=value              a further returned value
//        <DATASET>.<r>=COL=v|COL=v row r (from 1) of a result dataset
//        <DATASET>.cols=N          the column count GetColSize tells (default: the row's cells)
//     [fail] initialize=N create=N run=N destroy=N   a step's result
//            setparam=N [setparam.name=]    SetParam's result (only for that name)
//            setfield=N [setfield.row=R]    SetField's result (only in input row R, from 1)
//            endrow=N enddataset=N          their results
//            fhz=0|empty                    every function's FHZ (the login's too)
//            rows=N colsize=N               what GetRowSize / GetColSize tell
//            and the common keys of bridgesim.h (slowms, nonul, nongbk, message)
//   hnbridge-sim.log   the journal: one line per call, secrets left out
//   hnbridge-sim-ledger.txt   what the scheme holds, kept across runs (and kills): one line per
//                     successful call of the residents' exchange: "registered JZJLH", "items JZJLH
//                     N TOTAL", "settled JZJLH JSYWH TOTAL FUND", "cancelled-settlement JZJLH
//                     JSYWH", "cancelled-items JZJLH", "cancelled-registration JZJLH". Without a
//                     value in the scenario, 2001 and 2040 answer a new JZJLH, 2004 a new JSYWH,
//                     YLFYZE the sum of the visit's uploaded JE and SBZFJE its [ledger] fund=
//                     share (default 0.6, to the fen).
//                     The monthly hand-overs are kept per number: 2201 books "handover JJYWH JZLB
//                     TJJZRQ" (a new PJJJ number without a value in the scenario), 2204 "cancelled-handover
//                     JJYWH"; 2202/2203/2302/2303 and 2204 of a number it does not hold, or holds
//                     cancelled, answer FHZ 0. Their rows come from [f<number>.<JJYWH>] when the scenario
//                     has that section, else from [f<number>]; 4006 from [f4006.<JZJLH>] the same way.
#include "platform/hnbridge/hnbridge_api.h"
#include "platform/simkit/bridgesim.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#define HNBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Instance {
    simkit::Scenario sc{std::string()};
    bridgesim::Row params;
    std::vector<bridgesim::Row> input;
    std::string inputName, message = "实例已创建", dataset;
    bool login = false, loginOk = false;
    int cursor = 0;
    std::map<std::string, std::string> computed;  // answers the ledger gave this run
    std::string refusal;                          // the ledger's own refusal of this call
};

int g_next = 1;
std::map<int, Instance> g_instances;

std::string folder() { return bridgesim::Folder("KAVREL_HNBRIDGE_DIR", "hnbridge-sim", reinterpret_cast<const void*>(&folder)); }
simkit::Scenario scenario() { return simkit::Scenario(folder() + "hnbridge-sim.ini"); }
void journal(const std::string& line) { simkit::Log(folder() + "hnbridge-sim.log", line); }

Instance* find(int h) {
    auto it = g_instances.find(h);
    return it == g_instances.end() ? nullptr : &it->second;
}

std::string fn(const Instance& in) { return bridgesim::Cell(in.params, "FN"); }
bool handoverFunction(const std::string& f) { return f == "2202" || f == "2203" || f == "2302" || f == "2303" || f == "2204"; }
// An own answer first: [f<function>.<JJYWH>] of a hand-over, [f4006.<JZJLH>] of a settlement, else
// [f<function>.<GMSFHM>] of a person, when the scenario has one for the number sent.
std::string section(const Instance& in) {
    const std::string f = fn(in), common = "f" + f;
    if (handoverFunction(f) || f == "4006") {
        const std::string no = bridgesim::Cell(in.params, f == "4006" ? "JZJLH" : "JJYWH");
        if (!no.empty() && in.sc.hasSection(common + "." + no)) return common + "." + no;
    }
    const std::string id = bridgesim::Cell(in.params, "GMSFHM");
    const std::string own = common + "." + id;
    if (!id.empty() && (in.sc.has(own, "fhz") || in.sc.has(own, "ds_grxx.1") || in.sc.has(own, "ds_tssp.1"))) return own;
    return common;
}

std::vector<bridgesim::Row> rows(const Instance& in) {
    return bridgesim::Rows(in.sc, section(in), simkit::Lower(in.dataset));
}

int failing(Instance& in, const char* step, const char* onlyKey, const std::string& onlyValue) {
    if (!in.sc.has("fail", step)) return 1;
    if (in.sc.has("fail", onlyKey) && in.sc.text("fail", onlyKey) != onlyValue) return 1;
    in.message = bridgesim::FailMessage(in.sc, step);
    return in.sc.number("fail", step, 1);
}

std::string ledgerPath() { return folder() + "hnbridge-sim-ledger.txt"; }

std::vector<std::vector<std::string>> ledger() {
    std::vector<std::vector<std::string>> lines;
    std::ifstream f(ledgerPath());
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (!w.empty()) lines.push_back(w);
    }
    return lines;
}

void book(const std::string& line) {
    std::ofstream f(ledgerPath(), std::ios::app);
    f << line << "\n";
    f.flush();
}

int countOf(const std::string& kind) {
    int n = 0;
    for (const auto& w : ledger()) n += w[0] == kind;
    return n;
}

std::string money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    return buf;
}

// "held", "cancelled" or "" for a hand-over number the ledger has never made. A number booked
// longer answers for its first characters too (the chronic window keeps ten of them).
std::string handoverState(const std::string& no) {
    std::string state;
    for (const auto& w : ledger()) {
        if (w.size() >= 2 && w[0] == "handover" && !no.empty() && w[1].rfind(no, 0) == 0) state = "held";
        if (w.size() >= 2 && w[0] == "cancelled-handover" && w[1] == no) state = "cancelled";
    }
    return state;
}

// The scheme's side of a successful call: what it books, and the answers it makes up.
void settle(Instance& in) {
    const std::string f = fn(in), sec = section(in);
    const std::string jzjlh = bridgesim::Cell(in.params, "JZJLH");
    if (f == "2201") {
        const std::string no = in.sc.has(sec, "jjywh") ? in.sc.text(sec, "jjywh")
                                                       : "PJJJ" + std::to_string(300001 + countOf("handover"));
        in.computed["jjywh"] = no;
        const std::string cls = bridgesim::Cell(in.params, "JZLB"), day = bridgesim::Cell(in.params, "TJJZRQ");
        book("handover " + (no.empty() ? std::string("-") : no) + " " + (cls.empty() ? std::string("-") : cls) + " " +
             (day.empty() ? std::string("-") : day));
    } else if (f == "2204") {
        book("cancelled-handover " + bridgesim::Cell(in.params, "JJYWH"));
    } else if (f == "2001" || f == "2040") {
        const std::string no = in.sc.has(sec, "jzjlh") ? in.sc.text(sec, "jzjlh")
                                                       : "PJJZ" + std::to_string(100001 + countOf("registered"));
        in.computed["jzjlh"] = no;
        book("registered " + no);
    } else if (f == "3001") {
        double total = 0;
        for (const auto& row : in.input) total += std::atof(bridgesim::Cell(row, "JE").c_str());
        const std::string visit = in.input.empty() ? std::string() : bridgesim::Cell(in.input.front(), "JZJLH");
        book("items " + (visit.empty() ? std::string("-") : visit) + " " + std::to_string(in.input.size()) + " " + money(total));
    } else if (f == "2004") {
        double total = 0;
        for (const auto& w : ledger())
            if (w[0] == "items" && w.size() >= 4 && w[1] == jzjlh) total = std::atof(w[3].c_str());
        const double share = std::atof(in.sc.text("ledger", "fund", "0.6").c_str());
        const std::string no = in.sc.has(sec, "jsywh") ? in.sc.text(sec, "jsywh") : "PJJS" + std::to_string(200001 + countOf("settled"));
        const std::string all = in.sc.has(sec, "ylfyze") ? in.sc.text(sec, "ylfyze") : money(total);
        const std::string fund = in.sc.has(sec, "sbzfje") ? in.sc.text(sec, "sbzfje") : money(total * share);
        in.computed["jsywh"] = no;
        in.computed["ylfyze"] = all;
        in.computed["sbzfje"] = fund;
        book("settled " + jzjlh + " " + no + " " + all + " " + fund);
    } else if (f == "2005") {
        // its names are the site's: the visit record first, then the settlement number
        std::vector<std::string> given;
        for (const auto& [n, v] : in.params)
            if (n != "FN" && n != "YYBH" && n != "JBR" && n != "JBRQ" && n != "CLIENTTYPE") given.push_back(v);
        book("cancelled-settlement " + (given.size() > 0 && !given[0].empty() ? given[0] : std::string("-")) + " " +
             (given.size() > 1 && !given[1].empty() ? given[1] : std::string("-")));
    } else if (f == "2010") {
        book("cancelled-items " + jzjlh);
    } else if (f == "2003") {
        book("cancelled-registration " + jzjlh);
    }
}

}  // namespace

HNBRIDGE_EXPORT int Initialize(const char* ip, int port, int sendBufSize, int recvBufSize) {
    journal("Initialize " + bridgesim::In(ip) + " " + std::to_string(port) + " " + std::to_string(sendBufSize) + " " +
            std::to_string(recvBufSize));
    return bridgesim::Step(scenario(), "initialize", 1);
}

HNBRIDGE_EXPORT int CreateInstace() {
    simkit::Scenario sc = scenario();
    const int h = bridgesim::Step(sc, "create", g_next++);
    journal("CreateInstace " + std::to_string(h));
    if (h > 0) {
        Instance in;
        in.sc = sc;
        g_instances[h] = in;
    }
    return h;
}

HNBRIDGE_EXPORT int SetParam(int h, const char* name, const char* value) {
    Instance* in = find(h);
    if (!in) return -1;
    const std::string n = bridgesim::In(name), v = bridgesim::In(value);
    journal("SetParam " + std::to_string(h) + " " + bridgesim::Pair(n, v));
    in->params.emplace_back(n, v);
    return failing(*in, "setparam", "setparam.name", n);
}

HNBRIDGE_EXPORT int InsertDataSet(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    journal("InsertDataSet " + std::to_string(h));
    in->input.clear();
    return 1;
}

HNBRIDGE_EXPORT int InsertRow(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    in->input.emplace_back();
    return 1;
}

HNBRIDGE_EXPORT int SetField(int h, const char* name, const char* value) {
    Instance* in = find(h);
    if (!in || in->input.empty()) return -1;
    in->input.back().emplace_back(bridgesim::In(name), bridgesim::In(value));
    return failing(*in, "setfield", "setfield.row", std::to_string(in->input.size()));
}

HNBRIDGE_EXPORT int EndRow(int h, int rowNumber) {
    Instance* in = find(h);
    if (!in || in->input.empty()) return -1;
    std::string line = "EndRow " + std::to_string(h) + " " + std::to_string(rowNumber);
    for (const auto& [n, v] : in->input.back()) line += " " + bridgesim::Pair(n, v);
    journal(line);
    return failing(*in, "endrow", "endrow.row", std::to_string(rowNumber));
}

HNBRIDGE_EXPORT int EndDataSet(int h, const char* datasetName) {
    Instance* in = find(h);
    if (!in) return -1;
    in->inputName = bridgesim::In(datasetName);
    journal("EndDataSet " + std::to_string(h) + " " + in->inputName + " rows=" + std::to_string(in->input.size()));
    return failing(*in, "enddataset", "enddataset.name", in->inputName);
}

HNBRIDGE_EXPORT int Run(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    bridgesim::Slow(in->sc);
    in->login = fn(*in) == "1";
    if (in->login) {
        in->loginOk = !in->sc.has("login", "user") || (in->sc.text("login", "user") == bridgesim::Cell(in->params, "USERID") &&
                                                       in->sc.text("login", "password") == bridgesim::Cell(in->params, "PWD"));
    }
    const int r = bridgesim::Step(in->sc, "run", 1);
    in->message = r == 1 ? "交易成功" : bridgesim::FailMessage(in->sc, "Run");
    in->refusal.clear();
    if (handoverFunction(fn(*in))) {
        const std::string no = bridgesim::Cell(in->params, "JJYWH"), state = handoverState(no);
        // a scenario's own section for the number stands for a hand-over made before the ledger
        if (no.empty()) {
            // a call without a hand-over number (another layout of the function) is answered as scripted
        } else if (state == "cancelled") in->refusal = "交接业务号" + no + "已取消";
        else if (state.empty() && !in->sc.hasSection("f" + fn(*in) + "." + no)) in->refusal = "交接业务号" + no + "不存在";
    }
    // the scheme books only what it answers with success
    const std::string fhz = in->sc.has("fail", "fhz") ? in->sc.text("fail", "fhz") : in->sc.text(section(*in), "fhz", "1");
    if (r == 1 && !in->login && in->refusal.empty() && !fhz.empty() && fhz[0] == '1') settle(*in);
    journal("Run " + std::to_string(h) + " FN=" + fn(*in) + " rows=" + std::to_string(in->input.size()) + " -> " + std::to_string(r));
    return r;
}

HNBRIDGE_EXPORT int GetParam(int h, const char* name, char* buf, int size) {
    Instance* in = find(h);
    if (!in) return -1;
    const std::string n = simkit::Lower(bridgesim::In(name));
    journal("GetParam " + std::to_string(h) + " " + bridgesim::In(name));
    std::string value;
    if (n == "fhz") {
        value = in->login ? in->sc.text("login", "fhz", in->loginOk ? "1" : "0") : in->sc.text(section(*in), "fhz", "1");
        if (in->sc.has("fail", "fhz")) value = in->sc.text("fail", "fhz") == "empty" ? std::string() : in->sc.text("fail", "fhz");
        if (!in->refusal.empty()) value = "0";
    } else if (n == "msg") {
        value = in->login ? in->sc.text("login", "msg", in->loginOk ? "登录成功" : "用户名或密码错误")
                          : in->sc.text(section(*in), "msg", "交易成功");
        if (!in->refusal.empty()) value = in->refusal;
    } else {
        const auto made = in->computed.find(n);
        value = in->sc.has(section(*in), n) || made == in->computed.end() ? in->sc.text(section(*in), n) : made->second;
    }
    bridgesim::Answer(in->sc, value, buf, size);
    return 1;
}

HNBRIDGE_EXPORT int LocateDataSet(int h, const char* datasetName) {
    Instance* in = find(h);
    if (!in) return -1;
    in->dataset = bridgesim::In(datasetName);
    in->cursor = 0;
    journal("LocateDataSet " + std::to_string(h) + " " + in->dataset);
    return 1;
}

HNBRIDGE_EXPORT int GetRowSize(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    const int n = bridgesim::Step(in->sc, "rows", static_cast<int>(rows(*in).size()));
    journal("GetRowSize " + std::to_string(h) + " -> " + std::to_string(n));
    return n;
}

HNBRIDGE_EXPORT int GetColSize(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    const auto all = rows(*in);
    int n = in->cursor < static_cast<int>(all.size()) ? static_cast<int>(all[in->cursor].size()) : 0;
    n = in->sc.number(section(*in), simkit::Lower(in->dataset) + ".cols", n);
    return bridgesim::Step(in->sc, "colsize", n);
}

HNBRIDGE_EXPORT int GetFieldValue(int h, const char* column, char* buf, int size) {
    Instance* in = find(h);
    if (!in) return -1;
    const auto all = rows(*in);
    const std::string value =
        in->cursor < static_cast<int>(all.size()) ? bridgesim::Cell(all[in->cursor], bridgesim::In(column)) : std::string();
    bridgesim::Answer(in->sc, value, buf, size);
    return 1;
}

HNBRIDGE_EXPORT int NextRow(int h) {
    Instance* in = find(h);
    if (!in) return -1;
    ++in->cursor;
    return 1;
}

HNBRIDGE_EXPORT int GetSysMessage(int h, char* buf, int size) {
    Instance* in = find(h);
    if (!in) {
        simkit::CopyOut(simkit::Utf8ToGbk("无效的实例"), buf, size);
        return 1;
    }
    bridgesim::Answer(in->sc, in->message, buf, size);
    return 1;
}

HNBRIDGE_EXPORT int DestroyInstance(int h) {
    Instance* in = find(h);
    journal("DestroyInstance " + std::to_string(h));
    const int r = in ? bridgesim::Step(in->sc, "destroy", 1) : 0;
    g_instances.erase(h);
    return r;
}
