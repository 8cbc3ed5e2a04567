/*
 * Checks what the day-list report forms print for known rows. Item, Items and TwoLists build the
 * rows in memory, MakeDayListForm gets pointers to them, RenderReport turns the form into a
 * document, and Texts picks the printed texts out of it by report item name. Some results also
 * depend on the global LoadedParameters, so a test sets those fields before it makes the form, and
 * the DayListForms fixture puts the old values back. GoldenPages goes one step further: it writes
 * each document to a PDF and compares the extracted text with a stored file.
 */
#include "foundation/loadedparameters.h"
#include "printing/daylists/daylistforms.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace test_daylistforms {

namespace {

// The order is a contract: Item fills its values by position, and the blanks test overwrites
// row[4], row[5] and row[13], which are XMMC00, XMGG00 and GJBM00 here. A field inserted in the
// middle shifts all of them.
const QStringList kItemFields = {"QDH000", "MZID00", "XM0000", "GHID00", "XMMC00", "XMGG00", "XMDW00", "XMDJ00",
                                 "XMSL00", "HJJE00", "ZFBL00", "ZFJE00", "GFJE00", "GJBM00", "FPXMMC"};
// TwoLists fills these by position too; the ninth value, FBBH00, is the category its fb arguments
// set.
const QStringList kListFields = {"QDH000", "MZID00", "MZH000", "QDHZYH", "BRBLH0", "XM0000", "XB0000",
                                 "HJJE00", "FBBH00", "GHID00"};

// Item i of a list: amount i + 0.50, ratio 0.2, self-pay i.
QVariantList Item(const QString& day, int mzid, const QString& name, int i) {
    // ZFJE00 is deliberately not amount times ratio: for i = 1 it is 1.00, while 1.50 x 0.2 is
    // 0.30. A test can therefore tell which of the two a form adds up. GFJE00 is 0.10 for every
    // item, so its sum is a tenth of the item count.
    return {day, mzid, name, mzid * 10, QStringLiteral("项目%1").arg(i), QStringLiteral("%1ml").arg(i), "盒", "2.5000",
            "1", QStringLiteral("%1.50").arg(i), "0.2000", QStringLiteral("%1.00").arg(i), "0.10", QStringLiteral("G%1").arg(i),
            "西药费"};
}

// Items are numbered from 1, and n = 0 gives a source with the fields but no rows, which the
// empty-list case relies on.
ReportRows Items(int n) {
    ReportRows r(kItemFields);
    for (int i = 1; i <= n; ++i) r.append(Item("20261201", 7, "张三", i));
    return r;
}

// Texts of all pages run together in page order, so a head repeated on a second page appears twice
// and the page limits are lost. Callers that care about pages ask textsNamed themselves.
QStringList Texts(const ReportDocument& doc, const QString& name) {
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportOp& op : doc.textsNamed(p, name)) out << op.text;
    return out;
}

// The lines of a two-column print: each line "left|right", the closing line last.
QStringList TwoColumnLines(const ReportDocument& doc) {
    // QStringList::value gives an empty string past the end, so a missing right half or closing
    // line shows as "" instead of stopping the test. Only the first closing line is taken, so this
    // suits a document with a single list; the ward form with two lists is taken apart by hand in
    // the test.
    QStringList out;
    const QStringList l = Texts(doc, "qrlbMC_1"), r = Texts(doc, "qrlbMC_2");
    for (int i = 0; i < l.size(); ++i) out << l[i] + u'|' + r.value(i);
    out << Texts(doc, "qrlbMC_3").value(0) + u'|' + Texts(doc, "qrlbMC_4").value(0);
    return out;
}

