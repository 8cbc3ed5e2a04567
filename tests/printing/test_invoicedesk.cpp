// The desk invoice windows: the self-service invoice printed once with its statement history, the
// search's bound and padded values, the certificate's refusals, and the cancelled-settlement
// invoice on its template. The demo's rows (invoice_split.sql) are the cases.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoicewindows/invoicedeskwindows.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "printing/invoicecertificate.h"
#include "printing/invoicedispatch.h"
#include "printing/invoiceforms.h"
#include "printing/split/invoicesplit.h"
#include "printing/reportpreview.h"
#include "printtestutil.h"
#include "invoicelayout.h"
#include "invoicingsim.h"
#include "testdb.h"

#include <QDateEdit>
#include <QSet>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_invoicedesk {
namespace {

constexpr qint64 kUnprinted = 9531000000011, kDeskPrinted = 9531000000012, kNegative = 9531000000014;

// The shipped template carries the default layout; KAVREL_UPDATE_GOLDEN writes it anew.
TEST(CancelledInvoiceTemplate, TheShippedFileIsTheDefaultLayout) {
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kCancelledInvoiceTemplate);
    const ReportDocument made = CancelledSettlementInvoiceDefaultTemplate();
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(made.save(shipped));
    }
    ReportDocument doc;
    ASSERT_TRUE(doc.load(shipped));
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_DOUBLE_EQ(doc.pages[0].widthMm, 210);
    EXPECT_DOUBLE_EQ(doc.pages[0].heightMm, 150);
    QStringList names, want;
    for (const ReportOp& op : doc.pages[0].ops) names << op.name;
    for (const ReportOp& op : made.pages[0].ops) want << op.name;
    EXPECT_EQ(names, want);
}

