-- The fee desk's cover of a visit: the city public-medical and poverty classes beside 公医, the
-- diseases whose documents take discounted prices and the poverty prices, and a limit of three
-- insured-category changes per patient with the reasons the cashier picks from.
insert into BM_BRFBB0 (FBBH00, FBMC00, PY0000, BRLBJC) values
    (5, '市公医', 'SGY', '市公医'),
    (6, '特困', 'TK', '特困')
    on conflict do nothing;
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (5, '0', '市公医'), (6, '0', '特困') on conflict do nothing;

insert into sf_yhbz00 (YHBZID, YHBZMC, PY0000) values (1, '糖尿病', 'TNB'), (2, '高血压', 'GXY');
insert into sf_yhbzmx (YHBZID, SFYP00, XMBM00, YHDJ00) values
    (1, 'Y', 50001, 10.00),   -- 阿莫西林胶囊 12.50
    (1, 'N', 1001, 36.00),    -- 胸部正位片 45.00
    (1, 'N', 1007, 12.00),    -- 血常规 15.00
    (2, 'Y', 50002, 15.80);   -- 布洛芬缓释胶囊 18.60
insert into sf_tkbz00 (FBMC00, SFYP00, XMBM00, TKDJ00) values
    ('特困', 'Y', 50001, 6.25),
    ('特困', 'Y', 50002, 9.30),
    ('特困', 'N', 1001, 22.50),
    ('特困', 'N', 1007, 7.50);

update XT_XTCS00 set VALUE0 = '3', BZ0000 = '病人身份变更,录入错误,医保转自费,公医证件补交'
 where NAME00 = 'SF_XZXGTBLBCS';
