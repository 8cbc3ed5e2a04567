// The identity-card reader simulator. Its scenario is "sdtapi-sim.ini" in the library's own folder
// (UTF-8), read at every call:
//   [reader]  open=144 find=159 select=144 read=144   results of the four calls
//   [card]    name= sex= nation= birth= address= id= authority= validity=   the fields, placed at
//             their fixed positions; or block= the whole block as it stands; length= the text
//             length reported (default: the whole buffer); pad=fullwidth fills the fields with
//             U+3000 instead of blanks
//   [reader]  card= the section that holds the card on the reader (default "card"), so that one file
//             keeps several cards
// Every call is appended to "sdtapi-sim.log" in the same folder, with "load" and "unload" lines when
// the library is loaded and released.
#include "platform/simkit/simkit.h"

#include <cstdint>
#include <cstring>
#include <string>

#define SDT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string sdtFolder() { return simkit::OwnFolder(reinterpret_cast<const void*>(&sdtFolder)); }
simkit::Scenario sdtScenario() { return simkit::Scenario(sdtFolder() + "sdtapi-sim.ini"); }
void sdtLog(const std::string& line) { simkit::Log(sdtFolder() + "sdtapi-sim.log", line); }

std::u16string toUtf16(const std::string& utf8) {
    const std::string bytes = simkit::Convert(utf8, "UTF-16LE", "UTF-8");
    std::u16string s(bytes.size() / 2, u'\0');
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// A field at its place: padded, cut to its length.
void place(std::u16string& block, size_t first, size_t length, const std::string& value, char16_t pad) {
    std::u16string v = toUtf16(value);
    v.resize(length, pad);
    block.replace(first - 1, length, v);
}

struct Init {
    Init() { sdtLog("load"); }
    ~Init() { sdtLog("unload"); }
} sdtInit;

}  // namespace

SDT_EXPORT int SDT_OpenPort(int port) {
    sdtLog("SDT_OpenPort " + std::to_string(port));
    return sdtScenario().number("reader", "open", 144);
}

SDT_EXPORT int SDT_ClosePort(int port) {
    sdtLog("SDT_ClosePort " + std::to_string(port));
    return 144;
}

SDT_EXPORT int SDT_StartFindIDCard(int port, uint32_t* scratch, int) {
    sdtLog("SDT_StartFindIDCard " + std::to_string(port));
    if (scratch) *scratch = 0;
    return sdtScenario().number("reader", "find", 159);
}

SDT_EXPORT int SDT_SelectIDCard(int port, uint32_t* scratch, int) {
    sdtLog("SDT_SelectIDCard " + std::to_string(port));
    if (scratch) *scratch = 0;
    return sdtScenario().number("reader", "select", 144);
}

SDT_EXPORT int SDT_ReadBaseMsg(int port, uint16_t* text, uint32_t* textLen, uint16_t* photo, uint32_t* photoLen, int) {
    sdtLog("SDT_ReadBaseMsg " + std::to_string(port));
    const simkit::Scenario sc = sdtScenario();
    const int result = sc.number("reader", "read", 144);
    if (result != 144) return result;
    const size_t size = 1024;
    const std::string card = sc.text("reader", "card", "card");
    const char16_t pad = sc.text(card, "pad") == "fullwidth" ? u'\u3000' : u' ';
    std::u16string block;
    if (sc.has(card, "block")) {
        block = toUtf16(sc.text(card, "block"));
    } else {
        block.assign(256, pad);
        place(block, 1, 15, sc.text(card, "name"), pad);
        place(block, 16, 1, sc.text(card, "sex"), pad);
        place(block, 17, 2, sc.text(card, "nation"), pad);
        place(block, 19, 8, sc.text(card, "birth"), pad);
        place(block, 27, 35, sc.text(card, "address"), pad);
        place(block, 62, 18, sc.text(card, "id"), pad);
        place(block, 80, 15, sc.text(card, "authority"), pad);
        place(block, 95, 16, sc.text(card, "validity"), pad);
    }
    if (block.size() > size) block.resize(size);
    size_t length = static_cast<size_t>(sc.number(card, "length", static_cast<int>(block.size())));
    if (length > block.size()) length = block.size();
    if (text) std::memcpy(text, block.data(), length * 2);
    if (textLen) *textLen = static_cast<uint32_t>(length);
    if (photo) std::memset(photo, 0, size * 2);
    if (photoLen) *photoLen = 0;
    return result;
}
