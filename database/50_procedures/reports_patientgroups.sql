-- The patient-group income reports and the average cost per visit. Each run is one set-based pass
-- over the fee lines of the period (their document's SF_BRFY00.CZRQ00, CZSJ00), written under a new
-- batch id; the groups are the fee classes the system parameters name (SF_ZGJSFB staff families,
-- SF_LXGBFB retired cadres, SF_CSBRFB charity patients: fee-class numbers separated by commas;
-- empty, the fee classes named with 职工家属, 离休 or 特困), the retired cadres also every patient
-- with an active responsible doctor (SF_LXFZYS).

-- What the health-care fund paid of each settlement, where the settlements keep it: on the
-- settlement's head invoice (SF_PJSYQK.JJZFE0, written with the scheme's result), else on its
-- insurance result (SF_YBSF00). A reversal (of a cancellation, a refund or a cancelled
-- registration) takes back what the settlement it reverses got, whichever invoice it names.
create view VW_SF_JZJJZF as
select j.JZDH00, j.BRID00, j.JZRQ00, j.JZSJ00,
       case when j.CXJZDH <> 0 and j.JZLX00 <> '2'
            then -coalesce(oq.JJZFE0, oy.JJZFE0, 0) else coalesce(q.JJZFE0, y.JJZFE0, 0) end as JJZFE0
  from sf_jzb000 j
  left join SF_PJSYQK q on q.PJH000 = j.PJH000
  left join SF_YBSF00 y on y.JZDH00 = j.JZDH00
  left join sf_jzb000 o on o.JZDH00 = j.CXJZDH and j.CXJZDH <> 0 and j.JZLX00 <> '2'
  left join SF_PJSYQK oq on oq.PJH000 = o.PJH000
  left join SF_YBSF00 oy on oy.JZDH00 = o.JZDH00;
CALL kv_grant('VW_SF_JZJJZF', 'read');

-- The fee classes a parameter names; while it names none, the fee classes whose name holds the
-- group's word (the fee desk knows its poverty classes by "特困" the same way).
create function kv_group_fee_classes(a_name varchar, a_word varchar) returns integer[] language sql stable as $$
    select coalesce(
        (select array_agg(trim(v)::integer)
           from XT_XTCS00 x, regexp_split_to_table(coalesce(x.VALUE0, ''), ',') v
          where upper(trim(x.NAME00)) = a_name and trim(v) ~ '^[0-9]+$'),
        (select array_agg(f.FBBH00::integer) from BM_BRFBB0 f where position(a_word in coalesce(f.FBMC00, '')) > 0),
        '{}')
$$;
CALL kv_grant('kv_group_fee_classes', 'owner');

