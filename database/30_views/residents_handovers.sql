-- The residents' hand-overs as their sheets show them. The summary side: each stored row ('1'),
-- a subtotal per disease ('2') and the hand-over's total ('3'); TCJZJE, the fund's account, is the
-- co-payment band's fund share. The detail side in the order the rows were numbered.
create function kv_resident_category_name(p_code text) returns text language sql immutable as $$
    select case trim(coalesce(p_code, ''))
        when '4' then '城镇非从业居民' when '5' then '未成年人' when '6' then '老年居民' when '7' then '在校学生'
        else p_code end
$$;
CALL kv_grant('kv_resident_category_name', 'desk');

create view vw_sf_mmfyhz as
with h as (
    select a.*, coalesce(b.bzmc00, a.BZDM) as BZMC
      from SF_MMXMHZ a left join bm_pyjmbz b on b.bzdm00 = a.BZDM
)
select JJYWH, JZLB as JZLB00, JZLB, '1'::varchar as LB0000, BZDM as BZDM00, RYLB as RYLB00,
       BZMC as BZDMMC, kv_resident_category_name(RYLB) as RYLBMC, RC as RC0000, YLFYZE, ZFEIZE, JRJSFYZJE, QFJE,
       JBYLFDZF, JBYLTCZF, SQBFJE, JBYLTCZF as TCJZJE
  from h
union all
select JJYWH, JZLB, JZLB, '2', BZDM, null, max(BZMC) || '小计', null, sum(RC), sum(YLFYZE), sum(ZFEIZE), sum(JRJSFYZJE),
       sum(QFJE), sum(JBYLFDZF), sum(JBYLTCZF), sum(SQBFJE), sum(JBYLTCZF)
  from h group by JJYWH, JZLB, BZDM
union all
select JJYWH, JZLB, JZLB, '3', null, null, '合计', null, sum(RC), sum(YLFYZE), sum(ZFEIZE), sum(JRJSFYZJE), sum(QFJE),
       sum(JBYLFDZF), sum(JBYLTCZF), sum(SQBFJE), sum(JBYLTCZF)
  from h group by JJYWH, JZLB;
CALL kv_grant('vw_sf_mmfyhz', 'desk');

create view vw_sf_mmfymx as
select JJYWH, JZLB, XH as XH1, XH, ZGXM, GMSFHM, GMSFHM as SFZHM, YBKH, RYLB, kv_resident_category_name(RYLB) as RYLBMC,
       BZMC as BZDMMC, BZMC, JZJLH, JZRQ, ZD, ZD as CYZD, YLFYZE, ZFEIJE, JBYLTCZFJE as TCJZJE, JRJSFYZJE, QFJE,
       JBYLFDZFJE, JBYLTCZFJE, SQBFJE, BZ
  from SF_MMXMMX;
CALL kv_grant('vw_sf_mmfymx', 'desk');
