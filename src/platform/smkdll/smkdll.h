#pragma once
// The citizen-card service library. Our own C interface: texts are GBK, at most 255 bytes each;
// every function writes its result text into `result` (at most `size` bytes with the terminating
// zero) and returns its length. A result text containing "error" means the service refused.
//   int pWebRegister(13 texts, char* result, int size)      a new holder's record
//   int PWebChangeBrxx(13 texts, char* result, int size)    a changed record
//     the 13 texts: citizen card number, name, sex, birth date, ethnic-group code, identity number,
//     nationality, home address, postcode, telephone, occupation, e-mail, remark
//   int PWebChangeSSID(old number, new number, char* result, int size)
//   int PWebGetFullBrxx(card number, char* const* outs, int outSize, char* result, int size)
//     fills kSmkRecordOuts buffers of outSize bytes each
#include <QString>
#include <QStringList>

extern "C" {
typedef int (*pWebRegisterFn)(const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, char* result, int size);
typedef pWebRegisterFn PWebChangeBrxxFn;
typedef int (*PWebChangeSSIDFn)(const char* oldNo, const char* newNo, char* result, int size);
typedef int (*PWebGetFullBrxxFn)(const char* cardNo, char* const* outs, int outSize, char* result, int size);
}

constexpr int kSmkTextBytes = 255;
constexpr int kSmkRecordOuts = 16;

// The library's file name in the program folder.
QString SmkLibraryName();

// The thirteen texts of a holder's record, in the library's order.
struct CitizenRecord {
    QString cardNo, name, sex, birthDate, nationCode, idNumber, nationality, address, postcode, telephone,
        occupation, email, remark;
};

// What PWebGetFullBrxx hands back: the sixteen out texts, by meaning.
struct CitizenRecordRead {
    QString name, sex, birthDate, nation, idNumber, nationality, address, postcode, telephone, occupation;
    QStringList outs;  // all sixteen as the library gave them
};

// Each looks the library up in the program folder, loads it, calls it and releases it. When the file
// is absent nothing is called and the result is empty. Throws std::runtime_error with
// "不能加载SMK_DLL.dll，请拷贝该文件到应用程序目录下！" when it does not load, and with the loader's text
// when the function is missing.
QString RegisterCitizenRecord(const CitizenRecord& r);
QString ChangeCitizenRecord(const CitizenRecord& r);
QString ChangeCitizenCardSsid(const QString& oldNo, const QString& newNo);
QString ReadCitizenRecord(const QString& cardNo, CitizenRecordRead& out);

// True when the library lies in the program folder.
bool CitizenServiceInstalled();

// The service refused when its result text contains "error".
bool CitizenServiceRefused(const QString& result);