-- The fee lines of a period with what the group reports pick and group them by: the patient, the
-- amount, its self-paid and booked parts, the invoice item's number and name, the accounting item,
-- the settlement (0 unsettled), the day, the operator, the fee class as charged (else the
-- patient's) and the patient's insurance category, kind and contract unit.
create function kv_group_lines(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar)
returns table (brid numeric, je numeric, zf numeric, jz numeric, fpbh integer, fpmc varchar, hsxmbh varchar,
               jzdh numeric, czrq varchar, czy integer, czyxm varchar, fb integer, yblb varchar, ybbrlb varchar,
               tydwid integer)
language sql stable as $$
    select d.BRID00, coalesce(m.HJJE00, 0), m.ZFJE00, m.JZJE00 + m.GFJE00, fp.BH0000, fp.XMMC00, x.HSXMBH,
           d.JZDH00, d.CZRQ00, d.CZY000, d.CZYXM0, coalesce(d.BRFB00, p.FBBH00), p.YBLB00, p.YBBRLB, p.TYDWID
      from SF_BRFY00 d
      join SF_FYMX00 m on m.DJH000 = d.DJH000
      left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID
      left join BM_YYSFXM x on x.SFXMID = m.XMBH00
      left join BM_BRXXB0 p on p.BRID00 = d.BRID00
     where (d.CZRQ00, d.CZSJ00) >= (a_ksrq, a_kssj) and (d.CZRQ00, d.CZSJ00) <= (a_jsrq, a_jssj)
$$;
CALL kv_grant('kv_group_lines', 'owner');

-- ", SFXM01, SFXM02, ..." (or the given prefix) for columns 1 to n, and their sums over l.col.
create function kv_group_column_list(a_prefix varchar, a_n integer) returns text language sql immutable as $$
    select string_agg(format(', %s%s', a_prefix, lpad(i::text, 2, '0')), '' order by i) from generate_series(1, a_n) i
$$;
CALL kv_grant('kv_group_column_list', 'owner');
create function kv_group_column_sums(a_n integer) returns text language sql immutable as $$
    select string_agg(format(', sum(l.je) filter (where l.col = %s)', i), '' order by i) from generate_series(1, a_n) i
$$;
CALL kv_grant('kv_group_column_sums', 'owner');

-- One row per patient of the lines in kv_group_rows (brid, col, je, zf, jz, jzdh) and a total row
-- keyed `a_total`: the columns 1 to a_n, XMHJ00 all lines, and, when `a_extra`, SFXM78 self-paid,
-- SFXM79 booked and SFXM80 the settlements (the invoices).
create function kv_group_write(a_id numeric, a_n integer, a_total numeric, a_extra boolean, a_with_total boolean)
returns void language plpgsql as $$
begin
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, XMHJ00%s%s)
                    select $1, case when grouping(l.brid) = 1 then $2 else l.brid end, coalesce(sum(l.je), 0)%s%s
                      from kv_group_rows l
                     group by grouping sets ((l.brid)%s)',
                   kv_group_column_list('SFXM', a_n),
                   case when a_extra then ', SFXM78, SFXM79, SFXM80' else ', SFXM80' end,
                   kv_group_column_sums(a_n),
                   case when a_extra then ', sum(l.zf), sum(l.jz), count(distinct l.jzdh) filter (where l.jzdh <> 0)'
                        else ', count(distinct l.jzdh) filter (where l.jzdh <> 0)' end,
                   case when a_with_total then ', ()' else '' end)
      using a_id, a_total;
end $$;
CALL kv_grant('kv_group_write', 'owner');

