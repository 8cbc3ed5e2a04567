-- Public-medical dictionaries, account sheets and the booking sheet's statistics.

-- SP_YK_GETPYWB: the input codes of a name. P_PY the capital pinyin initials of the first-level
-- GB2312 characters (GBK B0A1 to D7F9, which that level orders by pinyin); other characters stay
-- as they are, as the slips' initials do. P_WB the first keys of the characters' wubi codes
-- (BM_WBZD00). Both are cut to the 10 GBK bytes the dictionaries' code columns print in.
create procedure SP_YK_GETPYWB(P_HZ varchar, inout P_PY varchar default null, inout P_WB varchar default null)
language plpgsql as $$
declare
    starts integer[] := array[x'B0A1'::int, x'B0C5'::int, x'B2C1'::int, x'B4EE'::int, x'B6EA'::int, x'B7A2'::int,
                              x'B8C1'::int, x'B9FE'::int, x'BBF7'::int, x'BFA6'::int, x'C0AC'::int, x'C2E8'::int,
                              x'C4C3'::int, x'C5B6'::int, x'C5BE'::int, x'C6DA'::int, x'C8BB'::int, x'C8F6'::int,
                              x'CBFA'::int, x'CDDA'::int, x'CEF4'::int, x'D1B9'::int, x'D4D1'::int];
    letters char[] := array['A','B','C','D','E','F','G','H','J','K','L','M','N','O','P','Q','R','S','T','W','X','Y','Z'];
    ch varchar;
    b bytea;
    code integer;
    letter char;
begin
    P_PY := ''; P_WB := '';
    foreach ch in array regexp_split_to_array(coalesce(P_HZ, ''), '')
    loop
        letter := null;
        if ascii(ch) >= 128 then
            begin
                b := convert_to(ch, 'GBK');
            exception when others then
                b := null;  -- no GBK form: kept as it is
            end;
            if b is not null and length(b) = 2 then
                code := get_byte(b, 0) * 256 + get_byte(b, 1);
                if code between starts[1] and x'D7F9'::int then
                    for i in 1 .. array_length(starts, 1) loop
                        if code >= starts[i] then letter := letters[i]; end if;
                    end loop;
                end if;
            end if;
        end if;
        P_PY := P_PY || coalesce(letter::varchar, ch);
        -- wubi: the first key of the character's code; other characters stay as they are
        P_WB := P_WB || coalesce((select WBM000 from BM_WBZD00 where HZ0000 = ch), ch);
    end loop;
    P_PY := kv_gbk_cut(P_PY, 10);
    P_WB := kv_gbk_cut(P_WB, 10);
end $$;
CALL kv_grant('SP_YK_GETPYWB', 'definer');

