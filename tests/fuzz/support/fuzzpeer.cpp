// The stand-in of the outside libraries in the fuzz runs: the identity-card reader, the card
// reader, the citizen-card service and the invoicing system. Each entry point answers with the
// bytes of the fuzz program's current input, keeping to the length its interface promises, so what
// is tested is the program's reading of whatever a library may write there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>

namespace {

struct Input {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

Input input() {
    using Fn = const uint8_t* (*)(size_t*);
    static Fn fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "kavrel_fuzz_peer_input"));
    Input in;
    if (fn) in.data = fn(&in.size);
    return in;
}

// The input split at 0x01 bytes: piece `index`, or empty.
Input piece(int index) {
    Input in = input();
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const void* sep = in.size > start ? memchr(in.data + start, 0x01, in.size - start) : nullptr;
        if (!sep) return {};
        start = static_cast<size_t>(static_cast<const uint8_t*>(sep) - in.data) + 1;
    }
    const void* end = in.size > start ? memchr(in.data + start, 0x01, in.size - start) : nullptr;
    const size_t stop = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - in.data) : in.size;
    return Input{in.data + start, stop >= start ? stop - start : 0};
}

// A zero-terminated text of at most `size` bytes with the zero.
void putText(char* out, size_t size, const Input& in) {
    if (!out || size == 0) return;
    const size_t n = in.size < size - 1 ? in.size : size - 1;
    if (n) memcpy(out, in.data, n);
    out[n] = '\0';
}

// The first four bytes of a piece as a number (a reported length, which may lie).
int32_t numberOf(const Input& in) {
    int32_t v = 0;
    if (in.size >= 4) memcpy(&v, in.data, 4);
    return v;
}

Input after4(const Input& in) { return in.size >= 4 ? Input{in.data + 4, in.size - 4} : Input{}; }

}  // namespace

extern "C" {

// ---- identity-card reader: piece 0 = the reported length and the UTF-16 block
int SDT_OpenPort(int) { return 144; }
int SDT_ClosePort(int) { return 144; }
int SDT_StartFindIDCard(int, uint32_t*, int) { return 159; }
int SDT_SelectIDCard(int, uint32_t*, int) { return 144; }
int SDT_ReadBaseMsg(int, uint16_t* text, uint32_t* textLen, uint16_t*, uint32_t* photoLen, int) {
    const Input in = piece(0);
    const Input block = after4(in);
    const size_t bytes = block.size < 1024 * 2 ? block.size : 1024 * 2;
    memcpy(text, block.data, bytes & ~size_t(1));
    *textLen = static_cast<uint32_t>(numberOf(in));
    *photoLen = 0;
    return 144;
}

// ---- card reader: piece 0 the card number, piece 1 the inner number (140 characters each)
int ICK_DKH(const char*, int, const char*, const char*, char* cardNo, char* innerNo) {
    putText(cardNo, 141, piece(0));
    putText(innerNo, 141, piece(1));
    return numberOf(piece(2)) & 0x3f;
}
int CK_DKH(const char*, const char*, const char*, char* cardNo) {
    putText(cardNo, 256, piece(0));
    return numberOf(piece(1)) & 0x3f;
}
int ICK_ErrorString(char* text, int, const char*, const char*) {
    putText(text, 256, piece(0));
    return 0;
}

// ---- citizen-card service: piece 0 the result, pieces 1-16 the record's out texts
int PWebGetFullBrxx(const char*, char* const* outs, int outSize, char* result, int size) {
    for (int i = 0; i < 16; ++i) putText(outs[i], static_cast<size_t>(outSize), piece(i + 1));
    putText(result, static_cast<size_t>(size), piece(0));
    return static_cast<int>(strlen(result));
}
int PWebChangeSSID(const char*, const char*, char* result, int size) {
    putText(result, static_cast<size_t>(size), piece(0));
    return static_cast<int>(strlen(result));
}
int pWebRegister(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                 const char*, const char*, const char*, const char*, const char*, const char*, char* result,
                 int size) {
    putText(result, static_cast<size_t>(size), piece(0));
    return static_cast<int>(strlen(result));
}
int PWebChangeBrxx(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                   const char*, const char*, const char*, const char*, const char*, const char*, char* result,
                   int size) {
    putText(result, static_cast<size_t>(size), piece(0));
    return static_cast<int>(strlen(result));
}

// ---- invoicing system: piece 0 = the reported length and the reply text
int PConnect(void) { return 1; }
int PAdvConnect(const char*, const char*, const char*) { return 1; }
void PDisConnect(void) {}
int PGetCardh(char* card) {
    putText(card, 51, after4(piece(0)));
    return numberOf(piece(0));
}
int PGetCurPh(const char*, char* ticket) {
    putText(ticket, 51, after4(piece(0)));
    return numberOf(piece(0));
}
int PZrPj(const char*, int, const char*, const char*, char* reply) {
    putText(reply, 1801, after4(piece(0)));
    return numberOf(piece(0));
}
int PDelPj(const char*, char* reply) {
    putText(reply, 1501, after4(piece(0)));
    return numberOf(piece(0));
}

}  // extern "C"
