-- Fee corrections: who corrected what, approved by whom and why; and the insured-patient states
-- the refund looks up by centre, patient kind and fee class.

create sequence SQ_SF_FYGZJL_ID0000;
CALL kv_grant('SQ_SF_FYGZJL_ID0000', 'desk');
create table SF_FYGZJL (            -- fee corrections, one row per correction
    ID0000  numeric(14) primary key default nextval('SQ_SF_FYGZJL_ID0000'),
    GZLX00  varchar(1) not null,    -- '0' reversal prescriptions, '1' reversal orders, '2' a fee line
    YDJH00  numeric(14) not null,   -- the prescription, order or fee line (MXID00) corrected
    CXDJH0  numeric(14) not null,   -- the fee document it was charged on
    DJH000  numeric(14) not null,   -- the reversing fee document written
    BRID00  numeric(12) not null,
    HJJE00  numeric(14,2) not null, -- the reversing document's total (zero or less)
    CZY000  integer,                -- operator, his name and department
    CZYXM0  varchar(30),
    CZYKS0  integer,
    SHRXM0  varchar(30) not null,   -- approver and reason
    SHRYY0  varchar(60) not null,
    CZRQ00  varchar(8) not null,
    CZSJ00  varchar(8) not null
);
CALL kv_grant('SF_FYGZJL', 'desk');
alter sequence SQ_SF_FYGZJL_ID0000 owned by SF_FYGZJL.ID0000;
create index SF_FYGZJL_BRID00 on SF_FYGZJL (BRID00);

create table BM_BRZTQK (            -- insured-patient states
    YBZXLB  varchar(10) not null,   -- insurance centre class
    YBBRLB  varchar(30) not null,   -- the state (SF_YBGHZTQKMC)
    FBBH00  integer not null,       -- fee class
    primary key (YBZXLB, YBBRLB, FBBH00)
);
CALL kv_grant('BM_BRZTQK', 'desk');
