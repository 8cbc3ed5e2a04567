-- Changing and giving back a registration: the locks and checks the desk starts with, the change
-- or the cancel itself, and the record of the scheme's reversal.

-- what a cancel or a change reads of a visit's prescriptions, orders and documents
create index if not exists YF_MZCF00_GHH000 on YF_MZCF00 (GHH000);
create index if not exists YF_MZCFMX_CFLSH0 on YF_MZCFMX (CFLSH0);
create index if not exists YJ_YW0000_ZYHGHH_MZZYBZ on YJ_YW0000 (ZYHGHH, MZZYBZ);
create index if not exists SF_BRFY00_MZH000_CXDJH0 on SF_BRFY00 (MZH000, CXDJH0);

-- The registration locked with its prescriptions and orders, and what they stand in the way of:
-- drugs dispensed and not returned, orders carried out and not reversed, the unbilled ones that
-- would be voided, and an unbilled prescription another live fee desk holds. The caller's unit
-- keeps the locks up to its commit, so what is voided is what the clerk was asked about.
create function kv_registration_change_state(p_ghh varchar,
    out thbz varchar, out unreturned_drugs integer, out unreversed_orders integer,
    out unbilled_orders integer, out unbilled_prescriptions integer, out held_elsewhere varchar)
language plpgsql volatile as $$
declare
    v_ghh varchar := rpad(trim(coalesce(p_ghh, '')), 12);
begin
    perform kv_require_family('registration change');  -- the windows' menu right
    perform set_config('lock_timeout', '5s', true);
    select r.THBZ00 into thbz from SF_BRXXB0 r where r.GHH000 = v_ghh for update;
    if not found then
        thbz := null;
        return;
    end if;
    perform 1 from YF_MZCF00 c where c.GHH000 = v_ghh order by c.CFLSH0 for update;
    perform 1 from YJ_YW0000 o where o.ZYHGHH = v_ghh and o.MZZYBZ = '0' order by o.YJDJH0 for update;
    select count(*) into unreturned_drugs from (
        select m.YPNM00
          from YF_MZCF00 c join YF_MZCFMX m on m.CFLSH0 = c.CFLSH0
         where c.GHH000 = v_ghh
           and ((m.ypzsl0 > 0 and c.CFZT00 not in ('0', '3', '4')) or (m.ypzsl0 < 0 and c.CFZT00 <> '3'))
         group by m.YPNM00 having sum(m.ypzsl0) > 0) d;
    -- per item, what was carried out (positive, past '0', '1', '6') less what reversal rows took
    -- back (negative, not voided): a write-off of part of an order leaves the rest standing
    select count(*) into unreversed_orders from (
        select coalesce(o.ZLXMID, -1)
          from YJ_YW0000 o
         where o.ZYHGHH = v_ghh and o.MZZYBZ = '0'
           and ((coalesce(o.CXDJH0, 0) = 0 and o.SL0000 > 0 and o.XMZT00 not in ('0', '1', '6'))
                or (coalesce(o.CXDJH0, 0) <> 0 and o.XMZT00 <> '6'))
         group by coalesce(o.ZLXMID, -1)
        having sum(case when coalesce(o.CXDJH0, 0) = 0 then o.SL0000 else -abs(o.SL0000) end) > 0) r;
    select count(*) into unbilled_orders
      from YJ_YW0000 o
     where o.ZYHGHH = v_ghh and o.MZZYBZ = '0' and coalesce(o.CXDJH0, 0) = 0 and o.SFDJH0 = 0
       and o.XMZT00 in ('0', '1') and o.SL0000 > 0;
    select count(*), string_agg(concat('处方流水号:', c.CFLSH0, '正在其他收费窗口(', h.ws, ')收费'), ';')
             filter (where h.ws is not null)
      into unbilled_prescriptions, held_elsewhere
      from YF_MZCF00 c
      cross join lateral (select SF_YF_CFSD_QT(c.CFLSH0, null, null) as ws) h
     where c.GHH000 = v_ghh and c.DJH000 = 0 and c.BCCFH0 is null and c.CFZT00 in ('0', '4')
       and (select coalesce(sum(m.LSDJ00 * m.ypzsl0), 0) from YF_MZCFMX m where m.CFLSH0 = c.CFLSH0) > 0;
end $$;
CALL kv_grant('kv_registration_change_state', 'definer');

-- A document reversed: a negative copy naming it in CXDJH0, its lines negated; the new number.
create function kv_registration_reverse_document(p_djh numeric, p_jzdh numeric, p_czy integer, p_czyxm varchar,
                                                 p_now timestamp) returns numeric
language plpgsql as $$
declare
    v_doc numeric := nextval('SQ_SF_BRFY00_DJH000');
