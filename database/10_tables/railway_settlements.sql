-- The railway scheme's settlements at the fee desk: SF_GTYBDJ (invoices.sql) takes the columns the
-- submission writes and starts uncharged ('0'); the journal SF_GTYBJL keeps every final settlement
-- and withdrawal sent to the scheme, written on the short connection before the call goes out and
-- completed with its answer, so no settlement the scheme made is without a local trace.
alter table SF_GTYBDJ alter column CXZT00 set default '0';  -- '0' settled, not charged; '1' charged; '-1' refunded
alter table SF_GTYBDJ add column TSBZBM varchar(40);        -- the chronic visit's particular disease
alter table SF_GTYBDJ add column JLID00 bigint;             -- its journal row

-- ZT0000: '0' sent, answer unknown; '1' settled and recorded, not charged; '2' nothing held at the
-- scheme (refused, withdrawn or reversed); '3' the scheme may hold it and it could not be taken
-- back (listed at the next railway opening); '5' charged; '6' a withdrawal sent, answer unknown.
create table SF_GTYBJL (
    JLID00  bigserial primary key,
    BRID00  numeric(12) not null,
    GHID00  numeric(14) not null,   -- the visit: one open row per visit
    PYWLSH  varchar(40) not null,   -- the desk's serial (the fee document number)
    PWYLX0  varchar(4) not null,
    ZT0000  varchar(1) not null default '0',
    PWYXLH  varchar(40),            -- the scheme's serial once known
    PZJE00  numeric(14,2),
    JGDM00  varchar(20),            -- the last call's result
    CZY000  numeric(8) not null,
    GZZMC0  varchar(60),
    KSSJ00  timestamp not null default localtimestamp(0),
    JSSJ00  timestamp,
    BZ0000  varchar(200)
);
CALL kv_grant('SF_GTYBJL', 'read');
create unique index SF_GTYBJL_VISIT on SF_GTYBJL (GHID00) where ZT0000 in ('0', '1', '3', '6');
create index SF_GTYBJL_OPEN on SF_GTYBJL (ZT0000) where ZT0000 in ('0', '3', '6');
