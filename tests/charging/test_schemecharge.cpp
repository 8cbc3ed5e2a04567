// F12 of the scheme windows with stand-in binds of the schemes' settlements: the charge in one
// unit with the scheme bound after the settlement, the endings (paid, nothing to pay, payment
// cancelled, a step refusing, the totals apart, an invoice that did not print), the money rules of
// the payment line and the scheme-code checks.
#include "charging/cashzf.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "printing/invoicedispatch.h"
#include "schemebinds.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "orderexecution.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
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
    for (const DialogHook::Shown& b : DialogHook::shown())
        if (b.text == "打印失败，请重新补打本发票!") {  // the box, whatever failed
            EXPECT_EQ(b.kind, "box");
            EXPECT_EQ(b.title, "打印失败");
            EXPECT_EQ(b.icon, int(IconQuestion));
        }
    EXPECT_TRUE(boxTexts().contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
    EXPECT_EQ(testdb::scalar("select ZFJE00::text from SF_JZB000 j join SF_BRFY00 f on f.JZDH00 = j.JZDH00 where f.DJH000 = " +
                             QString::number(s.docNo)),
              "0.00");
}

// A desk that offers the fee list closes fee entry without the next-patient question; a scheme
// window asks it there too.
TEST_F(SchemeCharge, ASchemeWindowAsksForTheNextPatientAtAFeeListDesk) {
    const TFeeEntrySites sites = FeeEntrySites;
    struct Restore {
        TFeeEntrySites sites;
        ~Restore() { FeeEntrySites = sites; }
    } restore{sites};
    FeeEntrySites.FeeListDeskSite = true;
    TfrmMZSF_FYXX00_SchemeBase* w = open("pyjmmt", "000000009852");
    ASSERT_NE(w, nullptr);
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    ASSERT_GT(total, Money()) << boxTexts().join('|').toStdString();
    const TSchemeSettlement s = settled(total, total);
    w->SetSchemeSettlement(s);
    QPointer<TfrmMZSF_FYXX00_SchemeBase> guard(w);
    DialogHook::clear();
    f12(w);
    ASSERT_EQ(charged(s.docNo), "1") << boxTexts().join('|').toStdString();
    int asked = 0;
    for (const DialogHook::Shown& b : DialogHook::shown())
        if (b.text == "病人费用登记成功! 是否继续对其它病人进行收费登记吗?") {
            ++asked;
            EXPECT_EQ(b.kind, "question");
            EXPECT_EQ(b.title, "提示");
        }
    EXPECT_EQ(asked, 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible()) << "no: the window closes";
}

