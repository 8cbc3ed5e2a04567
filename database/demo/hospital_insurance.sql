-- The insured charge's demo: an insured patient of the city centre (fee class 3; the centre kind
-- is 'A', the class's own code, which the centre's prices, diseases and patient kinds carry too)
-- registered for today with the centre, insured items (the head CT above its insurance ceiling),
-- two special diseases of the centre's group, the reply keys of the extra amounts, and the
-- exception record on.
update IC_YBBRLB set YBZXLB = 'A', SFXNH0 = '0', FBMGZ0 = '990000000000', SFMLXZ = 1 where FBBH00 = 3 and YBLB00 = 'A';
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values
    (30, 'MZ0000000030', '医保演示', '男', '19700520', 3, 'A', '440100000001', 'Y0000001', '1')
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (30, 1, 200, 200, '0') on conflict do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (30, 'YB0000000030', 30, '1', to_char(sysdate(), 'YYYYMMDD'), 2001, '普通', 'MZ0000000030')
    on conflict do nothing;
update BM_SFXMJG set YBSFSX = '150' where SFXMID = 1004 and YBZXLB = 'A' and FBBH00 = 3;
insert into BM_TSBZB0 (BH0000, MC0000, YBZXLB) values ('TS001', '高血压病', 'A'), ('TS002', '糖尿病', 'A')
    on conflict (BH0000) do update set YBZXLB = excluded.YBZXLB;
insert into BM_YBBCLX (YBYLZD, YBBL00) values ('YBYL01', 'ylzfje'), ('YBYL02', 'cfdxje'), ('YBYL03', 'sbzfe0')
    on conflict do nothing;
update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_SFCLYBJKDFS';
