// The server side of receipt books: issuing, changing and deleting a book with its refusals, the
// void of the current or a later serial, the swap of two papers, the numbers every paper takes past
// the voids, what each use row carries, and the checker that every serial is accounted for.
#include "accounts/prepayrecords.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "printing/invoicewindows/invoicedesk.h"
#include "receipts/receiptbooks.h"
#include "receiptbooks_fixture.h"
#include "charging/refundrules.h"
#include "charging/settlementrules.h"
#include "orders/prescriptionpricing.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_receiptserver {

namespace {

// The demo cashier's books of type 9 (9000001..9000500) and type 5, as the demo leaves them.

QString faults(qint64 book) {
    return testdb::scalar(QStringLiteral("select coalesce(string_agg(concat(PJXH00, FAULT), ','), '') from kv_pj_check_books(%1)")
                              .arg(book));
}

class ReceiptServer : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        receiptfixture::ResetBooks();
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
    }
    void TearDown() override {
        RollBackQuietly();
        DbTest::TearDown();
        receiptfixture::ResetBooks();
    }
    // The book procedure as the dialog calls it; returns the message ("" saved) and the book id.
    static QString edit(const QString& flag, qint64 book, const QString& type, qint64 holder, const QString& first,
                        const QString& last, const QString& current, const QString& prefix = QStringLiteral(" "),
                        qint64* id = nullptr) {
        StoredProc p(QStringLiteral("SP_SF_PJLYQK_EDIT00"));
        p.InOut(QStringLiteral("AD_PJSYID"), book)
            .In(QStringLiteral("AS_PJLXMC"), type)
            .In(QStringLiteral("AD_PJSYR0"), holder)
            .In(QStringLiteral("AS_PJQZMC"), prefix)
            .In(QStringLiteral("AD_PJQSH0"), first)
            .In(QStringLiteral("AD_PJZZH0"), last)
            .In(QStringLiteral("AD_PJDQH0"), current)
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZBZ00"), flag)
            .Messages();
        dm().ExecProc(p);
        if (id) *id = p.Value(QStringLiteral("AD_PJSYID")).toLongLong();
        ExecSql(p.Failed() ? QStringLiteral("RollBack") : QStringLiteral("Commit"));
        return p.YHMSG0();
    }
    static QString voidSerial(int type, bool current, const QString& serial = QString()) {
        StoredProc p(QStringLiteral("SP_SF_PJZF00_REG000"));
        p.In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AD_PJBH00"), type)
            .In(QStringLiteral("as_PJMC00"), QStringLiteral("门诊收据"))
            .In(QStringLiteral("as_ZFDQXH"), current ? QStringLiteral("Y") : QStringLiteral("N"))
            .In(QStringLiteral("ad_FPXH00"), serial)
            .Messages();
        dm().ExecProc(p);
        ExecSql(p.Failed() ? QStringLiteral("RollBack") : QStringLiteral("Commit"));
        return p.YHMSG0();
    }
    // A printed paper of the demo cashier on a serial of book 901, handed in on `sheet`.
    static qint64 paper(const QString& serial, int sheet, const QString& patient) {
        const QString id = testdb::scalar("select nextval('SQ_SF_PJSYQK_PJH000')");
        testdb::exec(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000, JKDID0, XJJE00) "
                                    "values (%1, 9, '%2', 901, 1, '%3', %4, 10)")
                         .arg(id, serial, patient)
                         .arg(sheet));
        testdb::exec("call kv_pj_complete_papers()");
        return id.toLongLong();
    }
};

