-- 门诊费用退款处理 (F7), 退款(&Q) of settlements charged to a scheme, as the schemes' fee entries
-- write them (the scheme's result row, the patient's cash and the fund's line):
-- 潘退款 (card 1000007000788, 番禺医保, with SF_SFQYPYYBJK "Y") 50.00, 37.50 from the fund: refunded
-- whole, reversed at the employees' bridge; 居退款 (card 1000007000797, 番禺居民医保, with
-- SF_SFQYPYJMYBJK "Y") 40.00, 24.00 from the fund, at the residents' bridge; 前退款 (card
-- 1000007000798, insured resident of class "1", fee class 3; a front-server site, SF_GHDLX0 "9")
-- 100.00 through the front server (visit GZ2026009786, batch 1): 60.00 from the fund, 10.00 borne by
-- the hospital, 30.00 in cash; the scheme's client has settled the refund of her 血常规 (40.00) in
-- the front database (database/front/demo), which the refund books; 公退款 (card 1000007000799, fee
-- class 7 on list 20260101GF9787, SF_GHDLX0 "9") 50.00, whose list row follows a refund of 静脉注射.
-- her centre, kept apart from the city centre's fee class 3
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (95, '1', '市居民医保') on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (9788, 'MZ0000009788', '潘退款', '男', '19700101', 97, '0', null, '0', null, '普通'),
    (9789, 'MZ0000009789', '居退款', '女', '19880202', 96, '0', null, '0', null, '普通'),
    (9786, 'MZ0000009786', '前退款', '女', '19650303', 3, '1', '440100009786', 'GZ0009786', '1', '普通'),
    (9787, 'MZ0000009787', '公退款', '男', '19590404', 7, '0', null, '0', null, '普通');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)
select '1000007000' || right(v.id::text, 3), '1000007000' || right(v.id::text, 3), 'M00' || v.id, 'SLE4442', '1', v.id, '0', '0'
  from (values (9788), (9789), (9786), (9787)) as v(id);
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, YBGHH0)
select v.id, '00000000' || v.id, v.id, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, v.fb, 1,
       2001, 701, '陈医生', v.ybghh
  from (values (9788, 97, null), (9789, 96, null), (9786, 3, 'GZ2026009786'), (9787, 7, null)) as v(id, fb, ybghh);

insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0)
select v.id * 1000 + 1, v.id, v.id * 10 + 1, v.id, v.total, '00000000' || v.id, 0, to_char(current_date, 'YYYYMMDD'),
       '08:30:00', v.xm, v.fb, '现金', 1, '演示收费员', 2001, v.ybdjh
  from (values (9788, 50.00, '潘退款', 97, '0'), (9789, 40.00, '居退款', 96, '0'), (9786, 100.00, '前退款', 3, '1'),
               (9787, 50.00, '公退款', 7, '0')) as v(id, total, xm, fb, ybdjh);
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0,
                       JMBZ00, FPXMID, SFYBXM) values
    (9788011, 9788001, 1010, 30.00, 1, '静脉注射', '次', 30, 1, 30.00, 'Z', '1', '0', 16, 'Y'),
    (9788012, 9788001, 1007, 20.00, 2, '血常规', '次', 20, 1, 20.00, 'Z', '1', '0', 15, 'Y'),
    (9789011, 9789001, 1010, 30.00, 1, '静脉注射', '次', 30, 1, 30.00, 'Z', '1', '0', 16, 'Y'),
    (9789012, 9789001, 1008, 10.00, 2, '尿常规', '次', 10, 1, 10.00, 'Z', '1', '0', 15, 'Y'),
    (9786011, 9786001, 1010, 60.00, 1, '静脉注射', '次', 30, 2, 60.00, 'Z', '1', '0', 16, 'Y'),
    (9786012, 9786001, 1007, 40.00, 2, '血常规', '次', 20, 2, 40.00, 'Z', '1', '0', 15, 'Y'),
    (9787011, 9787001, 1010, 30.00, 1, '静脉注射', '次', 30, 1, 30.00, 'Z', '1', '0', 16, 'N'),
    (9787012, 9787001, 1007, 20.00, 2, '血常规', '次', 20, 1, 20.00, 'Z', '1', '0', 15, 'N');
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
select v.id * 10 + 1, v.id * 10 + 1, v.id, v.id, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0,
       v.ybdjh, v.total, v.fb, v.yblb, v.cash, v.id * 10 + 1, 0, 0, v.cash, v.fund, 0, '现金', v.sfyb
  from (values (9788, 50.00, 12.50, 37.50, 97, null, '0', 'N'), (9789, 40.00, 16.00, 24.00, 96, null, '0', 'N'),
               (9786, 100.00, 30.00, 60.00, 3, '1', '1', 'Y'), (9787, 50.00, 50.00, 0, 7, null, '0', 'N'))
       as v(id, total, cash, fund, fb, yblb, ybdjh, sfyb);
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
select f.JZDH00, row_number() over (partition by f.DJH000 order by m.XH0000), case m.FPXMID when 15 then '化验费' else '治疗费' end,
       m.HJJE00, 1, m.FPXMID
  from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.BRID00 in (9788, 9789, 9786, 9787);
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, TCJJZF, GRZHZF,
                       CZY000, CZYXM0, PJZT00, XM0000, XB0000, XSRQ00, PLMC00)
