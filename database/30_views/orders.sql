-- What the fee desk reads of prescriptions, orders and the insurance mapping.

-- Prescription lines with the amounts the pharmacy priced: the cash part by the self-pay ratio,
-- the other part by its ratio, the account part the rest.
create view VW_SF_CFMX00 as
    select m.CFID00 as cfid00, m.CFLSH0, m.YPNM00, m.YPMC00, m.YPGG00, m.CFDW00, m.LSDJ00, m.ypzsl0 as YPZSL0,
           a.AMOUNT, m.ZFBL00, a.ZFJE00, a.AMOUNT - a.ZFJE00 - a.GFJE00 as JZJE00, a.GFJE00,
           case when m.ZFBL00 >= 1 then a.AMOUNT else 0 end as QZFJE0,
           c.YFBMBH, c.YSGZH0, d.BMMC00, y.ZWXM00 as YSXM00, f.XMMC00 as FPXMMC,
           coalesce(m.FPXMID::text, '') as BH0000, c.ZYDJS0, c.ZYMRCS, c.BRID00, c.GHH000, m.THBZ00, m.PSBZ00,
           c.YPDLBH, c.ZYTS00 as CFTS00
      from YF_MZCFMX m
      join YF_MZCF00 c on c.CFLSH0 = m.CFLSH0
      cross join lateral (select round(m.LSDJ00 * m.ypzsl0, 2) as AMOUNT) a0
      cross join lateral (select a0.AMOUNT, round(a0.AMOUNT * m.ZFBL00, 2) as ZFJE00,
                                 round(a0.AMOUNT * m.GFBL00, 2) as GFJE00) a
      left join BM_BMBM00 d on d.BMBH00 = c.YFBMBH
      left join BM_YGBM00 y on y.YGBH00 = c.YSGZH0
      left join BM_FPXM00 f on f.FPXMID = m.FPXMID;
CALL kv_grant('VW_SF_CFMX00', 'desk');

create view VW_SF_YFMZCF as
    select c.CFLSH0, c.GHH000, p.BRXM00, p.BRXB00 as XB0000, c.SRRQ00, d.BMMC00 as YFBMMC, y.ZWXM00 as YSXM00,
           coalesce(c.CFLX00, '') as SFXMMC,
           (select coalesce(sum(round(m.LSDJ00 * m.ypzsl0, 2)), 0) from YF_MZCFMX m where m.CFLSH0 = c.CFLSH0) as CFZJE0,
           c.ZYDJFY, c.BRID00, c.BCCFH0, c.CFZT00, c.DJH000, c.SFXJJZ, p.BRCSRQ as CSRQ00, c.SRSJ00
      from YF_MZCF00 c
      left join BM_BRXXB0 p on p.BRID00 = c.BRID00
      left join BM_BMBM00 d on d.BMBH00 = c.YFBMBH
      left join BM_YGBM00 y on y.YGBH00 = c.YSGZH0;
CALL kv_grant('VW_SF_YFMZCF', 'desk');

-- Order lines with the order's departments and doctors; a line without any of them still shows.
create view VW_SF_YJYWMX as
    select m.ID0000, m.YJDJH0, o.YJFZH0 as yjfzh0, m.SFDM00, i.XMMC00 as SFXMMC, i.GG0000 as XMGG00,
           i.DW0000 as XMDW00, m.XMDJ00, m.XMSL00, a.AMOUNT, m.ZFBL00, a.ZFJE00,
           a.AMOUNT - a.ZFJE00 - a.GFJE00 as JZJE00, a.GFJE00, m.JMJE00, m.CXBZ00,
           case when m.ZFBL00 >= 1 then a.AMOUNT else 0 end as QZFJE0,
           o.YJKS00, k.BMMC00 as YJKSMC, o.KDYS00 as KDYSBH, y.ZWXM00 as KDYSXM, o.ZLDCCF,
           f.XMMC00 as FPXMMC, coalesce(i.MZFPID::text, '') as BH0000, i.YBFPXM, o.BRID00, o.ZYHGHH as GHH000
      from YJ_YWMX00 m
      join YJ_YW0000 o on o.YJDJH0 = m.YJDJH0
      cross join lateral (select round(m.XMDJ00 * m.XMSL00, 2) as AMOUNT) a0
      cross join lateral (select a0.AMOUNT, round(a0.AMOUNT * m.ZFBL00, 2) as ZFJE00,
                                 round(a0.AMOUNT * m.GFBL00, 2) as GFJE00) a
      left join BM_YYSFXM i on i.SFXMID = m.SFDM00
      left join BM_BMBM00 k on k.BMBH00 = o.YJKS00
      left join BM_YGBM00 y on y.YGBH00 = o.KDYS00
      left join BM_FPXM00 f on f.FPXMID = i.MZFPID;
