-- Public-medical account sheets: the sheet categories and the patient kinds they cover, the sheets
-- a month's invoices are grouped into with their item lines, the daily hand-in cut-off times and
-- the statistics rows the booking-sheet procedure leaves for its report.

create table BM_GYFPHZ (            -- sheet categories, one row per category and patient kind
    HZDLB0  numeric(10) not null,   -- category code (SQ_BM_GYFPHZ_HZDLB0_ID0000)
    HZDMC0  varchar(50) not null,   -- name
    HZDPY0  varchar(20),            -- pinyin code
    HZDWB0  varchar(20),            -- wubi code
    BRLB00  varchar(10) not null,   -- insured-patient category (IC_YBBRLB.YBLB00)
    FBBH00  integer not null,       -- fee class
    SFYX00  varchar(1) not null default 'Y',
    primary key (HZDLB0, BRLB00, FBBH00)
);
CALL kv_grant('BM_GYFPHZ', 'desk');
create index BM_GYFPHZ_KIND on BM_GYFPHZ (BRLB00, FBBH00);

create table SF_GYJZDH (            -- account sheets
    GYJZD0  numeric(14) primary key, -- sheet number (SQ_SF_PJSYQK_GYJZD0)
    JZDLB0  numeric(10) not null,   -- category code
    HBRQ00  varchar(8) not null,    -- merge date YYYYMMDD (server)
    HBSJ00  varchar(8) not null,    -- merge time HH24:MI:SS (server)
    CZR000  integer,                -- operator number
    DJZT00  varchar(1) not null default '0',
    DYBZ00  varchar(1) not null default '0',
    FPNY00  varchar(6) not null,    -- invoice month YYYYMM
    ZH0000  integer not null,       -- group number within category and month, from 1
    FPZS00  integer not null default 0, -- invoices on the sheet
    unique (JZDLB0, FPNY00, ZH0000)
);
CALL kv_grant('SF_GYJZDH', 'desk');
create index SF_GYJZDH_HBRQ00 on SF_GYJZDH (HBRQ00, HBSJ00);

create table SF_GYZDMX (            -- a sheet's lines per invoice item
    GYJZD0  numeric(14) not null,
    XMBH00  integer not null,       -- invoice item number
    XMMC00  varchar(40) not null,
    XMJE00  numeric(14,2) not null default 0,  -- amount
    XMZFJE  numeric(14,2) not null default 0,  -- patients' self-paid share
    primary key (GYJZD0, XMBH00)
);
CALL kv_grant('SF_GYZDMX', 'desk');
create index SF_GYZDMX_GYJZD0 on SF_GYZDMX (GYJZD0);

create table XT_MRJKSJ (            -- daily hand-in cut-off time per weekday
    XQXH00  integer not null check (XQXH00 between 1 and 7),  -- ISO weekday, 1 Monday
    XQMC00  varchar(10) not null,   -- weekday name
    MRJKSJ  varchar(8) not null,    -- HH24:MI:SS
    MZZYBZ  varchar(1) not null default '0',  -- '0' outpatient, '1' inpatient
    primary key (XQXH00, MZZYBZ)
);
CALL kv_grant('XT_MRJKSJ', 'desk');

create table BM_YYSFTJ (            -- statistics rows a report procedure leaves for its report
    XH0000  bigint generated always as identity,  -- the order the rows were stored
    ID0000  numeric(14) not null,   -- one run (SQ_BM_YYSFTJ_ID0000)
    BMBH00  numeric(14),            -- row kind; 9999 the totals row
    SFXM01 numeric(14,2), SFXM02 numeric(14,2), SFXM03 numeric(14,2), SFXM04 numeric(14,2),
    SFXM05 numeric(14,2), SFXM06 numeric(14,2), SFXM07 numeric(14,2), SFXM08 numeric(14,2),
    SFXM09 numeric(14,2), SFXM10 numeric(14,2), SFXM11 numeric(14,2), SFXM12 numeric(14,2),
    SFXM13 numeric(14,2), SFXM14 numeric(14,2), SFXM15 numeric(14,2), SFXM16 numeric(14,2),
    SFXM17 numeric(14,2), SFXM18 numeric(14,2), SFXM19 numeric(14,2), SFXM20 numeric(14,2),
    SFXM50  numeric(14),            -- count (invoices)
    SFXM51  numeric(14),            -- the sheet of the row
    XMHJ00  numeric(14,2),          -- total
    YPHJ00  numeric(14,2),          -- self-paid
    SJJZ00  numeric(14,2)           -- booked
);
CALL kv_grant('BM_YYSFTJ', 'desk');
create index BM_YYSFTJ_ID0000 on BM_YYSFTJ (ID0000, XH0000);
