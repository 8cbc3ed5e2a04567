-- Card stock and the visit look-up.

-- SP_SF_ICKRK0_REG000: puts a card into stock as blank ('0'). Called by the card stock window
-- (P_YWCZ00 '0' hospital card, '8' insurance card, '9' another hospital's card), the card issue
-- windows and the insurance-card registration ('8'), the health-card issue ('9', 'B') and card
-- recycling under a new number ('7'). A card in use (valid or lost) or already in stock is refused
-- in AS_YHMSG0; a void or returned card comes back to stock as blank. The caller commits.
create procedure SP_SF_ICKRK0_REG000(
    P_ICKNBH text, P_ICKH00 text, P_YWCZ00 text, P_ICKMM0 text, P_KLDH00 text, P_KMH000 text,
    P_SFDM00 text, P_YGBH00 numeric, inout AS_YHMSG0 text default null, inout AS_SYSMSG text default null)
language plpgsql as $$
declare
    v_card  text := trim(coalesce(P_ICKH00, ''));
    v_inner text := coalesce(nullif(trim(coalesce(P_ICKNBH, '')), ''), trim(coalesce(P_ICKH00, '')));
    v_op    text := trim(coalesce(P_YWCZ00, ''));
    -- No kind ("ALL", or empty: the client binds an empty text as null) stocks the card without one.
    v_kind  text := nullif(nullif(upper(trim(coalesce(P_KLDH00, ''))), ''), 'ALL');
    v_class text;
    v_state text;
    v_now   timestamp := sysdate();
begin
    P_YGBH00 := kv_operator_or(P_YGBH00);  -- the session's operator, whatever the caller names
    perform kv_require_family('card stock', 'card');  -- the windows' menu right
    AS_YHMSG0 := null;
    AS_SYSMSG := null;
    if v_card = '' then
        AS_YHMSG0 := '卡号不能为空！';
        return;
    end if;
    if length(v_card) > 40 or length(v_inner) > 40 or length(coalesce(P_KMH000, '')) > 40 then
        AS_YHMSG0 := '卡号不能超过40位！';
        AS_SYSMSG := 'ICKH00=' || left(v_card, 60);
        return;
    end if;
    v_class := case v_op when '0' then '0' when '7' then '0' when '8' then '1' when '9' then '2' when 'B' then '3' end;
    if v_class is null then
        AS_YHMSG0 := '入库操作类型不正确！';
        AS_SYSMSG := 'P_YWCZ00=' || coalesce(P_YWCZ00, 'null');
        return;
    end if;
    if v_kind is not null then
        select KLDH00 into v_kind from IC_KLDM00 where upper(KLDH00) = v_kind;
        if not found then
            AS_YHMSG0 := concat('卡类型', trim(P_KLDH00), '不存在！');
            return;
        end if;
    end if;

    select ZT0000 into v_state from IC_YHXX00 where ICKH00 = v_card for update;
    if found then
        if v_state = '0' then
            AS_YHMSG0 := '该卡已入库，不能重复入库！';
            return;
        elsif v_state in ('1', '2') then
            -- an insurance card registered to a patient is never stocked again for another one
            AS_YHMSG0 := case when v_op = '8' then '该医保卡已经注册给患者了，不能再次注册！' else '该卡正在使用，不能入库！' end;
            return;
        end if;
        update IC_YHXX00
           set ICKNBH = v_inner, KMH000 = coalesce(nullif(trim(P_KMH000), ''), v_card), KLDH00 = v_kind,
               ZT0000 = '0', BRID00 = null, YGBH00 = null, ICKMM0 = nullif(P_ICKMM0, ''), ICKLB0 = v_class,
               SFDM00 = nullif(trim(coalesce(P_SFDM00, '')), ''), YWCZ00 = v_op, RKCZY0 = P_YGBH00,
               RKRQ00 = to_char(v_now, 'YYYYMMDD'), RKSJ00 = to_char(v_now, 'HH24:MI:SS')
         where ICKH00 = v_card;
        perform kv_card_journal(v_card, case v_op when 'B' then '0' else v_op end, 0, P_YGBH00, v_now);
        return;
    end if;
    insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKMM0, ICKLB0, SFDM00, YWCZ00, RKCZY0,
                           RKRQ00, RKSJ00)
    values (v_card, v_inner, coalesce(nullif(trim(P_KMH000), ''), v_card), v_kind, '0', nullif(P_ICKMM0, ''),
            v_class, nullif(trim(coalesce(P_SFDM00, '')), ''), v_op, P_YGBH00, to_char(v_now, 'YYYYMMDD'),
            to_char(v_now, 'HH24:MI:SS'))
    on conflict (ICKH00) do nothing;
    if not found then
        -- Another desk stocked the same card a moment ago.
        AS_YHMSG0 := '该卡已入库，不能重复入库！';
    end if;
    if AS_YHMSG0 is null then
        perform kv_card_journal(v_card, case v_op when 'B' then '0' else v_op end, 0, P_YGBH00, v_now);
    end if;
