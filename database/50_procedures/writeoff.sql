-- The write-off of charged prescriptions and orders and the prescription refund request. Each
-- locks the document it reverses, checks again under the lock what the window checked, and writes
-- the reversal the refund and correction windows pay back: a prescription copy naming the original
-- in BCCFH0, or an order row naming it in CXDJH0, with negative quantities and amount, unbilled
-- (DJH000/SFDJH0 0). A refusal raises its message; the caller ends its unit.

-- The ids "7*9*" as a desk sends them; a refusal for anything else.
create function kv_yj_star_ids(p_list varchar) returns numeric[]
language plpgsql immutable as $$
declare
    v_ids numeric[] := '{}';
    k text;
begin
    foreach k in array string_to_array(rtrim(coalesce(p_list, ''), '*'), '*') loop
        if trim(k) !~ '^[0-9]{1,14}$' then
            perform kv_raise(concat('处方明细号不正确,', k));
        end if;
        v_ids := v_ids || trim(k)::numeric;
    end loop;
    return v_ids;
end $$;
CALL kv_grant('kv_yj_star_ids', 'owner');

-- SP_YS_CFTY: the whole prescription P_CFLSH0 (blank-padded or not), lines PS_CFID00, reversed by a
-- write-off or a refund request. Only a charged prescription the pharmacy has not dispensed, not
-- itself a reversal and not reversed yet; the lines must be its own and not reversed.
create procedure SP_YS_CFTY(P_CFLSH0 varchar, PS_CFID00 varchar, P_CZYBH0 numeric, P_SFCP numeric,
                            inout P_OUT_CFLSH0 varchar default null)
language plpgsql as $$
declare
    v_cf numeric;
    v_op numeric := kv_operator_or(P_CZYBH0);
    v_ids numeric[];
    v_new numeric;
    v_total numeric;
    v_now timestamp := sysdate();
    c YF_MZCF00%rowtype;
    m YF_MZCFMX%rowtype;
begin
    perform kv_require_module('Act_FY_YJXMCX', 'Action_YF_CFTFSQ');
    if trim(coalesce(P_CFLSH0, '')) !~ '^[0-9]{1,14}$' then
        perform kv_raise('处方号不正确');
    end if;
    v_cf := trim(P_CFLSH0)::numeric;
    select * into c from YF_MZCF00 where CFLSH0 = v_cf for update;
    if not found then
        perform kv_raise(concat('处方', v_cf, '不存在'));
    end if;
    if c.BCCFH0 is not null then
        perform kv_raise('该处方是冲销处方,不能再冲销或退费');
    end if;
    if c.CFZT00 <> '1' or c.DJH000 = 0 or c.FYRQ00 is not null then
        perform kv_raise('该处方不是收过费且未发药状态无法作冲销操作！');
    end if;
    if exists (select 1 from YF_MZCF00 where BCCFH0 = v_cf) then
        perform kv_raise('该处方已经冲销或已申请退费,不能重复操作');
    end if;
    v_ids := kv_yj_star_ids(PS_CFID00);
    if cardinality(v_ids) = 0 then
        perform kv_raise('请选择退费处方');
    end if;
    if (select count(*) from YF_MZCFMX where CFLSH0 = v_cf and CXBZ00 = 'Z' and CFID00 = any (v_ids))
       <> (select count(distinct i) from unnest(v_ids) i) then
        perform kv_raise('处方明细不是该处方的或已经冲销,请刷新后再试');
    end if;
    v_new := SF_YK_GETLSH('MZYF_MZCFH')::numeric;
    select coalesce(sum(round(LSDJ00 * ypzsl0, 2)), 0) into v_total
      from YF_MZCFMX where CFLSH0 = v_cf and CFID00 = any (v_ids);
    c.CFLSH0 := v_new; c.BCCFH0 := v_cf; c.DJH000 := 0; c.CFZT00 := '0'; c.CFZJE0 := -v_total;
    c.SRRQ00 := to_char(v_now, 'YYYYMMDD'); c.SRSJ00 := to_char(v_now, 'HH24:MI:SS'); c.CZY000 := v_op;
    c.SFXJJZ := '0'; c.SDRZH0 := null; c.SDCKID := null; c.SDGZZ0 := null; c.SDPID0 := null; c.SDKSSJ := null;
    c.JZRQ00 := null; c.FYRQ00 := null; c.FYSJ00 := null; c.CFBBH0 := 0; c.FJFDJH := null;
    insert into YF_MZCF00 select (c).*;
    for m in select * from YF_MZCFMX where CFLSH0 = v_cf and CFID00 = any (v_ids) order by CFID00 loop
        m.CFID00 := nextval('SQ_YS_CFMX00_CFID00'); m.CFLSH0 := v_new; m.ypzsl0 := -m.ypzsl0; m.CXBZ00 := 'Z';
        insert into YF_MZCFMX select (m).*;
    end loop;
    update YF_MZCFMX set CXBZ00 = 'C' where CFLSH0 = v_cf and CFID00 = any (v_ids);
    P_OUT_CFLSH0 := v_new::text;
