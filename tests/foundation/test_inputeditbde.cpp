// The look-up edit: its statement, the match modes against the database, and picking departments,
// doctors and patients through the keyboard alone.
#include "foundation/ui/basewindows.h"
#include "foundation/ui/formkey.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/dbgrid.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace test_inputeditbde {

namespace {

// gtest's ASSERT_ macros return from the function they stand in, which is why this helper is void.
// A failed wait is recorded as a fatal failure but ends only the helper; the calling test goes on
// to its next line.
void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Types text the way a keyboard (or an input method) does, one character at a time.
void typeText(QWidget* w, const QString& text) {
    // Goes by code point, not by QChar: 𠀀 takes two UTF-16 units, and sending them apart would
    // give the widget two halves instead of one character.
    for (char32_t c : text.toUcs4()) {
        const QString s = QString::fromUcs4(&c, 1);
        // ASCII letters and digits have Qt key codes equal to their upper-case character, so z is
        // sent as Qt::Key_Z with the text "z". For the rest, such as 晓, the key is Key_unknown and
        // the text alone carries the character.
        const bool latin = c < 0x80 && QChar::isLetterOrNumber(c);
        const int key = latin ? int(QChar::toUpper(c)) : int(Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(key), s, Qt::NoModifier);
    }
}

// The order of the AddField calls is the order of SelectedValues: code, name, pinyin, BMBH00. The
// field added with false still comes back as a value, which is where the 2102 in the pinyin test
// stems from. WBSM00 is named as a search column but not added as a field, so it does not stand in
// the select list.
TQueryOption departments() {
    TQueryOption o;
    o.TableName = "vw_sf_mzghks";
    o.AddField("BH0000", "编码", 60);
    o.AddField("BMMC00", "名称", 120);
    o.AddField("PYSM00", "拼音码", 60);
    o.AddField("BMBH00", "部门", 40, false);
    o.InputFieldBM = "BH0000";
    o.InputFieldMC = "BMMC00";
    o.InputFieldPYM = "PYSM00";
    o.InputFieldWBM = "WBSM00";
    // Shows up in the built statements as "limit 10" or, for dvSQL, as "Top 10"; the expected
    // fragments depend on this number.
    o.RecordNumber = 10;
    return o;
}

// Tests pick values by position: 1 is the name and 3 the YGBH00 number. The badge in XKH000 and
// YGBH00 look alike but differ, 0206 against 206 for the same doctor, so a mixed-up column is
// noticed.
TQueryOption doctors() {
    TQueryOption o;
    o.TableName = "VW_SF_YSXX00";
    o.AddField("XKH000", "胸卡号", 60);
    o.AddField("ZWXM00", "姓名", 80);
    o.AddField("PYSM00", "拼音码", 60);
    o.AddField("YGBH00", "编号", 40, false);
    o.InputFieldBM = "XKH000";
    o.InputFieldMC = "ZWXM00";
    o.InputFieldPYM = "PYSM00";
    o.InputFieldWBM = "WBSM00";
    return o;
}

// MRN000 stands in for both the pinyin and the second code column although it is not an added
// field; the tests search patients by name or record number only. BRID00 comes back as value 2.
TQueryOption patients() {
    TQueryOption o;
    o.TableName = "BM_BRXXB0";
    o.AddField("BRBLH0", "病历号", 110);
    o.AddField("BRXM00", "姓名", 80);
    o.AddField("BRID00", "病人", 40, false);
    o.InputFieldBM = "BRBLH0";
    o.InputFieldMC = "BRXM00";
    o.InputFieldPYM = "MRN000";
    o.InputFieldWBM = "MRN000";
    return o;
}

// Checks the statement text without running it. The first bind must be the finished pattern:
// pvXHPP appends a percent sign, pvQHPP puts one on both sides, and pvWQPP puts one around every
// character, so "zs" becomes "%z%s%". The typed text is trimmed, lower-cased and narrowed first,
// and its own wildcards are escaped before the outer ones are added: "a_b\" ends up as "%a\_b\\%".
TEST(LookupStatement, PatternsOrderAndRowLimit) {
    const TQueryOption o = departments();
    struct Case {
        TSRMValue field;
        TPPFXValue mode;
        TDBTValue db;
        const char* typed;
        const char* pattern;
        const char* fragment;  // must stand in the statement
    } cases[] = {
        {svPYM, pvXHPP, dvOracle, " ZH ", "zh%", "where (lower(cast(PYSM00 as text)) like :BM0000 escape '\\')"},
        {svPYM, pvQHPP, dvOracle, "zh", "%zh%", "strpos(lower(cast(PYSM00 as text)), cast(:BM0001 as text)),PYSM00 limit 10"},
        {svPYM, pvWQPP, dvOracle, "zs", "%z%s%", " Order By PYSM00 limit 10"},
        // digits also match the code column, which then orders first
        {svPYM, pvXHPP, dvOracle, "123", "123%", " or lower(cast(BH0000 as text)) like :BM0000 escape '\\') Order By BH0000,PYSM00"},
        {svBM, pvXHPP, dvSQL, "02", "02%", "select Top 10 BH0000,BMMC00,PYSM00,BMBH00 from vw_sf_mzghks"},
        {svALL, pvXHPP, dvOther, "x", "x%", "like :BM0000 escape '\\' or lower(cast(PYSM00 as text)) like"},
        // full-width letters and signs fold to half width; typed wildcards are escaped
        {svMC, pvXHPP, dvOracle, "ＡＢ５％", "ab5\\%%", "where (lower(cast(BMMC00 as text)) like"},
        {svMC, pvQHPP, dvOracle, "a_b\\", "%a\\_b\\\\%", "BMMC00"},
        {svMC, pvWQPP, dvOracle, "王𠀀", "%王%𠀀%", "BMMC00"},
    };
    for (const Case& c : cases) {
        // The two empty texts are the extra orderings, tried on their own below. The closing true
        // asks for the statement of the list, with the row limit and, for pvQHPP, the ordering by
        // position.
        const TLookupStatement s = BuildLookupStatement(o, c.field, c.mode, c.db, "", "", c.typed, true);
        SCOPED_TRACE(c.typed);
        // value(0) gives an empty pair when nothing was bound, so a missing bind fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(s.binds.value(0).second.toString(), QString::fromUtf8(c.pattern));
        EXPECT_TRUE(s.sql.contains(QString::fromUtf8(c.fragment))) << s.sql.toStdString();
    }
    // With the last argument false the statement carries no row limit at its end.
    const TLookupStatement dsql = BuildLookupStatement(o, svBM, pvXHPP, dvSQL, "", "", "1", false);
    EXPECT_FALSE(dsql.sql.contains("limit"));
    // The first extra ordering goes in front of the searched column and the second behind it with
    // DESC, hence FLAG00, BMMC00, BMBH00 DESC.
    const TLookupStatement ordered = BuildLookupStatement(o, svMC, pvQHPP, dvOther, "FLAG00", "BMBH00", "k", false);
    EXPECT_TRUE(ordered.sql.endsWith(" Order By FLAG00,BMMC00,BMBH00 DESC")) << ordered.sql.toStdString();
    EXPECT_FALSE(ordered.sql.contains("strpos"));  // only the list orders by position
}

// Gives each test a fresh form with a look-up edit and a plain edit below it, on top of the
// database set up by DbTest. The rows are shared by the whole suite, so tests read them and must
// not change them; several expectations depend on the exact set.
class Lookup : public DbTest {
protected:
    static void SetUpTestSuite() {
        // The table outlives a run, so it is created only when absent and then emptied. Without
        // the delete a second run would find every row twice.
        testdb::exec("create table if not exists T_LOOKUP_CASE (BH varchar(10), MC varchar(30), PY varchar(30),"
                     " WB varchar(30))");
        testdb::exec("delete from T_LOOKUP_CASE");
        // The rows come in near pairs that tell a right match from a wrong one. 0012 and 0014
        // begin with ZH while 0013 has it at the second place; 0015 has a real percent sign where
        // 0016 has none; 0017 holds a quote and 0018 a backslash. There are nine rows in all, a
        // number the empty search relies on.
        testdb::exec("insert into T_LOOKUP_CASE values ('0012', '张三', 'ZHANG', 'XU'), ('0013', '阿张', 'AZH', null),"
                     " ('0014', '张三山', 'ZHANGSAN', null), ('0015', '50%折扣', 'ZK%', null),"
                     " ('0016', '50折扣', 'ZKX', null), ('0017', 'O''Brien', 'O''B', null),"
                     " ('0018', '反\\斜', 'F\\X', null), ('0019', '王𠀀', 'WZ', null), ('1230', '一二三', 'YES', null)");
        // Clears what an interrupted earlier run may have left, since TearDownTestSuite would not
        // have been reached then.
        testdb::exec("delete from BM_BRXXB0 where BRID00 = 9001");
        testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (9001, 'MZ0000009001', '王𠀀')");
    }
    static void TearDownTestSuite() { testdb::exec("delete from BM_BRXXB0 where BRID00 = 9001"); }

