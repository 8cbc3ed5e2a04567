-- The insurance office's reports: insured settlements of several centres and classes over today
-- and yesterday (a centre with one insured kind, a special disease, a maternity and a work-injury
-- visit), their insurance payments and the rights of the demo cashier's group to the reports.

-- payment methods of the insurance part of a charge
insert into BM_ZFFS00 (ZFFS00, ZFFSMC, XSXH00) values (3, '医保账户', 3), (5, '医保统筹', 5), (6, '商业保险', 6)
    on conflict do nothing;
-- centres of the reports by centre class, under a fee class of their own (38) beside the city's
-- centres of fee class 3: the category is the class (1 a centre, 6 an independent sub-centre, 4 the
-- rural scheme, 5 out of area)
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB, SFXNH0, PXH000) values
    (38, '1', '市直医保中心', '1', '0', 1), (38, '6', '区独立分中心', '6', '0', 2),
    (38, '4', '农村合作医疗', '4', '1', 3), (38, '5', '异地医保', '5', '0', 4)
    on conflict do nothing;
insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00, BRLBMC) values
    ('1', '1', 38, '在职职工'), ('1', '2', 38, '退休人员'), ('6', '1', 38, '分中心职工'),
    ('4', '1', 38, '农合参保'), ('5', '1', 38, '异地参保')
    on conflict do nothing;
-- a ward of the family beds: the ward look-up of the report by centre class
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values
    (97390, '家庭病床病区', '001', '3', 'JTBCBQ', '1')
    on conflict (BMBH00) do nothing;
insert into BM_TSBZB0 (BH0000, MC0000, YBZXLB) values ('MB01', '高血压病', '1') on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, YBBRLB, BRZTQK, TYDWMC, MRN000) values
    (97301, 'MZ0000097301', '黄医保', '男', '19700101', 38, '1', 'YB97301001', '1', '在职', '示范机械厂', 'BA97301'),
    (97302, 'MZ0000097302', '周退休', '女', '19700101', 38, '1', 'YB97302001', '2', '退休', '示范纺织厂', 'BA97302'),
    (97303, 'MZ0000097303', '吴分中', '男', '19700101', 38, '6', 'YB97303001', '1', '在职', '区供电局', 'BA97303'),
    (97304, 'MZ0000097304', '郑农合', '女', '19700101', 38, '4', 'NH97304001', '1', '农民', '', 'BA97304'),
    (97305, 'MZ0000097305', '孙异地', '男', '19700101', 38, '5', 'YD97305001', '1', '在职', '外省工厂', 'BA97305'),
    (97306, 'MZ0000097306', '钱生育', '女', '19700101', 38, '1', 'YB97306001', '1', '在职', '示范纺织厂', 'BA97306');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, BXLB00, GHY000, JZKS00, JZYS00) values
    (97301, '000000097301', 97301, '0', to_char(current_date, 'YYYYMMDD'), '09:05:00', 2001, '1', '1', 38, '普通', 1, 2001, 701),
    (97302, '000000097302', 97302, '0', to_char(current_date, 'YYYYMMDD'), '09:40:00', 2001, '1', '1', 38, '普通', 1, 2001, 701),
    (97303, '000000097303', 97303, '0', to_char(current_date, 'YYYYMMDD'), '10:15:00', 97390, '1', '1', 38, '普通', 1, 97390, 702),
    (97304, '000000097304', 97304, '0', to_char(current_date, 'YYYYMMDD'), '10:50:00', 2001, '1', '1', 38, '普通', 1, 2001, 702),
    (97305, '000000097305', 97305, '0', to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 2001, '1', '1', 38, '普通', 1, 2001, 701),
    (97306, '000000097306', 97306, '0', to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 2001, '1', '1', 38, '生育', 1, 2001, 701),
    (97307, '000000097307', 97301, '0', to_char(current_date - 1, 'YYYYMMDD'), '16:30:00', 2001, '1', '1', 38, '工伤', 1, 2001, 702);
insert into sf_jzb000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, YBLB00, ZFJE00, TCJJZF, GRZHZF, SFYB00, JZY000, YBDJH0) values
    (9730001, 97301, 97301, to_char(current_date, 'YYYYMMDD'), '09:05:00', 1, 40.00, 38, '1', 8.00, 20.00, 12.00, 'Y', 1, 'YB9730001'),
    (9730002, 97302, 97302, to_char(current_date, 'YYYYMMDD'), '09:40:00', 1, 55.00, 38, '1', 5.50, 32.00, 10.00, 'Y', 1, 'YB9730002'),
    (9730003, 97303, 97303, to_char(current_date, 'YYYYMMDD'), '10:15:00', 5, 75.00, 38, '6', 15.00, 35.00, 20.00, 'Y', 5, 'YB9730003'),
    (9730004, 97304, 97304, to_char(current_date, 'YYYYMMDD'), '10:50:00', 5, 18.30, 38, '4', 9.30, 9.00, 0.00, 'Y', 5, 'YB9730004'),
    (9730005, 97305, 97305, to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 1, 90.00, 38, '5', 40.00, 25.00, 20.00, 'Y', 1, 'YB9730005'),
    (9730006, 97306, 97306, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 1, 100.00, 38, '1', 10.00, 55.00, 30.00, 'Y', 1, 'YB9730006'),
    (9730007, 97307, 97301, to_char(current_date - 1, 'YYYYMMDD'), '16:30:00', 5, 20.00, 38, '1', 0.00, 20.00, 0.00, 'Y', 5, 'YB9730007');
