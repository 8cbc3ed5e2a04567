-- The cost-control sheet, the settled patients' costs, the foreign-affairs patients, the
-- traditional-medicine therapy income kept in SF_ZYTSLF and the accounting voucher lines.

-- ---------------------------------------------------------------- cost control

-- The outpatient figures of one period and hospital ('0' all): income, its parts, visits.
create function kv_cost_control_figures(a_from varchar, a_to varchar, a_hospital varchar,
                                        out o_income numeric, out o_registration numeric, out o_drugs numeric,
                                        out o_checks numeric, out o_materials numeric, out o_visits numeric,
                                        out o_free_visits numeric, out o_prescriptions numeric)
language sql stable as $$
    with lines as (
        select d.MZID00, d.GHFYBZ, m.HJJE00 as je, m.YDJLX0, m.YDJH00, fp.XMMC00 as fpmc,
               (m.YDJLX0 = '0' or yd.YPNM00 is not null) as drug
          from SF_BRFY00 d
          join SF_FYMX00 m on m.DJH000 = d.DJH000
          left join bm_yd0000 yd on yd.YPNM00 = m.XMBH00
          left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID
          left join BM_BMBM00 b on b.BMBH00 = coalesce(m.KDKS00, m.ZXKS00)
         where d.CZRQ00 between a_from and a_to
           and (a_hospital = '0' or rtrim(b.YYID00) = a_hospital)),
    visits as (
        select r.GHID00
          from SF_BRXXB0 r
          left join BM_BMBM00 b on b.BMBH00 = r.GHKS00
         where r.GHRQ00 between a_from and a_to and r.THBZ00 <> '0'
           and (a_hospital = '0' or rtrim(b.YYID00) = a_hospital))
    select coalesce((select sum(je) from lines), 0),
           coalesce((select sum(je) from lines where GHFYBZ = 'Y'), 0),
           coalesce((select sum(je) from lines where drug), 0),
           coalesce((select sum(je) from lines where coalesce(fpmc, '') like '%检查%'), 0),
           coalesce((select sum(je) from lines where coalesce(fpmc, '') like '%材料%'), 0),
           (select count(*) from visits),
           (select count(*) from visits v where not exists (select 1 from lines l where l.MZID00 = v.GHID00 and l.je <> 0)),
           (select count(distinct YDJH00) from lines where YDJLX0 = '0')
$$;
CALL kv_grant('kv_cost_control_figures', 'owner');

-- The indicator rows of one column: (number, name, unit, value) for the figures given. The
-- derived rows follow the window's recomputation; inpatient care is not charged here, so its base
-- figures are 0 and the typed rows are the clerk's.
create function kv_cost_control_rows(f record)
returns table (n integer, mc varchar, dw varchar, v numeric) language plpgsql stable as $$
declare
    r1 numeric := f.o_income; r5 numeric := f.o_drugs; r6 numeric := f.o_checks; r7 numeric := f.o_materials;
    r10 numeric := f.o_visits; r11 numeric := f.o_free_visits;
