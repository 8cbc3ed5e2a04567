-- The fee documents still to settle: no settlement of their own (JZDH00 0) and not taken into a
-- contract unit's public-medical summary (SF_TYJZDJ), which settles them with the unit. Every
-- place that offers, changes or settles "unsettled" fees reads them here, so a summarised document
-- counts as settled everywhere. Locking through it (for update) locks the SF_BRFY00 rows.
create view kv_sf_unsettled as
    select f.* from SF_BRFY00 f
     where f.JZDH00 = 0 and not exists (select 1 from SF_TYJZDJ z where z.DJH000 = f.DJH000);
CALL kv_grant('kv_sf_unsettled', 'desk');

-- Whether one document is still to settle; read in a statement after the document's lock, so a
-- summary or settlement committed while waiting counts.
create function kv_sf_is_unsettled(p_djh numeric) returns boolean
language sql stable as $$
    select exists (select 1 from kv_sf_unsettled u where u.DJH000 = p_djh)
$$;
CALL kv_grant('kv_sf_is_unsettled', 'desk');

-- Citizen cards whose holder's record is handed to the citizen-card service. The service's card
-- number is the visit card number without its prefix "PTYB". The resubmission window lists them
-- with the card list's columns.
create view VW_IC_SMBTDJ as
    select a.ICKH00, a.BRID00, substr(a.ICKH00, 5) SMICKH, b.BRXM00,
           case b.BRXB00 when '男' then '1' when '女' then '2' else coalesce(b.BRXB00, '') end SMBRXB,
           coalesce(b.BRCSRQ, '') SMCSRQ, coalesce(m.DM0000, '') SMMZDM, coalesce(b.BRZJBH, '') BRZJBH,
           coalesce(b.BRGJ00, '') SMGJ00, coalesce(b.BRJTDZ, '') SMJTDZ, coalesce(b.BRYB00, '') BRYB00,
           coalesce(b.BRDH00, '') BRDH00, coalesce(b.BRZY00, '') SMBRZY, coalesce(b.EMAIL0, '') EMAIL0,
           coalesce(a.BZ0000, '') BZ0000, a.SCBZ00, a.KLDH00, k.KLWBMC KLBMC0, b.BRXB00, b.BRCSRQ, b.BRBLH0,
           f.FBMC00, b.YBID00, b.BRZJLX, a.KMH000
      from IC_YHXX00 a
      join BM_BRXXB0 b on b.BRID00 = a.BRID00
      left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00
      left join XT_MZ0000 m on m.MC0000 = b.BRMZ00
      left join IC_KLDM00 k on k.KLDH00 = a.KLDH00
     where a.ICKH00 like 'PTYB%' and a.ZT0000 = '1';
CALL kv_grant('VW_IC_SMBTDJ', 'desk');
