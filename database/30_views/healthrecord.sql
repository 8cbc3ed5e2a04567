-- What the health-record option window shows of a settled visit: its diagnoses and the
-- settlement's lines, each to be uploaded unless the cashier unticks it.
-- The diagnoses are kept per registration number; the visit's date, time, doctor and clinic are the
-- registration's, the name the catalogue's (the code itself when the catalogue lacks it).
create view VW_YS_BRZDXX_JKJK as
select row_number() over (order by d.GHH000, d.ZZDBZ0 is distinct from '1', d.ICD900)::numeric as ZDXXID, r.GHID00, d.GHH000,
       case when d.ZZDBZ0 = '1' then '主要诊断' else '其它诊断' end as ZDLBMC,
       coalesce(nullif(i.JBMC00, ''), d.ICD900) as ZDMC00, r.GHRQ00 as ZDRQ00, r.GHSJ00 as ZDSJ00,
       d.ZZDBZ0, d.ICD900, i.JBMC00 as ZDMSMC, r.JZYS00, r.JZYSXM, r.GHKS00 as JZKS00,
       null::varchar(1) as SFXYZD, null::varchar(1) as SFYZ00,
       null::varchar(1) as YQBGBZ
  from YS_BRZDXX d
  join SF_BRXXB0 r on r.GHH000 = d.GHH000
  left join XT_ICD900 i on i.ICD900 = d.ICD900;
CALL kv_grant('VW_YS_BRZDXX_JKJK', 'desk');

-- QZFJE0: the part of a line paid in full by the patient (the whole line at a self-pay ratio of 1).
create view VW_SF_JZMX00_JKJK as
select m.JZDH00, j.BRID00, m.XMBH00, m.XMMC00, m.XMJE00, m.JMJE00, m.JMSHR0, m.JMYY00, m.ZFBL00,
       case when m.ZFBL00 >= 1 then m.XMJE00 else 0.00 end::numeric(14,2) as QZFJE0,
       '1'::varchar(1) as JKJKBZ, m.XH0000
  from sf_jzmx00 m join SF_JZB000 j on j.JZDH00 = m.JZDH00;
CALL kv_grant('VW_SF_JZMX00_JKJK', 'desk');
