-- Prescription fee lists and settlement statements.

-- The rows of one prescription fee list, built by SP_SF_MZCFQD_TEMPTJ under a list id of its own
-- and read back and deleted in the same unit by the desk that prints it. Each row fills one kind of
-- line: a dispensing window's heading (FYCK00), a patient line (BRXX00) or an item (MC0000 ...).
create table BM_MZCFQD_TEMP00 (
    ID0000  numeric(14) not null,   -- the list
    DYID00  integer not null,       -- print order within the list
    FYCK00  varchar(60),            -- dispensing window heading
    BRXX00  varchar(100),           -- patient text
    MC0000  varchar(100),           -- item name
    SL0000  varchar(20),            -- quantity
    BZ0000  varchar(30),            -- unit or usage
    BZ0001  varchar(40),            -- remark in the middle of the line
    DJ0000  varchar(20),            -- price
    JE0000  varchar(20)             -- amount
);
CALL kv_grant('BM_MZCFQD_TEMP00', 'desk');
create index BM_MZCFQD_TEMP00_ID on BM_MZCFQD_TEMP00 (ID0000, DYID00);

-- The settlement statements issued: one row per serial drawn, printed or only previewed.
create table BM_JSD000 (
    LSH000  numeric(14) primary key,  -- the statement's serial (SQ_BM_JSD000_LSH000)
    JZDH00  numeric(14) not null,   -- settlement
    DYLB00  integer not null,       -- 1 issued again, 0 the first issue
    CZY000  integer,                -- operator
    CZYXM0  varchar(30),
    DYRQ00  varchar(8),             -- server date and time of the issue
    DYSJ00  varchar(8),
    DYFS00  varchar(1) not null     -- 'P' printed; until then 'V' shown in the preview, 'D' sent to print
);
CALL kv_grant('BM_JSD000', 'desk');
create index BM_JSD000_JZDH00 on BM_JSD000 (JZDH00);
