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
