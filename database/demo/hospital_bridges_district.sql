-- The district schemes at the fee desk: 林职工 (番禺医保, the employees' bridge) and 陈居民 (番禺居民医保,
-- the residents' bridge) each have a visit today; F5 in 门诊病人费用处理 reaches the bridge simulators
-- (si.ini, si_jm.ini and the scenarios hnhisbridge-sim/, hnbridge-sim/ next to the program) once the
-- site parameters SF_SFQYPYYBJK and SF_SFQYPYJMYBJK are 'Y' (the README says how).
insert into BM_BRFBB0 (FBBH00, FBMC00) values (97, '番禺医保') on conflict (FBBH00) do update set FBMC00 = '番禺医保';
insert into BM_BRFBB0 (FBBH00, FBMC00) values (96, '番禺居民医保') on conflict (FBBH00) do update set FBMC00 = '番禺居民医保';
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, YBZXLB) values (96, 'PJ01', '番禺居民医保', 'PJ');

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values
    (9851, 'MZ0000009851', '林职工', '男', '19750315', 97, '0', '440126197503150031'),
    (9852, 'MZ0000009852', '陈居民', '女', '19620808', 96, 'PJ01', '440126196208080042');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9851, '000000009851', 9851, '0', to_char(current_date, 'YYYYMMDD'), '09:10:00', 2001, '1', '1', 3, 97, 1, 2001, 701, '陈医生'),
    (9852, '000000009852', 9852, '0', to_char(current_date, 'YYYYMMDD'), '09:20:00', 2001, '1', '1', 3, 96, 1, 2001, 701, '陈医生');

-- The special diseases of the two schemes (the simulators approve 高血压 for 林职工 and 糖尿病 for 陈居民).
insert into bm_pybzbm (bzdm00, bzmc00, jcxmlb) values
    ('MT001', '高血压', '1'),
    ('MT002', '糖尿病', '1'),
    ('MT003', '慢性肾功能衰竭(透析)', '2'),
    ('MT004', '恶性肿瘤(放化疗)', '3'),
    ('MT005', '器官移植术后抗排异', '2');
insert into bm_pyjmbz (bzdm00, bzmc00, jcxmlb) values
    ('MM001', '高血压', '1'),
    ('MM002', '糖尿病', '1'),
    ('MM003', '冠心病', '1'),
    ('MT101', '恶性肿瘤门诊治疗', '3'),
    ('MT102', '慢性肾功能衰竭门诊透析', '2');
