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

-- Papers written by hand (demo rows, test fixtures, data fixes) made whole as a writer makes them:
-- the type's and the cashier's names, the group (itself when alone), and for a serial taken from a
-- book and not voided the print mark with the server's date and time. Every writer fills these
-- itself; nothing fills them behind its back.
create procedure kv_pj_complete_papers()
language plpgsql as $$
declare
    v_now timestamp := sysdate();
begin
    update SF_PJSYQK p
       set PLMC00 = coalesce(p.PLMC00, (select t.PLMC00 from BM_PJLXB0 t where t.PLBH00 = p.PLBH00)),
           CZYXM0 = coalesce(p.CZYXM0, (select y.ZWXM00 from BM_YGBM00 y where y.YGBH00 = p.CZY000)),
           FZPJH0 = coalesce(p.FZPJH0, p.PJH000),
           SFDY00 = case when p.PJLYID is not null and p.PJXH00 is not null and p.PJZT00 <> '1' then 'Y' else p.SFDY00 end
     where p.FZPJH0 is null
        or (p.PLMC00 is null and p.PLBH00 is not null)
        or (p.CZYXM0 is null and p.CZY000 is not null
            and exists (select 1 from BM_YGBM00 y where y.YGBH00 = p.CZY000 and y.ZWXM00 is not null))
        or (p.PJLYID is not null and p.PJXH00 is not null and p.PJZT00 <> '1' and p.SFDY00 <> 'Y')
        or (p.SFDY00 = 'Y' and (p.DYRQ00 is null or p.DYSJ00 is null or p.FPDYRQ is null or p.FPDYSJ is null));
    update SF_PJSYQK p
       set DYRQ00 = coalesce(p.DYRQ00, to_char(v_now, 'YYYYMMDD')),
           DYSJ00 = coalesce(p.DYSJ00, to_char(v_now, 'HH24:MI:SS')),
           FPDYRQ = coalesce(p.FPDYRQ, p.DYRQ00, to_char(v_now, 'YYYYMMDD')),
           FPDYSJ = coalesce(p.FPDYSJ, p.DYSJ00, to_char(v_now, 'HH24:MI:SS'))
     where p.SFDY00 = 'Y' and (p.DYRQ00 is null or p.DYSJ00 is null or p.FPDYRQ is null or p.FPDYSJ is null);
end $$;
CALL kv_grant('kv_pj_complete_papers', 'owner');

-- The faults of the books (all, or the one `p_book`): a serial before the current one that lies in
-- no use row and is no recorded void ("缺号"), a use row outside the book's range or ahead of the
-- current serial without being a recorded void ("越界"). A book whose numbers are not all digits is
-- reported once ("号码非法"). No rows: every serial of every book is accounted for.
-- A book's serials all have its first number's width, so text order is number order. A sound book
-- is told by counting, in one pass over its papers: papers are unique in a book and voids per
-- holder and type, so the serials held are the papers plus the voids less the voids on a paper, and
-- the book is whole when they are as many as the serials before the current one. Only a book that
-- fails the count is walked serial by serial, between neighbours further apart than one.
create function kv_pj_check_books(p_book numeric default null)
returns table (PJLYID numeric, PJXH00 varchar, FAULT varchar)
language plpgsql stable
set jit = off  -- the plans are costed high for their few simple passes: compiling them costs more than running
as $$
#variable_conflict use_column
declare
    g record;
    w integer;
    v_upto numeric;    -- the last serial that must be accounted for
    v_upto_t varchar;  -- the same as text of the book's width ('' when none must be)
    n_in bigint;       -- papers inside the range, at or before v_upto
    n_ahead bigint;    -- papers inside the range after v_upto
    n_out bigint;      -- papers outside the range or not of its form
    v_in bigint;       -- voids at or before v_upto, and those of them on a paper
    v_both bigint;
    a_void bigint;     -- papers after v_upto that are recorded voids
