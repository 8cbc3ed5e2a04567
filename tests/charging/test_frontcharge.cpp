// The Guangzhou front-server windows against the front database and the settlement client's rows:
// the upload and its record, the withdrawal, the charge booked against the newest open settlement
// (paid, printed, marked), the mismatch path, two desks, the failure table of both databases, the
// searches' link typed and picked, and the residents' limits.
#include "../insurance/insurancefixture.h"
#include "charging/cashzf.h"
#include "charging/frontsearch.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "frontfixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "insurance/frontexchange.h"
#include "insurance/frontserver.h"
#include "menusession.h"
#include "shell/mainwindow.h"
#include "shell/credentials.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace test_frontcharge {

using insurance_fixture::frontAdmin;

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

QString front(const QString& sql) {
    const DbResult r = frontAdmin().execute(sql);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString() : r.rows.first().first().toString();
}
void frontExec(const QString& sql) { frontAdmin().execute(sql, {}, false); }

// The settlement client's program on the front database: its exit code and what it printed.
QString sim(const QStringList& args) {
    const DbParams p = testdb::clusterParams(frontAdmin().params().database);
    QProcess proc;
    proc.start(QStringLiteral(KAVREL_BIN_DIR "/ybjk-sim"),
               QStringList{"--server", QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database)} + args);
    if (!proc.waitForFinished(60000)) return QStringLiteral("no answer");
    return (QString::number(proc.exitCode()) + u' ' + QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError())).trimmed();
}

// Visit KVT810000001 of 前置测试 (fee class 3, registration 000000008101), linked, with an order of
// 胸片 45.00 and 心电 20.00 (two items); registration 000000008102 of the same patient unlinked.
const char kVisit[] = "KVT810000001";

