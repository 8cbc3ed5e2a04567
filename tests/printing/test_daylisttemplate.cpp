// The template layout of the day lists: templates with data bands filled from the lists and their
// items, refused when they name a data set, field or object the print does not give, their boxes
// when missing, the window's row handler detached while they print, and the template editor.
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistprint.h"
#include "printing/daylists/daylisttemplate.h"
#include "printing/daylists/daylistwindow.h"
#include "printing/printframe.h"
#include "printing/templatebands.h"
#include "printing/templateeditor.h"
#include "printtestutil.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace test_daylisttemplate {

namespace {

QString Shipped(const char* name) { return QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(name); }

// Two lists of one day as print-all reads them: 张三 with three items, 李四 with two.
QList<TemplateDataSet> TwoLists() {
    TemplateDataSet lists{QStringLiteral("MZBRXX"),
                          {"QDH000", "MZID00", "MZH000", "XM0000", "XB0000", "BRBLH0", "CZRQ00", "HJJE00", "ZFJE00", "GHID00"},
                          {{"20261201", "7001", "G7001", "张三", "男", "BL7001", "20261201", "17.50", "3.50", "91"},
                           {"20261201", "7002", "G7002", "李四", "女", "BL7002", "20261201", "9.00", "0.00", "92"}},
                          {},
                          {}};
    TemplateDataSet items{QStringLiteral("MZQDMX"),
                          {"QDH000", "MZID00", "GHID00", "XM0000", "GJBM00", "XMMC00", "XMGG00", "XMDW00", "XMDJ00", "XMSL00",
                           "HJJE00", "FPXMMC", "FPXMBH", "ZFBL00"},
                          {{"20261201", "7001", "91", "张三", "A01", "阿莫西林胶囊", "0.25g*24", "盒", "12.5000", "1", "12.50", "西药", "01", "0.1"},
                           {"20261201", "7001", "91", "张三", "B02", "注射费", "", "次", "3.0000", "1", "3.00", "治疗", "05", "1"},
                           {"20261201", "7001", "91", "张三", "C03", "血常规", "", "次", "2.0000", "1", "2.00", "化验", "06", "0.2"},
                           {"20261201", "7002", "92", "李四", "D04", "挂号费", "", "次", "4.0000", "1", "4.00", "挂号", "02", "1"},
                           {"20261201", "7002", "92", "李四", "E05", "诊查费", "", "次", "2.5000", "2", "5.00", "诊查", "03", "1"}},
                          QStringLiteral("MZBRXX"),
                          {"QDH000", "MZID00", "GHID00", "XM0000"}};
    return {lists, items};
}

ReportDocument Filled(ReportDocument tpl, const QList<TemplateDataSet>& sets) {
    for (ReportOp& op : tpl.pages.first().ops) {
        if (op.name == u"Memo17") op.text = QStringLiteral("演示人民医院门诊费用日清单");
        if (op.name == u"MemoCZYXM") op.text = QStringLiteral("操作员:收费员甲");
    }
    return FillTemplateBands(tpl, sets);
}

QStringList Texts(const ReportDocument& doc, int page, const char* name) {
    QStringList out;
    for (const ReportOp& op : doc.textsNamed(page, QString::fromLatin1(name))) out << op.text;
    return out;
}

// "name quantity amount" of each item line of a page, sorted (the view orders equal item numbers
// by the database's collation).
QStringList ItemLines(const ReportDocument& doc, int page) {
    const QStringList names = Texts(doc, page, "XMMC00"), qty = Texts(doc, page, "XMSL00"), amounts = Texts(doc, page, "HJJE00");
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << names[i] + u' ' + QString::number(qty.value(i).toDouble()) + u' ' + amounts.value(i);
    out.sort();
    return out;
}

QStringList Sorted(QStringList l) {
    l.sort();
    return l;
}

}  // namespace