// A scheme settles only cash, and the railway window saves only what its own submission settled.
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
    EXPECT_EQ(charged(s.docNo), "0") << boxTexts().join('|').toStdString();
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
    // a class of a centre category of its own, whose ratios the rows take when it is chosen
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, PYSM00, YBZXLB) values (93, 'T', '广州特定门诊', 'GZTD', 'GZT') "
                 "on conflict do nothing");
    testdb::exec("insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values (1001, 'N', 93, 'GZT', '0', 0.3) "
                 "on conflict do nothing");
    struct Restore {
        ~Restore() {
            testdb::exec("delete from BM_YBZFBL where SFXMID = 1001 and FBBH00 = 93 and YBZXLB = 'GZT'");
            testdb::exec("delete from IC_YBBRLB where FBBH00 = 93 and YBLB00 = 'T'");
        }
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
    // the look-up offers fee class 3's insured classes, the centre's keys unseen in the order read
    auto* look = w->findChild<TInputEditBDE*>("edYBMC00");
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(w->Edit("edMZH000")->isVisibleTo(w));
    for (const char* carrier : {"edFBBH00", "edFBMC00"})
        EXPECT_FALSE(w->Edit(carrier)->isVisibleTo(w)) << carrier << " carries the class's fee class, unseen";
    EXPECT_FALSE(w->Edit("edFBBH00")->text().trimmed().isEmpty());
    EXPECT_EQ(look->QueryOption().FilterStr, "FBBH00=3");
    QStringList shown, carried;
    for (int i = 0; i < look->QueryOption().FieldNumber; ++i)
        (look->QueryOption().FieldVisible(i) ? shown : carried) << look->QueryOption().FieldCaption(i);
    EXPECT_EQ(shown, (QStringList{"病人类别", "医保类别", "费别名称", "费别码", "拼音码", "五笔码"}));
    EXPECT_EQ(look->QueryOption().FieldName(4) + "," + look->QueryOption().FieldName(5) + "," + look->QueryOption().FieldName(6),
              "YBZXLB,YBLB00,YBBRLB");
    const QString loadedText = w->Edit("edYBMC00")->text();
    const auto classRow = [](const QString& cls) {
        return testdb::scalar("select concat_ws('|', coalesce(BRLBJC, ''), YBMC00, FBMC00, FBBH00, YBZXLB, YBLB00, "
                              "coalesce(YBBRLB, '0')) from vw_sf_fybbrlb where FBBH00 = 93 and YBLB00 = '" + cls + "'")
            .split('|');
    };
    const QStringList special = classRow("T");
    ASSERT_EQ(special.value(4), "GZT") << "the look-up hands over the class's own centre category";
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
    EXPECT_EQ(w->InsuranceCentreKind, "GZT");
    EXPECT_TRUE(w->FeeClassChangeReason.isEmpty());
    EXPECT_EQ(g.Hidden(FeeHid::Ratio, xray), "0.3000") << "the order line takes the new class's ratio";
    // leaving with a typed text and no row puts the loaded class back and re-rates by it
    DialogHook::clear();
    w->ChangeSchemeClass({}, "广州");
    EXPECT_EQ(w->Edit("edYBMC00")->text(), loadedText);
    EXPECT_EQ(g.Hidden(FeeHid::Ratio, xray), "1");
    // 广州门特 belongs to the loaded class's centre: the centre category stays, the ratios too
    DialogHook::clear();
    DialogHook::pushAnswer(QVariant());  // no reason
    const QStringList chronic = classRow("2");
    w->ChangeSchemeClass(chronic, chronic.value(1));
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "(" + chronic.value(0) + ")" + chronic.value(1));
    EXPECT_EQ(w->InsuranceCentreKind, "GZ") << "the class's own centre category, not its class code";
    EXPECT_EQ(g.Hidden(FeeHid::Ratio, xray), "1");
    w->ChangeSchemeClass({}, "广州");
    // on account nothing changes
    w->AccountCategory = 1;
    DialogHook::clear();
    w->ChangeSchemeClass(special, special.value(1));
    EXPECT_TRUE(boxTexts().contains("非现金结算，不能进行修改费别操作，应改为现金结算，再操作!"));
    EXPECT_EQ(w->Edit("edYBMC00")->text(), loadedText);
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// The provincial receipt: a settlement whose invoice is one of three is printed invoice by
// invoice, each announced with its self-paid ratio, the charge paid once.
TEST_F(SchemeCharge, ThreeProvincialReceiptsArePrintedOneByOne) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    w->PriceRow();
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    ASSERT_EQ(total, Money::parse("84.40")) << boxTexts().join('|').toStdString();
    TSchemeSettlement s = settled(total, Money::parse("72.06"), "SPLIT3");
    w->SetSchemeSettlement(s);
    LoadedParameters.SF_FPLXBZ0 = "2";
    DialogHook::clear();
    // each invoice's print previews the settlement's group in the split window, invoice by invoice
    QList<qint64> previewed;
    std::function<void(QWidget*)> split = [&](QWidget* d) {
        DialogHook::pushDriver(split);
        if (auto* box = qobject_cast<QMessageBox*>(d)) {  // the ratio before each invoice
            box->accept();
            return;
        }
        auto* dlg = qobject_cast<QDialog*>(d);
        ASSERT_NE(dlg, nullptr) << d->metaObject()->className();
        EXPECT_STREQ(d->metaObject()->className(), "TfrmMZSF_FP0000_CF0000");
        previewed << CurrentInvoiceId;
        dlg->reject();
    };
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_CASHZF*>(d);
        ASSERT_NE(p, nullptr) << d->metaObject()->className();
        DialogHook::pushAnswer(true);  // "确认合计实收..."
        p->BtnConfirm->click();
        DialogHook::pushDriver(split);  // the prints once the payment is done
    });
    f12(w);
    ASSERT_EQ(charged(s.docNo), "1") << boxTexts().join('|').toStdString();
    const QString j = testdb::scalar("select JZDH00::text from SF_BRFY00 where DJH000 = " + QString::number(s.docNo));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK q join SF_JZB000 s on s.PJH000 = q.FZPJH0 where s.JZDH00 = " + j),
              "3");
    const QString first = testdb::scalar("select (m.ZFBL00 * 100)::float8::text from SF_PJSYMX m join SF_JZB000 s on "
                                         "s.PJH000 = m.PJH000 where s.JZDH00 = " + j + " order by m.XMBH00 limit 1");
    const QStringList shown = boxTexts();
    QStringList ratios;
    for (const QString& t : shown)
        if (t.contains("发票自付比率:")) ratios << t;
    ASSERT_EQ(ratios.size(), 3) << shown.join('|').toStdString();
    EXPECT_EQ(ratios[0], "第1发票自付比率:" + first + "%");
    EXPECT_EQ(ratios[1], "第2发票自付比率:10%");
    EXPECT_EQ(ratios[2], "第3发票自付比率:20%");
    const QStringList ids = testdb::scalar("select string_agg(q.PJH000::text, '|' order by q.PJH000) from SF_PJSYQK q join "
                                           "SF_JZB000 s on s.PJH000 = q.FZPJH0 where s.JZDH00 = " + j).split('|');
    QStringList seen;
    for (qint64 id : previewed) seen << QString::number(id);
    EXPECT_EQ(seen, ids + ids + ids) << "each of the three prints shows the whole group";
    EXPECT_FALSE(shown.contains("打印失败，请重新补打本发票!")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?")) << shown.join('|').toStdString();
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// 黄挂费: a fee-class-3 Guangzhou visit on the prepayment account, linked to the scheme, whose
// consultation fee the registration kept on that account as a document of its own, still to
// settle; nothing else to charge.
void addRegistrationFeeVisit() {
    testdb::exec(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values "
        "(9857, 'MZ0000009857', '黄挂费', '女', '19750101', 3, 'A', '440106197501010022', 'GZ9857', '0') on conflict do nothing;"
        "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000, "
        "JZKS00, JZYS00, JZYSXM, YBGHH0) values (9857, '000000009857', 9857, '1', to_char(current_date, 'YYYYMMDD'), '09:50:00', "
        "2001, '1', '1', 3, 3, 1, 2001, 701, '陈医生', 'GZJY00009857') on conflict do nothing;"
        "update SF_BRXXB0 set LBBH00 = '1' where GHID00 = 9857;"
        "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00) values (9857, 1, 100, 100) "
        "on conflict (BRID00, JFLBID) do update set ZYE000 = 100, XJYE00 = 100, TYJE00 = 0, YXQFJE = 0;"
        "delete from SF_BRFY00 where BRID00 = 9857 and JZDH00 = 0;"
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, GHFYBZ, CZRQ00, CZSJ00, XM0000, BRFB00, "
        "JFLBMC, CZY000, CZYXM0) values (7990009857, 9857, 0, 9857, 6.00, '000000009857', 1, 'Y', "
        "to_char(current_date, 'YYYYMMDD'), '09:50:00', '黄挂费', 3, '门诊预交金', 1, '演示收费员');"
        "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00, "
        "SFYDJ0, FPXMID) values (7990009857, 1029, 6.00, 1, 1, '普通门诊诊查费', '次', 6, 1, 6.00, 2001, 701, '1', 14)");
}

// The registration fee handed to cash at the load is charged as a line of the scheme's charge, and
// its own document goes in the same unit (the server's hand-over under the save's flag), so the
// fee is not owed twice.
TEST_F(SchemeCharge, ARegistrationFeeHandedToCashIsChargedOnceWithTheSchemeCharge) {
    addRegistrationFeeVisit();
    LoadedParameters.SF_YJJGHZXJ = "Y";
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009857");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->AccountCategory, 0) << "the load took the visit to cash";
    ASSERT_EQ(w->RegFeeDocNo, 7990009857) << boxTexts().join('|').toStdString();
    int regRows = 0;
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (w->Model().rows.InUse(r) && w->Model().rows.Hidden(FeeHid::DocKind, r).trimmed() == "2") ++regRows;
    ASSERT_EQ(regRows, 1);
    w->PriceRow();
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    ASSERT_EQ(total, Money::parse("6.00"));
    const TSchemeSettlement s = settled(total, Money::parse("4.80"));
    w->SetSchemeSettlement(s);
    DialogHook::clear();
    pay(true, [](TfrmMZSF_CASHZF* p) { EXPECT_EQ(p->edYFJE00->text(), "1.20"); });
    f12(w);
    EXPECT_FALSE(boxTexts().contains("操作标志不正确!")) << boxTexts().join('|').toStdString();
    ASSERT_EQ(charged(s.docNo), "1") << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where DJH000 = 7990009857"), "0") << "its own document is gone";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FYMX00 where DJH000 = " + QString::number(s.docNo) + " and XMBH00 = 1029"), "1")
        << "the fee is a line of the charge";
    EXPECT_EQ(testdb::scalar("select concat(j.HJJE00::text, '|', j.ZFJE00::text, '|', j.TCJJZF::text) from SF_JZB000 j "
                             "join SF_BRFY00 f on f.JZDH00 = j.JZDH00 where f.DJH000 = " + QString::number(s.docNo)),
              "6.00|1.20|4.80");

    // a cash visit with nothing to charge: the scheme windows refuse a charge of nothing in their
    // own words, without an icon
    LoadedParameters.SF_YJJGHZXJ = "N";
    testdb::exec("update SF_BRXXB0 set LBBH00 = '0' where GHID00 = 9857");
    TfrmMZSF_FYXX00_SchemeBase* n = open("gdmt", "000000009857");
    ASSERT_NE(n, nullptr);
    DialogHook::clear();
    EXPECT_TRUE(n->CheckEntries());
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "非法操作");
    EXPECT_EQ(DialogHook::shown().last().text, "病人登记的总费用为零,请重新输入收费项目!");
    EXPECT_EQ(DialogHook::shown().last().icon, int(IconNone));
}

