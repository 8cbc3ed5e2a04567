-- Session, login log, workstations, hospitals, departments, operators and parameters.

create table dual (dummy varchar(1) not null default 'X');
CALL kv_grant('dual', 'prelogin');

create table XT_YYXX00 (            -- hospitals
    YYID00  varchar(20) primary key,
    YYQC00  varchar(100),           -- full name
    YYJC00  varchar(50),            -- short name
    YYBZ10  varchar(50),
    YYBZ20  varchar(50),
    FLAG00  varchar(1) default '0'  -- the hospital row: highest of '0' and '1'
);
CALL kv_grant('XT_YYXX00', 'desk');

create table XT_YYXT00 (            -- one row per program of the hospital system
    XTDM00  varchar(10) primary key,
    XTMC00  varchar(50),
    DLFS00  varchar(2) default '0', -- login mode
    MMXSF0  varchar(2) default '1', -- password algorithm flag
    XTBB00  varchar(30),            -- version
    BBXH00  varchar(30),
    BMXZ00  varchar(30)             -- department kinds, one per character
);
CALL kv_grant('XT_YYXT00', 'prelogin');

create table BM_BMBM00 (            -- departments
    BMBH00  integer primary key,
    BMMC00  varchar(50) not null,
    YYID00  varchar(20),
    BMXZ00  varchar(2),
    PYSM00  varchar(30),
    FLAG00  varchar(1) default '1',
    BH0000  varchar(20),            -- department code; a sub-department's starts with its group's
    WBSM00  varchar(30),            -- wubi code, kept by the dictionary window
    YYKSBM  varchar(20)             -- the department's code at the insurance centre
);
CALL kv_grant('BM_BMBM00', 'desk');
-- The look-ups match lower-cased text from the start of a column.
create index BM_BMBM00_LK_BH on BM_BMBM00 (lower(BH0000) text_pattern_ops);
create index BM_BMBM00_LK_PY on BM_BMBM00 (lower(PYSM00) text_pattern_ops);
create index BM_BMBM00_LK_WB on BM_BMBM00 (lower(WBSM00) text_pattern_ops);

create table BM_YGBM00 (            -- operators
    YGBH00  integer primary key,
    ZWXM00  varchar(30) not null,
    XKH000  varchar(30),            -- login badge
    BMBH00  integer,
    YHKL00  varchar(64),
    YHKL01  varchar(64),
    DLMM00  varchar(64),
    MMQRRQ  varchar(8),             -- password date
    CZBZ00  varchar(1) default '1', -- '1' active
    PYSM00  varchar(30),            -- pinyin initials of the name
    WBSM00  varchar(30),            -- wubi code
    YWXM00  varchar(30),            -- name in Latin letters
    XB0000  varchar(4),             -- sex
    SFYS00  varchar(1) default 'N', -- 'Y' a doctor: listed by the doctor look-ups
    YGXZ00  varchar(10),            -- staff kinds, one digit each ('5' one who may waive the record-book fee rule)
    BRID00  numeric(12),            -- the staff member's own patient record
    MRGHLB  integer                 -- a doctor's default registration category (BM_GHLBB0)
);
CALL kv_grant('BM_YGBM00', 'owner');
-- the desk reads an operator's row but none of the stored password forms: 80_columns/secrets.sql
create index BM_YGBM00_BRID00 on BM_YGBM00 (BRID00);
create index BM_YGBM00_LK_XKH on BM_YGBM00 (lower(XKH000) text_pattern_ops);
create index BM_YGBM00_LK_PY on BM_YGBM00 (lower(PYSM00) text_pattern_ops);
create index BM_YGBM00_LK_WB on BM_YGBM00 (lower(WBSM00) text_pattern_ops);
create index BM_YGBM00_LK_XM on BM_YGBM00 (lower(ZWXM00) text_pattern_ops);
create unique index BM_YGBM00_XKH on BM_YGBM00 (upper(XKH000));

