-- The residents' scheme at the desk (special items and chronic diseases): the journal of each
-- submission (short connection, before its first call and after each), the submission's record in
-- state '0' with the journal completed in one unit, its withdrawal, and the bind of the record to
-- the charge's settlement.

-- SP_SF_PYJMYBJL_ADD: the journal row of a submission or pre-estimate about to go out; one open per
-- visit, so two desks or windows cannot both register the visit at the scheme.
create procedure SP_SF_PYJMYBJL_ADD(AD_BRID00 numeric, AD_GHID00 numeric, AS_PYWLSH varchar, AS_JZLB00 varchar,
                                    AS_YGBZ00 varchar, inout AD_JLID00 numeric default null,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_open SF_PYYBJL%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JLID00 := 0;
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYJMMT');
    if coalesce(AD_BRID00, 0) <= 0 or coalesce(AD_GHID00, 0) <= 0 or trim(coalesce(AS_PYWLSH, '')) = ''
       or AS_JZLB00 not in ('12', '22') or AS_YGBZ00 not in ('Y', 'N') then
        AS_YHMSG0 := '提交番禺居民医保的病人、就诊或流水号为空!'; return;
    end if;
    select * into v_open from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = AD_GHID00 and ZT0000 in ('0', '1', '3') limit 1;
    if found then
        AS_YHMSG0 := concat('该病人本次就诊已有未完成的番禺居民医保提交(流水号', v_open.PYWLSH, '),请先撤消后再提交!');
        AS_SYSMSG := concat('SF_PYYBJL.JLID00=', v_open.JLID00::text); return;
    end if;
    begin
        insert into SF_PYYBJL (BRID00, PYWLSH, CZY000, GZZMC0, JKLB00, GHID00, JZLB00, YGBZ00)
        values (AD_BRID00, trim(AS_PYWLSH), kv_operator_or(0),
                left(coalesce(nullif(current_setting('application_name', true), ''), inet_client_addr()::text, 'local'), 60),
                'PJ', AD_GHID00, AS_JZLB00, AS_YGBZ00)
        returning JLID00 into AD_JLID00;
    exception when unique_violation then
        AD_JLID00 := 0;
        AS_YHMSG0 := '该病人本次就诊已有未完成的番禺居民医保提交,请先撤消后再提交!';
        AS_SYSMSG := 'SF_PYYBJL_PJ_OPEN';
    end;
end $$;
CALL kv_grant('SP_SF_PYJMYBJL_ADD', 'definer');

-- SP_SF_PYJMYBJL_EDIT: the journal after a call: '0' sent or answered but not recorded, '3' a
-- withdrawal that failed, '4' not settled by the scheme (closed), '2' withdrawn (closed); the last
-- call answered and the scheme's numbers once known.
create procedure SP_SF_PYJMYBJL_EDIT(AD_JLID00 numeric, AS_ZT0000 varchar, AS_BZJD00 varchar, AS_PJZJLH varchar,
                                     AS_PJSYWH varchar, AD_PZJE00 numeric, AS_BZ0000 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYJMMT');
    if AS_ZT0000 not in ('0', '2', '3', '4') then
        AS_YHMSG0 := concat('日志状态', AS_ZT0000, '不能由此修改!'); return;
    end if;
    update SF_PYYBJL set ZT0000 = AS_ZT0000, BZJD00 = coalesce(nullif(trim(AS_BZJD00), ''), BZJD00),
                         PJZJLH = coalesce(nullif(trim(AS_PJZJLH), ''), PJZJLH),
                         PJSYWH = coalesce(nullif(trim(AS_PJSYWH), ''), PJSYWH), PZJE00 = coalesce(AD_PZJE00, PZJE00),
                         BZ0000 = left(AS_BZ0000, 200),
                         JSSJ00 = case when AS_ZT0000 in ('2', '4') then localtimestamp(0) end
     where JLID00 = AD_JLID00 and JKLB00 = 'PJ' and ZT0000 in ('0', '1', '3');
end $$;
CALL kv_grant('SP_SF_PYJMYBJL_EDIT', 'definer');

-- SP_SF_PYJMYB_REG000: the submission's record in state '0' and its journal row '1', in one unit.
-- The amounts are the scheme's as numbers: a total of 0 or below, a negative fund part or one above
-- the total is refused before anything is written.
create procedure SP_SF_PYJMYB_REG000(
    AD_JLID00 numeric, AD_BRID00 numeric, AS_BRXM00 varchar, AS_PYWLSH varchar, AS_PTZSPH varchar, AS_PBZDM0 varchar,
    AS_PJZJLH varchar, AS_PJSYWH varchar, AS_JZLB00 varchar, AS_RYLB varchar,
    AS_XM varchar, AS_XB varchar, AS_CSNY varchar, AS_GMSFHM varchar, AS_DWMC varchar, AS_LXRDH varchar, AS_ZKBH varchar,
    AS_ZYH varchar, AS_BQDM varchar, AS_RYRQ varchar, AS_CYRQ varchar, AS_RYZD varchar, AS_CYZD varchar, AS_BZDM varchar,
    AS_ZFYY varchar, AS_DEJSBZ varchar,
    AD_YLFYZE numeric, AD_SBZFJE numeric, AD_QFJE numeric, AD_GRZFJE1 numeric, AD_GRZFJE2 numeric, AD_CXZFJE numeric,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYJMMT');
    if trim(coalesce(AS_PJZJLH, '')) = '' or trim(coalesce(AS_PJSYWH, '')) = '' then
        AS_YHMSG0 := '医保返回的就医登记号或结算业务号为空!'; return;
    end if;
    if coalesce(AD_YLFYZE, 0) <= 0 or AD_SBZFJE is null or AD_SBZFJE < 0 or AD_SBZFJE > AD_YLFYZE
       or AD_YLFYZE <> round(AD_YLFYZE, 2) or AD_SBZFJE <> round(AD_SBZFJE, 2) then
        AS_YHMSG0 := '医保返回的结算金额不正确,不能登记!';
        AS_SYSMSG := concat('YLFYZE=', AD_YLFYZE::text, ' SBZFJE=', AD_SBZFJE::text); return;
    end if;
    if not exists (select 1 from SF_PYYBJL where JLID00 = AD_JLID00 and JKLB00 = 'PJ' and BRID00 = AD_BRID00
                                           and PYWLSH = trim(AS_PYWLSH) and ZT0000 in ('0', '3')) then
        AS_YHMSG0 := concat('番禺居民医保提交日志', AD_JLID00::text, '不存在或已处理,不能登记!'); return;
    end if;
    if exists (select 1 from SF_PYJMYB where PJSYWH = trim(AS_PJSYWH) and CXZT00 in ('0', '1')) then
        AS_YHMSG0 := concat('医保返回的结算业务号', trim(AS_PJSYWH), '已经登记过!');
        AS_SYSMSG := 'SF_PYJMYB.PJSYWH'; return;
    end if;
    insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00, RYLB, XM, XB, CSNY,
                           GMSFHM, DWMC, LXRDH, ZKBH, ZYH, BQDM, RYRQ, CYRQ, RYZD, CYZD, BZDM, ZFYY, DEJSBZ, YLFYZE,
                           SBZFJE, QFJE, GRZFJE1, GRZFJE2, CXZFJE)
    values (AD_BRID00, AS_BRXM00, 0, trim(AS_PYWLSH), AS_PTZSPH, AS_PBZDM0, trim(AS_PJZJLH), trim(AS_PJSYWH), AS_JZLB00,
            AS_RYLB, AS_XM, AS_XB, AS_CSNY, AS_GMSFHM, AS_DWMC, AS_LXRDH, AS_ZKBH, AS_ZYH, AS_BQDM, AS_RYRQ, AS_CYRQ,
            AS_RYZD, AS_CYZD, AS_BZDM, AS_ZFYY, AS_DEJSBZ, AD_YLFYZE, AD_SBZFJE, AD_QFJE, AD_GRZFJE1, AD_GRZFJE2,
            AD_CXZFJE);
    update SF_PYYBJL set ZT0000 = '1', BZJD00 = '2004', PJZJLH = trim(AS_PJZJLH), PJSYWH = trim(AS_PJSYWH),
                         PZJE00 = AD_YLFYZE, BZ0000 = null
     where JLID00 = AD_JLID00;
end $$;
CALL kv_grant('SP_SF_PYJMYB_REG000', 'definer');

-- SP_SF_PYJMYB_DEL000: the scheme withdrew the submission: its record in state '0' goes and the
-- journal row says withdrawn. A charged record stays.
create procedure SP_SF_PYJMYB_DEL000(AD_JLID00 numeric, AD_BRID00 numeric, AS_PJZJLH varchar, AS_PJSYWH varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYJMMT');
    delete from SF_PYJMYB where BRID00 = AD_BRID00 and PJZJLH = trim(AS_PJZJLH)
                            and coalesce(PJSYWH, '') = trim(coalesce(AS_PJSYWH, '')) and CXZT00 = '0';
    update SF_PYYBJL set ZT0000 = '2', JSSJ00 = localtimestamp(0), BZ0000 = null,
                         PJZJLH = coalesce(PJZJLH, nullif(trim(AS_PJZJLH), '')),
                         PJSYWH = coalesce(PJSYWH, nullif(trim(AS_PJSYWH), ''))
     where JLID00 = AD_JLID00 and JKLB00 = 'PJ' and ZT0000 in ('0', '1', '3');
end $$;
CALL kv_grant('SP_SF_PYJMYB_DEL000', 'definer');

-- SP_SF_PYJMYBSF_BCREG0: the charge's settlement takes the residents' submission. The record of
-- the document number, visit record and settlement number is locked; it must be uncharged ('0') and
-- the charge's patient's; the scheme's total agrees with the lines' within 4 fen; the scheme's fund
-- part is booked on the settlement, the rest of the lines' total is the patient's cash (never
-- negative); the record becomes '1' with the settlement number, its journal row '5'.
create procedure SP_SF_PYJMYBSF_BCREG0(AD_BRID00 numeric, AD_JZDH00 numeric, AS_PYWLSH varchar, AS_PJZJLH varchar,
                                       AS_PJSYWH varchar, AD_SBDJH0 numeric, AD_SBZFJE numeric, AD_ZFDJH0 numeric,
                                       AD_ZFJE00 numeric, AD_FYZJE0 numeric,
                                       inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    y SF_PYJMYB%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYJMMT');
    select * into y from SF_PYJMYB
     where PYWLSH = trim(AS_PYWLSH) and PJZJLH = trim(AS_PJZJLH) and coalesce(PJSYWH, '') = trim(coalesce(AS_PJSYWH, ''))
       and CXZT00 in ('0', '1')
     for update;
    if not found or y.CXZT00 <> '0' then
        AS_YHMSG0 := concat('番禺居民医保结算业务号', trim(coalesce(AS_PJSYWH, '')), '没有待收费的提交记录,不能收费!');
        AS_SYSMSG := 'SP_SF_PYJMYBSF_BCREG0.CXZT00'; return;
    end if;
    if y.BRID00 <> AD_BRID00 then
        AS_YHMSG0 := '番禺居民医保的提交记录不是本次收费病人的,不能收费!';
        AS_SYSMSG := concat('SP_SF_PYJMYBSF_BCREG0.BRID00 ', y.BRID00::text, '<>', AD_BRID00::text); return;
    end if;
    if AD_FYZJE0 is null or abs(round(y.YLFYZE * 100) - round(AD_FYZJE0 * 100)) >= 5 then
        AS_YHMSG0 := '本次收费金额与番禺居民医保结算的总金额不符,不能收费!';
        AS_SYSMSG := concat('SP_SF_PYJMYBSF_BCREG0.YLFYZE ', y.YLFYZE::text, ' FYZJE0 ', AD_FYZJE0::text); return;
    end if;
    if AD_SBZFJE is distinct from y.SBZFJE or coalesce(y.SBZFJE, 0) < 0 or y.SBZFJE > AD_FYZJE0 then
        AS_YHMSG0 := '番禺居民医保的统筹金额与提交记录不符,不能收费!';
        AS_SYSMSG := concat('SP_SF_PYJMYBSF_BCREG0.SBZFJE ', y.SBZFJE::text, ' ', AD_SBZFJE::text); return;
    end if;
    update SF_PYJMYB set CXZT00 = '1', JZDH00 = coalesce(AD_JZDH00, 0),
                         TJRQ00 = to_char(localtimestamp, 'YYYYMMDD'), TJSJ00 = to_char(localtimestamp, 'HH24:MI:SS')
     where PYWLSH = y.PYWLSH and CXZT00 = '0';
    update SF_PYYBJL set ZT0000 = '5', JSSJ00 = localtimestamp(0), BZ0000 = null
     where JKLB00 = 'PJ' and PYWLSH = y.PYWLSH and ZT0000 = '1';
    if coalesce(AD_JZDH00, 0) = 0 then
        return;
    end if;
    AS_YHMSG0 := kv_sf_scheme_share(AD_JZDH00, AS_PJSYWH, y.SBZFJE);
    if AS_YHMSG0 <> '' then
        AS_SYSMSG := 'SP_SF_PYJMYBSF_BCREG0.kv_sf_scheme_share';
    end if;
end $$;
CALL kv_grant('SP_SF_PYJMYBSF_BCREG0', 'definer');
