#pragma once
// The optional clean-up library of temporary database-engine files. Our own C interface:
//   bool DelDirFromFileType(const char* folder, const char* patterns)
// folder ends in "/", patterns are ";"-separated wildcards ("*.DB;*.MB"); both GBK, NUL-terminated.
#include <QString>

extern "C" {
typedef bool (*DelDirFromFileTypeFn)(const char* folder, const char* patterns);
}

// The library's file name next to the program.
QString EraseTempFileLibraryName();

// False without doing anything when the library is absent from `folder`. Throws std::runtime_error
// with "不能加载EraseTempFile.dll，请拷贝该文件到应用程序目录下！" when it cannot be loaded, and with the
// loader's error text when the entry point is missing. The library is released in every case.
bool CleanTempFiles(const QString& folder, const QString& patterns);
