-- Demo rows of the card issue: blank cards to hand out, the window's dictionaries, a staff member
-- with his own patient record and an insurance class.

insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, YGBH00, ICKLB0, YWCZ00) values
    ('1000001000101', '1000001000101', 'M000101', 'SLE4442', '0', null, null, '0', '0'),  -- blank IC cards
    ('1000001000102', '1000001000102', 'M000102', 'SLE4442', '0', null, null, '0', '0'),
    ('6200101',       '6200101',       'CK6200101', 'CK',    '0', null, null, '0', '0'),  -- blank magnetic card
    ('1000001000103', '1000001000103', 'M000103', 'SLE4442', '2', 3, null, '0', '0'),     -- reported lost
    ('1000001900002', '1000001900002', 'YG000002', 'SLE4442', '1', null, 2, '0', '0');    -- staff card of operator 2

insert into BM_BRZTB0 (ZTBH00, ZTMC00) values (1, '在职'), (2, '退休'), (3, '离休'), (4, '无业');
insert into BM_BRQTLB (QTLBBH, QTLBMC) values (1, '普通'), (2, '军人'), (3, '残疾人');
insert into BM_FWBJ00 (FWBH00, QTLBMC, PYSM00, WBSM00) values
    (1, '本市', 'BS', 'SY'), (2, '外市', 'WS', 'QY'), (3, '外省', 'WS', 'QI'), (4, '港澳台', 'GAT', 'IIC');

-- The four address levels of the card issue (the registration's address words have no level).
insert into BM_BRXXZD (XXZDID, ZDLB00, MC0000, PY0000, WB0000, FJDID0, SFYX00, SFMRZ0) values
    (1,  1, '示范省',     'SFS',  'FAI', 0, 'Y', '0'),
    (2,  1, '邻近省',     'LJS',  'WTI', 0, 'Y', '1'),
    (11, 2, '示范市',     'SFS',  'FAY', 1, 'Y', '0'),
    (12, 2, '东湖县',     'DHX',  'AIE', 1, 'Y', '1'),
    (21, 3, '城关镇',     'CGZ',  'FUQ', 11, 'Y', '0'),
    (22, 3, '新华街道',   'XHJD', 'UWT', 11, 'Y', '1'),
    (31, 4, '人民路社区', 'RMLSQ','WNK', 21, 'Y', '1');

update IC_YBBRLB set PYSM00 = 'SYBZX', WBSM00 = 'YWK' where YBLB00 = 'A' and FBBH00 = 3;

-- A staff member whose patient record is linked to his staff record (no visit card yet).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRMZ00, BRGJ00) values
    (90001, 'YG0000000001', '演示审核员', '女', '19850612', 1, '0', '汉族', '中国');
update BM_YGBM00 set BRID00 = 90001, YGXZ00 = '1', XB0000 = '女' where YGBH00 = 2;

