// The citizen-card service simulator. In the library's own folder:
//   smk-sim.ini (UTF-8), section [service]: register=, change=, ssid=, read= the result text of
//     each call (default "ok"; a text with "error" is a refusal, and then nothing is stored)
//   smk-sim-records.txt: the holders' records the service keeps, one line each, GBK, fields
//     separated by tabs, the citizen card number first (the 13 texts of a registration)
//   smk-sim.log: one line per call, "<function> <card number>"
//   [service] dbpid=: after storing a record, the database session of that server process is ended
//     (the answer is lost on the program's side)
//   [service] delay=: milliseconds a registration or change takes (a slow service)
#include "platform/simkit/simkit.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#define SMK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string smkFolder() { return simkit::OwnFolder(reinterpret_cast<const void*>(&smkFolder)); }
std::string recordsPath() { return smkFolder() + "smk-sim-records.txt"; }

using Record = std::vector<std::string>;

std::vector<Record> loadRecords() {
    std::vector<Record> all;
    std::ifstream in(recordsPath());
    std::string line;
    while (std::getline(in, line)) {
        Record r;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            r.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (!r.empty() && !r[0].empty()) all.push_back(r);
    }
    return all;
}

void saveRecords(const std::vector<Record>& all) {
    std::ofstream out(recordsPath(), std::ios::trunc);
    for (const Record& r : all) {
        for (size_t i = 0; i < r.size(); ++i) out << (i ? "\t" : "") << r[i];
        out << '\n';
    }
}

// The scenario's answer for a call, in GBK; true when it is an acceptance.
bool answer(const char* key, char* result, int size) {
    const simkit::Scenario sc(smkFolder() + "smk-sim.ini");
    const std::string text = sc.text("service", key, "ok");
    simkit::CopyOut(simkit::Utf8ToGbk(text), result, size);
    return text.find("error") == std::string::npos;
}

std::string clean(const char* s) {
    std::string v = s ? s : "";
    for (char& c : v)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return v;
}

int store(const char* function, const char* const* texts, char* result, int size, bool mustExist) {
    simkit::Log(smkFolder() + "smk-sim.log", std::string(function) + " " + clean(texts[0]));
    const int delay = simkit::Scenario(smkFolder() + "smk-sim.ini").number("service", "delay", 0);
    if (delay > 0) usleep(static_cast<useconds_t>(delay) * 1000);
    if (!answer(mustExist ? "change" : "register", result, size)) return static_cast<int>(std::strlen(result));
    Record r;
    for (int i = 0; i < 13; ++i) r.push_back(clean(texts[i]));
    std::vector<Record> all = loadRecords();
    bool replaced = false;
    for (Record& old : all)
        if (old[0] == r[0]) {
            old = r;
            replaced = true;
        }
    if (!replaced && mustExist) {
        simkit::CopyOut(simkit::Utf8ToGbk("error:市民卡信息不存在"), result, size);
        return static_cast<int>(std::strlen(result));
    }
    if (!replaced) all.push_back(r);
    saveRecords(all);
    const int pid = simkit::Scenario(smkFolder() + "smk-sim.ini").number("service", "dbpid", 0);
    if (pid > 0 && kill(pid, SIGTERM) == 0) usleep(300 * 1000);
    return static_cast<int>(std::strlen(result));
}

}  // namespace

SMK_EXPORT int pWebRegister(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f,
                            const char* g, const char* h, const char* i, const char* j, const char* k, const char* l,
                            const char* m, char* result, int size) {
    const char* t[13] = {a, b, c, d, e, f, g, h, i, j, k, l, m};
    return store("pWebRegister", t, result, size, false);
}

SMK_EXPORT int PWebChangeBrxx(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f,
                              const char* g, const char* h, const char* i, const char* j, const char* k, const char* l,
                              const char* m, char* result, int size) {
    const char* t[13] = {a, b, c, d, e, f, g, h, i, j, k, l, m};
    return store("PWebChangeBrxx", t, result, size, true);
}

SMK_EXPORT int PWebChangeSSID(const char* oldNo, const char* newNo, char* result, int size) {
    simkit::Log(smkFolder() + "smk-sim.log", "PWebChangeSSID " + clean(oldNo) + " " + clean(newNo));
    if (!answer("ssid", result, size)) return static_cast<int>(std::strlen(result));
    std::vector<Record> all = loadRecords();
    std::vector<Record> kept;
    for (Record& r : all) {
        if (r[0] == clean(oldNo)) {
            if (clean(newNo).empty()) continue;  // the card was given back
            r[0] = clean(newNo);
        }
        kept.push_back(r);
    }
    saveRecords(kept);
    return static_cast<int>(std::strlen(result));
}

SMK_EXPORT int PWebGetFullBrxx(const char* cardNo, char* const* outs, int outSize, char* result, int size) {
    simkit::Log(smkFolder() + "smk-sim.log", "PWebGetFullBrxx " + clean(cardNo));
    for (int i = 0; i < 16; ++i) simkit::CopyOut("", outs[i], outSize);
    if (!answer("read", result, size)) return static_cast<int>(std::strlen(result));
    for (const Record& r : loadRecords()) {
        if (r[0] != clean(cardNo)) continue;
        auto field = [&](size_t i) { return i < r.size() ? r[i] : std::string(); };
        const std::string birth = field(3);
        const std::string shown =
            birth.size() == 8 ? birth.substr(0, 4) + "-" + birth.substr(4, 2) + "-" + birth.substr(6, 2) : birth;
        // name, sex, -, birth date, ethnic group, -, identity number, nationality, address, postcode,
        // telephone, occupation, -, -, -, -
        const std::string values[16] = {field(1), field(2), "", shown,     field(4),  "", field(5), field(6),
                                        field(7), field(8), field(9), field(10), "", "", "", ""};
        for (int i = 0; i < 16; ++i) simkit::CopyOut(values[i], outs[i], outSize);
        return static_cast<int>(std::strlen(result));
    }
    simkit::CopyOut(simkit::Utf8ToGbk("error:市民卡信息不存在"), result, size);
    return static_cast<int>(std::strlen(result));
}
