-- SP_SF_TYBRJZ: the public-medical summary settlement of a contract unit over a period, called with
-- the totals the clerk's query showed. Under the unit's row lock the documents of the selection
-- (kv_sf_gf_fee_set) are locked and summed again; totals that differ by a cent from the shown ones
-- (a fee added, settled or summarised at another desk meanwhile) are refused. Writes the summary
-- (SF_TYBRJZ), one line per invoice item however many (the receipt folds those past its slots;
-- SF_TYJZMX) and the documents it took (SF_TYJZDJ), so the next query finds them no more. A
-- refusal comes back in AS_YHMSG0 with nothing written. It never commits.
create procedure SP_SF_TYBRJZ(AD_TYDWID numeric, AS_KSRQ00 varchar, AS_JSRQ00 varchar, AD_HJJE00 numeric,
                              AD_ZFJE00 numeric, AD_JZJE00 numeric, AD_GFJE00 numeric, AD_CZY000 numeric,
                              inout AD_TYJZDH numeric default null,
                              inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_dw integer;
    v_from varchar := trim(coalesce(AS_KSRQ00, ''));
    v_to varchar := trim(coalesce(AS_JSRQ00, ''));
    v_valid varchar;
    v_docs numeric[];
    t record;
    v_no numeric;
    v_now timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_BB_MZGFBRHZJS');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_TYJZDH := 0;
    if AD_TYDWID is null or AD_TYDWID <> trunc(AD_TYDWID) or AD_TYDWID not between 1 and 2147483647 then
        AS_YHMSG0 := '请先选择公费病人对应的一个特约单位！'; AS_SYSMSG := concat('AD_TYDWID=', AD_TYDWID); return;
    end if;
    v_dw := AD_TYDWID::integer;
    select o_msg, o_detail into AS_YHMSG0, AS_SYSMSG from kv_sf_period_error(v_from, v_to, to_char(v_now, 'YYYYMMDD'));
    if AS_YHMSG0 <> '' then
        return;
    end if;
    AS_YHMSG0 := coalesce(kv_number_limit_error(AD_HJJE00, 999999999999.99, 2, '合计金额', 0, true),
                          kv_number_limit_error(AD_ZFJE00, 999999999999.99, 2, '自费金额', 0, true),
                          kv_number_limit_error(AD_JZJE00, 999999999999.99, 2, '记帐金额', 0, true),
                          kv_number_limit_error(AD_GFJE00, 999999999999.99, 2, '减免金额', 0, true), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if not exists (select 1 from BM_YGBM00 where YGBH00 = AD_CZY000) then
        AS_YHMSG0 := concat('操作员', coalesce(AD_CZY000::text, ''), '不存在!'); return;
    end if;
    -- the unit first: a second clerk summarising it waits here and then finds its fees taken
    select SFYX00 into v_valid from BM_TYDWB0 where DWID00 = v_dw for update;
    if not found or coalesce(v_valid, '') <> 'Y' then
        AS_YHMSG0 := '该特约单位不存在或已停用!'; AS_SYSMSG := concat('DWID00=', v_dw); return;
    end if;
    -- the documents, locked and still unsettled (the lock re-reads JZDH00)
    select array_agg(f.DJH000 order by f.DJH000) into v_docs
      from (select f.DJH000 from kv_sf_unsettled f
             where f.DJH000 in (select s.DJH000 from kv_sf_gf_fee_set(v_dw, v_from, v_to) s)
             order by f.DJH000 for update) f;
    -- counted again per invoice item in a statement of its own: what another desk committed while
    -- this one waited counts
    select coalesce(sum(g.HJ), 0.00) as HJJE00, coalesce(sum(g.ZF), 0.00) as ZFJE00, coalesce(sum(g.JZ), 0.00) as JZJE00,
           coalesce(sum(g.GF), 0.00) as GFJE00, count(*) as ITEMS, array_agg(g.FPXMID order by g.FPXMID) as IDS,
           array_agg(g.XMMC00 order by g.FPXMID) as NAMES, array_agg(g.HJ order by g.FPXMID) as AMOUNTS
      into t
      from (select s.FPXMID, min(s.FPXMMC)::varchar as XMMC00, sum(s.HJJE00) as HJ, sum(s.ZFJE00) as ZF,
                   sum(s.JZJE00) as JZ, sum(s.GFJE00) as GF
              from kv_sf_gf_fee_set(v_dw, v_from, v_to) s group by s.FPXMID) g;
    if t.ITEMS = 0 or t.HJJE00 = 0 then
        AS_YHMSG0 := '该特约单位在这段记账日期内没有需要汇总结算的费用!'; AS_SYSMSG := concat(v_from, '-', v_to); return;
    end if;
    if t.HJJE00 <> round(coalesce(AD_HJJE00, 0), 2) or t.ZFJE00 <> round(coalesce(AD_ZFJE00, 0), 2)
       or t.JZJE00 <> round(coalesce(AD_JZJE00, 0), 2) or t.GFJE00 <> round(coalesce(AD_GFJE00, 0), 2) then
        AS_YHMSG0 := '该特约单位的未结算费用已发生变化,请重新查询后再结算!';
        AS_SYSMSG := concat('合计', t.HJJE00, '/', coalesce(AD_HJJE00, 0), ',自费', t.ZFJE00, '/', coalesce(AD_ZFJE00, 0),
                            ',记帐', t.JZJE00, '/', coalesce(AD_JZJE00, 0), ',减免', t.GFJE00, '/', coalesce(AD_GFJE00, 0));
        return;
    end if;
    v_no := nextval('SQ_SF_TYBRJZ_TYJZDH');
    insert into SF_TYBRJZ (TYJZDH, TYDWID, HJJE00, ZFJE00, JZJE00, GFJE00, TYJZRQ, TYJZSJ, TYJZCZ, FYQSRQ, FYZZRQ)
    values (v_no, v_dw, t.HJJE00, t.ZFJE00, t.JZJE00, t.GFJE00, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'),
            AD_CZY000, v_from, v_to);
    insert into SF_TYJZMX (TYJZDH, TYXMBH, TYXMMC, TYXMJE)
    select v_no, i.id, i.name, i.amount from unnest(t.IDS, t.NAMES, t.AMOUNTS) as i(id, name, amount);
    insert into SF_TYJZDJ (DJH000, TYJZDH) select unnest(v_docs), v_no;
    AD_TYJZDH := v_no;
end $$;
CALL kv_grant('SP_SF_TYBRJZ', 'definer');
