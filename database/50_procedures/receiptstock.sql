-- Receipt stock and audit: the book list with its state, putting a book into or out of use, the
-- audit list of every paper with its settlement, registration and hand-in sheet, the sheets' audit
-- mark, the chain of settlements a fee list covers, the write-offs of used ranges and the mark of
-- a re-sent failed transfer. Refusals come back in AS_YHMSG0 (the toggle, the mark) or raised (the
-- write-off, whose window takes a refusal as a database error).

-- Books with their type, holder and keeper names; PJZT00 is the state the list shows ("是否使用").
create view VW_BM_PJLYQK as
    select k.PJLYID, k.PJLXBM, t.PLMC00 as PJLXMC, k.PJQZMC, k.PJQSH0, k.PJZZH0, k.PJDQH0, k.PJFFRQ, k.PJTZRQ,
           k.PJSYR0, s.ZWXM00 as SYRXM0, k.CZY000, c.ZWXM00 as CZYXM0, k.SYBZ00, k.YYID00, k.SLPJID,
           case when k.SYBZ00 = 'Y' then '在用'
                when nullif(trim(coalesce(k.PJTZRQ, '')), '') is null then '未用'
                else '已用' end as PJZT00
      from BM_PJLYQK k
      left join BM_PJLXB0 t on t.PLBH00 = k.PJLXBM
      left join BM_YGBM00 s on s.YGBH00 = k.PJSYR0
      left join BM_YGBM00 c on c.YGBH00 = k.CZY000;
CALL kv_grant('VW_BM_PJLYQK', 'desk');

-- Active staff for the re-transfer window's operator look-up.
create view VW_ZY_YGBM00 as select * from VW_SF_YGBM00;
CALL kv_grant('VW_ZY_YGBM00', 'desk');

