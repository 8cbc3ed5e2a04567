-- The server's current date and time to the second (not the transaction's start time: a
-- workstation's transaction may stay open for long).
create function sysdate() returns timestamp(0) language sql volatile as
$$ select clock_timestamp()::timestamp(0) $$;
CALL kv_grant('sysdate', 'prelogin');

-- userenv('SESSIONID'): this session's id, the key of v$session.audsid.
create function userenv(what text) returns text language sql stable as
$$ select case upper(what) when 'SESSIONID' then pg_backend_pid()::text
                           when 'TERMINAL' then coalesce(inet_client_addr()::text, 'local')
                           else null end $$;
CALL kv_grant('userenv', 'prelogin');

-- The hospital id of this database: the hospital row (highest flag of '0' and '1').
create function SF_SF_GETYYID00() returns varchar language sql stable as
$$ select YYID00 from XT_YYXX00 where FLAG00 in ('0', '1') order by FLAG00 desc, YYID00 limit 1 $$;
CALL kv_grant('SF_SF_GETYYID00', 'desk');

-- Raises a message for the user; the marker lets the client show just the message.
create function kv_raise(msg text) returns void language plpgsql as
$$ begin raise exception using message = concat(msg, '!*'), errcode = 'P0001'; end $$;
CALL kv_grant('kv_raise', 'desk');

-- The input checks of the desks' server entries, one way for all: each returns the message of a
-- value its column cannot hold or no desk can mean, or NULL when the value is fine. The limits
-- are the column's own ('TABLE.COLUMN'), read from the catalogue, so a widened column needs no
-- change here. An entry refuses with the first message through its usual channel, before it writes.
create function kv_column_limit_read(p_column text, out max_chars integer, out max_abs numeric, out digits integer)
language plpgsql stable as $$
declare
    a record;
begin
    select t.typname, x.atttypmod into a
      from pg_attribute x join pg_type t on t.oid = x.atttypid
     where x.attrelid = to_regclass(split_part(p_column, '.', 1))
       and x.attname = lower(split_part(p_column, '.', 2)) and not x.attisdropped;
    if not found then
        raise exception 'kv_column_limit: no column %', p_column;
    end if;
    if a.typname in ('varchar', 'bpchar') and a.atttypmod > 4 then
        max_chars := a.atttypmod - 4;
    elsif a.typname = 'numeric' and a.atttypmod > 4 then
        digits := (a.atttypmod - 4) & 65535;
        max_abs := power(10::numeric, ((a.atttypmod - 4) >> 16) - digits);
    elsif a.typname = 'int2' then
        max_abs := 32768; digits := 0;
    elsif a.typname = 'int4' then
        max_abs := 2147483648; digits := 0;
    elsif a.typname = 'int8' then
        max_abs := 9223372036854775808; digits := 0;
    end if;
end $$;
CALL kv_grant('kv_column_limit_read', 'desk');

-- The limits of one column, kept for the session once read: the catalogue look-up costs more than
-- every check after it.
create function kv_column_limit(p_column text, out max_chars integer, out max_abs numeric, out digits integer)
language plpgsql volatile as $$
declare
    key text := 'kv.limit_' || replace(lower(p_column), '.', '__');
    known text := current_setting(key, true);
    l record;
begin
    if coalesce(known, '') <> '' then
        max_chars := nullif(split_part(known, '|', 1), '')::integer;
        max_abs := nullif(split_part(known, '|', 2), '')::numeric;
        digits := nullif(split_part(known, '|', 3), '')::integer;
        return;
    end if;
    l := kv_column_limit_read(p_column);
    max_chars := l.max_chars; max_abs := l.max_abs; digits := l.digits;
    perform set_config(key, concat(max_chars, '|', max_abs, '|', digits, '|'), false);
end $$;
CALL kv_grant('kv_column_limit', 'desk');

-- The limits of several columns at once, in their order: an entry that checks many values reads
-- them in one call, kept for the session as one setting (a session's first charge sets a few
-- settings, not one per column: each new one costs the session a sort of all its settings).
create function kv_column_limits(p_columns text[], out max_chars integer[], out max_abs numeric[], out digits integer[])
language plpgsql volatile as $$
declare
    key text := 'kv.limits_' || md5(array_to_string(p_columns, ','));
    known text := current_setting(key, true);
    l record;
