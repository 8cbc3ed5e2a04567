-- The therapy income kept per department and computation, the therapies' national codes, the
-- accounting voucher items and the voucher lines of each computation.

create table bm_zyts (               -- the traditional-medicine particular therapies by national code
    id00    varchar(30) primary key, -- BM_YYSFXM.GJBM00
    mc0000  varchar(60)
);
CALL kv_grant('bm_zyts', 'desk');

create table SF_ZYTSLF (             -- therapy income kept per department and computation
    YYID00  varchar(20) not null,    -- the hospital computed for, trimmed; '0' all hospitals
    KSRQ00  varchar(8) not null,     -- the period's first and last day YYYYMMDD
    JZRQ00  varchar(8) not null,
    KSBH00  integer not null,        -- department
    KSMC00  varchar(50),
    HJJE00  numeric(14,2) not null default 0,
    KDZXBZ  varchar(1) not null,     -- '0' by ordering department, '1' by executing department
    CZY000  integer,                 -- who computed it, and when
    CJSJ00  timestamp not null default localtimestamp,
    constraint SF_ZYTSLF_KEY unique (YYID00, KSRQ00, JZRQ00, KSBH00, KDZXBZ),
    constraint SF_ZYTSLF_KDZXBZ check (KDZXBZ in ('0', '1'))
);
CALL kv_grant('SF_ZYTSLF', 'read');
create index SF_ZYTSLF_JZRQ00 on SF_ZYTSLF (KDZXBZ, YYID00, JZRQ00);

create sequence SQ_SF_kjpzwh_pzxmid;
CALL kv_grant('SQ_SF_kjpzwh_pzxmid', 'desk');
create table SF_KJPZWH (             -- accounting voucher items
    PZXMID  integer primary key,     -- SQ_SF_kjpzwh_pzxmid
    TJXM00  varchar(60) not null,    -- the charging system's statistics item
    KJKM00  varchar(30) not null,    -- account code (a text: leading zeros count)
    PZZY00  varchar(100) not null,   -- the voucher line's summary
    MZZYBZ  integer not null check (MZZYBZ in (0, 1)),  -- 0 outpatient, 1 inpatient
    YYID00  varchar(20) not null,    -- branch hospital (XT_YYXX00)
    JDBZ00  integer not null check (JDBZ00 in (0, 1)),  -- 0 debit, 1 credit
    XH0000  integer not null,        -- order
    SQLSL0  text not null            -- one SELECT of one number: the item's amount (:1 from, :2 to, :3 branch)
);
-- its statements run at every computation: written only through the item window's entry
CALL kv_grant('SF_KJPZWH', 'read');

create sequence SQ_SF_KJPZ00_TEMP_JSID00;
CALL kv_grant('SQ_SF_KJPZ00_TEMP_JSID00', 'desk');
create table SF_KJPZ00_TEMP (        -- voucher lines, keyed by the computation that made them
    JSID00  numeric(14) not null,    -- the computation (SP_SF_KJPZSJTJ's AD_ID0000)
    PZZY00  varchar(100),
    KJKM00  varchar(30),
    JFJE00  numeric(16,2) not null default 0,  -- debit
    DFJE00  numeric(16,2) not null default 0,  -- credit
    BMBH00  varchar(30),             -- department: the branch the line was computed for
    XH0000  integer,
    CJSJ00  timestamp not null default localtimestamp
);
CALL kv_grant('SF_KJPZ00_TEMP', 'desk');
create index SF_KJPZ00_TEMP_JSID00 on SF_KJPZ00_TEMP (JSID00, XH0000);
