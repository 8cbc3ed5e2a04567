-- Invoice numbers and the texts the invoice layouts print.

-- Takes the next number of the holder's book in use of a receipt type: the book row is locked so
-- two desks of one holder never get the same number, the book is checked again under the lock
-- (a number past the book's end, or one a use row holds already, is refused) and the book
-- advances, all in the caller's unit. `as_NONE` and `as_USEDUP` are the type's messages.
create function SF_PJ_TAKERECEIPTNO(an_CZY000 integer, an_PLBH00 integer, as_NONE varchar, as_USEDUP varchar,
                                    out PJLYID numeric, out PJXH00 varchar)
language plpgsql as $$
declare
    b record;
begin
    select * into b from BM_PJLYQK k
     where k.PJSYR0 = an_CZY000 and k.PJLXBM = an_PLBH00 and k.SYBZ00 = 'Y'
     order by k.PJLYID limit 1 for update;
    if not found then
        perform kv_raise(as_NONE);
    end if;
    -- the book may have moved on while this desk waited for its lock
    if b.PJDQH0 is null or b.PJDQH0 !~ '^[0-9]+$'
       or (b.PJZZH0 ~ '^[0-9]+$' and b.PJDQH0::numeric > b.PJZZH0::numeric) then
        perform kv_raise(as_USEDUP);
    end if;
    if exists (select 1 from SF_PJSYQK q where q.PJLYID = b.PJLYID and q.PJXH00 = b.PJDQH0) then
        perform kv_raise(concat('票据号', b.PJDQH0, '已经使用过，请核对当前票据号！'));
    end if;
    PJLYID := b.PJLYID;
    PJXH00 := b.PJDQH0;
    update BM_PJLYQK set PJDQH0 = lpad((b.PJDQH0::numeric + 1)::text, length(b.PJDQH0), '0')
     where BM_PJLYQK.PJLYID = b.PJLYID;
end $$;

-- Takes the next number of the cashier's active outpatient book for the invoice `an_PJH000` and
-- writes it to the invoice's use row. A voided invoice keeps its row (ZFBZ00 '1').
create function SF_PJ_TAKEINVOICENO(an_CZY000 integer, an_PJH000 numeric) returns varchar
language plpgsql as $$
declare
    t record;
    n integer;
begin
    select * into t from SF_PJ_TAKERECEIPTNO(an_CZY000, 1, '没有正在使用的门诊发票，请先领用发票！',
                                             '门诊发票已用完，请领用新的发票！');
    update SF_PJSYQK set PJXH00 = t.PJXH00, PJLYID = t.PJLYID where PJH000 = an_PJH000;
    get diagnostics n = row_count;
    if n = 0 then
        perform kv_raise(concat('发票', an_PJH000::text, '不存在'));
    end if;
    return t.PJXH00;
end $$;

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

-- The visit's registration date of a settlement, "YYYY.MM.DD".
create function sf_js_dyghrq(an_JZDH00 numeric) returns varchar
language sql stable as $$
    select min(concat(substr(r.GHRQ00, 1, 4), '.', substr(r.GHRQ00, 5, 2), '.', substr(r.GHRQ00, 7, 2)))
      from SF_BRFY00 f join SF_BRXXB0 r on r.GHH000 = f.MZH000
     where f.JZDH00 = an_JZDH00
$$;

-- The reduction note of a settlement: empty without reductions.
create function SF_SF_GETJZSYJECSJE(an_JZDH00 numeric) returns varchar
language sql stable as $$
    select case when coalesce(sum(q.GFJE00), 0) <> 0
                then concat('减免合计:', to_char(sum(q.GFJE00), 'FM9999999999990.00'), '元') end
      from SF_JZB000 j join SF_PJSYQK q on q.FZPJH0 = j.PJH000
     where j.JZDH00 = an_JZDH00
$$;

-- The patient's prepayment balance as of a settlement: today's balance less the movements booked
-- after it.
create function SF_SF_GETJZSBRYE(an_JZDH00 numeric) returns numeric
language sql stable as $$
    select coalesce((select z.ZYE000 from SF_BRZHXX z where z.BRID00 = j.BRID00 and z.JFLBID = 1), 0)
         - coalesce((select sum(m.JFJE00) from SF_BRJFB0 m
                      where m.BRID00 = j.BRID00 and m.JFLBID = 1 and m.JZDH00 > j.JZDH00), 0)
      from SF_JZB000 j where j.JZDH00 = an_JZDH00
$$;
