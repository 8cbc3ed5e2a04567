-- Insurance interface: the black list of insurance cards as the interface reports them, the
-- sub-centre of each administrative region, and the public-medical certificate headers.

create table IC_YBHMD0 (            -- insurance cards and their last reported state
    YBKH00  varchar(30) primary key,  -- insurance card number
    YBZXLB  varchar(10),              -- insured category of the centre
    YBID00  varchar(30),              -- insured person's number
    XM0000  varchar(50),              -- name
    ZT0000  varchar(20),              -- card state name ("有效", "挂失" ...)
    GXSJ00  timestamp(0) not null default localtimestamp(0)
);
CALL kv_grant('IC_YBHMD0', 'desk');

create table BM_DQFZX0 (            -- administrative regions and their insurance sub-centres
    XZQH00  varchar(20) primary key,  -- region code
    FZXMC0  varchar(50) not null      -- sub-centre name
);
CALL kv_grant('BM_DQFZX0', 'desk');

create table BM_GYZTWH (            -- public-medical certificate headers
    BRLB00  varchar(10) not null,     -- insured category
    ZTBH00  varchar(10) not null,     -- header (at most 5 bytes)
    WHR000  integer,                  -- operator who entered it
    SFYX00  varchar(1) not null default 'Y',
    FBBH00  integer not null,         -- fee class
    primary key (BRLB00, FBBH00, ZTBH00)
);
CALL kv_grant('BM_GYZTWH', 'desk');

create table BM_FZXDY0 (            -- insurance sub-centres and their classes
    FZXMC0  varchar(50) not null,
    YBLB00  varchar(10) not null,
    FBBH00  integer not null default 3,
    primary key (FZXMC0, YBLB00)
);
CALL kv_grant('BM_FZXDY0', 'desk');

-- Invoice items as the rural co-operative scheme numbers them.
create table BM_YBFPXM (
    BH0000  varchar(20) primary key,
    XMMC00  varchar(30) not null
);
CALL kv_grant('BM_YBFPXM', 'desk');

-- The shelf codes drugs are sent under (pharmacy stock as far as the insurance requests need it).
create table YF_YPCF00 (
    YFBMBH  integer not null,       -- pharmacy department
    YPNM00  numeric(12) not null,   -- drug
    GZBH00  varchar(30),            -- shelf code
    FLAG00  varchar(1) default '1',
    SFSCYB  varchar(1) default '1', -- '1' sent to the insurance
    primary key (YFBMBH, YPNM00)
);
CALL kv_grant('YF_YPCF00', 'desk');

-- Doctors' diagnoses of a visit, as far as the rural co-operative requests need them.
create table YS_BRZDXX (
    GHH000  varchar(12) not null,
    ICD900  varchar(20),
    ZZDBZ0  varchar(1)              -- '3' the rural co-operative diagnosis
);
CALL kv_grant('YS_BRZDXX', 'desk');
create index YS_BRZDXX_GHH000 on YS_BRZDXX (GHH000);

-- Special diseases recorded against a visit: by the doctor per prescription ('0') or order ('1'),
-- or chosen at the desk for the whole visit ('2').
create table XT_YBTSBZ (
    JLID00  bigserial primary key,
    BRID00  numeric(12) not null,
    GHID00  numeric(12) not null default 0,
    GHH000  varchar(12),
    CFH000  varchar(16) not null default '',
    FLAG00  varchar(1) not null default '2',
    DJH000  numeric(14) not null default 0,
    TSBZBH  varchar(20) not null,
    CZRQ00  varchar(8) not null,
    CZSJ00  varchar(8) not null,
    CZY000  integer
);
CALL kv_grant('XT_YBTSBZ', 'desk');
create index XT_YBTSBZ_BRID00 on XT_YBTSBZ (BRID00);
create index XT_YBTSBZ_GHID00 on XT_YBTSBZ (GHID00);