end $$;
CALL kv_grant('SP_YS_CFTY', 'definer');
-- SP_YJ_YWCX00: quantity PCXSL00 of charged order PYJDJH0 written off: a reversal order (CXDJH0 =
-- the order, SL0000 = -quantity) whose lines take back that part of the order's lines; with
-- PMXXMID only the line of that priced item. Never more than what is left, never 0 or less.
-- PSFZJTF "Y" asks the reversal to be paid back at once: it waits for the refund window as any.
create procedure SP_YJ_YWCX00(PYJDJH0 numeric, PCZY000 numeric, PCZYKS0 numeric, PSFZJTF text, PCXSL00 numeric,
                              PMXXMID numeric default null)
language plpgsql as $$
declare
    o YJ_YW0000%rowtype;
    v_op numeric := kv_operator_or(PCZY000);
    v_done numeric;
    v_new numeric;
    v_now timestamp := sysdate();
    r record;
begin
    perform kv_require_module('Act_FY_YJXMCX');
    select * into o from YJ_YW0000 where YJDJH0 = PYJDJH0 for update;
    if not found then
        perform kv_raise(concat('医技单号:', coalesce(PYJDJH0::text, '空'), '不存在'));
    end if;
    if o.CXDJH0 is not null then
        perform kv_raise('该医技单是冲销单,不能再冲销');
    end if;
    if o.SFDJH0 = 0 then
        perform kv_raise('该医技单未收费,不能冲销');
    end if;
    if PMXXMID is not null and not exists (select 1 from YJ_YWJJ00 where ID0000 = PMXXMID and YJDJH0 = o.YJDJH0) then
        perform kv_raise('计价项目不是该医技单的');
    end if;
    -- what is left: of the one item, or of every item (the order itself when it has none)
    select coalesce(max(CXSL00), null) into v_done from YJ_YWJJ00
     where YJDJH0 = o.YJDJH0 and (PMXXMID is null or ID0000 = PMXXMID);
    if v_done is null then
        select coalesce(-sum(SL0000), 0) into v_done from YJ_YW0000 where CXDJH0 = o.YJDJH0;
    end if;
    if PCXSL00 is null or PCXSL00 <= 0 or PCXSL00 > o.SL0000 - v_done then
        perform kv_raise(concat('冲销数量不正确,可冲销数量为', trim_scale(greatest(o.SL0000 - v_done, 0))));
    end if;
    if coalesce(PSFZJTF, 'N') not in ('Y', 'N') then
        perform kv_raise('退费标志不正确');
    end if;
    v_new := nextval('SQ_YJ_YW0000_YJDJH0');
    o.YJDJH0 := v_new; o.CXDJH0 := PYJDJH0; o.SL0000 := -PCXSL00; o.SFDJH0 := 0;
    o.KDRQ00 := to_char(v_now, 'YYYYMMDD'); o.KDSJ00 := to_char(v_now, 'HH24:MI:SS');
    o.KDYS00 := v_op; o.KDKS00 := coalesce(PCZYKS0, o.KDKS00);
    insert into YJ_YW0000 select (o).*;
    for r in
        select m.*, j.ID0000 as item, j.SFCS00
          from YJ_YWMX00 m join YJ_YWJJ00 j on j.MXID00 = m.ID0000
         where j.YJDJH0 = PYJDJH0 and (PMXXMID is null or j.ID0000 = PMXXMID)
         order by m.ID0000
    loop
        insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00, ZFBL00, GFBL00, JLDW00, CXBZ00)
        values (nextval('SQ_YJ_YWMX00_ID0000'), v_new, r.SFDM00, r.XMDJ00, -(r.SFCS00 * PCXSL00), r.ZFBL00, r.GFBL00,
                r.JLDW00, 'Z');
        update YJ_YWJJ00 set CXSL00 = CXSL00 + PCXSL00 where ID0000 = r.item;
    end loop;
    if not found and PMXXMID is null then
        -- an order charged on lines without priced items: its lines in proportion
        insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00, ZFBL00, GFBL00, JLDW00, CXBZ00)
        select nextval('SQ_YJ_YWMX00_ID0000'), v_new, m.SFDM00, m.XMDJ00,
               -round(m.XMSL00 * PCXSL00 / nullif((select SL0000 from YJ_YW0000 where YJDJH0 = PYJDJH0), 0), 4),
               m.ZFBL00, m.GFBL00, m.JLDW00, 'Z'
          from YJ_YWMX00 m where m.YJDJH0 = PYJDJH0 and m.CXBZ00 = 'Z';
    end if;