// The shipped templates are the program's defaults, with their bands over the two data sets.
TEST(DayListTemplateFiles, TheShippedTemplatesAreTheDefaults) {
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(DayListDefaultTemplate().save(Shipped(kDayListTemplate)));
        ASSERT_TRUE(DayListSummaryDefaultTemplate().save(Shipped(kDayListSummaryTemplate)));
        ASSERT_TRUE(DayListInvoiceDefaultTemplate().save(Shipped(kDayListInvoiceTemplate)));
    }
    for (auto [name, def] : {std::pair{kDayListTemplate, DayListDefaultTemplate()}, std::pair{kDayListSummaryTemplate, DayListSummaryDefaultTemplate()},
                             std::pair{kDayListInvoiceTemplate, DayListInvoiceDefaultTemplate()}}) {
        SCOPED_TRACE(name);
        ReportDocument doc;
        ASSERT_TRUE(doc.load(Shipped(name)));
        ASSERT_EQ(doc.bands.size(), def.bands.size());
        EXPECT_EQ(doc.pages.first().ops.size(), def.pages.first().ops.size());
        for (int b = 0; b < doc.bands.size(); ++b) {
            EXPECT_EQ(doc.bands[b].name, def.bands[b].name);
            EXPECT_EQ(doc.bands[b].dataset, def.bands[b].dataset);
            EXPECT_EQ(doc.bands[b].master, def.bands[b].master);
            ASSERT_EQ(doc.bands[b].ops.size(), def.bands[b].ops.size());
            for (int i = 0; i < doc.bands[b].ops.size(); ++i) {  // the same objects at the same places
                EXPECT_EQ(doc.bands[b].ops[i].name, def.bands[b].ops[i].name);
                EXPECT_EQ(doc.bands[b].ops[i].text, def.bands[b].ops[i].text);
                EXPECT_EQ(doc.bands[b].ops[i].rect, def.bands[b].ops[i].rect) << doc.bands[b].ops[i].name.toStdString();
            }
        }
        EXPECT_EQ(doc.bandsTopMm, def.bandsTopMm);
        EXPECT_EQ(doc.bandsBottomMm, def.bandsBottomMm);
    }
}

