-- The reprint desk's reads: the "YNY" day list's lines, and the search's index on the invoice's
-- registration number (the record number and name have theirs on the patient).
create view VW_SF_RQDMX1_Wyvo as
select m.* from VW_SF_RQDMX1 m;
CALL kv_grant('VW_SF_RQDMX1_Wyvo', 'desk');

create index if not exists SF_PJSYQK_GHH000 on SF_PJSYQK (GHH000 text_pattern_ops);

-- The head of an invoice's daily fee list: one row per fee document of a settlement, with its
-- patient and list key; the list sums them per patient and settlement.
create view VW_SF_FPRQD0 as
select f.CZRQ00 as QDH000, f.BRID00 as MZID00, coalesce(f.MZH000, '') as MZH000,
       concat_ws('|', f.CZRQ00, f.BRID00, coalesce(f.MZID00, 0), coalesce(f.XM0000, '')) as QDHZYH,
       b.BRBLH0, coalesce(f.XM0000, '') as XM0000, b.BRXB00 as XB0000, f.HJJE00, f.CZRQ00, f.CZYXM0, b.FBBH00,
       coalesce(m.ZFJE00, 0) as ZFJE00, concat(f.CZRQ00, f.CZSJ00) as QDRQSJ, f.JZDH00, f.DJH000,
       coalesce(f.MZID00, 0) as GHID00
  from SF_BRFY00 f
  join BM_BRXXB0 b on b.BRID00 = f.BRID00
  left join lateral (select sum(x.ZFJE00) as ZFJE00 from SF_FYMX00 x where x.DJH000 = f.DJH000) m on true;
CALL kv_grant('VW_SF_FPRQD0', 'desk');
