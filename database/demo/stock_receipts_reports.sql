-- The receipt reports of the demo: the last thirty days (up to yesterday) of two cashiers called
-- alike, 周敏 of badge 0211 and 周敏 of badge 0212, each using up one invoice book of 120 serials,
-- four papers a day: valid ones (some paid partly by bank card), voided ones, voided unprinted ones,
-- merged and split ones. Three voided papers were taken back and replaced: two by their own cashier,
-- one by the other. Today finance wrote off 0211's book (XTSYBZ '0'); the write-off sheet's two
-- page parameters keep the form's designed values, and the daily report lists the period's
-- write-offs.
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, PJTZRQ, YYID00, CZY000) values
    (681, 1, 211, 'N', ' ', '6810001', '6810120', '6810121', to_char(current_date - 30, 'YYYYMMDD'),
     to_char(current_date - 1, 'YYYYMMDD'), 1, 9),
    (682, 1, 212, 'N', ' ', '6820001', '6820120', '6820121', to_char(current_date - 30, 'YYYYMMDD'),
     to_char(current_date - 1, 'YYYYMMDD'), 1, 9);

insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000, XB0000, XJJE00, ZZJE00, YHKJE0, DZQBJE, PJZT00, SFDY00,
                       DYRQ00, DYSJ00, JKDID0)
select c.base + n, 1, concat(c.book, lpad(n::text, 4, '0')), c.book, c.cashier,
       case when n % 23 = 0 then '票据作废' else concat('报表', c.tag, n) end, case when n % 2 = 0 then '女' else '男' end,
       case when n % 23 = 0 then 0 else 10 + (n % 7) * 5 end, 0,
       case when n % 23 <> 0 and n % 5 = 0 then 8.50 else 0 end, 0,
       case when n % 23 = 0 or n % 17 = 0 then '1' when n % 29 = 0 then '2' when n % 31 = 0 then '3' else '0' end,
       case when n % 23 = 0 then 'N' else 'Y' end,
       to_char(current_date - 30 + (n - 1) / 4, 'YYYYMMDD'), to_char(time '09:00' + ((n - 1) % 4) * interval '95 minutes', 'HH24:MI:SS'),
       9780001
  from (values (6810000000::numeric, 681, 211, '甲'), (6820000000, 682, 212, '乙')) c(base, book, cashier, tag)
 cross join generate_series(1, 120) n;
call kv_pj_complete_papers();

-- taken back and replaced: 0211's papers 17 and 34 by himself, 0212's paper 51 by 0211
update SF_PJSYQK a set NEWPJH = r.newpaper, HSRQ00 = to_char(current_date - 2, 'YYYYMMDD'), HSSJ00 = r.at, HSCZXM = '周敏'
  from (values (6810000017::numeric, 6810000018::numeric, '10:00:00'), (6810000034, 6810000035, '10:10:00'),
               (6820000051, 6810000052, '10:20:00')) r(paper, newpaper, at)
 where a.PJH000 = r.paper;

-- 0211's book written off today, its figures as the papers give them
insert into BM_PJHXMX (PJHXID, PJLYID, PJLXBM, PJLXMC, PJQZMC, PJQSH0, PJZZH0, PJZS00, ZJE000, YXPJZS, YXPJJE, ZFPJZS, ZFPJJE,
                       PJSYR0, CZY000, CZRQ00, CZSJ00, SYKSRQ, SYJSRQ, XTSYBZ)
select nextval('SQ_BM_PJHXMX_HXID'), 681, 1, '门诊发票', ' ', '6810001', '6810120', count(*), sum(SF_PJ_PJJE00(p)),
       count(*) filter (where p.PJZT00 <> '1'), coalesce(sum(SF_PJ_PJJE00(p)) filter (where p.PJZT00 <> '1'), 0),
       count(*) filter (where p.PJZT00 = '1'), coalesce(sum(SF_PJ_PJJE00(p)) filter (where p.PJZT00 = '1'), 0),
       211, 9, to_char(current_date, 'YYYYMMDD'), '11:00:00', min(p.DYRQ00), max(p.DYRQ00), '0'
  from SF_PJSYQK p where p.PJLYID = 681;

-- the write-off sheet's margins and page (top,left and width,length in millimetres), and the daily
-- report with the write-offs of its period
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000) values
    ('SF_PJHXTOPLEFT', '10,10', '4', '票据核销情况表的上边距,左边距(毫米)'),
    ('SF_PJHXWIDTHHEIGH', '194,106.1', '4', '票据核销情况表的纸张宽度,长度(毫米)'),
    ('SF_SFTXXTWSYFP', 'Y', '4', '票据使用情况日报表是否列出核销记录');