// The bands survive the file; a file without bands is still written and read as before.
TEST(DayListTemplateFiles, BandsRoundTripThroughTheFile) {
    TempFolder dir;
    ReportDocument tpl = DayListDefaultTemplate();
    ASSERT_TRUE(tpl.save(dir.file("t.fr3")));
    ReportDocument back;
    ASSERT_TRUE(back.load(dir.file("t.fr3")));
    ASSERT_EQ(back.bands.size(), 3);
    EXPECT_EQ(back.bands[1].master, "MasterData1");
    EXPECT_TRUE(back.bands[0].newPage);
    EXPECT_TRUE(back.bands[0].reprint);
    EXPECT_EQ(back.bands[2].kind, ReportDataBand::Footer);
    EXPECT_EQ(Filled(back, TwoLists()).plainText(), Filled(tpl, TwoLists()).plainText());
    ReportDocument plain;
    plain.pages << ReportPage{};
    plain.pages[0].ops << TemplateTextOp("Memo1", QRectF(10, 10, 40, 5), "页");
    ASSERT_TRUE(plain.save(dir.file("p.fr3")));
    QFile f(dir.file("p.fr3"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(8).mid(4), QByteArray("\0\0\0\1", 4));  // version 1
    ReportDocument plainBack;
    plainBack.bands << ReportDataBand{};
    ASSERT_TRUE(plainBack.load(dir.file("p.fr3")));
    EXPECT_TRUE(plainBack.bands.isEmpty());
}

// Print-all of two lists on one page: each list's head, its items under it, its sum after them.
TEST(DayListTemplateFill, TwoListPrintAllGolden) {
    ReportDocument tpl = DayListDefaultTemplate();
    tpl.bands[0].newPage = false;  // both lists on one page, to see them at their places
    const ReportDocument doc = Filled(tpl, TwoLists());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(Texts(doc, 0, "MemoXM"), (QStringList{"姓名:张三", "姓名:李四"}));
    EXPECT_EQ(Texts(doc, 0, "XMMC00"), (QStringList{"阿莫西林胶囊", "注射费", "血常规", "挂号费", "诊查费"}));
    EXPECT_EQ(Texts(doc, 0, "MemoHJJE"), (QStringList{"17.50", "9.00"}));  // sums restart per list
    EXPECT_EQ(Texts(doc, 0, "MemoRQ").first(), "日期:2026年12月01日");
    TempFolder dir;
    ExpectGoldenPdfText(doc, "daylist_template_all", dir.file("all.pdf"));
}

// The shipped layout: a page per list; a list longer than a page carries its head onto the next,
// and its sum comes once, after its last item.
TEST(DayListTemplateFill, AListAPageAndItsHeadOnEveryPage) {
    QList<TemplateDataSet> sets = TwoLists();
    EXPECT_EQ(Filled(DayListDefaultTemplate(), sets).pageCount(), 2);
    for (int i = 0; i < 60; ++i)
        sets[1].rows << QStringList{"20261201", "7001", "91", "张三", "Z", QStringLiteral("项目%1").arg(i), "", "次", "1", "1", "1.00", "", "09", "1"};
    const ReportDocument doc = Filled(DayListDefaultTemplate(), sets);
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(Texts(doc, 0, "MemoXM"), QStringList{"姓名:张三"});
    EXPECT_EQ(Texts(doc, 1, "MemoXM"), QStringList{"姓名:张三"});
    EXPECT_EQ(Texts(doc, 2, "MemoXM"), QStringList{"姓名:李四"});
    EXPECT_TRUE(Texts(doc, 0, "MemoHJJE").isEmpty());
    EXPECT_EQ(Texts(doc, 1, "MemoHJJE"), QStringList{"77.50"});
    EXPECT_EQ(Texts(doc, 0, "XMMC00").size() + Texts(doc, 1, "XMMC00").size(), 63);
    EXPECT_EQ(doc.resolvedText(doc.textsNamed(1, "MemoPage").first(), 1), "第 2 页 共 3 页");
}

// A long patient name (23 characters), a long record and visit number print whole on both shipped
// templates: each head text fits its box, and no two boxes of a line overlap.
TEST(DayListTemplateFill, LongNamesPrintWhole) {
    const QString name = QString(23, QChar(0x5F20));  // 张 x 23
    QList<TemplateDataSet> lists = TwoLists();
    lists[0].rows[0] = {"20261201", "7001", QString(30, u'G'), name, "男", QString(20, u'B'), "20261201", "17.50", "3.50", "91"};
    lists[1].rows[0][3] = lists[0].rows[0][3];  // its items stay under it
    TemplateDataSet summary{QStringLiteral("MZBRXX"),
                            {"XM0000", "XB0000", "BRBLH0", "CZYXM0", "HJJE00", "MAXRQ0", "MINRQ0", "ZFJE00", "FBBH00", "QDHZYH"},
                            {{name, "男", QString(20, u'B'), "收费员甲", "17.50", "20261203", "20261201", "3.50", "2", "x"}},
                            {},
                            {}};
    TemplateDataSet items = lists[1];
    items.master = "MZBRXX";
    items.keys.clear();
    const std::pair<const char*, ReportDocument> docs[] = {
        {"day list", FillTemplateBands(DayListDefaultTemplate(), lists)},
        {"summary", FillTemplateBands(DayListSummaryDefaultTemplate(), {summary, items})}};
    for (const auto& [what, doc] : docs) {
        SCOPED_TRACE(what);
        QList<ReportOp> head;
        for (const char* n : {"MemoXM", "MemoXB", "MemoBLH", "MemoQDH", "MemoRQ", "MemoMZH"})
            if (const QList<ReportOp> ops = doc.textsNamed(0, QString::fromLatin1(n)); !ops.isEmpty()) head << ops.first();
        ASSERT_GE(head.size(), 4);
        EXPECT_TRUE(head.first().text.contains(name));
        for (const ReportOp& op : head) {
            EXPECT_LE(ReportTextWidthMm(op.text, op.font), op.rect.width() + 1e-6) << op.name.toStdString();
            for (const ReportOp& other : head)
                if (&other != &op) {
                    EXPECT_FALSE(op.rect.intersects(other.rect)) << op.name.toStdString() << " " << other.name.toStdString();
                }
        }
    }
}

// A template naming what the print does not give is refused before anything is filled, and says
// what it names.
TEST(DayListTemplateFill, UnknownDataSetsFieldsAndObjectsAreNamed) {
    struct Case {
        const char* what;
        std::function<void(ReportDocument&)> spoil;
        const char* says;
    };
    const Case cases[] = {
        {"data set", [](ReportDocument& t) { t.bands[1].dataset = "MZQDMX2"; }, "数据带DetailData1的数据集MZQDMX2不存在"},
        {"field", [](ReportDocument& t) { t.bands[1].ops[0].text = "[MZQDMX.XMBH99]"; }, "数据带DetailData1的GJBM00引用的字段MZQDMX.XMBH99不存在"},
        {"set of a text", [](ReportDocument& t) { t.pages[0].ops[0].text = "[BRXX.XM0000]"; }, "页面的Memo17引用的数据集BRXX不存在"},
        {"master band", [](ReportDocument& t) { t.bands[1].master = "Master9"; }, "数据带DetailData1的主数据带Master9不存在"},
        {"sum outside its footer", [](ReportDocument& t) { t.bands[0].ops[0].text = "[SUM(MZQDMX.HJJE00)]"; }, "不在所合计数据带的页脚中"},
        {"object", [](ReportDocument& t) { t.pages[0].ops[0].name = "Memo18"; }, "缺少对象Memo17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportDocument tpl = DayListDefaultTemplate();
        c.spoil(tpl);
        const QString fault = DayListTemplateFault(DayListTemplateKind::All, tpl, TwoLists());
        EXPECT_TRUE(fault.contains(QString::fromUtf8(c.says))) << fault.toStdString();
    }
    EXPECT_EQ(DayListTemplateFault(DayListTemplateKind::All, DayListDefaultTemplate(), TwoLists()), "");
}

namespace {

// Patients 98351.. with fee documents of 2 and 3 April 2025.
void AddFees() {
    testdb::exec(
        "delete from SF_FYMX00 where DJH000 between 9835100 and 9835199;"
        "delete from SF_BRFY00 where DJH000 between 9835100 and 9835199;"
        "delete from BM_BRXXB0 where BRID00 between 98351 and 98359;"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
        " (98351, 'TP0001', '模板甲', '男', '19800101', 2), (98352, 'TP0002', '模板乙', '女', '19900202', 1);"
        "insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00) values"
        " (9835101, 98351, 983511, 'G98351', '20250402', '08:00:00', '模板甲', '模板收费员', 15.50),"
        " (9835102, 98351, 983511, 'G98351', '20250402', '09:00:00', '模板甲', '模板收费员', 12.50),"
        " (9835103, 98352, 983521, 'G98352', '20250402', '10:00:00', '模板乙', '模板收费员', 4.00),"
        " (9835104, 98351, 983512, 'G98353', '20250403', '08:00:00', '模板甲', '模板收费员', 7.00);"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
        " (9835101, 1, null, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 12.50, 0.1, 1.25),"
        " (9835101, 2, null, '注射费', '', '次', 3, 1, 3.00, 1, 3.00),"
        " (9835102, 1, null, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 12.50, 0.1, 1.25),"
        " (9835103, 1, null, '挂号费', '', '次', 4, 1, 4.00, 1, 4.00),"
        " (9835104, 1, null, '血常规', '', '次', 7, 1, 7.00, 0.2, 1.40)");
}

TDayListSearch April() {
    TDayListSearch s;
    s.from = QDate(2025, 4, 2);
    s.to = QDate(2025, 4, 3);
    s.name = "模板";
    return s;
}

}  // namespace

class DayListTemplate : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        AddFees();
        saved_ = LoadedParameters;
        session_ = LoginSession;
        savedFolder_ = PrintTemplateFolder();
        SetPrintTemplateFolder(folder_.path());
        for (const char* n : {kDayListTemplate, kDayListSummaryTemplate}) QFile::copy(Shipped(n), folder_.file(QString::fromUtf8(n)));
        LoadedParameters.SF_RQDZZ0_SETUP0 = "FYQD";
        LoadedParameters.MZRQD0 = "1";  // the template layout previews all the same
        LoadedParameters.SF_USER_PageWidth = "abc";  // the template takes no page setting
        LoginSession.OperatorName = "模板收费员";
        LoginSession.HospitalName = "演示人民医院";
        LoginSession.HospitalId = LoginSession.ServerHospitalId = "H9835";
        SummaryByFeeDaySite = SummaryOnDayListFormSite = SummaryQuickReportSite = {};
        SetPreviewsHidden(true);
        SetTemplateOutputHook([this](const ReportDocument& d) { shown_ << d; });
    }
    void TearDown() override {
        SetTemplateOutputHook({});
        SetPreviewsHidden(false);
        SetPrintTemplateFolder(savedFolder_);
        LoadedParameters = saved_;
        LoginSession = session_;
        DbTest::TearDown();
    }
    static QVariantMap ListOf(int patient, const char* day) {
        for (const QVariantMap& m : ReadDayLists(BuildDayListConditions(April())))
            if (m.value("MZID00").toInt() == patient && m.value("QDH000").toString() == day) return m;
        return {};
    }
    TempFolder folder_;
    QString savedFolder_;
    TLoadedParameters saved_;
    decltype(LoginSession) session_;
    QList<ReportDocument> shown_;
};