select j.JZDH00, 1, j.ZFJE00, j.JZDH00, 'R00' || j.JZDH00, j.BRID00, '00000000' || j.MZID00, j.HJJE00, j.ZFJE00, j.ZFJE00,
       j.TCJJZF, 0, 1, '演示收费员', '0', b.BRXM00, b.BRXB00, to_char(current_date, 'YYYYMMDD'), '门诊发票'
  from SF_JZB000 j join BM_BRXXB0 b on b.BRID00 = j.BRID00 where j.JZDH00 in (97881, 97891, 97861, 97871);
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 in (97881, 97891, 97861, 97871);
-- how each was paid: the patient's part in cash, the scheme's lines
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, WBHLMC, ZFDJBZ)
select v.djh, 1, v.id, 0, v.amount, to_char(current_date, 'YYYYMMDD'), '08:31:00', v.zffs, v.name, '0', 1, '演示收费员',
       (v.id * 10 + 1)::text, case when v.zffs = 1 then 1 end, v.id * 10 + 1, case when v.zffs = 1 then '人民币' end,
       case when v.zffs = 1 then '1' end
  from (values (97881, 9788, 12.50, 1, '现金'), (97882, 9788, 37.50, 2, '医保统筹'),
               (97891, 9789, 16.00, 1, '现金'), (97892, 9789, 24.00, 2, '医保统筹'),
               (97861, 9786, 30.00, 1, '现金'), (97862, 9786, 60.00, 2, '医保统筹'), (97863, 9786, 10.00, 2, '医院负担'),
               (97871, 9787, 50.00, 1, '现金')) as v(djh, id, amount, zffs, name);

-- the schemes' result rows of the charges
insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, PYSGH0, JZLB00, GMSFZH,
                       JCXMLB, PZJE00, SBZFJE, ZFJE00, ZDZFJE, ZHZFJE, QFJE, GRZFJE1, GRZFJE2, GRZFJE3, CXZFJE, BCZFJE,
                       BCYLZF, TJRQ00, TJSJ00) values
    (97881, 'PYMZ20269788', '1', 9788, '潘退款', 'PYWL9788', '', '', 'PYJS20269788', '701', '11', '440126197001010011', '1',
     50.00, 37.50, 12.50, 0, 0, 0, 12.50, 0, 0, 0, 0, 0, to_char(current_date, 'YYYYMMDD'), '08:31:00');
insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00, RYLB, XM, XB,
                       CSNY, GMSFHM, YLFYZE, SBZFJE, QFJE, GRZFJE1, GRZFJE2, CXZFJE, ZFJE00) values
    (9789, '居退款', 97891, '1', 'PJWL9789', '', '', 'PJMZ20269789', 'PJJS20269789', '11', '城乡居民', '居退款', '女',
     '198802', '440126198802020022', 40.00, 24.00, 0, 16.00, 0, 0, 16.00);
insert into SF_JMYBB0 (BRID00, BRXM00, BRSFBH, YBGHH0, YBKH00, JZDH00, JZLB00, SFRQ00, ZJE000, YBZFJE, CZY000, CZYXM0) values
    (9786, '前退款', '440100196503030033', 'GZ2026009786', 'GZ0009786', 97861, '11', to_char(current_date, 'YYYYMMDD'),
     100.00, 60.00, 1, '演示收费员');
insert into SF_GYBB00 (SXH000, BRID00, CZY000, JZDH00, JKDH00, XM0000, GYZH00, HJJE00)
values ('20260101GF9787', 9787, 9, 97871, 0, '公退款', 'GF9787', 50.00);

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
