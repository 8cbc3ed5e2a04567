/*
 * Checks the insurance account query from a card reply to fields, printed sheet and patient
 * master, and then a fee class change that needs the visit card. The first two tests need no
 * window: one fills the exchange state by hand and reads fields from it, the other renders a form
 * and looks up its boxes. The window tests share a fixture that inserts two patients and a folder
 * in which a simulator answers card reads from an ini file. Answers to questions are queued in
 * DialogHook before the call that asks them. Parameters and exchange state are global, so they are
 * saved, set and put back around the tests.
 */
#include "../cards/cardfixture.h"
#include "insurancefixture.h"

#include "foundation/loadedparameters.h"
#include "insurance/accountquery.h"
#include "insurance/feeclasschange.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "windowshot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace test_accountquery {

// The reply values of a card read, as the simulator gives them unless a test says otherwise.
void reply(const QMap<QString, QString>& values) {
    // Emptied first because a key that the new reply leaves out must be absent: otherwise the
    // csrq00 of one case would still supply the age of the next.
    InsuranceExchangeState.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it) InsuranceExchangeState.setValue(it.key(), it.value());
}

TEST(AccountFields, SexAndAgeRules) {
    // The whole set is copied because the loop overwrites SF_YBBRXB. The checks in the loop are
    // EXPECT ones, which go on after a failure, so the restore at the end is reached.
    const TLoadedParameters saved = LoadedParameters;
    // An age worked out from a birth date carries 岁, and the reply's own age comes through bare.
    // Against the day 20261218, 19800101 gives 46岁 and 20241218, two years before to the day,
    // gives 2岁. With SF_YBBRXB at "0" the code "0" is a man, and with "1" the code "1" is.
    struct Case {
        bool railway;
        const char* sexParam;
        const char* xbie00;
        const char* csrq00;  // empty: not in the reply
        QString sex, age;
    } cases[] = {
        {false, "0", "1", "", QStringLiteral("女"), "45"},      // no birth date: the interface's own age
        {false, "0", "0", "19800101", QStringLiteral("男"), QStringLiteral("46岁")},
        {false, "1", "1", "20241218", QStringLiteral("男"), QStringLiteral("2岁")},
        {false, "", "0", "", QStringLiteral("男"), "45"},        // SF_YBBRXB unset counts as "0"
        {true, "0", "2", "", QStringLiteral("女"), "45"},
        {true, "2", "0", "", QStringLiteral("男"), "45"},        // railway: only "2" is a woman
        {false, "0", "0", "1980AB01", QStringLiteral("男"), "45"},  // a garbled date: the reply's own age
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xbie00) + " " + c.csrq00);
        LoadedParameters.SF_YBBRXB = QLatin1String(c.sexParam);
        // The blanks around the card number are deliberate: the field is expected without them.
        QMap<QString, QString> v{{"cardno", " Y0000001 "}, {"xbie00", QLatin1String(c.xbie00)}, {"brnl00", "45"},
                                 {"grzhye", "1234.56"}, {"fzxmc0", QStringLiteral("市医保中心")}};
        // The key is added only for a case that has a date, so the other cases test a missing key
        // and not an empty value.
        if (*c.csrq00) v["csrq00"] = QLatin1String(c.csrq00);
        reply(v);
        // The current day is passed in as a fixed text, which keeps the expected ages true
        // whatever day the test runs.
        const TInsuranceAccountFields f = AccountFieldsFromReply(c.railway, "20261218");
        EXPECT_EQ(f.sex, c.sex);
        EXPECT_EQ(f.age, c.age);
        EXPECT_EQ(f.cardNo, "Y0000001");
        EXPECT_EQ(f.balance, "1234.56");
        EXPECT_EQ(f.centre, QStringLiteral("市医保中心"));
    }
    LoadedParameters = saved;
    InsuranceExchangeState.clear();
}

