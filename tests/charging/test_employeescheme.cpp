// The employee scheme's limited-items charge against the bridge simulator and the demo's si.ini:
// the rows a submission sends, the totals check in fen, the record and its journal, the
// withdrawal and what stays open when it fails, the save that ties the settlement, and the
// window from the import to the printed invoice.
#include "../insurance/insurancefixture.h"
#include "feeentrydesk.h"
#include "charging/cashzf.h"
#include "charging/employeescheme.h"
#include "charging/employeeschemewindow.h"
#include "charging/feecharge.h"
#include "charging/openvisit.h"
#include "charging/schemedialogs.h"
#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "windowshot.h"
#include "insurance/districtbridges.h"
#include "platform/hnhisbridge/hnhisbridge.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_employeescheme {

using namespace insurance_fixture;
using employeescheme::BuildItemRows;
using employeescheme::TotalsAgree;

// Texts of the dialogs DialogHook has recorded since it was last cleared, in order. Tests either
// join them with "|" to look for part of a message, or call contains() on the list, which matches
// only a whole text.
QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// One typed row of `amount` with its scheme code and drug fields.
void addRow(FeeGridRows& g, const QString& name, const QString& price, const QString& qty, const QString& code,
            const QString& category = {}, const QString& doses = {}) {
    // The row is fixed before anything is written, and AppendRow at the end opens a blank one for
    // the next call. After the call the row just filled is therefore LastRow() - 1, which the
    // item-code test relies on to add more hidden cells.
    const int r = g.LastRow();
    g.SetCell(FeeCol::Name, r, name);
    g.SetCell(FeeCol::Price, r, price);
    g.SetCell(FeeCol::Qty, r, qty);
    // The amount is derived from price and quantity at two decimals, so a caller cannot type one
    // that disagrees: 2.5 times 2 gives 5.00 and 45 times 2 gives 90.00, the figures the tests
    // expect in JE.
    g.SetCell(FeeCol::Amount, r, (Money::parse(price).times(Quantity::parse(qty), 2)).toString(2));
    g.SetHidden(FeeHid::InsItemCode, r, code);
    g.SetHidden(FeeHid::InvoiceItemCode, r, QStringLiteral("01"));
    g.SetDrug(r, FeeRowDrug{category, doses});
    g.AppendRow();
}

QString field(const TBridgeItemRow& row, const char* name) {
    for (const HNHISFieldData& f : row)
        if (f.Name == QLatin1String(name)) return f.Value;
    return QStringLiteral("<none>");
}