    void SetUp() override {
        DbTest::SetUp();
        form_ = std::make_unique<QWidget>();
        form_->setObjectName("frmTest");
        auto* v = new QVBoxLayout(form_.get());
        // The form is the parent of both edits and deletes them; edit_ and next_ merely point at
        // them.
        edit_ = new TInputEditBDE(form_.get());
        edit_->setObjectName("edLookup");
        next_ = new QLineEdit(form_.get());
        next_->setObjectName("edNext");
        v->addWidget(edit_);
        v->addWidget(next_);
    }
    void TearDown() override {
        // The widgets go before the base class tears down, so nothing on the form outlives the
        // database set-up it was working with.
        form_.reset();
        DbTest::TearDown();
    }

    // Builds a list statement, runs it with its binds and returns the BH values in row order, so
    // that a comparison checks the ordering as well as the matches. RecordNumber keeps its default
    // here, which must be at least 9 for the empty search to list all rows.
    QStringList codes(TSRMValue field, TPPFXValue mode, const QString& typed) {
        TQueryOption o;
        o.TableName = "T_LOOKUP_CASE";
        o.AddField("BH", "编码", 50);
        o.AddField("MC", "名称", 50);
        o.InputFieldBM = "BH";
        o.InputFieldMC = "MC";
        o.InputFieldPYM = "PY";
        o.InputFieldWBM = "WB";
        const TLookupStatement s = BuildLookupStatement(o, field, mode, dvOracle, "", "", typed, true);
        TGridQuery q;
        q.SetSql(s.sql);
        q.SetParams(s.binds);
        q.Open();
        QStringList r;
        for (int i = 0; i < q.RecordCount(); ++i) r << q.DisplayText(i, "BH");
        return r;
    }

