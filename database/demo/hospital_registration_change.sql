-- Registrations to change and give back (挂号修改, 挂号退号), each of a patient of its own so the
-- other demos keep theirs. Today, by 演示收费员 unless said: 陈改号 cash at 张伟's ordinary table
-- (move him to 张伟's expert table, which has one number left: the desk collects the difference),
-- 楚退号 cash with an unbilled order and an unbilled prescription (the cancel voids them),
-- 魏预交 from his prepayment account, 韩医保 insured and paid in cash (the scheme simulator
-- reverses it), 杨取药 whose drugs were dispensed and not returned (refused), 朱零费 without fee,
-- 秦病历 with the booklet on his fee document. Yesterday: 尤他人 by 演示挂号员. A card in stock,
-- 1000001048201, for "补卡(&B)"; 魏预交's card 1000001048293.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, YBID00, SFYB00) values
    (48291, 'MZ0000048291', '陈改号', '男', '19750316', 1, '0', '0', '0', 'N'),
    (48292, 'MZ0000048292', '楚退号', '女', '19880902', 1, '0', '0', '0', 'N'),
    (48293, 'MZ0000048293', '魏预交', '男', '19620511', 1, '0', '0', '0', 'N'),
    (48294, 'MZ0000048294', '韩医保', '女', '19770101', 3, 'A', 'YB48294', '440100197701010099', 'Y'),
    (48295, 'MZ0000048295', '杨取药', '男', '19900720', 1, '0', '0', '0', 'N'),
    (48296, 'MZ0000048296', '朱零费', '女', '19950214', 1, '0', '0', '0', 'N'),
    (48297, 'MZ0000048297', '秦病历', '男', '19830808', 1, '0', '0', '0', 'N'),
    (48298, 'MZ0000048298', '尤他人', '女', '19701111', 1, '0', '0', '0', 'N');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (48293, 1, 35.00, 35.00, 0, '0');
insert into IC_YHXX00 (ICKH00, ZT0000, ICKLB0, YWCZ00, RKCZY0, RKRQ00) values
    ('1000001048201', '0', '0', '0', 1, to_char(current_date, 'YYYYMMDD'))
on conflict (ICKH00) do nothing;
-- 魏预交's card, issued long ago: an account registration is found only with the patient's card read
insert into IC_YHXX00 (ICKH00, ZT0000, BRID00, ICKLB0, YWCZ00, RKCZY0, RKRQ00, FKCZY0, FKRQ00) values
    ('1000001048293', '1', 48293, '0', '0', 1, '20240301', 1, '20240301')
on conflict (ICKH00) do nothing;

-- 张伟's ordinary table of this afternoon, where 陈改号 was registered: the week's schedules leave
-- out the weekend, and the demo must stand on any day
insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS, TQYYS0, CKMC00)
select nextval('SQ_SF_YSGHHB_GHHBID'), to_char(current_date, 'YYYYMMDD'), '14:00:00', '17:30:00', 2101, 201, 1, 30, 10, 0, 0, 0,
       '呼吸内科一诊室'
 where not exists (select 1 from SF_YSGHHB where GHMZSJ = to_char(current_date, 'YYYYMMDD') and GHYSBH = 201 and GHKSBH = 2101
                      and GHLBBH = 1 and GHQSSJ = '14:00:00');

-- 张伟's expert table of this afternoon at 呼吸内科, one walk-in number left
insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS, TQYYS0, CKMC00)
select nextval('SQ_SF_YSGHHB_GHHBID'), to_char(current_date, 'YYYYMMDD'), '14:00:00', '17:00:00', 2101, 201, 2, 20, 5, 14, 0, 0,
       '呼吸内科3诊室'
 where not exists (select 1 from SF_YSGHHB where GHMZSJ = to_char(current_date, 'YYYYMMDD') and GHYSBH = 201 and GHKSBH = 2101
                      and GHLBBH = 2 and GHQSSJ = '14:00:00');

with d(ghid, brid, lbbh, day, tm, ks, lb, visit, clerk, clerkname, fee, serial, booklet) as (values
    (48201, 48291, '0', current_date, '08:10:00', 2101, '1', '1', 1, '演示收费员', 1.00, '0', 'N'),
    (48202, 48292, '0', current_date, '08:30:00', 2001, '1', '1', 1, '演示收费员', 1.00, '0', 'N'),
    (48203, 48293, '1', current_date, '08:45:00', 2101, '2', '1', 1, '演示收费员', 15.00, '0', 'N'),
    (48204, 48294, '0', current_date, '09:05:00', 2001, '1', '1', 1, '演示收费员', 1.00, 'YBGH48204', 'N'),
    (48205, 48295, '0', current_date, '09:20:00', 2001, '1', '1', 1, '演示收费员', 1.00, '0', 'N'),
    (48206, 48296, '0', current_date, '09:40:00', 2001, '8', '1', 1, '演示收费员', 0.00, '0', 'N'),
    (48207, 48297, '0', current_date, '10:00:00', 2001, '1', '1', 1, '演示收费员', 2.00, '0', 'Y'),
    (48208, 48298, '0', current_date - 1, '15:30:00', 2001, '1', '1', 3, '演示挂号员', 1.00, '0', 'N'))
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, GHY000, GHYXM0, THBZ00, SFYY00,
                       SFCZ00, SFNLYD, GHYXTS, GHJE00, GHFZJE, FBBH00, HZLB00, GHXZQK, GHDXH0, PJH000, YBGHH0, SFSBLF,
                       JZYS00, JZYSXM, GHHBID)
