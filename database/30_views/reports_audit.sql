-- The finance audit queries: charged items by department, cash payments, fee changes by kind and
-- the income check by invoice item. Plain joins without DISTINCT or aggregates, so a period or a
-- name compared on a view column reaches the index of the table it comes from.

-- Charged items with their ordering and executing department; an outpatient item is done when it
-- is charged, so its execution moment is the charge's.
create view VW_SF_KSSRJH as
select m.DJH000, m.MXID00, m.XMBH00, m.XMMC00, m.XMDJ00, m.XMSL00, m.HJJE00,
       kd.BMMC00 as KDKSMC, ys.ZWXM00 as KDYSXM, f.CZRQ00, f.CZSJ00,
       zx.BMMC00 as ZXKSMC, f.CZRQ00 as ZXRQ00, f.CZSJ00 as ZXSJ00, m.JMBZ00,
       f.BRID00, f.CZYXM0, m.KDKS00, m.ZXKS00
  from SF_FYMX00 m
  join SF_BRFY00 f on f.DJH000 = m.DJH000
  left join BM_BMBM00 kd on kd.BMBH00 = m.KDKS00
  left join BM_YGBM00 ys on ys.YGBH00 = m.KDYS00
  left join BM_BMBM00 zx on zx.BMBH00 = m.ZXKS00;
CALL kv_grant('VW_SF_KSSRJH', 'desk');

-- Every payment record with its patient: the cash audit filters the methods it counts.
create view VW_SF_XJSRJH as
select a.DJH000, a.XH0000, b.BRBLH0, b.BRXM00, a.JFRQ00, a.JFSJ00, a.JFJE00, a.ZFFS00, a.ZFFSMC,
       case a.JFBZ00 when '0' then '缴款' when '1' then '退款' when '2' then '缴款作废' when '3' then '退款作废'
                     when '4' then '挂号扣款' when '5' then '收费扣款' end as JFBZMC,
       a.CZYXM0, a.PJXH00, a.JKBID0, a.BRID00, a.JFCZY0
  from SF_BRJFB0 a
  left join BM_BRXXB0 b on b.BRID00 = a.BRID00;
CALL kv_grant('VW_SF_XJSRJH', 'desk');

-- Discounted ('2') and reduced ('1') fee lines on the day of their approval, with the branch of
-- the desk that charged them.
create index SF_FYMX00_JMRQ00 on SF_FYMX00 (JMRQ00) where JMBZ00 in ('1', '2');
create view VW_SF_BRXMBD as
select m.DJH000, m.MXID00, b.BRBLH0, b.BRXM00, f.MZH000 as GHH000, m.XMMC00, m.XMDJ00, m.XMSL00, m.HJJE00,
       m.JMJE00, m.JMSHR0, m.JMYY00, m.JMRQ00 as CZRQ00, y.ZWXM00 as CZYXM0, f.CZRQ00 as SFRQ00, d.YYID00, m.JMBZ00
  from SF_FYMX00 m
  join SF_BRFY00 f on f.DJH000 = m.DJH000
  left join BM_BRXXB0 b on b.BRID00 = f.BRID00
  left join BM_YGBM00 y on y.YGBH00 = m.JMCZY0
  left join BM_BMBM00 d on d.BMBH00 = f.CZYKS0
 where m.JMBZ00 in ('1', '2');
CALL kv_grant('VW_SF_BRXMBD', 'desk');
create view VW_SF_BRXMYH as select * from VW_SF_BRXMBD where JMBZ00 = '2';
CALL kv_grant('VW_SF_BRXMYH', 'desk');
create view VW_SF_BRXMJM as select * from VW_SF_BRXMBD where JMBZ00 = '1';
CALL kv_grant('VW_SF_BRXMJM', 'desk');

-- Corrections ('0'-'2') and refunds ('3'-'5') as recorded, one row per record: what was taken
-- back, from which document, approved by whom and why.
create index SF_FYGZJL_CZRQ00 on SF_FYGZJL (CZRQ00, GZLX00);
create view VW_SF_FYGZJL as
select g.ID0000, g.DJH000, g.CXDJH0, b.BRBLH0, b.BRXM00, g.GZLX00,
       case g.GZLX00 when '0' then '冲销处方' when '1' then '冲销医技单' when '2' then '更正费用明细'
                     when '3' then '处方退款' when '4' then '医技单退款' when '5' then '费用明细退款' end as BDLXMC,
       g.HJJE00, g.SHRXM0, g.SHRYY0, g.CZRQ00, g.CZSJ00, g.CZYXM0, d.YYID00, g.BRID00
  from SF_FYGZJL g
  left join BM_BRXXB0 b on b.BRID00 = g.BRID00
  left join BM_BMBM00 d on d.BMBH00 = g.CZYKS0;
CALL kv_grant('VW_SF_FYGZJL', 'desk');
create view VW_SF_BRXMTK as select * from VW_SF_FYGZJL where GZLX00 in ('0', '1', '2');
CALL kv_grant('VW_SF_BRXMTK', 'desk');
create view VW_SF_TK0000 as select * from VW_SF_FYGZJL where GZLX00 in ('3', '4', '5');
CALL kv_grant('VW_SF_TK0000', 'desk');

-- The income check: every fee line with its invoice item (code as two digits), the charge's date
-- and time, and as income at the price the value of a line charged at nothing.
create view VW_SF_SFFHB0 as
select f.CZRQ00, f.CZSJ00, to_char(coalesce(p.FPXMID, 0), 'FM00') as FPXMBH, p.XMMC00 as FPXMMC, m.XMMC00,
       m.XMDW00 as DW0000, m.XMDJ00 as DJ0000, m.XMSL00 as SL0000, m.HJJE00 as JE0000,
       round(coalesce(m.XMDJ00, 0) * coalesce(m.XMSL00, 0), 2) as srje00, m.KDKS00, m.ZXKS00, m.DJH000
  from SF_FYMX00 m
  join SF_BRFY00 f on f.DJH000 = m.DJH000
  left join BM_FPXM00 p on p.FPXMID = m.FPXMID;
CALL kv_grant('VW_SF_SFFHB0', 'desk');

-- The prescription query's prefix searches and its period.
create index YF_MZCF00_SRRQ00 on YF_MZCF00 (SRRQ00);
create index YF_MZCF00_PF_GHH on YF_MZCF00 (GHH000 text_pattern_ops);
create index YF_MZCF00_PF_XM on YF_MZCF00 (BRXM00 text_pattern_ops);
