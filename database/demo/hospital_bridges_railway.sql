-- The railway scheme: 广铁一, a 广铁医保 patient with a visit today that the visit search (F5, with
-- SF_SFQYGTYBJK switched on) takes to the railway interface (its simulator plays the scheme,
-- build/bin/hg-sim/), and his 门慢 settlement of yesterday, serial GTLS000001, that raildemo
-- reverses at the scheme.
insert into BM_BRFBB0 (FBBH00, FBMC00) values (98, '广铁医保') on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values
    (9893, 'MZ0000009893', '广铁一', '男', '19820303', 98, '0', '440100198203030031');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9893, '000000009893', 9893, '0', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 3, 98, 1, 2001, 701, '陈医生'),
    (9894, '000000009894', 9893, '0', to_char(current_date - 1, 'YYYYMMDD'), '09:10:00', 2001, '1', '1', 3, 98, 1, 2001, 701, '陈医生');

-- Yesterday's settlement of the 门慢 visit: 35.00, 10.00 of it from the personal account.
insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00, FBBH00, SFYB00, GRZHZF, TCJJZF) values
    (9893601, 98936001, 9893, to_char(current_date - 1, 'YYYYMMDD'), '09:40:00', 1, 35.00, 0, 98, 'Y', 10.00, 25.00);
insert into SF_GTYBDJ (BRID00, JZDH00, ZHYE00, CXZT00, PWYXLH, PWYLX0, PZJE00, PGRBH0, PGRZH0) values
    (9893, 9893601, 188.50, '1', 'GTLS000001', '13', 35.00, 'GT-P1', 10.00);
