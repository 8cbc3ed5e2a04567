-- A week of hand-ins of three cashiers for the hand-in statistics and cashier reports: 李娜 (0203),
-- 刘洋 (0204) and 陈静 (0205), each day from seven days ago to
-- yesterday: cash and bank-card charges with their invoices, a transfer, a registration slip paid
-- in cash, a cash refund and a bank-card refund; each day's sheet at 17:00. The sheets of the first
-- four days are confirmed; on two of them finance recorded a handed-in amount other than the due.
-- One card payment of 李娜 printed two papers for its settlement.
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, ZPKHYH, ZPZH00, WBHLMC, WBJE00)
select 9400000000 + c.n * 100000 + d * 100 + r.k, 1, r.brid, r.jflb, r.amount + d + c.n,
       to_char(current_date - d, 'YYYYMMDD'), r.t, r.zffs, r.zffsmc, r.jfbz, c.op, c.name,
       case when r.paper then (94000000 + c.n * 10000 + d * 10 + r.k)::text end, r.plbh,
       case when r.paper then 94000000 + c.n * 10000 + d * 10 + r.k else 0 end,
       case when r.zffs = 8 then '工商银行' end, case when r.zffs = 8 then concat('62220200', c.n, d, r.k, '1188') end,
       case when r.zffs = 8 then '人民币' end, case when r.zffs = 8 then r.amount + d + c.n end
  from (values (1, 203, '李娜'), (2, 204, '刘洋'), (3, 205, '陈静')) c(n, op, name)
 cross join generate_series(1, 7) d
 cross join (values (1, 1, 0, 36.50, '09:10:00', 1, '现金', '0', 1, true),
                    (2, 2, 0, 128.80, '09:40:00', 8, '银行卡', '0', 1, true),
                    (3, 3, 0, 60.00, '10:20:00', 2, '转账', '0', 1, false),
                    (4, 4, 0, 6.00, '11:00:00', 1, '现金', '0', 0, false),
                    (5, 5, 0, 22.40, '14:30:00', 1, '现金', '0', 1, true),
                    (6, 1, 0, -12.00, '15:10:00', 1, '现金', '1', 1, false),
                    (7, 2, 0, -20.00, '16:20:00', 8, '银行卡', '1', 1, false)) r(k, brid, jflb, amount, t, zffs, zffsmc, jfbz, plbh, paper)
on conflict do nothing;
-- the refunds are negative whatever the day and cashier add
update SF_BRJFB0 set JFJE00 = -abs(JFJE00) where DJH000 between 9400000000 and 9499999999 and JFBZ00 = '1';

insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, ZZJE00, YHKJE0, DZQBJE, FZPJH0, PJXH00, BRID00, CZY000, CZYXM0, PLMC00,
                       SFDY00, PJZT00, JKDID0, XM0000, DYRQ00, DYSJ00, BRZJE0)
select a.PJH000::numeric, 1, case when a.ZFFS00 = 1 then a.JFJE00 else 0 end, 0,
       case when a.ZFFS00 = 8 then a.JFJE00 else 0 end, 0, a.PJH000::numeric,
       lpad((9400000 + (a.JFCZY0 - 200) * 1000 + (a.DJH000 % 100000))::text, 8, '0'), a.BRID00, a.JFCZY0, a.CZYXM0,
       '门诊发票', 'Y', '0', 0, b.BRXM00, a.JFRQ00, a.JFSJ00, a.JFJE00
  from SF_BRJFB0 a join BM_BRXXB0 b on b.BRID00 = a.BRID00
 where a.DJH000 between 9400000000 and 9499999999 and a.PJH000 is not null;
-- 李娜's card payment of seven days ago: its settlement printed a second paper
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, ZZJE00, YHKJE0, DZQBJE, FZPJH0, PJXH00, BRID00, CZY000, CZYXM0, PLMC00,
                       SFDY00, PJZT00, JKDID0, XM0000, DYRQ00, DYSJ00, BRZJE0)
