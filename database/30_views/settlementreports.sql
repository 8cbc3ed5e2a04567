-- The insured settlement reports' reads.

-- Insured settlements with every amount the reports split them into: the settlement's own, the
-- fund amounts of its insurance reply, the patient's insured kind, the centre and its class, the
-- settling cashier's department and the visit's clinic and doctor. A reversal is a settlement of
-- its own with negative amounts, so a period's sums are what happened in it.
create view VW_SF_YBJSMX as
select j.JZDH00, j.BRID00, j.MZID00, j.JZRQ00, j.JZSJ00, j.JZY000, j.FBBH00, j.YBLB00, j.CXJZDH,
       c.YBMC00, c.YBZXLB, coalesce(c.SFXNH0, '0') as SFXNH0, b.YBBRLB, coalesce(e.BMBH00, 0) as CZYKS0,
       r.GHKS00, r.JZYS00, r.BXLB00,
       j.HJJE00 as BRZJE0, j.ZFJE00, j.JZJE00, j.GFJE00, j.GRZHZF, j.TCJJZF,
       coalesce(y.SBZHJE, 0) as SBGRZH, coalesce(y.SBTJJE, 0) as SBTCJJ, coalesce(y.SYBXZF, 0) as SYBXZF,
       coalesce(y.SBZFE0, 0) as SBZFE0, coalesce(y.BJZFE0, 0) as BJZFE0, coalesce(y.GWYBZ0, 0) as GWYBZ0,
       coalesce(y.JJZFE0, 0) as JJZFE0, y.TSBZBH
  from sf_jzb000 j
  join IC_YBBRLB c on c.YBLB00 = j.YBLB00 and c.FBBH00 = j.FBBH00 and c.YBLB00 <> '0'
  left join SF_YBSF00 y on y.JZDH00 = j.JZDH00
  left join BM_BRXXB0 b on b.BRID00 = j.BRID00
  left join BM_YGBM00 e on e.YGBH00 = j.JZY000
  left join SF_BRXXB0 r on r.GHID00 = j.MZID00;
CALL kv_grant('VW_SF_YBJSMX', 'desk');

-- The wards of the ward look-ups: departments of the ward kind.
create view VW_ZY_BQMC00 as
select d.BMBH00, d.BMMC00, d.PYSM00, d.WBSM00, d.YYID00
  from BM_BMBM00 d
 where d.BMXZ00 = '3' and coalesce(d.FLAG00, '1') = '1';
CALL kv_grant('VW_ZY_BQMC00', 'desk');

-- The insured settlements of a period by insurance class: every report of the insurance office
-- reads them so.
create index if not exists sf_jzb000_YBLB00 on sf_jzb000 (YBLB00);
