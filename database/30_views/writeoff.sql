-- The write-off window's documents: charged prescriptions and their reversals, charged orders and
-- theirs. A reversal names what it reverses in CXCFH0 and carries negative SL0000 and CFZJE0; a
-- document written off (wholly, or an order up to its quantity) carries CXBZ00 other than 'Z'.
-- Each branch keeps to one table so the day, registration and name filters use its indexes.
create view VW_SF_YJXMCX_CF as
    select c.CFLSH0::text as CFLSH0, '1'::varchar as CFBZ00,
           case when c.BCCFH0 is null and exists (select 1 from YF_MZCF00 r where r.BCCFH0 = c.CFLSH0)
                then 'C' else 'Z' end::varchar as CXBZ00,
           c.BCCFH0 as CXCFH0,
           case when c.BCCFH0 is null then 1 else -1 end::numeric as SL0000,
           case when c.BCCFH0 is null and exists (select 1 from YF_MZCF00 r where r.BCCFH0 = c.CFLSH0)
                then 1 else 0 end::numeric as CXSL00,
           -- the total the desk stored, else what the lines make
           case when c.CFZJE0 <> 0 then c.CFZJE0
                else (select coalesce(sum(round(m.LSDJ00 * m.ypzsl0, 2)), 0) from YF_MZCFMX m where m.CFLSH0 = c.CFLSH0)
           end as CFZJE0,
           c.CFZT00 as ZT0000, null::integer as XMZT00,
           c.SRRQ00 as KDRQ00, c.SRSJ00 as KDRQSJ, c.GHH000,
           (select min(k.ICKH00) from IC_YHXX00 k where k.BRID00 = c.BRID00) as ICKH00,
           c.BRID00, coalesce(nullif(trim(c.BRXM00), ''), p.BRXM00)::varchar as BRXM00, coalesce(nullif(trim(c.XB0000), ''), p.BRXB00) as XB0000,
           sf_bq_csrqtonl(coalesce(c.CSRQ00, p.BRCSRQ)) as BRNL00, f.FBMC00, '0'::varchar as MZZYBZ,
           case when c.GHKS00 ~ '^[0-9]{1,9}$' then c.GHKS00::integer end as KDKSBH, kd.BMMC00 as KDKSMC,
           case when c.BCCFH0 is not null then op.ZWXM00 else coalesce(nullif(trim(c.YSXM00), ''), y.ZWXM00) end
               as KDYSXM, yf.BMMC00 as ZXKSMC, yf.YYID00,
           coalesce(c.CFLX00, '') as CFLBMC,
           case when c.BCCFH0 is null then concat(coalesce(c.CFLX00, ''), '处方')
                else concat(coalesce(c.CFLX00, ''), '处方(冲)') end as CFMC00,
           case c.CFZT00 when '0' then '未收费' when '1' then '已收费' when '5' then '已冲销' else '已发药' end as CFZT00,
           c.DJH000, ''::varchar as BZ0000,
           o.SSKS00 as YKDKS0, o.YSXM00 as YKDYS0, o.CFZT00 as YDJZT0,
           null::numeric as YJDJH0, null::varchar as ZLXMJC,
           c.BRXM00::varchar as DJXM00  -- the document's own name (a walk-in's); the name filter's index
      from YF_MZCF00 c
      -- looked up row by row (by key), so a filter that leaves few rows never joins the whole table
      left join lateral (select * from YF_MZCF00 o0 where o0.CFLSH0 = c.BCCFH0 limit 1) o on true
      left join lateral (select * from BM_BRXXB0 p0 where p0.BRID00 = c.BRID00 limit 1) p on true
      left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00
      left join BM_BMBM00 kd on c.GHKS00 ~ '^[0-9]{1,9}$' and kd.BMBH00 = c.GHKS00::integer
      left join BM_BMBM00 yf on yf.BMBH00 = c.YFBMBH
      left join BM_YGBM00 y on y.YGBH00 = c.YSGZH0
      left join BM_YGBM00 op on op.YGBH00 = c.CZY000
     where c.DJH000 <> 0 or c.BCCFH0 is not null;
CALL kv_grant('VW_SF_YJXMCX_CF', 'desk');

-- Prescription lines of a document by its number as text.
create view VW_YS_BSCFMX as
    select m.CFLSH0::text as CFLSH0, m.CFID00, m.ZB0000, concat(m.YPMC00, '[', coalesce(m.YPGG00, ''), ']') as YPMCGG,
           m.ypzsl0 as YPZSL0, ''::varchar as BZ0000,
           concat_ws(' ', nullif(trim(m.ZJYFMC), ''), nullif(trim(m.PCMC00), '')) as XYYF00, m.XMYFMC
      from YF_MZCFMX m;