select 94019999, 1, 0, 0, 0, 0, q.PJH000, '09419999', q.BRID00, q.CZY000, q.CZYXM0, q.PLMC00, 'Y', '0', 0, q.XM0000,
       q.DYRQ00, q.DYSJ00, 0
  from SF_PJSYQK q where q.PJH000 = 94010072;

insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJBH00, mzbz00, PJH000, PJXH00, YYID00, CZYXM0)
select 9400000 + c.n * 10 + d, to_char(current_date - d, 'YYYYMMDD'), '17:00:00', c.op, c.op, '1', '0', 0, null, '1', c.name
  from (values (1, 203, '李娜'), (2, 204, '刘洋'), (3, 205, '陈静')) c(n, op, name)
 cross join generate_series(1, 7) d
on conflict do nothing;
update SF_BRJFB0 a set JKBID0 = 9400000 + (a.JFCZY0 - 202) * 10 + (current_date - to_date(a.JFRQ00, 'YYYYMMDD'))
 where a.DJH000 between 9400000000 and 9499999999 and a.JFCZY0 in (203, 204);
update SF_BRJFB0 a set JKBID0 = 9400030 + (current_date - to_date(a.JFRQ00, 'YYYYMMDD'))
 where a.DJH000 between 9400000000 and 9499999999 and a.JFCZY0 = 205;
update SF_PJSYQK q set JKDID0 = a.JKBID0 from SF_BRJFB0 a
 where a.DJH000 between 9400000000 and 9499999999 and q.FZPJH0 = a.PJH000::numeric;
insert into BM_JKBPJ0 (JKDH00, PJBH00, PJMC00, PJQSH0, PJZZH0, PJHJJE, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00,
                       YBZF00, DZQBJE, HSZFH0, HSZFJE, HSYHK0, JKJE00, PJZFH0, PJZFJE, JLS000)
select h.JKDH00, f.* from BM_JKB000 h cross join lateral kv_sf_jkb_figures(h.JKDH00) f
 where h.JKDH00 between 9400011 and 9400037
on conflict do nothing;
select kv_sf_jkb_details(h.JKDH00) from BM_JKB000 h where h.JKDH00 between 9400011 and 9400037;
-- the first four days confirmed by the demo's finance supervisor the next morning
insert into bm_jkqr00 (JKDH00, QRRY00, QRRYXM, QRRQ00, QRSJ00)
select h.JKDH00, 5, '演示出纳', to_char(to_date(h.JKRQ00, 'YYYYMMDD') + 1, 'YYYYMMDD'), '08:30:00'
  from BM_JKB000 h where h.JKDH00 between 9400011 and 9400037 and h.JKDH00 % 10 >= 4
on conflict do nothing;
-- handed in: 李娜 five yuan short on the seventh day, 刘洋 the exact due less a coin on the fifth
update BM_JKKJMX set XMJE00 = XMJE00 - 5.00 where JKDH00 = 9400017 and XMBH00 = '07';
update BM_JKKJMX set XMJE00 = XMJE00 - 0.50 where JKDH00 = 9400025 and XMBH00 = '07';
call kv_pj_complete_papers();
-- the finance supervisor runs the hand-in statistics and confirms from the cash statement
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'CWY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_QZSFYJKRB', 'Action_BB_SFYXJRJZ', 'Action_BB_SFYJKTJ', 'Action_BB_SFYJKB',
                                       'Action_YB_SFYMXBB', 'Action_TJ_MZSFYJKHZB', 'Action_BB_SFYXJGHTJ', 'Action_BB_SFYYLDZ')
on conflict do nothing;
-- the demo cashier, who holds the other cashier reports, runs the charge distribution too
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m where m.XTDM00 = '4' and m.MKNBMC = 'Action_YB_SFYMXBB'
on conflict do nothing;
