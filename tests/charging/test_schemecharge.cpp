// F12 of the scheme windows with stand-in binds of the schemes' settlements: the charge in one
// unit with the scheme bound after the settlement, the endings (paid, nothing to pay, payment
// cancelled, a step refusing, the totals apart, an invoice that did not print), the money rules of
// the payment line and the scheme-code checks.
#include "charging/cashzf.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "schemebinds.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_schemecharge {

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

class SchemeCharge : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoginSession.OperatorId = 1;
        LoginSession.LoginLogNo = 4243;
        LoginSession.MachineName = "DESK-S";
        cache_.append({"YF_ZYJYF_SFDM", "1037"});
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache_;
        pdf_ = tmp_.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, tmp_.path() + "/default.pdf");
        DialogHook::clear();
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"YF_MZCF00", "SF_BRFY00", "SF_FYMX00", "YJ_YW0000", "YJ_YWMX00"});
        testdb::exec("update YF_MZCF00 set SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, "
                     "SDKSSJ = null where CFLSH0 in (9852101, 9854101)");
        // the railway's stays out: its window finds no bind installed
        schemebinds::Install(testdb::exec);
    }
    void TearDown() override {
        for (QPointer<TfrmMZSF_FYXX00_SchemeBase>& w : windows_)
            if (w) w->close();
        QApplication::processEvents();
        for (QPointer<TfrmMZSF_FYXX00_SchemeBase>& w : windows_)
            if (w) delete w.data();
        schemebinds::Remove(testdb::exec);
        kept_.reset();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        LoginSession.ParamCache = savedCache_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    TfrmMZSF_FYXX00_SchemeBase* open(const QString& window, const QString& regNo) {
        TfrmMZSF_FYXX00_SchemeBase* w = OpenSchemeWindowForVisit("TfrmMZSF_FYXX00_REG000_" + window, regNo);
        EXPECT_NE(w, nullptr) << boxTexts().join('|').toStdString();
        if (!w) return nullptr;
        windows_.append(w);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // What a submission recorded: its own document number and the scheme's split of `total`.
    static TSchemeSettlement settled(Money total, Money fund, const QString& jsywh = QStringLiteral("JS0001")) {
        TSchemeSettlement s;
        s.docNo = testdb::scalar("select nextval('SQ_SF_BRJFB0_DJH000')").toLongLong();
        s.visitRecordNo = QStringLiteral("JZ0001");
        s.settlementBusinessNo = jsywh;
        s.total = total;
        s.fund = fund;
        s.selfPay = total - fund;
        return s;
    }
    static QString charged(qint64 docNo) {
        return testdb::scalar("select count(*) from SF_BRFY00 where DJH000 = " + QString::number(docNo));
    }
    // The payment dialog as the cashier ends it; `look` sees it first.
    static void pay(bool confirm, std::function<void(TfrmMZSF_CASHZF*)> look = {}) {
        DialogHook::pushDriver([confirm, look](QWidget* d) {
            auto* p = qobject_cast<TfrmMZSF_CASHZF*>(d);
            ASSERT_NE(p, nullptr) << d->metaObject()->className() << boxTexts().join('|').toStdString();
            if (look) look(p);
            if (confirm) {
                DialogHook::pushAnswer(true);  // "确认合计实收..."
                p->BtnConfirm->click();
            } else {
                p->BtnCancel->click();
            }
            if (p->isVisible()) {
                ADD_FAILURE() << "the payment dialog stayed open: " << boxTexts().join('|').toStdString();
                p->CanCloseFlag = true;
                p->done(QDialog::Rejected);
            }
        });
    }
    static void f12(QWidget* w) {
        QTest::keyClick(w, Qt::Key_F12);
        QApplication::processEvents();
    }
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    TempFolder tmp_;
    QString pdf_;
    std::unique_ptr<testdb::KeptTables> kept_;
    QList<QPointer<TfrmMZSF_FYXX00_SchemeBase>> windows_;
};

// The Guangzhou special-outpatient window: every ending of F12 under one document number, the
// last one paid and printed.
TEST_F(SchemeCharge, F12EndsEachWayAndTheSameDocumentSavesOnRetry) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    w->PriceRow();
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    ASSERT_EQ(total, Money::parse("84.40")) << boxTexts().join('|').toStdString();
    SaveWindowShot(*w, "schemecharge-gdmt.png");
    EXPECT_FALSE(w->OkButton()->isEnabled()) << "no submission, no save";
    f12(w);
    EXPECT_TRUE(DialogHook::shown().isEmpty());

    // a bind that refuses: nothing kept, the message, F12 usable again
    TSchemeSettlement s = settled(total, Money::parse("72.06"), "FAIL");
    w->SetSchemeSettlement(s);
    ASSERT_TRUE(w->OkButton()->isEnabled());
    f12(w);
    EXPECT_TRUE(boxTexts().contains("医保结算单绑定失败!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(charged(s.docNo), "0");
    EXPECT_TRUE(w->OkButton()->isEnabled());

    // a database error on the way: rolled back, said, F12 usable again
    s.settlementBusinessNo = "RAISE";
    w->SetSchemeSettlement(s);
    DialogHook::clear();
    f12(w);
    bool said = false;
    for (const DialogHook::Shown& b : DialogHook::shown()) said = said || (b.title == "操作失败" && b.text.contains("division by zero"));
    EXPECT_TRUE(said) << boxTexts().join('|').toStdString();
    EXPECT_EQ(charged(s.docNo), "0");
    EXPECT_TRUE(w->OkButton()->isEnabled());
    // an order number that is no number: nothing written
    const int slot = int(w->Model().DocumentSlots.indexOf(QStringLiteral("9854301")));
    ASSERT_GT(slot, 300);
    w->Model().DocumentSlots[slot] = "YJ9854";
    DialogHook::clear();
    f12(w);
    EXPECT_TRUE(boxTexts().contains("医技的单据号不是合法的数值!请与系统管理员联系!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(charged(s.docNo), "0");
    EXPECT_TRUE(w->OkButton()->isEnabled());
    w->Model().DocumentSlots[slot] = QStringLiteral("9854301");

    // the scheme's total 5 fen from the lines' is refused before the bind; 4 fen is accepted below
    const qint64 doc = s.docNo;
    s.settlementBusinessNo = "JS9854";
    s.selfPay = total - s.fund + Money::parse("0.05");
    w->SetSchemeSettlement(s);
    DialogHook::clear();
    f12(w);
    EXPECT_TRUE(boxTexts().contains("本次收费金额与医保结算的总金额不符,不能收费!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(charged(doc), "0");

    // the payment cancelled (Cancel of width 80 under "G" in the Guangzhou windows): all undone.
    // The cash is the settlement's after the bind, the lines' total less the fund's part; its line
    // is rounded to the jiao, upwards under SF_ZY_FFJJ.
    s.selfPay = total - s.fund - Money::parse("0.04");
    w->SetSchemeSettlement(s);
    LoadedParameters.MZSF_FYBXJJZYXQC = "G";
    LoadedParameters.SF_SFCYSSWR = "Y";
    for (const auto& [upwards, line] : {std::pair{"Y", "12.4"}, std::pair{"N", "12.3"}}) {
        LoadedParameters.SF_ZY_FFJJ = upwards;
        DialogHook::clear();
        pay(false, [line](TfrmMZSF_CASHZF* p) {
            EXPECT_TRUE(p->BtnCancel->isVisible());
            EXPECT_EQ(p->BtnCancel->width(), 80);
            EXPECT_EQ(p->edYFJE00->text(), "12.34");
            EXPECT_EQ(p->SGrid->item(0, 1)->text(), "现金");
            EXPECT_EQ(p->SGrid->item(0, 3)->text(), line);
            EXPECT_EQ(Money::parse(p->SGrid->item(0, 5)->text()), Money::parse(line));
        });
        f12(w);
        EXPECT_EQ(charged(doc), "0") << boxTexts().join('|').toStdString();
        EXPECT_TRUE(w->OkButton()->isEnabled());
    }

    // paid: one charge under the submission's number, the fund's part on the settlement, the
    // invoice printed; F12 while the payment runs saves nothing more
    LoadedParameters.SF_SFCYSSWR = "N";
    QPointer<TfrmMZSF_FYXX00_SchemeBase> guard(w);
    DialogHook::clear();
    pay(true, [w](TfrmMZSF_CASHZF* p) {
        EXPECT_EQ(p->SGrid->item(0, 3)->text(), "12.34");
        QTest::keyClick(w, Qt::Key_F12);
    });
    f12(w);
    ASSERT_EQ(charged(doc), "1") << boxTexts().join('|').toStdString();
    const QString j = testdb::scalar("select JZDH00::text from SF_BRFY00 where DJH000 = " + QString::number(doc));
    EXPECT_EQ(testdb::scalar("select concat(HJJE00::text, '|', ZFJE00::text, '|', TCJJZF::text, '|', YBDJH0) from SF_JZB000 "
                             "where JZDH00 = " + j),
              "84.40|12.34|72.06|JS9854");
    EXPECT_EQ(testdb::scalar("select SFDJH0::text from YJ_YW0000 where YJDJH0 = 9854301"), QString::number(doc));
    ASSERT_TRUE(QFileInfo::exists(pdf_));
    QFile::remove("/tmp/schemecharge-invoice.pdf");
    QFile::copy(pdf_, "/tmp/schemecharge-invoice.pdf");  // for looking at
    EXPECT_TRUE(boxTexts().contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
}

// The residents' window: the fund pays all, so no payment dialog; an invoice that did not print
// is said, the charge stays. A linked visit's cash is rounded by the mask alone.
TEST_F(SchemeCharge, NothingToPayAndAnInvoiceThatDidNotPrint) {
    AddPdfPrinter("发票打印机", tmp_.path() + "/no/such/folder/invoice.pdf");
    TfrmMZSF_FYXX00_SchemeBase* w = open("pyjmmt", "000000009852");
    ASSERT_NE(w, nullptr);
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    ASSERT_GT(total, Money()) << boxTexts().join('|').toStdString();
    const TSchemeSettlement s = settled(total, total);
    w->SetSchemeSettlement(s);
    DialogHook::clear();
    f12(w);
    EXPECT_EQ(charged(s.docNo), "1") << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("打印失败，请重新补打本发票!")) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
    EXPECT_EQ(testdb::scalar("select ZFJE00::text from SF_JZB000 j join SF_BRFY00 f on f.JZDH00 = j.JZDH00 where f.DJH000 = " +
                             QString::number(s.docNo)),
              "0.00");
}

// A scheme settles only cash, and a window whose scheme brought no bind saves nothing.
TEST_F(SchemeCharge, OnAccountOrWithoutItsBindNothingIsCharged) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdyb", "000000009854");
    ASSERT_NE(w, nullptr);
    w->AccountCategory = 1;
    DialogHook::clear();
    EXPECT_TRUE(w->CheckEntries());
    EXPECT_EQ(boxTexts().value(0), "非现金结算，不能提交医保结算，应改为现金结算，再操作!");
    w->AccountCategory = 0;

    TfrmMZSF_FYXX00_SchemeBase* r = open("gtyb", "000000009854");
    ASSERT_NE(r, nullptr);
    const Money total = Money::parse(r->Edit("edHJJE00")->text());
    const TSchemeSettlement s = settled(total, Money());
    r->SetSchemeSettlement(s);
    DialogHook::clear();
    f12(r);
    EXPECT_TRUE(boxTexts().contains("该医保接口的提交尚未安装!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(charged(s.docNo), "0");
    EXPECT_TRUE(r->OkButton()->isEnabled());
}

// The code checks: the Guangzhou windows ask the hospital's own codes, the residents' the fee
// class's mapping; a row without any row of its look-up is listed like a blank code.
TEST_F(SchemeCharge, TheCodeChecksListEveryRowWithoutItsCode) {
    struct Restore {
        QString drug = testdb::scalar("select coalesce(YPBM00, 'null') from BM_YD0000 where YPNM00 = 50003");
        QString item = testdb::scalar("select coalesce(WBSM00, 'null') from BM_YYSFXM where SFXMID = 1001");
        static QString lit(const QString& v) { return v == "null" ? v : "'" + v + "'"; }
        ~Restore() {
            testdb::exec("update BM_YD0000 set YPBM00 = " + lit(drug) + " where YPNM00 = 50003; update BM_YYSFXM set WBSM00 = " +
                         lit(item) + " where SFXMID = 1001");
        }
    } restore;
    testdb::exec("update BM_YD0000 set YPBM00 = '' where YPNM00 = 50003; update BM_YYSFXM set WBSM00 = null where SFXMID = 1001");
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    DialogHook::clear();
    EXPECT_TRUE(w->CheckSchemeCodes());
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "错误");
    EXPECT_TRUE(DialogHook::shown()[0].text.startsWith("以下这些没有对应项目编号，请先维护好才能提交！\n\r二甲双胍片\n\r格列齐特片\n\r"))
        << DialogHook::shown()[0].text.toStdString();
    EXPECT_EQ(w->RowSchemeCode(1), "");
    EXPECT_EQ(w->DrugNameIfNoSchemeCode("50003"), "二甲双胍片");
    EXPECT_EQ(w->ItemSchemeCode("1007"), testdb::scalar("select coalesce(trim(WBSM00), '') from BM_YYSFXM where SFXMID = 1007"));

    // the residents' mapping: the decoction fee under the prescription is a fee item (its code
    // blanked here), and 胸部正位片 has no mapping row under the fee class at all
    struct Mapping {
        Mapping() {
            testdb::exec("update BM_YBSFDY set YBXMBH = '' where SFXMID = 1037 and FBBH00 = 96; "
                         "update BM_YBSFDY set FBBH00 = 95 where SFXMID = 1001 and FBBH00 = 96 and SFYP00 = 'N'");
        }
        ~Mapping() {
            testdb::exec("update BM_YBSFDY set YBXMBH = 'PJXE080037' where SFXMID = 1037 and FBBH00 = 96; "
                         "update BM_YBSFDY set FBBH00 = 96 where SFXMID = 1001 and FBBH00 = 95 and SFYP00 = 'N'");
        }
    } mapping;
    TfrmMZSF_FYXX00_SchemeBase* r = open("pyjmmt", "000000009852");
    ASSERT_NE(r, nullptr);
    r->ImportDocument("9852301", "1");
    DialogHook::clear();
    const QStringList gaps = SchemeCodeGaps(r->Model().rows, "番禺居民医保");
    EXPECT_EQ(gaps.count("中药煎药费"), 2) << gaps.join('|').toStdString();
    EXPECT_TRUE(gaps.contains("胸部正位片")) << gaps.join('|').toStdString();
    QStringList ids;
    for (int i = 1; i <= r->Model().rows.LastRow(); ++i)
        ids << r->Model().rows.Cell(FeeCol::Name, i) + ":" + r->Model().rows.Hidden(FeeHid::ItemId, i) + ":" +
                   r->Model().rows.Hidden(FeeHid::DocKind, i);
    EXPECT_TRUE(gaps.contains("血常规")) << gaps.join('|').toStdString() << " / " << ids.join('|').toStdString();
    EXPECT_FALSE(gaps.contains("黄芪饮片"));
    EXPECT_EQ(r->CheckSchemeCodes(), !gaps.isEmpty());
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// The Guangzhou class change: within the limit, with its reason, the rows re-rated by the new
// class; a refusal puts back what the load read.
TEST_F(SchemeCharge, TheGuangzhouClassChangeKeepsItsLimitAndRerates) {
    // the demo's 黄广医 has three earlier changes
    ASSERT_EQ(testdb::scalar("select count(*) from SF_JSFBXG where BRID00 = 9854"), "3");
    testdb::exec("insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values (1001, 'N', 93, '2', '0', 0.3) "
                 "on conflict do nothing");
    struct Restore {
        ~Restore() { testdb::exec("delete from BM_YBZFBL where SFXMID = 1001 and FBBH00 = 93 and YBZXLB = '2'"); }
    } restore;
    LoadedParameters.SF_XZXGTBLBCS_BZ0000 = "录入错误,病人要求";
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    w->PriceRow();
    const FeeGridRows& g = w->Model().rows;
    int xray = -1;
    for (int r = 1; r <= g.LastRow(); ++r)
        if (g.Hidden(FeeHid::DocKind, r) == "1") xray = r;
    ASSERT_GT(xray, 0);
    const QString loadedText = w->Edit("edYBMC00")->text();
    const QStringList special = testdb::scalar("select concat_ws('|', coalesce(BRLBJC, ''), YBMC00, FBMC00, FBBH00, YBZXLB, YBLB00, "
                                               "coalesce(YBBRLB, '0')) from vw_sf_fybbrlb where FBBH00 = 93 and YBLB00 = '2'")
                                    .split('|');
    // at limit 3 a fourth change is refused, counting 4; the loaded header stays
    LoadedParameters.SF_XZXGTBLBCS = 3;
    DialogHook::clear();
    w->ChangeSchemeClass(special, special.value(1));
    EXPECT_TRUE(boxTexts().contains("该病人修改“投保类别”次数4已经超过了限制次数3\r不允许再修改")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Edit("edYBMC00")->text(), loadedText);
    EXPECT_EQ(w->InsuranceCentreKind, "GZ");
    // without a limit it warns at the fourth and goes on; no reason chosen only warns
    LoadedParameters.SF_XZXGTBLBCS = 0;
    DialogHook::clear();
    DialogHook::pushAnswer(QVariant());  // no reason
    w->ChangeSchemeClass(special, special.value(1));
    EXPECT_TRUE(boxTexts().contains("该病人修改“投保类别”次数已经达到了4次")) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("未选择修改病人投保类别的原因！"));
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "(" + special.value(0) + ")" + special.value(1));
    EXPECT_EQ(w->InsuranceCentreKind, "2");
    EXPECT_TRUE(w->FeeClassChangeReason.isEmpty());
    EXPECT_EQ(g.Hidden(FeeHid::Ratio, xray), "0.3000") << "the order line takes the new class's ratio";
    // leaving with a typed text and no row puts the loaded class back and re-rates by it
    DialogHook::clear();
    w->ChangeSchemeClass({}, "广州");
    EXPECT_EQ(w->Edit("edYBMC00")->text(), loadedText);
    EXPECT_EQ(g.Hidden(FeeHid::Ratio, xray), "1");
    // on account nothing changes
    w->AccountCategory = 1;
    DialogHook::clear();
    w->ChangeSchemeClass(special, special.value(1));
    EXPECT_TRUE(boxTexts().contains("非现金结算，不能进行修改费别操作，应改为现金结算，再操作!"));
    EXPECT_EQ(w->Edit("edYBMC00")->text(), loadedText);
}

}  // namespace test_schemecharge
