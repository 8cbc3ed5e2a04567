-- The income summaries' rows on the income month: a charge three days ago reversed two days ago
-- (each counted in its own day, the reversal negative), a reduction, and a patient of the fee class
-- the patient fee report may settle (XT_BRBYKFB) with fees kept on his account today.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00,
                       CZY000, CZYXM0, CXDJH0)
values (961100001, 960001, 0, 960000301, 66.60, 'M960000301', 0, to_char(current_date - 3, 'YYYYMMDD'), '09:30:00',
        '月报病人1', 93, 1, '演示收费员', 0),
       (961100002, 960001, 0, 960000301, -66.60, 'M960000301', 0, to_char(current_date - 2, 'YYYYMMDD'), '10:15:00',
        '月报病人1', 93, 1, '演示收费员', 961100001)
on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, KDKS00, FPXMID, JMJE00)
values (961100001, 96003, 66.60, 1, '月报CT', 66.60, 1, 66.60, 2101, 47, 3.30),
       (961100002, 96003, -66.60, 1, '月报CT', 66.60, -1, -66.60, 2101, 47, -3.30)
on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)
values (961001, 'YB961001', '月报记账病人', '男', 2, '0')
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00,
                       CZY000, CZYXM0)
values (961100101, 961001, 0, 961001, 48.20, 'M961001', 1, to_char(current_date, 'YYYYMMDD'), '08:40:00',
        '月报记账病人', 2, 1, '演示收费员')
on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00, FPXMID)
values (961100101, 96001, 10.00, 1, '月报诊查费', 10.00, 1, 0, 10.00, 2102, 2),
       (961100101, 96002, 38.20, 2, '月报血常规', 38.20, 1, 0, 38.20, 2102, 15)
on conflict do nothing;

-- the income summaries for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_TJ_MZSR', 'Action_BB_XJSRSHB', 'Action_BB_MZKSHZ', 'Action_TJ_BRFYTJ',
                                       'Action_BB_KSSRBB', 'Action_BB_MZSRBB', 'Action_BB_ZYKSXMBB')
on conflict do nothing;

-- Visit-card deposits: the card issue charges the deposit item IC_SFDM names (900, 诊疗卡工本费)
-- and a returned card gives it back as a reversal, so the outpatient income report's deposit block
-- (SF_MZRSRBBSFXSJZKYJ "Y") has a balance brought forward, takings and returns on the income month.
update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM';
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_MZRSRBBSFXSJZKYJ';
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)
select 967000 + n, 'KY96700' || n, '押金病人' || n, case when n % 2 = 0 then '女' else '男' end, 1, '0'
  from generate_series(1, 6) n
on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, CZY000, CZYXM0, CXDJH0)
values (967100001, 967001, 0, 0, 10.00, 0, to_char(current_date - 45, 'YYYYMMDD'), '09:05:00', '押金病人1', 1, 1, '演示收费员', 0),
       (967100002, 967002, 0, 0, 10.00, 0, to_char(current_date - 40, 'YYYYMMDD'), '14:20:00', '押金病人2', 1, 1, '演示收费员', 0),
       (967100003, 967003, 0, 0, 10.00, 0, to_char(current_date - 12, 'YYYYMMDD'), '08:45:00', '押金病人3', 1, 1, '演示收费员', 0),
       (967100004, 967004, 0, 0, 10.00, 0, to_char(current_date - 6, 'YYYYMMDD'), '10:30:00', '押金病人4', 1, 1, '演示收费员', 0),
       (967100005, 967005, 0, 0, 10.00, 0, to_char(current_date - 1, 'YYYYMMDD'), '15:10:00', '押金病人5', 1, 1, '演示收费员', 0),
       (967100006, 967006, 0, 0, 10.00, 0, to_char(current_date, 'YYYYMMDD'), '09:20:00', '押金病人6', 1, 1, '演示收费员', 0),
       -- 押金病人2 returns his card in the month, 押金病人4 today
       (967100007, 967002, 0, 0, -10.00, 0, to_char(current_date - 8, 'YYYYMMDD'), '11:00:00', '押金病人2', 1, 1, '演示收费员', 967100002),
       (967100008, 967004, 0, 0, -10.00, 0, to_char(current_date, 'YYYYMMDD'), '10:40:00', '押金病人4', 1, 1, '演示收费员', 967100004)
on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00)
select DJH000, 900, HJJE00, 1, '诊疗卡工本费', 10.00, sign(HJJE00), HJJE00
  from SF_BRFY00 where DJH000 between 967100001 and 967100008
on conflict do nothing;
