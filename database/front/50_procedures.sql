-- The item procedures: one item row of a linked visit in state 0. A failure raises, so the
-- uploading desk learns of it and compensates; nothing is half written. FLDM comes as any integer
-- and must fit its small column.

-- The checks and the insert of both sets; the set is the calling procedure's own, never an input.
create function kv_front_add_item(p_set text, p_jydjh varchar, p_xmxh integer, p_xmbh varchar, p_xmmc varchar,
                                  p_fldm integer, p_ypgg varchar, p_ypjx varchar, p_jg numeric, p_mcyl numeric,
                                  p_je numeric, p_bz1 varchar, p_bz2 varchar, p_bz3 varchar, p_yply varchar)
returns void language plpgsql security definer set search_path = public, pg_temp as $$
declare
    visits text := case p_set when 'MZ' then 'his_mzdj' when 'CF' then 'his_zydj' end;
    items text := case p_set when 'MZ' then 'his_mzxm' when 'CF' then 'his_cfxm' end;
    state integer;
begin
    -- the simulated client's fault for this item, if one is armed (60_simulator.sql)
    perform kv_sim_fault(case p_set when 'MZ' then 'mz' else 'mt' end, 7, p_jydjh);
    if visits is null then
        raise exception using message = '未知的项目表', errcode = 'P0001';
    end if;
    if coalesce(trim(p_jydjh), '') = '' then
        raise exception using message = '交易登记号不能为空', errcode = 'P0001';
    end if;
    if p_xmxh is null or p_xmxh <= 0 then
        raise exception using message = concat('项目序号无效: ', p_xmxh), errcode = 'P0001';
    end if;
    execute format('select DRBZ from %I where JYDJH = $1', visits) into state using p_jydjh;
    if state is null then
        raise exception using message = concat('交易登记号', p_jydjh, '不存在'), errcode = 'P0001';
    end if;
    if state <> 1 then
        raise exception using message = concat('交易登记号', p_jydjh, '尚未与医院挂号关联'), errcode = 'P0001';
    end if;
    -- the primary key refuses a number used before, also one the client has taken
    execute format('insert into %I (JYDJH, XMXH, XMBH, XMMC, FLDM, YPGG, YPJX, JG, MCYL, JE, BZ1, BZ2, BZ3, YPLY, DRBZ)'
                   ' values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, 0)', items)
        using p_jydjh, p_xmxh, p_xmbh, p_xmmc, p_fldm, p_ypgg, p_ypjx, p_jg, p_mcyl, p_je, p_bz1, p_bz2, p_bz3, p_yply;
end $$;
revoke execute on function kv_front_add_item from public;

create procedure SP_SF_GDYB_HIS_MZXM(JYDJH varchar default null, XMXH integer default null, XMBH varchar default null,
                                     XMMC varchar default null, FLDM integer default null, YPGG varchar default null,
                                     YPJX varchar default null, JG numeric default null, MCYL numeric default null,
                                     JE numeric default null, BZ1 varchar default null, BZ2 varchar default null,
                                     BZ3 varchar default null, YPLY varchar default null)
language sql security definer set search_path = public, pg_temp as $$
    select kv_front_add_item('MZ', $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14);
$$;

create procedure SP_SF_GDYB_HIS_CFXM(JYDJH varchar default null, XMXH integer default null, XMBH varchar default null,
                                     XMMC varchar default null, FLDM integer default null, YPGG varchar default null,
                                     YPJX varchar default null, JG numeric default null, MCYL numeric default null,
                                     JE numeric default null, BZ1 varchar default null, BZ2 varchar default null,
                                     BZ3 varchar default null, YPLY varchar default null)
language sql security definer set search_path = public, pg_temp as $$
    select kv_front_add_item('CF', $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14);
$$;
revoke execute on procedure SP_SF_GDYB_HIS_MZXM, SP_SF_GDYB_HIS_CFXM from public;
