-- The hand-in reports: the papers voided under a sheet, one row each, with what they were worth by
-- method (signs as the paper holds them) and what their refund records gave back.
create view VW_SF_ZFFPQD as
select q.JKDID0 as JKID00, q.PJH000, q.PLBH00,
       coalesce(nullif(trim(q.PLMC00), ''), t.PLMC00)::varchar as plmc00,
       ltrim(q.PJXH00, '-')::varchar as pjxh00, q.XM0000 as xm0000,
       q.XJJE00 as xjje00, q.ZZJE00 + q.DZQBJE as zzje00, q.YHKJE0 as yhkje0,
       coalesce(r.cash, 0)::numeric(14,2) as tczfje, coalesce(r.other, 0)::numeric(14,2) as tcjzje,
       coalesce(r.bank, 0)::numeric(14,2) as tcyhk0,
       trim(concat(q.DYRQ00, ' ', q.DYSJ00))::varchar as dyrq00, q.CZYXM0 as czyxm0,
       trim(concat(q.HSRQ00, ' ', q.HSSJ00))::varchar as hsrq00, q.HSCZXM as hsczxm
  from SF_PJSYQK q
  left join BM_PJLXB0 t on t.PLBH00 = q.PLBH00
  left join lateral (
        select sum(a.JFJE00) filter (where a.ZFFS00 = 1) as cash,
               sum(a.JFJE00) filter (where a.ZFFS00 = 8) as bank,
               sum(a.JFJE00) filter (where a.ZFFS00 not in (1, 8)) as other
          from SF_BRJFB0 a
         where a.PJH000 = q.PJH000::text and a.JFJE00 < 0 and a.JFBZ00 not in ('4', '5')) r on true
 where q.PJZT00 = '1' and q.JKDID0 <> 0;
CALL kv_grant('VW_SF_ZFFPQD', 'desk');