// One list: its head, its items summed per item from the item view, the title and the operator.
TEST_F(DayListTemplate, SingleListPrintsItsItemsSummedPerItem) {
    auto p = MakeDayListPrint(DayListPrintKind::Single, ListOf(98351, "20250402"), {});
    ASSERT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
    OutputDayListPrint(*p);
    ASSERT_EQ(shown_.size(), 1);
    const ReportDocument& doc = shown_[0];
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(Texts(doc, 0, "Memo17"), QStringList{"演示人民医院门诊费用日清单"});
    EXPECT_EQ(Texts(doc, 0, "MemoCZYXM"), QStringList{"操作员:模板收费员"});
    EXPECT_EQ(Texts(doc, 0, "MemoXM"), QStringList{"姓名:模板甲"});
    EXPECT_EQ(ItemLines(doc, 0), Sorted({"阿莫西林胶囊 2 25.00", "注射费 1 3.00"}));
    EXPECT_EQ(Texts(doc, 0, "MemoHJJE"), QStringList{"28.00"});
    EXPECT_TRUE(ShownBoxes().isEmpty());
}

// Every list of the last query, a page each, each with its own items and sum.
TEST_F(DayListTemplate, PrintAllPrintsEveryListWithItsItems) {
    auto p = MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(April()));
    ASSERT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
    OutputDayListPrint(*p);
    ASSERT_EQ(shown_.size(), 1);
    const ReportDocument& doc = shown_[0];
    ASSERT_EQ(doc.pageCount(), 3);
    const QStringList sums[] = {{"28.00"}, {"4.00"}, {"7.00"}};
    const QStringList lines[] = {Sorted({"阿莫西林胶囊 2 25.00", "注射费 1 3.00"}), {"挂号费 1 4.00"}, {"血常规 1 7.00"}};
    for (int pg = 0; pg < 3; ++pg) {
        EXPECT_EQ(Texts(doc, pg, "MemoHJJE"), sums[pg]) << pg;
        EXPECT_EQ(ItemLines(doc, pg), lines[pg]) << pg;
    }
}

