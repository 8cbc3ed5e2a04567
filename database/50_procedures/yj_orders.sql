-- The order windows' server entries: an order added, changed or deleted (SP_YJ_XMWH), priced
-- (SP_YJ_YWJJ00, SP_YJ_YWJJTZ for a group) and grouped (SP_YJ_YWTZ). Each refuses by raising
-- (kv_raise), before it writes; the caller's unit ends with its "Commit" or "RollBack".

-- Why an order can no longer be changed by the order windows, or NULL: charged, a reversal or
-- reversed, or moved on by the departments ('0', '1' open; '5' open under a refund doubt).
create function kv_yj_order_fixed_error(p_order YJ_YW0000) returns varchar
language sql stable as $$
    select case
        when p_order.SFDJH0 <> 0 then concat('医技单号:', p_order.YJDJH0, '已经收费,不能修改!')
        when coalesce(p_order.CXDJH0, 0) <> 0 then concat('医技单号:', p_order.YJDJH0, '是冲销单,不能修改!')
        when exists (select 1 from YJ_YW0000 x where x.CXDJH0 = p_order.YJDJH0)
            then concat('医技单号:', p_order.YJDJH0, '已经冲销,不能修改!')
        when p_order.XMZT00 not in ('0', '1', '5') then concat('医技单号:', p_order.YJDJH0, '已经执行,不能修改!')
    end
$$;
CALL kv_grant('kv_yj_order_fixed_error', 'desk');

-- A "YYYYMMDD" that is a day of the calendar.
create function kv_yj_is_date(p_text text) returns boolean
language plpgsql immutable as $$
begin
    return p_text ~ '^[0-9]{8}$' and to_char(to_date(p_text, 'YYYYMMDD'), 'YYYYMMDD') = p_text;
exception when others then
    return false;
end $$;
CALL kv_grant('kv_yj_is_date', 'desk');

-- The order locked, or raised when it does not exist.
create function kv_yj_order_lock(p_yjdjh numeric) returns YJ_YW0000
language plpgsql as $$
declare
    o YJ_YW0000%rowtype;
begin
    select * into o from YJ_YW0000 where YJDJH0 = p_yjdjh for update;
    if not found then
        perform kv_raise(concat('医技单号:', coalesce(p_yjdjh::text, '空'), '不存在'));
    end if;
    return o;
end $$;
CALL kv_grant('kv_yj_order_lock', 'owner');

