-- Special diseases of a visit: those its prescriptions ('0') and orders ('1') were written for,
-- and the one chosen at the desk for the whole visit ('2'); djh000 0 while the document is unbilled.
create view VW_SF_YBTZBZ as
    select 0::bigint as JLID00, c.DJH000 as djh000, c.BRID00, r.GHID00 as ghid00, c.GHH000, c.CFLSH0::varchar as cfh000,
           '0'::varchar as flag00, c.TSBZBH as tsbzbh, t.MC0000 as tsbzmc, null::varchar as CZRQ00, null::varchar as CZSJ00
      from YF_MZCF00 c
      left join SF_BRXXB0 r on r.GHH000 = c.GHH000
      left join BM_TSBZB0 t on t.BH0000 = c.TSBZBH
     where coalesce(c.TSBZBH, '') <> ''
    union all
    select 0, o.SFDJH0, o.BRID00, r.GHID00, o.ZYHGHH, o.YJDJH0::varchar, '1', o.TSBZBH, t.MC0000, null, null
      from YJ_YW0000 o
      left join SF_BRXXB0 r on r.GHH000 = o.ZYHGHH
      left join BM_TSBZB0 t on t.BH0000 = o.TSBZBH
     where coalesce(o.TSBZBH, '') <> ''
    union all
    select x.JLID00, x.DJH000, x.BRID00, x.GHID00, x.GHH000, x.CFH000, x.FLAG00, x.TSBZBH, b.MC0000, x.CZRQ00, x.CZSJ00
      from XT_YBTSBZ x left join BM_TSBZB0 b on b.BH0000 = x.TSBZBH;
CALL kv_grant('VW_SF_YBTZBZ', 'desk');
