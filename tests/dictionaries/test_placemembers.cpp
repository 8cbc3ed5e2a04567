// The members of the dictionary pattern with hooks of their own: the staff-category departments
// (insert and switch, each a unit), the department categories and the address places (their save
// procedures). A department counts only when picked or typed exactly as one name.
#include "dictionaries/dictionarygrid.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shownboxes.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace test_placemembers {

class Members : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        connectAs(9);
        DialogHook::clear();
    }
    void TearDown() override {
        delete w;
        DialogHook::clear();
        DbTest::TearDown();
    }
    void open(const char* cls) {
        delete w;
        w = new TDictionaryGridForm(*DictionaryGridMember(QString::fromLatin1(cls)));
        w->show();
        QApplication::processEvents();
    }
    void type(const char* field, const QString& text) { w->SetText(QString::fromLatin1(field), text); }
    static QString one(const QString& sql) { return testdb::scalar(sql); }
    int rowOf(const char* column, const QString& value) {
        for (int r = 0; r < w->Rules().Rows.RecordCount(); ++r)
            if (w->Rules().Rows.DisplayText(r, QString::fromLatin1(column)) == value) return r;
        return -1;
    }
    testdb::KeptTables kept{{"BM_ZGLBKS", "BM_KSGHDY", "BM_BRXXZD"}};
    TDictionaryGridForm* w = nullptr;
};

TEST_F(Members, StaffDepartmentsAddAndSwitch) {
    open("TfrmMZSF_SKYKS0_ZGLBGH");
    EXPECT_EQ(w->ItemTexts("edLBMC00"), QStringList({"职工门诊", "续诊"}));
    ASSERT_NE(w->btnSwitch, nullptr);
    EXPECT_EQ(w->btnSwitch->text(), "停用");
    EXPECT_EQ(w->Text("edKSMC00"), "门诊收费处");

    // typed, not picked, and not a department's name: refused, nothing written
    const QString before = one("select count(*) from BM_ZGLBKS");
    w->btnAdd->click();
    EXPECT_EQ(w->Text("edLBMC00"), "职工门诊");
    type("edKSMC00", "呼吸");
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_EQ(ShownBoxes(), "提示:你所输入的数据不完整,请重新输入!");
    EXPECT_EQ(one("select count(*) from BM_ZGLBKS"), before);
    // typed exactly as a name: that department's number, whatever row was current
    DialogHook::clear();
    type("edKSMC00", "骨科");
    type("edLBMC00", "续诊");
    EXPECT_TRUE(w->Rules().Save()) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select BMBH00 || BMMC00 || LBBH00 || LBMC00 || YQBZ00 from BM_ZGLBKS order by KSGHID desc limit 1"), "2202骨科12续诊1");
    EXPECT_EQ(w->Text("edKSMC00"), "骨科") << "the new row current";

    // saving an existing row writes nothing
    const QString rows = one("select string_agg(KSGHID || BMMC00 || YQBZ00, ',' order by KSGHID) from BM_ZGLBKS");
    w->Rules().RowChanged(0);
    EXPECT_TRUE(w->Rules().Save());
    EXPECT_EQ(one("select string_agg(KSGHID || BMMC00 || YQBZ00, ',' order by KSGHID) from BM_ZGLBKS"), rows);

    // the switch and 删除 stop and start a row; 刷新 comes back to it
    const int row = rowOf("BMMC00", "呼吸内科");
    w->Rules().RowChanged(row);
    const QString key = w->Rules().CurrentKey.toString();
    w->btnSwitch->click();
    EXPECT_EQ(one("select YQBZ00 from BM_ZGLBKS where KSGHID = " + key), "0");
    EXPECT_EQ(w->Rules().CurrentKey.toString(), key);
    EXPECT_EQ(w->btnSwitch->text(), "启用");
    w->btnDelete->click();
    EXPECT_EQ(one("select YQBZ00 from BM_ZGLBKS where KSGHID = " + key), "1");
    w->Rules().RowChanged(0);
    w->btnRefresh->click();
    EXPECT_EQ(w->Rules().CurrentKey.toString(), key);
    EXPECT_EQ(one("select count(*) from BM_ZGLBKS"), QString::number(before.toInt() + 1)) << "nothing deleted";
}

// The staff-category window's department look-up searches as the operator chose; the
// categories' look-up keeps its own code search from the start, 30 rows.
TEST_F(Members, DepartmentLookupTakesTheOperatorsPreferences) {
    const int rows = LoadedParameters.RTNRUM;
    const int field = DefaultInputFieldIndex;
    const TPPFXValue match = DefaultPPFX;
    LoadedParameters.RTNRUM = 12;
    DefaultInputFieldIndex = 2;
    DefaultPPFX = pvQHPP;
    open("TfrmMZSF_SKYKS0_ZGLBGH");
    auto* staff = w->findChild<TInputEditBDE*>("edKSMC00");
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->QueryOption().RecordNumber, 12);
    EXPECT_EQ(staff->InputFieldIndex(), svPYM);
    EXPECT_EQ(staff->PPFX(), pvQHPP);
    open("TfrmMZSF_KSGHLBDY");
    auto* categories = w->findChild<TInputEditBDE*>("edKSMC00");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->QueryOption().RecordNumber, 30);
    EXPECT_EQ(categories->InputFieldIndex(), svBM);
    EXPECT_EQ(categories->PPFX(), pvXHPP);
    LoadedParameters.RTNRUM = rows;
    DefaultInputFieldIndex = field;
    DefaultPPFX = match;
}

