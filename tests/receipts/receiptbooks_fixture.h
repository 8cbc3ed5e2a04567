#pragma once
// The demo cashier's books of types 5 and 9 as the demo leaves them, with no papers, no voids and
// no requisitions but the demo's (its voids are those of books 31, 101 and 506), for the receipt
// tests to start from.
#include "testdb.h"

namespace receiptfixture {
inline void ResetBooks() {
    testdb::exec(
        "delete from SF_ZFFPXH where PJSYR0 in (1, 211, 212) and coalesce(PJLYID, 0) not in (31, 101, 506);"
        "delete from SF_PJSYQK where PJLYID in (select PJLYID from BM_PJLYQK where PJLXBM in (5, 9));"
        "delete from BM_PJLYQK where PJLYID >= 100001 or PJLYID in (501, 901, 902);"
        "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, YYID00) values "
        "(501, 5, 1, 'Y', ' ', '5000001', '5000100', '5000001', '20261201', 1),"
        "(901, 9, 1, 'Y', ' ', '9000001', '9000500', '9000001', '20261201', 1);"
        "delete from PJ_SLB000 where SLPJID > 3");
}
}  // namespace receiptfixture
