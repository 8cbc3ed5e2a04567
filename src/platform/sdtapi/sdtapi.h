#pragma once
// The national identity-card reader library. Our own C interface; every entry point returns a
// 32-bit result and takes the reader port first:
//   int SDT_OpenPort(int port)                                  144 = open
//   int SDT_StartFindIDCard(int port, uint32_t* scratch, int)   159 = a card lies on the reader
//   int SDT_SelectIDCard(int port, uint32_t* scratch, int)      129 = not a valid identity card
//   int SDT_ReadBaseMsg(int port, uint16_t* text, uint32_t* textLen,
//                       uint16_t* photo, uint32_t* photoLen, int) 144 = read
//   int SDT_ClosePort(int port)
// The text is the card's identity block in UTF-16 at fixed character positions; the lengths are
// counted in UTF-16 characters. Both buffers hold kSdtBufferChars characters.
#include <QString>
#include <cstdint>

extern "C" {
typedef int (*SDT_OpenPortFn)(int port);
typedef int (*SDT_ClosePortFn)(int port);
typedef int (*SDT_StartFindIDCardFn)(int port, uint32_t* scratch, int reserved);
typedef int (*SDT_SelectIDCardFn)(int port, uint32_t* scratch, int reserved);
typedef int (*SDT_ReadBaseMsgFn)(int port, uint16_t* text, uint32_t* textLen, uint16_t* photo, uint32_t* photoLen,
                                 int reserved);
}

constexpr int kSdtBufferChars = 1024;
constexpr int kSdtPortOpen = 144;
constexpr int kSdtCardFound = 159;
constexpr int kSdtNotIdentityCard = 129;
constexpr int kSdtRead = 144;

// The library's file name in the program folder.
QString SdtApiLibraryName();

// What one read hands back, in the order the card-issue window takes it.
struct IdentityCardRead {
    QString name, idNumber, nationCode, sexCode, birthDate, address, authority, validity;
    // Empty when nothing was read, "error:..." on failure, the whole block on success.
    QString result;
};

// Reads the card on the reader at `port` through the library in `folder`. The library is loaded for
// this read only and released on every way out. Throws std::runtime_error with
// "不能加载sdtapi.dll，请拷贝该文件到应用程序目录下！" when the library is absent or does not load; a
// missing entry point sets out.result to "error:<name>函数加载失败！" and throws the loader's error.
// A block whose identity number is not a resident number (cut short, or not digits) is a failed
// read: "error:读卡失败！".
void ReadIdentityCard(const QString& folder, int port, IdentityCardRead& out);

// The fields at their fixed positions of a block, converted and trimmed.
IdentityCardRead CutIdentityBlock(const QString& block);