// Each case fills a fresh grid with one row per category and checks what BuildItemRows returns
// through its output arguments: the rows, the class, the dose count and, when refused, the
// message.
TEST(EmployeeSchemeRows, OneClassPerSubmissionNumberedFromZero) {
    struct Case {
        QStringList categories;  // one row each
        bool ok;
        // Compared only for accepted cases; a refused case leaves the loop body before this is
        // read.
        const char* rxClass;
    } cases[] = {
        {{"", "4"}, true, "1"},           // items (empty counts as "4")
        {{"0", "1"}, true, "3"},          // western and patent drugs
        {{"2", "2"}, true, "2"},          // herbal
        {{"2", "4"}, false, ""},          // herbal with items: refused
        {{"0", "9", "0"}, true, "3"},     // an unknown category takes the class before it
        {{"4", "0"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.categories.join(',').toStdString());
        FeeGridRows g;
        // Row i gets code Ci and an amount of 5.00. Only the first row has a dose count, so the
        // "3" expected below also shows that rows with an empty count do not disturb the result.
        for (int i = 0; i < c.categories.size(); ++i) addRow(g, QStringLiteral("项%1").arg(i), "2.5", "2", "C" + QString::number(i), c.categories[i], i == 0 ? "3" : "");
        QList<TBridgeItemRow> rows;
        QString rx, doses, error;
        EXPECT_EQ(BuildItemRows(g, rows, rx, doses, error), c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, "本次发送医保存在有两种或两种以上处方类别，医保不允许！请分开收费!");
            // A refusal must hand back no rows at all, not the ones built before the conflicting
            // category was met.
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        EXPECT_EQ(rx, c.rxClass);
        EXPECT_EQ(doses, "3");  // the largest dose count
        // A fatal check, because the loop below indexes both lists by the same number.
        ASSERT_EQ(rows.size(), c.categories.size());
        for (int i = 0; i < rows.size(); ++i) {
            // The field count and the names at both ends, XMXH at 0 and SYYL at 14, are pinned. A
            // field added, dropped or moved past either end fails here.
            ASSERT_EQ(rows[i].size(), 15);
            EXPECT_EQ(rows[i][0].Name, "XMXH");
            EXPECT_EQ(field(rows[i], "XMXH"), QString::number(i));
            EXPECT_EQ(field(rows[i], "XMBH"), "C" + QString::number(i));
            EXPECT_EQ(field(rows[i], "JE"), "5.00");
            EXPECT_EQ(rows[i][14].Name, "SYYL");
        }
    }
}

// Checks both sides of the limit in both directions: 100.04 and 99.96 are 4 fen from 100.00 and
// agree, 100.05 and 99.95 are 5 fen away and do not.
TEST(EmployeeSchemeRows, TotalsAgreeWithinFourFen) {
    const Money w = Money::parse("100.00");
    EXPECT_TRUE(TotalsAgree(Money::parse("100.04"), w));
    EXPECT_TRUE(TotalsAgree(Money::parse("99.96"), w));
    EXPECT_FALSE(TotalsAgree(Money::parse("100.05"), w));
    EXPECT_FALSE(TotalsAgree(Money::parse("99.95"), w));
    // floats would call 0.05 between these "below 0.05"; fen do not
    EXPECT_FALSE(TotalsAgree(Money::parse("0.15"), Money::parse("0.10")));
}

// Fixture for tests that talk to the bridge simulator. It gives each test its own program and
// simulator folders, an initialised bridge and empty submission tables, and puts the process-wide
// settings it changed back afterwards.
class Scheme : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        // The settings must be on disk before LoadHnHisFunctionTable runs further down. A test
        // that edits them later has to reset the bridges and load the table again for the edit to
        // count.
        copySettings();
        setScenario(QString());
        // Points the simulator at sim_, the folder where setScenario writes the scenario and where
        // simLines looks for the log and the settlements on file.
        setenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim_.path()).constData(), 1);
        HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
        districtbridges::Reset();
        SetSchemeBridges(nullptr);
        ISchemeBridges& b = SchemeBridges();
        // The ready flag stays false until the function table is loaded and the bridge
        // initialised. Both checks are fatal, so a failure leaves SetUp before the flag is raised
        // and the test body does not run.
        b.HnHisBridgeReady = false;
        ASSERT_TRUE(b.LoadHnHisFunctionTable());
        ASSERT_TRUE(b.InitHnHisBridge());
        b.LoadHnHisDiseaseCodes();
        b.HnHisBridgeReady = true;
        savedSession_ = LoginSession;
        // The submission input carries an operator name but no number; the stored record is
        // expected to show 1 as SKR000.
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        // Tests count the rows of these tables and take the highest JLID00 as the latest journal
        // entry, so both start empty.
        testdb::exec("delete from SF_PYYBDJ; delete from SF_PYYBJL");
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        // Comes before the deletes below: a fatal check can end a test between a save and its
        // commit or rollback, and that open transaction has to be ended first.
        RollBackQuietly();
        HnHisBridgeLibrary().setPath(QString());
        districtbridges::Reset();
        SchemeBridges().HnHisBridgeReady = false;
        unsetenv("KAVREL_HNHIS_DIR");
        SetProgramFolder(savedFolder_);
        LoginSession = savedSession_;
        testdb::exec("delete from SF_PYYBDJ; delete from SF_PYYBJL");
        // The base class is torn down last, the reverse of SetUp, since the steps above still use
        // the database.
        ExchangeTest::TearDown();
    }
    void copySettings(const QList<QPair<QString, QString>>& edits = {}) { WriteEmployeeSettings(program_, edits); }
    void setScenario(const QString& extra) { WriteEmployeeScenario(sim_, extra); }
    // Non-empty lines of a file the simulator wrote. A file that does not exist gives an empty
    // list, so "nothing was sent" and "nothing is on file" read as empty without a special case.
    QStringList simLines(const char* name) const {
        QFile f(sim_.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    // One line for each function the bridge was asked to run. Tests narrow it by FUNCNO, 2018 for
    // a submission and 2005 for a withdrawal, to prove how many calls went out.
    QStringList runs() const { return simLines("hnhisbridge-sim.log").filter(QRegularExpression("^RunInstance")); }
    QStringList onFile() const { return simLines("hnhisbridge-sim-settlements.txt"); }
    // A complete submission input in which only the window's total varies. The values reappear
    // further on: diseaseCode as BZDM and PBZDM0, approvalNo as TZDXSPH and licenceNo as YSGH.
    static TEmployeeSubmissionInput input(Money total) {
        TEmployeeSubmissionInput in;
        in.patientId = 9851;
        in.name = "林职工";
        in.idNumber = "440126197503150031";
        in.cardNo = "PY00009851";
        in.diseaseCode = "MT001";
        in.approvalNo = "SP2026001";
        in.licenceNo = "12345";
        in.operatorName = "演示收费员";
        in.windowTotal = total;
        return in;
    }
    // The chest X-ray twice: 90.00.
    static FeeGridRows chestXrays() {
        FeeGridRows g;
        addRow(g, "胸部正位片", "45", "2", "PYXE010001");
        return g;
    }
    // The chest X-rays charged against submission `s`.
    static TChargeRequest chestXrayCharge(const TEmployeeSubmission& s) {
        // The row and totals must match chestXrays(), 45 times 2 is 90, because the save refuses
        // lines that differ from what the scheme settled.
        TChargeRequest r;
        r.patientId = 9851;
        r.name = "林职工";
        r.sex = "男";
        r.visitId = 9851;
        r.registrationNo = "000000009851";
        r.accountName = "门诊费用";
        r.feeClass = 97;
        r.insured = true;
        r.invoiceSerial = "0";
        TChargeRow x;
        x.itemId = "1001";
        x.name = "胸部正位片";
        x.price = "45";
        x.quantity = "2";
        // The line goes in as all cash and full self-pay. The split between patient and fund is
        // not worked out here; it reaches the save through schemeSubmission.
        x.amount = x.cash = x.fullSelfPay = Money::parse("90");
        x.dept = x.orderDept = "2001";
        x.doctor = x.orderDoctor = "701";
        x.lineFlag = "1";
        x.ratio = "1";
        r.rows = {x};
        // The request still asks for the whole 90 in cash. With a fund part of 54, the result's
        // settledCash comes back as 36.
        r.cashTotal = r.cashDue = r.cashRounded = Money::parse("90");
        r.operatorId = 1;
        r.operatorName = "演示收费员";
        // Ties the charge to its submission: the save is expected to use this number as the fee
        // document's number.
        r.schemeDocNo = s.docNo;
        // The scheme's own numbers and split travel as JSON text, with the amounts in database
        // form, so the save works from what the scheme answered and not from the window's figures.
        r.schemeSubmission = QStringLiteral("{\"jzjlh\":\"%1\",\"jsywh\":\"%2\",\"sbzfje\":\"%3\",\"zfje\":\"%4\"}")
                                 .arg(s.jzjlh, s.jsywh, s.fund.toDbText(), s.selfPay.toDbText());
        return r;
    }
    // One journal row as "state|settlement number|note". Nulls become empty parts, so the
    // separators stay in place: a recorded submission reads "1|<jsywh>|".
    QString journal(qint64 id) const {
        return testdb::scalar(QStringLiteral("select concat(ZT0000, '|', coalesce(PJSYWH, ''), '|', coalesce(BZ0000, '')) "
                                             "from SF_PYYBJL where JLID00 = %1").arg(id));
    }
    // One submission record joined by "|": state, settlement number, total, fund part, self-pay
    // part, date, operator, disease and category. Tests take sections 0 and 1 to check state and
    // settlement together. A record that no longer exists gives an empty string.
    QString record(const QString& serial) const {
        return testdb::scalar(QStringLiteral("select concat(CXZT00, '|', JZDH00::text, '|', PZJE00::text, '|', SBZFJE::text, '|', "
                                             "ZFJE00::text, '|', TJRQ00, '|', SKR000::text, '|', PBZDM0, '|', JZLB00) "
                                             "from SF_PYYBDJ where PYWLSH = '%1'").arg(serial));
    }
    // program_ stands in as the program folder holding the settings; sim_ belongs to the
    // simulator. Keeping them apart lets a test change the scenario without touching the settings.
    TempFolder program_, sim_;
    QString savedFolder_;
    TLoginSession savedSession_;
    EmployeeSchemeSubmitter submitter_;
};

TEST_F(Scheme, ASubmissionIsRecordedInStateZeroAndWithdrawnWhole) {
    TEmployeeSubmission s;
    ASSERT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), s), EmployeeSchemeSubmitter::Outcome::Recorded)
        << boxTexts().join('|').toStdString();
    const QString serial = QString::number(s.docNo);
    const QString today = testdb::scalar("select to_char(current_date, 'YYYYMMDD')");
    EXPECT_EQ(record(serial), "0|0|90.00|54.00|36.00|" + today + "|1|MT001|13");
    EXPECT_EQ(journal(s.journalId), "1|" + s.jsywh + "|");
    EXPECT_EQ(onFile().size(), 1);
    // what went out: 12 parameters in their order, the row numbered from 0
    const QStringList log = simLines("hnhisbridge-sim.log");
    const QStringList put = log.filter(QRegularExpression("^PutParam .* FUNCNO=2018 "));
    ASSERT_EQ(put.size(), 1);
    EXPECT_TRUE(put[0].contains(QStringLiteral(" count=12 FUNCNO=2018 PYWLSH=%1 GMSFHM=440126197503150031 JZLB=13 ").arg(serial)))
        << put[0].toStdString();
    EXPECT_TRUE(put[0].contains(" TZDXSPH=SP2026001 ") && put[0].contains(" BZDM=MT001 ") && put[0].endsWith(" YSGH=12345"))
        << put[0].toStdString();
    const QStringList rows = log.filter(QRegularExpression("^PutRow "));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains(" XMXH=0 XMBH=PYXE010001 XMMC=胸部正位片 FLDM=01 ")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(" JG=45 MCYL=2 JE=90.00 ")) << rows[0].toStdString();

    // Copied before the withdrawal, because s is no longer active afterwards while the journal row
    // stays and still has to be looked up.
    const qint64 journalId = s.journalId;
    ASSERT_TRUE(submitter_.Withdraw(s));
    EXPECT_TRUE(boxTexts().contains("撤消提交成功！"));
    EXPECT_EQ(record(serial), "");
    EXPECT_TRUE(journal(journalId).startsWith("2|")) << journal(journalId).toStdString();
    EXPECT_TRUE(onFile().isEmpty()) << "the scheme holds nothing more";
    EXPECT_FALSE(s.active());
}

