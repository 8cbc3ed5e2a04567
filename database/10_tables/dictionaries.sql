-- Dictionaries the look-up pickers search: specialties, contract units and addresses. Their
-- pinyin columns hold capital initials, their wubi columns what the dictionary windows keep; the
-- look-ups match both lower-cased, from the start or anywhere (hence the text_pattern_ops indexes
-- on the lower-cased columns).

create table BM_ZKMC00 (            -- specialties
    ZKBM00  varchar(20) primary key,
    ZKMC00  varchar(50) not null,
    PY0000  varchar(30),
    WB0000  varchar(30),
    SFYX00  varchar(1) default 'Y'
);
CALL kv_grant('BM_ZKMC00', 'desk');
create index BM_ZKMC00_LK_BM on BM_ZKMC00 (lower(ZKBM00) text_pattern_ops);
create index BM_ZKMC00_LK_PY on BM_ZKMC00 (lower(PY0000) text_pattern_ops);
create index BM_ZKMC00_LK_WB on BM_ZKMC00 (lower(WB0000) text_pattern_ops);

create table BM_TYDWB0 (            -- contract units
    DWID00  integer primary key,
    DWBH00  varchar(20) not null,   -- code
    DWMC00  varchar(60) not null,   -- name
    DWQC00  varchar(100),           -- full name
    DWZH00  varchar(40),            -- bank account
    KHYH00  varchar(60),            -- bank
    DWZL00  varchar(20),            -- unit kind
    PY0000  varchar(30),
    WB0000  varchar(30),
    SFYX00  varchar(1) default 'Y', -- 'Y' valid
    BRID00  numeric(12),            -- the unit's own account patient, payer of its check-up invoices
    JZXE00  integer not null default 0 -- 1: its invoices print without taking a payment
);
CALL kv_grant('BM_TYDWB0', 'desk');
create index BM_TYDWB0_LK_BH on BM_TYDWB0 (lower(DWBH00) text_pattern_ops);
create index BM_TYDWB0_LK_PY on BM_TYDWB0 (lower(PY0000) text_pattern_ops);
create index BM_TYDWB0_LK_WB on BM_TYDWB0 (lower(WB0000) text_pattern_ops);

-- Credit accounts of contract-unit patients: charged on account from the start to the end day.
create table BM_JZBRXX (
    BRID00  numeric(12) not null,
    SFYX00  varchar(1) not null default 'Y', -- 'Y' in force
    KSRQ00  varchar(8) not null,    -- first day YYYYMMDD
    JSRQ00  varchar(8) not null     -- last day YYYYMMDD
);
create index BM_JZBRXX_BRID00 on BM_JZBRXX (BRID00, JSRQ00);

create table BM_XS0000 (            -- addresses (counties, towns, streets)
    BH0000  varchar(20) primary key,
    MC0000  varchar(100) not null,
    PYSM00  varchar(30),
    WBSM00  varchar(30),
    BZ0000  varchar(100)            -- remark
);
CALL kv_grant('BM_XS0000', 'desk');

-- Departments that may register under the staff (职工) and follow-up (续诊) categories: one row
-- per department and category, stopped rather than deleted.
create table BM_ZGLBKS (
    KSGHID  integer primary key,    -- from sq_BM_KSGHDY_KSGHID
    BMBH00  integer not null,       -- department
    BMMC00  varchar(50),            -- department name as entered
    LBBH00  integer,                -- registration category
    LBMC00  varchar(30) not null,   -- its name
    YQBZ00  varchar(1) not null default '1' -- '1' active, else stopped
);
CALL kv_grant('BM_ZGLBKS', 'desk');
create index BM_ZGLBKS_BM on BM_ZGLBKS (BMBH00, LBMC00);
