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