// A list gone since the query (its fee documents refunded away) is refused as on the other layouts,
// not previewed as an empty page.
TEST_F(DayListTemplate, AListGoneSinceTheQueryPrintsNothing) {
    const QVariantMap list = ListOf(98352, "20250402");
    ASSERT_FALSE(list.isEmpty());
    testdb::exec("delete from SF_FYMX00 where DJH000 = 9835103; delete from SF_BRFY00 where DJH000 = 9835103");
    DialogHook::clear();
    OutputDayListPrint(*MakeDayListPrint(DayListPrintKind::Single, list, {}));
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:系统没有查找到满足条件的记录!"});
    EXPECT_TRUE(shown_.isEmpty());
}

// Two lists of one day and visit charged under two names: each list prints its own items only.
TEST_F(DayListTemplate, ListsDifferingOnlyInNameKeepTheirItems) {
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00) values"
                 " (9835105, 98351, 983511, 'G98351', '20250402', '11:00:00', '模板甲婴', '模板收费员', 6.00);"
                 "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
                 " (9835105, 1, null, '换药', '', '次', 6, 1, 6.00, 1, 6.00)");
    auto p = MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(April()));
    ASSERT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
    ASSERT_EQ(p->pages.pageCount(), 4);
    QStringList pages;
    for (int pg = 0; pg < 4; ++pg) pages << Texts(p->pages, pg, "MemoXM").join("") + "=" + ItemLines(p->pages, pg).join(",");
    EXPECT_TRUE(pages.contains("姓名:模板甲=" + Sorted({"阿莫西林胶囊 2 25.00", "注射费 1 3.00"}).join(","))) << pages.join("|").toStdString();
    EXPECT_TRUE(pages.contains("姓名:模板甲婴=换药 1 6.00")) << pages.join("|").toStdString();
}