begin
    if coalesce(known, '') <> '' then
        max_chars := split_part(known, '|', 1)::integer[];
        max_abs := split_part(known, '|', 2)::numeric[];
        digits := split_part(known, '|', 3)::integer[];
        return;
    end if;
    max_chars := '{}'; max_abs := '{}'; digits := '{}';
    for i in 1 .. coalesce(array_length(p_columns, 1), 0) loop
        l := kv_column_limit_read(p_columns[i]);
        max_chars := array_append(max_chars, l.max_chars);
        max_abs := array_append(max_abs, l.max_abs);
        digits := array_append(digits, l.digits);
    end loop;
    perform set_config(key, concat(max_chars::text, '|', max_abs::text, '|', digits::text), false);
end $$;
CALL kv_grant('kv_column_limits', 'desk');

-- The messages of kv_text_error and kv_number_error against limits read already: a statement that
-- checks many rows of one column reads its limits once, and these expand into it.
create function kv_text_limit_error(p_value text, p_max_chars integer, p_label text) returns varchar
language sql stable as $$
    select case when p_value is not null and p_max_chars is not null and length(p_value) > p_max_chars
                then concat(p_label, '太长,不能超过', p_max_chars, '个字!') end
$$;
CALL kv_grant('kv_text_limit_error', 'desk');

create function kv_number_limit_error(p_value numeric, p_max_abs numeric, p_digits integer, p_label text,
                                      p_sign integer default 1, p_required boolean default true) returns varchar
language sql stable as $$
    select case when p_value is null then case when p_required then concat(p_label, '不能为空!') end
                when p_max_abs is not null and abs(round(p_value, coalesce(p_digits, 0))) >= p_max_abs
                    then concat(p_label, '超出范围,请重新输入!')
                when p_sign = 1 and p_value < 0 then concat(p_label, '不能为负数!')
                when p_sign = 2 and p_value <= 0 then concat(p_label, '必须大于零!')
                when p_sign = -1 and p_value > 0 then concat(p_label, '应该为负值!') end
$$;
CALL kv_grant('kv_number_limit_error', 'desk');

-- The first message of kv_number_limit_error over several numbers in their order (each with its
-- limits, label, sign and whether it is required), then of kv_text_limit_error over several texts
-- (each with its length and label), or NULL. An entry that checks many values at once passes them
-- so: one small call, where the checks written out in one expression make a large one that every
-- run of the entry builds anew.
create function kv_limits_error(p_numbers numeric[], p_max_abs numeric[], p_digits integer[], p_number_labels text[],
                                p_signs integer[], p_required boolean[], p_texts text[], p_max_chars integer[],
                                p_text_labels text[]) returns varchar
language plpgsql stable as $$
declare
    m varchar;
begin
    for i in 1 .. coalesce(cardinality(p_number_labels), 0) loop
        m := kv_number_limit_error(p_numbers[i], p_max_abs[i], p_digits[i], p_number_labels[i], p_signs[i],
                                   p_required[i]);
        if m is not null then
            return m;
        end if;
    end loop;
    for i in 1 .. coalesce(cardinality(p_text_labels), 0) loop
        m := kv_text_limit_error(p_texts[i], p_max_chars[i], p_text_labels[i]);
        if m is not null then
            return m;
        end if;
    end loop;
    return null;
end $$;
CALL kv_grant('kv_limits_error', 'desk');

-- A text for the column: at most as many characters as it holds.
create function kv_text_error(p_value text, p_column text, p_label text) returns varchar
language plpgsql stable as $$
declare
    n integer;
begin
    if p_value is null then
        return null;
    end if;
    n := (kv_column_limit(p_column)).max_chars;
    return kv_text_limit_error(p_value, n, p_label);
end $$;
CALL kv_grant('kv_text_error', 'desk');