// Runs one submission of 90.00 for each answer the scheme can give and checks five traces
// together: the outcome, the journal state, the number of bridge runs, the record and what remains
// on file with the scheme.
TEST_F(Scheme, TheSchemesAnswerDecidesWhatIsKept) {
    using O = EmployeeSchemeSubmitter::Outcome;
    struct Case {
        // Text for the simulator's scenario file. An offset shifts the total returned: 0.04 gives
        // 90.04 and is kept, 0.05 gives 90.05 and is withdrawn. "9O.00" contains the letter O, so
        // it is no amount and must be reported, not read as a number.
        const char* scenario;
        O outcome;
        // First part of the journal row: 1 for a submission recorded, 2 for one withdrawn, 4 for
        // one the scheme refused. State 3, a withdrawal that did not happen, is covered by the
        // tests that follow.
        const char* journalState;
        int runs;           // bridge runs: 2018, and 2005 when withdrawn
        // An empty text means the message is not checked for that case.
        const char* box;    // part of the message shown
    } cases[] = {
        {"[f2018]\noffset=0.04", O::Recorded, "1", 1, ""},
        {"[f2018]\noffset=-0.04", O::Recorded, "1", 1, ""},
        {"[f2018]\noffset=0.05", O::Withdrawn, "2", 2, "医保返回的总费用：90.05 与本次收费金额：90.00 不一致"},
        {"[f2018]\noffset=-0.05", O::Withdrawn, "2", 2, "不一致，系统操作终止！并撤消所提交的医保费用"},
        {"[f2018]\nZYZJE=9O.00", O::Withdrawn, "2", 2, "医保返回的金额不合法(ZYZJE)"},
        {"[f2018]\nZYZJE=0", O::Withdrawn, "2", 2, "医保返回总金额为0,操作终止！"},
        {"[f2018]\nrun=2", O::Refused, "4", 1, "操作失败!,运行实例时错误"},
        {"[fail]\nslowms=300", O::Recorded, "1", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        setScenario(c.scenario);
        // The log and the settlement file grow over the whole test, so they are removed for each
        // case; otherwise the run counts would include the cases before.
        QFile::remove(sim_.file("hnhisbridge-sim.log"));
        QFile::remove(sim_.file("hnhisbridge-sim-settlements.txt"));
        testdb::exec("delete from SF_PYYBDJ; delete from SF_PYYBJL");
        DialogHook::clear();
        TEmployeeSubmission s;
        EXPECT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), s), c.outcome);
        // Read from the table and not from s, since a refused or withdrawn submission need not
        // leave its journal number there. The table was emptied above, so the highest id is this
        // case's.
        const qint64 journalId = testdb::scalar("select max(JLID00) from SF_PYYBJL").toLongLong();
        EXPECT_TRUE(journal(journalId).startsWith(QString::fromLatin1(c.journalState) + "|")) << journal(journalId).toStdString();
        EXPECT_EQ(runs().size(), c.runs) << runs().join('\n').toStdString();
        EXPECT_EQ(testdb::scalar("select count(*) from SF_PYYBDJ"), c.outcome == O::Recorded ? "1" : "0");
        EXPECT_EQ(onFile().size(), c.outcome == O::Recorded ? 1 : 0) << "nothing settled stays with the scheme";
        if (*c.box) {
            EXPECT_TRUE(boxTexts().join('|').contains(QString::fromUtf8(c.box))) << boxTexts().join('|').toStdString();
        }
        // a withdrawal the scheme took is confirmed to the cashier, as the button's is
        EXPECT_EQ(boxTexts().contains("撤消提交成功！"), c.outcome == O::Withdrawn) << boxTexts().join('|').toStdString();
    }
}

// When the scheme will not take a submission back, nothing local may be dropped: the record, the
// journal entry and the submission in hand are all needed to try again.
TEST_F(Scheme, AWithdrawalTheSchemeRefusesKeepsTheRecordAndTheJournalOpen) {
    // Only function 2005 is made to fail. Function 2018 keeps its normal answer, so the submission
    // succeeds and the withdrawal alone is refused.
    setScenario("[f2005]\nrun=0");
    TEmployeeSubmission s;
    ASSERT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), s), EmployeeSchemeSubmitter::Outcome::Recorded);
    EXPECT_FALSE(submitter_.Withdraw(s));
    EXPECT_TRUE(s.active()) << "the window still holds it";
    EXPECT_TRUE(record(QString::number(s.docNo)).startsWith("0|"));
    EXPECT_TRUE(journal(s.journalId).startsWith("3|" + s.jsywh + "|撤消失败")) << journal(s.journalId).toStdString();
    EXPECT_TRUE(boxTexts().join('|').contains("已记入提交日志")) << boxTexts().join('|').toStdString();
    // The open journal lines are what a person later works from, so the line has to name the
    // patient, the submission number and the reason.
    const QStringList open = employeescheme::OpenJournalLines();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0].contains("林职工") && open[0].contains(QString::number(s.docNo)) && open[0].contains("撤消失败"))
        << open[0].toStdString();
    // once the scheme takes it, the journal closes
    setScenario(QString());
    // The same s is used for the second attempt, which works only because the refused one left its
    // numbers in it.
    EXPECT_TRUE(submitter_.Withdraw(s));
    EXPECT_TRUE(employeescheme::OpenJournalLines().isEmpty());
}