class FrontCharge : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        desk_.emplace();
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.LoginLogNo = 8101;
        LoginSession.MachineName = QStringLiteral("DESK-GZ");
        pdf_ = tmp_.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, tmp_.path() + "/default.pdf");
        ASSERT_TRUE(insurance_fixture::UseFrontServerFolder(tmp_));
        DialogHook::clear();
        // the books and invoices as the tests found them, whatever the charges here took
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"SF_BRFY00", "SF_FYMX00", "YJ_YW0000", "YJ_YWMX00", "SF_GDYBJS",
                                                                 "SF_GDYBSC", "SF_JMYBB0", "SF_BRXXB0", "SF_JZB000", "SF_BRJFB0",
                                                                 "BM_PJLYQK", "SF_PJSYQK", "SF_PJSYMX", "BM_BRXXB0"});
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((greatest(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        // an insured resident of the city centre (class 1), booked for the residents' limits
        testdb::exec(frontfixture::kPatientRows);
        testdb::exec(
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,"
            " JZKS00, JZYS00, JZYSXM, YBGHH0) values"
            " (8101, '000000008101', 8101, '0', to_char(current_date, 'YYYYMMDD'), '09:00:00', 2001, '1', '1', 3, 3, 1, 2001, 701,"
            " '陈医生', 'KVT810000001'),"
            " (8102, '000000008102', 8101, '0', to_char(current_date, 'YYYYMMDD'), '09:30:00', 2001, '1', '1', 3, 3, 1, 2001, 701,"
            " '陈医生', null)");
        testdb::exec(frontfixture::kOrderRows);
        frontExec(QStringLiteral("delete from HIS_MZXM where JYDJH like 'KVT81%'; delete from HIS_MZJS where JYDJH like 'KVT81%';"
                                 "delete from HIS_MZDJ where JYDJH like 'KVT81%';"
                                 "insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, BZ2, DRBZ) values"
                                 " ('KVT810000001', '前置测试', '女', '在职', '内科', localtimestamp(0), '440100198001018101', '厂', '11', '演示收费员', 1),"
                                 " ('KVT810000002', '前置测试', '女', '在职', '内科', localtimestamp(0), '440100198001018101', '厂', '11', null, 0),"
                                 " ('KVT810000003', ' 前置测试 ', '女', '在职', '内科', localtimestamp(0), '', '', '11', null, 2),"
                                 " ('KVT810000009', '别人', '男', '在职', '内科', localtimestamp(0), '', '', '11', null, 0)"));
    }
    void TearDown() override {
        FrontServerSimulation = TFrontServerSimulation();
        for (QPointer<QWidget>& w : windows_)
            if (w) w->close();
        QApplication::processEvents();
        for (QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        frontExec(QStringLiteral("delete from HIS_MZXM where JYDJH like 'KVT81%'; delete from HIS_MZJS where JYDJH like 'KVT81%';"
                                 "delete from HIS_MZDJ where JYDJH like 'KVT81%'"));
        FrontServerConnection().close();
        kept_.reset();
        // the patient row goes back as the demo had it (the kept tables)
        testdb::exec("delete from BM_YYSFXM where SFXMID in (8101, 8102);"
                     "delete from IC_YBBRLB where FBBH00 = 3 and YBLB00 = '1'");
        LoadedParameters = saved_;
        desk_.reset();
        DialogHook::clear();
        DbTest::TearDown();
    }
    TfrmMZSF_FYXX00_FrontServerBase* open(const QString& regNo = QStringLiteral("000000008101")) {
        auto* w = qobject_cast<TfrmMZSF_FYXX00_FrontServerBase*>(OpenSchemeWindowForVisit("TfrmMZSF_FYXX00_REG000_gdyb", regNo));
        EXPECT_NE(w, nullptr) << boxTexts().join('|').toStdString();
        if (!w) return nullptr;
        windows_.append(w);
        w->show();
        QApplication::processEvents();
        w->ImportDocument("8101301", "1");
        w->PriceRow();
        return w;
    }
    // Batch 1 booked with its mark pending; the next search marks it and flags the booking.
    void markedByTheNextSearch() {
        EXPECT_EQ(bookings(), "1:0") << "booked, its mark pending";
        EXPECT_EQ(settlements(), "1:0");
        auto* s = new TfrmMZSF_FYXX00_Search_gdyb;
        windows_.append(s);
        s->show();
        QApplication::processEvents();
        EXPECT_EQ(bookings(), "1:1");
        EXPECT_EQ(settlements(), "1:1");
    }
    // The window with the residents' limits: `distance` days, 1000 an upload, 5 a month, 5000 a year,
    // the month from the 26th to the 25th.
    TfrmMZSF_FYXX00_FrontServerBase* openForLimits(int distance) {
        TLoadedParameters& P = LoadedParameters;
        P.SF_JMYBSCJG = distance;
        P.SF_JMYBSCJEXZ = Money::parse("1000");
        P.SF_JMYBMYYSCCSXZ = 5;
        P.SF_JMYBMNJEXZ = Money::parse("5000");
        P.SF_JMYBYFCS = QStringLiteral("26-25");
        return open();
    }
    // The client takes the items sent so far and settles them: batch `fypc` of the given shares.
    static void settle(int fypc, const char* total, const char* fund, const char* self, const char* hospital, bool take = true) {
        if (take) frontExec("update HIS_MZXM set DRBZ = 1 where JYDJH = 'KVT810000001' and DRBZ = 0");
        frontExec(QStringLiteral("insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ) values"
                                 " ('KVT810000001', %1, %2, %3, %4, %5, 0)")
                      .arg(fypc)
                      .arg(QString::fromLatin1(total), QString::fromLatin1(fund), QString::fromLatin1(self), QString::fromLatin1(hospital)));
    }
    static void upload(TfrmMZSF_FYXX00_FrontServerBase* w) {
        w->SubmitButton()->click();
        QApplication::processEvents();
    }
    // The payment dialog as the cashier ends it; after a payment, No to the next patient.
    static void pay(bool confirm) {
        DialogHook::pushDriver([confirm](QWidget* d) {
            auto* p = qobject_cast<TfrmMZSF_CASHZF*>(d);
            ASSERT_NE(p, nullptr) << d->metaObject()->className();
            if (confirm) {
                DialogHook::pushAnswer(true);   // "确认合计实收..."
                DialogHook::pushAnswer(false);  // "是否继续对其它病人进行收费登记吗?"
                p->BtnConfirm->click();
            } else {
                p->BtnCancel->setVisible(true);
                p->BtnCancel->click();
            }
            if (p->isVisible()) {
                p->CanCloseFlag = true;
                p->done(QDialog::Rejected);
            }
        });
    }
    static void f12(QWidget* w) {
        QTest::keyClick(w, Qt::Key_F12);
        QApplication::processEvents();
    }
    static QString items() {
        return front("select coalesce(string_agg(XMXH || ':' || DRBZ, ',' order by XMXH), '') from HIS_MZXM where JYDJH = 'KVT810000001'");
    }
    static QString settlements() {
        return front("select coalesce(string_agg(FYPC || ':' || DRBZ, ',' order by FYPC), '') from HIS_MZJS where JYDJH = 'KVT810000001'");
    }
    static QString bookings() {
        return testdb::scalar("select coalesce(string_agg(FYPC || ':' || QZBZ00, ',' order by FYPC), '') from SF_GDYBJS"
                              " where JYDJH = 'KVT810000001'");
    }
    static QString charges() { return testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 8101"); }
    static QString uploads() {
        return testdb::scalar("select coalesce(string_agg(QSXH00 || '-' || ZZXH00 || ':' || ZT0000, ',' order by SCID00), '')"
                              " from SF_GDYBSC where JYDJH = 'KVT810000001'");
    }
    TLoadedParameters saved_;
    std::optional<insurance_fixture::KeptDeskState> desk_;
    TempFolder tmp_;
    QString pdf_;
    std::unique_ptr<testdb::KeptTables> kept_;
    QList<QPointer<QWidget>> windows_;
};

// Upload, settle in the client, F12: the charge is booked against batch 2 (the newest open one),
// the fund and the hospital on lines of their own, the patient pays the rest; the batch is marked
// taken after the commit, the upload closed, the invoice printed; the close withdraws nothing.
TEST_F(FrontCharge, UploadSettleChargeAndPrint) {
    TfrmMZSF_FYXX00_FrontServerBase* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Money::parse(w->Edit("edHJJE00")->text()), Money::parse("65.00")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->InsuranceKind, "1") << "the patient's insured class as loaded";
    frontExec("insert into HIS_MZXM (JYDJH, XMXH, XMBH, XMMC, DRBZ) values ('KVT810000001', 4, 'OLD', '早先的', 1)");
    upload(w);
    EXPECT_TRUE(boxTexts().contains("医保费用提交成功！\n\r\n请切换到医保客户端进行费用结算。")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(items(), "4:1,5:0,6:0") << "numbering goes on after the client's row";
    EXPECT_EQ(front("select string_agg(XMBH || '/' || XMMC || '/' || JG || '/' || MCYL || '/' || JE, ',' order by XMXH)"
                    " from HIS_MZXM where JYDJH = 'KVT810000001' and DRBZ = 0"),
              "GZ8101/胸片/45.0000/1.00/45.00,GZ8102/心电/20.0000/1.00/20.00");
    EXPECT_EQ(uploads(), "5-6:0");
    EXPECT_EQ(w->SchemeVisitType, "11");
    EXPECT_FALSE(w->SubmitButton()->isEnabled());
    EXPECT_TRUE(w->WithdrawButton()->isEnabled());
    EXPECT_TRUE(w->OkButton()->isEnabled());

    DialogHook::clear();
    f12(w);
    EXPECT_TRUE(boxTexts().contains("医保没有对应费用结算信息\n\r请先在医保客户端进行费用结算！")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(charges(), "0");

    settle(1, "65.00", "40.00", "20.00", "5.00");
    settle(2, "65.04", "40.00", "20.04", "5.00");
    settle(3, "20.00", "10.00", "10.00", "0.00");
    frontExec("update HIS_MZJS set DRBZ = 1 where JYDJH = 'KVT810000001' and FYPC = 3");
    QPointer<TfrmMZSF_FYXX00_FrontServerBase> alive(w);
    DialogHook::clear();
    pay(true);
    f12(w);
    ASSERT_EQ(charges(), "1") << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select concat(j.HJJE00, '/', j.ZFJE00, '/', j.TCJJZF, '/', j.YBDJH0) from SF_JZB000 j"
                             " join SF_BRFY00 f on f.JZDH00 = j.JZDH00 where f.BRID00 = 8101"),
              "65.00/20.00/40.00/2") << "the patient pays the lines less the fund and the hospital";
    EXPECT_EQ(testdb::scalar("select string_agg(concat(b.ZFFSMC, ':', b.JFJE00), ',' order by b.ZFFS00, b.ZFFSMC) from SF_BRJFB0 b"
                             " join SF_BRFY00 f on f.JZDH00 = b.JZDH00 where f.BRID00 = 8101 and b.JFLBID = 0 and b.ZFFS00 = 2"),
              "医保统筹:40.00,医院负担:5.00");
    EXPECT_EQ(bookings(), "2:1");
    EXPECT_EQ(testdb::scalar("select concat(r.BRSFBH, '/', r.YBGHH0, '/', r.ZJE000, '/', r.YBZFJE, '/', r.JZLB00) from SF_JMYBB0 r"
                             " join SF_BRFY00 f on f.JZDH00 = r.JZDH00 where r.BRID00 = 8101"),
              "440100198001018101/KVT810000001/65.00/40.00/11")
        << "a resident of class 1 on fee class 3 is booked for the residents' limits in the charge's unit";
    EXPECT_EQ(settlements(), "1:0,2:1,3:1") << "the newest open batch is the one booked and marked";
    EXPECT_EQ(uploads(), "5-6:1");
    EXPECT_TRUE(QFileInfo(pdf_).size() > 0) << "the invoice printed";
    EXPECT_TRUE(!alive || !alive->isVisible()) << "the window closed after the charge";
    QApplication::processEvents();
    EXPECT_EQ(items(), "4:1,5:1,6:1") << "the close after a charge withdraws nothing";
}

// Four fen apart saves, five refuse; a negative newest settlement gets the zero-total message; the
// withdrawal takes back this upload only; a second desk's upload of the visit is refused while the
// first is open; a second upload replaces the first.
TEST_F(FrontCharge, TotalsWithdrawalAndTwoDesks) {
    TfrmMZSF_FYXX00_FrontServerBase* w = open();
    ASSERT_NE(w, nullptr);
    upload(w);
    ASSERT_EQ(items(), "1:0,2:0") << boxTexts().join('|').toStdString();
    struct Case {
        const char* total;
        const char* fund;
        const char* self;
        const char* text;
    } refused[] = {
        {"65.05", "40.00", "25.05", "广州医保返回的总费用：65.05 与本次收费金额：65 不一致，系统操作终止！具体情况请与系统管理员联系"},
        {"64.95", "40.00", "24.95", "广州医保返回的总费用：64.95 与本次收费金额：65 不一致，系统操作终止！具体情况请与系统管理员联系"},
        {"-65.00", "-40.00", "-25.00", "广州医保返回总金额为0,操作终止！具体情况请与系统管理员联系"},
    };
    int batch = 0;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.total);
        frontExec("delete from HIS_MZJS where JYDJH = 'KVT810000001'");
        settle(++batch, c.total, c.fund, c.self, "0", false);
        DialogHook::clear();
        f12(w);
        EXPECT_TRUE(boxTexts().contains(QString::fromUtf8(c.text))) << boxTexts().join('|').toStdString();
        EXPECT_EQ(charges(), "0");
    }
    frontExec("delete from HIS_MZJS where JYDJH = 'KVT810000001'");

    // another desk of the same visit
    TfrmMZSF_FYXX00_FrontServerBase* other = open();
    ASSERT_NE(other, nullptr);
    DialogHook::clear();
    upload(other);
    EXPECT_TRUE(boxTexts().join('|').contains("提交,不能重复提交!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(items(), "1:0,2:0");

    // the client took the first item meanwhile: the withdrawal leaves it
    frontExec("update HIS_MZXM set DRBZ = 1 where JYDJH = 'KVT810000001' and XMXH = 1");
    DialogHook::clear();
    w->WithdrawButton()->click();
    EXPECT_TRUE(boxTexts().contains("费用已撤消提交")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(items(), "1:1");
    EXPECT_EQ(uploads(), "1-2:2");
    EXPECT_FALSE(w->OkButton()->isEnabled());
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
    upload(w);
    w->btnTJYBClick();  // again without a withdrawal: the first set goes back first
    EXPECT_EQ(items(), "1:1,2:0,3:0") << "a second upload replaces the first, after the client's row";
    EXPECT_EQ(uploads(), "1-2:2,2-3:2,2-3:0");
    // a desk gone without closing: its upload comes back at the visit's next opening
    testdb::exec("update SF_GDYBSC set SCPID0 = -1 where ZT0000 = '0'");
    TfrmMZSF_FYXX00_FrontServerBase* later = open();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(items(), "1:1");
    EXPECT_EQ(uploads(), "1-2:2,2-3:2,2-3:2");
}

// The failure table: the front database down or raising at each statement of the upload and the
// save (an item in the middle, the client settling mid-upload), crossed with the hospital's own
// failures (the payment cancelled, the mismatch path, the mark after the commit). After each path
// and its recovery: a booked batch is taken once with one charge, an open one has none, and no
// finished window leaves rows in 0.
TEST_F(FrontCharge, FailureTable) {
    struct Case {
        const char* name;
        int failAt;      // statement that raises (0: none)
        int failItem;    // for statement 7: the item's place
        bool settleMid;  // the client settles after the first item
        bool cancelPay;
        bool mismatch;   // the total as typed differs from the lines: the server refuses, the window withdraws
        const char* afterUpload;
        const char* charged;   // after F12
    } cases[] = {
        {"front down at the linked-visit read", 5, 0, false, false, false, "", "0"},
        {"front down at the highest number", 6, 0, false, false, false, "", "0"},
        {"the first item raises", 7, 1, false, false, false, "", "0"},
        {"the second item raises", 7, 2, false, false, false, "1:2", "0"},
        {"the client settles mid-upload", 0, 0, true, false, false, "1:1,2:0", "0"},
        {"front down at the count of settlements", 10, 0, false, false, false, "1:0,2:0", "0"},
        {"front down at the newest settlement", 11, 0, false, false, false, "1:0,2:0", "0"},
        {"the payment cancelled", 0, 0, false, true, false, "1:0,2:0", "0"},
        {"the mismatch path", 0, 0, false, false, true, "1:0,2:0", "0"},
        {"front down at the mark after the commit", 12, 0, false, false, false, "1:0,2:0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frontExec("delete from HIS_MZXM where JYDJH = 'KVT810000001'; delete from HIS_MZJS where JYDJH = 'KVT810000001'");
        testdb::exec("delete from SF_GDYBSC; delete from SF_GDYBJS; delete from SF_JMYBB0 where BRID00 = 8101");
        testdb::exec("delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 8101);"
                     "delete from SF_BRFY00 where BRID00 = 8101; update YJ_YW0000 set SFDJH0 = 0 where YJDJH0 = 8101301");
        TfrmMZSF_FYXX00_FrontServerBase* w = open();
        ASSERT_NE(w, nullptr);
        QPointer<TfrmMZSF_FYXX00_FrontServerBase> alive(w);
        const int uploadStatement = c.failAt >= 5 && c.failAt <= 9 ? c.failAt : 0;
        FrontServerSimulation.before = [&](int statement, int item) {
            if (c.settleMid && statement == 7 && item == 2) settle(1, "45.00", "30.00", "15.00", "0.00");
            if (uploadStatement && statement == uploadStatement && (statement != 7 || item == c.failItem))
                throw EDatabaseError(QStringLiteral("前置服务器不可用"));
        };
        DialogHook::clear();
        upload(w);
        FrontServerSimulation = TFrontServerSimulation();
        EXPECT_EQ(items(), QString::fromUtf8(c.afterUpload)) << boxTexts().join('|').toStdString();
        if (uploadStatement) {
            EXPECT_TRUE(boxTexts().contains("系统错误,提交医保操作失败!请查看详细信息了解错误原因!")) << boxTexts().join('|').toStdString();
            EXPECT_FALSE(w->OkButton()->isEnabled());
            EXPECT_EQ(testdb::scalar("select count(*) from SF_GDYBSC where ZT0000 = '0'"), "0") << "no upload stays open";
            continue;
        }
        if (!c.settleMid) settle(1, "65.00", "40.00", "25.00", "0.00");
        if (c.failAt >= 10)
            FrontServerSimulation.before = [&](int statement, int) {
                if (statement == c.failAt) throw EDatabaseError(QStringLiteral("前置服务器不可用"));
            };
        DialogHook::clear();
        if (!c.cancelPay && !c.mismatch && !c.settleMid && c.failAt != 10 && c.failAt != 11) {
            pay(true);
        }
        if (c.cancelPay) pay(false);
        if (c.mismatch)  // as the save's unit finds it when the lines changed after the comparison
            w->WithdrawAfterMismatch(Money::parse("65.05"), Money::parse("65.00"));
        else
            f12(w);
        FrontServerSimulation = TFrontServerSimulation();
        EXPECT_EQ(charges(), QString::fromUtf8(c.charged)) << boxTexts().join('|').toStdString();
        if (c.mismatch) {
            EXPECT_TRUE(boxTexts().join('|').contains("医保费用已撤消提交,请重新“提交医保”后再进行“费用登记”！"))
                << boxTexts().join('|').toStdString();
            EXPECT_TRUE(!alive || !alive->isVisible()) << "the mismatch path closes the window";
            EXPECT_EQ(front("select count(*) from HIS_MZXM where JYDJH = 'KVT810000001' and DRBZ <> 1"), "0");
        }
        if (c.failAt == 12) {
            // the next search marks it, so the batch is never offered again
            markedByTheNextSearch();
        } else if (QString::fromUtf8(c.charged) == u"0") {
            EXPECT_EQ(bookings(), "");
            EXPECT_NE(settlements().right(1), "1") << "an open batch stays open";
        }
        if (alive) alive->close();
        QApplication::processEvents();
        if (QString::fromUtf8(c.charged) == u"0") {
            EXPECT_EQ(front("select count(*) from HIS_MZXM where JYDJH = 'KVT810000001' and DRBZ = 0"), "0") << "the close withdrew";
        }
        // the booking refuses a second charge of the same batch
        if (c.failAt == 12) {
            EXPECT_EQ(testdb::scalar("select count(*) from SF_GDYBJS where JYDJH = 'KVT810000001' and FYPC = 1"), "1");
        }
    }
}

// The settlement client's own program arms the faults in the front database and the desk meets
// them at its statements: the second item raising, the client settling after the first, the
// server gone at the linked-visit read (the next upload connects anew) and at the mark after the
// commit (the booking waits for the next search).
TEST_F(FrontCharge, TheClientProgramsFaultsMeetTheDesk) {
    struct Cleared {
        ~Cleared() { sim({"clear"}); }
    } cleared;
    EXPECT_EQ(sim({"fault", "settle", "--at", "6"}), "2 ybjk-sim: the client settles mid-upload: --at 7\n"
                                                    "usage: ybjk-sim [--server HOST[:PORT]/DB | --ini FILE] [--user U] [--set mz|mt] "
                                                    "register|take|settle|refund|show|fault|faults|clear|script ...");
    auto fresh = [&] {
        frontExec("delete from HIS_MZXM where JYDJH = 'KVT810000001'; delete from HIS_MZJS where JYDJH = 'KVT810000001'");
        testdb::exec("delete from SF_GDYBSC; delete from SF_GDYBJS");
        TfrmMZSF_FYXX00_FrontServerBase* w = open();
        DialogHook::clear();
        return w;
    };

    // the second item raises: this upload's first row marked failed, nothing open
    TfrmMZSF_FYXX00_FrontServerBase* w = fresh();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(sim({"fault", "raise", "--at", "7", "--item", "2"}).startsWith("0 fault")) << sim({"faults"}).toStdString();
    upload(w);
    EXPECT_EQ(items(), "1:2") << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("前置服务器处理失败(模拟): 语句7 第2项")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(uploads(), "1-2:2");
    EXPECT_FALSE(w->OkButton()->isEnabled());
    EXPECT_EQ(sim({"faults"}), "0") << "fired once";
    w->close();

    // the client settles after the first item: 45.00 settled, the window's 65 refused at F12
    w = fresh();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(sim({"fault", "settle", "--at", "7", "--item", "2"}).startsWith("0 fault")) << sim({"faults"}).toStdString();
    upload(w);
    EXPECT_EQ(items(), "1:1,2:0") << boxTexts().join('|').toStdString();
    EXPECT_EQ(settlements(), "1:0");
    DialogHook::clear();
    f12(w);
    EXPECT_TRUE(boxTexts().contains("广州医保返回的总费用：45 与本次收费金额：65 不一致，系统操作终止！具体情况请与系统管理员联系"))
        << boxTexts().join('|').toStdString();
    EXPECT_EQ(charges(), "0");
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(items(), "1:1") << "the close withdrew the row the client never took";

    // the server goes away at the linked-visit read: nothing sent; the next upload connects anew
    w = fresh();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(sim({"fault", "down", "--at", "5"}).startsWith("0 fault")) << sim({"faults"}).toStdString();
    upload(w);
    EXPECT_EQ(items(), "") << boxTexts().join('|').toStdString();
    EXPECT_FALSE(w->OkButton()->isEnabled());
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GDYBSC where ZT0000 = '0'"), "0");
    DialogHook::clear();
    upload(w);
    EXPECT_EQ(items(), "1:0,2:0") << boxTexts().join('|').toStdString();

    // and at the mark after the commit: charged, the booking waits, the next search marks it
    settle(1, "65.00", "40.00", "25.00", "0.00");
    EXPECT_TRUE(sim({"fault", "down", "--at", "12"}).startsWith("0 fault")) << sim({"faults"}).toStdString();
    DialogHook::clear();
    pay(true);
    f12(w);
    EXPECT_EQ(charges(), "1") << boxTexts().join('|').toStdString();
    markedByTheNextSearch();
}

// The bind: shares of the wrong sign or not summing to the scheme's total are refused, a batch is
// booked once, a visit without its link is refused.
TEST_F(FrontCharge, TheBindRefusesBadSharesAndASecondBooking) {
    auto bind = [](const QString& batch, const QString& self, const QString& fund, const QString& hosp, const QString& total,
                   qint64 jzdh) {
        return testdb::scalar(QStringLiteral("select o_msg from kv_sf_gd_charge_bind('%1', %6, %2, %3, %4, %5, '20260101')")
                                  .arg(batch, self, fund, hosp, total)
                                  .arg(jzdh));
    };
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00, JZJE00, GFJE00,"
                 " XJFKJE, TCJJZF, JFDJH0, CXJZDH) values (81019, 81019, 8101, 8101, '20260101', '10:00:00', 1, 65, 65, 0, 0, 65, 0,"
                 " 81019, 0), (81029, 81029, 8102, 8101, '20260101', '10:00:00', 1, 65, 65, 0, 0, 65, 0, 81029, 0)");
    EXPECT_EQ(bind("1", "-1", "60", "6", "65", 81019), "医保结算金额不对,不能收费!");
    EXPECT_EQ(bind("1", "20", "40", "6", "65", 81019), "医保结算金额不对,不能收费!");
    EXPECT_EQ(bind("x1", "20", "40", "5", "65", 81019), "医保结算批次号不对,不能收费!");
    EXPECT_EQ(bind("1", "20", "40", "5", "65", 81029), "该病人的挂号没有对应医保就医登记号,不能收费!");
    EXPECT_EQ(bind("1", "20", "40", "5", "65", 81019), "");
    EXPECT_EQ(bind("1", "20", "40", "5", "65", 81019), "该医保结算已经登记过,不能重复收费!");
    // the residents' booking of the charge: the identity document, today, once per settlement
    auto jmyb = [] {
        return testdb::scalar("call SP_SF_JMYBFY00_REG000(8101, '前置测试', 'KVT810000001', 'GZ8101', 1, '演示收费员', 65, 40, 81019,"
                              " '11', null, null)");
    };
    // amounts no desk can mean: refused, nothing written
    // nor a total other than the one the charge settled (65.00), by a fen either way
    for (const char* amounts : {"-65, 40", "65, -1", "null, 40", "65, null", "65.001, 40", "40, 65", "65.01, 40", "64.99, 40"}) {
        EXPECT_EQ(testdb::scalar(QStringLiteral("call SP_SF_JMYBFY00_REG000(8101, '前置测试', 'KVT810000001', 'GZ8101', 1,"
                                                " '演示收费员', %1, 81019, '11', null, null)")
                                     .arg(QLatin1String(amounts))),
                  "居民医保费用金额不正确,不能登记!")
            << amounts;
    }
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JMYBB0 where BRID00 = 8101"), "0");
    EXPECT_EQ(jmyb(), "");
    EXPECT_EQ(testdb::scalar("select concat(ZJE000, '/', YBZFJE, '/', JZLB00, '/', BRSFBH, '/', SFRQ00 = to_char(current_date, 'YYYYMMDD'))"
                             " from SF_JMYBB0 where BRID00 = 8101"),
              "65.00/40.00/11/440100198001018101/t");
    EXPECT_EQ(jmyb(), "该结算单的居民医保费用已经登记过!");
    testdb::exec("delete from SF_BRJFB0 where JZDH00 in (81019, 81029); delete from SF_JZB000 where JZDH00 in (81019, 81029)");
}

// The search: a listed unlinked visit can only be linked; a typed number with blanks, over 16
// characters or "%" is not found; names differing only by blanks link without the question; a
// number another registration holds is refused; the picker refuses a number not in its list; the
// relink frees the old number; a linked visit opens the gdyb window.
TEST_F(FrontCharge, SearchLinksTypedAndPicked) {
    auto* s = new TfrmMZSF_FYXX00_Search_gdyb;
    windows_.append(s);
    s->SetMode(QStringLiteral("收费登记"));
    s->show();
    QApplication::processEvents();
    s->PageControl1->setCurrentIndex(1);
    s->edBRBLH0->setText(QStringLiteral("MZ0000008101"));
    s->ListVisits();
    ASSERT_EQ(s->Rows().size(), 2) << boxTexts().join('|').toStdString();
    SaveWindowShot(*s, "frontsearch-gdyb.png");
    // highest registration first: 8102 (unlinked) then 8101 (linked)
    EXPECT_TRUE(s->btnYBDY->isEnabled());
    EXPECT_FALSE(s->btnSelect->isEnabled());
    EXPECT_EQ(s->DBGrid1->item(1, 0)->foreground().color(), QColor(Qt::red)) << "linked rows red in a list of two";

    for (const char* bad : {"KVT81 0000002", "KVT8100000020000001", "KVT81%"}) {
        SCOPED_TRACE(bad);
        DialogHook::clear();
        DialogHook::pushAnswer(QString::fromUtf8(bad));
        s->SetCurrentRow(0);
        s->btnYBDYClick();
        EXPECT_TRUE(boxTexts().contains("医保未找到对应信息，请检查输入的就医登记号")) << boxTexts().join('|').toStdString();
    }
    EXPECT_EQ(testdb::scalar("select coalesce(YBGHH0, '') from SF_BRXXB0 where GHID00 = 8102"), "");

    // a number 8101 holds
    DialogHook::clear();
    DialogHook::pushAnswer(QStringLiteral("KVT810000001"));
    s->SetCurrentRow(0);
    s->btnYBDYClick();
    EXPECT_TRUE(boxTexts().contains("该医保就医登记号已与挂号000000008101对应,不能重复对应!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(front("select DRBZ from HIS_MZDJ where JYDJH = 'KVT810000001'"), "1") << "the holder's row untouched";

    // a name that differs by blanks: no question
    DialogHook::clear();
    DialogHook::pushAnswer(QStringLiteral("KVT810000003"));
    s->SetCurrentRow(0);
    s->btnYBDYClick();
    EXPECT_TRUE(boxTexts().contains("医保挂号对应操作成功！")) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(boxTexts().join('|').contains("姓名校验"));
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 8102"), "KVT810000003");
    EXPECT_EQ(front("select DRBZ || '/' || BZ2 from HIS_MZDJ where JYDJH = 'KVT810000003'"), "1/演示收费员");

    // another name asks; No leaves everything
    DialogHook::clear();
    DialogHook::pushAnswer(QStringLiteral("KVT810000009"));
    DialogHook::pushAnswer(false);
    s->SetCurrentRow(0);
    s->btnYBDYClick();
    EXPECT_EQ(DialogHook::shown().value(1).title, "姓名校验") << boxTexts().join('|').toStdString();
    EXPECT_EQ(DialogHook::shown().value(1).text, "  该就诊登记号所对应的病人姓名与门诊系统\r中的病人姓名不一致，是否继续？ \r\r"
                                                 "      门诊系统: 前置测试\r\r      医保系统: 别人");
    EXPECT_EQ(DialogHook::shown().value(1).icon, int(IconNone)) << "the name question shows no icon";
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 8102"), "KVT810000003");

    // relink by name through the picker: a typed number not in its list refused, then the listed one
    ASSERT_EQ(s->Rows().size(), 2);
    int row = s->Rows()[0].value("GHID00").toString() == u"8102" ? 0 : 1;
    s->SetCurrentRow(row);
    EXPECT_TRUE(s->btnXGDY->isEnabled());
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {  // the number's prompt: nothing typed, by name
        if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->accept();
    });
    DialogHook::pushDriver([](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_FYXX00_SelJYH*>(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Rows().size(), 1) << "only rows in 0 or 2 of the name: 0002";
        p->ed_JYDJH->setText(QStringLiteral("KVT810000009"));
        p->ConfirmChoice();
        EXPECT_TRUE(p->isVisible());
        EXPECT_TRUE(p->SelJYHChoice.isEmpty());
        p->ed_JYDJH->setText(p->Rows().value(0).JYDJH);
        p->ConfirmChoice();
    });
    s->btnYBDYClick();
    EXPECT_TRUE(boxTexts().contains("请输正确的就医登记号！")) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("医保挂号对应操作成功！")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 8102"), "KVT810000002");
    EXPECT_EQ(front("select DRBZ from HIS_MZDJ where JYDJH = 'KVT810000003'"), "2") << "the old number free again";

    // choosing the linked visit opens the outpatient window
    row = s->Rows()[0].value("GHID00").toString() == u"8101" ? 0 : 1;
    s->SetCurrentRow(row);
    ASSERT_TRUE(s->btnSelect->isEnabled());
    s->OpenSelectedVisit();
    QApplication::processEvents();
    TfrmMZSF_FYXX00_FrontServerBase* w = frontfixture::ShownWindow<TfrmMZSF_FYXX00_REG000_gdyb>();
    ASSERT_NE(w, nullptr) << boxTexts().join('|').toStdString();
    windows_.append(w);
    EXPECT_EQ(w->InsuranceRegNo, "KVT810000001");
}

// Two desks link one number at once: one holds.
TEST_F(FrontCharge, TwoLinksOfOneNumberOneHolds) {
    const QString a = testdb::scalar("select o_msg from SF_GDYB_GHDY(8102, 'KVT810000002')");
    EXPECT_EQ(a, "");
    testdb::exec("update SF_BRXXB0 set YBGHH0 = null where GHID00 = 8101");
    const QString b = testdb::scalar("select o_msg from SF_GDYB_GHDY(8101, 'KVT810000002')");
    EXPECT_EQ(b, "该医保就医登记号已与挂号000000008102对应,不能重复对应!");
}

// The residents' limits on the server's clock: days apart, the counting month's edges, the year.
TEST_F(FrontCharge, ResidentLimitsCountDaysOnTheServer) {
    TfrmMZSF_FYXX00_FrontServerBase* w = openForLimits(2);
    ASSERT_NE(w, nullptr);
    TLoadedParameters& P = LoadedParameters;
    auto book = [](const QString& day, const char* amount) {
        testdb::exec(QStringLiteral("insert into SF_JMYBB0 (BRID00, BRSFBH, JZDH00, SFRQ00, ZJE000) values (8101, '440100198001018101',"
                                    " 1, %1, %2)")
                         .arg(day, QString::fromLatin1(amount)));
    };
    EXPECT_FALSE(w->ResidentLimitsRefuse()) << "no earlier upload";
    book("to_char(current_date - 1, 'YYYYMMDD')", "10");
    DialogHook::clear();
    EXPECT_TRUE(w->ResidentLimitsRefuse());
    EXPECT_TRUE(boxTexts().contains("居民医保上传时间间隔不能小于2"));
    testdb::exec("update SF_JMYBB0 set SFRQ00 = to_char(current_date - 2, 'YYYYMMDD') where BRID00 = 8101");
    EXPECT_FALSE(w->ResidentLimitsRefuse()) << "two days, counted as days";
    P.SF_JMYBSCJEXZ = Money();
    DialogHook::clear();
    EXPECT_TRUE(w->ResidentLimitsRefuse()) << "a limit of 0 refuses any positive total";
    EXPECT_TRUE(boxTexts().contains("居民医保上传金额不能大于0"));
    P.SF_JMYBSCJEXZ = Money::parse("1000");
    P.SF_JMYBSCJG = 0;
    // the counting month's edges: from 26 this month after the 26th, else from 25 last month
    const QString monthStart = testdb::scalar(
        "select to_char(case when extract(day from current_date) > 26 then date_trunc('month', current_date) + interval '25 days'"
        " else date_trunc('month', current_date) - interval '1 month' + interval '24 days' end, 'YYYYMMDD')");
    testdb::exec("delete from SF_JMYBB0 where BRID00 = 8101");
    for (int i = 0; i < 6; ++i) book("'" + monthStart + "'", "1");
    DialogHook::clear();
    EXPECT_TRUE(w->ResidentLimitsRefuse()) << monthStart.toStdString();
    EXPECT_TRUE(boxTexts().contains("居民医保上传次数不能大于5")) << boxTexts().join('|').toStdString();
    testdb::exec(QStringLiteral("update SF_JMYBB0 set SFRQ00 = to_char(to_date('%1', 'YYYYMMDD') - 1, 'YYYYMMDD') where BRID00 = 8101")
                     .arg(monthStart));
    EXPECT_FALSE(w->ResidentLimitsRefuse()) << "the day before the month counts no more";
    book("to_char(current_date - 30, 'YYYYMMDD')", "6000");
    DialogHook::clear();
    EXPECT_TRUE(w->ResidentLimitsRefuse());
    EXPECT_TRUE(boxTexts().contains("居民医保年份上传金额不能大于5000")) << boxTexts().join('|').toStdString();
}

// The counting month's edges with "26-25" and the year's, and the distance across a month's end,
// on given days of the server's clock: each case books at its first day inside and at the day
// before it.
TEST_F(FrontCharge, ResidentLimitsEdgesOnGivenDays) {
    TfrmMZSF_FYXX00_FrontServerBase* w = openForLimits(0);
    ASSERT_NE(w, nullptr);
    TLoadedParameters& P = LoadedParameters;
    auto book = [](const char* day, int times, const char* amount) {
        testdb::exec("delete from SF_JMYBB0 where BRID00 = 8101");
        for (int i = 0; i < times; ++i)
            testdb::exec(QStringLiteral("insert into SF_JMYBB0 (BRID00, BRSFBH, JZDH00, SFRQ00, ZJE000) values (8101,"
                                        " '440100198001018101', 1, '%1', %2)")
                             .arg(QLatin1String(day), QLatin1String(amount)));
    };
    struct Case {
        const char* today;
        const char* first;   // the first day counted
        const char* before;  // the day before it
        bool year;           // the year's sum, else the month's count
    } cases[] = {
        {"2026-03-27", "20260326", "20260325", false},  // past the 26th: from the 26th of this month
        {"2026-03-26", "20260225", "20260224", false},  // on the 26th: from the 25th of the previous month
        {"2026-03-01", "20260225", "20260224", false},
        {"2026-01-10", "20251225", "20251224", false},  // 10 January: from 25 December
        {"2026-01-10", "20250126", "20250125", true},   // the year: from Y-1, M, 26
        {"2026-03-27", "20250326", "20250325", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.today) + (c.year ? " year from " : " month from ") + c.first);
        const char* text = c.year ? "居民医保年份上传金额不能大于5000" : "居民医保上传次数不能大于5";
        book(c.first, c.year ? 1 : 6, c.year ? "6000" : "1");
        DialogHook::clear();
        EXPECT_TRUE(w->ResidentLimitsRefuse(QString::fromLatin1(c.today)));
        EXPECT_TRUE(boxTexts().contains(QString::fromUtf8(text))) << boxTexts().join('|').toStdString();
        book(c.before, c.year ? 1 : 6, c.year ? "6000" : "1");
        DialogHook::clear();
        EXPECT_FALSE(w->ResidentLimitsRefuse(QString::fromLatin1(c.today))) << boxTexts().join('|').toStdString();
    }
    // the year ends on the 25th of this month: a booking of today's 26th is past it
    book("20260326", 1, "6000");
    EXPECT_FALSE(w->ResidentLimitsRefuse(QStringLiteral("2026-03-27")));
    // days across a month's end: 28 February to 1 March is one day (not 20260301 - 20260228 = 73)
    P.SF_JMYBSCJG = 2;
    book("20260228", 1, "1");
    DialogHook::clear();
    EXPECT_TRUE(w->ResidentLimitsRefuse(QStringLiteral("2026-03-01")));
    EXPECT_TRUE(boxTexts().contains("居民医保上传时间间隔不能小于2")) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(w->ResidentLimitsRefuse(QStringLiteral("2026-03-02")));
}

// The demo patient as a new cashier charges her: Shift+F2's search by registration number, the
// link by name through the picker, 选定, her order and her prepared-recipe prescription, 提交医保
// (the recipe as its three components, one number left after it), the client settles, F12, the
// payment and the invoice.
TEST_F(FrontCharge, TheDemoPatientIsChargedFromTheSearch) {
    testdb::KeptTables keep({"YF_MZCF00", "YF_MZCFMX"});
    // the front demo's visit of today, as the settlement client registered it
    frontExec("delete from HIS_MZXM where JYDJH = 'GZ2026000001'; delete from HIS_MZJS where JYDJH = 'GZ2026000001';"
              "delete from HIS_MZDJ where JYDJH = 'GZ2026000001';"
              "insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, DRBZ) values ('GZ2026000001', '前置演示',"
              " '女', '在职', '内科门诊', current_date + time '00:30', '440100197503120045', '示范市机械厂', '11', 0)");
    QWidget* made = CreateRegisteredWindow([] {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYXX00_Search_gdyb");
        r.mode = QStringLiteral("收费登记");
        return r;
    }());
    auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_gdyb*>(made);
    ASSERT_NE(s, nullptr);
    windows_.append(s);
    s->show();
    QApplication::processEvents();
    s->PageControl1->setCurrentIndex(1);
    s->edGHH000->setText(QStringLiteral("GZ0000045001"));
    s->ListVisits();
    ASSERT_EQ(s->Rows().size(), 1) << boxTexts().join('|').toStdString();
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->accept();
    });
    DialogHook::pushDriver([](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_FYXX00_SelJYH*>(d);
        ASSERT_NE(p, nullptr);
        SaveWindowShot(*p, "frontsearch-picker.png");
        p->ed_JYDJH->setText(QStringLiteral("GZ2026000001"));
        p->btnOK->click();
    });
    s->btnYBDY->click();
    ASSERT_TRUE(boxTexts().contains("医保挂号对应操作成功！")) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(s->btnSelect->isEnabled());
    s->btnSelect->click();
    QApplication::processEvents();
    TfrmMZSF_FYXX00_FrontServerBase* w = frontfixture::ShownWindow<TfrmMZSF_FYXX00_REG000_gdyb>();
    ASSERT_NE(w, nullptr) << boxTexts().join('|').toStdString();
    windows_.append(w);
    w->ImportDocument("4500301", "1");
    w->ImportDocument("4500101", "0");
    w->PriceRow();
    ASSERT_EQ(Money::parse(w->Edit("edHJJE00")->text()), Money::parse("43.40")) << boxTexts().join('|').toStdString();
    DialogHook::clear();
    upload(w);
    EXPECT_EQ(front("select string_agg(XMXH || ':' || XMBH || ':' || JG || 'x' || MCYL || '=' || JE, ',' order by XMXH)"
                    " from HIS_MZXM where JYDJH = 'GZ2026000001'"),
              "1:GZYP45092:0.8000x4.00=3.20,2:GZYP45093:0.6000x12.00=7.20,3:GZYP45094:0.5000x6.00=3.00,"
              "5:GZXM4501:10.0000x1.00=10.00,6:GZXM4502:20.0000x1.00=20.00")
        << boxTexts().join('|').toStdString();
    SaveWindowShot(*w, "frontcharge-gdyb.png");
    frontExec("update HIS_MZXM set DRBZ = 1 where JYDJH = 'GZ2026000001';"
              "insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ) values ('GZ2026000001', 1, 43.40, 26.04, 17.36, 0, 0)");
    DialogHook::clear();
    // her chest film waits for the special-outpatient window: No, charge without it
    DialogHook::pushDriver([](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr) << d->metaObject()->className();
        EXPECT_EQ(box->text(), "该病人还有医技单未记账,是否先添加医技单后,再继续?");
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole || box->standardButton(b) == QMessageBox::No) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no No button";
    });
    pay(true);
    f12(w);
    EXPECT_EQ(testdb::scalar("select concat(j.HJJE00, '/', j.ZFJE00, '/', j.TCJJZF) from SF_JZB000 j join SF_BRFY00 f on"
                             " f.JZDH00 = j.JZDH00 where f.MZID00 = 45001"),
              "43.40/17.36/26.04") << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select SFDJH0 from YJ_YW0000 where YJDJH0 = 4500399"), "0") << "the chest film stays for Shift+F3";
    EXPECT_EQ(front("select DRBZ from HIS_MZJS where JYDJH = 'GZ2026000001'"), "1");
    EXPECT_TRUE(QFileInfo(pdf_).size() > 0);
    testdb::exec("update SF_BRXXB0 set YBGHH0 = null where GHID00 = 45001");
    frontExec("delete from HIS_MZXM where JYDJH = 'GZ2026000001'; delete from HIS_MZJS where JYDJH = 'GZ2026000001';"
              "delete from HIS_MZDJ where JYDJH = 'GZ2026000001'");
}

