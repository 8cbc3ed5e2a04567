-- A demo hospital: one hospital, departments, a charging window and an operator.
insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, YYBZ10, YYBZ20, FLAG00)
    values ('001', '示范市第一人民医院', '示范一院', '', '', '1');
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values
    (1001, '门诊收费处', '001', '0', 'MZSFC', '1'),
    (1002, '挂号处',     '001', '0', 'GHC',   '1'),
    (2001, '内科门诊',   '001', '1', 'NKMZ',  '0'),
    (2002, '外科门诊',   '001', '1', 'WKMZ',  '0');
-- Passwords: database/demo/passwords.txt (the database tool stores their hashes).
insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00) values
    (1, '演示收费员', 'DEMO', 1001, '1'),
    (2, '演示审核员', 'DEMOSH', 1001, '1');
insert into BM_CKBM00 (CKBH00, CKMC00, ZT0000, BMBH00, JQBH00, FLAG00)
    values ('01', '收费一号窗', '3', 1001, '1', '0');
insert into XT_SQIPDZ (JQBH00, IP0000, ZT0000) values ('1', '127.0.0.1', '0');
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (1, 'MZ0000000001', '张三');

-- The insurance centre the demo's interface simulator names in its replies.
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (3, 'A', '市医保中心') on conflict do nothing;
insert into BM_DQFZX0 (XZQH00, FZXMC0) values ('440100', '市医保中心') on conflict do nothing;