// The summary: one head over the period, the period's items summed.
TEST_F(DayListTemplate, SummaryPrintsThePeriod) {
    auto p = MakeDayListSummary(ListOf(98351, "20250402"), QDate(2025, 4, 1), QDate(2025, 4, 3));
    ASSERT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
    OutputDayListPrint(*p);
    ASSERT_EQ(shown_.size(), 1);
    const ReportDocument& doc = shown_[0];
    EXPECT_EQ(Texts(doc, 0, "Memo17"), QStringList{"演示人民医院门诊费用汇总清单"});
    EXPECT_EQ(Texts(doc, 0, "M_czy"), QStringList{"模板收费员"});
    EXPECT_EQ(Texts(doc, 0, "MemoRQ"), QStringList{"日期:2025年04月02日 至 2025年04月03日"});
    EXPECT_EQ(ItemLines(doc, 0), Sorted({"阿莫西林胶囊 2 25.00", "注射费 1 3.00", "血常规 1 7.00"}));
    EXPECT_EQ(Texts(doc, 0, "MemoHJJE"), QStringList{"35.00"});
    if (!qEnvironmentVariableIsEmpty("KAVREL_PRINT_OUT")) {
        TempFolder out;
        doc.writePdf(out.file("fyqd_summary.pdf"));
        KeepForLooking(out.file("fyqd_summary.pdf"));
    }
}

