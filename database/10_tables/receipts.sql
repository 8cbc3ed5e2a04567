-- Receipt types, receipt books and the cashiers' hand-in sheets; the windows that
-- write them add their columns here.

create table BM_PJLXB0 (            -- receipt types
    PLBH00  integer primary key,
    PLMC00  varchar(30),
    PJSFTD  varchar(1) default 'N', -- 'Y' the current number is checked at set-up
    XTDM00  varchar(10),
    KCDW00  varchar(10),            -- stock unit and the pieces it holds
    KCDWZH  integer,
    JLDW00  varchar(10),            -- measuring unit and the pieces it holds
    JLDWZH  integer,
    ZXDW00  varchar(10),            -- smallest unit: one piece
    PY0000  varchar(30),            -- pinyin and wubi initials of the name
    WB0000  varchar(30)
);
CALL kv_grant('BM_PJLXB0', 'desk');

create table BM_PJLYQK (            -- receipt books handed out
    PJLYID  numeric(12) primary key,
    PJLXBM  integer,                -- receipt type
    PJSYR0  integer,                -- holder
    SYBZ00  varchar(1) default 'N', -- 'Y' the book in use
    PJQZMC  varchar(30) default ' ', -- serial prefix; a single blank when none
    PJQSH0  varchar(30),            -- first number of the book
    PJZZH0  varchar(30),            -- last number of the book
    PJDQH0  varchar(30),            -- current receipt number: the next one to use
    PJFFRQ  varchar(8),             -- issue date
    PJTZRQ  varchar(8),             -- stop date, set when the book is used up
    YYID00  integer,
    SLPJID  numeric(12),            -- the requisition it was issued against (PJ_SLB000)
    CZY000  integer                 -- the keeper who issued it
) with (fillfactor = 10);  -- every charge locks and advances its book: a few books to a page, with room to update in place
CALL kv_grant('BM_PJLYQK', 'read');
create index BM_PJLYQK_PJSYR0 on BM_PJLYQK (PJSYR0, PJLXBM, SYBZ00);
-- a holder has one book in use per type: every paper of the type takes its number from it
create unique index BM_PJLYQK_ACTIVE on BM_PJLYQK (PJLXBM, PJSYR0) where SYBZ00 = 'Y';
-- the issuing procedure finds the books of a type and prefix that a new range could overlap
create index BM_PJLYQK_PJLXBM on BM_PJLYQK (PJLXBM, PJQZMC);

create table SF_ZFFPXH (            -- serials voided without use, per holder and type
    PLBH00  integer not null,
    PJSYR0  integer not null,
    PJXH00  varchar(30) not null,
    PJLYID  numeric(12),            -- the book the serial lay in
    ZFRQ00  varchar(8),             -- when and by whom
    ZFSJ00  varchar(8),
    CZY000  integer,
    constraint SF_ZFFPXH_NO unique (PLBH00, PJSYR0, PJXH00)
);
CALL kv_grant('SF_ZFFPXH', 'read');

create table PJ_SLB000 (            -- receipt requisitions: one head each
    SLPJID  numeric(12) primary key,
    SLRQ00  varchar(8),
    SLSJ00  varchar(8),
    SLR000  integer,                -- requesting employee
    SLZY00  varchar(60),            -- summary: the type name and "领用申请"
    SQZT00  varchar(1) not null default '0', -- '0' requested, '1' issued, '3' cancelled
    QLYYID  varchar(20),            -- requesting hospital
    SLRBZ0  varchar(1) default '0'  -- '0' made at the cashier's window
);
CALL kv_grant('PJ_SLB000', 'desk');
create index PJ_SLB000_SLR000 on PJ_SLB000 (SLR000, SLRBZ0);

create table PJ_SLMXB0 (            -- requisition lines
    SLMXID  numeric(12) primary key,
    SLPJID  numeric(12) not null references PJ_SLB000 on delete cascade,
    SL0000  numeric(12),            -- quantity as typed
    DW0000  varchar(10),            -- unit as chosen
    FS0000  numeric(14),            -- pieces
    PLMC00  varchar(30),
    PLBH00  integer
);
CALL kv_grant('PJ_SLMXB0', 'desk');
create index PJ_SLMXB0_SLPJID on PJ_SLMXB0 (SLPJID);

create table BM_JKB000 (            -- cashiers' hand-in sheets
    JKDH00  numeric(12) primary key,
    JKRQ00  varchar(8),
    JKSJ00  varchar(8),
    SFY000  integer,                -- cashier
    CZY000  integer,                -- who made it; 0 the night run
    PJBH00  varchar(1) not null default '1', -- receipt kind handed in: '1' outpatient invoices
    mzbz00  varchar(1) not null default '0', -- area: '0' outpatient
    PJH000  numeric(14) not null default 0, -- the sheet's own paper (type 5); 0 none
    PJXH00  varchar(30),            -- its serial
    YYID00  varchar(6),             -- hospital of the sheet (the registering desk's)
    CZYXM0  varchar(30),            -- who made it, by name
    QRBZ00  varchar(1) not null default '0', -- the receipt audit's mark: '1' audited
    QRRQ00  varchar(8),             -- when and by whom it was audited
    QRSJ00  varchar(8),
    QRRY00  integer
);
CALL kv_grant('BM_JKB000', 'read');
create index BM_JKB000_JKRQ00 on BM_JKB000 (JKRQ00, JKSJ00);
-- a cashier's sheets in time order: the period of a sheet starts at the end of the one before
create index BM_JKB000_SFY000 on BM_JKB000 (SFY000, JKRQ00, JKSJ00);

create table BM_PJHXMX (            -- write-offs of used receipt ranges
    PJHXID  numeric(12) primary key, -- SQ_BM_PJHXMX_HXID
    PJLYID  numeric(12) not null default 0, -- the book; 0 entered without one
    PJLXBM  integer not null,
    PJLXMC  varchar(30),
    PJQZMC  varchar(30) not null default ' ',
    PJQSH0  varchar(30) not null,   -- first and last serial of the range
    PJZZH0  varchar(30) not null,
    PJZS00  numeric(12) not null,   -- papers of the range: valid plus voided
    ZJE000  numeric(14,2) not null,
    YXPJZS  numeric(12) not null,
    YXPJJE  numeric(14,2) not null,
    ZFPJZS  numeric(12) not null,
    ZFPJJE  numeric(14,2) not null,
    PJSYR0  integer not null,       -- the cashier who used the range
    CZY000  integer,                -- who wrote it off, when
    CZRQ00  varchar(8),
    CZSJ00  varchar(8),
    SYKSRQ  varchar(8),             -- first and last day of use
    SYJSRQ  varchar(8),
    XTSYBZ  varchar(1) not null default '0' -- '1' counted by the receipt-use daily report
);
CALL kv_grant('BM_PJHXMX', 'read');
create index BM_PJHXMX_CZRQ00 on BM_PJHXMX (CZRQ00);
create index BM_PJHXMX_PJLXBM on BM_PJHXMX (PJLXBM, PJQZMC);
