// The reprint desk: the search's bound values, the reprint through every route, one paper one
// serial, the provincial split of up to five pages adding up to the cent, the merge of one
// patient's invoices, and the daily fee list's layouts. The demo's rows (invoice_reprint.sql) are
// the cases; the receipt checker is clean after every test that writes.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/pjdy/pjdy.h"
#include "printing/daylists/daylistbyreprint.h"
#include "printing/invoicewindows/invoicereprintwindow.h"
#include "printing/printframe.h"
#include "printing/provincialinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/invoiceforms.h"
#include "printing/reissuedinvoice.h"
#include "printing/reportpreview.h"
#include "printing/split/invoicesplitwindow.h"
#include "shell/mainwindow.h"
#include "printing/split/provincialsplitwindow.h"
#include "printtestutil.h"
#include "invoicelayout.h"
#include "invoicingsim.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace test_invoicereprint {
namespace {

constexpr qint64 kTen = 9541000000001, kNine = 9541000000002, kOther = 9541000000003, kSameName = 9541000000004,
                 kAuditors = 9541000000005, kZero = 9541000000006, kNegative = 9541000000007;

Money M(const char* t) { return Money::parse(QString::fromLatin1(t)); }

QStringList Dialogs() {
    QStringList out;
    for (const auto& d : DialogHook::shown()) out << d.title + u':' + d.text;
    return out;
}

// Page 0 as the loader fills it: a total, its fee groups, booked and personal parts.
TProvincialSplit Original(const char* total, QList<const char*> groups) {
    TProvincialSplit s;
    s.countShown = true;
    TProvincialPage& p = s.pages[0];
    p.amounts[PaTotal] = M(total);
    for (int j = 0; j < 4; ++j) p.amounts[j] = M(j < groups.size() ? groups[j] : "0.00");
    p.amounts[PaBooked] = M("0.00");
    p.amounts[PaPersonal] = M(total);
    p.amounts[PaDrugs] = M(groups.value(0, "0.00"));
    p.amounts[PaItems] = M("0.00");
    p.serial = "000123";
    return s;
}

TEST(ProvincialShares, EveryFieldAndEveryPageAddsUp) {
    struct Case {
        const char* total;
        QList<const char*> groups;
    } cases[] = {{"0.01", {"0.01"}}, {"0.02", {"0.01", "0.01"}}, {"9.00", {"4.00", "5.00"}},
                 {"10.00", {"3.33", "0.01", "6.66"}}, {"-10.00", {"-4.00", "-6.00"}}};
    for (const Case& c : cases)
        for (int n = 2; n <= 5; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 into %2").arg(c.total).arg(n).toStdString());
            TProvincialSplit s = Original(c.total, c.groups);
            s.DistributeAmounts(n);
            for (int f = 0; f < PaAmountCount; ++f) {
                Money sum;
                for (int k = 1; k <= n; ++k) sum += s.pages[k].amount(f);
                EXPECT_EQ(sum, s.pages[0].amount(f)) << "field " << f;
            }
            for (int k = 1; k <= n; ++k) {
                const TProvincialPage& p = s.pages[k];
                EXPECT_EQ(p.amount(0) + p.amount(1) + p.amount(2) + p.amount(3), p.amount(PaTotal)) << "page " << k;
                EXPECT_EQ(p.amount(PaBooked) + p.amount(PaPersonal), p.amount(PaTotal)) << "page " << k;
                for (int f = 0; f < PaAmountCount; ++f)
                    EXPECT_FALSE(p.amount(f).units() * s.pages[0].amount(PaTotal).units() < 0) << "sign of " << f;
                EXPECT_EQ(p.capitals, MoneyToChinese(p.amount(PaTotal)));
            }
        }
    // the worked examples: 10.00 in three is 3.33, 3.33, 3.34 and uneven; 9.00 in three is even
    TProvincialSplit ten = Original("10.00", {"10.00"});
    ten.DistributeAmounts(3);
    EXPECT_EQ((QStringList{ten.pages[1].amount(PaTotal).toString(2), ten.pages[2].amount(PaTotal).toString(2),
                           ten.pages[3].amount(PaTotal).toString(2)}),
              (QStringList{"3.33", "3.33", "3.34"}));
    EXPECT_EQ(ten.EvenFlag(3), "N");
    EXPECT_EQ(Original("9.00", {"9.00"}).EvenFlag(3), "Y");
    // 0.02 in five: four pages of 0.00 and a last of 0.02; the check refuses the first blank page
    TProvincialSplit small = Original("0.02", {"0.02"});
    small.count = 5;
    small.DistributeAmounts(5);
    EXPECT_EQ(small.pages[5].amount(PaTotal), M("0.02"));
    EXPECT_EQ(small.pages[1].ratioLabel, "自付比率(0)");
    EXPECT_EQ(small.CheckNewInvoices(), "打印失败，请核对[新发票1]的内容，系统不允许打印空白发票！");
    // a zero page anywhere is refused, not only on pages 1 and 2
    TProvincialSplit late = Original("10.00", {"10.00"});
    late.count = 4;
    late.DistributeAmounts(4);
    late.pages[3].amounts[PaTotal] = Money();
    EXPECT_EQ(late.CheckNewInvoices(), "打印失败，请核对[新发票3]的内容，系统不允许打印空白发票！");
}

// Each new page notes the bank-card part its registration books: the first pages in turn up to
// their totals, the last what is left; the page prints it.
TEST(ProvincialShares, EachPageNotesTheBankCardPartItIsBookedWith) {
    struct Case {
        const char *total, *card;
        int n;
        QStringList notes;
    } cases[] = {{"10.00", "4.00", 3, {"3.33", "0.67", ""}},
                 {"10.00", "10.00", 2, {"5.00", "5.00"}},
                 {"-10.00", "-4.00", 3, {"-3.33", "-0.67", ""}},
                 {"10.00", "4.00", 1, {"4.00"}},
                 {"10.00", "", 3, {"", "", ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 card %2 in %3").arg(c.total, c.card).arg(c.n).toStdString());
        TProvincialSplit s = Original(c.total, {c.total});
        s.pages[0].bankCard = c.card;
        s.count = c.n;
        s.DistributeAmounts(c.n);
        QStringList notes;
        for (int k = 1; k <= c.n; ++k) notes << s.pages[k].bankCard;
        EXPECT_EQ(notes, c.notes);
        s.LoadPageFields(1);
        EXPECT_EQ(ProvincialInvoiceReportFields.BankCardAmount, c.notes.value(0));
    }
}

// A print of something registered and committed that fails asks whether to print again; yes
// runs the print alone again (nothing is registered in it), no ends it.
TEST(ProvincialShares, AFailedPrintAfterTheCommitOnlyPrintsAgain) {
    DialogHook::activate();
    DialogHook::clear();
    int runs = 0;
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(false);
    PrintRegistered(QStringLiteral("补打发票(票据序号R0000009)"), [&] {
        ++runs;
        throw std::runtime_error("打印机不能打印");
    });
    EXPECT_EQ(runs, 2);  // once, then once again on yes; no ends the asking
    const QString box = QStringLiteral("提示:补打发票(票据序号R0000009)已经登记,打印失败:打印机不能打印\r是否重新打印?(不再登记)");
    EXPECT_EQ(Dialogs(), (QStringList{box, box}));
    DialogHook::clear();
    runs = 0;
    DialogHook::pushAnswer(true);
    PrintRegistered(QStringLiteral("合并发票(票据序号R0000010)"), [&] {
        if (++runs == 1) throw std::runtime_error("纸张用完");
    });
    EXPECT_EQ(runs, 2);  // printed on the second run: no further question
    EXPECT_EQ(Dialogs().size(), 1);
    DialogHook::clear();
}

TEST(ProvincialShares, SerialsAreNumberedExactlyAndAreHints) {
    TProvincialSplit s;
    struct Case {
        const char* serial;
        int k;
        std::optional<QString> want;
    } cases[] = {
        {"000000000000000000000000000999", 3, QStringLiteral("000000000000000000000000001001")},
        {"9999999999999999999999999", 2, QStringLiteral("10000000000000000000000000")},  // 25 digits and a carry
        {"0042", 1, QStringLiteral("0042")},
        {"", 4, QString()},
        {"0", 4, QString()},  // "0": none typed
        {"abc", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        s.pages[0].serial = c.serial;
        EXPECT_EQ(s.NumberedSerial(c.k), c.want) << c.serial;
    }
}

TEST(ReprintRoutes, KindTemplatePreviewAndInvoicingSystemChooseTheWay) {
    using R = ReprintRoute;
    struct Case {
        const char *kind, *templ, *preview;
        bool kp;
        R route;
    } cases[] = {
        {"0", "N", "N", false, R::StandardReprint},    {"0", "Y", "Y", false, R::StandardReprint},
        {"1", "N", "N", false, R::CityInvoice},        {"0", "N", "N", true, R::InvoicingSystem},
        {"1", "N", "Y", true, R::InvoicingSystem},     {"2", "N", "Y", false, R::TenInvoiceSplit},
        {"2", "N", "N", true, R::TenInvoiceSplit},     {"2", "Y", "Y", false, R::ProvincialRegistered},
        {"2", "Y", "N", false, R::ProvincialUnregistered}, {"2", "Y", "", true, R::ProvincialUnregistered},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseReprintRoute(c.kind, c.templ, c.preview, c.kp), c.route) << c.kind << c.templ << c.preview << c.kp;
}

class InvoiceReprint : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        testdb::UseInvoiceLayout(LoadedParameters);
        LoadedParameters.NEWFPGS = "Y";
        LoadedParameters.SF_SFYDDYJ = "Y";
        LoadedParameters.SF_FPLXBZ0 = "0";
        LoadedParameters.SF_PJHSC0 = "1";
        LoadedParameters.SF_SFQYCZPJKPJK = "N";
        LoadedParameters.SF_MZFPPDSFXYBR = "Y";
        LoadedParameters.SF_SFQYXFP_GZ = "N";
        LoadedParameters.SF_SFCFFP = "Y";
        LoadedParameters.MZFP00 = "Y";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        AddPdfPrinter("发票打印机", folder.file("invoice.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.InvoicePrinter = "发票打印机";
        SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
        SetPreviewsHidden(true);
        // a preview is printed where a test can read it, and closed
        SetInvoicePreviewObserver([this](TFormRpPreview* p) {
            ++previews_;
            PrintReportDocument(p->Document(), "默认打印机");
        });
        book_ = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
        bookEnd_ = testdb::scalar("select PJZZH0 from BM_PJLYQK where PJLYID = 1");
        ASSERT_EQ(faults(), "0");
    }
    void TearDown() override {
        RollBackQuietly();
        EXPECT_EQ(faults(), "0") << "the receipt checker after the test: "
                              << testdb::scalar("select string_agg(concat(PJXH00, ' ', FAULT), ', ') from kv_pj_check_books(1)").toStdString();
        testdb::exec(QStringLiteral("delete from SF_FYMX00 where DJH000 between 954200001 and 954200099;"
                                    "delete from SF_BRFY00 where DJH000 between 954200001 and 954200099;"));
        testdb::exec(QStringLiteral(
            "create temp table if not exists t_b61 (id numeric); delete from t_b61;"
            "insert into t_b61 with recursive c(id) as (select PJH000 from SF_PJSYQK where CFYPJH between 9541000000001"
            " and 9541000000099 union select q.PJH000 from SF_PJSYQK q join c on q.CFYPJH = c.id) select id from c;"
            "delete from SF_PJSYMX where PJH000 in (select id from t_b61);"
            "delete from SF_PJSYQK where PJH000 in (select id from t_b61) or ZFYY00 = '补打发票未打印即拆分';"
            "update SF_PJSYQK set NEWPJH = null, PJZT00 = '0', ZFYY00 = null, SFDY00 = 'Y', PJXH00 = concat('R000000', PJH000 - 9541000000000)"
            " where PJH000 between 9541000000001 and 9541000000007;"
            "update BM_PJLYQK set PJDQH0 = '%1', PJZZH0 = '%2' where PJLYID = 1;")
                         .arg(book_, bookEnd_));
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        SetPreviewsHidden(false);
        SetInvoicePreviewObserver({});
        SetPrintTemplateFolder(QString());
        RemovePdfPrinters();
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString faults() { return testdb::scalar("select count(*) from kv_pj_check_books(1)"); }
    // the state of an invoice and what was registered from it: "state|new invoices|their serials"
    static QString outcome(qint64 id) {
        return testdb::scalar(QStringLiteral("select concat(o.PJZT00, '|', (select count(*) from SF_PJSYQK n where n.CFYPJH = o.PJH000),"
                                             " '|', (select string_agg(coalesce(n.PJXH00, '-'), ',' order by n.PJH000) from SF_PJSYQK n"
                                             " where n.CFYPJH = o.PJH000)) from SF_PJSYQK o where o.PJH000 = %1")
                                  .arg(id));
    }
    QString next(int k = 0) const {
        return QString::number(book_.toLongLong() + k).rightJustified(book_.size(), u'0');
    }
    std::unique_ptr<TfrmMZSF_FPPrint> window(bool listQuery = false) {
        auto w = std::make_unique<TfrmMZSF_FPPrint>(nullptr, listQuery);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        w->edCZY000->clear();
        return w;
    }
    static void pick(TfrmMZSF_FPPrint& w, qint64 id) {
        for (int i = 0; i < w.Rows().size(); ++i)
            if (w.Rows()[i].InvoiceId == id) {
                w.DBGrid1->setCurrentCell(i, 0);
                return;
            }
        ADD_FAILURE() << "invoice " << id << " not listed";
    }
    TempFolder folder;
    QString book_, bookEnd_;
    int previews_ = 0;
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
};

TEST_F(InvoiceReprint, TheSearchBindsEveryValueAndMatchesPaddedNumbers) {
    auto w = window();
    auto ids = [&] {
        QList<qint64> out;
        for (const TInvoiceDeskRow& r : w->Rows()) out << r.InvoiceId;
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char *name, *registration, *invoice;
        QList<qint64> want;
        const char* record = "";
    } cases[] = {
        {"潘补", "", "", {kTen, kNine, kOther, kSameName, kAuditors, kZero, kNegative}},
        {"潘%", "", "", {}},   // "%" is a character of the name
        {"_补打", "", "", {}},  // and so is "_"
        {"", "000000095411", "", {kSameName}},
        {"", "1234567890123", "", {}},  // the box holds 12 characters: no registration of that number
        {"", "", "9541000000002", {kNine}},
        {"", "", "", {kSameName}, " MZ0000009541 "},  // typed with blanks, stored trimmed
    };
    for (const Case& c : cases) {
        w->edbrxm->setText(QString::fromUtf8(c.name));
        w->edGHH000->setText(QString::fromUtf8(c.registration));
        w->edJZDH00->setText(QString::fromUtf8(c.invoice));
        w->edBRBLH0->setText(QString::fromUtf8(c.record));
        QTest::mouseClick(w->BtnQuery, Qt::LeftButton);
        QList<qint64> got;
        for (qint64 id : ids())
            if (id >= kTen && id <= kNegative) got << id;
        EXPECT_EQ(got, c.want) << c.name << "|" << c.registration;
        // the search empties its number and name boxes, and the buttons follow the result
        EXPECT_TRUE(w->edbrxm->text().isEmpty());
        EXPECT_EQ(w->btnHBDY00->isEnabled(), !w->Rows().isEmpty());
    }
    const QString out = qEnvironmentVariable("KAVREL_PRINT_OUT");
    if (!out.isEmpty()) {
        w->edbrxm->setText("潘补打");
        w->resize(1100, 600);
        w->QueryInvoices();
        w->grab().save(out + QStringLiteral("/reprint-window.png"));
    }
    DialogHook::clear();
    w->edJZDH00->setText("12a");
    QTest::mouseClick(w->BtnQuery, Qt::LeftButton);
    EXPECT_EQ(Dialogs(), QStringList{"提示:票据号[12a]不是有效的数字,请重新输入!"});
}

// The standard layout: registered under the book's next serial and committed, then printed; a
// second press on the same row reprints nothing more; the refusals come before any question.
TEST_F(InvoiceReprint, AReprintTakesOneSerialAndTheRefusalsComeFirst) {
    auto w = window();
    w->edbrxm->setText("潘补打");
    w->QueryInvoices();
    pick(*w, kTen);
    DialogHook::pushAnswer(true);  // the old paper is back
    w->BtnPrintClick();
    EXPECT_EQ(outcome(kTen), "1|1|" + next());
    EXPECT_TRUE(Dialogs().contains("补打确认: 在补打发票之前,请确认已收回病人手中的旧发票! 确定要进行发票补打吗?"));
    EXPECT_TRUE(QFile::exists(folder.file("invoice.pdf")));
    EXPECT_EQ(faults(), "0");
    // the row still listed: the server finds it reprinted and takes no second serial
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->BtnPrintClick();
    EXPECT_EQ(outcome(kTen), "1|1|" + next());
    EXPECT_TRUE(Dialogs().join('|').contains("该发票已经补打、拆分、合并或作废,请重新查找该发票!")) << Dialogs().join('|').toStdString();
    struct Case {
        qint64 id;
        QString shown;
    } refusals[] = {
        {kNegative, "系统提示:发票的总金额为负数,系统自动不打印该发票!"},
        {kAuditors, "非法操作:发票补打应该由该发票的所有人补打,您的身份不合法!"},
    };
    for (const Case& c : refusals) {
        DialogHook::clear();
        pick(*w, c.id);
        w->BtnPrintClick();
        EXPECT_EQ(Dialogs(), QStringList{c.shown});
        EXPECT_EQ(outcome(c.id), "0|0|");
    }
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    pick(*w, kZero);
    w->BtnPrintClick();
    EXPECT_EQ(Dialogs().value(1), "系统提示:发票的总金额为零,系统自动不打印该发票!");
    EXPECT_EQ(outcome(kZero), "0|0|");
}

// The owner is checked again by the server, by number: a cashier of the same name is refused.
TEST_F(InvoiceReprint, TheServerRefusesAnotherCashiersInvoiceByNumber) {
    testdb::exec("update SF_PJSYQK set CZYXM0 = '演示收费员' where PJH000 = 9541000000005");
    const TSelfServiceRegistration r = RegisterSelfServicePrint(kAuditors, "0");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "发票补打应该由该发票的所有人补打,您的身份不合法!");
    EXPECT_EQ(outcome(kAuditors), "0|0|");
    testdb::exec("update SF_PJSYQK set CZYXM0 = '演示审核员' where PJH000 = 9541000000005");
}

// Opened as 门诊处方清单查询 the window has no reprint, serial or merge; the lists still work.
TEST_F(InvoiceReprint, ThePrescriptionQueryHasNoReprintControls) {
    auto w = window(true);
    EXPECT_EQ(w->windowTitle(), "门诊处方清单查询");
    for (QWidget* c : {static_cast<QWidget*>(w->BtnPrint), static_cast<QWidget*>(w->edFPXH00),
                       static_cast<QWidget*>(w->btnHBDY00)})
        EXPECT_FALSE(c->isVisible()) << c->objectName().toStdString();
    w->edbrxm->setText("潘补打");
    w->QueryInvoices();
    EXPECT_TRUE(w->btnQDInfo->isEnabled());
    EXPECT_TRUE(w->btnPrintCFQD->isEnabled());
    pick(*w, kTen);
    w->BtnPrintClick();  // hidden: nothing happens
    EXPECT_EQ(outcome(kTen), "0|0|");
}

// From the main menu: 门诊处方清单查询 always opens a list of its own; 门诊病人票据补打 opens the
// reprint window and brings that one forward again, never the prescription-list query.
TEST_F(InvoiceReprint, TheMenuOpensTheReprintWindowAndThePrescriptionQueryApart) {
    TempFolder programDir;
    SetProgramFolder(programDir.path());
    const auto session = LoginSession;
    LoginSession.OperatorId = 0;
    LoginSession.OperatorName = "系统管理员";
    LoginSession.ParamCache = new Tparameter("4");
    CurrentExchangeDir = programDir.path() + "/";
    {
        auto main = std::make_unique<TfrmMain>();
        main->show();
        auto open = [&](const char* action) -> TfrmMZSF_FPPrint* {
            QAction* a = main->ActionByName(action);
            EXPECT_TRUE(a && a->isEnabled()) << action;
            if (!a) return nullptr;
            const QList<TfrmMZSF_FPPrint*> before = main->findChildren<TfrmMZSF_FPPrint*>();
            a->trigger();
            QApplication::processEvents();
            for (TfrmMZSF_FPPrint* w : main->findChildren<TfrmMZSF_FPPrint*>())
                if (!before.contains(w)) return w;
            return nullptr;
        };
        TfrmMZSF_FPPrint* query = open("Action_CX_CFQD");
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->windowTitle(), "门诊处方清单查询");
        EXPECT_FALSE(query->BtnPrint->isVisible());
        TfrmMZSF_FPPrint* reprint = open("Action_FY_FP");
        ASSERT_NE(reprint, nullptr) << "the query window was brought forward instead";
        EXPECT_TRUE(reprint->windowTitle().startsWith("门诊病人发票补打"));
        EXPECT_TRUE(reprint->BtnPrint->isVisible());
        EXPECT_EQ(open("Action_FY_FP"), nullptr);  // the open one comes forward
        EXPECT_NE(open("Action_CX_CFQD"), nullptr);  // each query is another window
        EXPECT_EQ(main->findChildren<TfrmMZSF_FPPrint*>().size(), 3);
    }
    delete LoginSession.ParamCache;
    LoginSession = session;
}

// The invoicing system on (kind other than "2"): the reprint is registered, then the old ticket
// voided, then the settlement handed over; nothing prints here. A void the system refuses stops
// before the hand-over, so the settlement never has two live tickets; a hand-over the system does
// not answer (timed out) leaves a failed log row and the invoice's own serial; a hand-over that
// goes through writes its ticket on the new invoice. The reprint stays registered once throughout.
TEST_F(InvoiceReprint, TheInvoicingSystemVoidsFirstAndHandsOverOnlyAfter) {
    struct Case {
        qint64 invoice;
        const char *scenario, *paper;
        const char* logs;  // the settlement's log rows: state, success, reply
        const char* box;   // the box the cashier sees, "" none
        bool ticketWritten;
    } cases[] = {
        {kTen, "void=fail", "R0000001", "1|0|作废失败:开票系统拒绝作废",
         "操作失败:作废失败:开票系统拒绝作废;提示:开票系统作废票据失败！", false},
        {kNine, "issue=timeout", "R0000002", "1|1|作废成功:票据号=R0000002;0|0|开票系统没有应答,请稍后再试!",
         "转入开票不成功:开票系统没有应答,请稍后再试!", false},
        {kOther, "", "R0000003", "1|1|作废成功:票据号=R0000003;0|1|转入开票成功:票据类型=MZ01|票据号=00001001", "", true},
    };
    // the invoicing system numbers the papers: the books number none (a site has one or the other)
    LoadedParameters.SF_PJHSC0 = "0";
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'SF_PJHSC0'");
    const auto books = qScopeGuard([] { testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        InvoicingSimSession kp;
        kp.account("CLERK7", "kpuser7", "8801", "s3cret", "1");
        // the demo's papers were handed out by the invoicing system: it knows their tickets
        kp.scenario(QByteArray("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\n"
                               "[issued]\nMZ01=R0000001,R0000002,R0000003\n[scenario]\n") +
                    c.scenario + "\n");
        LoadedParameters.SF_SFQYCZPJKPJK = "Y";
        LoadedParameters.SF_QYKPXT = "Y";
        const qint64 settlement = c.invoice - 9541000000000 + 9540000000000;
        auto w = window();
        w->edbrxm->setText("潘补打");
        w->QueryInvoices();
        pick(*w, c.invoice);
        DialogHook::clear();
        DialogHook::pushAnswer(true);
        w->BtnPrintClick();
        EXPECT_EQ(outcome(c.invoice), c.ticketWritten ? QStringLiteral("1|1|00001001") : QStringLiteral("1|1|-"));
        EXPECT_EQ(testdb::scalar(QStringLiteral("select string_agg(concat(pjzt00, '|', cgbz00, '|', bz0000), ';' order by zrkpid)"
                                                " from sf_zrkpqk where jzdh00 = %1").arg(settlement)),
                  QString::fromUtf8(c.logs));
        const QStringList boxes = ShownBoxes().filter(QRegularExpression(QStringLiteral("^(提示|转入开票不成功|操作失败):")));
        EXPECT_EQ(boxes.join(u';'), QString::fromUtf8(c.box)) << ShownBoxes().join(u';').toStdString();
        QFile log(kp.sim.file("kpjk-sim.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString calls = QString::fromUtf8(log.readAll());
        EXPECT_EQ(calls.count("PDelPj 票据类型=MZ01|票据号=" + QString::fromLatin1(c.paper)), 1) << calls.toStdString();
        EXPECT_EQ(calls.count("PZrPj"), c.ticketWritten || QByteArray(c.scenario) == "issue=timeout" ? 1 : 0)
            << calls.toStdString();
        EXPECT_EQ(QFile::exists(kp.sim.file("invoice_MZ01_00001001.txt")), c.ticketWritten);
        EXPECT_FALSE(QFile::exists(folder.file("invoice.pdf")));  // nothing printed here
        testdb::exec(QStringLiteral("delete from sf_zrkpqk where jzdh00 = %1").arg(settlement));
    }
}

// With the books numbering the papers and the invoicing system on, the ticket goes where the hand-over
// writes it and the book serial the paper took stays accounted in its book as a void of its own: the
// reprint's hand-over and the charge's alike.
TEST_F(InvoiceReprint, AHandedOverTicketKeepsTheBookSerialAccounted) {
    const QString origBook = testdb::scalar(QStringLiteral("select coalesce(PJLYID::text, 'null') from SF_PJSYQK where PJH000 = %1").arg(kNine));
    const auto cleanup = qScopeGuard([&] {
        testdb::exec(QStringLiteral("delete from SF_PJSYQK where ZFYY00 like '开票系统出票%%';"
                                    "update SF_PJSYQK set PJLYID = %1 where PJH000 = %2;"
                                    "delete from sf_zrkpqk where jzdh00 in (%3, %4);"
                                    "update BM_PJLYQK set PJDQH0 = '%5' where PJLYID = 1;")
                         .arg(origBook).arg(kNine).arg(kOther - 9541000000000 + 9540000000000)
                         .arg(kNine - 9541000000000 + 9540000000000).arg(book_));
    });
    InvoicingSimSession kp;
    kp.account("CLERK7", "kpuser7", "8801", "s3cret", "1");
    kp.scenario(QByteArray("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\n"
                           "[issued]\nMZ01=R0000001,R0000002,R0000003\n[scenario]\n"));
    LoadedParameters.SF_PJHSC0 = "1";
    LoadedParameters.SF_SFQYCZPJKPJK = "Y";
    LoadedParameters.SF_QYKPXT = "Y";
    // the bookkeeping of one book serial: "serial|book|state|reason" of its rows
    const auto rowsOf = [](const QString& serial) {
        return testdb::scalar(QStringLiteral("select string_agg(concat(PJXH00, '|', PJLYID, '|', PJZT00, '|', ZFYY00), ';' order by PJH000)"
                                             " from SF_PJSYQK where PJXH00 = '%1' and PJLYID = 1").arg(serial));
    };
    {  // the reprint: the new invoice took the book's next serial, the hand-over gives it the ticket
        const QString serial = next();
        auto w = window();
        w->edbrxm->setText("潘补打");
        w->QueryInvoices();
        pick(*w, kOther);
        DialogHook::clear();
        DialogHook::pushAnswer(true);
        w->BtnPrintClick();
        EXPECT_EQ(outcome(kOther), "1|1|00001001");
        EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(PJLYID, '|', PJZT00) from SF_PJSYQK where CFYPJH = %1").arg(kOther)), "|0");
        EXPECT_EQ(rowsOf(serial), serial + "|1|1|开票系统出票00001001");
        EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), next(1));
        EXPECT_EQ(faults(), "0");
    }
    {  // the charge's hand-over of an invoice it printed under a book serial
        const QString serial = next(1);
        testdb::exec(QStringLiteral("update SF_PJSYQK set PJLYID = 1, PJXH00 = '%1' where PJH000 = %2;"
                                    "update BM_PJLYQK set PJDQH0 = '%3' where PJLYID = 1;")
                         .arg(serial).arg(kNine).arg(next(2)));
        ASSERT_EQ(faults(), "0");
        const qint64 settlement = kNine - 9541000000000 + 9540000000000;
        ASSERT_EQ(KpConnect(), 1);
        const QString ticket = KpGetCurrentTicketNo("MZ01");
        ASSERT_EQ(ticket, "00001002");
        KpTransferInvoice("MZ01", ticket, 1, settlement);
        EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(PJXH00, '|', PJLYID) from SF_PJSYQK where PJH000 = %1").arg(kNine)),
                  "00001002|");
        EXPECT_EQ(rowsOf(serial), serial + "|1|1|开票系统出票00001002");
        EXPECT_EQ(faults(), "0");
        // handed over again (the re-transfer): no second void of the serial
        KpTransferInvoice("MZ01", ticket, 1, settlement);
        EXPECT_EQ(rowsOf(serial), serial + "|1|1|开票系统出票00001002");
    }
}

// The routes that print at the desk, driven from the window: the city certificate (kind "1")
// prints the settlement's new invoice as after the charge; kind "2" without the template path
// opens the ten-invoice split window on the reprint; with it and MZFP00 "N" the provincial window
// opens at once and registers when it prints. Each takes one serial of the book.
TEST_F(InvoiceReprint, EveryDeskRoutePrintsTheReprintUnderOneSerial) {
    struct Case {
        const char *kind, *templ, *preview;
        qint64 invoice;
        const char* opened;  // the split window the route opens, "" none
    } cases[] = {
        {"1", "N", "Y", kTen, ""},
        {"2", "N", "Y", kNine, "TfrmMZSF_FP0000_CF0000"},
        {"2", "Y", "N", kOther, "TfrmMZSF_FP0000_CF0000_New"},
    };
    int taken = 0;  // serials of the book the earlier cases took
    // the ten-invoice window prints through the slip library, its paper a PDF here
    SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    qputenv("KAVREL_PJDY_PDF", QFile::encodeName(folder.file("invoice.pdf")));
    const auto slips = qScopeGuard([] {
        qunsetenv("KAVREL_PJDY_PDF");
        SetPjdyLibraryPath(QString());
    });
    for (const Case& c : cases) {
        SCOPED_TRACE((c.kind + QByteArray(c.templ) + c.preview).toStdString());
        LoadedParameters.SF_FPLXBZ0 = c.kind;
        LoadedParameters.SF_SFQYXFP_GZ = c.templ;
        LoadedParameters.MZFP00 = c.preview;
        QFile::remove(folder.file("invoice.pdf"));
        auto w = window();
        w->edbrxm->setText("潘补打");
        w->QueryInvoices();
        pick(*w, c.invoice);
        const QString serial = w->edFPXH00->text();
        EXPECT_EQ(serial, next(taken));
        DialogHook::clear();
        QString opened;
        if (!*c.opened) DialogHook::pushAnswer(true);  // the old paper is back
        else DialogHook::pushDriver(PressYesOnBox);
        if (*c.opened)
            DialogHook::pushDriver([&](QWidget* d) {
                opened = QString::fromLatin1(d->metaObject()->className());
                if (auto* ten = qobject_cast<TfrmMZSF_FP0000_CF0000*>(d)) {
                    EXPECT_EQ(ten->edit(1, "edFPXH0")->text(), "[补打]" + serial);
                    QTest::mouseClick(ten->BtnPrint, Qt::LeftButton);
                } else if (auto* prov = qobject_cast<TfrmMZSF_FP0000_CF0000_New*>(d)) {
                    EXPECT_EQ(prov->edit(1, "edFPXH")->text(), "(补打)" + serial);
                    QTest::mouseClick(prov->BtnPrint, Qt::LeftButton);
                }
            });
        w->BtnPrintClick();
        EXPECT_EQ(opened, QString::fromLatin1(c.opened));
        EXPECT_EQ(outcome(c.invoice), "1|1|" + next(taken)) << Dialogs().join(u'|').toStdString();
        ASSERT_TRUE(QFile::exists(folder.file("invoice.pdf"))) << Dialogs().join(u'|').toStdString();
        const QString text = ReadPdf(folder.file("invoice.pdf")).pageTexts.join(u'\n');
        EXPECT_TRUE(text.contains(next(taken))) << text.toStdString();
        EXPECT_EQ(w->edFPXH00->text(), next(taken + 1));  // the box shows the book's next paper
        EXPECT_EQ(faults(), "0");
        ++taken;
    }
}

// The provincial split of 10.00 (4.00 medicine, 6.00 examination) into three: one unit, three
// serials in page order, each page printed with its own serial and amounts.
TEST_F(InvoiceReprint, AProvincialSplitRegistersEveryPageInOneUnitThenPrints) {
    LoadedParameters.SF_FPLXBZ0 = "2";
    LoadedParameters.SF_SFQYXFP_GZ = "Y";
    TProvincialSplit s;
    s.SettlementNo = "9540000000001";
    s.InvoiceId = QString::number(kTen);
    s.PatientId = "9540";
    s.SplitAllowed = "Y";
    s.ReprintFlag = "Y";
    s.InvoiceSerial = "0";
    s.FormShow();
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.pages[1].amount(PaTotal), M("10.00"));
    ASSERT_TRUE(s.Add());
    ASSERT_TRUE(s.Add());
    EXPECT_EQ(s.pages[3].amount(PaTotal), M("3.34"));
    EXPECT_EQ(s.pages[3].amount(PaMedicine) + s.pages[3].amount(PaTreatment), M("3.34"));
    EXPECT_TRUE(s.PrintRun(false));
    EXPECT_EQ(outcome(kTen), "3|3|" + next(0) + u',' + next(1) + u',' + next(2));
    EXPECT_EQ(testdb::scalar("select sum(BRZJE0) || '|' || sum(XJJE00) from SF_PJSYQK where CFYPJH = 9541000000001"),
              "10.00|10.00");
    EXPECT_TRUE(QFile::exists(folder.file("invoice.pdf")));
    // each page again onto a paper of its own, as the run printed it: its serial and amounts
    QStringList papers;
    for (int k = 1; k <= 3; ++k) {
        papers << folder.file(QStringLiteral("page-%1.pdf").arg(k));
        RemovePdfPrinters();
        AddPdfPrinter("发票打印机", papers.last());
        s.LoadPageFields(k);
        PrintProvincialInvoiceReport(s.SettlementNo, s.InvoiceId, s.PatientId, "Y", 3, "N", "Y",
                                     ProvincialInvoiceReportFields.Serial);
    }
    const char* const totals[] = {"3.33", "3.33", "3.34"};
    for (int k = 0; k < 3; ++k) {
        const QString text = ReadPdf(papers[k]).pageTexts.join(u'\n');
        EXPECT_TRUE(text.contains("NO:" + next(k))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(totals[k]))) << text.toStdString();
        KeepForLooking(papers[k]);
    }
}

// Paid 4.00 by bank card, the split's pages note the card part the server books on each of them.
TEST_F(InvoiceReprint, ASplitPageNotesTheBankCardPartItIsBookedWith) {
    testdb::exec("update SF_PJSYQK set YHKJE0 = 4.00, XJJE00 = 6.00 where PJH000 = 9541000000001;"
                 "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, JFBZ00, ZFFS00, PJH000, JZDH00)"
                 " values (954200099, 1, 9540, 0, 4.00, to_char(current_date, 'YYYYMMDD'), '10:00:00', '4', 8,"
                 " '9541000000001', 9540000000001)");
    const auto undo = qScopeGuard([] {
        testdb::exec("delete from SF_BRJFB0 where DJH000 = 954200099;"
                     "update SF_PJSYQK set YHKJE0 = 0, XJJE00 = 10.00 where PJH000 = 9541000000001");
    });
    LoadedParameters.SF_FPLXBZ0 = "2";
    LoadedParameters.SF_SFQYXFP_GZ = "Y";
    TProvincialSplit s;
    s.SettlementNo = "9540000000001";
    s.InvoiceId = QString::number(kTen);
    s.PatientId = "9540";
    s.SplitAllowed = "Y";
    s.ReprintFlag = "Y";
    s.InvoiceSerial = "0";
    s.FormShow();
    EXPECT_EQ(s.pages[1].bankCard, "4.00");  // the whole card on the one reprint page
    ASSERT_TRUE(s.Add());
    ASSERT_TRUE(s.Add());
    EXPECT_EQ((QStringList{s.pages[1].bankCard, s.pages[2].bankCard, s.pages[3].bankCard}), (QStringList{"3.33", "0.67", ""}));
    EXPECT_TRUE(s.PrintRun(false));
    EXPECT_EQ(testdb::scalar("select string_agg(YHKJE0::text, ',' order by PJH000) from SF_PJSYQK where CFYPJH = 9541000000001"),
              "3.33,0.67,0.00");
    // page 1 on paper carries its note
    RemovePdfPrinters();
    AddPdfPrinter("发票打印机", folder.file("page-1.pdf"));
    s.LoadPageFields(1);
    PrintProvincialInvoiceReport(s.SettlementNo, s.InvoiceId, s.PatientId, "Y", 3, "N", "Y", ProvincialInvoiceReportFields.Serial);
    const QString text = ReadPdf(folder.file("page-1.pdf")).pageTexts.join(u'\n');
    EXPECT_TRUE(text.contains("其中银行卡: 3.33")) << text.toStdString();
}

// A page the book cannot number undoes the whole split: nothing stays registered.
TEST_F(InvoiceReprint, ABookUsedUpOnTheLastPageLeavesNothingRegistered) {
    testdb::exec(QStringLiteral("update BM_PJLYQK set PJZZH0 = '%1' where PJLYID = 1").arg(next(1)));
    TProvincialSplit s;
    s.SettlementNo = "9540000000002";
    s.InvoiceId = QString::number(kNine);
    s.PatientId = "9540";
    s.SplitAllowed = "Y";
    s.ReprintFlag = "Y";
    s.FormShow();
    ASSERT_TRUE(s.SetCount(3));
    EXPECT_FALSE(s.PrintRun(false));
    EXPECT_EQ(outcome(kNine), "0|0|");
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), book_);
    EXPECT_TRUE(Dialogs().join('|').contains("操作失败")) << Dialogs().join('|').toStdString();
}

