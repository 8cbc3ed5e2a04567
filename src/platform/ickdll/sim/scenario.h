#pragma once
// The scenario of the simulated card library: a small INI text, read again at every call so that a
// test or a demo user changes the cards between two reads.
//
// The file: the environment variable KAVREL_ICK_SCENARIO, else "ICK_SIM.ini" next to the library.
//
//   [card]              one section per card; names beginning with "card" ([card], [card2], ...)
//   port=1              the reader it sits in: 1-4 (COM1-COM4), 100 (USB); 0 or absent: any reader
//   kind=SLE4442        the card's kind; a read asking another kind answers 23
//   cardno=1000001000001
//   innerno=...         absent: the card number. Both take \xNN escapes for raw bytes.
//   state=in            in; out (no card: 1); removed (taken out while it is read: 21)
//   error=0             a code answered instead of the card
//   [swipe]
//   error=0             a code CK_DKH answers instead of converting
//   [reader]
//   ports=1;2;3;4;100   ports that open (absent: all); others answer 2
//   noanswer=           ports whose reader does not answer (22)
#include <string>
#include <utility>
#include <vector>

namespace icksim {

struct Section {
    std::string name;  // lower case
    std::vector<std::pair<std::string, std::string>> keys;  // keys lower case, values as written
    std::string get(const std::string& key, const std::string& def = std::string()) const;
    int getInt(const std::string& key, int def) const;
};

struct Scenario {
    std::string path;
    std::vector<Section> sections;
    const Section* find(const std::string& name) const;
};

std::string ScenarioPath();
Scenario LoadScenario();
// Replaces (or adds) key=value in the n-th section of that name; false when the file can't be written.
bool RewriteValue(const std::string& section, int ordinal, const std::string& key, const std::string& value);

// "\xNN" escapes to bytes.
std::string Unescape(const std::string& text);
// Copies at most cap bytes and a terminating zero into buf (cap + 1 bytes).
void CopyOut(char* buf, std::size_t cap, const std::string& text);
// The UTF-8 text of this library's own messages in GBK, as the library's callers read texts.
std::string ToGbk(const std::string& utf8);
// True when the ";"-separated list holds the number.
bool ListHolds(const std::string& list, int number);

}  // namespace icksim
