-- Draws the serial of one settlement statement and records its issue, with the server's date the
-- statement prints: 'V' drawn for the preview, 'D' drawn for printing at once. Neither says it
-- reached paper; SF_SF_JSDDY marks the serial printed once the output succeeded. The desk calls
-- it in a short unit of its own once the statement has its items and its template.
create function SF_SF_JSDLSH(p_jzdh numeric, p_kind integer, p_czy integer, p_czyxm varchar, p_mode varchar,
                             out o_lsh numeric, out o_dyrq varchar)
language plpgsql as $$
declare
    v_now timestamp := sysdate();
begin
    p_czy := kv_operator_or(p_czy);  -- the session's operator, whatever the caller names
    if p_jzdh is null or not exists (select 1 from SF_JZB000 where JZDH00 = p_jzdh) then
        perform kv_raise(concat('结算单', coalesce(p_jzdh::text, ''), '不存在,不能打印结算单'));
    end if;
    if p_mode is null or p_mode not in ('D', 'V') then
        perform kv_raise(concat('结算单的打印方式', coalesce(p_mode, ''), '不正确'));
    end if;
    o_lsh := nextval('SQ_BM_JSD000_LSH000');
    o_dyrq := to_char(v_now, 'YYYYMMDD');
    insert into BM_JSD000 (LSH000, JZDH00, DYLB00, CZY000, CZYXM0, DYRQ00, DYSJ00, DYFS00)
    values (o_lsh, p_jzdh, case when p_kind = 1 then 1 else 0 end, p_czy, left(p_czyxm, 30),
            o_dyrq, to_char(v_now, 'HH24:MI:SS'), p_mode);
end $$;
CALL kv_grant('SF_SF_JSDLSH', 'definer');

-- The statement of a drawn serial reached the printer (at once or from its preview).
create function SF_SF_JSDDY(p_lsh numeric) returns void
language plpgsql as $$
begin
    update BM_JSD000 set DYFS00 = 'P' where LSH000 = p_lsh;
    if not found then
        perform kv_raise(concat('结算单流水号', coalesce(p_lsh::text, ''), '不存在'));
    end if;
end $$;
CALL kv_grant('SF_SF_JSDDY', 'definer');
