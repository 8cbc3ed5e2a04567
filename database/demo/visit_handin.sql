-- The cashiers' hand-in: a day of the cashier 张伟 (0201) with every payment method, a refund, a
-- zero record, a registration and a charge paid from the account and a cash advance; his type-5
-- book; and a finance supervisor, 演示出纳 (badge CN, operator 5), who confirms sheets (4JKQR0) and
-- keeps the hand-in query and the cut-off times. The demo cashier's own day is in the other demo rows.
-- staff kind "5": his cashier field stays free, so he lists and confirms every cashier's sheets
insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, PYSM00, WBSM00, YGXZ00) values
    (5, '演示出纳', 'CN', 1001, '1', 'YSCN', 'IFBX', '5')
    on conflict do nothing;
insert into XT_YHZB00 (YGBH00, ZBDM00) values (5, 'CWY') on conflict do nothing;
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'CWY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('4JKQR0', 'Action_MZ_JKQR00', 'Action_CX_SFYJKQRCX', 'Action_TJ_SFYJKCX',
                                       'Action_XT_JKJZSJSZ', 'Action_FY_JK')
on conflict do nothing;
-- the cashiers may also look their confirmations up
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m where m.XTDM00 = '4' and m.MKNBMC = 'Action_CX_SFYJKQRCX'
on conflict do nothing;

-- 张伟's hand-in sheet book, and the supervisor's for the sheets he registers for a cashier
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, YYID00, CZY000) values
    (507, 5, 201, 'Y', ' ', '5201001', '5201100', '5201001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), 1, 9),
    (508, 5, 5, 'Y', ' ', '5005001', '5005100', '5005001', to_char(date_trunc('month', current_date), 'YYYYMMDD'), 1, 9)
    on conflict do nothing;

-- 张伟's day: cash, transfer, bank card, e-wallet, a cash refund, a zero record, a charge and a
-- registration paid from the patient's account (each a desk line and the account's movement) and
-- a cash advance of 100.00 to finance
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       ZPDWMC, ZPH000) values
    (8201000001, 1, 1, 0, 58.50, to_char(current_date, 'YYYYMMDD'), '08:05:00', 1, '现金', '0', 201, '张伟', null, null),
    (8201000002, 1, 2, 0, 120.00, to_char(current_date, 'YYYYMMDD'), '08:20:00', 2, '转账', '0', 201, '张伟', '示范市机械厂', 'ZP0088'),
    (8201000003, 1, 3, 0, 86.30, to_char(current_date, 'YYYYMMDD'), '08:41:00', 8, '银行卡', '0', 201, '张伟', null, null),
    (8201000004, 1, 4, 0, 33.00, to_char(current_date, 'YYYYMMDD'), '09:02:00', 18, '电子钱包', '0', 201, '张伟', null, null),
    (8201000005, 1, 1, 0, -12.50, to_char(current_date, 'YYYYMMDD'), '09:30:00', 1, '现金', '1', 201, '张伟', null, null),
    (8201000006, 1, 5, 0, 0.00, to_char(current_date, 'YYYYMMDD'), '09:45:00', 1, '现金', '0', 201, '张伟', null, null),
    (8201000007, 1, 2, 0, 45.00, to_char(current_date, 'YYYYMMDD'), '10:10:00', 19, '预交金', '0', 201, '张伟', null, null),
    (8201000008, 1, 2, 1, -45.00, to_char(current_date, 'YYYYMMDD'), '10:10:00', 19, '预交金', '5', 201, '张伟', null, null),
    (8201000009, 1, 3, 0, 5.00, to_char(current_date, 'YYYYMMDD'), '10:30:00', 19, '预交金', '0', 201, '张伟', null, null),
    (8201000010, 1, 3, 1, -5.00, to_char(current_date, 'YYYYMMDD'), '10:30:00', 19, '预交金', '4', 201, '张伟', null, null),
    (8201000011, 1, 0, 5, -100.00, to_char(current_date, 'YYYYMMDD'), '11:00:00', 1, '现金', '0', 201, '张伟', null, null),
    (8201000012, 1, 4, 0, 230.00, to_char(current_date, 'YYYYMMDD'), '11:20:00', 1, '现金', '0', 201, '张伟', null, null)
    on conflict do nothing;