CALL kv_grant('VW_YS_BSCFMX', 'desk');

-- A refund request's patient: the newest registrations first.
create view VW_YF_MZBRZH as
    select r.GHID00, r.GHH000, r.BRID00, p.BRXM00 as XM0000, p.BRXB00 as XB0000, p.BRCSRQ as CSRQ00,
           f.FBMC00, r.GHKS00
      from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00
      left join BM_BRFBB0 f on f.FBBH00 = coalesce(r.FBBH00, p.FBBH00);
CALL kv_grant('VW_YF_MZBRZH', 'desk');

-- Orders: a charged order and the reversals written against it. What is written off of an order
-- is the most any of its priced items has had taken (an order without priced items: its reversals).
create view VW_SF_YJXMCX_YJ as
    select o.YJDJH0::text as CFLSH0, '2'::varchar as CFBZ00,
           case when o.CXDJH0 is null and w.done >= o.SL0000 then 'C' else 'Z' end::varchar as CXBZ00,
           o.CXDJH0 as CXCFH0, o.SL0000, case when o.CXDJH0 is null then w.done else 0 end::numeric as CXSL00,
           (select coalesce(sum(round(m.XMDJ00 * m.XMSL00, 2)), 0) from YJ_YWMX00 m where m.YJDJH0 = o.YJDJH0) as CFZJE0,
           o.XMZT00 as ZT0000, case when o.XMZT00 ~ '^[0-9]$' then o.XMZT00::integer end as XMZT00,
           o.KDRQ00, o.KDSJ00 as KDRQSJ, o.ZYHGHH as GHH000,
           (select min(k.ICKH00) from IC_YHXX00 k where k.BRID00 = o.BRID00) as ICKH00,
           o.BRID00, coalesce(nullif(trim(o.BRXM00), ''), p.BRXM00)::varchar as BRXM00,
           coalesce(nullif(trim(o.XB0000), ''), p.BRXB00) as XB0000,
           sf_bq_csrqtonl(coalesce(nullif(trim(o.CSRQ00), ''), p.BRCSRQ)) as BRNL00, f.FBMC00, o.MZZYBZ,
           o.KDKS00 as KDKSBH, kd.BMMC00 as KDKSMC, y.ZWXM00 as KDYSXM, zx.BMMC00 as ZXKSMC,
           coalesce(zx.YYID00, kd.YYID00) as YYID00, '医技'::varchar as CFLBMC, o.ZLXMJC::varchar as CFMC00,
           case when o.CXDJH0 is not null then '冲销' when o.XMZT00 in ('0', '1') then '已收费'
                when o.XMZT00 = '2' then '已登记' when o.XMZT00 = '3' then '已执行' else '已报告' end as CFZT00,
           o.SFDJH0 as DJH000, o.BZ0000::varchar as BZ0000,
           okd.BMMC00 as YKDKS0, oy.ZWXM00 as YKDYS0, x.XMZT00 as YDJZT0,
           o.YJDJH0, o.ZLXMJC::varchar as ZLXMJC, o.BRXM00::varchar as DJXM00
      from YJ_YW0000 o
      cross join lateral (select coalesce((select max(j.CXSL00) from YJ_YWJJ00 j where j.YJDJH0 = o.YJDJH0),
                                          (select -sum(r.SL0000) from YJ_YW0000 r where r.CXDJH0 = o.YJDJH0), 0) as done) w
      left join lateral (select * from YJ_YW0000 x0 where x0.YJDJH0 = o.CXDJH0 limit 1) x on true
      left join lateral (select * from BM_BRXXB0 p0 where p0.BRID00 = o.BRID00 limit 1) p on true
      left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00
      left join BM_BMBM00 kd on kd.BMBH00 = o.KDKS00
      left join BM_BMBM00 zx on zx.BMBH00 = o.YJKS00
      left join BM_YGBM00 y on y.YGBH00 = o.KDYS00
      left join BM_BMBM00 okd on okd.BMBH00 = x.KDKS00
      left join BM_YGBM00 oy on oy.YGBH00 = x.KDYS00
     where o.SFDJH0 <> 0 or o.CXDJH0 is not null;
CALL kv_grant('VW_SF_YJXMCX_YJ', 'desk');

-- An order's sub-items by its number as text.
create view VW_YS_BSZLMX as
    select m.YJDJH0::text as CFLSH0, m.ID0000, m.XMMC00 as YPMCGG, m.SL0000 as YPZSL0, m.BZ0000
      from YJ_YWXMMX m;
CALL kv_grant('VW_YS_BSZLMX', 'desk');

create view vw_SF_YJXMCX as
    select * from VW_SF_YJXMCX_CF
    union all
    select * from VW_SF_YJXMCX_YJ;
CALL kv_grant('vw_SF_YJXMCX', 'desk');
