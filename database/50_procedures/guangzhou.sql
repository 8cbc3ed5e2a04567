-- The Guangzhou front-server schemes: the settlement batch booked on a charge, the residents'
-- booking, the uploads' records and the marks of booked batches.

-- The front server's settlement batch booked on a charge's settlement (SP_SF_GDYBSF00_BCREG0 with
-- AS_SFXZZF "N"): the scheme's fund part and the hospital's share as payment lines of their own,
-- the patient the rest; the batch booked once. The visit's number is the registration's link,
-- never the desk's word. Returns the refusal, '' when booked.
create function kv_sf_gd_charge_bind(p_fypc varchar, p_jzdh numeric, p_self numeric, p_fund numeric, p_hosp numeric,
                                     p_total numeric, p_day varchar, out o_msg varchar, out o_sys varchar)
language plpgsql as $$
declare
    j sf_jzb000%rowtype;
    v_jydjh varchar;
    v_fypc integer;
    v_cash numeric;
    v_czy numeric := kv_operator_or(null);
    part record;
begin
    o_msg := ''; o_sys := '';
    if coalesce(trim(p_fypc), '') !~ '^[0-9]{1,9}$' then
        o_msg := '医保结算批次号不对,不能收费!'; o_sys := concat('AS_YBDJH0=', p_fypc); return;
    end if;
    v_fypc := trim(p_fypc)::integer;
    if p_self is null or p_fund is null or p_hosp is null or p_total is null then
        o_msg := '医保结算金额不全,不能收费!'; return;
    end if;
    if p_self < 0 or p_fund < 0 or p_hosp < 0 or round(p_self, 2) + round(p_fund, 2) + round(p_hosp, 2) <> round(p_total, 2) then
        o_msg := '医保结算金额不对,不能收费!';
        o_sys := concat(p_self, ' + ', p_fund, ' + ', p_hosp, ' <> ', p_total); return;
    end if;
    select * into j from sf_jzb000 where JZDH00 = p_jzdh for update;
    if not found then
        o_msg := concat('结算单', p_jzdh::text, '不存在!'); return;
    end if;
    select nullif(nullif(trim(r.YBGHH0), ''), '0') into v_jydjh from SF_BRXXB0 r where r.GHID00 = j.MZID00;
    if v_jydjh is null then
        o_msg := '该病人的挂号没有对应医保就医登记号,不能收费!'; o_sys := concat('MZID00=', j.MZID00); return;
    end if;
    v_cash := j.HJJE00 - round(p_fund, 2) - round(p_hosp, 2);
    if j.JZJE00 <> 0 or j.GFJE00 <> 0 or v_cash < 0 then
        o_msg := '本次收费金额与医保结算的总金额不符,不能收费!';
        o_sys := concat('HJJE00=', j.HJJE00, ' JZJE00=', j.JZJE00, ' GFJE00=', j.GFJE00); return;
    end if;
    begin
        insert into SF_GDYBJS (JYDJH, FYPC, JZDH00, BRID00, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, CZY000)
        values (v_jydjh, v_fypc, p_jzdh, j.BRID00, round(p_total, 2), round(p_fund, 2), round(p_self, 2), round(p_hosp, 2),
                p_day, v_czy);
    exception when unique_violation then
        o_msg := '该医保结算已经登记过,不能重复收费!'; o_sys := concat('JYDJH=', v_jydjh, ' FYPC=', v_fypc); return;
    end;
    update sf_jzb000 set ZFJE00 = v_cash, XJFKJE = v_cash, TCJJZF = round(p_fund, 2), SFYB00 = 'Y', YBDJH0 = v_fypc::text
     where JZDH00 = p_jzdh;
    update SF_BRFY00 set YBDJH0 = v_fypc::text where JZDH00 = p_jzdh;
    update SF_PJSYQK set ZFJE00 = v_cash, XJJE00 = v_cash, XJFKJE = v_cash, TCJJZF = round(p_fund, 2) where PJH000 = j.PJH000;
    update SF_BRJFB0 set JFJE00 = v_cash where DJH000 = j.JFDJH0 and XH0000 = 1;
    -- the scheme's lines, as the refund gives them back
    for part in select * from (values (round(p_fund, 2), '医保统筹'::varchar), (round(p_hosp, 2), '医院负担'::varchar)) as x(amount, name)
                 where x.amount <> 0 loop
        insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                               CZYXM0, JZDH00, PJH000)
        values (nextval('SQ_SF_BRJFB0_DJH000'), 1, j.BRID00, 0, part.amount, to_char(sysdate(), 'YYYYMMDD'),
                to_char(sysdate(), 'HH24:MI:SS'), 2, part.name, '0', v_czy,
                (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy), p_jzdh, j.PJH000::text);
    end loop;
