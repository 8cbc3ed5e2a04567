-- Patient accounts, registrations and fee classes, as far as card reading and the visit look-up
-- need them. One definition each: later areas add their columns here.

create table BM_BRFBB0 (            -- patient fee classes
    FBBH00  integer primary key,
    FBMC00  varchar(30),
    PY0000  varchar(30),            -- pinyin initials
    WB0000  varchar(30),            -- wubi code
    BRLBJC  varchar(10),            -- short name shown before the insurance centre
    XH0000  integer,                -- place in the fee-class change window's list
    SFYX00  varchar(1) default 'Y', -- 'Y' in use
    SFDYFP  varchar(1) default 'Y'  -- 'Y' its patients get an invoice
);
CALL kv_grant('BM_BRFBB0', 'desk');

create table SF_BRZHXX (            -- patient accounts
    BRID00  numeric(12) not null,
    JFLBID  integer not null,       -- account category: 1 outpatient prepayment
    ZYE000  numeric(14,2) not null default 0,  -- balance
    SFDJ00  varchar(1) not null default '0',   -- '0' in order, otherwise frozen
    XJYE00  numeric(14,2) not null default 0,  -- cash balance
    ZZYE00  numeric(14,2) not null default 0,  -- transfer balance
    BJJE00  numeric(14,2) default 0,           -- alarm limit
    TYJE00  numeric(14,2) default 0,           -- stop limit
    YXQFJE  numeric(14,2) default 0,           -- allowed arrears
    YBYJS0  numeric(14,2),                     -- stored insurance pre-settlement
    YBYZF0  numeric(14,2),
    YBZHYE  numeric(14,2) default 0,           -- insurance personal-account balance
    KHRQ00  varchar(8) default to_char(localtimestamp, 'YYYYMMDD'),  -- opened on
    KHSJ00  varchar(8) default to_char(localtimestamp, 'HH24:MI:SS'),
    primary key (BRID00, JFLBID)
);
CALL kv_grant('SF_BRZHXX', 'read');

create table SF_BRXXB0 (            -- outpatient registrations
    GHID00  numeric(12) primary key,
    GHH000  varchar(12) not null,   -- registration number
    BRID00  numeric(12) not null,
    LBBH00  varchar(2) default '1', -- account category of the visit
    GHRQ00  varchar(8),             -- registration date YYYYMMDD
    GHKS00  integer,                -- clinic department
    BXLB00  varchar(10),            -- insured visit kind ("普通", "生育")
    YBGHH0  varchar(30),            -- the insurance interface's registration serial
    THBZ00  varchar(1) default '1', -- '1' active, '0' cancelled
    ZSXX00  varchar(50),            -- consulting room
    PJH000  numeric(12),            -- the registration's receipt
    GHLB00  varchar(4),             -- registration type
    GHSJ00  varchar(8),             -- registration time HH24:MI:SS
    HZSJD0  varchar(33),            -- waiting slot: start YYYYMMDDHH:MM:SS, one separator, end
    HZLB00  varchar(2),             -- waiting category; '2' priority
    DBLB00  varchar(10),            -- the scheme's treatment category of the visit
    DBLBMC  varchar(30),
    GHYXTS  integer default 1,      -- days the registration stays valid
    GHHBID  bigint,                 -- the number table the number came from; null for a free registration
    JZYSXM  varchar(30),            -- doctor's name
    FBBH00  integer,                -- the patient's fee class at registration
    SFYY00  varchar(1) not null default 'N', -- 'Y' an appointment, 'N' a registration proper
    THRQ00  varchar(8),             -- the day the registration was given back; empty while it stands
    JZKS00  integer,                -- treating department
    GHJE00  numeric(14,2) not null default 0, -- the registration's fee
    GHFZJE  numeric(14,2) not null default 0, -- the fee of its category (formal registration)
    JZYS00  integer,                -- doctor (BM_YGBM00)
    GHY000  integer,                -- clerk
    GHYXM0  varchar(30),
    SFCZ00  varchar(1),             -- '0' first visit, '1' return visit
    GHXZQK  varchar(1),             -- 'Y' by appointment, 'Z' an appointment taken over, 'N' walk-in
    GHDXH0  varchar(30),            -- the slip serial printed for it; '0' none
    JZSJ00  varchar(8),             -- visit time HH24:MI:SS asked for; empty none
    SFNLYD  varchar(1) default 'N', -- 'Y' under the elderly preference
    SFSBLF  varchar(1) default 'N', -- 'Y' the booklet fee charged with it
    THSJ00  varchar(8),             -- the time it was given back
    THY000  integer,                -- the clerk who gave it back
    THYXM0  varchar(30),
    YYZT00  varchar(1)              -- an appointment's own state: '1' open, '0' cancelled, '2' voided, 'Z' taken over
);
CALL kv_grant('SF_BRXXB0', 'desk');
create unique index SF_BRXXB0_GHH000 on SF_BRXXB0 (GHH000);
create index SF_BRXXB0_BRID00 on SF_BRXXB0 (BRID00, GHRQ00);
create index SF_BRXXB0_GHHBID on SF_BRXXB0 (GHHBID);
create index SF_BRXXB0_GHRQ_KS on SF_BRXXB0 (GHRQ00, GHKS00, THBZ00);
-- The visit search finds visits by a prefix of the number and of the record number.
create index SF_BRXXB0_GHH000_PREFIX on SF_BRXXB0 (GHH000 text_pattern_ops);
create index SF_BRXXB0_GHDXH0 on SF_BRXXB0 (GHDXH0) where GHDXH0 <> '0';
-- The appointment list reads appointments by their clinic date.
create index SF_BRXXB0_YY_GHRQ00 on SF_BRXXB0 (GHRQ00) where SFYY00 = 'Y';

create table ZY_BRXXB0 (            -- inpatient stays, as far as the outpatient side asks after them
    ZYID00  numeric(12) primary key,
    BRID00  numeric(12) not null,
    RYRQ00  varchar(8),             -- admission date YYYYMMDD
    CYRQ00  varchar(8)              -- discharge date; null while in hospital
);
CALL kv_grant('ZY_BRXXB0', 'desk');
create index ZY_BRXXB0_BRID00 on ZY_BRXXB0 (BRID00) where CYRQ00 is null;

create table BM_BRXTB0 (            -- a patient's separate self-pay account (another patient record)
    BRID00  numeric(12) not null,
    ZFBRID  numeric(12) not null,   -- the self-pay patient
    QYRQ00  varchar(8) not null default to_char(clock_timestamp(), 'YYYYMMDD'),  -- valid from
    QYSJ00  varchar(8) not null default to_char(clock_timestamp(), 'HH24:MI:SS'),
    TZRQ00  varchar(8) not null default '99991231',                              -- valid to
    TZSJ00  varchar(8) not null default '23:59:59',
    CZY000  integer
);
CALL kv_grant('BM_BRXTB0', 'desk');
create index BM_BRXTB0_BRID00 on BM_BRXTB0 (BRID00);
create index BM_BRXTB0_ZFBRID on BM_BRXTB0 (ZFBRID);
