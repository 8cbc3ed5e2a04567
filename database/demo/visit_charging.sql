-- F12 at the fee desk: the invoice items of the charge-item categories, so that an invoice names
-- 化验费 or 治疗费 rather than 其它; the special patient entry takes a walk-in's name; 褚六, an
-- account patient whose prepayment does not cover his prescription; 卫七, an insured patient of the
-- city centre registered there today, whose cash charge settles through the interface program.
insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH, GZFPID) values
    (15, '化验费', 15, 11, 33), (16, '治疗费', 16, 11, 33), (17, '手术费', 17, 11, 33), (18, '护理费', 18, 11, 34),
    (19, '其他费', 19, 11, 34)
    on conflict (FPXMID) do nothing;
update BM_YYSFXM set MZFPID = case left(BH0000, 2) when '01' then 13 when '02' then 15 when '03' then 16
                                                   when '04' then 3 when '05' then 2 when '06' then 17
                                                   when '07' then 18 else 19 end
 where MZFPID is null and BH0000 ~ '^0[1-8]';
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_LSCFSFNFSRBRXM';

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9821, 'MZ0000009821', '褚六', '男', '19690418', 1, '0', null, '0', null, '普通'),
    (9822, 'MZ0000009822', '卫七', '女', '19810303', 3, 'A', '440100198103030047', 'YB9822', '1', '医保在职');

-- 褚六: card 1000007000021, 5.00 on his prepayment account, an account visit today and a
-- prescription of 37.20.
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000007000021', '1000007000021', 'M009821', 'SLE4442', '1', 9821, '0', '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9821, 1, 5.00, 5.00, 0, '0');
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00) values
    (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9821, 1, 5.00, to_char(current_date - 7, 'YYYYMMDD'), '09:12:00', 1, '现金', '0', 1,
     '演示收费员', '0');

-- 卫七: a cash visit registered with the insurance centre (YBGHH0) and a prescription of a drug the
-- centre pays 90 % of (hospital_orders.sql maps it).
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, BXLB00, YBGHH0) values
    (9821, '000000009821', 9821, '1', to_char(current_date, 'YYYYMMDD'), '08:50:00', 2001, '1', '1', 1, 1, 1,
     2001, 701, '陈医生', null, null),
    (9822, '000000009822', 9822, '0', to_char(current_date, 'YYYYMMDD'), '09:05:00', 2001, '1', '1', 1, 3, 1,
     2001, 701, '陈医生', '普通', 'MZ0000009822');

insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00) values
    (9820101, 0, 9821, '000000009821', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药'),
    (9820102, 0, 9822, '000000009822', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (9820201, 9820101, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, 2, 11),
    (9820202, 9820102, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 2, 11);

-- The cashiers look items up by their pinyin codes (Space, then "xcg") rather than by sequence number.
insert into XT_YHCS00 (YGBH00, NAME00, VALUE0)
select o.id, 'FZSRF0', '拼音码' from (values (1), (3), (9)) as o(id)
 where not exists (select 1 from XT_YHCS00 c where c.YGBH00 = o.id and c.NAME00 = 'FZSRF0');
