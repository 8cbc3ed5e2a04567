// The railway scheme's interface simulator. Its files lie in one folder: $KAVREL_HG_DIR when set,
// else "hg-sim/" next to the library.
//   hg-sim.ini (UTF-8), the scenario:
//     [login]    staff_id=, staff_pwd=        the account the login (function 0) accepts; no
//                                              staff_id: any account
//     [card]     card_no=                      the card in the reader (200900); empty: no card
//     [functions] query=, items=, reverse=     function numbers of the settlement query (it gives
//                                              the item lines as its rows too), the item lines
//                                              and the reversal (several numbers: a list
//                                              separated by ",")
//     [settlement SERIAL]  patient=, subscheme=, total=, item1=, item2=, ...
//                an item is "column=value|column=value"; the reversal wants one row per item,
//                its back_money the item's money negated, and the sub-scheme's own number
//                (13: 130504, 16: 160104)
//     [F<number>] run=, message=, values=name=value|..., row1=, row2=, ...   any other function
//     [fail]     at=newinterface|init|start|putcol|put|setresultset|run|getbyname|getrowcount|
//                   nextrow|set_ic_commport|destoryinterface
//                function= (only while that function is started), name= (that column only),
//                mode=negative (default) | below1 | run2 | zero | huge | nonul | nongbk
//     [scenario] delayms=N                     every run answers after N ms
//     named datasets of a function and the match upload's answers: hg_sim_datasets.h
//     [functions] settle=, settle_dataset=, withdraw=   the fee settlement (position 4: its rows
//                put into settle_dataset, default "feeinfo"; flag "1" keeps the settlement in
//                settlements.txt under a new serial), its amounts and balance read from the
//                datasets "settleinfo" and "acctinfo"; the withdrawal of an ordinary settlement
//     [settle]   fund_pct=60, acct_pct=20, delta=0 (fen added to the total answered), zero=1,
//                bad_amount=1 (an amount that is no number), no_account=1 (the person has no
//                account: its amount and the balance answered blank)
//     [fail] once=1: the failure happens once (failed.txt remembers it)
//   settlements.txt  the settlements made so far: serial|patient|subscheme|total|items
//   hg-sim.log       the journal: one line per call with its arguments and its result; the
//                    login's password is never written
//   reversed.txt     the serials reversed so far, one a line
#include "platform/hginterface/hginterface_api.h"
#include "platform/hginterface/sim/hg_sim_datasets.h"
#include "platform/simkit/simkit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#define HG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Row = std::map<std::string, std::string>;

struct Obj {
    int funcno = -1;
    bool started = false, connected = false, loggedIn = false;
    Row cols;
    std::string dataset;
    std::map<int, Row> inRows;
    Row values;
    std::vector<Row> rows;
    hgsim::Sets sets;  // datasets by name; setresultset takes its rows when it names one
    size_t cur = 0;
    std::string message;
};

std::map<long, Obj> g_objs;
long g_next = 1;

std::string folder() {
    if (const char* d = std::getenv("KAVREL_HG_DIR"); d && *d) {
        std::string f = d;
        if (f.back() != '/') f += '/';
        return f;
    }
    return simkit::OwnFolder(reinterpret_cast<const void*>(&folder)) + "hg-sim/";
}

// Read again only when the file changed: a download reads tens of thousands of values. A file
// written in the last seconds is compared by its text (its time may not have moved since the
// last write); an older one by its time, size and inode.
simkit::Scenario scenario() {
    static std::string lastPath, lastText;
    static struct timespec lastTime{};
    static off_t lastSize = -1;
    static ino_t lastInode = 0;
    static simkit::Scenario cached{std::string()};
    const std::string path = folder() + "hg-sim.ini";
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return simkit::Scenario(path);
    const bool same = path == lastPath && st.st_size == lastSize && st.st_ino == lastInode &&
                      st.st_mtim.tv_sec == lastTime.tv_sec && st.st_mtim.tv_nsec == lastTime.tv_nsec;
    if (same && time(nullptr) - st.st_mtim.tv_sec > 2) return cached;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!same || text != lastText) {
        cached = simkit::Scenario(path);
        lastText = text;
    }
    lastPath = path;
    lastSize = st.st_size;
    lastInode = st.st_ino;
    lastTime = st.st_mtim;
    return cached;
}
std::string str(const char* s) { return s ? simkit::GbkToUtf8(s) : std::string(); }

