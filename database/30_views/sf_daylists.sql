-- The daily fee lists: one list per fee day, patient, name as charged and registration. The day,
-- patient and record number are grouping columns, so a period, a list key or a record prefix
-- filters the fee documents before they are summed.
create view VW_SF_RQD000 as
select f.CZRQ00 as QDH000, f.BRID00 as MZID00, coalesce(f.MZH000, '') as MZH000,
       concat_ws('|', f.CZRQ00, f.BRID00, coalesce(f.MZID00, 0), coalesce(f.XM0000, '')) as QDHZYH,  -- the name last: it may hold '|'
       b.BRBLH0, coalesce(f.XM0000, '') as XM0000, b.BRXB00 as XB0000, b.BRCSRQ as CSRQ00,
       sum(f.HJJE00) as HJJE00, f.CZRQ00, max(f.CZYXM0) as CZYXM0, b.FBBH00,
       coalesce(sum(m.ZFJE00), 0) as ZFJE00, coalesce(sum(m.GFJE00), 0) as GFJE00,
       coalesce(f.MZID00, 0) as GHID00
  from SF_BRFY00 f
  join BM_BRXXB0 b on b.BRID00 = f.BRID00
  left join lateral (select sum(x.ZFJE00) as ZFJE00, sum(x.GFJE00) as GFJE00
                       from SF_FYMX00 x where x.DJH000 = f.DJH000) m on true
 group by f.CZRQ00, f.BRID00, coalesce(f.MZH000, ''), coalesce(f.XM0000, ''), coalesce(f.MZID00, 0),
          b.BRBLH0, b.BRXB00, b.BRCSRQ, b.FBBH00;
CALL kv_grant('VW_SF_RQD000', 'desk');

-- The items of the lists: one row per fee line with its list's key, the invoice item and the
-- national code of the fee item.
create view VW_SF_RQDMX0 as
select f.CZRQ00 as QDH000, coalesce(f.XM0000, '') as XM0000, f.BRID00 as MZID00,
       coalesce(f.MZH000, '') as MZH000, coalesce(f.MZID00, 0) as GHID00,
       m.XMBH00, m.XMMC00, m.XMGG00, m.XMDW00, to_char(m.XMDJ00, 'FM9999999990.0000') as XMDJ00, m.XMSL00,
       m.HJJE00, p.BH0000, p.XMMC00 as FPXMMC, m.ZFBL00, m.ZFJE00, m.GFJE00, i.GJBM00,
       coalesce(i.GJBM00, '') as GJBM01, b.YBLB00, m.JZJE00,
       m.DJH000, m.XH0000, f.JZDH00, f.CZYXM0,
       case when m.YDJLX0 = '0' then 'Y' else 'N' end as SFYP00  -- a prescription's line is a drug
  from SF_FYMX00 m
  join SF_BRFY00 f on f.DJH000 = m.DJH000
  join BM_BRXXB0 b on b.BRID00 = f.BRID00
  left join BM_FPXM00 p on p.FPXMID = m.FPXMID
  left join BM_YYSFXM i on i.SFXMID = m.XMBH00;
CALL kv_grant('VW_SF_RQDMX0', 'desk');

-- Operators of the day lists' look-up, with their department.
create view VW_ZY_SFY000 as
select y.YGBH00, y.ZWXM00, y.XKH000, y.PYSM00, y.WBSM00, d.BMMC00, y.ZWXM00 as ZWMC00, y.CZBZ00
  from BM_YGBM00 y
  left join BM_BMBM00 d on d.BMBH00 = y.BMBH00;
CALL kv_grant('VW_ZY_SFY000', 'desk');

-- The day lists' searches: by day, by patient and day, by name, record or operator prefix (ranges
-- of bound values), and a patient's payments of a period.
-- (by day alone: SF_BRFY00_CZRQ00_CZSJ00, whose first column it is; one index fewer on every fee header)
create index SF_BRFY00_BRID00_CZRQ00 on SF_BRFY00 (BRID00, CZRQ00);
create index SF_BRFY00_PF_XM on SF_BRFY00 ((coalesce(XM0000, '')) text_pattern_ops);
create index SF_BRFY00_PF_CZYXM on SF_BRFY00 (CZYXM0 text_pattern_ops);
create index SF_BRJFB0_BRID00_ZFFS00 on SF_BRJFB0 (BRID00, ZFFS00, JFRQ00);

