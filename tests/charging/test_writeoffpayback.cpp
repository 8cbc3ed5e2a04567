// What a write-off or a refund request leaves is paid back by the refund window: the demo's 钱冲销
// (cash), 卡冲销 (bank card) and 预冲销 (prepayment) each had one prescription of 25.00 settled;
// the reversal SP_YS_CFTY writes is approved and refunded whole, to the method it came from, never
// more, and the money invariants hold.
#include "charging/approvalprompt.h"
#include "charging/cashzf.h"
#include "charging/refundsettle.h"
#include "charging/refundwindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "orders/writeoff.h"
#include "testdb.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_writeoffpayback {
namespace {

QString wpb(const QString& sql) { return testdb::scalar(sql); }

// Puts the demo's three settlements back as they were loaded.
void wpbReset() {
    testdb::exec(
        "delete from SF_FYGZJL where BRID00 between 9381 and 9383;"
        "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 between 9381 and 9383 and PJH000 not between 938201 and 938203);"
        "delete from SF_PJSYQK where BRID00 between 9381 and 9383 and PJH000 not between 938201 and 938203;"
        "update SF_PJSYQK set PJZT00 = '0' where PJH000 between 938201 and 938203;"
        "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH between 938201 and 938203);"
        "delete from SF_BRJFB0 where BRID00 between 9381 and 9383 and DJH000 not between 938201 and 938205;"
        "delete from SF_JZB000 where CXJZDH between 938201 and 938203;"
        "update SF_JZB000 set CXJZDH = 0 where JZDH00 between 938201 and 938203;"
        "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 9381 and 9383 and DJH000 not between 938101 and 938103);"
        "delete from SF_BRFY00 where BRID00 between 9381 and 9383 and DJH000 not between 938101 and 938103;"
        "update SF_FYMX00 set CXBZ00 = 'Z' where DJH000 between 938101 and 938103;"
        // a refund moves the charge onto the new settlement and sets its total to what stays
        "update SF_BRFY00 set JZDH00 = DJH000 + 100, HJJE00 = 25.00 where DJH000 between 938101 and 938103;"
        "delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where BCCFH0 between 938401 and 938403);"
        "delete from YF_MZCF00 where BCCFH0 between 938401 and 938403;"
        "update YF_MZCFMX set CXBZ00 = 'Z' where CFLSH0 between 938401 and 938403;"
        "update SF_BRZHXX set ZYE000 = 75.00, XJYE00 = 75.00 where BRID00 = 9383 and JFLBID = 1;"
        "update SF_BRJFB0 set ZFFS00 = 1, ZFFSMC = '现金' where DJH000 = 938201;"
        "delete from SF_DZQBTK where BRID00 = 9381;"
        // 医冲销's order 938701 (settlement 938204)
        "delete from SF_FYGZJL where BRID00 = 9384;"
        "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 = 9384 and PJH000 <> 938204);"
        "delete from SF_PJSYQK where BRID00 = 9384 and PJH000 <> 938204;"
        "update SF_PJSYQK set PJZT00 = '0' where PJH000 = 938204;"
        "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = 938204);"
        "delete from SF_BRJFB0 where BRID00 = 9384 and DJH000 <> 938206;"
        "delete from SF_JZB000 where CXJZDH = 938204;"
        "update SF_JZB000 set CXJZDH = 0 where JZDH00 = 938204;"
        "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9384 and DJH000 <> 938104);"
        "delete from SF_BRFY00 where BRID00 = 9384 and DJH000 <> 938104;"
        "update SF_FYMX00 set CXBZ00 = 'Z' where DJH000 = 938104;"
        "update SF_BRFY00 set JZDH00 = 938204, HJJE00 = (select sum(HJJE00) from SF_FYMX00 where DJH000 = 938104)"
        "  where DJH000 = 938104;"
        "delete from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where CXDJH0 = 938701);"
        "delete from YJ_YW0000 where CXDJH0 = 938701;"
        "update YJ_YWJJ00 set CXSL00 = 0 where YJDJH0 = 938701;");
}

// The refund desk of one demo visit, loaded.
void wpbLoad(TRefundDesk& desk, qint64 patient, const QString& visit) {
    desk.P = LoadRefundParameters();
    desk.VisitNo = visit;
    desk.InsuranceRegNo = QStringLiteral("0");
    TRefundMessage m;
    desk.LoadPatient(patient, m);
}

// The approval prompt of the refund, confirmed as it stands.
void wpbConfirmPrompt() {
    DialogHook::pushDriver([](QWidget* d) {
        auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d);
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
    });
}