    // Also called before a list has ever been opened, to check that none is showing, so Popup()
    // has to return a window even then.
    TfrmdisplayinputBDE* popup() const { return edit_->Popup(); }
    // Waits for the popup the edit has posted itself to show.
    bool popupShown() { return QTest::qWaitFor([this] { return popup()->isVisible(); }, 20000); }
    // A widget reports hasFocus() only while its window is the active one, so the form is shown
    // and activated before the focus is set and waited for.
    void startIn(TInputEditBDE* edit) {
        showActive(form_.get());
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 20000));
    }

    // Owns the form and, through it, both edits.
    std::unique_ptr<QWidget> form_;
    TInputEditBDE* edit_ = nullptr;
    QLineEdit* next_ = nullptr;
};

// Runs the patterns for real, because the right text in a statement does not prove that the
// database escapes, folds and orders as meant.
TEST_F(Lookup, MatchModesAgainstTheDatabase) {
    // The prefix leaves out 0013, whose AZH has the letters at the second place.
    EXPECT_EQ(codes(svPYM, pvXHPP, "zh"), QStringList({"0012", "0014"}));
    EXPECT_EQ(codes(svPYM, pvQHPP, "zh"), QStringList({"0012", "0014", "0013"}));  // by position, then code
    // ZHANGSAN has a z and later an s; ZHANG has no s, so 0012 drops out.
    EXPECT_EQ(codes(svPYM, pvWQPP, "zs"), QStringList({"0014"}));
    // mixed case and full width fold to the same search
    EXPECT_EQ(codes(svPYM, pvXHPP, "ZhAnGs"), QStringList({"0014"}));
    // The full-width letters are narrowed and lower-cased to "zhangs" before the search.
    EXPECT_EQ(codes(svPYM, pvXHPP, "ＺＨＡＮＧＳ"), QStringList({"0014"}));
    // digits also look in the code column
    EXPECT_EQ(codes(svPYM, pvXHPP, "123"), QStringList({"1230"}));
    // typed wildcards, quotes and backslashes are characters
    EXPECT_EQ(codes(svMC, pvQHPP, "50%"), QStringList({"0015"}));
    // As a wildcard the underscore would match the third character of both ZK% and ZKX; as a plain
    // character it matches neither.
    EXPECT_EQ(codes(svPYM, pvXHPP, "zk_"), QStringList());
    // The quote travels in a bind value, not in the SQL text, so it cannot end a literal.
    EXPECT_EQ(codes(svMC, pvXHPP, "O'B"), QStringList({"0017"}));
    // The backslash is also the escape character, so it must be doubled in the pattern. Left
    // single it would escape the percent sign behind it and the prefix search would be lost.
    EXPECT_EQ(codes(svPYM, pvXHPP, "f\\"), QStringList({"0018"}));
    // a character outside GBK is found like any other; a text longer than the column finds nothing
    EXPECT_EQ(codes(svMC, pvXHPP, "王𠀀"), QStringList({"0019"}));
    // Forty characters against a column of thirty must give an empty result, not a database error.
    EXPECT_EQ(codes(svMC, pvQHPP, QString(40, u'张')), QStringList());
    // Only 0012 and no other row has a WB value; the nulls in that column do not match and do no
    // harm.
    EXPECT_EQ(codes(svWBM, pvXHPP, "xu"), QStringList({"0012"}));
    // an empty text lists the rows up to the limit
    EXPECT_EQ(codes(svPYM, pvXHPP, "").size(), 9);
}

