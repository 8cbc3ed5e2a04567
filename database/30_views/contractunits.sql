-- Contract units with the fees booked to them, and their patients' credit accounts.

-- Every unit, in use or not, as the contract-unit window lists it: the used amount is what the
-- unit's summary settlements booked to its account (one grouped join).
create view VW_BM_TYDWB0_ALL as
select t.DWID00, t.DWBH00, t.DWMC00, t.DWQC00, t.DWZH00, t.KHYH00, t.DWZL00, t.PY0000, t.WB0000, t.SFYX00,
       t.BRID00, t.JZXE00, t.DWBXBH, t.DWBXLX, t.DWQX00, t.DWDZ00, t.DWYB00, t.DWFR00, t.DWDH00, t.DWQYRQ,
       t.DWBZ00, t.DWTZRQ, t.CZYXM0, t.CZRQ00, coalesce(u.JZKYJE, 0)::numeric(14,2) as JZKYJE
  from BM_TYDWB0 t
  left join (select TYDWID, sum(JZJE00) as JZKYJE from SF_TYBRJZ group by TYDWID) u on u.TYDWID = t.DWID00;
CALL kv_grant('VW_BM_TYDWB0_ALL', 'desk');

-- The units other windows pick: only those in use.
create view VW_BM_TYDWB0 as
select * from VW_BM_TYDWB0_ALL where coalesce(SFYX00, 'Y') = 'Y';
CALL kv_grant('VW_BM_TYDWB0', 'desk');

-- Credit rows with their patient's master data, fee and insurance class and unit name. The patient
-- is fetched by its key for each credit row (the offset keeps the planner from folding it into a
-- merge join that walks the patient index from its start: one unit's list read 40 times the rows).
create view VW_BM_JZBRXX as
select j.JZBRID, j.BRID00, j.SFYX00, j.KSRQ00, j.JSRQ00, j.TYDWID, t.DWMC00 as TYDWMC, j.BRGFZH, j.JZSX00,
       j.DBRBH0, j.DBRXM0, j.GX0000, j.BZ0000, j.CZY000, j.CZYXM0, j.CZRQ00,
       b.BRXM00, b.BRXB00, b.BRCSRQ, b.BRBLH0, b.MRN000, b.BRMZ00, b.BRZJLX, b.BRZJBH, b.BZ0000 as BEIZHU,
       b.BRZY00, b.BRZTQK, b.BRHYZK, b.BRJTDZ, b.BRYB00, b.BRDH00, b.BRLXDH, b.BRLX00, b.BRLXXM, b.BRLXGX,
       b.BRLXDZ, b.FBBH00, f.FBMC00, b.YBLB00, i.YBMC00, b.YBBRLB, l.BRLBMC
  from BM_JZBRXX j
  left join lateral (select * from BM_BRXXB0 p where p.BRID00 = j.BRID00 offset 0) b on true
  left join BM_TYDWB0 t on t.DWID00 = j.TYDWID
  left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00
  left join IC_YBBRLB i on i.FBBH00 = b.FBBH00 and i.YBLB00 = b.YBLB00
  left join BM_YBBRLB l on l.YBZXLB = b.YBLB00 and l.YBBRLB = b.YBBRLB;
CALL kv_grant('VW_BM_JZBRXX', 'desk');
