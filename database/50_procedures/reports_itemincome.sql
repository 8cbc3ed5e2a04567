-- Income by item, class and clinic line, and the revenue shares and bonuses. Each run is one
-- set-based pass over the fee lines of the period (their document's SF_BRFY00.CZRQ00, CZSJ00, or the
-- settlement's moment where asked), written under a new batch id with its caption rows.

-- The column name of value column n of a result table ("GHKS07", "SFXM87").
create function kv_value_column(a_prefix varchar, a_n integer) returns varchar
language sql immutable as $$ select a_prefix || lpad(a_n::text, 2, '0') $$;
CALL kv_grant('kv_value_column', 'owner');

-- Cashier income by invoice item into BM_GHKSTJ: one row per cashier (DYID00 the operator, GHRQ00
-- his name), XMHJ00 the row total, GHKS01 onward one invoice item each in BH0000 order (the caption
-- map names each), and the total row "合计" (DYID00 -1). AS_CZYXM0 the cashier's name or "所有收费员";
-- AS_TJLB00 how the document is kept: "现金" the cash category (JFLBID 0), "银行卡" the card account
-- (JFLBID 1), "记账单" any other account, "所有类别" every document.
create procedure SP_SF_SFYTJ0_MXSR00(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_CZYXM0 varchar, AS_TJLB00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_cashier varchar := coalesce(nullif(trim(AS_CZYXM0), ''), '所有收费员');
    v_class varchar := coalesce(nullif(trim(AS_TJLB00), ''), '所有类别');
    v_cols text := '';
    v_sums text := '';
    v_totals text := '';
    c record;
begin
    perform kv_require_module('Action_TJ_SRFLHZ');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 = '' and v_class not in ('现金', '银行卡', '记账单', '所有类别') then AS_YHMSG0 := '统计类别不正确!'; end if;
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00, ' ', v_class); return;
    end if;
    create temp table if not exists kv_srflhz_columns (n integer, fpxmid integer, mc varchar) on commit drop;
    truncate kv_srflhz_columns;
    insert into kv_srflhz_columns
    select row_number() over (order by f.BH0000, f.FPXMID), f.FPXMID, f.XMMC00 from BM_FPXM00 f;
    if (select count(*) from kv_srflhz_columns) > 98 then
        AS_YHMSG0 := '票据项目超过98个!'; AS_SYSMSG := 'BM_FPXM00'; return;
    end if;
    for c in select n, fpxmid from kv_srflhz_columns order by n loop
        v_cols := v_cols || ', ' || kv_value_column('GHKS', c.n);
        v_sums := v_sums || format(', coalesce(sum(l.je) filter (where l.fp = %s), 0)', c.fpxmid);
    end loop;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00%s)
                    select $1, case when grouping(l.czy) = 1 then -1 else l.czy end,
                           case when grouping(l.czy) = 1 then ''合计''
                                else coalesce(min(y.ZWXM00), min(l.czyxm), ''无名收费员'') end,
                           coalesce(sum(l.je), 0)%s
                      from (select coalesce(d.CZY000, 0) as czy, d.CZYXM0 as czyxm, m.HJJE00 as je,
                                   coalesce(m.FPXMID, x.MZFPID) as fp
                              from SF_BRFY00 d
                              join SF_FYMX00 m on m.DJH000 = d.DJH000
                              left join BM_YYSFXM x on x.SFXMID = m.XMBH00
                             where (d.CZRQ00, d.CZSJ00) >= ($2::varchar, $3::varchar)
                               and (d.CZRQ00, d.CZSJ00) <= ($4::varchar, $5::varchar)
                               and ($6 = ''所有收费员'' or trim(d.CZYXM0) = $6)
                               and case $7 when ''现金'' then d.JFLBID = 0 when ''银行卡'' then d.JFLBID = 1
                                           when ''记账单'' then coalesce(d.JFLBID, 1) not in (0, 1) else true end) l
                      left join BM_YGBM00 y on y.YGBH00 = l.czy
                     group by grouping sets ((l.czy), ())
                    having count(*) > 0', v_cols, v_sums)
      using AD_ID0000, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_cashier, v_class;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(n::text, 2, '0'), mc, n from kv_srflhz_columns;
end $$;
CALL kv_grant('SP_SF_SFYTJ0_MXSR00', 'definer');

