-- The exchange tables of the two scheme windows. Types beyond those the item procedures fix are
-- the scheme's choice; amounts are numeric, dates timestamps.

-- Visits, written by the settlement client when the insured patient registers with the scheme.
create table HIS_MZDJ (
    JYDJH   varchar(16) primary key,       -- the scheme's visit registration number
    XM      varchar(20) not null,          -- patient name
    XB      varchar(2),                    -- sex
    RYLB    varchar(20),                   -- person category
    BQDM    varchar(40),                   -- department name
    RYRQ    timestamp(0) not null default localtimestamp(0),  -- visit date
    GMSFHM  varchar(18),                   -- identity card number
    DWMC    varchar(60),                   -- employer
    JZLB    varchar(10),                   -- visit type
    BZ2     varchar(20),                   -- operator who linked the visit (or whose link failed)
    DRBZ    integer not null default 0 check (DRBZ in (0, 1, 2))
);
create index HIS_MZDJ_XM on HIS_MZDJ (XM, RYRQ);
create table HIS_ZYDJ (like HIS_MZDJ including all);

-- Items, written by the hospital one row at a time through the item procedure.
create table HIS_MZXM (
    JYDJH   varchar(16) not null,
    XMXH    integer not null check (XMXH > 0),  -- item number within the visit, never repeated
    XMBH    varchar(15),
    XMMC    varchar(40),
    FLDM    smallint,
    YPGG    varchar(30),
    YPJX    varchar(20),
    JG      numeric(19, 4),
    MCYL    numeric(8, 2),
    JE      numeric(12, 2),
    BZ1     varchar(20),
    BZ2     varchar(20),
    BZ3     varchar(20),
    YPLY    varchar(3),
    DRBZ    integer not null default 0 check (DRBZ in (0, 1, 2)),
    primary key (JYDJH, XMXH)
);
create index HIS_MZXM_DRBZ on HIS_MZXM (JYDJH, DRBZ);
create table HIS_CFXM (like HIS_MZXM including all);

-- Settlements, written by the settlement client; a refund settled there is negative.
create table HIS_MZJS (
    JYDJH   varchar(16) not null,
    FYPC    integer not null check (FYPC > 0),  -- settlement batch, the newest the highest
    ZYZJE   numeric(12, 2) not null,            -- total
    SBZFJE  numeric(12, 2) not null default 0,  -- paid by the scheme fund
    GRZFJE3 numeric(12, 2) not null default 0,  -- paid by the patient
    YYFDJE  numeric(12, 2) not null default 0,  -- borne by the hospital
    JSRQ    timestamp(0) not null default localtimestamp(0),
    ZDXMXH  integer,                            -- the client's own: the last item number it covers
    DRBZ    integer not null default 0 check (DRBZ in (0, 1, 2)),
    primary key (JYDJH, FYPC),
    check (ZYZJE = SBZFJE + GRZFJE3 + YYFDJE)
);
create index HIS_MZJS_OPEN on HIS_MZJS (JYDJH, DRBZ, FYPC);
create table HIS_FYJS (like HIS_MZJS including all);

-- Nobody but the accounts given rights here reaches the tables or the procedures.
revoke all on schema public from public;
