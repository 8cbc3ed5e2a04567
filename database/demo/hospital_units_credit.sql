-- 综合 → 系统初始化设置 → 特约单位管理, and 系统维护 → 系统参数设置.
-- Units 001 示范机械厂 and 002 示范中学 carry their unit codes, 003 停用单位 is out of use (shown
-- in red with 显示停用), 005 示范医药公司 has no unit code, so 停用 keeps 确定 disabled until it is
-- edited. The credit patients are those of the contract-patient search (钱特一, 孙特二 of 001,
-- 严特三 and 周特四 of 002), with numbers, periods and ceilings. 吴无单 (card 1000007000921, valid)
-- has no unit and can be added by 读卡 or 查找; 郑有单 (card 1000007000922) belongs to 002 already,
-- so his card is refused; 严特三's card is reported lost (state 2), which finds no patient.
-- The demo registration clerk (GHY) has his own settings (拼音输入法, 名称, 前后模糊匹配, 20 rows,
-- invoices previewed); the card clerk (CARD) has none and sees the defaults.
update BM_TYDWB0 set DWBXBH = 'JX0001', DWQYRQ = to_char(current_date - 400, 'YYYYMMDD'), DWFR00 = '王厂长',
                     DWDH00 = '020-81230001', DWDZ00 = '示范市东区工业路1号', DWYB00 = '510000', DWQX00 = '440101'
 where DWID00 = 1;
update BM_TYDWB0 set DWBXBH = 'ZX0002', DWQYRQ = to_char(current_date - 300, 'YYYYMMDD'), DWFR00 = '李校长',
                     DWDH00 = '020-81230002', DWDZ00 = '示范市西区学府路3号', DWYB00 = '510000', DWQX00 = '440102'
 where DWID00 = 2;
update BM_TYDWB0 set DWBXBH = 'TY0003', DWTZRQ = to_char(current_date - 30, 'YYYYMMDD') where DWID00 = 3;
update BM_TYDWB0 set DWBXBH = 'FZ0004', DWZL00 = '事业' where DWID00 = 4;
insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, DWQC00, DWZL00, PY0000, WB0000, SFYX00, DWQYRQ) values
    (5, '005', '示范医药公司', '示范市医药有限公司', '事业', 'SFYYGS', 'FAAW', 'Y', to_char(current_date - 100, 'YYYYMMDD'));

update BM_JZBRXX j set TYDWID = b.TYDWID, BRGFZH = b.BRGFZH, JZSX00 = 5000.00, CZYXM0 = '系统管理员',
                       CZRQ00 = to_char(current_date - 30, 'YYYYMMDD')
  from BM_BRXXB0 b where b.BRID00 = j.BRID00;
update BM_BRXXB0 set BRZTQK = '在职', BRMZ00 = '汉族', BZ0000 = '广东' where BRID00 between 9781 and 9784;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZTQK, BRMZ00, BZ0000, TYDWID, TYDWMC, BRGFZH) values
    (9921, 'MZ0000009921', '吴无单', '男', '19780506', 3, 'A', '在职', '汉族', '湖南', null, null, null),
    (9922, 'MZ0000009922', '郑有单', '女', '19830918', 1, '0', '退休', '汉族', '广东', 2, '示范中学', 'TY002-03');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000921', '1000007000921', 'M009921', 'SLE4442', '1', 9921, '0', '0'),
    ('1000007000922', '1000007000922', 'M009922', 'SLE4442', '1', 9922, '0', '0');
insert into BM_JZBRXX (BRID00, SFYX00, KSRQ00, JSRQ00, TYDWID, BRGFZH, JZSX00, CZYXM0, CZRQ00) values
    (9922, 'Y', to_char(current_date - 10, 'YYYYMMDD'), to_char(current_date + 355, 'YYYYMMDD'), 2, 'TY002-03', 3000.00,
     '系统管理员', to_char(current_date - 10, 'YYYYMMDD'));

insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000) values
    (3, 'HZSRF0', '拼音输入法', '汉字输入法'), (3, 'FZSRF0', '名称', '辅助输入法查询方式'),
    (3, 'IPTDRT', 'N', '辅助输入法匹配方向'), (3, 'RTNRUM', '20', '辅助输入法返回记录数'),
    (3, 'MZFP00', 'N', '门诊发票打印设置')
    on conflict (YGBH00, NAME00) do update set VALUE0 = excluded.VALUE0;
