-- Receipt stock of the demo: every receipt type with its units, books of each state, requisitions
-- of each state and two cashiers of one name. The start-up check of the current numbers stays off
-- (SF_SFYXCKDQPJH and SF_PJWLYBNSY "N"; the README says how to turn it on).
insert into BM_PJLXB0 (PLBH00, PLMC00, XTDM00) values (5, '收费员缴款单', '4'), (9, '门诊收据', '4')
    on conflict (PLBH00) do nothing;
update BM_PJLXB0 set XTDM00 = '4', PJSFTD = case when PLBH00 in (0, 1, 7) then 'Y' else 'N' end,
                     KCDW00 = '箱', KCDWZH = 5000, JLDW00 = '本', JLDWZH = 100, ZXDW00 = '张',
                     PY0000 = case PLBH00 when 0 then 'GHD' when 1 then 'MZFP' when 2 then 'YJJTKSJ' when 5 then 'SFYJKD'
                                          when 7 then 'YJJSJ' when 9 then 'MZSJ' when 11 then 'JSDBD' end
 where PLBH00 in (0, 1, 2, 5, 7, 9, 11);
update XT_XTCS00 set VALUE0 = '100' where NAME00 = 'SF_PJGDZS';

-- a second branch, and two cashiers called alike (told apart by their badges)
insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, YYBZ10, YYBZ20, FLAG00)
    values ('002', '示范市第一人民医院东院', '示范东院', '', '', '0') on conflict do nothing;
insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, PYSM00, WBSM00) values
    (211, '周敏', '0211', 1001, '1', 'ZM', 'MT'),
    (212, '周敏', '0212', 1001, '1', 'ZM', 'MT')
    on conflict do nothing;

-- the demo cashier (books issued on the first of the month the demo is loaded in, the used-up one
-- the month before): a hand-in sheet book and a receipt book in use, an invoice book not yet used, a
-- slip book of the east branch not yet used; the other cashiers' books in use and one used up
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, PJTZRQ, YYID00, CZY000) values
    (501, 5, 1, 'Y', ' ', '5000001', '5000100', '5000001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), null, 1, 9),
    (901, 9, 1, 'Y', ' ', '9000001', '9000500', '9000001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), null, 1, 9),
    (502, 1, 1, 'N', ' ', '1000501', '1001000', '1000501', to_char(date_trunc('month', current_date), 'YYYYMMDD'), null, 1, 9),
    (503, 0, 1, 'N', 'D', '0000001', '0000500', '0000001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), null, 2, 9),
    (504, 1, 211, 'Y', ' ', '2110001', '2110500', '2110001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), null, 1, 9),
    (505, 1, 212, 'Y', ' ', '2120001', '2120500', '2120001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), null, 1, 9),
    (506, 7, 211, 'N', ' ', '2117001', '2117100', '2117101', to_char(date_trunc('month', current_date) - interval '1 month', 'YYYYMMDD'), to_char(date_trunc('month', current_date) - interval '1 day', 'YYYYMMDD'), 1, 9);

-- the demo cashier's requisitions: asked for, issued (its book carries the number), cancelled
insert into PJ_SLB000 (SLPJID, SLRQ00, SLSJ00, SLR000, SLZY00, SQZT00, QLYYID, SLRBZ0) values
    (nextval('SQ_PJ_SLB000_SLPJID'), '20261201', '09:00:00', 1, '门诊发票领用申请', '1', '001', '0'),
    (nextval('SQ_PJ_SLB000_SLPJID'), '20261210', '09:30:00', 1, '挂号单领用申请', '3', '001', '0'),
    (nextval('SQ_PJ_SLB000_SLPJID'), '20261215', '10:00:00', 1, '门诊发票领用申请', '0', '001', '0');
insert into PJ_SLMXB0 (SLMXID, SLPJID, SL0000, DW0000, FS0000, PLMC00, PLBH00)
select nextval('SQ_PJ_SLMXB0_SLMXID'), h.SLPJID, 5, '本', 500, t.PLMC00, t.PLBH00
  from PJ_SLB000 h join BM_PJLXB0 t on h.SLZY00 = t.PLMC00 || '领用申请' order by h.SLPJID;
update BM_PJLYQK set SLPJID = (select min(SLPJID) from PJ_SLB000) where PJLYID = 502;

-- the cashier tools of the demo cashier: serial swap, requisitions, voiding the current serial
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4002'), ('SFY', '4', '4110'), ('SFY', '4', '4111')
    on conflict do nothing;

-- the books issued before branches were kept belong to the main branch
update BM_PJLYQK set YYID00 = 1 where YYID00 is null;

-- the serials the demo's papers so far passed over (slips handed out before they were kept as
-- papers, invoices and receipts spoilt at the window) are recorded as voided, so every serial of
-- every book is accounted for
insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00, PJLYID, ZFRQ00, ZFSJ00, CZY000)
select k.PJLXBM, k.PJSYR0, f.PJXH00, k.PJLYID, coalesce(k.PJFFRQ, '20261201'), '08:00:00', k.PJSYR0
  from kv_pj_check_books() f join BM_PJLYQK k on k.PJLYID = f.PJLYID
 where f.FAULT = '缺号';
