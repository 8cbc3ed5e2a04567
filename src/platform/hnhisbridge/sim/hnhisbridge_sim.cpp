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
//     [f<no>.<v>]                  instead of [f<no>] when the last parameter's value is v
//     [f<no>.<id>]                 before that, when the parameter GMSFHM is id (a person's own)
//     [journal] off=1              no journal (timings)
//   A hand-over (2201) the scenario gives no JJYWH gets one of its own.
//   The monthly hand-overs are kept per number in the ledger: 2201 books "handover JJYWH TJLB
//   TJJZRQ", 2204 "cancelled-handover JJYWH"; 8410 of a number it does not hold, and 8410 or 2204
//   of one it holds cancelled, are refused. Their answers come from [f<no>.<JJYWH>.<BBLB>] or
//   [f<no>.<JJYWH>] when the scenario has one for the number, else as above; 4006 from
//   [f4006.<JZJLH>] the same way.
//   A submission (2018) the scenario gives no JSYWH gets one of its own; ZYZJE, when not given, is
//   the sum of the item rows' JE plus [f2018] offset= (yuan, may be negative), SBZFJE that total
//   times [f2018] fundratio= (default 0.6), in fen. Every settled 2018 is kept on file until a
//   2005 with its JSYWH withdraws it ([f2005] known=1: a JSYWH not on file is refused):
//   hnhisbridge-sim-settlements.txt   one line per settlement on file: JSYWH JZJLH ZYZJE
//   hnhisbridge-sim.log   the journal: one line per call, secrets left out
//   hnhisbridge-sim-ledger.txt   what the scheme holds of each visit record (JZJLH), kept across
//                     runs (and kills): one line per successful call of the check and disease
//                     exchange: "registered JZJLH" (2001), "items JZJLH N TOTAL" (5002), "item
//                     JZJLH" (2006), "settled JZJLH JSYWH TOTAL FUND" (5001, 2004),
//                     "cancelled-items JZJLH" (2010), "cancelled-settlement JZJLH JSYWH" (2005),
//                     "cancelled-registration JZJLH" (2003). Without a value in the scenario, 2001
//                     answers a new JZJLH, 5001 and 2004 a new JSYWH; ZYZJE is the visit's uploaded
//                     JE (5001) or the YBJS row's FYZE (2004) plus [f<no>] offset=, SBZFJE that
//                     times fundratio= (default 0.6). With [ledger] known=1, 5002, 2006, 5001,
//                     2004, 2010, 2005 and 2003 for a visit record not registered (or cancelled)
//                     are refused. The settlements of 5001 and 2004 go on file too, so
//                     [f2005] known=1 knows them.
#include "platform/hnhisbridge/hnhisbridge_api.h"
#include "platform/simkit/bridgesim.h"

#include <cmath>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#define HNHIS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Instance {
    simkit::Scenario sc{std::string()};
    std::string funcno;
    int rows = 0;
    std::string message = "实例已创建";
    std::vector<std::string> params;     // the values put, in order
    std::vector<std::string> names;      // their names
    std::string fyze;                    // the YBJS row's FYZE
    long long rowFen = 0;                // the item rows' JE, summed
    std::map<std::string, std::string> made;  // values this run made up (JSYWH, ZYZJE, ...)
};

bool g_initialised = false;
int g_next = 1;
std::map<int, Instance> g_instances;
std::string g_message = "未初始化";
bool g_quiet = false;

std::string folder() { return bridgesim::Folder("KAVREL_HNHIS_DIR", "hnhisbridge-sim", reinterpret_cast<const void*>(&folder)); }
simkit::Scenario scenario() { return simkit::Scenario(folder() + "hnhisbridge-sim.ini"); }
std::string settlementsFile() { return folder() + "hnhisbridge-sim-settlements.txt"; }

