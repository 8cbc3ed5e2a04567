-- The railway scheme's fee desk: the journal of each final settlement and withdrawal sent to the
-- scheme, the settlement's record in SF_GTYBDJ (state '0'), its withdrawal, and its tie to the
-- charge's settlement when the charge is saved.

-- A journal row is held (a session-level advisory lock on the row's id) by the desk that may still
-- act on it: from its row's start to its charge, its withdrawal or its leaving it. The lock goes
-- with the desk's session, so a row no live desk holds is one to take up at the next opening.
create function kv_gtybjl_held(AD_JLID00 numeric) returns boolean
language sql stable set search_path = public, pg_temp as $$
    select exists (select 1 from pg_locks where locktype = 'advisory' and pid = pg_backend_pid() and classid = 8201
                      and objid = (AD_JLID00 % 2147483647)::bigint::oid and objsubid = 2 and granted)
$$;
create function kv_gtybjl_release(AD_JLID00 numeric) returns boolean
language plpgsql set search_path = public, pg_temp as $$
begin
    if kv_gtybjl_held(AD_JLID00) then
        return pg_advisory_unlock(8201, (AD_JLID00 % 2147483647)::int);
    end if;
    return false;
end $$;
CALL kv_grant('kv_gtybjl_held', 'desk');
CALL kv_grant('kv_gtybjl_release', 'desk');

-- SP_SF_GTYBJL_ADD: the journal row of a final settlement about to go out, committed on its own
-- before the scheme is asked. A visit with a row still open (another desk, or a settlement that
-- is not yet charged or taken back) is refused.
create procedure SP_SF_GTYBJL_ADD(AD_BRID00 numeric, AD_GHID00 numeric, AS_PYWLSH varchar, AS_PWYLX0 varchar,
                                  inout AD_JLID00 numeric default null,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JLID00 := 0;
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_GTYBMM', 'Action_FY_GTYBMT');
    if coalesce(AD_BRID00, 0) <= 0 or coalesce(AD_GHID00, 0) <= 0 or trim(coalesce(AS_PYWLSH, '')) = ''
       or trim(coalesce(AS_PWYLX0, '')) not in ('11', '13', '16') then
        AS_YHMSG0 := '提交广铁医保的病人、就诊或流水号不正确!';
        AS_SYSMSG := concat('BRID00=', AD_BRID00::text, ' GHID00=', AD_GHID00::text, ' PWYLX0=', AS_PWYLX0); return;
    end if;
    -- rows of this desk that are done with (charged) are let go here, should the desk not have
    perform pg_advisory_unlock(8201, (l.objid::bigint)::int)
       from pg_locks l join SF_GTYBJL j on j.JLID00 = l.objid::bigint
      where l.locktype = 'advisory' and l.pid = pg_backend_pid() and l.classid = 8201 and l.objsubid = 2
        and j.ZT0000 not in ('0', '1', '3', '6');
    perform 1 from SF_BRXXB0 where GHID00 = AD_GHID00 for update;  -- two desks on one visit queue here
    if exists (select 1 from SF_GTYBJL where GHID00 = AD_GHID00 and ZT0000 in ('0', '1', '3', '6')) then
        AS_YHMSG0 := '该病人本次就诊已有未完成的广铁医保结算(其它收费处或上次未处理完),不能重复提交!';
        AS_SYSMSG := 'SF_GTYBJL.GHID00'; return;
    end if;
    insert into SF_GTYBJL (BRID00, GHID00, PYWLSH, PWYLX0, CZY000, GZZMC0)
    values (AD_BRID00, AD_GHID00, trim(AS_PYWLSH), trim(AS_PWYLX0), kv_operator_or(0),
            left(coalesce(nullif(current_setting('application_name', true), ''), inet_client_addr()::text, 'local'), 60))
    returning JLID00 into AD_JLID00;
    -- the desk holds its row while it may still act on it; a killed desk's session lets go, and
    -- the next railway opening lists the row
    perform pg_advisory_lock(8201, (AD_JLID00 % 2147483647)::int);
exception when unique_violation then
    AS_YHMSG0 := '该病人本次就诊已有未完成的广铁医保结算(其它收费处或上次未处理完),不能重复提交!';
    AS_SYSMSG := 'SF_GTYBJL_VISIT'; AD_JLID00 := 0;
end $$;
CALL kv_grant('SP_SF_GTYBJL_ADD', 'definer');

-- SP_SF_GTYBJL_EDIT: what became of a journal row that is not charged: '2' nothing held at the
-- scheme, '3' held and not taken back, '6' a withdrawal sent; the scheme's serial and total once
-- known. '2' also takes the uncharged record of the serial away, in the same unit.
create procedure SP_SF_GTYBJL_EDIT(AD_JLID00 numeric, AS_ZT0000 varchar, AS_PWYXLH varchar, AD_PZJE00 numeric,
                                   AS_JGDM00 varchar, AS_BZ0000 varchar,
                                   inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    j SF_GTYBJL%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_GTYBMM', 'Action_FY_GTYBMT');
    if AS_ZT0000 not in ('1', '2', '3', '6') then
        AS_YHMSG0 := concat('日志状态', AS_ZT0000, '不能由此修改!'); return;
    end if;
    select * into j from SF_GTYBJL where JLID00 = AD_JLID00 for update;
    if not found or j.ZT0000 not in ('0', '1', '3', '6') then
        AS_YHMSG0 := '该广铁医保结算日志已经完成,不能修改!';
        AS_SYSMSG := concat('JLID00=', AD_JLID00::text, ' ZT0000=', coalesce(j.ZT0000, '')); return;
    end if;
    -- a withdrawal is sent by the desk that holds the row; one another desk left is taken over
    if AS_ZT0000 = '6' and not kv_gtybjl_held(AD_JLID00) and not pg_try_advisory_lock(8201, (AD_JLID00 % 2147483647)::int) then
        AS_YHMSG0 := '该广铁医保结算正由其它收费处处理,不能撤消!';
        AS_SYSMSG := concat('JLID00=', AD_JLID00::text); return;
    end if;
    update SF_GTYBJL set ZT0000 = AS_ZT0000, PWYXLH = coalesce(nullif(trim(AS_PWYXLH), ''), PWYXLH),
                         PZJE00 = coalesce(AD_PZJE00, PZJE00), JGDM00 = left(AS_JGDM00, 20), BZ0000 = left(AS_BZ0000, 200),
                         JSSJ00 = case when AS_ZT0000 = '2' then localtimestamp(0) end
     where JLID00 = AD_JLID00;
    if AS_ZT0000 = '2' then
        delete from SF_GTYBDJ where JLID00 = AD_JLID00 and CXZT00 = '0';
    end if;
    -- done with, or left for the next opening: the desk lets go
    if AS_ZT0000 in ('2', '3') then
        perform kv_gtybjl_release(AD_JLID00);
    end if;
end $$;
CALL kv_grant('SP_SF_GTYBJL_EDIT', 'definer');

-- SP_SF_GTYBDJ_REG000: the scheme's final settlement recorded in state '0' (settled, not charged)
-- and its journal row completed ('1'), in one unit. AS_ZT0000 '3' records a settlement the desk
-- does not keep (its total or answer refused) so that it can be reversed by its rows.
create procedure SP_SF_GTYBDJ_REG000(
    AD_JLID00 numeric, AD_BRID00 numeric, AS_BRXM00 varchar, AS_PYWLSH varchar, AS_PBZDM0 varchar, AS_PGRBH0 varchar,
    AS_PSFZH0 varchar, AS_PBXH00 varchar, AS_PWYXLH varchar, AD_PZJE00 numeric,
    AD_PTCJJ0 numeric, AD_PGRZH0 numeric, AD_PZDJB0 numeric, AD_PLXBX0 numeric, AD_PWYBZ0 numeric, AD_PQYBZ0 numeric,
    AD_PJSZY0 numeric, AD_PSYBZ0 numeric, AD_PXJZF0 numeric, AD_PJZYS0 numeric, AS_PWYLX0 varchar, AS_TSBZBM varchar,
    AD_ZHYE00 numeric, AS_ZT0000 varchar,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    j SF_GTYBJL%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_GTYBMM', 'Action_FY_GTYBMT');
    select * into j from SF_GTYBJL where JLID00 = AD_JLID00 for update;
    if not found or j.ZT0000 <> '0' or j.BRID00 <> AD_BRID00 or j.PYWLSH <> trim(AS_PYWLSH) then
        AS_YHMSG0 := '广铁医保结算日志不存在或已经处理!';
        AS_SYSMSG := concat('JLID00=', AD_JLID00::text); return;
    end if;
    if trim(coalesce(AS_PWYXLH, '')) = '' then
        AS_YHMSG0 := '广铁医保返回的业务序列号为空!'; return;
    end if;
    if exists (select 1 from SF_GTYBDJ where trim(PWYXLH) = trim(AS_PWYXLH) and CXZT00 in ('0', '1')) then
        AS_YHMSG0 := concat('广铁医保返回的业务序列号', trim(AS_PWYXLH), '已经登记过!');
        AS_SYSMSG := 'SF_GTYBDJ.PWYXLH'; return;
    end if;
    insert into SF_GTYBDJ (BRID00, JZDH00, BRXM00, PYWLSH, PBZDM0, PGRBH0, PSFZH0, PBXH00, PWYXLH, PZJE00, PTCJJ0,
                           PGRZH0, PZDJB0, PLXBX0, PWYBZ0, PQYBZ0, PJSZY0, PSYBZ0, PXJZF0, PJZYS0, SKY000, PWYLX0,
                           TSBZBM, ZHYE00, JLID00)
    values (AD_BRID00, 0, AS_BRXM00, trim(AS_PYWLSH), AS_PBZDM0, AS_PGRBH0, AS_PSFZH0, AS_PBXH00, trim(AS_PWYXLH),
            AD_PZJE00, AD_PTCJJ0, AD_PGRZH0, AD_PZDJB0, AD_PLXBX0, AD_PWYBZ0, AD_PQYBZ0, AD_PJSZY0, AD_PSYBZ0, AD_PXJZF0,
            coalesce(AD_PJZYS0, 0)::text, kv_operator_or(0)::text, trim(AS_PWYLX0), nullif(trim(AS_TSBZBM), ''),
            AD_ZHYE00, AD_JLID00);
    update SF_GTYBJL set ZT0000 = case when AS_ZT0000 = '3' then '3' else '1' end, PWYXLH = trim(AS_PWYXLH),
                         PZJE00 = AD_PZJE00, JSSJ00 = localtimestamp(0),
                         BZ0000 = case when AS_ZT0000 = '3' then '医保已结算,本处未保留,待冲销' end
     where JLID00 = AD_JLID00;
    if AS_ZT0000 = '3' then
        perform kv_gtybjl_release(AD_JLID00);
    end if;
end $$;
CALL kv_grant('SP_SF_GTYBDJ_REG000', 'definer');

-- SP_SF_GTYBSF00_BCREG0: the charge's settlement takes the railway settlement. The record of the
-- serial and patient is locked and must be uncharged ('0'); the scheme's total agrees with the
-- lines' (before the cash mask) within 4 fen; the fund's and the account's parts are booked on the
-- settlement, its invoice and payment lines (the fund documents arrive as 0 and are drawn here),
-- the patient's cash is the rest and never negative; the record becomes '1' with the settlement
-- number, its journal row '5'.
create procedure SP_SF_GTYBSF00_BCREG0(AD_BRID00 numeric, AD_JZDH00 numeric, AS_PYWLSH varchar, AS_PJZJLH varchar,
                                       AS_PWYXLH varchar, AD_SBDJH0 numeric, AD_SBZFJE numeric, AD_ZFDJH0 numeric,
                                       AD_ZFJE00 numeric, AD_FYZJE0 numeric,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    y SF_GTYBDJ%rowtype;
    j sf_jzb000%rowtype;
    v_fund numeric; v_acct numeric; v_cash numeric;
    v_czy numeric := kv_operator_or(null);
    v_now timestamp := localtimestamp(0);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_GTYBMM', 'Action_FY_GTYBMT');
    select * into y from SF_GTYBDJ
     where trim(PWYXLH) = trim(coalesce(AS_PWYXLH, '')) and BRID00 = AD_BRID00 and CXZT00 in ('0', '1')
     order by CXZT00
     limit 1
     for update;
    if not found or y.CXZT00 <> '0' then
        AS_YHMSG0 := concat('广铁医保业务序列号', trim(coalesce(AS_PWYXLH, '')), '没有待收费的结算记录,不能收费!');
        AS_SYSMSG := 'SP_SF_GTYBSF00_BCREG0.CXZT00'; return;
    end if;
    if coalesce(trim(y.PYWLSH), '') <> trim(coalesce(AS_PYWLSH, '')) then
        AS_YHMSG0 := '广铁医保的结算记录不是本次收费提交的,不能收费!';
        AS_SYSMSG := concat('SP_SF_GTYBSF00_BCREG0.PYWLSH ', y.PYWLSH, '<>', AS_PYWLSH); return;
    end if;
    if AD_FYZJE0 is null or y.PZJE00 is null or abs(round(y.PZJE00 * 100) - round(AD_FYZJE0 * 100)) >= 5 then
        AS_YHMSG0 := '本次收费金额与广铁医保结算的总金额不符,不能收费!';
        AS_SYSMSG := concat('SP_SF_GTYBSF00_BCREG0.PZJE00 ', y.PZJE00::text, ' FYZJE0 ', AD_FYZJE0::text); return;
    end if;
    v_acct := coalesce(y.PGRZH0, 0);
    v_fund := y.PZJE00 - v_acct - coalesce(y.PXJZF0, 0);
    if v_fund < 0 or v_acct < 0 or coalesce(y.PXJZF0, 0) < 0 then
        AS_YHMSG0 := '广铁医保结算的各项金额不正确,不能收费!';
        AS_SYSMSG := concat('SP_SF_GTYBSF00_BCREG0 fund ', v_fund::text, ' acct ', v_acct::text); return;
    end if;
    -- a row another desk took up for its withdrawal is no longer this charge's
    if y.JLID00 is not null and not exists (select 1 from SF_GTYBJL where JLID00 = y.JLID00 and ZT0000 = '1') then
        AS_YHMSG0 := concat('广铁医保业务序列号', trim(y.PWYXLH), '的结算正在撤消,不能收费!');
        AS_SYSMSG := concat('SP_SF_GTYBSF00_BCREG0.SF_GTYBJL ', y.JLID00::text); return;
    end if;
    update SF_GTYBDJ set CXZT00 = '1', JZDH00 = coalesce(AD_JZDH00, 0)
     where BRID00 = y.BRID00 and trim(PWYXLH) = trim(y.PWYXLH) and CXZT00 = '0';
    update SF_GTYBJL set ZT0000 = '5', JSSJ00 = v_now, BZ0000 = null where JLID00 = y.JLID00 and ZT0000 = '1';
    if coalesce(AD_JZDH00, 0) = 0 then
        return;
    end if;
    select * into j from sf_jzb000 where JZDH00 = AD_JZDH00 for update;
    if not found then
        AS_YHMSG0 := concat('结算单', AD_JZDH00::text, '不存在!'); return;
    end if;
    v_cash := j.HJJE00 - v_fund - v_acct;
    if j.JZJE00 <> 0 or j.GFJE00 <> 0 or v_cash < 0 then
        AS_YHMSG0 := '本次收费金额与广铁医保结算的总金额不符,不能收费!';
        AS_SYSMSG := concat('SP_SF_GTYBSF00_BCREG0 cash ', v_cash::text); return;
    end if;
    update sf_jzb000 set ZFJE00 = v_cash, XJFKJE = v_cash, TCJJZF = v_fund, GRZHZF = v_acct, SFYB00 = 'Y',
                         YBDJH0 = trim(y.PWYXLH)
     where JZDH00 = AD_JZDH00;
    update SF_BRFY00 set YBDJH0 = trim(y.PWYXLH) where JZDH00 = AD_JZDH00;
    update SF_PJSYQK set ZFJE00 = v_cash, XJJE00 = v_cash, XJFKJE = v_cash, TCJJZF = v_fund, GRZHZF = v_acct,
                         YBZHYE = y.ZHYE00
     where PJH000 = j.PJH000;
    update SF_BRJFB0 set JFJE00 = v_cash where DJH000 = j.JFDJH0 and XH0000 = 1;
    insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                           CZYXM0, JZDH00, PJH000)
    select case when coalesce(p.djh, 0) > 0 then p.djh else nextval('SQ_SF_BRJFB0_DJH000') end, 1, j.BRID00, 0,
           p.amount, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), 2, p.name, '0', v_czy,
           (select ZWXM00 from BM_YGBM00 where YGBH00 = v_czy), AD_JZDH00, j.PJH000::text
      from (values (AD_SBDJH0, v_fund, '医保统筹'::varchar), (0::numeric, v_acct, '医保个人账户'::varchar)) as p(djh, amount, name)
     where p.amount <> 0;
end $$;
CALL kv_grant('SP_SF_GTYBSF00_BCREG0', 'definer');

-- The railway settlements the scheme may hold that no desk kept: sent without an answer, recorded
-- and never charged, not taken back, or a withdrawal without an answer. Listed at every railway
-- opening; SFZY00 'Y' while a live desk still holds the row (its own window may yet save or
-- withdraw it).
create view VW_SF_GTYBJL_OPEN as
    select j.JLID00, j.BRID00, j.GHID00, j.PYWLSH, j.PWYLX0, j.ZT0000, j.PWYXLH, j.PZJE00, j.CZY000, j.GZZMC0, j.KSSJ00,
           j.BZ0000,
           case when exists (select 1 from pg_locks l where l.locktype = 'advisory' and l.classid = 8201
                                and l.objid = (j.JLID00 % 2147483647)::bigint::oid and l.objsubid = 2 and l.granted)
                then 'Y' else 'N' end as SFZY00
      from SF_GTYBJL j where j.ZT0000 in ('0', '1', '3', '6');
CALL kv_grant('VW_SF_GTYBJL_OPEN', 'desk');