// Built from the path the compiler saw, so the expected files are read from, and written to, the
// source tree; that tree must still be in place when the test runs.
QString GoldenDir() { return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/golden/"); }

// The page's text as pdftotext lays it out (the positions), against its expected file;
// KAVREL_UPDATE_GOLDEN writes the file instead.
void ExpectPageText(const ReportDocument& doc, const QString& name, const TempFolder& folder) {
    // The ASSERT macros return from this function only. A caller that loops over forms carries on
    // with the next one after a failure here.
    const QString pdf = folder.file(name + QStringLiteral(".pdf"));
    ASSERT_TRUE(doc.writePdf(pdf));
    KeepForLooking(pdf);
    const PdfFacts facts = ReadPdf(pdf);
    ASSERT_GE(facts.pages, 1);
    const QString text = facts.pageTexts.join(QStringLiteral("\n----\n"));
    QFile f(GoldenDir() + name + QStringLiteral(".txt"));
    // Only the presence of the variable counts, not its value. In this mode nothing is compared,
    // so a pass says only that the PDF and the file could be written.
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(text, QString::fromUtf8(f.readAll())) << name.toStdString();
}

// Two lists of patient 7 and 8 (categories as given), items 1..n each.
struct TwoLists {
    // Both sources are members because rows() hands out their addresses: the TwoLists object has
    // to outlive the form made from it and every rendering of that form.
    ReportRows lists{kListFields};
    DayListItems items{kItemFields};
    TwoLists(int n1, int n2, int fb1 = 2, int fb2 = 2) {
        // The day and MZID00 of a list (20261201 and 7) are the same as in its items, and the last
        // value, 70, equals the mzid * 10 that Item writes to GHID00. Change one side and the
        // other has to follow.
        lists.append({"20261201", 7, "MZ7", "20261201|7", "BL007", "张三", "男", "0", fb1, 70});
        lists.append({"20261202", 8, "MZ8", "20261202|8", "BL008", "李四", "女", "0", fb2, 80});
        // Items go in list by list, in the same order as the lists. Either count may be 0, which
        // leaves a list without items.
        for (int i = 1; i <= n1; ++i) items.append(Item("20261201", 7, "张三", i));
        for (int i = 1; i <= n2; ++i) items.append(Item("20261202", 8, "李四", i));
    }
    // The category lookup is optional; without an argument the form gets an empty std::function.
    DayListRows rows(std::function<int(const QVariant&)> cat = {}) { return {&lists, &items, nullptr, std::move(cat)}; }
};

}  // namespace

// Keeps a copy of the whole LoadedParameters around each test, so a setting changed in one test
// cannot leak into the next, even when an ASSERT ends the test early.
class DayListForms : public ::testing::Test {
protected:
    void SetUp() override { saved_ = LoadedParameters; }
    void TearDown() override { LoadedParameters = saved_; }
    TLoadedParameters saved_;
};

