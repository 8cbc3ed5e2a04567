-- 医技(处方)项目冲销 of an order: 医冲销 (visit 000000009384) had 血常规 ordered three times
-- (order 938701, with its sub-items), priced and charged today, 47.40 settled in cash. A write-off
-- of one or two of the three leaves a reversal order the refund window (F7) pays back; the undo
-- takes a write-off back while it is not paid.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00) values
    (9384, 'MZ0000009384', '医冲销', '男', '19650404', 1, '0', null, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9384, '000000009384', 9384, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 1, 1, 2001, 701,
     '陈医生');
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZYGHID, MZZYBZ, ZLXMID, ZLXMJC, SL0000, KDRQ00, KDSJ00, KDYS00, KDKS00,
                       YJKS00, XMZT00, SFDJH0, LRXM00) values
    (938701, 9384, '000000009384', 9384, '0', 83102, '血常规', 3, to_char(current_date, 'YYYYMMDD'), '08:20:00', 701, 2001,
     3002, '1', 0, '陈医生');
insert into YJ_YWXMMX (ID0000, YJDJH0, ZLXMID, XMMC00, JGDW00, CKZ000, SL0000) values
    (938711, 938701, 83111, '白细胞计数', '10^9/L', '4-10', 1),
    (938712, 938701, 83112, '红细胞计数', '10^12/L', '3.5-5.5', 1);
call SP_YJ_YWJJ00(938701, 1);

-- the charge of its lines and the settlement, in cash
update YJ_YW0000 set SFDJH0 = 938104 where YJDJH0 = 938701;
update YJ_YWJJ00 set SFDJH0 = 938104 where YJDJH0 = 938701;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0)
select 938104, 9384, 938204, 9384, sum(round(XMDJ00 * XMSL00, 2)), '000000009384', 0, to_char(current_date, 'YYYYMMDD'),
       '08:30:00', '医冲销', 1, '现金', 1, '演示收费员', 2001, '0'
  from YJ_YWMX00 where YJDJH0 = 938701;
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0,
                       JMBZ00, FPXMID, SFYBXM, YDJLX0, YDJH00, YDJID0, ZXKS00)
select 938800 + row_number() over (order by m.ID0000), 938104, m.SFDM00, round(m.XMDJ00 * m.XMSL00, 2),
       row_number() over (order by m.ID0000), i.XMMC00, i.DW0000, m.XMDJ00, m.XMSL00, round(m.XMDJ00 * m.XMSL00, 2), 'Z',
       '0', '0', i.MZFPID, 'N', '1', m.YJDJH0, m.ID0000, 3002
  from YJ_YWMX00 m join BM_YYSFXM i on i.SFXMID = m.SFDM00 where m.YJDJH0 = 938701;
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
select 938204, 938204, 9384, 9384, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0, '0', HJJE00, 1,
       null, HJJE00, 938204, 0, 0, HJJE00, 0, 0, '现金', 'N'
  from SF_BRFY00 where DJH000 = 938104;
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
select 938204, row_number() over (order by f.FPXMID), max(p.XMMC00), sum(f.HJJE00), 1, f.FPXMID
  from SF_FYMX00 f left join BM_FPXM00 p on p.FPXMID = f.FPXMID where f.DJH000 = 938104 group by f.FPXMID;
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, CZYXM0,
                       PJZT00, XM0000, XB0000, XSRQ00, PLMC00)
select 938204, 1, HJJE00, 938204, 'R00938204', 9384, '000000009384', HJJE00, HJJE00, HJJE00, 1, '演示收费员', '0', '医冲销',
       '男', to_char(current_date, 'YYYYMMDD'), '门诊发票'
  from SF_JZB000 where JZDH00 = 938204;
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 = 938204;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, WBHLMC, ZFDJBZ)
select 938206, 1, 9384, 0, HJJE00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, '现金', '0', 1, '演示收费员', '938204', 1,
       938204, '人民币', '1'
  from SF_JZB000 where JZDH00 = 938204;

call kv_pj_complete_papers();