// The demo patient from the cashier's keys to the invoice, the client played by its own program:
// Shift+F2, her visit linked through the picker, chosen; her order and prescription uploaded,
// taken back, uploaded again; the client settles; at F12 the question of her other order, and
// while it is asked the client refunds the settlement: the save meets the refund, takes the
// upload back and closes. Shift+F2 again: uploaded, settled, F12, paid, the invoice. Then
// Shift+F3: the same visit relinked by the typed number of her special-outpatient visit, her
// other order uploaded, settled, F12, paid, the invoice.
TEST_F(FrontCharge, FromTheKeysToTheInvoice) {
    testdb::KeptTables keep({"YF_MZCF00", "YF_MZCFMX"});
    const char* demoVisits =
        "delete from HIS_MZXM where JYDJH = 'GZ2026000001'; delete from HIS_MZJS where JYDJH = 'GZ2026000001';"
        "delete from HIS_CFXM where JYDJH = 'GZ2026100001'; delete from HIS_FYJS where JYDJH = 'GZ2026100001';"
        "delete from HIS_MZDJ where JYDJH = 'GZ2026000001'; delete from HIS_ZYDJ where JYDJH = 'GZ2026100001';"
        "insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, DRBZ) values ('GZ2026000001', '前置演示',"
        " '女', '在职', '内科门诊', current_date + time '08:30', '440100197503120045', '示范市机械厂', '11', 0);"
        "insert into HIS_ZYDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, DRBZ) values ('GZ2026100001', '前置演示',"
        " '女', '在职', '内科门诊', current_date + time '08:30', '440100197503120045', '示范市机械厂', '15', 0)";
    frontExec(demoVisits);
    struct Restore {
        const char* sql;
        ~Restore() { frontExec(QString::fromUtf8(sql)); }
    } restore{demoVisits};
    // the demo's second order of today (胸片 45.00), not yet in any window
    ASSERT_EQ(testdb::scalar("select concat(SFDJH0, '/', (select cast(sum(XMDJ00 * XMSL00) as numeric(12, 2)) from YJ_YWMX00 where YJDJH0 = 4500399))"
                             " from YJ_YW0000 where YJDJH0 = 4500399"),
              "0/45.00");
    ASSERT_TRUE(ConnectFrontServer());
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    QApplication::processEvents();
    // the desk's invoice layout and printers (PDF files) over what the main window loaded
    feeentrydesk::UseChargeDesk(LoadedParameters, 1);
    LoadedParameters.SF_SFDYQD = QStringLiteral("N");
    feeentrydesk::UsePdfPrinters(pdf_, tmp_.path() + "/default.pdf");
    auto answer = [](bool yes) {
        DialogHook::pushDriver([yes](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr) << d->metaObject()->className();
            EXPECT_EQ(box->text(), "该病人还有医技单未记账,是否先添加医技单后,再继续?");
            for (QAbstractButton* b : box->buttons())
                if ((box->buttonRole(b) == QMessageBox::YesRole) == yes &&
                    (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::NoRole)) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button to answer";
        });
    };
    // Shift+F2 with the search's own steps inside its modal run; the window it opens
    auto shiftF2 = [&](const std::function<void(TfrmMZSF_FYXX00_Search_gdyb*)>& inSearch) {
        DialogHook::pushDriver([&](QWidget* d) {
            auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_gdyb*>(d);
            ASSERT_NE(s, nullptr) << d->metaObject()->className();
            s->PageControl1->setCurrentIndex(1);
            s->edGHH000->setText(QStringLiteral("GZ0000045001"));
            QTest::keyClick(s->edGHH000, Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_EQ(s->Rows().size(), 1) << boxTexts().join('|').toStdString();
            inSearch(s);
            ASSERT_TRUE(s->btnSelect->isEnabled()) << boxTexts().join('|').toStdString();
            s->btnSelect->click();
        });
        QTest::keyClick(main->mdiArea(), Qt::Key_F2, Qt::ShiftModifier);
        QApplication::processEvents();
        TfrmMZSF_FYXX00_FrontServerBase* w = frontfixture::ShownWindow<TfrmMZSF_FYXX00_REG000_gdyb>();
        if (w) windows_.append(w);
        return w;
    };
    // the client takes the upload and settles it; F12 (No to the question of her other order), paid
    auto settleThenF12 = [&](QWidget* x, const QStringList& set, const QString& n, const QStringList& shares, bool question) {
        EXPECT_TRUE(sim(set + QStringList{"take", n}).startsWith("0 took ")) << n.toStdString();
        EXPECT_TRUE(sim(set + QStringList{"settle", n} + shares).startsWith("0 settled " + n)) << n.toStdString();
        DialogHook::clear();
        if (question) answer(false);
        pay(true);
        QTest::keyClick(x, Qt::Key_F12);
        QApplication::processEvents();
    };
    auto items = [](const char* table, const char* n) {
        return front(QStringLiteral("select coalesce(string_agg(XMXH || ':' || DRBZ, ',' order by XMXH), '') from %1 where JYDJH = '%2'")
                         .arg(QLatin1String(table), QLatin1String(n)));
    };

    // Shift+F2: linked through the picker
    DialogHook::clear();
    TfrmMZSF_FYXX00_FrontServerBase* w = shiftF2([](TfrmMZSF_FYXX00_Search_gdyb* s) {
        s->SetCurrentRow(0);
        ASSERT_TRUE(s->btnYBDY->isEnabled());
        DialogHook::pushDriver([](QWidget* d) {  // the number's prompt: empty, by name
            if (auto* dlg = qobject_cast<QDialog*>(d)) dlg->accept();
        });
        DialogHook::pushDriver([](QWidget* d) {
            auto* p = qobject_cast<TfrmMZSF_FYXX00_SelJYH*>(d);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->Rows().size(), 1);
            p->ed_JYDJH->setText(p->Rows().value(0).JYDJH);
            p->btnOK->click();
        });
        s->btnYBDY->click();
        EXPECT_TRUE(boxTexts().contains("医保挂号对应操作成功！")) << boxTexts().join('|').toStdString();
    });
    ASSERT_NE(w, nullptr) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 45001"), "GZ2026000001");
    auto takeDocuments = [](TfrmMZSF_FYXX00_FrontServerBase* x, bool both) {
        x->ImportDocument("4500301", "1");
        if (both) x->ImportDocument("4500101", "0");
        x->PriceRow();
    };
    takeDocuments(w, true);
    ASSERT_EQ(Money::parse(w->Edit("edHJJE00")->text()), Money::parse("43.40")) << boxTexts().join('|').toStdString();
    upload(w);
    EXPECT_EQ(items("HIS_MZXM", "GZ2026000001"), "1:0,2:0,3:0,5:0,6:0") << boxTexts().join('|').toStdString();
    DialogHook::clear();
    w->WithdrawButton()->click();
    EXPECT_TRUE(boxTexts().contains("费用已撤消提交")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(items("HIS_MZXM", "GZ2026000001"), "");
    upload(w);
    EXPECT_EQ(items("HIS_MZXM", "GZ2026000001"), "1:0,2:0,3:0,5:0,6:0") << "after the highest number left, none";
    EXPECT_EQ(sim({"take", "GZ2026000001"}), "0 took 5 item(s) of GZ2026000001");
    EXPECT_EQ(sim({"settle", "GZ2026000001", "--fund-ratio", "0.6"}).left(24), "0 settled GZ2026000001 F");
    // F12; the client refunds while the question is asked
    QPointer<TfrmMZSF_FYXX00_FrontServerBase> alive(w);
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {
        EXPECT_EQ(sim({"refund", "GZ2026000001"}).left(25), "0 refunded GZ2026000001 F");
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole || box->standardButton(b) == QMessageBox::No) {
                b->click();
                return;
            }
        box->reject();
    });
    QTest::keyClick(w, Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().join('|').contains("广州医保返回的总费用：-43.4 与本次收费金额：43.4 不一致，系统操作终止！"))
        << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().join('|').contains("医保费用已撤消提交,请重新“提交医保”后再进行“费用登记”！")) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(!alive || !alive->isVisible()) << "the mismatch closes the window";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where MZID00 = 45001"), "0");
    EXPECT_EQ(front("select string_agg(FYPC || ':' || DRBZ, ',' order by FYPC) from HIS_MZJS where JYDJH = 'GZ2026000001'"), "1:0,2:0");

    // Shift+F2 again: the linked visit chosen at once; uploaded, settled, charged, printed
    DialogHook::clear();
    w = shiftF2([](TfrmMZSF_FYXX00_Search_gdyb* s) { s->SetCurrentRow(0); });
    ASSERT_NE(w, nullptr) << boxTexts().join('|').toStdString();
    takeDocuments(w, true);
    upload(w);
    EXPECT_EQ(items("HIS_MZXM", "GZ2026000001"), "1:1,2:1,3:1,5:1,6:1,7:0,8:0,9:0,11:0,12:0") << boxTexts().join('|').toStdString();
    SaveWindowShot(*w, "frontcharge-gdyb-keys.png");
    settleThenF12(w, {}, "GZ2026000001", {"--fund-ratio", "0.6"}, true);
    EXPECT_EQ(testdb::scalar("select concat(j.HJJE00, '/', j.ZFJE00, '/', j.TCJJZF, '/', j.YBDJH0) from SF_JZB000 j join SF_BRFY00 f on"
                             " f.JZDH00 = j.JZDH00 where f.MZID00 = 45001"),
              "43.40/17.36/26.04/3") << boxTexts().join('|').toStdString();
    EXPECT_EQ(front("select string_agg(FYPC || ':' || DRBZ, ',' order by FYPC) from HIS_MZJS where JYDJH = 'GZ2026000001'"), "1:0,2:0,3:1");
    EXPECT_TRUE(QFileInfo(pdf_).size() > 0) << "the invoice printed";
    QFile::remove(QStringLiteral("/tmp/frontcharge-keys-invoice.pdf"));
    QFile::copy(pdf_, QStringLiteral("/tmp/frontcharge-keys-invoice.pdf"));  // to look at, beside the window shots
    QFile::remove(pdf_);

    // Shift+F3: the special-outpatient search, a window of its own; relinked by the typed number
    DialogHook::clear();
    QTest::keyClick(main->mdiArea(), Qt::Key_F3, Qt::ShiftModifier);
    QApplication::processEvents();
    TfrmMZSF_FYXX00_Search_gdmt* s = frontfixture::ShownWindow<TfrmMZSF_FYXX00_Search_gdmt>();
    ASSERT_NE(s, nullptr);
    windows_.append(s);
    s->PageControl1->setCurrentIndex(1);
    s->edGHH000->setText(QStringLiteral("GZ0000045001"));
    QTest::keyClick(s->edGHH000, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(s->Rows().size(), 1) << boxTexts().join('|').toStdString();
    s->SetCurrentRow(0);
    ASSERT_TRUE(s->btnXGDY->isEnabled());
    DialogHook::pushAnswer(QStringLiteral("GZ2026100001"));
    s->btnXGDY->click();
    EXPECT_TRUE(boxTexts().contains("医保挂号对应操作成功！")) << boxTexts().join('|').toStdString();
    s->SetCurrentRow(0);
    s->btnSelect->click();
    QApplication::processEvents();
    TfrmMZSF_FYXX00_FrontServerBase* m = frontfixture::ShownWindow<TfrmMZSF_FYXX00_REG000_gdmt>();
    ASSERT_NE(m, nullptr) << boxTexts().join('|').toStdString();
    windows_.append(m);
    m->ImportDocument("4500399", "1");
    m->PriceRow();
    upload(m);
    EXPECT_EQ(items("HIS_CFXM", "GZ2026100001"), "1:0") << boxTexts().join('|').toStdString();
    SaveWindowShot(*m, "frontcharge-gdmt-keys.png");
    settleThenF12(m, {"--set", "mt"}, "GZ2026100001", {"--fund", "30.00"}, false);
    EXPECT_EQ(testdb::scalar("select concat(j.HJJE00, '/', j.ZFJE00, '/', j.TCJJZF) from SF_JZB000 j join SF_BRFY00 f on"
                             " f.JZDH00 = j.JZDH00 join SF_FYMX00 x on x.DJH000 = f.DJH000 where f.MZID00 = 45001 and x.HJJE00 = 45"),
              "45.00/15.00/30.00") << boxTexts().join('|').toStdString();
    EXPECT_EQ(front("select string_agg(FYPC || ':' || DRBZ, ',') from HIS_FYJS where JYDJH = 'GZ2026100001'"), "1:1");
    EXPECT_TRUE(QFileInfo(pdf_).size() > 0) << "the invoice printed";
}

