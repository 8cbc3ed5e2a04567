-- What the look-up pickers and look-up edits of the demo hospital find: department codes and
-- sub-departments, doctors, specialties, contract units, addresses, and the patients' case-file
-- numbers. Wubi codes are left empty: the dictionary windows keep them, nothing derives them.
update BM_BMBM00 set BH0000 = '0101' where BMBH00 = 1001;
update BM_BMBM00 set BH0000 = '0102' where BMBH00 = 1002;
update BM_BMBM00 set BH0000 = '02'   where BMBH00 = 2001;
update BM_BMBM00 set BH0000 = '03'   where BMBH00 = 2002;
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00, BH0000) values
    (2101, '呼吸内科', '001', '1', 'HXNK', '0', '0201'),
    (2102, '消化内科', '001', '1', 'XHNK', '0', '0202'),
    (2201, '普通外科', '001', '1', 'PTWK', '0', '0301'),
    (2202, '骨科',     '001', '1', 'GK',   '0', '0302'),
    (3001, '放射科',   '001', '5', 'FSK',  '0', '0401'),
    (3002, '检验科',   '001', '5', 'JYK',  '0', '0402'),
    (4001, '西药房',   '001', '2', 'XYF',  '0', '0501');

insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, PYSM00, YWXM00, XB0000, SFYS00) values
    (201, '张伟',   '0201', 2101, '1', 'ZW',  'Zhang Wei',     '男', 'Y'),
    (202, '王芳',   '0202', 2101, '1', 'WF',  'Wang Fang',     '女', 'Y'),
    (203, '李娜',   '0203', 2102, '1', 'LN',  'Li Na',         '女', 'Y'),
    (204, '刘洋',   '0204', 2201, '1', 'LY',  'Liu Yang',      '男', 'Y'),
    (205, '陈静',   '0205', 2202, '1', 'CJ',  'Chen Jing',     '女', 'Y'),
    (206, '张晓明', '0206', 2102, '1', 'ZXM', 'Zhang Xiaoming', '男', 'Y');

insert into BM_ZKMC00 (ZKBM00, ZKMC00, PY0000) values
    ('01', '心血管专科', 'XXGZK'),
    ('02', '糖尿病专科', 'TNBZK'),
    ('03', '哮喘专科',   'XCZK');

insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, DWQC00, DWZH00, KHYH00, DWZL00, PY0000, SFYX00) values
    (1, '001', '示范机械厂', '示范市第一机械厂',   '6222000011112222', '示范银行城东支行', '企业', 'SFJXC', 'Y'),
    (2, '002', '示范中学',   '示范市第三中学',     '6222000033334444', '示范银行城西支行', '事业', 'SFZX',  'Y'),
    (3, '003', '停用单位',   '示范市已撤销单位',   '',                 '',                 '企业', 'TYDW',  'N');

insert into BM_XS0000 (BH0000, MC0000, PYSM00, BZ0000) values
    ('440101', '示范市东区', 'SFSDQ', ''),
    ('440102', '示范市西区', 'SFSXQ', ''),
    ('440103', '示范市南区', 'SFSNQ', '');

update BM_BRXXB0 set MRN000 = 'BA' || lpad(BRID00::text, 6, '0') where BRID00 between 1 and 8;
update BM_BRXXB0 set YBKH00 = 'YB6001', BRZJBH = '440100197203010011' where BRID00 = 6;
update BM_BRXXB0 set TYDWMC = '示范机械厂' where BRID00 = 5;
