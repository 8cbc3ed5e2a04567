-- Invoice numbers and the texts the invoice layouts print.

-- Whether a number of a receipt type is taken: a use row of the book `p_book`, or of the type
-- outside any book or in a book of the same series (prefix): books of another prefix may repeat
-- the numbers. A number outside every book (`p_book` null) is taken by any use row of the type. A
-- voided or skipped number stays taken; for registration slips a registration carrying it too.
-- The caller holds the number's lock (kv_pj_lock_number).
create function kv_pj_number_used(p_type integer, p_book numeric, p_no varchar) returns boolean
language plpgsql stable as $$
begin
    -- PL/pgSQL keeps these plans for the session; the body of an SQL function called here would be
    -- parsed and planned anew in every unit, with a lock on each index of the tables it reads
    if exists (select 1 from SF_PJSYQK q left join BM_PJLYQK k on k.PJLYID = q.PJLYID
                where q.PJXH00 = p_no
                  and (q.PJLYID = p_book
                       or (q.PLBH00 = p_type
                           and (p_book is null or k.PJLYID is null
                                or coalesce(nullif(trim(k.PJQZMC), ''), ' ')
                                   = (select coalesce(nullif(trim(b.PJQZMC), ''), ' ') from BM_PJLYQK b
                                       where b.PJLYID = p_book))))) then
        return true;
    end if;
    if p_type = 0 then
        return exists (select 1 from SF_BRXXB0 r where r.GHDXH0 = p_no and r.GHDXH0 <> '0');
    end if;
    return false;
end $$;
CALL kv_grant('kv_pj_number_used', 'desk');

-- Why a paper cannot be put out for operator p_op named p_name (null: it may): an operator the staff
-- list does not know (p_unknown), a name longer than the paper's operator column.
create function kv_pj_operator_refusal(p_op numeric, p_name varchar, p_unknown varchar) returns varchar
language sql stable as $$
    select case when p_op is null or not exists (select 1 from BM_YGBM00 where YGBH00 = p_op) then p_unknown
                when length(coalesce(p_name, '')) > 30 then '操作员姓名不能超过30个字符!' end
$$;
CALL kv_grant('kv_pj_operator_refusal', 'desk');

-- One number of a receipt type, whoever takes it, from a book or typed: held to the end of the
-- caller's unit, so a second desk waits and then sees the first one's paper.
create function kv_pj_lock_number(p_type integer, p_no varchar) returns void
language sql as $$
    select pg_advisory_xact_lock(7208, hashtext(concat(p_type, ':', p_no)))
$$;
CALL kv_grant('kv_pj_lock_number', 'desk');

-- The message of a number used already, in the texts the desks know.
create function kv_pj_used_message(p_type integer, p_no varchar) returns varchar
language sql immutable as $$
    select case p_type when 0 then concat('挂号单号', p_no, '已经使用过,请核对当前挂号单号!')
                       when 1 then concat('发票号', p_no, '已经使用过，请核对当前票据号！')
                       else concat('票据号', p_no, '已经使用过，请核对当前票据号！') end
$$;
CALL kv_grant('kv_pj_used_message', 'desk');