TEST(AccountSheet, OneA4PageOfCaptionedBoxes) {
    TInsuranceAccountFields f;
    f.cardNo = "Y0000001";
    f.id = "440100000001";
    f.centre = QStringLiteral("市医保中心");
    f.name = QStringLiteral("沈同步");
    f.sex = QStringLiteral("女");
    f.age = QStringLiteral("68岁");
    f.employer = QStringLiteral("示范市机械厂");
    f.workState = QStringLiteral("在职");
    f.area = QStringLiteral("示范市");
    f.allowed = "TRUE";
    f.cardState = QStringLiteral("有效");
    f.balance = "1234.56";
    ReportForm form;
    // The builder only fills the form. Pages and their text operations exist after RenderReport,
    // which is why the checks below read the document and not the form.
    BuildInsuranceAccountSheet(form, f);
    const ReportDocument doc = RenderReport(form);
    // An ASSERT, since the next lines index page 0 and could not do so in an empty document.
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pages[0].widthMm, 210);
    EXPECT_EQ(doc.pages[0].heightMm, 297);
    // Each box is looked up by its name on the form. The values arrive as they were set, except
    // the balance, which gains its unit: 1234.56 becomes 1234.56元.
    const struct {
        const char* box;
        QString text;
    } boxes[] = {{"YBKH00", "Y0000001"}, {"KZT000", QStringLiteral("有效")}, {"IDKH00", "440100000001"},
                 {"XM0000", QStringLiteral("沈同步")}, {"XB0000", QStringLiteral("女")}, {"NL0000", QStringLiteral("68岁")},
                 {"DWMC00", QStringLiteral("示范市机械厂")}, {"YXJZ00", "TRUE"}, {"GZZTMC", QStringLiteral("在职")},
                 {"DQMC00", QStringLiteral("示范市")}, {"YBZHYE", QStringLiteral("1234.56元")}, {"YBZXMC", QStringLiteral("市医保中心")}};
    for (const auto& b : boxes) {
        const QList<ReportOp> ops = doc.textsNamed(0, QLatin1String(b.box));
        // Exactly one text per box: none would make the index below invalid, and two would mean
        // the box was printed twice.
        ASSERT_EQ(ops.size(), 1) << b.box;
        EXPECT_EQ(ops[0].text, b.text) << b.box;
    }
    EXPECT_TRUE(doc.plainText().contains(QStringLiteral("医保个人账户余额:")));
    EXPECT_TRUE(doc.plainText().contains(QStringLiteral("工作状态名称:")));
    // For looking at: the page as the printer gets it.
    EXPECT_TRUE(doc.writePdf("/tmp/fbedit-account-sheet.pdf"));
}

// The window against the interface simulator, and the alignment of the master with the card.
class AccountQuery : public cardtest::CardTest {
protected:
    // The two patients are chosen to differ. 9981 holds an old card number, category 2 and 退休, so
    // a card that says Y0000001 and 在职 disagrees with him; 9982 already holds just those values.
    // Each has an account row and a visit card whose number ends in his own id and a 1.
    void SetUp() override {
        CardTest::SetUp();
        // Saved after the base SetUp and restored before the base TearDown, so the base class gets
        // its parameters back as it left them.
        saved_ = LoadedParameters;
        LoadedParameters.XT_YBFSJK = "Y";
        LoadedParameters.SF_YBBRXB = "1";
        // Rows left by a run that was broken off would otherwise clash with the inserts or be
        // found twice.
        cleanUp();
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, YBBRLB, BRZTQK) values"
            " (9981, 'ZH9981', '账户甲', '女', '19580101', 3, 'A', 'YBOLD81', '2', '退休'),"
            " (9982, 'ZH9982', '账户乙', '男', '19600101', 3, 'A', 'Y0000001', '1', '在职');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (9981, 1, 0, 0, '0'), (9982, 1, 0, 0, '0');"
            " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
            " ('1000001099811', '1000001099811', 'M099811', 'SLE4442', '1', 9981, '0', '0'),"
            " ('1000001099821', '1000001099821', 'M099821', 'SLE4442', '1', 9982, '0', '0')");
        folder_ = dir.path() + "/YBJK";
        QDir().mkpath(folder_);
        LoginIniSettings.InsuranceDir = folder_;
        LoginIniSettings.RailwayDir.clear();
        // The exchange folder is set together with the configured insurance folder, so that a test
        // starts with both pointing to where its simulator will listen.
        CurrentExchangeDir = folder_;
        InsuranceExchangeState.clear();
    }
    // Undoes SetUp in reverse: the test's own rows, parameters and reply go first, and the base
    // class finishes last.
    void TearDown() override {
        cleanUp();
        LoadedParameters = saved_;
        InsuranceExchangeState.clear();
        CardTest::TearDown();
    }
    // Account and card rows refer to a patient through BRID00, so they are deleted before the
    // patients themselves.
    static void cleanUp() {
        testdb::exec("delete from IC_YHXX00 where BRID00 in (9981, 9982); delete from SF_BRZHXX where BRID00 in (9981, 9982);"
                     " delete from BM_BRXXB0 where BRID00 in (9981, 9982)");
    }
    // Replaces the whole ini file, so a [scenario] section written earlier, such as mode=error,
    // does not outlive the call.
    void simValues(const QByteArray& values) { cardtest_write(folder_ + "/yysfjk-sim.ini", "[values]\n" + values); }
    static void cardtest_write(const QString& path, const QByteArray& text) {
        QFile f(path);
        // A failed ASSERT returns from this helper only, not from the calling test; it also needs
        // the function to return void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Puts the four columns that a sync may change into one text, such as YBOLD81/2/A/退休, so that
    // one comparison covers them. concat_ws skips a null column, which would show as a missing
    // part.
    static QString master(int id) {
        return testdb::scalar(QStringLiteral("select concat_ws('/', YBKH00, YBBRLB, YBLB00, BRZTQK) from BM_BRXXB0 where BRID00 = %1").arg(id));
    }
    // Collects plain message boxes since the last DialogHook::clear, in the order shown. Questions
    // are of another kind and are left out, so a test that cares about them filters for them
    // itself.
    static QStringList boxes() {
        QStringList out;
        for (const auto& s : DialogHook::shown())
            if (s.kind == "box") out << s.text;
        return out;
    }
    TLoadedParameters saved_;
    QString folder_;
};