int logged(const std::string& call, int result) {
    simkit::Log(folder() + "hg-sim.log", call + " = " + std::to_string(result));
    return result;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(simkit::Trim(part));
    return out;
}

Row rowOf(const std::string& text) {
    Row r;
    for (const std::string& f : split(text, '|')) {
        const auto eq = f.find('=');
        if (eq != std::string::npos) r[simkit::Trim(f.substr(0, eq))] = simkit::Trim(f.substr(eq + 1));
    }
    return r;
}

bool listed(const std::string& list, int funcno) {
    for (const std::string& n : split(list, ','))
        if (!n.empty() && n == std::to_string(funcno)) return true;
    return false;
}

// The failure the scenario asks for at this step, or empty.
std::string failure(const std::string& step, const Obj* o, const std::string& name = {}) {
    const simkit::Scenario sc = scenario();
    if (sc.text("fail", "at") != step) return {};
    const std::string fn = sc.text("fail", "function");
    if (!fn.empty() && (!o || fn != std::to_string(o->funcno))) return {};
    const std::string only = sc.text("fail", "name");
    if (!only.empty() && only != name) return {};
    const std::string mode = sc.text("fail", "mode");
    if (sc.number("fail", "once", 0) == 1) {
        std::ifstream seen(folder() + "failed.txt");
        if (seen.good()) return {};
        std::ofstream(folder() + "failed.txt") << step << "\n";
    }
    return mode.empty() ? "negative" : mode;
}

int failCode(const std::string& mode) {
    if (mode == "below1" || mode == "zero") return 0;
    if (mode == "run2") return 2;
    if (mode == "huge") return 2000000000;
    return -1;
}

Obj* objOf(long h) {
    auto it = g_objs.find(h);
    return it == g_objs.end() ? nullptr : &it->second;
}

std::set<std::string> reversedSerials() {
    std::set<std::string> s;
    std::ifstream in(folder() + "reversed.txt");
    std::string line;
    while (std::getline(in, line))
        if (!simkit::Trim(line).empty()) s.insert(simkit::Trim(line));
    return s;
}

struct Settled {
    std::string patient, subscheme, total;
    std::vector<Row> items;
};

// The settlements the fee settlement made: serial|patient|subscheme|total|item#item...
std::map<std::string, Settled> madeSettlements() {
    std::map<std::string, Settled> out;
    std::ifstream in(folder() + "settlements.txt");
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = split(line, '|');
        if (f.size() < 4) continue;
        Settled st{f[1], f[2], f[3], {}};
        if (f.size() > 4)
            for (const std::string& item : split(f[4], '#')) {
                Row r;
                for (const std::string& kv : split(item, ';')) {
                    const auto eq = kv.find('=');
                    if (eq != std::string::npos) r[kv.substr(0, eq)] = kv.substr(eq + 1);
                }
                if (!r.empty()) st.items.push_back(r);
            }
        out[f[0]] = st;
    }
    return out;
}

bool lookup(const simkit::Scenario& sc, const std::string& serial, Settled& out) {
    if (serial.empty()) return false;
    const std::string sec = "settlement " + serial;
    if (sc.has(sec, "total")) {
        out = Settled{sc.text(sec, "patient"), sc.text(sec, "subscheme"), sc.text(sec, "total"), {}};
        for (int i = 1; sc.has(sec, "item" + std::to_string(i)); ++i) out.items.push_back(rowOf(sc.text(sec, "item" + std::to_string(i))));
        return true;
    }
    const auto made = madeSettlements();
    const auto it = made.find(serial);
    if (it == made.end()) return false;
    out = it->second;
    return true;
}

