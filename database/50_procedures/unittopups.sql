-- The contract-unit top-up window's bookings, one server entry per batch: a top-up of one amount
-- for every member given, or the void of their remaining transfer balances.
--
-- SP_SF_BRZHXX's as_KTZZBZ, kept on each movement (SF_BRJFB0.KTZZBZ):
--   '0' an ordinary movement, and a contract unit's top-up at any site but the restricted one;
--   '1' a contract unit's void of a member's remaining transfer balance;
--   '2' a contract unit's top-up at the restricted site (an operator without the staff code '5'
--       may book only negative amounts there).
--
-- AS_CZLX00 '0' top-up of AD_JE0000, '1' balance void. AS_BRIDLIST the members, patient ids
-- separated by commas. Whether this is the restricted site the server decides itself
-- (kv_unit_topup_restricted), never from the desk.
-- The accounts are locked in patient-id order (the patients first, so a member taken out of the
-- unit meanwhile is seen), then each member is booked, also in patient-id order (a member's first
-- top-up makes its account, and two batches making the same accounts in opposite orders would
-- deadlock), under a savepoint through SP_SF_BRZHXX; a
-- member that fails is left out and listed in AS_SBLIST, one line per member:
-- patient id, message and detail separated by a tab. A void takes the locked transfer balance
-- (members with none are skipped, AD_TGRS00); no booking takes the transfer balance below 0.
-- A refusal of the whole batch comes back in AS_YHMSG0 before anything is written. The caller
-- commits the batch as one unit.
-- The restricted site of the contract-unit top-ups: the system parameter SF_DWJKXZZD holds its
-- hospital id (empty: no site), compared with the hospital the database serves (XT_YYXX00, as the
-- login reads it). The window shows its buttons by it and the batch enforces it.
create function kv_unit_topup_restricted() returns boolean
language sql stable as $$
    select coalesce(SF_XT_GETCS('SF_DWJKXZZD', ''), '') <> ''
       and SF_XT_GETCS('SF_DWJKXZZD', '') = coalesce((select trim(YYID00) from XT_YYXX00 where FLAG00 in ('0', '1')
                                                      order by FLAG00 desc limit 1), '')
$$;
CALL kv_grant('kv_unit_topup_restricted', 'desk');

