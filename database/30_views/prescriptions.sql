-- What the pricing desks read: valid registrations, departments, doctors and the pharmacies' drugs.

-- Registrations that may still be charged: standing, not appointments, within their days.
create view VW_YS_YXGH00 as
select r.GHID00, r.GHH000, r.BRID00, b.BRXM00 as XM0000, b.BRXB00 as XB0000, b.BRBLH0,
       coalesce(nullif(trim(r.LBBH00), '')::integer, 0) as LBBH00, b.BRCSRQ as CSRQ00, r.GHKS00
  from SF_BRXXB0 r
  join BM_BRXXB0 b on b.BRID00 = r.BRID00
 where r.THBZ00 = '1' and r.SFYY00 = 'N'
   and r.GHRQ00 >= to_char(current_date - (greatest(coalesce(r.GHYXTS, 1), 1) - 1), 'YYYYMMDD');

-- Departments by number, for the prescription's department name.
create view VW_YF_YPCKFX as
select d.BMBH00, d.BMMC00, d.BMXZ00, d.YYID00 from BM_BMBM00 d;

-- Doctors who may prescribe.
create view VW_YF_CFYS as
select y.ZWXM00, y.XKH000, y.PYSM00, y.WBSM00, y.YGBH00, y.BMBH00
  from BM_YGBM00 y
 where coalesce(y.SFYS00, 'N') = 'Y' and coalesce(y.CZBZ00, '1') = '1';

-- Departments a walk-in buyer's prescription may name: the clinics.
create view VW_YF_CFKS as
select d.BMMC00, d.BH0000, d.PYSM00, d.WBSM00, d.BMBH00
  from BM_BMBM00 d
 where d.BMXZ00 = '1' and coalesce(d.FLAG00, '1') = '1';

-- A pharmacy's drugs in stock rows, per fee class: prices per store unit, the units and factors,
-- stock in smallest units (SJKCSL) and in outpatient units (YKKC00), and the controlled classes.
-- The picker filters one fee class and orders and limits what the typed text's index found; the
-- self-pay ratio is a look-up in the select list, so the server makes it only for the rows shown.
create view VW_SF_YF_YPSRTS as
select d.YPMC00, d.YPGG00, d.YPBM00, d.PYSM00, d.WBSM00, d.YPNM00, d.MZFYDW, d.K2J000, d.LSJ000, d.Z2J000,
       d.M2J000, d.GJJ000, k.YFBMBH as YKBMBH, d.LBBH00, round(k.YKKCSL / d.M2J000, 2) as YKKC00,
       case d.YBLB00 when '4' then '甲类' when '5' then '乙类' when '6' then '民族' else '非医保' end as YBLBMC,
       coalesce((select z.ZFBL00 from BM_YBZFBL z
                  where z.SFXMID = d.YPNM00 and z.SFYP00 = 'Y' and z.FBBH00 = f.FBBH00
                    and z.YBZXLB = '0' and z.YBBRLB = '0'), 1) as ZFBL00,
       d.YBLB00, k.YKKCSL as SJKCSL, k.YFBMBH, p.BMMC00 as YFBMMC,
       d.MZDJ00, d.DPDJ00, d.SJDJ00, f.FBBH00, p.BMXZ00, p.YYID00
  from YF_YPKCXX k
  join BM_YD0000 d on d.YPNM00 = k.YPNM00
  join BM_BMBM00 p on p.BMBH00 = k.YFBMBH and coalesce(p.FLAG00, '1') = '1'
  cross join BM_BRFBB0 f;

-- The same for insured patients: the ratio of the patient's centre and kind. Every centre's fee
-- class is offered with each kind of that centre and with kind "0" (a patient whose kind is not
-- recorded), so no insured patient finds the pharmacy empty.
create view VW_SF_YF_YBYPSRTS as
select d.YPMC00, d.YPGG00, d.YPBM00, d.PYSM00, d.WBSM00, d.YPNM00, d.MZFYDW, d.K2J000, d.LSJ000, d.Z2J000,
       d.M2J000, d.GJJ000, k.YFBMBH as YKBMBH, d.LBBH00, round(k.YKKCSL / d.M2J000, 2) as YKKC00,
       case d.YBLB00 when '4' then '甲类' when '5' then '乙类' when '6' then '民族' else '非医保' end as YBLBMC,
       coalesce((select z.ZFBL00 from BM_YBZFBL z
                  where z.SFXMID = d.YPNM00 and z.SFYP00 = 'Y' and z.FBBH00 = c.FBBH00
                    and z.YBZXLB = c.YBZXLB and z.YBBRLB = c.YBBRLB), 1) as ZFBL00,
       d.YBLB00, k.YKKCSL as SJKCSL, k.YFBMBH, p.BMMC00 as YFBMMC,
       d.MZDJ00, d.DPDJ00, d.SJDJ00, c.FBBH00, c.YBZXLB, c.YBBRLB, p.BMXZ00, p.YYID00
  from YF_YPKCXX k
  join BM_YD0000 d on d.YPNM00 = k.YPNM00
  join BM_BMBM00 p on p.BMBH00 = k.YFBMBH and coalesce(p.FLAG00, '1') = '1'
  cross join (select i.FBBH00, coalesce(i.YBZXLB, '0') as YBZXLB, coalesce(b.YBBRLB, '0') as YBBRLB
                from IC_YBBRLB i left join BM_YBBRLB b on b.YBZXLB = i.YBZXLB
              union
              select i.FBBH00, coalesce(i.YBZXLB, '0'), '0' from IC_YBBRLB i) c;
CALL kv_grant('VW_YS_YXGH00', 'desk');
CALL kv_grant('VW_YF_YPCKFX', 'desk');
CALL kv_grant('VW_YF_CFYS', 'desk');
CALL kv_grant('VW_YF_CFKS', 'desk');
CALL kv_grant('VW_SF_YF_YPSRTS', 'desk');
CALL kv_grant('VW_SF_YF_YBYPSRTS', 'desk');
