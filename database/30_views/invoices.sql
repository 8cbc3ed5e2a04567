-- The invoice as the layouts read it: one row per invoice with its settlement and patient.
create view vw_sf_fp0000 as
select q.PJH000, j.JZDH00, q.BRZJE0, q.BRID00, q.GHH000, r.GHID00 as MZID00, b.BRBLH0, b.BRXM00,
       j.JZRQ00, q.ZFJE00, q.JZJE00, q.GFJE00, q.JMJE00, q.GRZHZF, q.SBGRZH, q.TCJJZF, q.SBTCJJ,
       q.SBZFE0, q.BJZFE0, q.YBZHYE, q.XJFKJE, q.ZZFK00, q.TSBZBH, q.PJXH00,
       coalesce(y.ZWXM00, q.CZYXM0) as CZYXM0, y.XKH000, r.YBGHH0,  -- the machine (0) is no employee
       q.FZPJH0, q.PJXH00 as FPBH00, j.JZSJ00, q.FPCXRQ as FPDYRQ, q.FPDYSJ,
       q.JJZFE0, q.YLZFJE, q.CFDXJE, q.GWYBZ0, q.YBXJZF, q.SYBXZF, q.FYBJE0, q.BCKBCS, q.QYXX00,
       b.FBBH00, b.YBID00, t.MC0000 as TSBZMC,
       b.BRXB00, j.HJJE00, q.PJZT00,  -- the invoice day list's sex, settlement total and invoice state
       q.SFDY00 as DYBZ00,            -- 'Y' once printed
       j.ZZFKJE, q.YHKJE0,            -- paid by transfer, by bank card
       q.CZY000 as CZYBH0,            -- the operator of the invoice: who printed it
       q.GYJZD0, b.BRGFZH,            -- the public-medical sheet and certificate number
       q.XJJE00 as PJXJJE, q.BRZJE0 - q.XJJE00 as PJZZJE,  -- the invoice's cash part and the rest
       case q.PJZT00 when '0' then '正常' when '1' then '作废' when '2' then '合并' when '3' then '拆分'
                     else q.PJZT00 end as PJZTMC,
       -- settle kind; "+ 0" keeps the planner on the settlement's own rows (by JZDH00): the
       -- highest JFLBID read down the whole payment index costs a listed invoice a full scan
       (select max(p.JFLBID + 0) from SF_BRJFB0 p where p.JZDH00 = j.JZDH00) as JFLBID,
       j.JFLBMC
  from SF_PJSYQK q
  join SF_JZB000 j on j.PJH000 = q.FZPJH0
  join BM_BRXXB0 b on b.BRID00 = q.BRID00
  left join SF_BRXXB0 r on r.GHH000 = q.GHH000
  left join BM_YGBM00 y on y.YGBH00 = q.CZY000
  left join BM_TSBZB0 t on t.BH0000 = q.TSBZBH
 where q.PJZT00 = '0'
   and q.PLBH00 is distinct from 11;  -- a statement reprint is kept beside its invoice, and is none
CALL kv_grant('vw_sf_fp0000', 'desk');

-- A check-up unit's invoices: those of the unit's own account patient, printed or waiting (DYBZ00).
create view vw_sf_tjfp00 as
select f.*, u.DWID00, u.DWMC00, u.JZXE00
  from vw_sf_fp0000 f join BM_TYDWB0 u on u.BRID00 = f.BRID00;
CALL kv_grant('vw_sf_tjfp00', 'desk');

create view VW_SF_PJSYMX as select PJH000, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_PJSYMX;
CALL kv_grant('VW_SF_PJSYMX', 'desk');
create view SF_FPSYMX00 as select PJH000, XMBH00, XMMC00, XMJE00 from SF_PJSYMX;
CALL kv_grant('SF_FPSYMX00', 'desk');

-- Prescriptions the pharmacy still has to call.
create view VW_YF_PDPRINT as
select d.DLXH00, d.CFLSH0, d.PHBZ00 from YF_CFDL00 d where d.PHBZ00 in ('0', '2', '3');
CALL kv_grant('VW_YF_PDPRINT', 'desk');