// The settlement whose serial is one of the function's column values; empty when none.
std::string settlementOf(const Obj& o, const simkit::Scenario& sc) {
    Settled st;
    for (const auto& [name, value] : o.cols)
        if (lookup(sc, value, st)) return value;
    return {};
}

std::vector<Row> itemsOf(const simkit::Scenario& sc, const std::string& serial) {
    Settled st;
    lookup(sc, serial, st);
    return st.items;
}

// Amounts compared in cents; false when a text is no amount.
bool cents(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0') return false;
    out = static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5));
    return true;
}

int runSettlement(Obj& o, const simkit::Scenario& sc) {
    const std::string serial = settlementOf(o, sc);
    const bool query = listed(sc.text("functions", "query"), o.funcno), items = listed(sc.text("functions", "items"), o.funcno);
    if (serial.empty()) {
        o.message = "没有找到该结算";
        return -1;
    }
    Settled st;
    lookup(sc, serial, st);
    const bool reversed = reversedSerials().count(serial) != 0;
    o.values = {{"serial_no", serial}, {"indi_id", st.patient}, {"total", st.total}, {"subscheme", st.subscheme}};
    if (query || items) {
        if (reversed) {
            o.message = "该结算已冲销";
            return 0;
        }
        o.rows = itemsOf(sc, serial);
        o.message = "成功";
        return 1;
    }
    // The reversal.
    if (reversed) {
        o.message = "该结算已冲销";
        return -1;
    }
    const std::string sub = st.subscheme;
    const int wanted = sub == "13" ? 130504 : sub == "16" ? 160104 : o.funcno;
    if (o.funcno != wanted) {
        o.message = "功能号" + std::to_string(o.funcno) + "与结算类别" + sub + "不符";
        return -1;
    }
    const std::vector<Row> lines = itemsOf(sc, serial);
    if (o.inRows.size() != lines.size()) {
        o.message = "冲销明细行数与结算不符";
        return -1;
    }
    size_t i = 0;
    for (const auto& [r, row] : o.inRows) {
        long long money = 0, back = 0;
        const auto m = lines[i].find("money");
        const auto b = row.find("back_money");
        if (m == lines[i].end() || b == row.end() || !cents(m->second, money) || !cents(b->second, back) || back != -money) {
            o.message = "第" + std::to_string(r) + "行冲销金额与结算明细不符";
            return -1;
        }
        ++i;
    }
    std::ofstream(folder() + "reversed.txt", std::ios::app) << serial << "\n";
    o.message = "冲销成功";
    return 1;
}

std::string money(long long cents) {
    const bool neg = cents < 0;
    const long long a = neg ? -cents : cents;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", neg ? "-" : "", a / 100, a % 100);
    return buf;
}

