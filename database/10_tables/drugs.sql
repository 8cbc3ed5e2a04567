-- The drug master: one row per drug the hospital stocks, by its internal number YPNM00. The
-- insurance catalogue maps drugs by this number (BM_YBZFBL and BM_YBSFDY with SFYP00 'Y'); the
-- pharmacy's units and factors are kept here as well.
create table BM_YD0000 (
    YPNM00  integer primary key,    -- internal drug number
    YPBM00  varchar(20),            -- the hospital's drug code, sent to the scheme
    YPMC00  varchar(100) not null,  -- name
    YPGG00  varchar(50),            -- strength and pack (规格)
    PYSM00  varchar(30),            -- pinyin initials
    WBSM00  varchar(30),            -- wubi code
    KCDW00  varchar(10),            -- store unit
    K2J000  numeric(12,4) not null default 1 check (K2J000 > 0), -- smallest units in a store unit
    MZFYDW  varchar(10),            -- outpatient dispensing unit
    M2J000  numeric(12,4) not null default 1 check (M2J000 > 0),
    ZYFYDW  varchar(10),            -- inpatient dispensing unit
    Z2J000  numeric(12,4) not null default 1 check (Z2J000 > 0),
    JLDW00  varchar(10),            -- smallest unit
    LSJ000  numeric(14,4) not null default 0 check (LSJ000 >= 0), -- retail price per store unit
    GJJ000  numeric(14,4) not null default 0 check (GJJ000 >= 0), -- purchase price per store unit
    MZDJ00  varchar(1) not null default '0', -- narcotic class; '0' none
    DPDJ00  varchar(1) not null default '0', -- toxic class
    SJDJ00  varchar(1) not null default '0', -- psychotropic class
    ZJBZ00  varchar(1) not null default '0', -- '1' an in-house preparation
    LBBH00  varchar(1) not null default '0', -- category: '0' Western, '1' patent, '2' herbal, '3' either
    YBLB00  varchar(1) not null default '7', -- insurance class: '4' A, '5' B, '6' ethnic, '7' not covered
    FPXMID  integer                 -- invoice item (BM_FPXM00)
);
-- The pharmacy pickers match these from the start and anywhere.
create extension if not exists pg_trgm;
create index BM_YD0000_LK_PY on BM_YD0000 (lower(PYSM00) text_pattern_ops);
create index BM_YD0000_LK_WB on BM_YD0000 (lower(WBSM00) text_pattern_ops);
create index BM_YD0000_LK_MC on BM_YD0000 (lower(YPMC00) text_pattern_ops);
create index BM_YD0000_TG_PY on BM_YD0000 using gin (lower(PYSM00) gin_trgm_ops);
create index BM_YD0000_TG_MC on BM_YD0000 using gin (lower(YPMC00) gin_trgm_ops);
create index BM_YD0000_TG_WB on BM_YD0000 using gin (lower(WBSM00) gin_trgm_ops);

-- Stock per pharmacy and drug in the drug's smallest units.
create table YF_YPKCXX (
    YFBMBH  integer not null,       -- pharmacy (BM_BMBM00)
    YPNM00  integer not null references BM_YD0000,
    YKKCSL  numeric(14,4) not null default 0,
    primary key (YFBMBH, YPNM00)
);

-- Counters of the pharmacy's numbers ("MZYF_MZCFH": outpatient prescriptions).
create table YK_LSH000 (
    LSHMC0  varchar(30) primary key,
    DQLSH0  numeric(14) not null    -- the last number given
);
CALL kv_grant('BM_YD0000', 'desk');
create index BM_YD0000_YPBM00 on BM_YD0000 (YPBM00);
CALL kv_grant('YF_YPKCXX', 'desk');
CALL kv_grant('YK_LSH000', 'desk');
