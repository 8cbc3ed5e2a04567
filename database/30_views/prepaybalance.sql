-- What the prepayment balance reports count. Money comes into an outpatient prepayment account by
-- its deposits, refunds and their voids (flags '0' to '3'); fees take it out as the account's own
-- movements (registrations and charges paid from it, and their give-backs). Methods 14 and 15 are
-- in no balance; methods 10 and 11 count 0 for patients of insurance class 'Z'.
create view VW_SF_YJJLS0 as
select C.DJH000, C.XH0000, C.BRID00, C.JFRQ00, C.JFSJ00, C.ZFFS00, C.JFBZ00, C.JFCZY0, C.CZYXM0, C.CZYKS0,
       -- the class "Z" patients are read once (a hashed set) and asked only for methods 10 and 11,
       -- so the sums read no patient row and may run in parallel
       case when C.JFBZ00 not in ('0', '1', '2', '3') then 0
            when C.ZFFS00 not in (10, 11) then C.JFJE00
            when C.BRID00 in (select D.BRID00 from BM_BRXXB0 D where trim(D.YBLB00) = 'Z') then 0
            else C.JFJE00 end as SRJE00,  -- money in
       case when C.JFBZ00 in ('0', '1', '2', '3') then 0 else -C.JFJE00 end as ZCJE00,  -- money out
       -- what the movement does to the balance, SRJE00 - ZCJE00: the amount but for the class "Z"
       -- rows of methods 10 and 11; the openings sum it over every earlier movement, so it asks
       -- the cheapest question first
       case when C.ZFFS00 in (10, 11) and C.JFBZ00 in ('0', '1', '2', '3')
                 and C.BRID00 in (select D.BRID00 from BM_BRXXB0 D where trim(D.YBLB00) = 'Z') then 0
            else C.JFJE00 end as YEJE00
  from SF_BRJFB0 C
 where C.JFLBID = 1 and coalesce(C.ZFFS00, 0) not in (14, 15);
CALL kv_grant('VW_SF_YJJLS0', 'desk');

-- The department a movement counts for in a branch: its own, else its operator's (looked up only
-- where the movement has none).
create view VW_SF_YJJLSKS as
select L.*, case when L.CZYKS0 <> 0 then L.CZYKS0
                 else (select E.BMBH00 from BM_YGBM00 E where E.YGBH00 = L.JFCZY0) end as TJKS00
  from VW_SF_YJJLS0 L;
CALL kv_grant('VW_SF_YJJLSKS', 'desk');

-- Receipts and refunds per record for the daily receipts by cashier: received JFJE00, refunded TFJE00
-- (positive), so that JFJE00 - TFJE00 is the money in.
create view VM_SFYYJJ as
select L.DJH000, L.BRID00, L.JFRQ00, L.JFSJ00, L.CZYXM0, L.ZFFS00,
       case when L.JFBZ00 in ('0', '2') then L.SRJE00 else 0 end as JFJE00,
       case when L.JFBZ00 in ('1', '3') then -L.SRJE00 else 0 end as TFJE00
  from VW_SF_YJJLS0 L
 where L.JFBZ00 in ('0', '1', '2', '3');
CALL kv_grant('VM_SFYYJJ', 'desk');

-- One row per outpatient prepayment account with what came in and went out of it: deposits
-- BRJYJJ (every method but the insurance ones), insurance payments YBZF00 (methods 3 and 4), costs
-- FYLJ00 (what fees took), so that ZYE000 = BRJYJJ + YBZF00 - FYLJ00 while the account has no
-- movement of methods 14 or 15.
create view VW_SF_ZHXXTJ as
select H.BRBLH0, coalesce(nullif(trim(H.YBKH00), ''), '0') as YBKH00, F.YBMC00, H.BRXM00, H.BRXB00, H.BRZJBH,
       H.TYDWMC, K.BRID00 as MZZHID, K.JFLBID, K.KHRQ00, K.KHSJ00, K.BRID00, K.SFDJ00,
       M.YBZF00, M.BRJYJJ, K.XJYE00, K.ZZYE00, M.FYLJ00 as YJSJE0, coalesce(W.WJSJE0, 0) as WJSJE0,
       M.BRJYJJ + M.YBZF00 as YYJ000, K.ZYE000, K.ZYE000 - coalesce(W.WJSJE0, 0) as YKZYE0,
       K.BJJE00, K.TYJE00, K.YXQFJE, M.FYLJ00
  from SF_BRZHXX K
  join BM_BRXXB0 H on H.BRID00 = K.BRID00
  -- the patient's own class of his fee class, else the first of that class
  left join lateral (select B.YBMC00 from IC_YBBRLB B where B.YBLB00 = H.YBLB00
                      order by (B.FBBH00 = H.FBBH00) desc, B.FBBH00 limit 1) F on true
  cross join lateral (
        select coalesce(sum(case when C.JFBZ00 in ('0', '1', '2', '3') and C.ZFFS00 in (3, 4) then C.JFJE00 end), 0) as YBZF00,
               coalesce(sum(case when C.JFBZ00 in ('0', '1', '2', '3') and coalesce(C.ZFFS00, 0) not in (3, 4)
                                 then C.JFJE00 end), 0) as BRJYJJ,
               coalesce(sum(case when C.JFBZ00 not in ('0', '1', '2', '3') then -C.JFJE00 end), 0) as FYLJ00
          from SF_BRJFB0 C
         where C.BRID00 = K.BRID00 and C.JFLBID = 1 and coalesce(C.ZFFS00, 0) not in (14, 15)) M
  left join lateral (select sum(Y.HJJE00) as WJSJE0 from SF_BRFY00 Y
                      where Y.BRID00 = K.BRID00 and Y.JFLBID = 1 and Y.JZDH00 = 0) W on true
 where K.JFLBID = 1;
CALL kv_grant('VW_SF_ZHXXTJ', 'desk');