-- A run's start: the period checked, then a new batch of the sequence and the run's empty line
-- table kv_group_rows (patient, column, amount, self-paid, booked, settlement); no batch when the
-- period is no period (the message says why).
create function kv_group_start(a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar, a_sequence varchar,
                               out o_id numeric, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
begin
    o_id := 0; o_sys := '';
    o_msg := coalesce(kv_report_period_error(a_ksrq, a_kssj, a_jsrq, a_jssj), '');
    if o_msg <> '' then o_sys := concat(a_ksrq, ' ', a_kssj, '-', a_jsrq, ' ', a_jssj); return; end if;
    o_id := nextval(a_sequence);
    create temp table if not exists kv_group_rows (brid numeric, col integer, je numeric, zf numeric, jz numeric,
                                                    jzdh numeric) on commit drop;
    truncate kv_group_rows;
end $$;
CALL kv_grant('kv_group_start', 'owner');

-- Staff families: one row per patient (BMBH00 the patient, 9999999999 the total) with the columns
-- by invoice item (its number) or, AS_XXLB00 "1", by accounting item (its BM_PARAMS place), of
-- the item AS_HSXMMC ("name(code)", "所有项目" all) when one is chosen, and of the cashier
-- AS_CZYXM0 ("0" all); SFXM78 self-paid, SFXM79 booked, SFXM80 invoices.
create procedure SP_SF_ZGJSFY_TJBB00(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_HSXMMC varchar, AS_CZYXM0 varchar, AS_XXLB00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_classes integer[] := kv_group_fee_classes('SF_ZGJSFB', '职工家属');
    v_by_item boolean := trim(coalesce(AS_XXLB00, '0')) = '1';
    v_item varchar := trim(coalesce(AS_HSXMMC, ''));
    v_code varchar;
    v_cashier varchar := coalesce(nullif(trim(AS_CZYXM0), ''), '0');
begin
    perform kv_require_module('Action_ZG_YLFYTJ');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_group_start(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, 'SQ_BM_YYSFTJ_ID0000');
    if AS_YHMSG0 <> '' then return; end if;
    if v_by_item and v_item not in ('', '所有项目') then
        -- an item text names its row by name and code; one that names none selects nothing
        select trim(BH0000) into v_code from BM_PARAMS
         where trim(XMMC00) || '(' || trim(BH0000) || ')' = v_item limit 1;
        v_code := coalesce(v_code, chr(1));
    end if;
    insert into kv_group_rows
    select l.brid,
           case when v_by_item then (select nullif(trim(o.XLH000), '')::integer from BM_PARAMS o
                                      where trim(o.BH0000) = trim(l.hsxmbh) and trim(o.XLH000) ~ '^[0-9]+$' limit 1)
                else l.fpbh end,
           l.je, l.zf, l.jz, l.jzdh
      from kv_group_lines(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00) l
     where l.fb = any (v_classes) and l.brid is not null
       and (v_cashier = '0' or trim(l.czyxm) = v_cashier)
       and (v_code is null or l.hsxmbh like v_code || '%');
    update kv_group_rows set col = null where col not between 1 and 77;
    if exists (select 1 from kv_group_rows) then
        perform kv_group_write(AD_ID0000, 77, 9999999999, true, true);
    end if;
end $$;
CALL kv_grant('SP_SF_ZGJSFY_TJBB00', 'definer');

-- The invoice-item rows of a group into the run's batch: the lines of the fee classes given, and
-- with `a_responsible` also those of every patient with an active responsible doctor; columns 1
-- to a_n by invoice item, SFXM80 the invoices, the total row keyed `a_total` when asked.
create function kv_group_by_invoice(a_id numeric, a_ksrq varchar, a_kssj varchar, a_jsrq varchar, a_jssj varchar,
                                    a_classes integer[], a_responsible boolean, a_n integer, a_total numeric,
                                    a_with_total boolean)
returns void language plpgsql as $$
begin
    insert into kv_group_rows
    select l.brid, case when l.fpbh between 1 and a_n then l.fpbh end, l.je, l.zf, l.jz, l.jzdh
      from kv_group_lines(a_ksrq, a_kssj, a_jsrq, a_jssj) l
     where l.brid is not null
       and (l.fb = any (a_classes)
            or (a_responsible and exists (select 1 from SF_LXFZYS f where f.BRID00 = l.brid and f.QYBZ00 = '1')));
    if exists (select 1 from kv_group_rows) then
        perform kv_group_write(a_id, a_n, a_total, false, a_with_total);
    end if;
end $$;
CALL kv_grant('kv_group_by_invoice', 'owner');

-- Retired cadres: one row per patient (999999999 the total) with SFXM01 to SFXM20 by invoice item,
-- SFXM80 the invoices and XMHJ00 all lines.
create procedure SP_SF_BRLXBRTJ(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_BB_BYLXBRTJBR');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_group_start(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, 'SQ_BM_YYSFTJ_ID0000');
    if AS_YHMSG0 <> '' then return; end if;
    perform kv_group_by_invoice(AD_ID0000, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, kv_group_fee_classes('SF_LXGBFB', '离休'),
                                true, 20, 999999999, true);
end $$;
CALL kv_grant('SP_SF_BRLXBRTJ', 'definer');

-- Charity patients: one row per patient with SFXM01 to SFXM35 by invoice item and XMHJ00 all lines.
create procedure SP_SF_MZCSSR_BB0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_BB_CSBRBB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_group_start(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, 'SQ_BM_YYSFTJ_ID0000');
    if AS_YHMSG0 <> '' then return; end if;
    perform kv_group_by_invoice(AD_ID0000, AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, kv_group_fee_classes('SF_CSBRFB', '特困'),
                                false, 35, 999999999, false);
end $$;
CALL kv_grant('SP_SF_MZCSSR_BB0000', 'definer');

-- Contract-unit patients into BM_GHKSTJ: one row per patient and fee day (DYID00 the patient,
-- GHRQ00 the day; 9999999999 the total), GHKS01 to GHKS30 by invoice item, GHKS99 booked,
-- XMHJ00 all; of the unit named AS_TYDWMC ("0" every unit).
create procedure SP_SF_TYBRFY_TJ0000(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                     AS_TYDWMC varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_unit varchar := coalesce(nullif(trim(AS_TYDWMC), ''), '0');
begin
    perform kv_require_module('Action_TJ_TYDWBRTJ');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_group_start(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, 'SQ_BM_ghkstj_ID0000');
    if AS_YHMSG0 <> '' then return; end if;
    create temp table if not exists kv_group_unit_rows (brid numeric, czrq varchar, col integer, je numeric, jz numeric)
        on commit drop;
    truncate kv_group_unit_rows;
    insert into kv_group_unit_rows
    select l.brid, l.czrq, case when l.fpbh between 1 and 30 then l.fpbh end, l.je, l.jz
      from kv_group_lines(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00) l
     where l.brid is not null and coalesce(l.tydwid, 0) <> 0
       and (v_unit = '0' or l.tydwid in (select u.DWID00 from VW_BM_TYDWB0 u where trim(u.DWMC00) = v_unit));
    execute format('insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, XMHJ00, GHKS99%s)
                    select $1, case when grouping(l.brid) = 1 then 9999999999 else l.brid end, l.czrq,
                           coalesce(sum(l.je), 0), coalesce(sum(l.jz), 0)%s
                      from kv_group_unit_rows l
                     group by grouping sets ((l.brid, l.czrq), ())
                    having count(*) > 0', kv_group_column_list('GHKS', 30), kv_group_column_sums(30))
      using AD_ID0000;
end $$;
CALL kv_grant('SP_SF_TYBRFY_TJ0000', 'definer');

-- Income by patient category into BM_GHKSTJ: one row per invoice item (GHRQ00 its two-digit
-- number, '98' the lines without one, '99' the total; BEIZHU its name), XMHJ00 all, GHKS01
-- self-paid, GHKS02 booked; of the fee class AD_FBBH00, the category AS_YBBRLB of the centre kind
-- AS_YBZXLB, the operator AD_SFY000 (each -1 all) and AD_TJLB00 0 all, 1 unsettled, 2 settled.
create procedure SP_SF_MZBRLBSRTJB(AS_YBZXLB varchar, AS_YBBRLB varchar, AD_FBBH00 numeric, AD_SFY000 numeric,
                                   AD_TJLB00 numeric, AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar,
                                   AS_JSSJ00 varchar,
                                   inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                   inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_kind varchar := coalesce(nullif(trim(AS_YBZXLB), ''), '-1');
    v_category varchar := coalesce(nullif(trim(AS_YBBRLB), ''), '-1');
    v_class numeric := coalesce(AD_FBBH00, -1);
    v_operator numeric := coalesce(AD_SFY000, -1);
    v_state numeric := coalesce(AD_TJLB00, 0);
begin
    perform kv_require_module('Action_TJ_BRLBSRTJB');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_group_start(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, 'SQ_BM_ghkstj_ID0000');
    if AS_YHMSG0 <> '' then return; end if;
    if v_state not in (0, 1, 2) then
        AS_YHMSG0 := '统计类别不正确!'; AS_SYSMSG := concat('AD_TJLB00=', AD_TJLB00); AD_ID0000 := 0; return;
    end if;
    insert into BM_GHKSTJ (ID0000, GHRQ00, BEIZHU, XMHJ00, GHKS01, GHKS02)
    select AD_ID0000,
           case when grouping(r.code) = 1 then '99' else r.code end,
           case when grouping(r.code) = 1 then '合计' else min(r.name) end,
           coalesce(sum(r.je), 0), coalesce(sum(r.zf), 0), coalesce(sum(r.jz), 0)
      from (select case when l.fpbh between 1 and 97 then lpad(l.fpbh::text, 2, '0') else '98' end as code,
                   case when l.fpbh between 1 and 97 then trim(l.fpmc) else '其他' end as name, l.je, l.zf, l.jz
              from kv_group_lines(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00) l
             where (v_class = -1 or l.fb = v_class)
               and (v_category = '-1' or trim(l.ybbrlb) = v_category)
               and (v_kind = '-1' or exists (select 1 from IC_YBBRLB c
                                              where c.YBLB00 = l.yblb and c.FBBH00 = l.fb and trim(c.YBZXLB) = v_kind))
               and (v_operator = -1 or l.czy = v_operator)
               and (v_state = 0 or (v_state = 1 and l.jzdh = 0) or (v_state = 2 and l.jzdh <> 0))) r
     group by grouping sets ((r.code), ())
    having count(*) > 0;
end $$;
CALL kv_grant('SP_SF_MZBRLBSRTJB', 'definer');

-- ---------------------------------------------------------------- average cost per visit

-- The comparison period of [from, to]: "0" the same days a year before (29 February the 28th),
-- "1" the days of equal number just before it.
create function kv_visit_cost_prior(a_from date, a_to date, a_flag varchar, out o_from date, out o_to date)
language sql immutable as $$
    select case when a_flag = '1' then a_from - (a_to - a_from + 1) else (a_from - interval '1 year')::date end,
           case when a_flag = '1' then a_from - 1 else (a_to - interval '1 year')::date end
$$;
CALL kv_grant('kv_visit_cost_prior', 'owner');

-- A date "YYYYMMDD", or null when the text is none.
create function kv_visit_cost_date(a_text varchar) returns date language plpgsql immutable as $$
begin
    if coalesce(a_text, '') !~ '^[0-9]{8}$' then return null; end if;
    return to_date(a_text, 'YYYYMMDD');
exception when others then
    return null;
end $$;
CALL kv_grant('kv_visit_cost_date', 'owner');

-- Whether a patient is of the category ("-1" all): its centre kind, as the lists give it.
create function kv_visit_cost_category(a_fb integer, a_yblb varchar, a_category varchar) returns boolean
language sql stable as $$
    select a_category = '-1'
        or exists (select 1 from IC_YBBRLB c where c.YBLB00 = a_yblb and c.FBBH00 = a_fb and trim(c.YBZXLB) = a_category)
$$;
CALL kv_grant('kv_visit_cost_category', 'owner');

-- The figures of both periods per key into BM_YYSFTJ (BMBH00 99, SFXM99 the key, 999999999 the
-- total). `a_key` "doctor" the registered and ordering doctor, "order" the registering and ordering
-- department, "exec" the executing department (its visits the visits with a line there). Drugs are
-- the lines of drugs or prescriptions; "制剂草药" the in-house preparations and herbal drugs;
-- "两费保健" the registration documents and the settlements the health-care fund paid.
create function kv_visit_cost(a_id numeric, a_from date, a_to date, a_flag varchar, a_category varchar,
                              a_twofees boolean, a_preparations boolean, a_key varchar, a_hospital varchar)
returns void language plpgsql as $$
declare
    p record;
begin
    select * into p from kv_visit_cost_prior(a_from, a_to, a_flag);
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM99, SFXM66, SFXM01, SFXM02, SFXM03, SFXM04, SFXM05, SFXM06, SFXM07,
                           SFXM08, SFXM09, SFXM10, SFXM77, SFXM11, SFXM12, SFXM13, SFXM14, SFXM15, SFXM16, SFXM17,
                           SFXM18, SFXM19, SFXM20, SFXM25, SFXM21, SFXM22, SFXM23, SFXM24)
    with periods(bq, f, t) as (values (true, to_char(a_from, 'YYYYMMDD'), to_char(a_to, 'YYYYMMDD')),
                                      (false, to_char(p.o_from, 'YYYYMMDD'), to_char(p.o_to, 'YYYYMMDD'))),
    lines as (
        select pr.bq,
               case a_key when 'doctor' then m.KDYS00 when 'order' then coalesce(m.KDKS00, m.ZXKS00) else m.ZXKS00 end as k,
               d.MZID00 as visit, m.HJJE00 as je,
               (m.YDJLX0 = '0' or yd.YPNM00 is not null) as drug,
               coalesce(ic.GYYB00 = '1' and coalesce(pt.YBLB00, '0') <> '0', false) as insured
          from periods pr
          join SF_BRFY00 d on d.CZRQ00 between pr.f and pr.t
          join SF_FYMX00 m on m.DJH000 = d.DJH000
          left join bm_yd0000 yd on yd.YPNM00 = m.XMBH00
          left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID
          left join BM_BRXXB0 pt on pt.BRID00 = d.BRID00
          left join IC_YBBRLB ic on ic.YBLB00 = pt.YBLB00 and ic.FBBH00 = coalesce(d.BRFB00, pt.FBBH00)
          left join VW_SF_JZJJZF j on j.JZDH00 = d.JZDH00 and d.JZDH00 <> 0
         where kv_visit_cost_category(coalesce(d.BRFB00, pt.FBBH00), pt.YBLB00, a_category)
           and (a_twofees or (d.GHFYBZ <> 'Y' and coalesce(j.JJZFE0, 0) = 0))
           and (a_preparations or not (coalesce(yd.ZJBZ00, '0') = '1' or coalesce(fp.XMMC00, '') like '%草药%'))),
    visits as (
        -- the registrations of the period, net of cancelled ones; the executing side counts visits with a line there
        select pr.bq, case a_key when 'doctor' then r.JZYS00 else r.GHKS00 end as k, r.GHID00 as visit,
               coalesce(ic.GYYB00 = '1' and coalesce(pt.YBLB00, '0') <> '0', false) as insured
          from periods pr
          join SF_BRXXB0 r on r.GHRQ00 between pr.f and pr.t and r.THBZ00 <> '0'
          left join BM_BRXXB0 pt on pt.BRID00 = r.BRID00
          left join IC_YBBRLB ic on ic.YBLB00 = pt.YBLB00 and ic.FBBH00 = coalesce(r.FBBH00, pt.FBBH00)
         where a_key <> 'exec' and kv_visit_cost_category(coalesce(r.FBBH00, pt.FBBH00), pt.YBLB00, a_category)
        union all
        select distinct l.bq, l.k, l.visit, l.insured from lines l where a_key = 'exec'),
    keyed as (
        select k, bq, sum(je) as zfy, sum(je) filter (where drug) as ypf, sum(je) filter (where insured) as ybf,
               sum(je) filter (where insured and drug) as ybyp, 0::bigint as ghs, 0::bigint as ybghs
          from lines where k is not null group by k, bq
        union all
        select k, bq, 0, 0, 0, 0, count(distinct visit), count(distinct visit) filter (where insured)
          from visits where k is not null group by k, bq),
    -- the doctors of a hospital ("0" all) keep their total; departments are filtered when read
    chosen as (
        select y.* from keyed y
         where a_key <> 'doctor' or a_hospital = '0'
            or y.k in (select g.YGBH00 from BM_YGBM00 g join BM_BMBM00 b on b.BMBH00 = g.BMBH00
                        where rtrim(b.YYID00) = rtrim(a_hospital))),
    figures as (
        select case when grouping(k) = 1 then 999999999 else k end as k,
               coalesce(sum(ghs) filter (where bq), 0) as bghs, coalesce(sum(zfy) filter (where bq), 0) as bzfy,
               coalesce(sum(ypf) filter (where bq), 0) as bypf, coalesce(sum(ybf) filter (where bq), 0) as bybf,
               coalesce(sum(ybyp) filter (where bq), 0) as bybyp, coalesce(sum(ybghs) filter (where bq), 0) as bybghs,
               coalesce(sum(ghs) filter (where not bq), 0) as sghs, coalesce(sum(zfy) filter (where not bq), 0) as szfy,
               coalesce(sum(ypf) filter (where not bq), 0) as sypf, coalesce(sum(ybf) filter (where not bq), 0) as sybf,
               coalesce(sum(ybyp) filter (where not bq), 0) as sybyp,
               coalesce(sum(ybghs) filter (where not bq), 0) as sybghs
          from chosen group by grouping sets ((k), ())),
    rates as (
        select f.*,
               round(bypf * 100 / nullif(bzfy, 0), 2) as bypbl, round((bzfy - bypf) * 100 / nullif(bzfy, 0), 2) as bfybl,
               round(bzfy / nullif(bghs, 0), 2) as bmzcj, round(bypf / nullif(bghs, 0), 2) as bypcj,
               round((bzfy - bypf) / nullif(bghs, 0), 2) as bfycj,
               round(bybf / nullif(bybghs, 0), 2) as bybcj, round(bybyp / nullif(bybghs, 0), 2) as bybypcj,
               round(sypf * 100 / nullif(szfy, 0), 2) as sypbl, round((szfy - sypf) * 100 / nullif(szfy, 0), 2) as sfybl,
               round(szfy / nullif(sghs, 0), 2) as smzcj, round(sypf / nullif(sghs, 0), 2) as sypcj,
               round((szfy - sypf) / nullif(sghs, 0), 2) as sfycj,
               round(sybf / nullif(sybghs, 0), 2) as sybcj, round(sybyp / nullif(sybghs, 0), 2) as sybypcj
          from figures f)
    select a_id, 99, k, bghs, bzfy, bypf, bzfy - bypf, bypbl, bfybl, bmzcj, bypcj, bfycj, bybcj, bybypcj,
           sghs, szfy, sypf, szfy - sypf, sypbl, sfybl, smzcj, sypcj, sfycj, sybcj, sybypcj,
           bypbl - sypbl,
           round((bmzcj - smzcj) * 100 / nullif(smzcj, 0), 2), round((bypcj - sypcj) * 100 / nullif(sypcj, 0), 2),
           round((bybcj - sybcj) * 100 / nullif(sybcj, 0), 2), round((bybypcj - sybypcj) * 100 / nullif(sybypcj, 0), 2)
      from rates;
end $$;
CALL kv_grant('kv_visit_cost', 'owner');

-- The checks both average-cost procedures make: a period of dates, from not after to, a flag.
create function kv_visit_cost_error(a_ksrq varchar, a_jsrq varchar, a_flag varchar) returns varchar
language sql immutable as $$
    select case
        when kv_visit_cost_date(a_ksrq) is null or kv_visit_cost_date(a_jsrq) is null then '统计日期不正确!'
        when kv_visit_cost_date(a_ksrq) > kv_visit_cost_date(a_jsrq) then '开始日期不能大于结束日期!'
        when coalesce(a_flag, '') not in ('0', '1') then '比较方式不正确!'
        else '' end
$$;
CALL kv_grant('kv_visit_cost_error', 'owner');

-- Doctors: this period against the same period a year before ("0") or the period before ("1").
create procedure SP_SF_MZYSFY(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_YBLB00 varchar, AS_SFBH00 varchar,
                              AS_SFBHZJ varchar, AS_SFHB00 varchar, AS_YBMC00 varchar, AS_YYID00 varchar,
                              inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                              inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_SF_MZYSCJFY', 'Action_SF_MZYSCJFY_HB');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := kv_visit_cost_error(AS_KSRQ00, AS_JSRQ00, AS_SFHB00);
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00, ' AS_SFHB00=', AS_SFHB00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    perform kv_visit_cost(AD_ID0000, to_date(AS_KSRQ00, 'YYYYMMDD'), to_date(AS_JSRQ00, 'YYYYMMDD'), AS_SFHB00,
                          coalesce(nullif(trim(AS_YBLB00), ''), '-1'), coalesce(AS_SFBH00, '1') = '1',
                          coalesce(AS_SFBHZJ, '1') = '1', 'doctor', coalesce(nullif(trim(AS_YYID00), ''), '0'));
end $$;
CALL kv_grant('SP_SF_MZYSFY', 'definer');

-- Departments: AS_TJFS00 "0" the ordering department, "1" the executing one.
create procedure SP_SF_MZKSCJFY(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_YBLB00 varchar, AS_SFBH00 varchar,
                                AS_SFBHZJ varchar, AS_SFHB00 varchar, AS_YBMC00 varchar, AS_TJFS00 varchar,
                                inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_SF_MZKSCJFY', 'Action_SF_MZKSCJFY_HB');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := kv_visit_cost_error(AS_KSRQ00, AS_JSRQ00, AS_SFHB00);
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00, ' AS_SFHB00=', AS_SFHB00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    perform kv_visit_cost(AD_ID0000, to_date(AS_KSRQ00, 'YYYYMMDD'), to_date(AS_JSRQ00, 'YYYYMMDD'), AS_SFHB00,
                          coalesce(nullif(trim(AS_YBLB00), ''), '-1'), coalesce(AS_SFBH00, '1') = '1',
                          coalesce(AS_SFBHZJ, '1') = '1', case when AS_TJFS00 = '1' then 'exec' else 'order' end, '0');
end $$;
CALL kv_grant('SP_SF_MZKSCJFY', 'definer');

-- Insured patients month by month: per insurance category (BMMC00 its name) four measures
-- (BMBH00 their order, SJYSXM the measure; SFXM99 99), SFXM01 to SFXM12 the months of the period
-- (the from date's year first): visits, total fees, average per visit and average drug fee per
-- visit; of the department AS_KSBH00 ("-1" all) and the category AS_YBLB00 ("-1" all).
create procedure SP_SF_YBBRFY(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSBH00 varchar, AS_YBLB00 varchar,
                              AS_YBMC00 varchar,
                              inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                              inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_dept varchar := coalesce(nullif(trim(AS_KSBH00), ''), '-1');
    v_category varchar := coalesce(nullif(AS_YBLB00, ''), '-1');
begin
    perform kv_require_module('Action_SF_YBBRCJFY');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := kv_visit_cost_error(AS_KSRQ00, AS_JSRQ00, '0');
    if AS_YHMSG0 = '' and left(AS_KSRQ00, 4) <> left(AS_JSRQ00, 4) then AS_YHMSG0 := '统计时间不能跨年!'; end if;
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, SFXM99, BMBH00, BMMC00, SJYSXM, SFXM01, SFXM02, SFXM03, SFXM04, SFXM05, SFXM06,
                           SFXM07, SFXM08, SFXM09, SFXM10, SFXM11, SFXM12)
    with lines as (
        select c.YBMC00 as lb, substr(d.CZRQ00, 5, 2)::integer as mon, d.MZID00 as visit, m.HJJE00 as je,
               (m.YDJLX0 = '0' or yd.YPNM00 is not null) as drug
          from SF_BRFY00 d
          join SF_FYMX00 m on m.DJH000 = d.DJH000
          join BM_BRXXB0 pt on pt.BRID00 = d.BRID00
          join IC_YBBRLB c on c.YBLB00 = pt.YBLB00 and c.FBBH00 = coalesce(d.BRFB00, pt.FBBH00)
          left join bm_yd0000 yd on yd.YPNM00 = m.XMBH00
         where d.CZRQ00 between AS_KSRQ00 and AS_JSRQ00
           and coalesce(pt.YBLB00, '0') <> '0' and c.GYYB00 = '1'
           and (v_category = '-1' or c.YBZXLB = v_category)
           and (v_dept = '-1' or coalesce(m.KDKS00, m.ZXKS00)::text = v_dept)),
    months as (
        select lb, mon, count(distinct visit) as rc, sum(je) as zfy, sum(je) filter (where drug) as yp
          from lines group by lb, mon),
    measures(n, name) as (values (1, '门诊人次'), (2, '总费用'), (3, '次均费用'), (4, '次均药品费'))
    select AD_ID0000, 99, s.n, g.lb, s.name,
           max(case when g.mon = 1 then g.v end), max(case when g.mon = 2 then g.v end),
           max(case when g.mon = 3 then g.v end), max(case when g.mon = 4 then g.v end),
           max(case when g.mon = 5 then g.v end), max(case when g.mon = 6 then g.v end),
           max(case when g.mon = 7 then g.v end), max(case when g.mon = 8 then g.v end),
           max(case when g.mon = 9 then g.v end), max(case when g.mon = 10 then g.v end),
           max(case when g.mon = 11 then g.v end), max(case when g.mon = 12 then g.v end)
      from measures s
      cross join lateral (select mo.lb, mo.mon,
                                 case s.n when 1 then mo.rc when 2 then mo.zfy when 3 then round(mo.zfy / nullif(mo.rc, 0), 2)
                                          else round(coalesce(mo.yp, 0) / nullif(mo.rc, 0), 2) end as v
                            from months mo) g
     group by s.n, g.lb, s.name;
end $$;
CALL kv_grant('SP_SF_YBBRFY', 'definer');