begin
    return query values
        (1, '门诊医疗收入'::varchar, '元'::varchar, r1),
        (2, '其中:挂号收入', '元', f.o_registration),
        (3, '门诊补记收入', '元', 0::numeric),
        (4, '门诊其他收入', '元', 0::numeric),
        (5, '门诊药品收入', '元', r5),
        (6, '门诊检查收入', '元', r6),
        (7, '门诊卫生材料收入', '元', r7),
        (8, '门诊体检收入', '元', 0::numeric),
        (9, '门诊外送检查收入', '元', 0::numeric),
        (10, '门诊人次', '人次', r10),
        (11, '其中:无费用人次', '人次', r11),
        (12, '门诊次均费用', '元', round((r1 + r6) / case when r10 = 0 then 1 else r10 end, 2)),
        (13, '门诊药品收入比例', '%', round(r5 * 100 / nullif(r1, 0), 2)),
        (14, '门诊处方张数', '张', f.o_prescriptions),
        (15, '门诊次均医疗费用(不含药品)', '元',
         round((r1 - r5 + r6 - r7) / case when r10 - r11 = 0 then 1 else r10 - r11 end, 2)),
        (16, '门诊次均药品费用', '元', round(r5 / nullif(r10, 0), 2)),
        (17, '住院医疗收入', '元', 0::numeric),
        (18, '其中:床位收入', '元', 0::numeric),
        (19, '住院补记收入', '元', 0::numeric),
        (20, '住院药品收入', '元', 0::numeric),
        (21, '住院检查收入', '元', 0::numeric),
        (22, '住院卫生材料收入', '元', 0::numeric),
        (23, '住院其他收入', '元', 0::numeric),
        (24, '出院人数', '人', 0::numeric),
        (25, '其中:无费用出院人数', '人', 0::numeric),
        (26, '出院者平均医疗费用', '元', 0::numeric),
        (27, '住院药品收入比例', '%', 0::numeric),
        (28, '出院者平均住院日', '天', 0::numeric),
        (29, '出院者平均医疗费用(不含药品)', '元', 0::numeric);
end $$;
CALL kv_grant('kv_cost_control_rows', 'owner');

-- The cost-control indicators 1 to 29 of the period (SFXM01) and of the year (month mode,
-- AS_TJFS00 "0") or the month (day mode, "1") up to its last day (SFXM02): BMBH00 the number,
-- BMMC00 the name, SJYSXM the unit.
create procedure SP_SF_YLFYKZQK(AS_KSRQ00 varchar, AS_JSRQ00 varchar, as_YYID00 varchar, as_TJFS00 varchar,
                                inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_hospital varchar := coalesce(nullif(trim(as_YYID00), ''), '0');
    v_from date := kv_visit_cost_date(AS_KSRQ00);
    v_to date := kv_visit_cost_date(AS_JSRQ00);
    v_since varchar;
    p record;
    y record;
begin
    perform kv_require_module('Action_SF_YLFYKZQK');
    AD_ID0000 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    if v_from is null or v_to is null then
        AS_YHMSG0 := '统计日期不正确!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    elsif v_from > v_to then
        AS_YHMSG0 := '开始日期不能大于结束日期!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    elsif coalesce(as_TJFS00, '') not in ('0', '1') then
        AS_YHMSG0 := '统计方式不正确!'; AS_SYSMSG := concat('as_TJFS00=', as_TJFS00); return;
    end if;
    v_since := case when as_TJFS00 = '0' then to_char(date_trunc('year', v_to), 'YYYYMMDD')
                    else to_char(date_trunc('month', v_to), 'YYYYMMDD') end;
    select * into p from kv_cost_control_figures(AS_KSRQ00, AS_JSRQ00, v_hospital);
    select * into y from kv_cost_control_figures(v_since, AS_JSRQ00, v_hospital);
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, BMBH00, BMMC00, SJYSXM, SFXM01, SFXM02)
    select AD_ID0000, a.n, a.mc, a.dw, coalesce(a.v, 0), coalesce(b.v, 0)
      from kv_cost_control_rows(p) a join kv_cost_control_rows(y) b on b.n = a.n;
end $$;
CALL kv_grant('SP_SF_YLFYKZQK', 'definer');

-- ---------------------------------------------------------------- settled patients' costs