// The first key typed into the edit opens the list and moves there as its opening text, while the
// edit itself stays empty until a row is chosen.
TEST_F(Lookup, PicksADepartmentByPinyinThroughTheKeyboard) {
    edit_->setQueryOption(departments());
    edit_->setInputFieldIndex(svPYM);
    startIn(edit_);
    QTest::keyClick(edit_, Qt::Key_X);
    ASSERT_TRUE(popupShown());
    EXPECT_EQ(popup()->EditInput()->text(), "x");
    EXPECT_EQ(edit_->text(), "");
    EXPECT_EQ(popup()->InputFieldButton()->text(), "拼音");
    // Appended to the x already there, this makes "xhNK", which finds XHNK because case is folded.
    QTest::keyClicks(popup()->EditInput(), "hNK");
    // Read straight after the last key with no waiting, so the list must search again within the
    // handling of the keystroke.
    ASSERT_EQ(popup()->Query()->RecordCount(), 1);
    EXPECT_EQ(popup()->ResultLabel()->text(), "0202");
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    EXPECT_FALSE(popup()->isVisible());
    // All four added fields in their AddField order; the edit's own text is the code alone.
    EXPECT_EQ(edit_->SelectedValues(), QStringList({"0202", "消化内科", "XHNK", "2102"}));
    EXPECT_EQ(edit_->text(), "0202");
}