-- The order's sub-items become the given ones: a JSON array of {"zlxmid": n, "sl": q} (sl 1 when
-- left out). Each must be the item itself or one of its sub-items (YJ_ZLXMMX, or as the edit dialog
-- finds them: an orderable item coded as the item's code and three characters); at least one.
create function kv_yj_order_details(p_order YJ_YW0000, p_details text) returns void
language plpgsql as $$
declare
    v_bad integer;
begin
    if coalesce(json_typeof(p_details::json), '') <> 'array' or json_array_length(p_details::json) = 0 then
        perform kv_raise('明细项目至少要选择一个！');
    end if;
    select coalesce(min(d.zlxmid), 0) into v_bad
      from json_to_recordset(p_details::json) as d(zlxmid integer, sl numeric)
     where d.zlxmid is null or coalesce(d.sl, 1) <= 0 or coalesce(d.sl, 1) >= 1e10
        or not (d.zlxmid = p_order.ZLXMID
                or exists (select 1 from YJ_ZLXMMX m where m.SJXMID = p_order.ZLXMID and m.ZXMID0 = d.zlxmid)
                or exists (select 1 from BM_ZLZD00 s join BM_ZLZD00 i on i.ZLXMID = p_order.ZLXMID
                            where s.ZLXMID = d.zlxmid and s.LBBZ00 = 0 and s.SFYXSQ = 'Y'
                              and length(s.ZLXMBH) = length(i.ZLXMBH) + 3 and length(s.ZLXMBH) <= 10
                              and left(s.ZLXMBH, length(i.ZLXMBH)) = i.ZLXMBH))
    having count(*) > 0;
    if found then
        perform kv_raise(concat('明细项目', v_bad, '不是该项目的明细或数量不对'));
    end if;
    delete from YJ_YWXMMX where YJDJH0 = p_order.YJDJH0;
    insert into YJ_YWXMMX (ID0000, YJDJH0, ZLXMID, XMMC00, JGDW00, CKZ000, SL0000)
    select nextval('SQ_YJ_YWMX00_ID0000'), p_order.YJDJH0, d.zlxmid, z.ZLXMJC, z.JGDW00, z.CKZ000, coalesce(d.sl, 1)
      from (select distinct on (x.zlxmid) x.zlxmid, x.sl, x.n
              from rows from (json_to_recordset(p_details::json) as (zlxmid integer, sl numeric)) with ordinality as x(zlxmid, sl, n)
             order by x.zlxmid, x.n) d
      join BM_ZLZD00 z on z.ZLXMID = d.zlxmid
     order by d.n;
end $$;
CALL kv_grant('kv_yj_order_details', 'owner');

-- The group of a locked order that another joins: its own, or a new one given to it first.
create function kv_yj_group_of(p_lead YJ_YW0000) returns numeric
language plpgsql as $$
declare
    v_group numeric := p_lead.YJFZH0;
begin
    if v_group is null then
        v_group := nextval('SQ_YJ_YW0000_YJFZH0');
        update YJ_YW0000 set YJFZH0 = v_group where YJDJH0 = p_lead.YJDJH0;
        update YJ_YWJJ00 set YJFZH0 = v_group where YJDJH0 = p_lead.YJDJH0;
    end if;
    return v_group;
end $$;
CALL kv_grant('kv_yj_group_of', 'owner');

-- SP_YJ_XMWH: 'A' adds an order (PNEWDJH its number; PYJDJH0 an open order of the same visit and
-- quantity whose sample it shares: the two are grouped), 'E' changes one, 'D' deletes one
-- (PYJDJH0) or one sub-item row (PYWMXID; the last one takes the order with it). PMXXM00, ours,
-- carries the sub-items of 'A' and 'E' (kv_yj_order_details), so a save is one call. An order added
-- here was written at this desk for the ordering doctor (yjlrbz 'Y', the maintenance window may
-- delete it); 'N' marks orders other departments' own stations wrote.
create procedure SP_YJ_XMWH(
    PYJDJH0 numeric default null, PYJKSBH numeric default null, PBRID00 numeric default null,
    PZYGHID numeric default null, PYEXM00 text default null, PBRXM00 text default null, PXB0000 text default null,
    PCSRQ00 text default null, PZLXMID numeric default null, PKDYS00 numeric default null,
    PKDKSBH numeric default null, PLRXM00 text default null, PJZBZ00 text default null, PBWMC00 text default null,
    PZDID00 text default null, PMZZYBZ text default null, PSL0000 numeric default null, PBZ0000 text default null,
    PYWMXID numeric default null, POPNAME text default null, inout PNEWDJH numeric default null,
    PDQBQ00 numeric default null, PMXXM00 text default null)
language plpgsql as $$
declare
    v_op    text := upper(trim(coalesce(POPNAME, '')));
    v_kind  text := coalesce(nullif(trim(coalesce(PMZZYBZ, '')), ''), '0');
    v_brid  numeric := coalesce(PBRID00, 0);
    v_no    varchar;
    v_name  text;
    v_sex   text;
    v_birth text;
    v_lrxm  text;
    v_msg   varchar;
    v_item  BM_ZLZD00%rowtype;
    v_share YJ_YW0000%rowtype;
    v_group numeric;
    v_now   timestamp := sysdate();
    v_opid  numeric := kv_session_operator();
    o       YJ_YW0000%rowtype;
    v_row   YJ_YWXMMX%rowtype;
begin
    perform kv_require_family('charge');  -- fee entry opens the order windows
    PNEWDJH := null;
    if v_op not in ('A', 'E', 'D') then
        perform kv_raise(concat('操作标志不正确:', v_op));
    end if;

    if v_op = 'D' then
        if PYJDJH0 is null and PYWMXID is not null then
            select * into v_row from YJ_YWXMMX where ID0000 = PYWMXID;
            if not found then
                perform kv_raise(concat('明细项目', PYWMXID, '不存在'));
            end if;
            o := kv_yj_order_lock(v_row.YJDJH0);
            v_msg := kv_yj_order_fixed_error(o);
            if v_msg is not null then perform kv_raise(v_msg); end if;
            delete from YJ_YWXMMX where ID0000 = PYWMXID;
            if exists (select 1 from YJ_YWXMMX where YJDJH0 = o.YJDJH0) then
                return;
            end if;
        else
            o := kv_yj_order_lock(PYJDJH0);
            v_msg := kv_yj_order_fixed_error(o);
            if v_msg is not null then perform kv_raise(v_msg); end if;
        end if;
        -- the order with its sub-items, priced items and their uncharged lines
        delete from YJ_YWMX00 m where m.ID0000 in (select j.MXID00 from YJ_YWJJ00 j where j.YJDJH0 = o.YJDJH0);
        delete from YJ_YWJJ00 where YJDJH0 = o.YJDJH0;
        delete from YJ_YWXMMX where YJDJH0 = o.YJDJH0;
        delete from YJ_YW0000 where YJDJH0 = o.YJDJH0;
        return;
    end if;

    -- 'A' and 'E': the fields both take
    v_msg := coalesce(kv_number_error(PSL0000, 'YJ_YW0000.SL0000', '数量', 2),
                      kv_text_error(trim(PYEXM00), 'YJ_YW0000.YEXM00', '婴儿姓名'),
                      kv_text_error(trim(PBWMC00), 'YJ_YW0000.BWMC00', '部位说明'),
                      kv_text_error(trim(PBZ0000), 'YJ_YW0000.BZ0000', '备注'),
                      kv_text_error(trim(PZDID00), 'YJ_YW0000.ZDID00', '临床诊断'));
    if v_msg is not null then perform kv_raise(v_msg); end if;
    if coalesce(nullif(trim(coalesce(PJZBZ00, '')), ''), 'N') not in ('Y', 'N') then
        perform kv_raise('急诊标志不正确');
    end if;
    select * into v_item from BM_ZLZD00 where ZLXMID = PZLXMID and LBBZ00 = 0;
    if not found then
        perform kv_raise(concat('诊疗项目', coalesce(PZLXMID::text, '空'), '不存在'));
    elsif v_op = 'A' and v_item.SFYXSQ <> 'Y' then
        perform kv_raise(concat('诊疗项目', v_item.ZLXMJC, '不能申请'));
    end if;
    if not exists (select 1 from BM_BMBM00 where BMBH00 = PYJKSBH) then
        perform kv_raise('该项目有两个以上执行科室，请选择其中一个！');
    end if;
    if PKDKSBH is not null and not exists (select 1 from BM_BMBM00 where BMBH00 = PKDKSBH) then
        perform kv_raise('没有开单科室，不能保存');
    end if;
    if PKDYS00 is not null and not exists (select 1 from BM_YGBM00 where YGBH00 = PKDYS00) then
        perform kv_raise('没有开单医生，不能保存');
    end if;
    if nullif(trim(coalesce(PZDID00, '')), '') is not null
       and not exists (select 1 from XT_ICD900 where ICD900 = trim(PZDID00)) then
        perform kv_raise(concat('临床诊断', trim(PZDID00), '不存在'));
    end if;
    v_lrxm := coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = v_opid), nullif(trim(coalesce(PLRXM00, '')), ''));
    v_lrxm := left(v_lrxm, 10);

    if v_op = 'E' then
        o := kv_yj_order_lock(PYJDJH0);
        v_msg := kv_yj_order_fixed_error(o);
        if v_msg is not null then perform kv_raise(v_msg); end if;
        if o.YJFZH0 is not null and PSL0000 <> o.SL0000
           and exists (select 1 from YJ_YW0000 g where g.YJFZH0 = o.YJFZH0 and g.YJDJH0 <> o.YJDJH0) then
            perform kv_raise('数量不相等的项目不能同组！');
        end if;
        if o.MZZYBZ = '1' and PDQBQ00 is null then
            perform kv_raise('住院病人要选择病区!');
        end if;
        if o.BRID00 = 0 then
            v_name := nullif(trim(coalesce(PBRXM00, '')), '');
            v_birth := nullif(trim(coalesce(PCSRQ00, '')), '');
            if v_name is null then perform kv_raise('未指定病人，不能保存'); end if;
            v_msg := coalesce(kv_text_error(v_name, 'YJ_YW0000.BRXM00', '姓名'),
                              kv_text_error(trim(PXB0000), 'YJ_YW0000.XB0000', '性别'));
            if v_msg is not null then perform kv_raise(v_msg); end if;
            if v_birth is not null and not kv_yj_is_date(v_birth) then
                perform kv_raise('出生日期不正确');
            end if;
        end if;
        update YJ_YW0000
           set YJKS00 = PYJKSBH, ZLXMID = PZLXMID, ZLXMJC = v_item.ZLXMJC, SL0000 = PSL0000,
               KDYS00 = coalesce(PKDYS00, KDYS00), KDKS00 = coalesce(PKDKSBH, KDKS00),
               YEXM00 = nullif(trim(coalesce(PYEXM00, '')), ''),
               JZBZ00 = coalesce(nullif(trim(coalesce(PJZBZ00, '')), ''), 'N'),
               BWMC00 = nullif(trim(coalesce(PBWMC00, '')), ''), BZ0000 = nullif(trim(coalesce(PBZ0000, '')), ''),
               ZDID00 = nullif(trim(coalesce(PZDID00, '')), ''),
               KDBQ00 = case when MZZYBZ = '1' then PDQBQ00 else KDBQ00 end,
               BRXM00 = case when BRID00 = 0 then v_name else BRXM00 end,
               XB0000 = case when BRID00 = 0 then nullif(trim(coalesce(PXB0000, '')), '') else XB0000 end,
               CSRQ00 = case when BRID00 = 0 then v_birth else CSRQ00 end,
               LRXM00 = coalesce(v_lrxm, LRXM00)
         where YJDJH0 = o.YJDJH0
        returning * into o;
        if PMXXM00 is not null then
            perform kv_yj_order_details(o, PMXXM00);
        end if;
        return;
    end if;

    -- 'A': the visit, or a person by name without one
    if v_kind not in ('0', '1') then
        perform kv_raise(concat('门诊住院标志不正确:', v_kind));
    end if;
    if v_brid = 0 then
        v_kind := '0';
        v_no := '0';
        v_name := nullif(trim(coalesce(PBRXM00, '')), '');
        v_sex := nullif(trim(coalesce(PXB0000, '')), '');
        v_birth := nullif(trim(coalesce(PCSRQ00, '')), '');
        if v_name is null then perform kv_raise('未指定病人，不能保存'); end if;
        v_msg := coalesce(kv_text_error(v_name, 'YJ_YW0000.BRXM00', '姓名'),
                          kv_text_error(v_sex, 'YJ_YW0000.XB0000', '性别'));
        if v_msg is not null then perform kv_raise(v_msg); end if;
        if v_birth is not null and not kv_yj_is_date(v_birth) then
            perform kv_raise('出生日期不正确');
        end if;
    elsif v_kind = '0' then
        select r.GHH000 into v_no from SF_BRXXB0 r where r.GHID00 = PZYGHID and r.BRID00 = v_brid and r.THBZ00 = '1';
        if not found then
            perform kv_raise('没有有效挂号！');
        end if;
    else
        select z.ZYH000 into v_no from ZY_BRXXB0 z where z.ZYID00 = PZYGHID and z.BRID00 = v_brid;
        if not found or v_no is null then
            perform kv_raise(concat('住院号', coalesce(PZYGHID::text, '空'), '不存在'));
        end if;
        if PDQBQ00 is null or not exists (select 1 from bq_brldxx w where w.ZYID00 = PZYGHID and w.bqh000 = PDQBQ00) then
            perform kv_raise('住院病人要选择病区!');
        end if;
    end if;
    if v_brid <> 0 then
        select p.BRXM00, p.BRXB00, p.BRCSRQ into v_name, v_sex, v_birth from BM_BRXXB0 p where p.BRID00 = v_brid;
        if not found then
            perform kv_raise(concat('病人ID', v_brid, '不存在'));
        end if;
        v_name := left(v_name, 10);
    end if;

    if PYJDJH0 is not null then
        -- the same sample: an open order of this visit and name, of the same quantity
        v_share := kv_yj_order_lock(PYJDJH0);
        v_msg := kv_yj_order_fixed_error(v_share);
        if v_msg is not null then perform kv_raise(v_msg); end if;
        if v_share.ZYHGHH is distinct from v_no or v_share.BRID00 <> v_brid
           or (v_brid = 0 and v_share.BRXM00 is distinct from v_name) then
            perform kv_raise('不同的病人不能同组');
        end if;
        if v_share.SL0000 <> PSL0000 then
            perform kv_raise('数量不相等的项目不能同组！');
        end if;
        v_group := kv_yj_group_of(v_share);
    end if;

    PNEWDJH := nextval('SQ_YJ_YW0000_YJDJH0');
    insert into YJ_YW0000 (YJDJH0, YJFZH0, BRID00, ZYHGHH, ZYGHID, MZZYBZ, BRXM00, XB0000, CSRQ00, YEXM00,
                           ZLXMID, ZLXMJC, SL0000, KDYS00, KDKS00, YJKS00, KDRQ00, KDSJ00, LRXM00, JZBZ00,
                           BWMC00, BZ0000, ZDID00, KDBQ00, XMZT00, CXDJH0, SFDJH0, yjlrbz)
    values (PNEWDJH, v_group, v_brid, v_no, case when v_brid = 0 then 0 else PZYGHID end, v_kind, v_name,
            left(v_sex, 8), v_birth, case when v_kind = '1' then nullif(trim(coalesce(PYEXM00, '')), '') end,
            PZLXMID, v_item.ZLXMJC, PSL0000, coalesce(PKDYS00, v_opid), PKDKSBH, PYJKSBH,
            to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), v_lrxm,
            coalesce(nullif(trim(coalesce(PJZBZ00, '')), ''), 'N'),
            nullif(trim(coalesce(PBWMC00, '')), ''), nullif(trim(coalesce(PBZ0000, '')), ''),
            nullif(trim(coalesce(PZDID00, '')), ''), case when v_kind = '1' then PDQBQ00 end, '1', null, 0,
            -- written at this system's desks, so their own: 'N' marks the doctors' stations' orders
            'Y')
    returning * into o;
    if PMXXM00 is not null then
        perform kv_yj_order_details(o, PMXXM00);
    end if;