-- Clinic-line items into BM_YYSFTJ: one row per fee item (BMBH00 its SFXMID), SFXM01 to SFXM80 the
-- clinic lines (BM_ZKMC00 in code order; the caption map's GHKSBH the line's code as a number),
-- XMHJ00 the row total, and the total row 999999999. A line counts for the clinic line its doctor
-- (the line's, else the visit's) keeps in the line's department by his schedule; lines of doctors
-- without one are not in the report. AS_TJLB00 "0" the quantities, "1" the amounts; AS_FBBH00 the
-- document's fee class (-1 all); AS_GHZKBH one clinic line (-1 all).
create procedure SP_SF_MZZKSR_TJRBB0(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_TJLB00 varchar, AS_FBBH00 numeric, AS_GHZKBH numeric,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_kind varchar := coalesce(nullif(trim(AS_TJLB00), ''), '1');
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    perform kv_require_module('Action_TJ_MZZKXMTJ');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 = '' and v_kind not in ('0', '1') then AS_YHMSG0 := '统计类别不正确!'; end if;
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00, ' ', v_kind); return;
    end if;
    create temp table if not exists kv_zkxm_columns (n integer, code varchar, mc varchar) on commit drop;
    truncate kv_zkxm_columns;
    insert into kv_zkxm_columns
    select row_number() over (order by z.ZKBM00::numeric, z.ZKBM00), z.ZKBM00, z.ZKMC00
      from BM_ZKMC00 z
     where z.ZKBM00 ~ '^[0-9]{1,12}$' and (coalesce(AS_GHZKBH, -1) = -1 or z.ZKBM00::numeric = AS_GHZKBH);
    if (select count(*) from kv_zkxm_columns) > 80 then
        AS_YHMSG0 := '专科超过80个!'; AS_SYSMSG := 'BM_ZKMC00'; return;
    end if;
    for c in select n, code from kv_zkxm_columns order by n loop
        v_cols := v_cols || ', ' || kv_value_column('SFXM', c.n);
        v_sums := v_sums || format(', sum(l.v) filter (where l.zk = %L)', c.code);
    end loop;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00%s)
                    select $1, case when grouping(l.item) = 1 then 999999999 else l.item end, coalesce(sum(l.v), 0)%s
                      from (select m.XMBH00 as item, p.zk,
                                   case when $6 = ''0'' then coalesce(m.XMSL00, 0) else m.HJJE00 end as v
                              from SF_BRFY00 d
                              join SF_FYMX00 m on m.DJH000 = d.DJH000
                              left join SF_BRXXB0 g on g.GHID00 = d.MZID00
                              join (select YSYGBH, YSKSBH, min(YSZKBH) as zk from SF_YSPBB0
                                     where YSZKBH is not null group by YSYGBH, YSKSBH) p
                                on p.YSYGBH = coalesce(m.KDYS00, g.JZYS00)
                               and p.YSKSBH = coalesce(m.KDKS00, m.ZXKS00, g.GHKS00)
                              join kv_zkxm_columns k on k.code = p.zk
                             where (d.CZRQ00, d.CZSJ00) >= ($2::varchar, $3::varchar)
                               and (d.CZRQ00, d.CZSJ00) <= ($4::varchar, $5::varchar)
                               and m.XMBH00 is not null
                               and ($7 = -1 or d.BRFB00 = $7)) l
                     group by grouping sets ((l.item), ())
                    having count(*) > 0', v_cols, v_sums)
      using AD_ID0000, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_kind, coalesce(AS_FBBH00, -1);
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(n::text, 2, '0'), mc, code::numeric from kv_zkxm_columns;
end $$;
CALL kv_grant('SP_SF_MZZKSR_TJRBB0', 'definer');