end $$;
CALL kv_grant('kv_sf_gd_charge_bind', 'owner');

-- SP_SF_JMYBFY00_REG000: the residents' booking of a charge settled through the front server, in
-- the charge's unit: the person's identity document, today on the server's clock, the settlement's
-- total and the scheme's share. One booking per settlement.
create procedure SP_SF_JMYBFY00_REG000(AD_BRID00 numeric, AD_BRXM00 varchar, AD_YBGHH0 varchar, AD_YBKH00 varchar,
                                       AD_CZY000 numeric, AD_CZYXM0 varchar, AD_BRZJE0 numeric, AD_YBZFJE numeric,
                                       AD_JZDH00 numeric, AD_JZLB00 varchar,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_czy numeric := kv_operator_or(AD_CZY000);
    j sf_jzb000%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_family('charge');
    select * into j from sf_jzb000 where JZDH00 = AD_JZDH00 and BRID00 = AD_BRID00;
    if not found then
        AS_YHMSG0 := '结算单不存在,不能登记居民医保费用!'; AS_SYSMSG := concat('AD_JZDH00=', AD_JZDH00); return;
    end if;
    -- amounts no desk can mean are refused before anything is written
    if AD_BRZJE0 is null or AD_YBZFJE is null or AD_BRZJE0 < 0 or AD_YBZFJE < 0
       or AD_BRZJE0 <> round(AD_BRZJE0, 2) or AD_YBZFJE <> round(AD_YBZFJE, 2) or AD_YBZFJE > AD_BRZJE0
       -- the total booked is the one the charge settled, to the fen
       or AD_BRZJE0 <> j.HJJE00 then
        AS_YHMSG0 := '居民医保费用金额不正确,不能登记!';
        AS_SYSMSG := concat('AD_BRZJE0=', coalesce(AD_BRZJE0::text, 'null'), ' AD_YBZFJE=', coalesce(AD_YBZFJE::text, 'null'));
        return;
    end if;
    if exists (select 1 from SF_JMYBB0 where JZDH00 = AD_JZDH00 and BRID00 = AD_BRID00 and CXZT00 = '1') then
        AS_YHMSG0 := '该结算单的居民医保费用已经登记过!'; return;
    end if;
    insert into SF_JMYBB0 (BRID00, BRXM00, BRSFBH, YBGHH0, YBKH00, JZDH00, JZLB00, SFRQ00, ZJE000, YBZFJE, CXZT00, CZY000, CZYXM0)
    values (AD_BRID00, coalesce(nullif(trim(AD_BRXM00), ''), '未知'),
            (select nullif(trim(b.BRZJBH), '') from BM_BRXXB0 b where b.BRID00 = AD_BRID00),
            trim(AD_YBGHH0), trim(AD_YBKH00), AD_JZDH00, trim(AD_JZLB00), to_char(sysdate(), 'YYYYMMDD'),
            AD_BRZJE0, AD_YBZFJE, '1', v_czy,
            coalesce((select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy), AD_CZYXM0));
end $$;
CALL kv_grant('SP_SF_JMYBFY00_REG000', 'definer');

-- The residents' upload limits on the server's clock: the days since the person's latest booking
-- (null when none), the bookings in the counting month and the year's sum. The counting month runs
-- from day D1 of this month when today is past it, else from day D2 of the previous month; the
-- year from Y-1, M, D1 to Y, M, D2 (a day past a month's end is its last day). Today is the server's
-- date; p_today stands for it where a test needs another day.
create function SF_JMYB_XZ(p_brsfbh varchar, p_d1 integer, p_d2 integer, p_today date,
                           out o_days integer, out o_count integer, out o_sum numeric)
language plpgsql stable as $$
declare
    v_today date := coalesce(p_today, sysdate()::date);
    v_month date := date_trunc('month', v_today)::date;
    v_from date;
    v_yfrom date;
    v_yto date;
    v_latest varchar;
    v_prev date;
begin
    select max(SFRQ00) into v_latest from SF_JMYBB0 where BRSFBH = trim(p_brsfbh) and CXZT00 = '1';
    o_days := case when v_latest ~ '^[0-9]{8}$' then v_today - to_date(v_latest, 'YYYYMMDD') end;
    if extract(day from v_today) > p_d1 then
        v_from := least(v_month + (p_d1 - 1), (v_month + interval '1 month - 1 day')::date);
    else
        v_prev := (v_month - interval '1 month')::date;
        v_from := least(v_prev + (p_d2 - 1), (v_month - 1));
    end if;
    select count(*) into o_count from SF_JMYBB0
     where BRSFBH = trim(p_brsfbh) and CXZT00 = '1' and SFRQ00 between to_char(v_from, 'YYYYMMDD') and to_char(v_today, 'YYYYMMDD');
    v_yfrom := (v_month - interval '1 year')::date;
    v_yfrom := least(v_yfrom + (p_d1 - 1), (v_yfrom + interval '1 month - 1 day')::date);
    v_yto := least(v_month + (p_d2 - 1), (v_month + interval '1 month - 1 day')::date);
    select coalesce(sum(ZJE000), 0) into o_sum from SF_JMYBB0
     where BRSFBH = trim(p_brsfbh) and CXZT00 = '1' and SFRQ00 between to_char(v_yfrom, 'YYYYMMDD') and to_char(v_yto, 'YYYYMMDD');
end $$;
CALL kv_grant('SF_JMYB_XZ', 'definer');

-- Opens this desk's upload of a visit's items XMXH p_from..p_to. Another live desk's open upload
-- refuses (o_msg names its workstation); a dead desk's was withdrawn by the caller first. The desk
-- is the calling short session.
create function SF_GDYBSC_KS(p_set varchar, p_jydjh varchar, p_ghid numeric, p_from integer, p_to integer,
                             p_rzh numeric, p_ckid integer, p_gzz varchar, out o_scid bigint, out o_msg varchar)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    s SF_GDYBSC%rowtype;
    v_start timestamptz;
begin
    o_msg := '';
    perform kv_require_family('charge');
    select * into s from SF_GDYBSC where BZLX00 = p_set and JYDJH = p_jydjh and ZT0000 = '0' for update;
    if found then
        o_msg := concat('该病人的医保费用已由', coalesce(nullif(trim(s.GZZ000), ''), '其它收费处'), '提交,不能重复提交!');
        return;
    end if;
    select a.backend_start into v_start from pg_stat_activity a where a.pid = pg_backend_pid();
    insert into SF_GDYBSC (BZLX00, JYDJH, GHID00, QSXH00, ZZXH00, RZH000, CKID00, GZZ000, SCPID0, SCKSSJ, CZY000)
    values (p_set, p_jydjh, p_ghid, p_from, p_to, p_rzh, p_ckid, p_gzz, pg_backend_pid(), v_start, kv_operator_or(null))
    returning SCID00 into o_scid;
exception when unique_violation then
    o_msg := '该病人的医保费用正在其它收费处提交,不能重复提交!'; o_scid := null;
end $$;
CALL kv_grant('SF_GDYBSC_KS', 'definer');

-- Closes an open upload: '1' by the save's unit, '2' by the withdrawal. True when it was open.
create function SF_GDYBSC_JS(p_scid bigint, p_zt varchar) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if p_zt not in ('1', '2') then
        raise exception using message = concat('上传记录的状态不对: ', p_zt), errcode = 'P0001';
    end if;
    perform kv_require_family('charge');
    update SF_GDYBSC set ZT0000 = p_zt, JSSJ00 = localtimestamp(0) where SCID00 = p_scid and ZT0000 = '0';
    return found;
end $$;
CALL kv_grant('SF_GDYBSC_JS', 'definer');

-- The open uploads of a visit whose desk is gone (its short session ended): the caller withdraws
-- their rows on the front server and closes them '2'.
create function SF_GDYBSC_DEAD(p_set varchar, p_jydjh varchar)
returns table (SCID00 bigint, QSXH00 integer, ZZXH00 integer, GZZ000 varchar)
language sql stable security definer set search_path = public, pg_temp as $$
    select s.SCID00, s.QSXH00, s.ZZXH00, s.GZZ000 from SF_GDYBSC s
     where s.BZLX00 = p_set and s.JYDJH = p_jydjh and s.ZT0000 = '0' and not SF_YF_CFSD_YX(s.SCPID0, s.SCKSSJ)
$$;
CALL kv_grant('SF_GDYBSC_DEAD', 'definer');

-- The booked batches whose front row is not marked yet (of one visit, or all with null), and the
-- flag set once the mark is made.
create function SF_GDYBJS_WQZ(p_jydjh varchar) returns table (JLID00 bigint, JYDJH varchar, FYPC integer)
language sql stable security definer set search_path = public, pg_temp as $$
    select b.JLID00, b.JYDJH, b.FYPC from SF_GDYBJS b
     where b.QZBZ00 = '0' and (p_jydjh is null or b.JYDJH = p_jydjh) order by b.JLID00
$$;
CALL kv_grant('SF_GDYBJS_WQZ', 'definer');

create function SF_GDYBJS_QZ(p_jlid bigint) returns void
language sql security definer set search_path = public, pg_temp as $$
    update SF_GDYBJS set QZBZ00 = '1' where JLID00 = p_jlid
$$;
CALL kv_grant('SF_GDYBJS_QZ', 'definer');

-- Whether a batch is booked: a failed save may release only a row no charge holds.
create function SF_GDYBJS_YDJ(p_jydjh varchar, p_fypc integer) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from SF_GDYBJS where JYDJH = p_jydjh and FYPC = p_fypc)
$$;
CALL kv_grant('SF_GDYBJS_YDJ', 'definer');

-- The link of a registration to the scheme's visit number, under a lock of the registration and
-- of the number: a number another registration holds is refused, whoever links at the same time.
-- Returns the number the registration held before (empty or '0' when none) and whether another
-- registration still holds it.
create function SF_GDYB_GHDY(p_ghid numeric, p_jydjh varchar, out o_msg varchar, out o_old varchar, out o_oldheld boolean)
language plpgsql as $$
declare
    v_other varchar;
begin
    o_msg := ''; o_oldheld := false;
    if coalesce(trim(p_jydjh), '') = '' or length(trim(p_jydjh)) > 16 then
        o_msg := '就医登记号不对!'; return;
    end if;
    perform pg_advisory_xact_lock(hashtext('SF_GDYB_GHDY:' || trim(p_jydjh)));
    select coalesce(trim(YBGHH0), '') into o_old from SF_BRXXB0 where GHID00 = p_ghid for update;
    if not found then
        o_msg := '挂号记录不存在!'; return;
    end if;
    select r.GHH000 into v_other from SF_BRXXB0 r
     where trim(r.YBGHH0) = trim(p_jydjh) and r.GHID00 <> p_ghid and coalesce(trim(r.THRQ00), '') = '' limit 1;
    if found then
        o_msg := concat('该医保就医登记号已与挂号', trim(v_other), '对应,不能重复对应!'); return;
    end if;
    update SF_BRXXB0 set YBGHH0 = trim(p_jydjh) where GHID00 = p_ghid;
    if o_old not in ('', '0') and o_old <> trim(p_jydjh) then
        o_oldheld := exists (select 1 from SF_BRXXB0 r where trim(r.YBGHH0) = o_old and r.GHID00 <> p_ghid);
    end if;
end $$;
CALL kv_grant('SF_GDYB_GHDY', 'desk');
