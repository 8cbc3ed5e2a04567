/*
 * Parses the scenario INI into sections, changes single values in it and supplies the text helpers
 * the card calls use. LoadScenario builds a fresh Scenario from the file ScenarioPath names, with
 * section names and keys in lower case; find and get compare exactly, so callers pass lower-case
 * names. RewriteValue edits the raw lines of that same file, and reads section headers by the same
 * rules as LoadScenario so that ordinals agree. Nothing is cached between calls: the file is the
 * only shared state.
 */
#include "scenario.h"

#include <dlfcn.h>
#include <iconv.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace icksim {

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Blank text has no first character to keep; substr with npos as its start would throw.
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
// Exists for its address, from which ScenarioPath finds the file this code was loaded from.
void anchor() {}
}  // namespace

// The first of duplicate keys wins. def is returned only for a missing key; "key=" returns an
// empty string.
std::string Section::get(const std::string& key, const std::string& def) const {
    for (const auto& kv : keys)
        if (kv.first == key) return kv.second;
    return def;
}

int Section::getInt(const std::string& key, int def) const {
    const std::string v = get(key);
    if (v.empty()) return def;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // The whole value must be a decimal number: "12" gives 12, "12x" gives def.
    return (end && *end == '\0') ? static_cast<int>(n) : def;
}

const Section* Scenario::find(const std::string& name) const {
    for (const auto& s : sections)
        if (s.name == name) return &s;
    return nullptr;
}

std::string ScenarioPath() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KAVREL_ICK_SCENARIO"); env && *env) return env;
    Dl_info info{};
    std::string dir = ".";
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        const auto slash = lib.rfind('/');
        if (slash != std::string::npos) dir = lib.substr(0, slash);
    }
    return dir + "/ICK_SIM.ini";
}

Scenario LoadScenario() {
    Scenario sc;
    sc.path = ScenarioPath();
    std::ifstream in(sc.path, std::ios::binary);
    std::string line;
    // A file that can't be opened ends the loop at once and leaves no sections, which the card
    // calls answer as no card.
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // The name starts at index 1, so its length is close - 1: "[card]" has close 5 and
            // length 4. Without "]" the rest of the line is the name.
            sc.sections.push_back({lower(trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1))), {}});
            continue;
        }
        const auto eq = line.find('=');
        // Keys before the first header have no section to go to and are dropped; back() below
        // needs one.
        if (eq == std::string::npos || sc.sections.empty()) continue;
        std::string value = trim(line.substr(eq + 1));
        // A comment after the value: " ;" starts it.
        if (const auto c = value.find(" ;"); c != std::string::npos) value = trim(value.substr(0, c));
        sc.sections.back().keys.emplace_back(lower(trim(line.substr(0, eq))), value);
    }
    return sc;
}

bool RewriteValue(const std::string& section, int ordinal, const std::string& key, const std::string& value) {
    const std::string path = ScenarioPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    // Starts at -1 so that the first section of that name counts as ordinal 0.
    int seen = -1;
    bool inside = false, done = false;
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        const std::string t = trim(lines[i]);
        if (!t.empty() && t[0] == '[') {
            // The next header ends the wanted section, so a missing key is inserted just before
            // it; in the last section it goes at the end of the file.
            if (inside) {
                insertAt = i;
                break;
            }
            const auto close = t.find(']');
            if (lower(trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1))) == section &&
                ++seen == ordinal) {
                inside = true;
                insertAt = lines.size();
            }
            continue;
        }
        const auto eq = t.find('=');
        if (inside && eq != std::string::npos && lower(trim(t.substr(0, eq))) == key) {
            // Replaces the whole line, including a comment after the value. Commented-out keys
            // don't match, because their name still begins with the comment sign.
            lines[i] = key + "=" + value;
            done = true;
        }
    }
    // Returns before the file is opened for writing, so an unknown section leaves it untouched.
    if (!inside) return false;
    if (!done) lines.insert(lines.begin() + static_cast<long>(insertAt), key + "=" + value);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << '\n';
    return static_cast<bool>(out);
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two hex digits after the x: "A\x42" becomes "AB", while an incomplete escape is
        // copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// With cap 4, "abcdef" leaves "abcd" and the zero at index 4. The cut counts bytes, so it can
// split a two-byte character.
void CopyOut(char* buf, std::size_t cap, const std::string& text) {
    if (!buf) return;
    const std::size_t n = text.size() < cap ? text.size() : cap;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
    // GBK takes at most two bytes per character and UTF-8 at least one, so twice the input always
    // suffices.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // Text that can't be converted is returned as UTF-8, as when the converter doesn't open.
    if (rc == static_cast<std::size_t>(-1)) return utf8;
    out.resize(out.size() - outLeft);
    return out;
}

bool ListHolds(const std::string& list, int number) {
    std::stringstream ss(list);
    for (std::string item; std::getline(ss, item, ';');) {
        item = trim(item);
        // Empty items are skipped because atoi would read them as 0.
        if (!item.empty() && std::atoi(item.c_str()) == number) return true;
    }
    return false;
}

}  // namespace icksim
