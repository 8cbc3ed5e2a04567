-- Dictionaries of the card-issue window and the yearly record-number counter (its address levels
-- are columns of BM_BRXXZD, registration.sql).

create table BM_BRZTB0 (            -- patients' work status
    ZTBH00  integer primary key,
    ZTMC00  varchar(30) not null,
    PY0000  varchar(30),            -- pinyin and wubi initials of the name
    WB0000  varchar(30)
);
CALL kv_grant('BM_BRZTB0', 'desk');

create table BM_BRQTLB (            -- other patient attributes
    QTLBBH  integer primary key,
    QTLBMC  varchar(30) not null
);
CALL kv_grant('BM_BRQTLB', 'desk');

create table BM_FWBJ00 (            -- regions a patient comes from
    FWBH00  integer primary key,
    QTLBMC  varchar(30) not null,
    PYSM00  varchar(30),
    WBSM00  varchar(30)
);
CALL kv_grant('BM_FWBJ00', 'desk');

create table BM_BLHJSQ (            -- yearly record-number counters, one locked row per year
    ND0000  varchar(2) primary key, -- the year's last two digits
    DQZ000  bigint not null default 0
);
CALL kv_grant('BM_BLHJSQ', 'desk');
