-- Public-medical account sheets to try 门诊记账单管理, 门诊记帐单查询 and the two dictionaries with:
--   categories 公医记帐单 (郑公医's kind 公医), 市公医记帐单 and 特困记帐单 (the certificate headers are
--   zz_accountbills.sql's, for the account-bill statistics);
--   this month's invoices of 公医 patients 严公医, 钱公医, 孙公医 and 郑公医: 49 of them already on
--   sheet 1 (第 1 组, one short of the 50 a sheet holds) and 8 more still free;
--   the outpatient hand-in cut-off 17:00:00 on every weekday (12:00:00 at the weekend).
-- It loads after the registration patients: 郑公医's invoices are among them.
insert into BM_GYFPHZ (HZDLB0, HZDMC0, HZDPY0, HZDWB0, BRLB00, FBBH00, SFYX00) values
    (1, '公医记帐单', 'GYJZD', '', '0', 4, 'Y'),
    (2, '市公医记帐单', 'SGYJZD', '', '0', 5, 'Y'),
    (3, '特困记帐单', 'TKJZD', '', '0', 6, 'Y');
select setval('SQ_BM_GYFPHZ_HZDLB0_ID0000', 3);

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRGFZH) values
    (5201, 'MZ0000005201', '严公医', '男', '19500101', 4, '0', 'GY5201'),
    (5202, 'MZ0000005202', '钱公医', '女', '19520202', 4, '0', 'GY5202'),
    (5203, 'MZ0000005203', '孙公医', '男', '19540303', 4, '0', 'GY_5203');

-- 57 invoices of this month (dates from the 1st up to today), every one with two lines:
-- 西药费 and 检查费, the drug line 10 % self-paid.
insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH)
select 9052000000000 + i, 7052000000000 + i, 5201 + (i % 3) - case when i % 10 = 0 then 5201 + (i % 3) - 2601 else 0 end,
       to_char(greatest(date_trunc('month', current_date)::date, current_date - (i % 15)), 'YYYYMMDD'),
       to_char(time '08:00' + (i * interval '7 minutes'), 'HH24:MI:SS'), 1, 0
  from generate_series(1, 57) i;
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, CZY000, SFDY00, CZYXM0,
                       FPDYRQ, FPDYSJ, XM0000, XB0000)
select j.PJH000, j.PJH000, lpad((5200000 + (j.JZDH00 - 9052000000000))::text, 8, '0'), j.BRID00,
       lpad((520000 + (j.JZDH00 - 9052000000000))::text, 12, '0'),
       50.00 + (j.JZDH00 - 9052000000000), 2.00, 48.00 + (j.JZDH00 - 9052000000000), 1, 'Y', '演示收费员',
       j.JZRQ00, j.JZSJ00, b.BRXM00, b.BRXB00
  from SF_JZB000 j join BM_BRXXB0 b on b.BRID00 = j.BRID00
 where j.JZDH00 between 9052000000001 and 9052000000057;
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select PJH000, 11, '西药费', 20.00, 0.1 from SF_PJSYQK where PJH000 between 7052000000001 and 7052000000057
union all
select PJH000, 13, '检查费', BRZJE0 - 20.00, 0 from SF_PJSYQK where PJH000 between 7052000000001 and 7052000000057;

-- the first 49 merged into sheet 1 of 公医记帐单 this month, as the window's save does it
do $$
declare
    v_sheet numeric := 0; v_group numeric; v_msg varchar; v_detail varchar;
    v_ids varchar; v_pats varchar;
begin
    select string_agg(PJH000::text, ',' order by PJH000), string_agg(BRID00::text, ',' order by PJH000)
      into v_ids, v_pats
      from (select q.PJH000, q.BRID00 from SF_PJSYQK q join BM_BRXXB0 b on b.BRID00 = q.BRID00
             where q.PJH000 between 7052000000001 and 7052000000057 and b.FBBH00 = 4
             order by q.PJH000 limit 49) s;
    call SP_SF_GYJZD_SAVE(1, to_char(current_date, 'YYYYMM'), 1, '', v_ids, v_pats, v_sheet, v_group, v_msg, v_detail);
    if v_msg <> '' then raise exception 'demo sheet: % %', v_msg, v_detail; end if;
end $$;

-- outpatient hand-in at 17:00 every day of the week
insert into XT_MRJKSJ (XQXH00, XQMC00, MRJKSJ, MZZYBZ) values
    (1, '星期一', '17:00:00', '0'), (2, '星期二', '17:00:00', '0'), (3, '星期三', '17:00:00', '0'),
    (4, '星期四', '17:00:00', '0'), (5, '星期五', '17:00:00', '0'), (6, '星期六', '12:00:00', '0'),
    (7, '星期日', '12:00:00', '0')
    on conflict do nothing;

-- The demo cashier keeps the sheets, their dictionaries and the sheet query (综合).
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4102'), ('SFY', '4', '4103'), ('SFY', '4', '4114'), ('SFY', '4', '4115')
    on conflict do nothing;

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