// One paper, one serial: the reprint desk registered the reprint (MZFP00 "Y"); printed alone in
// the split window it registers nothing more; split, its unprinted serial becomes a recorded void
// and the cashier is told to take that paper out.
TEST_F(InvoiceReprint, AReprintRegisteredAtTheDeskIsPrintedOnItsOnePaper) {
    LoadedParameters.SF_FPLXBZ0 = "2";
    LoadedParameters.SF_SFQYXFP_GZ = "Y";
    for (int pages : {1, 2}) {
        SCOPED_TRACE(pages);
        auto w = window();
        w->edbrxm->setText("潘补打");
        w->QueryInvoices();
        pick(*w, pages == 1 ? kTen : kNine);
        DialogHook::clear();
        // never printed: no question about the old paper; the split offer answered Yes on its box
        testdb::exec(QStringLiteral("update SF_PJSYQK set SFDY00 = 'N' where PJH000 = %1").arg(pages == 1 ? kTen : kNine));
        w->QueryInvoices();
        pick(*w, pages == 1 ? kTen : kNine);
        DialogHook::pushDriver(PressYesOnBox);
        DialogHook::pushDriver([&](QWidget* d) {
            auto* split = qobject_cast<TfrmMZSF_FP0000_CF0000_New*>(d);
            ASSERT_NE(split, nullptr);
            EXPECT_EQ(split->edit(1, "edFPXH")->text(), "(补打)" + next(pages - 1));
            if (pages == 2) QTest::mouseClick(split->btnAdd, Qt::LeftButton);
            const QString out = qEnvironmentVariable("KAVREL_PRINT_OUT");
            if (!out.isEmpty()) split->grab().save(out + QStringLiteral("/provincial-split-%1.png").arg(pages));
            QTest::mouseClick(split->BtnPrint, Qt::LeftButton);
        });
        w->BtnPrintClick();
        const qint64 original = pages == 1 ? kTen : kNine;
        const QString reprint = testdb::scalar(QStringLiteral("select NEWPJH from SF_PJSYQK where PJH000 = %1").arg(original));
        if (pages == 1) {
            EXPECT_EQ(outcome(original), "1|1|" + next());
            EXPECT_EQ(outcome(reprint.toLongLong()), "0|0|");
            // the one paper carries the serial its registration gave
            const QString paper = ReadPdf(folder.file("invoice.pdf")).pageTexts.join(u'\n');
            EXPECT_TRUE(paper.contains("NO:" + next())) << paper.toStdString();
        } else {
            // the reprint took 0001's serial; its split pages the next two, the reprint's paper void
            EXPECT_EQ(outcome(reprint.toLongLong()), "3|2|" + next(2) + u',' + next(3));
            EXPECT_EQ(testdb::scalar("select PJXH00 from SF_PJSYQK where ZFYY00 = '补打发票未打印即拆分'"), next(1));
            EXPECT_TRUE(Dialogs().join('|').contains("补打的票据[" + next(1) + "]未打印，已作废")) << Dialogs().join('|').toStdString();
        }
        EXPECT_EQ(faults(), "0");
    }
}