// The fee settlement: the total of the rows' money split into the fund, the account and cash.
int runFeeSettlement(Obj& o, const simkit::Scenario& sc) {
    long long total = 0;
    std::string items;
    int k = 0;
    for (const auto& [r, row] : o.inRows) {
        const auto m = row.find("money");
        if (m == row.end() || m->second.empty()) continue;  // an empty slot
        long long c = 0;
        if (!cents(m->second, c)) {
            o.message = "第" + std::to_string(r) + "行金额不正确";
            return -1;
        }
        total += c;
        auto col = [&](const char* n) { const auto it = row.find(n); return it == row.end() ? std::string() : it->second; };
        if (!items.empty()) items += "#";
        items += "money=" + m->second + ";medi_item_type=" + col("medi_item_type") + ";his_item_code=" + col("his_item_code") +
                 ";his_item_name=" + col("his_item_name") + ";serial_apply=" + col("serial_apply") + ";serial_fee=" + std::to_string(++k);
    }
    const long long fund = total * sc.number("settle", "fund_pct", 60) / 100;
    const bool noAccount = sc.number("settle", "no_account", 0) == 1;
    const long long acct = noAccount ? 0 : total * sc.number("settle", "acct_pct", 20) / 100;
    long long cash = total - fund - acct;
    if (sc.number("settle", "zero", 0) == 1) {
        cash = 0;
        total = 0;
    }
    cash += sc.number("settle", "delta", 0);
    // the serial: the next of the folder's counter
    long long next = 1;
    {
        std::ifstream in(folder() + "serial.txt");
        in >> next;
        if (next < 1) next = 1;
    }
    std::ofstream(folder() + "serial.txt", std::ios::trunc) << (next + 1) << "\n";
    char serial[32];
    std::snprintf(serial, sizeof serial, "GTYW%08lld", next);
    const bool final = o.cols["settle_flag"] == "1";
    const std::string sub = o.cols["subscheme"];
    const bool zero = sc.number("settle", "zero", 0) == 1;
    const std::string bad = sc.number("settle", "bad_amount", 0) == 1 ? "12,5" : std::string();
    o.sets["settleinfo"] = {
        {{"fund_type", "001"}, {"fund_name", "统筹基金"}, {"real_pay", bad.empty() ? money(zero ? 0 : fund) : bad}, {"serial_no", serial}},
        {{"fund_type", "003"}, {"fund_name", "个人账户"}, {"real_pay", noAccount ? std::string() : money(zero ? 0 : acct)}, {"serial_no", serial}},
        {{"fund_type", "999"}, {"fund_name", "现金"}, {"real_pay", money(cash)}, {"serial_no", serial}}};
    long long balance = 0;
    cents(o.cols["last_balance"].empty() ? "0" : o.cols["last_balance"], balance);
    o.sets["acctinfo"] = {{{"last_balance", noAccount ? std::string() : money(balance - (zero ? 0 : acct))}}};
    if (final)
        std::ofstream(folder() + "settlements.txt", std::ios::app)
            << serial << "|" << o.cols["indi_id"] << "|" << sub << "|" << money(zero ? 0 : total + sc.number("settle", "delta", 0)) << "|"
            << items << "\n";
    o.message = final ? "结算成功" : "试算成功";
    return 1;
}

// The withdrawal of an ordinary settlement by its serial; -2 for a serial the simulator never
// settled (answered as any other function, by its [F<number>] section).
int runWithdrawal(Obj& o, const simkit::Scenario& sc) {
    const std::string serial = o.cols["serial_no"];
    Settled st;
    if (!lookup(sc, serial, st)) return -2;
    if (reversedSerials().count(serial) != 0) {
        o.message = "该结算已冲销";
        return -1;
    }
    if (st.subscheme != "11") {
        o.message = "该结算不是普通门诊结算";
        return -1;
    }
    std::ofstream(folder() + "reversed.txt", std::ios::app) << serial << "\n";
    o.message = "撤消成功";
    return 1;
}