end $$;
CALL kv_grant('SP_YJ_XMWH', 'definer');

-- SP_YJ_YWJJ00: prices one order: one priced item and one charge line per fee item of its
-- treatment item (YJ_ZLXMJJ), at the fee item's price, SFCS00 times the order's quantity, the
-- self-pay part by the patient's ratio. A fee item priced before keeps its line (and the
-- reductions on it, at most the new amount); one no longer priced goes with its line. PCXJJ00 0
-- prices only an order not priced yet.
create procedure SP_YJ_YWJJ00(PYJDJH0 numeric default null, PCXJJ00 numeric default 1)
language plpgsql as $$
declare
    o      YJ_YW0000%rowtype;
    p      record;
    r      record;
    v_msg  varchar;
    v_xh   integer;
    v_line numeric;
begin
    perform kv_require_family('charge');
    o := kv_yj_order_lock(PYJDJH0);
    v_msg := kv_yj_order_fixed_error(o);
    if v_msg is not null then perform kv_raise(v_msg); end if;
    if coalesce(PCXJJ00, 1) = 0 and exists (select 1 from YJ_YWJJ00 where YJDJH0 = o.YJDJH0) then
        return;
    end if;
    select b.FBBH00, coalesce(nullif(trim(b.YBLB00), ''), '0') as YBLB00, coalesce(nullif(trim(b.YBBRLB), ''), '0') as YBBRLB
      into p from BM_BRXXB0 b where b.BRID00 = o.BRID00;
    if not found then
        p := null;
    end if;

    -- fee items no longer priced: the row and its line
    delete from YJ_YWMX00 m
     using YJ_YWJJ00 j
     where j.YJDJH0 = o.YJDJH0 and m.ID0000 = j.MXID00
       and not exists (select 1 from YJ_ZLXMJJ f where f.ZLXMID = o.ZLXMID and f.SFXMID = j.SFXMID);
    delete from YJ_YWJJ00 j
     where j.YJDJH0 = o.YJDJH0
       and not exists (select 1 from YJ_ZLXMJJ f where f.ZLXMID = o.ZLXMID and f.SFXMID = j.SFXMID);

    select coalesce(max(XH0000), 0) into v_xh from YJ_YWJJ00 where YJDJH0 = o.YJDJH0;
    for r in
        select f.SFXMID, f.SFCS00, f.SFXX00, f.SFSX00, f.GDBZ00, f.FJFYBZ, x.XMMC00, x.DW0000, x.GJBM00,
               x.MZFPID, coalesce(x.SFJE00, 0) as price,
               case when coalesce(p.YBLB00, '0') = '0' then 1
                    else coalesce((select z.ZFBL00 from BM_YBZFBL z
                                    where z.SFXMID = f.SFXMID and z.SFYP00 = 'N' and z.FBBH00 = p.FBBH00
                                      and z.YBZXLB = p.YBLB00 and z.YBBRLB = p.YBBRLB), 1) end as ratio,
               case when coalesce(p.YBLB00, '0') <> '0'
                         and exists (select 1 from BM_YBSFDY d where d.SFXMID = f.SFXMID and d.SFYP00 = 'N'
                                        and d.YBZXLB = p.YBLB00 and d.SFYBXM = 'Y')
                    then 'Y' else 'N' end as ybbz,
               j.MXID00, j.XH0000
          from YJ_ZLXMJJ f
          join BM_YYSFXM x on x.SFXMID = f.SFXMID
          left join YJ_YWJJ00 j on j.YJDJH0 = o.YJDJH0 and j.SFXMID = f.SFXMID
         where f.ZLXMID = o.ZLXMID
         order by f.SFXMID
    loop
        declare
            v_qty numeric := r.SFCS00 * o.SL0000;
            v_amt numeric := round(r.price * r.SFCS00 * o.SL0000, 2);
            v_self numeric;
        begin
            v_self := round(v_amt * r.ratio, 2);
            if r.MXID00 is not null and exists (select 1 from YJ_YWMX00 where ID0000 = r.MXID00) then
                v_line := r.MXID00;
                update YJ_YWMX00
                   set SFDM00 = r.SFXMID, XMDJ00 = r.price, XMSL00 = v_qty, ZFBL00 = r.ratio, GFBL00 = 0,
                       JMJE00 = least(JMJE00, v_amt), CXBZ00 = 'Z'
                 where ID0000 = v_line;
            else
                v_line := nextval('SQ_YJ_YWMX00_ID0000');
                insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00, ZFBL00, GFBL00, JLDW00)
                values (v_line, o.YJDJH0, r.SFXMID, r.price, v_qty, r.ratio, 0, r.DW0000);
            end if;
            if r.XH0000 is null then
                v_xh := v_xh + 1;
                insert into YJ_YWJJ00 (YJDJH0, XH0000, MXID00, SFXMID)
                values (o.YJDJH0, v_xh, v_line, r.SFXMID);
            end if;
            update YJ_YWJJ00
               set BRID00 = o.BRID00, GHH000 = o.ZYHGHH, CXDJH0 = null, SFDJH0 = 0, XMZT00 = o.XMZT00,
                   ZLXMJC = left(r.XMMC00, 60), DW0000 = r.DW0000, SL0000 = o.SL0000, SFCS00 = r.SFCS00,
                   JJJE00 = r.price, ZJE000 = v_amt, ZFJE00 = v_self, GFJE00 = 0, JZJE00 = v_amt - v_self,
                   SFXX00 = r.SFXX00, SFSX00 = r.SFSX00, GDBZ00 = r.GDBZ00, FJFYBZ = r.FJFYBZ, YBBZ00 = r.ybbz,
                   SFLB00 = r.MZFPID::text, GJBM00 = r.GJBM00, YJFZH0 = o.YJFZH0, MXID00 = v_line, CXSL00 = 0
             where YJDJH0 = o.YJDJH0 and SFXMID = r.SFXMID;
        end;
    end loop;
