-- Demo rows of the cached-edit dictionaries, the staff-category departments, the department
-- categories, the service windows, the address places and the student import.

-- 特定费用报表项目维护: two report sets of this client's statistics target.
insert into XT_TSTJXM (BBMC00, SFXMID, TJDX00) values
    ('影像检查统计', 1001, '0'), ('影像检查统计', 1003, '0'), ('影像检查统计', 1004, '0'), ('影像检查统计', 1005, '0'),
    ('检验项目统计', 1007, '0'), ('检验项目统计', 1008, '0'), ('检验项目统计', 1009, '0');

-- The students' fee class, its insurance class and patient classes; the import takes fee class 17.
insert into BM_BRFBB0 (FBBH00, FBMC00, PY0000, WB0000, SFYX00, SFDYFP) values (17, '学生公费', 'XSGF', 'IPWE', 'Y', 'Y');
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (17, 'S', '学生医疗', 'S');
insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00, BRLBMC) values ('S', '1', 17, '本科生'), ('S', '2', 17, '研究生');
update XT_XTCS00 set VALUE0 = '17' where NAME00 = 'SF_DRRYFBBH00';
insert into XT_XTCS00 (NAME00, VALUE0, BZ0000)
select 'SF_DRRYFBBH00', '17', '人员信息导入的费别编号' where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_DRRYFBBH00');

-- 特约病人发票比例维护: proportions of two fee categories.
insert into BM_TYJZBL (FBBH00, YBZXLB, YBBRLB, FPXMID, ZFBL00, MZZYBZ) values
    (3, 'A', '1', 11, 0.1000, '1'), (3, 'A', '1', 11, 0.2000, '2'), (3, 'A', '1', 13, 0.1500, '3'), (3, 'A', '1', 15, 0.0500, '3'),
    (17, 'S', '1', 11, 0.0000, '3'), (17, 'S', '1', 13, 0.1000, '3'), (17, 'S', '2', 11, 0.0500, '3');

-- The staff (职工) and follow-up (续诊) categories and the departments allowed them.
insert into BM_GHLBB0 (LBBH00, LBMC00, PYSM00) values (11, '职工门诊', 'ZGMZ'), (12, '续诊', 'XZ');
insert into BM_ZGLBKS (KSGHID, BMBH00, BMMC00, LBBH00, LBMC00, YQBZ00) values
    (nextval('sq_BM_KSGHDY_KSGHID'), 1001, '门诊收费处', 11, '职工门诊', '1'),
    (nextval('sq_BM_KSGHDY_KSGHID'), 2101, '呼吸内科', 12, '续诊', '1'),
    (nextval('sq_BM_KSGHDY_KSGHID'), 2102, '消化内科', 12, '续诊', '0');

-- 科室挂号类别对应: names beside the numbers, one category reserved.
update BM_KSGHDY k set BMMC00 = d.BMMC00, LBMC00 = l.LBMC00
  from BM_BMBM00 d, BM_GHLBB0 l where d.BMBH00 = k.BMBH00 and l.LBBH00 = k.LBBH00;
update BM_KSGHDY set BKSZY0 = 'Y' where BMBH00 = 2101 and LBBH00 = 2;

-- Windows of the login department: one offered to this machine, one worked at by another machine.
insert into BM_CKBM00 (CKBH00, CKMC00, ZT0000, BMBH00, JQBH00, FLAG00) values
    ('05', '收费五号窗', '2', 1001, '1', '1'),
    ('06', '收费六号窗', '0', 1001, '2', '1');

-- A second town named 城关镇, under another county, and streets of both towns.
insert into BM_BRXXZD (XXZDID, ZDLB00, MC0000, PY0000, WB0000, FJDID0, SFYX00, SFMRZ0) values
    (23, 3, '城关镇', 'CGZ', 'FUQ', 12, 'Y', '1'),
    (32, 4, '解放路', 'JFL', 'QYK', 21, 'Y', '0'),
    (33, 4, '东街村', 'DJC', 'ATS', 23, 'Y', '1');
