#pragma once
// The railway simulator's answers that come as named datasets: one run may leave several (a person
// and the person's diseases, the accepted and the refused matches), each read after its own
// setresultset. Kept apart from the settlement functions of hg_sim.cpp.
//   [F<number>] sets=NAME,NAME2      the datasets this function answers besides row1=, row2=, ...
//               NAME.row1=, NAME.row2=, ...      rows as "column=value|column=value"
//               NAME.generate=N                  N further rows made from NAME.template=, with
//               NAME.template=code=GT{n}|...     {n} replaced by the row's number (1..N)
//   [catalogue] upload=<function number>   the match upload: every row put gives an answer row,
//               accepted=NAME, refused=NAME      the datasets of the accepted and the refused ones
//               refuse=CODE:reason,CODE2:reason  hosp_code values the scheme refuses, with why
#include "platform/simkit/simkit.h"

#include <map>
#include <string>
#include <vector>

namespace hgsim {

using Row = std::map<std::string, std::string>;
using Sets = std::map<std::string, std::vector<Row>>;

// The named datasets section `section` of the scenario gives.
Sets DatasetsOf(const simkit::Scenario& sc, const std::string& section);
// The match upload's answer to the rows put, when `funcno` is the scenario's upload function:
// true with the datasets filled and the run's code in `code`.
bool RunMatchUpload(const simkit::Scenario& sc, int funcno, const std::map<int, Row>& putRows, Sets& sets,
                    std::string& message, int& code);

}  // namespace hgsim