// The scheme windows' entry checks ask with the question icon, in fee entry's words.
TEST_F(SchemeCharge, TheEntryChecksAskWithTheQuestionIcon) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* title;
        const char* text;
        std::function<void()> spoil, mend;
    };
    const QString name = w->Edit("edBRXM00")->text();
    int first = 0;
    for (int r = 1; r <= w->Model().rows.LastRow() && !first; ++r)
        if (w->Model().rows.InUse(r)) first = r;
    ASSERT_GT(first, 0);
    const QString deptName = w->Model().rows.Cell(FeeCol::Dept, first);
    const Case cases[] = {
        {"系统提示", "病人的姓名为空,请先输入病人的姓名后再进行费用登记!", [&] { w->Edit("edBRXM00")->setText(""); },
         [&] { w->Edit("edBRXM00")->setText(name); }},
        {"输入不完整", "请在第1行输入科室名称！", [&] { w->Model().rows.SetCell(FeeCol::Dept, first, ""); },
         [&] { w->Model().rows.SetCell(FeeCol::Dept, first, deptName); }},
    };
    ASSERT_EQ(first, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.spoil();
        DialogHook::clear();
        EXPECT_TRUE(w->CheckEntries());
        ASSERT_FALSE(DialogHook::shown().isEmpty());
        EXPECT_EQ(DialogHook::shown().last().title, c.title);
        EXPECT_EQ(DialogHook::shown().last().text, c.text);
        EXPECT_EQ(DialogHook::shown().last().icon, int(IconQuestion));
        c.mend();
    }
    DialogHook::clear();
    EXPECT_FALSE(w->CheckEntries()) << boxTexts().join('|').toStdString();
}

