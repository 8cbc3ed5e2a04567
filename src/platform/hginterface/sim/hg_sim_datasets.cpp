/*
 * Turns scenario text into named datasets and plays the match upload against them. Scenario
 * strings are cut by parts, each row text becomes a column map in rowText, and DatasetsOf gathers
 * the maps under their dataset names. RunMatchUpload sorts the rows put into an accepted and a
 * refused dataset of the caller's Sets. It appends to what is already there, so rows loaded
 * earlier under the same names stay in front.
 */
#include "platform/hginterface/sim/hg_sim_datasets.h"

#include <sstream>

namespace hgsim {
namespace {

// Pieces are trimmed and blank ones dropped, so "a, ,b," gives just a and b.
std::vector<std::string> parts(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        if (!simkit::Trim(part).empty()) out.push_back(simkit::Trim(part));
    return out;
}

Row rowText(const std::string& text) {
    Row r;
    for (const std::string& f : parts(text, '|')) {
        // Only the first '=' splits, so a value may itself contain one; a piece without '=' is
        // skipped, and a repeated column keeps its last value.
        const auto eq = f.find('=');
        if (eq != std::string::npos) r[simkit::Trim(f.substr(0, eq))] = simkit::Trim(f.substr(eq + 1));
    }
    return r;
}

std::string numbered(std::string text, int n) {
    const std::string mark = "{n}", value = std::to_string(n);
    // The search resumes behind the inserted digits: with n=12, "GT{n}|x={n}" becomes "GT12|x=12".
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

}  // namespace

Sets DatasetsOf(const simkit::Scenario& sc, const std::string& section) {
    Sets sets;
    for (const std::string& name : parts(sc.text(section, "sets"), ',')) {
        // Indexing creates the entry, so a listed dataset without rows still exists, empty.
        std::vector<Row>& rows = sets[name];
        // Rows are read until the first missing number: with row1 and row3 given, only row1 is
        // taken.
        for (int i = 1; sc.has(section, name + ".row" + std::to_string(i)); ++i)
            rows.push_back(rowText(sc.text(section, name + ".row" + std::to_string(i))));
        const int generated = sc.number(section, name + ".generate", 0);
        const std::string pattern = sc.text(section, name + ".template");
        rows.reserve(rows.size() + static_cast<size_t>(generated > 0 ? generated : 0));
        for (int n = 1; n <= generated; ++n) rows.push_back(rowText(numbered(pattern, n)));
    }
    return sets;
}

bool RunMatchUpload(const simkit::Scenario& sc, int funcno, const std::map<int, Row>& putRows, Sets& sets,
                    std::string& message, int& code) {
    const std::string upload = sc.text("catalogue", "upload");
    // Returning here leaves sets, message and code untouched.
    if (upload.empty() || upload != std::to_string(funcno)) return false;
    std::map<std::string, std::string> refused;
    for (const std::string& entry : parts(sc.text("catalogue", "refuse"), ',')) {
        const auto colon = entry.find(':');
        // Without a colon, substr(0, npos) takes the whole entry as the code, and a stock reason
        // is used.
        refused[simkit::Trim(entry.substr(0, colon))] = colon == std::string::npos ? "不符合对应规则" : simkit::Trim(entry.substr(colon + 1));
    }
    std::vector<Row>& accepted = sets[sc.text("catalogue", "accepted", "matchok")];
    // Inserting this key leaves the reference above valid, as std::map never moves its elements.
    std::vector<Row>& refusedRows = sets[sc.text("catalogue", "refused", "matchno")];
    int serial = sc.number("catalogue", "first_serial", 1);
    for (const auto& [n, row] : putRows) {
        auto value = [&row](const char* name) {
            const auto it = row.find(name);
            return it == row.end() ? std::string() : it->second;
        };
        const std::string hospCode = value("hosp_code");
        const auto why = refused.find(hospCode);
        if (why != refused.end())
            refusedRows.push_back({{"item_code", value("item_code")}, {"hosp_code", hospCode},
                                   {"match_type", value("match_type")}, {"reason", why->second}});
        else
            accepted.push_back({{"serial_match", "PP" + std::to_string(serial++)}, {"hosp_code", hospCode},
                                {"match_type", value("match_type")}});
    }
    // The count covers refused rows too, and the code is 1 even when every row was refused.
    message = "上传" + std::to_string(putRows.size()) + "条";
    code = 1;
    return true;
}

}  // namespace hgsim
