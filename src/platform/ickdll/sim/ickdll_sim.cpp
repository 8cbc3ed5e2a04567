// Card reading and card rewriting of the simulated card library.
#include "platform/ickdll/ickdll_api.h"
#include "scenario.h"

#include <cctype>
#include <cstring>
#include <string>

// C linkage keeps the names unmangled, so a loader finds them by their plain spelling, and default
// visibility exports them even in a build that hides symbols.
#define ICK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using icksim::Section;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The ordinal among sections of the same name, for RewriteValue.
int ordinalOf(const icksim::Scenario& sc, const Section* card) {
    // Matches by address, so card must point into sc's own sections and not at a copy. Counts from
    // 0 as RewriteValue does: in [card], [card2], [card] the last one gets 1.
    int n = 0;
    for (const auto& s : sc.sections) {
        if (&s == card) return n;
        if (s.name == card->name) ++n;
    }
    return n;
}

// The port's reader: 0 when it answers, else the error code.
int portError(const icksim::Scenario& sc, int port) {
    if (port != 1 && port != 2 && port != 3 && port != 4 && port != 100) return ICK_ERR_PORT;
    if (const Section* r = sc.find("reader")) {
        const std::string ports = r->get("ports");
        // An absent or empty list opens every port accepted above, while an empty noanswer list
        // below silences none.
        if (!ports.empty() && !icksim::ListHolds(ports, port)) return ICK_ERR_PORT;
        if (icksim::ListHolds(r->get("noanswer"), port)) return ICK_ERR_NO_ANSWER;
    }
    return ICK_OK;
}

// The card sitting in the reader of the port.
const Section* cardAt(const icksim::Scenario& sc, int port) {
    // The first match in file order wins, so a [card] without a port hides a later [card2] with
    // port=2. The result points into sc and is valid only as long as sc lives.
    for (const auto& s : sc.sections) {
        if (!startsWith(s.name, "card")) continue;
        const int p = s.getInt("port", 0);
        if (p == 0 || p == port) return &s;
    }
    return nullptr;
}

