#pragma once
// A closed library of an outside maker, loaded for one use and released when the object goes:
// the loader every layer under platform/ uses (nothing else in the program calls dlopen).
#include <QString>
#include <stdexcept>
#include <string>

class PlatformLibrary {
public:
    // The path of `fileName` in `folder` (found without regard to letter case); empty when absent.
    static QString Find(const QString& folder, const QString& fileName);

    // Throws std::runtime_error(cannotLoad) when the file does not load.
    PlatformLibrary(const QString& path, const QString& cannotLoad);
    ~PlatformLibrary();
    PlatformLibrary(const PlatformLibrary&) = delete;
    PlatformLibrary& operator=(const PlatformLibrary&) = delete;

    // The entry point, or nullptr with the loader's error text in `error`.
    void* Symbol(const char* name, std::string* error = nullptr) const;
    // The entry point; throws std::runtime_error with the loader's error text when it is missing.
    template <typename Fn>
    Fn Require(const char* name) const {
        std::string error;
        void* p = Symbol(name, &error);
        if (!p) throw std::runtime_error(error);
        return reinterpret_cast<Fn>(p);
    }

private:
    void* handle_ = nullptr;
};
