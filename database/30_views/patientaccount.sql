-- A patient's accounts, fee documents and fee lines as the patient search's account, settlement
-- and fee-detail views read them.

-- Every account of the patient with its category name; the operator is the one who booked the
-- account's first movement.
create view VW_SF_BRZH00 as
    select z.BRID00, z.JFLBID, p.BRXM00, l.JFLBMC, z.ZYE000, z.XJYE00, z.ZZYE00, z.YXQFJE, z.BJJE00, z.TYJE00,
           z.SFDJ00, z.KHRQ00, z.KHSJ00,
           (select coalesce(m.CZYXM0, y.ZWXM00) from SF_BRJFB0 m left join BM_YGBM00 y on y.YGBH00 = m.JFCZY0
             where m.BRID00 = z.BRID00 and m.JFLBID = z.JFLBID order by m.DJH000, m.XH0000 limit 1) as CZYXM0
      from SF_BRZHXX z
      join BM_BRXXB0 p on p.BRID00 = z.BRID00
      left join BM_BRJFLB l on l.JFLBID = z.JFLBID;
CALL kv_grant('VW_SF_BRZH00', 'desk');

-- One row per fee document; the amounts are its lines' sums (the stored total when it has none).
-- WJSBZ0 '1' while the document is still to settle (a document summarised with its unit is not);
-- TYJZDH the unit summary that settled it, else 0.
create view VW_SF_BRFYXX as
    select b.DJH000, b.BRID00, b.JZDH00, b.MZID00, b.MZH000, b.JFLBID, l.JFLBMC, b.CZRQ00, b.CZSJ00, b.CZYXM0,
           b.GHFYBZ, coalesce(s.HJJE00, b.HJJE00) as HJJE00, coalesce(s.ZFJE00, 0) as ZFJE00,
           coalesce(s.JZJE00, 0) as JZJE00, coalesce(s.GFJE00, 0) as GFJE00, coalesce(s.XMS000, 0) as XMS000,
           case when kv_sf_is_unsettled(b.DJH000) then '1' else '0' end::varchar(1) as WJSBZ0,
           coalesce((select z.TYJZDH from SF_TYJZDJ z where z.DJH000 = b.DJH000), 0) as TYJZDH
      from SF_BRFY00 b
      left join lateral (select sum(m.HJJE00) as HJJE00, sum(m.ZFJE00) as ZFJE00, sum(m.JZJE00) as JZJE00,
                                sum(m.GFJE00) as GFJE00, count(*) as XMS000
                           from SF_FYMX00 m where m.DJH000 = b.DJH000) s on true
      left join BM_BRJFLB l on l.JFLBID = b.JFLBID;
CALL kv_grant('VW_SF_BRFYXX', 'desk');

-- Fee lines with their document's patient, settlement, date and time and the invoice item of the
-- fee item; a line whose item has no invoice item still shows (without FPXMMC).
create view VW_SF_BRFYMX as
    select m.DJH000, m.XH0000, b.BRID00, b.JZDH00, b.MZID00, b.MZH000, m.XMBH00 as SFXMID,
           coalesce(m.XMMC00, i.XMMC00) as XMMC00, coalesce(m.XMGG00, i.GG0000) as XMGG00,
           coalesce(m.XMDW00, i.DW0000) as XMDW00, m.XMSL00, m.XMDJ00, m.HJJE00, m.ZFJE00, m.JZJE00, m.GFJE00,
           m.CXBZ00, m.KDKS00, m.KDYS00, b.CZRQ00, b.CZSJ00, i.MZFPID as FPXMID, f.XMMC00 as FPXMMC
      from SF_FYMX00 m
      join SF_BRFY00 b on b.DJH000 = m.DJH000
      left join BM_YYSFXM i on i.SFXMID = m.XMBH00
      left join BM_FPXM00 f on f.FPXMID = i.MZFPID;
CALL kv_grant('VW_SF_BRFYMX', 'desk');

-- The outpatient fee lines the settlement's detail groups by date.
create view VW_SF_MZCFMX as
    select * from VW_SF_BRFYMX;
CALL kv_grant('VW_SF_MZCFMX', 'desk');