std::vector<std::string> settlements() {
    std::vector<std::string> lines;
    std::ifstream in(settlementsFile());
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

std::string fenText(long long fen) {
    char b[40];
    std::snprintf(b, sizeof b, "%s%lld.%02lld", fen < 0 ? "-" : "", std::llabs(fen) / 100, std::llabs(fen) % 100);
    return b;
}

long long toFen(const std::string& t) {
    try {
        return std::llround(std::stod(t) * 100);
    } catch (...) {
        return 0;
    }
}

// A settled submission goes on file; a withdrawal takes its JSYWH off (false: it was not on file).
void keepSettlement(const std::string& jsywh, const std::string& jzjlh, const std::string& total) {
    std::ofstream out(settlementsFile(), std::ios::app);
    out << jsywh << ' ' << jzjlh << ' ' << total << '\n';
}
bool dropSettlement(const std::string& jsywh) {
    std::vector<std::string> kept;
    bool found = false;
    for (const std::string& l : settlements()) {
        if (l.substr(0, l.find(' ')) == jsywh && !found) found = true;
        else kept.push_back(l);
    }
    std::ofstream out(settlementsFile(), std::ios::trunc);
    for (const std::string& l : kept) out << l << '\n';
    return found;
}
void journal(const std::string& line) {
    if (!g_quiet) simkit::Log(folder() + "hnhisbridge-sim.log", line);
}

Instance* find(int h) {
    auto it = g_instances.find(h);
    return it == g_instances.end() ? nullptr : &it->second;
}

// A person's own answers: [f<no>.<GMSFHM>] when the call names the person and the scenario has
// that section (the person queries' 4002 and 1001 of someone other than the demo's default).
std::string personSection(const Instance& in) {
    for (size_t k = 1; k < in.params.size() && k < in.names.size(); ++k)
        if (simkit::Lower(in.names[k]) == "gmsfhm" && !in.params[k].empty()) {
            const std::string own = "f" + in.funcno + "." + in.params[k];
            return in.sc.hasSection(own) ? own : std::string();
        }
    return std::string();
}

// ---- The monthly hand-overs and the settlement question ----------------------------------------

bool handoverCall(const std::string& f) { return f == "8410" || f == "2205" || f == "2204"; }

// A hand-over's or a settlement's own answer: [f<no>.<JJYWH>.<BBLB>], [f<no>.<JJYWH>] or
// [f4006.<JZJLH>] when the scenario has it; empty otherwise.
std::string handoverSection(const Instance& in) {
    const std::string f = in.funcno, common = "f" + f;
    std::string no, kind;
    for (size_t k = 1; k < in.params.size() && k < in.names.size(); ++k) {
        const std::string n = simkit::Lower(in.names[k]);
        if ((n == "jjywh" && handoverCall(f)) || (n == "jzjlh" && f == "4006")) no = in.params[k];
        if (n == "bblb") kind = in.params[k];
    }
    if (no.empty()) return {};
    if (!kind.empty() && in.sc.hasSection(common + "." + no + "." + kind)) return common + "." + no + "." + kind;
    return in.sc.hasSection(common + "." + no) ? common + "." + no : std::string();
}

// [f<no>.<v>], where v is the last parameter's value, answers instead of [f<no>] when present
// (the hand-over's 2205 asks for the summary with 1 and the detail with 2).
std::string section(const Instance& in) {
    if (const std::string own = handoverSection(in); !own.empty()) return own;
    if (const std::string own = personSection(in); !own.empty()) return own;
    const std::string plain = "f" + in.funcno;
    if (in.params.size() > 1 && in.sc.hasSection(plain + "." + in.params.back())) return plain + "." + in.params.back();
    return plain;
}

std::string ledgerFile() { return folder() + "hnhisbridge-sim-ledger.txt"; }

std::vector<std::vector<std::string>> ledger() {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(ledgerFile());
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

void book(const std::string& line) {
    std::ofstream out(ledgerFile(), std::ios::app);
    out << line << '\n';
    out.flush();
}

int countOf(const std::string& kind) {
    int n = 0;
    for (const auto& w : ledger()) n += w[0] == kind;
    return n;
}

// The value put under a name (the site's names come from si.ini).
std::string named(const Instance& in, const std::string& name) {
    for (size_t k = 0; k < in.names.size() && k < in.params.size(); ++k)
        if (in.names[k] == name) return in.params[k];
    return {};
}

// Whether the scheme holds the visit record as registered (and not cancelled).
bool registered(const std::string& jzjlh) {
    bool on = false;
    for (const auto& w : ledger()) {
        if (w.size() < 2 || w[1] != jzjlh) continue;
        if (w[0] == "registered") on = true;
        else if (w[0] == "cancelled-registration") on = false;
    }
    return on;
}

// With [ledger] known=1 the check and disease exchange's calls after the registration (and its
// withdrawal) name a visit record the scheme holds; false (with the message) when not.
bool ledgerKnows(Instance& in) {
    static const char* const after[] = {"5002", "2006", "5001", "2004", "2010", "2005", "2003"};
    if (in.sc.number("ledger", "known", 0) != 1) return true;
    bool checked = false;
    for (const char* f : after) checked = checked || in.funcno == f;
    const std::string jzjlh = named(in, "JZJLH");
    if (!checked || (!jzjlh.empty() && registered(jzjlh))) return true;
    in.message = "就医登记号" + jzjlh + "不存在或已取消";
    return false;
}

// "held", "cancelled" or "" for a hand-over number the ledger has never made.
std::string handoverState(const std::string& no) {
    std::string state;
    for (const auto& w : ledger()) {
        if (w.size() >= 2 && w[0] == "handover" && w[1] == no) state = "held";
        if (w.size() >= 2 && w[0] == "cancelled-handover" && w[1] == no) state = "cancelled";
    }
    return state;
}

// The hand-over calls: 2201 books the number it answers, 2204 its cancel; a cancelled number is
// refused, and so is 8410 of a number the scheme never made (unless the scenario answers for it).
bool handoverExchange(Instance& in, const std::string& number) {
    const std::string f = in.funcno;
    if (f == "2201") {
        const std::string day = named(in, "TJJZRQ"), kind = named(in, "TJLB");
        book("handover " + (number.empty() ? std::string("-") : number) + " " + (kind.empty() ? std::string("-") : kind) + " " +
             (day.empty() ? std::string("-") : day));
        return true;
    }
    if (f != "8410" && f != "2204") return true;
    const std::string no = named(in, "JJYWH"), state = handoverState(no);
    if (no.empty()) return true;  // another layout of the function: answered as scripted
    if (state == "cancelled" || (f == "8410" && state.empty() && handoverSection(in).empty())) {
        in.message = "交接业务号" + no + (state == "cancelled" ? "已取消" : "不存在");
        return false;
    }
    if (f == "2204") book("cancelled-handover " + no);
    return true;
}

// The check and disease exchange: what the scheme books of a successful call, the answers it
// makes up.
void exchange(Instance& in) {
    const std::string f = in.funcno, sec = section(in);
    const std::string jzjlh = named(in, "JZJLH");
    if (f == "2001") {
        const std::string no = in.sc.has(sec, "JZJLH") ? in.sc.text(sec, "JZJLH") : "PYJZ" + std::to_string(100001 + countOf("registered"));
        in.made["JZJLH"] = no;
        book("registered " + no);
    } else if (f == "5002") {
        book("items " + jzjlh + " " + std::to_string(in.rows) + " " + fenText(in.rowFen));
    } else if (f == "2006") {
        book("item " + jzjlh);
    } else if (f == "5001" || f == "2004") {
        long long total = 0;
        if (f == "5001") {
            for (const auto& w : ledger())
                if (w[0] == "items" && w.size() >= 4 && w[1] == jzjlh) total = toFen(w[3]);
        } else {
            total = toFen(in.fyze);
        }
        if (in.sc.has(sec, "offset")) total += toFen(in.sc.text(sec, "offset"));
        const double ratio = in.sc.has(sec, "fundratio") ? std::stod(in.sc.text(sec, "fundratio")) : 0.6;
        in.made["JSYWH"] = "PYJS" + std::to_string(200001 + countOf("settled"));
        in.made["ZYZJE"] = fenText(total);
        in.made["SBZFJE"] = fenText(std::llround(static_cast<double>(total) * ratio));
        const std::string jsywh = in.sc.text(sec, "JSYWH", in.made["JSYWH"]), zyzje = in.sc.text(sec, "ZYZJE", in.made["ZYZJE"]);
        book("settled " + jzjlh + " " + jsywh + " " + zyzje + " " + in.sc.text(sec, "SBZFJE", in.made["SBZFJE"]));
        // on file for 2005 as the limited items' settlements are
        if (!jsywh.empty()) keepSettlement(jsywh, jzjlh, zyzje);
    } else if (f == "2010") {
        book("cancelled-items " + jzjlh);
    } else if (f == "2005") {
        const std::string jsywh = named(in, "JSYWH");
        book("cancelled-settlement " + (jzjlh.empty() ? std::string("-") : jzjlh) + " " + (jsywh.empty() ? std::string("-") : jsywh));
    } else if (f == "2003") {
        book("cancelled-registration " + jzjlh);
    }
}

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
    in->params.clear();
    in->names.clear();
    for (int k = 0; k < count; ++k) {
        in->params.push_back(bridgesim::In(params[k].Value));
        in->names.push_back(bridgesim::In(params[k].Name));
    }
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
    for (int k = 0; k < count; ++k) {
        if (bridgesim::In(fields[k].Name) == "JE") in->rowFen += toFen(bridgesim::In(fields[k].Value));
        if (bridgesim::In(fields[k].Name) == "FYZE") in->fyze = bridgesim::In(fields[k].Value);
    }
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
    // a refused call changes nothing on file
    if (r == 1 && !ledgerKnows(*in)) r = 0;
    if (r == 1 && in->funcno == "2018") {
        const std::string sec = section(*in);
        const long long n = static_cast<long long>(settlements().size()) + 1;
        std::string jsywh = in->sc.text(sec, "JSYWH");
        if (!in->sc.has(sec, "JSYWH")) {
            std::ostringstream id;
            id << "JS" << (in->params.size() > 1 ? in->params[1] : std::string("0")) << "-" << n;
            jsywh = id.str();
            in->made["JSYWH"] = jsywh;
        }
        if (!in->sc.has(sec, "JZJLH")) in->made["JZJLH"] = "JZ" + (in->params.size() > 1 ? in->params[1] : std::string("0"));
        long long total = in->rowFen;
        if (in->sc.has(sec, "offset")) total += toFen(in->sc.text(sec, "offset"));
        if (!in->sc.has(sec, "ZYZJE")) in->made["ZYZJE"] = fenText(total);
        else total = toFen(in->sc.text(sec, "ZYZJE"));
        if (!in->sc.has(sec, "SBZFJE")) {
            const double ratio = in->sc.has(sec, "fundratio") ? std::stod(in->sc.text(sec, "fundratio")) : 0.6;
            in->made["SBZFJE"] = fenText(std::llround(static_cast<double>(total) * ratio));
        }
        keepSettlement(jsywh, in->sc.text(sec, "JZJLH", in->made["JZJLH"]), in->sc.text(sec, "ZYZJE", in->made["ZYZJE"]));
    }
    if (r == 1 && in->funcno == "2201" && !in->sc.has(section(*in), "JJYWH")) {
        // a hand-over number of its own: the cut-off date and the moment
        in->made["JJYWH"] = "JJ" + (in->params.size() > 2 ? in->params[2] : std::string("0")) + "-" +
                            std::to_string(static_cast<long long>(std::time(nullptr)) % 1000000) + std::to_string(h);
    }
    if (r == 1 && in->funcno == "2005") {
        // the settlement number goes as every parameter after the visit's
        const std::string jsywh = in->params.size() > 2 ? in->params[2] : std::string();
        if (!dropSettlement(jsywh) && in->sc.number(section(*in), "known", 0) == 1) {
            r = 0;
            in->message = "结算业务号" + jsywh + "不存在";
        }
    }
    if (r == 1) exchange(*in);
    if (r == 1 && !handoverExchange(*in, in->sc.text(section(*in), "JJYWH", in->made["JJYWH"]))) r = 0;
    journal("RunInstance " + std::to_string(h) + " FUNCNO=" + in->funcno + " rows=" + std::to_string(in->rows) + " -> " +
            std::to_string(r));
    return r;
}

HNHIS_EXPORT int GetParam(int h, const char* name, char* buf, int size) {
    Instance* in = find(h);
    if (!in) return -1;
    journal("GetParam " + std::to_string(h) + " " + bridgesim::In(name));
    const std::string n = bridgesim::In(name);
    const auto made = in->made.find(n);
    bridgesim::Answer(in->sc, made != in->made.end() && !in->sc.has(section(*in), n) ? made->second : in->sc.text(section(*in), n),
                      buf, size);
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