// Covers a settlement number that already belongs to another submission. The second submission
// must not be recorded under it, and the first must stay untouched.
TEST_F(Scheme, ASettlementNumberGivenTwiceIsNeitherRecordedNorWithdrawnTwice) {
    // Fixes the settlement number in the answer, so both submissions below come back with
    // JS-DUP-1.
    setScenario("[f2018]\nJSYWH=JS-DUP-1");
    TEmployeeSubmission first, second;
    ASSERT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), first), EmployeeSchemeSubmitter::Outcome::Recorded);
    EXPECT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), second), EmployeeSchemeSubmitter::Outcome::LeftOpen);
    // withdrawing by that number could take the first one back: no 2005 went out
    EXPECT_EQ(runs().filter("FUNCNO=2005").size(), 0);
    // An inactive submission gives the window nothing to withdraw later, so the shared number
    // cannot be sent by that route either.
    EXPECT_FALSE(second.active());
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PYYBDJ where PJSYWH = 'JS-DUP-1'"), "1");
    // The journal row with the highest id is the second submission's. State 3 keeps it open for
    // someone to settle by hand.
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_PYYBJL order by JLID00 desc limit 1"), "3");
    EXPECT_TRUE(boxTexts().join('|').contains("已经登记过"));
}

// The settings are changed so that the entry for 2018 names 2019 instead. The submission has to
// notice this before it calls the bridge.
TEST_F(Scheme, NothingIsSentWhenThePositionsAreNotTheirFunctions) {
    copySettings({{"FUNCNO=2018", "FUNCNO=2019"}});
    // SetUp has already loaded the function table from the unedited settings, so the bridges are
    // reset and the table read again.
    districtbridges::Reset();
    ASSERT_TRUE(SchemeBridges().LoadHnHisFunctionTable());
    TEmployeeSubmission s;
    EXPECT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), s), EmployeeSchemeSubmitter::Outcome::NotSent);
    EXPECT_TRUE(runs().isEmpty());
    // With nothing sent there is nothing to follow up, so no journal row may remain.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PYYBJL"), "0");
}

// The rows are typed with an empty scheme code, so the answer depends on looking up each item
// number. Two rows have a mapping and are left out; the other three are listed in grid order.
TEST_F(Scheme, ItemsWithoutASchemeCodeAreListedWhetherTheirCodeIsEmptyOrMissing) {
    FeeGridRows g;
    // addRow has already moved on to a blank row, so the extra hidden cells go to LastRow() - 1,
    // the row just typed.
    auto typed = [&](const char* id, const char* name, const char* kind, const char* flag) {
        addRow(g, name, "1", "1", "");
        g.SetHidden(FeeHid::ItemId, g.LastRow() - 1, id);
        g.SetHidden(FeeHid::DocKind, g.LastRow() - 1, kind);
        g.SetHidden(FeeHid::LineFlag, g.LastRow() - 1, flag);
    };
    typed("1001", "胸部正位片", "", "1");
    typed("1003", "腹部B超", "", "1");          // a mapping row with an empty code
    typed("1002", "心电图", "", "1");           // no mapping row at all
    typed("50003", "二甲双胍片", "0", "0");     // a drug line, mapped
    // An item number that is not numeric counts as having no code: the item is listed and the
    // check goes on.
    typed("abc", "坏编号", "", "1");
    EXPECT_EQ(employeescheme::MissingSchemeCodes(g), QStringList({"腹部B超", "心电图", "坏编号"}));
    // The message closes each line with line feed then carriage return, in that order, the last
    // name included.
    EXPECT_EQ(employeescheme::MissingCodesText({"心电图"}), "以下这些没有对应项目编号，请先维护好才能提交！\n\r心电图\n\r");
}

// The save: the charge's fee document is the submission's number, the settlement takes the
// scheme's split, and the record becomes charged in the same unit.
TEST_F(Scheme, TheSaveTiesTheSubmissionToItsSettlement) {
    TEmployeeSubmission s;
    ASSERT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), s), EmployeeSchemeSubmitter::Outcome::Recorded);
    // Builds a fresh request for each save, so the altered copy below does not leak into the later
    // ones.
    auto request = [&] { return chestXrayCharge(s); };
    // lines that are not what the scheme settled are refused, and nothing is kept
    TChargeRequest wrong = request();
    // All the amounts move together, 45 times 3 is 135, so the request agrees with itself and
    // differs only from the 90 the scheme settled.
    wrong.rows[0].quantity = "3";
    wrong.rows[0].amount = wrong.rows[0].cash = wrong.rows[0].fullSelfPay = wrong.cashTotal = wrong.cashDue = wrong.cashRounded =
        Money::parse("135");
    const TChargeResult refused = SaveChargeOnServer(wrong);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.step, "SP_SF_PYYBSF_BCREG0");
    // The save leaves the transaction to its caller: roll back after a refusal, commit after a
    // success. Only then does the check of the record show what was really kept.
    RollBackQuietly();
    EXPECT_TRUE(record(QString::number(s.docNo)).startsWith("0|0|"));

    const TChargeResult res = SaveChargeOnServer(request());
    ASSERT_TRUE(res.ok) << res.step.toStdString() << " " << res.userMessage.toStdString() << " " << res.systemMessage.toStdString();
    EXPECT_EQ(res.feeDocNo, s.docNo);
    // 90.00 less the fund's 54.00.
    EXPECT_EQ(res.settledCash, Money::parse("36")) << "the patient pays the self-pay part";
    ExecSql("commit");
    const QString j = QString::number(res.settlementNo);
    // State 1 together with the settlement number: the record now points to the settlement that
    // charged it, where it read "0|0" before.
    EXPECT_EQ(record(QString::number(s.docNo)).section('|', 0, 1), "1|" + j);
    EXPECT_EQ(testdb::scalar("select concat(HJJE00::text, '|', ZFJE00::text, '|', TCJJZF::text, '|', SFYB00, '|', YBDJH0) "
                             "from SF_JZB000 where JZDH00 = " + j),
              "90.00|36.00|54.00|Y|" + s.jsywh);
    EXPECT_EQ(testdb::scalar("select JFJE00::text from SF_BRJFB0 where DJH000 = " + QString::number(res.paymentDocNo) + " and XH0000 = 1"),
              "36.00");
    EXPECT_EQ(testdb::scalar("select DJH000::text from SF_BRFY00 where JZDH00 = " + j), QString::number(s.docNo));
    // every row the save wrote carries the scheme's split, however it was written: the fee header its
    // settlement number, the invoice the patient's part and the fund's, and the fund its own line
    EXPECT_EQ(testdb::scalar("select concat_ws('|', f.YBDJH0, q.BRZJE0, q.ZFJE00, q.XJJE00, q.XJFKJE, q.TCJJZF) from SF_BRFY00 f "
                             "join SF_JZB000 z on z.JZDH00 = f.JZDH00 join SF_PJSYQK q on q.PJH000 = z.PJH000 where f.JZDH00 = " + j),
              s.jsywh + "|90.00|36.00|36.00|36.00|54.00");
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws(' ', ZFFS00, ZFFSMC, JFJE00), ', ' order by ZFFS00) from SF_BRJFB0 "
                             "where JZDH00 = " + j),
              "1 现金 36.00, 2 医保统筹 54.00");
    // a second save of the same submission finds it charged
    const TChargeResult again = SaveChargeOnServer(request());
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.step, "SP_SF_PYYBSF_BCREG0");
    RollBackQuietly();
}

