// The prepayment window's pending charges take an order's self-paid items by the order's own
// state: an order voided, charged or reversed in its header counts no more.
#include "testdb.h"

#include "accounts/prepaywindow.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

namespace test_prepayorders {

class PrepayOrders : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession = LoginSession;
        cache.append({QStringLiteral("SF_YJJCLCESFAZFJS"), QStringLiteral("Y")});  // the due amount by self-paid parts
        LoginSession.ParamCache = &cache;
        LoginSession.OperatorId = 1;
    }
    void TearDown() override {
        testdb::exec("update YJ_YW0000 set XMZT00 = '1', SFDJH0 = 0 where BRID00 = 83001 and ZLXMID in (83101, 83102)");
        LoginSession = savedSession;
        DialogHook::clear();
        DbTest::TearDown();
    }
    Tparameter cache;
    TLoginSession savedSession;
};

TEST_F(PrepayOrders, SelfPaidItemsFollowTheOrdersHeader) {
    // 周医技 (83001): today's chest film (45.00) and blood count (15.00 + 0.80), both self-paid
    const auto due = [] {
        TfrmMZSF_MZYJJ0_Reg000 w;
        w.SetMode(QStringLiteral("收预交金"));
        w.show();
        QCoreApplication::processEvents();
        w.LoadPatient(83001);
        w.ckWJZ->setChecked(true);
        w.ckWJZClick();
        return w.edYJDJE0->text() + u'|' + w.E_CY->text();
    };
    EXPECT_EQ(due(), "60.80|60.80");
    testdb::exec("update YJ_YW0000 set XMZT00 = '6' where BRID00 = 83001 and ZLXMID = 83101");  // voided
    EXPECT_EQ(due(), "15.80|15.80");
    testdb::exec("update YJ_YW0000 set XMZT00 = '1', SFDJH0 = 1 where BRID00 = 83001 and ZLXMID = 83102");  // charged
    EXPECT_EQ(due(), "0.00|0.00");
    RollBackQuietly();
}

}  // namespace test_prepayorders
