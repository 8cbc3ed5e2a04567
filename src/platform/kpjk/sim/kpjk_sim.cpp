// The invoicing system simulator. It keeps its state in one folder, which every workstation of the
// demo shares: $KAVREL_KPJK_DIR when set, else "kpjk-sim/" next to the library.
//   kpjk-sim.ini (UTF-8), the scenario:
//     [account] user=, password=, account=   when user is set, PAdvConnect must match all three
//     [tickets] start= first number of a new ticket type (default 1), width= digits (default 8),
//               card= the card number PGetCardh gives (default "KP00000001")
//     [issued]   <type>=n1,n2,...      tickets of the type that stand issued before this folder's
//                                      own (the papers the demo's invoices were handed out on)
//     [scenario] connect=refuse        every connection is refused
//                issue=refuse          a hand-over is refused
//                issue=timeout         a hand-over answers nothing (the call timed out), nothing written
//                used=1                the current ticket counts as already used
//                delayms=N             hand-overs and voids answer after N ms, with nothing written
//                void=fail             a void is refused
//                reply=overlong|nongbk an answer longer than any buffer, or one with bytes that are
//                                      no GBK
//                length=negative|huge  the length returned is -5, or 100000
//   counter_<type>.txt   the current ticket number of the type
//   tickets.txt          one line per ticket: type TAB number TAB "issued" or "voided"
//   invoice_<type>_<number>.txt   the invoice text as it came (GBK bytes)
//   kpjk-sim.log         one line per call
// A hand-over issues the ticket this process was last told by PGetCurPh for the type; when another
// workstation has taken it meanwhile the hand-over is refused. The invoice text must be well formed
// (tags in order, every field "key=value" followed by a TAB, GBK) or it is refused.
#include "platform/simkit/simkit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define KPJK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kCardLen = 50, kTicketLen = 50;

bool g_connected = false;
std::map<std::string, std::string> g_shownTicket;  // ticket type -> number PGetCurPh gave

std::string folder() {
    if (const char* d = std::getenv("KAVREL_KPJK_DIR"); d && *d) {
        std::string f = d;
        if (f.back() != '/') f += '/';
        return f;
    }
    return simkit::OwnFolder(reinterpret_cast<const void*>(&folder)) + "kpjk-sim/";
}

simkit::Scenario scenario() { return simkit::Scenario(folder() + "kpjk-sim.ini"); }
void log(const std::string& line) { simkit::Log(folder() + "kpjk-sim.log", line); }

// Every change of the shared state happens under this lock, so two workstations never take one
// ticket.
struct FolderLock {
    int fd = -1;
    FolderLock() {
        mkdir(folder().c_str(), 0777);
        fd = open((folder() + ".lock").c_str(), O_CREAT | O_RDWR, 0666);
        if (fd >= 0) flock(fd, LOCK_EX);
    }
    ~FolderLock() {
        if (fd >= 0) {
            flock(fd, LOCK_UN);
            close(fd);
        }
    }
};