begin
    for g in select k.PJLYID, k.PJLXBM, k.PJSYR0, k.PJQSH0, k.PJZZH0, k.PJDQH0 from BM_PJLYQK k
              where p_book is null or k.PJLYID = p_book order by k.PJLYID loop
        if not (g.PJQSH0 ~ '^[0-9]+$' and g.PJZZH0 ~ '^[0-9]+$' and g.PJDQH0 ~ '^[0-9]+$'
                and length(g.PJQSH0) = length(g.PJZZH0)) then
            PJLYID := g.PJLYID; PJXH00 := g.PJDQH0; FAULT := '号码非法';
            return next;
            continue;
        end if;
        w := length(g.PJQSH0);
        v_upto := least(g.PJDQH0::numeric - 1, g.PJZZH0::numeric);
        v_upto_t := case when v_upto >= g.PJQSH0::numeric then lpad(v_upto::text, w, '0') else '' end;
        select count(*) filter (where x.inside and x.no <= v_upto_t collate "C"),
               count(*) filter (where x.inside and x.no > v_upto_t collate "C"),
               count(*) filter (where not x.inside)
          into n_in, n_ahead, n_out
          from (select q.PJXH00 as no,
                       length(q.PJXH00) = w and q.PJXH00 >= g.PJQSH0 collate "C"
                       and q.PJXH00 <= g.PJZZH0 collate "C" and q.PJXH00 ~ '^[0-9]+$' as inside
                  from SF_PJSYQK q where q.PJLYID = g.PJLYID
                offset 0) x;  -- each paper's test made once, not once per count
        select count(*), count(*) filter (where exists (select 1 from SF_PJSYQK q
                                                         where q.PJLYID = g.PJLYID and q.PJXH00 = z.PJXH00))
          into v_in, v_both
          from SF_ZFFPXH z
         where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and length(z.PJXH00) = w
           and z.PJXH00 >= g.PJQSH0 collate "C" and z.PJXH00 <= v_upto_t collate "C" and z.PJXH00 ~ '^[0-9]+$';
        select count(*) into a_void
          from SF_PJSYQK q join SF_ZFFPXH z on z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and z.PJXH00 = q.PJXH00
         where q.PJLYID = g.PJLYID and length(q.PJXH00) = w and q.PJXH00 > v_upto_t collate "C"
           and q.PJXH00 <= g.PJZZH0 collate "C" and q.PJXH00 ~ '^[0-9]+$';
        if v_upto_t <> '' and n_in + v_in - v_both < v_upto - g.PJQSH0::numeric + 1 then
            -- the serials held, with the two ends of the range as fences, and the runs between them
            return query
            select g.PJLYID, lpad(s.n::text, w, '0')::varchar, '缺号'::varchar
              from (select h.n, lag(h.n) over (order by h.n) as prev
                      from (select g.PJQSH0::numeric - 1 as n
                            union all
                            select v_upto + 1
                            union all
                            select x.no::numeric
                              from (select q.PJXH00 as no from SF_PJSYQK q where q.PJLYID = g.PJLYID
                                    union all
                                    select z.PJXH00 from SF_ZFFPXH z where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0) x
                             where length(x.no) = w and x.no >= g.PJQSH0 collate "C" and x.no <= v_upto_t collate "C"
                               and x.no ~ '^[0-9]+$') h) r
             cross join lateral generate_series(r.prev + 1, r.n - 1) s(n)
             where r.n - r.prev > 1
             order by 2;
        end if;
        if n_out > 0 or n_ahead > a_void then
            return query
            select g.PJLYID, q.PJXH00, '越界'::varchar
              from SF_PJSYQK q
             where q.PJLYID = g.PJLYID
               and (length(q.PJXH00) <> w or q.PJXH00 < g.PJQSH0 collate "C" or q.PJXH00 > g.PJZZH0 collate "C"
                    or q.PJXH00 !~ '^[0-9]+$'
                    or (q.PJXH00 > v_upto_t collate "C"
                        and not exists (select 1 from SF_ZFFPXH z
                                         where z.PLBH00 = g.PJLXBM and z.PJSYR0 = g.PJSYR0 and z.PJXH00 = q.PJXH00)))
             order by q.PJXH00;
        end if;
    end loop;
end $$;
CALL kv_grant('kv_pj_check_books', 'desk');
