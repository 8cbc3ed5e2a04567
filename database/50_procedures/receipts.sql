-- Receipt books: issue, change and delete a book; void a serial without use; swap the serials of
-- two papers. Each refuses in AS_YHMSG0 with nothing written; the window commits on success.

-- The refusal of an operator without the module right of `p_action` (null: he holds it), as the
-- entries below return it in AS_YHMSG0.
create function kv_pj_module_refusal(p_action text) returns varchar
language plpgsql stable as $$
begin
    perform kv_require_module(p_action);
    return null;
exception when raise_exception then
    return regexp_replace(sqlerrm, '\*$', '');
end $$;
CALL kv_grant('kv_pj_module_refusal', 'owner');

-- Whether the whole-number range lo..hi of type p_type and prefix p_prefix meets a book other than
-- p_book: such papers would carry the same serials.
create function kv_pj_range_overlaps(p_type integer, p_prefix varchar, p_lo numeric, p_hi numeric, p_book numeric)
returns numeric language sql stable as $$
    select k.PJLYID from BM_PJLYQK k
     where k.PJLXBM = p_type and coalesce(nullif(trim(k.PJQZMC), ''), ' ') = p_prefix
       and k.PJLYID is distinct from p_book
       and k.PJQSH0 ~ '^[0-9]+$' and k.PJZZH0 ~ '^[0-9]+$'
       and k.PJQSH0::numeric <= p_hi and k.PJZZH0::numeric >= p_lo
     order by k.PJLYID limit 1
$$;
CALL kv_grant('kv_pj_range_overlaps', 'owner');