-- The items with the self-pay ratio as a percentage (2), and with the time each was charged, for
-- the listings that order by item and amount (8).
create view VW_SF_RQDMX2 as
select m.QDH000, m.XM0000, m.MZID00, m.MZH000, m.GHID00, m.XMBH00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00,
       m.XMSL00, m.HJJE00, m.BH0000, m.FPXMMC, m.ZFBL00 * 100 as ZFBL00, m.ZFJE00, m.GFJE00, m.GJBM00, m.GJBM01,
       m.YBLB00, m.JZJE00, m.DJH000, m.XH0000, m.SFYP00
  from VW_SF_RQDMX0 m;
CALL kv_grant('VW_SF_RQDMX2', 'desk');
create view VW_SF_RQDMX8 as
select m.*, f.CZSJ00 from VW_SF_RQDMX0 m join SF_BRFY00 f on f.DJH000 = m.DJH000;
CALL kv_grant('VW_SF_RQDMX8', 'desk');

-- The city invoice's settlement lines keep their columns; the day lists' follow them.
create or replace view VW_SF_RQDMX4 as
select r.JZDH00, r.DJH000, r.XH0000, r.XMBH00, r.XMMC00, r.XMDJ00, r.XMSL00, r.HJJE00, r.SFYBXM,
       d.QDH000, d.XM0000, d.MZID00, d.MZH000, d.GHID00, d.XMGG00, d.XMDW00, d.ZFJE00, d.GFJE00, d.JZJE00,
       d.BH0000, d.FPXMMC, d.ZFBL00, d.GJBM00, d.GJBM01, d.YBLB00
  from VW_SF_RQDMX3 r
  join VW_SF_RQDMX0 d on d.DJH000 = r.DJH000 and d.XH0000 = r.XH0000;
CALL kv_grant('VW_SF_RQDMX4', 'desk');

-- The fee documents of the special day list: one row per document with its patient and visit.
create view VW_SF_TQDTS0 as
select b.BRBLH0, coalesce(f.MZH000, '') as MZH000, f.BRID00, coalesce(f.MZID00, 0) as MZID00,
       coalesce(f.XM0000, '') as XM0000, b.BRXB00 as XB0000, b.BRCSRQ as CSRQ00, f.CZRQ00, f.HJJE00
  from SF_BRFY00 f
  join BM_BRXXB0 b on b.BRID00 = f.BRID00;
CALL kv_grant('VW_SF_TQDTS0', 'desk');

-- Self-pay ratios per item and insured-patient kind, with the kind's key ("centre|kind") beside its
-- name: two kinds of one name stay apart.
create view VW_SF_XMZFBL as
select z.SFXMID, z.SFYP00, b.BRLBMC, z.ZFBL00, z.YBZXLB, z.YBBRLB, concat(z.YBZXLB, '|', z.YBBRLB) as LBKEY, z.FBBH00
  from BM_YBZFBL z
  join BM_YBBRLB b on b.YBZXLB = z.YBZXLB and b.YBBRLB = z.YBBRLB;
CALL kv_grant('VW_SF_XMZFBL', 'desk');

-- The items of one settlement, for the invoice day list: the list's items with the settlement
-- number and the unit price as a number beside its text.
create view VW_SF_RQDMX1 as
select m.JZDH00, m.XM0000, m.MZID00, m.MZH000, m.XMBH00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMSL00, m.HJJE00,
       m.BH0000, m.FPXMMC, m.XMDJ00, m.XMDJ00::numeric as XMDJ01, m.SFYP00, m.ZFBL00, m.QDH000, m.GHID00,
       m.DJH000, m.XH0000
  from VW_SF_RQDMX0 m
 where m.JZDH00 <> 0;
CALL kv_grant('VW_SF_RQDMX1', 'desk');
