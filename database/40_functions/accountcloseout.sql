-- What blocks closing a patient's account (clearing or card return): unsettled fees and the
-- prescriptions and orders still open. "Unsettled" is the shared kv_sf_is_unsettled.

-- The unsettled fees of one account category of a patient, without the card deposit (IC_SFDM).
create function kv_sf_account_unsettled_sum(p_brid numeric, p_jflbid integer) returns numeric
language sql stable as $$
    select coalesce(sum(m.HJJE00), 0)
      from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000
     where f.BRID00 = p_brid and f.JFLBID = p_jflbid and kv_sf_is_unsettled(f.DJH000)
       and not exists (select 1 from XT_XTCS00 c where c.NAME00 = 'IC_SFDM' and trim(c.VALUE0) ~ '^[0-9]{1,9}$'
                          and m.XMBH00 = trim(c.VALUE0)::integer)
$$;
CALL kv_grant('kv_sf_account_unsettled_sum', 'desk');

-- The open items of a patient for a close-out, in one call. KIND00 'R' rows are the recent lists
-- (kv_sf_pending_items within YF_MZCFBLTS/YJ_XMYXTS days, lists 1-7; `p_variant` leaves out of
-- list 6 what the patient fetches himself, SFKSLY 'Y'); 'F' rows the full lists 1-7 without a day
-- limit; one 'S' row the unsettled fees of account category `p_jflbid` without the card-deposit
-- item (AMOUNT). ITEMDATE is the item's date, GHRQ00/GHH000 its visit, ITEM00 its name (list F7:
-- the item and department; CLASS0 the item's class short name for the orders of F2, F4 and F7).
create function kv_sf_open_items(p_brid numeric, p_jflbid integer, p_variant boolean default false)
returns table (KIND00 varchar, LIST00 integer, ITEMDATE varchar, ITEM00 varchar, CLASS0 varchar,
               GHRQ00 varchar, GHH000 varchar, AMOUNT numeric)
language plpgsql stable as $$
declare
    v_cf integer := coalesce(nullif(trim((select VALUE0 from XT_XTCS00 where NAME00 = 'YF_MZCFBLTS' limit 1)), '')::integer, 2);
    v_yj integer := coalesce(nullif(trim((select VALUE0 from XT_XTCS00 where NAME00 = 'YJ_XMYXTS' limit 1)), '')::integer, 0);
begin
    return query
    select 'R'::varchar, p.LIST00, p.ITEMDATE, p.ITEM00, null::varchar, p.GHRQ00, p.GHH000, null::numeric
      from kv_sf_pending_items(p_brid, v_cf, v_yj, null, p_variant) p
     where p.LIST00 <= 7;

    return query
    with cf as (
        select c.*, coalesce(l.LBMC00, c.CFLX00, '')::varchar as lbmc, r.GHRQ00 as ghrq,
               case when c.DJH000 = 0 then null else kv_sf_is_unsettled(c.DJH000) end as doc_open
          from YF_MZCF00 c
          left join BM_YPLB00 l on l.LBBH00 = c.YPDLBH
          left join SF_BRXXB0 r on r.GHH000 = c.GHH000
         where c.BRID00 = p_brid),
    yj as (
        select o.*, r.GHRQ00 as ghrq, coalesce(k.ZLXMJC, '')::varchar as lbjc,
               case when o.SFDJH0 = 0 then null else kv_sf_is_unsettled(o.SFDJH0) end as doc_open,
               f.YBDJH0 as doc_ybdjh, f.JZDH00 as doc_jzdh,
               (select s.PLBH00 from SF_JZB000 j join SF_PJSYQK s on s.PJH000 = j.PJH000
                 where j.JZDH00 = f.JZDH00 and f.JZDH00 <> 0 limit 1) as doc_receipt_type
          from YJ_YW0000 o
          left join SF_BRFY00 f on f.DJH000 = o.SFDJH0 and o.SFDJH0 <> 0
          left join SF_BRXXB0 r on r.GHH000 = o.ZYHGHH
          left join BM_ZLZD00 g on g.ZLXMID = o.ZLXMID and g.LBBZ00 = 0
          left join BM_ZLZD00 k on k.ZLXMID = g.LBBH00 and k.LBBZ00 = 1
         where o.BRID00 = p_brid)
    select 'F'::varchar, 1, d.SRRQ00, d.lbmc, null::varchar, d.ghrq, d.GHH000, null::numeric
      from cf d join cf c on c.CFLSH0 = d.BCCFH0 and c.doc_open
     where d.CFZT00 in ('0', '5')
    union all
    select 'F', 2, d.KDRQ00, d.ZLXMJC, o.lbjc, d.ghrq, d.ZYHGHH, null
      from yj d join yj o on o.YJDJH0 = d.CXDJH0 and o.doc_open
     where d.SFDJH0 = 0
    union all
    select 'F', 3, d.SRRQ00, d.lbmc, null, d.ghrq, d.GHH000, null
      from cf d join cf c on c.CFLSH0 = d.BCCFH0 and not c.doc_open
     where d.CFZT00 in ('0', '5')
    union all
    select 'F', 4, d.KDRQ00, d.ZLXMJC, o.lbjc, d.ghrq, d.ZYHGHH, null
      from yj d join yj o on o.YJDJH0 = d.CXDJH0 and not o.doc_open
     where d.SFDJH0 = 0 and (o.doc_receipt_type = 1 or coalesce(o.doc_ybdjh, '0') <> '0')
    union all
    select 'F', 5, null, null, null, null, null, null
     where exists (select 1 from cf where cf.CFZT00 in ('0', '5'))
    union all
    select 'F', 6, d.SRRQ00, d.lbmc, null, null, null, null
      from cf d where d.CFZT00 = '1'
     group by d.lbmc, d.SRRQ00
    union all
    select 'F', 7, p.ITEMDATE, p.ITEM00, p.GHRQ00, null, p.GHH000, null
      from kv_sf_pending_items(p_brid, null, null) p
     where p.LIST00 = 8
     order by 2, 3, 4;

    return query
    select 'S'::varchar, 0, null::varchar, null::varchar, null::varchar, null::varchar, null::varchar,
           kv_sf_account_unsettled_sum(p_brid, p_jflbid);
end $$;
CALL kv_grant('kv_sf_open_items', 'desk');