CALL kv_grant('VW_SF_YJYWMX', 'desk');

create view VW_SF_YJYW00 as
    select o.YJDJH0, o.YJFZH0, o.ZYHGHH as GHH000, p.BRXM00, p.BRXB00 as XB0000, o.ZLXMJC, o.BWMCBZ,
           (select coalesce(sum(round(m.XMDJ00 * m.XMSL00, 2)), 0) from YJ_YWMX00 m where m.YJDJH0 = o.YJDJH0) as ZJE000,
           o.KDRQ00, o.KDSJ00, y.ZWXM00 as KDYSXM, kd.BMMC00 as KDKSMC, yk.BMMC00 as YJKSMC, z.ZWXM00 as ZXRXM0,
           o.ZLDCCF, o.BRID00, o.CXDJH0, o.SFDJH0, o.XMZT00, o.MZZYBZ, p.BRCSRQ as CSRQ00
      from YJ_YW0000 o
      left join BM_BRXXB0 p on p.BRID00 = o.BRID00
      left join BM_YGBM00 y on y.YGBH00 = o.KDYS00
      left join BM_BMBM00 kd on kd.BMBH00 = o.KDKS00
      left join BM_BMBM00 yk on yk.BMBH00 = o.YJKS00
      left join BM_YGBM00 z on z.YGBH00 = o.ZXR000;
CALL kv_grant('VW_SF_YJYW00', 'desk');

-- The visit's unbilled prescriptions ('0') and orders ('1'). A plain union, so a filter on BRID00
-- reaches each branch's index.
create view vw_sf_wjzcf as
    select c.CFLSH0 as djlsh0, null::numeric as zldccf, c.BRID00, '0'::varchar as cfyjbz, c.GHH000,
           coalesce(c.TSBZBH, '') as TSBZBH
      from YF_MZCF00 c
     where c.DJH000 = 0 and c.CFZT00 = '0' and c.BCCFH0 is null
    union all
    select o.YJDJH0, o.ZLDCCF, o.BRID00, '1', o.ZYHGHH, coalesce(o.TSBZBH, '')
      from YJ_YW0000 o
     where o.SFDJH0 = 0 and o.CXDJH0 is null and o.XMZT00 = '1' and o.MZZYBZ = '0';
CALL kv_grant('vw_sf_wjzcf', 'desk');

-- Special diseases on the visit's documents; djh000 0 while the document is unbilled.
-- VW_SF_YBTZBZ, these and the desk's choices together, is in insurance.sql.

create view VW_SF_YBSFDY as
    select d.SFXMID, d.SFYP00, d.YBZXLB, coalesce(d.DYSFXM::text, '') as DYSFXM, d.YBXMBH, d.YBFPXM, d.YBFPMC,
           d.SFYBXM, d.SFSX00, d.FBBH00
      from BM_YBSFDY d;
CALL kv_grant('VW_SF_YBSFDY', 'desk');

-- XMJE00: the item's amount, the drug's retail price (BM_YD0000) or the item's price (BM_YYSFXM).
create view VW_BM_YBSFDY as
    select z.SFXMID, z.SFYP00, z.FBBH00, z.YBZXLB, z.YBBRLB, z.ZFBL00,
           case when z.SFYP00 = 'Y' then d.LSJ000 else x.SFJE00 end as XMJE00
      from BM_YBZFBL z
      left join BM_YD0000 d on z.SFYP00 = 'Y' and d.YPNM00 = z.SFXMID
      left join BM_YYSFXM x on z.SFYP00 = 'N' and x.SFXMID = z.SFXMID;
CALL kv_grant('VW_BM_YBSFDY', 'desk');

-- VW_SF_BRZHXX, the outpatient account with its card flag, is in prepayment.sql.