create procedure SP_SF_PJLYQK_EDIT00(inout AD_PJSYID numeric, AS_PJLXMC varchar, AD_PJSYR0 numeric, AS_PJQZMC varchar,
                                     AD_PJQSH0 varchar, AD_PJZZH0 varchar, AD_PJDQH0 varchar, AD_CZY000 numeric,
                                     AS_CZBZ00 varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    v_type integer;
    v_prefix varchar := coalesce(nullif(trim(coalesce(AS_PJQZMC, '')), ''), ' ');
    v_first varchar := trim(coalesce(AD_PJQSH0, ''));
    v_last varchar := trim(coalesce(AD_PJZZH0, ''));
    v_cur varchar := trim(coalesce(AD_PJDQH0, ''));
    v_other numeric;
    b BM_PJLYQK;
begin
    AS_SYSMSG := null;
    AS_YHMSG0 := kv_pj_module_refusal('Action_XT_PJGL00');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if AS_CZBZ00 is null or AS_CZBZ00 not in ('1', '2', '3') then
        AS_YHMSG0 := '操作标志不正确!';
        AS_SYSMSG := concat('AS_CZBZ00=', coalesce(AS_CZBZ00, 'null'));
        return;
    end if;
    select t.PLBH00 into v_type from BM_PJLXB0 t where t.PLMC00 = trim(coalesce(AS_PJLXMC, '')) and t.PLBH00 in (0, 1, 2, 5, 7)
     order by t.PLBH00 limit 1;
    if v_type is null and AS_CZBZ00 <> '3' then
        AS_YHMSG0 := concat('票据类别[', coalesce(trim(AS_PJLXMC), ''), ']不存在!');
        return;
    end if;
    if AS_CZBZ00 in ('2', '3') then
        select * into b from BM_PJLYQK k where k.PJLYID = AD_PJSYID for update;
        if not found then
            AS_YHMSG0 := '系统找不到该票据领用记录,请刷新后重试!';
            AS_SYSMSG := concat('AD_PJSYID=', coalesce(AD_PJSYID::text, 'null'));
            return;
        end if;
        if nullif(trim(coalesce(b.PJTZRQ, '')), '') is not null then
            AS_YHMSG0 := '该票据已经用完,不能修改或删除!';
            return;
        end if;
    end if;

    if AS_CZBZ00 = '3' then
        if exists (select 1 from SF_PJSYQK q where q.PJLYID = b.PJLYID)
           or exists (select 1 from SF_ZFFPXH z where z.PJLYID = b.PJLYID) then
            AS_YHMSG0 := '该票据已经使用,不能删除!';
            return;
        end if;
        delete from BM_PJLYQK where PJLYID = b.PJLYID;
        return;
    end if;

    if v_first !~ '^[0-9]+$' or v_last !~ '^[0-9]+$' or v_cur !~ '^[0-9]+$' then
        AS_YHMSG0 := '起始号、终止号和当前号只能是数字!';
        AS_SYSMSG := concat(v_first, ' / ', v_last, ' / ', v_cur);
        return;
    end if;
    if length(v_first) > 30 or length(v_last) > 30 or length(v_prefix) > 30 then
        AS_YHMSG0 := '票据前缀和号码不能超过30位!';
        return;
    end if;
    if length(v_first) <> length(v_last) or length(v_cur) <> length(v_first) then
        AS_YHMSG0 := '起始号、终止号和当前号的位数必须相同!';
        AS_SYSMSG := concat(length(v_first), ' / ', length(v_last), ' / ', length(v_cur));
        return;
    end if;
    if v_first::numeric > v_last::numeric then
        AS_YHMSG0 := '起始号不能大于终止号!';
        return;
    end if;
    if v_cur::numeric < v_first::numeric or v_cur::numeric > v_last::numeric + 1 then
        AS_YHMSG0 := '当前号必须在起始号和终止号之间!';
        return;
    end if;
    if not exists (select 1 from VW_SF_SFY000 y where y.YGBH00 = AD_PJSYR0 and y.CZBZ00 = '1') then
        AS_YHMSG0 := '收费员不存在或已停用,请重新选择收费员!';
        AS_SYSMSG := concat('AD_PJSYR0=', coalesce(AD_PJSYR0::text, 'null'));
        return;
    end if;

    -- one issuer at a time per type and prefix: the overlap check holds until the commit
    perform pg_advisory_xact_lock(7209, hashtext(concat(v_type, ':', v_prefix)));
    if AS_CZBZ00 = '2' and (b.PJLXBM <> v_type or coalesce(nullif(trim(b.PJQZMC), ''), ' ') <> v_prefix) then
        perform pg_advisory_xact_lock(7209, hashtext(concat(b.PJLXBM, ':', coalesce(nullif(trim(b.PJQZMC), ''), ' '))));
    end if;
    v_other := kv_pj_range_overlaps(v_type, v_prefix, v_first::numeric, v_last::numeric, b.PJLYID);
    if v_other is not null then
        select * into b from BM_PJLYQK where PJLYID = v_other;
        AS_YHMSG0 := concat('号码段与已领用的票据(', trim(b.PJQZMC), b.PJQSH0, '-', b.PJZZH0, ')重叠,请重新输入!');
        AS_SYSMSG := concat('PJLYID=', v_other);
        return;
    end if;

    if AS_CZBZ00 = '2' then
        if exists (select 1 from SF_PJSYQK q where q.PJLYID = b.PJLYID)
           and (b.PJLXBM <> v_type or coalesce(nullif(trim(b.PJQZMC), ''), ' ') <> v_prefix) then
            AS_YHMSG0 := '该票据已经使用,不能修改票据类别或前缀!';
            return;
        end if;
        if exists (select 1 from SF_PJSYQK q where q.PJLYID = b.PJLYID
                      and (q.PJXH00 !~ '^[0-9]+$' or length(q.PJXH00) <> length(v_first)
                           or q.PJXH00::numeric not between v_first::numeric and v_last::numeric)) then
            AS_YHMSG0 := '该票据已有使用记录在新的号码段之外,不能修改!';
            return;
        end if;
        -- papers before the current serial only, but for serials voided ahead of it
        if exists (select 1 from SF_PJSYQK q where q.PJLYID = b.PJLYID and q.PJXH00 ~ '^[0-9]+$'
                      and q.PJXH00::numeric >= v_cur::numeric
                      and not exists (select 1 from SF_ZFFPXH z where z.PLBH00 = b.PJLXBM and z.PJSYR0 = b.PJSYR0
                                                               and z.PJXH00 = q.PJXH00)) then
            AS_YHMSG0 := '当前号不能小于或等于已经使用的票据号!';
            return;
        end if;
        begin
            update BM_PJLYQK set PJLXBM = v_type, PJSYR0 = AD_PJSYR0, PJQZMC = v_prefix, PJQSH0 = v_first,
                                 PJZZH0 = v_last, PJDQH0 = v_cur
             where PJLYID = b.PJLYID;
        exception when unique_violation then
            AS_YHMSG0 := '该收费员已有正在使用的同类票据!';
            return;
        end;
        AD_PJSYID := b.PJLYID;
        return;
    end if;

    -- a new book: in use at once when the holder has none of the type in use
    AD_PJSYID := nextval('SQ_BM_PJLYQK_PJLYID');
    insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, CZY000)
    select AD_PJSYID, v_type, AD_PJSYR0,
           case when exists (select 1 from BM_PJLYQK k where k.PJLXBM = v_type and k.PJSYR0 = AD_PJSYR0 and k.SYBZ00 = 'Y')
                then 'N' else 'Y' end,
           v_prefix, v_first, v_last, v_cur, to_char(sysdate(), 'YYYYMMDD'), v_op;
