-- Views of the cashier workload, card statistics and unsettled-fee reports.

-- The card-business journal as the card statistics list it: the card, its holder, the operator,
-- the amount and the business's caption. KLDH00 is the kind padded to 20 characters, as the
-- list compares a picked kind.
create view VW_SF_ICYWLS as
    select a.YWLSH0, a.ICKH00, c.KMH000, p.BRBLH0, coalesce(p.BRXM00, s.ZWXM00) as XM0000, a.CZRQ00, a.CZSJ00,
           y.ZWXM00, a.FSJE00,
           case a.YWCZ00 when '0' then '入库' when '1' then '售病人卡' when '2' then '售员工卡' when '3' then '挂失'
                         when '4' then '作废' when '5' then '失效卡回收' when '6' then '取消挂失'
                         when '7' then '重制空白卡' when '8' then '医保卡登记' when '9' then '外院卡登记 '
                         when 'C' then '退卡' when 'D' then '换卡退卡' else a.YWCZ00 end as YWCZBZ,
           a.YWCZ00, a.YGBH00, p.FBBH00, rpad(coalesce(a.KLDH00, ''), 20) as KLDH00, a.ICKLB0, a.BRID00
      from IC_YWLS00 a
      left join IC_YHXX00 c on c.ICKH00 = a.ICKH00
      left join BM_BRXXB0 p on p.BRID00 = a.BRID00
      left join BM_YGBM00 s on s.YGBH00 = a.CKYGBH
      left join BM_YGBM00 y on y.YGBH00 = a.YGBH00;
CALL kv_grant('VW_SF_ICYWLS', 'desk');

-- The cashiers' work units: PJLX00 '0' a registration, '1' a settlement (a reversal with its
-- negative amount), '2' a prepayment received, '3' a prepayment refunded (its amount positive),
-- '4' a card sold; CS0000 the count of the unit (a payment document counts on its first line).
create view vw_sf_sfygzl_tj0000 as
    select r.GHY000 as czy000, '0'::varchar as pjlx00, r.GHRQ00 as czrq00, r.GHSJ00 as czsj00,
           1 as cs0000, 0::numeric as je0000
      from SF_BRXXB0 r
    union all
    select coalesce(j.JZY000, j.CZY000), '1', j.JZRQ00, j.JZSJ00, 1, j.HJJE00
      from sf_jzb000 j
    union all
    select f.JFCZY0, case f.JFBZ00 when '0' then '2' else '3' end, f.JFRQ00, f.JFSJ00,
           case when f.XH0000 = 1 then 1 else 0 end, case f.JFBZ00 when '0' then f.JFJE00 else -f.JFJE00 end
      from SF_BRJFB0 f
     where f.JFBZ00 in ('0', '1')
    union all
    select a.YGBH00, '4', a.CZRQ00, a.CZSJ00, 1, a.FSJE00
      from IC_YWLS00 a
     where a.YWCZ00 in ('1', '2');
CALL kv_grant('vw_sf_sfygzl_tj0000', 'desk');

-- The patients' categories the unsettled-fee reports name their rows by: the fee classes.
create view VW_SF_YBLB00 as
    select FBBH00::varchar as YBZXLB, FBMC00 as YBMC00
      from BM_BRFBB0;
CALL kv_grant('VW_SF_YBLB00', 'desk');
