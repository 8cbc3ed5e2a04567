-- 人员信息导入管理: the rows of a student workbook in one call. Each row is checked (a name, the sex
-- 男 or 女, a birth date as yyyy-mm-dd, yyyy/m/d or a day number of the workbook); a record number
-- new to the patient master is inserted, one held by a patient of the import fee class or of
-- self-pay is updated, one held by any other patient is refused. A student number twice in the
-- sheet: the later row wins. Returns the refused rows (row number of the sheet, from 1) and why.
create function SP_BM_BRXXB0_STUDENTS(a_xh text[], a_xm text[], a_xb text[], a_csny text[], a_prefix text,
                                      a_fbbh00 integer, a_yblb00 text)
returns table (ROWNO integer, BRBLH0 text, REASON text)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(null);
    v_day text := to_char(clock_timestamp(), 'YYYYMMDD');
    v_time text := to_char(clock_timestamp(), 'HH24:MI:SS');
begin
    perform kv_require_module('Action_RYXXDRGL');
    if coalesce(a_prefix, '') not in ('S', 'N') then
        perform kv_raise('导入人员性质只能是本科生或研究生!');
    end if;
    if a_fbbh00 is null or not exists (select 1 from BM_BRFBB0 f where f.FBBH00 = a_fbbh00) then
        perform kv_raise('导入费别不存在!');
    end if;
    -- one import at a time: a second workstation's import of one workbook waits, then updates
    perform pg_advisory_xact_lock(hashtext('BM_BRXXB0 students'));
    create temporary table if not exists kv_students (
        ROWNO integer, XH text, XM text, XB text, CSNY text, BLH text, CSRQ text, REASON text) on commit drop;
    truncate kv_students;
    insert into kv_students (ROWNO, XH, XM, XB, CSNY)
    select o, trim(coalesce(a_xh[o], '')), trim(coalesce(a_xm[o], '')), trim(coalesce(a_xb[o], '')), trim(coalesce(a_csny[o], ''))
      from generate_subscripts(a_xh, 1) o;
    -- the sheet's blank rows (also those past the last student) are no rows
    delete from kv_students where XH = '' and XM = '' and XB = '' and CSNY = '';
    update kv_students set XH = regexp_replace(XH, '\.0+$', '') where XH ~ '^[0-9]+\.0+$';
    update kv_students set BLH = a_prefix || XH;
    update kv_students set CSRQ = case
        when CSNY ~ '^\d{4}-\d{1,2}-\d{1,2}$' or CSNY ~ '^\d{4}/\d{1,2}/\d{1,2}$' then kv_student_date(CSNY)
        when CSNY ~ '^\d+(\.0+)?$' and cast(split_part(CSNY, '.', 1) as integer) between 1 and 2958465
            then to_char(date '1899-12-30' + cast(split_part(CSNY, '.', 1) as integer), 'YYYYMMDD') end;
    update kv_students set REASON = case
        when XH = '' then '学号为空'
        when octet_length(convert_to(BLH, 'GBK')) > 30 then '学号太长'
        when XM = '' then '姓名为空'
        when octet_length(convert_to(XM, 'GBK')) > 30 then '姓名太长'
        when XB not in ('男', '女') then '性别不是男或女'
        when CSRQ is null then '出生日期不正确' end;
    update kv_students s set REASON = '病历号已属于其他费别的病人'
     where s.REASON is null
       and exists (select 1 from BM_BRXXB0 p where p.BRBLH0 = s.BLH and coalesce(p.FBBH00, -1) not in (a_fbbh00, 1));
    -- the later row of a student number is the one kept
    update kv_students s set REASON = '同一学号的后一行已导入'
     where s.REASON is null and exists (select 1 from kv_students t where t.BLH = s.BLH and t.REASON is null and t.ROWNO > s.ROWNO);
    update BM_BRXXB0 p set BRXM00 = s.XM, BRXB00 = s.XB, BRCSRQ = s.CSRQ, FBBH00 = a_fbbh00, YBLB00 = a_yblb00,
                           CZY000 = v_op, JKRQ00 = v_day, JKSJ00 = v_time
      from kv_students s where s.REASON is null and p.BRBLH0 = s.BLH;
    insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, CZY000, JKRQ00, JKSJ00)
    select nextval('SQ_BM_BRXXB0_BRID00'), s.BLH, s.XM, s.XB, s.CSRQ, a_fbbh00, a_yblb00, v_op, v_day, v_time
      from kv_students s
     where s.REASON is null and not exists (select 1 from BM_BRXXB0 p where p.BRBLH0 = s.BLH)
     order by s.ROWNO;
    return query select s.ROWNO, s.BLH, s.REASON from kv_students s where s.REASON is not null
                  and s.REASON <> '同一学号的后一行已导入' order by s.ROWNO;
end $$;
CALL kv_grant('SP_BM_BRXXB0_STUDENTS', 'definer');

-- A date of the sheet as yyyymmdd; null when it is no date.
create function kv_student_date(p text) returns text language plpgsql immutable as $$
declare
    v text[] := regexp_split_to_array(p, '[-/]');
begin
    return to_char(make_date(v[1]::integer, v[2]::integer, v[3]::integer), 'YYYYMMDD');
exception when others then
    return null;
end $$;
CALL kv_grant('kv_student_date', 'owner');

-- 修改费别: the listed patients to the import fee class (公费) or to self-pay (自费); only patients
-- of those two classes move. Returns the patients left as they were.
create function SP_BM_BRXXB0_STUDENTFB(a_ids numeric[], a_public boolean, a_fbbh00 integer, a_yblb00 text)
returns table (BRID00 numeric, BRBLH0 varchar, FBBH00 integer)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform kv_require_module('Action_RYXXDRGL');
    if a_fbbh00 is null or not exists (select 1 from BM_BRFBB0 f where f.FBBH00 = a_fbbh00) then
        perform kv_raise('导入费别不存在!');
    end if;
    update BM_BRXXB0 p set FBBH00 = case when a_public then a_fbbh00 else 1 end,
                           YBLB00 = case when a_public then a_yblb00 else '0' end
     where p.BRID00 = any (a_ids) and p.FBBH00 in (a_fbbh00, 1);
    return query select p.BRID00, p.BRBLH0, p.FBBH00 from BM_BRXXB0 p
                  where p.BRID00 = any (a_ids) and coalesce(p.FBBH00, -1) not in (a_fbbh00, 1) order by p.BRID00;
end $$;
CALL kv_grant('SP_BM_BRXXB0_STUDENTFB', 'definer');
