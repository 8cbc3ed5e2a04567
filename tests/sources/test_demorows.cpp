#include "testdb.h"

#include <gtest/gtest.h>

namespace test_demorows {

// The columns each sequence numbers, as the schema says it: by its name (SQ_<table>_<column>), by
// the column it belongs to or whose default takes from it, or as listed (a fee document takes the
// payment sequence's number or the fee sequence's); with the sequence's next value, the limit of
// the narrowest numeric column of the name, and the demo numbers there within a million ahead of
// it (a text column by its trailing digits).
constexpr char kNumbered[] = R"sql(
with s as (select c.oid, c.relname from pg_class c where c.relkind = 'S' and c.relnamespace = 'public'::regnamespace),
fed as (
    select s.relname as seq, t.relname as tab, a.attname as col
      from s join pg_class t on t.relkind = 'r' and t.relnamespace = 'public'::regnamespace
      join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
     where s.relname = 'sq_' || t.relname || '_' || a.attname
    union
    select s.relname, t.relname, a.attname
      from s join pg_depend d on d.objid = s.oid and d.classid = 'pg_class'::regclass and d.deptype in ('a', 'i')
      join pg_class t on t.oid = d.refobjid join pg_attribute a on a.attrelid = t.oid and a.attnum = d.refobjsubid
    union
    select s.relname, t.relname, a.attname
      from s join pg_depend d on d.refobjid = s.oid and d.classid = 'pg_attrdef'::regclass
      join pg_attrdef ad on ad.oid = d.objid join pg_class t on t.oid = ad.adrelid
      join pg_attribute a on a.attrelid = ad.adrelid and a.attnum = ad.adnum
    union
    select l.seq, l.tab, l.col
      from (values ('sq_bm_gyfphz_hzdlb0_id0000', 'bm_gyfphz', 'hzdlb0'), ('sq_sf_fppdxh', 'sf_fppdxh', 'pdxh00'),
                   ('sq_sf_temp00_id0000', 'bm_sfcfmx_temp00', 'id0000'), ('sq_ys_cfmx00_cfid00', 'yf_mzcfmx', 'cfid00'),
                   ('sq_bm_pjhxmx_hxid', 'bm_pjhxmx', 'pjhxid'),
                   ('sq_sf_brjfb0_djh000', 'sf_brfy00', 'djh000'), ('sq_sf_brjfb0_djh000', 'sf_fymx00', 'djh000'),
                   ('sq_sf_brfy00_djh000', 'sf_brjfb0', 'djh000'), ('sq_sf_brfy00_djh000', 'sf_fymx00', 'djh000')) l(seq, tab, col)),
limits as (
    select f.seq, coalesce(min(case when a.atttypid = 'numeric'::regtype and a.atttypmod > 0
                                    then 10::numeric ^ (((a.atttypmod - 4) >> 16) - ((a.atttypmod - 4) & 65535))
                                    when a.atttypid = 'integer'::regtype then 2147483647
                                    when a.atttypid = 'bigint'::regtype then 9223372036854775807 end), 1e18) as cap
      from (select distinct seq, col from fed) f
      join pg_attribute a on a.attname = f.col and a.attnum > 0 and not a.attisdropped
      join pg_class t on t.oid = a.attrelid and t.relkind = 'r' and t.relnamespace = 'public'::regnamespace
     group by f.seq),
checked as (
    select f.seq, f.tab, f.col, n.next, l.cap,
           (xpath('/row/m/text()', query_to_xml(format(
                case when format_type(a.atttypid, null) in ('character varying', 'text', 'character')
                     then 'select min(n) as m from (select substring(%I from ''([0-9]{1,18})$'')::numeric n from %I) x where n >= %s and n < %s'
                     else 'select min(%1$I) as m from %2$I where %1$I >= %3$s and %1$I < %4$s' end,
                f.col, f.tab, n.next, least(n.next + 1000000, l.cap)), false, true, '')))[1]::text::numeric as ahead
      from fed f join limits l on l.seq = f.seq
      join pg_attribute a on a.attrelid = f.tab::regclass and a.attname = f.col
      join (select sequencename as seq, coalesce(last_value + increment_by, start_value) as next
              from pg_sequences where schemaname = 'public') n on n.seq = f.seq
     where format_type(a.atttypid, null) in ('character varying', 'text', 'character', 'numeric', 'integer', 'bigint', 'smallint'))
)sql";

// After the demo load no sequence has a demo row's number in its way (within a million numbers
// ahead, below what its columns can hold), so a desk's next document, line, patient or paper never
// meets a demo row's key; every sequence is known to number some column, or is one of the two whose
// numbers are no key (the card numbers' taker steps past a number in use; the balance runs' tags).
TEST(DemoRows, NoSequenceHasADemoNumberInItsWay) {
    const QString inTheWay = testdb::scalar(QString::fromUtf8(kNumbered) + QStringLiteral(
        "select string_agg(format('%s: next %s, %s.%s holds %s', seq, next, tab, col, ahead), '; ' order by seq, tab)"
        " from checked where seq <> 'sq_ic_yhxx00_ickh00' and ahead is not null"));
    EXPECT_EQ(inTheWay, QString());

    const QString unknown = testdb::scalar(QString::fromUtf8(kNumbered) + QStringLiteral(
        "select string_agg(s.relname, ', ' order by s.relname) from s"
        " where s.relname not in (select seq from fed) and s.relname <> 'sq_bm_zhtj00_flag00'"));
    EXPECT_EQ(unknown, QString()) << "sequences that number no known column";

    // the demo's payment and fee documents 94711-900001 lie behind the payment sequence, the demo
    // patients and record numbers behind theirs, the payment methods and fee classes behind theirs
    EXPECT_EQ(testdb::scalar(QString::fromUtf8(kNumbered) + QStringLiteral(
                  "select string_agg(distinct seq, ',' order by seq) from checked where"
                  " (seq, tab) in (('sq_sf_brjfb0_djh000', 'sf_brjfb0'), ('sq_sf_brjfb0_djh000', 'sf_brfy00'),"
                  " ('sq_bm_brxxb0_brid00', 'bm_brxxb0'), ('sq_bm_brxxb0_brblh0', 'bm_brxxb0'),"
                  " ('sq_bm_zffs00_zffs00', 'bm_zffs00'), ('sq_bm_brfbb0_fbbh00', 'bm_brfbb0'))"
                  " and next > (xpath('/row/m/text()', query_to_xml(format("
                  "   case when col = 'brblh0' then 'select max(substring(%I from ''([0-9]+)$'')::numeric) as m from %I'"
                  "   else 'select max(%I) as m from %I where %1$I < 1000000' end, col, tab), false, true, '')))[1]::text::numeric")),
              QStringLiteral("sq_bm_brfbb0_fbbh00,sq_bm_brxxb0_brblh0,sq_bm_brxxb0_brid00,sq_bm_zffs00_zffs00,sq_sf_brjfb0_djh000"));
}

}  // namespace test_demorows