// Two of the patient's invoices merged: one new invoice under one serial with their sums, the
// merged ones in state "2"; another patient of the same name, a zero invoice or one merged already
// are refused by the server with nothing written. The sums are spent after the preview.
TEST_F(InvoiceReprint, AMergeIsOneUnitOfOnePatientsValidInvoices) {
    TMergeResult r = MergeInvoices({kTen, kNine}, "0");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.serial, next());
    EXPECT_EQ(ReissuedInvoiceAmounts.BRZJE0, M("19.00"));
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(BRZJE0, '|', XJJE00, '|', PJXH00, '|', (select sum(XMJE00) from SF_PJSYMX"
                                            " where PJH000 = %1)) from SF_PJSYQK where PJH000 = %1")
                                 .arg(r.newInvoiceId)),
              "19.00|19.00|" + next() + "|19.00");
    EXPECT_EQ(testdb::scalar("select string_agg(PJZT00, '' order by PJH000) from SF_PJSYQK where PJH000 in (9541000000001, 9541000000002, 9541000000003)"),
              "220");
    struct Case {
        QList<qint64> ids;
        const char* message;
    } refusals[] = {
        {{kOther, kSameName}, "被合并的发票应该是同一个人的发票,请重新选择发票进行合并!"},
        {{kOther, kZero}, "发票[9541000000006]发票的总金额为零,系统自动不打印该发票!"},
        {{kOther, kTen}, "发票[9541000000001]该发票已经补打、拆分、合并或作废,请重新查找该发票!"},
    };
    for (const Case& c : refusals) {
        const TMergeResult refused = MergeInvoices(c.ids, "0");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.message, QString::fromUtf8(c.message));
        EXPECT_EQ(outcome(kOther), "0|0|");
    }
}

