-- The hand-in reports of 王芳 (0202): a first sheet of yesterday morning and a later one of the
-- afternoon. The later one takes cash, transfer, bank card and e-wallet, refunds, a voided slip and
-- a voided invoice paid by card, a low-income patient, a public-medical patient booked by method 4
-- and a special insured patient booked by method 7 (with a refund of each), its public-medical list
-- rows; the first one carries 22 item lines, so its report runs past twenty items.
insert into BM_ZFFS00 (ZFFS00, ZFFSMC, XSXH00, SFXS00) values (4, '公医记账', 6, 'N'), (7, '医保记账', 7, 'N')
    on conflict do nothing;
update IC_YBBRLB set GYYB00 = '0', PXH000 = 1 where FBBH00 = 5 and YBLB00 = '0';
update IC_YBBRLB set GYYB00 = '0', PXH000 = 0 where FBBH00 = 6 and YBLB00 = '0';
update IC_YBBRLB set GYYB00 = '1', PXH000 = 2 where FBBH00 = 3 and YBLB00 = 'A';
insert into BM_BRQTLB (QTLBBH, QTLBMC) values (4, '低保') on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, TSSXMC, YBTSBZ) values
    (9331, 'MZ0000009331', '何低保', '女', '19580211', 1, '0', '低保', 'N'),
    (9332, 'MZ0000009332', '钟公医', '男', '19490705', 5, '0', '普通', 'N'),
    (9333, 'MZ0000009333', '罗慢病', '男', '19610930', 3, 'A', '普通', 'Y'),
    (9334, 'MZ0000009334', '潘医保', '女', '19800102', 3, 'A', '普通', 'N')
    on conflict do nothing;

insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, PJBH00, mzbz00, PJH000, PJXH00, YYID00, CZYXM0) values
    (9100001, to_char(current_date - 1, 'YYYYMMDD'), '10:00:00', 202, 202, '1', '0', 0, null, '1', '王芳'),
    (9100002, to_char(current_date - 1, 'YYYYMMDD'), '16:00:00', 202, 202, '1', '0', 0, null, '1', '王芳')
    on conflict do nothing;

-- the later sheet's papers: two invoices, a voided slip paid in cash, a voided invoice paid by card
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, ZZJE00, YHKJE0, DZQBJE, FZPJH0, PJXH00, BRID00, CZY000, CZYXM0, PLMC00,
                       SFDY00, PJZT00, JKDID0, XM0000, DYRQ00, DYSJ00, BRZJE0) values
    (93310001, 1, 40.00, 0, 0, 0, 93310001, '0096001', 9331, 202, '王芳', '门诊发票', 'Y', '0', 9100002, '何低保',
     to_char(current_date - 1, 'YYYYMMDD'), '10:20:00', 40.00),
    (93320001, 1, 0, 0, 0, 0, 93320001, '0096002', 9332, 202, '王芳', '门诊发票', 'Y', '0', 9100002, '钟公医',
     to_char(current_date - 1, 'YYYYMMDD'), '11:00:00', 80.00),
    (93340001, 0, 6.00, 0, 0, 0, 93340001, '0096101', 9334, 202, '王芳', '挂号单', 'Y', '1', 9100002, '潘医保',
     to_char(current_date - 1, 'YYYYMMDD'), '11:30:00', 6.00),
    (93340002, 1, 0, 0, 55.50, 0, 93340002, '0096003', 9334, 202, '王芳', '门诊发票', 'Y', '1', 9100002, '潘医保',
     to_char(current_date - 1, 'YYYYMMDD'), '12:00:00', 55.50),
    (93330001, 1, 0, 0, 0, 0, 93330001, '0096004', 9333, 202, '王芳', '门诊发票', 'Y', '0', 9100002, '罗慢病',
     to_char(current_date - 1, 'YYYYMMDD'), '13:00:00', 70.00),
    (93340003, 1, 0, 0, 0, 0, 93340003, '0096005', 9334, 202, '王芳', '门诊发票', 'Y', '0', 9100002, '潘医保',
     to_char(current_date - 1, 'YYYYMMDD'), '15:45:00', 30.00);
update SF_PJSYQK set HSRQ00 = DYRQ00, HSSJ00 = '15:50:00', HSCZXM = '王芳' where PJH000 in (93340001, 93340002);

insert into SF_JZB000 (JZDH00, PJH000, BRID00, FBBH00, YBLB00, JZRQ00) values
    (93320001, 93320001, 9332, 5, '0', to_char(current_date - 1, 'YYYYMMDD')),
    (93330001, 93330001, 9333, 3, 'A', to_char(current_date - 1, 'YYYYMMDD')),
    (93340003, 93340003, 9334, 3, 'A', to_char(current_date - 1, 'YYYYMMDD'))
    on conflict do nothing;

insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, JKBID0) values
    -- the first sheet
    (9202000001, 1, 1, 0, 25.00, to_char(current_date - 1, 'YYYYMMDD'), '08:10:00', 1, '现金', '0', 202, '王芳', null, 1, 0, 9100001),
    (9202000002, 1, 2, 0, 18.40, to_char(current_date - 1, 'YYYYMMDD'), '09:15:00', 8, '银行卡', '0', 202, '王芳', null, 1, 0, 9100001),
    -- the later sheet
    (9202000101, 1, 9331, 0, 40.00, to_char(current_date - 1, 'YYYYMMDD'), '10:20:00', 1, '现金', '0', 202, '王芳', '93310001', 1, 0, 9100002),
    (9202000102, 1, 9331, 0, -10.00, to_char(current_date - 1, 'YYYYMMDD'), '10:40:00', 1, '现金', '1', 202, '王芳', null, 1, 0, 9100002),
    (9202000103, 1, 9332, 0, 80.00, to_char(current_date - 1, 'YYYYMMDD'), '11:00:00', 4, '公医记账', '0', 202, '王芳', '93320001', 1, 93320001, 9100002),
    (9202000104, 1, 9332, 0, -15.00, to_char(current_date - 1, 'YYYYMMDD'), '11:10:00', 4, '公医记账', '1', 202, '王芳', '93320001', 1, 93320001, 9100002),
    (9202000105, 1, 9333, 0, 70.00, to_char(current_date - 1, 'YYYYMMDD'), '13:00:00', 7, '医保记账', '0', 202, '王芳', '93330001', 1, 93330001, 9100002),
    (9202000106, 1, 9333, 0, -20.00, to_char(current_date - 1, 'YYYYMMDD'), '13:20:00', 7, '医保记账', '1', 202, '王芳', '93330001', 1, 93330001, 9100002),
    (9202000107, 1, 9334, 0, 66.60, to_char(current_date - 1, 'YYYYMMDD'), '14:00:00', 8, '银行卡', '0', 202, '王芳', null, 1, 0, 9100002),
    (9202000108, 1, 9334, 0, 12.30, to_char(current_date - 1, 'YYYYMMDD'), '14:30:00', 18, '电子钱包', '0', 202, '王芳', null, 1, 0, 9100002),
    (9202000109, 1, 1, 0, 35.00, to_char(current_date - 1, 'YYYYMMDD'), '15:00:00', 2, '转账', '0', 202, '王芳', null, 1, 0, 9100002),
    (9202000110, 1, 9334, 0, -8.80, to_char(current_date - 1, 'YYYYMMDD'), '15:30:00', 8, '银行卡', '1', 202, '王芳', '93340002', 1, 0, 9100002),
    (9202000111, 1, 9331, 0, 22.00, to_char(current_date - 1, 'YYYYMMDD'), '15:40:00', 8, '银行卡', '0', 202, '王芳', null, 1, 0, 9100002),
    (9202000112, 1, 9334, 0, 30.00, to_char(current_date - 1, 'YYYYMMDD'), '15:45:00', 7, '医保记账', '0', 202, '王芳', '93340003', 1, 93340003, 9100002)
    on conflict do nothing;

insert into SF_GYBB00 (SXH000, BRID00, CZY000, JZDH00, JKDH00, XM0000, CZYXM0, GYZH00, YYBH00, RQ0000, JZDM00, XYF000,
                       ZLF000, ZD0000, JZHJ00, ZFBL00, GFZFJE, GFJZJE, GRZFJE, HJJE00, CXBZ00) values
    (concat(to_char(current_date - 1, 'YYYYMMDD'), 'WF001'), 9332, 202, 93320001, 9100002, '钟公医', '王芳', 'GF0096002',
     '4401001', to_char(current_date - 1, 'YYYYMMDD'), '01', 60.00, 20.00, '高血压', 80.00, 0.1000, 8.00, 72.00, 0, 80.00, 'Z');

insert into BM_JKBPJ0 (JKDH00, PJBH00, PJMC00, PJQSH0, PJZZH0, PJHJJE, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00,
                       YBZF00, DZQBJE, HSZFH0, HSZFJE, HSYHK0, JKJE00, PJZFH0, PJZFJE, JLS000)
select h.JKDH00, f.* from BM_JKB000 h cross join lateral kv_sf_jkb_figures(h.JKDH00) f
 where h.JKDH00 in (9100001, 9100002)
on conflict do nothing;
-- her accounting items as her hand-in wrote them ('07' the cash she handed in); the item lines below
-- are the demo's own, so the ones the computation writes give way to them
select kv_sf_jkb_details(h.JKDH00) from BM_JKB000 h where h.JKDH00 in (9100001, 9100002);
delete from BM_JKMXB0 where JKDH00 in (9100001, 9100002);
insert into BM_JKMXB0 (JKDH00, XH0000, XMMC00, XMJE00, BZ0000)
select 9100002, row_number() over (order by a.ZFFS00), a.ZFFSMC, sum(a.JFJE00), '0'
  from SF_BRJFB0 a where a.JKBID0 = 9100002 group by a.ZFFS00, a.ZFFSMC
on conflict do nothing;
insert into BM_JKMXB0 (JKDH00, XH0000, XMMC00, XMJE00, BZ0000)
select 9100001, g, concat('项目', g), g * 1.10, '0' from generate_series(1, 22) g
on conflict do nothing;