begin
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, GHFYBZ, XM0000, BRFB00,
                           JFLBMC, CZY000, CZYXM0, CXDJH0)
    select v_doc, f.BRID00, p_jzdh, f.MZID00, -f.HJJE00, f.MZH000, f.JFLBID, to_char(p_now, 'YYYYMMDD'),
           to_char(p_now, 'HH24:MI:SS'), 'N', f.XM0000, f.BRFB00, f.JFLBMC, p_czy, p_czyxm, f.DJH000
      from SF_BRFY00 f where f.DJH000 = p_djh;
    insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00, KDYS00, CXBZ00)
    select v_doc, m.XMBH00, -m.HJJE00, m.XH0000, m.XMMC00, m.XMDJ00, -m.XMSL00, -m.ZFJE00, -m.JZJE00, m.KDKS00, m.KDYS00, 'C'
      from SF_FYMX00 m where m.DJH000 = p_djh;
    return v_doc;
end $$;
CALL kv_grant('kv_registration_reverse_document', 'owner');

-- SP_SF_BRGHXX_EDIT00: the change ("1") or the cancel ("0") of registration AS_GHH000, in the
-- caller's unit (the desk commits). The registration is locked first and must stand (THBZ00 '1').
-- Both refuse drugs dispensed and not returned and orders carried out and not reversed, and void
-- the unbilled orders and prescriptions (one another desk is charging refuses the save).
-- A change: the patient's data and the registration's category, department, doctor, preferences,
-- booklet and card; onto another number table (both locked, the lower id first; the new one
-- checked by the picker's rule and counted, the old one given back); the fee recomputed by the
-- tariff and refused a cent or more from AD_GHF000; the difference to the documents as one fee
-- document with its settlement, paid in the registration's own method (cash, or the prepayment
-- account under its lock); the slip serial from the operator's book; a new card only while in
-- stock. A cancel: every standing document and settlement reversed, each payment to its own
-- method; the table's count given back once; the queue row out; the registration's paper voided;
-- the registration given back. AD_GHF000 plays no part in a cancel: the documents say what is
-- given back. AD_ZFDJH0 is the cash payment document written (0 when none).
create procedure SP_SF_BRGHXX_EDIT00(
    AS_SFNLYD varchar, AS_HZLB00 varchar, AS_ICKH00 varchar, AS_GHH000 varchar, AS_YBGHH0 varchar, AS_BRBLH0 varchar,
    AS_GHLBMC varchar, AS_SFCZ00 varchar, AS_XM0000 varchar, AS_XB0000 varchar, AS_CSRQ00 varchar, AS_FBMC00 varchar,
    AD_GHY000 numeric, AS_GHYXM0 varchar, AD_CZYKS0 numeric, AD_GHKS00 numeric, AD_JZYS00 numeric, AS_JZYSXM varchar,
    AD_GHHBID numeric, AS_YJJXH0 varchar, AD_GHF000 numeric, AD_GRZHZF numeric, AD_TCJJZF numeric, AD_ZFJE00 numeric,
    AS_ZPZH00 varchar, AS_CZBZ00 varchar, AS_SFSBLF varchar,
    inout AD_ZFDJH0 numeric default 0, inout AD_TJDJH0 numeric default 0, inout AD_GRDJH0 numeric default 0,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_now timestamp := sysdate();
    v_date varchar := to_char(v_now, 'YYYYMMDD');
    v_time varchar := to_char(v_now, 'HH24:MI:SS');
    v_ghh varchar := rpad(trim(coalesce(AS_GHH000, '')), 12);
    v_kind varchar := trim(coalesce(AS_CZBZ00, ''));
    r SF_BRXXB0%rowtype;
    st record;
    v_czy integer;
    v_lbbh integer;
    v_ks integer;
    v_visit varchar;
    v_new_table bigint;
    v_old_table bigint;
    t_first SF_YSGHHB%rowtype;
    t_new SF_YSGHHB%rowtype;
    v_msg varchar;
    v_card varchar := trim(coalesce(AS_ICKH00, '0'));
    v_card_state varchar;
    v_card_item varchar := SF_XT_GETCS('IC_SFDM', '0');
    v_card_fee numeric := 0;
    v_insured boolean;
    v_documented numeric;
    v_old_tariff numeric;
    v_tariff numeric;
    v_expected numeric;
    v_carry numeric;
    v_fee numeric := round(coalesce(AD_GHF000, 0), 2);
    v_diff numeric;
    v_lines kv_registration_fee_line[];
    v_doc numeric;
    v_jzdh numeric;
    v_receipt numeric;
    v_prepay boolean;
    v_account SF_BRZHXX%rowtype;
    v_slip varchar := trim(coalesce(AS_YJJXH0, '0'));
    v_book record;
    s record;
    d record;
    v_cash_back numeric;
    v_account_back numeric;
    v_pay numeric;
    v_paper numeric;
    v_hzlb varchar;
    v_limits record;
begin
    AD_GHY000 := kv_operator_or(AD_GHY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('registration change');  -- the windows' menu right
    AD_ZFDJH0 := 0; AD_TJDJH0 := 0; AD_GRDJH0 := 0; AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform set_config('lock_timeout', '5s', true);
    if v_kind not in ('0', '1') then
        AS_YHMSG0 := concat('不能识别的操作类型[', v_kind, ']!'); return;
    end if;
    if AD_GHY000 is null or AD_GHY000 <> trunc(AD_GHY000) or abs(AD_GHY000) > 2147483647
       or not exists (select 1 from BM_YGBM00 where YGBH00 = AD_GHY000) then
        AS_YHMSG0 := '没有该操作员!'; AS_SYSMSG := concat('AD_GHY000=', coalesce(AD_GHY000::text, 'null')); return;
    end if;
    v_czy := AD_GHY000::integer;
    if length(coalesce(AS_GHYXM0, '')) > 30 then
        AS_YHMSG0 := '操作员姓名不能超过30个字符!'; return;
    end if;

    -- the registration first: every desk that changes or gives it back queues here
    select * into r from SF_BRXXB0 where GHH000 = v_ghh for update;
    if not found then
        AS_YHMSG0 := concat('挂号号', trim(coalesce(AS_GHH000, '')), '不存在!'); return;
    end if;
    if r.THBZ00 is distinct from '1' then
        AS_YHMSG0 := '该挂号已经退号,不能再修改或退号!';
        AS_SYSMSG := concat('SF_BRXXB0.THBZ00=', coalesce(r.THBZ00, 'null')); return;
    end if;
    st := kv_registration_change_state(v_ghh);
    if st.unreturned_drugs > 0 then
        AS_YHMSG0 := '有处方未退药，不能退号!'; return;
    elsif st.unreversed_orders > 0 then
        AS_YHMSG0 := '有医技单未冲，不能退号!'; return;
    elsif st.held_elsewhere is not null then
        AS_YHMSG0 := concat(st.held_elsewhere, ',不能退号!'); return;
    end if;
    if (st.unbilled_orders > 0 or st.unbilled_prescriptions > 0) and SF_XT_GETCS('SF_WJZCFSFYXTH', 'Y') <> 'Y' then
        AS_YHMSG0 := case when st.unbilled_orders > 0
                          then '参数[SF_WJZCFSFYXTH]未启用，含有未记帐的医技单无法退号!'
                          else '参数[SF_WJZCFSFYXTH]未启用，含有未记帐的处方单无法退号!' end;
        return;
    end if;
    -- the unbilled ones as they stand under the locks: a charge that came first keeps its own
    update YJ_YW0000 set XMZT00 = '6'
     where ZYHGHH = v_ghh and MZZYBZ = '0' and coalesce(CXDJH0, 0) = 0 and SFDJH0 = 0 and XMZT00 in ('0', '1')
       and SL0000 > 0;
    update YF_MZCF00 c set CFZT00 = '3'
     where c.GHH000 = v_ghh and c.DJH000 = 0 and c.BCCFH0 is null and c.CFZT00 in ('0', '4')
       and (select coalesce(sum(m.LSDJ00 * m.ypzsl0), 0) from YF_MZCFMX m where m.CFLSH0 = c.CFLSH0) > 0;

    -- a document a unit's summary has settled stays: its money is billed to the unit already.
    -- Asked after the documents' lock, so a summary that commits while this waits counts.
    if v_kind = '0' then
        perform 1 from SF_BRFY00 f where f.MZH000 = v_ghh order by f.DJH000 for update;
        if exists (select 1 from SF_BRFY00 f join SF_TYJZDJ t on t.DJH000 = f.DJH000
                    where f.MZH000 = v_ghh and f.CXDJH0 = 0
                      and not exists (select 1 from SF_BRFY00 x where x.CXDJH0 = f.DJH000)) then
            AS_YHMSG0 := '该挂号的费用已经公费汇总结算,不能退号!'; return;
        end if;
    end if;
    v_prepay := coalesce(nullif(trim(r.LBBH00), ''), '0') <> '0';
    select coalesce(sum(f.HJJE00), 0) into v_documented from SF_BRFY00 f where f.MZH000 = v_ghh and f.CXDJH0 = 0;

    if v_kind = '0' then
        -- every standing settlement reversed, each payment line to its own method
        v_cash_back := 0; v_account_back := 0;
        for s in select * from sf_jzb000 j
                  where j.MZID00 = r.GHID00 and j.CXJZDH = 0
                    and not exists (select 1 from sf_jzb000 x where x.CXJZDH = j.JZDH00)
                  order by j.JZDH00 loop
            v_jzdh := nextval('SQ_SF_JZB000_JZDH00');
            v_pay := nextval('SQ_SF_BRJFB0_DJH000');
            insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, YBDJH0, HJJE00, FBBH00, YBLB00,
                                   ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00, CZYXM0, JZY000)
            values (v_jzdh, s.PJH000, s.MZID00, s.BRID00, v_date, v_time, v_czy, s.JZDH00, s.YBDJH0, -s.HJJE00, s.FBBH00, s.YBLB00,
                    -s.ZFJE00, v_pay, -s.JZJE00, -s.GFJE00, -s.XJFKJE, -s.TCJJZF, -s.GRZHZF, s.JFLBMC, s.SFYB00, AS_GHYXM0, v_czy);
            insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
            select v_jzdh, m.XH0000, m.XMMC00, -m.XMJE00, m.ZFBL00, m.XMBH00 from sf_jzmx00 m where m.JZDH00 = s.JZDH00;
            -- the lines paid outside the account (cash, the scheme's parts) negated, one by one
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                                   CZYXM0, PJH000, PJXH00, PLBH00, JZDH00)
            select case when p.ZFFSMC = '现金' or p.ZFFS00 = 1 then v_pay else nextval('SQ_SF_BRJFB0_DJH000') end,
                   row_number() over (order by p.DJH000, p.XH0000), p.BRID00, p.JFLBID, -p.JFJE00, v_date, v_time, p.ZFFS00, p.ZFFSMC, p.JFBZ00, v_czy, AS_GHYXM0,
                   p.PJH000, p.PJXH00, p.PLBH00, v_jzdh
              from SF_BRJFB0 p where p.JZDH00 = s.JZDH00 and p.JFLBID = 0 and p.JFJE00 <> 0;
            v_cash_back := v_cash_back + coalesce((select sum(p.JFJE00) from SF_BRJFB0 p
                                                    where p.JZDH00 = s.JZDH00 and p.JFLBID = 0 and (p.ZFFSMC = '现金' or p.ZFFS00 = 1)), 0);
            if s.TCJJZF <> 0 and AD_TJDJH0 = 0 then
                AD_TJDJH0 := coalesce((select min(p.DJH000) from SF_BRJFB0 p where p.JZDH00 = v_jzdh and p.ZFFSMC = '医保统筹'), 0);
            end if;
            if s.GRZHZF <> 0 and AD_GRDJH0 = 0 then
                AD_GRDJH0 := coalesce((select min(p.DJH000) from SF_BRJFB0 p where p.JZDH00 = v_jzdh and p.ZFFSMC = '医保个人账户'), 0);
            end if;
            v_account_back := v_account_back + s.JZJE00;
            if exists (select 1 from SF_BRJFB0 p where p.DJH000 = v_pay) then
                AD_ZFDJH0 := v_pay;
            end if;
        end loop;
        if v_account_back <> 0 then
            begin
                select * into v_account from SF_BRZHXX where BRID00 = r.BRID00 and JFLBID = 1 for update;
            exception when lock_not_available then
                AS_YHMSG0 := '其他操作员正在使用该病人的预交金账户,请稍后再试!'; return;
            end;
            if not found then
                AS_YHMSG0 := '该病人没有预交金账户!'; return;
            end if;
            update SF_BRZHXX set ZYE000 = ZYE000 + v_account_back, XJYE00 = XJYE00 + v_account_back
             where BRID00 = r.BRID00 and JFLBID = 1;
            perform kv_sf_registration_account_pay(r.BRID00, -v_account_back, v_date, v_time, v_czy, AS_GHYXM0,
                                                   r.PJH000::text, null, v_jzdh);
        end if;
        -- every standing document reversed
        for d in select f.DJH000 from SF_BRFY00 f
                  where f.MZH000 = v_ghh and f.CXDJH0 = 0
                    and not exists (select 1 from SF_BRFY00 x where x.CXDJH0 = f.DJH000)
                  order by f.DJH000 loop
            perform kv_registration_reverse_document(d.DJH000, coalesce(v_jzdh, 0), v_czy, AS_GHYXM0, v_now);
        end loop;
        -- the table's number back, once: the registration's lock and THBZ00 keep a second cancel out
        if r.GHHBID is not null then
            begin
                update SF_YSGHHB
                   set GHYGHS = greatest(GHYGHS - 1, 0),
                       GHYYHS = case when r.GHXZQK = 'Y' or r.SFYY00 = 'Y' then greatest(GHYYHS - 1, 0) else GHYYHS end
                 where GHHBID = r.GHHBID;
            exception when lock_not_available then
                AS_YHMSG0 := '其他操作员正在使用该号表挂号,请稍后再试!'; return;
            end;
        end if;
        delete from SF_HZBR00 where GHH000 = v_ghh;
        -- the registration's paper as it stands now (a reprint replaced the first one)
        v_paper := kv_pj_standing_id(r.PJH000);
        if v_paper is not null then
            update SF_PJSYQK set PJZT00 = '1', ZFYY00 = '退号', HSRQ00 = v_date, HSSJ00 = v_time,
                                 HSCZXM = AS_GHYXM0
             where PJH000 = v_paper;
        end if;
        update SF_BRXXB0 set THBZ00 = '0', THRQ00 = v_date, THSJ00 = v_time, THY000 = v_czy, THYXM0 = AS_GHYXM0
         where GHID00 = r.GHID00;
        return;
    end if;

    -- the change: what the rows cannot hold refused before a write of its own
    v_limits := kv_column_limits(array['BM_BRXXB0.BRBLH0', 'SF_BRXXB0.JZYSXM', 'SF_BRXXB0.GHDXH0', 'SF_BRXXB0.GHJE00']);
    AS_YHMSG0 := coalesce(
        kv_patient_text_error(AS_XM0000, AS_XB0000, AS_CSRQ00, null, null, null, null, null, null, null, null, null),
        kv_text_limit_error(trim(AS_BRBLH0), v_limits.max_chars[1], '病历号'),
        kv_text_limit_error(trim(AS_JZYSXM), v_limits.max_chars[2], '医生姓名'),
        kv_text_limit_error(v_slip, v_limits.max_chars[3], '挂号单号'),
        kv_number_limit_error(AD_GHF000, v_limits.max_abs[4], v_limits.digits[4], '挂号费'),
        '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if trim(coalesce(AS_XM0000, '')) = '' or trim(AS_XM0000) ~ '[[:cntrl:]]' then
        AS_YHMSG0 := '病人姓名不能为空,也不能含有换行等控制字符!'; return;
    end if;
    if v_fee < 0 then
        AS_YHMSG0 := '挂号费不能小于零!'; return;
    end if;
    if coalesce(AS_SFCZ00, '') not in ('0', '1') then
        AS_YHMSG0 := '是否初诊只能填写初诊或复诊！'; return;
    end if;
    select LBBH00 into v_lbbh from BM_GHLBB0 where LBMC00 = trim(coalesce(AS_GHLBMC, ''));
    if v_lbbh is null then
        AS_YHMSG0 := concat('挂号类别', trim(coalesce(AS_GHLBMC, '')), '不存在!'); return;
    end if;
    if AD_GHKS00 is null or AD_GHKS00 <> trunc(AD_GHKS00) or abs(AD_GHKS00) > 2147483647
       or not exists (select 1 from BM_BMBM00 where BMBH00 = AD_GHKS00) then
        AS_YHMSG0 := '挂号科室不存在!'; AS_SYSMSG := concat('AD_GHKS00=', coalesce(AD_GHKS00::text, 'null')); return;
    end if;
    v_ks := AD_GHKS00::integer;
    v_visit := AS_SFCZ00;
    v_new_table := case when AD_GHHBID > 0 and AD_GHHBID = trunc(AD_GHHBID) and AD_GHHBID < 9.2e18 then AD_GHHBID::bigint end;
    v_old_table := r.GHHBID;

    -- onto another table: both locked, the lower id first, the new one checked and counted
    if v_new_table is not null and v_new_table is distinct from v_old_table then
        begin
            for t_first in select * from SF_YSGHHB where GHHBID in (v_new_table, v_old_table) order by GHHBID for update loop
                if t_first.GHHBID = v_new_table then
                    t_new := t_first;
                end if;
            end loop;
        exception when lock_not_available then
            AS_YHMSG0 := '其他操作员正在使用该号表挂号,请稍后再试!'; return;
        end;
        v_msg := kv_registration_table_refusal(t_new, false, false);
        if v_msg <> '' then
            AS_YHMSG0 := v_msg; return;
        end if;
        update SF_YSGHHB set GHYGHS = GHYGHS + 1 where GHHBID = v_new_table;
        if v_old_table is not null then
            update SF_YSGHHB set GHYGHS = greatest(GHYGHS - 1, 0) where GHHBID = v_old_table;
        end if;
    elsif v_new_table is null and v_old_table is not null and r.GHKS00 is distinct from v_ks then
        -- a free choice in another department: the old table's number is given back
        update SF_YSGHHB set GHYGHS = greatest(GHYGHS - 1, 0) where GHHBID = v_old_table;
        v_old_table := null;
    end if;

    -- a new card, only while in stock; its fee for a card holder
    if v_card not in ('', '0') then
        begin
            select ZT0000 into v_card_state from IC_YHXX00 where ICKH00 = v_card for update;
        exception when lock_not_available then
            AS_YHMSG0 := '其他操作员正在使用该卡,请稍后再试!'; return;
        end;
        if not found or v_card_state <> '0' then
            AS_YHMSG0 := '非法卡,请重新输入卡号!'; AS_SYSMSG := concat('ICKH00=', v_card, ' ZT0000=', coalesce(v_card_state, 'null'));
            return;
        end if;
        if exists (select 1 from IC_YHXX00 where BRID00 = r.BRID00) then
            select coalesce(x.SFJE00, 0) into v_card_fee from BM_YYSFXM x
             where v_card_item ~ '^[0-9]{1,9}$' and x.SFXMID = v_card_item::integer;
            v_card_fee := coalesce(v_card_fee, 0);
        end if;
        -- the patient's cards taken back and the new one sold, in the card-business journal
        perform kv_card_journal(ICKH00, 'D', 0, v_czy, v_now)
           from IC_YHXX00 where BRID00 = r.BRID00 and ZT0000 in ('1', '2') and ICKH00 <> v_card;
        update IC_YHXX00 set ZT0000 = '3' where BRID00 = r.BRID00 and ZT0000 in ('1', '2') and ICKH00 <> v_card;
        update IC_YHXX00 set ZT0000 = '1', BRID00 = r.BRID00, FKCZY0 = v_czy, FKRQ00 = v_date,
                             SFDM00 = case when v_card_fee > 0 then v_card_item end,
                             ICKJE0 = case when v_card_fee > 0 then v_card_fee else ICKJE0 end
         where ICKH00 = v_card;
        perform kv_card_journal(v_card, '1', v_card_fee, v_czy, v_now);
    end if;

    -- the fee by the tariff now, and what the documents carry beyond the old one's tariff
    select YBKH00 not in ('', '0') and YBID00 not in ('', '0') into v_insured from BM_BRXXB0 where BRID00 = r.BRID00;
    v_insured := coalesce(v_insured, false);
    select coalesce(sum(l.price), 0) into v_old_tariff
      from kv_registration_fee_lines(coalesce(nullif(r.GHLB00, '')::integer, -1), coalesce(r.SFCZ00, '1'), r.GHKS00,
                                     coalesce(r.SFNLYD, 'N') = 'Y', v_insured, coalesce(r.SFSBLF, 'N') = 'Y', null, 0) l;
    select array_agg(l order by l.xh), coalesce(sum(l.price), 0) into v_lines, v_tariff
      from kv_registration_fee_lines(v_lbbh, v_visit, v_ks, coalesce(AS_SFNLYD, 'N') = 'Y', v_insured,
                                     coalesce(AS_SFSBLF, 'N') = 'Y', v_card_item, v_card_fee) l;
    v_carry := greatest(v_documented - v_old_tariff, 0);
    v_expected := v_tariff + v_carry;
    if abs(v_expected - v_fee) >= 0.01 then
        AS_YHMSG0 := concat('挂号费', to_char(v_fee, 'FM9999999990.00'), '元与收费标准', to_char(v_expected, 'FM9999999990.00'),
                            '元不符,请重新选择挂号类别!');
        return;
    end if;

    -- the slip serial from the operator's book, or as typed
    if v_slip not in ('', '0') then
        begin
            select * into v_book from SF_PJ_ALLOCATE(v_czy, 0, case when SF_XT_GETCS('SF_PJHSC0', '') <> '1' then v_slip end,
                                                     true, '没有正在使用的挂号单,请先领用挂号单!',
                                                     '挂号单已用完,请领用新的挂号单!');
            v_slip := v_book.PJXH00;
            -- the slip is a paper of the registration of its own: its patient, no money
            update SF_PJSYQK q set BRID00 = r.BRID00, GHH000 = v_ghh, XM0000 = p.BRXM00, XB0000 = p.BRXB00,
                                   CZYXM0 = coalesce(nullif(AS_GHYXM0, ''), q.CZYXM0)
              from BM_BRXXB0 p where p.BRID00 = r.BRID00 and q.PJH000 = v_book.PJH000;
        exception
            when lock_not_available then
                AS_YHMSG0 := '其他窗口正在使用您的票据,请稍后再试!'; return;
            when raise_exception then
                AS_YHMSG0 := replace(SQLERRM, '!*', ''); return;
        end;
    else
        v_slip := coalesce(nullif(trim(r.GHDXH0), ''), '0');
    end if;

    -- the difference to the documents: one document, the old lines out and the new ones in, settled
    -- in the registration's own method
    v_diff := v_fee - v_documented;
    if v_diff <> 0 then
        if v_prepay then
            begin
                select * into v_account from SF_BRZHXX where BRID00 = r.BRID00 and JFLBID = 1 for update;
            exception when lock_not_available then
                AS_YHMSG0 := '其他操作员正在使用该病人的预交金账户,请稍后再试!'; return;
            end;
            if not found then
                AS_YHMSG0 := '该病人没有预交金账户!'; return;
            elsif v_diff > 0 and v_account.SFDJ00 <> '0' then
                AS_YHMSG0 := '病人账户已冻结或停用'; return;
            elsif v_diff > 0 and v_account.ZYE000 - v_diff < coalesce(v_account.TYJE00, 0) then
                AS_YHMSG0 := '病人预交金余额不足,请先缴款!';
                AS_SYSMSG := concat(v_account.ZYE000, ' - ', v_diff, ' < ', coalesce(v_account.TYJE00, 0));
                return;
            end if;
        end if;
        v_jzdh := nextval('SQ_SF_JZB000_JZDH00');
        v_doc := nextval('SQ_SF_BRFY00_DJH000');
        v_receipt := nextval('SQ_SF_PJSYQK_PJH000');
        insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, GHFYBZ, CZY000, CZYXM0, CZYKS0)
        values (v_doc, r.BRID00, v_jzdh, r.GHID00, v_diff, v_ghh, case when v_prepay then 1 else 0 end, v_date, v_time, 'N',
                v_czy, AS_GHYXM0, case when AD_CZYKS0 = trunc(AD_CZYKS0) and abs(AD_CZYKS0) < 2147483647 then AD_CZYKS0::integer end);
        insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00, KDYS00, CXBZ00)
        select v_doc, m.XMBH00, -m.HJJE00, row_number() over (order by f.DJH000, m.XH0000), m.XMMC00, m.XMDJ00, -m.XMSL00,
               -m.ZFJE00, -m.JZJE00, m.KDKS00, m.KDYS00, 'C'
          from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000
         where f.MZH000 = v_ghh and f.CXDJH0 = 0 and f.DJH000 <> v_doc;
        insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00, KDYS00)
        select v_doc, l.item, l.price, 1000 + l.xh, l.name, l.price, 1,
               case when v_prepay then 0 else l.price end, case when v_prepay then l.price else 0 end, v_ks,
               nullif(coalesce(AD_JZYS00, 0), 0)
          from unnest(v_lines) l where l.price <> 0;
        if v_carry > 0 then
            insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00)
            values (v_doc, null, v_carry, 2000, '原挂号费差额', v_carry, 1, case when v_prepay then 0 else v_carry end,
                    case when v_prepay then v_carry else 0 end, v_ks);
        end if;
        insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, YBLB00, ZFJE00, JZJE00,
                               JFDJH0, CZYXM0, JZY000)
        values (v_jzdh, v_receipt, r.GHID00, r.BRID00, v_date, v_time, v_czy, v_diff, r.FBBH00,
                coalesce(nullif(trim(AS_ZPZH00), ''), '0'), case when v_prepay then 0 else v_diff end,
                case when v_prepay then v_diff else 0 end, null, AS_GHYXM0, v_czy);
        insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
        select v_jzdh, row_number() over (order by min(m.XH0000)), coalesce(fp.XMMC00, min(m.XMMC00)), sum(m.HJJE00), 1, x.MZFPID
          from SF_FYMX00 m
          left join BM_YYSFXM x on x.SFXMID = m.XMBH00
          left join BM_FPXM00 fp on fp.FPXMID = x.MZFPID
         where m.DJH000 = v_doc
         group by x.MZFPID, fp.XMMC00
        having sum(m.HJJE00) <> 0;
        insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, XJJE00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, CZY000, CZYXM0,
                               DYRQ00, DYSJ00, XM0000, XB0000, XSRQ00)
        select v_receipt, 1, (select PLMC00 from BM_PJLXB0 where PLBH00 = 1), case when v_prepay then 0 else v_diff end,
               v_receipt, r.BRID00, v_ghh, v_diff, case when v_prepay then 0 else v_diff end,
               case when v_prepay then v_diff else 0 end, v_czy, AS_GHYXM0, v_date, v_time, p.BRXM00, p.BRXB00, v_date
          from BM_BRXXB0 p where p.BRID00 = r.BRID00;
        if v_prepay then
            update SF_BRZHXX
               set ZZYE00 = ZZYE00 - case when v_diff > 0 then least(greatest(ZZYE00, 0), v_diff) else 0 end,
                   XJYE00 = XJYE00 - case when v_diff > 0 then v_diff - least(greatest(ZZYE00, 0), v_diff) else v_diff end,
                   ZYE000 = ZYE000 - v_diff
             where BRID00 = r.BRID00 and JFLBID = 1;
            perform kv_sf_registration_account_pay(r.BRID00, v_diff, v_date, v_time, v_czy, AS_GHYXM0, v_receipt::text,
                                                   null, v_jzdh);
        else
            AD_ZFDJH0 := nextval('SQ_SF_BRJFB0_DJH000');
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                                   CZYXM0, PJH000, JZDH00)
            values (AD_ZFDJH0, 1, r.BRID00, 0, v_diff, v_date, v_time, 1, '现金', '0', v_czy, AS_GHYXM0, v_receipt::text, v_jzdh);
            update sf_jzb000 set JFDJH0 = AD_ZFDJH0 where JZDH00 = v_jzdh;
        end if;
    end if;

    -- the patient's data and the registration itself
    if trim(coalesce(AS_BRBLH0, '')) not in ('', '0')
       and exists (select 1 from BM_BRXXB0 where BRBLH0 = trim(AS_BRBLH0) and BRID00 <> r.BRID00) then
        AS_YHMSG0 := concat('病历号', trim(AS_BRBLH0), '已经被其他病人使用,请重新输入病历号!'); return;
    end if;
    update BM_BRXXB0 set BRXM00 = trim(AS_XM0000), BRXB00 = trim(AS_XB0000),
                         BRCSRQ = coalesce(nullif(trim(coalesce(AS_CSRQ00, '')), ''), BRCSRQ),
                         BRBLH0 = coalesce(nullif(trim(coalesce(AS_BRBLH0, '')), ''), BRBLH0)
     where BRID00 = r.BRID00;
    select HZLBBH into v_hzlb from BM_HZLB00 where HZLBMC = trim(coalesce(AS_HZLB00, ''));
    update SF_BRXXB0
       set GHLB00 = v_lbbh::text, GHKS00 = v_ks, JZYS00 = nullif(coalesce(AD_JZYS00, 0), 0)::integer,
           JZYSXM = nullif(trim(coalesce(AS_JZYSXM, '')), ''), SFCZ00 = v_visit, SFNLYD = coalesce(nullif(AS_SFNLYD, ''), 'N'),
           SFSBLF = coalesce(nullif(AS_SFSBLF, ''), 'N'), HZLB00 = coalesce(v_hzlb, HZLB00),
           GHHBID = case when v_new_table is not null then v_new_table else v_old_table end,
           HZSJD0 = case when v_new_table is not null and v_new_table is distinct from r.GHHBID
                         then kv_registration_slot(v_new_table, r.GHID00) else HZSJD0 end,
           GHJE00 = v_fee, GHFZJE = v_fee, GHDXH0 = v_slip
     where GHID00 = r.GHID00;
