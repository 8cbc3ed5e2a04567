-- 门诊特约单位预交金充值: 示范纺织厂 (code 004) has 30 members, 纺织一号 to 纺织三十号 (cards
-- 1000007000601 to 1000007000630, born 1961 to 1990). The first ten hold a transfer balance of
-- 200.00 topped up by the unit on 1 March of this year (today before March), members 3, 6, 9 and
-- 12 have fees this year (from 10 April, today before then), member 30 was topped up last year. 演示审核员 (DEMOSH) holds the staff code "5", who
-- keeps every button at a site that restricts the unit top-ups.
insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, DWQC00, PY0000, WB0000, SFYX00) values
    (4, '004', '示范纺织厂', '示范市纺织厂', 'SFFZC', 'FYXD', 'Y');
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, BRZTQK, TYDWID, TYDWMC)
select 9600 + n, 'MZ00000096' || lpad(n::text, 2, '0'),
       '纺织' || (array['一','二','三','四','五','六','七','八','九','十','十一','十二','十三','十四','十五','十六','十七',
                        '十八','十九','二十','二十一','二十二','二十三','二十四','二十五','二十六','二十七','二十八',
                        '二十九','三十'])[n] || '号',
       case when n % 2 = 0 then '女' else '男' end, (1960 + n)::text || '0615', 1, '0', '0', '普通', 4, '示范纺织厂'
  from generate_series(1, 30) n;
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)
select '10000070006' || lpad(n::text, 2, '0'), '10000070006' || lpad(n::text, 2, '0'), 'M0096' || lpad(n::text, 2, '0'),
       'SLE4442', '1', 9600 + n, '0', '0'
  from generate_series(1, 30) n;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00)
select 9600 + n, 1, case when n <= 10 then 200.00 else 0 end, 0, case when n <= 10 then 200.00 else 0 end
  from generate_series(1, 30) n;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJXH00, ZPH000, ZPDWMC, KTZZBZ, TYDWID)
select nextval('SQ_SF_BRJFB0_DJH000'), 1, 9600 + n, 1, 200.00,
       least(to_char(localtimestamp, 'YYYY') || '0301', to_char(localtimestamp, 'YYYYMMDD')), '10:00:00', 2, '转账',
       '0', 1, '演示收费员', '0', least(to_char(localtimestamp, 'YYYY') || '0301', to_char(localtimestamp, 'YYYYMMDD')),
       '示范纺织厂', '0', 4
  from generate_series(1, 10) n;
-- member 30's top-up of last year, paid out again to the unit the same year
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJXH00, ZPH000, ZPDWMC, KTZZBZ, TYDWID)
select nextval('SQ_SF_BRJFB0_DJH000'), 1, 9630, 1, v.amount, (extract(year from localtimestamp)::integer - 1)::text || v.day,
       '10:00:00', 2, '转账', v.flag, 1, '演示收费员', '0', '', '示范纺织厂', v.kind, 4
  from (values (150.00, '0301', '0', '0'), (-150.00, '1220', '1', '1')) v(amount, day, flag, kind);
insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00, JZJE00, FBBH00, JFLBMC, CZYXM0)
select 9600000 + n, 9600 + n, least(to_char(localtimestamp, 'YYYY') || '0410', to_char(localtimestamp, 'YYYYMMDD')), '09:00:00', 1, 35.50 * (n / 3), 35.50 * (n / 3), 0, 1,
       '门诊预交金', '演示收费员'
  from generate_series(3, 12, 3) n;
update BM_YGBM00 set YGXZ00 = concat(coalesce(YGXZ00, ''), '5') where XKH000 = 'DEMOSH';
-- 门诊病人账户维护: 周十一 also holds an account of the second category 特约单位记账 with 25.00 cash.
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9761, 4, 25.00, 25.00, 0, '0');
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, PJXH00)
values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 9761, 4, 25.00, to_char(current_date - 5, 'YYYYMMDD'), '09:40:00', 1, '现金', '0', 1,
        '演示收费员', '0');