std::string safeName(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += (std::isalnum(c) ? static_cast<char>(c) : '_');
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

long long currentNumber(const std::string& type) {
    const std::string t = simkit::Trim(readFile(folder() + "counter_" + safeName(type) + ".txt"));
    if (!t.empty()) {
        try {
            return std::stoll(t);
        } catch (...) {
        }
    }
    return scenario().number("tickets", "start", 1);
}

std::string numberText(long long n) {
    std::string s = std::to_string(n);
    const int width = scenario().number("tickets", "width", 8);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

// Writes the answer into the caller's buffer of `size` bytes as the scenario shapes it; returns
// the length the library reports.
int answer(const std::string& utf8, char* buf, int size) {
    const simkit::Scenario sc = scenario();
    std::string bytes = simkit::Utf8ToGbk(utf8);
    const std::string shape = sc.text("scenario", "reply");
    if (shape == "overlong") bytes += std::string(3 * size, 'X');
    if (shape == "nongbk") bytes += "\xFF\x80\xFE";
    const int written = std::min(static_cast<int>(bytes.size()), size);
    std::memcpy(buf, bytes.data(), written);
    if (written < size) buf[written] = '\0';
    const std::string length = sc.text("scenario", "length");
    if (length == "negative") return -5;
    if (length == "huge") return 100000;
    return shape == "overlong" ? static_cast<int>(bytes.size()) : written;
}

bool lateAnswer() {
    const int ms = scenario().number("scenario", "delayms", 0);
    if (ms <= 0) return false;
    usleep(static_cast<useconds_t>(ms) * 1000);
    return true;
}

bool isGbk(const std::string& bytes) {
    return simkit::Utf8ToGbk(simkit::GbkToUtf8(bytes)) == bytes;
}

// The reason a text is no invoice text, or empty.
std::string malformed(const std::string& gbkText) {
    if (!isGbk(gbkText)) return "票据内容不是GBK文本";
    const std::string t = simkit::GbkToUtf8(gbkText);
    size_t pos = 0;
    auto tag = [&](const std::string& name) {
        if (t.compare(pos, name.size(), name) != 0) return false;
        pos += name.size();
        return true;
    };
    auto fields = [&](const std::string& closing) -> std::string {
        while (pos < t.size() && t.compare(pos, closing.size(), closing) != 0) {
            const size_t tab = t.find('\t', pos);
            if (tab == std::string::npos) return "字段没有以制表符结束";
            const std::string field = t.substr(pos, tab - pos);
            const size_t eq = field.find('=');
            if (eq == std::string::npos || eq == 0) return "字段格式错误:" + field;
            if (field.find("<&") != std::string::npos || field.find("</&") != std::string::npos)
                return "字段中有标记:" + field;
            pos = tab + 1;
        }
        if (!tag(closing)) return "缺少" + closing;
        return {};
    };
    if (!tag("<&票据>") || !tag("<&票据头>")) return "缺少票据头";
    if (std::string e = fields("</&票据头>"); !e.empty()) return e;
    if (!tag("<&收费项目>")) return "缺少收费项目";
    if (std::string e = fields("</&收费项目>"); !e.empty()) return e;
    if (tag("<&收费清单>")) {
        if (std::string e = fields("</&收费清单>"); !e.empty()) return e;
    }
    if (!tag("</&票据>") || pos != t.size()) return "票据结束标记错误";
    return {};
}

struct Ticket {
    std::string type, number, state;
};

// Ticket numbers as the void reference writes them: the last 8 digits, zeros in front.
std::string pad8(const std::string& no) {
    if (no.size() >= 8) return no.substr(no.size() - 8);
    return std::string(8 - no.size(), '0') + no;
}

std::vector<Ticket> loadTickets(const std::string& type) {
    std::vector<Ticket> all;
    std::istringstream in(readFile(folder() + "tickets.txt"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = line.find('\t', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        all.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    // the scenario's earlier tickets of the type, unless this folder knows them already
    std::istringstream seeded(scenario().text("issued", type));
    std::string no;
    while (std::getline(seeded, no, ',')) {
        no = simkit::Trim(no);
        if (no.empty()) continue;
        const bool known = std::any_of(all.begin(), all.end(),
                                       [&](const Ticket& t) { return t.type == type && pad8(t.number) == pad8(no); });
        if (!known) all.push_back({type, no, "issued"});
    }
    return all;
}

void saveTickets(const std::vector<Ticket>& all) {
    std::string out;
    for (const Ticket& t : all) out += t.type + "\t" + t.number + "\t" + t.state + "\n";
    writeFile(folder() + "tickets.txt", out);
}

std::string text(const char* s) { return s ? s : ""; }

}  // namespace

KPJK_EXPORT int PConnect(void) {
    log("PConnect");
    g_connected = scenario().text("scenario", "connect") != "refuse";
    return g_connected ? 1 : 0;
}

KPJK_EXPORT int PAdvConnect(const char* user, const char* password, const char* account) {
    log("PAdvConnect " + simkit::GbkToUtf8(text(user)) + " " + simkit::GbkToUtf8(text(account)));
    const simkit::Scenario sc = scenario();
    g_connected = sc.text("scenario", "connect") != "refuse";
    if (g_connected && !sc.text("account", "user").empty()) {
        g_connected = simkit::Utf8ToGbk(sc.text("account", "user")) == text(user) &&
                      simkit::Utf8ToGbk(sc.text("account", "password")) == text(password) &&
                      simkit::Utf8ToGbk(sc.text("account", "account")) == text(account);
    }
    return g_connected ? 1 : 0;
}

KPJK_EXPORT int PGetCardh(char* card) {
    log("PGetCardh");
    if (!g_connected) return answer("", card, kCardLen);
    return answer(scenario().text("tickets", "card", "KP00000001"), card, kCardLen);
}

KPJK_EXPORT int PGetCurPh(const char* ticketType, char* ticket) {
    const std::string type = simkit::GbkToUtf8(text(ticketType));
    log("PGetCurPh " + type);
    if (!g_connected) return answer("", ticket, kTicketLen);
    FolderLock lock;
    const std::string no = numberText(currentNumber(type));
    g_shownTicket[type] = no;
    return answer(no, ticket, kTicketLen);
}

KPJK_EXPORT int PZrPj(const char* invoiceText, int printMode, const char* ticketType,
                      const char* /*reserved*/, char* reply) {
    const std::string type = simkit::GbkToUtf8(text(ticketType));
    log("PZrPj " + type + " " + std::to_string(printMode));
    const int size = 1800;
    if (lateAnswer()) return 0;
    if (!g_connected) return answer("转入失败:未连接开票系统", reply, size);
    const simkit::Scenario sc = scenario();
    if (sc.text("scenario", "issue") == "refuse") return answer("转入失败:开票系统拒绝开票", reply, size);
    if (sc.text("scenario", "issue") == "timeout") return 0;
    if (const std::string why = malformed(text(invoiceText)); !why.empty()) return answer("转入失败:" + why, reply, size);
    FolderLock lock;
    const long long current = currentNumber(type);
    const std::string no = numberText(current);
    const auto shown = g_shownTicket.find(type);
    if (sc.text("scenario", "used") == "1" || shown == g_shownTicket.end() || shown->second != no)
        return answer("转入失败:票号" + (shown == g_shownTicket.end() ? std::string() : shown->second) +
                          "已被使用,当前票号" + no,
                      reply, size);
    writeFile(folder() + "invoice_" + safeName(type) + "_" + no + ".txt", text(invoiceText));
    std::vector<Ticket> all = loadTickets(type);
    all.push_back({type, no, "issued"});
    saveTickets(all);
    writeFile(folder() + "counter_" + safeName(type) + ".txt", std::to_string(current + 1) + "\n");
    g_shownTicket.erase(type);
    return answer("转入开票成功:票据类型=" + type + "|票据号=" + no, reply, size);
}

KPJK_EXPORT int PDelPj(const char* ticketReference, char* reply) {
    const std::string ref = simkit::GbkToUtf8(text(ticketReference));
    log("PDelPj " + ref);
    const int size = 1500;
    if (lateAnswer()) return 0;
    if (!g_connected) return answer("作废失败:未连接开票系统", reply, size);
    if (scenario().text("scenario", "void") == "fail") return answer("作废失败:开票系统拒绝作废", reply, size);
    const std::string kType = "票据类型=", kNo = "|票据号=";
    const size_t bar = ref.find(kNo);
    if (ref.rfind(kType, 0) != 0 || bar == std::string::npos) return answer("作废失败:票据格式错误", reply, size);
    const std::string type = ref.substr(kType.size(), bar - kType.size());
    const std::string no = ref.substr(bar + kNo.size());
    FolderLock lock;
    std::vector<Ticket> all = loadTickets(type);
    for (Ticket& t : all) {
        if (t.type != type || pad8(t.number) != pad8(no)) continue;
        if (t.state != "issued") return answer("作废失败:票据" + no + "已作废", reply, size);
        t.state = "voided";
        saveTickets(all);
        return answer("作废成功:票据号=" + no, reply, size);
    }
    return answer("作废失败:票据" + no + "不存在", reply, size);
}

KPJK_EXPORT void PDisConnect(void) {
    log("PDisConnect");
    g_connected = false;
    g_shownTicket.clear();
}