TRefundForm wpbForm(const QString& name, const QString& sex, const QString& visit) {
    TRefundForm f;
    f.Name = name;
    f.Sex = sex;
    f.FeeClass = QStringLiteral("1");
    f.FeeClassName = QStringLiteral("自费");
    f.VisitNo = visit;
    f.AccountCategory = QStringLiteral("0");
    return f;
}

}  // namespace

class WriteOffPayback : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoginSession;
        savedParameters_ = LoadedParameters;
        LoginSession.ParamCache = &cache_;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 2001;
        LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");
        DialogHook::clear();
        wpbReset();
    }
    void TearDown() override {
        wpbReset();
        DialogHook::clear();
        LoadedParameters = savedParameters_;
        LoginSession = saved_;
        DbTest::TearDown();
    }
    Tparameter cache_;
    TLoginSession saved_;
    TLoadedParameters savedParameters_;
};

TEST_F(WriteOffPayback, EachReversalGoesBackToItsMethodOnce) {
    struct Case {
        const char* name;
        qint64 patient;
        const char* prescription;
        bool dialog, prepayment, wallet;
        const char* written;  // the reversing and the new (empty) settlement; the refund's payment lines
    };
    const Case cases[] = {
        {"钱冲销", 9381, "938401", false, false, false, "0:-25.00,2:0.00;1:-25.00:"},
        {"卡冲销", 9382, "938402", true, false, false, "0:-25.00,2:0.00;8:-25.00:6222020000009382"},
        {"预冲销", 9383, "938403", true, true, false, "0:-25.00,2:0.00;19:-25.00:"},
        // 钱冲销's settlement paid from the e-wallet instead, at a site that refunds to it
        {"钱冲销", 9381, "938401", false, false, true, "0:-25.00,2:0.00;18:-25.00:,1:0.00:"},
    };
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYDZQB")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wallet ? "电子钱包" : c.name);
        wpbReset();
        if (c.wallet) {
            testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_SFQYDZQB';"
                         "update SF_BRJFB0 set ZFFS00 = 18, ZFFSMC = '电子钱包' where DJH000 = 938201");
            LoadedParameters.SF_SFQYDZQB = QStringLiteral("1");
        }
        const qint64 settlement = 938200 + c.patient - 9380;
        const QString visit = QStringLiteral("00000000%1").arg(c.patient);
        TWriteOffDesk::ReversePrescription(TWriteOffDesk::PaddedNo(c.prescription), QStringLiteral("%1*").arg(938500 + c.patient - 9380));
        LoadedParameters.SF_TKAZFFS = c.dialog ? QStringLiteral("Y") : QString();
        cache_ = Tparameter();
        cache_.append({QStringLiteral("SF_XJJZSFSYYJJ"), c.prepayment ? QStringLiteral("Y") : QStringLiteral("N")});

        TRefundDesk desk;
        wpbLoad(desk, c.patient, visit);
        ASSERT_EQ(desk.Prescriptions.Rows.size(), 1) << "the reversal waits for the refund";
        desk.Prescriptions.Current = 0;
        const TRefundMessage approved = desk.ApproveSelected(0);
        ASSERT_TRUE(approved.IsEmpty()) << approved.Text.toStdString();
        dm().DBHis.commit();

        DialogHook::clear();
        wpbConfirmPrompt();
        if (c.dialog)
            DialogHook::pushDriver([](QWidget* d) {
                auto* dlg = qobject_cast<TfrmMZSF_CASHZF*>(d);
                ASSERT_NE(dlg, nullptr);
                DialogHook::pushAnswer(true);
                QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
                if (dlg->isVisible()) {
                    ADD_FAILURE() << "the payment was refused";
                    dlg->CanCloseFlag = true;
                    dlg->done(QDialog::Rejected);
                }
            });
        const TRefundForm f = wpbForm(QString::fromUtf8(c.name), QStringLiteral("女"), visit);
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded);
        EXPECT_EQ(wpb(QStringLiteral(
                      "select concat_ws(';',"
                      " (select string_agg(concat(JZLX00, ':', HJJE00), ',' order by JZDH00) from SF_JZB000 where CXJZDH = %1),"
                      " (select string_agg(concat(ZFFS00, ':', JFJE00, ':', coalesce(ZPZH00, '')), ',' order by XH0000)"
                      "    from SF_BRJFB0 where JFLBID = 0 and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = %1)))")
                      .arg(settlement)),
                  QString::fromUtf8(c.written));
        // never more than was paid: per method the chain's lines sum to zero or above
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from (select ZFFS00 from SF_BRJFB0 where JFLBID = 0 and"
                                     " JZDH00 in (select JZDH00 from SF_JZB000 where JZDH00 = %1 or CXJZDH = %1)"
                                     " group by ZFFS00 having sum(JFJE00) < 0) x")
                          .arg(settlement)),
                  "0");
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from SF_JZB000 j where BRID00 = %1 and HJJE00 <>"
                                     " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)")
                          .arg(c.patient)),
                  "0");
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from SF_BRZHXX a where BRID00 = %1 and ZYE000 <>"
                                     " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = 1)")
                          .arg(c.patient)),
                  "0");
        // paid back: the reversal is on the refund's document, which no second refund takes
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from YF_MZCF00 where BCCFH0 = %1 and DJH000 <> 0").arg(c.prescription)), "1");
        // and the refund window no longer offers it
        TRefundDesk again;
        wpbLoad(again, c.patient, visit);
        EXPECT_TRUE(again.Prescriptions.Rows.isEmpty()) << "a reversal paid back is listed again";
        if (c.wallet) {
            // journalled for the wallet, or kept open until it is
            EXPECT_EQ(wpb(QStringLiteral("select count(*) || ':' || coalesce(sum(JFJE00), 0) from SF_DZQBTK where BRID00 = 9381"
                                         " and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = %1)")
                              .arg(settlement)),
                      "1:-25.00");
        }
    }
}