// The scheme's own rounding: a total 4 fen off is accepted at the submission and charged; the
// fund pays what the scheme said and the patient the rest of the lines' total.
TEST_F(Scheme, ATotalFourFenOffIsChargedAndTheBooksAddUpToTheLines) {
    // With 0.04 the scheme reports 90.04, with -0.04 it reports 89.96; both lie within the 4 fen
    // allowed, while the lines still add up to 90.00.
    for (const char* offset : {"0.04", "-0.04"}) {
        SCOPED_TRACE(offset);
        setScenario(QStringLiteral("[f2018]\noffset=%1").arg(offset));
        TEmployeeSubmission s;
        ASSERT_EQ(submitter_.Submit(chestXrays(), input(Money::parse("90")), s), EmployeeSchemeSubmitter::Outcome::Recorded);
        // Makes sure the offset really reached the answer; without it the rest would only repeat
        // the exact case.
        ASSERT_EQ(s.total, Money::parse("90") + Money::parse(offset));
        const TChargeResult res = SaveChargeOnServer(chestXrayCharge(s));
        ASSERT_TRUE(res.ok) << res.step.toStdString() << " " << res.userMessage.toStdString() << " " << res.systemMessage.toStdString();
        // The patient's part is the lines' total less the fund's part, not the self-pay figure the
        // scheme returned. The difference of 4 fen therefore falls on the patient, and the two
        // parts always make 90.00.
        EXPECT_EQ(res.settledCash, Money::parse("90") - s.fund);
        // Committed inside the loop, so the second offset starts with a transaction of its own.
        ExecSql("commit");
        const QString j = QString::number(res.settlementNo);
        EXPECT_EQ(testdb::scalar("select concat(HJJE00::text, '|', (ZFJE00 + TCJJZF)::text, '|', TCJJZF::text) from SF_JZB000 "
                                 "where JZDH00 = " + j),
                  "90.00|90.00|" + s.fund.toString(2));
        EXPECT_EQ(testdb::scalar("select JFJE00::text from SF_BRJFB0 where DJH000 = " + QString::number(res.paymentDocNo) +
                                 " and XH0000 = 1"),
                  (Money::parse("90") - s.fund).toString(2));
        EXPECT_EQ(record(QString::number(s.docNo)).section('|', 0, 1), "1|" + j);
    }
}

// The disease picker: the header is no approval, one approval is chosen, two are refused, and the
// columns are cut to their GBK widths.
TEST_F(Scheme, TheDiseasePickerChoosesOneApproval) {
    // The name is 18 characters, 36 bytes in GBK, longer than its 30-byte column. "on conflict do
    // nothing" lets the test run again on a database that already has the code.
    testdb::exec("insert into bm_pybzbm (bzdm00, bzmc00, jcxmlb) values ('MT099', '慢性肾功能衰竭合并糖尿病肾病透析治疗', '2') "
                 "on conflict do nothing");
    ISchemeBridges& b = SchemeBridges();
    // SetUp loaded the disease codes before MT099 was inserted, so they are loaded again for the
    // picker to find its name.
    b.LoadHnHisDiseaseCodes();
    InsuredPersonFields = {{"GMSFHM", "440126197503150031"}, {"XM", "林职工"}, {"XB", "ba1"}, {"ZKBH", "PY00009851"}};
    // Two approvals as the bridge would return them. The second has an approval number longer than
    // its 10-byte column, which cuts it to "SP2026002-".
    b.BridgeResultTable = {
        {{"TZDXSPH", "SP2026001"}, {"BZDM", "MT001"}, {"XYTS", "30"}, {"ZYTS", "0"}, {"KSSJ", "20260101"}, {"ZZSJ", "20261231"},
         {"DXLB", "1"}, {"DJBZ", "0"}},
        {{"TZDXSPH", "SP2026002-超长的审批编号"}, {"BZDM", "MT099"}, {"XYTS", "30"}, {"ZYTS", "0"}, {"KSSJ", "20260101"},
         {"ZZSJ", "20261231"}, {"DXLB", "1"}, {"DJBZ", "0"}},
    };
    EmployeeSchemeVisit.VisitCategory = "13";
    TfrmMZSF_pyyb_tsbz d;
    d.ShowPersonAndApprovals("身份号码：440126197503150031");
    EXPECT_EQ(d.findChild<QLineEdit*>("edXB")->text(), "男");
    EXPECT_EQ(d.findChild<QLineEdit*>("edXM")->text(), "林职工");
    // One header line and two approvals, so approvals start at item 1. The check is fatal because
    // the items are read by index below.
    ASSERT_EQ(d.CheckListBox1->count(), 3);
    const QString second = d.CheckListBox1->item(2)->text();
    // "|" + 10 bytes, "|" + 30 bytes (the disease's name), "|" + 10 bytes four times
    EXPECT_EQ(gbk::byteLength(second), 1 + 10 + 1 + 30 + 4 * 11);
    // a name of 36 bytes keeps its first 30
    EXPECT_TRUE(second.startsWith("|SP2026002-|慢性肾功能衰竭合并糖尿病肾病透|30")) << second.toStdString();
    EXPECT_FALSE(second.contains("|1         |0         |1")) << "DXLB and DJBZ are not shown";
    // on screen every "|" of a line stands under the header's: a CJK character is two Latin wide
    const QFontMetricsF fm(d.CheckListBox1->font());
    // Pixel position of each "|" in a line, taken as the width of the text before it and rounded.
    // Equal byte lengths alone would not show that the columns line up in the font used.
    auto bars = [&fm](const QString& line) {
        QList<int> at;
        for (int i = 0; i < line.size(); ++i)
            if (line[i] == u'|') at << qRound(fm.horizontalAdvance(line.left(i)));
        return at;
    };
    EXPECT_EQ(bars(d.CheckListBox1->item(1)->text()), bars(d.CheckListBox1->item(0)->text()));
    EXPECT_EQ(bars(second), bars(d.CheckListBox1->item(0)->text()));
    // the header alone is no choice: confirming asks about choosing none
    d.CheckListBox1->item(0)->setCheckState(Qt::Checked);
    // Answers the question with no, so the dialog stays open for the steps that follow. Questions
    // need an answer queued before the click; the refusal of two choices further down takes none.
    DialogHook::pushAnswer(false);
    d.btnSelectClick();
    EXPECT_EQ(DialogHook::shown().last().text, "您未选择一个特殊病种 ,确认吗?");
    d.CheckListBox1->item(1)->setCheckState(Qt::Checked);
    // The header is still ticked here and stays so to the end. The final confirmation, with the
    // header and one approval ticked, goes through, which shows that the header is not counted.
    d.CheckListBox1->item(2)->setCheckState(Qt::Checked);
    d.btnSelectClick();
    EXPECT_EQ(DialogHook::shown().last().text, "只能选择一个特殊病种！");
    d.CheckListBox1->item(2)->setCheckState(Qt::Unchecked);
    DialogHook::pushAnswer(true);
    d.btnSelectClick();
    EXPECT_EQ(DialogHook::shown().last().text, "您确认所选择的特殊病种为\"高血压\",确认吗?");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.DiseaseCode, "MT001");
    EXPECT_EQ(d.ApprovalNo, "SP2026001");
    // The person's fields and the result table outlive this dialog, so they are emptied to keep
    // them out of later tests.
    InsuredPersonFields.clear();
    b.BridgeResultTable.clear();
}

