-- The hand-over as its detail print's master: the hand-over, who made it and the hospital.
create view VW_SF_PYJJXX as
select a.JJYWH, a.JZLB00, a.JJQSRQ, a.JJJZRQ, a.CZRQ00, a.CZSJ00, a.CZY000, a.ZT0000,
       b.ZWXM00 as CZYXM0,
       substr(a.JJJZRQ, 1, 4) || '年' || (substr(a.JJJZRQ, 5, 2)::integer)::text || '月' as JJYF00,
       (select h.YYQC00 from XT_YYXX00 h order by h.FLAG00 desc, h.YYID00 limit 1) as YYQC00,
       (select coalesce(sum(s.SQJJBFJE), 0) from SF_XEXMHZ s where s.JJYWH = a.JJYWH) as SQJJBFJE
  from SF_PYJJXX a left join BM_YGBM00 b on b.YGBH00 = a.CZY000
 where a.JJYWH is not null;
CALL kv_grant('VW_SF_PYJJXX', 'desk');

-- The detail as the window lists it: settlement rows (LB '1') numbered in person class and
-- settlement order; other rows (no settlement number) carry no number.
create view vw_sf_xexmmx as
select a.JJYWH,
       case when a.LB = '1' then row_number() over (partition by a.JJYWH, a.LB order by a.ZGLB, a.SDYWH, a.XH) end as XH,
       a.XH as YSXH00, a.LB, a.ZGXM, a.SFZHM, a.ZGLB,
       case trim(a.ZGLB) when '1' then '在职' when '2' then '退休' else a.ZGLB end as ZGLBMC,
       a.SDYWH, a.JZJLH, a.JZRQ, a.BZDM, a.YLFZE, a.ZFJE, a.TCJZJE, a.BZ
  from (select m.*, case when coalesce(trim(m.SDYWH), '') <> '' then '1' else '2' end as LB from SF_XEXMMX m) a;
CALL kv_grant('vw_sf_xexmmx', 'desk');