-- The income of one invoice or accounting item (or all) by executing department (rows) and
-- ordering department (columns) into BM_GHKSTJ: DYID00 the executing department (0 lines without
-- one, 1 the total row), GHRQ00 the row's place among rows without a display order ('0' a
-- department, '8' no department, '9' the total), XMHJ00 the row total, GHKS01 to GHKS98 the
-- ordering departments by display order (the caption map's GHKSMC the name, GHKSBH the number; a
-- line without one under "无开单科室"). AS_JSJZ00 "1" the booking moment, "0" the settlement's;
-- AS_TJLB00 "01" invoice items, "02" first-level, "03" second-level accounting items; AS_BH0000 the
-- item's number at that level, "00" every line that has an item of the level.
create procedure SP_SF_TDXMTJ_JSBB00(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_JSJZ00 varchar, AS_BH0000 varchar, AS_TJLB00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_level varchar := coalesce(nullif(trim(AS_TJLB00), ''), '01');
    v_item varchar := coalesce(nullif(trim(AS_BH0000), ''), '00');
    v_basis varchar := coalesce(nullif(trim(AS_JSJZ00), ''), '1');
    v_cls text;
    v_join text;
    v_when text;
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    perform kv_require_module('Action_TJ_TJXMTJBB');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 = '' and (v_level not in ('01', '02', '03') or v_basis not in ('0', '1')) then
        AS_YHMSG0 := '统计条件不正确!';
    end if;
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00, ' ', v_level, ' ', v_basis); return;
    end if;
    v_cls := case v_level when '01' then 'fp.BH0000::text' when '02' then 'substr(x.HSXMBH, 1, 2)'
                          else 'case when length(x.HSXMBH) >= 4 then substr(x.HSXMBH, 1, 4) end' end;
    v_join := case v_level when '01' then ' join BM_FPXM00 fp on fp.FPXMID = coalesce(m.FPXMID, x.MZFPID)' else '' end;
    v_when := case v_basis when '1' then '(d.CZRQ00, d.CZSJ00)' else '(j.JZRQ00, j.JZSJ00)' end;
    -- the lines of the period with their two departments, once
    drop table if exists kv_tdxm_lines;
    execute format('create temp table kv_tdxm_lines on commit drop as
                    select coalesce(m.ZXKS00, m.KDKS00, 0) as zx, coalesce(m.KDKS00, 0) as kd, sum(m.HJJE00) as je
                      from SF_BRFY00 d
                      join SF_FYMX00 m on m.DJH000 = d.DJH000
                      left join BM_YYSFXM x on x.SFXMID = m.XMBH00%s%s
                     where %s >= ($1::varchar, $2::varchar) and %s <= ($3::varchar, $4::varchar)
                       and %s is not null and ($5 = ''00'' or %s = $5)
                     group by 1, 2',
                   case when v_basis = '0' then ' join sf_jzb000 j on j.JZDH00 = d.JZDH00 and d.JZDH00 <> 0' else '' end,
                   v_join, v_when, v_when, v_cls, v_cls)
      using AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, v_item;
    create temp table if not exists kv_tdxm_columns (n integer, ks integer, mc varchar) on commit drop;
    truncate kv_tdxm_columns;
    insert into kv_tdxm_columns
    select row_number() over (order by b.PXXH00 nulls last, k.kd), k.kd,
           case when k.kd = 0 then '无开单科室' else coalesce(b.BMMC00, k.kd::text) end
      from (select distinct kd from kv_tdxm_lines) k left join BM_BMBM00 b on b.BMBH00 = k.kd;
    if (select count(*) from kv_tdxm_columns) > 98 then
        AS_YHMSG0 := '开单科室超过98个!'; AS_SYSMSG := concat('AS_TJLB00=', v_level, ' AS_BH0000=', v_item); return;
    end if;
    for c in select n, ks from kv_tdxm_columns order by n loop
        v_cols := v_cols || ', ' || kv_value_column('GHKS', c.n);
        v_sums := v_sums || format(', sum(l.je) filter (where l.kd = %s)', c.ks);
    end loop;
    AD_ID0000 := nextval('SQ_BM_ghkstj_ID0000');
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00%s)
                    select $1, case when grouping(l.zx) = 1 then 1 else l.zx end,
                           case when grouping(l.zx) = 1 then ''9'' when l.zx = 0 then ''8'' else ''0'' end,
                           coalesce(sum(l.je), 0)%s
                      from kv_tdxm_lines l
                     group by grouping sets ((l.zx), ())
                    having count(*) > 0', v_cols, v_sums)
      using AD_ID0000;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select AD_ID0000, lpad(n::text, 2, '0'), mc, ks from kv_tdxm_columns;
    drop table kv_tdxm_lines;
end $$;
CALL kv_grant('SP_SF_TDXMTJ_JSBB00', 'definer');

