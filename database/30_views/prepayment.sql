-- Patient accounts and their movements as the account windows and the charging windows read them.

-- The outpatient account of each patient: the stop-limit reserve the refunds keep back, whether
-- the patient carries a social-security card with an e-wallet (marked on the patient, or a valid
-- card of that kind), and the valid card's number.
create view VW_SF_BRZHXX as
    select z.BRID00, z.JFLBID, l.JFLBMC, z.SFDJ00, z.XJYE00, z.ZZYE00, z.ZYE000, z.BJJE00, z.TYJE00, z.YXQFJE,
           z.YBYJS0, z.YBYZF0, z.YBZHYE,
           coalesce(z.TYJE00, 0) as tyje01,
           case when coalesce(p.YBSBK0, '0') = '1'
                  or exists (select 1 from IC_YHXX00 c
                              where c.BRID00 = z.BRID00 and c.ZT0000 = '1' and c.KLDH00 = 'YB-CPUK')
                then '1' else '0' end as YBSBK0,
           (select max(c.ICKH00) from IC_YHXX00 c where c.BRID00 = z.BRID00 and c.ZT0000 = '1') as ICKH00
      from SF_BRZHXX z
      join BM_BRXXB0 p on p.BRID00 = z.BRID00
      left join BM_BRJFLB l on l.JFLBID = z.JFLBID
     where z.JFLBID = 1;

create view VW_SF_BRJFB0 as
    select m.*, b.BRXM00, b.BRBLH0, b.FBBH00, f.FBMC00,
           case m.JFBZ00 when '0' then '缴款' when '1' then '退款' when '2' then '缴款作废' when '3' then '退款作废'
                end as JFBZMC
      from SF_BRJFB0 m
      left join BM_BRXXB0 b on b.BRID00 = m.BRID00
      left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00;
