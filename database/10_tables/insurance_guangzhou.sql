-- The Guangzhou front-server schemes on the hospital's side: each booked settlement batch of the
-- front database, and each upload of a window's items there.

-- One row per settlement batch a charge booked; (JYDJH, FYPC) books once. QZBZ00 '1' once the
-- front row is marked taken; an unmarked booking is marked at the next upload, save, search or start.
create table SF_GDYBJS (
    JLID00  bigserial primary key,
    JYDJH   varchar(16) not null,
    FYPC    integer not null,
    JZDH00  numeric(14) not null,
    BRID00  numeric(12) not null,
    ZYZJE   numeric(12,2) not null,
    SBZFJE  numeric(12,2) not null,
    GRZFJE3 numeric(12,2) not null,
    YYFDJE  numeric(12,2) not null,
    JSRQ    varchar(8),
    QZBZ00  varchar(1) not null default '0',
    CZY000  integer,
    DJSJ00  timestamp(0) not null default localtimestamp(0),
    unique (JYDJH, FYPC)
);
CALL kv_grant('SF_GDYBJS', 'read');
create index SF_GDYBJS_OPEN on SF_GDYBJS (QZBZ00, JYDJH) where QZBZ00 = '0';

-- One row per upload of a window's items: the visit, the desk (its short session and window), the
-- XMXH range it sent. At most one open ('0') upload per visit and table set; the save's unit
-- closes it '1', the withdrawal '2'.
create table SF_GDYBSC (
    SCID00  bigserial primary key,
    BZLX00  varchar(2) not null check (BZLX00 in ('MZ', 'MT')),
    JYDJH   varchar(16) not null,
    GHID00  numeric(12),
    QSXH00  integer not null,
    ZZXH00  integer not null,
    ZT0000  varchar(1) not null default '0' check (ZT0000 in ('0', '1', '2')),
    RZH000  numeric(14),
    CKID00  integer,
    GZZ000  varchar(60),
    SCPID0  integer,
    SCKSSJ  timestamptz,
    CZY000  integer,
    KSSJ00  timestamp(0) not null default localtimestamp(0),
    JSSJ00  timestamp(0),
    check (ZZXH00 >= QSXH00)
);
CALL kv_grant('SF_GDYBSC', 'read');
create unique index SF_GDYBSC_OPEN on SF_GDYBSC (BZLX00, JYDJH) where ZT0000 = '0';

-- A prepared recipe of a pharmacy: its head (FLAG00 '1') and its components (FLAG00 '0') share the
-- shelf code; SL0000 is the quantity of each in one recipe, LSJ000 a component's own retail price
-- (the drug's when empty).
alter table YF_YPCF00 add column SL0000 numeric(12,4), add column LSJ000 numeric(14,4);
