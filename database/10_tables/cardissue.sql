-- Dictionaries of the card-issue window and the yearly record-number counter.

create table BM_BRZTB0 (            -- patients' work status
    ZTBH00  integer primary key,
    ZTMC00  varchar(30) not null
);

create table BM_BRQTLB (            -- other patient attributes
    QTLBBH  integer primary key,
    QTLBMC  varchar(30) not null
);

create table BM_FWBJ00 (            -- regions a patient comes from
    FWBH00  integer primary key,
    QTLBMC  varchar(30) not null,
    PYSM00  varchar(30),
    WBSM00  varchar(30)
);

create table BM_BRXXZD (            -- address dictionary: province, city, town, village
    XXZDID  integer primary key,
    ZDLB00  integer not null,       -- level 1-4
    MC0000  varchar(60) not null,
    PY0000  varchar(30),
    WB0000  varchar(30),
    FJDID0  integer default 0,      -- the level above (0 none)
    SFYX00  varchar(1) default 'Y',
    SFMRZ0  varchar(1) default '1'  -- '0' the default of its level
);
create index BM_BRXXZD_LB on BM_BRXXZD (ZDLB00, FJDID0);

create table BM_BLHJSQ (            -- yearly record-number counters, one locked row per year
    ND0000  varchar(2) primary key, -- the year's last two digits
    DQZ000  bigint not null default 0
);