// A missing template shows its box and nothing goes out; a template naming an unknown column is
// refused with what it names, before anything goes out.
TEST_F(DayListTemplate, MissingOrUnfitTemplatesPrintNothing) {
    const QVariantMap list = ListOf(98351, "20250402");
    auto single = [&] { return MakeDayListPrint(DayListPrintKind::Single, list, {}); };
    auto all = [&] { return MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(April())); };
    auto summary = [&] { return MakeDayListSummary(list, QDate(2025, 4, 1), QDate(2025, 4, 3)); };
    using Make = std::function<std::unique_ptr<TDayListPrint>()>;
    const struct {
        Make make;
        const char* file;
        const char* box;
    } cases[] = {{single, kDayListTemplate, "提示:门诊日清单打印模板不存在，请和管理员联系！"},
                 {all, kDayListTemplate, "提示:门诊费用日清单打印模板不存在，请和管理员联系！"},
                 {summary, kDayListSummaryTemplate, "提示:[门诊汇总清单.fr3]打印模板不存在，请和管理员联系！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        const QString file = folder_.file(QString::fromUtf8(c.file));
        ReportDocument tpl;
        ASSERT_TRUE(tpl.load(file));
        ReportDocument spoilt = tpl;
        spoilt.bands[1].ops[1].text = "[MZQDMX.XMMC99]";
        ASSERT_TRUE(spoilt.save(file));
        DialogHook::clear();
        OutputDayListPrint(*c.make());
        ASSERT_EQ(ShownBoxes().size(), 1);
        EXPECT_TRUE(ShownBoxes()[0].contains("引用的字段MZQDMX.XMMC99不存在")) << ShownBoxes()[0].toStdString();
        EXPECT_TRUE(shown_.isEmpty());
        QFile::remove(file);
        DialogHook::clear();
        OutputDayListPrint(*c.make());
        EXPECT_EQ(ShownBoxes(), QStringList{QString::fromUtf8(c.box)});
        EXPECT_TRUE(shown_.isEmpty());
        ASSERT_TRUE(tpl.save(file));
    }
}

// The window's row handler is off while a template print runs and on again after it, also when the
// print fails half-way.
TEST_F(DayListTemplate, RowHandlerDetachedWhilePrintingAndAttachedAfter) {
    TfrmMZSF_MZRiQingDanCir w;
    w.show();
    w.edFromCZRQ->setDate(QDate(2025, 4, 2));
    w.edEndCZRQ->setDate(QDate(2025, 4, 3));
    w.edXM->setText("模板");
    w.RunListQuery();
    ASSERT_EQ(w.Lists().size(), 3);
    w.CBShowDetail->setChecked(true);
    const QList<QVariantMap> firstItems = w.Items();
    bool attachedDuring = true;
    int itemsDuring = -1;
    bool fail = false;
    SetTemplateOutputHook([&](const ReportDocument& d) {
        attachedDuring = w.RowChangeAttached();
        w.SetCurrentList(2);  // as a print walking the lists would
        itemsDuring = int(w.Items().size());
        shown_ << d;
        if (fail) throw std::runtime_error("printer gone");
    });
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        fail = failing;
        w.SetCurrentList(0);
        for (auto click : {&TfrmMZSF_MZRiQingDanCir::btnPrintZYRQDClick, &TfrmMZSF_MZRiQingDanCir::btnAllClick}) {
            attachedDuring = true;
            w.SetCurrentList(0);
            ASSERT_EQ(w.Items(), firstItems);
            if (failing) EXPECT_THROW((w.*click)(), std::runtime_error);
            else (w.*click)();
            EXPECT_FALSE(attachedDuring);
            EXPECT_EQ(itemsDuring, firstItems.size());  // the detail stayed as it was
            EXPECT_TRUE(w.RowChangeAttached());
            w.SetCurrentList(1);
            EXPECT_NE(w.Items(), firstItems);  // moving reloads the detail again
        }
    }
}