-- A number for the column: present when `p_required`, within the column's range once rounded to
-- its digits, and of the entry's sign: 1 zero or more, 2 more than zero, -1 zero or less (refunds
-- and reversals), 0 either.
create function kv_number_error(p_value numeric, p_column text, p_label text, p_sign integer default 1,
                                p_required boolean default true) returns varchar
language plpgsql stable as $$
declare
    l record;
begin
    if p_value is null then
        return case when p_required then concat(p_label, '不能为空!') end;
    end if;
    l := kv_column_limit(p_column);
    return kv_number_limit_error(p_value, l.max_abs, l.digits, p_label, p_sign, p_required);
end $$;
CALL kv_grant('kv_number_error', 'desk');

-- The patient texts the registration, fee and card desks pass for a patient's master row.
create function kv_patient_text_error(p_name text, p_sex text, p_birth text, p_idkind text, p_idno text, p_phone text,
                                      p_address text, p_unit text, p_occupation text, p_nation text, p_gfzh text,
                                      p_mrn text) returns varchar
language sql stable as $$
    select coalesce(kv_text_error(trim(p_name), 'BM_BRXXB0.BRXM00', '病人姓名'),
                    kv_text_error(trim(p_sex), 'BM_BRXXB0.BRXB00', '性别'),
                    kv_text_error(trim(p_birth), 'BM_BRXXB0.BRCSRQ', '出生日期'),
                    kv_text_error(trim(p_idkind), 'BM_BRXXB0.BRZJLX', '证件类型'),
                    kv_text_error(trim(p_idno), 'BM_BRXXB0.BRZJBH', '证件号码'),
                    kv_text_error(trim(p_phone), 'BM_BRXXB0.BRDH00', '联系电话'),
                    kv_text_error(trim(p_address), 'BM_BRXXB0.BRJTDZ', '家庭地址'),
                    kv_text_error(trim(p_unit), 'BM_BRXXB0.TYDWMC', '工作单位'),
                    kv_text_error(trim(p_occupation), 'BM_BRXXB0.BRZY00', '职业'),
                    kv_text_error(trim(p_nation), 'BM_BRXXB0.BRMZ00', '民族'),
                    kv_text_error(trim(p_gfzh), 'BM_BRXXB0.BRGFZH', '公费证号'),
                    kv_text_error(trim(p_mrn), 'BM_BRXXB0.MRN000', '病案号'))
$$;
CALL kv_grant('kv_patient_text_error', 'desk');

-- The operator a server entry writes for: the session's own; only an account that is no operator
-- (the owner's tools, the administrator) names one by parameter.
create function kv_operator_or(a_given numeric) returns numeric language sql stable as
$$ select coalesce(kv_session_operator(), a_given) $$;
CALL kv_grant('kv_operator_or', 'desk');

-- Refuses the session's operator without the module right (the action's component name) of this
-- program (system '4'); with several actions (the windows that reach the entry) one of them is
-- enough. Operator 0 holds every module, accounts that are no operator are not asked.
create function kv_require_module(variadic a_actions text[]) returns void language plpgsql stable as $$
declare
    v_op numeric := kv_session_operator();
    v_names text[];
    v_name varchar;
begin
    if v_op is null or v_op = 0 then
        return;
    end if;
    -- by the modules' name index and the rights tables' keys: every money entry asks this
    v_names := array(select upper(trim(a)) from unnest(a_actions) a);
    if not exists (select 1 from XT_XTMK00 m
                     join XT_ZBQX00 q on q.XTDM00 = m.XTDM00 and q.MKDM00 = m.MKDM00
                     join XT_YHZB00 g on g.ZBDM00 = q.ZBDM00
                    where m.XTDM00 = '4' and upper(trim(m.MKNBMC)) = any (v_names) and m.BZ0000 <> '0'
                      and g.YGBH00 = v_op) then
        select MKWBMC into v_name from XT_XTMK00 where XTDM00 = '4' and upper(trim(MKNBMC)) = v_names[1];
        perform kv_raise(concat('您没有使用', coalesce(nullif(trim(v_name), ''), a_actions[1]), '的权限'));
    end if;
