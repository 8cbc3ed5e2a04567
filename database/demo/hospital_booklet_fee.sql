-- Demo rows of the record-booklet fee charged later: card holders found by name, record number,
-- identity number or card. 孙补本 (男) pays the booklet from his prepayment account; his namesake
-- (女) has nothing on hers and is refused; 钱补本 and 钱小本 hold record numbers that differ only where
-- one has "_", so a typed "_" is seen to match itself and "%" to match anything.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, BRZJLX, BRZJBH, BRLX00, JKRQ00) values
    (41191, 'MZ0000041191', '孙补本', '男', '19800315', 1, '0', '0', '身份证', '440100198003150017', '复诊', '20261201'),
    (41192, 'MZ0000041192', '孙补本', '女', '19920720', 1, '0', '0', '身份证', '440100199207200028', '复诊', '20261202'),
    (41193, 'BLB_4119', '钱补本', '男', '19751108', 1, '0', '0', '身份证', '440100197511080039', '复诊', '20261203'),
    (41194, 'BLBX4119', '钱小本', '女', '19881201', 1, '0', '0', '护照', 'E41194119', '初诊', '20261204');

insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0, YWCZ00) values
    ('1000001411901', '1000001411901', 'M4119101', 'SLE4442', '1', 41191, '0', 10.00, '0'),
    ('1000001411902', '1000001411902', 'M4119201', 'SLE4442', '1', 41192, '0', 10.00, '0'),
    ('1000001411903', '1000001411903', 'M4119301', 'SLE4442', '1', 41193, '0', 10.00, '0'),
    ('1000001411904', '1000001411904', 'M4119401', 'SLE4442', '1', 41194, '0', 10.00, '0');

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values
    (41191, 1, 50.00, 50.00, '0'), (41192, 1, 0, 0, '0'), (41193, 1, 20.00, 20.00, '0'), (41194, 1, 20.00, 20.00, '0');
