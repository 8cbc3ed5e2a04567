// The contract every writer of papers keeps, writer by writer: each paper's serial is the next of
// its operator's book in use of its type, taken through the one allocation, the book moved on by
// exactly the papers written, no serial twice, every serial before the book's current one on a paper
// or a recorded void (the checker clean), and on every paper what each carries: its type's name, its
// cashier and his name, a group, no hand-in yet (a hand-in sheet's own paper names its sheet), and
// the print mark with the server's date and time.
// Each writer runs in a unit of a server session of its own that is rolled back afterwards; nothing
// on the table fills a column behind the writer, so what is checked is the writer's. Then the amounts
// an invoice keeps of each payment method.
#include "foundation/db/dbconnection.h"
#include "foundation/db/dbquery.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_receiptwriters {

namespace {

struct Writer {
    const char* name;
    int op;            // the operator whose books number the papers
    const char* kinds;  // the types of the papers written, in the order of their ids
    const char* setup;  // a row the writer works on ("" none)
    const char* act;    // the writer's call as its window makes it
};

const Writer kWriters[] = {
    {"registration: slip and invoice", 1, "0,1",
     "insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS, TZBZ00)"
     " values (960951, '20300101', '08:00:00', '12:00:00', 2101, 202, 1, 50, 0, 0, 0, '0')",
     "DO $$ declare j numeric := nextval('SQ_SF_BRJFB0_DJH000'); ghh varchar; jz numeric; zf numeric; tj numeric;"
     " gr numeric; sz numeric; st numeric; msg varchar; sm varchar; begin"
     " call SP_SF_BRGHXX('0', '0', '0', '0', 'MZ0000000001', '普通门诊', 1, '1', '演示', '男', '19800101', '自费', '', '',"
     " '', 1, '演示收费员', 1002, 2101, 202, '医生', 960951, '1', 1.00, '1', 0, 0, 1.00, '20261217', 'N', 'N', 'N', '',"
     " '', '身份证', '', '', '', 'N', '普通', '0', '1', '', ghh, 0, j, 0, jz, zf, tj, gr, sz, st, msg, sm);"
     " if coalesce(msg, '') <> '' then raise exception '%', msg; end if; end $$"},
    {"walk-in registration at the pharmacy desk: slip and invoice", 1, "0,1",
     "",
     "DO $$ declare g varchar := ''; gm varchar; gs varchar; b numeric; begin"
     " call SP_SF_MZCFHJGMFH('散客甲', 1, '演示收费员', 1001, 2101, 201, '张伟', 0, '1', '1', '0', g, gm, gs, b);"
     " if coalesce(gm, '') <> '' then raise exception '%', gm; end if; end $$"},
    {"registration moved to an expert's table: a new slip", 1, "0",
     "",
     "DO $$ declare a numeric; b numeric; c numeric; m varchar; s varchar; t numeric; begin"
     " select GHHBID into t from SF_YSGHHB where CKMC00 = '呼吸内科3诊室' and GHYSBH = 201 and GHKSBH = 2101"
     " and GHLBBH = 2 and GHQSSJ = '14:00:00';"
     " call SP_SF_BRGHXX_EDIT00('N', '普通', '0', '000000048201', '0', '', '专家门诊', '1', '陈改号', '男', '19750316',"
     " '自费', 1, '演示收费员', 1, 2101, 0, '', t, '1', 15.00, 0, 0, 15.00, '0', '1', 'N', a, b, c, m, s);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"charge", 1, "1",
     "",
     "DO $f$ declare djh numeric; jfdjh numeric; jzdh numeric; pjxh varchar; step varchar; msg varchar; sys varchar;"
     " v_brid numeric := 1; begin"
     " call SP_SF_MZSF00_SAVE(1, '演示收费员', 2001, 1, 0, 1, '演示', '男', '0', 0, '0', '门诊费用', 0, 1, '0', '', 'N', 'N',"
     " '1', 30, 0, 0, 30, 30, json_build_array(json_build_object('xmbh', 1001, 'xmmc', '胸部正位片', 'xmdw', '次',"
     " 'xmdj', 30, 'xmsl', 1, 'hjje', 30, 'zfje', 30, 'jzje', 0, 'gfje', 0, 'qzfje', 0, 'kdks', 2001, 'kdys', 201,"
     " 'zxks', 2001, 'zxys', 201, 'sfydj', '1', 'zfbl', '1'))::text, '[]', '[]', '[]', 'N', 0, 'N', 'N', 'N', 0, '', 'N',"
     " '', 0, 'N', '', '', '', v_brid, djh, jfdjh, jzdh, pjxh, step, msg, sys);"
     " if coalesce(msg, '') <> '' then raise exception '%: %', step, msg; end if; end $f$"},
    {"charge on an invoice number typed two ahead of the book: the two skipped kept void", 1, "1,1,1",
     "update XT_XTCS00 set VALUE0 = null where NAME00 = 'SF_PJHSC0'",
     "DO $f$ declare djh numeric; jfdjh numeric; jzdh numeric; pjxh varchar; step varchar; msg varchar; sys varchar;"
     " v_brid numeric := 1; v_typed varchar := (select lpad((PJDQH0::numeric + 2)::text, length(PJDQH0), '0')"
     " from BM_PJLYQK where PJLYID = 1); begin"
     " call SP_SF_MZSF00_SAVE(1, '演示收费员', 2001, 1, 0, 1, '演示', '男', '0', 0, '0', '门诊费用', 0, 1, '0', '', 'N', 'N',"
     " v_typed, 30, 0, 0, 30, 30, json_build_array(json_build_object('xmbh', 1001, 'xmmc', '胸部正位片', 'xmdw', '次',"
     " 'xmdj', 30, 'xmsl', 1, 'hjje', 30, 'zfje', 30, 'jzje', 0, 'gfje', 0, 'qzfje', 0, 'kdks', 2001, 'kdys', 201,"
     " 'zxks', 2001, 'zxys', 201, 'sfydj', '1', 'zfbl', '1'))::text, '[]', '[]', '[]', 'N', 0, 'N', 'N', 'N', 0, '', 'N',"
     " '', 0, 'N', '', '', '', v_brid, djh, jfdjh, jzdh, pjxh, step, msg, sys);"
     " if coalesce(msg, '') <> '' then raise exception '%: %', step, msg; end if; end $f$"},
    {"deposit", 1, "7",
     "",
     "DO $f$ declare pjh numeric; pjxh varchar; posted numeric; c numeric; t numeric; begin"
     " call SP_SF_MZYJJ0_SAVE(1, 1, '演示收费员', '门诊预交金', 50, 0, 0, 0, 0, '现金', '', '', '', '1', '0', 0, 'N', pjh,"
     " pjxh, posted, c, t); end $f$"},
    {"invoice printed later", 1, "1",
     "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, PLBH00, CZY000, ZFJE00, XJJE00)"
     " values (7790000000001, 7790000000001, 1, 1, 1, 5, 5)",
     "select SF_PJ_TAKEINVOICENO(1, 7790000000001)"},
    {"invoice split in two", 1, "1,1",
     "",
     "DO $$ declare i varchar; n varchar; m varchar; s varchar; begin"
     " call SP_SF_FPCF00_SAVE(9531000000001, 'N', 'N', 1, '演示收费员', 1, 100.00,"
     " (array[[0,0,0,0,0,0,0,0,0,0,60,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0,40,0,0,0,0,0,0,0]])::varchar,"
     " (array['0','0'])::varchar, i, n, m, s); if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"registration slip reprinted", 3, "0",
     "",
     "DO $$ declare n numeric; m varchar; s varchar; begin"
     " call SP_SF_FPBD00_REG000(4810104, '0', 3, '演示挂号员', '5', n, m, s);"
     " if m is not null then raise exception '%', m; end if; end $$"},
    {"contract unit's waiting invoice printed", 1, "1",
     "",
     "DO $$ declare n numeric; d numeric; m varchar; s varchar; begin"
     " call SP_SF_TJDWPJDY(9780, 9780601, 9780701, 360.00, 1, '演示收费员', '0', n, d, m, s);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"contract unit's invoice reprinted", 1, "1",
     "update SF_PJSYQK set XJJE00 = XJJE00 - 20, DZQBJE = DZQBJE + 20 where PJH000 = 9780702",
     "DO $$ declare n numeric; m varchar; s varchar; begin call SP_SF_TJDWPJBD(9780702, 1, '演示收费员', n, m, s);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"deposit receipt reprinted", 1, "7",
     "DO $$ begin"
     " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00) values (990001, 'R9701', '竞一', '男');"
     " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00) values (990001, 1, 100, 100, 0, 0);"
     " insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, BRID00, XJJE00, CZY000, CZYXM0, PJZT00)"
     " values (99700001, 7, '预交金收据', 'R99700001', 990001, 100, 1, '演示收费员', '0');"
     " insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,"
     " PJH000, PJXH00) values (99700001, 990001, 1, 100, '20261201', '09:00:00', 1, '现金', '0', 1, '演示收费员',"
     " '99700001', 'R99700001'); end $$",
     "DO $$ declare n numeric; m varchar; s varchar; begin"
     " call SP_SF_FPBD00_REG000(0, '0', 1, '演示收费员', '2', n, m, s, 99700001);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"cashier hand-in: the sheet's paper", 1, "5",
     "update SF_BRJFB0 set JFRQ00 = to_char(sysdate() - interval '1 day', 'YYYYMMDD')"
     " where DJH000 between 8201000001 and 8201000012",
     "DO $$ declare m varchar; s varchar; n varchar; begin"
     " call SP_SF_JKB000_REG000_YJ(to_char(sysdate() - interval '1 day', 'YYYYMMDD'), '11:30:00', 1, '演示收费员',"
     " '张伟_0201', '0', m, s, n);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"hand-in sheet's paper re-issued", 1, "5",
     "DO $$ declare m varchar; s varchar; n varchar; begin"
     " update SF_BRJFB0 set JFRQ00 = to_char(sysdate() - interval '1 day', 'YYYYMMDD')"
     " where DJH000 between 8201000001 and 8201000012;"
     " call SP_SF_JKB000_REG000_YJ(to_char(sysdate() - interval '1 day', 'YYYYMMDD'), '11:30:00', 1, '演示收费员',"
     " '张伟_0201', '0', m, s, n);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$",
     "DO $$ declare p numeric := (select max(PJH000) from BM_JKB000); n numeric; m varchar; s varchar; begin"
     " call SP_SF_FPBD00_REG000(p, '0', 1, '演示收费员', '3', n, m, s);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
    {"current invoice serial voided", 1, "1",
     "",
     "DO $$ declare m varchar; s varchar; begin call SP_SF_PJZF00_REG000(1, '演示收费员', 1, '门诊发票', 'Y', '', m, s);"
     " if coalesce(m, '') <> '' then raise exception '%', m; end if; end $$"},
};

// A unit on a server session of its own, rolled back when it goes.
class Unit {
public:
    explicit Unit(const QString& name) : c_(name, DbConnection::Mode::Transactional) {
        c_.open(testdb::clusterParams(testdb::params().database, QStringLiteral("kavrel-test-") + name));
    }
    ~Unit() { c_.rollback(); }
    void exec(const QString& sql) { c_.execute(sql, {}, false); }
    DbResult rows(const QString& sql) { return c_.execute(sql); }
    QString one(const QString& sql) {
        const DbResult r = c_.execute(sql);
        return r.rows.isEmpty() || r.rows.first().isEmpty() ? QString()
                                                             : DbField(r.rows.first().first(), r.numericColumn.value(0)).AsString();
    }

private:
    DbConnection c_;
};

class ReceiptWriters : public ::testing::TestWithParam<Writer> {};

TEST_P(ReceiptWriters, EachPaperTakesTheNextSerialOfItsBookAndCarriesTheContract) {
    const Writer& w = GetParam();
    Unit unit(QStringLiteral("writers"));
    const auto one = [&](const QString& sql) { return unit.one(sql); };
    try {
        unit.exec(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
        if (*w.setup) unit.exec(QString::fromUtf8(w.setup));
        unit.exec(QStringLiteral("create temp table kvt_papers as select PJH000, PJXH00 from SF_PJSYQK"));
        unit.exec(QStringLiteral("create temp table kvt_books as select PJLYID, PJDQH0 from BM_PJLYQK"));
        unit.exec(QString::fromUtf8(w.act));
    } catch (const std::exception& e) {
        FAIL() << w.name << ": " << e.what();
    }
    // the papers that got a serial: new ones, and rows written before whose number was taken now
    const QString made = QStringLiteral("(select q.* from SF_PJSYQK q where q.PJXH00 is not null and not exists"
                                        " (select 1 from kvt_papers o where o.PJH000 = q.PJH000"
                                        "  and o.PJXH00 is not distinct from q.PJXH00))");
    EXPECT_EQ(one(QStringLiteral("select string_agg(PLBH00::text, ',' order by PJH000) from %1 n").arg(made)),
              QString::fromUtf8(w.kinds))
        << w.name;
    // each from the operator's book in use of its type, with what every paper carries
    EXPECT_EQ(one(QStringLiteral("select coalesce(string_agg(n.PJXH00, ','), '') from %1 n"
                                 " left join BM_PJLYQK k on k.PJLYID = n.PJLYID"
                                 " where not (k.PJSYR0 = %2 and k.PJLXBM = n.PLBH00 and k.SYBZ00 = 'Y' and n.CZY000 = %2"
                                 "   and n.PLMC00 = (select t.PLMC00 from BM_PJLXB0 t where t.PLBH00 = n.PLBH00)"
                                 "   and coalesce(n.CZYXM0, '') <> '' and n.FZPJH0 is not null"
                                 "   and (n.JKDID0 = 0 or (n.PLBH00 = 5 and n.JKDID0 = (select h.JKDH00 from BM_JKB000 h"
                                 "                                                     where h.PJH000 = n.PJH000)))"
                                 "   and n.DYRQ00 = to_char(sysdate(), 'YYYYMMDD') and n.DYSJ00 is not null"
                                 "   and (n.PJZT00 = '1' or (n.SFDY00 = 'Y' and n.FPDYRQ = n.DYRQ00 and n.FPDYSJ is not null)))")
                      .arg(made)
                      .arg(w.op)),
              "")
        << w.name << ": papers that break the contract";
    // the books moved on by their papers, and every serial before their current one accounted for
    EXPECT_EQ(one(QStringLiteral("select coalesce(string_agg(k.PJLYID::text, ','), '') from BM_PJLYQK k"
                                 " join kvt_books o using (PJLYID)"
                                 " where k.PJDQH0::numeric - o.PJDQH0::numeric"
                                 "       <> (select count(*) from %1 n where n.PJLYID = k.PJLYID)")
                      .arg(made)),
              "")
        << w.name << ": books moved otherwise than by their papers";
    EXPECT_EQ(one(QStringLiteral("select coalesce(string_agg(concat(c.PJLYID, ':', c.PJXH00, c.FAULT), ','), '')"
                                 " from BM_PJLYQK k cross join lateral kv_pj_check_books(k.PJLYID) c where k.PJSYR0 = %1")
                      .arg(w.op)),
              "")
        << w.name;
    // a reprint's new paper is worth what the paper it replaced was worth, method by method
    EXPECT_EQ(one(QStringLiteral("select coalesce(string_agg(n.PJXH00, ','), '') from %1 n"
                                 " join SF_PJSYQK o on o.NEWPJH = n.PJH000 and o.PJZT00 = '1'"  // not a split's share
                                 " where (o.XJJE00, o.ZZJE00, o.YHKJE0, o.DZQBJE) <> (n.XJJE00, n.ZZJE00, n.YHKJE0, n.DZQBJE)")
                      .arg(made)),
              "")
        << w.name << ": reprints worth otherwise than their papers";
    EXPECT_EQ(one(QStringLiteral("select count(*) from (select 1 from SF_PJSYQK where PJLYID is not null"
                                 " group by PJLYID, PJXH00 having count(*) > 1) d")),
              "0")
        << w.name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ReceiptWriters, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& i) { return "writer" + std::to_string(i.index); });

// What each invoice of a settlement was paid with, from the payment's lines: a line is a method
// (1 cash, 8 bank card, 18 e-wallet, 19 the prepayment account, 3 transfer) and its booked amount;
// line 1 may carry the rounding. The papers' amounts "cash/transfer and the rest/bank card/e-wallet".
struct PaidCase {
    const char* name;
    QList<std::pair<int, const char*>> lines;
    const char* rounding;
    QList<const char*> papers;  // each paper's self-paid amount, in the order of their ids
    QStringList expected;
};

TEST(PaperAmounts, EachInvoiceKeepsWhatItWasPaidWithInTheColumnOfTheMethod) {
    const QList<PaidCase> cases = {
        {"cash and bank card", {{8, "20"}, {1, "10"}}, "0", {"30"}, {"10.00/0.00/20.00/0.00"}},
        {"the rounding comes off the cash", {{1, "10.05"}, {8, "20"}}, "0.05", {"30"}, {"10.00/0.00/20.00/0.00"}},
        {"without cash off line 1's method", {{8, "29.99"}}, "-0.01", {"30"}, {"0.00/0.00/30.00/0.00"}},
        {"the prepayment account apart from the cash", {{1, "20"}, {19, "60"}}, "0", {"80"}, {"20.00/60.00/0.00/0.00"}},
        {"transfer and e-wallet", {{3, "5"}, {18, "7"}}, "0", {"12"}, {"0.00/5.00/0.00/7.00"}},
        {"a split: each paper filled in turn, the last takes the rest",
         {{1, "50.02"}, {8, "30"}, {18, "20"}},
         "0.02",
         {"60", "40"},
         {"50.00/0.00/10.00/0.00", "0.00/0.00/20.00/20.00"}},
        {"a reversing paper", {{1, "-30"}}, "0", {"-30"}, {"-30.00/0.00/0.00/0.00"}},
    };
    for (const PaidCase& c : cases) {
        Unit unit(QStringLiteral("amounts"));
        unit.exec(QStringLiteral("insert into SF_JZB000 (JZDH00, PJH000, BRID00) values (990001, 990011, 1)"));
        for (int i = 0; i < c.papers.size(); ++i)
            unit.exec(QStringLiteral("insert into SF_PJSYQK (PJH000, FZPJH0, PLBH00, ZFJE00, XJJE00)"
                                     " values (%1, 990011, 1, %2, %2)")
                          .arg(990011 + i)
                          .arg(QString::fromUtf8(c.papers[i])));
        for (int i = 0; i < c.lines.size(); ++i)
            unit.exec(QStringLiteral("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, ZFFS00, JZDH00, SSWRJE,"
                                     " JFRQ00, JFSJ00, JFBZ00) values (990021, %1, 1, 0, %2, %3, 990001, %4, '20261219',"
                                     " '08:00:00', '0')")
                          .arg(i + 1)
                          .arg(QString::fromUtf8(c.lines[i].second))
                          .arg(c.lines[i].first)
                          .arg(i == 0 ? QString::fromUtf8(c.rounding) : QStringLiteral("null")));
        unit.one(QStringLiteral("select kv_sf_paper_amounts(990021)"));
        const DbResult r = unit.rows(QStringLiteral("select concat_ws('/', XJJE00, ZZJE00, YHKJE0, DZQBJE) from SF_PJSYQK"
                                                       " where FZPJH0 = 990011 order by PJH000"));
        QStringList got;
        for (const auto& row : r.rows) got << row.value(0).toString();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace

}  // namespace test_receiptwriters
