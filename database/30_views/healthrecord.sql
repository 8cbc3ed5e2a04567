-- What the health-record option window shows of a settled visit: its diagnoses and the
-- settlement's lines, each to be uploaded unless the cashier unticks it.
create view VW_YS_BRZDXX_JKJK as
select row_number() over (order by d.GHH000, d.ICD900)::numeric as ZDXXID, r.GHID00, d.GHH000,
       case when d.ZZDBZ0 = '1' then '主要诊断' else '其它诊断' end as ZDLBMC,
       d.ICD900 as ZDMC00, r.GHRQ00 as ZDRQ00, null::varchar(8) as ZDSJ00, d.ZZDBZ0, d.ICD900,
       null::varchar(60) as ZDMSMC, null::integer as JZYS00, null::varchar(30) as JZYSXM, r.GHKS00 as JZKS00,
       null::varchar(1) as SFXYZD, null::varchar(1) as SFYZ00, null::varchar(1) as YQBGBZ
  from YS_BRZDXX d join SF_BRXXB0 r on r.GHH000 = d.GHH000;
CALL kv_grant('VW_YS_BRZDXX_JKJK', 'desk');

create view VW_SF_JZMX00_JKJK as
select m.JZDH00, j.BRID00, m.XMBH00, m.XMMC00, m.XMJE00, m.JMJE00, m.JMSHR0, m.JMYY00, m.ZFBL00,
       0.00::numeric(14,2) as QZFJE0, '1'::varchar(1) as JKJKBZ, m.XH0000
  from sf_jzmx00 m join SF_JZB000 j on j.JZDH00 = m.JZDH00;
CALL kv_grant('VW_SF_JZMX00_JKJK', 'desk');