-- Takes the next number of the holder's book in use of a receipt type: the book row is locked so
-- two desks of one holder never get the same number, the book is checked again under the lock
-- (a number past the book's end, or one a paper holds already, is refused) and the book
-- advances, all in the caller's unit. `as_NONE` and `as_USEDUP` are the type's messages.
create function SF_PJ_TAKERECEIPTNO(an_CZY000 integer, an_PLBH00 integer, as_NONE varchar, as_USEDUP varchar,
                                    out PJLYID numeric, out PJXH00 varchar)
language plpgsql as $$
declare
    b record;
    v_no varchar;
begin
    an_CZY000 := kv_operator_or(an_CZY000);  -- the session's operator, whatever the caller names
    select * into b from BM_PJLYQK k
     where k.PJSYR0 = an_CZY000 and k.PJLXBM = an_PLBH00 and k.SYBZ00 = 'Y'
     order by k.PJLYID limit 1 for update;
    if not found then
        perform kv_raise(as_NONE);
    end if;
    -- serials the holder voided ahead of the current one are passed over
    v_no := kv_pj_skip_voids(an_PLBH00, b.PJSYR0, b.PJDQH0);
    -- the book may have moved on while this desk waited for its lock
    if v_no is null or v_no !~ '^[0-9]+$'
       or (b.PJZZH0 ~ '^[0-9]+$' and v_no::numeric > b.PJZZH0::numeric) then
        perform kv_raise(as_USEDUP);
    end if;
    perform kv_pj_lock_number(an_PLBH00, v_no);
    if kv_pj_number_used(an_PLBH00, b.PJLYID, v_no) then
        perform kv_raise(concat('票据号', v_no, '已经使用过，请核对当前票据号！'));
    end if;
    PJLYID := b.PJLYID;
    PJXH00 := v_no;
    update BM_PJLYQK set PJDQH0 = lpad((v_no::numeric + 1)::text, length(v_no), '0')
     where BM_PJLYQK.PJLYID = b.PJLYID;
end $$;
CALL kv_grant('SF_PJ_TAKERECEIPTNO', 'owner');  -- a step of the entries that print a paper

-- A number typed at the desk (numbering by the books off), for every paper: an invoice, a
-- registration slip, a receipt. Under the lock of the typist's book in use of the type and of the
-- number itself it must be free for every paper of its type. A number in the book that lies ahead
-- of it moves the book past it, and the numbers skipped are kept as void papers of the book. A
-- number outside the typist's book is refused unless `ab_OUTSIDE` (paper not kept in books, as
-- registration slips may be): it is then checked alone and belongs to no book (PJLYID null).
-- Refusals are raised; `as_NONE` is the type's message for a typist without a book.
create function SF_PJ_TAKETYPEDNO(an_CZY000 integer, an_PLBH00 integer, as_TYPED varchar, ab_OUTSIDE boolean,
                                  as_NONE varchar, out PJLYID numeric, out PJXH00 varchar)
language plpgsql as $$
declare
    n varchar := trim(coalesce(as_TYPED, ''));
    label varchar := case an_PLBH00 when 0 then '挂号单号' when 1 then '发票号' else '票据号' end;
    b record;
    has_book boolean;
    in_book boolean := false;
begin
    an_CZY000 := kv_operator_or(an_CZY000);  -- the session's operator, whatever the caller names
    if not ab_OUTSIDE and n !~ '^[0-9]+$' then
        perform kv_raise(concat(label, n, '不合法,只能是数字'));
    end if;
    if length(n) > 30 then
        perform kv_raise(concat(label, '不能超过30位!'));
    end if;
    select * into b from BM_PJLYQK k
     where k.PJSYR0 = an_CZY000 and k.PJLXBM = an_PLBH00 and k.SYBZ00 = 'Y'
     order by k.PJLYID limit 1 for update;
    has_book := found;
    if has_book and n ~ '^[0-9]+$' and b.PJQSH0 ~ '^[0-9]+$' and b.PJZZH0 ~ '^[0-9]+$' then
        in_book := length(n) = length(b.PJQSH0) and n::numeric between b.PJQSH0::numeric and b.PJZZH0::numeric;
    end if;
    if not in_book and not ab_OUTSIDE then
        if not has_book then
            perform kv_raise(as_NONE);
        end if;
        perform kv_raise(concat(label, n, '不在您正在使用的', case an_PLBH00 when 1 then '发票' else '票据' end,
                                '(', b.PJQSH0, '-', b.PJZZH0, ')内'));
    end if;
    perform kv_pj_lock_number(an_PLBH00, n);
    if kv_pj_number_used(an_PLBH00, case when in_book then b.PJLYID end, n) then
        perform kv_raise(kv_pj_used_message(an_PLBH00, n));
    end if;
    PJXH00 := n;
    if not in_book then
        return;
    end if;
    PJLYID := b.PJLYID;
    if b.PJDQH0 ~ '^[0-9]+$' and n::numeric >= b.PJDQH0::numeric then
        -- the papers between the book's number and the typed one are spoilt: each kept as void
        insert into SF_PJSYQK (PJH000, FZPJH0, PLBH00, PLMC00, PJXH00, PJLYID, CZY000, CZYXM0, PJZT00, ZFYY00, XSRQ00,
                               DYRQ00, DYSJ00, JKDID0)
        select s.id, s.id, an_PLBH00, (select PLMC00 from BM_PJLXB0 where PLBH00 = an_PLBH00),
               s.no, b.PJLYID, an_CZY000, (select y.ZWXM00 from BM_YGBM00 y where y.YGBH00 = an_CZY000), '1',
               concat('输入', label, n, '时跳过'), to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'YYYYMMDD'),
               to_char(sysdate(), 'HH24:MI:SS'), 0
          from (select nextval('SQ_SF_PJSYQK_PJH000') as id, x.no
                  from (select lpad(g::text, length(n), '0') as no
                          from generate_series(b.PJDQH0::numeric, n::numeric - 1) g) x
                 where not kv_pj_number_used(an_PLBH00, b.PJLYID, x.no)) s;
        update BM_PJLYQK set PJDQH0 = lpad((n::numeric + 1)::text, length(n), '0') where BM_PJLYQK.PJLYID = b.PJLYID;
    end if;
