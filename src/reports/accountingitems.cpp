/*
 * Rewrites BM_PARAMS, the column order of the accounting items, in one of two ways: rebuilt from
 * bm_yyhsxm when the check returns 0, or filled from a list of codes. Both empty the table and
 * fill it again inside one short transaction that first takes a common lock, so other sessions see
 * the old order or the new one and not the gap between.
 */
#include "reports/accountingitems.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"

QString AccountingItemPosition(int n) { return n <= 9 ? QStringLiteral("0") + QString::number(n) : QString::number(n); }

namespace {
// The lock belongs to the transaction, so commit or rollback frees it. It has to come before the
// check and the delete, or two sessions could start on the same table together.
void lockOrder(DbQuery& q) {
    q.SetSql(QString::fromLatin1(AccountingOrderLockSql));
    q.Open();
    q.Close();
}
}  // namespace

void RebuildAccountingItemOrder() {
    try {
        dm().RunShortTransaction([](DbQuery& q) {
            lockOrder(q);
            q.SetSql(QStringLiteral("select SF_SF_CHECKHSXM() as NUM from dual"));
            q.Open();
            const double stale = q.FieldByName(QStringLiteral("NUM")).AsFloat();
            q.Close();
            if (stale != 0) return;
            q.SetSql(QStringLiteral("delete from BM_PARAMS"));
            q.ExecSQL();
            q.SetSql(QStringLiteral(
                "insert into BM_PARAMS (ID0000, BH0000, XMMC00, XGBH00, XLH000)"
                " select HSXMID, BH0000, HSXMMC, substr(BH0000, 1, 2),"
                "        case when n <= 9 then '0' || n else n::text end"
                "   from (select HSXMID, BH0000, HSXMMC, row_number() over (order by XSXLH0 nulls last, BH0000) as n"
                "           from bm_yyhsxm) s"));
            q.ExecSQL();
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("门诊核算统计项目设置失败,请稍候再试！"),
                    QStringLiteral("执行添加表BM_PARAMS操作失败,") + e.message());
    }
}

void SaveAccountingItemOrder(const QStringList& codes) {
    dm().RunShortTransaction([&codes](DbQuery& q) {
        lockOrder(q);
        q.SetSql(QStringLiteral("delete from BM_PARAMS"));
        q.ExecSQL();
        // Three codes of which the second is gone give the positions 01 and 03.
        for (int i = 0; i < codes.size(); ++i) {
            q.SetSql(QStringLiteral("insert into BM_PARAMS (ID0000, BH0000, XMMC00, XGBH00, XLH000)"
                                    " select HSXMID, BH0000, HSXMMC, substr(BH0000, 1, 2), cast(:XLH000 as varchar)"
                                    "   from bm_yyhsxm where BH0000 = cast(:BH0000 as varchar)"));
            q.Bind(QStringLiteral("BH0000"), codes[i]);
            q.Bind(QStringLiteral("XLH000"), AccountingItemPosition(i + 1));
            q.ExecSQL();
        }
    });
}