insert into SF_YBSF00 (JZDH00, YBDJH0, YBLB00, ZFJE00, TCJJZF, GRZHZF, SBTJJE, SBZHJE, SYBXZF, BJZFE0, GWYBZ0, TSBZBH) values
    (9730001, 'YB9730001', '1', 8.00, 20.00, 12.00, 0.00, 0.00, 0.00, 0.00, 0.00, null),
    (9730002, 'YB9730002', '1', 5.50, 32.00, 10.00, 5.00, 2.50, 0.00, 0.00, 0.00, 'MB01'),
    (9730003, 'YB9730003', '6', 15.00, 35.00, 20.00, 0.00, 0.00, 0.00, 5.00, 0.00, null),
    (9730004, 'YB9730004', '4', 9.30, 9.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, null),
    (9730005, 'YB9730005', '5', 40.00, 25.00, 20.00, 0.00, 0.00, 5.00, 0.00, 0.00, null),
    (9730006, 'YB9730006', '1', 10.00, 55.00, 30.00, 0.00, 0.00, 0.00, 0.00, 5.00, null),
    (9730007, 'YB9730007', '1', 0.00, 20.00, 0.00, 0.00, 0.00, 0.00, 0.00, 0.00, null);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, CZY000) values
    (9730001, 97301, 9730001, 97301, 40.00, '000000097301', 0, to_char(current_date, 'YYYYMMDD'), '09:05:00', 1),
    (9730002, 97302, 9730002, 97302, 55.00, '000000097302', 0, to_char(current_date, 'YYYYMMDD'), '09:40:00', 1),
    (9730003, 97303, 9730003, 97303, 75.00, '000000097303', 0, to_char(current_date, 'YYYYMMDD'), '10:15:00', 5),
    (9730004, 97304, 9730004, 97304, 18.30, '000000097304', 0, to_char(current_date, 'YYYYMMDD'), '10:50:00', 5),
    (9730005, 97305, 9730005, 97305, 90.00, '000000097305', 0, to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 1),
    (9730006, 97306, 9730006, 97306, 100.00, '000000097306', 0, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 1),
    (9730007, 97301, 9730007, 97307, 20.00, '000000097307', 0, to_char(current_date - 1, 'YYYYMMDD'), '16:30:00', 5);
