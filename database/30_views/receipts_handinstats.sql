-- The computed hand-in of the cashier's hand-in daily report: the rows of one batch (JKDH00 the
-- number SP_SF_SFYJK0_RBB000 returns) as the report lists and prints them. PJQYH0 the serials
-- used, first to last; GWYBZ0 the civil servants' subsidy, which no payment record carries apart;
-- SBTCJJ what insurance paid, printed under that title on the fixed layout; HSZFJE every refund.
create view VW_SF_SFYJKB as
select t.JKDH00, t.XH0000, t.PJBH00 as pjbh00, t.PJMC00, t.PJQSH0, t.PJZZH0,
       case when t.PJQSH0 is null then ''
            when t.PJZZH0 is null or t.PJZZH0 = t.PJQSH0 then t.PJQSH0
            else concat(t.PJQSH0, '-', t.PJZZH0) end::varchar as PJQYH0,
       t.SFY000, t.CZYXM0, t.PJHJJE, t.XJJE00, t.ZZJE00, t.YHKJE0, t.JZJE00, 0::numeric(14,2) as GWYBZ0,
       t.YBZF00 as SBTCJJ, t.DZQBJE, t.GFJE00, t.HSZFH0, t.HSZFJE, t.JKJE00
  from BM_JKBPJ_TJ t;
CALL kv_grant('VW_SF_SFYJKB', 'desk');