bool sameKind(const std::string& a, const std::string& b) {
    // Equal sizes keep b[i] in range in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

// Tests run from arguments to port, card, forced error and kind, and the first failure decides the
// code. CopyOut may write ICK_NUMBER_LEN characters plus a zero, so both buffers need one byte
// more than that. innerNo is written only on success.
ICK_EXPORT int ICK_DKH(const char* mode, int port, const char* model, const char* kind, char* cardNo, char* innerNo) {
    if (!mode || !kind || !cardNo || !innerNo || !model || !*model) return ICK_ERR_BAD_ARGUMENT;
    if (std::strcmp(mode, "1") != 0 && std::strcmp(mode, "0") != 0) return ICK_ERR_BAD_ARGUMENT;
    // Mode "1" must name a kind; mode "0" may leave it empty, which skips the kind test further
    // down.
    if (std::strcmp(mode, "1") == 0 && !*kind) return ICK_ERR_BAD_ARGUMENT;
    const icksim::Scenario sc = icksim::LoadScenario();
    if (const int e = portError(sc, port)) return e;
    const Section* card = cardAt(sc, port);
    if (!card) return ICK_ERR_NO_CARD;
    const std::string state = card->get("state", "in");
    if (state == "out") return ICK_ERR_NO_CARD;
    if (const int forced = card->getInt("error", 0)) return forced;
    if (*kind && !sameKind(card->get("kind"), kind)) return ICK_ERR_WRONG_KIND;
    const std::string number = icksim::Unescape(card->get("cardno"));
    // The card number stands in only when the innerno key is missing; a line "innerno=" yields an
    // empty inner number.
    const std::string inner = icksim::Unescape(card->get("innerno", card->get("cardno")));
    // Tested after the forced error and the kind, so those codes win over a removal. For
    // 1000001000001, 13 characters, the caller gets the first 6, "100000".
    if (state == "removed") {
        // Half the number came over before the card left the reader.
        icksim::CopyOut(cardNo, ICK_NUMBER_LEN, number.substr(0, number.size() / 2));
        return ICK_ERR_CARD_REMOVED;
    }
    if (number.empty()) return ICK_ERR_NOT_READ;
    icksim::CopyOut(cardNo, ICK_NUMBER_LEN, number);
    icksim::CopyOut(innerNo, ICK_NUMBER_LEN, inner);
    return ICK_OK;
}

// A track as a keyboard-wedge reader types it: an optional start sentinel (";" or "%"), the card
// number, then "=" or "?" and whatever follows. The number is letters and digits, at most 40.
ICK_EXPORT int CK_DKH(const char* mode, const char* kind, const char* swiped, char* cardNo) {
    if (!mode || !kind || !swiped || !cardNo || std::strcmp(mode, "1") != 0) return ICK_ERR_BAD_ARGUMENT;
    // Cleared before the first test that can fail on content, so each later error leaves an empty
    // string and not an old number.
    cardNo[0] = '\0';
    const icksim::Scenario sc = icksim::LoadScenario();
    if (const Section* s = sc.find("swipe"))
        if (const int forced = s->getInt("error", 0)) return forced;
    std::string track = swiped;
    if (!track.empty() && (track[0] == ';' || track[0] == '%')) track.erase(0, 1);
    // ";1000001000001=99?" gives 1000001000001. Without a separator, end is npos and substr takes
    // the whole track.
    const auto end = track.find_first_of("=?");
    const std::string number = track.substr(0, end);
    if (number.empty() || number.size() > 40) return ICK_ERR_NOT_READ;
    for (char c : number)
        if (!std::isalnum(static_cast<unsigned char>(c))) return ICK_ERR_NOT_READ;
    icksim::CopyOut(cardNo, ICK_TEXT_LEN, number);
    return ICK_OK;
}

// An unknown code gets a general text and still returns ICK_OK: the result tells that a text was
// delivered, not that the code was known.
ICK_EXPORT int ICK_ErrorString(char* text, int code, const char* /*model*/, const char* /*kind*/) {
    if (!text) return ICK_ERR_BAD_ARGUMENT;
    const char* msg;
    switch (code) {
    case ICK_OK: msg = "操作成功"; break;
    case ICK_ERR_NO_CARD: msg = "读卡器中没有卡"; break;
    case ICK_ERR_PORT: msg = "读卡器端口打开失败"; break;
    case ICK_ERR_BAD_ARGUMENT: msg = "读卡参数错误"; break;
    case ICK_ERR_CARD_REMOVED: msg = "读卡过程中卡被拔出"; break;
    case ICK_ERR_NO_ANSWER: msg = "读卡器没有响应"; break;
    case ICK_ERR_WRONG_KIND: msg = "卡类型不符"; break;
    case ICK_ERR_NOT_READ: msg = "读卡失败"; break;
    case ICK_ERR_NO_WALLET: msg = "该卡没有电子钱包"; break;
    case ICK_ERR_LOW_BALANCE: msg = "电子钱包余额不足"; break;
    default: msg = "未知错误"; break;
    }
    icksim::CopyOut(text, ICK_TEXT_LEN, icksim::ToGbk(msg));
    return ICK_OK;
}

// Rewrites the card of the port whose inner number is innerNo; the scenario file keeps the new number.
ICK_EXPORT int ICK_HSXK(const char* mode, int port, const char* /*model*/, const char* kind,
                        const char* newCardNo, const char* innerNo) {
    if (!mode || !kind || !newCardNo || !innerNo || !*newCardNo) return ICK_ERR_BAD_ARGUMENT;
    if (std::strcmp(mode, "1") != 0 && std::strcmp(mode, "0") != 0) return ICK_ERR_BAD_ARGUMENT;
    const icksim::Scenario sc = icksim::LoadScenario();
    if (const int e = portError(sc, port)) return e;
    const Section* card = cardAt(sc, port);
    // Both states are tested before the forced error here, whereas ICK_DKH lets a forced error win
    // over "removed".
    if (!card || card->get("state", "in") == "out") return ICK_ERR_NO_CARD;
    if (card->get("state", "in") == "removed") return ICK_ERR_CARD_REMOVED;
    if (const int forced = card->getInt("error", 0)) return forced;
    if (*kind && !sameKind(card->get("kind"), kind)) return ICK_ERR_WRONG_KIND;
    // Keeps a caller from rewriting a card other than the one it read; a mismatch answers with the
    // same code as a wrong kind.
    if (icksim::Unescape(card->get("innerno", card->get("cardno"))) != innerNo) return ICK_ERR_WRONG_KIND;
    const bool hadInner = !card->get("innerno").empty();
    // Stays valid for both rewrites below, since adding a key never adds a section.
    const int ordinal = ordinalOf(sc, card);
    // A card without innerno reads its card number as the inner one, so the old number is pinned
    // before cardno changes. With cardno=1000, rewriting to 2000 first stores innerno=1000;
    // otherwise the next read would report 2000 as the inner number.
    if (!hadInner && !icksim::RewriteValue(card->name, ordinal, "innerno", innerNo)) return ICK_ERR_NOT_READ;
    return icksim::RewriteValue(card->name, ordinal, "cardno", newCardNo) ? ICK_OK : ICK_ERR_NOT_READ;
}