TEST_F(InvoiceReprint, TheMergeDialogTicksAtLeastTwoAndClearsItsSums) {
    LoadedParameters.MZSF_SFTSDYZSFP = "Y";  // the preview notes the reprint window's current paper void
    auto w = window();
    w->edbrxm->setText("潘补打");
    w->QueryInvoices();
    const QString current = w->CurrentRow()->Serial.trimmed();
    qint64 merged = 0;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* m = qobject_cast<TfrmMZSF_FPHBPrint*>(d);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->windowTitle(), "门诊发票合并打印");
        QTest::mouseClick(m->BtnPrint, Qt::LeftButton);
        for (int i = 0; i < m->CL_ShowFP->count(); ++i) {
            const qint64 id = MergeItemInvoiceId(m->CL_ShowFP->item(i)->text());
            if (id == kTen || id == kOther) m->CL_ShowFP->item(i)->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(m->BtnPrint, Qt::LeftButton);
        merged = m->result.newInvoiceId;
    });
    // two patients of one name are listed: the name check lets the dialog open; nothing ticked is
    // refused, then the two ticked of one patient are merged (the server refuses another patient)
    w->btnHBDY00Click();
    EXPECT_TRUE(Dialogs().contains("系统提示:非法操作,请先选择要合并打印的发票!")) << Dialogs().join('|').toStdString();
    ASSERT_NE(merged, 0);
    EXPECT_EQ(previews_, 1);
    const QString merged_pdf = folder.file("default.pdf");
    const QString page = ReadPdf(merged_pdf).pageTexts.join(u'\n');
    EXPECT_TRUE(page.contains("35.60")) << page.toStdString();  // 10.00 + 25.60
    EXPECT_TRUE(page.contains("票据号" + current + "已作废")) << page.toStdString();
    KeepForLooking(merged_pdf);
    EXPECT_EQ(ReissuedInvoiceAmounts.BRZJE0, Money());
    EXPECT_EQ(ReissuedInvoiceAmounts.GFJE00, Money());
    EXPECT_EQ(outcome(kOther), "2|1|" + next());  // the first ticked in list order heads the merge
    EXPECT_EQ(outcome(kTen), "2|0|");
}

