// The cashiers' hand-in: the sheet to the cent per method with its advance, exactly once, its
// serial, the end-time and cashier refusals, the period, confirmation, re-issue and the checks again;
// the windows as cashier and supervisor use them, from the menu to the sheet report's page.
#include "accounts/prepayrules.h"
#include "charging/approvalprompt.h"
#include "charging/refundrules.h"
#include "charging/refundsettle.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "../charging/deskcalls.h"
#include "menuentries.h"
#include "menusession.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "printing/templatebands.h"
#include "receipts/handin.h"
#include "receipts/handinwindows.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_handin {

namespace {

QString q(const QString& sql) { return testdb::scalar(sql); }
// 张伟's day lies yesterday in the tests: its hand-in ends are past at any hour the tests run.
QString today() { return q("select to_char(sysdate() - interval '1 day', 'YYYYMMDD')"); }

// The sheets (of `which`, a condition on BM_JKB000 h) whose figures differ from the records they
// took in, method by method: cash, bank card, transfer, the account and e-wallet, and the total.
QString SheetsOffTheirRecords(const QString& which) {
    return q(QStringLiteral(
        "select count(*) from BM_JKB000 h where (%1) and ("
        " (select coalesce(sum(JKJE00), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00)"
        "   <> (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00 and a.ZFFS00 = 1 and a.JFBZ00 not in ('4', '5'))"
        " or (select coalesce(sum(YHKJE0 + HSYHK0), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00)"
        "   <> (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00 and a.ZFFS00 = 8 and a.JFBZ00 not in ('4', '5'))"
        " or (select coalesce(sum(ZZJE00), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00)"
        "   <> (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00 and a.ZFFS00 = 2 and a.JFBZ00 not in ('4', '5'))"
        " or (select coalesce(sum(JZJE00 + GFJE00), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00)"
        "   <> (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00 and a.ZFFS00 in (18, 19)"
        "       and a.JFBZ00 not in ('4', '5'))"
        " or (select coalesce(sum(PJHJJE), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00)"
        "   <> (select coalesce(sum(XJJE00 + ZZJE00 + YHKJE0 + JZJE00 + GFJE00), 0) from BM_JKBPJ0 k where k.JKDH00 = h.JKDH00))")
                 .arg(which));
}

// 张伟's demo day back as the demo left it, and no sheets but the demo's.
void ResetHandIns() {
    testdb::exec(
        "delete from BM_JKQRLS where JKDH00 < 9000000;"
        "delete from bm_jkqr00 where JKDH00 < 9000000;"
        "delete from BM_JKBPJ0 where JKDH00 < 9000000;"
        "delete from BM_JKKJMX where JKDH00 < 9000000;"
        "delete from BM_JKMXB0 where JKDH00 < 9000000;"
        "delete from SF_ZFFPXH where PLBH00 = 5;"
        "delete from SF_PJSYQK where PLBH00 = 5;"
        "update SF_BRJFB0 set JKBID0 = 0 where JKBID0 between 1 and 8999999;"
        "update SF_PJSYQK set JKDID0 = 0 where JKDID0 between 1 and 8999999;"
        "update SF_GYBB00 set JKDH00 = 0 where JKDH00 between 1 and 8999999;"
        "delete from BM_JKB000 where JKDH00 < 9000000;"
        "delete from SF_BRJFB0 where JFLBID = 5 and DJH000 <> 8201000011;"
        "delete from SF_BRJFB0 where DJH000 between 8201000100 and 8201000199;"
        "delete from BM_YGBM00 where YGBH00 in (8801, 8802);"
        "update BM_YGBM00 set YGXZ00 = '5' where YGBH00 = 5;"
        "update BM_PJLYQK set PJDQH0 = '5000001' where PJLYID = 501;"
        "update BM_PJLYQK set PJDQH0 = '5201001' where PJLYID = 507;"
        "update BM_PJLYQK set PJDQH0 = '5005001' where PJLYID = 508;"
        "update XT_XTCS00 set VALUE0 = '5' where NAME00 = 'XT_JKTQSJ';"
        "update SF_BRJFB0 set JFRQ00 = to_char(sysdate() - interval '1 day', 'YYYYMMDD')"
        " where DJH000 between 8201000001 and 8201000012;");
}

}  // namespace

class HandInTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ResetHandIns();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.SystemCode = QStringLiteral("4");
        LoginSession.DeptHospitalId = QStringLiteral("001");
        LoginSession.HospitalShortName = QStringLiteral("示范一院");
        LoadedParameters.SF_PJHSC0 = QStringLiteral("1");
        LoadedParameters.SF_JKSFAJJBSJ = QStringLiteral("N");
        LoadedParameters.SF_JKDJSFZDJS = QStringLiteral("N");
        LoadedParameters.SF_SFYJS0_BZ0000 = QStringLiteral("0");
    }
    void TearDown() override {
        RollBackQuietly();
        SetHandInPrinters({});
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DialogHook::clear();
        DbTest::TearDown();
        ResetHandIns();
    }
    // The registration as the window calls it, committed when it succeeds.
    static HandIn::TResult handIn(const QString& key, const QString& time = QStringLiteral("11:30:00"),
                                  const QString& serial = QStringLiteral("0"), const QString& date = QString()) {
        const QDate d = QDate::fromString(date.isEmpty() ? today() : date, QStringLiteral("yyyyMMdd"));
        const HandIn::TResult r = HandIn::Register(d, QTime::fromString(time, QStringLiteral("HH:mm:ss")), key, serial);
        ExecSql(r.ok() ? QStringLiteral("Commit") : QStringLiteral("RollBack"));
        return r;
    }
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
};

// Per method the sheet equals its records to the cent; the accounts' movements are taken in but
// bring no desk money; the advance is taken off the cash due; the sheet's serial comes from the
// registering operator's type-5 book and the checker finds every serial accounted for.
TEST_F(HandInTest, TheSheetEqualsItsRecordsPerMethodToTheCent) {
    const HandIn::TResult r = handIn(QStringLiteral("张伟_0201"), QStringLiteral("11:10:00"));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    const QString s = r.sheet;
    // every record of 张伟 stamped up to the end, and nothing later
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where JFCZY0 = 201 and JKBID0 = " + s), "11");
    EXPECT_EQ(q("select string_agg(DJH000::text, ',') from SF_BRJFB0 where JFCZY0 = 201 and JKBID0 = 0"), "8201000012");
    // the figures as the view gives them: (1)=(2)+…+(6), (9)=(2)+(7), (10)=(4)+(8)
    EXPECT_EQ(q("select concat_ws('|', PJHJJE, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00, DZQBJE, HSZFH0, HSZFJE, hsyhk0, JKJE00,"
                " YHKJK0) from VW_SF_JKB000 where JKDH00 = " + s + " and PJBH00 = 1"),
              "347.80|58.50|120.00|86.30|50.00|33.00|33.00|1|-12.50|0.00|46.00|86.30");
    EXPECT_EQ(q("select concat_ws('|', PJMC00, JKJE00) from VW_SF_JKB000 where JKDH00 = " + s + " and PJBH00 = -1"), "现金预交|-100.00");
    // per method, against the records themselves
    for (const auto& [method, column] : {std::pair{1, "JKJE00"}, std::pair{8, "YHKJE0 + HSYHK0"}, std::pair{2, "ZZJE00"},
                                         std::pair{19, "JZJE00"}}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(q(QStringLiteral("select sum(%1) from BM_JKBPJ0 where JKDH00 = %2").arg(QString::fromLatin1(column), s)),
                  q(QStringLiteral("select sum(JFJE00) from SF_BRJFB0 where JKBID0 = %1 and ZFFS00 = %2 and JFBZ00 not in ('4', '5')")
                        .arg(s).arg(method)));
    }
    // the cash due after the advance, kept as the last hand-in
    EXPECT_EQ(q("select XMJE00::text from BM_JKKJMX where XMBH00 = '07' and JKDH00 = " + s), "-54.00");
    EXPECT_EQ(HandIn::LastHandInText(201), "上次缴款金额:-54.00元");
    EXPECT_EQ(q("select concat(PJXH00, '/', (select PJXH00 from SF_PJSYQK p where p.PJH000 = h.PJH000 and p.PLBH00 = 5"
                " and p.JKDID0 = h.JKDH00)) from BM_JKB000 h where JKDH00 = " + s), "5000001/5000001");
    EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
    EXPECT_EQ(HandIn::CurrentSheetSerial(), "5000002");
    // checked again, the same figures
    EXPECT_EQ(q("select sum(JKJE00)::text from BM_JKBPJ0 where JKDH00 = " + s), "-54.00");
    StoredProc check(QStringLiteral("SP_SF_JKMXB0_UPDATE_ADD"));
    check.In(QStringLiteral("AS_JKDH00"), s).Messages();
    dm().ExecProc(check);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(check.YHMSG0(), "");
    EXPECT_EQ(q("select concat(sum(JKJE00), '/', count(*)) from BM_JKBPJ0 where JKDH00 = " + s), "-54.00/2");
    // the next sheet takes the one record left and starts where this one ended
    const HandIn::TResult next = handIn(QStringLiteral("张伟_0201"), QStringLiteral("11:59:59"));
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(GetHandInPeriod(next.sheet), today() + " 11:10:00至" + today() + " 11:59:59");
    EXPECT_EQ(GetHandInPeriod(s), today() + " 08:05:00至" + today() + " 11:10:00");
}

