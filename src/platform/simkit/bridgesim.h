#pragma once
// Shared pieces of the scheme-bridge simulators: the folder that holds a simulator's scenario and
// journal, answers written into a caller's buffer as the scenario shapes them, and result rows
// written in the scenario as "COLUMN=value|COLUMN=value".
//
// Failures on demand live in the scenario's [fail] section; these keys are common to all:
//   slowms=N     each run answers after N ms
//   nonul=1      every text fills the caller's whole buffer and has no zero byte
//   nongbk=1     every text carries bytes that are no GBK
//   message=     the library message of a failure (default "模拟失败")
#include "platform/simkit/simkit.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bridgesim {

using Row = std::vector<std::pair<std::string, std::string>>;

// $<env> when set, else "<defaultName>/" next to the library.
inline std::string Folder(const char* env, const char* defaultName, const void* anySymbol) {
    if (const char* d = std::getenv(env); d && *d) {
        std::string f = d;
        if (f.back() != '/') f += '/';
        return f;
    }
    return simkit::OwnFolder(anySymbol) + defaultName + "/";
}

inline bool IsSecret(const std::string& name) {
    const std::string n = simkit::Lower(name);
    return n == "pwd" || n == "password" || n == "staff_pwd";
}

// "name=value" for the journal, a secret's value left out.
inline std::string Pair(const std::string& name, const std::string& value) {
    return name + "=" + (IsSecret(name) ? std::string("***") : value);
}

// A text from the program (GBK) in the journal's UTF-8.
inline std::string In(const char* gbk) { return gbk ? simkit::GbkToUtf8(gbk) : std::string(); }

// Writes a value (UTF-8 in the scenario) into a caller's buffer of `size` bytes.
inline void Answer(const simkit::Scenario& sc, const std::string& utf8, char* buf, int size) {
    if (!buf || size <= 0) return;
    std::string bytes = simkit::Utf8ToGbk(utf8);
    if (sc.text("fail", "nongbk") == "1") bytes += "\x81\x7F";  // a lead byte without its trail byte
    if (sc.text("fail", "nonul") == "1") {
        bytes.resize(static_cast<size_t>(size), 'X');
        std::memcpy(buf, bytes.data(), static_cast<size_t>(size));
        return;
    }
    simkit::CopyOut(bytes, buf, size);
}

inline Row ParseRow(const std::string& text) {
    Row row;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t bar = text.find('|', pos);
        if (bar == std::string::npos) bar = text.size();
        const std::string cell = text.substr(pos, bar - pos);
        const size_t eq = cell.find('=');
        if (eq != std::string::npos) row.emplace_back(simkit::Trim(cell.substr(0, eq)), cell.substr(eq + 1));
        pos = bar + 1;
    }
    return row;
}

// The rows "<dataset>.1", "<dataset>.2", ... of a function's section.
inline std::vector<Row> Rows(const simkit::Scenario& sc, const std::string& section, const std::string& dataset) {
    std::vector<Row> rows;
    for (int r = 1; sc.has(section, dataset + "." + std::to_string(r)); ++r)
        rows.push_back(ParseRow(sc.text(section, dataset + "." + std::to_string(r))));
    return rows;
}

inline std::string Cell(const Row& row, const std::string& column) {
    for (const auto& [name, value] : row)
        if (simkit::Lower(name) == simkit::Lower(column)) return value;
    return {};
}

// The scenario's result for a step: its [fail] value when it has one, else `ok`.
inline int Step(const simkit::Scenario& sc, const char* step, int ok) { return sc.number("fail", step, ok); }

inline std::string FailMessage(const simkit::Scenario& sc, const std::string& step) {
    return sc.text("fail", "message", "模拟失败:" + step);
}

inline void Slow(const simkit::Scenario& sc) {
    const int ms = sc.number("fail", "slowms", 0);
    if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
}

}  // namespace bridgesim