// Runs four queries on one window: blocked by the parameter, declined at the question, read, and
// refused by the reader. The fields are filled by the third alone, and the fourth must not empty
// them.
TEST_F(AccountQuery, QueryFillsTheFieldsOnlyAfterARead) {
    TfrmMZSF_YBBRZH_CIR000 w;
    // The window lives on the stack, so Qt must not delete it when it closes.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // With this parameter at N the query ends in a message before any read, which is why no
    // simulator is needed yet.
    LoadedParameters.XT_YBFSJK = "N";
    w.QueryByCard();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("对不起,由于本系统设置的原因,无法连接到医保中心的数据库!请与系统管理员联系!")});
    LoadedParameters.XT_YBFSJK = "Y";
    // An empty csrq00 is sent here.
    simValues("cardno=YB998101\nxming0=账户甲\nxbie00=0\ncsrq00=\nbrnl00=68\nfzxmc0=市医保中心\ngzztmc=在职\ngrzhye=321.5\n");
    insurance_fixture::Sim sim(folder_);
    // Without a running simulator the queries below would have nobody to answer them.
    ASSERT_TRUE(sim.started());
    DialogHook::clear();
    DialogHook::pushAnswer(false);  // the card is not in the reader yet
    w.QueryByCard();
    EXPECT_TRUE(w.edYBKH00->text().isEmpty());
    DialogHook::pushAnswer(true);
    w.QueryByCard();
    EXPECT_EQ(w.edYBKH00->text(), "YB998101");
    EXPECT_EQ(w.edXM0000->text(), QStringLiteral("账户甲"));
    EXPECT_EQ(w.edXB0000->text(), QStringLiteral("女")) << "xbie00 0 is no man where SF_YBBRXB is 1";
    EXPECT_EQ(w.edYBZHYE->text(), "321.5");
    // A refused read leaves what the last one showed.
    cardtest_write(folder_ + "/yysfjk-sim.ini", "[scenario]\nmode=error\nerror=读卡器中没有卡\n");
    // Drops the dialogs of the earlier queries before the answer for this one is queued; the
    // answer says that the card is in place.
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w.QueryByCard();
    EXPECT_EQ(w.edYBKH00->text(), "YB998101");
    SaveWindowShot(w, "fbedit-accountquery.png");
}

