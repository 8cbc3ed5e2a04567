-- The monthly hand-overs of the district schemes, one implementation for every kind of them: a
-- kind names its hand-over table, its visit class, its summary and detail tables and the module
-- right of its window. Table names come only from this fixed list.
--   XEXM  employee limited items      SF_PYJJXX '13'  SF_XEXMHZ / SF_XEXMMX
--   JMMM  residents' chronic diseases SF_PYJMYJ '12'  SF_MMXMHZ / SF_MMXMMX (rows carry JZLB)
--   JMMT  residents' particular items    SF_PYJMYJ '22'  SF_MMXMHZ / SF_MMXMMX (rows carry JZLB)
--   FHXM  employee checks            SF_PYJJXX '22'  SF_FHXMHZ / SF_FHXMMX
create function kv_handover_kind(p_kind text, out ledger text, out jzlb text, out hz text, out mx text,
                                 out module text, out classed boolean)
language plpgsql immutable as $$
begin
    select k.l, k.c, k.h, k.m, k.a, k.x into ledger, jzlb, hz, mx, module, classed
      from (values ('XEXM', 'sf_pyjjxx', '13', 'sf_xexmhz', 'sf_xexmmx', 'Action_BB_XEXMFYHZXX', false),
                   ('JMMM', 'sf_pyjmyj', '12', 'sf_mmxmhz', 'sf_mmxmmx', 'Action_BB_PYJMMMXMFYHZXX', true),
                   ('JMMT', 'sf_pyjmyj', '22', 'sf_mmxmhz', 'sf_mmxmmx', 'Action_BB_PYJMMTXMFYHZXX', true),
                   ('FHXM', 'sf_pyjjxx', '22', 'sf_fhxmhz', 'sf_fhxmmx', 'Action_BB_FHXMFYHZXX', false))
           as k(n, l, c, h, m, a, x)
     where k.n = upper(trim(coalesce(p_kind, '')));
    if not found then
        raise exception 'unknown hand-over kind %', p_kind using errcode = 'invalid_parameter_value';
    end if;
end $$;
CALL kv_grant('kv_handover_kind', 'desk');

-- The summary and detail rows of one hand-over of a kind (its own visit class where the rows carry one).
create function kv_handover_rows_delete(p_kind text, p_jjywh text) returns void language plpgsql as $$
declare
    k record := kv_handover_kind(p_kind);
    v_own text := case when k.classed then ' and JZLB = $2' else '' end;
begin
    execute format('delete from %I where JJYWH = $1%s', k.hz, v_own) using p_jjywh, k.jzlb;
    execute format('delete from %I where JJYWH = $1%s', k.mx, v_own) using p_jjywh, k.jzlb;
end $$;
CALL kv_grant('kv_handover_rows_delete', 'owner');

