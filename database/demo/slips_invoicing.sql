-- The external invoicing system and the provincial receipt for the demo: the cashier's invoicing
-- account (its password is sealed by "kavrel-db credentials --demo"), the ticket types, the
-- receipt's amount cells and the template's fee groups. The system stays off until a site sets
-- SF_SFQYCZPJKPJK and the operator's SF_QYKPXT to "Y".
insert into BM_KPYHDY (XKH000, USER00, TZH000, PWS000, SYZT00) values ('DEMO', 'kpdemo', '8801', null, '1');
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000) values
    ('SF_KP_MZFPDYPLBH', 'MZ01', '4', '开票系统门诊发票票据类型'),
    ('SF_KP_MZGHPDYPLBH', 'GH01', '4', '开票系统挂号发票票据类型');
insert into BM_CWKM00 (CWKMID, CWKMMC) values (31, '药费'), (32, '诊察费'), (33, '治疗费'), (34, '其他')
    on conflict do nothing;
-- the demo's invoice items: their own item numbers, amount cells and fee groups
update BM_FPXM00 set BH0000 = FPXMID, MZDYXH = case FPXMID when 1 then 11 when 2 then 4 else 11 end,
       GZFPID = case FPXMID when 2 then 32 else 34 end;
