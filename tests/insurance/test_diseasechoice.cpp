// The special-disease choices: what is listed and preselected, one disease at most, recorded
// against the visit in the caller's unit; the settlement window's two choices.
#include "insurance/diseasechoice.h"
#include "insurancefixture.h"

#include "foundation/ui/dbgrid.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_diseasechoice {

using namespace insurance_fixture;

namespace {

// Each test starts from patient 901 with two seeded classes: Q1 in fee class 3 and disease group
// G1 (T01, T02), Q3 in fee class 4 and group G3 (T30). T09 sits in group 0, which a class without
// a group falls back to.
class SpecialDisease : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // The deletes come first so that rows left by an earlier run do not collide with the
        // inserts. The two XT_YBTSBZ rows are built to disagree: visit 9901 has T02 under
        // prescription RX1, while the later-dated row is T01 on visit 1. A preselected code
        // therefore shows which source it came from.
        testdb::exec(
            "delete from XT_YBTSBZ; delete from BM_TSBZB0 where BH0000 like 'T%';"
            " delete from IC_YBBRLB where YBLB00 in ('Q1', 'Q3');"
            " delete from SF_BRXXB0 where BRID00 = 901; delete from BM_BRXXB0 where BRID00 = 901;"
            " insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (3, 'Q1', '市医保', 'G1'), (4, 'Q3', '其他', 'G3');"
            " insert into BM_TSBZB0 (BH0000, MC0000, YBZXLB) values ('T01', '糖尿病', 'G1'), ('T02', '高血压', 'G1'),"
            " ('T09', '其他病', '0'), ('T30', '三组病', 'G3');"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (901, 'L901', '甲', 3, 'Q1');"
            " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00) values (9901, 'G9901', 901, to_char(current_date, 'YYYYMMDD'));"
            " insert into XT_YBTSBZ (BRID00, GHID00, CFH000, FLAG00, TSBZBH, CZRQ00, CZSJ00) values"
            " (901, 9901, 'RX1', '0', 'T02', '20261217', '08:00:00'), (901, 1, '', '2', 'T01', '20261218', '08:00:00')");
        fixtureRowsOnMainUnit = true;
    }
    // its classes go with it: later tests list the demo's classes of fee class 3
    void TearDown() override {
        ExchangeTest::TearDown();
        testdb::exec("delete from IC_YBBRLB where YBLB00 in ('Q1', 'Q3')");
    }
    // Returns every checked code in list order, so a second preselected disease would show up as
    // "T01,T02" and fail the comparison.
    static QStringList checked(const QList<TSpecialDiseaseItem>& items) {
        QStringList out;
        for (const auto& it : items)
            if (it.checked) out << it.code;
        return out;
    }
};

TEST_F(SpecialDisease, ListedAndPreselected) {
    struct Case {
        const char* name;
        QStringList flag0;
        const char* filter;
        const char* preset;
        const char* lastRecorded;
        const char* expected;
    } cases[] = {
        {"nothing narrows the visit's diseases", {}, "", "", "N", ""},
        {"the latest recorded disease", {}, "", "", "Y", "T01"},
        {"the visit's disease of a prescription", {"RX1"}, "", "", "Y", "T02"},
        {"another prescription", {"RX2"}, "", "", "N", ""},
        {"a filter alone", {}, "T02", "", "N", "T02"},
        {"the preset wins", {"RX1"}, "", "T01", "N", "T01"},
    };
    // A fresh rules object per case keeps one case's filter or preset out of the next. With RX1
    // listed and the parameter at Y the answer is T02, not the later T01, so the prescription goes
    // before the latest record; a preset of T01 in turn goes before RX1.
    for (const Case& c : cases) {
        param("SF_TSBZ_SFMRSCJZTSBZ", c.lastRecorded);
        TSpecialDiseaseRules r;
        r.SetRegistration("G9901");
        EXPECT_EQ(r.VisitId, "9901");
        r.Flag0Prescriptions = c.flag0;
        r.DiseaseFilter = c.filter;
        r.PresetDisease = c.preset;
        const auto items = r.LoadDiseases("Q1");
        // Both diseases stay listed in every case: a filter of T02 ticks T02 but does not shorten
        // the list.
        ASSERT_EQ(items.size(), 2) << c.name;
        EXPECT_EQ(items[0].text, "T01_糖尿病");
        EXPECT_EQ(checked(items).join(","), QString(c.expected)) << c.name;
    }
    // An unknown registration leaves both ids at "0", and QX has no row in IC_YBBRLB, so the list
    // comes from group 0.
    TSpecialDiseaseRules unknown;
    unknown.SetRegistration("NOSUCH");
    const auto items = unknown.LoadDiseases("QX");
    EXPECT_EQ(unknown.VisitId, "0");
    EXPECT_EQ(unknown.PatientId, "0");
    QStringList codes;
    for (const auto& it : items) codes << it.code;
    EXPECT_TRUE(codes.contains("T09") && !codes.contains("T01")) << "a class without a group lists group 0";
    // Q3 belongs to fee class 4, so with true its T30 must be absent; with false the same class
    // lists T30 first.
    for (const auto& it : TSpecialDiseaseRules::DiseasesOfClass("Q3", true))
        EXPECT_NE(it.code, "T30") << "the insured fee class only";
    EXPECT_EQ(TSpecialDiseaseRules::DiseasesOfClass("Q3", false)[0].code, "T30");
}

