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
           (select coalesce(sum(round(m.LSDJ00 * m.ypzsl0, 2)), 0) from YF_MZCFMX m where m.CFLSH0 = c.CFLSH0) as CFZJE0,
           c.CFZT00 as ZT0000, null::integer as XMZT00,
           c.SRRQ00 as KDRQ00, c.SRSJ00 as KDRQSJ, c.GHH000,
           (select min(k.ICKH00) from IC_YHXX00 k where k.BRID00 = c.BRID00) as ICKH00,
           c.BRID00, coalesce(nullif(trim(c.BRXM00), ''), p.BRXM00)::varchar as BRXM00, coalesce(nullif(trim(c.XB0000), ''), p.BRXB00) as XB0000,
           sf_bq_csrqtonl(coalesce(c.CSRQ00, p.BRCSRQ)) as BRNL00, f.FBMC00, '0'::varchar as MZZYBZ,
           case when c.GHKS00 ~ '^[0-9]{1,9}$' then c.GHKS00::integer end as KDKSBH, kd.BMMC00 as KDKSMC,
           coalesce(nullif(trim(c.YSXM00), ''), y.ZWXM00) as KDYSXM, yf.BMMC00 as ZXKSMC, yf.YYID00,
           coalesce(c.CFLX00, '') as CFLBMC,
           case when c.BCCFH0 is null then concat(coalesce(c.CFLX00, ''), '处方')
                else concat(coalesce(c.CFLX00, ''), '处方(冲)') end as CFMC00,
           case c.CFZT00 when '0' then '未收费' when '1' then '已收费' when '5' then '已冲销' else '已发药' end as CFZT00,
           c.DJH000, ''::varchar as BZ0000,
           o.SSKS00 as YKDKS0, o.YSXM00 as YKDYS0, o.CFZT00 as YDJZT0,
           null::numeric as YJDJH0, null::varchar as ZLXMJC
      from YF_MZCF00 c
      left join YF_MZCF00 o on o.CFLSH0 = c.BCCFH0
      left join BM_BRXXB0 p on p.BRID00 = c.BRID00
      left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00
      left join BM_BMBM00 kd on c.GHKS00 ~ '^[0-9]{1,9}$' and kd.BMBH00 = c.GHKS00::integer
      left join BM_BMBM00 yf on yf.BMBH00 = c.YFBMBH
      left join BM_YGBM00 y on y.YGBH00 = c.YSGZH0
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

create view vw_SF_YJXMCX as
    select * from VW_SF_YJXMCX_CF;
CALL kv_grant('vw_SF_YJXMCX', 'desk');