select d.ghid, lpad(d.ghid::text, 12, '0'), d.brid, d.lbbh, to_char(d.day, 'YYYYMMDD'), d.tm, d.ks, d.lb, d.clerk, d.clerkname,
       '1', 'N', d.visit, 'N', 1, d.fee, d.fee, p.FBBH00, '1', 'N', '0', case when d.fee <> 0 then d.ghid * 100 + 4 end,
       d.serial, d.booklet, case when d.ghid = 48201 then 201 end, case when d.ghid = 48201 then '张伟' end,
       case when d.ghid = 48201 then (select GHHBID from SF_YSGHHB where GHMZSJ = to_char(current_date, 'YYYYMMDD')
                                         and GHYSBH = 201 and GHKSBH = 2101 and GHLBBH = 1 and GHQSSJ = '14:00:00') end
  from d join BM_BRXXB0 p on p.BRID00 = d.brid;
update SF_YSGHHB set GHYGHS = GHYGHS + 1
 where GHHBID = (select GHHBID from SF_BRXXB0 where GHID00 = 48201);

-- fee documents, lines, receipts, settlements and payments as the registration desk writes them
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, GHFYBZ, XM0000, BRFB00,
                       CZY000, CZYXM0)
select r.GHID00 * 100 + 1, r.BRID00, r.GHID00 * 100 + 2, r.GHID00, r.GHJE00, r.GHH000, r.LBBH00::integer, r.GHRQ00, r.GHSJ00,
       'Y', p.BRXM00, p.FBBH00, r.GHY000, r.GHYXM0
  from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00
 where r.GHID00 between 48201 and 48208 and r.GHJE00 <> 0;
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, HJJE00, ZFBL00, XMDJ00, XMSL00, ZFJE00, JZJE00)
select f.DJH000, x.n, x.item, x.name, x.amount, 1, x.amount, 1,
       case when f.JFLBID = 0 then x.amount else 0 end, case when f.JFLBID = 0 then 0 else x.amount end
  from SF_BRFY00 f
 cross join lateral (values (1, case when f.MZID00 = 48203 then 9004 else 9001 end,
                             case when f.MZID00 = 48203 then '专家挂号费' else '挂号费' end,
                             case when f.MZID00 = 48203 then 10.00 else 1.00 end),
                            (2, case when f.MZID00 = 48203 then 9002 else 9003 end,
                             case when f.MZID00 = 48203 then '诊查费' else '病历工本费' end,
                             f.HJJE00 - case when f.MZID00 = 48203 then 10.00 else 1.00 end)) x(n, item, name, amount)
 where f.MZID00 between 48201 and 48208 and x.amount <> 0;
insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, CZY000, CZYXM0,
                       SFDY00, DYRQ00, DYSJ00, XM0000, XB0000, XSRQ00)
select r.PJH000, 1, '门诊发票', case r.LBBH00 when '0' then r.GHJE00 else 0 end, r.PJH000, null, r.BRID00, r.GHH000, r.GHJE00,
       case r.LBBH00 when '0' then r.GHJE00 else 0 end, case r.LBBH00 when '0' then 0 else r.GHJE00 end, r.GHY000, r.GHYXM0,
       'Y', r.GHRQ00, r.GHSJ00, p.BRXM00, p.BRXB00, r.GHRQ00
  from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00
 where r.GHID00 between 48201 and 48208 and r.PJH000 is not null;
insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00,
                       CZYXM0, JZY000)
select f.JZDH00, r.PJH000, r.GHID00, r.BRID00, f.CZRQ00, f.CZSJ00, r.GHY000, f.HJJE00, f.BRFB00, p.YBLB00,
       case r.LBBH00 when '0' then f.HJJE00 else 0 end, f.JZDH00 + 1, case r.LBBH00 when '0' then 0 else f.HJJE00 end,
       r.GHYXM0, r.GHY000
  from SF_BRFY00 f join SF_BRXXB0 r on r.GHID00 = f.MZID00 join BM_BRXXB0 p on p.BRID00 = r.BRID00
 where f.MZID00 between 48201 and 48208;
insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00)
select j.JZDH00, 1, '挂号费', j.HJJE00, 1 from sf_jzb000 j where j.MZID00 between 48201 and 48208;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJH000, JZDH00)
select j.JFDJH0, 1, j.BRID00, case when j.JZJE00 <> 0 then 1 else 0 end,
       case when j.JZJE00 <> 0 then -j.JZJE00 else j.ZFJE00 end, j.JZRQ00, j.JZSJ00,
       case when j.JZJE00 <> 0 then 2 else 1 end, case when j.JZJE00 <> 0 then '预交金' else '现金' end,
       case when j.JZJE00 <> 0 then '4' else '0' end, j.CZY000, j.CZYXM0, j.PJH000::text, j.JZDH00
  from sf_jzb000 j where j.MZID00 between 48201 and 48208;

-- 楚退号's unbilled order and prescription; 杨取药's prescription charged and dispensed
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, ZLXMJC, KDRQ00, KDSJ00, XMZT00, SFDJH0) values
    (4820201, 48292, '000000048202', '0', '血常规', to_char(current_date, 'YYYYMMDD'), '08:40:00', '1', 0);
insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (4820201, 4820201, 9002, 5.00, 1);
insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, CFLX00, CFZT00) values
    (4820201, 0, 48292, '000000048202', to_char(current_date, 'YYYYMMDD'), '西药', '0'),
    (4820501, 4820599, 48295, '000000048205', to_char(current_date, 'YYYYMMDD'), '西药', '1');
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values
    (4820201, 4820201, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 11),
    (4820501, 4820501, 50002, '布洛芬缓释胶囊', '0.3g*20', '盒', 18.6, 1, 11);