end $$;
CALL kv_grant('kv_require_module', 'desk');

-- The menu rights of the windows that reach one family of server entries (first the one whose
-- caption a refusal names). An entry several families' windows reach names them all.
create function kv_module_family(a_family text) returns text[] language sql immutable as $$
    select case a_family
        when 'charge' then array['Action_FY_SFDJ', 'Action_FY_MZFYDBDJ', 'Action_FY_TYBRDJ', 'Aciton_FY_SFDJ_gdyb',
                                 'Aciton_FY_GDYBMT', 'Action_FY_PYYBMT', 'Action_FY_PYMT', 'Action_FY_PYJMMT',
                                 'Action_FY_GTYBMM', 'Action_FY_GTYBMT']
        when 'settlement' then array['Action_FY_FYREG', 'Action_FY_TYBRFYJS']
        when 'registration' then array['Action_GH_GH00', 'Action_GH_GHGZ', 'Action_GH_TSGHDJ', 'Action_GH_YYGH',
                                       'Action_GH_WSYY', 'Action_GH_YYGL']
        when 'registration change' then array['Action_GH_EditGH', 'Action_GH_TuiHao', 'Action_GH_XGGHYXTS']
        when 'card' then array['Action_BR_dj0000', 'Action_BR_BYZGJKDJ', 'Action_BR_editbr', 'Action_card_BK',
                               'Action_card_HuanKa', 'Action_HK_XZDK', 'Action_card_GuaShi', 'Action_card_ZuoFei',
                               'Action_card_HuiFu', 'Action_card_EditPass', 'Action_card_DelPassword',
                               'Action_BR_XMJKKDJ', 'Action_SMKBTDJ', 'Action_GH_BSBLB', 'Action_GH_YYGH']
        when 'card stock' then array['Action_card_YNKRK', 'Action_card_YWKRK', 'Action_card_YWKRK_CANCEL',
                                     'Action_card_ZFKHS', 'Action_XT_ICGL00', 'Action_Card_CirInfo']
        when 'fee class' then array['Action_BR_FB', 'Action_br_fb01', 'Action_YB_BZZHYE']
        when 'reprint' then array['Action_FY_FP', 'Action_GH_GHCir', 'Action_SF_BRFPZMDY', 'Action_FY_QXJSDY',
                                  'Action_FY_ZZJSFPDY']
        when 'unit invoice' then array['Action_FY_DWBRPJDY', 'Action_FY_DWBRPJBD']
        when 'refund' then array['Action_FY_TK', 'Aciton_FY_TSTK', 'Action_FY_TF']
        when 'account' then array['Action_BR_ZHXX00', 'Action_BR_MZBRQZTK']
        when 'deposit' then array['Action_BR_YYJ_GET', 'Action_BR_YYJ_BACK']
    end
$$;
CALL kv_grant('kv_module_family', 'desk');

-- Refuses the session's operator who holds none of a family's menu rights.
create function kv_require_family(variadic a_families text[]) returns void language plpgsql stable as $$
declare
    v_actions text[] := '{}';
    f text;
begin
    foreach f in array a_families loop
        v_actions := v_actions || kv_module_family(f);
    end loop;
    perform kv_require_module(variadic v_actions);
end $$;
CALL kv_grant('kv_require_family', 'desk');

-- The longest start of a text that fits `p_bytes` GBK bytes (a character is never halved; one
-- without a GBK form counts as two bytes).
create function kv_gbk_cut(p_value text, p_bytes integer) returns varchar language plpgsql immutable as $$
declare
    v_out varchar := '';
    v_n integer := 0;
    v_w integer;
    ch varchar;
begin
    if p_value is null then
        return null;
    end if;
    foreach ch in array regexp_split_to_array(p_value, '') loop
        begin
            v_w := octet_length(convert_to(ch, 'GBK'));
        exception when others then
            v_w := 2;
        end;
        exit when v_n + v_w > p_bytes;
        v_out := v_out || ch;
        v_n := v_n + v_w;
    end loop;
    return v_out;
end $$;
CALL kv_grant('kv_gbk_cut', 'desk');