// Builds its own TfrmRootModel with a TFormKey in place of the fixture's plain form, because
// moving on with Enter is the work of the form's key handling and not of the edit.
TEST_F(Lookup, ChoiceMovesTheFocusOnThroughTheFormsEnter) {
    auto form = std::make_unique<TfrmRootModel>();
    form->setObjectName("frmKeys");
    auto* v = new QVBoxLayout(form.get());
    auto* edit = new TInputEditBDE(form.get());
    auto* after = new QLineEdit(form.get());
    after->setObjectName("edAfter");
    v->addWidget(edit);
    v->addWidget(after);
    auto* keys = new TFormKey(form.get());
    keys->setActive(true);
    edit->setQueryOption(doctors());
    edit->setInputFieldIndex(svPYM);
    showActive(form.get());
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 20000));
    QTest::keyClick(edit, Qt::Key_Z);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->Popup()->isVisible(); }, 20000));
    // The z that opened the list counts, so the search text is now "zxm".
    QTest::keyClicks(edit->Popup()->EditInput(), "xm");
    QTest::keyClick(edit->Popup()->EditInput(), Qt::Key_Space);  // space chooses, too
    EXPECT_EQ(edit->SelectedValues().value(1), "张晓明");
    // the posted Enter reaches the form's key handling, which moves on
    EXPECT_TRUE(QTest::qWaitFor([after] { return after->hasFocus(); }, 20000));
    EXPECT_EQ(edit->text(), "0206");
}

TEST_F(Lookup, PicksADoctorByNameAndBadgeDigits) {
    // Searches the name column with pvQHPP, so 晓明 is found behind the family name as well.
    edit_->setQueryOption(doctors());
    edit_->setInputFieldIndex(svMC);
    edit_->setPPFX(pvQHPP);
    startIn(edit_);
    QTest::keyClick(edit_, Qt::Key_Space);  // an empty list to type the name into
    ASSERT_TRUE(popupShown());
    EXPECT_EQ(popup()->EditInput()->text(), "");
    EXPECT_TRUE(edit_->SelectedValues().isEmpty());
    // Typed through typeText because these characters have no key codes of their own.
    typeText(popup()->EditInput(), "晓明");
    ASSERT_EQ(popup()->Query()->RecordCount(), 1);
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    // Value 3 is YGBH00, the number without the badge's leading zero.
    EXPECT_EQ(edit_->SelectedValues().value(3), "206");

    // the pinyin column, but digits also find the badge
    edit_->setInputFieldIndex(svPYM);
    // The popup took the focus, so the edit must have it back before the next keys are sent to it.
    edit_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit_->hasFocus(); }, 20000));
    QTest::keyClick(edit_, Qt::Key_Backspace);  // forgets the chosen row
    EXPECT_TRUE(edit_->SelectedValues().isEmpty());
    EXPECT_EQ(edit_->text(), "");
    QTest::keyClick(edit_, Qt::Key_0);
    ASSERT_TRUE(popupShown());
    // Together with the 0 that opened the list this searches for "0203". The chosen column is
    // still the pinyin one; the row is found because a text of digits is looked for in the badge
    // column too.
    QTest::keyClicks(popup()->EditInput(), "203");
    ASSERT_EQ(popup()->Query()->RecordCount(), 1);
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    EXPECT_EQ(edit_->SelectedValues().value(1), "李娜");
}

