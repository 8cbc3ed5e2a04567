-- The prepayment balance reports: the daily balance table the nightly job fills and the result
-- rows of the audit and receipt-use procedures (the balance by cashier writes BM_GHKSTJ).

create table SF_YJJYE0 (            -- prepayment balance per patient and finished day; BRID00 0 the hospital
    BRID00  numeric(12) not null,
    CZRQ00  varchar(8) not null,    -- the day YYYYMMDD
    CZSJ00  varchar(8) not null default '23:59:59',  -- the instant its closing balance holds at
    SQJC00  numeric(16,2) not null default 0,  -- opening balance
    BRZJ00  numeric(16,2) not null default 0,  -- increase: deposits, refunds and voids of the day
    BRJS00  numeric(16,2) not null default 0,  -- decrease: what fees took from the account
    BQJC00  numeric(16,2) not null default 0,  -- closing balance
    YJJSR0  numeric(16,2) not null default 0,  -- receipts but insurance and e-wallet
    GRZHZF  numeric(16,2) not null default 0,  -- insurance personal-account payments in (method 3)
    TCJJZF  numeric(16,2) not null default 0,  -- insurance pooled-fund payments in (method 4)
    DZQBSR  numeric(16,2) not null default 0,  -- e-wallet receipts
    DZQBTC  numeric(16,2) not null default 0,  -- e-wallet refunds
    primary key (BRID00, CZRQ00)
);
CALL kv_grant('SF_YJJYE0', 'read');
-- the day mode and the job read a day's rows across patients
create index SF_YJJYE0_CZRQ00 on SF_YJJYE0 (CZRQ00, BRID00);

create table BM_XMTJ00 (            -- item rows of the audit procedure, one batch per run
    ID0000  numeric(14) not null,
    XMBH00  integer not null,       -- order
    XMMC00  varchar(60),
    XMJE00  numeric(16,2)
);
CALL kv_grant('BM_XMTJ00', 'desk');
create index BM_XMTJ00_ID0000 on BM_XMTJ00 (ID0000, XMBH00);

create table BM_ZHTJ00_TEMP00 (     -- text rows of the receipt-use procedure under one key per run
    FLAG00  varchar(20) not null,
    XH0000  integer not null,       -- order
    BMMC00  varchar(60),
    TEMP01  text, TEMP02 text, TEMP03 text, TEMP04 text, TEMP05 text
);
CALL kv_grant('BM_ZHTJ00_TEMP00', 'desk');
create index BM_ZHTJ00_TEMP00_FLAG00 on BM_ZHTJ00_TEMP00 (FLAG00, XH0000);