// The window as a cashier works it: the visit's documents come in mapped, all cash; the
// submission shows the settlement; its confirmation saves once and prints the invoice.
class SchemeWindow : public Scheme {
protected:
    // Adds to the bridge setup what the charge window needs: the desk's parameters, printers that
    // write PDF files, the visit chosen for the scheme and an unused invoice number.
    void SetUp() override {
        Scheme::SetUp();
        // Taken before any parameter is changed, so TearDown can put the whole set back at once.
        savedParams_ = LoadedParameters;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_PYYBSFSFJYYBDY = "Y";
        param("SF_PJHSC0", "1");
        pdf_ = tmp.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, tmp.path() + "/default.pdf");
        // The same person, card, disease and approval as in input(), so the window's submissions
        // carry the data the simulator already answers for.
        EmployeeSchemeVisit = TSchemeVisit{"440126197503150031", "PY00009851", "11", "13", "0", "MT001", "SP2026001"};
        // Moves the next invoice number past the highest one used, since earlier saves have
        // consumed some. With none used it becomes 1000400. The pattern keeps non-numeric numbers
        // out of the cast.
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        // The tests charge and alter the visit's own documents in these tables. They are held here
        // and released in TearDown, so each test finds the visit uncharged.
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"YF_MZCF00", "SF_BRFY00", "SF_FYMX00", "YJ_YW0000", "YJ_YWMX00"});
    }
    void TearDown() override {
        // The window may already be gone, as leaving it can delete it; the QPointer is null then
        // and nothing is deleted twice. The window goes first, while the parameters and bridges it
        // uses are still in place.
        if (w_) delete w_.data();
        kept_.reset();
        LoadedParameters = savedParams_;
        Scheme::TearDown();
    }
    // Opens the charge window for visit 9851 as if the visit had been chosen. The mode, the ids
    // and the visit's fields are set before LoadVisit, which brings in the documents.
    TfrmMZSF_FYXX00_REG000_pyyb* open() {
        auto* w = new TfrmMZSF_FYXX00_REG000_pyyb;
        // Held at once, so TearDown deletes the window even if a fatal check ends the test early.
        w_ = w;
        w->Edit("edFBBH00")->setText("97");
        w->SetMode("收费登记");
        w->VisitId = 9851;
        w->PatientId = 9851;
        w->InsuranceRegNo = "0";
        for (auto [name, value] : QList<QPair<const char*, const char*>>{
                 {"edYBMC00", "番禺医保"}, {"edMZH000", "000000009851"}, {"edBRXM00", "林职工"}, {"edFBMC00", "番禺医保"},
                 {"edGHKS00", "内科门诊"}, {"edGHKS01", "2001"}, {"edJZKS00", "2001"}, {"edJZYS00", "701"}, {"edJZYSxm", "陈医生"}})
            SetFeeEntryField(w, name, value);
        SetFeeEntryField(w, "edXB0000", "男");
        w->LoadVisit(0);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A western-drug prescription goes to the scheme apart from items: the cashier takes it out
    // (Delete on its row) and brings in the order group instead.
    void itemsOnly(TfrmMZSF_FYXX00_REG000_pyyb* w) {
        // The prescription stands in row 1 after loading. With it gone and the order group
        // imported, the fee on account is followed by the chest X-ray in row 2 and the total
        // changes from 53.6 to 57.
        w->Model().CurrentRow = 1;
        w->Model().DeleteKey();
        w->ImportDocument("9851301", "1");
        w->PriceRow();
    }
    QPointer<TfrmMZSF_FYXX00_REG000_pyyb> w_;
    TLoadedParameters savedParams_;
    QString pdf_;
    std::unique_ptr<testdb::KeptTables> kept_;
};