end $$;
CALL kv_grant('SP_YJ_YWJJ00', 'definer');

-- SP_YJ_YWJJTZ: prices every order of a group, in order-number order (every desk locks alike).
create procedure SP_YJ_YWJJTZ(PYJFZH0 numeric default null)
language plpgsql as $$
declare
    v_doc numeric;
    v_n   integer := 0;
begin
    perform kv_require_family('charge');
    for v_doc in select YJDJH0 from YJ_YW0000 where YJFZH0 = PYJFZH0 order by YJDJH0 for update loop
        call SP_YJ_YWJJ00(v_doc, 1);
        v_n := v_n + 1;
    end loop;
    if v_n = 0 then
        perform kv_raise(concat('分组号', coalesce(PYJFZH0::text, '空'), '不存在'));
    end if;
end $$;
CALL kv_grant('SP_YJ_YWJJTZ', 'definer');

-- SP_YJ_YWTZ: POPFLAG 1 puts order PDTZDJH into the group of PTZFDJH (one patient, equal
-- quantities, both open); 2 takes PDTZDJH out of its group.
create procedure SP_YJ_YWTZ(PTZFDJH numeric default null, PDTZDJH numeric default null, POPFLAG numeric default null)
language plpgsql as $$
declare
    v_lead YJ_YW0000%rowtype;
    o    YJ_YW0000%rowtype;
    v_msg varchar;
    v_group numeric;