create table BM_BRXXB0 (            -- patients
    BRID00  numeric(12) primary key,
    BRBLH0  varchar(30),            -- record number
    BRXM00  varchar(30),
    BRXB00  varchar(4),             -- sex
    BRCSRQ  varchar(8),             -- birth date YYYYMMDD
    FBBH00  integer,                -- fee class
    YBLB00  varchar(10),            -- insurance class ('0' none)
    YBID00  varchar(30),            -- insurance number
    BRMZ00  varchar(30),            -- ethnic group (name)
    BRGJ00  varchar(30),            -- nationality
    BRZJBH  varchar(30),            -- identity number
    BRJTDZ  varchar(100),           -- home address
    BRYB00  varchar(10),            -- postcode
    BRDH00  varchar(30),            -- telephone
    BRZY00  varchar(30),            -- occupation
    EMAIL0  varchar(60),
    MRN000  varchar(30),            -- case-file number
    TYDWMC  varchar(60),            -- contract unit name
    BRGFZH  varchar(30),            -- public-medical-care certificate number
    YBKH00  varchar(30) default '0', -- insurance card number, '0' none
    TYDWID  integer,                -- contract unit (BM_TYDWB0)
    BRSZC0  varchar(100),           -- address (village or street)
    YBBRLB  varchar(10),            -- insured-patient kind
    BRZTQK  varchar(30),            -- patient state (working or retired) as the caption shows it
    YBSBK0  varchar(1) default '0', -- '1' a social-security card with e-wallet
    BRZJLX  varchar(20),            -- identity document kind ("身份证", "军官证", "学生证")
    BRHYZK  varchar(10),            -- marital state
    BRDYFW  varchar(30),            -- area served
    BRLX00  varchar(20),            -- patient kind
    BRJKQK  varchar(30),            -- state of health
    BRXX00  varchar(10),            -- blood type
    BRLXXM  varchar(30),            -- contact person
    BRLXDH  varchar(30),            -- contact's telephone
    BRLXDZ  varchar(100),           -- contact's address
    BRLXGX  varchar(20),            -- relation to the contact
    BJJB00  varchar(20),            -- health-care level
    CZY000  integer,                -- operator who issued the patient's card
    BRSZSF  varchar(60),            -- address: province
    BRSZS0  varchar(60),            -- city or county
    BRSZZ0  varchar(60),            -- town
    SFYB00  varchar(1) default 'N', -- 'Y' registered from an insurance reply
    SFYD00  varchar(1) default '0', -- '1' preferential patient
    TSSXMC  varchar(30),            -- other attribute
    YBTSBZ  varchar(1) default 'N', -- 'Y' insured special disease
    XZQH00  varchar(20),            -- insurance reply: region code
    GRSFEN  varchar(20),            -- insurance reply: personal status code
    GRSFMC  varchar(30),            -- insurance reply: personal status
    SFBLWT  varchar(10),            -- insurance reply: disability mark
    CARD16  varchar(40),            -- insurance reply: 16-digit card number
    JKRQ00  varchar(8),             -- registered on YYYYMMDD
    JKSJ00  varchar(8),             -- at HH24:MI:SS
    SFYXJB  varchar(1) default '0', -- '1' priority category "优特"
    SFXNH0  varchar(1),             -- rural cooperative scheme flag
    BZ0000  varchar(100)            -- native place (籍贯) as the credit-patient dialog keeps it
);
CALL kv_grant('BM_BRXXB0', 'desk');
-- Record numbers are unique as stored (trimmed).
-- A record number names one patient; blank and "0" stand for none and may repeat.
create unique index BM_BRXXB0_BRBLH0_U on BM_BRXXB0 (BRBLH0) where trim(BRBLH0) not in ('', '0');
create index BM_BRXXB0_BRBLH0 on BM_BRXXB0 (BRBLH0);
create index BM_BRXXB0_YBID00 on BM_BRXXB0 (YBID00);
create index BM_BRXXB0_GFZH on BM_BRXXB0 (BRGFZH);
create index BM_BRXXB0_ZJBH on BM_BRXXB0 (BRZJBH);
-- Prefix searches of the card windows (record number, identity number as typed).
create index BM_BRXXB0_PF_BLH on BM_BRXXB0 (BRBLH0 text_pattern_ops);
create index BM_BRXXB0_PF_ZJBH on BM_BRXXB0 (BRZJBH text_pattern_ops);
create index BM_BRXXB0_PF_XM on BM_BRXXB0 (BRXM00 text_pattern_ops);
create index BM_BRXXB0_LK_BLH on BM_BRXXB0 (lower(BRBLH0) text_pattern_ops);
create index BM_BRXXB0_BLH_PREFIX on BM_BRXXB0 (BRBLH0 text_pattern_ops);
create index BM_BRXXB0_LK_MRN on BM_BRXXB0 (lower(MRN000) text_pattern_ops);
create index BM_BRXXB0_LK_XM on BM_BRXXB0 (lower(BRXM00) text_pattern_ops);
-- The identity-card window looks for the patients of one name at every keystroke.
create index BM_BRXXB0_BRXM00 on BM_BRXXB0 (BRXM00);
-- The patient search finds a part of a name anywhere in it.
create index BM_BRXXB0_TG_XM on BM_BRXXB0 using gin (BRXM00 gin_trgm_ops);
-- The fee-class change window compares case-file and record numbers padded to 30 characters.
create index BM_BRXXB0_MRN000 on BM_BRXXB0 (rpad(MRN000, 30));
create index BM_BRXXB0_BLH_PAD on BM_BRXXB0 (rpad(BRBLH0, 30));

