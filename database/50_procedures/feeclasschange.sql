-- A patient's new fee class with his insurance data, from the fee-class change window. The patient's
-- row is locked first, so two desks changing one patient come one after the other and each change
-- lands whole. His unsettled fee documents move to the new class; settled ones keep the class they
-- were charged in. The desk commits (with the self-pay mark it switches) or rolls back.
create procedure SP_SF_BRFB00_EDIT00(ad_BRID00 numeric, as_FBMC00 varchar, as_YBKH00 varchar, as_YBID00 varchar,
                                     as_YBLB00 varchar, as_BRZTQK varchar, as_tsBZ00 varchar, ad_CZY000 numeric,
                                     as_CZYXM0 varchar, inout as_YHMSG0 varchar default null,
                                     inout as_SYSMSG varchar default null, as_XZQH00 varchar default null)
language plpgsql as $$
declare
    v_fbbh  integer;
    v_yblb  varchar;
    v_class text := nullif(trim(as_YBLB00), '');
    v_card  text := coalesce(nullif(trim(as_YBKH00), ''), '0');
    v_id    text := coalesce(nullif(trim(as_YBID00), ''), '0');
    v_state text := nullif(trim(as_BRZTQK), '');
    v_area  text := nullif(trim(as_XZQH00), '');
begin
    ad_CZY000 := kv_operator_or(ad_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('fee class');  -- the windows' menu right
    as_YHMSG0 := null; as_SYSMSG := null;
    if ad_BRID00 is null or ad_CZY000 is null then
        as_YHMSG0 := '病人或操作员不能为空!'; return;
    end if;
    if coalesce(as_tsBZ00, '') not in ('1', '2') then
        as_YHMSG0 := concat('修改方式"', as_tsBZ00, '"无效!'); return;
    end if;
    if length(v_card) > 30 or length(v_id) > 30 or length(coalesce(v_state, '')) > 30
       or length(coalesce(v_area, '')) > 20 then
        as_YHMSG0 := '医保卡号、医保ID号、工作状态或行政区划超长!';
        as_SYSMSG := concat('cardno=', v_card, ' id0000=', v_id, ' gzztmc=', v_state, ' xzqh00=', v_area);
        return;
    end if;
    perform 1 from BM_BRXXB0 where BRID00 = ad_BRID00 for update;
    if not found then
        as_YHMSG0 := concat('病人ID=', ad_BRID00, '不存在!'); return;
    end if;
    -- Any class of the table: which ones a desk offers is the window's list (SF_BRFBBHXSKZ).
    select FBBH00 into v_fbbh from BM_BRFBB0
     where FBMC00 = trim(as_FBMC00) order by FBBH00 limit 1;
    if v_fbbh is null then
        as_YHMSG0 := concat('费别"', trim(as_FBMC00), '"不是有效的费别名称!'); return;
    end if;
    if v_class is null then
        v_yblb := '0';
    else
        select YBLB00 into v_yblb from IC_YBBRLB
         where FBBH00 = v_fbbh and (YBMC00 = v_class or YBLB00 = v_class)
         order by (YBMC00 = v_class) desc, YBLB00 limit 1;
        if v_yblb is null then
            as_YHMSG0 := concat('投保类别"', v_class, '"不是费别"', trim(as_FBMC00), '"的投保类别!'); return;
        end if;
    end if;
    update BM_BRXXB0
       set FBBH00 = v_fbbh, YBLB00 = v_yblb, YBKH00 = v_card, YBID00 = v_id, BRZTQK = v_state, XZQH00 = v_area
     where BRID00 = ad_BRID00;
    -- the documents still to settle locked first, then re-classed by a statement of its own: a
    -- unit's summary that took some while this desk waited has them settled by then
    perform 1 from kv_sf_unsettled where BRID00 = ad_BRID00 order by DJH000 for update;
    update SF_BRFY00 set BRFB00 = v_fbbh
     where DJH000 in (select u.DJH000 from kv_sf_unsettled u where u.BRID00 = ad_BRID00);
end $$;
CALL kv_grant('SP_SF_BRFB00_EDIT00', 'definer');
