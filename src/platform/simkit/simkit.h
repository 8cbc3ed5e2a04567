#pragma once
// Shared pieces of the simulator libraries: the scenario file a test or a demo user writes (UTF-8,
// "key=value" lines under "[section]" headers), text conversion and a call log. Plain C++ and libc
// only, so a simulator loads into any process.
#include <dlfcn.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace simkit {

// The folder of the library this function is compiled into, with a final "/".
inline std::string OwnFolder(const void* anySymbolOfTheLibrary) {
    Dl_info info{};
    if (dladdr(anySymbolOfTheLibrary, &info) == 0 || !info.dli_fname) return "./";
    std::string p = info.dli_fname;
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

inline std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

inline std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "section/key" (lower case) to the value as written.
class Scenario {
public:
    explicit Scenario(const std::string& path) {
        std::ifstream in(path);
        std::string line, section;
        while (std::getline(in, line)) {
            const std::string t = Trim(line);
            if (t.empty() || t[0] == ';' || t[0] == '#') continue;
            if (t.front() == '[' && t.back() == ']') {
                section = Lower(t.substr(1, t.size() - 2));
                continue;
            }
            const auto eq = t.find('=');
            if (eq == std::string::npos) continue;
            values_[section + "/" + Lower(Trim(t.substr(0, eq)))] = Trim(t.substr(eq + 1));
        }
    }
    bool has(const std::string& section, const std::string& key) const {
        return values_.count(Lower(section) + "/" + Lower(key)) != 0;
    }
    bool hasSection(const std::string& section) const {
        const std::string s = Lower(section) + "/";
        const auto it = values_.lower_bound(s);
        return it != values_.end() && it->first.compare(0, s.size(), s) == 0;
    }
    std::string text(const std::string& section, const std::string& key, const std::string& def = {}) const {
        const auto it = values_.find(Lower(section) + "/" + Lower(key));
        return it == values_.end() ? def : it->second;
    }
    int number(const std::string& section, const std::string& key, int def) const {
        const std::string v = text(section, key);
        if (v.empty()) return def;
        try {
            return std::stoi(v);
        } catch (...) {
            return def;
        }
    }

private:
    std::map<std::string, std::string> values_;
};

// Converts between encodings with the C library's converter; what cannot be converted is dropped.
inline std::string Convert(const std::string& text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(text.size() * 4 + 8, '\0');
    char* inp = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) break;
            ++inp;  // an unconvertible or broken byte
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

inline std::string Utf8ToGbk(const std::string& s) { return Convert(s, "GBK//TRANSLIT", "UTF-8"); }
inline std::string GbkToUtf8(const std::string& s) { return Convert(s, "UTF-8", "GBK"); }

// Appends one line to the simulator's call log (the test reads it to see which calls were made).
inline void Log(const std::string& path, const std::string& line) {
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

// Copies a text into a caller's buffer of `size` bytes, always terminated.
inline void CopyOut(const std::string& text, char* buf, int size) {
    if (!buf || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

}  // namespace simkit