exception
    when lock_not_available then
        AS_YHMSG0 := '其他操作员正在使用该挂号记录,请稍后再试!';
        AS_SYSMSG := SQLERRM;
end $$;
CALL kv_grant('SP_SF_BRGHXX_EDIT00', 'definer');

-- SP_SF_BRGHXX_YBEDIT: the scheme's reversal of an insured registration recorded: for a cancel its
-- serial on the reversing settlement of the self-pay document, the self-pay amount the scheme gave
-- checked (zero or more, never beyond what was paid back); for a change the registration's scheme
-- serial cleared. In the caller's unit.
create procedure SP_SF_BRGHXX_YBEDIT(AS_GHH000 varchar, AS_YBGHH0 varchar, AD_ZFDJH0 numeric, AD_ZFJE00 numeric,
                                     AD_TJDJH0 numeric, AD_TJJE00 numeric, AD_GRDJH0 numeric, AD_GRJE00 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r SF_BRXXB0%rowtype;
    v_back numeric;
begin
    perform kv_require_family('registration change');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(trim(AS_YBGHH0), '') in ('', '0') then
        AS_YHMSG0 := '医保冲销流水号为空,医保退号失败!'; return;
    end if;
    if length(trim(AS_YBGHH0)) > 40 then
        AS_YHMSG0 := '医保冲销流水号太长,不能超过40个字!'; return;
    end if;
    if AD_ZFJE00 is null or AD_ZFJE00 < 0 or coalesce(AD_TJJE00, 0) < 0 or coalesce(AD_GRJE00, 0) < 0 then
        AS_YHMSG0 := '医保返回的挂号费不正确!'; AS_SYSMSG := concat('ghfy00=', coalesce(AD_ZFJE00::text, 'null')); return;
    end if;
    select * into r from SF_BRXXB0 where GHH000 = rpad(trim(coalesce(AS_GHH000, '')), 12) for update;
    if not found then
        AS_YHMSG0 := concat('挂号号', trim(coalesce(AS_GHH000, '')), '不存在!'); return;
    end if;
    if r.THBZ00 <> '0' then
        -- a change: the scheme holds the visit no more, so it stands as a cash visit from here and
        -- no later cancel or charge works on the reversed serial; nothing was paid back here
        update SF_BRXXB0 set YBGHH0 = '0' where GHID00 = r.GHID00;
        return;
    end if;
    select -coalesce(sum(p.JFJE00), 0) into v_back from SF_BRJFB0 p where p.DJH000 = coalesce(AD_ZFDJH0, 0);
    if coalesce(AD_ZFDJH0, 0) <> 0 and round(AD_ZFJE00, 2) > greatest(v_back, 0) then
        AS_YHMSG0 := '医保返回的挂号费与退还金额不符!';
        AS_SYSMSG := concat('ghfy00=', AD_ZFJE00, ' > ', v_back); return;
    end if;
    update sf_jzb000 set YBDJH0 = trim(AS_YBGHH0) where JFDJH0 = AD_ZFDJH0 and MZID00 = r.GHID00 and CXJZDH <> 0;
end $$;
CALL kv_grant('SP_SF_BRGHXX_YBEDIT', 'definer');