exception when unique_violation then
    AS_YHMSG0 := '该收费员已有正在使用的同类票据!';
    AS_SYSMSG := sqlerrm;
end $$;
CALL kv_grant('SP_SF_PJLYQK_EDIT00', 'definer');

-- The branch a book belongs to, set by the issuing dialog after the issue.
create procedure SP_SF_PJLYQK_YYID00(AD_PJLYID numeric, AS_YYID00 varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    n integer;
begin
    AS_SYSMSG := null;
    AS_YHMSG0 := kv_pj_module_refusal('Action_XT_PJGL00');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if trim(coalesce(AS_YYID00, '')) !~ '^[0-9]{1,9}$' then
        AS_YHMSG0 := '所属分院不正确!';
        AS_SYSMSG := concat('AS_YYID00=', coalesce(AS_YYID00, 'null'));
        return;
    end if;
    update BM_PJLYQK set YYID00 = trim(AS_YYID00)::integer where PJLYID = AD_PJLYID;
    get diagnostics n = row_count;
    if n <> 1 then
        AS_YHMSG0 := '系统找不到该票据领用记录,请刷新后重试!';
        AS_SYSMSG := concat('AD_PJLYID=', coalesce(AD_PJLYID::text, 'null'));
    end if;
end $$;
CALL kv_grant('SP_SF_PJLYQK_YYID00', 'definer');

-- Voids the holder's current serial of a type (as_ZFDQXH 'Y') or a later one of the same book
-- (ad_FPXH00): a use row in state '1' named "票据作废" and the voided serial recorded; the current
-- serial moves on past it, a later serial is passed over when the book reaches it.
create procedure SP_SF_PJZF00_REG000(AD_CZY000 numeric, AS_CZYXM0 varchar, AD_PJBH00 numeric, as_PJMC00 varchar,
                                     as_ZFDQXH varchar, ad_FPXH00 varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    v_type integer;
    v_name varchar;
    b BM_PJLYQK;
    v_cur varchar;
    v_no varchar;
    v_now timestamp := sysdate();
    v_id numeric;
begin
    AS_SYSMSG := null;
    AS_YHMSG0 := kv_pj_module_refusal('Action_XT_PJZF00');
    if AS_YHMSG0 is not null then
        return;
    end if;
    select t.PLBH00, t.PLMC00 into v_type, v_name from BM_PJLXB0 t
     where t.PLBH00 = AD_PJBH00 and t.PLBH00 in (0, 1, 2, 5, 7, 9);
    if v_type is null then
        AS_YHMSG0 := concat('票据类别[', coalesce(trim(as_PJMC00), ''), ']不存在!');
        AS_SYSMSG := concat('AD_PJBH00=', coalesce(AD_PJBH00::text, 'null'));
        return;
    end if;
    -- the book row first, as every paper of the type takes it: a charge at another desk waits
    select * into b from BM_PJLYQK k where k.PJSYR0 = v_op and k.PJLXBM = v_type and k.SYBZ00 = 'Y'
     order by k.PJLYID limit 1 for update;
    if not found then
        AS_YHMSG0 := concat('您没有正在使用的', v_name, '!');
        return;
    end if;
    v_cur := kv_pj_skip_voids(v_type, b.PJSYR0, b.PJDQH0);
    if v_cur is null or v_cur !~ '^[0-9]+$' or b.PJZZH0 !~ '^[0-9]+$' or v_cur::numeric > b.PJZZH0::numeric then
        AS_YHMSG0 := concat('您正在使用的', v_name, '已用完!');
        return;
    end if;
    if coalesce(as_ZFDQXH, 'Y') = 'Y' then
        v_no := v_cur;
    else
        v_no := trim(coalesce(ad_FPXH00, ''));
        if v_no !~ '^[0-9]+$' then
            AS_YHMSG0 := '作废的票据序号只能是数字!';
            return;
        end if;
        if length(v_no) > length(v_cur) then
            AS_YHMSG0 := concat('作废的票据序号', v_no, '超出了当前票据的终止号', b.PJZZH0, '!');
            return;
        end if;
        v_no := lpad(v_no, length(v_cur), '0');
        if v_no::numeric < v_cur::numeric then
            AS_YHMSG0 := '发票序号不能小于当前序号,请重新输入要作废的发票序号!';
            return;
        end if;
        if v_no::numeric > b.PJZZH0::numeric then
            AS_YHMSG0 := concat('作废的票据序号', v_no, '超出了当前票据的终止号', b.PJZZH0, '!');
            return;
        end if;
    end if;
    perform kv_pj_lock_number(v_type, v_no);
    if exists (select 1 from SF_ZFFPXH z where z.PLBH00 = v_type and z.PJSYR0 = b.PJSYR0 and z.PJXH00 = v_no) then
        AS_YHMSG0 := '该发票序号已经作废,请重新输入要作废的发票序号!';
        return;
    end if;
    if kv_pj_number_used(v_type, b.PJLYID, v_no) then
        AS_YHMSG0 := concat('票据序号', v_no, '已经使用,不能作废!');
        return;
    end if;
    v_id := nextval('SQ_SF_PJSYQK_PJH000');
    insert into SF_PJSYQK (PJH000, FZPJH0, PLBH00, PLMC00, PJXH00, PJLYID, CZY000, CZYXM0, SFDY00, PJZT00, XM0000, ZFYY00,
                           XSRQ00, DYRQ00, DYSJ00, JKDID0)
    values (v_id, v_id, v_type, v_name, v_no, b.PJLYID, v_op,
            coalesce(nullif(trim(coalesce(AS_CZYXM0, '')), ''), (select ZWXM00 from BM_YGBM00 where YGBH00 = v_op)),
            'N', '1', '票据作废', '票据作废', to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'), 0);
    insert into SF_ZFFPXH (PLBH00, PJSYR0, PJXH00, PJLYID, ZFRQ00, ZFSJ00, CZY000)
    values (v_type, b.PJSYR0, v_no, b.PJLYID, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), v_op);
    if v_no = v_cur then
        update BM_PJLYQK set PJDQH0 = kv_pj_skip_voids(v_type, b.PJSYR0, lpad((v_no::numeric + 1)::text, length(v_no), '0'))
         where PJLYID = b.PJLYID;
    end if;
end $$;
CALL kv_grant('SP_SF_PJZF00_REG000', 'definer');

-- Swaps the serials of two printed papers of the operator (ids AD_PJH_A, AD_PJH_B) of one type and
-- one hand-in sheet, as the window found them under AS_PJXH_A and AS_PJXH_B: one update of both, so
-- either both move or neither; each serial takes its book along.
create procedure SP_SF_PJXHZH_REG000(AD_CZY000 numeric, AS_PLMC00 varchar, AD_PJH_A numeric, AS_PJXH_A varchar,
                                     AD_PJH_B numeric, AS_PJXH_B varchar, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    v_op numeric := kv_operator_or(AD_CZY000);
    a SF_PJSYQK;
    b SF_PJSYQK;
    n integer;
begin
    AS_SYSMSG := null;
    AS_YHMSG0 := kv_pj_module_refusal('Action_XT_PJXHHH');
    if AS_YHMSG0 is not null then
        return;
    end if;
    if AD_PJH_A is not distinct from AD_PJH_B then
        AS_YHMSG0 := '互换的票据序号a与b不能是同一张票据!';
        return;
    end if;
    -- both papers locked in one order, so a hand-in marking them waits or goes first
    perform 1 from SF_PJSYQK where PJH000 in (AD_PJH_A, AD_PJH_B) order by PJH000 for update;
    select * into a from SF_PJSYQK where PJH000 = AD_PJH_A;
    select * into b from SF_PJSYQK where PJH000 = AD_PJH_B;
    if a.PJH000 is null or b.PJH000 is null
       or a.CZY000 is distinct from v_op or b.CZY000 is distinct from v_op
       or a.SFDY00 <> 'Y' or b.SFDY00 <> 'Y' or a.PJZT00 <> '0' or b.PJZT00 <> '0'
       or a.PLMC00 is distinct from trim(AS_PLMC00) or b.PLMC00 is distinct from trim(AS_PLMC00)
       or a.PJXH00 is distinct from AS_PJXH_A or b.PJXH00 is distinct from AS_PJXH_B then
        AS_YHMSG0 := '要互换的票据已经改变,请重新输入票据序号!';
        AS_SYSMSG := concat('PJH000=', coalesce(AD_PJH_A::text, 'null'), ',', coalesce(AD_PJH_B::text, 'null'));
        return;
    end if;
    if a.JKDID0 <> b.JKDID0 then
        AS_YHMSG0 := concat('要互换的票据不属于同一批上缴的票据，请重新输入票据序号！', chr(10), chr(13),
                            '互换的票据序号a的上缴号:', a.JKDID0, '互换的票据序号b的上缴号:', b.JKDID0);
        return;
    end if;
    update SF_PJSYQK q
       set PJXH00 = case q.PJH000 when a.PJH000 then b.PJXH00 else a.PJXH00 end,
           PJLYID = case q.PJH000 when a.PJH000 then b.PJLYID else a.PJLYID end
     where q.PJH000 in (a.PJH000, b.PJH000);
    get diagnostics n = row_count;
    if n <> 2 then
        raise exception 'swap hit % rows', n;
    end if;
end $$;
CALL kv_grant('SP_SF_PJXHZH_REG000', 'definer');