// Ctrl+F12: with no template in the folder the prints read, the box names that folder; with one,
// the editor shows its bands, takes a changed text and place, checks, saves, and the print reads
// the change.
TEST_F(DayListTemplate, EditorChangesWhatThePrintReads) {
    TfrmMZSF_MZRiQingDanCir w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.edFromCZRQ->setDate(QDate(2025, 4, 2));
    w.edEndCZRQ->setDate(QDate(2025, 4, 3));
    w.edXM->setText("模板");
    w.RunListQuery();
    const QString file = folder_.file(QString::fromUtf8(kDayListTemplate));
    QFile::rename(file, file + ".away");
    DialogHook::clear();
    QTest::keyClick(w.DBGrid1, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:系统找不到程序目录 " + QDir::toNativeSeparators(PrintTemplateFolder()) +
                                        " 下的 MZFYRQD.fr3 文件，请确认是否存在该文件！"});
    QFile::rename(file + ".away", file);
    QTest::keyClick(w.DBGrid1, Qt::Key_F12, Qt::ControlModifier);
    auto* ed = w.findChild<TfrmReportTemplateEditor*>();
    ASSERT_NE(ed, nullptr);
    ASSERT_TRUE(ed->Loaded());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ed));
    // the layout: the page and the three bands with their data sets
    ASSERT_EQ(ed->TreeLayout->topLevelItemCount(), 4);
    EXPECT_EQ(ed->TreeLayout->topLevelItem(1)->text(1), "主数据: MZBRXX");
    EXPECT_EQ(ed->TreeLayout->topLevelItem(2)->text(1), "明细数据: MZQDMX");
    QTest::mouseClick(ed->BtnCheck, Qt::LeftButton);
    EXPECT_TRUE(ed->MemoCheck->toPlainText().startsWith("检查通过")) << ed->MemoCheck->toPlainText().toStdString();
    // a preview on the window's lists
    QTest::mouseClick(ed->BtnPreview, Qt::LeftButton);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0].pageCount(), 3);
    EXPECT_EQ(Texts(shown_[0], 0, "Memo17"), QStringList{"演示人民医院门诊费用日清单"});
    // the patient's name caption changed and moved down 2 mm
    ed->SelectObjectNamed("MemoXM");
    if (!qEnvironmentVariableIsEmpty("KAVREL_PRINT_OUT")) {  // to be looked at
        ed->grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/template_editor.png");
        w.grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylist_window.png");
        TempFolder out;
        shown_[0].writePdf(out.file("fyqd_all.pdf"));
        KeepForLooking(out.file("fyqd_all.pdf"));
    }
    const double top = ed->EdTop->value();
    ed->EdText->setText("病人姓名:[MZBRXX.XM0000]");
    ed->EdTop->setValue(top + 2);
    QTest::mouseClick(ed->BtnApply, Qt::LeftButton);
    // an unknown field is not saved
    ed->SelectObjectNamed("MemoMZH");
    ed->EdText->setText("[MZBRXX.NOSUCH]");
    QTest::mouseClick(ed->BtnApply, Qt::LeftButton);
    QTest::mouseClick(ed->BtnSave, Qt::LeftButton);
    EXPECT_TRUE(ed->MemoCheck->toPlainText().contains("NOSUCH")) << ed->MemoCheck->toPlainText().toStdString();
    ed->SelectObjectNamed("MemoMZH");
    ed->EdText->setText("门诊号:[MZBRXX.MZH000]");
    QTest::mouseClick(ed->BtnApply, Qt::LeftButton);
    QTest::mouseClick(ed->BtnSave, Qt::LeftButton);
    EXPECT_TRUE(ed->MemoCheck->toPlainText().startsWith("模板已保存")) << ed->MemoCheck->toPlainText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file + ".new"));
    // a change left unsaved is asked about on closing; No leaves the file as saved
    ed->SelectObjectNamed("MemoXB");
    ed->EdText->setText("不保存");
    QTest::mouseClick(ed->BtnApply, Qt::LeftButton);
    DialogHook::clear();
    DialogHook::pushAnswer(false);
    QTest::mouseClick(ed->BtnClose, Qt::LeftButton);
    EXPECT_EQ(DialogHook::shown().size(), 1);
    shown_.clear();
    w.SetCurrentList(0);
    w.btnPrintZYRQDClick();
    ASSERT_EQ(shown_.size(), 1);
    const QList<ReportOp> xm = shown_[0].textsNamed(0, "MemoXM");
    ASSERT_EQ(xm.size(), 1);
    EXPECT_EQ(xm[0].text, "病人姓名:模板甲");
    EXPECT_EQ(Texts(shown_[0], 0, "MemoXB"), QStringList{"性别:男"});
    EXPECT_NEAR(xm[0].rect.top(), DayListDefaultTemplate().bandsTopMm + top + 2, 1e-6);
}

}  // namespace test_daylisttemplate
