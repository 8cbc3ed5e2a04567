-- Registration: categories, clinic periods, doctor schedules (weekly templates) and the number
-- tables generated from them, one per day's clinic, which registration draws its numbers from.

alter table BM_YGBM00 add column ZJHM00 varchar(30);   -- certificate number of a doctor

create table BM_GHLBB0 (            -- registration categories
    LBBH00  integer primary key,
    LBMC00  varchar(30) not null unique,
    PYSM00  varchar(30),
    SFYX00  varchar(1) default 'Y',
    WBSM00  varchar(30),
    XSXH00  integer,                -- order in the registration window's look-up
    GHQXBZ  integer not null default 0 check (GHQXBZ between 0 and 3) -- restriction: 1 no prescriptions, 2 no orders, 3 no charging
);
CALL kv_grant('BM_GHLBB0', 'desk');

create table BM_MZSJB0 (            -- clinic periods; an end before the start runs past midnight
    MZSJ00  varchar(20) primary key,
    KSSJ00  varchar(8) not null,    -- HH24:MI:SS
    JSSJ00  varchar(8) not null,
    XH0000  integer default 0,      -- order in the lists
    MZSJID  integer unique          -- the dictionary window's key (schedules store the name)
);
CALL kv_grant('BM_MZSJB0', 'desk');

create table SF_YSPBB0 (            -- doctor schedules, one clinic period of one weekday
    YSPBID  bigint primary key,
    YSKSBH  integer not null,       -- department
    YSZKBH  varchar(20),            -- specialty
    YSYGBH  integer not null,       -- doctor
    YSZC00  varchar(30),            -- room (window name)
    YSMZLB  varchar(30) not null,   -- category name
    YSPBXQ  integer not null check (YSPBXQ between 1 and 7),  -- 1 Sunday ... 7 Saturday
    YSPBSJ  varchar(20) not null,   -- clinic period
    YSPBXH  integer not null default 0 check (YSPBXH >= 0),
    YSYYH0  integer not null default 0 check (YSYYH0 >= 0),
    YYXHMX  varchar(200),
    TZBZ00  varchar(1) not null default '0',
    ZZGHBZ  varchar(1) not null default '0',
    YYID00  varchar(20),
    check (YSYYH0 <= YSPBXH)
);
CALL kv_grant('SF_YSPBB0', 'desk');

create table SF_YSGHHB (            -- number tables
    GHHBID  bigint primary key,
    GHMZSJ  varchar(8) not null,    -- YYYYMMDD
    GHQSSJ  varchar(8) not null,    -- HH24:MI:SS
    GHJSSJ  varchar(8) not null,
    GHKSBH  integer not null,
    GHZKBH  varchar(20),
    GHYSBH  integer not null,
    GHLBBH  integer not null,
    GHXHS0  integer not null default 0 check (GHXHS0 >= 0),
    YYXHS0  integer not null default 0 check (YYXHS0 >= 0),
    GHYGHS  integer not null default 0,
    GHYYHS  integer not null default 0,
    TQYYS0  integer not null default 0,  -- numbers kept for advance registration
    YYXHMX  varchar(200),
    CKMC00  varchar(30),
    TZBZ00  varchar(1) not null default '0',  -- 0 open, 1 clinic stopped, 2 issuing stopped
    SFZJGH  varchar(1) not null default '0',
    ZZGHBZ  varchar(1) not null default '0',
    TZQRBZ  varchar(1) not null default 'N',
    YYID00  varchar(20),
    YSPBID  bigint,                 -- the schedule it was generated from
    check (YYXHS0 <= GHXHS0),
    -- one table per day, doctor, department, category and start: generations running at once
    -- meet here and each table is made once
    constraint SF_YSGHHB_DAY unique (GHMZSJ, GHYSBH, GHKSBH, GHLBBH, GHQSSJ)
);
CALL kv_grant('SF_YSGHHB', 'desk');
create index SF_YSGHHB_MZSJ_TZBZ on SF_YSGHHB (GHMZSJ, TZBZ00);

create table IK_YYPTYS (            -- appointment quotas as the appointment platform hands them over
    YSPBID  bigint primary key,
    YSYYH0  integer not null,
    YYXHMX  varchar(200)
);
CALL kv_grant('IK_YYPTYS', 'desk');

create table BM_HZLB00 (            -- waiting priorities of a registration (普通, 优特, 预约, 提前)
    HZLBBH  varchar(2) primary key,
    HZLBMC  varchar(20) not null unique,
    XH0000  integer default 0       -- order in the lists; the first is the default
);
CALL kv_grant('BM_HZLB00', 'desk');