create table BM_CKBM00 (            -- charging windows
    CKBH00  varchar(10) primary key,
    CKMC00  varchar(30),
    ZT0000  varchar(1) default '3', -- 0 working, 1 paused, 2 stopped, 3 none
    BMBH00  integer,
    JQBH00  varchar(10),
    FLAG00  varchar(2)
);
CALL kv_grant('BM_CKBM00', 'desk');

create table XT_SQIPDZ (            -- registered workstations
    JQBH00  varchar(10) primary key,
    IP0000  varchar(40),
    ZT0000  varchar(1) default '0'  -- '1' in use
);
CALL kv_grant('XT_SQIPDZ', 'desk');

create table XT_XTLJ00 (            -- connection log
    IP0000  varchar(40),
    XTDM00  varchar(10),
    PROGRAM varchar(200),
    SID000  varchar(20),
    SERIAL  varchar(20),
    LJRQ00  varchar(8),
    LJSJ00  varchar(8),
    BZ0000  varchar(200)
);
CALL kv_grant('XT_XTLJ00', 'desk');
GRANT INSERT ON XT_XTLJ00 TO kavrel_prelogin;  -- the bootstrap account's connection row
create index XT_XTLJ00_SID on XT_XTLJ00 (SID000, SERIAL);

create table XT_XTRZ00 (            -- login log, one row per login
    LSH000  bigint primary key,
    YGBH00  integer,
    DLJSJ0  varchar(100),           -- computer name
    XTDM00  varchar(10),
    JCID00  varchar(20),            -- database session id
    BZ0000  varchar(100),           -- connection remark
    DLKS00  integer,                -- department
    DLRQ00  varchar(8) default to_char(clock_timestamp(), 'YYYYMMDD'),
    DLSJ00  varchar(8) default to_char(clock_timestamp(), 'HH24:MI:SS'),
    TCRQ00  varchar(8),             -- logout date
    TCSJ00  varchar(8)              -- logout time
);
CALL kv_grant('XT_XTRZ00', 'desk');

create table XT_XTCZRZ (            -- operation log
    CZID00  bigint primary key,
    CZTABLE varchar(50),
    CZLX00  integer,
    CZRYBM  integer,
    DATAID  varchar(50),
    CZNR00  varchar(500),
    CZRQ00  varchar(8) default to_char(clock_timestamp(), 'YYYYMMDD'),
    CZSJ00  varchar(8) default to_char(clock_timestamp(), 'HH24:MI:SS')
);
CALL kv_grant('XT_XTCZRZ', 'desk');

create table XT_ERROR0 (            -- errors saved by operators from the message window
    E_ID00  bigint primary key,
    E_YGBH  integer,
    E_NAME  varchar(30),
    E_JSJ0  varchar(100),
    E_XTDM  varchar(10),
    E_MSG0  text,
    E_RQSJ  timestamp(0) default localtimestamp(0)
);
CALL kv_grant('XT_ERROR0', 'desk');

create table XT_XTCS00 (            -- system parameters
    NAME00  varchar(50) not null,
    VALUE0  varchar(4000),
    SYXT00  varchar(100) default '999',  -- '999' all systems, or a list of system codes
    BZ0000  varchar(200)
);
CALL kv_grant('XT_XTCS00', 'desk');
create index XT_XTCS00_NAME on XT_XTCS00 (NAME00);
-- SF_XT_GETCS finds a parameter by its name trimmed and in upper case, in every save
create index XT_XTCS00_UNAME on XT_XTCS00 (upper(trim(NAME00)));

create table XT_YHCS00 (            -- operator parameters
    YGBH00  integer not null,
    NAME00  varchar(50) not null,
    VALUE0  varchar(4000),
    BZ0000  varchar(200)
);
CALL kv_grant('XT_YHCS00', 'desk');
create index XT_YHCS00_YG on XT_YHCS00 (YGBH00);
-- one row per operator and setting: the settings' upserts rely on it
create unique index XT_YHCS00_YG_NAME on XT_YHCS00 (YGBH00, NAME00);
