-- Receipt books: the holder's current serial, a paper's amount, the serials voided without use and
-- the book checker.

-- The first serial from `p_no` on that holder `p_holder` has not voided for type `p_type`: voids
-- of later serials are skipped by every paper, so the next one after them is the one to use.
create function kv_pj_skip_voids(p_type integer, p_holder integer, p_no varchar) returns varchar
language plpgsql stable as $$
declare
    n varchar := p_no;
begin
    if n is null or n !~ '^[0-9]+$' then
        return n;
    end if;
    while exists (select 1 from SF_ZFFPXH z where z.PLBH00 = p_type and z.PJSYR0 = p_holder and z.PJXH00 = n) loop
        n := lpad((n::numeric + 1)::text, length(n), '0');
    end loop;
    return n;
end $$;
CALL kv_grant('kv_pj_skip_voids', 'desk');

-- The serial the next paper of type `an_PLBH00` of holder `an_CZY000` carries: the current serial
-- of his book in use, past the serials he voided ahead of it; null without a book in use.
create function SF_ZY_GETPJXH(an_CZY000 numeric, an_PLBH00 numeric) returns varchar
language sql stable as $$
    select kv_pj_skip_voids(k.PJLXBM, k.PJSYR0, k.PJDQH0)
      from BM_PJLYQK k
     where k.PJSYR0 = an_CZY000 and k.PJLXBM = an_PLBH00 and k.SYBZ00 = 'Y'
     order by k.PJLYID limit 1
$$;
CALL kv_grant('SF_ZY_GETPJXH', 'desk');

-- What a paper is worth: cash, transfer, bank card and e-wallet. Every report of papers adds this.
create function SF_PJ_PJJE00(q SF_PJSYQK) returns numeric
language sql immutable as $$
    select q.XJJE00 + q.ZZJE00 + q.YHKJE0 + q.DZQBJE
$$;
CALL kv_grant('SF_PJ_PJJE00', 'desk');

-- The faults of the books (all, or the one `p_book`): a serial before the current one that lies in
-- no use row and is no recorded void ("缺号"), a use row outside the book's range or ahead of the
-- current serial without being a recorded void ("越界"). A book whose numbers are not all digits is
-- reported once ("号码非法"). No rows: every serial of every book is accounted for.
create function kv_pj_check_books(p_book numeric default null)
returns table (PJLYID numeric, PJXH00 varchar, FAULT varchar)
language sql stable as $$
    with b as (select k.* from BM_PJLYQK k where p_book is null or k.PJLYID = p_book),
         good as (select * from b where b.PJQSH0 ~ '^[0-9]+$' and b.PJZZH0 ~ '^[0-9]+$' and b.PJDQH0 ~ '^[0-9]+$'
                                      and length(b.PJQSH0) = length(b.PJZZH0))
    select g.PJLYID, s.no::varchar, '缺号'::varchar
      from good g
      cross join lateral (select lpad(n::text, length(g.PJQSH0), '0') as no
                            from generate_series(g.PJQSH0::numeric, least(g.PJDQH0::numeric - 1, g.PJZZH0::numeric)) n) s
     where not exists (select 1 from SF_PJSYQK q where q.PJLYID = g.PJLYID and q.PJXH00 = s.no)
       and not exists (select 1 from SF_ZFFPXH z
                        where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and z.PJXH00 = s.no)
    union all
    select g.PJLYID, q.PJXH00, '越界'
      from good g join SF_PJSYQK q on q.PJLYID = g.PJLYID
     where q.PJXH00 !~ '^[0-9]+$' or length(q.PJXH00) <> length(g.PJQSH0)
        or q.PJXH00::numeric not between g.PJQSH0::numeric and g.PJZZH0::numeric
        or (q.PJXH00::numeric >= g.PJDQH0::numeric
            and not exists (select 1 from SF_ZFFPXH z
                             where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and z.PJXH00 = q.PJXH00))
    union all
    select b.PJLYID, b.PJDQH0, '号码非法'
      from b where not exists (select 1 from good where good.PJLYID = b.PJLYID)
$$;
CALL kv_grant('kv_pj_check_books', 'desk');
