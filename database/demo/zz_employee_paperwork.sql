-- The employee scheme's paperwork: the check hand-over, the settlement query and the check slips;
-- the demo cashier may run them; the scheme's side is the bridge simulator's (hnhisbridge-sim.ini).
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_FHXMFYHZXX', 'Action_BB_FHLJCYBJSD', 'Action_BB_PYJMYBJSD', 'Action_CX_PYYBJKCX')
   and not exists (select 1 from XT_ZBQX00 z where z.ZBDM00 = 'SFY' and z.XTDM00 = '4' and z.MKDM00 = m.MKDM00);

-- Two months of charged employee settlements (patients of their own, 98571-98573, on days before
-- today): checks of class "9" (special items) and "1" (radiotherapy and chemotherapy), a limited-items
-- visit (class 13) the slip windows leave out, one charged and then reversed.
insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, JZLB00, GMSFZH, JCXMLB,
                       PZJE00, SBZFJE, ZFJE00, TJRQ00, TJSJ00, SKR000, SKRXM0, ZGLB00, YBKH00)
select v.jzdh, 'PYJZ' || v.jzdh, case when v.jzdh = 9857104 then '-1' else '1' end, v.brid,
       case v.brid when 98571 then '林放疗' when 98572 then '黄门特' else '陈限额' end, v.jzdh::text, 'SP' || v.jzdh,
       v.bz, 'PYJS' || v.jzdh, v.jzlb,
       case v.brid when 98571 then '440126196804120051' when 98572 then '440126195909200062' else '440126198001010012' end,
       v.jcxmlb, v.total, v.fund, v.total - v.fund, to_char(current_date - v.ago, 'YYYYMMDD'), v.sj, 1, '演示收费员',
       case v.brid when 98572 then '2' else '1' end, 'PY0000' || v.brid
  from (values (9857101::numeric, 98571::numeric, '22', '1', 'MT004', 50, '09:10:00', 860.00, 688.00),
               (9857102, 98571, '22', '1', 'MT004', 33, '09:25:00', 640.00, 512.00),
               (9857103, 98572, '22', '9', 'MT001', 41, '10:40:00', 210.00, 147.00),
               (9857105, 98572, '22', '9', 'MT001', 9, '11:05:00', 185.50, 129.85),
               (9857106, 98573, '13', '', 'MT001', 20, '15:30:00', 90.00, 54.00),
               (9857104, 98571, '22', '1', 'MT004', 4, '08:50:00', 320.00, 256.00))
       as v(jzdh, brid, jzlb, jcxmlb, bz, ago, sj, total, fund);

-- Last month's check hand-over, fetched: its declaration and detail open at once.
insert into SF_PYJJXX (JJYWH, JZLB00, JJQSRQ, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)
values ('PYFH202610', '22', null, to_char(date_trunc('month', current_date) - interval '1 day', 'YYYYMMDD'),
        to_char(date_trunc('month', current_date), 'YYYYMMDD'), '09:00:00', 1, 'F');
insert into SF_FHXMHZ (JJYWH, YYBH, ZGLB, ZYRC, ZYRS, ZYCR, YLFYZE, ZFJE, QFJE, JBYLFDZF, JBYLTCZF, DBRS, DBRC, BCYLFDZF, BCYLTCZF,
                       SQJJBFJE) values
    ('PYFH202610', '440126001', '1', 2, 1, '0', 1500.00, 0, 0, 300.00, 1200.00, 0, 0, 0, 0, 1200.00),
    ('PYFH202610', '440126001', '2', 1, 1, '0', 210.00, 0, 0, 63.00, 147.00, 0, 0, 0, 0, 147.00);
insert into SF_FHXMMX (JJYWH, XH, ZGXM, SFZHM, ZGLB, JZJLH, CYZD, BZDM, YLFZE, ZFJE, QFJE, JBYLFDZF, JBYLTCZF, BCYLFDZF, BCYLTCZF,
                       TCJZJE) values
    ('PYFH202610', 1, '林放疗', '440126196804120051', '1', 'PYJZ9857101', '恶性肿瘤(放化疗)', 'MT004', 860.00, 0, 0, 172.00, 688.00, 0, 0, 688.00),
    ('PYFH202610', 2, '林放疗', '440126196804120051', '1', 'PYJZ9857102', '恶性肿瘤(放化疗)', 'MT004', 640.00, 0, 0, 128.00, 512.00, 0, 0, 512.00),
    ('PYFH202610', 3, '黄门特', '440126195909200062', '2', 'PYJZ9857103', '高血压', 'MT001', 210.00, 0, 0, 63.00, 147.00, 0, 0, 147.00);