end $$;
CALL kv_grant('SF_PJ_TAKETYPEDNO', 'owner');  -- a step of the entries that print a paper

-- The one way to a paper's serial, for every receipt type: the next number of the holder's book in
-- use (`as_TYPED` null), past the serials he voided ahead, or the typed one (SF_PJ_TAKETYPEDNO), both
-- under the book's and the number's lock; and the paper's use row with what every paper carries,
-- from the server clock: type and its name, cashier and his name, book, serial, the print mark and
-- its date and time, no hand-in yet. The row `an_PJH000` the writer put down already gets these;
-- without one a row of its own is written, head of its own group unless `an_FZPJH0` names one. The
-- writer adds its patient and amounts to the row afterwards, or passes them in `aj_ROW` (JSON by
-- lower-case column: brid00, xm0000, xb0000, ghh000, czyxm0 and the amounts xjje00, brzje0, zfje00,
-- jzje00, gfje00, jmje00, grzhzf, tcjjzf, xjfkje; an amount left out is 0, the cashier's name his
-- own), so a new paper is one row written once: an update of a row just written copies it with an
-- entry in each of the table's indexes. With `aj_ROW` the number must be free.
create function SF_PJ_ALLOCATE(an_CZY000 integer, an_PLBH00 integer, as_TYPED varchar, ab_OUTSIDE boolean,
                               as_NONE varchar, as_USEDUP varchar, an_PJH000 numeric default null,
                               an_FZPJH0 numeric default null, aj_ROW json default null,
                               out PJH000 numeric, out PJLYID numeric, out PJXH00 varchar)
language plpgsql as $$
#variable_conflict use_column
declare
    t record;
    v_now timestamp := sysdate();
    v_id numeric;