// The daily fee list's layouts from the reprint window's row, each on its form with its labels;
// a bad page width is named in a box.
TEST_F(InvoiceReprint, TheDailyFeeListTakesTheLayoutOfTheSetting) {
    auto w = window();
    w->edbrxm->setText("潘补打");
    w->QueryInvoices();
    pick(*w, kTen);
    const TInvoiceDeskRow row = *w->CurrentRow();
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "140";
    LoginSession.HospitalName = "演示医院";
    struct Case {
        const char* layout;
        DayListFormKind form;
        const char *label, *text;
    } cases[] = {
        {"N", DayListFormKind::MzRqd, "QRLabel1", "演示医院门诊费用结算清单"},
        {"Y", DayListFormKind::Ovra, "qrlbYYMC", "演示医院"},
        {"YN", DayListFormKind::MzRqdNew, "QRLabel1", "演示医院门诊费用结算清单"},
        {"Vanquo", DayListFormKind::MzRqdNew1, "QRLabel17", "福建省演示医院门诊费用日清单"},
        {"YNY", DayListFormKind::MzRqdWyvo, "qrlbNL", ""},
        {"XX", DayListFormKind::MzRqd, "qrlbMZH", "MZ0000009540"},
    };
    for (const Case& c : cases) {
        LoadedParameters.SF_RQDZZ0_SETUP0 = c.layout;
        const auto p = MakeReprintDayList(row);
        ASSERT_TRUE(p->report) << c.layout;
        EXPECT_EQ(p->form, c.form) << c.layout;
        const ReportItem* item = p->report->item(QString::fromLatin1(c.label));
        ASSERT_NE(item, nullptr) << c.layout << c.label;
        if (QByteArray(c.layout) == "YNY") EXPECT_EQ(item->text, QString::number(QDate::currentDate().year() - 1970));
        else EXPECT_EQ(item->text, QString::fromUtf8(c.text)) << c.layout;
    }
    LoadedParameters.SF_USER_PageWidth = "abc";
    const auto bad = MakeReprintDayList(row);
    EXPECT_FALSE(bad->report);
    EXPECT_TRUE(bad->refusal.contains("纸张宽度[abc]")) << bad->refusal.toStdString();
}

