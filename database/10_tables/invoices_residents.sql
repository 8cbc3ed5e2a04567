-- The residents' scheme's submissions at the desk: the record of each submission lives in SF_PYJMYB
-- from the scheme's settlement ('0') to the charge ('1'); the limited-items journal SF_PYYBJL keeps
-- every residents' submission and pre-estimate (JKLB00 'PJ') from before its first call on, one
-- open per visit.
alter table SF_PYJMYB alter column CXZT00 set default '0';
alter table SF_PYJMYB alter column ZFYY type varchar(100);
-- a document number stands for one live submission
create unique index SF_PYJMYB_PYWLSH on SF_PYJMYB (PYWLSH) where PYWLSH is not null and CXZT00 in ('0', '1');
create index SF_PYJMYB_JZJLH on SF_PYJMYB (PJZJLH);

alter table SF_PYYBJL add column JKLB00 varchar(2) not null default 'PY',  -- 'PY' employees, 'PJ' residents
                      add column GHID00 numeric(12),                       -- the visit (residents)
                      add column JZLB00 varchar(4),                        -- '22' special items, '12' chronic
                      add column YGBZ00 varchar(1) not null default 'N',   -- 'Y' a pre-estimate
                      add column BZJD00 varchar(10);                       -- the last call answered
-- '5' charged: the residents' submission bound to its settlement
alter table SF_PYYBJL alter column PYWLSH type varchar(40);
create unique index SF_PYYBJL_PJ_OPEN on SF_PYYBJL (GHID00)
    where JKLB00 = 'PJ' and GHID00 is not null and ZT0000 in ('0', '1', '3');

-- A drug may be a component of several packages of one pharmacy: the shelf code is part of the key.
alter table YF_YPCF00 drop constraint yf_ypcf00_pkey;
alter table YF_YPCF00 alter column GZBH00 set default '', alter column GZBH00 set not null;
alter table YF_YPCF00 add primary key (YFBMBH, GZBH00, YPNM00);