// 优惠单价处理 in the special-outpatient window: every document of the grid at the disease's prices
// in one unit, the documents taken out to be added again, the plain-quoted notice and the
// prescription picker; a refused document keeps none of the press.
TEST_F(SchemeCharge, DiscountPricesRepriceTheWindowsDocumentsAsOneUnit) {
    testdb::KeptTables kept({"YF_MZCFMX", "SF_YHBRJL"});
    testdb::exec("insert into sf_yhbzmx (YHBZID, SFYP00, XMBM00, YHDJ00) values (1, 'Y', 50003, 20.00) on conflict do nothing");
    struct Restore {
        ~Restore() { testdb::exec("delete from sf_yhbzmx where YHBZID = 1 and SFYP00 = 'Y' and XMBM00 = 50003"); }
    } restore;
    auto price = [](const QString& column, const QString& rest) {
        return testdb::scalar("select trim_scale(" + column + ")::text " + rest);
    };
    auto rowsOfKind = [](TfrmMZSF_FYXX00_SchemeBase* w, const QString& kind) {
        int n = 0;
        for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
            if (w->Model().rows.InUse(r) && w->Model().rows.Hidden(FeeHid::DocKind, r).trimmed() == kind) ++n;
        return n;
    };
    auto chooseDisease = [](const QString& disease) {
        return [disease](QWidget* d) {
            auto* list = d->findChild<QComboBox*>("edtInput");
            ASSERT_NE(list, nullptr) << d->metaObject()->className();
            list->setCurrentIndex(list->findText(disease));
            d->findChild<QPushButton*>("BtnOK")->click();
        };
    };
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    w->PriceRow();
    auto* button = w->findChild<QPushButton*>("btnYHDJCL");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisibleTo(w));
    ASSERT_EQ(rowsOfKind(w, "0"), 2);
    ASSERT_EQ(rowsOfKind(w, "1"), 1);
    const int rows = w->Model().rows.LastRow();
    const QString records = testdb::scalar("select count(*) from SF_YHBRJL");

    // no disease chosen: nothing runs
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) { d->findChild<QPushButton*>("BtnCancel")->click(); });
    button->click();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "提示");
    EXPECT_EQ(DialogHook::shown().last().text, "未选择病种名称，不进行优惠单价处理！");
    EXPECT_EQ(DialogHook::shown().last().icon, int(IconQuestion));
    EXPECT_EQ(w->Model().rows.LastRow(), rows);

    // the order charged at another desk meanwhile: the prescription repriced before it is not kept
    testdb::exec("update YJ_YW0000 set SFDJH0 = 1 where YJDJH0 = 9854301");
    DialogHook::clear();
    DialogHook::pushDriver(chooseDisease("糖尿病"));
    button->click();
    EXPECT_TRUE(boxTexts().contains("医技单号:9854301已经收费,不能修改单价!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(price("LSDJ00", "from YF_MZCFMX where CFID00 = 9854201"), "23.8");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YHBRJL"), records);
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
    EXPECT_EQ(w->Model().rows.LastRow(), rows);
    EXPECT_EQ(rowsOfKind(w, "1"), 1);
    testdb::exec("update YJ_YW0000 set SFDJH0 = 0 where YJDJH0 = 9854301");

    // both kinds repriced and committed, both taken out and named, the prescription picker next
    QString picker;
    DialogHook::clear();
    DialogHook::pushDriver(chooseDisease("糖尿病"));
    DialogHook::pushDriver([](QWidget*) {});  // the notice
    DialogHook::pushDriver([&picker](QWidget* d) { picker = d->metaObject()->className(); });
    button->click();
    EXPECT_EQ(price("LSDJ00", "from YF_MZCFMX where CFID00 = 9854201"), "20");
    EXPECT_EQ(price("LSDJ00", "from YF_MZCFMX where CFID00 = 9854202"), "15.6");  // not in the tariff
    EXPECT_EQ(price("XMDJ00", "from YJ_YWMX00 where ID0000 = 9854401"), "36");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YHBRJL").toInt(), records.toInt() + 2) << "one record per line priced";
    bool noticed = false;
    for (const DialogHook::Shown& b : DialogHook::shown())
        if (b.text == "优惠单价处理成功,请重新添加\"处方单\"以及\"医技单\"后再进行费用登记!") {
            noticed = true;
            EXPECT_EQ(b.title, "系统提示");
            EXPECT_EQ(b.icon, int(IconQuestion));
        }
    EXPECT_TRUE(noticed) << boxTexts().join('|').toStdString();
    EXPECT_EQ(picker, "TfrmZYSF_YFCFXX_ADD000");
    EXPECT_EQ(rowsOfKind(w, "0") + rowsOfKind(w, "1"), 0);
    // brought in again, the prescription carries its new price
    w->ImportDocument("9854101", "0");
    bool repriced = false;
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (w->Model().rows.Hidden(FeeHid::DocLineId, r).trimmed() == "9854201")
            repriced = Money::parse(w->Model().rows.Cell(FeeCol::Price, r)) == Money::parse("20");
    EXPECT_TRUE(repriced);
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// After an account change the prescription lines are read again and split by the window's own
// rule: the Guangzhou windows give an insured patient every line in cash, the railway window only
// a railway patient, so 黄广医 (广州医保) keeps the view's split there.
TEST_F(SchemeCharge, TheAccountChangeRereadsPrescriptionsByTheWindowsRule) {
    testdb::KeptTables kept({"YF_MZCFMX"});
    testdb::exec("update YF_MZCFMX set ZFBL00 = 0.2 where CFID00 = 9854201");  // the account pays four fifths
    const QStringList split = testdb::scalar("select concat_ws('|', trim_scale(AMOUNT), trim_scale(ZFJE00), trim_scale(JZJE00)) "
                                             "from VW_SF_CFMX00 where CFID00 = 9854201")
                                  .split('|');
    ASSERT_EQ(split.size(), 3);
    ASSERT_NE(Money::parse(split[0]), Money::parse(split[1])) << "the view splits the line";
    for (const auto& [window, allCash] : {std::pair{"gdmt", true}, std::pair{"gtyb", false}}) {
        SCOPED_TRACE(window);
        TfrmMZSF_FYXX00_SchemeBase* w = open(window, "000000009854");
        ASSERT_NE(w, nullptr);
        int row = 0;
        for (int r = 1; r <= w->Model().rows.LastRow() && !row; ++r)
            if (w->Model().rows.Hidden(FeeHid::DocLineId, r).trimmed() == "9854201") row = r;
        ASSERT_GT(row, 0);
        w->AccountCategory = 1;
        w->SetPrescriptionLock();
        const FeeGridRows& g = w->Model().rows;
        EXPECT_EQ(Money::parse(g.Cell(FeeCol::Cash, row)), Money::parse(allCash ? split[0] : split[1]));
        EXPECT_EQ(Money::parse(g.Cell(FeeCol::Account, row)), allCash ? Money() : Money::parse(split[2]));
        w->AccountCategory = 0;
        w->SetPrescriptionLock();
        w->close();
    }
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// A typed invoice serial the server refuses (letters, another cashier's book) keeps nothing and
// leaves the submission to save again under its own document number.
TEST_F(SchemeCharge, ARefusedInvoiceSerialKeepsNothingAndTheSubmission) {
    LoadedParameters.SF_PJHSC0 = "0";
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    struct Restore {
        ~Restore() { testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"); }
    } restore;
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    const TSchemeSettlement s = settled(total, Money());
    w->SetSchemeSettlement(s);
    for (const auto& [serial, message] : {std::pair{"10000AB", "发票号10000AB不合法,只能是数字"},
                                          std::pair{"2000005", "发票号2000005不在您正在使用的发票(1000001-1000500)内"}}) {
        SCOPED_TRACE(serial);
        w->Edit("edFPXH00")->setText(serial);
        DialogHook::clear();
        f12(w);
        bool said = false;
        for (const DialogHook::Shown& b : DialogHook::shown()) said = said || (b.title == "操作失败" && b.text == message);
        EXPECT_TRUE(said) << boxTexts().join('|').toStdString();
        EXPECT_EQ(charged(s.docNo), "0");
        EXPECT_TRUE(w->OkButton()->isEnabled());
        EXPECT_EQ(w->SchemeSettlement().docNo, s.docNo);
        EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
    }
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// At a letter-id site an order the executing department will not take, and a prescription another
// desk charged after the import, each keep nothing of the press; F12 saves again after either.
TEST_F(SchemeCharge, AnOrderRefusedOrAPrescriptionChargedElsewhereKeepsNothing) {
    const orderexecution::Refusing refusing;
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    w->PriceRow();
    w->Model().settings.letterCodedSite = true;
    const TSchemeSettlement s = settled(Money::parse(w->Edit("edHJJE00")->text()), Money::parse("72.06"));
    w->SetSchemeSettlement(s);
    DialogHook::clear();
    f12(w);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().first().title, w->windowTitle());
    EXPECT_EQ(DialogHook::shown().first().text, "医技单9854301执行科室未开放");
    EXPECT_EQ(DialogHook::shown().first().detail, "医技单9854301执行科室未开放\r\n") << "no detail of its own";
    EXPECT_EQ(charged(s.docNo), "0");
    EXPECT_EQ(testdb::scalar("select SFDJH0 from YJ_YW0000 where YJDJH0 = 9854301"), "0");
    EXPECT_TRUE(w->OkButton()->isEnabled());

    w->Model().settings.letterCodedSite = false;
    testdb::exec("update YF_MZCF00 set DJH000 = 1 where CFLSH0 = 9854101");
    DialogHook::clear();
    f12(w);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().first().title, "操作失败");
    EXPECT_EQ(DialogHook::shown().first().text, "处方流水号:9854101已经收费,不能重复收费!");
    EXPECT_EQ(charged(s.docNo), "0");
    EXPECT_TRUE(w->OkButton()->isEnabled());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
}

}  // namespace test_schemecharge