-- Puts book AD_PJLYID into use (AS_SYBZ00 'Y') or out of use ('N') for the stock window, which
-- commits. Under the book's lock: a used-up book is not put back, and a second book in use of the
-- type for the holder is refused (the one-active-book index decides between two desks at once).
create procedure SP_SF_PJLYQK_SYBZ00(AD_PJLYID numeric, AS_SYBZ00 varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    b BM_PJLYQK;
    c_dup constant varchar := '数据重复,系统要求每一种票据类型对应一个收费员只能有且仅有一条有效的记录!';
begin
    AS_SYSMSG := null;
    AS_YHMSG0 := kv_pj_module_refusal('Action_XT_PJGL00');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if AS_SYBZ00 is null or AS_SYBZ00 not in ('Y', 'N') then
        AS_YHMSG0 := '操作标志不正确!';
        AS_SYSMSG := concat('AS_SYBZ00=', coalesce(AS_SYBZ00, 'null'));
        return;
    end if;
    select * into b from BM_PJLYQK k where k.PJLYID = AD_PJLYID for update;
    if not found then
        AS_YHMSG0 := '系统找不到该票据领用记录,请刷新后重试!';
        AS_SYSMSG := concat('AD_PJLYID=', coalesce(AD_PJLYID::text, 'null'));
        return;
    end if;
    if AS_SYBZ00 = 'Y' then
        if exists (select 1 from BM_PJLYQK o where o.PJLXBM = b.PJLXBM and o.PJSYR0 = b.PJSYR0 and o.SYBZ00 = 'Y'
                                               and o.PJLYID <> b.PJLYID) then
            AS_YHMSG0 := c_dup;
            return;
        end if;
        if nullif(trim(coalesce(b.PJTZRQ, '')), '') is not null then
            AS_YHMSG0 := '该记录已经使用完,不能再启用!';
            return;
        end if;
    end if;
    begin
        update BM_PJLYQK set SYBZ00 = AS_SYBZ00 where PJLYID = b.PJLYID;
    exception when unique_violation then
        -- another desk put a book of the type into use for the holder a moment ago
        AS_YHMSG0 := c_dup;
    end;
end $$;
CALL kv_grant('SP_SF_PJLYQK_SYBZ00', 'definer');

-- Every paper with what the audit shows of it: the cashier's department, the record number and
-- registration number padded as the filters pad them, the settlement it was paid with, the
-- hand-in sheet and its audit mark, the insured flag, and OLDPJH: the settlement of a voided
-- invoice (found through the paper that replaced it when its own group has none) or the
-- registration of a slip. PJJE00 is the paper amount; XJJE01, ZFJE01, YHKJE1 the amounts the
-- footers add (a serial beginning with "-" adds nothing). One row per paper, joins only.
create view VW_SF_PJSYQK as
    select q.PJH000, q.PLBH00, q.PLMC00, q.FZPJH0, q.PJXH00, q.PJLYID, q.DYRQ00, q.DYSJ00, q.CZY000, q.CZYXM0,
           coalesce(y.BMBH00, 0) as CZYKS0, q.XM0000, q.XB0000, q.BRID00,
           rpad(coalesce(p.BRBLH0, ''), 30) as BLH000, rpad(coalesce(q.GHH000, ''), 12) as GHH000,
           q.XJJE00, q.ZZJE00, q.YHKJE0, q.DZQBJE, SF_PJ_PJJE00(q) as PJJE00,
           case when q.PJXH00 like '-%' then 0 else q.XJJE00 end as XJJE01,
           case when q.PJXH00 like '-%' then 0 else q.ZZJE00 end as ZZJE01,
           case when q.PJXH00 like '-%' then 0 else q.YHKJE0 end as YHKJE1,
           q.PJZT00,
           case q.PJZT00 when '0' then '有效' when '1' then '作废' when '2' then '合并' when '3' then '拆分' end as PJZTMC,
           q.SFDY00, case when q.CFYPJH is not null then 'Y' else 'N' end as SFBD00,
           q.HSRQ00, q.HSCZXM, coalesce(j.JZDH00, 0) as JZDH00,
           case when q.PLBH00 = 0 then nullif(trim(coalesce(q.GHH000, '')), '')
                when q.PLBH00 = 1 and q.PJZT00 = '1' then coalesce(j.JZDH00, jn.JZDH00)::text end as OLDPJH,
           case when j.JZDH00 is null then null when j.SFYB00 = 'Y' or j.YBDJH0 <> '0' then '1' else '0' end as SFYBBZ,
           k.PJBH00, k.QRBZ00, k.JKDH00, q.PJH000 as PJLSH0, q.JKDID0
      from SF_PJSYQK q
      left join BM_YGBM00 y on y.YGBH00 = q.CZY000
      left join BM_BRXXB0 p on p.BRID00 = q.BRID00
      -- the settlement the paper's group was paid with: not a cancellation that shares its paper
      left join sf_jzb000 j on j.PJH000 = q.FZPJH0 and (j.CXJZDH = 0 or j.JZLX00 = '2')
      left join SF_PJSYQK n on n.PJH000 = q.NEWPJH
      left join sf_jzb000 jn on q.NEWPJH is not null and jn.PJH000 = n.FZPJH0 and (jn.CXJZDH = 0 or jn.JZLX00 = '2')
      left join BM_JKB000 k on q.PLBH00 = 5 and k.PJH000 = q.PJH000 and k.PJH000 <> 0;
CALL kv_grant('VW_SF_PJSYQK', 'desk');

-- The audit's footers: the columns its conditions and sums use, without the settlement and sheet
-- joins (the two left joins here go by primary key and drop out where no condition asks for them).
create view VW_SF_PJSYQK_HJ as
    select q.PJH000, q.PLBH00, q.PLMC00, q.PJXH00, q.DYRQ00, q.DYSJ00, q.CZYXM0, coalesce(y.BMBH00, 0) as CZYKS0, q.BRID00,
           rpad(coalesce(p.BRBLH0, ''), 30) as BLH000, rpad(coalesce(q.GHH000, ''), 12) as GHH000,
           q.XJJE00, q.ZZJE00, q.YHKJE0, q.DZQBJE, q.PJZT00
      from SF_PJSYQK q
      left join BM_YGBM00 y on y.YGBH00 = q.CZY000
      left join BM_BRXXB0 p on p.BRID00 = q.BRID00;
CALL kv_grant('VW_SF_PJSYQK_HJ', 'desk');

-- The receipt audit's mark on the hand-in sheet of paper AD_PJH000 (AS_QRBZ00 '1' audited, '0'
-- not): one statement that hits the sheet only while its paper is a hand-in sheet that is not
-- voided and the mark is not already so; the window commits. Refusals in AS_YHMSG0.
create procedure SP_SF_JKB000_QRBZ00(AD_PJH000 numeric, AS_PJBH00 varchar, AS_QRBZ00 varchar, AD_CZY000 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    n integer;
    q SF_PJSYQK;
begin
    AS_SYSMSG := null;
    AS_YHMSG0 := kv_pj_module_refusal('Action_JH_PJ');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if AS_QRBZ00 is null or AS_QRBZ00 not in ('0', '1') then
        AS_YHMSG0 := '操作标志不正确!';
        AS_SYSMSG := concat('AS_QRBZ00=', coalesce(AS_QRBZ00, 'null'));
        return;
    end if;
    update BM_JKB000 k
       set QRBZ00 = AS_QRBZ00,
           QRRQ00 = case when AS_QRBZ00 = '1' then to_char(localtimestamp, 'YYYYMMDD') end,
           QRSJ00 = case when AS_QRBZ00 = '1' then to_char(localtimestamp, 'HH24:MI:SS') end,
           QRRY00 = case when AS_QRBZ00 = '1' then v_op end
     where k.PJH000 = AD_PJH000 and k.PJH000 <> 0 and k.PJBH00 = coalesce(nullif(trim(AS_PJBH00), ''), k.PJBH00)
       and k.QRBZ00 <> AS_QRBZ00
       and exists (select 1 from SF_PJSYQK p where p.PJH000 = k.PJH000 and p.PLBH00 = 5 and p.PJZT00 <> '1');
    get diagnostics n = row_count;
    if n = 1 then
        return;
    end if;
    select * into q from SF_PJSYQK p where p.PJH000 = AD_PJH000;
    if not found or q.PLBH00 is distinct from 5 then
        AS_YHMSG0 := '您所选择的票据不是门诊缴款发票,请选择门诊缴款发票类型后再进行本操作!';
    elsif q.PJZT00 = '1' then
        AS_YHMSG0 := '您所选择的门诊缴款发票已作废,不能进行审核!';
    elsif exists (select 1 from BM_JKB000 k where k.PJH000 = AD_PJH000 and k.QRBZ00 = AS_QRBZ00) then
        AS_YHMSG0 := case when AS_QRBZ00 = '1' then '该缴款单已经审核,请刷新后再试!' else '该缴款单尚未审核,请刷新后再试!' end;
    else
        AS_YHMSG0 := '系统找不到该缴款单,请刷新后重试!';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
    end if;
end $$;
CALL kv_grant('SP_SF_JKB000_QRBZ00', 'definer');

-- Settlement an_JZDH00 and every earlier one it reverses, following CXJZDH, joined with ","; a
-- loop in the data ends the walk instead of running forever.
create function SF_SF_JZDHCHAIN(an_JZDH00 numeric) returns varchar
language sql stable as $$
    with recursive chain(JZDH00, CXJZDH, depth) as (
        select j.JZDH00, j.CXJZDH, 1 from sf_jzb000 j where j.JZDH00 = an_JZDH00
        union all
        select p.JZDH00, p.CXJZDH, c.depth + 1
          from chain c join sf_jzb000 p on p.JZDH00 = c.CXJZDH
         where c.CXJZDH <> 0
    ) cycle JZDH00 set looped using path
    select string_agg(JZDH00::text, ',' order by depth) from chain where not looped
$$;
CALL kv_grant('SF_SF_JZDHCHAIN', 'desk');

-- Write-offs with the cashier's and the writer's names.
create view VW_SF_PJHXJL as
    select h.PJHXID, h.PJLYID, h.PJLXBM, h.PJLXMC, h.PJQZMC, h.PJQSH0, h.PJZZH0, h.PJZS00, h.ZJE000, h.YXPJZS,
           h.YXPJJE, h.ZFPJZS, h.ZFPJJE, h.PJSYR0, s.ZWXM00 as SYRXM0, h.CZY000, c.ZWXM00 as CZRXM0, h.CZRQ00,
           h.CZSJ00, h.SYKSRQ, h.SYJSRQ, h.XTSYBZ
      from BM_PJHXMX h
      left join BM_YGBM00 s on s.YGBH00 = h.PJSYR0
      left join BM_YGBM00 c on c.YGBH00 = h.CZY000;
CALL kv_grant('VW_SF_PJHXJL', 'desk');

-- A figure of the write-off dialog as typed: a whole count or an amount of at most two decimals,
-- never negative; anything else (blank, "1.2.3", "-1", "1e3") is refused with the field's name.
create function kv_pj_writeoff_figure(p_text varchar, p_name varchar, p_whole boolean) returns numeric
language plpgsql immutable as $$
declare
    t varchar := trim(coalesce(p_text, ''));
begin
    if t !~ '^[0-9]+(\.[0-9]+)?$' then
        perform kv_raise(concat('"', p_name, '"不是正确的数字'));
    end if;
    if p_whole and t::numeric <> trunc(t::numeric) then
        perform kv_raise(concat('"', p_name, '"必须是整数'));
    end if;
    if not p_whole and t::numeric <> round(t::numeric, 2) then
        perform kv_raise(concat('"', p_name, '"最多只能有两位小数'));
    end if;
    return t::numeric;
end $$;
CALL kv_grant('kv_pj_writeoff_figure', 'owner');

-- The write-off dialog's save: AD_CZBZ00 '0' writes off a new range under id AD_PJHXID, '1'
-- changes record AD_PJHXID, '2' deletes it. The range must hold last − first + 1 papers, valid
-- plus voided must give the totals, the days must be in order and the range may meet no other
-- write-off of its type and prefix (two desks at once: one waits for the other). Refusals are
-- raised; the window rolls back and shows them. XTSYBZ is '0' on every record written.
create procedure SP_SF_PJHX00(AD_CZBZ00 varchar, AD_PJHXID numeric, AD_PJLYID numeric, AD_LXBM00 numeric,
                              AS_PJLXMC varchar, AD_PJSYR0 numeric, AS_PJQZMC varchar, AS_PJQSH0 varchar,
                              AS_PJZZH0 varchar, AD_PJZS00 varchar, AD_ZJE000 varchar, AD_YXPJZS varchar,
                              AD_YXPJJE varchar, AD_ZFPJZS varchar, AD_ZFPJJE varchar, AD_CZY000 numeric,
                              AS_SYKSRQ varchar, AS_SYJSRQ varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    v_prefix varchar := coalesce(nullif(trim(coalesce(AS_PJQZMC, '')), ''), ' ');
    v_first varchar := trim(coalesce(AS_PJQSH0, ''));
    v_last varchar := trim(coalesce(AS_PJZZH0, ''));
    v_name varchar;
    v_total numeric; v_amount numeric; v_valid numeric; v_valid_amt numeric; v_void numeric; v_void_amt numeric;
    v_other numeric;
    h BM_PJHXMX;
begin
    perform kv_require_module('Action_SF_PJHXGL');
    if AD_CZBZ00 is null or AD_CZBZ00 not in ('0', '1', '2') then
        perform kv_raise(concat('操作标志不正确:', coalesce(AD_CZBZ00, 'null')));
    end if;
    if AD_CZBZ00 in ('1', '2') then
        select * into h from BM_PJHXMX x where x.PJHXID = AD_PJHXID for update;
        if not found then
            perform kv_raise('系统找不到该核销记录,请刷新后重试');
        end if;
        if AD_CZBZ00 = '2' then
            delete from BM_PJHXMX where PJHXID = h.PJHXID;
            return;
        end if;
    elsif AD_PJHXID is null or exists (select 1 from BM_PJHXMX x where x.PJHXID = AD_PJHXID) then
        perform kv_raise('核销ID不正确,请重新打开核销窗口');
    end if;
    select t.PLMC00 into v_name from BM_PJLXB0 t where t.PLBH00 = AD_LXBM00 and t.PLBH00 in (0, 1, 2, 5, 7);
    if v_name is null then
        perform kv_raise('请选择票据类型');
    end if;
    if not exists (select 1 from BM_YGBM00 y where y.YGBH00 = AD_PJSYR0) then
        perform kv_raise('请选择"收费员"');
    end if;
    if length(v_prefix) > 6 then
        perform kv_raise('"票据前缀"不能超过6位');
    end if;
    if v_first !~ '^[0-9]{1,30}$' or v_last !~ '^[0-9]{1,30}$' then
        perform kv_raise('"票据的起始号"和"终止号"只能是数字');
    end if;
    if v_first::numeric > v_last::numeric then
        perform kv_raise('"票据的起始号"不能大于"终止号"');
    end if;
    v_total := kv_pj_writeoff_figure(AD_PJZS00, '票据张数', true);
    v_amount := kv_pj_writeoff_figure(AD_ZJE000, '总金额', false);
    v_valid := kv_pj_writeoff_figure(AD_YXPJZS, '有效票据数', true);
    v_valid_amt := kv_pj_writeoff_figure(AD_YXPJJE, '有效金额', false);
    v_void := kv_pj_writeoff_figure(AD_ZFPJZS, '作废票据数', true);
    v_void_amt := kv_pj_writeoff_figure(AD_ZFPJJE, '作废金额', false);
    if v_total <> v_last::numeric - v_first::numeric + 1 then
        perform kv_raise(concat('"票据张数"应为', (v_last::numeric - v_first::numeric + 1)::text, '(终止号－起始号＋1)'));
    end if;
    if v_valid + v_void <> v_total then
        perform kv_raise('"有效票据数"与"作废票据数"之和不等于"票据张数"');
    end if;
    if v_valid_amt + v_void_amt <> v_amount then
        perform kv_raise('"有效金额"与"作废金额"之和不等于"总金额"');
    end if;
    if coalesce(AS_SYKSRQ, '') !~ '^[0-9]{8}$' or coalesce(AS_SYJSRQ, '') !~ '^[0-9]{8}$'
       or to_char(to_date(AS_SYKSRQ, 'YYYYMMDD'), 'YYYYMMDD') <> AS_SYKSRQ
       or to_char(to_date(AS_SYJSRQ, 'YYYYMMDD'), 'YYYYMMDD') <> AS_SYJSRQ then
        perform kv_raise('"使用开始日"和"使用结束日"不正确');
    end if;
    if AS_SYKSRQ > AS_SYJSRQ then
        perform kv_raise('"使用开始日"不能晚于"使用结束日"');
    end if;
    -- one desk at a time per type and prefix, so two write-offs of one range cannot both pass
    perform pg_advisory_xact_lock(7364, hashtext(concat(AD_LXBM00, '|', v_prefix)));
    select x.PJHXID into v_other from BM_PJHXMX x
     where x.PJLXBM = AD_LXBM00 and x.PJQZMC = v_prefix and x.PJHXID <> AD_PJHXID
       and x.PJQSH0::numeric <= v_last::numeric and x.PJZZH0::numeric >= v_first::numeric
     order by x.PJHXID limit 1;
    if v_other is not null then
        perform kv_raise(concat('该号段与核销记录', v_other::text, '重叠,不能重复核销'));
    end if;
    if AD_CZBZ00 = '0' then
        insert into BM_PJHXMX (PJHXID, PJLYID, PJLXBM, PJLXMC, PJQZMC, PJQSH0, PJZZH0, PJZS00, ZJE000, YXPJZS, YXPJJE,
                               ZFPJZS, ZFPJJE, PJSYR0, CZY000, CZRQ00, CZSJ00, SYKSRQ, SYJSRQ, XTSYBZ)
        values (AD_PJHXID, coalesce(AD_PJLYID, 0), AD_LXBM00, v_name, v_prefix, v_first, v_last, v_total, v_amount,
                v_valid, v_valid_amt, v_void, v_void_amt, AD_PJSYR0, v_op, to_char(localtimestamp, 'YYYYMMDD'),
                to_char(localtimestamp, 'HH24:MI:SS'), AS_SYKSRQ, AS_SYJSRQ, '0');
    else
        update BM_PJHXMX
           set PJLYID = coalesce(AD_PJLYID, 0), PJLXBM = AD_LXBM00, PJLXMC = v_name, PJQZMC = v_prefix, PJQSH0 = v_first,
               PJZZH0 = v_last, PJZS00 = v_total, ZJE000 = v_amount, YXPJZS = v_valid, YXPJJE = v_valid_amt,
               ZFPJZS = v_void, ZFPJJE = v_void_amt, PJSYR0 = AD_PJSYR0, CZY000 = v_op,
               CZRQ00 = to_char(localtimestamp, 'YYYYMMDD'), CZSJ00 = to_char(localtimestamp, 'HH24:MI:SS'),
               SYKSRQ = AS_SYKSRQ, SYJSRQ = AS_SYJSRQ, XTSYBZ = '0'
         where PJHXID = h.PJHXID;
    end if;
end $$;
CALL kv_grant('SP_SF_PJHX00', 'definer');

-- The re-transfer window: failed log row AD_ZRKPID becomes "sent again" ('2') once a newer
-- attempt of the same settlement (or registration) and kind has its own log row; the caller holds
-- the row's lock from before the send. False: no such attempt, the row stays listed.
create function SF_KP_MARKRETRIED(AD_ZRKPID numeric) returns boolean
language plpgsql as $$
declare
    n integer;
begin
    update sf_zrkpqk o set cgbz00 = '2'
     where o.zrkpid = AD_ZRKPID and o.cgbz00 = '0'
       and exists (select 1 from sf_zrkpqk a
                    where a.zrkpid > o.zrkpid and a.pjzt00 = o.pjzt00 and a.jzdh00 = o.jzdh00
                      and coalesce(a.ghh000, '') = coalesce(o.ghh000, ''));
    get diagnostics n = row_count;
    return n = 1;
end $$;
CALL kv_grant('SF_KP_MARKRETRIED', 'desk');