class InvoiceDesk : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        savedStartup_ = StartupDefaultPrinter;
        testdb::UseInvoiceLayout(LoadedParameters);
        LoadedParameters.NEWFPGS = "Y";
        LoadedParameters.SF_SFYDDYJ = "Y";
        LoadedParameters.SF_FPLXBZ0 = "0";
        LoadedParameters.SF_PJHSC0 = "1";
        LoadedParameters.SF_SFQYCZPJKPJK = "N";
        LoadedParameters.MZFP00 = "Y";
        LoadedParameters.MZJSD0 = "Y";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        AddPdfPrinter("发票打印机", folder.file("invoice.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.InvoicePrinter = "发票打印机";
        SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
        SetPreviewsHidden(true);
        book_ = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
    }
    void TearDown() override {
        RollBackQuietly();
        SetTemplateOutputHook({});
        SetInvoicePreviewObserver({});
        SetPreviewsHidden(false);
        resetDemoInvoice();
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The machine's unprinted invoice and the operator's book as the demo has them.
    void resetDemoInvoice() {
        testdb::exec(QStringLiteral(
            "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where CFYPJH = 9531000000011);"
            "delete from SF_PJSYQK where CFYPJH = 9531000000011 or (PLBH00 = 11 and PJH000 <> 9531000000031 and XM0000 = '尤自助');"
            "update SF_PJSYQK set FZPJH0 = 9531000000011 where PJH000 = 9531000000031;"
            "update SF_PJSYQK set NEWPJH = null, PJZT00 = '0', ZFYY00 = null where PJH000 = 9531000000011;"
            "update BM_PJLYQK set PJDQH0 = '%1' where PJLYID = 1;"
            "insert into BM_PJLXB0 (PLBH00, PLMC00) values (11, '结算单补打') on conflict do nothing;").arg(book_));
    }
    static int rowOf(const TInvoiceDeskWindow& w, qint64 id) {
        for (int i = 0; i < w.Rows().size(); ++i)
            if (w.Rows()[i].InvoiceId == id) return i;
        return -1;
    }
    TempFolder folder;
    QString book_;
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
    QString savedStartup_;
};

// The machine's unprinted invoice prints once under the book's number, its statement history goes
// with it; desk-printed, zero and already printed rows are refused.
TEST_F(InvoiceDesk, SelfServiceInvoicePrintsOnceAndTakesItsStatementHistory) {
    auto* w = new TfrmMZSF_Zzjsfpdy;
    w->show();
    EXPECT_EQ(w->edFPXH00->text(), book_);  // the book's number, shown only
    EXPECT_TRUE(w->edFPXH00->isReadOnly());
    w->edICKH00->setText("1000009531001");
    w->RunSearch();
    ASSERT_GE(rowOf(*w, kUnprinted), 0);
    w->resize(1000, 620);
    w->CheckBox1->setChecked(true);
    w->CheckBox2->setChecked(true);
    const QString look = folder.file("selfservice-window.png");
    w->grab().save(look);
    KeepForLooking(look);
    EXPECT_LT(rowOf(*w, 9531000000031), 0);  // a statement reprint is no invoice
    // the desk-printed row is red and refused by both buttons
    w->DBGrid1->setCurrentCell(rowOf(*w, kDeskPrinted), 0);
    EXPECT_EQ(w->DBGrid1->item(w->DBGrid1->currentRow(), 0)->foreground().color(), QColor(Qt::red));
    DialogHook::clear();
    w->BtnPrintClick();
    w->BitBtn2Click();
    EXPECT_EQ(ShownBoxes(), (QStringList{"提示:已打印过的发票，请进入发票补打进行打印", "提示:已打印过发票，不能进行结算单补打！"}));
    w->DBGrid1->setCurrentCell(rowOf(*w, 9531000000013), 0);
    DialogHook::clear();
    w->BtnPrintClick();
    EXPECT_EQ(ShownBoxes(), QStringList{"系统提示:发票的总金额为零,系统自动不打印该发票!"});

    // a statement reprint of the unprinted one is kept in its history
    w->DBGrid1->setCurrentCell(rowOf(*w, kUnprinted), 0);
    EXPECT_EQ(w->DBGrid3->rowCount(), 1);
    DialogHook::clear();
    w->BitBtn2Click();
    EXPECT_EQ(w->DBGrid3->rowCount(), 2);

    // the print: registered, committed, printed under the new invoice's number
    DialogHook::clear();
    w->BtnPrintClick();
    const QString fresh = testdb::scalar("select PJH000 from SF_PJSYQK where CFYPJH = 9531000000011");
    ASSERT_FALSE(fresh.isEmpty()) << ShownBoxes().join(u';').toStdString();
    EXPECT_EQ(testdb::scalar("select concat(ZFBZ00, PJZT00, '|', NEWPJH) from SF_PJSYQK where PJH000 = 9531000000011"), "11|" + fresh);
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(PJXH00, '|', SFDY00, '|', CZY000, '|', BRZJE0) from SF_PJSYQK where PJH000 = %1").arg(fresh)),
              book_ + "|Y|1|45.00");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select count(*) from SF_PJSYQK where PLBH00 = 11 and FZPJH0 = %1").arg(fresh)), "2");
    EXPECT_EQ(Money::parse(testdb::scalar(QStringLiteral("select sum(XMJE00) from SF_PJSYMX where PJH000 = %1").arg(fresh))),
              Money::fromYuan(45));
    EXPECT_EQ(ReadPdf(folder.file("invoice.pdf")).pages, 1) << ShownBoxes().join(u';').toStdString();
    KeepForLooking(folder.file("invoice.pdf"));
    // after the list is read again the old row is gone and the new one is a desk's (red)
    EXPECT_LT(rowOf(*w, kUnprinted), 0);
    ASSERT_GE(rowOf(*w, fresh.toLongLong()), 0);
    EXPECT_FALSE(w->Rows()[rowOf(*w, fresh.toLongLong())].UnprintedSelfService());
    w->close();
}

