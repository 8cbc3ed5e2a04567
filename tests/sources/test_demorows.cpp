#include "testdb.h"

#include <gtest/gtest.h>

namespace test_demorows {

// The columns each sequence numbers, as the schema says it: by its name (SQ_<table>_<column>), by
// the column it belongs to, or as listed for the few named otherwise; with the highest number the
// demo rows hold there (a text column by its trailing digits) and the sequence's next value.
constexpr char kNumbered[] = R"sql(
with s as (select c.oid, c.relname from pg_class c where c.relkind = 'S' and c.relnamespace = 'public'::regnamespace),
fed as (
    select s.relname as seq, t.relname as tab, a.attname as col, format_type(a.atttypid, null) as typ
      from s join pg_class t on t.relkind = 'r' and t.relnamespace = 'public'::regnamespace
      join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
     where s.relname = 'sq_' || t.relname || '_' || a.attname
    union
    select s.relname, t.relname, a.attname, format_type(a.atttypid, null)
      from s join pg_depend d on d.objid = s.oid and d.classid = 'pg_class'::regclass and d.deptype in ('a', 'i')
      join pg_class t on t.oid = d.refobjid join pg_attribute a on a.attrelid = t.oid and a.attnum = d.refobjsubid
    union
    select s.relname, t.relname, a.attname, format_type(a.atttypid, null)
      from s join pg_depend d on d.refobjid = s.oid and d.classid = 'pg_attrdef'::regclass
      join pg_attrdef ad on ad.oid = d.objid join pg_class t on t.oid = ad.adrelid
      join pg_attribute a on a.attrelid = ad.adrelid and a.attnum = ad.adnum
    union
    select l.seq, l.tab, l.col, format_type(a.atttypid, null)
      from (values ('sq_bm_gyfphz_hzdlb0_id0000', 'bm_gyfphz', 'hzdlb0'), ('sq_sf_fppdxh', 'sf_fppdxh', 'pdxh00'),
                   ('sq_sf_temp00_id0000', 'bm_sfcfmx_temp00', 'id0000'), ('sq_ys_cfmx00_cfid00', 'yf_mzcfmx', 'cfid00')) l(seq, tab, col)
      join pg_attribute a on a.attrelid = l.tab::regclass and a.attname = l.col),
checked as (
    select f.seq, f.tab, f.col,
           (xpath('/row/m/text()', query_to_xml(format(
                case when f.typ in ('character varying', 'text', 'character')
                     then 'select max(substring(%I from ''([0-9]{1,18})$'')::numeric) as m from %I'
                     else 'select max(%I) as m from %I' end, f.col, f.tab), false, true, '')))[1]::text::numeric as held,
           coalesce(q.last_value + q.increment_by, q.start_value) as next
      from fed f join pg_sequences q on q.schemaname = 'public' and q.sequencename = f.seq)
)sql";

// After the demo load every sequence gives a number beyond those its column already holds, so a
// desk's next document, line, patient or paper never meets a demo row's key; every sequence is
// known to number some column, or is one of the two whose numbers are no key (the card numbers'
// taker steps past a number in use; the balance runs' tags are texts).
TEST(DemoRows, EverySequenceStandsBeyondTheHighestNumberItsColumnHolds) {
    const QString behind = testdb::scalar(QString::fromUtf8(kNumbered) + QStringLiteral(
        "select string_agg(format('%s: next %s, %s.%s holds %s', seq, next, tab, col, held), '; ' order by seq, tab)"
        " from checked where seq <> 'sq_ic_yhxx00_ickh00' and held >= next"));
    EXPECT_EQ(behind, QString());

    const QString unknown = testdb::scalar(QString::fromUtf8(kNumbered) + QStringLiteral(
        "select string_agg(s.relname, ', ' order by s.relname) from s"
        " where s.relname not in (select seq from fed) and s.relname <> 'sq_bm_zhtj00_flag00'"));
    EXPECT_EQ(unknown, QString()) << "sequences that number no known column";

    // the check reads the demo's own rows: the payment lines and fee documents are among them
    const QString seen = testdb::scalar(QString::fromUtf8(kNumbered) + QStringLiteral(
        "select string_agg(tab || '.' || col, ',' order by tab) from checked"
        " where (tab, col) in (('sf_brjfb0', 'djh000'), ('sf_brfy00', 'djh000'), ('bm_brxxb0', 'brblh0')) and held > 0"));
    EXPECT_EQ(seen, QStringLiteral("bm_brxxb0.brblh0,sf_brfy00.djh000,sf_brjfb0.djh000"));
}

}  // namespace test_demorows
