// The prepayment records and reports against the database: the movement query with its kind boxes
// and bound prefixes, the reprint of a deposit and of a refund on the book's next number, the void
// with the server's refusals, the three daily reports and the statistics with both prints, and the
// report periods.
#include "accounts/prepayrecords.h"
#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"
#include "printing/templateprint.h"
#include "reports/prepayreports.h"
#include "reports/reportperiod.h"
#include "previewpages.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>

namespace test_prepayrecords {

// Wraps a single-value query whose answer comes back as text. The expectations below therefore
// compare formatted strings such as "70.00+40.00=110.00", and a changed number of decimals fails
// them just as a wrong amount would.
QString q(const QString& sql) { return testdb::scalar(sql); }

// Gives each test two known patients, 961 and 962, and a demo cashier whose number books start
// again at 0070101 for deposits and 0020101 for refunds. The literal numbers in the tests depend
// on that, so they follow directly from the order of the book() calls. A booking added in the
// middle of a test shifts each later number of the same book.
class Records : public DbTest {
protected:
    // The global parameters and session are copied before they are overwritten, because TearDown
    // puts back exactly these copies. A global set here that is not part of either struct, such as
    // the library path or the journal variable, needs its own line in TearDown.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedParams_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        LoginSession.SystemCode = "4";
        // The same setting is also written to XT_XTCS00 at the end of the SQL below, so the
        // client's loaded copy and the server's row agree. Change both together.
        LoadedParameters.SF_PJHSC0 = "1";
        LoadedParameters.SF_YJJPJ0 = "N";
        LoadedParameters.SF_YJJDGS0 = "17";  // the slip library: its journal shows the receipt's texts
        LoadedParameters.MZYJJD = "Y";
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_USER_PageDirect = "0";
        // These two times bound the default report period. With a whole day between them,
        // movements booked at any hour of the test run fall inside it, and the daily report's
        // period text ends in 00:00:00 and 23:59:59.
        LoadedParameters.SF_TJKSSJ = "00:00:00";
        LoadedParameters.SF_TJJSSJ = "23:59:59";
        SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
        // The variable names the file that journal() reads back. It lies in the test's own folder,
        // so the last line of the journal belongs to a print of this test.
        qputenv("KAVREL_PJDY_JOURNAL", folder.file("journal.log").toLocal8Bit());
        SetPreviewsHidden(true);
        // Kept as yyyyMMdd text because it goes straight into the SQL and is compared there with
        // date columns holding the same form. In that form text order equals date order.
        today = AppClock::now().date().toString("yyyyMMdd");
        // 王五 (961) and 赵六 (962); the books of the demo cashier start again at their first numbers.
        testdb::exec(QStringLiteral(
            "delete from SF_BRJFB0 where BRID00 in (961, 962); delete from SF_PJSYQK where BRID00 in (961, 962);"
            " delete from SF_BRZHXX where BRID00 in (961, 962); delete from BM_BRXXB0 where BRID00 in (961, 962);"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
            "  (961, 'R961', '王%五', '男', '19800101', 1), (962, 'R962', '赵六', '女', '19900101', 1);"
            " update BM_PJLYQK set PJDQH0 = '0070101', SYBZ00 = 'Y' where PJLYID = 71;"
            " update BM_PJLYQK set PJDQH0 = '0020101', SYBZ00 = 'Y' where PJLYID = 72;"
            " update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0';"
            // the demo's own rows of today stay out of the lists
            " update SF_BRJFB0 set JFRQ00 = '20000101' where JFRQ00 >= '%1' and BRID00 not in (961, 962);"
            " update SF_PJSYQK set HSRQ00 = '20000101' where HSRQ00 >= '%1' and BRID00 not in (961, 962);")
                         .arg(today));
    }
    // Undoes what SetUp changed for the whole process, so that a later test in the same binary
    // does not inherit the slip library, the hidden previews or the journal path. The base class
    // is taken down last, the reverse of SetUp.
    void TearDown() override {
        LoadedParameters = savedParams_;
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        SetPjdyLibraryPath(QString());
        qunsetenv("KAVREL_PJDY_JOURNAL");
        DialogHook::clear();
        DbTest::TearDown();
    }
    // A movement booked by the demo cashier (deposit > 0, refund < 0) on his books; its DJH000.
    QString book(qint64 patient, const char* amount, const char* method = "现金", int cashier = 1) {
        // The leading minus sign alone decides the kind, so "-30" is booked as kind '1' and "30"
        // as kind '0'. The amount keeps its sign on the way to the server.
        const bool refund = QString(amount).startsWith('-');
        // Other cashiers are booked under the name stored for them, which keeps number and name in
        // step. The demo cashier's name is spelled out to match the session set in SetUp.
        const QString who = cashier == 1 ? "演示收费员" : q(QString("select ZWXM00 from BM_YGBM00 where YGBH00 = %1").arg(cashier));
        // The four texts go through one arg() call, which fills them in a single pass, so a per
        // cent sign in one of them is not taken for a placeholder. book(961, "-30") becomes
        // kvtest_book(961, 1, '演示收费员', '-30', '1', '现金').
        return q(QStringLiteral(
                     "with c as (select 1) select kvtest_book(%1, %2, '%3', '%4', '%5', '%6')")
                     .arg(patient)
                     .arg(cashier)
                     .arg(who, QString::fromUtf8(amount), refund ? "1" : "0", QString::fromUtf8(method)));
    }
    // Runs once before the tests of this fixture and wraps the booking procedure in a function, so
    // that a plain select can book and return the new DJH000. The amount goes into the first sum
    // for 现金 and into the second for other methods. A message from the procedure is raised as an
    // exception; otherwise a refused booking would look like a success without a usable id.
    static void SetUpTestSuite() {
        testdb::exec(QStringLiteral(
            "create or replace function kvtest_book(p_brid numeric, p_czy numeric, p_name varchar, p_je numeric,"
            " p_kind varchar, p_method varchar) returns numeric language plpgsql as $$"
            " declare id numeric; m varchar; s varchar; begin"
            "  call SP_SF_BRZHXX(p_brid, p_czy, p_name, '门诊预交金', case when p_method = '现金' then p_je else 0 end,"
            "   case when p_method = '现金' then 0 else p_je end, 0, 0, 0, p_method, '', '', '',"
            "   case when p_czy = 1 then '1' else '0' end, p_kind, id, m, s);"
            "  if m <> '' then raise exception '%', m; end if; return id; end $$"));
    }
    // Decodes the file from GBK and drops empty lines. A file that cannot be opened gives an empty
    // list, so callers must check for that before they ask for last().
    QStringList journal() const {
        QFile f(folder.file("journal.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return gbk::decode(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Condenses a movement and its receipt into "flag/number/receipt state", with the id of a
    // replacing receipt glued to the state. A fresh deposit reads "0/0070101/0". With a null
    // PJH000 the last part is empty, since concat skips nulls.
    QString movement(const QString& djh) {
        return q("select concat(JFBZ00, '/', PJXH00, '/', (select concat(PJZT00, coalesce(NEWPJH::text, '')) from SF_PJSYQK "
                 "where PJH000 = kv_pjh_id(m.PJH000))) from SF_BRJFB0 m where DJH000 = " + djh);
    }
    // Shows the cash part, the other part and the stored total side by side, so a test notices
    // when the total no longer equals the two parts. Deposits of 100 in cash and 40 by transfer
    // with a cash refund of 30 read "70.00+40.00=110.00".
    QString account(qint64 patient) {
        return q(QString("select concat(XJYE00, '+', ZZYE00, '=', ZYE000) from SF_BRZHXX where BRID00 = %1 and JFLBID = 1")
                     .arg(patient));
    }
    // The events are processed once so that the pending show and layout work is done before a test
    // measures columns or clicks. The caller owns the window.
    std::unique_ptr<TfrmMZSF_MZYJJ0_Cir000> query() {
        auto w = std::make_unique<TfrmMZSF_MZYJJ0_Cir000>();
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // The reprint as a desk calls it; the message, the call rolled back.
    static QString reprint(const QString& djh, const QString& kind) {
        // The desk's own checks are bypassed here, which lets a test see what the server answers
        // by itself. The operator sent is fixed at 1, whoever is connected.
        StoredProc p("SP_SF_FPBD00_REG000");
        p.In("AD_PJH000", 0).In("AS_YJJXH0", "0").In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AS_CZBZ00", kind)
            .In("AD_DJH000", djh.toLongLong()).Out("AD_NEWPJH").Messages();
        dm().ExecProc(p);
        const QString msg = p.YHMSG0();
        // The message is read first, then the transaction is ended, so a number the call may have
        // taken is given back and the next call starts from the same state.
        ExecSql("RollBack");
        return msg;
    }
    // Makes the movement's row the current one, as the window's buttons act on the current row. It
    // relies on grid row i showing record i. When the movement is not listed it returns -1 and
    // leaves the current row where it was, so a caller that ignores the result may go on with a
    // different movement.
    int selectRow(TGridQuery* rows, TDBGridEh* grid, const QString& djh) {
        for (int i = 0; i < rows->RecordCount(); ++i)
            if (rows->Field(i, rows->FieldIndex("DJH000")).AsString() == djh) {
                grid->SetCurrentCell(i, 0);
                return i;
            }
        return -1;
    }
    TempFolder folder;
    QString today;
    TLoadedParameters savedParams_;
    TLoginSession savedSession_;
};

// Goes through all eight combinations of the three boxes. Ticking all of them and ticking none
// both give an empty flag list, while one or two ticks give their flags in ascending order.
TEST(PrepayQueryKinds, BoxesSelectTheFlags) {
    const struct {
        bool s, t, v;
        const char* flags;
    } cases[] = {{true, true, false, "0,1"}, {true, false, true, "0,2"}, {false, true, true, "1,2"}, {true, false, false, "0"},
                 {false, true, false, "1"},  {false, false, true, "2"},  {true, true, true, ""},    {false, false, false, ""}};
    for (const auto& c : cases) EXPECT_EQ(PrepayQueryFlags(c.s, c.t, c.v).join(','), c.flags) << c.s << c.t << c.v;
}

// Follows one window through successive searches, so each step starts from the fields the previous
// one left behind. That is why the name is cleared and the refund box clicked back before the
// amounts are tried.
TEST_F(Records, QueryListsByBoundPrefixesAndRefusesBadAmounts) {
    const QString d1 = book(961, "100"), r1 = book(961, "-30");
    book(962, "50");
    auto w = query();
    w->BitBtn2->click();
    EXPECT_EQ(w->qryResult->RecordCount(), 3);
    EXPECT_TRUE(w->btnPrint->isEnabled());
    EXPECT_EQ(w->footer->item(0, 1)->text(), "3");
    // Column 6 holds the amount in this window: 100 - 30 + 50 = 120.00. Refunds count with their
    // negative sign.
    EXPECT_EQ(w->footer->item(0, 6)->text(), "120.00");
    // the sum stands under its column: past the row numbers, as wide as the column made wider
    EXPECT_EQ(w->footer->verticalHeader()->isVisible(), w->DBGridEh1->verticalHeader()->isVisible());
    EXPECT_EQ(w->footer->verticalHeader()->width(), w->DBGridEh1->verticalHeader()->width());
    w->DBGridEh1->setColumnWidth(6, 150);
    EXPECT_EQ(w->footer->columnWidth(6), 150);
    EXPECT_EQ(w->footer->columnViewportPosition(6), w->DBGridEh1->columnViewportPosition(6));
    // The two fields show the next free numbers. Two deposits used 0070101 and 0070102, one refund
    // used 0020101.
    EXPECT_EQ(w->edYJJPJH->text(), "0070103");
    EXPECT_EQ(w->edYJJPJH_TK->text(), "0020102");
    // "%" and "_" typed in a name match themselves
    DialogHook::clear();
    // The stored name has a real per cent sign as its second character. "王%" therefore finds that
    // patient's two movements, "王_" would find them only as a wildcard, and "%" finds nothing
    // because the name is matched from its start.
    for (const auto& [typed, rows] : std::initializer_list<std::pair<const char*, int>>{{"王%", 2}, {"王_", 0}, {"%", 0}}) {
        w->edXM0000->setText(QString::fromUtf8(typed));
        w->BitBtn2->click();
        // An empty result is closed, not left open with zero rows, so the count is asked for only
        // while the query is active.
        EXPECT_EQ(w->qryResult->Active() ? w->qryResult->RecordCount() : 0, rows) << typed;
    }
    EXPECT_EQ(ShownBoxes(), "信息框:查找不到满足条件的病人预交金的信息!\n信息框:查找不到满足条件的病人预交金的信息!");
    w->edXM0000->clear();
    // No search button follows: the click on the box runs the query itself. The click further down
    // takes the filter off again.
    w->ckYJJTK->click();  // refunds only
    EXPECT_EQ(w->qryResult->RecordCount(), 1);
    EXPECT_EQ(w->qryResult->Field(0, w->qryResult->FieldIndex("DJH000")).AsString(), r1);
    w->ckYJJTK->click();
    // an amount that is no number, a range typed backwards
    DialogHook::clear();
    w->edFromJE->setText("abc");
    w->BitBtn2->click();
    EXPECT_EQ(ShownBoxes(), "信息框:交款金额“abc”不是正确的金额,请重新输入!");
    DialogHook::clear();
    // A range of 200 to 100 is not reported as an input error. It simply matches nothing and ends
    // in the same box as any other empty search.
    w->edFromJE->setText("200");
    w->edToJE->setText("100");
    w->BitBtn2->click();
    EXPECT_EQ(ShownBoxes(), "信息框:查找不到满足条件的病人预交金的信息!");
    EXPECT_FALSE(w->qryResult->Active());
    // With both ends at 100 the deposit of exactly 100 is still found, so both limits are
    // inclusive.
    w->edFromJE->setText("100");
    w->edToJE->setText("100");
    w->BitBtn2->click();
    ASSERT_EQ(w->qryResult->RecordCount(), 1);
    EXPECT_EQ(w->qryResult->Field(0, w->qryResult->FieldIndex("DJH000")).AsString(), d1);
    EXPECT_FALSE(dm().DBHis.unitWroteByClient()) << "the lists only read";
}

// The total is 100 + 50.50 = 150.50 over two deposits. The checks read the text of the previewed
// pages, where cells are separated by bars; a bar on each side makes sure that the whole cell
// matches and not a part of a longer one.
TEST_F(Records, ListPrintShowsCountSumAndPages) {
    book(961, "100");
    book(962, "50.5");
    auto w = query();
    w->BitBtn2->click();
    const ReportDocument doc = PreviewedPages([&] { w->btnPrintLB->click(); });
    ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
    const QString all = AllPageTexts(doc);
    EXPECT_TRUE(all.contains("示范一院门诊病人预交金信息列表")) << qPrintable(all);
    EXPECT_TRUE(all.contains("缴款金额:  150.50元")) << qPrintable(all);
    EXPECT_TRUE(all.contains("次数:  2")) << qPrintable(all);
    // the receipts' serials print whole, their leading zeros kept
    EXPECT_TRUE(all.contains("|0070101|") && all.contains("|0070102|")) << qPrintable(all);
    // This is what the serial would look like had it been turned into a number on its way to the
    // page.
    EXPECT_FALSE(all.contains("|70101|")) << qPrintable(all);
    // the amounts as the grid shows them
    EXPECT_TRUE(all.contains("|50.50|") && all.contains("|100.00|")) << qPrintable(all);
    EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-query-list.pdf"));
    SaveWindowShot(*w, "kavrel-prepay-query.png");
}

// Runs the same steps for a deposit and a refund, since each draws on its own book and carries its
// own receipt class: "7" for the deposit, "2" for the refund. The old receipt stays in the table
// and is linked to the new one.
TEST_F(Records, ReprintTakesTheNextNumberAndSupersedesTheOldReceipt) {
    const QString d = book(961, "100"), r = book(961, "-30");
    ASSERT_EQ(movement(d), "0/0070101/0");
    auto w = query();
    w->BitBtn2->click();
    for (const auto& [djh, kind, number] : std::initializer_list<std::tuple<QString, const char*, const char*>>{
             {d, "7", "0070102"}, {r, "2", "0020102"}}) {
        // Must be read before the click, because the reprint points the movement at the new
        // receipt and the old id could then no longer be found through it.
        const QString old = q("select PJH000 from SF_BRJFB0 where DJH000 = " + djh);
        // the paper as the slip printer's simulator puts it out
        qputenv("KAVREL_PJDY_PDF", QString("/tmp/kavrel-prepay-reprint-%1.pdf").arg(kind).toLocal8Bit());
        ASSERT_GE(selectRow(w->qryResult, w->DBGridEh1, djh), 0);
        w->btnPrint->click();
        EXPECT_EQ(ShownBoxes(), "") << djh.toStdString();
        EXPECT_FALSE(dm().DBHis.inTransaction()) << "the reprint is committed";
        const QString now = q("select PJH000 from SF_BRJFB0 where DJH000 = " + djh);
        EXPECT_NE(now, old);
        // The movement keeps its flag, 0 for the deposit and 1 for the refund, and gains the new
        // number on a receipt in state 0.
        EXPECT_EQ(movement(djh), QString("%1/%2/0").arg(djh == d ? "0" : "1", number));
        // The replaced receipt has state 1, names its successor in NEWPJH and keeps its class, so
        // the chain from old to new paper can be followed.
        EXPECT_EQ(q("select concat(PJZT00, '/', NEWPJH, '/', PLBH00) from SF_PJSYQK where PJH000 = " + old),
                  "1/" + now + "/" + (djh == d ? "7" : "2"));
        EXPECT_EQ(q("select PLBH00 from SF_PJSYQK where PJH000 = " + now), kind);
        ASSERT_FALSE(journal().isEmpty());
        EXPECT_TRUE(journal().last().contains(QString("补打:") + number)) << qPrintable(journal().last());
        // The mark is a global that outlives the print. Left at another value it would carry over
        // to the next receipt.
        EXPECT_EQ(PrepayReceiptReprintMark, "N");
    }
    qunsetenv("KAVREL_PJDY_PDF");
    // One reprint per book: the deposit used 0070102 and the refund 0020102, so the next free ones
    // end in 103.
    EXPECT_EQ(w->edYJJPJH->text(), "0070103");
    EXPECT_EQ(w->edYJJPJH_TK->text(), "0020103");
}

// The other cashier's deposit does not use up a number of the demo cashier's book. The demo
// cashier's own deposit still gets 0070101, and the next free number has to stay 0070102 through
// both failures.
TEST_F(Records, ReprintRefusalsAndAFailingPrinterLeaveTheBookAlone) {
    const QString other = book(962, "50", "现金", 2);
    const QString mine = book(961, "100");
    auto w = query();
    w->BitBtn2->click();
    selectRow(w->qryResult, w->DBGridEh1, other);
    w->btnPrint->click();
    EXPECT_EQ(ShownBoxes(), "非法操作:补打预交金票据需要原操作员进行补打,你的身份不合法!");
    // the server refuses it too, whatever the desk sends
    EXPECT_EQ(reprint(other, "2"), "补打预交金票据需要原操作员进行补打,你的身份不合法!");
    EXPECT_EQ(q("select PJDQH0 from BM_PJLYQK where PJLYID = 71"), "0070102");
    DialogHook::clear();
    // a printer that fails: rolled back, the number stays free
    SetPjdyLibraryPath(folder.file("missing.so"));
    selectRow(w->qryResult, w->DBGridEh1, mine);
    w->btnPrint->click();
    // Only the end is compared, which leaves room for further boxes ahead of the final message.
    EXPECT_TRUE(ShownBoxes().endsWith("信息提示:预交金票据补打失败,请重新补打!")) << qPrintable(ShownBoxes());
    EXPECT_EQ(q("select PJDQH0 from BM_PJLYQK where PJLYID = 71"), "0070102");
    EXPECT_EQ(movement(mine), "0/0070101/0");
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// Changes the stored movement step by step and asks the server for a reprint after each change. As
// reprint() rolls back, the steps differ only in what the updates set.
TEST_F(Records, ServerRefusesReprintsOfVoidedAndForeignMovements) {
    const QString d = book(961, "100");
    EXPECT_EQ(reprint(d, "4"), "补打类型与该预交金记录不符,不能补打!");
    testdb::exec("update SF_BRJFB0 set JFBZ00 = '3' where DJH000 = " + d);
    EXPECT_EQ(reprint(d, "2"), "您所要补打的预交金票据已作废,系统不能再进行票据补打!");
    // The flag goes back to 0 in the same update; otherwise the movement would still count as
    // voided and that refusal could hide the one tested here.
    testdb::exec("update SF_BRJFB0 set JFBZ00 = '0', PLBH00 = 3 where DJH000 = " + d);
    EXPECT_EQ(reprint(d, "2"), "您所要补打的预交金记录是打印在住院发票上的,不是在预交金票据上,入口不对!");
    // another operator's movement: refused to the demo cashier, and its own operator (the card clerk) lacks the right
    const QString other = book(962, "30", "现金", 4);
    const QString before = movement(other);
    EXPECT_EQ(reprint(other, "2"), "补打预交金票据需要原操作员进行补打,你的身份不合法!");
    // From here on the connection belongs to operator 4, while reprint() still sends operator 1.
    // The answer changes all the same, so the right is checked against the connected user and not
    // against the number sent.
    connectAs(4);
    EXPECT_EQ(reprint(other, "2"), "您没有使用门诊病人预交金查询的权限");
    EXPECT_EQ(movement(other), before);
    // the auditor holds the query window's right and none of the invoice reprints': he is let in
    const QString audited = book(962, "10", "现金", 2);
    connectAs(2);
    const QString message = reprint(audited, "2");
    // Only the absence of the missing-right message is checked. Another refusal may still come
    // back, for example because the operator sent is not the connected one.
    EXPECT_FALSE(message.contains("的权限")) << message.toStdString();
}

// The desk sends a false name on purpose. Both the new receipt's CZYXM0 and the old receipt's
// HSCZXM must still hold the operator's own name. The two rows are joined through the old one's
// NEWPJH.
TEST_F(Records, AReprintWritesTheOperatorsOwnNameWhateverTheDeskSends) {
    const QString d = book(961, "100");
    StoredProc p("SP_SF_FPBD00_REG000");
    p.In("AD_PJH000", 0).In("AS_YJJXH0", "0").In("AD_CZY000", 1).In("AS_CZYXM0", "别人").In("AS_CZBZ00", "2")
        .In("AD_DJH000", d.toLongLong()).Out("AD_NEWPJH").Messages();
    dm().ExecProc(p);
    ASSERT_FALSE(p.Failed()) << p.YHMSG0().toStdString();
    // Unlike the calls made through reprint(), this one is kept, because the receipts it wrote are
    // read back afterwards.
    ExecSql("Commit");
    EXPECT_EQ(q("select concat(n.CZYXM0, '/', o.HSCZXM) from SF_PJSYQK n join SF_PJSYQK o on o.NEWPJH = n.PJH000"
                " where n.PJH000 = " + p.Value("AD_NEWPJH").toString()),
              "演示收费员/演示收费员");
}

TEST_F(Records, AReprintKeepsTheAmountInTheColumnOfItsMethod) {
    // an e-wallet deposit whose movement lost its receipt: the reprint's paper is an e-wallet one
    const QString d = book(961, "150", "电子钱包");
    testdb::exec("update SF_BRJFB0 set PJH000 = null where DJH000 = " + d);
    StoredProc p("SP_SF_FPBD00_REG000");
    p.In("AD_PJH000", 0).In("AS_YJJXH0", "0").In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AS_CZBZ00", "2")
        .In("AD_DJH000", d.toLongLong()).Out("AD_NEWPJH").Messages();
    dm().ExecProc(p);
    ASSERT_EQ(p.YHMSG0(), "");
    // The new receipt is read on the connection that made it, as an uncommitted row is invisible
    // to other sessions. The rollback below then removes it.
    DbQuery r(&dm().DBHis);
    r.SetSql("select concat(XJJE00, '/', ZZJE00, '/', YHKJE0, '/', DZQBJE) from SF_PJSYQK where PJH000 = :p");
    r.Bind("p", p.Value("AD_NEWPJH").toLongLong());
    r.Open();
    // The whole 150 stands in DZQBJE and the other three columns stay at zero. The method has to
    // come from the movement, since there is no old receipt to copy it from.
    EXPECT_EQ(r.Field(0).AsString(), "0.00/0.00/0.00/150.00");
    r.Close();
    ExecSql("RollBack");
}

// Voids a refund and a deposit through the window and then puts the refusals to the procedure
// directly. The transfer of 40 stays untouched in the first half and serves as the subject of two
// refusals in the second.
TEST_F(Records, VoidReversesTheMovementReceiptAndBalance) {
    const QString d = book(961, "100"), t = book(961, "40", "转账"), r = book(961, "-30");
    ASSERT_EQ(account(961), "70.00+40.00=110.00");
    auto* w = new TfrmZYSF_YJJ000_TSCL00;
    w->show();
    w->BitBtn2->click();
    EXPECT_EQ(w->qryResult->RecordCount(), 3);
    // The amount is column 7 in this window, not 6 as in the query window.
    EXPECT_EQ(w->footer->item(0, 7)->text(), "110.00");
    selectRow(w->qryResult, w->DBGridEh1, d);
    w->BtnZFYJJ->click();  // the question answered No
    EXPECT_EQ(movement(d), "0/0070101/0");
    // With 70.00 in cash the deposit of 100 could not be taken back. Voiding the refund raises the
    // cash to 100.00, and the deposit's void then brings it to 0.00.
    for (const QString& djh : {r, d}) {  // the refund first: the cash is back for the deposit's void
        selectRow(w->qryResult, w->DBGridEh1, djh);
        // One answer is queued for each click, since each void asks its question once.
        DialogHook::pushAnswer(true);
        w->BtnZFYJJ->click();
        EXPECT_FALSE(dm().DBHis.inTransaction());
    }
    EXPECT_EQ(w->qryResult->RecordCount(), 1) << "the voided rows are gone at once";
    // The voided deposit carries flag 2 and the voided refund flag 3. Both keep their printed
    // number, and their receipts go to state 1 without a successor.
    EXPECT_EQ(movement(d), "2/0070101/1");
    EXPECT_EQ(movement(r), "3/0020101/1");
    EXPECT_EQ(account(961), "0.00+40.00=40.00");
    // Amount and flag are glued together: "100.002" is 100.00 with flag 2. Each void adds a row
    // with the opposite amount and the same flag, so the pairs cancel out and only the 40.00
    // counts.
    EXPECT_EQ(q("select string_agg(concat(JFJE00, JFBZ00), ',' order by DJH000) from SF_BRJFB0 where BRID00 = 961"),
              "100.002,40.000,-30.003,30.003,-100.002");
    EXPECT_EQ(q("select concat(HSCZXM, '/', HSRQ00) from SF_PJSYQK where PJH000 = (select kv_pjh_id(PJH000) from SF_BRJFB0 "
                "where DJH000 = " + d + ")"),
              "演示收费员/" + today);
    // the server refuses a second void, a movement on a hand-in sheet and a spent deposit
    const auto voidIt = [&](const QString& djh) {
        // The procedure receives the movement and no operator, so the refusal for a different
        // operator further down must rest on who is connected. Each call is rolled back.
        StoredProc p("SP_SF_BRYJJ0_ZUOFEI");
        p.In("AD_DJH000", djh.toLongLong()).Messages();
        dm().ExecProc(p);
        const QString msg = p.YHMSG0();
        ExecSql("RollBack");
        return msg;
    };
    EXPECT_EQ(voidIt(d), "该预交金对应的票据已作废,非法操作!");
    testdb::exec("update SF_BRJFB0 set JKBID0 = 77 where DJH000 = " + t);
    EXPECT_EQ(voidIt(t), "该预交金已经交款(缴款单号77),不能作废!");
    // The hand-in number is cleared first, or that refusal would answer again. A balance of 10 is
    // then too small to take back the transfer of 40.
    testdb::exec("update SF_BRJFB0 set JKBID0 = 0 where DJH000 = " + t + "; update SF_BRZHXX set ZZYE00 = 10, ZYE000 = 10"
                 " where BRID00 = 961");
    EXPECT_EQ(voidIt(t), "病人账户的余额不足,该预交金已被使用,不能作废!");
    const QString e = book(962, "20", "现金", 2);
    EXPECT_EQ(voidIt(e), "非法操作,你的身份不合法!预交金作废要求是原操作员,请立刻退出本系统!");
    SaveWindowShot(*w, "kavrel-prepay-void.png");
    w->close();
}

// Builds one day with a deposit and its void, a bank-card deposit, a refund and a voided invoice,
// then checks that each report's total is the sum of exactly the rows it lists.
TEST_F(Records, DailyReportsTotalExactlyTheListedRows) {
    const QString d = book(961, "100");
    book(962, "60.25", "银行卡");
    book(962, "-30");
    // 赵六's invoice voided today, a void of the deposit of 王五
    testdb::exec(QString("insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, BRID00, XJJE00, ZZJE00, YHKJE0, DZQBJE, PJZT00,"
                         " HSRQ00, HSSJ00, HSCZXM, DYRQ00, CZYKS0) values (nextval('SQ_SF_PJSYQK_PJH000'), 1, '门诊发票', 'F961',"
                         " 962, 10, 0, 5, 2.5, '1', '%1', '09:00:00', '演示收费员', '%1', 1001)").arg(today));
    testdb::exec("call kv_pj_complete_papers()");
    // Queued before the window opens, because the void's question comes up during the click and
    // has to find its answer waiting.
    DialogHook::pushAnswer(true);
    {
        auto* v = new TfrmZYSF_YJJ000_TSCL00;
        v->BitBtn2->click();
        selectRow(v->qryResult, v->DBGridEh1, d);
        v->BtnZFYJJ->click();
        v->close();
    }
    // The totals, traced: kind 1 is 100 - 100 + 60.25 = 60.25. The invoice is worth 10 + 0 + 5 +
    // 2.50 = 17.50, so kind 3 is -30 + 100 + 17.50 = 87.50. Kind 5 is 100 - 100 + 100 + 17.50 =
    // 117.50.
    const struct {
        const char* kind;
        int rows;
        const char* status;
    } cases[] = {{"1", 3, "合计:60.25元,红色为作废记录"},    // the deposit, its reversal, the bank-card deposit
                 {"3", 3, "合计:87.50元,红色为作废记录"},    // the refund, the voided receipt and the voided invoice
                 {"5", 4, "合计:117.50元"}};                  // the void's two rows, the receipt and the invoice
    for (const auto& k : cases) {
        TfrmMZSF_MZYJJSK_BB w;
        // The kind is set before the defaults and the receipt types are filled in, and the query
        // runs after all three. The second window below keeps the same order.
        w.SetReportKind(k.kind);
        w.SetUpDefaults();
        w.FillReceiptTypes();
        w.BtnQuery->click();
        EXPECT_EQ(w.qryResult->RecordCount(), k.rows) << k.kind;
        EXPECT_EQ(w.StatusText(), QString::fromUtf8(k.status)) << k.kind;
        EXPECT_EQ(w.BtnPrint->isEnabled(), k.rows > 0);
    }
    // the detailed total, the padded branch id, an operator who booked nothing
    TfrmMZSF_MZYJJSK_BB w;
    w.SetReportKind("3");
    w.SetUpDefaults();
    w.FillReceiptTypes();
    EXPECT_EQ(w.windowTitle(), "门诊预交金退款日报表");
    EXPECT_EQ(w.edYYJC00->itemText(0), "全 部");
    // With a receipt type entered the status line switches to the form split by method, even when
    // the sum is zero. Clearing the field brings back the short form.
    w.edPJLXMC->setEditText("门诊预交金票据");
    w.BtnQuery->click();
    EXPECT_EQ(w.StatusText(), "合计:0.00 元(其中现金:0.00 元,银行卡:0.00元,电子钱包:0.00元),红色为作废记录");
    w.edPJLXMC->setEditText("");
    w.edYYJC00->setCurrentIndex(1);
    EXPECT_FALSE(w.qryResult->Active()) << "a changed branch closes the list";
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 3) << "branch 001 padded to 6 still finds its departments";
    // The bound value is looked up by name among the parameters of the last fetch. It must be six
    // characters long, "001" and three blanks, to match the padded branch ids.
    QString bound;
    for (const auto& [name, value] : w.qryResult->LastFetchParams())
        if (name == "lvYYID00") bound = value.toString();
    EXPECT_EQ(bound, "001   ");
    // widths in characters of the grid's font: a record number of 12 shows whole
    for (int i = 0; i < w.grid->ColumnCount(); ++i) {
        if (w.grid->Columns(i)->FieldName().compare("BRBLH0", Qt::CaseInsensitive) == 0) {
            EXPECT_GE(w.grid->columnWidth(i), w.grid->fontMetrics().horizontalAdvance("MZ0000000001"));
        }
    }
    SaveWindowShot(w, "kavrel-prepay-daily.png");
    const QString prefix = w.BranchPrefix();
    const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
    const QString all = AllPageTexts(doc);
    EXPECT_TRUE(all.contains(prefix + "门诊预交金退款日报表")) << qPrintable(all);
    EXPECT_TRUE(all.contains("合计:87.50元,红色为作废记录")) << qPrintable(all);
    EXPECT_TRUE(doc.writePdf("/tmp/kavrel-prepay-refund-daily.pdf"));
    QString title, period, note;
    // The print dialog is modal, so the code that reads it has to be queued before the click that
    // opens it. It copies the titles and rejects the dialog, which lets the click return. If the
    // dialog did not open, the strings would stay empty and the comparisons below would fail.
    DialogHook::pushDriver([&](QWidget* dlg) {
        if (auto* p = qobject_cast<TfrmPrintGrid*>(dlg)) {
            title = p->Input.Title;
            period = p->Input.SubTitle;
            note = p->Input.Note1;
            p->reject();
        }
    });
    w.BtnTSDY->click();
    const QString day = AppClock::now().date().toString("yyyy-MM-dd");
    EXPECT_EQ(title, prefix + "门诊预交金退款日报表");
    EXPECT_EQ(period, "统计时间:" + day + " 00:00:00 至 " + day + " 23:59:59");
    EXPECT_EQ(note, "审核人:_________    制表人: 演示收费员   制表时间:" + day);
    w.picker->setText("没有此人");
    w.BtnQuery->click();
    EXPECT_EQ(w.StatusText(), "合计:0.00元,红色为作废记录");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

// A branch takes the movements of the operators' departments at the time, or the operator's own
// department where none was noted.
TEST_F(Records, StatisticsOfABranchGoByTheOperatorsDepartment) {
    const QString unnoted = book(962, "70"), noted = book(961, "100"), elsewhere = book(961, "20");
    // The cashier's department is remembered because SetUp does not reset BM_YGBM00. The last line
    // of the test puts it back, so use no ASSERT in between: it would return early and leave the
    // cashier in 9901.
    const QString dept = q("select BMBH00 from BM_YGBM00 where YGBH00 = 1");
    testdb::exec("update BM_YGBM00 set BMBH00 = 9901 where YGBH00 = 1");
    // Zero stands for no department noted. This movement can reach the branch only through the
    // cashier's present department.
    testdb::exec("update SF_BRJFB0 set CZYKS0 = 0 where DJH000 = " + unnoted);
    testdb::exec("update SF_BRJFB0 set CZYKS0 = 9901 where DJH000 = " + noted);
    // Takes a department outside branch 002. The branch id is trimmed because it is stored with
    // trailing blanks.
    testdb::exec("update SF_BRJFB0 set CZYKS0 = (select BMBH00 from BM_BMBM00 where rtrim(YYID00) <> '002' limit 1)"
                 " where DJH000 = " + elsewhere);
    TfrmZYSF_YJJSRMX_BaoBiao w;
    w.SetUpDefaults();
    // Sorts the ids as text, and the expected lists are sorted the same way, so the order of the
    // rows in the grid does not matter.
    const auto listed = [&] {
        QStringList l;
        for (int i = 0; i < w.qryResult->RecordCount(); ++i) l << w.qryResult->Field(i, w.qryResult->FieldIndex("DJH000")).AsString();
        l.sort();
        return l.join(',');
    };
    w.BtnQuery->click();
    QStringList all{unnoted, noted, elsewhere};
    all.sort();
    EXPECT_EQ(listed(), all.join(','));
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText("示范东院"));
    w.BtnQuery->click();
    // The third deposit stays out although its cashier now belongs to 9901: a department noted on
    // the movement takes precedence over the cashier's own.
    QStringList east{unnoted, noted};
    east.sort();
    EXPECT_EQ(listed(), east.join(','));
    testdb::exec("update BM_YGBM00 set BMBH00 = " + dept + " where YGBH00 = 1");
}

TEST_F(Records, StatisticsByKindAndMethodWithBothPrints) {
    book(961, "100");
    book(961, "40", "转账");
    book(961, "-30");
    book(962, "25", "银行卡");
    TfrmZYSF_YJJSRMX_BaoBiao w;
    w.SetUpDefaults();
    EXPECT_EQ(w.edYYJC00->itemText(0), "全部");
    w.BtnQuery->click();  // 收款 and 现金 ticked
    EXPECT_EQ(w.qryResult->RecordCount(), 1);
    // Each click adds to the ticks before it. 收款 and 现金 give the 100; then come the refund of 30,
    // the transfer of 40 and the card's 25, making four rows. Unticking 收款 leaves the refund
    // alone.
    const struct {
        QCheckBox* box;
        int rows;
    } clicks[] = {{w.ckTK, 2}, {w.ckZZ, 3}, {w.ckYH, 4}, {w.ckSK, 1}};
    for (const auto& c : clicks) {
        c.box->click();  // each box runs the query again
        EXPECT_EQ(w.qryResult->RecordCount(), c.rows) << qPrintable(c.box->objectName());
    }
    w.ckSK->click();
    // With 收款 ticked again all four rows are back: 100 + 40 - 30 + 25 = 135.
    EXPECT_EQ(GeneralNumberText(w.FooterValue(0)), "4");
    EXPECT_EQ(GeneralNumberText(w.FooterValue(1)), "135");
    EXPECT_TRUE(w.BtnPrint->isEnabled() && w.btnShow->isEnabled());
    SaveWindowShot(w, "kavrel-prepay-statistics.png");
    const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(doc.pageCount(), 0);
    const QString all = AllPageTexts(doc);
    EXPECT_TRUE(all.contains("示范一院(全部)门诊预交金收入统计报表")) << qPrintable(all);
    EXPECT_TRUE(all.contains("135|")) << qPrintable(all);
    EXPECT_TRUE(all.contains("操作员:")) << qPrintable(all);
    QString title;
    DialogHook::pushDriver([&](QWidget* dlg) {
        if (auto* p = qobject_cast<TfrmPrintGrid*>(dlg)) {
            title = p->Input.Title;
            p->reject();
        }
    });
    w.BtnTSDY->click();
    EXPECT_EQ(title, "示范一院(全部)门诊预交金情况统计表");
    // an empty result: the box, the prints off; a failing query: shown, the grid emptied
    DialogHook::clear();
    w.picker->setText("没有此人");
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "提示:系统查找不到满足条件的记录!");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    // A good result is fetched again first, so that the failing query below has enabled buttons to
    // switch off and an open result to close.
    w.picker->clear();
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    DialogHook::clear();
    // Renaming a function the query uses makes the server report an error. The name is restored
    // right after the click and before the checks, because movement() and other queries need it
    // too.
    testdb::exec("alter function kv_pjh_id(varchar) rename to kvtest_pjh_id");
    w.BtnQuery->click();
    testdb::exec("alter function kvtest_pjh_id(varchar) rename to kv_pjh_id");
    EXPECT_TRUE(ShownBoxes().startsWith("错误:")) << qPrintable(ShownBoxes());
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.qryResult->Active());
}

// Calls the period functions on bare date and time fields without a report window. The fields keep
// their values between the steps, so the order of the calls matters.
TEST_F(Records, PeriodRulesFollowTheCutoffRows) {
    QDateEdit from, to;
    QTimeEdit t1, t2;
    const TReportPeriodPickers p{&from, &to, &t1, &t2};
    LoadedParameters.SF_TJKSSJ = "08:00:00";
    LoadedParameters.SF_TJJSSJ = "";
    ApplyDefaultPeriod(TPeriodRule::S, p);
    EXPECT_EQ(t1.time(), QTime(8, 0));
    EXPECT_EQ(t2.time(), QTime(17, 0)) << "a blank parameter takes its default";
    const QDate today = AppClock::now().date();
    testdb::exec("delete from XT_MRJKSJ where MZZYBZ = '0'");
    ApplyDefaultPeriod(TPeriodRule::C, p);
    EXPECT_EQ(from.date(), today) << "no cut-off rows: rule S";
    // a cut-off at 23:59:59 for every day but today's weekday
    testdb::exec(QString("insert into XT_MRJKSJ (XQXH00, XQMC00, MRJKSJ, MZZYBZ) select d, 'd' || d, '23:59:59', '0'"
                         " from generate_series(1, 7) d where d <> %1").arg(today.dayOfWeek()));
    // Yesterday's weekday has a cut-off at 23:59:59. One second later is 00:00:00 of the next day,
    // so the date has to move on together with the time.
    ApplyDefaultPeriod(TPeriodRule::C, p);
    EXPECT_EQ(from.date(), today) << "the second after yesterday's 23:59:59 is today's first";
    EXPECT_EQ(t1.time(), QTime(0, 0, 0)) << "the second after 23:59:59";
    EXPECT_EQ(t2.time(), QTime(17, 0)) << "today's weekday has no row: rule S's time";
    // Sets a time that no rule would give, so the next check can tell that FollowCutoff really
    // replaced it.
    t1.setTime(QTime(9, 0));
    from.setDate(today);
    FollowCutoff(p, true);
    EXPECT_EQ(t1.time(), QTime(8, 0)) << "no row for that weekday: rule S's time, as at opening";
    from.setDate(today.addDays(-1));
    FollowCutoff(p, true);
    EXPECT_EQ(from.date(), today) << "the second after 23:59:59 carries into the next day";
    EXPECT_EQ(t1.time(), QTime(0, 0, 0));
    const TReportPeriod period = TReportPeriod::Of(p);
    DbBinds binds;
    // Date and time are compared as a pair. With a period from 17:00:01 on one day to 17:00:00 on
    // the next, comparing the times on their own would match nothing. The last argument prefixes
    // the bind names, giving md1 and mt1.
    EXPECT_EQ(period.Condition("JFRQ00", "JFSJ00", binds, "m"),
              " and (JFRQ00, JFSJ00) >= (cast(:md1 as varchar), cast(:mt1 as varchar))"
              " and (JFRQ00, JFSJ00) <= (cast(:md2 as varchar), cast(:mt2 as varchar))");
    // Fills a whole week, numbered 1 for Monday to 7 for Sunday as in QDate::dayOfWeek().
    testdb::exec("delete from XT_MRJKSJ where MZZYBZ = '0'; insert into XT_MRJKSJ (XQXH00, XQMC00, MRJKSJ, MZZYBZ) values"
                 " (1, '星期一', '17:00:00', '0'), (2, '星期二', '17:00:00', '0'), (3, '星期三', '17:00:00', '0'),"
                 " (4, '星期四', '17:00:00', '0'), (5, '星期五', '17:00:00', '0'), (6, '星期六', '12:00:00', '0'),"
                 " (7, '星期日', '12:00:00', '0')");
    // an ordinary cut-off: from the second after yesterday's to today's
    ApplyDefaultPeriod(TPeriodRule::C, p);
    // Repeats the inserted rows as a rule, 12:00 on days 6 and 7 and 17:00 otherwise, so the test
    // holds on any weekday. Run on a Monday, it expects Sunday 12:00:01 to Monday 17:00:00.
    const auto cut = [](const QDate& d) { return d.dayOfWeek() >= 6 ? QTime(12, 0) : QTime(17, 0); };
    EXPECT_EQ(from.date(), today.addDays(-1));
    EXPECT_EQ(t1.time(), cut(today.addDays(-1)).addSecs(1));
    EXPECT_EQ(t2.time(), cut(today));
}

}  // namespace test_prepayrecords
