-- 医技(处方)项目冲销 and 门诊处方退费申请: three patients of today, each with a settled charge
-- of one prescription the pharmacy has not dispensed yet, paid another way: 钱冲销 (visit
-- 000000009381) in cash, 卡冲销 (visit 000000009382, hospital card 1000009380002: found by card
-- only) by bank card, 预冲销 (visit 000000009383) from her prepayment account. 演示审核员 (DEMOSH, password shenhe1234) may approve write-offs
-- (module 4XMCY). A write-off or a request leaves the reversal prescription the refund window
-- (F7) pays back.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00) values
    (9381, 'MZ0000009381', '钱冲销', '男', '19700101', 1, '0', null, '0'),
    (9382, 'MZ0000009382', '卡冲销', '女', '19800202', 1, '0', null, '0'),
    (9383, 'MZ0000009383', '预冲销', '女', '19900303', 1, '0', null, '0');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)
values ('1000009380002', '1000009380002', 'M009382', 'SLE4442', '1', 9382, '0', '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM)
select v.id, '00000000' || v.id, v.id, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 1, 1,
       2001, 701, '陈医生'
  from (values (9381), (9382), (9383)) as v(id);

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00) values
    (9383, 1, 75.00, 75.00, 0, '0', to_char(current_date - 5, 'YYYYMMDD'));

insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0)
select 938100 + v.n, v.id, 938200 + v.n, v.id, 25.00, '00000000' || v.id, 0, to_char(current_date, 'YYYYMMDD'), '08:30:00',
       v.xm, 1, '现金', 1, '演示收费员', 2001, '0'
  from (values (1, 9381, '钱冲销'), (2, 9382, '卡冲销'), (3, 9383, '预冲销')) as v(n, id, xm);

insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, SRSJ00, CFLX00, CFZT00, GHID00, YSXM00,
                       GHKS00, CZY000, CFZJE0, YPDLBH, JZRQ00)
select 938400 + v.n, 938100 + v.n, v.id, '00000000' || v.id, 7101, 701, to_char(current_date, 'YYYYMMDD'), '08:20:00',
       '西药', '1', v.id, '陈医生', '2001', 1, 25.00, '0', to_char(current_date, 'YYYYMMDD')
  from (values (1, 9381), (2, 9382), (3, 9383)) as v(n, id);
insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID, ZB0000, CSL000, JLDW00,
                       PCMC00, ZJYFMC, YYSJ00, YYSJDW, YBLB00)
select 938500 + v.n, 938400 + v.n, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 11, '1', 0.5, 'g', '每日三次', '口服',
       '7', '天', '7'
  from (values (1), (2), (3)) as v(n);
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00,
                       SFYDJ0, JMBZ00, FPXMID, SFYBXM, YDJLX0, YDJH00, YDJID0)
select 938600 + v.n, 938100 + v.n, 50001, 25.00, 1, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 2, 25.00, 'Z', '0', '0', 11,
       'N', '0', 938400 + v.n, 938500 + v.n
  from (values (1), (2), (3)) as v(n);
insert into BM_YPBM00 (YPNM00, BMMC00) values (50001, '阿莫仙'), (50001, '羟氨苄青霉素') on conflict do nothing;

insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
select 938200 + v.n, 938200 + v.n, v.id, v.id, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0, '0',
       25.00, 1, null, 25.00, 938200 + v.n, 0, 0, 25.00, 0, 0, v.jflbmc, 'N'
  from (values (1, 9381, '现金'), (2, 9382, '现金'), (3, 9383, '门诊预交金')) as v(n, id, jflbmc);
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
select 938200 + v.n, 1, '西药费', 25.00, 1, 11 from (values (1), (2), (3)) as v(n);
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, CZYXM0,
                       PJZT00, XM0000, XB0000, XSRQ00, PLMC00)
select 938200 + v.n, 1, 25.00, 938200 + v.n, 'R00' || (938200 + v.n), v.id, '00000000' || v.id, 25.00, 25.00, 25.00, 1,
       '演示收费员', '0', v.xm, v.xb, to_char(current_date, 'YYYYMMDD'), '门诊发票'
  from (values (1, 9381, '钱冲销', '男'), (2, 9382, '卡冲销', '女'), (3, 9383, '预冲销', '女')) as v(n, id, xm, xb);
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 between 938201 and 938203;

-- cash, bank card, and the prepayment account (its line and the account's movement: 100.00 paid in)
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, WBHLMC, ZPZH00, ZPKHYH, ZFDJBZ) values
    (938201, 1, 9381, 0, 25.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, '现金', '0', 1, '演示收费员', '938201',
     1, 938201, '人民币', null, null, '1'),
    (938202, 1, 9382, 0, 25.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 8, '银行卡', '0', 1, '演示收费员', '938202',
     1, 938202, '工商银行', '6222020000009382', '工商银行', '1'),
    (938203, 1, 9383, 0, 25.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 19, '预交金', '0', 1, '演示收费员', '938203',
     1, 938203, null, null, null, '1'),
    (938204, 1, 9383, 1, -25.00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 19, '预交金', '5', 1, '演示收费员', '938203',
     null, 938203, null, null, null, null),
    (938205, 1, 9383, 1, 100.00, to_char(current_date - 5, 'YYYYMMDD'), '09:00:00', 1, '现金', '0', 1, '演示收费员', null,
     null, 0, null, null, null, null);

-- the approver's right and the slip's template
insert into XT_YHZB00 (YGBH00, ZBDM00) values (2, 'SHY') on conflict do nothing;
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SHY', '4', '4XMCY') on conflict do nothing;

call kv_pj_complete_papers();
