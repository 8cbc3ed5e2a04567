-- Demo rows of the card services: returned hospital cards get new numbers, the fee item of the card
-- deposit, and 孙八's insurance card YB880011 as a social-security card whose e-wallet the
-- simulated card library keeps (ICK_SIM.ini [wallet]).
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000) values
    ('IC_ICKZDHSXK', 'Y', '4', '回收的院内卡自动换新卡号');
insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10)
    on conflict (SFXMID) do nothing;
update BM_BRXXB0 set BRMZ00 = '汉族', BRGJ00 = '中国', BRZJBH = '440100197203010011',
       BRJTDZ = '示范市解放路6号', BRDH00 = '13800000006' where BRID00 = 6;

-- 张三 still owes the card deposit of his first visit.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (1, 1, 0);
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00) values (1, 900, 10);
