-- A registration whose slip can be printed: 张三 at 内科门诊, with its fee document, receipt and
-- settlement; and a registration clerk who sees every slip in the preview first (MZGHD0 "N").
insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)
    values (3, '演示挂号员', 'GHY', 1002, '1');
insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (3, 'MZGHD0', 'N');

insert into BM_FPXM00 (FPXMID, XMMC00) values (1, '挂号费'), (2, '诊查费'), (3, '材料费');
insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, MZFPID) values
    (9001, '挂号费', 1.00, 1), (9002, '诊查费', 5.00, 2), (9003, '病历工本费', 1.00, 3)
    on conflict (SFXMID) do update set MZFPID = excluded.MZFPID;

insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, ZSXX00, PJH000) values
    (2, '000000000002', 1, '1', to_char(current_date, 'YYYYMMDD'), 2001, '1', '3诊室', 900001);
insert into SF_BRFY00 (DJH000, MZID00, HJJE00) values (800001, 2, 7.00);
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, ZFBL00) values
    (800001, 1, 9001, 1.00, 1), (800001, 2, 9002, 5.00, 1), (800001, 3, 9003, 1.00, 1);
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00) values (900001, 1, 7.00);
insert into sf_jzb000 (JZDH00, PJH000, MZID00) values (700001, 900001, 2);
insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00) values
    (700001, 1, '挂号费', 1.00, 1), (700001, 2, '诊查费', 5.00, 1), (700001, 3, '病历工本费', 1.00, 1);

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