create procedure SP_SF_DWJK00_BATCH(AS_CZLX00 varchar, AD_TYDWID integer, AS_BRIDLIST varchar, AD_JE0000 numeric,
                                    AD_CZY000 numeric, AS_CZYXM0 varchar,
                                    inout AD_CGRS00 integer default null, inout AD_TGRS00 integer default null,
                                    inout AS_SBLIST varchar default null,
                                    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    v_ids numeric[];
    v_id numeric;
    v_unit BM_TYDWB0%rowtype;
    v_staff varchar;
    v_amount numeric;
    v_balance numeric;
    v_kind varchar;
    v_hint varchar;
    v_pjh numeric;
    v_msg varchar;
    v_sys varchar;
    v_void boolean := AS_CZLX00 = '1';
    v_numbered boolean := SF_XT_GETCS('SF_PJHSC0', '') = '1';
    v_today varchar := to_char(sysdate(), 'YYYYMMDD');
    v_fail text[] := '{}';
    v_restricted boolean := kv_unit_topup_restricted();
begin
    AD_CGRS00 := 0; AD_TGRS00 := 0; AS_SBLIST := ''; AS_YHMSG0 := ''; AS_SYSMSG := '';
    -- the session's operator books, with the window's right
    AD_CZY000 := kv_operator_or(AD_CZY000);
    perform kv_require_module('Action_DW_YJJCZ');
    if AS_CZLX00 is null or AS_CZLX00 not in ('0', '1') then
        AS_YHMSG0 := '操作类型不对';
        AS_SYSMSG := concat('AS_CZLX00=', coalesce(AS_CZLX00, 'null'));
        return;
    end if;
    select * into v_unit from BM_TYDWB0 where DWID00 = AD_TYDWID and coalesce(SFYX00, 'Y') = 'Y';
    if not found then
        AS_YHMSG0 := '单位名称不能为空';
        AS_SYSMSG := concat('AD_TYDWID=', coalesce(AD_TYDWID::text, 'null'));
        return;
    end if;
    v_ids := array(select k from unnest(kv_sf_refund_keys(AS_BRIDLIST)) k order by k);
    if v_ids is null or cardinality(v_ids) = 0 then
        AS_YHMSG0 := '请选中要充值的病人！';
        AS_SYSMSG := concat('AS_BRIDLIST=', left(coalesce(AS_BRIDLIST, 'null'), 200));
        return;
    end if;
    AS_YHMSG0 := coalesce(kv_text_error(AS_CZYXM0, 'SF_BRJFB0.CZYXM0', '操作员姓名'),
                          kv_text_error(v_unit.DWMC00, 'SF_BRJFB0.ZPDWMC', '转账单位'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if not v_void then
        if AD_JE0000 is null or AD_JE0000 = 0 then
            AS_YHMSG0 := '充值额不能为零!';
            return;
        end if;
        if AD_JE0000 <> round(AD_JE0000, 2) or abs(AD_JE0000) >= 100000000 then
            AS_YHMSG0 := '请输入正确的充值额!';
            AS_SYSMSG := concat('AD_JE0000=', AD_JE0000);
            return;
        end if;
    end if;
    if v_restricted then
        select coalesce(YGXZ00, '') into v_staff from BM_YGBM00 where YGBH00 = AD_CZY000;
        if position('5' in coalesce(v_staff, '')) = 0 then
            if v_void then
                AS_YHMSG0 := '您没有余额作废的权限!';
                return;
            end if;
            if AD_JE0000 >= 0 then
                AS_YHMSG0 := '充值额只能为负数！';
                return;
            end if;
        end if;
    end if;
    v_kind := case when v_void then '1' when v_restricted then '2' else '0' end;
    -- the patients, then their accounts, in patient-id order: two batches never wait on each other
    perform 1 from BM_BRXXB0 where BRID00 = any (v_ids) order by BRID00 for share;
    perform 1 from SF_BRZHXX where BRID00 = any (v_ids) and JFLBID = 1 order by BRID00 for update;
    foreach v_id in array v_ids loop
        begin
            if not exists (select 1 from BM_BRXXB0 where BRID00 = v_id and TYDWID = AD_TYDWID and SFYX00 = 'Y') then
                perform kv_raise('该病人不是本单位的有效病人');
            end if;
            v_balance := coalesce((select ZZYE00 from SF_BRZHXX where BRID00 = v_id and JFLBID = 1), 0);
            if v_void then
                if v_balance <= 0 then
                    AD_TGRS00 := AD_TGRS00 + 1;
                    continue;
                end if;
                v_amount := -v_balance;
            else
                v_amount := AD_JE0000;
                if v_balance + v_amount < 0 then
                    perform kv_raise(concat('转账余额', to_char(v_balance, 'FM9999999999990.00'), '元不足,不能充值',
                                            to_char(v_amount, 'FM9999999999990.00'), '元'));
                end if;
            end if;
            v_hint := '0';
            if v_numbered then
                v_hint := coalesce((select PJDQH0::text from BM_PJLYQK
                                     where PJSYR0 = AD_CZY000 and SYBZ00 = 'Y'
                                       and PJLXBM = case when v_amount < 0 and SF_XT_GETCS('SF_YJJPJ0', 'N') = 'N' then 2 else 7 end
                                     order by PJLYID limit 1), '0');
            end if;
            v_msg := ''; v_sys := ''; v_pjh := 0;
            call SP_SF_BRZHXX(v_id, AD_CZY000, AS_CZYXM0, '门诊预交金', 0, v_amount, 0, 0, 0, '转账', v_today, '',
                              v_unit.DWMC00, v_hint, case when v_amount > 0 then '0' else '1' end,
                              v_pjh, v_msg, v_sys, 'N', v_kind);
            if coalesce(trim(v_msg), '') <> '' then
                raise exception using message = v_msg, detail = coalesce(v_sys, ''), errcode = 'P0001';
            end if;
            update SF_BRJFB0 set TYDWID = AD_TYDWID where DJH000 = v_pjh;
            AD_CGRS00 := AD_CGRS00 + 1;
        exception when others then
            -- a lost lock or a cancelled statement ends the batch; anything else leaves this member out
            if SQLSTATE like '40%' or SQLSTATE like '57%' then
                raise;
            end if;
            get stacked diagnostics v_sys = PG_EXCEPTION_DETAIL;
            v_fail := v_fail || concat(v_id, E'\t', replace(regexp_replace(SQLERRM, '!\*$', ''), E'\t', ' '),
                                       E'\t', replace(coalesce(v_sys, ''), E'\t', ' '));
        end;
    end loop;
    AS_SBLIST := array_to_string(v_fail, E'\n');
end $$;
CALL kv_grant('SP_SF_DWJK00_BATCH', 'definer');
