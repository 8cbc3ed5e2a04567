-- The visit data of a settlement for its prescription fee list: one row per registration of the
-- settlement's patient; the list reads the one of its settlement and registration number.
create view VW_SF_JZXX00 as
select j.JZDH00, r.GHH000, r.GHRQ00, k.BMMC00 as GHKSMC, r.JZYSXM,
       (select c.ICKH00 from IC_YHXX00 c where c.BRID00 = j.BRID00 and c.ZT0000 = '1' order by c.ICKH00 limit 1) as ICKH00,
       j.HJJE00 as BRZJE0, b.BRXM00 as XM0000, b.BRXB00 as XB0000, b.BRCSRQ as CSRQ00, f.FBMC00 as JZYBMC,
       j.BRID00
  from SF_JZB000 j
  join SF_BRXXB0 r on r.BRID00 = j.BRID00
  join BM_BRXXB0 b on b.BRID00 = j.BRID00
  left join BM_BMBM00 k on k.BMBH00 = r.GHKS00
  left join BM_BRFBB0 f on f.FBBH00 = coalesce(r.FBBH00, b.FBBH00);
CALL kv_grant('VW_SF_JZXX00', 'desk');

-- The settlement statement's row: the settlement with its head invoice, patient, cashier, account and
-- special disease, the columns the statement shows.
create view VW_SF_JSDDY as
select j.JZDH00, q.PJH000, b.BRXM00, q.GHH000, b.YBID00, q.GRZHZF, q.TCJJZF, q.ZFJE00, q.BRZJE0,
       q.XJFKJE, q.ZZFK00 as ZZFKJE, d.ZYE000, q.YBZHYE, y.ZWXM00, q.QYXX00, t.MC0000 as TSBZMC, j.JZRQ00
  from SF_JZB000 j
  join SF_PJSYQK q on q.PJH000 = j.PJH000
  join BM_BRXXB0 b on b.BRID00 = j.BRID00
  left join SF_BRZHXX d on d.BRID00 = j.BRID00 and d.JFLBID = 1
  left join BM_YGBM00 y on y.YGBH00 = coalesce(j.JZY000, q.CZY000, j.CZY000)
  left join BM_TSBZB0 t on t.BH0000 = q.TSBZBH;
CALL kv_grant('VW_SF_JSDDY', 'desk');
