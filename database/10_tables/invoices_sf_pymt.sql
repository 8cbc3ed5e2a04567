-- The employee scheme's check (放化疗) and disease (门特) windows: each submission and pre-estimate
-- journalled per visit in SF_PYYBJL (JKLB00 'PY' with the visit), one open per visit, so two desks
-- or windows cannot both register one visit at the scheme; the settlement slip's print count.
create unique index SF_PYYBJL_PY_OPEN on SF_PYYBJL (GHID00)
    where JKLB00 = 'PY' and GHID00 is not null and ZT0000 in ('0', '1', '3');

alter table SF_PYYBDJ add column DYCS00 integer not null default 0,  -- settlement slips printed
                      add column DYSJ00 timestamp;                   -- the last one, server time

-- A settlement's item records are booked once per item number and operation ('1' booked,
-- '2' the refund's negated copy).
alter table SF_PYMTCFMX add column CZBZ00 varchar(1) not null default '1';
create unique index SF_PYMTCFMX_XMXH00 on SF_PYMTCFMX (JZDH00, XMXH00, CZBZ00);
