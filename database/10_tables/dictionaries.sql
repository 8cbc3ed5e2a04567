-- Dictionaries the look-up pickers search: specialties, contract units and addresses. Their
-- pinyin columns hold capital initials, their wubi columns what the dictionary windows keep; the
-- look-ups match both lower-cased, from the start or anywhere (hence the text_pattern_ops indexes
-- on the lower-cased columns).

-- The first key of each character's wubi code: the dictionaries' wubi initials. Filled when the
-- database is made, from the wubi table of Debian's rime-data-wubi (empty without it).
create table BM_WBZD00 (
    HZ0000  varchar(1) primary key,
    WBM000  varchar(1) not null
);
CALL kv_grant('BM_WBZD00', 'owner');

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
    DWID00  integer primary key,    -- SQ_BM_TYDWB0_DWID00 (the demo's ids stay below it)
    DWBH00  varchar(20) not null,   -- unit number
    DWMC00  varchar(60) not null,   -- name
    DWQC00  varchar(100),           -- full name
    DWZH00  varchar(40),            -- bank account
    KHYH00  varchar(60),            -- bank
    DWZL00  varchar(20),            -- unit kind ("行政", "事业" or as typed)
    PY0000  varchar(30),
    WB0000  varchar(30),
    SFYX00  varchar(1) default 'Y', -- 'Y' in use, 'N' taken out of use
    BRID00  numeric(12),            -- the unit's own account patient, payer of its check-up invoices
    JZXE00  integer not null default 0, -- 1: its invoices print without taking a payment
    DWBXBH  varchar(30),            -- unit code
    DWBXLX  varchar(30),            -- insurance type
    DWQX00  varchar(20),            -- district code
    DWDZ00  varchar(100),           -- address
    DWYB00  varchar(10),            -- postcode
    DWFR00  varchar(30),            -- legal person
    DWDH00  varchar(30),            -- telephone
    DWQYRQ  varchar(8),             -- start date YYYYMMDD
    DWBZ00  varchar(100),           -- remark
    DWTZRQ  varchar(8),             -- stop date YYYYMMDD (the server's, when taken out of use)
    CZYXM0  varchar(30),            -- operator of the last change
    CZRQ00  varchar(8)              -- its date YYYYMMDD
);
CALL kv_grant('BM_TYDWB0', 'read');
create index BM_TYDWB0_LK_BH on BM_TYDWB0 (lower(DWBH00) text_pattern_ops);
create index BM_TYDWB0_LK_PY on BM_TYDWB0 (lower(PY0000) text_pattern_ops);
create index BM_TYDWB0_LK_WB on BM_TYDWB0 (lower(WB0000) text_pattern_ops);
create index BM_TYDWB0_DWBH00 on BM_TYDWB0 (DWBH00);
create index BM_TYDWB0_DWMC00 on BM_TYDWB0 (DWMC00);
create index BM_TYDWB0_DWZH00 on BM_TYDWB0 (DWZH00);

-- Credit patients of contract units: charged on account from the start to the end day, up to the
-- ceiling. A patient has at most one credit row in use (BM_JZBRXX_ONE_IN_USE).
create table BM_JZBRXX (
    JZBRID  numeric(12) not null,   -- SQ_BM_JZBRXX_JZBRID (its default, 20_sequences)
    BRID00  numeric(12) not null,
    SFYX00  varchar(1) not null default 'Y', -- 'Y' in force, 'N' taken out of use
    KSRQ00  varchar(8) not null,    -- first day YYYYMMDD
    JSRQ00  varchar(8) not null,    -- last day YYYYMMDD
    TYDWID  integer,                -- contract unit (BM_TYDWB0)
    BRGFZH  varchar(30),            -- credit number
    JZSX00  numeric(12,2),          -- credit ceiling
    DBRBH0  numeric(12),            -- guarantor staff number
    DBRXM0  varchar(30),            -- guarantor name
    GX0000  varchar(20),            -- guarantor's relation
    BZ0000  varchar(100),           -- remark
    CZY000  integer,                -- operator of the last change
    CZYXM0  varchar(30),
    CZRQ00  varchar(8)              -- its date YYYYMMDD
);
CALL kv_grant('BM_JZBRXX', 'read');
create index BM_JZBRXX_BRID00 on BM_JZBRXX (BRID00, JSRQ00);
create index BM_JZBRXX_TYDWID on BM_JZBRXX (TYDWID);
create unique index BM_JZBRXX_JZBRID on BM_JZBRXX (JZBRID);
create unique index BM_JZBRXX_ONE_IN_USE on BM_JZBRXX (BRID00) where SFYX00 = 'Y';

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
-- Keys of BM_ZGLBKS and BM_KSGHDY (made here: both tables default to it).
create sequence sq_BM_KSGHDY_KSGHID;
CALL kv_grant('sq_BM_KSGHDY_KSGHID', 'desk');
create table BM_ZGLBKS (
    KSGHID  integer primary key default nextval('sq_BM_KSGHDY_KSGHID'),
    BMBH00  integer not null,       -- department
    BMMC00  varchar(50),            -- department name as entered
    LBBH00  integer,                -- registration category
    LBMC00  varchar(30) not null,   -- its name
    YQBZ00  varchar(1) not null default '1' -- '1' active, else stopped
);
CALL kv_grant('BM_ZGLBKS', 'desk');
create index BM_ZGLBKS_BM on BM_ZGLBKS (BMBH00, LBMC00);
