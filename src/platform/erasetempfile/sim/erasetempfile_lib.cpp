// DelDirFromFileType: deletes the regular files of `folder` whose names match one of the
// ";"-separated wildcards, letter case ignored. Plain C++ so the library needs nothing but libc.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"))) bool DelDirFromFileType(const char* folder, const char* patterns) {
    if (!folder || !patterns) return false;
    std::vector<std::string> pats;
    std::string cur;
    for (const char* p = patterns;; ++p) {
        if (*p == ';' || *p == '\0') {
            if (!cur.empty()) pats.push_back(cur);
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur += *p;
        }
    }
    DIR* d = opendir(folder);
    if (!d) return false;
    bool ok = true;
    std::string base(folder);
    if (!base.empty() && base.back() != '/') base += '/';
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        for (const auto& pat : pats) {
            if (fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
                std::string full = base + name;
                struct stat st {};
                if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(full.c_str()) != 0) ok = false;
                break;
            }
        }
    }
    closedir(d);
    return ok;
}
