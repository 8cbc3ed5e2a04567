-- Hand-in sheets as the windows list them: one row per sheet and receipt kind with the figures its
-- registration stored, the cashier and the confirmation; the confirmation state of each sheet; the
-- patient categories a sheet took in.

create view VW_SF_JKB000 as
select h.JKDH00, h.JKRQ00, h.JKSJ00, h.SFY000, h.CZY000, h.mzbz00, h.PJH000, h.YYID00, h.PJXH00 as pjxh00,
       s.ZWXM00 as SFYXM0, s.XKH000 as SFYXKH, coalesce(h.CZYXM0, c.ZWXM00) as CZYXM0,
       k.PJBH00, k.PJMC00, k.PJQSH0, k.PJZZH0,
       case when k.PJQSH0 is null then '' else concat(k.PJQSH0, '-', k.PJZZH0) end as PJQYH0,
       k.PJHJJE, k.XJJE00, k.ZZJE00, k.YHKJE0, k.JZJE00, k.GFJE00, k.YBZF00, k.DZQBJE,
       k.HSZFH0, k.HSZFJE, k.HSYHK0 as hsyhk0, k.JKJE00, k.PJZFH0, k.PJZFJE, k.JLS000,
       k.PJHJJE as PJHJ00,                                    -- the subtotal under its other report name
       -- the report's taken / refunded / due columns: account payments are netted in (5)
       k.PJHJJE as SKPJHJ, k.JZJE00 as SKJZJE, k.HSZFJE + k.HSYHK0 as TKXJ00, 0::numeric(14,2) as TKJZJE,
       k.PJHJJE + k.HSZFJE + k.HSYHK0 as YJZHJ0, k.YHKJE0 + k.HSYHK0 as YJYKH0,
       0::numeric(14,2) as GRZHZF, k.YBZF00 as TJJJZF,         -- what the schemes paid counts as the fund's
       k.YHKJE0 + k.HSYHK0 as YHKJK0,                          -- (10) bank card to hand in
       k.JKJE00 + k.ZZJE00 + k.YHKJE0 + k.HSYHK0 as ZJJE00,    -- cash, transfer and bank card handed in
       q.QRRYXM, q.QRRQ00, q.QRSJ00
  from BM_JKB000 h
  join BM_JKBPJ0 k on k.JKDH00 = h.JKDH00
  left join BM_YGBM00 s on s.YGBH00 = h.SFY000
  left join BM_YGBM00 c on c.YGBH00 = h.CZY000
  left join bm_jkqr00 q on q.JKDH00 = h.JKDH00;
CALL kv_grant('VW_SF_JKB000', 'desk');

-- A sheet is confirmed while its row stands; a withdrawn confirmation leaves it "已取消".
create view vw_sf_jkbqr0 as
select a.JKDH00, a.JKRQ00, a.JKSJ00, a.SFY000, a.SFYXM0, a.CZYXM0, a.JKJE00, a.XJJE00, a.ZZJE00, a.YHKJE0,
       a.ZJJE00, a.PJBH00, a.PJMC00, a.PJQSH0, a.PJZZH0, a.PJZFH0, a.YYID00, a.pjxh00,
       a.QRRYXM, a.QRRQ00, a.QRSJ00,
       case when a.QRRYXM is not null then '已确认'
            when exists (select 1 from BM_JKQRLS l where l.JKDH00 = a.JKDH00 and l.CZBZ00 = '2') then '已取消'
            else '未确认' end as qrzt00
  from VW_SF_JKB000 a;
CALL kv_grant('vw_sf_jkbqr0', 'desk');

-- The patient categories of a sheet: "1" public-medical (its report rows), "2" insured (payments
-- the scheme made for patients without an approved special disease), "3" low-income (every payment
-- of patients whose special category is "低保"), "4" special insured (payments the scheme made for
-- patients whose record marks an approved special disease, YBTSBZ "Y"). Visits are the charges.
-- One rule for who is low-income: the patient's special category, as the card desk chose it.
create function kv_sf_low_income(p_tssxmc varchar) returns boolean
language sql immutable parallel safe as $$ select coalesce(trim(p_tssxmc), '') = '低保' $$;
CALL kv_grant('kv_sf_low_income', 'desk');

create view VW_SF_JKBBBZ as
select g.JKDH00 as jkbid0, '1'::varchar as brlb00, count(*) as brrc00, coalesce(sum(g.GFJZJE), 0) as JE0000
  from SF_GYBB00 g where g.JKDH00 <> 0 and g.CXBZ00 = 'Z'
 group by g.JKDH00
union all
select a.JKBID0, case when coalesce(b.YBTSBZ, 'N') = 'Y' then '4' else '2' end,
       count(distinct a.DJH000), sum(a.JFJE00)
  from SF_BRJFB0 a left join BM_BRXXB0 b on b.BRID00 = a.BRID00
 where a.JKBID0 <> 0 and a.ZFFSMC like '医保%'
 group by a.JKBID0, 2
union all
select a.JKBID0, '3', count(distinct a.DJH000), sum(a.JFJE00)
  from SF_BRJFB0 a join BM_BRXXB0 b on b.BRID00 = a.BRID00
 where a.JKBID0 <> 0 and kv_sf_low_income(b.TSSXMC) and a.JFBZ00 not in ('4', '5') and a.JFLBID <> 5
 group by a.JKBID0;
CALL kv_grant('VW_SF_JKBBBZ', 'desk');