TEST_F(SchemeWindow, FromTheVisitsDocumentsToThePrintedInvoice) {
    TfrmMZSF_FYXX00_REG000_pyyb* w = open();
    // A reference to the live grid, not a copy, so the checks made after itemsOnly see the changed
    // rows.
    const FeeGridRows& g = w->Model().rows;
    // the prescription, mapped, all cash and full self-pay; the consultation fee kept on account
    ASSERT_GE(g.RowCount(), 3) << boxTexts().join('|').toStdString();
    EXPECT_EQ(g.Cell(FeeCol::DocNo, 1), "9851101");
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, 1), "PYYP000003");
    EXPECT_EQ(g.Drug(1).category, "0");
    EXPECT_EQ(g.Cell(FeeCol::Cash, 1), g.Cell(FeeCol::Amount, 1));
    EXPECT_EQ(g.Cell(FeeCol::SelfPay, 1), g.Cell(FeeCol::Amount, 1));
    EXPECT_EQ(g.Cell(FeeCol::DocNo, 2), "挂号记账");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "53.6");
    // the drug and the fee on account are two of the scheme's prescription classes: refused
    w->btnPYYBClick();
    EXPECT_TRUE(boxTexts().contains("本次发送医保存在有两种或两种以上处方类别，医保不允许！请分开收费!"));
    EXPECT_TRUE(runs().isEmpty());
    itemsOnly(w);
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "57");
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, 2), "PYXE010001");
    // Before a submission only submitting is possible. Saving is blocked, because a charge without
    // the scheme's answer would have no split to use.
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
    EXPECT_FALSE(w->OkButton()->isEnabled());
    DialogHook::clear();
    int settlementShown = 0;
    // the settlement: a second press meanwhile sends nothing; confirmed, then the payment
    DialogHook::pushDriver([&](QWidget* d) {
        // Runs while the settlement window is open, inside the click on btnPYYBClick further down.
        // The fatal check leaves only this function, not the test.
        auto* s = qobject_cast<TfrmMZSF_PYYBSFXX*>(d);
        ASSERT_NE(s, nullptr) << d->metaObject()->className() << boxTexts().join('|').toStdString();
        // Counted so the test can show that the window came up exactly once despite the second
        // press.
        ++settlementShown;
        EXPECT_EQ(s->windowTitle(), "结算业务号:" + w->Submission().jsywh);
        // The three figures hang together: 57 at 60 percent is 34.2 for the fund, and 57 less 34.2
        // leaves 22.8, which the payment dialog then asks for.
        EXPECT_EQ(s->edtZFY->text(), "57");
        EXPECT_EQ(s->edtSBZFJE->text(), "34.2");
        EXPECT_EQ(s->edtZFJE00->text(), "22.8");
        SaveWindowShot(*s, "employeescheme-settlement.png");
        w->btnPYYBClick();
        // Queued before btnOK is clicked, because the payment dialog opens within that click and
        // needs its driver ready by then.
        DialogHook::pushDriver([w](QWidget* p) {
            auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(p);
            EXPECT_NE(pay, nullptr) << p->metaObject()->className() << boxTexts().join('|').toStdString();
            if (!pay) return;
            EXPECT_EQ(pay->edYFJE00->text(), "22.80");
            QTest::keyClick(w, Qt::Key_F12);  // F12 while the payment runs saves nothing more
            DialogHook::pushAnswer(true);     // "确认合计实收..."
            pay->BtnConfirm->click();
            if (pay->isVisible()) {
                // the dialog refused to close: say why and end it, so the test never hangs
                ADD_FAILURE() << "the payment dialog stayed open: " << boxTexts().join('|').toStdString();
                // The dialog may refuse to close by itself, so the flag is set before done() is
                // called.
                pay->CanCloseFlag = true;
                pay->done(QDialog::Rejected);
            }
        });
        s->btnOK->click();
    });
    SaveWindowShot(*w, "employeescheme-window.png");
    // The window may delete itself once the charge is saved; the guard lets the last check ask
    // without touching a deleted object.
    QPointer<TfrmMZSF_FYXX00_REG000_pyyb> guard(w);
    w->btnPYYBClick();
    QApplication::processEvents();
    EXPECT_EQ(settlementShown, 1);
    EXPECT_EQ(runs().filter("FUNCNO=2018").size(), 1) << "one submission";
    EXPECT_EQ(runs().filter("FUNCNO=2005").size(), 0);
    const QString j = testdb::scalar("select JZDH00::text from SF_PYYBDJ where BRID00 = 9851 and CXZT00 = '1'");
    ASSERT_FALSE(j.isEmpty()) << boxTexts().join('|').toStdString();
    // Document 9851501 is left out of the count. Exactly one other fee document may belong to the
    // settlement, even after the second press and the F12 during payment.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where JZDH00 = " + j + " and MZH000 = '000000009851' and DJH000 <> 9851501"), "1")
        << "one charge";
    EXPECT_EQ(testdb::scalar("select concat(HJJE00::text, '|', ZFJE00::text, '|', TCJJZF::text) from SF_JZB000 where JZDH00 = " + j),
              "57.00|22.80|34.20");
    // The order document must name the submission's own number as its fee document, which links
    // the order, the charge and the scheme's record.
    EXPECT_EQ(testdb::scalar("select SFDJH0::text from YJ_YW0000 where YJDJH0 = 9851302"),
              testdb::scalar("select PYWLSH from SF_PYYBDJ where JZDH00 = " + j));
    ASSERT_TRUE(QFileInfo::exists(pdf_));
    // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
    QFile::remove("/tmp/employeescheme-invoice.pdf");
    QFile::copy(pdf_, "/tmp/employeescheme-invoice.pdf");  // for looking at
    EXPECT_TRUE(boxTexts().contains("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
}

// The scheme settles every line whole (its fund part and the self-pay make up the line), so a
// prescription line or an order line whose view leaves a part to the account or another payer
// comes in all cash: an account part would be paid twice, once by the fund and once by the account.
TEST_F(SchemeWindow, DocumentLinesComeInAllCashWhateverTheirViewsSplit) {
    testdb::exec("update YF_MZCFMX set ZFBL00 = 0.3 where CFID00 = 9851201");
    // Puts the ratio back when the test ends, also when a fatal check ends it early. YF_MZCFMX is
    // not among the tables kept_ holds, whereas YJ_YWMX00, changed next, is.
    struct Restore {
        ~Restore() { testdb::exec("update YF_MZCFMX set ZFBL00 = 1 where CFID00 = 9851201"); }
    } restore;
    testdb::exec("update YJ_YWMX00 set ZFBL00 = 0.5, GFBL00 = 0.2 where ID0000 = 9851401");
    param("SF_SFXYBFSJMJE", "N");
    // Proves that the views really split these lines. If they did not, the checks for all cash
    // would pass without testing anything.
    ASSERT_NE(testdb::scalar("select JZJE00::text from VW_SF_CFMX00 where CFID00 = 9851201"), "0.00");
    ASSERT_NE(testdb::scalar("select GFJE00::text from VW_SF_YJYWMX where ID0000 = 9851401"), "0.00");
    TfrmMZSF_FYXX00_REG000_pyyb* w = open();
    w->ImportDocument("9851301", "1");
    w->PriceRow();
    const FeeGridRows& g = w->Model().rows;
    QStringList seen;
    for (int r = 1; r < g.RowCount(); ++r) {
        // The fee kept on account is no document line and is left out, as are rows not in use.
        if (!g.InUse(r) || g.Cell(FeeCol::DocNo, r) == "挂号记账") continue;
        seen << g.Cell(FeeCol::DocNo, r);
        SCOPED_TRACE(g.Cell(FeeCol::Name, r).toStdString());
        // Compared as money, so a difference in how the two cells write their decimals does not
        // count.
        EXPECT_EQ(Money::fromDbText(g.Cell(FeeCol::Cash, r)), Money::fromDbText(g.Cell(FeeCol::Amount, r)));
        EXPECT_TRUE(Money::fromDbText(g.Cell(FeeCol::Account, r)).isZero());
        EXPECT_TRUE(Money::fromDbText(g.Cell(FeeCol::Other, r)).isZero());
        EXPECT_EQ(Money::fromDbText(g.Cell(FeeCol::SelfPay, r)), Money::fromDbText(g.Cell(FeeCol::Amount, r)));
    }
    // Shows that the loop really examined the prescription and both order documents; importing
    // 9851301 brings in 9851302 as well.
    EXPECT_EQ(seen, (QStringList{"9851101", "9851301", "9851302"}));
    EXPECT_TRUE(Money::parse(w->Edit("edJZJE00")->text()).isZero());
    EXPECT_TRUE(Money::parse(w->Edit("edGFJE00")->text()).isZero());
    EXPECT_EQ(w->Edit("edZFJE00")->text(), w->Edit("edHJJE00")->text());
}

// A drug whose mapping row has an empty scheme code is sent with that empty code, never with the
// drug's own number; the code check, when on, lists it.
TEST_F(SchemeWindow, ADrugMappedWithAnEmptySchemeCodeHasNone) {
    // The mapping row stays and only its code is emptied, which differs from having no row: the
    // lookup finds something, and that something is empty.
    testdb::exec("update BM_YBSFDY set YBXMBH = '' where SFXMID = 50003 and SFYP00 = 'Y' and FBBH00 = 97");
    // BM_YBSFDY is not one of the tables kept_ holds, so the code is written back here, whichever
    // way the test ends.
    struct Restore {
        ~Restore() {
            testdb::exec("update BM_YBSFDY set YBXMBH = 'PYYP000003' where SFXMID = 50003 and SFYP00 = 'Y' and FBBH00 = 97");
        }
    } restore;
    TfrmMZSF_FYXX00_REG000_pyyb* w = open();
    const FeeGridRows& g = w->Model().rows;
    ASSERT_EQ(g.Cell(FeeCol::DocNo, 1), "9851101");
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, 1), "");
    EXPECT_EQ(employeescheme::MissingSchemeCodes(g), QStringList{"二甲双胍片"});
}

