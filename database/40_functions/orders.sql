-- The prescription lock of the fee desks, the skin-test gate and the insured self-pay caption.

-- Whether the database session that took a lock still runs. A session the server no longer knows
-- (the desk crashed or lost its connection) holds nothing.
create function SF_YF_CFSD_YX(p_pid integer, p_started timestamptz) returns boolean
language sql stable as $$
    select p_pid is not null and exists (
        select 1 from pg_stat_activity a
         where a.pid = p_pid and (a.backend_start is null or p_started is null or a.backend_start = p_started))
$$;
CALL kv_grant('SF_YF_CFSD_YX', 'desk');

-- Takes ('1') or releases ('0') the cash-charge lock of the given prescriptions for one window of
-- one login, in one statement. Only prescriptions not yet dispensed and not refund copies change.
-- Returns the prescriptions another live holder keeps, with that holder's workstation; a release
-- returns nothing and frees only what this holder holds.
create function SF_YF_MZCF00_SD(p_cflsh0 numeric[], p_sd varchar, p_rzh numeric, p_ckid integer, p_gzz varchar)
returns table (CFLSH0 numeric, SDGZZ0 varchar)
language plpgsql as $$
declare
    v_start timestamptz;
begin
    if p_sd = '1' then
        select a.backend_start into v_start from pg_stat_activity a where a.pid = pg_backend_pid();
        update YF_MZCF00 c
           set SFXJJZ = '1', SDRZH0 = p_rzh, SDCKID = p_ckid, SDGZZ0 = p_gzz, SDPID0 = pg_backend_pid(), SDKSSJ = v_start
         where c.CFLSH0 = any(p_cflsh0) and c.BCCFH0 is null and c.CFZT00 = '0'
           and (c.SFXJJZ <> '1' or (c.SDRZH0 = p_rzh and c.SDCKID = p_ckid)
                or not SF_YF_CFSD_YX(c.SDPID0, c.SDKSSJ));
        return query
            select c.CFLSH0, coalesce(c.SDGZZ0, '')::varchar
              from YF_MZCF00 c
             where c.CFLSH0 = any(p_cflsh0) and c.SFXJJZ = '1'
               and not (c.SDRZH0 is not distinct from p_rzh and c.SDCKID is not distinct from p_ckid);
    else
        update YF_MZCF00 c
           set SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, SDKSSJ = null
         where c.CFLSH0 = any(p_cflsh0) and c.SFXJJZ = '1' and c.BCCFH0 is null and c.CFZT00 = '0'
           and c.SDRZH0 = p_rzh and c.SDCKID = p_ckid;
    end if;
end $$;
CALL kv_grant('SF_YF_MZCF00_SD', 'desk');

-- The workstation of another live holder of a prescription, or null when it is free or this
-- holder's own.
create function SF_YF_CFSD_QT(p_cflsh0 numeric, p_rzh numeric, p_ckid integer) returns varchar
language sql stable as $$
    select coalesce(c.SDGZZ0, '')::varchar from YF_MZCF00 c
     where c.CFLSH0 = p_cflsh0 and c.SFXJJZ = '1'
       and not (c.SDRZH0 is not distinct from p_rzh and c.SDCKID is not distinct from p_ckid)
       and SF_YF_CFSD_YX(c.SDPID0, c.SDKSSJ)
$$;
CALL kv_grant('SF_YF_CFSD_QT', 'desk');

-- Skin test of a prescription: -1 a line's test was allergic, -2 a line's test is not done, 0 free.
create function SF_MZ_PSCFYS(as_ghh000 varchar, ad_cflsh0 numeric) returns numeric
language sql stable as $$
    select case when bool_or(m.PSBZ00 = '3') then -1
                when bool_or(m.PSBZ00 = '1') then -2
                else 0 end::numeric
      from YF_MZCFMX m where m.CFLSH0 = ad_cflsh0
$$;
CALL kv_grant('SF_MZ_PSCFYS', 'desk');

-- The caption text of an insured patient at a letter-coded site: what the patient paid in cash this
-- year on settled charges.
create function SP_SF_PTYBBRZFJE(p_brid00 numeric) returns varchar
language sql stable as $$
    select concat('本年自付:', to_char(coalesce(sum(f.HJJE00), 0), 'FM9999999990.00'))::varchar
      from SF_BRFY00 f
     where f.BRID00 = p_brid00 and f.JZDH00 <> 0 and f.JFLBID = 0
       and f.CZRQ00 like concat(to_char(sysdate(), 'YYYY'), '%')
$$;
CALL kv_grant('SP_SF_PTYBBRZFJE', 'desk');
