-- The members of the contract units with their card and transfer balance, and the yearly sums and
-- history the top-up window lists beside them.
create view vw_sf_dwjkbrxx as
select p.BRID00, c.ICKH00, p.BRBLH0, p.BRXM00, p.BRCSRQ,
       case when p.BRCSRQ ~ '^[0-9]{4}' then substr(p.BRCSRQ, 1, 4)::integer end as CSNF00,
       case when p.BRCSRQ ~ '^[0-9]{4}' then extract(year from localtimestamp)::integer - substr(p.BRCSRQ, 1, 4)::integer
            end as BRNL00,
       coalesce(u.DWMC00, p.TYDWMC) as DWMC00, p.TYDWID, coalesce(z.ZZYE00, 0) as ZZYE00, p.SFYX00
  from BM_BRXXB0 p
  left join BM_TYDWB0 u on u.DWID00 = p.TYDWID
  left join lateral (select k.ICKH00 from IC_YHXX00 k where k.BRID00 = p.BRID00 and k.ZT0000 = '1'
                      order by k.ICKH00 limit 1) c on true
  left join SF_BRZHXX z on z.BRID00 = p.BRID00 and z.JFLBID = 1
 where p.TYDWID is not null;
CALL kv_grant('vw_sf_dwjkbrxx', 'desk');

-- Fees of a patient in a year: the settlements' totals, reversals negative.
create view vw_sf_ndfyje as
select BRID00, substr(JZRQ00, 1, 4) as NF0000, sum(HJJE00) as HJJE00
  from sf_jzb000 where BRID00 is not null and JZRQ00 is not null
 group by BRID00, substr(JZRQ00, 1, 4);
CALL kv_grant('vw_sf_ndfyje', 'desk');

-- Top-ups of a patient in a year: the contract units' bookings except the balance voids.
create view vw_sf_ndczje as
select BRID00, substr(JFRQ00, 1, 4) as NF0000, sum(JFJE00) as JFJE00
  from SF_BRJFB0 where TYDWID is not null and KTZZBZ <> '1'
 group by BRID00, substr(JFRQ00, 1, 4);
CALL kv_grant('vw_sf_ndczje', 'desk');

-- A member's top-up history; JFRQ00 is the time, "YYYYMMDD HH:MM:SS".
create view vw_sf_dwbrjkmx as
select j.BRID00, c.ICKH00, p.BRXM00, j.JFRQ00 || ' ' || j.JFSJ00 as JFRQ00, j.JFJE00, j.DJH000
  from SF_BRJFB0 j
  join BM_BRXXB0 p on p.BRID00 = j.BRID00
  left join lateral (select k.ICKH00 from IC_YHXX00 k where k.BRID00 = j.BRID00 and k.ZT0000 = '1'
                      order by k.ICKH00 limit 1) c on true
 where j.TYDWID is not null and j.KTZZBZ <> '1';
CALL kv_grant('vw_sf_dwbrjkmx', 'desk');
