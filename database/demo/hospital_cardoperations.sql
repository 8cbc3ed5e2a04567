-- Demo rows of the card operations and the patient edit: a patient whose only card is void (a
-- re-issue), a citizen card holder, an insured patient with an insurance-class card, a patient in
-- hospital, a self-pay patient to link, blank cards with a deposit, card passwords (set by the
-- database tool, as they depend on the installation's keys) and the approvers.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, BRZJLX, BRZJBH, BRLX00, JKRQ00) values
    (9861, 'MZ0000009861', '陈补卡', '男', '19781012', 1, '0', '0', '身份证', '440100197810120031', '复诊', '20261101'),
    (9862, 'MZ0000009862', '陈市民', '女', '19860605', 1, '0', '0', '身份证', '440100198606050042', '初诊', '20261102'),
    (9863, 'MZ0000009863', '陈医保', '男', '19630218', 3, 'A', 'YB9863', '身份证', '440100196302180053', '复诊', '20261103'),
    (9864, 'MZ0000009864', '陈住院', '女', '19550930', 1, '0', '0', '身份证', '440100195509300064', '复诊', '20261104'),
    (9865, 'MZ0000009865', '陈自费', '男', '19900101', 1, '0', '0', '身份证', '440100199001010075', '初诊', '20261105'),
    (9866, 'YG0000000004', '演示制卡员', '女', '19920808', 1, '0', '0', '身份证', '440100199208080086', '复诊', '20261106');
update BM_YGBM00 set BRID00 = 9866 where YGBH00 = 4;

insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0, YWCZ00) values
    ('1000001986101', '1000001986101', 'M986101', 'SLE4442', '3', 9861, '0', 10.00, '0'),  -- void: re-issue
    ('PTYBPT000000986201', 'PTYBPT000000986201', 'PT986201', 'SLE4442', '1', 9862, '0', 0, '9'),  -- citizen card
    ('YB880063', 'YB880063', '880063', 'YB-CPUK', '1', 9863, '2', 0, '8'),                 -- insurance class card
    ('1000001986301', '1000001986301', 'M986301', 'SLE4442', '2', 9863, '0', 10.00, '0'),  -- lost visit card
    ('1000001986401', '1000001986401', 'M986401', 'SLE4442', '1', 9864, '0', 10.00, '0'),
    ('1000001986501', '1000001986501', 'M986501', 'SLE4442', '1', 9865, '0', 10.00, '0'),
    ('1000001900004', '1000001900004', 'YG000004', 'SLE4442', '1', 9866, '0', 0, '0'),    -- staff card of operator 4
    ('1000001986901', '1000001986901', 'M986901', 'SLE4442', '0', null, '0', 10.00, '0'),  -- blank, deposit 10
    ('1000001986902', '1000001986902', 'M986902', 'SLE4442', '0', null, '0', 10.00, '0');

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values
    (9861, 1, 5.00, 5.00, '0'), (9862, 1, 100.00, 100.00, '0'), (9863, 1, 60.00, 60.00, '0'),
    (9864, 1, 30.00, 30.00, '0'), (9865, 1, 0, 0, '0'), (9866, 1, 20.00, 20.00, '0');
update IC_YHXX00 set YGBH00 = 4 where ICKH00 = '1000001900004';

insert into ZY_BRXXB0 (ZYID00, BRID00, RYRQ00) values (98641, 9864, '20261210');

insert into XT_SF0000 (DM0000, MC0000) values ('44', '广东省'), ('45', '广西壮族自治区'), ('43', '湖南省')
on conflict do nothing;

-- The approver of card and patient changes. The card change asks its own approver once
-- SF_HKSFSH is set to "Y" (the shipped row keeps the loader's default "N").
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'SF_SHRXKHWH', 'DEMOSH', '4', '演示：换卡、挂失与病人信息修改的审核人'
 where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_SHRXKHWH');