namespace test_schemecharge {

// Two desks change one patient's class, each within the limit when it looked: the one that
// charges first keeps its change, the other's charge is refused whole and may be retried.
TEST_F(SchemeCharge, TwoDesksChangingOnePatientsClassPassTheLimitOnce) {
    testdb::KeptParameters params({"SF_XZXGTBLBCS"});
    testdb::KeptTables changes({"SF_FBXGJL"});
    testdb::exec("update XT_XTCS00 set VALUE0 = '4' where NAME00 = 'SF_XZXGTBLBCS'");
    ASSERT_EQ(testdb::scalar("select count(*) from SF_JSFBXG where BRID00 = 9854"), "3");
    LoadedParameters.SF_XZXGTBLBCS = 4;
    LoadedParameters.SF_GFBRXJJSSFKXFB = "Y";
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    w->PriceRow();
    const QStringList city = testdb::scalar("select concat_ws('|', coalesce(BRLBJC, ''), YBMC00, FBMC00, FBBH00, YBZXLB, YBLB00, "
                                            "coalesce(YBBRLB, '0')) from vw_sf_fybbrlb where FBBH00 = 3 and YBLB00 = 'A'")
                                 .split('|');
    DialogHook::clear();
    DialogHook::pushAnswer(QVariant());  // no reason
    w->ChangeSchemeClass(city, city.value(1));
    ASSERT_EQ(w->Edit("edFBBH00")->text().trimmed(), "3") << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("该病人修改“投保类别”次数已经达到了4次")) << "this desk allowed the fourth";
    // meanwhile the other desk charged its own fourth change of this patient
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC, "
                 "CZY000, CZYXM0) values (9854950, 9854, 9854950, 0, '000000009854', 0, to_char(current_date, 'YYYYMMDD'), "
                 "'10:00:00', '黄广医', 3, '现金结算', 2, '另一收费员')");
    testdb::exec("insert into SF_FBXGJL (DJH000, JZDH00, YFBBH0, XFBBH0, BZ0000, CZY000, CZRQ00) "
                 "values (9854950, 9854950, 93, 3, '病人要求', 2, to_char(current_date, 'YYYYMMDD'))");
    const Money total = Money::parse(w->Edit("edHJJE00")->text());
    ASSERT_GT(total, Money());
    const TSchemeSettlement s = settled(total, total);
    w->SetSchemeSettlement(s);
    DialogHook::clear();
    f12(w);
    EXPECT_EQ(charged(s.docNo), "0") << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().join('|').contains("该病人修改“投保类别”次数5已经超过了限制次数4")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JSFBXG where BRID00 = 9854"), "4") << "the other desk's change alone";
    EXPECT_EQ(testdb::scalar("select SFDJH0::text from YJ_YW0000 where YJDJH0 = 9854301"), "0") << "the order stays to charge";
    EXPECT_TRUE(w->OkButton()->isEnabled());
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteAtServer()) << "nothing left open";
    // without the other desk's change the same press charges, its change recorded once
    testdb::exec("delete from SF_FBXGJL where DJH000 = 9854950");
    testdb::exec("delete from SF_BRFY00 where DJH000 = 9854950");
    DialogHook::clear();
    f12(w);
    EXPECT_EQ(charged(s.docNo), "1") << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JSFBXG where BRID00 = 9854"), "4");
}

