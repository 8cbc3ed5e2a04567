-- The employee scheme's check (放化疗) and disease (门特) windows at the desk: the journal of each
-- submission or pre-estimate per visit (short connection, before its first call and after each),
-- the item records of a charge as steps of one entry, and the settlement slip's print.

-- SP_SF_PYYBMTJL_ADD: the journal row of a submission or pre-estimate about to go out; one open per
-- visit, so two desks or windows cannot both register the visit at the scheme.
create procedure SP_SF_PYYBMTJL_ADD(AD_BRID00 numeric, AD_GHID00 numeric, AS_PYWLSH varchar, AS_YGBZ00 varchar,
                                    inout AD_JLID00 numeric default null,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_open SF_PYYBJL%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_JLID00 := 0;
    perform kv_require_module('Action_FY_PYMT', 'Action_FY_PYYBMT');
    if coalesce(AD_BRID00, 0) <= 0 or coalesce(AD_GHID00, 0) <= 0 or trim(coalesce(AS_PYWLSH, '')) = ''
       or coalesce(AS_YGBZ00, '') not in ('Y', 'N') then
        AS_YHMSG0 := '提交番禺医保的病人、就诊或流水号为空!'; return;
    end if;
    select * into v_open from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = AD_GHID00 and ZT0000 in ('0', '1', '3') limit 1;
    if found then
        AS_YHMSG0 := concat('该病人本次就诊已有未完成的番禺医保提交(流水号', v_open.PYWLSH, '),请先撤消后再提交!');
        AS_SYSMSG := concat('SF_PYYBJL.JLID00=', v_open.JLID00::text); return;
    end if;
    begin
        insert into SF_PYYBJL (BRID00, PYWLSH, CZY000, GZZMC0, JKLB00, GHID00, JZLB00, YGBZ00)
        values (AD_BRID00, trim(AS_PYWLSH), kv_operator_or(0),
                left(coalesce(nullif(current_setting('application_name', true), ''), inet_client_addr()::text, 'local'), 60),
                'PY', AD_GHID00, '22', AS_YGBZ00)
        returning JLID00 into AD_JLID00;
    exception when unique_violation then
        AD_JLID00 := 0;
        AS_YHMSG0 := '该病人本次就诊已有未完成的番禺医保提交,请先撤消后再提交!';
        AS_SYSMSG := 'SF_PYYBJL_PY_OPEN';
    end;
end $$;
CALL kv_grant('SP_SF_PYYBMTJL_ADD', 'definer');

-- SP_SF_PYYBMTJL_EDIT: the journal after a call: '0' sent or answered but not recorded, '3' a
-- withdrawal that failed, '4' not settled by the scheme (closed), '2' withdrawn (closed); the last
-- call answered and the scheme's numbers once known. Only a visit's rows that are not closed change.
create procedure SP_SF_PYYBMTJL_EDIT(AD_JLID00 numeric, AS_ZT0000 varchar, AS_BZJD00 varchar, AS_PJZJLH varchar,
                                     AS_PJSYWH varchar, AD_PZJE00 numeric, AS_BZ0000 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_PYMT', 'Action_FY_PYYBMT');
    if coalesce(AS_ZT0000, '') not in ('0', '2', '3', '4') then
        AS_YHMSG0 := concat('日志状态', AS_ZT0000, '不能由此修改!'); return;
    end if;
    update SF_PYYBJL set ZT0000 = AS_ZT0000, BZJD00 = coalesce(nullif(trim(AS_BZJD00), ''), BZJD00),
                         PJZJLH = coalesce(nullif(trim(AS_PJZJLH), ''), PJZJLH),
                         PJSYWH = coalesce(nullif(trim(AS_PJSYWH), ''), PJSYWH), PZJE00 = coalesce(AD_PZJE00, PZJE00),
                         BZ0000 = left(AS_BZ0000, 200),
                         JSSJ00 = case when AS_ZT0000 in ('2', '4') then localtimestamp(0) end
     where JLID00 = AD_JLID00 and JKLB00 = 'PY' and GHID00 is not null and ZT0000 in ('0', '1', '3');
end $$;
CALL kv_grant('SP_SF_PYYBMTJL_EDIT', 'definer');

-- SP_SF_GDPYMT_CFMX_SAVE: the item records of a charge, the rows of AS_ROWS (a JSON array of
-- {xmxh, xmbh, xmmc, fldm, ypgg, jg, mcyl, je, kjje, zfbl}) booked as SP_SF_GDPYMT_CFMX books one,
-- in one statement, in the charge's unit after its settlement is bound. A refusal names the row
-- and writes nothing; the caller rolls the charge back.
create procedure SP_SF_GDPYMT_CFMX_SAVE(AS_YYBH00 varchar, AS_GMSFHM varchar, AS_ZYH000 varchar, AS_JZJLH0 varchar,
                                        AD_JZDH00 numeric, AS_ROWS text,
                                        inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_xmxh numeric;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_PYMT', 'Action_FY_PYYBMT');
    select b.o_msg, b.o_sys, b.o_xmxh into AS_YHMSG0, AS_SYSMSG, v_xmxh
      from kv_sf_pymt_items(AS_YYBH00, AS_GMSFHM, AS_ZYH000, '', AS_JZJLH0, AD_JZDH00,
                            coalesce(nullif(trim(AS_ROWS), ''), '[]')::json) b;
    if coalesce(AS_YHMSG0, '') <> '' then
        AS_SYSMSG := concat_ws(' ', 'SP_SF_GDPYMT_CFMX', 'XMXH=' || v_xmxh::text, nullif(AS_SYSMSG, ''));
    end if;
end $$;
CALL kv_grant('SP_SF_GDPYMT_CFMX_SAVE', 'definer');

-- SP_SF_PYYBJSD: a charged submission's settlement slip is about to print: the record of the
-- settlement and serial is checked and its print counted (server time).
create procedure SP_SF_PYYBJSD(AD_JZDH00 numeric, AD_PYWLSH numeric,
                               inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_FY_PYMT', 'Action_FY_PYYBMT', 'Action_BB_FHLJCYBJSD', 'Action_BB_PYJMYBJSD');
    update SF_PYYBDJ set DYCS00 = DYCS00 + 1, DYSJ00 = localtimestamp(0)
     where JZDH00 = AD_JZDH00 and PYWLSH = AD_PYWLSH::text and CXZT00 = '1';
    if not found then
        AS_YHMSG0 := concat('结算单', coalesce(AD_JZDH00, 0)::text, '没有番禺医保的收费记录,不能打印结算单!');
        AS_SYSMSG := concat('PYWLSH=', coalesce(AD_PYWLSH, 0)::text);
    end if;
end $$;
CALL kv_grant('SP_SF_PYYBJSD', 'definer');
