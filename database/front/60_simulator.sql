-- The settlement client's faults, as its simulator (ybjk-sim fault) arms them: the server down,
-- raising or slow at one of the hospital's statements, an item of the upload raising, or the
-- client settling while the items are still coming. Each fault fires once, for a session of an
-- ordinary account (the hospital's front account), never for the client's own. With no fault
-- armed the hooks cost one look at an empty table.
create table KV_SIM_FAULT (
    ID      serial primary key,
    SETCODE varchar(2) not null check (SETCODE in ('mz', 'mt')),  -- the table set: mz outpatient, mt special
    STMT    integer not null check (STMT between 1 and 15),       -- the hospital's statement it waits for
    ITEM    integer not null default 0 check (ITEM >= 0),         -- statement 7: the item's place in the upload
    ACTION  varchar(6) not null check (ACTION in ('down', 'raise', 'slow', 'settle')),
    MS      integer not null default 0 check (MS >= 0),           -- slow: the delay
    HITS    integer not null default 0,                           -- statement 7: items seen since it was armed
    check (ACTION <> 'settle' or STMT = 7)
);
revoke all on KV_SIM_FAULT from public;

-- The table set of one of the exchange tables.
create function kv_sim_set(p_table text) returns varchar language sql immutable as $$
    select case when lower(p_table) in ('his_mzdj', 'his_mzxm', 'his_mzjs') then 'mz' else 'mt' end
$$;

-- The client settles what it took: the visit's items in 0 become 1, and the items taken since its
-- last settlement are settled as the next batch, the fund paying 70 %.
create function kv_sim_settle(p_set varchar, p_jydjh varchar) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    items text := case p_set when 'mz' then 'his_mzxm' else 'his_cfxm' end;
    settlements text := case p_set when 'mz' then 'his_mzjs' else 'his_fyjs' end;
    v_total numeric;
    v_last integer;
    v_fund numeric;
begin
    execute format('update %I set DRBZ = 1 where DRBZ = 0 and JYDJH = $1', items) using p_jydjh;
    execute format('select sum(i.JE), max(i.XMXH) from %I i where i.JYDJH = $1 and i.DRBZ = 1 and i.XMXH >'
                   ' coalesce((select max(s.ZDXMXH) from %I s where s.JYDJH = $1), 0)', items, settlements)
        into v_total, v_last using p_jydjh;
    if v_total is null then return; end if;
    v_fund := round(v_total * 0.7, 2);
    execute format('insert into %I (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, ZDXMXH, DRBZ)'
                   ' select $1, coalesce((select max(FYPC) from %I where JYDJH = $1), 0) + 1, $2, $3, $2 - $3, 0,'
                   ' localtimestamp(0), $4, 0', settlements, settlements)
        using p_jydjh, v_total, v_fund, v_last;
end $$;
revoke execute on function kv_sim_settle from public;

-- Whether a fault has fired (its once-sequence used, or gone).
create function kv_sim_fired(p_id integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v boolean;
begin
    execute format('select is_called from %I', 'kv_sim_once_' || p_id) into v;
    return v;
exception when undefined_table then
    return true;
end $$;
revoke execute on function kv_sim_fired from public;

-- The fault armed for statement p_stmt of the set, if any: it fires or, for an item, counts.
-- Its sequence kv_sim_once_ID (made by the simulator as it arms it) lets it fire once though a
-- raise or the server going away undoes everything the statement did.
-- p_jydjh is the visit an item belongs to.
create function kv_sim_fault(p_set varchar, p_stmt integer, p_jydjh varchar default null) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    f KV_SIM_FAULT%rowtype;
begin
    if not exists (select 1 from KV_SIM_FAULT) then return; end if;
    if exists (select 1 from pg_roles where rolname = session_user and rolsuper) then return; end if;
    for f in select * from KV_SIM_FAULT where SETCODE = p_set and STMT = p_stmt order by ID for update loop
        if kv_sim_fired(f.ID) then
            delete from KV_SIM_FAULT where ID = f.ID;
            continue;
        end if;
        if p_stmt = 7 and f.ITEM > 0 then
            update KV_SIM_FAULT set HITS = HITS + 1 where ID = f.ID returning HITS into f.HITS;
            if f.HITS < f.ITEM then continue; end if;
        end if;
        delete from KV_SIM_FAULT where ID = f.ID;
        if nextval(format('kv_sim_once_%s', f.ID)::regclass) > 1 then continue; end if;
        case f.ACTION
            when 'slow' then perform pg_sleep(f.MS / 1000.0);
            when 'settle' then perform kv_sim_settle(p_set, p_jydjh);
            when 'raise' then
                raise exception using message = concat('前置服务器处理失败(模拟): 语句', p_stmt,
                                                       case when f.ITEM > 0 then concat(' 第', f.ITEM, '项') end),
                                      errcode = 'P0001';
            when 'down' then
                -- the server goes away under the statement: the session ends
                perform pg_terminate_backend(pg_backend_pid());
                perform pg_sleep(1);
        end case;
    end loop;
end $$;
revoke execute on function kv_sim_fault from public;

-- Reads reach the hook through a restrictive row policy; the statement is told by its text, as
-- the table of statements has them.
create function kv_sim_read(p_table text) returns boolean
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
    q text;
    stmt integer;
begin
    if not exists (select 1 from KV_SIM_FAULT) then return true; end if;
    q := lower(regexp_replace(trim(current_query()), '\s+', ' ', 'g'));
    if q not like 'select %' then return true; end if;  -- an update's or delete's own rows
    stmt := case
        when lower(p_table) in ('his_mzxm', 'his_cfxm') then case when q like '%max(xmxh)%' then 6 end
        when lower(p_table) in ('his_mzjs', 'his_fyjs') then
            case when q like '%count(*)%' then 10 when q like '%zyzje < 0%' then 14 when q like '%order by fypc desc%' then 11 end
        else case when q like '%drbz = 1 and jydjh%' then 5 when q like '%order by xm, jydjh%' then 15
                  when q like '%xm = %' then 2 else 1 end
    end;
    if stmt is not null then perform kv_sim_fault(kv_sim_set(p_table), stmt); end if;
    return true;
end $$;
-- the row policy runs it as the reading account

-- Changes reach it through triggers: the visit's mark (3 linked, 4 failed), the items' mark failed
-- (8) and withdrawal (9), the settlement's mark taken (12) and release (13).
create function kv_sim_change() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    kind text := lower(TG_TABLE_NAME);
begin
    if TG_LEVEL = 'STATEMENT' then
        perform kv_sim_fault(kv_sim_set(kind), case TG_OP when 'DELETE' then 9 else 8 end);
        return null;
    end if;
    if not exists (select 1 from KV_SIM_FAULT) then return NEW; end if;
    if kind in ('his_mzdj', 'his_zydj') then
        perform kv_sim_fault(kv_sim_set(kind), case NEW.DRBZ when 1 then 3 else 4 end);
    elsif NEW.DRBZ in (1, 2) then
        perform kv_sim_fault(kv_sim_set(kind), case NEW.DRBZ when 1 then 12 else 13 end);
    end if;
    return NEW;
end $$;
revoke execute on function kv_sim_change from public;

do $$
declare
    t text;
begin
    foreach t in array array['his_mzdj', 'his_zydj', 'his_mzxm', 'his_cfxm', 'his_mzjs', 'his_fyjs'] loop
        execute format('alter table %I enable row level security', t);
        execute format('create policy kv_sim_all on %I using (true) with check (true)', t);
        execute format('create policy kv_sim_read on %I as restrictive for select using (kv_sim_read(%L))', t, t);
    end loop;
    foreach t in array array['his_mzdj', 'his_zydj', 'his_mzjs', 'his_fyjs'] loop
        execute format('create trigger kv_sim_change before update on %I for each row execute function kv_sim_change()', t);
    end loop;
    foreach t in array array['his_mzxm', 'his_cfxm'] loop
        execute format('create trigger kv_sim_change before update or delete on %I for each statement'
                       ' execute function kv_sim_change()', t);
    end loop;
end $$;