// With EnterBh on, typing stays in the edit and Enter does the look-up. One matching row is taken
// at once, while several open the list for a choice.
TEST_F(Lookup, EnterLooksACodeUpDirectly) {
    edit_->setQueryOption(departments());
    edit_->setEnterBh(true);
    startIn(edit_);
    QTest::keyClicks(edit_, "0201");  // typing a code opens no list
    // The edit posts the opening of its list, so pending events are handled first; otherwise the
    // check below would pass even if a list were on its way.
    QApplication::processEvents();
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(edit_->text(), "0201");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(edit_->SelectedValues().value(1), "呼吸内科");
    EXPECT_FALSE(popup()->isVisible());

    // several rows: the Enter is swallowed and the list opens with the code
    QTest::keyClick(edit_, Qt::Key_Backspace);
    // The Backspace before this has emptied the edit along with the chosen row, so the text is
    // "02" and not "020102".
    QTest::keyClicks(edit_, "02");
    QTest::keyClick(edit_, Qt::Key_Return);
    ASSERT_TRUE(popupShown());
    EXPECT_EQ(popup()->EditInput()->text(), "02");
    EXPECT_EQ(popup()->Query()->RecordCount(), 3);
    // Ctrl+3 with rows 0 to 2 only chooses nothing; Ctrl+2 the third row
    QTest::keyClick(popup()->EditInput(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(popup()->isVisible());
    QTest::keyClick(popup()->EditInput(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(edit_->text(), "0202");
}

TEST_F(Lookup, EscapePutsTheEarlierCodeBackAndButtonsSwitchMode) {
    edit_->setQueryOption(departments());
    edit_->setInputFieldIndex(svBM);
    startIn(edit_);
    QTest::keyClick(edit_, Qt::Key_0);
    ASSERT_TRUE(popupShown());
    // With the opening 0 this spells 0301, the code that Escape has to bring back later.
    QTest::keyClicks(popup()->EditInput(), "301");
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    ASSERT_EQ(edit_->text(), "0301");

    edit_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit_->hasFocus(); }, 20000));
    // The old code is still in the edit; selecting it makes the next key replace it, as when a
    // user types over a field.
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_X);
    ASSERT_TRUE(popupShown());
    // Ctrl+M cycles the searched column, Ctrl+P the match mode, for good
    QTest::keyClick(popup()->EditInput(), Qt::Key_M, Qt::ControlModifier);
    // Read from the edit and not from the popup, since the setting belongs to the edit and has to
    // hold after the list closes.
    EXPECT_EQ(edit_->InputFieldIndex(), svMC);
    EXPECT_EQ(popup()->InputFieldButton()->text(), "名称");
    QTest::keyClick(popup()->EditInput(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(edit_->PPFX(), pvQHPP);
    EXPECT_EQ(popup()->PPFXButton()->text(), "前后");
    QTest::keyClick(popup()->EditInput(), Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());
    // Escape undoes the typing over as a whole: the code returns and so do the row values behind
    // it, although the list was open with another text, column and mode.
    EXPECT_EQ(edit_->text(), "0301");
    EXPECT_EQ(edit_->SelectedValues().value(1), "普通外科");
}

// Covers the two ways to a patient: the name through the list, then the record number typed in
// full and confirmed with Enter.
TEST_F(Lookup, PicksAPatientByNameAndRecordNumber) {
    edit_->setQueryOption(patients());
    edit_->setInputFieldIndex(svMC);
    startIn(edit_);
    // a character outside GBK reaches the edit and the list
    typeText(edit_, "王");
    ASSERT_TRUE(popupShown());
    // The list already holds 王, so the search is for 王𠀀, the patient the suite inserted as 9001.
    typeText(popup()->EditInput(), "𠀀");
    ASSERT_EQ(popup()->Query()->RecordCount(), 1);
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    EXPECT_EQ(edit_->SelectedValues().value(2), "9001");

    edit_->setInputFieldIndex(svBM);
    edit_->setEnterBh(true);
    edit_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit_->hasFocus(); }, 20000));
    // Drops the patient chosen above, so that the number is typed into an empty edit.
    QTest::keyClick(edit_, Qt::Key_Delete);
    // Typed in lower case on purpose; the stored number begins with MZ, so the direct look-up has
    // to fold case as the list does.
    QTest::keyClicks(edit_, "mz0000000002");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(edit_->SelectedValues(), QStringList({"MZ0000000002", "李四", "2"}));
    // characters a code never holds are dropped as typed
    QTest::keyClick(edit_, Qt::Key_Delete);
    QTest::keyClicks(edit_, "m,z;");
    EXPECT_EQ(edit_->text(), "mz");
}

