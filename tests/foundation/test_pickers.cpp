// The look-up pickers: departments, doctors, specialties, patients, contract units and addresses
// picked through the keyboard alone.
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace test_pickers {

namespace {

// Reads one field from every row the picker's query holds, in row order, so an expectation built
// on it checks the filter and the sorting together. No rows gives an empty list.
QStringList column(const TLookupPicker& p, const QString& field) {
    QStringList r;
    for (int i = 0; i < p.Query()->RecordCount(); ++i) r << p.Query()->DisplayText(i, field);
    return r;
}

// Saves the two globals the tests overwrite, LoadedParameters and LoginSession, and puts them back
// after each test, so a test may change the settings without undoing them itself.
class Pickers : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        DialogHook::clear();
    }
    void TearDown() override {
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        // The preset is not saved in SetUp; it goes back to the fixed "all departments" text, so a
        // test that stops early cannot leave a department behind for the next picker.
        ShowInputDeptPreset = "所有科室";
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Shows the picker as its caller does (modally) and lets `keys` work it; the modal result.
    int runModal(TLookupPicker& p, const std::function<void(TLookupPicker&)>& keys) {
        // The driver has to be queued before RunModal, which returns only once the dialog has
        // ended. Capturing by reference is sound because `p` and `keys` both outlive that call.
        DialogHook::pushDriver([&](QWidget*) { keys(p); });
        return RunModal(p);
    }
    TLoadedParameters saved_;
    TLoginSession savedSession_;
};

TEST_F(Pickers, DepartmentByCodeAndPinyinAndCategory) {
    // This setting makes a new picker start on radio 0, the code search, so it must be set before
    // the picker is constructed.
    LoadedParameters.FZSRF0 = "编码";
    LoadedParameters.IPTDRT = "Y";
    TfrmMZSF_ShowBMMC p;
    p.SetDeptKind("挂号科室");
    EXPECT_TRUE(p.MatchRadio(0)->isChecked());
    // registration departments only: kinds 0 and 1
    EXPECT_FALSE(column(p, "BMMC00").contains("放射科"));
    EXPECT_TRUE(column(p, "BMMC00").contains("挂号处"));
    const int r = runModal(p, [](TLookupPicker& d) {
        // What is typed is the BH0000 code, not the BMBH00 key: "0201" lands on the row whose
        // BMBH00 is 2101.
        QTest::keyClicks(d.SearchEdit(), "0201");
        QTest::keyClick(d.SearchEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(p.FieldText("BMMC00"), "呼吸内科");
    EXPECT_EQ(p.FieldText("BMBH00"), "2101");

    TfrmMZSF_ShowBMMC q;
    q.SetDeptKind("执行科室");
    EXPECT_TRUE(column(q, "BMMC00").contains("放射科"));
    EXPECT_FALSE(column(q, "BMMC00").contains("挂号处"));
    q.MatchRadio(1)->click();
    const int r2 = runModal(q, [](TLookupPicker& d) {
        QTest::keyClicks(d.SearchEdit(), "Jy");  // any case
        // Space in the search box accepts the current row just as Return does above.
        QTest::keyClick(d.SearchEdit(), Qt::Key_Space);
    });
    EXPECT_EQ(r2, QDialog::Accepted);
    EXPECT_EQ(q.FieldText("BMMC00"), "检验科");

    // a category keeps the departments whose code starts with the category's
    TfrmMZSF_ShowBMMC c;
    c.SetDeptKind("所有科室");
    c.show();
    c.CategoryList()->setCurrentText("内科门诊");
    // A code equal to the prefix counts as well, so "02" itself is listed beside "0201" and
    // "0202".
    EXPECT_EQ(column(c, "BH0000"), QStringList({"02", "0201", "0202"}));
}

TEST_F(Pickers, DoctorMatchDirectionAndPreset) {
    LoadedParameters.IPTDRT = "Y";
    TfrmMZSF_ShowInput p;
    ASSERT_TRUE(p.MatchRadio(1)->isChecked());  // pinyin
    p.show();
    // IPTDRT picks the match direction: "Y" matches from the start of the pinyin, "N" anywhere in
    // it. 张晓明 has the initials ZXM, so "xm" finds nothing at first and "XM" finds him after the
    // switch. The open picker follows the changed setting at its next search.
    p.SetSearchText("xm");
    EXPECT_EQ(column(p, "ZWXM00"), QStringList());
    LoadedParameters.IPTDRT = "N";
    p.SetSearchText("XM");
    EXPECT_EQ(column(p, "ZWXM00"), QStringList({"张晓明"}));
    p.hide();

    // The preset is set before construction and serves one picker only: `d` lists just this
    // department's doctors, and once it has run the preset is back to all departments, which is
    // what `next` starts with.
    ShowInputDeptPreset = "呼吸内科";
    TfrmMZSF_ShowInput d;
    const int r = runModal(d, [](TLookupPicker& w) {
        EXPECT_EQ(column(w, "ZWXM00"), QStringList({"王芳", "张伟"}));  // ordered by pinyin
        // The arrow key works while the focus stays in the search box: it moves from 王芳 to 张伟, and
        // Return then takes the second row.
        QTest::keyClick(w.SearchEdit(), Qt::Key_Down);
        QTest::keyClick(w.SearchEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(d.FieldText("YGBH00"), "201");
    EXPECT_EQ(d.FieldText("ZWXM00"), "张伟");
    EXPECT_EQ(ShowInputDeptPreset, "所有科室");
    TfrmMZSF_ShowInput next;
    next.show();
    EXPECT_EQ(next.DeptList()->currentText(), "所有科室");

    // the session hospital's doctors only
    testdb::exec("update BM_BMBM00 set YYID00 = '002' where BMBH00 = 2202");
    // With this switch on, the list is limited to the hospital of the session's department.
    // Department 2202 has just been moved to hospital 002, so 陈静 drops out and 张伟 stays; Search()
    // reruns the query on the open picker.
    LoadedParameters.SF_SRYSSFXSBYYS = "Y";
    LoginSession.DeptId = 1001;
    next.Search();
    EXPECT_FALSE(column(next, "ZWXM00").contains("陈静"));
    EXPECT_TRUE(column(next, "ZWXM00").contains("张伟"));
    testdb::exec("update BM_BMBM00 set YYID00 = '001' where BMBH00 = 2202");
}

TEST_F(Pickers, PatientByNameAndRecordNumberInsuredOnly) {
    // Clears a row that an interrupted run may have left, so the insert below cannot produce a
    // second 9101.
    testdb::exec("delete from BM_BRXXB0 where BRID00 = 9101");
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, YBKH00) values (9101, 'MZ0000009101', 'O''Neil', '0')");
    TfrmZYSF_ShowBRXX00 p;
    ASSERT_TRUE(p.MatchRadio(1)->isChecked());  // record number
    const int r = runModal(p, [](TLookupPicker& w) {
        QTest::keyClicks(w.SearchEdit(), "mz0000000004");
        QTest::keyClick(w.SearchEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(p.FieldText("BRXM00"), "赵六");

    TfrmZYSF_ShowBRXX00 n;
    n.MatchRadio(0)->setChecked(true);
    n.show();
    // Setting the text is enough to refilter the list; no key press is needed.
    n.SearchEdit()->setText("O'N");  // a quote is a character
    EXPECT_EQ(column(n, "BRID00"), QStringList({"9101"}));
    n.SearchEdit()->setText("李");
    EXPECT_EQ(column(n, "BRID00"), QStringList({"2"}));
    n.SearchEdit()->setText("%");  // matched as itself: no name holds it
    EXPECT_EQ(column(n, "BRID00"), QStringList());

    // Page Down moves 20 rows, Page Up back
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) select 9200 + i, 'MZ00000092' || lpad(i::text, 2, '0'),"
                 " '页' || i from generate_series(0, 29) i");
    TfrmZYSF_ShowBRXX00 pages;
    pages.show();
    pages.SearchEdit()->setText("mz00000092");
    ASSERT_EQ(pages.Query()->RecordCount(), 30);
    // The rows are numbered 00 to 29 and the cursor starts at 00. The first Page Down reaches 20,
    // the second would pass the end and stops at 29, and Page Up goes back 20 to 09.
    QTest::keyClick(pages.SearchEdit(), Qt::Key_PageDown);
    EXPECT_EQ(pages.FieldText("BRBLH0"), "MZ0000009220");
    QTest::keyClick(pages.SearchEdit(), Qt::Key_PageDown);
    EXPECT_EQ(pages.FieldText("BRBLH0"), "MZ0000009229");
    QTest::keyClick(pages.SearchEdit(), Qt::Key_PageUp);
    EXPECT_EQ(pages.FieldText("BRBLH0"), "MZ0000009209");
    testdb::exec("delete from BM_BRXXB0 where BRID00 between 9200 and 9229");

    TfrmZYSF_ShowBRXX00 insured;
    // The flag and the condition apply together: the condition also shuts out the added patient
    // 9101, and the flag then leaves 6 and 30.
    insured.InsuredFlag = "1";
    insured.SetCondition("BRID00 < 100");  // the base demo; later demo files add insured patients of their own
    insured.show();
    EXPECT_EQ(column(insured, "BRID00"), QStringList({"6", "30"}));  // the demo's two insured patients
    testdb::exec("delete from BM_BRXXB0 where BRID00 = 9101");
}

TEST_F(Pickers, UnitsSpecialtiesAndAddresses) {
    TfrmMZSF_ShowTYDWMC u;
    ASSERT_TRUE(u.MatchRadio(1)->isChecked());  // code
    const int r = runModal(u, [](TLookupPicker& w) {
        EXPECT_EQ(column(w, "DWMC00"), QStringList({"示范机械厂", "示范中学", "示范纺织厂", "示范医药公司"}));  // valid units only
        QTest::keyClicks(w.SearchEdit(), "002");
        QTest::keyClick(w.SearchEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(u.FieldText("DWQC00"), "示范市第三中学");

    TfrmMZSF_ShowZKMC z;
    const int r2 = runModal(z, [](TLookupPicker& w) {
        QTest::keyClicks(w.SearchEdit(), "tnb");
        // Return goes to the grid here, not to the search box, and accepts the row too.
        QTest::keyClick(w.Grid(), Qt::Key_Return);
    });
    EXPECT_EQ(r2, QDialog::Accepted);
    EXPECT_EQ(z.FieldText("ZKBM00"), "02");

    LoadedParameters.FZSRF0 = "编码";
    TfrmMZSF_DZZDB0 a;
    a.SetSearchText("440102");
    EXPECT_TRUE(a.MatchRadio(0)->isChecked());
    // typing does not narrow the address list: the arrows pick
    EXPECT_EQ(column(a, "BH0000").size(), 3);
    const int r3 = runModal(a, [](TLookupPicker& w) {
        QTest::keyClicks(w.SearchEdit(), "9");
        EXPECT_EQ(w.Query()->RecordCount(), 3);
        QTest::keyClick(w.SearchEdit(), Qt::Key_Down);
        QTest::keyClick(w.SearchEdit(), Qt::Key_Down);
        // Escape rejects the dialog even though the arrows have already moved to another row.
        QTest::keyClick(w.SearchEdit(), Qt::Key_Escape);
    });
    EXPECT_EQ(r3, QDialog::Rejected);
}

TEST_F(Pickers, PickerLooksRight) {
    TfrmMZSF_ShowInput p;
    // The result is not checked, because these keys neither accept nor cancel.
    runModal(p, [](TLookupPicker& w) {
        QTest::keyClicks(w.SearchEdit(), "z");
        // A picture is saved only when the environment variable names a folder; otherwise the test
        // writes no file.
        if (const char* dir = std::getenv("KAVREL_SHOT_DIR")) w.grab().save(QString::fromLocal8Bit(dir) + "/doctor_picker.png");
        EXPECT_EQ(w.windowTitle(), "辅助输入医生信息");
        EXPECT_GE(w.Query()->RecordCount(), 2);
    });
}

}  // namespace
}  // namespace test_pickers