-- The revenue shares and bonuses of a period into BM_YYSFTJ, shared by the department and the
-- doctor report: per department (and doctor) the income of each accounting item of the level times
-- its rate of SF_KSSRFCBL for the report kind (the department's own, else department 0's, else
-- none), rounded to the fen once per cell. Columns SFXM01 to SFXM75, then SFXM87 to SFXM98, one per
-- accounting item of the level in code order (the caption map: GHKSBH the column number, GHKSMC
-- the item's code); XMHJ00 the row's sum; BMBH00 0 lines without a department, 999999999 the
-- total row; SFXM99 the doctor (the line's ordering doctor, 0 none; 0 on the total row).
create function kv_share_report(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar, a_ksbh numeric,
                                a_basis varchar, a_kind varchar, a_level varchar, a_doctors boolean,
                                out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    v_len integer;
    v_cols text := '';
    v_sums text := '';
    c record;
begin
    o_id := 0; o_sys := '';
    o_msg := coalesce(kv_report_period_error(a_ksrq, a_kssj, a_jsrq, a_jssj), '');
    if o_msg = '' and (coalesce(a_level, '') not in ('1', '2') or coalesce(a_kind, '') not in ('0', '1')
                       or coalesce(a_basis, '0') <> '0') then
        o_msg := '统计条件不正确!';
    end if;
    if o_msg <> '' then
        o_sys := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj, ' AS_HSLB00=', a_level, ' AS_BBLB00=', a_kind);
        return;
    end if;
    v_len := case a_level when '1' then 2 else 4 end;
    create temp table if not exists kv_share_columns (n integer, col integer, code varchar) on commit drop;
    truncate kv_share_columns;
    insert into kv_share_columns
    select r.n, case when r.n <= 75 then r.n else r.n + 11 end, r.code
      from (select row_number() over (order by h.BH0000) as n, h.BH0000 as code
              from bm_yyhsxm h where length(h.BH0000) = v_len) r;
    if (select count(*) from kv_share_columns) > 87 then
        o_msg := '核算项目超过87个!'; o_sys := concat('AS_HSLB00=', a_level); return;
    end if;
    for c in select col, code from kv_share_columns order by n loop
        v_cols := v_cols || ', ' || kv_value_column('SFXM', c.col);
        v_sums := v_sums || format(', sum(l.share) filter (where l.cls = %L)', c.code);
    end loop;
    -- the period's income per department, doctor and item, then its share: one rounding per cell
    drop table if exists kv_share_cells;
    create temp table kv_share_cells on commit drop as
    select s.ks, s.ys, s.cls,
           round(s.je * coalesce((select r.FCBL00 from SF_KSSRFCBL r
                                   where r.HSXMBH = s.cls and r.BBLB00 = a_kind and r.BMBH00 in (s.ks, 0)
                                   order by r.BMBH00 desc limit 1), 0), 2) as share
      from (select coalesce(m.KDKS00, m.ZXKS00, 0) as ks,
                   case when a_doctors then coalesce(m.KDYS00, 0) else 0 end as ys,
                   substr(x.HSXMBH, 1, v_len) as cls, sum(m.HJJE00) as je
              from SF_BRFY00 d
              join SF_FYMX00 m on m.DJH000 = d.DJH000
              join BM_YYSFXM x on x.SFXMID = m.XMBH00 and length(x.HSXMBH) >= v_len
             where (d.CZRQ00, d.CZSJ00) >= (a_ksrq, a_kssj) and (d.CZRQ00, d.CZSJ00) <= (a_jsrq, a_jssj)
               and (coalesce(a_ksbh, -1) = -1 or coalesce(m.KDKS00, m.ZXKS00, 0) = a_ksbh)
             group by 1, 2, 3) s
     where s.cls in (select code from kv_share_columns);
    o_id := nextval('SQ_BM_YYSFTJ_ID0000');
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, SFXM99, XMHJ00%s)
                    select $1, case when grouping(l.ks) = 1 then 999999999 else l.ks end,
                           case when grouping(l.ks) = 1 then 0 else l.ys end, coalesce(sum(l.share), 0)%s
                      from kv_share_cells l
                     group by grouping sets ((l.ks, l.ys), ())
                    having count(*) > 0', v_cols, v_sums)
      using o_id;
    insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
    select o_id, lpad(col::text, 2, '0'), code, col from kv_share_columns;
    drop table kv_share_cells;
end $$;
CALL kv_grant('kv_share_report', 'owner');

create procedure SP_SF_MZKSSRFCBB(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                  AS_KSBH00 numeric, AS_TJLB00 varchar, AS_BBLB00 varchar, AS_HSLB00 varchar,
                                  inout AD_ID0000 numeric default null, inout AD_YHMSG0 varchar default null,
                                  inout AD_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_TJ_MZKSSRFCBB', 'Action_TJ_MZKSJJSRFPBB');
    select o_id, o_msg, o_sys into AD_ID0000, AD_YHMSG0, AD_SYSMSG
      from kv_share_report(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_KSBH00, AS_TJLB00, AS_BBLB00, AS_HSLB00, false);
end $$;
CALL kv_grant('SP_SF_MZKSSRFCBB', 'definer');

-- The doctors' bonus: the bonus rates (kind '1') per department and doctor.
create procedure SP_SF_MZYSJJSRFPBB(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                    AS_KSBH00 numeric, AS_TJLB00 varchar, AS_HSLB00 varchar,
                                    inout AD_ID0000 numeric default null, inout AD_YHMSG0 varchar default null,
                                    inout AD_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_TJ_MZYSJJSRBB');
    select o_id, o_msg, o_sys into AD_ID0000, AD_YHMSG0, AD_SYSMSG
      from kv_share_report(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, AS_KSBH00, AS_TJLB00, '1', AS_HSLB00, true);
end $$;
CALL kv_grant('SP_SF_MZYSJJSRFPBB', 'definer');