end $$;
CALL kv_grant('SP_YJ_YWCX00', 'definer');

-- SP_YJ_CXCX00_BFCX00: write-off document PYJDJH0 taken back, while no refund or correction has
-- paid it (SFDJH0 0). The order it reverses is locked first, as the write-off locks it.
create procedure SP_YJ_CXCX00_BFCX00(PYJDJH0 numeric, PCZY000 numeric, PCZYKS0 numeric)
language plpgsql as $$
declare
    v_orig numeric;
    x YJ_YW0000%rowtype;
    r record;
begin
    perform kv_operator_or(PCZY000);
    perform kv_require_module('Act_FY_YJXMCX');
    select CXDJH0 into v_orig from YJ_YW0000 where YJDJH0 = PYJDJH0;
    if v_orig is null then
        perform kv_raise(concat('医技单号:', coalesce(PYJDJH0::text, '空'), '不是冲销单'));
    end if;
    perform 1 from YJ_YW0000 where YJDJH0 = v_orig for update;
    select * into x from YJ_YW0000 where YJDJH0 = PYJDJH0 for update;
    if not found or x.CXDJH0 is distinct from v_orig then
        perform kv_raise('该冲销单已经撤消,请刷新后再试');
    end if;
    if x.SFDJH0 <> 0 then
        perform kv_raise('该冲销单已经退款或更正,不能撤消');
    end if;
    for r in
        select j.ID0000, -m.XMSL00 / nullif(j.SFCS00, 0) as qty
          from YJ_YWMX00 m join YJ_YWJJ00 j on j.YJDJH0 = v_orig and j.SFXMID = m.SFDM00
         where m.YJDJH0 = PYJDJH0
    loop
        update YJ_YWJJ00 set CXSL00 = greatest(CXSL00 - r.qty, 0) where ID0000 = r.ID0000;
    end loop;
    delete from YJ_YWMX00 where YJDJH0 = PYJDJH0;
    delete from YJ_YW0000 where YJDJH0 = PYJDJH0;
end $$;
CALL kv_grant('SP_YJ_CXCX00_BFCX00', 'definer');
