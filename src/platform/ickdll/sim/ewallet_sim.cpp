// The e-wallet and the health-card exchange of the simulated card library.
//
//   [wallet]            the social-security card's e-wallet in the reader
//   balance=7300        fen; each purchase lowers it here
//   account=            e-wallet account (purchase output 5)
//   idno=               holder's identity number (output 6)
//   sbkh=               social-security card number (output 7)
//   terminal=           terminal number, characters 31-42 of the trade record (output 8)
//   counter=0           transaction counter; each purchase raises it
//   name= sex= birth= idtype= bankcard=   the holder, for the holder text (information kind 3)
//   state=in            in; out (no card: 1)
//   error=0             a code answered instead of paying
//   fail=               a failure right after the debit, which stands: "removed" (the card leaves
//                       the reader: 21 answered, state becomes out); "dbdown" (the database session
//                       of process dbpid= is ended, 0 answered)
//   [health]            the health-card exchange: reply_ykt.txt written in the program folder
//   cardno=             the card number handed back (a card read, a formal card)
//   tempcardno=         the number a temporary card gets (absent: cardno)
//   deptid=             the hospital answered (absent: the request's, this hospital)
//   name= sex= id= idtype= birth= address= telephone=   the holder of a card read (flag 3)
//   omit=SEX;BIRTH      reply keys left out
//   issued=0            formal and temporary cards written; each one raises it
//   error=0             a code answered instead
#include "platform/ickdll/ickdll_api.h"
#include "scenario.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#define ICK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using icksim::Section;

const Section* walletSection(const icksim::Scenario& sc) { return sc.find("wallet"); }