TEST_F(ReceiptServer, AnIssueRefusesRangesNoBookCanHave) {
    connectAs(9);
    struct Case { const char* what; QString first, last, current; qint64 holder; QString message; };
    const Case cases[] = {
        {"a decimal point", "12.5", "5100100", "5100001", 211, "起始号、终止号和当前号只能是数字!"},
        {"a letter", "00A1", "0100", "0001", 211, "起始号、终止号和当前号只能是数字!"},
        {"31 digits", QString(31, u'1'), QString(31, u'2'), QString(31, u'1'), 211, "票据前缀和号码不能超过30位!"},
        {"widths that differ", "999", "1000", "999", 211, "起始号、终止号和当前号的位数必须相同!"},
        {"first above last", "5100100", "5100001", "5100100", 211, "起始号不能大于终止号!"},
        {"current past last + 1", "5100001", "5100100", "5100102", 211, "当前号必须在起始号和终止号之间!"},
        {"current below first", "5100001", "5100100", "5100000", 211, "当前号必须在起始号和终止号之间!"},
        {"a holder who is no cashier", "5100001", "5100100", "5100001", 99999, "收费员不存在或已停用,请重新选择收费员!"},
        {"a range that meets book 501", "5000050", "5000200", "5000050", 211,
         "号码段与已领用的票据(5000001-5000100)重叠,请重新输入!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edit("1", 0, "收费员缴款单", c.holder, c.first, c.last, c.current), c.message);
    }
    EXPECT_EQ(testdb::scalar("select count(*) from BM_PJLYQK where PJLYID >= 100001"), "0");
    // another prefix is another series: the same numbers are free there
    EXPECT_EQ(edit("1", 0, "收费员缴款单", 211, "5000050", "5000200", "5000050", "B"), "");
}

TEST_F(ReceiptServer, ABookIsIssuedChangedAndDeletedWithinWhatItsPapersAllow) {
    connectAs(9);
    qint64 id = 0;
    ASSERT_EQ(edit("1", 0, "收费员缴款单", 211, "5200001", "5200100", "5200001", " ", &id), "");
    EXPECT_GT(id, 100000);
    // the holder had no hand-in sheet book in use: this one is in use at once, issued today by the keeper
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(SYBZ00, PJFFRQ = to_char(current_date, 'YYYYMMDD'), CZY000) "
                                            "from BM_PJLYQK where PJLYID = %1").arg(id)),
              "Yt9");
    qint64 second = 0;
    ASSERT_EQ(edit("1", 0, "收费员缴款单", 211, "5300001", "5300100", "5300001", " ", &second), "");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select SYBZ00 from BM_PJLYQK where PJLYID = %1").arg(second)), "N");

    // book 901 with papers on 9000001..9000003: a change may not leave them behind
    for (const char* s : {"9000001", "9000002", "9000003"}) paper(s, 0, "甲");
    testdb::exec("update BM_PJLYQK set PJDQH0 = '9000004' where PJLYID = 901");
    // type 9 is no book type of the dialog: the book is of type 5 for these checks
    testdb::exec("update BM_PJLYQK set PJLXBM = 5, PJSYR0 = 212 where PJLYID = 901");
    EXPECT_EQ(edit("2", 901, "收费员缴款单", 212, "9000002", "9000500", "9000004"), "该票据已有使用记录在新的号码段之外,不能修改!");
    EXPECT_EQ(edit("2", 901, "收费员缴款单", 212, "9000001", "9000500", "9000003"), "当前号不能小于或等于已经使用的票据号!");
    EXPECT_EQ(edit("3", 901, "收费员缴款单", 212, "9000001", "9000500", "9000004"), "该票据已经使用,不能删除!");
    EXPECT_EQ(edit("2", 901, "收费员缴款单", 212, "9000001", "9000600", "9000004"), "");
    EXPECT_EQ(testdb::scalar("select PJZZH0 from BM_PJLYQK where PJLYID = 901"), "9000600");
    // a used-up book is neither changed nor deleted; an unused one is deleted
    testdb::exec(QStringLiteral("update BM_PJLYQK set PJTZRQ = '20261218', SYBZ00 = 'N' where PJLYID = %1").arg(second));
    EXPECT_EQ(edit("3", second, "收费员缴款单", 211, "5300001", "5300100", "5300001"), "该票据已经用完,不能修改或删除!");
    EXPECT_EQ(edit("3", id, "收费员缴款单", 211, "5200001", "5200100", "5200001"), "");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select count(*) from BM_PJLYQK where PJLYID = %1").arg(id)), "0");
}

TEST_F(ReceiptServer, TheCashierHimselfMayIssueNoBook) {
    EXPECT_EQ(edit("1", 0, "收费员缴款单", 211, "5200001", "5200100", "5200001"), "您没有使用门诊票据领用管理的权限!");
}