-- One row per insured settlement exchange. A charge's row is written as pending ('0') on the
-- short connection before its request goes out, so that no reply the scheme gives is ever lost
-- with a rolled-back unit; it gets the reply ('1' settled, '2' refused), then is closed.
create table BM_YBJS00 (
    ID0000  bigint primary key,
    MZZYBZ  varchar(1) not null default '0', -- '0' outpatient
    BRID00  numeric(12) not null,
    CZLBMC  varchar(40) not null,   -- the operation ("门诊收费_门诊收费")
    QSDJH0  numeric(14) default 0,
    JSDJH0  numeric(14) default 0,  -- the hospital's settlement (JZDH00) once committed
    YBDJH0  varchar(40),            -- the scheme's document (djlsh0)
    CZY000  integer,
    CZBZ00  varchar(1),
    GRZHZF  numeric(14,2) default 0,
    TCJJZF  numeric(14,2) default 0,
    ZFJE00  numeric(14,2) default 0,
    YBXJZF  numeric(14,2) default 0,
    SBGRZH  numeric(14,2) default 0,
    SBTCJJ  numeric(14,2) default 0,
    YBXX00  text,                   -- the reply as it came
    JSZT00  varchar(1) not null default '0', -- '0' sent, '1' settled by the scheme, '2' refused, '3' reversed
    CLZT00  varchar(1) not null default '0', -- '0' open, '1' taken by the hospital, '2' left for the scheme's client
    GZZH00  varchar(300),           -- workstation that sent it: machine and exchange folder
    YBKH00  varchar(40),
    HJJE00  numeric(14,2),
    JLSJ00  timestamp not null default localtimestamp(0)
);
CALL kv_grant('BM_YBJS00', 'desk');
create index BM_YBJS00_OPEN on BM_YBJS00 (GZZH00, CLZT00);
create index BM_YBJS00_BRID00 on BM_YBJS00 (BRID00, CZLBMC);
create unique index BM_YBJS00_YBDJH0 on BM_YBJS00 (CZLBMC, YBDJH0) where YBDJH0 is not null and YBDJH0 <> '';

-- The rows of one insurance charge request, under one id (SQ_SF_TEMP00_ID0000): the detail lines
-- and their sums per invoice item and insured flag. They belong to the caller's unit; rows older
-- than a day are purged before the next request, in a short unit of its own.
create table BM_SFCFMX_TEMP00 (
    ID0000  bigint not null,
    XH0000  integer not null,
    XMBH00  varchar(40),            -- insurance item code, or the non-insured prefix and invoice item
    SFYB00  varchar(1),             -- 'Y' insured
    FPXMMC  varchar(30),            -- invoice item
    XMMC00  varchar(60),            -- at most 50 GBK bytes
    XMGG00  varchar(60),
    XMDW00  varchar(20),
    XMDJ00  numeric(14,4),
    XMSL00  numeric(14,4),
    XMJE00  numeric(14,2),
    YSXM00  varchar(30),
    SFXMID  varchar(30),
    JLSJ00  timestamp not null default localtimestamp(0)
);
CALL kv_grant('BM_SFCFMX_TEMP00', 'desk');
create index BM_SFCFMX_TEMP00_ID on BM_SFCFMX_TEMP00 (ID0000);
create index BM_SFCFMX_TEMP00_SJ on BM_SFCFMX_TEMP00 (JLSJ00);

create table BM_SFCF00_TEMP00 (
    ID0000  bigint not null,
    NAME00  varchar(30),
    VALUE0  numeric(14,2),
    BZ0000  varchar(1),
    JLSJ00  timestamp not null default localtimestamp(0)
);
CALL kv_grant('BM_SFCF00_TEMP00', 'desk');
create index BM_SFCF00_TEMP00_ID on BM_SFCF00_TEMP00 (ID0000);
create index BM_SFCF00_TEMP00_SJ on BM_SFCF00_TEMP00 (JLSJ00);

-- Items a special disease's catalogue covers; a disease without rows covers every item.
create table BM_TSBZXM (
    TSBZBH  varchar(20) not null,
    XMBH00  varchar(40) not null,
    primary key (TSBZBH, XMBH00)
);
CALL kv_grant('BM_TSBZXM', 'desk');

-- The interface records of insured charges: one per request the hospital prepared.
create table SF_MZSF00_YBJK (
    ID0000  bigint primary key,
    BRID00  numeric(12) not null,
    JFLBID  integer,
    GHH000  varchar(12),
    YBMC00  varchar(50),
    JZDH00  numeric(14),
    TSBZBH  varchar(20),
    YJSBZ0  varchar(1) not null default 'N', -- 'Y' a pre-settlement
    HJJE00  numeric(14,2),
    JLSJ00  timestamp not null default localtimestamp(0)
);
CALL kv_grant('SF_MZSF00_YBJK', 'desk');

-- The district schemes' special-disease lists, read whole into memory when a bridge starts.
create table bm_pybzbm (            -- the employees' scheme
    bzdm00  varchar(20) primary key,  -- disease code
    bzmc00  varchar(100) not null,    -- disease name
    jcxmlb  varchar(10)               -- check-item class of the disease
);
CALL kv_grant('bm_pybzbm', 'desk');
create table bm_pyjmbz (            -- the residents' scheme
    bzdm00  varchar(20) primary key,
    bzmc00  varchar(100) not null,
    jcxmlb  varchar(10)
);
CALL kv_grant('bm_pyjmbz', 'desk');
