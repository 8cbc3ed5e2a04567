-- Helpers of the prepayment procedures and views.

-- A system parameter of this system as the client's parameter cache gives it: the value of the
-- name (trimmed, any letter case), or the default when there is no row.
create function SF_XT_GETCS(as_NAME varchar, as_DEFAULT varchar) returns varchar
language plpgsql stable as $$
declare
    v varchar;
begin
    -- PL/pgSQL keeps the plan for the session: every save asks for parameters
    select trim(VALUE0) into v from XT_XTCS00
     where upper(trim(NAME00)) = upper(trim(as_NAME))
       and (SYXT00 is null or SYXT00 = '999' or position('4' in SYXT00) > 0)
     order by NAME00 limit 1;
    return coalesce(v, as_DEFAULT);
end $$;
CALL kv_grant('SF_XT_GETCS', 'desk');

-- What the patient pays himself of an insured charge: the self-paid share and the major-illness
-- self-paid part, less what the health fund covers, rounded once to the fen. The other shares and
-- the kind flags are passed by every caller in one order and kept for the schemes that need them.
create function SF_SF_YBFYJS(bcbxf0 numeric, jjzfe0 numeric, zhzfe0 numeric, dbzhzf numeric, dbjjzf numeric,
                             bjjjzf numeric, gwybz0 numeric, dbgrzf numeric, grzfe0 numeric, brid00 numeric,
                             ybyl01 numeric, ybyl02 numeric, ybyl03 numeric, ybyl04 numeric, ybyl05 numeric,
                             ybyl06 numeric, ybyl07 numeric, ybyl08 numeric, ybyl09 numeric, ybyl10 numeric,
                             ybyl11 numeric, ybyl12 numeric, ybyl13 numeric, sybxzf numeric,
                             as_kind1 varchar, as_kind2 varchar) returns numeric
language sql immutable as $$
    select round(coalesce(grzfe0, 0) + coalesce(dbgrzf, 0) - coalesce(bjjjzf, 0), 2)
$$;
CALL kv_grant('SF_SF_YBFYJS', 'desk');

-- The figures and texts of one account movement as the desks pass them: the cash and transfer
-- parts of the entry's sign (`p_sign` 1 a deposit, -1 a refund), the account's limits, the
-- cheque, bank, unit and operator texts, the operator. NULL when all is fine (see kv_number_error).
create function kv_deposit_error(p_xj numeric, p_zz numeric, p_bj numeric, p_ty numeric, p_yxqf numeric,
                                 p_zph text, p_zpkhyh text, p_zpdwmc text, p_czyxm text, p_sign integer,
                                 p_czy numeric)
returns varchar
language sql stable as $$
    select coalesce(kv_number_error(p_xj, 'SF_BRJFB0.JFJE00', '现金金额', p_sign, false),
                    kv_number_error(p_zz, 'SF_BRJFB0.JFJE00', '转账金额', p_sign, false),
                    kv_number_error(p_bj, 'SF_BRZHXX.BJJE00', '报警金额', 0, false),
                    kv_number_error(p_ty, 'SF_BRZHXX.TYJE00', '停用金额', 0, false),
                    kv_number_error(p_yxqf, 'SF_BRZHXX.YXQFJE', '允许欠费金额', 0, false),
                    kv_text_error(p_zph, 'SF_BRJFB0.ZPH000', '支票号码'),
                    kv_text_error(p_zpkhyh, 'SF_BRJFB0.ZPKHYH', '开户银行'),
                    kv_text_error(p_zpdwmc, 'SF_BRJFB0.ZPDWMC', '转账单位'),
                    kv_text_error(p_czyxm, 'SF_BRJFB0.CZYXM0', '操作员姓名'),
                    kv_number_error(p_czy, 'SF_BRJFB0.JFCZY0', '操作员', 0, false))
$$;
CALL kv_grant('kv_deposit_error', 'desk');