end $$;
CALL kv_grant('SP_SF_ICKRK0_REG000', 'definer');

-- SP_IC_ICKRK0: the same stocking for callers that take a failure as an error (the old-card
-- stocking of a card read, card recycling): the refusal is raised.
create procedure SP_IC_ICKRK0(
    P_ICKNBH text, P_ICKH00 text, P_YWCZ00 text, P_ICKMM0 text, P_KLDH00 text, P_KMH000 text,
    P_SFDM00 text, P_YGBH00 numeric)
language plpgsql as $$
declare
    v_msg text;
    v_sys text;
begin
    P_YGBH00 := kv_operator_or(P_YGBH00);  -- the session's operator, whatever the caller names
    call SP_SF_ICKRK0_REG000(P_ICKNBH, P_ICKH00, P_YWCZ00, P_ICKMM0, P_KLDH00, P_KMH000, P_SFDM00, P_YGBH00,
                             v_msg, v_sys);
    if coalesce(v_msg, '') <> '' then
        perform kv_raise(v_msg);
    end if;
end $$;
CALL kv_grant('SP_IC_ICKRK0', 'definer');

-- SP_YJ_GETBRXX: a visit's header data for the medical-technology windows. Called with a number
-- and its kind (PZYHGHH, PMZZYBZ '0' registration number, '1' inpatient number: the stay, its
-- department and bed) or with a patient id alone (then the patient's latest registration). An
-- unknown visit or patient is raised; on return the three in/out parameters hold the visit's
-- number, kind and patient.
create procedure SP_YJ_GETBRXX(
    inout PBRID00 numeric, inout PMZZYBZ text, inout PZYHGHH text,
    inout PZYGHID numeric default null, inout PXM0000 text default null, inout PXB0000 text default null,
    inout PCH0000 text default null, inout PYBLB00 text default null, inout PFBBH00 text default null,
    inout PFBMC00 text default null, inout PYBBRLB text default null, inout PYBMC00 text default null,
    inout PKSMC00 text default null, inout PCSRQ00 text default null, inout PMZYE00 numeric default null,
    inout PZYYE00 numeric default null, inout PBRNL00 text default null)
language plpgsql as $$
declare
    v_no   text := trim(coalesce(PZYHGHH, ''));
    v_kind text := coalesce(nullif(trim(coalesce(PMZZYBZ, '')), ''), '0');
    v_reg  record;
    v_pat  record;
    v_born date;
begin
    if v_no <> '' and v_kind = '1' then
        -- an inpatient stay by its number
        select z.ZYID00 as GHID00, z.ZYH000 as GHH000, z.BRID00, d.BMMC00, z.CH0000 into v_reg
          from ZY_BRXXB0 z left join BM_BMBM00 d on d.BMBH00 = z.DQKS00
         where z.ZYH000 = v_no;
        if not found then
            perform kv_raise('住院号' || v_no || '不存在');
        end if;
        if PBRID00 is not null and PBRID00 <> 0 and PBRID00 <> v_reg.BRID00 then
            perform kv_raise('住院号' || v_no || '不是该病人的住院号');
        end if;
        PBRID00 := v_reg.BRID00;
    elsif v_no <> '' then
        if v_kind <> '0' then
            perform kv_raise('挂号号' || v_no || '不存在');
        end if;
        select r.GHID00, r.GHH000, r.BRID00, d.BMMC00, null::varchar as CH0000 into v_reg
          from SF_BRXXB0 r left join BM_BMBM00 d on d.BMBH00 = r.GHKS00
         where r.GHH000 = v_no;
        if not found then
            perform kv_raise('挂号号' || v_no || '不存在');
        end if;
        if PBRID00 is not null and PBRID00 <> 0 and PBRID00 <> v_reg.BRID00 then
            perform kv_raise('挂号号' || v_no || '不是该病人的挂号');
        end if;
        PBRID00 := v_reg.BRID00;
    elsif PBRID00 is null or PBRID00 = 0 then
        perform kv_raise('请输入挂号号或读卡');
    else
        v_kind := '0';
        select r.GHID00, r.GHH000, r.BRID00, d.BMMC00, null::varchar as CH0000 into v_reg
          from SF_BRXXB0 r left join BM_BMBM00 d on d.BMBH00 = r.GHKS00
         where r.BRID00 = PBRID00
         order by r.GHID00 desc limit 1;
    end if;

    select p.BRXM00, p.BRXB00, p.BRCSRQ, p.FBBH00, coalesce(nullif(p.YBLB00, ''), '0') as YBLB00, f.FBMC00,
           (select YBMC00 from IC_YBBRLB y where y.YBLB00 = p.YBLB00 and y.FBBH00 = p.FBBH00) as YBMC00
      into v_pat
      from BM_BRXXB0 p left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00
     where p.BRID00 = PBRID00;
    if not found then
        perform kv_raise('病人ID' || PBRID00 || '不存在');
    end if;

    PMZZYBZ := v_kind;
    PZYHGHH := v_reg.GHH000;
    PZYGHID := coalesce(v_reg.GHID00, 0);
    PKSMC00 := v_reg.BMMC00;
    PXM0000 := v_pat.BRXM00;
    PXB0000 := v_pat.BRXB00;
    PCH0000 := v_reg.CH0000;
    PYBLB00 := v_pat.YBLB00;
    PYBBRLB := v_pat.YBLB00;
    PFBBH00 := v_pat.FBBH00::text;
    PFBMC00 := v_pat.FBMC00;
    PYBMC00 := coalesce(v_pat.YBMC00, v_pat.FBMC00);
    PCSRQ00 := v_pat.BRCSRQ;
    select coalesce(sum(ZYE000) filter (where JFLBID = 1), 0), coalesce(sum(ZYE000) filter (where JFLBID = 2), 0)
      into PMZYE00, PZYYE00
      from SF_BRZHXX where BRID00 = PBRID00;
    PBRNL00 := null;
    if v_pat.BRCSRQ ~ '^[0-9]{8}$' then
        begin
            v_born := to_date(v_pat.BRCSRQ, 'YYYYMMDD');
            PBRNL00 := extract(year from age(sysdate()::date, v_born))::int || '岁';
        exception when others then
            PBRNL00 := null;
        end;
    end if;
end $$;
CALL kv_grant('SP_YJ_GETBRXX', 'definer');

-- SP_SF_ICKRK0_CANCEL: takes a blank card out of stock again (the stock window's "取消入库").
-- Only a card still in stock ('0', given to nobody) goes; the card row is locked first, so a desk
-- issuing the same card at that moment either waits and finds it gone or has already made it valid.
-- The caller commits on success and rolls back on a message.
create procedure SP_SF_ICKRK0_CANCEL(P_ICKH00 text, P_YGBH00 numeric,
                                     inout AS_YHMSG0 text default null, inout AS_SYSMSG text default null)
language plpgsql as $$
declare
    v_card  text := trim(coalesce(P_ICKH00, ''));
    v_state text;
    v_brid  numeric;
begin
    P_YGBH00 := kv_operator_or(P_YGBH00);  -- the session's operator, whatever the caller names
    perform kv_require_family('card stock');  -- the windows' menu right
    AS_YHMSG0 := null;
    AS_SYSMSG := null;
    select ZT0000, BRID00 into v_state, v_brid from IC_YHXX00 where ICKH00 = v_card for update;
    if not found then
        AS_YHMSG0 := concat('系统查找不到卡号为:', v_card, '对应的卡的信息！');
        return;
    end if;
    if v_state <> '0' or v_brid is not null then
        AS_YHMSG0 := concat('卡号为:', v_card, '也被使用，系统不允许进行取消入库登记！');
        AS_SYSMSG := concat('ZT0000=', v_state);
        return;
    end if;
    delete from IC_YHXX00 where ICKH00 = v_card;
end $$;
CALL kv_grant('SP_SF_ICKRK0_CANCEL', 'definer');

-- SP_SF_SXKHS0_HSREG0: collects a void hospital card from its patient and returns the card's deposit
-- to the patient's outpatient prepayment account (through SP_SF_BRZHXX, as a transfer). The card
-- row is locked, so two desks collecting one card credit the deposit once: the second finds the card
-- collected. The deposit is set to 0 and the collection recorded on the card. The caller commits on
-- success and rolls back on a message.
create procedure SP_SF_SXKHS0_HSREG0(AS_ICKH00 text, AD_CZY000 numeric, AS_CZYXM0 text, AD_CZYKS0 numeric,
                                     inout AS_YHMSG0 text default null, inout AS_SYSMSG text default null)
language plpgsql as $$
declare
    v_card text := trim(coalesce(AS_ICKH00, ''));
    c      IC_YHXX00%rowtype;
    v_no   numeric;
    v_msg  varchar;
    v_sys  varchar;
    v_now  timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card stock');  -- the windows' menu right
    AS_YHMSG0 := null;
    AS_SYSMSG := null;
    select * into c from IC_YHXX00 where ICKH00 = v_card for update;
    if not found then
        AS_YHMSG0 := concat('系统查找不到卡号为:', v_card, '对应的卡的信息！');
        return;
    end if;
    if c.ZT0000 <> '3' then
        AS_YHMSG0 := '该卡不是失效卡,非法操作!';
        return;
    end if;
    if c.HSRQ00 is not null then
        AS_YHMSG0 := '该卡已回收,不能重复回收!';
        AS_SYSMSG := concat('HSCZY0=', c.HSCZY0);
        return;
    end if;
    if c.BRID00 is null then
        AS_YHMSG0 := '该卡没有对应的病人,无法退还押金!';
        return;
    end if;
    if coalesce(c.ICKJE0, 0) > 0 then
        call SP_SF_BRZHXX(c.BRID00, AD_CZY000, AS_CZYXM0, '门诊预交金', 0, c.ICKJE0, null, null, null, '转账', null,
                          null, concat('就诊卡', v_card, '押金'), null, '0', v_no, v_msg, v_sys);
        if coalesce(v_msg, '') <> '' then
            AS_YHMSG0 := v_msg;
            AS_SYSMSG := v_sys;
            return;
        end if;
    end if;
    update IC_YHXX00
       set ICKJE0 = 0, HSCZY0 = AD_CZY000, HSRQ00 = to_char(v_now, 'YYYYMMDD'), HSSJ00 = to_char(v_now, 'HH24:MI:SS')
     where ICKH00 = v_card;
    perform kv_card_journal(v_card, '5', -coalesce(c.ICKJE0, 0), AD_CZY000, v_now);  -- the deposit paid back
end $$;
CALL kv_grant('SP_SF_SXKHS0_HSREG0', 'definer');

-- SP_SF_ICLYQK_EDIT00: adds ('1'), edits ('2') or deletes ('3') a hand-out of blank IC cards to a
-- cashier. Refuses empty numbers, a last number before the first and a count below 1. The caller
-- commits on success and rolls back on a message.
create procedure SP_SF_ICLYQK_EDIT00(AD_ICSYID numeric, AD_ICSYR0 numeric, AD_ICQSH0 text, AD_ICZZH0 text,
                                     AD_CZY000 numeric, AD_ICLYSL numeric, AS_CZBZ00 text,
                                     inout AS_YHMSG0 text default null, inout AS_SYSMSG text default null)
language plpgsql as $$
declare
    v_first text := trim(coalesce(AD_ICQSH0, ''));
    v_last  text := trim(coalesce(AD_ICZZH0, ''));
    v_now   timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card stock');  -- the windows' menu right
    AS_YHMSG0 := null;
    AS_SYSMSG := null;
    if AS_CZBZ00 = '3' then
        delete from IC_ICLYQK where ICLYID = AD_ICSYID;
        if not found then
            AS_YHMSG0 := '该领用记录已不存在!';
        end if;
        return;
    end if;
    if AS_CZBZ00 not in ('1', '2') then
        AS_YHMSG0 := '操作类型不正确!';
        AS_SYSMSG := concat('AS_CZBZ00=', AS_CZBZ00);
        return;
    end if;
    if v_first = '' or v_last = '' then
        AS_YHMSG0 := '请输入起始号和终止号!';
        return;
    end if;
    -- Numbers of equal length compare as the cards are numbered; digits only compare by value.
    if (v_first ~ '^[0-9]+$' and v_last ~ '^[0-9]+$' and v_first::numeric > v_last::numeric)
       or (not (v_first ~ '^[0-9]+$' and v_last ~ '^[0-9]+$')
           and (length(v_first) > length(v_last) or (length(v_first) = length(v_last) and v_first > v_last))) then
        AS_YHMSG0 := '终止号不能小于起始号!';
        AS_SYSMSG := concat(v_first, ' > ', v_last);
        return;
    end if;
    if AD_ICLYSL is null or AD_ICLYSL < 1 or AD_ICLYSL <> trunc(AD_ICLYSL) then
        AS_YHMSG0 := '领用数必须大于0!';
        return;
    end if;
    if not exists (select 1 from BM_YGBM00 where YGBH00 = AD_ICSYR0) then
        AS_YHMSG0 := '请重新输入收费员!';
        AS_SYSMSG := concat('ICSYR0=', AD_ICSYR0);
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into IC_ICLYQK (ICLYID, ICSYR0, ICQSH0, ICZZH0, ICKLYS, ICFFRQ, CZY000, CZRQ00, CZSJ00)
        values (nextval('SQ_IC_ICLYQK_ICLYID'), AD_ICSYR0, v_first, v_last, AD_ICLYSL, to_char(v_now, 'YYYYMMDD'),
                AD_CZY000, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'));
    else
        update IC_ICLYQK
           set ICSYR0 = AD_ICSYR0, ICQSH0 = v_first, ICZZH0 = v_last, ICKLYS = AD_ICLYSL, CZY000 = AD_CZY000,
               CZRQ00 = to_char(v_now, 'YYYYMMDD'), CZSJ00 = to_char(v_now, 'HH24:MI:SS')
         where ICLYID = AD_ICSYID;
        if not found then
            AS_YHMSG0 := '该领用记录已不存在!';
        end if;
    end if;
end $$;
CALL kv_grant('SP_SF_ICLYQK_EDIT00', 'definer');

-- SP_IC_ICYE00: brings the cashiers' daily card balances up to date from the period's first day on
-- (later days follow from it): cards received (hand-outs), issued (cards whose issue the cashier
-- recorded) and void cards collected; the balance is the day before plus received less issued.
-- Collected cards are void and do not come back into the balance. Runs as a short unit of its own.
create procedure SP_IC_ICYE00(AD_KSRQ00 text, AD_JSRQ00 text)
language plpgsql as $$
declare
    v_from text := coalesce(nullif(trim(coalesce(AD_KSRQ00, '')), ''), to_char(sysdate(), 'YYYYMMDD'));
    r      record;
    v_prev integer;
    v_who  integer := null;
begin
    perform kv_require_family('card stock');  -- the hand-out list's menu right
    -- Two desks bringing the balances up to date at once take turns.
    perform pg_advisory_xact_lock(hashtext('IC_ICYE00'));
    delete from IC_ICYE00 where CZRQ00 >= v_from;
    for r in
        with moves as (
            select ICSYR0 as YGBH00, ICFFRQ as CZRQ00, ICKLYS as got, 0 as issued, 0 as back
              from IC_ICLYQK where ICFFRQ >= v_from
            union all
            select FKCZY0, FKRQ00, 0, 1, 0 from IC_YHXX00 where FKCZY0 is not null and FKRQ00 >= v_from
            union all
            select HSCZY0, HSRQ00, 0, 0, 1 from IC_YHXX00 where HSCZY0 is not null and HSRQ00 >= v_from)
        select YGBH00, CZRQ00, sum(got)::int as got, sum(issued)::int as issued, sum(back)::int as back
          from moves group by YGBH00, CZRQ00 order by YGBH00, CZRQ00
    loop
        if v_who is distinct from r.YGBH00 then
            v_who := r.YGBH00;
            select BQYE00 into v_prev from IC_ICYE00 where YGBH00 = r.YGBH00 and CZRQ00 < v_from
             order by CZRQ00 desc limit 1;
            v_prev := coalesce(v_prev, 0);
        end if;
        insert into IC_ICYE00 (YGBH00, CZRQ00, SQYE00, BQFS00, BQTC00, BQLICK, BQYE00)
        values (r.YGBH00, r.CZRQ00, v_prev, r.issued, r.back, r.got, v_prev + r.got - r.issued);
        v_prev := v_prev + r.got - r.issued;
    end loop;
end $$;
CALL kv_grant('SP_IC_ICYE00', 'definer');