begin
    perform kv_require_family('charge');
    if POPFLAG = 2 then
        o := kv_yj_order_lock(PDTZDJH);
        v_msg := kv_yj_order_fixed_error(o);
        if v_msg is not null then perform kv_raise(v_msg); end if;
        update YJ_YW0000 set YJFZH0 = null where YJDJH0 = o.YJDJH0;
        update YJ_YWJJ00 set YJFZH0 = null where YJDJH0 = o.YJDJH0;
        return;
    elsif POPFLAG is distinct from 1 then
        perform kv_raise(concat('操作标志不正确:', coalesce(POPFLAG::text, '空')));
    end if;
    if PTZFDJH = PDTZDJH then
        perform kv_raise('不能与自身同组');
    end if;
    -- both locked in number order
    perform 1 from YJ_YW0000 where YJDJH0 in (PTZFDJH, PDTZDJH) order by YJDJH0 for update;
    v_lead := kv_yj_order_lock(PTZFDJH);
    o := kv_yj_order_lock(PDTZDJH);
    v_msg := coalesce(kv_yj_order_fixed_error(v_lead), kv_yj_order_fixed_error(o));
    if v_msg is not null then perform kv_raise(v_msg); end if;
    if v_lead.BRID00 <> o.BRID00 or v_lead.ZYHGHH is distinct from o.ZYHGHH
       or trim(coalesce(v_lead.BRXM00, '')) <> trim(coalesce(o.BRXM00, '')) then
        perform kv_raise('不同的病人不能同组');
    end if;
    if v_lead.SL0000 <> o.SL0000 then
        perform kv_raise('数量不相等的项目不能同组！');
    end if;
    v_group := kv_yj_group_of(v_lead);
    update YJ_YW0000 set YJFZH0 = v_group where YJDJH0 = o.YJDJH0;
    update YJ_YWJJ00 set YJFZH0 = v_group where YJDJH0 = o.YJDJH0;
end $$;
CALL kv_grant('SP_YJ_YWTZ', 'definer');
