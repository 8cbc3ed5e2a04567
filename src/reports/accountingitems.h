#pragma once
// The accounting items in the order the statistics lay out their columns (BM_PARAMS), kept in
// step with the accounting-item dictionary.
#include <QString>
#include <QStringList>

// The position text of place n (from 1): "01" to "09", then "10", "11", ... "100".
QString AccountingItemPosition(int n);

// When SF_SF_CHECKHSXM says the order is out of step (0), BM_PARAMS is made anew from bm_yyhsxm
// ordered by XSXLH0, then BH0000. One unit of its own on the short connection under the order's
// lock: the caller's open work is left alone, and two desks never both rebuild. A failure is shown
// ("门诊核算统计项目设置失败,请稍候再试！") and changes nothing.
void RebuildAccountingItemOrder();

// Saves the order of the codes given: BM_PARAMS holds one row per code still in bm_yyhsxm, at its
// place in the list (a code no longer there leaves a gap). One unit under the same lock. Database
// errors propagate.
void SaveAccountingItemOrder(const QStringList& codes);

// The lock both take (pg_advisory_xact_lock's key).
inline const char* const AccountingOrderLockSql = "select pg_advisory_xact_lock(hashtext('BM_PARAMS'))";
