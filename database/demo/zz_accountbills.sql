-- Rows to try the public-medical and contract-unit statements, the fee change daily report, the
-- fee-category changes and the operation log with:
--   the certificate heads GY, GY52 (公医), SGY (市公医), GF and TY (公费): every demo certificate
--   number begins with one of them, so the card windows, which then accept only numbers under a
--   kept head, still take the demo patients' own;
--   a city public-medical patient 冯市医 with two invoices of today, merged into sheet 1 of
--   市公医记帐单 beside 公医记帐单's sheet 1 (the 公医 patients' invoices and that sheet are in
--   hospital_sheets_gf.sql);
--   three fee-category changes and log rows of several tables (a card change of 严公医's card, a
--   table outside the list, a content with "%"). The fee change daily report reads today's demo
--   reductions and discounts; refunds and corrections are what the desk's windows record.
-- The contract units' patients, their fees and settlements are the registration demo's.
insert into BM_GYZTWH (BRLB00, ZTBH00, WHR000, SFYX00, FBBH00) values
    ('0', 'GY', 1, 'Y', 4), ('0', 'GY52', 1, 'Y', 4), ('0', 'SGY', 1, 'Y', 5), ('0', 'GF', 1, 'Y', 2), ('0', 'TY', 1, 'Y', 2)
    on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRGFZH) values
    (7401, 'MZ0000007401', '冯市医', '女', '19560606', 5, '0', 'SGY7401');
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CZYXM0, CXJZDH, HJJE00, ZFJE00, JZJE00, FBBH00, YBLB00)
select 9074000000000 + i, 7074000000000 + i, 7401, to_char(current_date, 'YYYYMMDD'), to_char(time '09:00' + i * interval '5 minutes', 'HH24:MI:SS'),
       1, '演示收费员', 0, 30.00 * i, 3.00, 30.00 * i - 3.00, 5, '0'
  from generate_series(1, 2) i;
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, CZY000, SFDY00, CZYXM0, FPDYRQ, FPDYSJ, XM0000, XB0000)
select j.PJH000, j.PJH000, lpad((7400000 + (j.JZDH00 - 9074000000000))::text, 8, '0'), 7401,
       lpad((740000 + (j.JZDH00 - 9074000000000))::text, 12, '0'), j.HJJE00, 3.00, j.HJJE00 - 3.00, 1, 'Y', '演示收费员',
       j.JZRQ00, j.JZSJ00, '冯市医', '女'
  from SF_JZB000 j where j.JZDH00 between 9074000000001 and 9074000000002;
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select PJH000, 11, '西药费', 15.00, 0.2 from SF_PJSYQK where PJH000 between 7074000000001 and 7074000000002
union all
select PJH000, 16, '治疗费', BRZJE0 - 15.00, 0 from SF_PJSYQK where PJH000 between 7074000000001 and 7074000000002;
do $$
declare
    v_sheet numeric := 0; v_group numeric; v_msg varchar; v_detail varchar;
begin
    call SP_SF_GYJZD_SAVE(2, to_char(current_date, 'YYYYMM'), 1, '', '7074000000001,7074000000002', '7401,7401',
                          v_sheet, v_group, v_msg, v_detail);
    if v_msg <> '' then raise exception 'demo city sheet: % %', v_msg, v_detail; end if;
end $$;

-- fee-category changes at the outpatient desk
insert into BM_BRCZRZ (BRID00, BZ0000, CZRQ00, CZSJ00, CZY000, CZYXM0, OLDXX0, NEWXX0) values
    (5201, '门诊费别修改', to_char(current_date, 'YYYYMMDD'), '08:35:00', 1, '演示收费员', '自费', '公医'),
    (5202, '门诊费别修改', to_char(current_date, 'YYYYMMDD'), '09:12:00', 1, '演示收费员', '自费', '公医'),
    (7401, '门诊费别修改', to_char(current_date - 1, 'YYYYMMDD'), '16:20:00', 1, '演示收费员', '公医', '市公医');

-- the operation log of yesterday and today
insert into XT_XTCZRZ (CZTABLE, CZLX00, CZRYBM, DATAID, CZNR00, CZRQ00, CZSJ00) values
    ('BM_BRXXB0', 1, 1, '5201', '修改病人基本信息:联系电话 13800000000 -> 13900000000', to_char(current_date - 1, 'YYYYMMDD'), '10:00:00'),
    ('IC_YHXX00', 3, 1, '5201', '换卡:旧卡号 GY5201A 新卡号 GY5201B', to_char(current_date - 1, 'YYYYMMDD'), '15:30:00'),
    ('XT_YHZB00', 0, 9, '1', '新增用户组别:收费组', to_char(current_date, 'YYYYMMDD'), '08:05:00'),
    ('SF_BRZHXX', 1, 1, '5202', '帐户状态:冻结 -> 正常(100%可用)', to_char(current_date, 'YYYYMMDD'), '09:45:00'),
    ('BM_YYSFXM', 2, 9, '9003', '删除收费项目:病历工本费', to_char(current_date, 'YYYYMMDD'), '11:20:00');

-- The demo cashier may prepare the statements and look back.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', k from unnest(array['4127', '4128', '4130', '4147', '4191', '4192', '4229', '4231', '4232', '4233', '4247']) k
    on conflict do nothing;