// What the registration refuses, with nothing written: the end after the lead-adjusted server
// time (equal is taken), a bad date or time, a cashier key that is blank, unknown or names two
// operators, a cashier with nothing to hand in, a typed serial already used or outside the book.
TEST_F(HandInTest, TheRegistrationRefusesWhatNoDeskCanMean) {
    // a name that holds "_" itself: the key is compared whole
    testdb::exec("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00) values (8801, '王_小', 'X1', 1001, '0')");
    const struct {
        const char *key, *date, *time, *serial, *message;
    } cases[] = {
        {"张伟_0201", "29991231", "23:59:59", "0", "操作无效,缴款的截至时间必须比服务器时间早5分钟"},
        {"张伟_0201", "20261301", "10:00:00", "0", "缴款截至时间[20261301 10:00:00]不正确"},
        {"", "", "10:00:00", "0", "请选择要缴款的收费员"},
        {"张伟_201", "", "10:00:00", "0", "收费员[张伟_201]不存在"},
        {"王_小_X1", "", "10:00:00", "0", "系统查找不到收费员未缴款的记录！"},
        {"王_小", "", "10:00:00", "0", "收费员[王_小]不存在"},
        {"周敏_0211", "", "10:00:00", "0", "系统查找不到收费员未缴款的记录！"},
        {"张伟_0201", "", "10:00:00", "", "请先输入缴款单序号！"},
    };
    LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        StoredProc p(QStringLiteral("SP_SF_JKB000_REG000_YJ"));
        p.In(QStringLiteral("AS_JSRQ00"), *c.date ? QString::fromLatin1(c.date) : today())
            .In(QStringLiteral("AS_JSSJ00"), QString::fromLatin1(c.time))
            .In(QStringLiteral("AD_CZY000"), 1)
            .In(QStringLiteral("AS_CZYXM0"), QStringLiteral("演示收费员"))
            .In(QStringLiteral("AS_SFY000"), QString::fromUtf8(c.key))
            .In(QStringLiteral("AS_YJJXH0"), QString::fromLatin1(c.serial))
            .Messages()
            .Out(QStringLiteral("AS_JKDH00"));
        dm().ExecProc(p);
        ExecSql(QStringLiteral("RollBack"));
        EXPECT_EQ(p.YHMSG0(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(q("select count(*) from BM_JKB000 where JKDH00 < 9000000"), "0");
    // the lead-adjusted time itself is taken, a second later is not (the window's check)
    const HandIn::TServerTimes now = HandIn::ReadServerTimes();
    EXPECT_EQ(HandIn::CheckEnd(now.leadDate, now.leadTime, QString(), true), "");
    EXPECT_EQ(HandIn::CheckEnd(now.leadDate, now.leadTime.addSecs(1), QString(), true),
              now.leadTime.addSecs(1) < now.leadTime ? "" : "操作无效,缴款的截至时间必须比服务器时间早5分钟");
    // XT_JKTQSJ that is no whole number of minutes counts as 5
    for (const char* bad : {"abc", "-5"}) {
        testdb::exec(QStringLiteral("update XT_XTCS00 set VALUE0 = '%1' where NAME00 = 'XT_JKTQSJ'").arg(QString::fromLatin1(bad)));
        EXPECT_EQ(q("select kv_sf_jk_lead_minutes()"), "5") << bad;
    }
    // a typed serial: outside the book, then used
    const HandIn::TResult foreign = handIn(QStringLiteral("张伟_0201"), QStringLiteral("10:00:00"), QStringLiteral("7000001"));
    EXPECT_EQ(foreign.message, "票据号7000001不在您正在使用的票据(5000001-5000100)内");
    const HandIn::TResult typed = handIn(QStringLiteral("张伟_0201"), QStringLiteral("09:00:00"), QStringLiteral("5000003"));
    ASSERT_TRUE(typed.ok()) << typed.message.toStdString();
    const HandIn::TResult used = handIn(QStringLiteral("张伟_0201"), QStringLiteral("10:00:00"), QStringLiteral("5000003"));
    EXPECT_TRUE(used.message.contains(QStringLiteral("5000003"))) << used.message.toStdString();
    // the serials skipped by typing are kept as void: the book stays accounted for
    EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");
}

// The sheet's paper is the use row the allocation writes, from the book or typed, with what every
// paper carries (a valid paper of its type, printed now, its own group), named for the sheet and
// its cashier; the book stays accounted for.
TEST_F(HandInTest, TheSheetsPaperIsTheAllocationsUseRow) {
    const HandIn::TResult fromBook = handIn(QStringLiteral("张伟_0201"), QStringLiteral("09:00:00"));
    ASSERT_TRUE(fromBook.ok()) << fromBook.message.toStdString();
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    const auto back = qScopeGuard([] { testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"); });
    const HandIn::TResult typed = handIn(QStringLiteral("张伟_0201"), QStringLiteral("11:30:00"), QStringLiteral("5000004"));
    ASSERT_TRUE(typed.ok()) << typed.message.toStdString();
    for (const auto& [sheet, serial] : {std::pair{fromBook.sheet, "5000001"}, std::pair{typed.sheet, "5000004"}}) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(q("select concat_ws('|', p.PJXH00, p.PLMC00 = t.PLMC00, p.PJZT00, p.SFDY00, p.FZPJH0 = p.PJH000,"
                    " p.DYRQ00 = to_char(sysdate(), 'YYYYMMDD'), p.FPDYRQ = p.DYRQ00, p.CZY000, p.CZYXM0, p.XM0000, p.JKDID0 = h.JKDH00)"
                    " from BM_JKB000 h join SF_PJSYQK p on p.PJH000 = h.PJH000 join BM_PJLXB0 t on t.PLBH00 = p.PLBH00"
                    " where p.PLBH00 = 5 and h.JKDH00 = " + sheet),
                  QString::fromLatin1(serial) + "|t|0|Y|t|t|t|1|演示收费员|张伟|t");
    }
    // one use row a serial; the two skipped by typing kept void
    EXPECT_EQ(q("select count(*) from SF_PJSYQK where PLBH00 = 5"), "4");
    EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
}

// A confirmation is given once and withdrawn once, each kept in the log; the view then says
// "已取消". A cashier without the confirmer's right who hands in himself may do neither.
TEST_F(HandInTest, ConfirmationIsGivenOnceAndWithdrawnOnce) {
    const HandIn::TResult r = handIn(QStringLiteral("张伟_0201"));
    ASSERT_TRUE(r.ok());
    const qint64 sheet = r.sheet.toLongLong();
    testdb::exec("update BM_YGBM00 set YGXZ00 = null where YGBH00 = 5");  // a confirmer who is no cashier
    connectAs(5);
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    const auto confirm = [&](const char* kind) {
        const HandIn::TResult c = HandIn::Confirm(sheet, QString::fromLatin1(kind));
        ExecSql(c.ok() ? QStringLiteral("Commit") : QStringLiteral("RollBack"));
        return c.message;
    };
    EXPECT_TRUE(HandIn::IsConfirmer());
    EXPECT_EQ(confirm("1"), "");
    EXPECT_EQ(confirm("1"), QStringLiteral("缴款单[%1]已经确认,不能重复确认").arg(sheet));
    EXPECT_EQ(q("select concat(qrzt00, QRRYXM) from vw_sf_jkbqr0 where PJBH00 = 1 and JKDH00 = " + r.sheet), "已确认演示出纳");
    EXPECT_EQ(confirm("2"), "");
    EXPECT_EQ(confirm("2"), QStringLiteral("缴款单[%1]尚未确认,不能取消确认").arg(sheet));
    EXPECT_EQ(q("select qrzt00 from vw_sf_jkbqr0 where PJBH00 = 1 and JKDH00 = " + r.sheet), "已取消");
    EXPECT_EQ(q("select string_agg(CZBZ00, '' order by XH0000) from BM_JKQRLS where JKDH00 = " + r.sheet), "12");
    EXPECT_EQ(confirm("0"), "不能识别的确认类型[0]");
    // the demo cashier holds the hand-in window's right but not the confirmer's, and has a sheet
    connectAs(1);
    testdb::exec("insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000) values (88001, '20261201', '10:00:00', 1, 1)");
    EXPECT_EQ(confirm("1"), "本操作员不能确认");
    testdb::exec("delete from BM_JKB000 where JKDH00 = 88001");
}

// The re-issue voids the sheet's paper as replaced and gives it a new serial of the operator's
// book, committed before anything prints; a sheet without a paper has nothing to re-issue.
TEST_F(HandInTest, TheReissueReplacesTheSheetsPaper) {
    const HandIn::TResult r = handIn(QStringLiteral("张伟_0201"));
    ASSERT_TRUE(r.ok());
    const QString paper = q("select PJH000 from BM_JKB000 where JKDH00 = " + r.sheet);
    QString printed;
    THandInPrinters p;
    p.handInReport = [&](const QString& sheet, const QString& serial) -> THandInShow {
        // what the printer reads is committed already
        printed = sheet + u'/' + serial + u'/' + q("select PJXH00 from BM_JKB000 where JKDH00 = " + sheet);
        return {};
    };
    SetHandInPrinters(p);
    auto* w = new TfrmZYSF_SFY000_Cir000;
    w->show();
    w->edSFY000->setText(QStringLiteral("张伟"));
    w->edFromDate->setDate(QDate::fromString(today(), QStringLiteral("yyyyMMdd")));
    w->edFromTime->setTime(QTime(0, 0, 0));
    w->edToTime->setTime(QTime(23, 59, 59));
    w->Query();
    ASSERT_EQ(w->qrySheets->RecordCount(), 2);  // the sheet's two kinds: invoices and the advance
    EXPECT_TRUE(w->BtnPrint->isEnabled());
    EXPECT_EQ(w->edYJJXH0->text(), "5000002");
    DialogHook::pushAnswer(false);  // 是否要打印作废发票清单吗?
    w->BtnPrintClick();
    EXPECT_EQ(printed, r.sheet + "/5000002/5000002");
    EXPECT_EQ(q("select concat(PJZT00, NEWPJH = (select PJH000 from BM_JKB000 where JKDH00 = " + r.sheet +
                "), ZFYY00) from SF_PJSYQK where PJH000 = " + paper),
              "1t补打缴款单5000002");
    EXPECT_EQ(w->edYJJXH0->text(), "5000003");
    EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
    // the payments of the current row, its kind only
    w->DBGrid1->SetCurrentCell(0, 0);
    EXPECT_GT(w->qryPayments->RecordCount(), 0);
    w->close();
    // a sheet registered without a paper
    const HandIn::TResult none = HandIn::Reissue(0, QStringLiteral("5000009"));
    RollBackQuietly();
    EXPECT_EQ(none.message, "系统未查找到该缴款单对应的票据信息,不能补打");
}

// The hand-in window as the cashier meets it: opened from its menu entry, the list of unhanded
// records with the totals line, the preview that leaves no sheet behind, the hand-in that commits
// one sheet and closes, and a second hand-in of nothing left refused.
TEST_F(HandInTest, TheHandInWindowListsPreviewsAndHandsIn) {
    {
        MenuTestSession session;
        auto main = std::make_unique<TfrmMain>();
        main->show();
        for (const auto& [action, cls] : {std::pair{"Action_FY_JK", "TfrmMZSF_SFY000_Settle"}, std::pair{"Action_TJ_SFYJKCX", "TfrmZYSF_SFY000_Cir000"}}) {
            SCOPED_TRACE(action);
            const QList<QWidget*> opened = OpenFromMenu(*main, action, cls);
            ASSERT_EQ(opened.size(), 1);
            opened.first()->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int previews = 0;
    QString previewSerial;
    THandInPrinters p;
    p.handInReport = [&](const QString& sheet, const QString& serial) -> THandInShow {
        // the read step sees the sheet; the show step comes after the unit is over
        const QString seen = q("select count(*) from BM_JKB000 where JKDH00 = " + sheet);
        const QString inUnit = [&] {
            DbQuery in(&dm().DBHis);
            in.SetSql(QStringLiteral("select count(*) from BM_JKBPJ0 where JKDH00 = :s"));
            in.Bind(QStringLiteral("s"), sheet.toLongLong());
            in.Open();
            return in.Field(0).AsString();
        }();
        return [&previews, &previewSerial, serial, seen, inUnit] {
            ++previews;
            previewSerial = serial + u'/' + seen + u'/' + inUnit + u'/' + LoadedParameters.MZRQD0;
        };
    };
    SetHandInPrinters(p);
    LoadedParameters.MZRQD0 = QStringLiteral("Y");
    auto* w = new TfrmMZSF_SFY000_Settle;
    w->SetMode(QStringLiteral("登记"));
    w->show();
    EXPECT_EQ(w->windowTitle(), "门诊收费员缴款登记");
    EXPECT_EQ(w->edSFY000->currentText(), "演示收费员_DEMO");
    EXPECT_EQ(w->edYJJXH0->text(), "5000001");
    EXPECT_TRUE(w->edYJJXH0->isReadOnly());
    EXPECT_GE(w->edSFY000->findText(QStringLiteral("张伟_0201")), 0);
    EXPECT_EQ(w->edSFY000->itemData(w->edSFY000->findText(QStringLiteral("张伟_0201"))).toInt(), 201);
    w->edSFY000->setEditText(QStringLiteral("张伟_0201"));
    w->edToSFDate->setDate(QDate::fromString(today(), QStringLiteral("yyyyMMdd")));
    w->edToTime->setTime(QTime(11, 30, 0));
    EXPECT_FALSE(w->btnOK->isEnabled());
    w->RefreshUnhandedList();
    // the zero record is not listed; the refund is
    EXPECT_EQ(w->qryGetSFYJZ0->RecordCount(), 11);
    EXPECT_TRUE(w->btnOK->isEnabled());
    EXPECT_TRUE(w->BitBtn2->isEnabled());
    // the account's lines and movements cancel out: a sum of 0 is left out
    EXPECT_EQ(w->Label5->text(), "现金: 176.00元; 转账: 120.00元; 银行卡: 86.30元; 电子钱包: 33.00元; ");
    EXPECT_EQ(w->CashTotal.format(QStringLiteral("0.00")), "176.00");
    w->grab().save(QStringLiteral("/tmp/kvhandin-window.png"));
    // the preview: the printers read inside the savepoint, nothing stays
    DialogHook::pushAnswer(false);  // 是否要预览作废发票清单吗?
    w->BitBtn3Click();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewSerial, "预览打印,不做缴款报表用/0/2/N");
    EXPECT_EQ(LoadedParameters.MZRQD0, "Y");
    EXPECT_EQ(q("select count(*) from BM_JKB000 where JKDH00 < 9000000"), "0");
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where JFCZY0 = 201 and JKBID0 <> 0"), "0");
    EXPECT_EQ(q("select PJDQH0 from BM_PJLYQK where PJLYID = 501"), "5000001");
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    // an end one second past the lead-adjusted server time: refused with the minutes
    const HandIn::TServerTimes now = HandIn::ReadServerTimes();
    if (now.leadTime < QTime(23, 59, 59)) {
        w->edToSFDate->setDate(now.leadDate);
        w->edToTime->setTime(now.leadTime.addSecs(1));
        DialogHook::clear();
        w->btnOKClick();
        EXPECT_EQ(ShownBoxes(), "提示:操作无效,缴款的截至时间必须比服务器时间早5分钟");
        w->edToSFDate->setDate(QDate::fromString(today(), QStringLiteral("yyyyMMdd")));
        w->edToTime->setTime(QTime(11, 30, 0));
        w->RefreshUnhandedList();
    }
    // the hand-in
    QPointer<QWidget> alive(w);
    DialogHook::pushAnswer(true);   // 确定要对门诊收费员进行缴款登记吗?
    DialogHook::pushAnswer(false);  // 是否要打印作废发票清单吗?
    w->btnOKClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(q("select count(*) from BM_JKB000 where JKDH00 < 9000000 and SFY000 = 201"), "1");
    EXPECT_EQ(previewSerial, "5000001/1/2/Y");
    EXPECT_EQ(previews, 2);
    // 缴款结算 again from a new window: nothing left to hand in
    EXPECT_EQ(handIn(QStringLiteral("张伟_0201")).message, "系统查找不到收费员未缴款的记录！");
}

// The supervisor's windows open from their menu entries for the demo's finance supervisor.
TEST_F(HandInTest, TheSupervisorsWindowsOpenFromTheirMenuEntries) {
    connectAs(5);
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    for (const auto& [action, cls] : {std::pair{"Action_MZ_JKQR00", "TfrmMZSF_SFYJKQR"}, std::pair{"Action_CX_SFYJKQRCX", "TFrmMZSF_JKQRCX"},
                                      std::pair{"Action_XT_JKJZSJSZ", "TFormZYSF_JKJZSJSZ"}, std::pair{"Action_FY_JK", "TfrmMZSF_SFY000_Settle"}}) {
        SCOPED_TRACE(action);
        const QList<QWidget*> opened = OpenFromMenu(*main, action, cls);
        ASSERT_EQ(opened.size(), 1);
        opened.first()->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The cash advance: the boxes for what is no amount, zero taken, the server's day for
// "本日已预交", and the record the next sheet takes off the cash due.
TEST_F(HandInTest, TheCashAdvanceTakesPlainAmountsToTheCent) {
    const struct {
        const char *typed, *box;
    } cases[] = {{"abc", "提示:请输入正确的数值!"},  {"1e3", "提示:请输入正确的数值!"},
                 {"12.345", "提示:请输入正确的数值!"}, {"-5", "提示:现金预交金额应该不能是负值!"},
                 {"0", "确认:恭喜! 现金预交操作成功,是否要打印现金预交单收据吗?"},
                 {"50.05", "确认:恭喜! 现金预交操作成功,是否要打印现金预交单收据吗?"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* d = new TfrmZYSF_SFYYJ_REG000(Money::parse(QStringLiteral("176.00")));
        d->show();
        EXPECT_EQ(d->edYSXJZE->text(), "176.00");
        d->edYJJE00->setText(QString::fromLatin1(c.typed));
        DialogHook::clear();
        DialogHook::pushAnswer(false);
        d->BtnConfirmClick();
        EXPECT_EQ(ShownBoxes(), QString::fromUtf8(c.box));
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(q("select string_agg(JFJE00::text, ',' order by DJH000) from SF_BRJFB0 where JFLBID = 5 and JFCZY0 = 1"), "0.00,-50.05");
    EXPECT_EQ(HandIn::AdvancesToday().format(QStringLiteral("0.00")), "50.05");
    auto* d = new TfrmZYSF_SFYYJ_REG000(Money());
    d->show();
    EXPECT_EQ(d->edYJJJE0->text(), "50.05");
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // the server refuses the same: a negative amount, more than cents
    for (const char* amount : {"-1", "0.001"}) {
        StoredProc p(QStringLiteral("SP_SF_SFYXJ0_YJREG0"));
        p.In(QStringLiteral("AD_SFY000"), 1).In(QStringLiteral("AD_YJJE00"), QString::fromLatin1(amount)).In(QStringLiteral("AS_SFYXM0"), QString()).Messages();
        dm().ExecProc(p);
        RollBackQuietly();
        EXPECT_FALSE(p.YHMSG0().isEmpty()) << amount;
    }
    // the slip
    auto slip = MakeCashAdvanceSlip(QStringLiteral("演示收费员"), QStringLiteral("50.05 元!"));
    ReportDocument page = RenderReport(*slip);
    EXPECT_TRUE(page.textsNamed(0, QString()).size() > 0);
    QStringList texts;
    for (const ReportOp& op : page.textsNamed(0, QString())) texts << op.text;
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("兹收到门诊收费处收费员|演示收费员|现金|50.05 元!")));
}

// The cut-off times: each typed text as the database converts it, the Part's refusals before
// anything is written, row n always weekday n.
TEST_F(HandInTest, TheCutoffWindowKeepsSevenTimesOfTheDay) {
    testdb::exec("create table if not exists kv_t_mrjksj as select * from XT_MRJKSJ");
    const auto restore = qScopeGuard([] {
        testdb::exec("delete from XT_MRJKSJ; insert into XT_MRJKSJ select * from kv_t_mrjksj; drop table kv_t_mrjksj");
    });
    auto* w = new TFormZYSF_JKJZSJSZ;
    w->show();
    EXPECT_EQ(w->StringGrid1->item(1, 1)->text(), "星期一");
    EXPECT_EQ(w->StringGrid1->item(6, 2)->text(), "12:00:00");
    for (const char* bad : {"24:00:00", "17:60:00", ""}) {
        SCOPED_TRACE(bad);
        w->StringGrid1->item(3, 2)->setText(QString::fromLatin1(bad));
        DialogHook::clear();
        w->ConfirmClick();
        EXPECT_EQ(ShownBoxes(), "Kavrel:填写的时间不正确，格式如:'05:00:00'");
        EXPECT_EQ(w->StringGrid1->currentRow(), 3);
    }
    EXPECT_EQ(q("select MRJKSJ from XT_MRJKSJ where XQXH00 = 3 and MZZYBZ = '0'"), "17:00:00");
    w->StringGrid1->item(3, 2)->setText(QStringLiteral("5:0:0"));
    QPointer<QWidget> alive(w);
    w->ConfirmClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(q("select string_agg(MRJKSJ, ',' order by XQXH00) from XT_MRJKSJ where MZZYBZ = '0'"),
              "17:00:00,17:00:00,05:00:00,17:00:00,17:00:00,12:00:00,12:00:00");
    // fewer than seven rows: the empty row fails the check, nothing is written
    testdb::exec("delete from XT_MRJKSJ where XQXH00 = 7");
    auto* again = new TFormZYSF_JKJZSJSZ;
    again->show();
    DialogHook::clear();
    again->ConfirmClick();
    EXPECT_EQ(ShownBoxes(), "Kavrel:填写的时间不正确，格式如:'05:00:00'");
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The supervisor's confirmation window: his own name locked when he is no cashier, the
// unconfirmed list, a confirmation that moves the sheet to the confirmed list, its withdrawal;
// the confirmation query on the report connection with the state "已取消".
TEST_F(HandInTest, TheSupervisorConfirmsAndWithdrawsFromTheWindow) {
    ASSERT_TRUE(handIn(QStringLiteral("张伟_0201")).ok());
    connectAs(5);
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    // as the demo has him (staff kind "5"): no confirmer flag, a free cashier field
    auto* demo = new TfrmMZSF_SFYJKQR;
    demo->show();
    EXPECT_FALSE(demo->Confirmer);
    EXPECT_FALSE(demo->edSFY000->isReadOnly());
    EXPECT_EQ(demo->edSFY000->text(), "");
    demo->close();
    testdb::exec("update BM_YGBM00 set YGXZ00 = null where YGBH00 = 5");  // a confirmer who is no cashier
    auto* w = new TfrmMZSF_SFYJKQR;
    w->show();
    EXPECT_TRUE(w->Confirmer);
    EXPECT_EQ(w->edSFY000->text(), "演示出纳");
    EXPECT_TRUE(w->edSFY000->isReadOnly());
    // the list of any cashier: the field cleared for the test
    w->edSFY000->setReadOnly(false);
    w->edSFY000->setText(QStringLiteral("张伟"));
    w->edFromDate->setDate(QDate::fromString(today(), QStringLiteral("yyyyMMdd")));
    w->RadioButton2->setChecked(true);
    w->RefreshList();
    ASSERT_EQ(w->qryList->RecordCount(), 2);
    EXPECT_TRUE(w->BitBtn3->isEnabled());
    EXPECT_FALSE(w->btnOK->isEnabled());
    w->ConfirmClick(true);
    EXPECT_EQ(ShownBoxes(), "提示:系统查找不到满足条件的收费员缴款的记录！");
    w->RadioButton1->setChecked(true);
    DialogHook::clear();
    w->RefreshList();
    ASSERT_EQ(w->qryList->RecordCount(), 2);
    EXPECT_TRUE(w->btnOK->isEnabled());
    w->ConfirmClick(false);
    EXPECT_EQ(q("select count(*) from bm_jkqr00 where JKDH00 < 9000000"), "0");
    w->close();
    auto* cx = new TFrmMZSF_JKQRCX;
    cx->show();
    cx->edSFY000->setText(QStringLiteral("张伟"));
    cx->edFromDate->setDate(QDate::fromString(today(), QStringLiteral("yyyyMMdd")));
    cx->Cbqrzt->setCurrentText(QStringLiteral("已取消"));
    cx->Query();
    EXPECT_EQ(cx->qryList->RecordCount(), 2);
    EXPECT_TRUE(cx->BtnPrint->isEnabled());
    cx->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Listed by confirmation time, the confirmed sheets are those confirmed in the period (not handed
// in in it), the unconfirmed ones all, whatever the period; the per-cashier summary sums the listed
// sheets' figures.
TEST_F(HandInTest, ByConfirmationTimeTheWindowSumsEachCashiersListedSheets) {
    SiteConfirmListByConfirmTime = true;
    const auto back = qScopeGuard([] { SiteConfirmListByConfirmTime = false; });
    const HandIn::TResult first = handIn(QStringLiteral("张伟_0201"), QStringLiteral("09:00:00"));
    const HandIn::TResult second = handIn(QStringLiteral("张伟_0201"), QStringLiteral("11:30:00"));
    ASSERT_TRUE(first.ok() && second.ok());
    connectAs(5);
    LoginSession.OperatorId = 5;
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    ASSERT_TRUE(HandIn::Confirm(first.sheet.toLongLong(), QStringLiteral("1")).ok());
    ExecSql(QStringLiteral("Commit"));
    const QDate confirmedOn =
        QDate::fromString(q("select QRRQ00 from bm_jkqr00 where JKDH00 = " + first.sheet), QStringLiteral("yyyyMMdd"));
    const QDate handedInOn = QDate::fromString(today(), QStringLiteral("yyyyMMdd"));
    ASSERT_NE(confirmedOn, handedInOn);
    auto* w = new TfrmMZSF_SFYJKQR;
    w->show();
    EXPECT_EQ(w->lblPeriod->text(), "确认时间");
    w->edSFY000->setText(QStringLiteral("张伟"));
    // the summary row of the one cashier, against the view's figures of the sheets given
    const auto expectSummary = [&](const QString& sheets) {
        ASSERT_TRUE(w->DBGrid2->isVisibleTo(w));
        ASSERT_EQ(w->qrySum->RecordCount(), 1);
        EXPECT_EQ(w->qrySum->Field(0, w->qrySum->FieldIndex(QStringLiteral("SFYXM0"))).AsString(), "张伟");
        for (const char* column : {"JKJE00", "ZZJE00", "YHKJE0", "ZJJE00"}) {
            SCOPED_TRACE(column);
            const QString c = QString::fromLatin1(column);
            EXPECT_EQ(qRound64(w->qrySum->Field(0, w->qrySum->FieldIndex(c)).AsFloat() * 100),
                      qRound64(q("select sum(" + c + ") from VW_SF_JKB000 where JKDH00 in (" + sheets + ")").toDouble() * 100));
        }
    };
    // the hand-in day holds no confirmation: nothing listed
    w->edFromDate->setDate(handedInOn);
    w->edToDate->setDate(handedInOn);
    w->RadioButton1->setChecked(true);
    w->RefreshList();
    EXPECT_EQ(ShownBoxes(), "提示:系统查找不到满足条件的收费员缴款的记录！");
    DialogHook::clear();
    w->edFromDate->setDate(confirmedOn);
    w->edToDate->setDate(confirmedOn);
    w->RefreshList();
    ASSERT_EQ(w->qryList->RecordCount(), q("select count(*) from VW_SF_JKB000 where JKDH00 = " + first.sheet).toInt());
    expectSummary(first.sheet);
    // unconfirmed: no period at all
    w->edFromDate->setDate(QDate(2001, 1, 1));
    w->edToDate->setDate(QDate(2001, 1, 1));
    w->RadioButton2->setChecked(true);
    w->RefreshList();
    ASSERT_EQ(w->qryList->RecordCount(), q("select count(*) from VW_SF_JKB000 where JKDH00 = " + second.sheet).toInt());
    expectSummary(second.sheet);
    EXPECT_EQ(ShownBoxes(), "");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sheet report on the shipped template: the rows per kind, the totals, the amounts in words,
// the period from the cashier's earliest record; its page as PDF.
TEST_F(HandInTest, TheSheetReportPrintsItsTemplatePage) {
    const HandIn::TResult r = handIn(QStringLiteral("张伟_0201"));
    ASSERT_TRUE(r.ok());
    const THandInSheetReport rep = ReadHandInSheetReport(r.sheet);
    ASSERT_EQ(rep.sets.size(), 2);
    EXPECT_EQ(rep.sets[0].rows.size(), 2);
    EXPECT_EQ(rep.memos.value(QStringLiteral("qrlbCZRQ00")), today() + " 08:05:00 至 " + today() + " 11:30:00");
    EXPECT_EQ(rep.memos.value(QStringLiteral("qrlbXJJE00")), "壹佰柒拾陆元整(￥176.00)");
    EXPECT_EQ(rep.memos.value(QStringLiteral("qrlbSFY000")), "张伟");
    ReportDocument shown;
    SetTemplateOutputHook([&](const ReportDocument& d) { shown = d; });
    SetPreviewsHidden(true);
    const auto back = qScopeGuard([] {
        SetTemplateOutputHook({});
        SetPreviewsHidden(false);
    });
    ShowHandInSheetReport(r.sheet);
    ASSERT_EQ(shown.pageCount(), 1);
    QStringList texts;
    for (const ReportOp& op : shown.textsNamed(0, QString())) texts << shown.resolvedText(op, 0);
    const QString all = texts.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("门诊发票|"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("577.80"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("备注:(1)=(2)+(3)+(4)+(5)+(6);(9)=(2)+(7);(10)=(4)+(8)")));
    EXPECT_TRUE(shown.writePdf(QStringLiteral("/tmp/kvhandin-sheet.pdf")));
}

}  // namespace test_handin

namespace test_handin {
// The shipped "门诊缴款单信息.fr3" is the window's own layout, its bands over the report's two sets.
TEST(HandInSheetTemplate, TheShippedTemplateIsTheDefault) {
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kHandInSheetTemplate);
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(HandInSheetDefaultTemplate().save(shipped));
    }
    ReportDocument doc;
    ASSERT_TRUE(doc.load(shipped));
    const ReportDocument def = HandInSheetDefaultTemplate();
    ASSERT_EQ(doc.bands.size(), def.bands.size());
    EXPECT_EQ(doc.pages.first().ops.size(), def.pages.first().ops.size());
    const QList<TemplateDataSet> sets = {TemplateDataSet{QStringLiteral("jkxx"),
                                                         {"PJMC00", "PJQYH0", "PJHJJE", "XJJE00", "ZZJE00", "YHKJE0", "JZJE00",
                                                          "GFJE00", "HSZFH0", "HSZFJE", "hsyhk0", "JKJE00"},
                                                         {},
                                                         {},
                                                         {}},
                                         TemplateDataSet{QStringLiteral("hj"),
                                                         {"HJ", "XJ", "ZZ", "YHK", "JZJE", "GFJE", "YB", "ZFH", "ZFJE", "HSH", "HSJE",
                                                          "JKE", "hsyhk0"},
                                                         {},
                                                         {},
                                                         {}}};
    EXPECT_EQ(CheckTemplateBands(doc, sets), "");
}
}  // namespace test_handin

namespace test_handin {
// A scripted day of four cashiers (payments of every method, refunds, account lines with their
// movements, advances) handed in three times each, the records still arriving between: every
// record in exactly one sheet, each sheet per method equal to its records to the cent, every
// serial of the type-5 book on one sheet.
TEST_F(HandInTest, AScriptedDayHandsInEveryRecordOnceToTheCent) {
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 8301000000 and 8301999999");
    const auto day = [](int from, int to) {
        testdb::exec(QStringLiteral(
            "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0)"
            " select 8301000000 + g, 1, 1 + g % 5, case when g % 41 = 0 then 5 when g % 7 = 3 then 1 else 0 end,"
            " case when g % 41 = 0 then -20 when g % 11 = 0 then -round((g % 53) * 0.73, 2) else round((g % 89) * 1.07, 2) end,"
            " '20261201', to_char(time '07:00' + g * interval '20 seconds', 'HH24:MI:SS'),"
            " case when g % 41 = 0 then 1 else (array[1, 2, 8, 18, 19, 1])[1 + g % 6] end,"
            " case when g % 41 = 0 then '现金' else (array['现金', '转账', '银行卡', '电子钱包', '预交金', '现金'])[1 + g % 6] end,"
            " case when g % 6 = 4 and g % 2 = 1 then '5' else '0' end,"
            " (array[201, 202, 203, 204])[1 + g % 4], '收费员' from generate_series(%1, %2) g")
                         .arg(from)
                         .arg(to));
    };
    const QStringList keys = {QStringLiteral("张伟_0201"), QStringLiteral("王芳_0202"), QStringLiteral("李娜_0203"), QStringLiteral("刘洋_0204")};
    int inserted = 0;
    for (const char* end : {"10:00:00", "14:00:00", "18:00:00"}) {
        day(inserted + 1, inserted + 300);  // records up to 08:40 past the start, then further
        inserted += 300;
        for (const QString& k : keys) {
            const HandIn::TResult r = handIn(k, QString::fromLatin1(end), QStringLiteral("0"), QStringLiteral("20261201"));
            EXPECT_TRUE(r.ok() || r.message == u"系统查找不到收费员未缴款的记录！") << r.message.toStdString();
        }
    }
    // every record of the script up to the last end in one sheet, none twice
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where DJH000 between 8301000000 and 8301999999 and JFSJ00 <= '18:00:00'"
                " and JKBID0 = 0"),
              "0");
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 a where DJH000 between 8301000000 and 8301999999 and JKBID0 <> 0"
                " and not exists (select 1 from BM_JKB000 h where h.JKDH00 = a.JKBID0 and h.SFY000 = a.JFCZY0)"),
              "0");
    // per sheet and method: the figures equal the records
    EXPECT_EQ(SheetsOffTheirRecords(QStringLiteral("h.JKDH00 < 9000000")), "0");
    EXPECT_EQ(q("select count(*) from BM_JKB000 where JKDH00 < 9000000"), "12");
    // the sheets' serials: one each, the book accounted for
    EXPECT_EQ(q("select count(distinct PJXH00) from BM_JKB000 where JKDH00 < 9000000"), "12");
    EXPECT_EQ(q("select count(*) from kv_pj_check_books(501)"), "0");
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 8301000000 and 8301999999");
}
}  // namespace test_handin

namespace test_handin {
// The default end and the shift-change rule: no SF_MZSFJJBSJ row gives the lead-adjusted time, a
// text that is no time keeps the text but shows the lead-adjusted time, the next-day rule only with
// a row; under SF_JKSFAJJBSJ "Y" one second off the shift time is refused, the time itself taken.
TEST_F(HandInTest, TheShiftChangeTimeRulesTheDefaultEnd) {
    const testdb::KeptParameters kept({QStringLiteral("SF_MZSFJJBSJ")});
    HandIn::TServerTimes now = HandIn::ReadServerTimes();
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_MZSFJJBSJ'");
    HandIn::TDefaultEnd e = HandIn::DefaultEnd(now, QStringLiteral("Y"));
    EXPECT_EQ(e.time, now.leadTime);
    EXPECT_EQ(e.date, now.date);
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_MZSFJJBSJ', '25:00')");
    e = HandIn::DefaultEnd(now, QStringLiteral("N"));
    EXPECT_EQ(e.shiftTime, "25:00");
    EXPECT_EQ(e.time, now.leadTime);
    // a shift time before the lead-adjusted time: tomorrow under the next-day rule, today without it
    now.leadTime = QTime(12, 0, 0);
    testdb::exec("update XT_XTCS00 set VALUE0 = '08:00:00' where NAME00 = 'SF_MZSFJJBSJ'");
    EXPECT_EQ(HandIn::DefaultEnd(now, QStringLiteral("Y")).date, now.date.addDays(1));
    EXPECT_EQ(HandIn::DefaultEnd(now, QStringLiteral("N")).date, now.date);
    EXPECT_EQ(HandIn::DefaultEnd(now, QStringLiteral("Y")).time, QTime(8, 0, 0));
    LoadedParameters.SF_JKSFAJJBSJ = QStringLiteral("Y");
    EXPECT_EQ(HandIn::CheckEnd(now.date, QTime(8, 0, 1), QStringLiteral("08:00:00"), false),
              "操作无效,系统要求缴款的截至时间必须是交接班时间(08:00:00)!");
    EXPECT_EQ(HandIn::CheckEnd(now.date, QTime(8, 0, 0), QStringLiteral("08:00:00"), false), "");
    // the same refusal on the list refresh of the window
    auto* w = new TfrmMZSF_SFY000_Settle;
    w->show();
    EXPECT_FALSE(w->edToTime->isEnabled());
    EXPECT_EQ(w->ShiftTime, "08:00:00");
    w->edToTime->setTime(QTime(8, 0, 1));
    DialogHook::clear();
    w->RefreshUnhandedList();
    EXPECT_EQ(ShownBoxes(), "提示:操作无效,系统要求缴款的截至时间必须是交接班时间(08:00:00)!");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A voided paper of the cashier goes in with his sheet and shows minus what it was worth, whatever
// methods paid it: a card and e-wallet paid invoice holds nothing in cash. A voided reversing paper
// counts on the sheet but is no voided receipt of the text.
TEST_F(HandInTest, AVoidedPaperShowsMinusItsAmount) {
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, CZY000, XM0000, PJZT00, XJJE00, ZZJE00, YHKJE0, DZQBJE,"
                 " DYRQ00, DYSJ00) values"
                 " (8201999001, 1, '2110009', 201, '赵六', '1', 12.30, 2.00, 0, 0, '20261201', '09:00:00'),"
                 " (8201999002, 1, '2110010', 201, '钱七', '0', 30.00, 0, 0, 0, '20261201', '09:10:00'),"
                 " (8201999003, 1, '2110011', 201, '孙八', '1', 0, 0, 20.00, 5.00, '20261201', '09:20:00'),"
                 " (8201999004, 1, '2110012', 201, '孙八', '1', 0, 0, -8.00, 0, '20261201', '09:30:00')");
    testdb::exec("call kv_pj_complete_papers()");
    const HandIn::TResult r = handIn(QStringLiteral("张伟_0201"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(q("select concat_ws('|', PJQSH0, PJZZH0, PJZFH0, PJZFJE) from VW_SF_JKB000 where PJBH00 = 1 and JKDH00 = " + r.sheet),
              "2110009|2110012|3|-31.30");
    const THandInSheetReport rep = ReadHandInSheetReport(r.sheet);
    EXPECT_EQ(rep.memos.value(QStringLiteral("qrlbZFFPD0")), "作废的发票:   票据序号:2110009(-14.30元);票据序号:2110011(-25.00元);");
    testdb::exec("delete from SF_PJSYQK where PJH000 between 8201999001 and 8201999004");
}
}  // namespace test_handin

namespace test_handin {
// Confirm before print: the supervisor's hand-in for a cashier with an older sheet unconfirmed
// confirms only the sheet just registered, then prints; declining closes with the sheet unprinted.
TEST_F(HandInTest, ConfirmBeforePrintConfirmsOnlyTheSheetJustRegistered) {
    connectAs(5);
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    LoginSession.LoginId = QStringLiteral("CN");
    Tparameter cache;
    cache.append({QStringLiteral("SF_SFYJKSFQRHCNDY"), QStringLiteral("Y")});
    LoginSession.ParamCache = &cache;
    const auto back = qScopeGuard([] { LoginSession.ParamCache = nullptr; });
    LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    const auto restore = qScopeGuard([] { testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"); });
    const HandIn::TResult older = handIn(QStringLiteral("张伟_0201"), QStringLiteral("09:00:00"));
    ASSERT_TRUE(older.ok()) << older.message.toStdString();
    int printed = 0;
    THandInPrinters p;
    p.handInReport = [&](const QString&, const QString&) -> THandInShow { return [&printed] { ++printed; }; };
    SetHandInPrinters(p);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        auto* w = new TfrmMZSF_SFY000_Settle;
        w->show();
        EXPECT_FALSE(w->BitBtn3->isEnabled());
        w->edSFY000->setEditText(QStringLiteral("张伟_0201"));
        w->edToSFDate->setDate(QDate::fromString(today(), QStringLiteral("yyyyMMdd")));
        w->edToTime->setTime(yes ? QTime(11, 30, 0) : QTime(10, 0, 0));
        w->RefreshUnhandedList();
        EXPECT_FALSE(w->BitBtn3->isEnabled()) << "the preview stays off";
        QPointer<QWidget> alive(w);
        DialogHook::clear();
        DialogHook::pushAnswer(true);  // 确定要对门诊收费员进行缴款登记吗?
        DialogHook::pushAnswer(yes);   // 系统定义要求缴款确认后才能打印…
        DialogHook::pushAnswer(false); // 是否要打印作废发票清单吗?
        w->btnOKClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
    EXPECT_EQ(q("select count(*) from BM_JKB000 where JKDH00 < 9000000 and SFY000 = 201"), "3");
    EXPECT_EQ(q("select count(*) from bm_jkqr00 where JKDH00 < 9000000"), "1");
    EXPECT_EQ(q("select JKSJ00 from BM_JKB000 h join bm_jkqr00 c using (JKDH00) where JKDH00 < 9000000"), "11:30:00");
    EXPECT_EQ(printed, 1);
}
}  // namespace test_handin

namespace test_handin {
namespace {

// The acceptance day's cashiers 8601..8604: their books of slips (0), invoices (1), sheets (5) and
// deposit receipts (7).
constexpr int kDayCashiers = 4;
constexpr int kDayRegistrations = 200;
constexpr int kDayCharges = 500;
constexpr qint64 kDayPatient = 8650000;  // patients kDayPatient .. + 99, each with a prepayment account

int dayCashier(int i) { return 8601 + i % kDayCashiers; }
QString dayCashierName(int c) { return QStringLiteral("日收%1").arg(c); }


// What the day paid, per cashier and method code, as the desk handed it over.
using Ledger = QMap<int, QMap<int, Money>>;

}  // namespace

// The acceptance day: four cashiers, each at his own desk and connected as himself, register 200
// patients and charge 500 times through the server entries the windows call (the registration's
// save, the charge and its payment dialog's lines, the refund window's transaction for one line,
// the settlement cancel for a whole charge, the void of the current invoice serial, the deposit
// window's save, the cashier's cash advance), paying in every method: cash, bank card, transfer, e-wallet, the prepayment
// account and cash with card.
// Each hands in halfway while the day goes on and again at its end (the lead time 0, so the end
// may be the server's second). Then every record lies on exactly one sheet of its cashier, each
// sheet equals its records method by method, each cashier's sheets add up per method to the cent
// to what his desk took, the papers of the day are all on his sheets, a supervisor confirms each
// sheet once, and the checker finds every serial of the cashiers' books accounted for.
TEST_F(HandInTest, AnAcceptanceDayOfRegistrationsAndChargesHandsInToTheCent) {
    const auto cleanUp = [] {
        testdb::exec(
            "delete from bm_jkqrls where JKDH00 in (select JKDH00 from BM_JKB000 where SFY000 between 8601 and 8604);"
            "delete from bm_jkqr00 where JKDH00 in (select JKDH00 from BM_JKB000 where SFY000 between 8601 and 8604);"
            "delete from BM_JKBPJ0 where JKDH00 in (select JKDH00 from BM_JKB000 where SFY000 between 8601 and 8604);"
            "delete from BM_JKKJMX where JKDH00 in (select JKDH00 from BM_JKB000 where SFY000 between 8601 and 8604);"
            "delete from BM_JKMXB0 where JKDH00 in (select JKDH00 from BM_JKB000 where SFY000 between 8601 and 8604);"
            "delete from BM_JKB000 where SFY000 between 8601 and 8604;"
            "delete from SF_BRJFB0 where JFCZY0 between 8601 and 8604;"
            "delete from SF_ZFFPXH where PJSYR0 between 8601 and 8604;"
            "delete from SF_PJSYQK where CZY000 between 8601 and 8604 or PJLYID between 86000 and 86999;"
            "delete from BM_PJLYQK where PJLYID between 86000 and 86999;"
            "delete from SF_BRZHXX where BRID00 between 8650000 and 8650099;"
            "delete from XT_YHZB00 where YGBH00 between 8601 and 8604;");
    };
    cleanUp();
    const auto end = qScopeGuard([&] {
        try {
            cleanUp();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "clean-up: " << e.what();
        }
    });
    // the deposit receipts' print windows, done with when the day is: the next test counts the open ones
    const auto closePreviews = qScopeGuard([] {
        QList<QPointer<TFormRpPreview>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w)) open << p;
        for (const QPointer<TFormRpPreview>& p : open)
            if (p) {
                QTRY_VERIFY_WITH_TIMEOUT(p->Document().finished, 30000);
                delete p.data();
            }
    });
    testdb::exec(QStringLiteral(
        "update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'XT_JKTQSJ';"  // hand in up to the second
        "update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';"
        "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, PYSM00, WBSM00)"
        " select 8600 + g, concat('日收', 8600 + g), concat('RS', 8600 + g), 1001, '1', 'RS', 'RS' from generate_series(1, 4) g"
        " on conflict do nothing;"
        "insert into XT_YHZB00 (YGBH00, ZBDM00) select 8600 + g, y.ZBDM00 from generate_series(1, 4) g"
        " cross join XT_YHZB00 y where y.YGBH00 = 1 on conflict do nothing;"
        "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, YYID00)"
        " select 86000 + t * 10 + g, t, 8600 + g, 'Y', ' ', (86000001 + t * 100000 + g * 10000)::text,"
        "        (86009999 + t * 100000 + g * 10000)::text, (86000001 + t * 100000 + g * 10000)::text, '20261201', 1"
        "   from generate_series(1, 4) g cross join (values (0), (1), (5), (7)) v(t);"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
        " select 8650000 + g, concat('DAY', 8650000 + g), concat('日病人', g), '女', 1, '0' from generate_series(0, 99) g"
        " on conflict do nothing;"
        "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, YXQFJE, SFDJ00)"
        " select 8650000 + g, 1, 10000, 10000, 0, 0, 0, '0' from generate_series(0, 99) g;"
        "insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS, TZBZ00)"
        " values (960961, to_char(current_date, 'YYYYMMDD'), '00:00:00', '23:59:59', 2101, 202, 1, 1000, 0, 0, 0, '0')"
        " on conflict (GHHBID) do update set GHYGHS = 0;"));
    // the deposit window: no cash-change question, no e-wallet, receipts printed straight
    LoadedParameters.SF_JYJJSFTSJFCG = QString();
    LoadedParameters.SF_SFQYDZQB = QStringLiteral("0");
    LoadedParameters.SF_YJJFXJZFZDXE = Money::fromYuan(100);
    LoadedParameters.MZYJJD = QStringLiteral("N");
    const QString day = q("select to_char(sysdate(), 'YYYYMMDD')");
    Ledger paid;
    QMap<int, qint64> settlements;  // each charge's settlement, by the charge's number
    int registered = 0, charged = 0, refunded = 0, refundedLines = 0, voided = 0, deposited = 0, advanced = 0;
    QStringList refusals;

    const auto actAs = [&](int cashier) {
        connectAs(cashier);
        LoginSession.OperatorName = dayCashierName(cashier);
        LoginSession.LoginId = QStringLiteral("RS%1").arg(cashier);
        LoginSession.DeptId = 1001;
    };
    const auto registerOne = [&](int i) {
        const int c = dayCashier(i);
        const qint64 patient = kDayPatient + i % 100;
        const QVariantList in = {"0", "0", "0", "0", QStringLiteral("DAY%1").arg(patient), "普通门诊", patient, "1",
                                 QStringLiteral("日病人%1").arg(i % 100), "女", "19800101", "自费", "", "", "", c,
                                 dayCashierName(c), 1002, 2101, 202, "王芳", 960961, "1", "1.00", "1", 0, 0, "1.00", day, "N",
                                 "N", "N", "", "", "身份证", "", "", "", "N", "普通", "0", "0", ""};
        StoredProc p = testdb::RegistrationSaveCall(in);
        dm().ExecProc(p);
        if (p.Failed()) {
            ExecSql(QStringLiteral("RollBack"));
            refusals << QStringLiteral("registration %1: %2").arg(i).arg(p.YHMSG0());
            return;
        }
        ExecSql(QStringLiteral("Commit"));
        paid[c][1] += Money::parse("1.00");
        ++registered;
    };
    // the charge of `i`: a few lines, paid as the payment dialog confirms it in the method of its turn
    const auto chargeOne = [&](int i) {
        const int c = dayCashier(i);
        const qint64 patient = kDayPatient + i % 100;
        TChargeRequest r;
        r.patientId = patient;
        r.name = QStringLiteral("日病人%1").arg(i % 100);
        r.sex = QStringLiteral("女");
        r.recordNo = QStringLiteral("DAY%1").arg(patient);
        r.registrationNo = QStringLiteral("0");
        r.accountCategory = 0;
        r.accountName = QStringLiteral("门诊费用");
        r.feeClass = 1;
        r.invoiceSerial = QStringLiteral("1");
        r.operatorId = c;
        r.operatorName = dayCashierName(c);
        r.windowNo = c - 8600;
        r.rows << testdb::TypedChargeRow(QStringLiteral("12.37"), 1 + i % 3);
        if (i % 4 == 1 || i % 30 == 0) r.rows << testdb::TypedChargeRow(QStringLiteral("0.05"), 7);
        Money due;
        for (const TChargeRow& x : r.rows) due += x.cash;
        r.cashTotal = r.cashDue = r.cashRounded = due;
        const TChargeResult saved = SaveChargeOnServer(r);
        if (!saved.ok) {
            RollBackQuietly();
            refusals << QStringLiteral("charge %1: %2").arg(i).arg(saved.userMessage);
            return;
        }
        // cash, bank card, transfer, e-wallet, the prepayment account, cash and card
        const QMap<QString, int> code = {{QStringLiteral("现金"), 1}, {QStringLiteral("银行卡"), 8}, {QStringLiteral("转账"), 2},
                                         {QStringLiteral("电子钱包"), 18}, {QStringLiteral("预交金"), 19}};
        QList<testdb::PaymentLine> lines;
        const Money part = Money::parse("5.00");
        switch (i % 6) {
            case 0: lines.append({QStringLiteral("现金"), due, QString()}); break;
            case 1: lines.append({QStringLiteral("银行卡"), due, QStringLiteral("6222020000008601")}); break;
            case 2: lines.append({QStringLiteral("转账"), due, QString()}); break;
            case 3: lines.append({QStringLiteral("电子钱包"), due, QString()}); break;
            case 4: lines.append({QStringLiteral("预交金"), due, QString()}); break;
            default:
                lines.append({QStringLiteral("现金"), part, QString()});
                lines.append({QStringLiteral("银行卡"), due - part, QStringLiteral("6222020000008602")});
        }
        StoredProc p = testdb::PaymentConfirmCall(saved.paymentDocNo, c, dayCashierName(c), lines);
        dm().ExecProc(p);
        if (p.Failed()) {
            RollBackQuietly();
            refusals << QStringLiteral("payment %1: %2").arg(i).arg(p.YHMSG0());
            return;
        }
        ExecSql(QStringLiteral("Commit"));
        for (const testdb::PaymentLine& l : lines) paid[c][code.value(l.method)] += l.amount;
        settlements[i] = saved.settlementNo;
        ++charged;
    };
    // a refund: the settlement of charge `i` cancelled whole, each payment line back in its method
    const auto refundOne = [&](int i) {
        const int c = dayCashier(i);
        StoredProc p(QStringLiteral("SP_SF_CANCEL_JS0000"));
        p.In("AD_JZDH00", settlements.value(i)).In("AD_CZY000", c).In("AS_CZYXM0", dayCashierName(c)).Messages().Out("AD_CXJZDH");
        dm().ExecProc(p);
        if (p.Failed()) {
            ExecSql(QStringLiteral("RollBack"));
            refusals << QStringLiteral("refund %1: %2").arg(i).arg(p.YHMSG0());
            return;
        }
        ExecSql(QStringLiteral("Commit"));
        const QString lines = q(QStringLiteral("select string_agg(concat(ZFFS00, ':', JFJE00), ',') from SF_BRJFB0"
                                               " where JZDH00 = %1 and JFBZ00 not in ('4', '5')")
                                    .arg(settlements.value(i)));
        for (const QString& l : lines.split(u',', Qt::SkipEmptyParts))
            paid[c][l.section(u':', 0, 0).toInt()] -= Money::parse(l.section(u':', 1));
        ++refunded;
    };
    // a refund at the refund window: the second line (0.35) of cash charge `i`, approved and refunded
    // through the window's transaction, the patient keeping the rest on a new invoice
    const auto refundLine = [&](int i) {
        const int c = dayCashier(i);
        const qint64 patient = kDayPatient + i % 100;
        const QString line = q(QStringLiteral("select m.MXID00 from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                                              " where d.JZDH00 = %1 and m.HJJE00 = 0.35").arg(settlements.value(i)));
        TRefundDesk desk;
        desk.P = LoadRefundParameters();
        desk.VisitNo = QStringLiteral("0");
        desk.InsuranceRegNo = QStringLiteral("0");
        TRefundMessage m;
        if (!desk.LoadPatient(patient, m)) {
            refusals << QStringLiteral("refund window %1: %2").arg(i).arg(m.Text);
            return;
        }
        desk.Fees.Current = -1;
        for (int r = 0; r < desk.Fees.Rows.size(); ++r)
            if (desk.Fees.Rows[r].value("MXID00").toString() == line) desk.Fees.Current = r;
        if (desk.Fees.Current < 0 || !desk.ApproveSelected(2).IsEmpty()) {
            RollBackQuietly();
            refusals << QStringLiteral("refund approval %1: line %2").arg(i).arg(line);
            return;
        }
        dm().DBHis.commit();
        DialogHook::pushDriver([](QWidget* d) {
            if (auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d)) QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        });
        TRefundForm f;
        f.Name = QStringLiteral("日病人%1").arg(i % 100);
        f.Sex = QStringLiteral("女");
        f.FeeClass = QStringLiteral("1");
        f.FeeClassName = QStringLiteral("自费");
        f.VisitNo = QStringLiteral("0");
        f.AccountCategory = QStringLiteral("0");
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        const TRefundOutcome o = refund.Run();
        if (o != TRefundOutcome::Refunded) {
            refusals << QStringLiteral("refund window %1: outcome %2 %3").arg(i).arg(static_cast<int>(o)).arg(ShownBoxes());
            return;
        }
        // the desk paid the line's 0.35 back in cash
        paid[c][1] -= Money::parse("0.35");
        ++refundedLines;
        DialogHook::clear();
    };
    // the cashier voids the current serial of his invoice book: a recorded void, no money
    const auto voidCurrent = [&](int c) {
        StoredProc p(QStringLiteral("SP_SF_PJZF00_REG000"));
        p.In("AD_CZY000", c).In("AS_CZYXM0", dayCashierName(c)).In("AD_PJBH00", 1).In("as_PJMC00", QStringLiteral("门诊发票"))
            .In("as_ZFDQXH", QStringLiteral("Y")).In("ad_FPXH00", QString()).Messages();
        dm().ExecProc(p);
        ExecSql(p.Failed() ? QStringLiteral("RollBack") : QStringLiteral("Commit"));
        if (p.Failed()) refusals << QStringLiteral("void %1: %2").arg(c).arg(p.YHMSG0());
        else ++voided;
    };
    // a deposit at the prepayment window, in cash or by bank card, on a receipt of the cashier's book
    const auto depositOne = [&](int i) {
        const int c = dayCashier(i);
        TPrepayWindowValues v;
        v.PatientId = kDayPatient + i % 100;
        v.AccountState = QStringLiteral("0");
        v.Category = QStringLiteral("门诊预交金");
        v.PatientName = QStringLiteral("日病人%1").arg(i % 100);
        v.RecordNo = QStringLiteral("DAY%1").arg(v.PatientId);
        const bool card = i % 40 == 25;
        v.Method = card ? QStringLiteral("银行卡") : QStringLiteral("现金");
        v.Amount = card ? QStringLiteral("120.00") : QStringLiteral("50.30");
        if (card) v.ChequeNo = QStringLiteral("6222020000008603");
        const TPrepaySaveResult r = SaveMovement(v);
        if (!r.committed) {
            RollBackQuietly();
            refusals << QStringLiteral("deposit %1: %2").arg(i).arg(ShownBoxes());
            return;
        }
        paid[c][card ? 8 : 1] += Money::parse(v.Amount);
        ++deposited;
    };
    // the cashier hands cash over ahead of his sheet: kept apart, taken off the cash he owes
    const auto advance = [&](int c) {
        const HandIn::TResult r = HandIn::Advance(Money::parse("100.10"));
        ExecSql(r.ok() ? QStringLiteral("Commit") : QStringLiteral("RollBack"));
        if (!r.ok()) {
            refusals << QStringLiteral("advance %1: %2").arg(c).arg(r.message);
            return;
        }
        paid[c][1] -= Money::parse("100.10");
        ++advanced;
    };
    const auto handInAll = [&](QStringList& sheets) {
        const QString now = q("select to_char(sysdate(), 'YYYYMMDD HH24:MI:SS')");
        for (int k = 0; k < kDayCashiers; ++k) {
            const int c = 8601 + k;
            actAs(c);
            const HandIn::TResult r = handIn(dayCashierName(c) + QStringLiteral("_RS%1").arg(c), now.section(u' ', 1),
                                             QStringLiteral("0"), now.section(u' ', 0, 0));
            if (r.ok()) sheets << r.sheet;
            else refusals << QStringLiteral("hand-in %1: %2").arg(c).arg(r.message);
        }
    };

    // the day in two halves, the cashiers taking turns; a hand-in of every cashier between them
    QStringList sheets;
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < kDayCashiers; ++k) {
            const int c = 8601 + k;
            actAs(c);
            for (int i = half * kDayRegistrations / 2; i < (half + 1) * kDayRegistrations / 2; ++i)
                if (dayCashier(i) == c) registerOne(i);
            for (int i = half * kDayCharges / 2; i < (half + 1) * kDayCharges / 2; ++i) {
                if (dayCashier(i) != c) continue;
                chargeOne(i);
                if (i % 25 == 24) refundOne(i);
                if (i % 60 == 0) refundLine(i);
                if (i % 50 == 10) voidCurrent(c);
                if (i % 20 == 5) depositOne(i);
            }
            if (half == 0) advance(c);
        }
        handInAll(sheets);
    }
    EXPECT_EQ(refusals.join(u'\n').toStdString(), "");
    EXPECT_EQ(registered, kDayRegistrations);
    EXPECT_EQ(charged, kDayCharges);
    EXPECT_EQ(refunded, kDayCharges / 25);
    EXPECT_EQ(voided, kDayCharges / 50);
    EXPECT_EQ(deposited, kDayCharges / 20);
    EXPECT_EQ(advanced, kDayCashiers);
    EXPECT_EQ(refundedLines, (kDayCharges + 59) / 60);
    ASSERT_EQ(sheets.size(), 2 * kDayCashiers);
    const QString all = sheets.join(u',');

    // every record of the day on exactly one sheet, and that sheet its cashier's
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 where JFCZY0 between 8601 and 8604 and JKBID0 = 0"), "0");
    EXPECT_EQ(q("select count(*) from SF_BRJFB0 a where JFCZY0 between 8601 and 8604 and not exists"
                " (select 1 from BM_JKB000 h where h.JKDH00 = a.JKBID0 and h.SFY000 = a.JFCZY0 and h.JKDH00 in (" + all + "))"),
              "0");
    EXPECT_EQ(SheetsOffTheirRecords(QStringLiteral("h.JKDH00 in (%1)").arg(all)), "0");
    // each cashier's sheets, method by method, hold what his desk took, to the cent
    for (int k = 0; k < kDayCashiers; ++k) {
        const int c = 8601 + k;
        const QString got = q(QStringLiteral("select concat_ws('|', sum(JKJE00), sum(YHKJE0 + HSYHK0), sum(ZZJE00), sum(DZQBJE),"
                                             " sum(JZJE00)) from BM_JKBPJ0 k join BM_JKB000 h on h.JKDH00 = k.JKDH00"
                                             " where h.SFY000 = %1")
                                  .arg(c));
        QStringList want;
        for (int code : {1, 8, 2, 18, 19}) want << paid[c][code].toDbText();
        QStringList gotParts;
        for (const QString& v : got.split(u'|')) gotParts << Money::fromDbText(v).toDbText();
        EXPECT_EQ(gotParts.join(u'|'), want.join(u'|')) << "cashier " << c << ": cash|card|transfer|e-wallet|account";
        EXPECT_GT(paid[c][1], Money()) << c;
    }
    // every paper of the day went in with its cashier's sheets; the refunds' invoices among the voided
    EXPECT_EQ(q("select count(*) from SF_PJSYQK where CZY000 between 8601 and 8604 and PLBH00 <> 5 and JKDID0 = 0"), "0");
    EXPECT_EQ(q("select sum(PJZFH0) from BM_JKBPJ0 where JKDH00 in (" + all + ")").toInt(),
              q("select count(*) from SF_PJSYQK where CZY000 between 8601 and 8604 and PLBH00 in (0, 1) and PJZT00 = '1'").toInt());
    EXPECT_GE(q("select sum(PJZFH0) from BM_JKBPJ0 where JKDH00 in (" + all + ")").toInt(), kDayCharges / 25);
    // the card-paid invoice cancelled at 8602's desk in the first half: on his first sheet at minus
    // all it was worth
    const QString refundedSerial = q(QStringLiteral("select q.PJXH00 from SF_PJSYQK q join SF_JZB000 j on j.PJH000 = q.PJH000"
                                                    " where j.JZDH00 = %1").arg(settlements.value(49)));
    EXPECT_EQ(q(QStringLiteral("select concat_ws('|', q.YHKJE0, q.XJJE00, q.PJZT00) from SF_PJSYQK q join SF_JZB000 j"
                               " on j.PJH000 = q.PJH000 where j.JZDH00 = %1").arg(settlements.value(49))),
              "25.09|0.00|1");
    EXPECT_TRUE(ReadHandInSheetReport(sheets[1]).memos.value(QStringLiteral("qrlbZFFPD0")).contains(
        QStringLiteral("票据序号:%1(-25.09元);").arg(refundedSerial)))
        << ReadHandInSheetReport(sheets[1]).memos.value(QStringLiteral("qrlbZFFPD0")).toStdString();
    // the supervisor confirms each sheet once, as the confirmation window does
    connectAs(5);
    LoginSession.OperatorId = 5;
    LoginSession.OperatorName = QStringLiteral("演示出纳");
    for (const QString& sheet : sheets) {
        const HandIn::TResult c = HandIn::Confirm(sheet.toLongLong(), QStringLiteral("1"));
        ExecSql(c.ok() ? QStringLiteral("Commit") : QStringLiteral("RollBack"));
        EXPECT_EQ(c.message, "") << sheet.toStdString();
    }
    const HandIn::TResult again = HandIn::Confirm(sheets.first().toLongLong(), QStringLiteral("1"));
    ExecSql(QStringLiteral("RollBack"));
    EXPECT_EQ(again.message, QStringLiteral("缴款单[%1]已经确认,不能重复确认").arg(sheets.first()));
    EXPECT_EQ(q("select count(distinct JKDH00) from bm_jkqr00 where JKDH00 in (" + all + ")"), QString::number(sheets.size()));
    // every serial of the cashiers' books on one paper or a recorded void
    EXPECT_EQ(q("select count(*) from BM_PJLYQK b, kv_pj_check_books(b.PJLYID) where b.PJLYID between 86000 and 86999"), "0");
    EXPECT_EQ(q("select count(*) from (select PJLYID, PJXH00 from SF_PJSYQK where PJLYID between 86000 and 86999"
                " group by 1, 2 having count(*) > 1) t"),
              "0");
}
}  // namespace test_handin
