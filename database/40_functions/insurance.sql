-- Insurance interface functions and procedures.

-- The birth date of an insured person: from an identity number when the person number is one
-- (18 characters, the last may be X, or 15 digits), else today less the age in years.
-- Callers: the card-issue window, when the insurance reply carries no birth date.
create function SF_SF_YBCSRQ(p_ybid text, p_age text) returns date language plpgsql stable as $$
declare
    v text := upper(trim(coalesce(p_ybid, '')));
    a text := trim(coalesce(p_age, ''));
    d date;
begin
    begin
        if v ~ '^\d{17}[\dX]$' then
            d := to_date(substr(v, 7, 8), 'YYYYMMDD');
        elsif v ~ '^\d{15}$' then
            d := to_date('19' || substr(v, 7, 6), 'YYYYMMDD');
        end if;
    exception when others then
        d := null;  -- not a date: the age decides
    end;
    if d is not null and d <= current_date and d > date '1880-01-01' then
        return d;
    end if;
    return (current_date - make_interval(years => case when a ~ '^\d{1,3}$' then a::int else 0 end))::date;
end $$;
CALL kv_grant('SF_SF_YBCSRQ', 'desk');

-- 1 when a public-medical certificate number is acceptable: beginning with one of the certificate
-- headers in use (any number while no header is kept), or blank for a patient whose fee class is
-- not a public-medical one. 0 otherwise.
-- Callers: the card-issue windows, which go on only with 1.
create function SF_SF_CHECKGFZH(p_fbmc text, p_gfzh text) returns integer language sql stable as $$
    select case
        -- only a public-medical patient needs a certificate number
        when trim(coalesce(p_gfzh, '')) = '' then
            case when p_fbmc like '%公医%' or p_fbmc like '%公费%' then 0 else 1 end
        when not exists (select 1 from BM_GYZTWH where SFYX00 = 'Y') then 1
        when exists (select 1 from BM_GYZTWH
                      where SFYX00 = 'Y' and trim(ZTBH00) <> ''
                        and strpos(trim(p_gfzh), trim(ZTBH00)) = 1) then 1
        else 0 end
$$;
CALL kv_grant('SF_SF_CHECKGFZH', 'desk');

-- The insurance sub-centre of the reply's administrative region; empty when the region is unknown.
-- Callers: the reply reader, when ZY_XNHFZXMC is "Y".
create function SF_SF_GETFZXMC(p_xzqh text, p_dqmc text, p_fzxmc text, p_gzzt text) returns varchar
language sql stable as $$
    select coalesce((select FZXMC0 from BM_DQFZX0 where XZQH00 = trim(p_xzqh)), '')
$$;
CALL kv_grant('SF_SF_GETFZXMC', 'desk');

-- Keeps the state of an insurance card as the interface reported it at a swipe. The client runs
-- it in a short unit of its own: the record stays when the charge it came with is rolled back.
create procedure SP_IC_YBHMD0_COMMIT(V_YBZXLB text, V_YBKH00 text, V_YBID00 text, V_XM0000 text, V_ZT0000 text)
language plpgsql as $$
begin
    if trim(coalesce(V_YBKH00, '')) = '' then
        return;
    end if;
    insert into IC_YBHMD0 (YBKH00, YBZXLB, YBID00, XM0000, ZT0000, GXSJ00)
    values (trim(V_YBKH00), V_YBZXLB, V_YBID00, V_XM0000, V_ZT0000, localtimestamp(0))
    on conflict (YBKH00) do update
       set YBZXLB = excluded.YBZXLB, YBID00 = excluded.YBID00, XM0000 = excluded.XM0000,
           ZT0000 = excluded.ZT0000, GXSJ00 = excluded.GXSJ00;
end $$;
CALL kv_grant('SP_IC_YBHMD0_COMMIT', 'definer');

-- The code an insured visit is sent under: kind 0 the registration department's code, kind 1 the
-- doctor's certificate number (no registration keeps one yet: empty).
create function SF_SF_GetYYKSBM(p_brid numeric, p_ghh text, p_kind numeric) returns varchar language sql stable as $$
    select case when p_kind = 0 then
               coalesce((select coalesce(nullif(trim(d.BH0000), ''), d.BMBH00::text)
                           from SF_BRXXB0 r join BM_BMBM00 d on d.BMBH00 = r.GHKS00
                          where r.GHH000 = rpad(trim(p_ghh), 12) or r.GHH000 = trim(p_ghh)
                          order by r.GHID00 desc limit 1), '')
           else '' end
$$;
CALL kv_grant('SF_SF_GetYYKSBM', 'desk');

-- Records the special disease chosen at the desk for a visit, in the caller's unit. A visit keeps
-- one desk choice: choosing again replaces it.
create procedure SP_SF_TSBZ00_REG000(ad_BRID00 numeric, ad_GHID00 numeric, as_TSBZBH varchar,
                                     inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql as $$
declare
    now timestamp := sysdate();
    code varchar := trim(coalesce(as_TSBZBH, ''));
begin
    as_YHMSG0 := ''; as_SYSMSG := '';
    perform kv_require_family('registration', 'registration change', 'charge', 'settlement', 'refund');
    if code = '' then
        as_YHMSG0 := '特殊病种编号为空';
        return;
    end if;
    if not exists (select 1 from BM_TSBZB0 where BH0000 = code) then
        as_YHMSG0 := concat('特殊病种', code, '不存在');
        return;
    end if;
    delete from XT_YBTSBZ where GHID00 = coalesce(ad_GHID00, 0) and BRID00 = ad_BRID00 and FLAG00 = '2';
    insert into XT_YBTSBZ (BRID00, GHID00, GHH000, FLAG00, TSBZBH, CZRQ00, CZSJ00)
    values (ad_BRID00, coalesce(ad_GHID00, 0),
            (select GHH000 from SF_BRXXB0 where GHID00 = ad_GHID00), '2', code,
            to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'));
end $$;
CALL kv_grant('SP_SF_TSBZ00_REG000', 'definer');
