-- SP_SF_MZCFQD_TEMPTJ: the rows of a settlement's prescription fee list under a new list id: for each
-- dispensing window (the pharmacy of the settled prescriptions) a heading, the patient line and each
-- prescription with its items; then the items that came from no prescription under a heading of
-- their own. The items are the settlement's fee lines, so they add up to its lines. The desk reads
-- and deletes the rows in the same unit.
create procedure SP_SF_MZCFQD_TEMPTJ(AS_GHH000 varchar, AS_JZDH00 varchar, inout AD_ID0000 numeric default null,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_jzdh numeric;
    v_ghh varchar := trim(coalesce(AS_GHH000, ''));
    v_id numeric;
    v_n integer := 0;
    v_patient varchar;
    v_window integer;
    v_cf numeric;
    l record;
begin
    AD_ID0000 := null; AS_YHMSG0 := ''; AS_SYSMSG := '';
    if trim(coalesce(AS_JZDH00, '')) !~ '^[0-9]{1,14}$' then
        AS_YHMSG0 := concat('结算单号', coalesce(AS_JZDH00, ''), '不正确!');
        return;
    end if;
    v_jzdh := trim(AS_JZDH00)::numeric;
    if v_ghh = '' then v_ghh := '0'; end if;
    if length(v_ghh) > 12 then
        AS_YHMSG0 := concat('挂号号', v_ghh, '超过12位!');
        return;
    end if;
    select concat('姓名:', b.BRXM00, '  性别:', b.BRXB00, case when v_ghh <> '0' then concat('  挂号号:', v_ghh) end)
      into v_patient
      from SF_JZB000 j join BM_BRXXB0 b on b.BRID00 = j.BRID00
     where j.JZDH00 = v_jzdh;
    if not found then
        AS_YHMSG0 := concat('结算单', v_jzdh::text, '不存在!');
        AS_SYSMSG := concat('SF_JZB000.JZDH00=', v_jzdh::text);
        return;
    end if;
    v_id := nextval('SQ_BM_MZCFQD_TEMP00_ID0000');
    -- one pass over the settled lines in print order: a heading where the dispensing window
    -- changes, a prescription line where the prescription does
    for l in select case when c.CFLSH0 is null then null else coalesce(c.YFBMBH, 0) end as window_no,
                    k.BMMC00 as window_name, c.CFLSH0, c.CFLX00, c.ZYDJS0,
                    coalesce(nullif(trim(m.XMMC00), ''), i.XMMC00, '未知项目') as name, m.XMSL00 as qty,
                    coalesce(nullif(trim(m.XMDW00), ''), i.DW0000) as unit, m.XMDJ00 as price,
                    coalesce(m.HJJE00, 0) as amount
               from SF_BRFY00 f
               join SF_FYMX00 m on m.DJH000 = f.DJH000
               left join YF_MZCF00 c on m.YDJLX0 = '0' and c.CFLSH0 = m.YDJH00
               left join BM_BMBM00 k on k.BMBH00 = c.YFBMBH
               left join BM_YYSFXM i on i.SFXMID = m.XMBH00
              where f.JZDH00 = v_jzdh
              order by 1 nulls last, c.CFLSH0, f.DJH000, m.XH0000 loop
        if v_n = 0 or l.window_no is distinct from v_window then
            v_n := v_n + 1;
            insert into BM_MZCFQD_TEMP00 (ID0000, DYID00, FYCK00)
            values (v_id, v_n, case when l.window_no is null then '其他 收费项目'
                                    else left(concat(coalesce(l.window_name, '药房'), ' 取药窗口'), 60) end);
            if l.window_no is not null or v_n = 1 then
                v_n := v_n + 1;
                insert into BM_MZCFQD_TEMP00 (ID0000, DYID00, BRXX00) values (v_id, v_n, left(v_patient, 100));
            end if;
            v_window := l.window_no;
            v_cf := null;
        end if;
        if l.CFLSH0 is not null and l.CFLSH0 is distinct from v_cf then
            v_n := v_n + 1;
            insert into BM_MZCFQD_TEMP00 (ID0000, DYID00, MC0000, BZ0001)
            values (v_id, v_n, concat('处方号:', l.CFLSH0::text),
                    left(concat(coalesce(l.CFLX00, '处方'), case when l.ZYDJS0 > 0 then concat(' ', l.ZYDJS0::text, '剂') end), 40));
            v_cf := l.CFLSH0;
        end if;
        v_n := v_n + 1;
        insert into BM_MZCFQD_TEMP00 (ID0000, DYID00, MC0000, SL0000, BZ0000, DJ0000, JE0000)
        values (v_id, v_n, left(l.name, 100), rtrim(to_char(l.qty, 'FM9999999990.9999'), '.'),
                left(l.unit, 30), case when l.price = round(l.price, 2) then to_char(l.price, 'FM9999999990.00')
                                 else rtrim(to_char(l.price, 'FM9999999990.0000'), '0') end, to_char(l.amount, 'FM9999999999990.00'));
    end loop;
    AD_ID0000 := v_id;
end $$;
CALL kv_grant('SP_SF_MZCFQD_TEMPTJ', 'definer');