TEST_F(Members, DepartmentCategories) {
    open("TfrmMZSF_KSGHLBDY");
    EXPECT_NE(w->DbGridFilter, nullptr) << "a double-click filters the list";
    ASSERT_NE(w->StatusBar1, nullptr);
    EXPECT_EQ(w->StatusBar1->text(), "本模块的功能是对于每个科室设定其对应的挂号类别");
    w->btnAdd->click();
    EXPECT_EQ(w->Text("edBKSZY0"), "N");
    type("edKSMC00", "骨科");
    type("edLBMC00", "急诊");
    type("edBKSZY0", "Y");
    EXPECT_TRUE(w->Rules().Save()) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select BMMC00 || LBBH00 || LBMC00 || BKSZY0 from BM_KSGHDY where BMBH00 = 2202"), "骨科3急诊Y");

    // the same pair again: refused by the procedure; a name that is no department: incomplete
    DialogHook::clear();
    w->btnAdd->click();
    type("edKSMC00", "骨科");
    type("edLBMC00", "急诊");
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_TRUE(ShownBoxes().contains("该科室已经对应该挂号类别,请重新输入!")) << ShownBoxes().toStdString();
    DialogHook::clear();
    type("edKSMC00", "不存在的科室");
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_EQ(ShownBoxes(), "提示:你所输入的数据不完整,请重新输入!");
    EXPECT_EQ(one("select count(*) from BM_KSGHDY where BMBH00 = 2202"), "1");

    // 删除 at once
    DialogHook::clear();
    w->Rules().RowChanged(rowOf("BMMC00", "骨科"));
    w->btnDelete->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select count(*) from BM_KSGHDY where BMBH00 = 2202"), "0");
}

TEST_F(Members, AddressPlaces) {
    open("TfrmMZSF_BRXXZD");
    const int town = rowOf("XXZDID", "23");
    ASSERT_GE(town, 0);
    w->Rules().RowChanged(town);
    EXPECT_EQ(w->Text("RB_BRZ000"), "1");
    EXPECT_FALSE(w->Field("RB_BRSF00")->isEnabled());
    EXPECT_EQ(w->Text("ecb_ssmc"), "东湖县");
    EXPECT_EQ(w->Text("CheckBox1"), "0");
    // a changed default flag counts as a change on Up and Down
    type("CheckBox1", "1");
    DialogHook::pushAnswer(false);
    w->Rules().Arrow(true);
    EXPECT_EQ(ShownBoxes(), "修改确认:您刚才所做的修改未保存，是否要保存？");
    DialogHook::clear();
    w->Rules().RowChanged(town);

    // a new town without a parent, its name trimmed, not a default place
    w->btnAdd->click();
    EXPECT_TRUE(w->Field("RB_BRSF00")->isEnabled());
    EXPECT_EQ(w->Text("RB_BRZ000"), "1");
    type("edFBMC00", "  新城镇 ");
    type("edPY0000", "XCZ");
    type("edWB0000", "UFQ");
    type("CheckBox1", "0");
    EXPECT_TRUE(w->Rules().Save()) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select ZDLB00 || ':' || MC0000 || ':' || FJDID0 || ':' || SFMRZ0 from BM_BRXXZD where MC0000 like '%新城镇%'"),
              "3:新城镇:0:1");

    // a second 城关镇 under the county that has one: refused; under another parent it is allowed
    DialogHook::clear();
    w->btnAdd->click();
    static_cast<QAbstractButton*>(w->Field("RB_BRZ000"))->click();  // a town: the parents are the cities
    EXPECT_EQ(w->ItemTexts("ecb_ssmc"), QStringList({"", "示范市", "东湖县"}));
    type("edFBMC00", "城关镇");
    type("ecb_ssmc", "东湖县");
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_TRUE(ShownBoxes().contains("该地方下已经有这个地址")) << ShownBoxes().toStdString();

    // a place with places under it is not deleted
    DialogHook::clear();
    w->Rules().RowChanged(rowOf("XXZDID", "21"));
    w->btnDelete->click();
    EXPECT_TRUE(ShownBoxes().contains("该地方下还有地址,不能删除!")) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select count(*) from BM_BRXXZD where XXZDID = 21"), "1");

    // a row whose parent is gone shows the empty entry and saves 0
    testdb::exec("update BM_BRXXZD set FJDID0 = 999 where XXZDID = 33");
    w->btnRefresh->click();
    w->Rules().RowChanged(rowOf("XXZDID", "33"));
    EXPECT_EQ(w->Text("ecb_ssmc"), "");
    DialogHook::clear();
    EXPECT_TRUE(w->Rules().Save()) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select FJDID0 from BM_BRXXZD where XXZDID = 33"), "0");
}

}  // namespace test_placemembers