// The invoicing system refuses to void the settlement's earlier ticket: the refusal is shown and no
// second ticket is handed over; the invoice stays registered once under the book's number.
TEST_F(InvoiceDesk, AVoidTheInvoicingSystemRefusesStopsTheHandOver) {
    InvoicingSimSession kp;
    kp.account("CLERK7", "kpuser7", "8801", "s3cret", "1");
    kp.scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\n[scenario]\nvoid=fail\n");
    LoadedParameters.SF_SFQYCZPJKPJK = "Y";
    LoadedParameters.SF_QYKPXT = "Y";
    const QString logBefore = testdb::scalar("select coalesce(max(zrkpid), 0) from sf_zrkpqk");
    auto* w = new TfrmMZSF_Zzjsfpdy;
    w->show();
    w->edICKH00->setText("1000009531001");
    w->RunSearch();
    ASSERT_GE(rowOf(*w, kUnprinted), 0);
    w->DBGrid1->setCurrentCell(rowOf(*w, kUnprinted), 0);
    DialogHook::clear();
    w->BtnPrintClick();
    EXPECT_TRUE(ShownBoxes().contains("提示:开票系统作废票据失败！")) << ShownBoxes().join(u';').toStdString();
    QFile log(kp.sim.file("kpjk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(log.readAll());
    EXPECT_EQ(calls.count("PDelPj"), 1) << calls.toStdString();
    EXPECT_EQ(calls.count("PZrPj"), 0) << calls.toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK where CFYPJH = 9531000000011"), "1");
    EXPECT_EQ(testdb::scalar("select concat(ZFBZ00, PJZT00) from SF_PJSYQK where PJH000 = 9531000000011"), "11");
    EXPECT_EQ(QFile(folder.file("invoice.pdf")).size(), 0);  // nothing printed locally
    w->close();
    testdb::exec(QStringLiteral("delete from sf_zrkpqk where zrkpid > %1").arg(logBefore));
}

// The invoicing system that does not answer a void (it timed out) is said to in words, and nothing
// is handed over; one that refuses the connection stops the split route before the split window
// opens, with nothing written. Each time the invoice stands registered once or not at all.
TEST_F(InvoiceDesk, AnInvoicingSystemThatTimesOutOrRefusesLeavesNothingHalfDone) {
    struct Case {
        const char* scenario;
        const char* invoiceKind;
        QStringList boxes;
        int voids, transfers;
        const char* registered;  // new invoices of the original, the original's ZFBZ00 and PJZT00
    } cases[] = {
        {"delayms=20", "0", {"操作失败:开票系统没有应答,请稍后再试!", "提示:开票系统作废票据失败！"}, 1, 0, "1|11"},
        {"connect=refuse", "2", {"错误:连接开票软件未成功，请检查系统！"}, 0, 0, "0|00"},
    };
    for (const Case& c : cases) {
        InvoicingSimSession kp;
        kp.account("CLERK7", "kpuser7", "8801", "s3cret", "1");
        kp.scenario(QByteArray("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\n"
                               "[scenario]\n") + c.scenario + "\n");
        LoadedParameters.SF_SFQYCZPJKPJK = "Y";
        LoadedParameters.SF_QYKPXT = "Y";
        LoadedParameters.SF_FPLXBZ0 = c.invoiceKind;
        const QString logBefore = testdb::scalar("select coalesce(max(zrkpid), 0) from sf_zrkpqk");
        auto* w = new TfrmMZSF_Zzjsfpdy;
        w->show();
        w->edICKH00->setText("1000009531001");
        w->RunSearch();
        ASSERT_GE(rowOf(*w, kUnprinted), 0) << c.scenario;
        w->DBGrid1->setCurrentCell(rowOf(*w, kUnprinted), 0);
        DialogHook::clear();
        w->BtnPrintClick();
        QStringList boxes = ShownBoxes();
        boxes.removeAll(QString());
        EXPECT_EQ(boxes, c.boxes) << c.scenario;
        QFile log(kp.sim.file("kpjk-sim.log"));
        const QString calls = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        EXPECT_EQ(calls.count("PDelPj"), c.voids) << c.scenario << calls.toStdString();
        EXPECT_EQ(calls.count("PZrPj"), c.transfers) << c.scenario << calls.toStdString();
        EXPECT_EQ(testdb::scalar("select concat((select count(*) from SF_PJSYQK where CFYPJH = 9531000000011), '|',"
                                 " ZFBZ00, PJZT00) from SF_PJSYQK where PJH000 = 9531000000011"),
                  c.registered)
            << c.scenario;
        EXPECT_EQ(QFile(folder.file("invoice.pdf")).size(), 0) << c.scenario;  // nothing printed locally
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testdb::exec(QStringLiteral("delete from sf_zrkpqk where zrkpid > %1").arg(logBefore));
        RollBackQuietly();
        resetDemoInvoice();
    }
}

// A second desk that listed the invoice before the first printed it is refused by the server.
TEST_F(InvoiceDesk, TheServerRefusesAnInvoiceAnotherDeskPrintedMeanwhile) {
    const TSelfServiceRegistration first = RegisterSelfServicePrint(kUnprinted, "0");
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    const TSelfServiceRegistration second = RegisterSelfServicePrint(kUnprinted, "0");
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.message, "已打印过的发票，请进入发票补打进行打印");
    // no receipt type 11: the history is refused with its reason, not lost unsaid
    testdb::exec("delete from BM_PJLXB0 where PLBH00 = 11");
    EXPECT_EQ(RecordStatementReprint(kNegative), "系统没有设置结算单补打的票据类型(11),结算单补打记录未能保存!");
}

// The search: a number typed without its padding matches, a name's "%" is a character, an invoice
// id that is no number is said plainly; the certificate window refuses negative and zero totals.
TEST_F(InvoiceDesk, SearchBindsAndPadsAndTheCertificateRefusesNonPositiveTotals) {
    TInvoiceDeskSearch s;
    s.From = s.To = QDate::currentDate();
    s.RegistrationNo = " 000000095311 ";
    EXPECT_EQ(SearchDeskInvoices(InvoiceDeskKind::SelfService, s).size(), 4);
    s.InvoiceId = "95310000000x1";
    EXPECT_EQ(InvoiceDeskSearchError(s), "票据号[95310000000x1]不是有效的数字,请重新输入!");
    s = {};
    s.From = s.To = QDate::currentDate();
    s.PatientName = "尤%";
    EXPECT_TRUE(SearchDeskInvoices(InvoiceDeskKind::Certificate, s).isEmpty());
    s.PatientName = "尤";
    // the certificate lists only invoices of a positive settlement total
    const QList<TInvoiceDeskRow> rows = SearchDeskInvoices(InvoiceDeskKind::Certificate, s);
    ASSERT_EQ(rows.size(), 2);

    auto* w = new TfrmMZSF_FPZMPrint;
    w->show();
    EXPECT_EQ(w->edCZY000->text(), "演示收费员");
    w->edCZY000->setText(QString());
    w->edGHH000->setText("000000095311");
    w->RunSearch();
    ASSERT_EQ(w->Rows().size(), 2);
    w->BtnQueryClick();
    EXPECT_TRUE(w->edGHH000->text().isEmpty());
    w->close();
}

// The day the desks list an invoice by is kept on its row: printed, else issued, else the day of its
// settlement, also when the settlement is written after the invoice; the view's period reads it.
TEST_F(InvoiceDesk, AnInvoiceIsListedByItsPrintIssueOrSettlementDay) {
    const auto cleanUp = qScopeGuard([] {
        testdb::exec("delete from SF_PJSYQK where PJH000 = 9539200000001; delete from SF_JZB000 where JZDH00 = 9539200000009");
    });
    auto day = [] { return testdb::scalar("select coalesce(FPCXRQ, '-') from SF_PJSYQK where PJH000 = 9539200000001"); };
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, BRZJE0, ZFJE00, XJJE00, CZY000, XM0000)"
                 " values (9539200000001, 1, 9539200000001, 9531, 5, 5, 5, 0, '尤自助')");
    testdb::exec("call kv_pj_complete_papers()");
    EXPECT_EQ(day(), "-");
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000, HJJE00, ZFJE00)"
                 " values (9539200000009, 9539200000001, 9531, '20261111', 0, 5, 5)");
    EXPECT_EQ(day(), "20261111");
    testdb::exec("update SF_PJSYQK set XSRQ00 = '20261112' where PJH000 = 9539200000001");
    EXPECT_EQ(day(), "20261112");
    testdb::exec("update SF_PJSYQK set FPDYRQ = '20261113' where PJH000 = 9539200000001");
    EXPECT_EQ(day(), "20261113");
    EXPECT_EQ(testdb::scalar("select count(*) from vw_sf_fp0000 where FPDYRQ between '20261113' and '20261113'"
                             " and PJH000 = 9539200000001"),
              "1");
}