// Without a railway class the ordinary folder and sex rule serve the read, whatever an earlier
// exchange chose: the railway rule would make this man ("2" where SF_YBBRXB is "2") a woman.
TEST_F(AccountQuery, AnEarlierRailwayChoiceIsNotKept) {
    TfrmMZSF_YBBRZH_CIR000 w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // Takes the railway class away for the length of this test; the ASSERT below confirms that the
    // program sees it so.
    const insurance_fixture::WithoutRailwayClass noRailway;
    ASSERT_FALSE(HasRailwayInsuranceClass());
    ExecSql("RollBack");
    LoadedParameters.SF_YBBRXB = "2";
    simValues("cardno=YB998101\nxming0=账户甲\nxbie00=2\nbrnl00=68\n");
    insurance_fixture::Sim sim(folder_);
    ASSERT_TRUE(sim.started());
    // The flag is set in both cases and the folder is wrong only in the second. No folder can be
    // created under /proc, so a read that kept that choice would never reach the simulator.
    const struct {
        const char* what;
        QString folder;
    } cases[] = {{"the railway flag left on", folder_}, {"the railway folder left chosen", "/proc/kavrel-no-railway-folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Blank fields first, or the second case could pass on what the first one read.
        w.SetFields(TInsuranceAccountFields());
        RailwayPatientFlag = true;
        CurrentExchangeDir = c.folder;
        DialogHook::clear();
        DialogHook::pushAnswer(true);
        w.QueryByCard();
        // The flag is copied and reset before it is checked, so a failed check cannot leave the
        // railway choice on for later tests.
        const bool railway = RailwayPatientFlag;
        RailwayPatientFlag = false;
        EXPECT_FALSE(railway);
        EXPECT_EQ(CurrentExchangeDir, folder_);
        CurrentExchangeDir = folder_;
        EXPECT_EQ(w.edYBKH00->text(), "YB998101") << boxes().join("|").toStdString();
        EXPECT_EQ(w.edXB0000->text(), QStringLiteral("男"));
    }
}

TEST_F(AccountQuery, PrintShowsTheSheetInThePreview) {
    TfrmMZSF_YBBRZH_CIR000 w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    TInsuranceAccountFields f;
    f.cardNo = " YB998101 ";
    f.name = QStringLiteral("账户甲");
    f.balance = "321.5";
    w.SetFields(f);
    // Stays empty if no preview with a page ever appears, and the comparison at the end then
    // fails.
    QString seen;
    // The preview is modal: look at its pages once they are there, then close it.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // PrintSheet does not return while the modal preview is open, but its event loop still runs
    // timers, so the check happens from there. A tick that finds no visible preview, or one still
    // without pages, does nothing and the next one looks again.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<TFormRpPreview*>(top);
            if (!p || !p->isVisible() || p->PageCount < 1) continue;
            seen = QStringLiteral("pages=%1").arg(p->PageCount);
            p->close();
        }
        if (waited.elapsed() > 30000) poll.stop();
    });
    // Must run before PrintSheet, which blocks until the preview has been closed by the timer.
    poll.start(20);
    w.PrintSheet();
    poll.stop();
    EXPECT_EQ(seen, "pages=1");
}