// Alt+W submits although the main window's menu 窗口(&W) has the same key.
TEST_F(SchemeWindow, AltWSubmitsThoughTheMainMenuHasTheKeyToo) {
    TfrmMZSF_FYXX00_REG000_pyyb* w = open();
    // The bar is a child of w but lives in this function. It is destroyed when the test body ends,
    // before TearDown deletes w, so it is not deleted twice.
    QMenuBar bar(w);
    bar.addMenu(QStringLiteral("窗口(&W)"));
    // Shortcuts are matched against the active window, so the window is made active and the grid
    // given focus before the key is sent.
    QApplication::setActiveWindow(w);
    w->Grid()->setFocus();
    QTest::keyClick(w->Grid(), Qt::Key_W, Qt::AltModifier);
    // The visit as loaded holds a drug and an item fee, so a submission stops at this message.
    // Seeing it proves that the key reached the submit action and not just the menu.
    EXPECT_TRUE(boxTexts().contains("本次发送医保存在有两种或两种以上处方类别，医保不允许！请分开收费!"))
        << boxTexts().join('|').toStdString();
    EXPECT_TRUE(runs().isEmpty());
}

// Three ways out in turn: cancelling the settlement, cancelling the payment, and leaving the
// window, first with the scheme refusing the withdrawal and then with it accepting.
TEST_F(SchemeWindow, CancellingTheSettlementOrLeavingAfterACancelledPaymentWithdraws) {
    TfrmMZSF_FYXX00_REG000_pyyb* w = open();
    itemsOnly(w);
    DialogHook::clear();
    // The driver has to be queued before the click, since btnPYYBClick does not return until the
    // settlement window is closed.
    DialogHook::pushDriver([](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_PYYBSFXX*>(d);
        ASSERT_NE(s, nullptr);
        s->btnCancel->click();
    });
    w->btnPYYBClick();
    EXPECT_EQ(runs().filter("FUNCNO=2005").size(), 1);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PYYBDJ"), "0");
    EXPECT_TRUE(boxTexts().contains("撤消提交成功！"));
    EXPECT_TRUE(w->SubmitButton()->isEnabled()) << "back to editing";
    EXPECT_FALSE(w->Submission().active());

    // confirmed, the payment cancelled: the charge is undone, the submission stays; leaving withdraws it
    LoadedParameters.MZSF_FYBXJJZYXQC = "Y";
    // Counted beforehand because the patient may have earlier settlements; an unchanged number
    // afterwards shows that the cancelled payment left none behind.
    const QString settlements = testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 9851");
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_PYYBSFXX*>(d);
        ASSERT_NE(s, nullptr);
        DialogHook::pushDriver([](QWidget* p) {
            auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(p);
            EXPECT_NE(pay, nullptr) << p->metaObject()->className();
            if (!pay) return;
            EXPECT_TRUE(pay->BtnCancel->isVisible());
            pay->BtnCancel->click();
            if (pay->isVisible()) {
                ADD_FAILURE() << "the payment dialog stayed open";
                pay->CanCloseFlag = true;
                pay->done(QDialog::Rejected);
            }
        });
        s->btnOK->click();
    });
    w->btnPYYBClick();
    // The scheme still holds its settlement after the payment is cancelled, so the submission must
    // stay in hand, either to be saved again or to be withdrawn.
    ASSERT_TRUE(w->Submission().active());
    EXPECT_TRUE(w->OkButton()->isEnabled()) << "F12 may save again";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 9851"), settlements);
    // State 0 means the record is uncharged again, so the next save would accept it.
    EXPECT_EQ(testdb::scalar("select CXZT00 from SF_PYYBDJ"), "0");
    // a withdrawal the scheme refuses keeps the window
    setScenario("[f2005]\nrun=0");
    auto* exit = w->findChild<QPushButton*>("BitBtn2");
    // Queued before the click, because the question is asked within it.
    DialogHook::pushAnswer(true);  // "确定放弃对病人进行费用登记吗?"
    exit->click();
    QApplication::processEvents();
    // Closing now would lose the submission while the scheme still counts it as settled.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Submission().active());
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_PYYBJL order by JLID00 desc limit 1"), "3");
    setScenario(QString());
    DialogHook::pushAnswer(true);
    exit->click();
    QApplication::processEvents();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PYYBDJ"), "0");
    // The log runs through the whole test: one withdrawal for the cancelled settlement, one that
    // was refused on leaving and one that was accepted.
    EXPECT_EQ(runs().filter("FUNCNO=2005").size(), 3);
    EXPECT_TRUE(w_.isNull() || !w_->isVisible());
}

}  // namespace test_employeescheme