TEST_F(Lookup, ListKeepsTheSearchedCodeColumnAndColoursRows) {
    TQueryOption o;
    // A derived table works as the source because TableName is placed behind "from" as it stands.
    // CLR gives 255 for 0012, -1 for 0014 and 0 for the other rows.
    o.TableName = "(select BH, MC, PY, WB, case when BH = '0012' then 255 when BH = '0014' then -1 else 0 end CLR"
                  " from T_LOOKUP_CASE) T";
    // The fields carry the alias T while the search columns below are bare names; the list must
    // still recognise T.BH as the code column to be able to hide it.
    o.AddField("T.BH", "编码", 50);
    o.AddField("T.MC", "名称", 50);
    o.AddField("T.PY", "拼音", 50);
    o.InputFieldBM = "BH";
    o.InputFieldMC = "MC";
    o.InputFieldPYM = "PY";
    o.InputFieldWBM = "WB";
    o.ColorFieldName = "CLR";
    o.ShowAllFields = true;
    edit_->setQueryOption(o);
    edit_->setInputFieldIndex(svPYM);
    startIn(edit_);
    QTest::keyClick(edit_, Qt::Key_Z);
    ASSERT_TRUE(popupShown());
    QTableView* g = popup()->Grid();
    EXPECT_TRUE(g->isColumnHidden(0));  // the code column gives way to the searched one
    EXPECT_FALSE(g->isColumnHidden(1));
    EXPECT_FALSE(g->isColumnHidden(2));
    QTest::keyClick(popup()->EditInput(), Qt::Key_H);
    ASSERT_EQ(popup()->Query()->RecordCount(), 2);  // ZHANG, ZHANGSAN
    // Column 1 is asked because column 0 is hidden. The low byte of the number is the red part, so
    // 255 turns into QColor(255, 0, 0).
    EXPECT_EQ(g->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // Row 1 is 0014 with the value -1, which means no colour of its own: the model returns an
    // invalid variant and the view keeps its default.
    EXPECT_FALSE(g->model()->index(1, 1).data(Qt::ForegroundRole).isValid());
    // The key goes to the popup's text field, which has to pass it on so that the current row
    // moves from 0012 to 0014.
    QTest::keyClick(popup()->EditInput(), Qt::Key_Down);
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    // CLR comes back as a fourth value although no AddField call named it.
    EXPECT_EQ(edit_->SelectedValues(), QStringList({"0014", "张三山", "ZHANGSAN", "-1"}));
}

// Text committed by an input method arrives as a QInputMethodEvent without a key press, so the
// edit needs a second way to open its list, and the committed text must reach it.
TEST_F(Lookup, InputMethodTextOpensTheList) {
    edit_->setQueryOption(patients());
    edit_->setInputFieldIndex(svMC);
    startIn(edit_);
    QInputMethodEvent commit;
    commit.setCommitString("李");
    QApplication::sendEvent(edit_, &commit);
    ASSERT_TRUE(popupShown());
    EXPECT_EQ(popup()->EditInput()->text(), "李");
    ASSERT_EQ(popup()->Query()->RecordCount(), 1);
    QTest::keyClick(popup()->EditInput(), Qt::Key_Return);
    EXPECT_EQ(edit_->SelectedValues().value(1), "李四");
}

TEST_F(Lookup, PopupLooksRight) {
    edit_->setQueryOption(doctors());
    edit_->setInputFieldIndex(svPYM);
    edit_->setPPFX(pvQHPP);
    startIn(edit_);
    QTest::keyClick(edit_, Qt::Key_Z);
    ASSERT_TRUE(popupShown());
    // Fatal, so that no picture is taken of a list with too few rows to judge.
    ASSERT_GE(popup()->Query()->RecordCount(), 2);
    // A picture is saved only when the environment variable names a folder; an ordinary run writes
    // nothing.
    if (const char* dir = std::getenv("KAVREL_SHOT_DIR")) popup()->grab().save(QString::fromLocal8Bit(dir) + "/lookup_popup.png");
    EXPECT_EQ(popup()->size(), QSize(400, 289));
    QTest::keyClick(popup()->EditInput(), Qt::Key_Escape);
}

}  // namespace
}  // namespace test_inputeditbde
