-- The prepayment records to query, reprint, void and report on: a second branch with its cashier
-- desk, a month of movements of six patients by the demo cashier and the auditor (who works at the
-- second branch) in cash, transfer, bank card and e-wallet, deposits, refunds and voids, one
-- movement handed in, and voided invoices and registration slips. Each account holds exactly what
-- its movements add up to. The cashier and the auditor open the four prepayment reports.
insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, YYBZ10, YYBZ20, FLAG00)
    values ('002', '示范市第一人民医院东院', '示范东院', '', '', '0') on conflict do nothing;
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00) values
    (9901, '东院收费处', '002', '0', 'DYSFC', '1') on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values
    (8101, 'Y8101', '预交甲', '男', '19700312', 1), (8102, 'Y8102', '预交乙', '女', '19820615', 1),
    (8103, 'Y8103', '预交丙', '男', '19911120', 1), (8104, 'Y8104', '预交丁', '女', '19650704', 1),
    (8105, 'Y8105', '预交戊', '男', '20010101', 1), (8106, 'Y8106', '预交己', '女', '19780909', 1);
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values
    ('SFY', '4', '4217'), ('SFY', '4', '4218'), ('SFY', '4', '4223'), ('SFY', '4', '4236'),
    ('SHY', '4', '4217'), ('SHY', '4', '4218'), ('SHY', '4', '4223'), ('SHY', '4', '4236'), ('SHY', '4', '4134')
    on conflict do nothing;

do $$
declare
    d date;
    n integer := 0;
    v_brid numeric;
    v_czy integer;
    v_name varchar;
    v_dept integer;
    v_method integer;
    v_mname varchar;
    v_amount numeric;
    v_flag varchar;
    v_pjh numeric;
    v_type integer;
    v_time varchar;
begin
    for i in 0..29 loop
        d := current_date - 29 + i;
        for k in 0..3 loop
            n := n + 1;
            v_brid := 8101 + (n % 6);
            -- the demo cashier at the main branch, the auditor at the east branch
            if k % 2 = 0 then v_czy := 1; v_name := '演示收费员'; v_dept := 1001;
            else v_czy := 2; v_name := '演示审核员'; v_dept := 9901; end if;
            v_method := (array[1, 2, 8, 18])[1 + (n % 4)];
            v_mname := (array['现金', '转账', '银行卡', '电子钱包'])[1 + (n % 4)];
            -- every seventh a refund, every eleventh voided
            v_flag := case when n % 7 = 0 then '1' else '0' end;
            v_amount := case when v_flag = '1' then -(10 + n % 5 * 5) else 50 + (n % 9) * 10 end;
            if n % 11 = 0 and v_method <> 18 then
                v_flag := case v_flag when '0' then '2' else '3' end;
            end if;
            v_time := to_char(time '08:30' + (k * 2 + n % 3) * interval '1 hour' + (n % 50) * interval '1 minute', 'HH24:MI:SS');
            v_type := case when v_amount < 0 then 2 else 7 end;
            v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
            insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, BRID00, XM0000, BRZJE0, XJJE00, ZZJE00, YHKJE0, DZQBJE,
                                   CZY000, CZYXM0, DYRQ00, DYSJ00, SFDY00, PJZT00, HSRQ00, HSSJ00, HSCZXM, CZYKS0)
            select v_pjh, v_type, (select PLMC00 from BM_PJLXB0 where PLBH00 = v_type),
                   case v_type when 7 then 'D' else 'T' end || lpad(n::text, 6, '0'), v_brid, b.BRXM00, v_amount,
                   case when v_method = 1 then v_amount else 0 end, case when v_method = 2 then v_amount else 0 end,
                   case when v_method = 8 then v_amount else 0 end, case when v_method = 18 then v_amount else 0 end,
                   v_czy, v_name, to_char(d, 'YYYYMMDD'), v_time, 'Y', case when v_flag in ('2', '3') then '1' else '0' end,
                   case when v_flag in ('2', '3') then to_char(d, 'YYYYMMDD') end,
                   case when v_flag in ('2', '3') then '17:30:00' end,
                   case when v_flag in ('2', '3') then v_name end, v_dept
              from BM_BRXXB0 b where b.BRID00 = v_brid;
            insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                                   PJH000, PJXH00, CZYKS0, JKBID0)
            select nextval('SQ_SF_BRJFB0_DJH000'), v_brid, 1, v_amount, to_char(d, 'YYYYMMDD'), v_time, v_method, v_mname,
                   v_flag, v_czy, v_name, v_pjh::text, q.PJXH00, v_dept,
                   -- the first day was handed in at the end of it
                   case when i = 0 then 900001 else 0 end
              from SF_PJSYQK q where q.PJH000 = v_pjh;
            if v_flag in ('2', '3') then
                -- the void's reversal row, under the same flag and receipt
                insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                                       PJH000, PJXH00, CZYKS0)
                select nextval('SQ_SF_BRJFB0_DJH000'), v_brid, 1, -v_amount, to_char(d, 'YYYYMMDD'), '17:30:00', v_method,
                       v_mname, v_flag, v_czy, v_name, v_pjh::text, q.PJXH00, v_dept
                  from SF_PJSYQK q where q.PJH000 = v_pjh;
            end if;
        end loop;
        -- a voided invoice and a voided registration slip every fifth day
        if i % 5 = 0 then
            insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, BRID00, XM0000, BRZJE0, XJJE00, ZZJE00, YHKJE0, DZQBJE,
                                   CZY000, CZYXM0, DYRQ00, DYSJ00, SFDY00, PJZT00, HSRQ00, HSSJ00, HSCZXM, CZYKS0)
            values (nextval('SQ_SF_PJSYQK_PJH000'), 1, '门诊发票', 'F' || lpad(i::text, 6, '0'), 8101 + i % 6, '预交甲', 36.5,
                    30, 0, 6.5, 0, 1, '演示收费员', to_char(d, 'YYYYMMDD'), '10:00:00', 'Y', '1',
                    to_char(d, 'YYYYMMDD'), '10:20:00', '演示收费员', 1001),
                   (nextval('SQ_SF_PJSYQK_PJH000'), 0, '挂号单', 'G' || lpad(i::text, 6, '0'), 8102 + i % 5, '预交乙', 5,
                    5, 0, 0, 0, 2, '演示审核员', to_char(d, 'YYYYMMDD'), '09:00:00', 'Y', '1',
                    to_char(d, 'YYYYMMDD'), '09:10:00', '演示审核员', 9901);
        end if;
    end loop;
    -- each account: what its movements add up to, cash apart from the rest
    insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00)
    select m.BRID00, 1, sum(m.JFJE00), sum(case when m.ZFFS00 = 1 then m.JFJE00 else 0 end),
           sum(case when m.ZFFS00 = 1 then 0 else m.JFJE00 end), 0
      from SF_BRJFB0 m where m.BRID00 between 8101 and 8106 group by m.BRID00;
end $$;

-- the papers written by hand above carry what a writer's papers carry
call kv_pj_complete_papers();
