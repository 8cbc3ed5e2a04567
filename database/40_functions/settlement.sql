-- The fee set of an account settlement: one definition for the window's totals, its invoice-item
-- list and detail, the settle button's checks and SP_SF_BRFY00_JS0000, so that what the cashier
-- sees is what is settled.
--
-- The unsettled lines (kv_sf_unsettled) of the patient's account `p_jflbid` dated from
-- `p_from` to `p_to` ("YYYYMMDD"). A placeholder date "19990101" counts as the to-date (the
-- settlement writes it so); a document marked CXPJR0 "999999" belongs whatever its date and account.
-- `p_ghh` other than blank or "0": that registration's documents and those of none ("0").
-- `p_tsbz`, as the window passes AS_TSBZBH: a code alone keeps the documents of that special
-- disease (the reversal's disease for a reversal document), and with SF_TSBZ_SFZJSBTSBZFY "Y" the
-- documents holding invoice items of class 4 or 6 besides; "t," + code leaves out the documents of
-- another disease; "w," + code leaves out every document of a disease; "0" or blank no filter.
-- The visit-card item (IC_SFDM) takes no part while SF_ICKSFCYJS is "N".
create function kv_sf_fee_set(p_brid numeric, p_jflbid integer, p_from varchar, p_to varchar, p_ghh varchar,
                              p_tsbz varchar)
returns table (DJH000 numeric, MXID00 numeric, XMBH00 integer, FPXMID integer, FPXMMC varchar, XMMC00 varchar,
               XMDW00 varchar, XMDJ00 numeric, XMSL00 numeric, HJJE00 numeric, ZFJE00 numeric, JZJE00 numeric,
               GFJE00 numeric, CZRQ00 varchar, CZSJ00 varchar, CZYXM0 varchar, MZH000 varchar)
language sql stable as $$
    with arg as (
        select trim(coalesce(p_ghh, '')) as ghh,
               trim(coalesce(p_tsbz, '')) as tsbz,
               case when SF_XT_GETCS('SF_ICKSFCYJS', 'N') = 'N'
                    then nullif(SF_XT_GETCS('IC_SFDM', ''), '') end as card_item,
               SF_XT_GETCS('SF_TSBZ_SFZJSBTSBZFY', 'N') = 'Y' as with_classes),
    mode as (
        select a.*,
               case when a.tsbz in ('', '0') then 'n'
                    when a.tsbz like 't,%' then 'x'
                    when a.tsbz like 'w,%' then 'a'
                    else 'o' end as kind,
               case when a.tsbz like 't,%' or a.tsbz like 'w,%' then trim(substr(a.tsbz, 3)) else a.tsbz end as code
          from arg a),
    docs as (
        select f.DJH000, f.CXDJH0, f.MZH000, f.CZYXM0, f.CZSJ00,
               case when f.CZRQ00 = '19990101' then p_to else f.CZRQ00 end as CZRQ00
          from kv_sf_unsettled f, mode m
         where f.BRID00 = p_brid
           and ((f.JFLBID = p_jflbid
                 and ((f.CZRQ00 between p_from and p_to) or (f.CZRQ00 = '19990101' and p_from <= p_to)))
                or f.CXPJR0 = '999999')
           and (m.ghh in ('', '0') or trim(f.MZH000) in (m.ghh, '0'))),
    kept as (
        select d.* from docs d, mode m
         where m.kind = 'n'
            or (m.kind = 'x' and not exists (select 1 from VW_SF_YBTZBZ t where t.BRID00 = p_brid
                                              and t.djh000 = d.DJH000 and trim(t.tsbzbh) <> m.code))
            or (m.kind = 'a' and not exists (select 1 from VW_SF_YBTZBZ t where t.BRID00 = p_brid
                                              and t.djh000 = d.DJH000))
            or (m.kind = 'o' and (exists (select 1 from VW_SF_YBTZBZ t where t.BRID00 = p_brid
                                           and t.djh000 = case when d.CXDJH0 <> 0 then d.CXDJH0 else d.DJH000 end
                                           and trim(t.tsbzbh) = m.code)
                                  or (m.with_classes and exists (
                                        select 1 from SF_FYMX00 l
                                          left join BM_YYSFXM i on i.SFXMID = l.XMBH00
                                          join BM_FPXM00 c on c.FPXMID = coalesce(l.FPXMID, i.MZFPID)
                                         where l.DJH000 = d.DJH000 and c.BH0000 in (4, 6))))))
    select d.DJH000, l.MXID00, l.XMBH00, c.FPXMID, coalesce(c.XMMC00, '其它')::varchar, l.XMMC00, l.XMDW00, l.XMDJ00,
           l.XMSL00, coalesce(l.HJJE00, 0), l.ZFJE00, l.JZJE00, l.GFJE00, d.CZRQ00, d.CZSJ00, d.CZYXM0, d.MZH000
      from kept d
      join SF_FYMX00 l on l.DJH000 = d.DJH000
      left join BM_YYSFXM i on i.SFXMID = l.XMBH00
      left join BM_FPXM00 c on c.FPXMID = coalesce(l.FPXMID, i.MZFPID)
     cross join arg a
     where a.card_item is null or l.XMBH00::text is distinct from a.card_item
$$;
CALL kv_grant('kv_sf_fee_set', 'desk');

-- The four totals of the fee set: total, cash part, account part, other part.
create function kv_sf_fee_totals(p_brid numeric, p_jflbid integer, p_from varchar, p_to varchar, p_ghh varchar,
                                 p_tsbz varchar,
                                 out HJJE00 numeric, out ZFJE00 numeric, out JZJE00 numeric, out GFJE00 numeric,
                                 out DOCS integer)
language sql stable as $$
    select coalesce(sum(s.HJJE00), 0.00), coalesce(sum(s.ZFJE00), 0.00), coalesce(sum(s.JZJE00), 0.00),
           coalesce(sum(s.GFJE00), 0.00), count(distinct s.DJH000)::integer
      from kv_sf_fee_set(p_brid, p_jflbid, p_from, p_to, p_ghh, p_tsbz) s
$$;
CALL kv_grant('kv_sf_fee_totals', 'desk');

-- The prescriptions and orders a settlement looks at before it settles, one row per entry of the
-- lists the settle button reads: 1 uncorrected prescriptions, 2 uncorrected orders, 3 unrefunded
-- prescriptions, 4 unrefunded orders, 5 unbilled prescriptions, 6 undispensed prescriptions,
-- 7 unbilled orders, 8 unexecuted orders. `p_cf_days` and `p_yj_days` are the days back (YF_MZCFBLTS, YJ_XMYXTS) the
-- prescriptions' and orders' dates may lie; null takes every date. ITEM00 is the entry's name as
-- the message lists it, GHRQ00 and GHH000 the registration it belongs to. List 8 counts the ordered
-- and started orders per department, doctor, item and date, of the registration `p_ghh` when it is
-- neither blank nor "0": ITEM00 is the item and the department that carries it out (or, when no
-- order has one, the ordering department), GHRQ00 the item's class. `p_skip_fetched` leaves out of
-- list 6 the prescriptions the patient fetches himself (SFKSLY 'Y').
create function kv_sf_pending_items(p_brid numeric, p_cf_days integer, p_yj_days integer, p_ghh varchar default null,
                                    p_skip_fetched boolean default false)
returns table (LIST00 integer, ITEMDATE varchar, ITEM00 varchar, GHRQ00 varchar, GHH000 varchar, NUM000 integer)
language sql stable as $$
    with lim as (
        select case when p_cf_days is null then '00000000'
                    else to_char(current_date - p_cf_days, 'YYYYMMDD') end as cf_from,
               case when p_yj_days is null then '00000000'
                    else to_char(current_date - p_yj_days, 'YYYYMMDD') end as yj_from),
    cf as (  -- the patient's prescriptions with the settlement state of the document that billed them
             -- (doc_open: still to settle; a document a unit's summary took is settled, yet has no
             -- settlement of its own to refund)
        select c.*, f.JZDH00 as doc_jzdh, (f.DJH000 is not null and kv_sf_is_unsettled(f.DJH000)) as doc_open,
               coalesce(l.LBMC00, c.CFLX00, '') as lbmc
          from YF_MZCF00 c
          left join SF_BRFY00 f on f.DJH000 = c.DJH000 and c.DJH000 <> 0
          left join BM_YPLB00 l on l.LBBH00 = c.YPDLBH
         where c.BRID00 = p_brid),
    yj as (
        select o.*, f.JZDH00 as doc_jzdh, (f.DJH000 is not null and kv_sf_is_unsettled(f.DJH000)) as doc_open
          from YJ_YW0000 o
          left join SF_BRFY00 f on f.DJH000 = o.SFDJH0 and o.SFDJH0 <> 0
         where o.BRID00 = p_brid)
    select 1, d.SRRQ00, concat(d.lbmc, '处方,')::varchar, r.GHRQ00, d.GHH000, 1
      from cf d join cf c on c.CFLSH0 = d.BCCFH0 and c.doc_open cross join lim
      left join SF_BRXXB0 r on r.GHH000 = d.GHH000
     where d.CFZT00 in ('0', '5') and d.SRRQ00 >= lim.cf_from
    union all
    select 2, d.KDRQ00, concat('"', d.ZLXMJC, '",')::varchar, r.GHRQ00, d.ZYHGHH, 1
      from yj d join yj o on o.YJDJH0 = d.CXDJH0 and o.doc_open cross join lim
      left join SF_BRXXB0 r on r.GHH000 = d.ZYHGHH
     where d.SFDJH0 = 0 and d.KDRQ00 >= lim.yj_from
    union all
    select 3, d.SRRQ00, concat(d.lbmc, '处方,')::varchar, r.GHRQ00, d.GHH000, 1
      from cf d join cf c on c.CFLSH0 = d.BCCFH0 and c.doc_jzdh <> 0 cross join lim
      left join SF_BRXXB0 r on r.GHH000 = d.GHH000
     where d.CFZT00 in ('0', '5') and d.SRRQ00 >= lim.cf_from
    union all
    select 4, d.KDRQ00, concat('"', d.ZLXMJC, '",')::varchar, r.GHRQ00, d.ZYHGHH, 1
      from yj d join yj o on o.YJDJH0 = d.CXDJH0 and o.doc_jzdh > 0 cross join lim
      left join SF_BRXXB0 r on r.GHH000 = d.ZYHGHH
     where d.SFDJH0 = 0 and d.KDRQ00 >= lim.yj_from
    union all
    select case when d.CFZT00 = '1' then 6 else 5 end, d.SRRQ00, concat(d.lbmc, '处方,')::varchar, max(r.GHRQ00),
           d.GHH000, count(*)::integer
      from cf d cross join lim
      left join SF_BRXXB0 r on r.GHH000 = d.GHH000
     where ((d.CFZT00 in ('0', '5') and d.DJH000 = 0) or d.CFZT00 = '1') and d.SRRQ00 >= lim.cf_from
       and not (p_skip_fetched and d.CFZT00 = '1' and coalesce(d.SFKSLY, 'N') = 'Y')
       and not exists (select 1 from cf x where x.BCCFH0 = d.CFLSH0)
     group by case when d.CFZT00 = '1' then 6 else 5 end, d.lbmc, d.SRRQ00, d.GHH000
    union all
    select 7, d.KDRQ00, concat('"', d.ZLXMJC, '"(', coalesce(b.BMMC00, ''), '),')::varchar, max(r.GHRQ00), d.ZYHGHH,
           count(*)::integer
      from yj d cross join lim
      left join BM_BMBM00 b on b.BMBH00 = d.KDKS00
      left join SF_BRXXB0 r on r.GHH000 = d.ZYHGHH
     where d.MZZYBZ = '0' and d.XMZT00 = '1' and coalesce(d.CXDJH0, 0) = 0 and d.SFDJH0 = 0
       and d.KDRQ00 >= lim.yj_from and not exists (select 1 from yj x where x.CXDJH0 = d.YJDJH0)
     group by d.ZLXMJC, b.BMMC00, d.KDRQ00, d.ZYHGHH
    union all
    select 8, u.KDRQ00, concat(u.ZLXMJC, '、', u.BMMC00, ',')::varchar, u.LBMC, u.ZYHGHH, u.n
      from (with o as (
                select d.*, coalesce(c.ZLXMJC, g.ZLXMJC, d.ZLXMJC) as LBMC
                  from yj d
                  left join BM_ZLZD00 g on g.ZLXMID = d.ZLXMID and g.LBBZ00 = 0
                  left join BM_ZLZD00 c on c.ZLXMID = g.LBBH00 and c.LBBZ00 = 1
                 where d.MZZYBZ = '0' and d.XMZT00 in ('1', '2')
                   and (trim(coalesce(p_ghh, '')) in ('', '0') or trim(d.ZYHGHH) = trim(p_ghh))),
            carried as (
                select o.KDRQ00, o.ZLXMJC, b.BMMC00, o.LBMC, max(o.ZYHGHH)::varchar as ZYHGHH, count(*)::integer as n
                  from o join XT_KSZXXM x on x.ZXKSBH = o.YJKS00 and x.ZLXMID = o.ZLXMID
                  join BM_BMBM00 b on b.BMBH00 = x.ZXKSBH
                 group by b.BMMC00, o.KDYS00, o.ZLXMJC, o.LBMC, o.KDRQ00),
            ordered as (
                select o.KDRQ00, o.ZLXMJC, b.BMMC00, o.LBMC, max(o.ZYHGHH)::varchar as ZYHGHH, count(*)::integer as n
                  from o join BM_BMBM00 b on b.BMBH00 = o.KDKS00
                 group by b.BMMC00, o.KDYS00, o.ZLXMJC, o.LBMC, o.KDRQ00)
            select * from carried
            union all
            select * from ordered where not exists (select 1 from carried)) u
     order by 1, 2, 3
$$;
CALL kv_grant('kv_sf_pending_items', 'desk');

-- The period a settlement or a summary is asked for, "YYYYMMDD" both ends: a date that is none, a
-- from-date after the to-date and a to-date after `p_today` are refused, the message in o_msg
-- ('' when the period will do) and the dates in o_detail.
create function kv_sf_period_error(p_from varchar, p_to varchar, p_today varchar, out o_msg varchar, out o_detail varchar)
language plpgsql immutable as $$
begin
    o_msg := ''; o_detail := '';
    if coalesce(p_from, '') !~ '^[0-9]{8}$' or coalesce(p_to, '') !~ '^[0-9]{8}$'
       or to_char(to_date(p_from, 'YYYYMMDD'), 'YYYYMMDD') <> p_from or to_char(to_date(p_to, 'YYYYMMDD'), 'YYYYMMDD') <> p_to then
        o_msg := '记账日期不对!'; o_detail := concat(p_from, '-', p_to);
    elsif p_from > p_to then
        o_msg := '开始日期不能大于结束日期!'; o_detail := concat(p_from, '>', p_to);
    elsif p_to > p_today then
        o_msg := '结束日期不能大于当前日期!'; o_detail := p_to;
    end if;
exception when others then  -- a month or day out of range
    o_msg := '记账日期不对!'; o_detail := concat(p_from, '-', p_to);
end $$;
CALL kv_grant('kv_sf_period_error', 'desk');

-- Fee entry's hand-over of an e-wallet amount: the account's stop limit lowered by it in the
-- caller's unit, held for this session until the settlement window gives it back. Returns the row.
create function kv_sf_stop_limit_hold(p_brid numeric, p_amount numeric) returns numeric
language plpgsql as $$
declare
    v_id numeric;
    v_amount numeric := round(coalesce(p_amount, 0), 2);  -- the limit lowered by what is recorded, to the cent
begin
    perform kv_require_family('charge');
    if v_amount <= 0 then
        return 0;
    end if;
    update SF_BRZHXX set TYJE00 = coalesce(TYJE00, 0) - v_amount where BRID00 = p_brid and JFLBID = 1;
    if not found then
        return 0;
    end if;
    v_id := nextval('SQ_SF_TYJEDJ_ID0000');
    insert into SF_TYJEDJ (ID0000, BRID00, JFLBID, TYJE00, CZY000, HSPID0, HSYHM0)
    values (v_id, p_brid, 1, v_amount, kv_operator_or(null), pg_backend_pid(), session_user);
    return v_id;
end $$;
CALL kv_grant('kv_sf_stop_limit_hold', 'definer');

-- Gives the patient's held stop limits back: those of the session p_holder (the caller's main
-- connection, a session of the caller's own account; null for none) and those whose holding
-- session is gone (no session of its account under its process; the server shows every session's
-- process and account). Rows another desk is giving back are skipped. Returns the amount given back.
create function kv_sf_stop_limit_give_back(p_brid numeric, p_holder integer) returns numeric
language plpgsql as $$
declare
    r record;
    v_back numeric := 0;
    v_own boolean := p_holder is not null and exists
        (select 1 from pg_stat_activity a where a.pid = p_holder and a.usename = session_user);
begin
    perform kv_require_family('charge', 'settlement');
    for r in select t.* from SF_TYJEDJ t
              where t.BRID00 = p_brid and t.ZT0000 = '0'
                and ((v_own and t.HSPID0 = p_holder and t.HSYHM0 = session_user)
                     or not exists (select 1 from pg_stat_activity a where a.pid = t.HSPID0 and a.usename = t.HSYHM0))
              order by t.ID0000 for update of t skip locked loop
        update SF_BRZHXX set TYJE00 = coalesce(TYJE00, 0) + r.TYJE00 where BRID00 = r.BRID00 and JFLBID = r.JFLBID;
        update SF_TYJEDJ set ZT0000 = '1', HHSJ00 = localtimestamp(0) where ID0000 = r.ID0000;
        v_back := v_back + r.TYJE00;
    end loop;
    return v_back;
end $$;
CALL kv_grant('kv_sf_stop_limit_give_back', 'definer');