int runFunction(Obj& o) {
    const simkit::Scenario sc = scenario();
    o.values.clear();
    o.rows.clear();
    o.sets.clear();
    o.cur = 0;
    if (o.funcno == 0) {
        const std::string id = sc.text("login", "staff_id");
        if (!id.empty() && (o.cols["staff_id"] != id || o.cols["staff_pwd"] != sc.text("login", "staff_pwd"))) {
            o.message = "登录失败:用户名或密码错误";
            return -1;
        }
        o.loggedIn = true;
        o.message = "登录成功";
        return 1;
    }
    if (!o.loggedIn) {
        o.message = "尚未登录中心";
        return -1;
    }
    if (o.funcno == 200900) {
        const std::string card = sc.text("card", "card_no");
        if (card.empty()) {
            o.message = "读卡器中没有卡";
            return -1;
        }
        o.values["card_no"] = card;
        o.message = "读卡成功";
        return 1;
    }
    if (listed(sc.text("functions", "settle"), o.funcno) && o.dataset == sc.text("functions", "settle_dataset", "feeinfo"))
        return runFeeSettlement(o, sc);
    if (listed(sc.text("functions", "withdraw"), o.funcno))
        if (const int code = runWithdrawal(o, sc); code != -2) return code;
    if (listed(sc.text("functions", "query"), o.funcno) || listed(sc.text("functions", "items"), o.funcno) ||
        listed(sc.text("functions", "reverse"), o.funcno))
        return runSettlement(o, sc);
    int uploaded = 0;
    if (hgsim::RunMatchUpload(sc, o.funcno, o.inRows, o.sets, o.message, uploaded)) return uploaded;
    const std::string sec = "f" + std::to_string(o.funcno);
    o.sets = hgsim::DatasetsOf(sc, sec);
    for (int i = 1; sc.has(sec, "row" + std::to_string(i)); ++i) o.rows.push_back(rowOf(sc.text(sec, "row" + std::to_string(i))));
    for (const std::string& v : split(sc.text(sec, "values"), '|')) {
        const auto eq = v.find('=');
        if (eq != std::string::npos) o.values[v.substr(0, eq)] = v.substr(eq + 1);
    }
    o.message = sc.text(sec, "message", "成功");
    return sc.number(sec, "run", 1);
}

std::string shown(const std::string& name, const std::string& value) {
    return name == "staff_pwd" ? name + "=***" : name + "=" + value;
}

void fill(char* buf, const std::string& utf8) { simkit::CopyOut(simkit::Utf8ToGbk(utf8), buf, HG_BUFFER_LEN); }

}  // namespace

HG_EXPORT long newinterface(void) {
    if (!failure("newinterface", nullptr).empty()) return logged("newinterface", 0);
    const long h = g_next++;
    g_objs[h] = Obj{};
    logged("newinterface", static_cast<int>(h));
    return h;
}

HG_EXPORT int init(long h, const char* server, int port, const char* servlet) {
    Obj* o = objOf(h);
    const std::string call = "init " + std::to_string(h) + " " + str(server) + " " + std::to_string(port) + " " + str(servlet);
    if (!o) return logged(call, -1);
    if (const std::string f = failure("init", o); !f.empty()) return logged(call, f == "negative" ? -1 : 0);
    o->connected = true;
    return logged(call, 1);
}

HG_EXPORT int start(long h, int funcno) {
    Obj* o = objOf(h);
    const std::string call = "start " + std::to_string(h) + " " + std::to_string(funcno);
    if (!o || !o->connected) return logged(call, -1);
    o->funcno = funcno;
    o->started = true;
    o->cols.clear();
    o->inRows.clear();
    o->dataset.clear();
    if (const std::string f = failure("start", o); !f.empty()) {
        o->message = "启动功能失败";
        return logged(call, failCode(f));
    }
    return logged(call, 0);
}

HG_EXPORT int putcol(long h, const char* name, const char* value) {
    Obj* o = objOf(h);
    const std::string n = str(name), v = str(value);
    const std::string call = "putcol " + std::to_string(h) + " " + shown(n, v);
    if (!o || !o->started) return logged(call, -1);
    if (const std::string f = failure("putcol", o, n); !f.empty()) {
        o->message = "参数" + n + "不正确";
        return logged(call, failCode(f));
    }
    o->cols[n] = v;
    return logged(call, 0);
}

HG_EXPORT int setresultset(long h, const char* dataset) {
    Obj* o = objOf(h);
    const std::string call = "setresultset " + std::to_string(h) + " " + str(dataset);
    if (!o) return logged(call, -1);
    if (const std::string f = failure("setresultset", o); !f.empty()) {
        o->message = "没有数据集" + str(dataset);
        return logged(call, failCode(f));
    }
    o->dataset = str(dataset);
    o->cur = 0;
    if (const auto it = o->sets.find(o->dataset); it != o->sets.end()) o->rows = it->second;
    return logged(call, 0);
}