// Two to a line, the last one or two on the closing line (the last left), on both two-column forms.
TEST_F(DayListForms, TwoColumnFillingForZeroToSixItems) {
    // One or two items stay on the first item line and leave the closing line empty. From three
    // on, the closing line takes the last one (odd n) or two (even n), and with two the later item
    // stands on the left: n = 4 closes with 项目4|项目3. Even the empty list prints one blank item
    // line.
    const struct {
        int n;
        QStringList lines;  // item lines, then the closing line
    } cases[] = {
        {0, {"|", "|"}},
        {1, {"项目1|", "|"}},
        {2, {"项目1|项目2", "|"}},
        {3, {"项目1|项目2", "项目3|"}},
        {4, {"项目1|项目2", "项目4|项目3"}},
        {5, {"项目1|项目2", "项目3|项目4", "项目5|"}},
        {6, {"项目1|项目2", "项目3|项目4", "项目6|项目5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        ReportRows items = Items(c.n);
        auto ovra = MakeDayListForm(DayListFormKind::Ovra, {nullptr, nullptr, &items, {}});
        const ReportDocument doc = RenderReport(*ovra);
        EXPECT_EQ(TwoColumnLines(doc), c.lines);
        // the empty list shows its left amount as 0.00, nothing else
        if (c.n == 0) {
            // The 0.00 is looked for by itself because TwoColumnLines compares names only and
            // would not notice it.
            EXPECT_EQ(Texts(doc, "qrlbJE_1"), QStringList{"0.00"});
        }
        // made again, the same lines: count, closing line and position are set at each start
        EXPECT_EQ(TwoColumnLines(RenderReport(*ovra)), c.lines);

        TwoLists two(c.n, 1);
        // The lookup answers 2 for every patient, a category for which this form prints the
        // self-pay total checked below.
        auto orfa = MakeDayListForm(DayListFormKind::WardRqdOrfa, two.rows([](const QVariant&) { return 2; }));
        const ReportDocument w = RenderReport(*orfa);
        QStringList l = Texts(w, "qrlbMC_1"), r = Texts(w, "qrlbMC_2"), f3 = Texts(w, "qrlbMC_3"), f4 = Texts(w, "qrlbMC_4");
        ASSERT_EQ(f3.size(), 2);  // one closing line per list
        QStringList first;
        // Stops one short of the end: the last item line belongs to the second list, whose single
        // item never reaches the closing line.
        for (int i = 0; i + 1 < l.size(); ++i) first << l[i] + u'|' + r[i];  // the second list's one line is last
        first << f3[0] + u'|' + f4[0];
        EXPECT_EQ(first, c.lines);
        EXPECT_EQ(l.last() + u'|' + r.last(), "项目1|");
        EXPECT_EQ(f3[1] + u'|' + f4[1], "|");
        // totals of the list: all its items, restarting for the second list
        Money total, self;
        // The self-pay share is rounded per item to two places before it is added. For two items
        // the total is 1.50 + 2.50 = 4.00 and the share 0.30 + 0.50 = 0.80; the second list's one
        // item gives 1.50 and 0.30.
        for (int i = 1; i <= c.n; ++i) {
            total += Money::parse(QStringLiteral("%1.50").arg(i));
            self += Money::parse(QStringLiteral("%1.50").arg(i)).times(Quantity::parse("0.2"), 2, RoundMode::HalfAway);
        }
        EXPECT_EQ(Texts(w, "qrlbHJJE00"), (QStringList{total.toString(2), "1.50"}));
        EXPECT_EQ(Texts(w, "QRLZFJE00"), (QStringList{self.toString(2), "0.30"}));
    }
}

// The price heads and the self-pay sum follow the list's category, per form.
TEST_F(DayListForms, CategoryRulesOfTheWardForms) {
    const struct {
        DayListFormKind kind;
        int fb;
        const char* showReduced;  // SF_MZQDSFXSJMJE
        const char* priceHead;
        bool selfPay;
    } cases[] = {
        {DayListFormKind::WardRqd, 1, "N", "单价", false},       {DayListFormKind::WardRqd, 3, "N", "单价", false},
        {DayListFormKind::WardRqd, 2, "N", "单价/自付", true},   {DayListFormKind::WardRqd, 1, "Y", "单价/自付", true},
        {DayListFormKind::WardRqd1, 1, "Y", "单价", false},      {DayListFormKind::WardRqd1, 3, "N", "单价", false},
        {DayListFormKind::WardRqd1, 5, "N", "单价/自付", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " fb " + std::to_string(c.fb) + " " + c.showReduced);
        // Set before the form is made, so the result does not depend on whether the form reads it
        // on creation or on printing.
        LoadedParameters.SF_MZQDSFXSJMJE = c.showReduced;
        TwoLists two(2, 0, c.fb, 2);
        auto f = MakeDayListForm(c.kind, two.rows());
        const ReportDocument doc = RenderReport(*f);
        EXPECT_EQ(Texts(doc, "QRLabel8").value(0), QString::fromUtf8(c.priceHead));
        EXPECT_EQ(Texts(doc, "QRLabel8").value(1), "单价/自付");  // the second list is category 2
        const QStringList sums = Texts(doc, "sumZFJE00");
        // WardRqd sums ZFJE00 (1 + 2), WardRqd1 amount x ratio (0.30 + 0.50)
        const QString first = c.kind == DayListFormKind::WardRqd ? "3.00" : "0.80";
        // Where the first list has no self-pay sum, the item prints no text at all, so the only
        // entry left is the 0.00 of the second list, which is of category 2 and has no items.
        EXPECT_EQ(sums, c.selfPay ? (QStringList{first, "0.00"}) : QStringList{"0.00"});
        EXPECT_EQ(Texts(doc, "lbZFJE").value(0), c.selfPay ? "自付金额:" : "");
    }
    // the two-column form: heads by the list's category, the self-pay total by the looked-up one
    for (auto [fb, looked, head, selfPay] : {std::tuple{1, 2, "单价", "0.80"}, std::tuple{2, 3, "单价/自付", ""},
                                             std::tuple{3, 1, "单价", ""}, std::tuple{2, 0, "单价/自付", "0.80"}}) {
        // The list's category and the looked-up one differ in every case, so a form that mixed
        // them up would fail. Looked-up 1 and 3 print no total; 2 and 0 print it, 0.30 + 0.50 =
        // 0.80.
        TwoLists two(2, 0, fb, 2);
        QVariant askedFor;
        // looked is copied into l because C++17 does not let a lambda capture a structured binding
        // directly.
        auto f = MakeDayListForm(DayListFormKind::WardRqdOrfa, two.rows([&, l = looked](const QVariant& m) {
            // Keeps the first question only; the second list may ask for patient 8 later and must
            // not overwrite it.
            if (!askedFor.isValid()) askedFor = m;
            return l;
        }));
        const ReportDocument doc = RenderReport(*f);
        EXPECT_EQ(askedFor.toInt(), 7) << "the patient of the list's MZID00";
        EXPECT_EQ(Texts(doc, "qrlbDJ_Head1").value(0), QString::fromUtf8(head)) << fb;
        EXPECT_EQ(Texts(doc, "qrlbDJ_Head2").value(0), QString::fromUtf8(head)) << fb;
        EXPECT_EQ(Texts(doc, "QRLZFJE00").value(0), QString::fromUtf8(selfPay)) << fb << looked;
    }
}

// Each list is a group: its header again at the top of every page it runs onto, its sums its own.
TEST_F(DayListForms, WardListsRepeatTheirHeaderAndRestartTheirSums) {
    // Both settings are on so that WardRqdNew prints the reduced and self-pay sums checked further
    // down.
    LoadedParameters.SF_MZQDSFXSJMJE = "Y";
    LoadedParameters.SF_MZQDSFXSZFJE = "Y";
    for (DayListFormKind kind : {DayListFormKind::WardRqd, DayListFormKind::WardRqd1, DayListFormKind::WardRqdNew,
                                 DayListFormKind::WardRqdNew1}) {
        SCOPED_TRACE(int(kind));
        TwoLists two(60, 3);  // the first list runs over a page
        auto f = MakeDayListForm(kind, two.rows());
        const ReportDocument doc = RenderReport(*f);
        ASSERT_GE(doc.pageCount(), 2);
        for (int p = 0; p < doc.pageCount(); ++p) EXPECT_FALSE(doc.textsNamed(p, "ghXM0000").isEmpty()) << p;
        EXPECT_EQ(Texts(doc, "ghXM0000").first(), "张三");
        EXPECT_EQ(Texts(doc, "ghXM0000").last(), "李四");
        // 1.50 + ... + 60.50 = 1860.00; then 1.50 + 2.50 + 3.50
        EXPECT_EQ(Texts(doc, "sumHJJE00"), (QStringList{"1860.00", "7.50"}));
        if (kind == DayListFormKind::WardRqdNew) {
            // 60 items at 0.10 make 6.00 and three make 0.30. ZFJE00 runs 1 + ... + 60 = 1830.00,
            // then 1 + 2 + 3 = 6.00, so nothing carries over from the first list.
            EXPECT_EQ(Texts(doc, "sumGFJE00"), (QStringList{"6.00", "0.30"}));
            EXPECT_EQ(Texts(doc, "sumZFJE00"), (QStringList{"1830.00", "6.00"}));
        }
        // 60 + 3 item lines: none is lost or printed twice at the page break.
        EXPECT_EQ(Texts(doc, "XMMC00").size(), 63);
    }
}

// The first report of TfrmBQ_PreviewRQD_NEW shows its reduced and self-pay sums as configured.
TEST_F(DayListForms, NewWardFormFooterFollowsItsTwoSettings) {
    for (auto [reduced, self] : {std::pair{"N", "N"}, std::pair{"Y", "N"}, std::pair{"N", "Y"}, std::pair{"Y", "Y"}}) {
        LoadedParameters.SF_MZQDSFXSJMJE = reduced;
        LoadedParameters.SF_MZQDSFXSZFJE = self;
        TwoLists two(2, 0);
        auto f = MakeDayListForm(DayListFormKind::WardRqdNew, two.rows());
        const ReportDocument doc = RenderReport(*f);
        EXPECT_EQ(Texts(doc, "sumHJJE00").value(0), "4.00");
        // isEmpty covers the whole document, so with the setting off neither list may print the
        // sum. The total of 1.50 + 2.50 = 4.00 stays in all four cases.
        EXPECT_EQ(Texts(doc, "sumGFJE00").isEmpty(), QString(reduced) == "N") << reduced;
        EXPECT_EQ(Texts(doc, "lbJMJE").value(0), QString(reduced) == "N" ? "" : "减免金额:");
        EXPECT_EQ(Texts(doc, "sumZFJE00").isEmpty(), QString(self) == "N") << self;
        EXPECT_EQ(Texts(doc, "lbZFJE").value(0), QString(self) == "N" ? "" : "自付金额:");
    }
}

// The blank follows each full group, even when the text ends there: 11 characters at 11 gain a
// trailing blank, 11 at 12 gain none. Chinese and Latin characters count alike, so 10ml*12支每盒独 is
// one group of 11.
TEST(DayListBlanks, ABlankAfterEveryElevenOrTwelveCharacters) {
    const struct {
        QString in;
        int every;
        QString out;
    } cases[] = {
        {"阿莫西林", 11, "阿莫西林"},
        {"复方甘草口服溶液一号瓶", 11, "复方甘草口服溶液一号瓶 "},
        {"复方甘草口服溶液一号瓶复方甘草口服溶液一号瓶甲", 11, "复方甘草口服溶液一号瓶 复方甘草口服溶液一号瓶 甲"},
        {"X01AB020A001", 12, "X01AB020A001 "},
        {"X01AB020A00", 12, "X01AB020A00"},
        {"", 11, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(InsertBreakBlanks(c.in, c.every), c.out) << c.in.toStdString();
    // on the form: name and size (规格) at 11, the national code at 12; the handlers can go
    ReportRows items(kItemFields);
    QVariantList row = Item("20261201", 7, "张三", 1);
    row[4] = "复方甘草口服溶液一号瓶复方甘草口服溶液一号瓶甲";  // 23 characters
    row[5] = "10ml*12支每盒独立包装";                            // 14
    row[13] = "X01AB020A001";
    items.append(row);
    auto f = MakeDayListForm(DayListFormKind::MzRqdNew, {nullptr, nullptr, &items, {}});
    ReportDocument doc = RenderReport(*f);
    EXPECT_EQ(Texts(doc, "XMMC00"), QStringList{"复方甘草口服溶液一号瓶 复方甘草口服溶液一号瓶 甲"});
    EXPECT_EQ(Texts(doc, "XMGG00"), QStringList{"10ml*12支每盒独 立包装"});
    EXPECT_EQ(Texts(doc, "GJBM00"), QStringList{"X01AB020A001 "});
    // With the handler gone the same form prints the field as stored, which also shows that the
    // first rendering left the row itself unchanged.
    f->item("XMMC00")->beforePrint = nullptr;  // a caller detaches a handler
    doc = RenderReport(*f);
    EXPECT_EQ(Texts(doc, "XMMC00"), QStringList{"复方甘草口服溶液一号瓶复方甘草口服溶液一号瓶甲"});
    // the second report has no handlers
    auto f1 = MakeDayListForm(DayListFormKind::MzRqdNew1, {nullptr, nullptr, &items, {}});
    EXPECT_EQ(Texts(RenderReport(*f1), "XMMC00"), QStringList{"复方甘草口服溶液一号瓶复方甘草口服溶液一号瓶甲"});
}

// The outpatient day-list forms' type: the title 12 pt bold, the totals 11 pt, every other header,
// item and footer line 9 pt, the item lines of the two-column form 8 pt.
TEST_F(DayListForms, OutpatientFormsFontSizes) {
    const QStringList totals{"lbHJJE", "qrlbSumAmount", "qrlbSumAmount1", "qrlbzfje00"};
    for (DayListFormKind kind : {DayListFormKind::Ovra, DayListFormKind::MzRqd, DayListFormKind::MzRqdNew, DayListFormKind::MzRqdNew1,
                                 DayListFormKind::MzRqdWyvo}) {
        SCOPED_TRACE(int(kind));
        ReportRows items = Items(5);
        auto f = MakeDayListForm(kind, {nullptr, nullptr, &items, {}});
        const ReportDocument doc = RenderReport(*f);
        int lines = 0;
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const ReportOp& op : doc.pages[p].ops) {
                // Blank texts are left out of both the font check and the count.
                if (op.kind != ReportOp::Text || op.text.trimmed().isEmpty()) continue;
                const bool title = op.name == u"QRLabel1" || op.name == u"QRLabel17";
                const bool twoColumnItem = kind == DayListFormKind::Ovra && op.name.startsWith(u"qrlb") && op.name.contains(u'_');
                // The order of the choices matters: title first, then totals, then the 8 pt item
                // lines. The last applies to Ovra alone; a qrlb name with an underscore on another
                // form falls through to 9.
                const double pt = title ? 12 : totals.contains(op.name) ? 11 : twoColumnItem ? 8 : 9;
                EXPECT_DOUBLE_EQ(op.font.pointSize, pt) << op.name.toStdString() << " " << op.text.toStdString();
                EXPECT_EQ(op.font.bold, title || totals.contains(op.name)) << op.name.toStdString();
                ++lines;
            }
        // Guards against an empty pass: without it, a form that printed nothing would satisfy the
        // loop.
        EXPECT_GT(lines, 20);
    }
}

// Every form as it prints, its text at its positions against the expected page.
TEST_F(DayListForms, GoldenPages) {
    // Fixed here because the expected pages were made under one set of settings; other values
    // change which sums and labels appear.
    LoadedParameters.SF_MZQDSFXSJMJE = "N";
    LoadedParameters.SF_MZQDSFXSZFJE = "Y";
    TempFolder folder;
    const struct {
        DayListFormKind kind;
        const char* golden;
    } cases[] = {
        {DayListFormKind::WardRqd, "daylist_bq_rqd"},         {DayListFormKind::WardRqd1, "daylist_bq_rqd1"},
        {DayListFormKind::WardRqdNew, "daylist_bq_rqd_new"},  {DayListFormKind::WardRqdNew1, "daylist_bq_rqd_new1"},
        {DayListFormKind::WardRqdOrfa, "daylist_bq_orfa"},    {DayListFormKind::Summary, "daylist_hzfymx"},
        {DayListFormKind::SummaryXp, "daylist_hzfymx_xp"},    {DayListFormKind::SummarySmall, "daylist_hzfymx_small"},
        {DayListFormKind::OvraSmall, "daylist_ovra_small"},   {DayListFormKind::Ovra, "daylist_ovra"},
        {DayListFormKind::MzRqd, "daylist_mz_rqd"},           {DayListFormKind::MzRqdNew, "daylist_mz_rqd_new"},
        {DayListFormKind::MzRqdNew1, "daylist_mz_rqd_new1"},  {DayListFormKind::MzRqdWyvo, "daylist_mz_wyvo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        TwoLists two(5, 2, 2, 1);
        ReportRows items = Items(5);
        const bool ward = IsWardDayListForm(c.kind);
        // Ward forms get both lists, with 5 and 2 items; the others get only the five items and no
        // list source. Both sources are declared before the form, so they are destroyed after it.
        auto f = MakeDayListForm(c.kind, ward ? two.rows([](const QVariant&) { return 2; }) : DayListRows{nullptr, nullptr, &items, {}});
        auto set = [&](const char* name, const char* text) {
            // A form without an item of that name is skipped, which lets one series of calls serve
            // all the forms. Dates and times are constant texts, so the page is the same on every
            // run.
            if (ReportItem* i = f->item(name)) i->text = QString::fromUtf8(text);
        };
        set("qrlbPrintTime", "2026-12-17 10:30:00");
        set("qrlbYYMC", "演示人民医院");
        set("qrlbYYMC_XP", "演示人民医院");
        for (const char* n : {"qrlbCZYXM", "qrlbCZYXM1", "qrlbCZYXM_XP"}) set(n, "收费员甲");
        for (const char* n : {"qrlbName", "qrlbName1", "qrlbName_XP"}) set(n, "张三");
        for (const char* n : {"qrlbMZH", "qrlbMZH1", "qrlbMZH_XP"}) set(n, "BL007");
        for (const char* n : {"qrlbBRXB", "qrlbBRXB_XP"}) set(n, "男");
        for (const char* n : {"qrlbDate", "qrlbDate_XP"}) set(n, "20261201-20261203");
        for (const char* n : {"qrlbSumAmount", "qrlbSumAmount1", "qrlbSumAmount_xp"}) set(n, "17.50");
        set("qrlbzfje00", "自付金额:15.00");
        set("qrlbzfje00_xp", "自付金额:15.00");
        set("qrlbSJD", "2026-12-01至2026-12-03");
        set("qrlbFYRQ00", "费用日期:2026-12-01");
        set("qrlbNL", "40");
        set("qrlbJFJE", "交款金额:20.00");
        set("QrlbZHYE", "账户余额:2.50");
        set("QrlbZHYE1", "账户余额:2.50");
        set("qrlbJMJE", "减免金额:0.50");
        set("qrlbDate1", "2026-12-17 10:30:00");
        set("QRLabel9", "2026-12-17");
        set("qrlbCZYXM1", "收费员甲");
        // Has to come after the common texts, since it replaces the qrlbYYMC set there with a
        // different line for this form.
        if (c.kind == DayListFormKind::MzRqdWyvo) {
            set("qrlbYYMC", "结算日期：2026年12月01日 09:00:00");
            set("QRLabel14", "打印日期:2026-12-17");
        }
        ExpectPageText(RenderReport(*f), c.golden, folder);
    }
}

}  // namespace test_daylistforms