TEST_F(AccountQuery, SyncAlignsTheMasterWithTheCard) {
    TfrmMZSF_YBBRZH_CIR000 w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // No fields have been set yet, so the sync refuses and asks for a read first.
    w.SyncWithMaster();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("请先点'医保刷卡查询'按纽读取医保信息!")});
    TInsuranceAccountFields f;
    f.cardNo = "Y0000001";
    f.name = QStringLiteral("账户甲");
    f.centre = QStringLiteral("市医保中心");
    f.workState = QStringLiteral("在职");
    // The cases run in order on the same two rows, and a change made by one is the starting point
    // of the next: once "accepted" has rewritten 9981, the last case expects him still in his new
    // state. Both patients are compared each time, so a sync that touched the wrong one would
    // show.
    struct Case {
        const char* what;
        QByteArray card;
        QString name, centre, state;
        QList<bool> answers;
        QString box;       // the box shown at the end (empty: none)
        QString question;  // the question asked (empty: none)
        QString master81, master82;
    } cases[] = {
        {"a name mismatch", "1000001099811", QStringLiteral("别人"), QStringLiteral("市医保中心"), QStringLiteral("在职"), {},
         QStringLiteral("该病人本院卡姓名与医保返回姓名不一致，不能同步！"), {}, "YBOLD81/2/A/退休", "Y0000001/1/A/在职"},
        {"an unknown centre", "1000001099811", QStringLiteral("账户甲"), QStringLiteral("外省中心"), QStringLiteral("在职"), {},
         QStringLiteral("根据医保返回的信息,在表中没有找到对应的医保中心类别"), {}, "YBOLD81/2/A/退休", "Y0000001/1/A/在职"},
        {"a master that matches", "1000001099821", QStringLiteral("账户乙"), QStringLiteral("市医保中心"), QStringLiteral("在职"), {},
         QStringLiteral("该病人本院卡信息与医保返回信息一致，无需同步！"), {}, "YBOLD81/2/A/退休", "Y0000001/1/A/在职"},
        {"declined", "1000001099811", QStringLiteral("账户甲"), QStringLiteral("市医保中心"), QStringLiteral("在职"), {false}, {},
         QStringLiteral("该病人本院卡信息为: \n\r\n\r姓名:账户甲  医保卡号:YBOLD81 医保病人类别:2\n\r\n\r 与医保返回卡号信息不一致,确定要改为一致吗？"),
         "YBOLD81/2/A/退休", "Y0000001/1/A/在职"},
        {"accepted", "1000001099811", QStringLiteral("账户甲"), QStringLiteral("市医保中心"), QStringLiteral("在职"), {true}, {},
         QStringLiteral("该病人本院卡信息为: \n\r\n\r姓名:账户甲  医保卡号:YBOLD81 医保病人类别:2\n\r\n\r 与医保返回卡号信息不一致,确定要改为一致吗？"),
         "Y0000001/1/A/在职", "Y0000001/1/A/在职"},
        // A status without a category keeps the master's, and is written because another value differs.
        {"a status without a category", "1000001099821", QStringLiteral("账户乙"), QStringLiteral("市医保中心"), QStringLiteral("离休"), {true}, {},
         QStringLiteral("该病人本院卡信息为: \n\r\n\r姓名:账户乙  医保卡号:Y0000001 医保病人类别:1\n\r\n\r 与医保返回卡号信息不一致,确定要改为一致吗？"),
         "Y0000001/1/A/在职", "Y0000001/1/A/离休"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The visit card in the reader decides which patient is compared; the fields set below
        // stand for the insurance side. That is how card 1000001099811 with the name 别人 becomes a
        // mismatch.
        cardInReader(c.card);
        f.name = c.name;
        f.centre = c.centre;
        f.workState = c.state;
        w.SetFields(f);
        DialogHook::clear();
        // Queued before the sync because the question is answered while the call runs.
        for (bool a : c.answers) DialogHook::pushAnswer(a);
        w.SyncWithMaster();
        QStringList questions;
        for (const auto& s : DialogHook::shown()) {
            if (s.kind == "question") questions << s.text;
        }
        const QStringList shownBoxes = boxes();
        // value(0) gives an empty text when no box was shown, so a missing box fails the
        // comparison and does not index past the end.
        if (!c.box.isEmpty()) {
            EXPECT_EQ(shownBoxes.value(0), c.box);
        }
        // The full list is compared, so a question that was not expected fails as well, notably in
        // the three cases that must stop before asking.
        EXPECT_EQ(questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        // An empty answer list yields false here, so the success message is demanded only where
        // the question was answered with yes.
        if (c.answers.value(0)) {
            EXPECT_EQ(shownBoxes.value(0), QStringLiteral("数据同步成功！"));
        }
        EXPECT_EQ(master(9981), c.master81);
        EXPECT_EQ(master(9982), c.master82);
    }
}

}  // namespace test_accountquery

namespace test_accountquery {

// A card holder found by his record number is refused until his card is read with 读卡(&R).
TEST_F(AccountQuery, TheFeeClassChangeReadsTheVisitCard) {
    TfrmZYSF_FBEDIT w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    w.edBRBLH0->setText("ZH9981");
    w.Search();
    // Zero means that no patient is shown; the refused search must leave nobody on whom a change
    // could be saved.
    EXPECT_EQ(w.ShownPatientId(), 0);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("该病人是持卡病人,请确认就诊卡已放好后,再进行本操作!")});
    DialogHook::clear();
    cardInReader("1000001099811");
    w.ReadCard();
    EXPECT_EQ(w.edICKH00->text(), "1000001099811");
    EXPECT_EQ(w.ShownPatientId(), 9981);
    EXPECT_TRUE(w.btnSave->isEnabled());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("|").toStdString();
    // No card in the reader: the list is closed.
    reader("[card]\nstate=out\n");
    // Reading with the reader empty must also take back the patient shown by the previous read,
    // and with him the right to save.
    DialogHook::clear();
    w.ReadCard();
    EXPECT_EQ(w.ShownPatientId(), 0);
    EXPECT_FALSE(w.btnSave->isEnabled());
    // Ends any transaction still open on the program's connection before TearDown deletes the
    // patients.
    ExecSql("RollBack");
}

}  // namespace test_accountquery