// The cashier's keys: Shift+F2 opens the outpatient search as a dialog in 收费登记, Shift+F3 the
// special-outpatient search as a window of its own.
TEST_F(FrontCharge, TheMenuOpensBothSearches) {
    // a charge of an earlier run booked batch 7 while the front server was away: marked at start
    settle(7, "65.00", "40.00", "25.00", "0.00", false);
    testdb::exec("insert into SF_GDYBJS (JYDJH, FYPC, JZDH00, BRID00, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, QZBZ00)"
                 " values ('KVT810000001', 7, 0, 8101, 65, 40, 25, 0, '0')");
    ASSERT_TRUE(ConnectFrontServer());  // the start connects with the program folder's settings
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    QApplication::processEvents();
    EXPECT_EQ(bookings(), "7:1") << "the start flags the booking";
    EXPECT_EQ(settlements(), "7:1") << "and marks its batch taken";
    QAction* outpatient = main->ActionByName("Aciton_FY_SFDJ_gdyb");
    QAction* special = main->ActionByName("Aciton_FY_GDYBMT");
    ASSERT_NE(outpatient, nullptr);
    ASSERT_NE(special, nullptr);
    ASSERT_TRUE(outpatient->isEnabled());
    ASSERT_TRUE(special->isEnabled());
    QString seen;
    DialogHook::clear();
    DialogHook::pushDriver([&seen](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_gdyb*>(d);
        ASSERT_NE(s, nullptr) << d->metaObject()->className();
        seen = s->Mode + "/" + QString::number(s->isModal());
        s->reject();
    });
    QTest::keyClick(main->mdiArea(), Qt::Key_F2, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(seen, "收费登记/1");
    QTest::keyClick(main->mdiArea(), Qt::Key_F3, Qt::ShiftModifier);
    QApplication::processEvents();
    QList<TfrmMZSF_FYXX00_Search_gdmt*> opened;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_gdmt*>(t); s && s->isVisible()) opened << s;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->Mode, "收费登记");
    EXPECT_FALSE(opened[0]->isModal());
    opened[0]->close();
    QApplication::processEvents();
}

}  // namespace test_frontcharge
