-- The employee scheme's monthly hand-over of limited items: one row per hand-over (a pending row
-- is written before the scheme is asked, so a hand-over the scheme made is never unknown here),
-- the scheme's summary per disease category and its detail per settlement.
create table SF_PYJJXX (
    JLID00  bigserial primary key,
    JJYWH   varchar(40),                 -- the scheme's hand-over number; empty while pending
    JZLB00  varchar(4) not null default '13',
    JJQSRQ  varchar(8),                  -- start date, empty
    JJJZRQ  varchar(8) not null,         -- cut-off date yyyymmdd
    CZRQ00  varchar(8) not null,         -- server date
    CZSJ00  varchar(8) not null,         -- server time hh24:mi:ss
    CZY000  integer,
    -- 'P' asked, no number yet; 'N' number known, nothing fetched; 'F' summary and detail stored;
    -- 'C' cancelled at the scheme, the local rows still to be deleted
    ZT0000  varchar(1) not null default 'P'
);
CALL kv_grant('SF_PYJJXX', 'read');
create unique index SF_PYJJXX_JJYWH on SF_PYJJXX (JJYWH, JZLB00);
create index SF_PYJJXX_JJJZRQ on SF_PYJJXX (JZLB00, JJJZRQ);

create table SF_XEXMHZ (
    JJYWH    varchar(40) not null,
    BZDM     varchar(20) not null,
    ZZRC     numeric(12), ZZYLFYZE numeric(14,2), ZZZFJE numeric(14,2), ZZTCJZJE numeric(14,2),
    TXRC     numeric(12), TXYLFYZE numeric(14,2), TXZFJE numeric(14,2), TXTCJZJE numeric(14,2),
    ZRC      numeric(12), SQJJBFJE numeric(14,2),
    BZ       varchar(200)
);
CALL kv_grant('SF_XEXMHZ', 'read');
create index SF_XEXMHZ_JJYWH on SF_XEXMHZ (JJYWH, BZDM);

create table SF_XEXMMX (
    JJYWH   varchar(40) not null,
    XH      integer not null,
    ZGXM    varchar(60), SFZHM varchar(30),
    ZGLB    varchar(10),                 -- person class: '1' employed, '2' retired
    SDYWH   varchar(40),                 -- the scheme's settlement number
    JZJLH   varchar(40), JZRQ varchar(8), BZDM varchar(20),
    YLFZE   numeric(14,2), ZFJE numeric(14,2), TCJZJE numeric(14,2),
    BZ      varchar(200)
);
CALL kv_grant('SF_XEXMMX', 'read');
create index SF_XEXMMX_JJYWH on SF_XEXMMX (JJYWH, ZGLB, SDYWH);