-- The fee lines of a settlement as its invoice lists them: with the self-pay ratio (3) and without (4).
create view VW_SF_RQDMX3 as
select f.JZDH00, m.DJH000, m.XH0000, m.XMBH00, m.XMMC00, m.XMDJ00, m.XMSL00, m.HJJE00, m.ZFBL00, m.SFYBXM
  from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000
 where f.JZDH00 <> 0;
CALL kv_grant('VW_SF_RQDMX3', 'desk');
create view VW_SF_RQDMX4 as
select JZDH00, DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, SFYBXM from VW_SF_RQDMX3;
CALL kv_grant('VW_SF_RQDMX4', 'desk');

-- The provincial invoice template's row: the invoice with its four fee groups (finance groups
-- 31-34 of its items), account category and payment methods.
create view vw_sf_fp0000_GZ as
select f.JZDH00, f.PJH000, f.BRXM00, b.BRGFZH, f.BRID00, f.BRBLH0, f.FPBH00, f.FPDYRQ, f.XKH000, f.CZYXM0,
       coalesce(g.YYF000, 0) as YYF000, coalesce(g.ZCF000, 0) as ZCF000, coalesce(g.ZLF000, 0) as ZLF000,
       coalesce(g.QTF000, 0) as QTF000, f.XJFKJE, f.JZJE00, f.ZFJE00, l.JFLBMC, p.FKFS00
  from vw_sf_fp0000 f
  join BM_BRXXB0 b on b.BRID00 = f.BRID00
  left join lateral (
        select sum(case when x.GZFPID = 31 then m.XMJE00 else 0 end) as YYF000,
               sum(case when x.GZFPID = 32 then m.XMJE00 else 0 end) as ZCF000,
               sum(case when x.GZFPID = 33 then m.XMJE00 else 0 end) as ZLF000,
               sum(case when x.GZFPID = 34 then m.XMJE00 else 0 end) as QTF000
          from SF_PJSYMX m left join BM_FPXM00 x on x.BH0000 = m.XMBH00
         where m.PJH000 = f.PJH000) g on true
  left join lateral (
        select max(JFLBID) as JFLBID, string_agg(distinct ZFFSMC, ',') as FKFS00
          from SF_BRJFB0 where JZDH00 = f.JZDH00) p on true
  left join BM_BRJFLB l on l.JFLBID = coalesce(p.JFLBID, 1);
CALL kv_grant('vw_sf_fp0000_GZ', 'desk');

-- The invoices of cancelled settlements: the negated copies a cancellation gives its reversal
-- settlement (CXJZDH the cancelled one; a refund's new settlement, JZLX00 '2', is none), with the
-- columns the cancelled-settlement print reads.
create view VW_SF_QXJSFP as
select q.PJH000, j.JZDH00, j.CXJZDH, q.BRID00, b.BRXM00, b.BRXB00, b.BRBLH0, q.GHH000, q.PJXH00 as FPBH00,
       q.XJJE00 as PJXJJE, q.BRZJE0 - q.XJJE00 as PJZZJE, q.FPDYRQ, q.FPDYSJ, q.CZYXM0, q.CZY000 as CZYBH0,
       q.BRZJE0, q.ZFJE00, q.GRZHZF, q.TCJJZF, q.XJFKJE, q.ZZFK00 as ZZFKJE, q.YBZHYE, b.YBID00, t.MC0000 as TSBZMC,
       q.QYXX00, j.JZRQ00
  from SF_PJSYQK q
  join SF_JZB000 j on j.PJH000 = q.FZPJH0
  join BM_BRXXB0 b on b.BRID00 = q.BRID00
  left join BM_TSBZB0 t on t.BH0000 = q.TSBZBH
 where j.CXJZDH <> 0 and j.JZLX00 <> '2' and q.NEWPJH is null and q.PLBH00 is distinct from 11;
CALL kv_grant('VW_SF_QXJSFP', 'desk');
