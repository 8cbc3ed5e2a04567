-- The designated-disease outpatient Guangzhou window from Shift+F3 (医保病人费用处理(广州门特)). 前置门特 (fee class
-- 3, 市医保中心) has today's registration GZ0000045011 on her prepayment account, linked to the front
-- server's designated-disease outpatient visit GZ2026100011 (database/front/demo/sickness.sql). Her consultation
-- fee 10.00 was kept on the account at registration as a document of its own: with SF_YJJGHZXJ 'Y'
-- the window takes the visit to cash and brings the fee in, and the charge settles it with the
-- scheme's charge. Of her two prescriptions, 二甲双胍片 has the hospital's drug code and 格列齐特片
-- none, so 提交医保 lists it first.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZJBH) values
    (45011, 'MZ0000045011', '前置门特', '女', '19620814', 3, 'A', '440100000451', 'GZ0045011', '1', '440100196208140026')
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (45011, 1, 200.00, 200.00, '0') on conflict do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000, JZKS00,
                       JZYS00, JZYSXM, BXLB00, YBGHH0) values
    (45011, 'GZ0000045011', 45011, '1', to_char(sysdate(), 'YYYYMMDD'), '08:50:00', 2001, '1', '1', 3, 3, 1, 2001, 701, '陈医生',
     '普通', 'GZ2026100011')
    on conflict do nothing;
-- the consultation fee the registration kept on the prepayment account, unsettled
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, GHFYBZ, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0) values
    (4501150, 45011, 0, 45011, 10.00, 'GZ0000045011', 1, 'Y', to_char(current_date, 'YYYYMMDD'), '08:50:00', '前置门特', 3,
     '门诊预交金', 1, '演示收费员')
    on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, KDKS00, KDYS00, SFYDJ0,
                       FPXMID) values
    (4501150, 4501, 10.00, 1, 1, '普通门诊诊查费', '次', 10, 1, 10.00, 2001, 701, '1', 14)
    on conflict do nothing;
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, GHID00, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, YPDLBH) values
    (4501121, 0, 45011, 'GZ0000045011', 45011, 7101, 701, to_char(current_date, 'YYYYMMDD'), '09:00:00', '西药', '0'),
    (4501122, 0, 45011, 'GZ0000045011', 45011, 7101, 701, to_char(current_date, 'YYYYMMDD'), '09:01:00', '西药', '0')
    on conflict do nothing;
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (4501221, 4501121, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 1, 11),
    (4501222, 4501122, 50091, '格列齐特片', '80mg*30', '盒', 15.6, 1, 11)
    on conflict do nothing;