-- The averages per department and doctor a report procedure leaves by batch.
create table BM_XMPJS0 (
    ID0000  numeric(14) not null,
    KDKS00  numeric(14),                 -- ordering department; 9999999999 the total row
    KDYS00  numeric(14),                 -- ordering doctor
    XMHJ00  numeric(16,2), CFS000 numeric(12), PJS000 numeric(16,2),
    SFXM01 numeric(14,2), SFXM02 numeric(14,2), SFXM03 numeric(14,2), SFXM04 numeric(14,2), SFXM05 numeric(14,2),
    SFXM06 numeric(14,2), SFXM07 numeric(14,2), SFXM08 numeric(14,2), SFXM09 numeric(14,2), SFXM10 numeric(14,2),
    SFXM11 numeric(14,2), SFXM12 numeric(14,2), SFXM13 numeric(14,2), SFXM14 numeric(14,2), SFXM15 numeric(14,2),
    SFXM16 numeric(14,2), SFXM17 numeric(14,2), SFXM18 numeric(14,2), SFXM19 numeric(14,2), SFXM20 numeric(14,2),
    SFXM21 numeric(14,2), SFXM22 numeric(14,2), SFXM23 numeric(14,2), SFXM24 numeric(14,2), SFXM25 numeric(14,2),
    SFXM26 numeric(14,2), SFXM27 numeric(14,2), SFXM28 numeric(14,2), SFXM29 numeric(14,2), SFXM30 numeric(14,2),
    SFXM31 numeric(14,2), SFXM32 numeric(14,2), SFXM33 numeric(14,2), SFXM34 numeric(14,2), SFXM35 numeric(14,2),
    SFXM36 numeric(14,2), SFXM37 numeric(14,2), SFXM38 numeric(14,2), SFXM39 numeric(14,2), SFXM40 numeric(14,2),
    SFXM41 numeric(14,2), SFXM42 numeric(14,2), SFXM43 numeric(14,2), SFXM44 numeric(14,2), SFXM45 numeric(14,2),
    SFXM46 numeric(14,2), SFXM47 numeric(14,2), SFXM48 numeric(14,2), SFXM49 numeric(14,2), SFXM50 numeric(14,2),
    SFXM51 numeric(14,2), SFXM52 numeric(14,2), SFXM53 numeric(14,2), SFXM54 numeric(14,2), SFXM55 numeric(14,2),
    SFXM56 numeric(14,2), SFXM57 numeric(14,2), SFXM58 numeric(14,2), SFXM59 numeric(14,2), SFXM60 numeric(14,2),
    SFXM61 numeric(14,2), SFXM62 numeric(14,2), SFXM63 numeric(14,2), SFXM64 numeric(14,2), SFXM65 numeric(14,2),
    SFXM66 numeric(14,2), SFXM67 numeric(14,2), SFXM68 numeric(14,2), SFXM69 numeric(14,2), SFXM70 numeric(14,2),
    SFXM71 numeric(14,2), SFXM72 numeric(14,2), SFXM73 numeric(14,2), SFXM74 numeric(14,2), SFXM75 numeric(14,2),
    SFXM76 numeric(14,2), SFXM77 numeric(14,2), SFXM78 numeric(14,2), SFXM79 numeric(14,2), SFXM80 numeric(14,2),
    CJSJ00  timestamp not null default localtimestamp(0)
);
CALL kv_grant('BM_XMPJS0', 'read');
create index BM_XMPJS0_ID0000 on BM_XMPJS0 (ID0000);

-- The insured settlements by their insurance class (the declarations, the insured reports).
create index if not exists SF_JZB000_YBLB00 on SF_JZB000 (YBLB00);

-- The inpatient settlements the declarations read (the inpatient system writes them).
create table if not exists ZY_JZB000 (
    JZDH00  numeric(14) primary key,
    ZYID00  numeric(12),
    BRID00  numeric(12),
    JZRQ00  varchar(8),
    JZSJ00  varchar(8),
    JZY000  integer,
    YBLB00  varchar(10) default '0'
);
CALL kv_grant('ZY_JZB000', 'read');
alter table ZY_JZB000 add column if not exists ZFJE00 numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists FYBJE0 numeric(14,2);
alter table ZY_JZB000 add column if not exists TCJJZF numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists GRZHZF numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists GWYBZ0 numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists SBGRZH numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists SBTCJJ numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists JJZFE0 numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists SYBXZF numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists BRZJE0 numeric(14,2) not null default 0;
alter table ZY_JZB000 add column if not exists HJJE00 numeric(14,2) not null default 0;
create table if not exists ZY_JZMXXM (
    JZDH00  numeric(14) not null,
    MXID00  numeric(14) not null
);
CALL kv_grant('ZY_JZMXXM', 'read');
create table if not exists ZY_FYMX00 (
    MXID00  numeric(14) primary key,
    ZYID00  numeric(12),
    XMMC00  varchar(60),
    HJJE00  numeric(14,2) not null default 0,
    BZ0000  numeric(10,2) not null default 1
);
CALL kv_grant('ZY_FYMX00', 'read');
alter table ZY_FYMX00 add column if not exists FPXMID integer;
alter table ZY_FYMX00 add column if not exists SFYBXM varchar(1);
