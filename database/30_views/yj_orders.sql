-- What the order windows read: the orders with their names, the items that may be ordered, their
-- sub-items and executing departments, and the pickers' dictionaries.

-- Orders with the names the grids show. ZJE000 is what the order's lines charge; YCX000 'Y' when a
-- reversal row of the same visit names the order.
create view vw_yj_yw0000_wzx as
    select o.YJDJH0, o.YJFZH0, o.ZYHGHH, o.ZYGHID, o.BRID00, o.MZZYBZ,
           case o.MZZYBZ when '1' then '住院' else '门诊' end as MZZYMC,
           coalesce(nullif(o.BRXM00, ''), p.BRXM00) as BRXM00, coalesce(nullif(o.XB0000, ''), p.BRXB00) as XB0000,
           coalesce(nullif(o.CSRQ00, ''), p.BRCSRQ) as CSRQ00, o.YEXM00, o.ZLXMID,
           coalesce(z.ZLXMJC, o.ZLXMJC) as ZLXMJC, o.SL0000, o.KDYS00, y.ZWXM00 as KDYSXM,
           o.KDKS00 as KDKSBH, kd.BMMC00 as KDKSMC, o.YJKS00 as YJKSBH, zx.BMMC00 as ZXKSMC,
           o.KDRQ00, o.KDSJ00, o.LRXM00, o.JZBZ00, o.BWMC00, o.BZ0000, o.ZDID00, d.JBMC00 as ZDMC00, o.KDBQ00,
           o.XMZT00, o.CXDJH0, o.yjlrbz, o.SFDJH0,
           (select coalesce(sum(round(m.XMDJ00 * m.XMSL00, 2)), 0) from YJ_YWMX00 m
             where m.YJDJH0 = o.YJDJH0 and m.CXBZ00 = 'Z') as ZJE000,
           case when exists (select 1 from YJ_YW0000 x where x.CXDJH0 = o.YJDJH0 and x.ZYHGHH = o.ZYHGHH)
                then 'Y' else 'N' end as YCX000
      from YJ_YW0000 o
      left join BM_BRXXB0 p on p.BRID00 = o.BRID00
      left join BM_ZLZD00 z on z.ZLXMID = o.ZLXMID
      left join BM_YGBM00 y on y.YGBH00 = o.KDYS00
      left join BM_BMBM00 kd on kd.BMBH00 = o.KDKS00
      left join BM_BMBM00 zx on zx.BMBH00 = o.YJKS00
      left join XT_ICD900 d on d.ICD900 = o.ZDID00;
CALL kv_grant('vw_yj_yw0000_wzx', 'desk');

-- Treatment items.
create view vw_bm_zlzd00 as
    select z.ZLXMID as zlxmid, z.ZLXMJC as zlxmjc, z.ZLXMBH as zlxmbh, z.GDXMBZ as gdxmbz, z.SFYXSQ,
           z.PYSM00 as pysm00, z.WBSM00 as wbsm00, z.DLKSZX, z.ZXKS00, z.JGDW00 as jgdw00, z.CKZ000 as ckz000
      from BM_ZLZD00 z
     where z.LBBZ00 = 0;
CALL kv_grant('vw_bm_zlzd00', 'desk');

-- An item's price: its fee items at their prices and counts.
create view vw_yj_zlxmjg as
    select j.ZLXMID, sum(round(coalesce(x.SFJE00, 0) * j.SFCS00, 2)) as SFJE00
      from YJ_ZLXMJJ j join BM_YYSFXM x on x.SFXMID = j.SFXMID
     group by j.ZLXMID;
CALL kv_grant('vw_yj_zlxmjg', 'desk');

-- Items a cash patient may be ordered: sfsfxm 'Y' for an item with fee items (one row, the cash
-- class), 'N' for one without.
create view VW_YJ_FBFYYZ as
    select z.ZLXMJC as zlxmjc, z.ZLXMBH as zlxmbh, coalesce(g.SFJE00, 0) as SFJE00, z.WBSM00 as wbsm00,
           z.ZLXMID as zlxmid, z.PYSM00 as pysm00, '自费'::varchar as YBLBMC, 1::numeric(6,4) as ZFBL00,
           ''::varchar as COLOUR, '0'::varchar as ybbrlb, '0'::varchar as ybzxlb, '1'::varchar as fbbh00,
           case when g.ZLXMID is null then 'N' else 'Y' end::varchar as sfsfxm
      from BM_ZLZD00 z
      left join vw_yj_zlxmjg g on g.ZLXMID = z.ZLXMID
     where z.LBBZ00 = 0 and z.SFYXSQ = 'Y';
CALL kv_grant('VW_YJ_FBFYYZ', 'desk');