// One box is pressed three times: two ticks are refused, one tick answered No keeps it open, and
// the same tick answered Yes records it.
TEST_F(SpecialDisease, OneDiseaseRecordedOnTheCallersUnit) {
    TfrmMZSF_InputBox box;
    box.SetRegistration("G9901");
    box.LoadDiseases("Q1");
    ASSERT_EQ(box.CheckListBox1->count(), 2);
    box.CheckListBox1->item(0)->setCheckState(Qt::Checked);
    box.CheckListBox1->item(1)->setCheckState(Qt::Checked);
    // Emptied here so that the count of one below covers only this click.
    DialogHook::clear();
    QTest::mouseClick(box.BtnOk, Qt::LeftButton);
    EXPECT_FALSE(box.result() == QDialog::Accepted);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "只能选择一个特殊病种！");

    box.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    DialogHook::pushAnswer(false);
    QTest::mouseClick(box.BtnOk, Qt::LeftButton);
    EXPECT_EQ(shownOf("question").last().text, "确认您所选择的特殊病种T02_高血压,确认?");
    EXPECT_NE(box.result(), QDialog::Accepted) << "No stays open";

    DialogHook::pushAnswer(true);
    QTest::mouseClick(box.BtnOk, Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(ChosenSpecialDisease, "T02");
    // The seeded FLAG00 '2' row belongs to visit 1, so visit 9901 starts at 0. The count stays 0
    // after OK and the row appears only after the Commit, which shows that the dialog leaves the
    // transaction to its caller.
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YBTSBZ where FLAG00 = '2' and GHID00 = 9901"), "0")
        << "the caller's unit, not committed";
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select concat_ws('|', BRID00, GHH000, TSBZBH) from XT_YBTSBZ where FLAG00 = '2' and GHID00 = 9901"),
              "901|G9901|T02");

    // OK without a tick is accepted and must also empty ChosenSpecialDisease, which still holds
    // T02 from the box above.
    TfrmMZSF_InputBox none;
    none.SetRegistration("G9901");
    none.LoadDiseases("Q1");
    DialogHook::clear();
    QTest::mouseClick(none.BtnOk, Qt::LeftButton);
    EXPECT_EQ(none.result(), QDialog::Accepted);
    EXPECT_EQ(ChosenSpecialDisease, "");
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << "nothing asked";
    QTest::mouseClick(none.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(none.result(), QDialog::Rejected);
}

// The smallest host the settlement windows need: it lends its own query and keeps the registration
// handed back. The windows get a bare pointer, so each test declares the host before the window
// and it is destroyed after it.
class Host : public ISettlementChoiceHost {
public:
    TGridQuery query;
    QString registration;
    TGridQuery* ChoiceQuery() override { return &query; }
    void SetRegistrationNo(const QString& r) override { registration = r; }
};

TEST_F(SpecialDisease, SettlementChoices) {
    Host host;
    // The order by makes T01 the first row, which is what SelectClick takes when nobody has moved
    // in the grid.
    host.query.SetSql("select BH0000, MC0000 from BM_TSBZB0 where BH0000 in ('T01', 'T02') order by BH0000");
    host.query.Open();
    TfrmMZSF_FYJS00_tsbz tsbz(&host);
    tsbz.LoadDiseases("Q3");
    tsbz.RefreshButtons();
    ASSERT_TRUE(tsbz.BtnSelect->isEnabled());
    tsbz.SelectClick();
    EXPECT_EQ(tsbz.ChosenDisease, "T01") << "the grid row, untouched";
    TfrmMZSF_FYJS00_tsbz second(&host);
    second.LoadDiseases("Q3");
    second.show();
    // The grid moves on to T02 before T30 is ticked in the list; the result T30 shows that a
    // ticked disease wins over the grid row.
    QTest::keyClick(second.DBGrid1, Qt::Key_Down);
    // One entry only: Q3 has its own group, so T09 of group 0 is not added.
    ASSERT_EQ(second.CheckListBox1->count(), 1);
    second.CheckListBox1->item(0)->setCheckState(Qt::Checked);
    DialogHook::pushAnswer(true);
    second.SelectClick();
    EXPECT_EQ(shownOf("question").last().text, "您确认所选择发送的特殊病种为T30_三组病,确认吗?");
    EXPECT_EQ(second.ChosenDisease, "T30");

    Host regs;
    regs.query.SetSql("select GHH000 from SF_BRXXB0 where BRID00 = 901");
    regs.query.Open();
    TfrmMZSF_FYJS00_Search search(&regs);
    // The chosen number travels back through the host's SetRegistrationNo, not through a field of
    // the window.
    search.RefreshButtons();
    search.SelectClick();
    EXPECT_EQ(regs.registration, "G9901");
    EXPECT_EQ(search.result(), QDialog::Accepted);
    Host empty;
    empty.query.SetSql("select GHH000 from SF_BRXXB0 where BRID00 = -1");
    empty.query.Open();
    // With no rows the button is already disabled after construction, without a call to
    // RefreshButtons.
    TfrmMZSF_FYJS00_Search none(&empty);
    EXPECT_FALSE(none.BtnSelect->isEnabled());
}

}  // namespace

}  // namespace test_diseasechoice
