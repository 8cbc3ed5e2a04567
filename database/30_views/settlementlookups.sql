-- The look-ups of the outpatient settlements.

-- One row per outpatient settlement: its moment, cashier, fee class, insurance centre and the
-- patient's insured category, the head receipt's serial and the fund parts; the commercial
-- insurance parts summed over the settlement's receipts (a split settlement prints several).
create view VW_SF_MZJSCX as
select j.JZDH00, j.JZRQ00, j.JZSJ00,
       concat(substr(j.JZRQ00, 1, 4), '-', substr(j.JZRQ00, 5, 2), '-', substr(j.JZRQ00, 7, 2), ' ', j.JZSJ00) as JZRQSJ,
       j.BRID00, j.CZY000, coalesce(j.CZYXM0, y.ZWXM00) as CZYXM0, j.FBBH00, j.YBLB00, b.YBBRLB,
       p.PJXH00, p.GHH000, b.YBKH00, b.BRXM00 as XM0000, b.BRBLH0,
       j.HJJE00, j.ZFJE00, j.GRZHZF, j.TCJJZF,
       coalesce(s.SBGRZH, 0)::numeric(14,2) as SBGRZH, coalesce(s.SBTCJJ, 0)::numeric(14,2) as SBTCJJ,
       j.JZJE00, j.YBDJH0, i.YBMC00
  from sf_jzb000 j
  left join BM_BRXXB0 b on b.BRID00 = j.BRID00
  left join SF_PJSYQK p on p.PJH000 = j.PJH000
  left join lateral (select sum(q.SBGRZH) as SBGRZH, sum(q.SBTCJJ) as SBTCJJ
                       from SF_PJSYQK q where q.FZPJH0 = j.PJH000 and j.PJH000 is not null) s on true
  left join IC_YBBRLB i on i.FBBH00 = j.FBBH00 and i.YBLB00 = j.YBLB00
  left join BM_YGBM00 y on y.YGBH00 = j.CZY000;
CALL kv_grant('VW_SF_MZJSCX', 'desk');

-- The fee change daily report reads every change kind with the same fields: the reductions and
-- discounts with their charge time and approval date, the corrections and refunds with the
-- visit, the corrected line's item and quantity (a whole prescription or order: the kind's
-- name) and the approval.
create or replace view VW_SF_BRXMBD as
select m.DJH000, m.MXID00, b.BRBLH0, b.BRXM00, f.MZH000 as GHH000, m.XMMC00, m.XMDJ00, m.XMSL00, m.HJJE00,
       m.JMJE00, m.JMSHR0, m.JMYY00, m.JMRQ00 as CZRQ00, y.ZWXM00 as CZYXM0, f.CZRQ00 as SFRQ00, d.YYID00, m.JMBZ00,
       -- a reduction keeps its date only: booked with the charge, it takes the charge's time
       case when m.JMRQ00 = f.CZRQ00 then f.CZSJ00 else '00:00:00' end::varchar(8) as CZSJ00, m.JMRQ00 as ZXRQ00
  from SF_FYMX00 m
  join SF_BRFY00 f on f.DJH000 = m.DJH000
  left join BM_BRXXB0 b on b.BRID00 = f.BRID00
  left join BM_YGBM00 y on y.YGBH00 = m.JMCZY0
  left join BM_BMBM00 d on d.BMBH00 = f.CZYKS0
 where m.JMBZ00 in ('1', '2');
create or replace view VW_SF_BRXMYH as select * from VW_SF_BRXMBD where JMBZ00 = '2';
create or replace view VW_SF_BRXMJM as select * from VW_SF_BRXMBD where JMBZ00 = '1';

create or replace view VW_SF_FYGZJL as
select g.ID0000, g.DJH000, g.CXDJH0, b.BRBLH0, b.BRXM00, g.GZLX00,
       case g.GZLX00 when '0' then '冲销处方' when '1' then '冲销医技单' when '2' then '更正费用明细'
                     when '3' then '处方退款' when '4' then '医技单退款' when '5' then '费用明细退款' end as BDLXMC,
       g.HJJE00, g.SHRXM0, g.SHRYY0, g.CZRQ00, g.CZSJ00, g.CZYXM0, d.YYID00, g.BRID00,
       f.MZH000 as GHH000,
       coalesce(l.XMMC00, case g.GZLX00 when '0' then '冲销处方' when '1' then '冲销医技单' when '2' then '更正费用明细'
                                        when '3' then '处方退款' when '4' then '医技单退款' when '5' then '费用明细退款' end)::varchar(100) as XMMC00,
       l.XMSL00, g.SHRXM0 as JMSHR0, g.SHRYY0 as JMYY00, g.CZRQ00 as ZXRQ00
  from SF_FYGZJL g
  left join BM_BRXXB0 b on b.BRID00 = g.BRID00
  left join BM_BMBM00 d on d.BMBH00 = g.CZYKS0
  left join SF_BRFY00 f on f.DJH000 = g.CXDJH0
  left join SF_FYMX00 l on l.MXID00 = g.YDJH00 and g.GZLX00 in ('2', '5');
create or replace view VW_SF_BRXMTK as select * from VW_SF_FYGZJL where GZLX00 in ('0', '1', '2');
create or replace view VW_SF_TK0000 as select * from VW_SF_FYGZJL where GZLX00 in ('3', '4', '5');