-- SP_SF_GYBRJZD_EDIT00: one patient kind of a sheet category. "1" and "2" write the kind's row
-- (the save entry below has removed the category's rows before an edit), "3" deletes it. Refuses a
-- blank or too long name, a kind that is not an insured-patient category and an unknown mode. It
-- never commits.
create procedure SP_SF_GYBRJZD_EDIT00(AD_LBBH00 numeric, AS_LBMC00 varchar, AS_PY0000 varchar, AS_WB0000 varchar,
                                      AS_YBBRLB varchar, AS_FBBH00 varchar, AS_CZBZ00 varchar,
                                      inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_fb integer;
begin
    perform kv_require_module('Action_ZD_GYJZDWH');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AD_LBBH00 is null or AD_LBBH00 <= 0 then
        AS_YHMSG0 := '记账单类别编号无效!'; AS_SYSMSG := concat('AD_LBBH00=', AD_LBBH00); return;
    end if;
    if coalesce(AS_CZBZ00, '') not in ('1', '2', '3') then
        AS_YHMSG0 := '操作标志无效!'; AS_SYSMSG := concat('AS_CZBZ00=', AS_CZBZ00); return;
    end if;
    if trim(coalesce(AS_FBBH00, '')) !~ '^[0-9]{1,9}$' then
        AS_YHMSG0 := '病人费别无效!'; AS_SYSMSG := concat('AS_FBBH00=', AS_FBBH00); return;
    end if;
    v_fb := trim(AS_FBBH00)::integer;
    if AS_CZBZ00 = '3' then
        delete from BM_GYFPHZ where HZDLB0 = AD_LBBH00 and BRLB00 = AS_YBBRLB and FBBH00 = v_fb;
        return;
    end if;
    if trim(coalesce(AS_LBMC00, '')) = '' then
        AS_YHMSG0 := '请先输入记账单名称!'; return;
    end if;
    if length(trim(AS_LBMC00)) > 50 or length(trim(coalesce(AS_PY0000, ''))) > 20 or length(trim(coalesce(AS_WB0000, ''))) > 20 then
        AS_YHMSG0 := '记账单名称或编码太长!'; AS_SYSMSG := concat('AS_LBMC00=', AS_LBMC00); return;
    end if;
    if not exists (select 1 from IC_YBBRLB where YBLB00 = AS_YBBRLB and FBBH00 = v_fb) then
        AS_YHMSG0 := concat('病人类别', coalesce(AS_YBBRLB, ''), '(费别', v_fb, ')不存在!'); return;
    end if;
    insert into BM_GYFPHZ (HZDLB0, HZDMC0, HZDPY0, HZDWB0, BRLB00, FBBH00, SFYX00)
    values (AD_LBBH00, trim(AS_LBMC00), trim(coalesce(AS_PY0000, '')), trim(coalesce(AS_WB0000, '')), AS_YBBRLB, v_fb, 'Y')
    on conflict (HZDLB0, BRLB00, FBBH00) do update
       set HZDMC0 = excluded.HZDMC0, HZDPY0 = excluded.HZDPY0, HZDWB0 = excluded.HZDWB0, SFYX00 = 'Y';
end $$;
CALL kv_grant('SP_SF_GYBRJZD_EDIT00', 'definer');

-- SP_SF_GYBRJZD_SAVE: the category window's save in one entry: the checked kinds as two lists of
-- the same length (patient categories, fee classes; comma separated). Mode "1" takes a new code,
-- "2" replaces the category's kinds, "3" deletes the listed kinds; each kind through
-- SP_SF_GYBRJZD_EDIT00. The first refusal comes back with the kinds it names and the caller rolls
-- the unit back, so a failing kind leaves the category as it was. It never commits.
create procedure SP_SF_GYBRJZD_SAVE(AS_LBMC00 varchar, AS_PY0000 varchar, AS_WB0000 varchar,
                                    AS_YBBRLB varchar, AS_FBBH00 varchar, AS_CZBZ00 varchar,
                                    inout AD_LBBH00 numeric default null,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_lb varchar[] := string_to_array(coalesce(AS_YBBRLB, ''), ',');
    v_fb varchar[] := string_to_array(coalesce(AS_FBBH00, ''), ',');
begin
    perform kv_require_module('Action_ZD_GYJZDWH');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(array_length(v_lb, 1), 0) = 0 or coalesce(array_length(v_lb, 1), 0) <> coalesce(array_length(v_fb, 1), 0) then
        AS_YHMSG0 := '该记帐单所包含的病人类别不能为空,请重新选择！'; return;
    end if;
    if AS_CZBZ00 = '1' then
        AD_LBBH00 := nextval('SQ_BM_GYFPHZ_HZDLB0_ID0000');
    elsif AS_CZBZ00 in ('2', '3') then
        -- the category's rows: a second desk editing it waits here
        perform 1 from BM_GYFPHZ where HZDLB0 = AD_LBBH00 for update;
        if not found then
            AS_YHMSG0 := '该记账单类别已不存在,请刷新后再试!'; AS_SYSMSG := concat('HZDLB0=', AD_LBBH00); return;
        end if;
        if AS_CZBZ00 = '2' then
            delete from BM_GYFPHZ where HZDLB0 = AD_LBBH00;
        end if;
    end if;
    for i in 1 .. array_length(v_lb, 1) loop
        call SP_SF_GYBRJZD_EDIT00(AD_LBBH00, AS_LBMC00, AS_PY0000, AS_WB0000, v_lb[i], v_fb[i], AS_CZBZ00, AS_YHMSG0, AS_SYSMSG);
        if coalesce(AS_YHMSG0, '') <> '' then
            return;
        end if;
    end loop;
end $$;
CALL kv_grant('SP_SF_GYBRJZD_SAVE', 'definer');

-- SP_SF_GYJZDHZ: books one invoice onto a sheet: the invoice row takes the sheet, its lines are
-- added to the sheet's item lines, the sheet counts it. Refuses a voided invoice, one already on
-- another sheet, one of another patient and one whose patient is not of the category. Called by
-- the sheet save below with the sheet row locked. It never commits.
create procedure SP_SF_GYJZDHZ(AD_GYJZD0 numeric, AD_PJH000 numeric, AD_JZDLB0 numeric, AD_BRID00 numeric,
                               inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    q record;
begin
    perform kv_require_module('Action_ZH_JZDGL0');  -- the sheet save's right: the desk can call this step too
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select p.PJH000, p.PJXH00, p.BRID00, p.GYJZD0, p.PJZT00, p.ZFBZ00 into q
      from SF_PJSYQK p where p.PJH000 = AD_PJH000 for update;
    if not found then
        AS_YHMSG0 := concat('发票', AD_PJH000, '不存在!'); return;
    end if;
    if q.ZFBZ00 <> '0' or q.PJZT00 <> '0' then
        AS_YHMSG0 := concat('发票', coalesce(q.PJXH00, q.PJH000::text), '已作废或已变更,不能记帐,请重新查询!'); return;
    end if;
    if q.GYJZD0 <> 0 and q.GYJZD0 <> AD_GYJZD0 then
        AS_YHMSG0 := concat('发票', coalesce(q.PJXH00, q.PJH000::text), '已在记帐单', q.GYJZD0, '中,请重新查询!'); return;
    end if;
    if q.BRID00 is distinct from AD_BRID00 then
        AS_YHMSG0 := concat('发票', coalesce(q.PJXH00, q.PJH000::text), '不是该病人的发票!'); return;
    end if;
    if not exists (select 1 from BM_BRXXB0 b join BM_GYFPHZ c on c.BRLB00 = b.YBLB00 and c.FBBH00 = b.FBBH00
                    where b.BRID00 = q.BRID00 and c.HZDLB0 = AD_JZDLB0 and c.SFYX00 = 'Y') then
        AS_YHMSG0 := concat('发票', coalesce(q.PJXH00, q.PJH000::text), '的病人不属于该记帐单类别!'); return;
    end if;
    update SF_PJSYQK set GYJZD0 = AD_GYJZD0 where PJH000 = AD_PJH000;
    insert into SF_GYZDMX (GYJZD0, XMBH00, XMMC00, XMJE00, XMZFJE)
    select AD_GYJZD0, m.XMBH00, min(m.XMMC00), sum(m.XMJE00), round(sum(m.XMJE00 * m.ZFBL00), 2)
      from SF_PJSYMX m where m.PJH000 = AD_PJH000 group by m.XMBH00
    on conflict (GYJZD0, XMBH00) do update
       set XMJE00 = SF_GYZDMX.XMJE00 + excluded.XMJE00, XMZFJE = SF_GYZDMX.XMZFJE + excluded.XMZFJE;
    update SF_GYJZDH set FPZS00 = FPZS00 + 1 where GYJZD0 = AD_GYJZD0;
end $$;
CALL kv_grant('SP_SF_GYJZDHZ', 'definer');

-- SP_SF_GYJZD_SAVE: the sheet window's save of a group in one entry. AD_GYJZD0 the sheet the
-- window loaded (0 none: a new sheet), AS_LOADED the invoices it showed of it and AS_PJH000 /
-- AS_BRID00 the group's invoices and patients in list order (comma separated). Under the lock of
-- category and month (and of the sheet) the sheet must still hold exactly the invoices loaded:
-- otherwise another desk changed it and the save is refused. A loaded sheet is written anew with
-- its number and group number; a new one takes the next number and the next group number there.
-- At most SF_JZDFPS (50) invoices. Every invoice through SP_SF_GYJZDHZ. It never commits: the
-- caller commits or rolls back its unit.
create procedure SP_SF_GYJZD_SAVE(AD_JZDLB0 numeric, AS_FPNY00 varchar, AD_CZR000 numeric,
                                  AS_LOADED varchar, AS_PJH000 varchar, AS_BRID00 varchar,
                                  inout AD_GYJZD0 numeric default null, inout AD_ZH0000 numeric default null,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_ids numeric[];
    v_pats numeric[];
    v_loaded numeric[];
    v_now numeric[];
    v_max integer;
    v_sheet record;
    v_ts timestamp := sysdate();
    v_month varchar := trim(coalesce(AS_FPNY00, ''));
    v_given numeric;
begin
    AD_CZR000 := kv_operator_or(AD_CZR000);
    perform kv_require_module('Action_ZH_JZDGL0');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if v_month !~ '^[0-9]{4}(0[1-9]|1[0-2])$' then
        AS_YHMSG0 := '月份无效'; AS_SYSMSG := concat('AS_FPNY00=', AS_FPNY00); return;
    end if;
    if v_month > to_char(v_ts, 'YYYYMM') then
        AS_YHMSG0 := '合并年月不能是未来时间'; return;
    end if;
    begin
        v_ids := string_to_array(coalesce(AS_PJH000, ''), ',')::numeric[];
        v_pats := string_to_array(coalesce(AS_BRID00, ''), ',')::numeric[];
        v_loaded := coalesce(string_to_array(coalesce(AS_LOADED, ''), ',')::numeric[], '{}');
    exception when others then
        AS_YHMSG0 := '发票列表无效!'; AS_SYSMSG := SQLERRM; return;
    end;
    if coalesce(array_length(v_ids, 1), 0) = 0 then
        AS_YHMSG0 := '请先选择要分组的门诊发票后再进行本操作!'; return;
    end if;
    if array_length(v_ids, 1) <> coalesce(array_length(v_pats, 1), 0) then
        AS_YHMSG0 := '发票列表无效!'; AS_SYSMSG := 'AS_PJH000/AS_BRID00'; return;
    end if;
    if (select count(distinct x) from unnest(v_ids) x) <> array_length(v_ids, 1) then
        AS_YHMSG0 := '发票列表中有重复的发票!'; return;
    end if;
    v_max := case when SF_XT_GETCS('SF_JZDFPS', '50') ~ '^ *[0-9]{1,6} *$' then trim(SF_XT_GETCS('SF_JZDFPS', '50'))::integer else 50 end;
    if v_max <= 0 then v_max := 50; end if;
    if array_length(v_ids, 1) > v_max then
        AS_YHMSG0 := concat('分组的发票数不能超过', v_max, '张，请重新选择发票！'); return;
    end if;
    if not exists (select 1 from BM_GYFPHZ where HZDLB0 = AD_JZDLB0 and SFYX00 = 'Y') then
        AS_YHMSG0 := '该记帐单类别不存在或已停用!'; AS_SYSMSG := concat('JZDLB0=', AD_JZDLB0); return;
    end if;
    -- category and month: two desks saving there go one after the other
    perform pg_advisory_xact_lock(hashtextextended(concat('SF_GYJZDH:', AD_JZDLB0, ':', v_month), 0));
    v_given := coalesce(AD_GYJZD0, 0);
    -- the writes in a block of their own: a refused invoice undoes them, whatever the caller does next
    begin
    if coalesce(AD_GYJZD0, 0) > 0 then
        select * into v_sheet from SF_GYJZDH where GYJZD0 = AD_GYJZD0 for update;
        if not found or v_sheet.JZDLB0 <> AD_JZDLB0 or v_sheet.FPNY00 <> v_month then
            raise exception using errcode = 'KV901', message = '该记帐单已被其他操作员修改,请重新查询后再合并!',
                                  detail = concat('GYJZD0=', AD_GYJZD0);
        end if;
        select coalesce(array_agg(PJH000 order by PJH000), '{}') into v_now from SF_PJSYQK where GYJZD0 = AD_GYJZD0;
        if v_now <> (select coalesce(array_agg(x order by x), '{}') from unnest(v_loaded) x) then
            raise exception using errcode = 'KV901', message = concat('记帐单(第', v_sheet.ZH0000, '组)已被其他操作员修改,请重新查询后再合并!'),
                                  detail = concat('GYJZD0=', AD_GYJZD0);
        end if;
        delete from SF_GYZDMX where GYJZD0 = AD_GYJZD0;
        update SF_PJSYQK set GYJZD0 = 0 where GYJZD0 = AD_GYJZD0;
        update SF_GYJZDH set HBRQ00 = to_char(v_ts, 'YYYYMMDD'), HBSJ00 = to_char(v_ts, 'HH24:MI:SS'),
                             CZR000 = AD_CZR000, FPZS00 = 0
         where GYJZD0 = AD_GYJZD0;
        AD_ZH0000 := v_sheet.ZH0000;
    else
        if coalesce(array_length(v_loaded, 1), 0) > 0 then
            raise exception using errcode = 'KV901', message = '发票列表无效!', detail = 'AS_LOADED without a sheet';
        end if;
        AD_GYJZD0 := nextval('SQ_SF_PJSYQK_GYJZD0');
        select coalesce(max(ZH0000), 0) + 1 into AD_ZH0000 from SF_GYJZDH where JZDLB0 = AD_JZDLB0 and FPNY00 = v_month;
        insert into SF_GYJZDH (GYJZD0, JZDLB0, HBRQ00, HBSJ00, CZR000, DJZT00, DYBZ00, FPNY00, ZH0000, FPZS00)
        values (AD_GYJZD0, AD_JZDLB0, to_char(v_ts, 'YYYYMMDD'), to_char(v_ts, 'HH24:MI:SS'), AD_CZR000, '0', '0',
                v_month, AD_ZH0000, 0);
    end if;
    for i in 1 .. array_length(v_ids, 1) loop
        call SP_SF_GYJZDHZ(AD_GYJZD0, v_ids[i], AD_JZDLB0, v_pats[i], AS_YHMSG0, AS_SYSMSG);
        if AS_YHMSG0 <> '' then
            raise exception using errcode = 'KV901', message = AS_YHMSG0, detail = coalesce(AS_SYSMSG, '');
        end if;
    end loop;
    exception when sqlstate 'KV901' then
        get stacked diagnostics AS_YHMSG0 = message_text, AS_SYSMSG = pg_exception_detail;
        AD_GYJZD0 := v_given; AD_ZH0000 := null;
    end;
end $$;
CALL kv_grant('SP_SF_GYJZD_SAVE', 'definer');

-- SP_SF_GYJZDZBBT: the booking sheet's statistics of a sheet into BM_YYSFTJ under a new id: one row
-- per sheet (SFXM51 the sheet, BMBH00 its group number) with its invoice count, totals and the
-- amounts of invoice items 01-20, then the totals row (BMBH00 9999). The caller reads the rows by
-- the id and deletes them in the same unit.
create procedure SP_SF_GYJZDZBBT(AD_JZDH00 numeric, inout AD_ID0000 numeric default null,
                                 inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    h record;
begin
    perform kv_require_module('Action_ZH_JZDGL0');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_ID0000 := 0;
    select * into h from SF_GYJZDH where GYJZD0 = AD_JZDH00;
    if not found then
        AS_YHMSG0 := concat('记帐单', coalesce(AD_JZDH00::text, ''), '不存在!'); return;
    end if;
    AD_ID0000 := nextval('SQ_BM_YYSFTJ_ID0000');
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM51, SFXM50, XMHJ00, YPHJ00, SJJZ00,
                           SFXM01, SFXM02, SFXM03, SFXM04, SFXM05, SFXM06, SFXM07, SFXM08, SFXM09, SFXM10,
                           SFXM11, SFXM12, SFXM13, SFXM14, SFXM15, SFXM16, SFXM17, SFXM18, SFXM19, SFXM20)
    select AD_ID0000, h.ZH0000, h.GYJZD0,
           (select count(*) from SF_PJSYQK p where p.GYJZD0 = h.GYJZD0),
           coalesce(sum(d.XMJE00), 0), coalesce(sum(d.XMZFJE), 0), coalesce(sum(d.XMJE00 - d.XMZFJE), 0),
           sum(d.XMJE00) filter (where d.XMBH00 = 1), sum(d.XMJE00) filter (where d.XMBH00 = 2),
           sum(d.XMJE00) filter (where d.XMBH00 = 3), sum(d.XMJE00) filter (where d.XMBH00 = 4),
           sum(d.XMJE00) filter (where d.XMBH00 = 5), sum(d.XMJE00) filter (where d.XMBH00 = 6),
           sum(d.XMJE00) filter (where d.XMBH00 = 7), sum(d.XMJE00) filter (where d.XMBH00 = 8),
           sum(d.XMJE00) filter (where d.XMBH00 = 9), sum(d.XMJE00) filter (where d.XMBH00 = 10),
           sum(d.XMJE00) filter (where d.XMBH00 = 11), sum(d.XMJE00) filter (where d.XMBH00 = 12),
           sum(d.XMJE00) filter (where d.XMBH00 = 13), sum(d.XMJE00) filter (where d.XMBH00 = 14),
           sum(d.XMJE00) filter (where d.XMBH00 = 15), sum(d.XMJE00) filter (where d.XMBH00 = 16),
           sum(d.XMJE00) filter (where d.XMBH00 = 17), sum(d.XMJE00) filter (where d.XMBH00 = 18),
           sum(d.XMJE00) filter (where d.XMBH00 = 19), sum(d.XMJE00) filter (where d.XMBH00 = 20)
      from SF_GYZDMX d where d.GYJZD0 = h.GYJZD0;
    insert into BM_YYSFTJ (ID0000, BMBH00, SFXM51, SFXM50, XMHJ00, YPHJ00, SJJZ00,
                           SFXM01, SFXM02, SFXM03, SFXM04, SFXM05, SFXM06, SFXM07, SFXM08, SFXM09, SFXM10,
                           SFXM11, SFXM12, SFXM13, SFXM14, SFXM15, SFXM16, SFXM17, SFXM18, SFXM19, SFXM20)
    select AD_ID0000, 9999, null, sum(SFXM50), sum(XMHJ00), sum(YPHJ00), sum(SJJZ00),
           sum(SFXM01), sum(SFXM02), sum(SFXM03), sum(SFXM04), sum(SFXM05), sum(SFXM06), sum(SFXM07), sum(SFXM08),
           sum(SFXM09), sum(SFXM10), sum(SFXM11), sum(SFXM12), sum(SFXM13), sum(SFXM14), sum(SFXM15), sum(SFXM16),
           sum(SFXM17), sum(SFXM18), sum(SFXM19), sum(SFXM20)
      from BM_YYSFTJ where ID0000 = AD_ID0000;
end $$;
CALL kv_grant('SP_SF_GYJZDZBBT', 'definer');