// Lists with nothing to choose: a class change without any reason in SF_XZXGTBLBCS's remark goes on
// with the notice and no reason; 优惠单价处理 without any disease runs nothing.
TEST_F(SchemeCharge, EmptyListsOfReasonsAndDiseasesOfferNothingToChoose) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdmt", "000000009854");
    ASSERT_NE(w, nullptr);
    w->ImportDocument("9854301", "1");
    const QStringList special = testdb::scalar("select concat_ws('|', coalesce(BRLBJC, ''), YBMC00, FBMC00, FBBH00, YBZXLB, YBLB00, "
                                               "coalesce(YBBRLB, '0')) from vw_sf_fybbrlb where FBBH00 = 93 and YBLB00 = '2'")
                                    .split('|');
    LoadedParameters.SF_XZXGTBLBCS = 0;
    LoadedParameters.SF_XZXGTBLBCS_BZ0000 = "";
    int offered = -1;
    auto pickFromNothing = [&offered](QWidget* d) {
        auto* list = d->findChild<QComboBox*>("edtInput");
        ASSERT_NE(list, nullptr) << d->metaObject()->className();
        offered = list->count();
        d->findChild<QPushButton*>("BtnOK")->click();
    };
    auto closeIt = [](QWidget*) {};
    DialogHook::clear();
    DialogHook::pushDriver(closeIt);  // the fourth change's warning
    DialogHook::pushDriver(pickFromNothing);
    DialogHook::pushDriver(closeIt);  // no reason chosen
    w->ChangeSchemeClass(special, special.value(1));
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(boxTexts().contains("未选择修改病人投保类别的原因！")) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(w->FeeClassChangeReason.isEmpty());
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "(" + special.value(0) + ")" + special.value(1)) << "the class changes all the same";

    testdb::KeptTables kept({"sf_yhbzmx", "sf_yhbz00"});
    testdb::exec("delete from sf_yhbzmx; delete from sf_yhbz00");
    const int rows = w->Model().rows.LastRow();
    offered = -1;
    DialogHook::clear();
    DialogHook::pushDriver(pickFromNothing);
    DialogHook::pushDriver(closeIt);
    w->findChild<QPushButton*>("btnYHDJCL")->click();
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(boxTexts().contains("未选择病种名称，不进行优惠单价处理！")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Model().rows.LastRow(), rows);
}

}  // namespace test_schemecharge