-- Settled registrations of a period, one row per registration (BMBH00 its GHID00, 999999999 the
-- total; SFXM100 the patient): SFXM01-SFXM80 by invoice item (its number) or by accounting item of the level
-- AS_HSXMLB (columns numbered in code order, captioned in BM_GHKSTJ_KSDY00 with the item's code),
-- XMHJ00 all, SFXM96 the drugs' share in percent, SFXM97 self-paid, SFXM98 booked, SFXM99 the
-- other part. Filters: the clinic's name AS_KSMC00 ("所有科室" all), the insurance category
-- AS_BRLB00 ("-1" all), the settling operator's name AS_CZYXM0 (blank all).
create procedure SP_SF_JSBRFY_BB0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_KSSJ00 varchar, AS_JSSJ00 varchar,
                                     AS_KSMC00 varchar, AS_XXLB00 varchar, AS_BRLB00 varchar, AS_HSXMLB varchar,
                                     AS_CZYXM0 varchar,
                                     inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_dept varchar := coalesce(nullif(trim(AS_KSMC00), ''), '所有科室');
    v_by_item boolean := trim(coalesce(AS_XXLB00, '0')) = '1';
    v_level integer := case when trim(coalesce(AS_HSXMLB, '1')) = '2' then 4 else 2 end;
    v_category varchar := coalesce(nullif(trim(AS_BRLB00), ''), '-1');
    v_operator varchar := coalesce(trim(AS_CZYXM0), '');
begin
    perform kv_require_module('Action_BB_SFJSBRFYBB');
    AD_ID0000 := 0; AS_SYSMSG := '';
    AS_YHMSG0 := coalesce(kv_report_period_error(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00), '');
    if AS_YHMSG0 <> '' then AS_SYSMSG := concat(AS_KSRQ00, ' ', AS_KSSJ00, '-', AS_JSRQ00, ' ', AS_JSSJ00); return; end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    create temp table if not exists kv_settled_lines (ghid numeric, brid numeric, code varchar, col integer, je numeric,
                                                       zf numeric, jz numeric, gf numeric, drug boolean) on commit drop;
    truncate kv_settled_lines;
    insert into kv_settled_lines (ghid, brid, code, je, zf, jz, gf, drug)
    select coalesce(j.MZID00, 0), j.BRID00,
           case when v_by_item then substr(trim(x.HSXMBH), 1, v_level) else lpad(fp.BH0000::text, 2, '0') end,
           coalesce(m.HJJE00, 0), m.ZFJE00, m.JZJE00, m.GFJE00, (m.YDJLX0 = '0' or yd.YPNM00 is not null)
      from sf_jzb000 j
      left join SF_BRXXB0 r on r.GHID00 = j.MZID00
      join SF_BRFY00 d on d.JZDH00 = j.JZDH00
      join SF_FYMX00 m on m.DJH000 = d.DJH000
      left join bm_yd0000 yd on yd.YPNM00 = m.XMBH00
      left join BM_FPXM00 fp on fp.FPXMID = m.FPXMID
      left join BM_YYSFXM x on x.SFXMID = m.XMBH00
      left join BM_BMBM00 b on b.BMBH00 = r.GHKS00
      left join BM_BRXXB0 p on p.BRID00 = j.BRID00
     where j.JZRQ00 between AS_KSRQ00 and AS_JSRQ00
       and (j.JZRQ00, j.JZSJ00) between (AS_KSRQ00, AS_KSSJ00) and (AS_JSRQ00, AS_JSSJ00)
       and (v_dept = '所有科室' or trim(b.BMMC00) = v_dept)
       and (v_category = '-1' or trim(p.YBLB00) = v_category)
       and (v_operator = '' or trim(j.CZYXM0) = v_operator);
    if v_by_item then
        -- the level's items in code order take the columns 1 to 80; their codes caption them
        insert into BM_GHKSTJ_KSDY00 (ID0000, BH0000, GHKSMC, GHKSBH)
        select AD_ID0000, lpad(k.n::text, 2, '0'), k.code, k.n
          from (select c.code, row_number() over (order by c.code) as n
                  from (select distinct code from kv_settled_lines where code is not null) c) k
         where k.n <= 80;
        update kv_settled_lines l set col = k.GHKSBH
          from BM_GHKSTJ_KSDY00 k where k.ID0000 = AD_ID0000 and k.GHKSMC = l.code;
    else
        update kv_settled_lines set col = code::integer where code ~ '^[0-9]+$' and code::integer between 1 and 80;
    end if;
    if not exists (select 1 from kv_settled_lines) then return; end if;
    execute format('insert into BM_YYSFTJ (ID0000, BMBH00, SFXM100, XMHJ00%s, SFXM96, SFXM97, SFXM98, SFXM99)
                    select $1, case when grouping(l.ghid) = 1 then 999999999 else l.ghid end,
                           case when grouping(l.ghid) = 0 then min(l.brid) end, sum(l.je)%s,
                           coalesce(round(sum(l.je) filter (where l.drug) * 100 / nullif(sum(l.je), 0), 2), 0),
                           sum(l.zf), sum(l.jz), sum(l.gf)
                      from kv_settled_lines l
                     group by grouping sets ((l.ghid), ())',
                   kv_group_column_list('SFXM', 80), kv_group_column_sums(80))
      using AD_ID0000;
end $$;
CALL kv_grant('SP_SF_JSBRFY_BB0000', 'definer');

-- ---------------------------------------------------------------- foreign-affairs patients

-- Foreign-affairs patients: those of the patient kind 外事 (BM_BRXXB0.BRLX00) and those charged
-- under a fee class the system parameter SF_WSBRFB names (numbers separated by commas; empty:
-- none), one row per patient (999999999 the total) with SFXM01 to SFXM20 by invoice item, SFXM80
-- the invoices and XMHJ00 all lines.
create procedure SP_SF_BRWSZLTJ(AS_KSRQ00 varchar, AS_KSSJ00 varchar, AS_JSRQ00 varchar, AS_JSSJ00 varchar,
                                inout AD_ID0000 numeric default null, inout AS_YHMSG0 varchar default null,
                                inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_classes integer[] := coalesce((select array_agg(trim(v)::integer)
                                       from XT_XTCS00 x, regexp_split_to_table(coalesce(x.VALUE0, ''), ',') v
                                      where upper(trim(x.NAME00)) = 'SF_WSBRFB' and trim(v) ~ '^[0-9]{1,9}$'), '{}');
begin
    perform kv_require_module('Action_BB_BYWSZLTJ');
    select o_id, o_msg, o_sys into AD_ID0000, AS_YHMSG0, AS_SYSMSG
      from kv_group_start(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00, 'SQ_BM_YYSFTJ_ID0000');
    if AS_YHMSG0 <> '' then return; end if;
    insert into kv_group_rows
    select l.brid, case when l.fpbh between 1 and 20 then l.fpbh end, l.je, l.zf, l.jz, l.jzdh
      from kv_group_lines(AS_KSRQ00, AS_KSSJ00, AS_JSRQ00, AS_JSSJ00) l
     where l.brid is not null
       and (l.fb = any (v_classes)
            or exists (select 1 from BM_BRXXB0 p where p.BRID00 = l.brid and trim(p.BRLX00) = '外事'));
    if exists (select 1 from kv_group_rows) then
        perform kv_group_write(AD_ID0000, 20, 999999999, false, true);
    end if;
end $$;
CALL kv_grant('SP_SF_BRWSZLTJ', 'definer');

-- ---------------------------------------------------------------- therapy income

-- Computes the therapy income of a period for one mode (AS_KDZXBZ '0' by ordering department, '1'
-- by executing department) and hospital (AS_YYID00, '0' all) into SF_ZYTSLF, in the caller's unit
-- and under a lock of the mode, hospital and to-date month, so two desks never mix or double a
-- month. AS_CXTJ00 '1' (a recomputation the clerk confirmed) first deletes every row of that
-- month; otherwise only a computation of the same period another desk stored meanwhile is replaced.
-- A therapy is a fee item whose national code is in bm_zyts; the ordering side reads the fee lines
-- dated by their document, the executing side the executions of charged orders (an order's
-- quantity 0 counts 0).
create procedure SP_SF_ZYTSSR_TJ0000(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_YYID00 varchar, AS_KDZXBZ varchar,
                                     AS_CXTJ00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_hospital varchar := coalesce(nullif(trim(AS_YYID00), ''), '0');
    v_mode varchar := trim(coalesce(AS_KDZXBZ, ''));
    v_from date := kv_visit_cost_date(AS_KSRQ00);
    v_to date := kv_visit_cost_date(AS_JSRQ00);
    v_month varchar := left(AS_JSRQ00, 6);
begin
    perform kv_require_module('Action_BB_ZYTSSRBB');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if v_from is null or v_to is null then
        AS_YHMSG0 := '统计日期不正确!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    elsif v_from > v_to then
        AS_YHMSG0 := '开始日期不能大于结束日期!'; AS_SYSMSG := concat(AS_KSRQ00, '-', AS_JSRQ00); return;
    elsif v_mode not in ('0', '1') then
        AS_YHMSG0 := '统计方式不正确!'; AS_SYSMSG := concat('AS_KDZXBZ=', AS_KDZXBZ); return;
    elsif v_hospital <> '0' and not exists (select 1 from XT_YYXX00 where trim(YYID00) = v_hospital) then
        AS_YHMSG0 := '分院不存在!'; AS_SYSMSG := concat('AS_YYID00=', AS_YYID00); return;
    end if;
    perform pg_advisory_xact_lock(hashtext('SF_ZYTSLF'), hashtext(concat(v_mode, '|', v_hospital, '|', v_month)));
    if trim(coalesce(AS_CXTJ00, '0')) = '1' then
        delete from SF_ZYTSLF where JZRQ00 like v_month || '%' and KDZXBZ = v_mode and YYID00 = v_hospital;
    else
        delete from SF_ZYTSLF where KSRQ00 = AS_KSRQ00 and JZRQ00 = AS_JSRQ00 and KDZXBZ = v_mode and YYID00 = v_hospital;
    end if;
    insert into SF_ZYTSLF (YYID00, KSRQ00, JZRQ00, KSBH00, KSMC00, HJJE00, KDZXBZ, CZY000)
    select v_hospital, AS_KSRQ00, AS_JSRQ00, t.ks, coalesce(min(b.BMMC00), '其它'), sum(t.je), v_mode, kv_session_operator()
      from (select coalesce(m.KDKS00, 0) as ks, coalesce(m.HJJE00, 0) as je
              from SF_BRFY00 d
              join SF_FYMX00 m on m.DJH000 = d.DJH000
              join BM_YYSFXM x on x.SFXMID = m.XMBH00
             where v_mode = '0' and d.CZRQ00 between AS_KSRQ00 and AS_JSRQ00
               and x.GJBM00 in (select id00 from bm_zyts)
            union all
            select coalesce(z.ZXKSBH, 0),
                   case when coalesce(o.SL0000, 0) = 0 then 0
                        else round(i.SL0000 * i.JJJE00 * i.SFCS00 * z.ZXCS00 / o.SL0000, 2) end
              from yj_ywzxjl z
              join YJ_YW0000 o on o.YJDJH0 = z.YJDJH0 and o.SFDJH0 > 0
              join YJ_YWJJ00 i on i.YJDJH0 = o.YJDJH0
              join BM_YYSFXM x on x.SFXMID = i.SFXMID
             where v_mode = '1' and z.ZXRQ00 between AS_KSRQ00 and AS_JSRQ00
               and x.GJBM00 in (select id00 from bm_zyts)) t
      left join BM_BMBM00 b on b.BMBH00 = t.ks
     where v_hospital = '0' or rtrim(b.YYID00) = v_hospital
     group by t.ks;
end $$;
CALL kv_grant('SP_SF_ZYTSSR_TJ0000', 'definer');

-- ---------------------------------------------------------------- accounting vouchers

-- Refuses what is no single SELECT (or WITH ... SELECT) of the hospital's own.
create function kv_voucher_sql_error(a_sql text) returns varchar language sql immutable as $$
    select case
        when coalesce(btrim(a_sql), '') = '' then 'SQL取值语句不能为空!'
        when rtrim(btrim(a_sql), '; ' || chr(10) || chr(13) || chr(9)) ~ ';' then 'SQL取值语句只能是一条查询语句!'
        when btrim(a_sql) !~* '^(select|with)\s' then 'SQL取值语句只能是一条查询语句!'
        else '' end
$$;
CALL kv_grant('kv_voucher_sql_error', 'desk');

-- One voucher item's amount: its statement ($1 from date, $2 to date, $3 branch) run read-only,
-- inside a subtransaction that is undone afterwards, as one number (more rows or columns fail).
create function kv_voucher_amount(a_sql text, a_from varchar, a_to varchar, a_branch varchar) returns numeric
language plpgsql as $$
declare
    v_sql text := rtrim(btrim(a_sql), '; ' || chr(10) || chr(13) || chr(9));
    v numeric;
begin
    if kv_voucher_sql_error(a_sql) <> '' then perform kv_raise(kv_voucher_sql_error(a_sql)); end if;
    begin
        perform set_config('transaction_read_only', 'on', true);
        execute 'select cast((' || v_sql || ') as numeric)' into v using a_from, a_to, a_branch;
        raise exception using errcode = 'KVV01', message = coalesce(v::text, '');
    exception when sqlstate 'KVV01' then
        v := nullif(sqlerrm, '')::numeric;
    end;
    return coalesce(v, 0);
end $$;
CALL kv_grant('kv_voucher_amount', 'desk');

-- The voucher lines of a period for one branch and outpatient ('0') or inpatient ('1') business,
-- keyed by a new computation (AD_ID0000) the export reads; every item of SF_KJPZWH in its order,
-- its statement run with the caller's own rights under the statement time-out the caller set.
-- Computations older than a day are removed.
create procedure SP_SF_KJPZSJTJ(AS_TJYY00 varchar, AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_MZZYBZ varchar,
                                inout AD_ID0000 numeric default null)
language plpgsql as $$
declare
    v_branch varchar := trim(coalesce(AS_TJYY00, ''));
    v_flag varchar := trim(coalesce(AS_MZZYBZ, ''));
    v_timeout integer := (select setting::integer from pg_settings where name = 'statement_timeout');
    v_item record;
    v_amount numeric;
begin
    perform kv_require_module('Action_SF_KJPZDC');
    if coalesce(AS_KSRQ00, '') !~ '^[0-9]{8}$' or coalesce(AS_JSRQ00, '') !~ '^[0-9]{8}$' then
        perform kv_raise('统计日期不正确!');
    elsif AS_KSRQ00 > AS_JSRQ00 then
        perform kv_raise('开始日期不能大于结束日期');
    elsif v_flag not in ('0', '1') then
        perform kv_raise('门诊/住院标识不正确!');
    elsif not exists (select 1 from XT_YYXX00 where trim(YYID00) = v_branch) then
        perform kv_raise('请选择统计医院！');
    elsif v_timeout <= 0 or v_timeout > 600000 then
        perform kv_raise('凭证计算须在限时内执行!');
    end if;
    delete from SF_KJPZ00_TEMP where CJSJ00 < localtimestamp - interval '1 day';
    AD_ID0000 := nextval('SQ_SF_KJPZ00_TEMP_JSID00');
    for v_item in select * from SF_KJPZWH where trim(YYID00) = v_branch and MZZYBZ = v_flag::integer
                   order by XH0000, PZXMID loop
        begin
            v_amount := kv_voucher_amount(v_item.SQLSL0, AS_KSRQ00, AS_JSRQ00, v_branch);
        exception when query_canceled then
            raise;
        when others then
            perform kv_raise(concat('凭证项目"', trim(v_item.TJXM00), '"取值出错: ', sqlerrm));
        end;
        insert into SF_KJPZ00_TEMP (JSID00, PZZY00, KJKM00, JFJE00, DFJE00, BMBH00, XH0000)
        values (AD_ID0000, v_item.PZZY00, v_item.KJKM00, case when v_item.JDBZ00 = 0 then round(v_amount, 2) else 0 end,
                case when v_item.JDBZ00 = 1 then round(v_amount, 2) else 0 end, v_branch, v_item.XH0000);
    end loop;
end $$;
CALL kv_grant('SP_SF_KJPZSJTJ', 'desk');

-- Saves one voucher item (AD_PZXMID 0: a new one, its id from SQ_SF_kjpzwh_pzxmid, returned in
-- AD_PZXMID); refuses blank fields, an order that is no integer and a statement that is no single
-- query. The item window's right only.
create procedure SP_SF_KJPZWH_SAVE(AS_TJXM00 varchar, AS_KJKM00 varchar, AS_PZZY00 varchar, AD_MZZYBZ numeric,
                                   AS_YYID00 varchar, AD_JDBZ00 numeric, AS_XH0000 varchar, AS_SQLSL0 text,
                                   inout AD_PZXMID numeric default 0, inout AS_YHMSG0 varchar default null,
                                   inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_sqlmsg varchar := kv_voucher_sql_error(AS_SQLSL0);
begin
    perform kv_require_module('Action_SF_KJPZWH');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(trim(AS_TJXM00), '') = '' or coalesce(trim(AS_KJKM00), '') = '' or coalesce(trim(AS_PZZY00), '') = ''
       or coalesce(trim(AS_YYID00), '') = '' or coalesce(trim(AS_XH0000), '') = '' then
        AS_YHMSG0 := '内容未填写完全，不能保存！'; return;
    elsif trim(AS_XH0000) !~ '^-?[0-9]{1,9}$' then
        AS_YHMSG0 := '排序号必须是整数！'; AS_SYSMSG := concat('XH0000=', AS_XH0000); return;
    elsif coalesce(AD_MZZYBZ, -1) not in (0, 1) or coalesce(AD_JDBZ00, -1) not in (0, 1) then
        AS_YHMSG0 := '门/住标识或借/贷方不正确！'; return;
    elsif v_sqlmsg <> '' then
        AS_YHMSG0 := v_sqlmsg; return;
    end if;
    if coalesce(AD_PZXMID, 0) = 0 then
        AD_PZXMID := nextval('SQ_SF_kjpzwh_pzxmid');
        insert into SF_KJPZWH (PZXMID, TJXM00, KJKM00, PZZY00, MZZYBZ, YYID00, JDBZ00, XH0000, SQLSL0)
        values (AD_PZXMID, trim(AS_TJXM00), trim(AS_KJKM00), trim(AS_PZZY00), AD_MZZYBZ, trim(AS_YYID00), AD_JDBZ00,
                trim(AS_XH0000)::integer, trim(AS_SQLSL0));
    else
        update SF_KJPZWH set TJXM00 = trim(AS_TJXM00), KJKM00 = trim(AS_KJKM00), PZZY00 = trim(AS_PZZY00),
                             MZZYBZ = AD_MZZYBZ, YYID00 = trim(AS_YYID00), JDBZ00 = AD_JDBZ00,
                             XH0000 = trim(AS_XH0000)::integer, SQLSL0 = trim(AS_SQLSL0)
         where PZXMID = AD_PZXMID;
        if not found then
            AS_YHMSG0 := '该项目已被删除，不能保存！'; AS_SYSMSG := concat('PZXMID=', AD_PZXMID); return;
        end if;
    end if;
end $$;
CALL kv_grant('SP_SF_KJPZWH_SAVE', 'definer');

create procedure SP_SF_KJPZWH_DELETE(AD_PZXMID numeric, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_SF_KJPZWH');
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    delete from SF_KJPZWH where PZXMID = AD_PZXMID;
    if not found then AS_YHMSG0 := '该项目已被删除!'; AS_SYSMSG := concat('PZXMID=', AD_PZXMID); end if;
end $$;
CALL kv_grant('SP_SF_KJPZWH_DELETE', 'definer');