HG_EXPORT int put(long h, int row, const char* column, const char* value) {
    Obj* o = objOf(h);
    const std::string n = str(column), v = str(value);
    const std::string call = "put " + std::to_string(h) + " " + std::to_string(row) + " " + n + "=" + v;
    if (!o || !o->started || o->dataset.empty() || row < 1) return logged(call, -1);
    if (const std::string f = failure("put", o, n); !f.empty()) {
        o->message = "第" + std::to_string(row) + "行" + n + "不正确";
        return logged(call, failCode(f));
    }
    o->inRows[row][n] = v;
    return logged(call, 0);
}

HG_EXPORT int run(long h) {
    Obj* o = objOf(h);
    const std::string call = "run " + std::to_string(h);
    if (!o || !o->started) return logged(call, -1);
    if (const int ms = scenario().number("scenario", "delayms", 0); ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
    if (const std::string f = failure("run", o); !f.empty()) {
        o->message = "运行失败";
        return logged(call + " " + std::to_string(o->funcno), failCode(f));
    }
    const int code = runFunction(*o);
    return logged(call + " " + std::to_string(o->funcno) + " " + o->message, code);
}

HG_EXPORT int getbyname(long h, const char* name, char* value) {
    Obj* o = objOf(h);
    const std::string n = str(name);
    const std::string call = "getbyname " + std::to_string(h) + " " + n;
    if (value) value[0] = '\0';
    if (!o || !value) return logged(call, -1);
    if (const std::string f = failure("getbyname", o, n); !f.empty()) {
        if (f == "nonul") {
            std::memset(value, 'A', HG_BUFFER_LEN);
            return logged(call, 1);
        }
        if (f == "nongbk") {
            std::strcpy(value, "GT\x81\x7F");
            return logged(call, 1);
        }
        o->message = "没有返回值" + n;
        return logged(call, failCode(f));
    }
    std::string v;
    if (!o->dataset.empty() && o->cur < o->rows.size() && o->rows[o->cur].count(n)) v = o->rows[o->cur][n];
    else if (o->values.count(n)) v = o->values[n];
    else if (o->cols.count(n) && n != "staff_pwd") v = o->cols[n];
    fill(value, v);
    return logged(call + " " + v, 1);
}

HG_EXPORT int getrowcount(long h) {
    Obj* o = objOf(h);
    const std::string call = "getrowcount " + std::to_string(h);
    if (!o) return logged(call, -1);
    if (const std::string f = failure("getrowcount", o); !f.empty()) return logged(call, failCode(f));
    return logged(call, static_cast<int>(o->rows.size()));
}

HG_EXPORT int nextrow(long h) {
    Obj* o = objOf(h);
    const std::string call = "nextrow " + std::to_string(h);
    if (!o) return logged(call, -1);
    if (const std::string f = failure("nextrow", o); !f.empty()) return logged(call, failCode(f));
    if (o->cur < o->rows.size()) ++o->cur;
    return logged(call, 1);
}

HG_EXPORT int getmessage(long h, char* message) {
    Obj* o = objOf(h);
    if (!message) return -1;
    const std::string text = o ? o->message : std::string("无效的接口句柄");
    fill(message, text);
    return logged("getmessage " + std::to_string(h) + " " + text, 1);
}

HG_EXPORT int set_ic_commport(long h, int port) {
    Obj* o = objOf(h);
    const std::string call = "set_ic_commport " + std::to_string(h) + " " + std::to_string(port);
    if (!o) return logged(call, -1);
    if (const std::string f = failure("set_ic_commport", o); !f.empty()) {
        o->message = "串口" + std::to_string(port) + "打不开";
        return logged(call, failCode(f));
    }
    return logged(call, 1);
}

HG_EXPORT int destoryinterface(long h) {
    const std::string call = "destoryinterface " + std::to_string(h);
    if (!failure("destoryinterface", objOf(h)).empty()) return logged(call, -1);
    return logged(call, g_objs.erase(h) ? 1 : 0);
}
