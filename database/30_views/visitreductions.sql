-- The registrations of a card's holder as the reduction approvals list them: one row per
-- registration and valid card of the patient.
create view VW_SF_BRGHXX as
select r.GHID00, r.GHH000, r.GHRQ00, r.GHKSMC, r.GHLB00, r.GHLBMC, r.BRBLH0, r.XM0000, r.XB0000, r.CSRQ00,
       r.FBMC00, r.GHYXM0, r.BRID00, r.YBGHH0, r.SFYY00, coalesce(r.THRQ00, '') as THRQ00, r.GHYXTS, r.THBZ00,
       c.ICKH00
  from VW_SF_BRGH00 r
  join IC_YHXX00 c on c.BRID00 = r.BRID00 and c.ZT0000 = '1';
CALL kv_grant('VW_SF_BRGHXX', 'desk');
