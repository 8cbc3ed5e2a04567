-- The public-medical summary settlement: all unsettled fees of a contract unit's patients in a
-- period settled together into one summary with one receipt for the unit.

create table SF_TYBRJZ (            -- a unit's summary settlement
    TYJZDH  numeric(14) primary key, -- summary number (SQ_SF_TYBRJZ_TYJZDH)
    TYDWID  integer not null,       -- contract unit (BM_TYDWB0)
    HJJE00  numeric(14,2) not null, -- total
    ZFJE00  numeric(14,2) not null, -- self-paid
    JZJE00  numeric(14,2) not null, -- on account
    GFJE00  numeric(14,2) not null, -- reduction
    TYJZRQ  varchar(8) not null,    -- server date YYYYMMDD
    TYJZSJ  varchar(8) not null,    -- server time HH24:MI:SS
    TYJZCZ  integer not null,       -- operator
    FYQSRQ  varchar(8) not null,    -- fee period YYYYMMDD, both ends inclusive
    FYZZRQ  varchar(8) not null
);
CALL kv_grant('SF_TYBRJZ', 'read');
create index SF_TYBRJZ_TYDWID on SF_TYBRJZ (TYDWID, TYJZRQ);

create table SF_TYJZMX (            -- a summary's invoice-item lines
    TYJZDH  numeric(14) not null,
    TYXMBH  integer not null,       -- invoice item (BM_FPXM00.FPXMID)
    TYXMMC  varchar(50),            -- its name
    TYXMJE  numeric(14,2) not null, -- amount
    primary key (TYJZDH, TYXMBH)
);
CALL kv_grant('SF_TYJZMX', 'read');

-- The fee documents a summary took: a document is summarised once, and a summarised document is
-- out of every later summary and of the patient's account settlement.
create table SF_TYJZDJ (
    DJH000  numeric(14) primary key, -- fee document (SF_BRFY00)
    TYJZDH  numeric(14) not null
);
CALL kv_grant('SF_TYJZDJ', 'read');
create index SF_TYJZDJ_TYJZDH on SF_TYJZDJ (TYJZDH);

-- a unit's patients, for the summary's selection
create index BM_BRXXB0_TYDWID on BM_BRXXB0 (TYDWID);
