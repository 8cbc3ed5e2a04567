-- Demo rows of the card services: card recycling and the card deposit switched on, a patient with a
-- social-security card whose e-wallet the simulated card library keeps (ICK_SIM.ini [wallet]), a
-- citizen card for the citizen-card service simulator, and an unsettled card deposit.
update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM';
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_SFSYICK';
update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_SFQYDZQB';
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000) values
    ('IC_ICKZDHSXK', 'Y', '4', '回收的院内卡自动换新卡号'),
    ('SF_BXSICKYJFB', '3', '4', '不收诊疗卡押金的费别');
insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10)
    on conflict (SFXMID) do nothing;

insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values ('SMK', '市民卡', '0', null, '4');

update BM_BRXXB0 set BRMZ00 = '汉族', BRGJ00 = '中国', BRZJBH = '440104198001151234',
       BRJTDZ = '示范市中山路1号', BRDH00 = '13800000001' where BRID00 = 1;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRMZ00, BRGJ00, BRZJBH, BRJTDZ,
                       BRYB00, BRDH00, BRZY00) values
    (9,  'MZ0000000009', '郑一', '男', '19820304', 1, '0', '汉族', '中国', '440104198203041217',
     '示范市解放路9号', '510000', '13800000009', '职员'),
    (10, 'MZ0000000010', '冯二', '女', '19930618', 1, '0', '壮族', '中国', '450102199306181225',
     '示范市人民路10号', '510000', '13800000010', '教师');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('YB990001',     'YB990001',     '990001',   'YB-CPUK', '1', 9,  '1', '8'),  -- social-security card with an e-wallet
    ('PTYB31000001', 'PTYB31000001', '31000001', 'SMK',     '1', 10, '0', '0');  -- citizen card
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values (9, 1, 0, '0'), (10, 1, 0, '0');

-- Patient 1 still owes the card deposit of his first visit.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (1, 1, 0);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (1, 900, 10);
