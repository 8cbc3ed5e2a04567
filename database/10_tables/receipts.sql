-- Receipt types, receipt books and the cashiers' hand-in sheets; the windows that
-- write them add their columns here.

create table BM_PJLXB0 (            -- receipt types
    PLBH00  integer primary key,
    PLMC00  varchar(30),
    PJSFTD  varchar(1) default 'N', -- 'Y' the current number is checked at set-up
    XTDM00  varchar(10)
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
    YYID00  integer
) with (fillfactor = 10);  -- every charge locks and advances its book: a few books to a page, with room to update in place
CALL kv_grant('BM_PJLYQK', 'read');
create index BM_PJLYQK_PJSYR0 on BM_PJLYQK (PJSYR0, PJLXBM, SYBZ00);

create table BM_JKB000 (            -- cashiers' hand-in sheets
    JKDH00  numeric(12) primary key,
    JKRQ00  varchar(8),
    JKSJ00  varchar(8),
    SFY000  integer,                -- cashier
    CZY000  integer,                -- who made it; 0 the night run
    PJBH00  varchar(1) not null default '1' -- receipt kind handed in: '1' outpatient invoices
);
CALL kv_grant('BM_JKB000', 'read');
create index BM_JKB000_JKRQ00 on BM_JKB000 (JKRQ00, JKSJ00);
