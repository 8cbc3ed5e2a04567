-- The doctors' monthly workload bonus: what counts for which bonus category and at which rate, the
-- holiday calendar, the medical-record assists, the computation runs, and the month ledger the
-- computed figures are extracted into, corrected and audited.

-- a doctor hired by the hospital ('0') or from outside ('1')
alter table BM_YGBM00 add column YSPQLB varchar(1) not null default '0';

create table BM_CWJJLB (            -- the bonus categories and their rates
    JJLB00  integer primary key,    -- 1 检查 2 治疗 3 制剂 4 会诊 5 诊疗 6 中医辨证论治 7 下午出诊 8 预约挂号 9 病历协诊
    LBMC00  varchar(30) not null,
    ZCBL00  numeric(10,4) not null default 0,  -- normal shift: bonus per yuan (1-6) or per count (7-9)
    JJBL00  numeric(10,4) not null default 0   -- holiday: the same
);
CALL kv_grant('BM_CWJJLB', 'read');

create table BM_CWJJXM (            -- which invoice items count as treatment, preparations, consultations, diagnosis fees
    FPXMID  integer primary key,    -- BM_FPXM00
    JJLB00  integer not null check (JJLB00 between 2 and 5)
);
CALL kv_grant('BM_CWJJXM', 'read');

create table BM_JJR000 (            -- the calendar's exceptions: a weekday off or a weekend day worked
    RQ0000  varchar(8) primary key, -- YYYYMMDD
    JJRBZ0  varchar(1) not null check (JJRBZ0 in ('0', '1')),  -- '1' a holiday, '0' a working day
    JJRMC0  varchar(30)
);
CALL kv_grant('BM_JJR000', 'read');

create table MZ_BLXZ00 (            -- medical-record assists: one row per assist a doctor gave
    XZJLID  bigint generated always as identity primary key,
    YSBH00  integer not null,       -- the assisting doctor (BM_YGBM00)
    KSBH00  integer not null,       -- his department
    XZRQ00  varchar(8) not null,    -- YYYYMMDD
    BRID00  numeric(12)
);
CALL kv_grant('MZ_BLXZ00', 'desk');
create index MZ_BLXZ00_XZRQ00 on MZ_BLXZ00 (XZRQ00);

create table BM_GZJLTJ_PC (         -- the computation runs: which inputs a batch of BM_YYSFTJ was made by
    ID0000  numeric(14) primary key,
    KSRQ00  varchar(8) not null,
    JSRQ00  varchar(8) not null,
    TJFS00  varchar(1) not null,    -- 'A' all days, '0' normal shifts, '1' holidays
    YSLB00  varchar(2) not null,
    KDKS00  numeric(14) not null,
    YYID00  varchar(20) not null,
    CJSJ00  timestamp not null default localtimestamp
);
CALL kv_grant('BM_GZJLTJ_PC', 'read');

-- The month ledger. Row kinds (SFXM201): 0 a doctor; the totals the month's recomputation makes:
-- 5 a department, 4 a department's doctors of one category, 3 a hospital, 6 a hospital's of one
-- category, 2 all, 7 all of one category. YSLB00 'A' on the totals over both categories, YYID00
-- '' on those over every hospital; BMBH00 and SFXM200 0 where no doctor or department.
create table BM_GZJLTJ (
    TJRQ00  varchar(6) not null,
    BMBH00  numeric(14) not null,
    SFXM200 numeric(14) not null default 0,
    SFXM201 numeric(2) not null default 0,
    YYID00  varchar(20) not null default '',
    YSLB00  varchar(1) not null,
    ID0000  numeric(14) not null default 0,
    ZT0000  varchar(1) not null default '0',
    CZRQ00  varchar(8), CZSJ00 varchar(8), CZR000 numeric(14),
    SHRQ00  varchar(8), SHSJ00 varchar(8), SHR000 numeric(14),
    LX0000  varchar(1),
    SFXM05 numeric(16,2) not null default 0, SFXM06 numeric(16,2) not null default 0,
    SFXM07 numeric(16,2) not null default 0, SFXM08 numeric(16,2) not null default 0,
    SFXM15 numeric(16,2) not null default 0, SFXM16 numeric(16,2) not null default 0,
    SFXM17 numeric(16,2) not null default 0, SFXM18 numeric(16,2) not null default 0,
    SFXM25 numeric(16,2) not null default 0, SFXM26 numeric(16,2) not null default 0,
    SFXM27 numeric(16,2) not null default 0, SFXM28 numeric(16,2) not null default 0,
    SFXM35 numeric(16,2) not null default 0, SFXM36 numeric(16,2) not null default 0,
    SFXM37 numeric(16,2) not null default 0, SFXM38 numeric(16,2) not null default 0,
    SFXM45 numeric(16,2) not null default 0, SFXM46 numeric(16,2) not null default 0,
    SFXM47 numeric(16,2) not null default 0, SFXM48 numeric(16,2) not null default 0,
    SFXM55 numeric(16,2) not null default 0, SFXM56 numeric(16,2) not null default 0,
    SFXM57 numeric(16,2) not null default 0, SFXM58 numeric(16,2) not null default 0,
    SFXM65 numeric(16,2) not null default 0, SFXM66 numeric(16,2) not null default 0,
    SFXM67 numeric(16,2) not null default 0, SFXM68 numeric(16,2) not null default 0,
    SFXM75 numeric(16,2) not null default 0, SFXM76 numeric(16,2) not null default 0,
    SFXM77 numeric(16,2) not null default 0, SFXM78 numeric(16,2) not null default 0,
    SFXM85 numeric(16,2) not null default 0, SFXM86 numeric(16,2) not null default 0,
    SFXM87 numeric(16,2) not null default 0, SFXM88 numeric(16,2) not null default 0,
    SFXM111 numeric(16,2) not null default 0, SFXM112 numeric(16,2) not null default 0,
    SFXM113 numeric(16,2) not null default 0, SFXM114 numeric(16,2) not null default 0,
    SFXM115 numeric(16,2) not null default 0, SFXM116 numeric(16,2) not null default 0,
    XMHJ00  numeric(16,2) not null default 0,
    constraint BM_GZJLTJ_KEY unique (TJRQ00, BMBH00, SFXM201, YYID00, YSLB00)
);
CALL kv_grant('BM_GZJLTJ', 'read');
