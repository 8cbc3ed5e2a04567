-- The message for an appointment quota detail that does not fit its quota, '' when it fits or is
-- empty: whole numbers separated by ',' that add up to the quota.
create function kv_yyxhmx_error(detail varchar, quota integer) returns varchar
language plpgsql immutable as $$
declare
    part text;
    total bigint := 0;
begin
    if coalesce(trim(detail), '') = '' then
        return '';
    end if;
    foreach part in array string_to_array(trim(detail), ',') loop
        if trim(part) !~ '^[0-9]{1,9}$' then
            return '您所输入的预约限号明细不对,请重新输入！';
        end if;
        total := total + trim(part)::bigint;
    end loop;
    if total <> coalesce(quota, 0) then
        return '您所输入的预约限号明细累加不等于预约限号数,请重新输入！';
    end if;
    return '';
end $$;
CALL kv_grant('kv_yyxhmx_error', 'desk');

-- A number as the old database wrote it by default: no trailing zeros, no zero before the
-- decimal point ("66.67", "100", ".5", "0").
create function kv_number_text(n numeric) returns varchar
language plpgsql immutable as $$
declare
    t varchar := n::text;
begin
    if n is null then
        return null;
    end if;
    if position('.' in t) > 0 then
        t := rtrim(rtrim(t, '0'), '.');
    end if;
    return regexp_replace(t, '^(-?)0\.', '\1.');
end $$;
CALL kv_grant('kv_number_text', 'desk');

-- The time slots of a number table: its clinic hours split evenly into as many slots as its
-- appointment detail YYXHMX has parts, each with its quota, its bounds in seconds from midnight of
-- the clinic day (past 86400 for a clinic past midnight) and the table's active registrations whose
-- waiting slot starts in it, but for the registration `ad_leave_out`. No rows when the table has no
-- detail.
create function kv_number_table_slots(ad_ghhbid numeric, ad_leave_out numeric default null)
returns table (slot integer, slot_from integer, slot_to integer, quota integer, used integer)
language plpgsql stable as $$
declare
    t record;
    parts text[];
    n integer;
    start_s integer;
    span integer;
    i integer;
    -- The tables' keys are bigint: a numeric comparison would pass their indexes by.
    table_id bigint := ad_ghhbid;
begin
    select GHQSSJ, GHJSSJ, YYXHMX into t from SF_YSGHHB where GHHBID = table_id;
    if not found or coalesce(t.YYXHMX, '') !~ '^\s*[0-9]{1,9}(\s*,\s*[0-9]{1,9})*\s*$' then
        return;
    end if;
    parts := string_to_array(trim(t.YYXHMX), ',');
    n := array_length(parts, 1);
    start_s := extract(epoch from t.GHQSSJ::time)::integer;
    span := extract(epoch from t.GHJSSJ::time)::integer - start_s;
    if span <= 0 then
        span := span + 86400;   -- a clinic past midnight
    end if;
    for i in 1 .. n loop
        slot := i;
        slot_from := start_s + span * (i - 1) / n;
        slot_to := start_s + span * i / n;
        quota := trim(parts[i])::integer;
        select count(*) into used
          from SF_BRXXB0 r
         where r.GHHBID = table_id and r.THBZ00 = '1' and length(r.HZSJD0) >= 16
           and r.GHID00 is distinct from ad_leave_out
           and ((extract(epoch from substr(r.HZSJD0, 9, 8)::time)::integer - start_s + 86400) % 86400)
               between (slot_from - start_s) and (slot_to - start_s) - 1;
        return next;
    end loop;
end $$;
CALL kv_grant('kv_number_table_slots', 'desk');

-- The numbers left per time slot of a number table, as "08:00-09:20余3 09:20-10:40余2 ...".
-- Empty when the table has no detail. The kind and the category name are the callers' (the
-- picker passes 1 and the category); the slots are the same for every kind.
create function SF_SF_GETSDSYMX(ad_ghhbid numeric, ad_kind numeric, as_ghlbmc varchar) returns varchar
language sql stable as $$
    select coalesce(string_agg(concat(to_char(make_interval(secs => s.slot_from % 86400), 'HH24:MI'), '-',
                                      to_char(make_interval(secs => s.slot_to % 86400), 'HH24:MI'), '余',
                                      greatest(s.quota - s.used, 0)), ' ' order by s.slot), '')
      from kv_number_table_slots(ad_ghhbid) s
$$;
CALL kv_grant('SF_SF_GETSDSYMX', 'desk');

-- Whether the password typed for a patient card matches the one stored with it. The desk sends
-- the typed text in the stored (scrambled) form and never receives the stored one; a card without
-- a password matches an empty entry. A staff member's card may hold the login hash of his employee
-- number and password instead; the desk then sends that form too (p_typed_hash).
create function kv_card_password_ok(p_card varchar, p_typed varchar, p_typed_empty boolean,
                                    p_typed_hash varchar default null) returns boolean
language sql stable as $$
    select coalesce((select case when coalesce(trim(ICKMM0), '') = '' then p_typed_empty
                                 else trim(ICKMM0) = coalesce(trim(p_typed), '')
                                      or (coalesce(p_typed_hash, '') <> '' and trim(ICKMM0) = p_typed_hash) end
                       from IC_YHXX00 where ICKH00 = p_card), false)
$$;
CALL kv_grant('kv_card_password_ok', 'desk');