TEST_F(ReceiptServer, VoidingTheCurrentSerialRecordsItAndMovesTheBookOn) {
    ASSERT_EQ(voidSerial(9, true), "");
    EXPECT_EQ(testdb::scalar("select concat(PJXH00, PJZT00, XM0000, SFDY00, CZY000, CZYXM0) from SF_PJSYQK where PJLYID = 901"),
              "90000011票据作废N1演示收费员");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_ZFFPXH where PLBH00 = 9 and PJSYR0 = 1 and PJXH00 = '9000001'"), "1");
    EXPECT_EQ(GetCurrentReceiptSerial(1, 9), "9000002");
    EXPECT_EQ(faults(901), "");
}

TEST_F(ReceiptServer, ALaterSerialIsVoidedOnceInsideTheBookAndPassedOverByThePapers) {
    struct Case { const char* what; QString serial; QString message; };
    const Case refused[] = {
        {"below the current serial", "8999999", "发票序号不能小于当前序号,请重新输入要作废的发票序号!"},
        {"past the book", "9000501", "作废的票据序号9000501超出了当前票据的终止号9000500!"},
        {"beyond a whole number", "2147483648", "作废的票据序号2147483648超出了当前票据的终止号9000500!"},
        {"30 digits", QString(30, u'9'), QStringLiteral("作废的票据序号%1超出了当前票据的终止号9000500!").arg(QString(30, u'9'))},
        {"not digits", "90000a5", "作废的票据序号只能是数字!"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(voidSerial(9, false, c.serial), c.message);
    }
    ASSERT_EQ(voidSerial(9, false, "9000003"), "");
    EXPECT_EQ(voidSerial(9, false, "9000003"), "该发票序号已经作废,请重新输入要作废的发票序号!");
    // the current serial stays, the ones between stay usable, and the papers pass the void over
    EXPECT_EQ(GetCurrentReceiptSerial(1, 9), "9000001");
    QStringList taken;
    for (int i = 0; i < 3; ++i) {
        // the step the entries that print a paper take, which no desk runs but through them
        taken << testdb::scalar("select PJXH00 from SF_PJ_TAKERECEIPTNO(1, 9, '无', '完')");
        paper(taken.last(), 0, "乙");
    }
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(taken, QStringList({"9000001", "9000002", "9000004"}));
    EXPECT_EQ(GetCurrentReceiptSerial(1, 9), "9000005");
    EXPECT_EQ(faults(901), "");
}

TEST_F(ReceiptServer, TheCheckerNamesAGapAndAPaperOutsideItsBook) {
    paper("9000001", 0, "甲");
    paper("9000003", 0, "甲");
    paper("9000700", 0, "甲");
    testdb::exec("update BM_PJLYQK set PJDQH0 = '9000004' where PJLYID = 901");
    EXPECT_EQ(faults(901), "9000002缺号,9000700越界");
    testdb::exec("insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00, PJLYID) values (9, 1, '9000002', 901)");
    testdb::exec("delete from SF_PJSYQK where PJXH00 = '9000700'");
    EXPECT_EQ(faults(901), "");
}

// The one-pass count must find what a walk of every serial finds: each book state below is checked
// against the expected faults and against that walk.
TEST_F(ReceiptServer, TheCheckerFindsWhatAWalkOfEverySerialFinds) {
    struct Case {
        const char* name;
        QStringList papers;
        QStringList voids;
        const char* last;
        const char* current;
        const char* expected;  // sorted by fault, then serial
    };
    const Case cases[] = {
        {"gap between papers", {"9000001", "9000003"}, {}, "9000500", "9000004", "9000002缺号"},
        {"gaps at the start", {"9000003"}, {}, "9000500", "9000004", "9000001缺号,9000002缺号"},
        {"gaps before the current", {"9000001", "9000002"}, {}, "9000500", "9000005", "9000003缺号,9000004缺号"},
        {"a serial neither used nor recorded void", {"9000001"}, {"9000002"}, "9000500", "9000005",
         "9000003缺号,9000004缺号"},
        {"a void on a paper counts once", {"9000001", "9000002"}, {"9000002"}, "9000500", "9000004", "9000003缺号"},
        {"voids only", {}, {"9000001", "9000002", "9000003"}, "9000500", "9000004", ""},
        {"papers ahead, on a recorded void or not", {"9000001", "9000005", "9000006"},
         {"9000002", "9000003", "9000004", "9000005"}, "9000500", "9000004", "9000006越界"},
        {"a used-up book", {"9000001", "9000003"}, {}, "9000003", "9000004", "9000002缺号"},
        {"nothing used, a paper on the current", {"9000001"}, {}, "9000500", "9000001", "9000001越界"},
        {"papers below the first and of another width", {"9000001", "9000000", "900002"}, {}, "9000500", "9000002",
         "9000000越界,900002越界"},
        {"a paper past the last, a void outside", {"9000001", "9000002", "9000600"}, {"9000700"}, "9000002",
         "9000003", "9000600越界"},
    };
    const QString walk = QStringLiteral(
        "select coalesce(string_agg(concat(f.no, f.fault), ',' order by f.fault, f.no), '') from ("
        " select s.no, '缺号' as fault from BM_PJLYQK g"
        " cross join lateral (select lpad(n::text, length(g.PJQSH0), '0') as no from generate_series(g.PJQSH0::numeric,"
        "   least(g.PJDQH0::numeric - 1, g.PJZZH0::numeric)) n) s"
        " where g.PJLYID = 901 and not exists (select 1 from SF_PJSYQK q where q.PJLYID = 901 and q.PJXH00 = s.no)"
        "   and not exists (select 1 from SF_ZFFPXH z where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and z.PJXH00 = s.no)"
        " union all"
        " select q.PJXH00, '越界' from BM_PJLYQK g join SF_PJSYQK q on q.PJLYID = g.PJLYID"
        " where g.PJLYID = 901 and (length(q.PJXH00) <> length(g.PJQSH0)"
        "   or q.PJXH00::numeric not between g.PJQSH0::numeric and g.PJZZH0::numeric"
        "   or (q.PJXH00::numeric >= g.PJDQH0::numeric and not exists (select 1 from SF_ZFFPXH z"
        "       where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and z.PJXH00 = q.PJXH00)))) f");
    const QString checker = QStringLiteral(
        "select coalesce(string_agg(concat(PJXH00, FAULT), ',' order by FAULT, PJXH00), '') from kv_pj_check_books(901)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiptfixture::ResetBooks();
        for (const QString& s : c.papers) paper(s, 0, QStringLiteral("甲"));
        for (const QString& s : c.voids)
            testdb::exec(QStringLiteral("insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00, PJLYID) values (9, 1, '%1', 901)").arg(s));
        testdb::exec(QStringLiteral("update BM_PJLYQK set PJZZH0 = '%1', PJDQH0 = '%2' where PJLYID = 901")
                         .arg(QLatin1String(c.last), QLatin1String(c.current)));
        EXPECT_EQ(testdb::scalar(checker), QString::fromUtf8(c.expected));
        EXPECT_EQ(testdb::scalar(walk), QString::fromUtf8(c.expected));
    }
    // The count relies on a serial lying in a book once: the table refuses it twice.
    receiptfixture::ResetBooks();
    paper(QStringLiteral("9000001"), 0, QStringLiteral("甲"));
    EXPECT_ANY_THROW(paper(QStringLiteral("9000001"), 0, QStringLiteral("乙")));
}
TEST_F(ReceiptServer, TwoPapersSwapTheirSerialsAndBooksInOneStatement) {
    testdb::exec("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0) values "
                 "(902, 9, 1, 'N', ' ', '9100001', '9100500', '9100002')");
    const qint64 a = paper("9000001", 0, "甲");
    const qint64 b = paper("9000002", 0, "乙");
    const QString c = testdb::scalar("select nextval('SQ_SF_PJSYQK_PJH000')");
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000) values (" + c +
                 ", 9, '9100001', 902, 1, '丙')");
    testdb::exec("call kv_pj_complete_papers()");
    testdb::exec("update BM_PJLYQK set PJDQH0 = '9000003' where PJLYID = 901");
    const auto swap = [](qint64 x, const QString& sx, qint64 y, const QString& sy) {
        StoredProc p(QStringLiteral("SP_SF_PJXHZH_REG000"));
        p.In(QStringLiteral("AD_CZY000"), 1).In(QStringLiteral("AS_PLMC00"), QStringLiteral("门诊收据"))
            .In(QStringLiteral("AD_PJH_A"), x).In(QStringLiteral("AS_PJXH_A"), sx)
            .In(QStringLiteral("AD_PJH_B"), y).In(QStringLiteral("AS_PJXH_B"), sy).Messages();
        dm().ExecProc(p);
        ExecSql(p.Failed() ? QStringLiteral("RollBack") : QStringLiteral("Commit"));
        return p.YHMSG0();
    };
    ASSERT_EQ(swap(a, "9000001", b, "9000002"), "");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select string_agg(concat(XM0000, PJXH00), ',' order by XM0000) from SF_PJSYQK "
                                            "where PJH000 in (%1, %2)").arg(a).arg(b)),
              "乙9000001,甲9000002");
    // across books the serial takes its book along, so each book still holds its own numbers
    ASSERT_EQ(swap(a, "9000002", c.toLongLong(), "9100001"), "");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(PJXH00, '@', PJLYID) from SF_PJSYQK where PJH000 = %1").arg(a)),
              "9100001@902");
    EXPECT_EQ(faults(901), "");
    EXPECT_EQ(faults(902), "");
    // a paper handed in on another sheet, or one that changed meanwhile, stays as it is
    testdb::exec(QStringLiteral("update SF_PJSYQK set JKDID0 = 77 where PJH000 = %1").arg(b));
    EXPECT_EQ(swap(a, "9100001", b, "9000001"),
              "要互换的票据不属于同一批上缴的票据，请重新输入票据序号！\n\r互换的票据序号a的上缴号:0互换的票据序号b的上缴号:77");
    EXPECT_EQ(swap(a, "9000002", c.toLongLong(), "9000002"), "要互换的票据已经改变,请重新输入票据序号!");
}