begin
    an_CZY000 := kv_operator_or(an_CZY000);  -- the session's operator, whatever the caller names
    if as_TYPED is null then
        t := SF_PJ_TAKERECEIPTNO(an_CZY000, an_PLBH00, as_NONE, as_USEDUP);
    else
        t := SF_PJ_TAKETYPEDNO(an_CZY000, an_PLBH00, as_TYPED, ab_OUTSIDE, as_NONE);
    end if;
    v_id := coalesce(an_PJH000, nextval('SQ_SF_PJSYQK_PJH000'));
    if aj_ROW is not null then
        -- a new paper: one plain insert (a number another paper holds is refused by the key, as
        -- writing its row first was), its patient and amounts read from the JSON at once, its list
        -- day its print day as the list-day trigger would set it
        insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, PJLYID, CZY000, CZYXM0, SFDY00, DYRQ00, DYSJ00,
                               FPDYRQ, FPDYSJ, XSRQ00, FPCXRQ, PJZT00, JKDID0, BRID00, XM0000, XB0000, GHH000, XJJE00,
                               BRZJE0, ZFJE00, JZJE00, GFJE00, JMJE00, GRZHZF, TCJJZF, XJFKJE)
        select v_id, an_PLBH00, (select x.PLMC00 from BM_PJLXB0 x where x.PLBH00 = an_PLBH00),
               coalesce(an_FZPJH0, v_id), t.PJXH00, t.PJLYID, an_CZY000,
               coalesce(r.czyxm0, (select y.ZWXM00 from BM_YGBM00 y where y.YGBH00 = an_CZY000)), 'Y',
               to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), to_char(v_now, 'YYYYMMDD'),
               to_char(v_now, 'HH24:MI:SS'), to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'YYYYMMDD'), '0', 0, r.brid00,
               r.xm0000, r.xb0000, r.ghh000, coalesce(r.xjje00, 0), coalesce(r.brzje0, 0), coalesce(r.zfje00, 0),
               coalesce(r.jzje00, 0), coalesce(r.gfje00, 0), coalesce(r.jmje00, 0), coalesce(r.grzhzf, 0),
               coalesce(r.tcjjzf, 0), coalesce(r.xjfkje, 0)
          from json_to_record(aj_ROW) as r(brid00 numeric, xm0000 text, xb0000 text, ghh000 text, czyxm0 text,
                                           xjje00 numeric, brzje0 numeric, zfje00 numeric, jzje00 numeric,
                                           gfje00 numeric, jmje00 numeric, grzhzf numeric, tcjjzf numeric,
                                           xjfkje numeric);
    else
        insert into SF_PJSYQK as q (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, PJLYID, CZY000, CZYXM0, SFDY00,
                                    DYRQ00, DYSJ00, FPDYRQ, FPDYSJ, XSRQ00, PJZT00, JKDID0, XJJE00, BRZJE0, ZFJE00,
                                    JZJE00, GFJE00, JMJE00, GRZHZF, TCJJZF, XJFKJE)
        values (v_id, an_PLBH00, (select x.PLMC00 from BM_PJLXB0 x where x.PLBH00 = an_PLBH00),
                coalesce(an_FZPJH0, v_id), t.PJXH00, t.PJLYID, an_CZY000,
                (select y.ZWXM00 from BM_YGBM00 y where y.YGBH00 = an_CZY000), 'Y',
                to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), to_char(v_now, 'YYYYMMDD'),
                to_char(v_now, 'HH24:MI:SS'), to_char(v_now, 'YYYYMMDD'), '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
        on conflict (PJH000) do update
           set PJXH00 = excluded.PJXH00, PJLYID = excluded.PJLYID, PLBH00 = excluded.PLBH00,
               PLMC00 = excluded.PLMC00, CZY000 = coalesce(q.CZY000, excluded.CZY000),
               CZYXM0 = coalesce(q.CZYXM0, excluded.CZYXM0),
               SFDY00 = case when q.PJZT00 = '1' then q.SFDY00 else 'Y' end,
               DYRQ00 = excluded.DYRQ00, DYSJ00 = excluded.DYSJ00, FPDYRQ = excluded.FPDYRQ,
               FPDYSJ = excluded.FPDYSJ, XSRQ00 = coalesce(q.XSRQ00, excluded.XSRQ00);
    end if;
    PJH000 := v_id;
    PJLYID := t.PJLYID;
    PJXH00 := t.PJXH00;
end $$;
CALL kv_grant('SF_PJ_ALLOCATE', 'owner');  -- a step of the entries that print a paper

-- The next number of the cashier's active outpatient invoice book: locked, checked and advanced.
create function SF_PJ_NEXTINVOICENO(an_CZY000 integer, out PJLYID numeric, out PJXH00 varchar)
language plpgsql as $$
declare
    t record;
begin
    t := SF_PJ_TAKERECEIPTNO(an_CZY000, 1, '没有正在使用的门诊发票，请先领用发票！', '门诊发票已用完，请领用新的发票！');
    PJLYID := t.PJLYID;
    PJXH00 := t.PJXH00;