std::string padTo(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// The request file's [YKT-JK] keys (GBK bytes kept as they are).
std::map<std::string, std::string> readRequest(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

}  // namespace

ICK_EXPORT int SBK_YKT_ICGETINFO(const char* hospitalId, int infoKind, char* text, int* value) {
    if (!hospitalId || !text || !value) return ICK_ERR_BAD_ARGUMENT;
    text[0] = '\0';
    *value = 0;
    const icksim::Scenario sc = icksim::LoadScenario();
    const Section* w = walletSection(sc);
    if (!w || w->get("state", "in") != "in") return ICK_ERR_NO_CARD;
    if (infoKind == 2) {
        *value = w->getInt("balance", 0);
        return ICK_OK;
    }
    // The holder text at its byte positions (GBK): 1-32 name, 33-34 sex, 35-42 birth date, 43-44 ID
    // type, 45-76 ID number, 77-96 bank card, 97-105 social-security card.
    const std::string holder = padTo(icksim::ToGbk(w->get("name")), 32) + padTo(icksim::ToGbk(w->get("sex")), 2) +
                               padTo(w->get("birth"), 8) + padTo(w->get("idtype", "01"), 2) + padTo(w->get("idno"), 32) +
                               padTo(w->get("bankcard"), 20) + padTo(w->get("sbkh"), 9);
    icksim::CopyOut(text, ICK_TEXT_LEN, holder);
    return ICK_OK;
}

ICK_EXPORT int SBK_YKT_ICPURCHASE(const char* hospitalId, int amountFen, const char* timeStamp, char* tradeText,
                                  int* counter, int* balanceAfter, char* unused, char* walletAccount, char* idNumber,
                                  char* socialCardNo, char* tradeRecord) {
    if (!hospitalId || !timeStamp || !tradeText || !counter || !balanceAfter || !unused || !walletAccount ||
        !idNumber || !socialCardNo || !tradeRecord || amountFen <= 0 || std::strlen(timeStamp) != 14)
        return ICK_ERR_BAD_ARGUMENT;
    const icksim::Scenario sc = icksim::LoadScenario();
    const Section* w = walletSection(sc);
    if (!w || w->get("state", "in") != "in") return ICK_ERR_NO_CARD;
    if (const int forced = w->getInt("error", 0)) return forced;
    const int balance = w->getInt("balance", 0);
    if (balance < amountFen) return ICK_ERR_LOW_BALANCE;
    const int count = w->getInt("counter", 0) + 1;
    // The debit: once written here it stands, whatever happens next.
    if (!icksim::RewriteValue("wallet", 0, "balance", std::to_string(balance - amountFen)) ||
        !icksim::RewriteValue("wallet", 0, "counter", std::to_string(count)))
        return ICK_ERR_NOT_READ;
    const std::string fail = w->get("fail");
    if (fail == "removed") {
        icksim::RewriteValue("wallet", 0, "state", "out");
        return ICK_ERR_CARD_REMOVED;
    }
    if (fail == "dbdown") {
        const int pid = w->getInt("dbpid", 0);
        if (pid > 0 && kill(pid, SIGTERM) == 0) usleep(300 * 1000);
    }
    icksim::CopyOut(tradeText, ICK_TEXT_LEN, "00");
    *counter = count;
    *balanceAfter = balance - amountFen;
    icksim::CopyOut(unused, ICK_TEXT_LEN, "");
    icksim::CopyOut(walletAccount, ICK_TEXT_LEN, w->get("account"));
    icksim::CopyOut(idNumber, ICK_TEXT_LEN, w->get("idno"));
    icksim::CopyOut(socialCardNo, ICK_TEXT_LEN, w->get("sbkh"));
    char serial[12];  // six digits, room for any int
    std::snprintf(serial, sizeof serial, "%06d", count);
    const std::string record = padTo(std::string(timeStamp) + serial + std::string(hospitalId), 30) +
                               padTo(w->get("terminal"), 12) + std::to_string(amountFen);
    icksim::CopyOut(tradeRecord, ICK_TEXT_LEN, record);
    return ICK_OK;
}

// Reads request_ykt.txt of the program folder (this library's folder) and writes reply_ykt.txt: for
// flag "3" the holder of [health] (name=, sex=, ...), else the request's holder; the card number and
// hospital of [health].
ICK_EXPORT int ICK_YKT_JK_Norvane(void) {
    const icksim::Scenario sc = icksim::LoadScenario();
    const Section* h = sc.find("health");
    if (h)
        if (const int forced = h->getInt("error", 0)) return forced;
    Dl_info info{};
    std::string dir = ".";
    if (dladdr(reinterpret_cast<void*>(&ICK_YKT_JK_Norvane), &info) && info.dli_fname) {
        dir = info.dli_fname;
        const auto slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    }
    std::map<std::string, std::string> req = readRequest(dir + "/request_ykt.txt");
    if (req.empty()) return ICK_ERR_BAD_ARGUMENT;
    const bool readCard = req["FLAG"] == "3";
    const std::string omit = ";" + (h ? h->get("omit") : std::string()) + ";";
    std::ofstream out(dir + "/reply_ykt.txt", std::ios::binary | std::ios::trunc);
    out << "[YKT-JK]\r\n";
    auto put = [&](const std::string& key, const std::string& value) {
        if (omit.find(";" + key + ";") == std::string::npos) out << key << "=" << value << "\r\n";
    };
    const char* keys[] = {"IDTYPE", "ID", "NAME", "SEX", "BIRTH", "ADDRESS", "TELEPHONE"};
    for (const char* k : keys) {
        // A card brought in tells its holder; a new card takes the holder it was given.
        std::string lk = k;
        for (char& c : lk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        put(k, readCard ? (h ? icksim::ToGbk(h->get(lk)) : std::string()) : req[k]);
    }
    std::string cardNo = h ? h->get("cardno") : std::string();
    if (req["FLAG"] == "2" && h && !h->get("tempcardno").empty()) cardNo = h->get("tempcardno");
    put("CARDNO", cardNo);
    put("DEPTID", h && !h->get("deptid").empty() ? h->get("deptid") : req["DEPTID"]);
    put("FLAG", req["FLAG"]);
    out.close();
    if (!out) return ICK_ERR_NOT_READ;
    // The card is written: counted whatever the program does next.
    if (!readCard && h) icksim::RewriteValue("health", 0, "issued", std::to_string(h->getInt("issued", 0) + 1));
    return ICK_OK;
}