// A split settlement's pages each get the certificate of their own amount, not the first page's.
TEST_F(InvoiceDesk, EachPageOfASplitSettlementHasItsOwnCertificate) {
    SplitWindowMode = "1";
    CurrentInvoiceId = 9531000000001;
    TInvoiceSplit s;
    s.LoadOriginalInvoice(9530000000001);
    s.FormShow();
    ASSERT_TRUE(s.SetCount(2, "演示收费员").isEmpty());
    s.pages[1].amounts[10] = Money::fromYuan(60);
    s.pages[2].amounts[10] = Money::fromYuan(40);
    s.Recompute();
    const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, "演示收费员");
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.detail.toStdString();
    ExecSql("Commit");
    const auto cleanUp = qScopeGuard([] {
        testdb::exec("delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where CFYPJH = 9531000000001);"
                     "delete from SF_PJSYQK where CFYPJH = 9531000000001;"
                     "update SF_PJSYQK set NEWPJH = null, PJZT00 = '0', ZFYY00 = null where PJH000 = 9531000000001");
    });
    ASSERT_EQ(r.ids.size(), 2);
    for (int page = 0; page < 2; ++page) {
        auto f = FillInvoiceCertificate("1000003", "3", 9530000000001, r.ids[page]);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->text("qrlbHJDXJE"), MoneyToChinese(Money::fromYuan(page == 0 ? 60 : 40))) << page;
    }
    // an invoice of another settlement is not taken: the settlement's own first one is
    EXPECT_EQ(CertificateInvoiceId(9530000000001, kUnprinted), r.ids[0]);
}