create table SF_HZBR00 (            -- waiting-queue numbers the queue system gives registrations
    GHH000  varchar(12) not null,
    HZXHMC  varchar(30)             -- waiting-number name; bytes 3-7 of its GBK text are printed
);
CALL kv_grant('SF_HZBR00', 'desk');
create index SF_HZBR00_GHH000 on SF_HZBR00 (GHH000);

create table XT_ZY0000 (            -- occupations
    DM0000  varchar(4) primary key,
    MC0000  varchar(30) not null
);
CALL kv_grant('XT_ZY0000', 'desk');

-- The places home addresses are put together from, in four levels: province 1, city 2, town 3,
-- street 4, each under its place one level up (FJDID0, 0 none); SFMRZ0 '0' a default place of its
-- level. One name may stand under several parents (two towns of one name in two cities).
create sequence SQ_BM_BRXXZD_XXZDID start with 1000;
CALL kv_grant('SQ_BM_BRXXZD_XXZDID', 'desk');
create table BM_BRXXZD (
    XXZDID  integer primary key default nextval('SQ_BM_BRXXZD_XXZDID'),
    MC0000  varchar(100) not null,
    PY0000  varchar(30),
    WB0000  varchar(30),
    SFYX00  varchar(1) default 'Y',
    ZDLB00  integer,
    FJDID0  integer not null default 0,
    SFMRZ0  varchar(1) default '1'
);
CALL kv_grant('BM_BRXXZD', 'read');
-- the address words of the registration picker carry no level
create unique index BM_BRXXZD_MC on BM_BRXXZD (coalesce(ZDLB00, 0), FJDID0, MC0000);
create index BM_BRXXZD_LB on BM_BRXXZD (ZDLB00, FJDID0);

create table BM_GYZHB0 (            -- public-care accounts checked before a registration of slip kind 9
    GYZHID  numeric(12) primary key,
    GFZH00  varchar(30),            -- public-care certificate number
    DWMC00  varchar(100)
);
CALL kv_grant('BM_GYZHB0', 'desk');

create table SF_FJGHF0 (            -- additional registration fees: an item added per visit kind, category and department
    FJID00  bigint primary key,
    FJBRLB  varchar(1) not null check (FJBRLB in ('0', '1')),  -- '0' first visit, '1' return visit
    FJGHLB  integer not null,       -- registration category (BM_GHLBB0)
    FJGHKS  integer,                -- department; null for every department
    FJFFBH  integer not null        -- the charge item (BM_YYSFXM)
);
CALL kv_grant('SF_FJGHF0', 'desk');
create unique index SF_FJGHF0_RULE on SF_FJGHF0 (FJBRLB, FJGHLB, coalesce(FJGHKS, -1), FJFFBH);

create table SF_YSCZXX (            -- attendance records: the number tables of a confirmed day
    GHHBID  bigint primary key,     -- one record per number table: a day is confirmed once
    GHKSBH  integer not null,
    GHZKBH  varchar(20),
    GHLBBH  integer,
    GHYSBH  integer not null,
    GHLBMC  varchar(30),
    GHMZSJ  varchar(8) not null,
    GHQSSJ  varchar(8),
    GHJSSJ  varchar(8),
    TZBZ00  varchar(1) not null default '0',
    QRBZ00  varchar(1) not null default 'N'
);
CALL kv_grant('SF_YSCZXX', 'desk');
create index SF_YSCZXX_MZSJ_QRBZ on SF_YSCZXX (GHMZSJ, QRBZ00);

create table SF_GHF000 (            -- registration fees: the items a registration of a category charges
    GHFID0  bigint primary key,
    GHLBBH  integer not null,       -- registration category (BM_GHLBB0)
    SFXMID  integer not null,       -- the charge item (BM_YYSFXM)
    SFYY00  varchar(1) not null default 'N',  -- 'Y' for appointments
    YDJM00  varchar(1) not null default 'N'   -- 'Y' waived under the elderly preference
);
CALL kv_grant('SF_GHF000', 'desk');
create index SF_GHF000_LB on SF_GHF000 (GHLBBH, SFYY00);

create table BM_KSGHDY (
    KSGHID  integer primary key default nextval('sq_BM_KSGHDY_KSGHID'),
    BMBH00  integer not null,
    BMMC00  varchar(50),            -- department name as entered
    LBBH00  integer not null,
    LBMC00  varchar(30),            -- category name
    BKSZY0  varchar(1) default 'N', -- 'Y' the category is reserved for this department
    unique (BMBH00, LBBH00)
);
CALL kv_grant('BM_KSGHDY', 'read');