// Nothing on the table fills a paper behind its writer; a paper written by hand (demo rows, test
// fixtures, data fixes) is made whole by the completing step as a writer makes it, from the server
// clock, and a paper that is whole already keeps what it carries.
TEST_F(ReceiptServer, AHandWrittenPaperIsMadeWholeOnlyByTheCompletingStep) {
    // a serial from a book, nothing else said; a voided serial; a writer's whole paper of last year
    const QString id = testdb::scalar("select nextval('SQ_SF_PJSYQK_PJH000')");
    const QString voided = testdb::scalar("select nextval('SQ_SF_PJSYQK_PJH000')");
    const QString whole = testdb::scalar("select nextval('SQ_SF_PJSYQK_PJH000')");
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000) values (" + id + ", 9, '9000001', 901, 1), (" +
                 voided + ", 9, '9000002', 901, 1)");
    testdb::exec("update SF_PJSYQK set PJZT00 = '1' where PJH000 = " + voided);
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, PJLYID, CZY000, CZYXM0, SFDY00, DYRQ00, DYSJ00,"
                 " FPDYRQ, FPDYSJ) values (" + whole + ", 9, '旧名', " + whole + ", '9000003', 901, 1, '旧收费员', 'Y', '20251201',"
                 " '08:00:00', '20251201', '08:00:00')");
    const QString columns = QStringLiteral(
        "select concat_ws('|', coalesce(PLMC00, '-'), coalesce(CZYXM0, '-'), case when FZPJH0 is null then '-' when FZPJH0 = PJH000 then 't' else 'f' end, JKDID0,"
        " SFDY00, coalesce(DYRQ00 = to_char(current_date, 'YYYYMMDD'), false), FPDYRQ is not distinct from DYRQ00,"
        " coalesce(DYSJ00 ~ '^\\d\\d:\\d\\d:\\d\\d$', false), FPDYSJ is not distinct from DYSJ00, ZFBZ00) from SF_PJSYQK where PJH000 = ");
    EXPECT_EQ(testdb::scalar(columns + id), "-|-|-|0|N|f|t|f|t|0");
    testdb::exec("call kv_pj_complete_papers()");
    EXPECT_EQ(testdb::scalar(columns + id), "门诊收据|演示收费员|t|0|Y|t|t|t|t|0");
    EXPECT_EQ(testdb::scalar(columns + voided), "门诊收据|演示收费员|t|0|N|f|t|f|t|1");
    EXPECT_EQ(testdb::scalar("select concat_ws('|', PLMC00, CZYXM0, FZPJH0 = PJH000, DYRQ00, DYSJ00, FPDYRQ, FPDYSJ) from SF_PJSYQK"
                             " where PJH000 = " + whole),
              "旧名|旧收费员|t|20251201|08:00:00|20251201|08:00:00");
    // the one void flag: the older readers' mark follows the state
    testdb::exec("update SF_PJSYQK set PJZT00 = '3' where PJH000 = " + id);
    EXPECT_EQ(testdb::scalar("select ZFBZ00 from SF_PJSYQK where PJH000 = " + id), "1");
    testdb::exec("update SF_PJSYQK set XJJE00 = 10.10, ZZJE00 = 2, YHKJE0 = 0.05, DZQBJE = 3 where PJH000 = " + id);
    EXPECT_EQ(testdb::scalar("select SF_PJ_PJJE00(q) from SF_PJSYQK q where PJH000 = " + id), "15.15");
}