// The cancelled settlement's invoice on its template: "负" and the rounded total in capitals, the
// special disease only when there is one, twelve slots; a missing template or object is said.
TEST_F(InvoiceDesk, CancelledSettlementInvoiceFillsItsTemplate) {
    ReportDocument out;
    SetTemplateOutputHook([&](const ReportDocument& d) { out = d; });
    ASSERT_TRUE(PrintCancelledSettlementInvoice(9530000000022));
    ASSERT_EQ(out.pageCount(), 1);
    auto textOf = [&](const char* name) {
        const QList<ReportOp> ops = out.textsNamed(0, QString::fromLatin1(name));
        return ops.isEmpty() ? QString() : ops.first().text;
    };
    EXPECT_EQ(textOf("qrlbHJDXJE"), "负" + MoneyToChinese(Money::fromYuan(58)));
    EXPECT_EQ((QSet<QString>{textOf("qrlbFeeItem_1"), textOf("qrlbFeeItem_2")}), (QSet<QString>{"检查费", "化验费"}));
    EXPECT_EQ((QSet<QString>{textOf("qrlbFeeMoney_1"), textOf("qrlbFeeMoney_2")}), (QSet<QString>{"-40.00", "-18.00"}));
    EXPECT_EQ(textOf("MemoTSBZ"), "");
    EXPECT_EQ(textOf("MemoYJJYE"), "预交金账户余额:0");
    EXPECT_EQ(textOf("Memo4"), "Z0000021");
    ASSERT_TRUE(PrintReportDocument(out, "发票打印机"));
    const PdfFacts printed = ReadPdf(folder.file("invoice.pdf"));
    EXPECT_EQ(printed.pages, 1);
    EXPECT_TRUE(printed.pageTexts.value(0).contains("取消结算发票"));
    KeepForLooking(folder.file("invoice.pdf"));

    DialogHook::clear();
    EXPECT_FALSE(PrintCancelledSettlementInvoice(0));
    EXPECT_EQ(ShownBoxes(), QStringList{"发票显示:系统无法找到该发票对应的项目的信息!"});
    // a template without one of the objects the window writes
    ReportDocument broken = CancelledSettlementInvoiceDefaultTemplate();
    broken.pages[0].ops.erase(std::remove_if(broken.pages[0].ops.begin(), broken.pages[0].ops.end(),
                                             [](const ReportOp& op) { return op.name == u"MemoYJJYE"; }),
                              broken.pages[0].ops.end());
    TempFolder dir;
    ASSERT_TRUE(broken.save(dir.file(QString::fromUtf8(kCancelledInvoiceTemplate))));
    SetPrintTemplateFolder(dir.path());
    DialogHook::clear();
    EXPECT_FALSE(PrintCancelledSettlementInvoice(9530000000022));
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:取消结算发票打印模板缺少对象[MemoYJJYE]，请和管理员联系！"});
    SetPrintTemplateFolder(folder.path());
    DialogHook::clear();
    EXPECT_FALSE(PrintCancelledSettlementInvoice(9530000000022));
    EXPECT_EQ(ShownBoxes().size(), 1);
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));

    // the window lists the cancellation's invoice and prints it from the list
    auto* w = new TfrmMZSF_Qxjsfpdy;
    w->show();
    w->edGHH000->setText("000000095331");
    w->RunSearch();
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->Rows()[0].Total, Money::fromYuan(-58));
    EXPECT_EQ(w->DBGrid2->rowCount(), 2);
    out = {};
    w->BitBtn2Click();
    EXPECT_EQ(out.pageCount(), 1);
    w->close();
}

}  // namespace
}  // namespace test_invoicedesk