-- Items for insured patients: an item with fee items once per insured-patient kind, its self-pay
-- ratio the amount-weighted ratio of its fee items for that kind (1 where none is set); red when
-- the patient pays it all.
create view VW_YJ_YBFYYZ as
    select z.ZLXMJC as zlxmjc, z.ZLXMBH as zlxmbh, g.SFJE00, z.WBSM00 as wbsm00, z.ZLXMID as zlxmid,
           z.PYSM00 as pysm00, coalesce(b.BRLBMC, '')::varchar as YBLBMC, r.ZFBL00,
           case when r.ZFBL00 >= 1 then 'clRed' else '' end::varchar as COLOUR,
           b.YBBRLB::varchar as ybbrlb, b.YBZXLB::varchar as ybzxlb, b.FBBH00::varchar as fbbh00,
           'Y'::varchar as sfsfxm
      from BM_ZLZD00 z
      join vw_yj_zlxmjg g on g.ZLXMID = z.ZLXMID
      cross join BM_YBBRLB b
      cross join lateral (
          select coalesce(round(sum(round(coalesce(x.SFJE00, 0) * j.SFCS00, 2) * coalesce(f.ZFBL00, 1))
                                / nullif(sum(round(coalesce(x.SFJE00, 0) * j.SFCS00, 2)), 0), 4), 1)::numeric(6,4) as ZFBL00
            from YJ_ZLXMJJ j
            join BM_YYSFXM x on x.SFXMID = j.SFXMID
            left join BM_YBZFBL f on f.SFXMID = j.SFXMID and f.SFYP00 = 'N' and f.FBBH00 = b.FBBH00
                                 and f.YBZXLB = b.YBZXLB and f.YBBRLB = b.YBBRLB
           where j.ZLXMID = z.ZLXMID) r
     where z.LBBZ00 = 0 and z.SFYXSQ = 'Y'
    union all
    select z.ZLXMJC, z.ZLXMBH, 0, z.WBSM00, z.ZLXMID, z.PYSM00, '', 1, '', null, null, null, 'N'
      from BM_ZLZD00 z
     where z.LBBZ00 = 0 and z.SFYXSQ = 'Y' and not exists (select 1 from YJ_ZLXMJJ j where j.ZLXMID = z.ZLXMID);
CALL kv_grant('VW_YJ_YBFYYZ', 'desk');

-- The sub-items of an item.
create view VW_YS_YWMXXM as
    select m.SJXMID, m.ZXMID0 as zxmid0, z.ZLXMJC as zlxmjc, m.GDXMBZ as gdxmbz, z.JGDW00 as jgdw00,
           z.CKZ000 as ckz000, m.BBID00 as bbid00, m.ZYZBID as zyzbid, z.ZLXMBH as zxmbh0
      from YJ_ZLXMMX m
      join BM_ZLZD00 z on z.ZLXMID = m.ZXMID0;
CALL kv_grant('VW_YS_YWMXXM', 'desk');

-- Service directions between departments.
create view vw_XT_xmfwfx as
    select f.JSXMKS as jsxmks, f.SQXMKS, f.ZLXMID from XT_XMFWFX f;
CALL kv_grant('vw_XT_xmfwfx', 'desk');

-- The departments that execute an item for a requesting department, and in general.
create view VW_YS_YJJSKS as
    select f.JSXMKS as BMBH00, b.BMMC00, f.SQXMKS, f.ZLXMID
      from XT_XMFWFX f join BM_BMBM00 b on b.BMBH00 = f.JSXMKS;
CALL kv_grant('VW_YS_YJJSKS', 'desk');

create view VW_YS_YJZXKS as
    select k.ZXKSBH as BMBH00, b.BMMC00, k.ZLXMID
      from XT_KSZXXM k join BM_BMBM00 b on b.BMBH00 = k.ZXKSBH;
CALL kv_grant('VW_YS_YJZXKS', 'desk');

-- Ordering departments and doctors.
create view VW_YJ_KDKS00 as
    select b.BMMC00 as bmmc00, coalesce(b.BH0000, b.BMBH00::text)::varchar as bh0000, b.PYSM00 as pysm00,
           b.WBSM00 as wbsm00, b.BMBH00 as bmbh00
      from BM_BMBM00 b;
CALL kv_grant('VW_YJ_KDKS00', 'desk');

create view vw_yj_kdys00 as
    select y.ZWXM00 as zwxm00, y.XKH000 as xkh000, y.PYSM00 as pysm00, y.WBSM00 as wbsm00, y.YGBH00 as ygbh00
      from BM_YGBM00 y
     where y.SFYS00 = 'Y' and y.CZBZ00 = '1';
CALL kv_grant('vw_yj_kdys00', 'desk');

-- Diagnoses.
create view vw_xt_icd900 as
    select d.JBMC00 as jbmc00, d.ICD900 as icd900, d.PYSM00 as pysm00, d.WBSM00 as wbsm00 from XT_ICD900 d;
CALL kv_grant('vw_xt_icd900', 'desk');