-- SP_SF_JJXX_ADD: the pending hand-over of a cut-off date, committed before the scheme is asked,
-- so a hand-over the scheme makes is listed here whatever becomes of the desk. One cut-off date has
-- one live hand-over per kind: a second desk asking for it waits for the first and is then refused.
create procedure SP_SF_JJXX_ADD(AS_JJLX00 varchar, AS_JJJZRQ varchar, inout AD_JLID00 numeric default null,
                                inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
    v_day varchar := trim(coalesce(AS_JJJZRQ, ''));
    v_no varchar;
    v_id bigint;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JLID00 := 0;
    perform kv_require_module(k.module);
    if not kv_is_day(v_day) then
        AS_YHMSG0 := concat('统计截止日期', v_day, '不是有效的日期(yyyymmdd)!'); return;
    end if;
    perform pg_advisory_xact_lock(hashtext(k.ledger || k.jzlb), hashtext(v_day));
    execute format('select JLID00, JJYWH from %I where JZLB00 = $1 and JJJZRQ = $2 and ZT0000 <> ''C'' order by JLID00 limit 1',
                   k.ledger)
       into v_id, v_no using k.jzlb, v_day;
    if v_id is not null then
        AS_YHMSG0 := concat('截止日期', v_day, '已有费用汇总统计',
                            case when v_no is null then '(正在生成)' else concat('(交接业务号', v_no, ')') end,
                            ',不能再生成!');
        return;
    end if;
    execute format('insert into %I (JZLB00, JJQSRQ, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)'
                   ' values ($1, null, $2, to_char(localtimestamp, ''YYYYMMDD''), to_char(localtimestamp, ''HH24:MI:SS''), $3, ''P'')'
                   ' returning JLID00', k.ledger)
       into AD_JLID00 using k.jzlb, v_day, kv_operator_or(0);
end $$;
CALL kv_grant('SP_SF_JJXX_ADD', 'definer');

-- SP_SF_JJXX_SET: the pending hand-over gets the number the scheme gave; an empty number or one
-- already on file for the kind is refused (the row stays pending, listed).
create procedure SP_SF_JJXX_SET(AS_JJLX00 varchar, AD_JLID00 numeric, AS_JJYWH varchar,
                                inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
    v_no varchar := trim(coalesce(AS_JJYWH, ''));
    v_n integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(k.module);
    if v_no = '' then
        AS_YHMSG0 := '医保返回的交接业务号为空!'; return;
    end if;
    execute format('select count(*) from %I where JJYWH = $1 and JZLB00 = $2 and JLID00 <> $3', k.ledger)
       into v_n using v_no, k.jzlb, AD_JLID00;
    if v_n > 0 then
        AS_YHMSG0 := concat('交接业务号', v_no, '已经存在!'); return;
    end if;
    execute format('update %I set JJYWH = $1, ZT0000 = ''N'' where JLID00 = $2 and JZLB00 = $3 and ZT0000 = ''P''', k.ledger)
      using v_no, AD_JLID00, k.jzlb;
    get diagnostics v_n = row_count;
    if v_n = 0 then
        AS_YHMSG0 := '该费用汇总统计已不在等待状态!'; return;
    end if;
end $$;
CALL kv_grant('SP_SF_JJXX_SET', 'definer');

-- SP_SF_JJXX_DROP: a pending hand-over the scheme did not make (its answer was a refusal).
create procedure SP_SF_JJXX_DROP(AS_JJLX00 varchar, AD_JLID00 numeric,
                                 inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(k.module);
    execute format('delete from %I where JLID00 = $1 and JZLB00 = $2 and ZT0000 = ''P''', k.ledger) using AD_JLID00, k.jzlb;
end $$;
CALL kv_grant('SP_SF_JJXX_DROP', 'definer');

-- SP_SF_JJXX_STORE: the scheme's summary and detail of a hand-over, replacing what was stored, in
-- one unit (rows as JSON arrays of objects named by the tables' columns, amounts as texts). The
-- hand-over's row is locked first, so a cancel and a fetch of one hand-over run one after the other.
create procedure SP_SF_JJXX_STORE(AS_JJLX00 varchar, AS_JJYWH varchar, AS_HZ text, AS_MX text,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
    v_state varchar;
    v_extra jsonb;
    v_step text := 'HZ';
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(k.module);
    execute format('select ZT0000 from %I where JJYWH = $1 and JZLB00 = $2 for update', k.ledger)
       into v_state using AS_JJYWH, k.jzlb;
    if v_state is null or v_state not in ('N', 'F') then
        AS_YHMSG0 := concat('交接业务号', AS_JJYWH, '不存在或已取消!'); return;
    end if;
    -- the number and the visit class are the hand-over's own (the rows come without them)
    v_extra := case when k.classed then jsonb_build_object('jjywh', AS_JJYWH, 'jzlb', k.jzlb)
                    else jsonb_build_object('jjywh', AS_JJYWH) end;
    perform kv_handover_rows_delete(AS_JJLX00, AS_JJYWH);
    execute format('insert into %1$I select * from jsonb_populate_recordset(jsonb_populate_record(null::%1$I, $1), $2)', k.hz)
      using v_extra, coalesce(AS_HZ, '[]')::jsonb;
    v_step := 'MX';
    execute format('insert into %1$I select * from jsonb_populate_recordset(jsonb_populate_record(null::%1$I, $1), $2)', k.mx)
      using v_extra, coalesce(AS_MX, '[]')::jsonb;
    execute format('update %I set ZT0000 = ''F'' where JJYWH = $1 and JZLB00 = $2', k.ledger) using AS_JJYWH, k.jzlb;
exception
    -- nothing of the fetch stays; SYSMSG names the list ("HZ" summary, "MX" detail) and the cause
    when others then
        AS_YHMSG0 := case when SQLSTATE in ('22P02', '22003', '22001', '23502', '22023', '42804', '22007', '22008')
                          then '医保返回的汇总或明细数据不合法,未保存!' else SQLERRM end;
        AS_SYSMSG := v_step || ': ' || SQLERRM;
end $$;
CALL kv_grant('SP_SF_JJXX_STORE', 'definer');

-- SP_SF_JJXX_CANCELLING: the hand-over is about to be cancelled at the scheme (2204): marked 'X'
-- first, so a cancel the scheme accepts while this side fails right after is not taken for a live
-- hand-over (fetched, or cancelled as if never asked). AS_ZT0000 gets the state it had.
create procedure SP_SF_JJXX_CANCELLING(AS_JJLX00 varchar, AS_JJYWH varchar, inout AS_ZT0000 varchar default null,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AS_ZT0000 := '';
    perform kv_require_module(k.module);
    execute format('select ZT0000 from %I where JJYWH = $1 and JZLB00 = $2 for update', k.ledger)
       into AS_ZT0000 using AS_JJYWH, k.jzlb;
    if AS_ZT0000 is null or AS_ZT0000 not in ('N', 'F', 'X') then
        AS_YHMSG0 := concat('交接业务号', AS_JJYWH, '不存在或已取消!'); AS_ZT0000 := ''; return;
    end if;
    execute format('update %I set ZT0000 = ''X'' where JJYWH = $1 and JZLB00 = $2', k.ledger) using AS_JJYWH, k.jzlb;
end $$;
CALL kv_grant('SP_SF_JJXX_CANCELLING', 'definer');

-- SP_SF_JJXX_UNCANCEL: the scheme refused the cancel: the hand-over is live again, in the state it
-- had ('N' or 'F'); for one whose earlier state is not known, 'F' when it holds rows, else 'N'.
create procedure SP_SF_JJXX_UNCANCEL(AS_JJLX00 varchar, AS_JJYWH varchar, AS_ZT0000 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
    v_own text := case when k.classed then ' and JZLB = $2' else '' end;
    v_state varchar := case when AS_ZT0000 in ('N', 'F') then AS_ZT0000 end;
    v_rows boolean;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(k.module);
    if v_state is null then
        execute format('select exists (select 1 from %I where JJYWH = $1%s) or exists (select 1 from %I where JJYWH = $1%s)',
                       k.hz, v_own, k.mx, v_own)
           into v_rows using AS_JJYWH, k.jzlb;
        v_state := case when v_rows then 'F' else 'N' end;
    end if;
    execute format('update %I set ZT0000 = $3 where JJYWH = $1 and JZLB00 = $2 and ZT0000 = ''X''', k.ledger)
      using AS_JJYWH, k.jzlb, v_state;
end $$;
CALL kv_grant('SP_SF_JJXX_UNCANCEL', 'definer');

-- SP_SF_JJXX_CANCELLED: the scheme has cancelled the hand-over; marked so at once, so it is listed
-- as cancelled there until its rows are gone here.
create procedure SP_SF_JJXX_CANCELLED(AS_JJLX00 varchar, AS_JJYWH varchar,
                                      inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
    v_n integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(k.module);
    execute format('update %I set ZT0000 = ''C'' where JJYWH = $1 and JZLB00 = $2', k.ledger) using AS_JJYWH, k.jzlb;
    get diagnostics v_n = row_count;
    if v_n = 0 then
        AS_YHMSG0 := concat('交接业务号', AS_JJYWH, '不存在!');
    end if;
end $$;
CALL kv_grant('SP_SF_JJXX_CANCELLED', 'definer');

-- SP_SF_JJXX_DEL: the rows of a hand-over cancelled at the scheme, all in one unit.
create procedure SP_SF_JJXX_DEL(AS_JJLX00 varchar, AS_JJYWH varchar,
                                inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k record := kv_handover_kind(AS_JJLX00);
    v_state varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(k.module);
    execute format('select ZT0000 from %I where JJYWH = $1 and JZLB00 = $2 for update', k.ledger)
       into v_state using AS_JJYWH, k.jzlb;
    if v_state is distinct from 'C' then
        AS_YHMSG0 := concat('交接业务号', AS_JJYWH, '未在医保取消,不能删除!'); return;
    end if;
    perform kv_handover_rows_delete(AS_JJLX00, AS_JJYWH);
    execute format('delete from %I where JJYWH = $1 and JZLB00 = $2', k.ledger) using AS_JJYWH, k.jzlb;
end $$;
CALL kv_grant('SP_SF_JJXX_DEL', 'definer');