// 医冲销's order 938701 (血常规 x3, 47.40 settled in cash): two written off, paid back in cash for
// the reversal's own lines, once; the order's settlement and the money invariants hold.
TEST_F(WriteOffPayback, AnOrderWriteOffIsPaidBackOnce) {
    ASSERT_EQ(wpb("select concat(count(*), ':', (select string_agg(CXSL00::text, ',') from YJ_YWJJ00 where YJDJH0 = 938701),"
                  " ':', (select SFDJH0 from YJ_YW0000 where YJDJH0 = 938701)) from YJ_YW0000 where CXDJH0 = 938701"),
              "0:0.0000,0.0000:938104")
        << "the demo order as loaded";
    TWriteOffDesk::WriteOffOrder(938701, Quantity::of(2), false);
    const QString reversal = wpb("select string_agg(YJDJH0::text, ',') from YJ_YW0000 where CXDJH0 = 938701");
    const QString owed = wpb(QStringLiteral("select (-sum(round(XMDJ00 * XMSL00, 2)))::numeric(14, 2)::text from YJ_YWMX00 where YJDJH0 = %1").arg(reversal));
    ASSERT_EQ(owed, "31.60") << "two of three of 47.40";
    LoadedParameters.SF_TKAZFFS = QString();
    cache_.append({QStringLiteral("SF_XJJZSFSYYJJ"), QStringLiteral("N")});
    const QString visit = QStringLiteral("000000009384");
    TRefundDesk desk;
    wpbLoad(desk, 9384, visit);
    ASSERT_EQ(desk.Orders.Rows.size(), 1) << "the reversal waits for the refund";
    EXPECT_EQ(desk.Orders.Rows[0].value("YJDJH0").toString(), reversal);
    desk.Orders.Current = 0;
    const TRefundMessage approved = desk.ApproveSelected(1);
    ASSERT_TRUE(approved.IsEmpty()) << approved.Text.toStdString();
    dm().DBHis.commit();
    DialogHook::clear();
    wpbConfirmPrompt();
    TRefundTransaction refund(desk, wpbForm(QStringLiteral("医冲销"), QStringLiteral("男"), visit), LoadRefundSettleParameters());
    EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded);
    EXPECT_EQ(wpb("select concat_ws(';',"
                  " (select string_agg(concat(JZLX00, ':', HJJE00), ',' order by JZDH00) from SF_JZB000 where CXJZDH = 938204),"
                  " (select string_agg(concat(ZFFS00, ':', JFJE00), ',' order by XH0000) from SF_BRJFB0"
                  "    where JFLBID = 0 and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = 938204)))"),
              "0:-47.40,2:15.80;1:-31.60");
    EXPECT_EQ(wpb("select count(*) from (select ZFFS00 from SF_BRJFB0 where JFLBID = 0 and JZDH00 in"
                  " (select JZDH00 from SF_JZB000 where JZDH00 = 938204 or CXJZDH = 938204) group by ZFFS00 having sum(JFJE00) < 0) x"),
              "0");
    EXPECT_EQ(wpb("select count(*) from SF_JZB000 j where BRID00 = 9384 and HJJE00 <>"
                  " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)"),
              "0");
    EXPECT_NE(wpb(QStringLiteral("select SFDJH0 from YJ_YW0000 where YJDJH0 = %1").arg(reversal)), "0") << "on the refund's document";
    // no second payback, and the paid-back write-off is no longer undone
    TRefundDesk again;
    wpbLoad(again, 9384, visit);
    EXPECT_TRUE(again.Orders.Rows.isEmpty());
    EXPECT_THROW(TWriteOffDesk::UndoOrderWriteOff(reversal.toLongLong()), EDatabaseError);
}

}  // namespace test_writeoffpayback