// The labels each layout writes from the settlement: the self-pay line by fee category and the
// self-pay setting (read upper-cased), the "YN" period from the first fee day to the settlement
// day, the standard form's fee period at a site that shows it, and the "YNY" age.
TEST_F(InvoiceReprint, TheDailyListsDateLinesSelfPayAndAgeFollowTheirSettings) {
    testdb::exec(QStringLiteral(
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0) values"
        " (954200001, 9540, 9540000000001, 95401, 4.00, '000000095401', '20261201', '09:00:00', '潘补打', '演示收费员'),"
        " (954200002, 9540, 9540000000001, 95401, 6.00, '000000095401', '20261202', '09:30:00', '潘补打', '演示收费员');"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, FPXMID) values"
        " (954200001, 1, 97801, '阿莫西林胶囊', '0.25g', '盒', 2, 2, 4.00, 0, 0, 11),"
        " (954200002, 1, 97803, '血常规', '', '次', 4, 1, 4.00, 0.5, 2.00, 13),"
        " (954200002, 2, 97804, '诊查费', '', '次', 2, 1, 2.00, 1, 2.00, 13);"));
    const QString birth = testdb::scalar("select BRCSRQ from BM_BRXXB0 where BRID00 = 9540");
    const QString settledOn = testdb::scalar("select JZRQ00 from SF_JZB000 where JZDH00 = 9540000000001");
    const auto undo = qScopeGuard([&] {
        testdb::exec(QStringLiteral("update BM_BRXXB0 set BRCSRQ = '%1' where BRID00 = 9540").arg(birth));
    });
    auto w = window();
    w->edbrxm->setText("潘补打");
    w->QueryInvoices();
    pick(*w, kTen);
    TInvoiceDeskRow row = *w->CurrentRow();
    const QString day = row.Date.trimmed();
    const auto chinese = [](const QString& d) { return d.left(4) + "年" + d.mid(4, 2) + "月" + d.mid(6, 2) + "日"; };
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoginSession.HospitalName = "演示医院";
    const QString savedHospital = LoginSession.HospitalId;
    const auto site = qScopeGuard([&] { LoginSession.HospitalId = savedHospital; DayListShowsFeePeriodSite.clear(); });
    const auto labels = [&](const char* layout, std::initializer_list<const char*> names) {
        LoadedParameters.SF_RQDZZ0_SETUP0 = layout;
        const auto p = MakeReprintDayList(row);
        QStringList out;
        if (!p->report) return QStringList{p->refusal};
        for (const char* n : names) {
            const ReportItem* i = p->report->item(QString::fromLatin1(n));
            out << (i ? i->text : QStringLiteral("<none>"));
        }
        return out;
    };
    // self-pay: 4.00 × 0.5 + 2.00 × 1 over the lines with a ratio; category 1 shows none
    row.FeeCategory = "2";
    LoadedParameters.SF_SFCFFP = "y";
    EXPECT_EQ(labels("N", {"QRLabel8", "qrlbzfje00"}), (QStringList{"单价/自付", "自付金额:4.00 元"}));
    EXPECT_EQ(labels("Y", {"QRLabel8", "QRLabel19", "qrlbzfje00"}), (QStringList{"单价/自付", "单价/自付", "自付金额:4.00 元"}));
    row.FeeCategory = "1";
    EXPECT_EQ(labels("N", {"QRLabel8", "qrlbzfje00"}), (QStringList{"单价", ""}));
    // the standard date line, and the fee period where the site shows it
    EXPECT_EQ(labels("N", {"QRLabel4", "qrlbDate"}), (QStringList{"结算日期:", chinese(day)}));
    LoginSession.HospitalId = "H61";
    DayListShowsFeePeriodSite = QStringList{"H61"};
    EXPECT_EQ(labels("N", {"QRLabel4", "qrlbDate", "qrlbFYRQ00"}),
              (QStringList{"费用时间段:", "2026120109:00:00~2026120209:30:00", "结算日期:" + chinese(day)}));
    // "YN": the print date, or the first fee day to the settlement day
    LoadedParameters.SF_FPBDJSRQSFXSQSRQ = "N";
    EXPECT_EQ(labels("YN", {"QRLabel4", "qrlbDate"}), (QStringList{"结算日期:", chinese(day)}));
    LoadedParameters.SF_FPBDJSRQSFXSQSRQ = "Y";
    EXPECT_EQ(labels("YN", {"QRLabel4", "qrlbDate"}),
              (QStringList{"结算日期：2026年12月01日" + (settledOn.isEmpty() ? QString() : "--" + chinese(settledOn)), ""}));
    // "YNY": the date and time of the print, the age from the birth year, none without one
    EXPECT_EQ(labels("YNY", {"qrlbYYMC", "qrlbNL", "qrlbSumAmount"}),
              (QStringList{"结算日期:" + chinese(day) + " " + row.Time.trimmed(),
                           QString::number(QDate::currentDate().year() - birth.left(4).toInt()),
                           row.LineTotal.toString(2) + " 元"}));
    testdb::exec("update BM_BRXXB0 set BRCSRQ = '' where BRID00 = 9540");
    EXPECT_EQ(labels("YNY", {"qrlbNL"}), QStringList{""});
}

