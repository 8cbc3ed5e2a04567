-- The employee scheme's limited-items charge: the journal of each submission (the short
-- connection, before the scheme is asked and after it answered), the submission record in state
-- '0', its withdrawal, and its tie to the settlement when the charge is saved.

-- SP_SF_PYYBJL_ADD: the journal row of a submission about to go out; the scheme may settle it
-- whatever becomes of the desk afterwards, so it is written first and committed on its own.
create procedure SP_SF_PYYBJL_ADD(AD_BRID00 numeric, AS_PYWLSH varchar, inout AD_JLID00 numeric default null,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JLID00 := 0;
    perform kv_require_module('Action_FY_SFDJ');
    if coalesce(AD_BRID00, 0) <= 0 or trim(coalesce(AS_PYWLSH, '')) = '' then
        AS_YHMSG0 := '提交番禺医保的病人或流水号为空!'; return;
    end if;
    insert into SF_PYYBJL (BRID00, PYWLSH, CZY000, GZZMC0)
    values (AD_BRID00, trim(AS_PYWLSH), kv_operator_or(0),
            left(coalesce(nullif(current_setting('application_name', true), ''), inet_client_addr()::text, 'local'), 60))
    returning JLID00 into AD_JLID00;
end $$;
CALL kv_grant('SP_SF_PYYBJL_ADD', 'definer');

-- SP_SF_PYYBJL_EDIT: what became of a journal row the desk could not close: '0' answered but not yet
-- recorded, '3' a withdrawal that failed, '4' a submission the scheme did not settle; the scheme's
-- numbers once known. Only the operator's own rows that are not closed change.
create procedure SP_SF_PYYBJL_EDIT(AD_JLID00 numeric, AS_ZT0000 varchar, AS_PJZJLH varchar, AS_PJSYWH varchar,
                                   AD_PZJE00 numeric, AS_BZ0000 varchar,
                                   inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ');
    if AS_ZT0000 not in ('0', '3', '4') then
        AS_YHMSG0 := concat('日志状态', AS_ZT0000, '不能由此修改!'); return;
    end if;
    update SF_PYYBJL set ZT0000 = AS_ZT0000, PJZJLH = coalesce(nullif(trim(AS_PJZJLH), ''), PJZJLH),
                         PJSYWH = coalesce(nullif(trim(AS_PJSYWH), ''), PJSYWH), PZJE00 = coalesce(AD_PZJE00, PZJE00),
                         BZ0000 = left(AS_BZ0000, 200),
                         JSSJ00 = case when AS_ZT0000 = '4' then localtimestamp(0) end
     where JLID00 = AD_JLID00 and CZY000 = kv_operator_or(0) and ZT0000 in ('0', '1', '3');
end $$;
CALL kv_grant('SP_SF_PYYBJL_EDIT', 'definer');

-- SP_SF_PYYBDJ_REG000: the submission record in state '0' (submitted, not charged) and its journal
-- row completed, in one unit. The date and time are the server's; the operator the session's.
create procedure SP_SF_PYYBDJ_REG000(
    AD_JLID00 numeric, AD_BRID00 numeric, AS_BRXM00 varchar, AS_PYWLSH varchar, AS_PTZSPH varchar, AS_PBZDM0 varchar,
    AS_PJZJLH varchar, AS_PJSYWH varchar, AD_PZJE00 numeric, AD_SBZFJE numeric, AD_ZFJE00 numeric, AS_PYSGH0 varchar,
    AS_JZLB00 varchar, AS_GMSFZH varchar, AD_ZDZFJE numeric, AD_ZHZFJE numeric, AD_QFJE numeric, AD_GRZFJE1 numeric,
    AD_GRZFJE2 numeric, AD_GRZFJE3 numeric, AD_CXZFJE numeric, AD_BCZFJE numeric, AD_BCYLZF numeric, AS_SKRXM0 varchar,
    AS_JCXMLB varchar, AS_ZGLB00 varchar, AS_YBKH00 varchar,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_now timestamp := localtimestamp(0);
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYMT', 'Action_FY_PYYBMT');
    if trim(coalesce(AS_PJZJLH, '')) = '' or trim(coalesce(AS_PJSYWH, '')) = '' then
        AS_YHMSG0 := '医保返回的就医登记号或结算业务号为空!'; return;
    end if;
    if exists (select 1 from SF_PYYBDJ where PJSYWH = trim(AS_PJSYWH) and CXZT00 in ('0', '1')) then
        AS_YHMSG0 := concat('医保返回的结算业务号', trim(AS_PJSYWH), '已经登记过!');
        AS_SYSMSG := 'SF_PYYBDJ.PJSYWH'; return;
    end if;
    insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, PZJE00, SBZFJE, ZFJE00,
                           PYSGH0, TJRQ00, TJSJ00, JZLB00, GMSFZH, ZDZFJE, ZHZFJE, QFJE, GRZFJE1, GRZFJE2, GRZFJE3,
                           CXZFJE, BCZFJE, BCYLZF, SKR000, SKRXM0, JCXMLB, ZGLB00, YBKH00)
    values (0, trim(AS_PJZJLH), '0', AD_BRID00, AS_BRXM00, trim(AS_PYWLSH), AS_PTZSPH, AS_PBZDM0, trim(AS_PJSYWH),
            AD_PZJE00, AD_SBZFJE, AD_ZFJE00, AS_PYSGH0, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'),
            AS_JZLB00, AS_GMSFZH, AD_ZDZFJE, AD_ZHZFJE, AD_QFJE, AD_GRZFJE1, AD_GRZFJE2, AD_GRZFJE3, AD_CXZFJE,
            AD_BCZFJE, AD_BCYLZF, kv_operator_or(0), AS_SKRXM0, AS_JCXMLB, AS_ZGLB00, AS_YBKH00);
    update SF_PYYBJL set ZT0000 = '1', PJZJLH = trim(AS_PJZJLH), PJSYWH = trim(AS_PJSYWH), PZJE00 = AD_PZJE00,
                         JSSJ00 = v_now, BZ0000 = null
     where JLID00 = AD_JLID00;
end $$;
CALL kv_grant('SP_SF_PYYBDJ_REG000', 'definer');

-- SP_SF_PYYBDJ_DEL000: the scheme withdrew the submission: its record in state '0' goes, the
-- journal row says withdrawn. A charged record stays.
create procedure SP_SF_PYYBDJ_DEL000(AD_JLID00 numeric, AD_BRID00 numeric, AS_PJZJLH varchar, AS_PJSYWH varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYMT', 'Action_FY_PYYBMT');
    delete from SF_PYYBDJ where BRID00 = AD_BRID00 and PJZJLH = trim(AS_PJZJLH) and PJSYWH = trim(AS_PJSYWH)
                            and CXZT00 = '0';
    update SF_PYYBJL set ZT0000 = '2', JSSJ00 = localtimestamp(0), BZ0000 = null,
                         PJZJLH = coalesce(PJZJLH, nullif(trim(AS_PJZJLH), '')),
                         PJSYWH = coalesce(PJSYWH, nullif(trim(AS_PJSYWH), ''))
     where JLID00 = AD_JLID00;
end $$;
CALL kv_grant('SP_SF_PYYBDJ_DEL000', 'definer');

-- SP_SF_PYYBSF_BCREG0: the charge's settlement takes the submission: the record in state '0' is
-- locked, becomes '1' with the settlement number, and the settlement keeps the scheme's split:
-- the pooled fund's part as TCJJZF, the rest of the charge's total as the cash the patient pays.
-- The scheme's total may differ from the lines' by up to 4 fen (its own rounding, accepted at the
-- submission); the books then still add up to the lines' total.
create procedure SP_SF_PYYBSF_BCREG0(AD_BRID00 numeric, AD_JZDH00 numeric, AS_PYWLSH varchar, AS_PJZJLH varchar,
                                     AS_PJSYWH varchar, AD_SBDJH0 numeric, AD_SBZFJE numeric, AD_ZFDJH0 numeric,
                                     AD_ZFJE00 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    y SF_PYYBDJ%rowtype;
    j sf_jzb000%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_SFDJ', 'Action_FY_PYMT', 'Action_FY_PYYBMT');
    select * into y from SF_PYYBDJ
     where BRID00 = AD_BRID00 and PYWLSH = trim(AS_PYWLSH) and PJZJLH = trim(AS_PJZJLH) and PJSYWH = trim(AS_PJSYWH)
       and CXZT00 = '0'
     for update;
    if not found then
        AS_YHMSG0 := concat('番禺医保结算业务号', trim(AS_PJSYWH), '没有待收费的提交记录,不能收费!'); return;
    end if;
    if coalesce(AD_ZFJE00, 0) < 0 or coalesce(AD_SBZFJE, 0) < 0 or y.PZJE00 is distinct from AD_SBZFJE + AD_ZFJE00 then
        AS_YHMSG0 := '番禺医保的统筹金额与自付金额与提交记录不符,不能收费!';
        AS_SYSMSG := concat('PZJE00=', y.PZJE00::text, ' SBZFJE=', AD_SBZFJE::text, ' ZFJE00=', AD_ZFJE00::text); return;
    end if;
    update SF_PYYBDJ set CXZT00 = '1', JZDH00 = coalesce(AD_JZDH00, 0), SBDJH0 = AD_SBDJH0, ZFDJH0 = AD_ZFDJH0
     where BRID00 = AD_BRID00 and PJSYWH = trim(AS_PJSYWH) and CXZT00 = '0';
    -- a visit's submission (the check and disease windows) is charged: its journal row closes
    update SF_PYYBJL set ZT0000 = '5', JSSJ00 = localtimestamp(0)
     where JKLB00 = 'PY' and GHID00 is not null and PYWLSH = trim(AS_PYWLSH) and ZT0000 = '1';
    if coalesce(AD_JZDH00, 0) = 0 then
        return;
    end if;
    select * into j from sf_jzb000 where JZDH00 = AD_JZDH00;
    if found and abs(j.HJJE00 - y.PZJE00) >= 0.05 then
        AS_YHMSG0 := '本次收费金额与番禺医保结算的总金额不符,不能收费!';
        AS_SYSMSG := concat('HJJE00=', j.HJJE00::text, ' PZJE00=', y.PZJE00::text); return;
    end if;
    -- the scheme settled the charge's total: its lines are all cash, so the whole total is in cash
    AS_YHMSG0 := kv_sf_scheme_share(AD_JZDH00, AS_PJSYWH, AD_SBZFJE);
end $$;
CALL kv_grant('SP_SF_PYYBSF_BCREG0', 'definer');

-- The submissions of an operator's desk the scheme may hold without the hospital knowing what
-- became of them: sent without an answer, or a withdrawal that failed.
create view VW_SF_PYYBJL_OPEN as
    select JLID00, BRID00, PYWLSH, ZT0000, PJZJLH, PJSYWH, PZJE00, CZY000, GZZMC0, KSSJ00, BZ0000
      from SF_PYYBJL where ZT0000 in ('0', '3') and JKLB00 = 'PY';
CALL kv_grant('VW_SF_PYYBJL_OPEN', 'desk');
