#pragma once
// Registration of a report control shipped as a library (the spreadsheet control of the SQL tool).
// Our own C interface of the control:
//   int32_t DllRegisterServer(void)   0 or more: registered; below 0: refused
#include <QString>
#include <cstdint>

extern "C" {
typedef int32_t (*DllRegisterServerFn)();
}

// Loads the file as a library, runs its DllRegisterServer and releases it: true exactly when the
// file loads, has the entry point and the entry answers 0 or more.
bool RegisterControlLibrary(const QString& path);
