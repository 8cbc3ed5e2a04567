-- The residents' scheme's monthly hand-overs of chronic diseases (visit class '12') and particular
-- items ('22'): one row per hand-over (a pending row is written before the scheme is asked), the
-- scheme's summary per disease and person category and its detail per visit.
create table SF_PYJMYJ (
    JLID00  bigserial primary key,
    JJYWH   varchar(40),                 -- the scheme's hand-over number; empty while pending
    JZLB00  varchar(4) not null,
    JJQSRQ  varchar(8),                  -- start date, empty
    JJJZRQ  varchar(8) not null,         -- cut-off date yyyymmdd
    CZRQ00  varchar(8) not null,         -- server date
    CZSJ00  varchar(8) not null,         -- server time hh24:mi:ss
    CZY000  integer,
    -- 'P' asked, no number yet; 'N' number known, nothing fetched; 'F' summary and detail stored;
    -- 'C' cancelled at the scheme, the local rows still to be deleted
    ZT0000  varchar(1) not null default 'P'
);
CALL kv_grant('SF_PYJMYJ', 'read');
create unique index SF_PYJMYJ_JJYWH on SF_PYJMYJ (JJYWH, JZLB00);
create index SF_PYJMYJ_JJJZRQ on SF_PYJMYJ (JZLB00, JJJZRQ);

create table SF_MMXMHZ (
    YYBH      varchar(20),
    JJYWH     varchar(40) not null,
    JZLB      varchar(4) not null,
    HZRQ      varchar(20),
    BZDM      varchar(20),
    RYLB      varchar(10),
    RC        numeric(12),
    YLFYZE    numeric(14,2), ZFEIZE numeric(14,2), JRJSFYZJE numeric(14,2), QFJE numeric(14,2),
    JBYLFDZF  numeric(14,2), JBYLTCZF numeric(14,2), SQBFJE numeric(14,2),
    BZ        varchar(200)
);
CALL kv_grant('SF_MMXMHZ', 'read');
create index SF_MMXMHZ_JJYWH on SF_MMXMHZ (JJYWH, JZLB, BZDM, RYLB);

create table SF_MMXMMX (
    JJYWH       varchar(40) not null,
    JZLB        varchar(4) not null,
    XH          integer not null,
    ZGXM        varchar(60), GMSFHM varchar(30), YBKH varchar(40), RYLB varchar(10), BZMC varchar(100),
    JZJLH       varchar(40), JZRQ varchar(20), ZD varchar(200),
    YLFYZE      numeric(14,2), ZFEIJE numeric(14,2), JRJSFYZJE numeric(14,2), QFJE numeric(14,2),
    JBYLFDZFJE  numeric(14,2), JBYLTCZFJE numeric(14,2), SQBFJE numeric(14,2),
    BZ          varchar(200)
);
CALL kv_grant('SF_MMXMMX', 'read');
create index SF_MMXMMX_JJYWH on SF_MMXMMX (JJYWH, JZLB, XH);

-- The day and time of the charge (the server's), set when a record is bound to its settlement;
-- the settlement query lists charged records by that day or by the scheme's visit number.
alter table SF_PYJMYB add column TJRQ00 varchar(8) default to_char(localtimestamp, 'YYYYMMDD'),
                      add column TJSJ00 varchar(8) default to_char(localtimestamp, 'HH24:MI:SS');
create index if not exists SF_PYJMYB_CXZT00_TJRQ00 on SF_PYJMYB (CXZT00, TJRQ00);
