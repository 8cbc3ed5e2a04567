-- Daily fee lists to look at in 门诊日清单查询 and 门诊日清单特殊打印: four patients with fee documents on the last days
-- (the day the database was made and the three before it), in fee classes 1 (自费), 3 (医保) and 2,
-- a valid card for 日清张一, a lost one for 日清李二.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values
    (97801, 'RQ000001', '日清张一', '男', '19780512', 1),
    (97802, 'RQ000002', '日清李二', '女', '19850923', 3),
    (97803, 'RQ000003', '日清王三', '男', '19600101', 2),
    (97804, 'RQ000004', '日清赵四', '女', '20010808', 3);
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000001097801', '1000001097801', 'M097801', 'SLE4442', '1', 97801, '0', '0'),
    ('1000001097802', '1000001097802', 'M097802', 'SLE4442', '2', 97802, '0', '0');
insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, HJJE00, CZRQ00, CZSJ00, XM0000, CZY000, CZYXM0) values
    (97800001, 97801, 9780101, 'RQ9780101', 40.50, to_char(current_date - 3, 'YYYYMMDD'), '08:30:00', '日清张一', 1, '演示收费员'),
    (97800002, 97801, 9780101, 'RQ9780101', 12.00, to_char(current_date - 3, 'YYYYMMDD'), '10:05:00', '日清张一', 1, '演示收费员'),
    (97800003, 97801, 9780102, 'RQ9780102', 25.60, to_char(current_date - 1, 'YYYYMMDD'), '09:12:00', '日清张一', 1, '演示收费员'),
    (97800004, 97802, 9780201, 'RQ9780201', 88.00, to_char(current_date - 2, 'YYYYMMDD'), '14:20:00', '日清李二', 1, '演示收费员'),
    (97800005, 97802, 9780202, 'RQ9780202', 16.30, to_char(current_date, 'YYYYMMDD'), '08:40:00', '日清李二', 1, '演示收费员'),
    (97800006, 97803, 9780301, 'RQ9780301', 57.00, to_char(current_date, 'YYYYMMDD'), '09:55:00', '日清王三', 1, '演示收费员'),
    (97800007, 97804, 9780401, 'RQ9780401', 9.00, to_char(current_date, 'YYYYMMDD'), '11:15:00', '日清赵四', 1, '演示收费员');
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, FPXMID) values
    (97800001, 1, 97801, '阿莫西林胶囊', '0.25g*24粒', '盒', 18.5000, 1, 18.50, 1, 18.50, 11),
    (97800001, 2, 97802, '复方甘草口服溶液', '100ml', '瓶', 6.5000, 2, 13.00, 1, 13.00, 11),
    (97800001, 3, 97803, '血常规', '', '次', 9.0000, 1, 9.00, 1, 9.00, 13),
    (97800002, 1, 97804, '普通门诊诊查费', '', '次', 12.0000, 1, 12.00, 1, 12.00, 14),
    (97800003, 1, 97805, '头孢克肟分散片', '0.1g*6片', '盒', 25.6000, 1, 25.60, 1, 25.60, 11),
    (97800004, 1, 97806, '胸部正侧位片', '', '次', 68.0000, 1, 68.00, 0.2, 13.60, 13),
    (97800004, 2, 97807, '尿常规', '', '次', 20.0000, 1, 20.00, 0.1, 2.00, 13),
    (97800005, 1, 97808, '布洛芬缓释胶囊', '0.3g*20粒', '盒', 16.3000, 1, 16.30, 0.3, 4.89, 11),
    (97800006, 1, 97809, '板蓝根颗粒', '10g*20袋', '袋', 1.9000, 30, 57.00, 0.5, 28.50, 12),
    (97800007, 1, 97810, '换药', '', '次', 9.0000, 1, 9.00, 0.2, 1.80, 13);
-- Self-pay ratios of these items for the fee categories 在职 (A|1) and 退休 (A|2) the special day
-- list offers; the outpatient account of 日清张一 for the balance line (SF_MZRQDSFXSZHYE).
insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values
    (97801, 'N', 3, 'A', '1', 0.1), (97801, 'N', 3, 'A', '2', 0.05),
    (97803, 'N', 3, 'A', '1', 0.2), (97803, 'N', 3, 'A', '2', 0.1),
    (97806, 'N', 3, 'A', '1', 0.2), (97806, 'N', 3, 'A', '2', 0.1),
    (97807, 'N', 3, 'A', '1', 0.1), (97807, 'N', 3, 'A', '2', 0.05),
    (97808, 'N', 3, 'A', '1', 0.3), (97808, 'N', 3, 'A', '2', 0.2)
    on conflict do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (97801, 1, 66.00, 66.00, 0, '0')
    on conflict do nothing;
-- The cashiers' role opens the special day-list print too.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4138') on conflict do nothing;
-- An invoiced settlement to look at in 门诊发票日清单特殊打印: the two fee documents of 日清李二 (two days
-- ago and today) settled today by 演示收费员, invoice 97809000001 printed today; the cashiers' role
-- opens that window too.
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, HJJE00, FBBH00, ZFJE00, JZJE00, XJFKJE) values
    (97809001, 97809000001, 9780202, 97802, to_char(current_date, 'YYYYMMDD'), '15:10:00', 1, 1, 104.30, 3, 20.49, 83.81, 20.49);
insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, XJFKJE, CZY000, CZYXM0,
                       SFDY00, XM0000, XB0000, FPDYRQ, FPDYSJ) values
    (97809000001, 1, 97809000001, '9780001', 97802, 'RQ9780202', 104.30, 20.49, 83.81, 20.49, 1, '演示收费员',
     'Y', '日清李二', '女', to_char(current_date, 'YYYYMMDD'), '15:10:20');
update SF_BRFY00 set JZDH00 = 97809001 where DJH000 in (97800004, 97800005);
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4139') on conflict do nothing;

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