insert into SF_FYMX00 (DJH000, XH0000, FPXMID, YDJLX0, XMMC00, XMSL00, XMDJ00, HJJE00) values
    (9730001, 1, 11, '0', '阿莫西林胶囊', 2, 12.5000, 25.00),
    (9730001, 2, 13, '1', '血常规', 1, 15.0000, 15.00),
    (9730002, 1, 11, '0', '硝苯地平片', 3, 10.0000, 30.00),
    (9730002, 2, 13, '1', '心电图', 1, 25.0000, 25.00),
    (9730003, 1, 13, '1', '胸部正位片', 1, 45.0000, 45.00),
    (9730003, 2, 12, '0', '中草药', 1, 30.0000, 30.00),
    (9730004, 1, 11, '0', '布洛芬缓释胶囊', 1, 18.3000, 18.30),
    (9730005, 1, 13, '1', 'B超', 1, 60.0000, 60.00),
    (9730005, 2, 11, '0', '头孢克肟', 1, 30.0000, 30.00),
    (9730006, 1, 13, '1', '产前检查', 1, 80.0000, 80.00),
    (9730006, 2, 11, '0', '叶酸片', 2, 10.0000, 20.00),
    (9730007, 1, 13, '1', '换药', 1, 20.0000, 20.00);
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJH000, JZDH00, ZPZH00) values
    (9730001, 1, 97301, 0, 8.00, to_char(current_date, 'YYYYMMDD'), '09:05:00', 1, '现金', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730001', 9730001, '1 '),
    (9730001, 2, 97301, 0, 12.00, to_char(current_date, 'YYYYMMDD'), '09:05:00', 3, '医保账户', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730001', 9730001, '1 '),
    (9730001, 3, 97301, 0, 20.00, to_char(current_date, 'YYYYMMDD'), '09:05:00', 5, '医保统筹', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730001', 9730001, '1 '),
    (9730002, 1, 97302, 0, 5.50, to_char(current_date, 'YYYYMMDD'), '09:40:00', 1, '现金', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730002', 9730002, '1 '),
    (9730002, 2, 97302, 0, 10.00, to_char(current_date, 'YYYYMMDD'), '09:40:00', 3, '医保账户', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730002', 9730002, '1 '),
    (9730002, 3, 97302, 0, 32.00, to_char(current_date, 'YYYYMMDD'), '09:40:00', 5, '医保统筹', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730002', 9730002, '1 '),
    (9730003, 1, 97303, 0, 15.00, to_char(current_date, 'YYYYMMDD'), '10:15:00', 1, '现金', '5', 5, (select ZWXM00 from BM_YGBM00 where YGBH00 = 5), 'P9730003', 9730003, '6 '),
    (9730003, 2, 97303, 0, 20.00, to_char(current_date, 'YYYYMMDD'), '10:15:00', 3, '医保账户', '5', 5, (select ZWXM00 from BM_YGBM00 where YGBH00 = 5), 'P9730003', 9730003, '6 '),
    (9730003, 3, 97303, 0, 35.00, to_char(current_date, 'YYYYMMDD'), '10:15:00', 5, '医保统筹', '5', 5, (select ZWXM00 from BM_YGBM00 where YGBH00 = 5), 'P9730003', 9730003, '6 '),
    (9730004, 1, 97304, 0, 9.30, to_char(current_date, 'YYYYMMDD'), '10:50:00', 1, '现金', '5', 5, (select ZWXM00 from BM_YGBM00 where YGBH00 = 5), 'P9730004', 9730004, '4 '),
    (9730004, 2, 97304, 0, 9.00, to_char(current_date, 'YYYYMMDD'), '10:50:00', 5, '医保统筹', '5', 5, (select ZWXM00 from BM_YGBM00 where YGBH00 = 5), 'P9730004', 9730004, '4 '),
    (9730005, 1, 97305, 0, 40.00, to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 1, '现金', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730005', 9730005, '5 '),
    (9730005, 2, 97305, 0, 20.00, to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 3, '医保账户', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730005', 9730005, '5 '),
    (9730005, 3, 97305, 0, 25.00, to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 5, '医保统筹', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730005', 9730005, '5 '),
    (9730005, 4, 97305, 0, 5.00, to_char(current_date - 1, 'YYYYMMDD'), '14:20:00', 6, '商业保险', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730005', 9730005, '5 '),
    (9730006, 1, 97306, 0, 10.00, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 1, '现金', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730006', 9730006, '1 '),
    (9730006, 2, 97306, 0, 30.00, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 3, '医保账户', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730006', 9730006, '1 '),
    (9730006, 3, 97306, 0, 55.00, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 5, '医保统筹', '5', 1, (select ZWXM00 from BM_YGBM00 where YGBH00 = 1), 'P9730006', 9730006, '1 '),
    (9730007, 1, 97301, 0, 20.00, to_char(current_date - 1, 'YYYYMMDD'), '16:30:00', 5, '医保统筹', '5', 5, (select ZWXM00 from BM_YGBM00 where YGBH00 = 5), 'P9730007', 9730007, '1 ');
insert into XT_YBTSBZ (BRID00, GHID00, GHH000, FLAG00, DJH000, TSBZBH, CZRQ00, CZSJ00, CZY000) values
    (97302, 97302, '000000097302', '2', 9730002, 'MB01', to_char(current_date, 'YYYYMMDD'), '09:40:00', 1);

-- the lists name the patient and the cashier; each settlement's self-pay lies on its lines by their
-- share of the amount, the last line taking the remainder
update SF_BRFY00 f set XM0000 = b.BRXM00, CZYXM0 = y.ZWXM00, BRFB00 = 38
  from BM_BRXXB0 b, BM_YGBM00 y
 where f.DJH000 between 9730001 and 9730099 and b.BRID00 = f.BRID00 and y.YGBH00 = f.CZY000;
with l as (
    select m.MXID00, m.HJJE00, j.ZFJE00 as ZF, j.HJJE00 as HJ,
           row_number() over (partition by m.DJH000 order by m.XH0000 desc) as back,
           sum(round(m.HJJE00 * j.ZFJE00 / j.HJJE00, 2)) over (partition by m.DJH000) as shared
      from SF_FYMX00 m join sf_jzb000 j on j.JZDH00 = m.DJH000
     where m.DJH000 between 9730001 and 9730099)
update SF_FYMX00 m
   set ZFJE00 = round(l.HJJE00 * l.ZF / l.HJ, 2) + case when l.back = 1 then l.ZF - l.shared else 0 end,
       ZFBL00 = round(l.ZF / l.HJ, 4),
       XMDW00 = case when m.YDJLX0 = '0' then '盒' else '次' end,
       XMBH00 = case when m.YDJLX0 = '0' then 50001 else 1007 end, KDKS00 = 2001, ZXKS00 = 2001, KDYS00 = 701
  from l where l.MXID00 = m.MXID00;

-- the insurance office's reports for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_YBSRMX', 'Action_BB_MZYBJSBB_NEW', 'Action_TJ_YBZH', 'Action_BB_YBSRBB',
                                       'Action_TJ_SFYYBSF')
on conflict do nothing;