// The deposit window and the invoice desk show the serial the next paper takes: past the serials
// the cashier voided ahead, not the book's bare current serial.
TEST_F(ReceiptServer, TheDepositAndInvoiceDesksShowTheSerialPastTheVoidsAhead) {
    const auto saved = LoadedParameters;
    LoadedParameters.SF_PJHSC0 = QStringLiteral("1");
    LoadedParameters.SF_YJJPJ0 = QStringLiteral("N");
    testdb::exec("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, YYID00) values "
                 "(100001, 7, 211, 'Y', ' ', '2117201', '2117300', '2117201', '20261201', 1),"
                 "(100002, 2, 211, 'Y', ' ', '2112001', '2112100', '2112001', '20261201', 1),"
                 "(100003, 0, 211, 'Y', ' ', '2110501', '2110600', '2110501', '20261201', 1);"
                 "insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00) values "
                 "(1, 211, '2110001'), (1, 211, '2110002'), (7, 211, '2117201'), (2, 211, '2112001'), (0, 211, '2110501')");
    LoginSession.OperatorId = 211;
    bool readOnly = false;
    EXPECT_EQ(CurrentInvoiceSerialHint(211, &readOnly), "2110003");
    EXPECT_TRUE(readOnly);
    const TPrepayReceiptNumbers n = ReadPrepayReceiptNumbers();
    EXPECT_EQ(n.deposit, "2117202");
    EXPECT_EQ(n.refund, "2112002");
    // the refund, the account settlement's receipt and the prescription desk's slip alike
    TRefundParameters refund;
    refund.SF_PJHSC0 = QStringLiteral("1");
    EXPECT_EQ(RefundSerialShown(refund), "2110003");
    TSettlementParameters settle;
    settle.SF_PJHSC0 = QStringLiteral("1");
    settle.SF_YJJPJ0 = QStringLiteral("N");
    EXPECT_EQ(GetPrepayReceiptNo(settle), "2112002");
    settle.SF_YJJPJ0 = QStringLiteral("Y");
    EXPECT_EQ(GetPrepayReceiptNo(settle), "2117202");
    EXPECT_EQ(TPrescriptionPricing::CurrentBookNumber(0), "2110502");
    // without a book in use the desks show "0"
    LoginSession.OperatorId = 212;
    EXPECT_EQ(ReadPrepayReceiptNumbers().deposit, "0");
    EXPECT_EQ(CurrentInvoiceSerialHint(213, nullptr), "0");
    LoginSession.OperatorId = 213;
    EXPECT_EQ(RefundSerialShown(refund), "0");
    EXPECT_EQ(GetPrepayReceiptNo(settle), "0");
    EXPECT_EQ(TPrescriptionPricing::CurrentBookNumber(0), "0");
    LoadedParameters = saved;
}

}  // namespace

}  // namespace test_receiptserver