// The template layout lists the settlement's own items, summed per item, from the shipped
// template with the hospital's title and the operator; a missing template names its file; a site
// that skips the template prints the standard form.
TEST_F(InvoiceReprint, TheTemplateDailyListPrintsTheSettlementsItems) {
    testdb::exec(QStringLiteral(
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0) values"
        " (954200001, 9540, 9540000000001, 95401, 4.00, '000000095401', '20261201', '09:00:00', '潘补打', '演示收费员'),"
        " (954200002, 9540, 9540000000001, 95401, 6.00, '000000095401', '20261202', '09:30:00', '潘补打', '演示收费员'),"
        " (954200003, 9540, 9540000000002, 95401, 9.00, '000000095401', '20261202', '09:40:00', '潘补打', '演示收费员');"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, FPXMID) values"
        " (954200001, 1, 97801, '阿莫西林胶囊', '0.25g', '盒', 2, 2, 4.00, 1, 4.00, 11),"
        " (954200002, 1, 97801, '阿莫西林胶囊', '0.25g', '盒', 2, 1, 2.00, 1, 2.00, 11),"
        " (954200002, 2, 97803, '血常规', '', '次', 4, 1, 4.00, 0.5, 2.00, 13),"
        " (954200002, 3, 97804, '诊查费', '', '次', 5, 1, 5.00, 1, 5.00, 13),"
        " (954200002, 4, 97804, '诊查费', '', '次', 5, -1, -5.00, 1, -5.00, 13),"
        " (954200003, 1, 97805, '换药', '', '次', 9, 1, 9.00, 1, 9.00, 13);"));
    auto w = window();
    w->edbrxm->setText("潘补打");
    w->QueryInvoices();
    pick(*w, kTen);
    const TInvoiceDeskRow row = *w->CurrentRow();
    LoginSession.HospitalName = "演示医院";
    const QString savedHospital = LoginSession.HospitalId;
    LoginSession.HospitalId = "H61";
    LoadedParameters.SF_RQDZZ0_SETUP0 = "FYQD";
    LoadedParameters.MZRQD0 = "1";  // the template list is looked at first all the same
    {
        const auto p = MakeReprintDayList(row);
        ASSERT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
        ASSERT_TRUE(p->templatePrint);
        EXPECT_FALSE(p->direct);
        EXPECT_FALSE(p->report);
        PrintReportDocument(p->pages, "默认打印机");
        const QString pdf = folder.file("default.pdf");
        const QString page = ReadPdf(pdf).pageTexts.join(u'\n');
        for (const char* text : {"演示医院门诊费用日清单", "操作员:演示收费员", "阿莫西林胶囊", "血常规", "10.00", "6.00"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << page.toStdString();
        EXPECT_FALSE(page.contains("诊查费")) << "a quantity that sums to nothing is left out";
        EXPECT_FALSE(page.contains("换药")) << "another settlement's item";
        KeepForLooking(pdf);
    }
    // the head sums the settlement's documents; the items are summed per item
    EXPECT_EQ(testdb::scalar("select concat(sum(HJJE00), '|', sum(ZFJE00), '|', min(CZRQ00), '|', max(QDRQSJ)) from VW_SF_FPRQD0"
                             " where MZID00 = 9540 and JZDH00 = 9540000000001"),
              "10.00|8.00|20261201|2026120209:30:00");
    TempFolder empty;
    SetPrintTemplateFolder(empty.path());
    EXPECT_EQ(MakeReprintDayList(row)->refusal, "[门诊发票日清单.fr3]打印模板不存在，请和管理员联系！");
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "140";
    DayListSkipsFastReportSite = {"H61"};
    const auto standard = MakeReprintDayList(row);
    DayListSkipsFastReportSite.clear();
    LoginSession.HospitalId = savedHospital;
    ASSERT_TRUE(standard->report) << standard->refusal.toStdString();
    EXPECT_FALSE(standard->templatePrint);
    EXPECT_EQ(standard->form, DayListFormKind::MzRqd);
    // the standard form printed at once (MZRQD0 "1"): the settlement's lines under its title
    QFile::remove(folder.file("default.pdf"));
    LoadedParameters.SF_USER_PageDirect = "0";  // 210 wide, 140 long
    ApplyDayListPage(*standard->report, true);
    standard->direct = true;
    OutputDayListPrint(*standard);
    const QString page = ReadPdf(folder.file("default.pdf")).pageTexts.join(u'\n');
    for (const char* text : {"演示医院门诊费用结算清单", "潘补打", "阿莫西林胶囊", "血常规", "10.00 元", "结算日期:"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << page.toStdString();
    KeepForLooking(folder.file("default.pdf"));
    // the other four forms on paper, each with the settlement's lines
    for (const char* layout : {"Y", "YN", "Vanquo", "YNY"}) {
        SCOPED_TRACE(layout);
        LoadedParameters.SF_RQDZZ0_SETUP0 = layout;
        const auto list = MakeReprintDayList(row);
        ASSERT_TRUE(list->report) << list->refusal.toStdString();
        list->direct = true;
        QFile::remove(folder.file("default.pdf"));
        OutputDayListPrint(*list);
        const QString paper = folder.file(QStringLiteral("daylist-%1.pdf").arg(layout));
        QFile::remove(paper);
        ASSERT_TRUE(QFile::rename(folder.file("default.pdf"), paper));
        const QString text = ReadPdf(paper).pageTexts.join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("阿莫西林胶囊"))) << text.toStdString();
        KeepForLooking(paper);
    }
}

}  // namespace
}  // namespace test_invoicereprint