end $$;
CALL kv_grant('SF_PJ_NEXTINVOICENO', 'owner');

-- Takes the next number of the cashier's active outpatient book for the invoice `an_PJH000` and
-- writes it to the invoice's use row. A voided invoice keeps its row (PJZT00 '1').
create function SF_PJ_TAKEINVOICENO(an_CZY000 integer, an_PJH000 numeric) returns varchar
language plpgsql as $$
declare
    t record;
begin
    an_CZY000 := kv_operator_or(an_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge', 'settlement', 'registration', 'refund', 'unit invoice', 'reprint');
    if not exists (select 1 from SF_PJSYQK q where q.PJH000 = an_PJH000) then
        perform kv_raise(concat('发票', an_PJH000::text, '不存在'));
    end if;
    t := SF_PJ_ALLOCATE(an_CZY000, 1, null, false, '没有正在使用的门诊发票，请先领用发票！',
                        '门诊发票已用完，请领用新的发票！', an_PJH000);
    return t.PJXH00;
end $$;
CALL kv_grant('SF_PJ_TAKEINVOICENO', 'definer');

-- The texts of an invoice's insurance boxes: kind 1 pooled fund, 2 commercial fund, 3 the
-- commercial-fund line, 4 the civil-servant allowance line.
create function SF_SF_YBFPJE(an_JZDH00 numeric, as_KIND varchar) returns varchar
language sql stable as $$
    select case as_KIND
             when '1' then to_char(coalesce(sum(q.TCJJZF), 0), 'FM9999999999990.00')
             when '2' then to_char(coalesce(sum(q.SBTCJJ), 0), 'FM9999999999990.00')
             when '3' then case when coalesce(sum(q.SBTCJJ), 0) <> 0
                             then concat('商保基金支付:', to_char(sum(q.SBTCJJ), 'FM9999999999990.00'), '元') end
             when '4' then case when coalesce(sum(q.BJZFE0), 0) <> 0
                             then concat('公务员补助:', to_char(sum(q.BJZFE0), 'FM9999999999990.00'), '元') end
           end
      from SF_JZB000 j join SF_PJSYQK q on q.FZPJH0 = j.PJH000
     where j.JZDH00 = an_JZDH00
$$;
CALL kv_grant('SF_SF_YBFPJE', 'desk');

-- The pharmacy queue text of a settlement. The number is taken once per settlement, so a reprint
-- shows the number the patient already holds.
create function SF_SF_FPXSPDXH(an_JZDH00 numeric) returns varchar
language plpgsql as $$
declare
    n integer;
begin
    insert into SF_FPPDXH (JZDH00, PDXH00) values (an_JZDH00, nextval('SQ_SF_FPPDXH'))
        on conflict (JZDH00) do nothing;
    select PDXH00 into n from SF_FPPDXH where JZDH00 = an_JZDH00;
    return concat('取药排队号:', n::text);
end $$;
CALL kv_grant('SF_SF_FPXSPDXH', 'definer');

-- The visit's registration date of a settlement, "YYYY.MM.DD".
create function sf_js_dyghrq(an_JZDH00 numeric) returns varchar
language sql stable as $$
    select min(concat(substr(r.GHRQ00, 1, 4), '.', substr(r.GHRQ00, 5, 2), '.', substr(r.GHRQ00, 7, 2)))
      from SF_BRFY00 f join SF_BRXXB0 r on r.GHH000 = f.MZH000
     where f.JZDH00 = an_JZDH00
$$;
CALL kv_grant('sf_js_dyghrq', 'desk');

-- The reduction note of a settlement: empty without reductions.
create function SF_SF_GETJZSYJECSJE(an_JZDH00 numeric) returns varchar
language sql stable as $$
    select case when coalesce(sum(q.GFJE00), 0) <> 0
                then concat('减免合计:', to_char(sum(q.GFJE00), 'FM9999999999990.00'), '元') end
      from SF_JZB000 j join SF_PJSYQK q on q.FZPJH0 = j.PJH000
     where j.JZDH00 = an_JZDH00
$$;
CALL kv_grant('SF_SF_GETJZSYJECSJE', 'desk');

-- The patient's prepayment balance as of a settlement: today's balance less the movements booked
-- after it.
create function SF_SF_GETJZSBRYE(an_JZDH00 numeric) returns numeric
language sql stable as $$
    select coalesce((select z.ZYE000 from SF_BRZHXX z where z.BRID00 = j.BRID00 and z.JFLBID = 1), 0)
         - coalesce((select sum(m.JFJE00) from SF_BRJFB0 m
                      where m.BRID00 = j.BRID00 and m.JFLBID = 1 and m.JZDH00 > j.JZDH00), 0)
      from SF_JZB000 j where j.JZDH00 = an_JZDH00
$$;
CALL kv_grant('SF_SF_GETJZSBRYE', 'desk');

-- The first step of a hand-over (state '0') or void ('1') at the external invoicing system: the
-- log row, written as pending before the system is called. For a settlement one desk at a time
-- (a lock held to the end of the caller's short unit), and a hand-over is refused while the
-- settlement's latest void failed, a ticket of it is live, or another desk handed it over in the
-- last two minutes and has no answer yet. Returns the row's id, or 0 and the refusal.
create function SF_KP_BEGINTRANSFER(as_PLBH00 varchar, an_JZDH00 numeric, as_GHH000 varchar, as_PJXH00 varchar,
                                    an_CZY000 integer, as_CZYXM0 varchar, as_PJZT00 varchar,
                                    out ZRKPID numeric, out REFUSAL varchar)
language plpgsql as $$
declare
    r record;
    saw_void boolean := false;
begin
    an_CZY000 := kv_operator_or(an_CZY000);  -- the session's operator, whatever the caller names
    ZRKPID := 0;
    REFUSAL := null;
    if coalesce(an_JZDH00, 0) <> 0 then
        perform pg_advisory_xact_lock(7207, hashtext(an_JZDH00::text));
    end if;
    if coalesce(an_JZDH00, 0) <> 0 and as_PJZT00 = '0' then
        for r in select k.pjzt00, k.cgbz00, k.bz0000,
                        to_timestamp(concat(k.zrrq00, k.zrsj00), 'YYYYMMDDHH24:MI:SS')
                            > localtimestamp - interval '2 minutes' as recent
                   from sf_zrkpqk k where k.jzdh00 = an_JZDH00 order by k.zrkpid desc loop
            if r.pjzt00 = '1' then
                if not saw_void and r.cgbz00 = '0' then
                    REFUSAL := '该结算在开票系统作废票据未成功，请先作废原票据再转入开票！';
                    return;
                end if;
                saw_void := true;
                exit when r.cgbz00 = '1';  -- voided: whatever came before is dead
            elsif r.cgbz00 = '1' then
                REFUSAL := '该结算已在开票系统开出票据，请先作废原票据！';
                return;
            elsif r.cgbz00 = '0' and r.bz0000 = '正在转入' and r.recent then
                REFUSAL := '该结算正在其他工作站转入开票，请稍候！';
                return;
            end if;
        end loop;
    end if;
    insert into sf_zrkpqk (zrkpid, plbh00, jzdh00, ghh000, pjxh00, zrrq00, zrsj00, czy000, czyxm0, pjzt00, cgbz00, bz0000)
    values (nextval('sq_sf_zrkpqk_zrkpid'), as_PLBH00, coalesce(an_JZDH00, 0), as_GHH000, as_PJXH00,
            to_char(localtimestamp, 'YYYYMMDD'), to_char(localtimestamp, 'HH24:MI:SS'), an_CZY000, as_CZYXM0,
            as_PJZT00, '0', case when as_PJZT00 = '1' then '正在作废' else '正在转入' end)
    returning sf_zrkpqk.zrkpid into ZRKPID;
end $$;
CALL kv_grant('SF_KP_BEGINTRANSFER', 'definer');
