-- The card desk's business of the last days for the card statistics: cards sold free and for a fee
-- by the two cashiers named 周敏 (211, 212) and the demo cashier, a card bought again by a patient
-- registered years ago, a physical-examination card ("TJ"), an insurance card, a loss, a void card
-- collected, a card change (the old card taken back), another hospital's card registered and a
-- card stocked.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, JKRQ00, JKSJ00, CZY000) values
    (974001, 'K74001', '卡新甲', '男', 1, '0', to_char(current_date, 'YYYYMMDD'), '09:00:00', 211),
    (974002, 'K74002', '卡新乙', '女', 2, '0', to_char(current_date, 'YYYYMMDD'), '09:10:00', 212),
    (974003, 'K74003', '卡旧丙', '男', 1, '0', '20200101', '08:00:00', 1),
    (974004, 'K74004', '卡挂丁', '女', 1, '0', to_char(current_date - 1, 'YYYYMMDD'), '10:00:00', 1),
    (974005, 'K74005', '体检戊', '男', 1, '0', to_char(current_date, 'YYYYMMDD'), '11:00:00', 211),
    (974006, 'K74006', '退卡己', '女', 1, '0', to_char(current_date - 3, 'YYYYMMDD'), '09:30:00', 212),
    (974007, 'K74007', '医保庚', '男', 3, '0', to_char(current_date - 2, 'YYYYMMDD'), '08:30:00', 212)
on conflict do nothing;

insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0, YWCZ00, RKCZY0, RKRQ00, RKSJ00) values
    ('1000001074001', '1000001074001', 'K074001', 'SLE4442', '1', 974001, '0', 0, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074002', '1000001074002', 'K074002', 'SLE4442', '1', 974002, '0', 10.00, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074003', '1000001074003', 'K074003', 'SLE4442', '1', 974003, '0', 10.00, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074004', '1000001074004', 'K074004', 'SLE4442', '2', 974004, '0', 10.00, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('TJ00000074005', 'TJ00000074005', 'TJ074005', 'SLE4442', '1', 974005, '0', 0, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074006', '1000001074006', 'K074006', 'SLE4442', '3', 974003, '0', 0, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074008', '1000001074008', 'K074008', 'SLE4442', '3', 974006, '0', 10.00, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('YB00000074007', 'YB00000074007', 'YB074007', 'YB-CPUK', '1', 974007, '2', 0, '9', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074009', '1000001074009', 'K074009', 'SLE4442', '1', 974006, '0', 10.00, '0', 4, to_char(current_date - 7, 'YYYYMMDD'), '08:00:00'),
    ('1000001074010', '1000001074010', 'K074010', 'SLE4442', '0', null, '0', 0, '0', 4, to_char(current_date, 'YYYYMMDD'), '08:00:00')
on conflict do nothing;
update IC_YHXX00 set HSCZY0 = 4, HSRQ00 = to_char(current_date, 'YYYYMMDD'), HSSJ00 = '15:00:00' where ICKH00 = '1000001074006';

insert into IC_YWLS00 (ICKH00, KLDH00, ICKLB0, YWCZ00, BRID00, FSJE00, YGBH00, CZRQ00, CZSJ00, BZ0000)
select v.card, c.KLDH00, c.ICKLB0, v.code, v.brid, v.amount, v.op, to_char(current_date - v.back, 'YYYYMMDD'), v.at, v.note
  from (values ('1000001074010', '0', null::numeric, 0.00, 4, 0, '08:00:00', '入库'),
               ('1000001074001', '1', 974001, 0.00, 211, 0, '09:00:00', '免费卡'),
               ('1000001074002', '1', 974002, 10.00, 212, 0, '09:10:00', '收费卡'),
               ('1000001074006', '1', 974003, 10.00, 1, 30, '08:00:00', '旧卡'),
               ('1000001074006', '4', 974003, 0.00, 1, 0, '09:59:00', '旧卡作废'),
               ('1000001074003', '1', 974003, 10.00, 1, 0, '10:00:00', '补购卡'),
               ('1000001074004', '1', 974004, 10.00, 1, 1, '10:00:00', null),
               ('1000001074004', '3', 974004, 0.00, 1, 0, '14:00:00', '挂失'),
               ('TJ00000074005', '1', 974005, 0.00, 211, 0, '11:00:00', '体检卡'),
               ('1000001074006', '5', 974003, 0.00, 4, 0, '15:00:00', '失效卡回收'),
               ('1000001074008', '1', 974006, 10.00, 212, 3, '09:30:00', null),
               ('1000001074008', 'D', 974006, 0.00, 212, 1, '11:20:00', '换卡'),
               ('1000001074009', '1', 974006, 10.00, 212, 1, '11:20:00', '换卡'),
               ('YB00000074007', '9', null, 0.00, 4, 2, '08:20:00', '外院卡登记'),
               ('YB00000074007', '1', 974007, 0.00, 212, 2, '08:30:00', '医保卡')) v(card, code, brid, amount, op, back, at, note)
  join IC_YHXX00 c on c.ICKH00 = v.card
 where not exists (select 1 from IC_YWLS00 a where a.ICKH00 = v.card and a.YWCZ00 = v.code and a.CZSJ00 = v.at);

-- the cashier workload, card and unsettled-fee statistics for the demo cashier
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_SF_SFYGZLTJ', 'Action_BB_SFYGHLTJ', 'Action_CX_ICKXSQK', 'Action_TJ_STCard',
                                       'Action_TJ_CardHZ', 'Action_TJ_MZJZKQKTJ', 'Action_CX_WJSQKCX', 'Action_CX_WJSFYHZ')
on conflict do nothing;
