-- Demo cards: readers, card kinds, patients with cards in every state, their accounts and a
-- registration. The simulated card library serves them from ICK_SIM.ini next to the program.
insert into IC_KJDM00 (KJDH00, KJMC00, SYBZ00) values
    ('MW-RD-Norvane',  '院内IC卡读卡器', 1),
    ('MW-CPU',         'CPU卡读卡器',    2),
    ('NORVANE-750',    '医保一体读卡器', 3),
    ('Norvane-NH-YKT', '一卡通读卡器',   4);

insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values
    ('SLE4442', '院内IC卡',  '0', null, '1'),
    ('CK',      '院内磁卡',  '0', null, '2'),
    ('YB-CPUK', '医保CPU卡', '1', 'YB', '3');

insert into IC_YYID00 (YYID00, YYMC00) values
    ('000001', '示范市第一人民医院'),
    ('000002', '示范市第二人民医院');

insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费'), (3, '医保');

update BM_BRXXB0 set BRXB00 = '男', BRCSRQ = '19800115', FBBH00 = 1, YBLB00 = '0' where BRID00 = 1;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00) values
    (2, 'MZ0000000002', '李四', '女', '19751203', 1, '0', null),
    (3, 'MZ0000000003', '王五', '男', '19900520', 1, '0', null),
    (4, 'MZ0000000004', '赵六', '女', '19881111', 1, '0', null),
    (5, 'MZ0000000005', '钱七', '男', '19650708', 1, '0', null),
    (6, 'MZ0000000006', '孙八', '男', '19720301', 3, '0', '440100197203010011'),
    (7, 'MZ0000000007', '周九', '女', '19951024', 1, '0', null),
    (8, 'MZ0000000008', '吴十', '男', '20010909', 1, '0', null);

-- Hospital IC cards carry the issuing hospital's code at characters 2-7.
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, YGBH00, ICKLB0, YWCZ00) values
    ('1000001000001', '1000001000001', 'M000001', 'SLE4442', '1', 1, null, '0', '0'),  -- valid
    ('1000001000002', '1000001000002', 'M000002', 'SLE4442', '1', 2, null, '0', '0'),  -- account frozen
    ('1000001000003', '1000001000003', 'M000003', 'SLE4442', '2', 3, null, '0', '0'),  -- reported lost
    ('1000001000004', '1000001000004', 'M000004', 'SLE4442', '3', 7, null, '0', '0'),  -- void
    ('1000001000005', '1000001000005', 'M000005', 'SLE4442', '0', null, null, '0', '0'),  -- blank, in stock
    ('1000001000006', '1000001000006', 'M000006', 'SLE4442', '4', 8, null, '0', '0'),  -- returned
    ('1000002000007', '1000002000007', 'M000007', 'SLE4442', '1', 4, null, '2', '9'),  -- partner hospital, no account
    ('6200001',       '6200001',       'CK6200001', 'CK',    '1', 5, null, '0', '0'),  -- magnetic card
    ('YB880011',      'YB880011',      '880011',  'YB-CPUK', '1', 6, null, '1', '8'),  -- insurance card
    ('1000001900001', '1000001900001', 'YG000001', 'SLE4442', '1', null, 1, '0', '0'); -- staff card of operator 1

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values
    (1, 1, 200.00, '0'), (2, 1, 50.00, '1'), (3, 1, 0, '0'), (5, 1, 80.50, '0'),
    (6, 1, 0, '0'), (7, 1, 0, '0'), (8, 1, 0, '0');

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00) values
    (1, '000000000001', 1, '1', to_char(current_date, 'YYYYMMDD'), 2001);
