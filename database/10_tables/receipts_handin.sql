-- The cashiers' hand-in: each sheet's figures per receipt kind as its registration computed them,
-- its accounting items and item lines, its confirmation and the log of confirmations given and
-- withdrawn. Written only by the hand-in procedures.

create table BM_JKBPJ0 (            -- a sheet's figures, one row per receipt kind (-1: cash advances)
    JKDH00  numeric(12) not null references BM_JKB000,
    PJBH00  integer not null,
    PJMC00  varchar(30),
    PJQSH0  varchar(30),            -- first and last serial of the kind's papers taken in
    PJZZH0  varchar(30),
    PJHJJE  numeric(14,2) not null default 0,  -- (1) = (2)+(3)+(4)+(5)+(6)
    XJJE00  numeric(14,2) not null default 0,  -- (2) cash taken
    ZZJE00  numeric(14,2) not null default 0,  -- (3) transfer
    YHKJE0  numeric(14,2) not null default 0,  -- (4) bank card taken
    JZJE00  numeric(14,2) not null default 0,  -- (5) paid from patients' accounts
    GFJE00  numeric(14,2) not null default 0,  -- (6) other methods (insurance, e-wallet, ...)
    YBZF00  numeric(14,2) not null default 0,  -- of (6): insurance
    DZQBJE  numeric(14,2) not null default 0,  -- of (6): e-wallet
    HSZFH0  integer not null default 0,        -- refund documents
    HSZFJE  numeric(14,2) not null default 0,  -- (7) cash refunded (negative)
    HSYHK0  numeric(14,2) not null default 0,  -- (8) bank card refunded (negative)
    JKJE00  numeric(14,2) not null default 0,  -- (9) = (2)+(7); the advances' row: minus the advances
    PJZFH0  integer not null default 0,        -- voided papers and what they were worth, negative
    PJZFJE  numeric(14,2) not null default 0,
    JLS000  integer not null default 0,        -- payment records
    primary key (JKDH00, PJBH00)
);
CALL kv_grant('BM_JKBPJ0', 'read');

create table BM_JKKJMX (            -- a sheet's accounting items; '07' the cash handed in
    JKDH00  numeric(12) not null references BM_JKB000,
    XMBH00  varchar(2) not null,
    XMMC00  varchar(30),
    XMJE00  numeric(14,2) not null default 0,
    primary key (JKDH00, XMBH00)
);
CALL kv_grant('BM_JKKJMX', 'read');

create table BM_JKMXB0 (            -- a sheet's item lines for the hand-in reports
    JKDH00  numeric(12) not null references BM_JKB000,
    XH0000  integer not null,
    XMMC00  varchar(30),
    XMJE00  numeric(14,2) not null default 0,
    BZ0000  varchar(1) not null default '0',  -- '0' printed
    primary key (JKDH00, XH0000)
);
CALL kv_grant('BM_JKMXB0', 'read');

create table bm_jkqr00 (            -- confirmed sheets: a sheet without a row is unconfirmed
    JKDH00  numeric(12) primary key references BM_JKB000,
    QRRY00  integer,                -- the confirming operator
    QRRYXM  varchar(30),
    QRRQ00  varchar(8),
    QRSJ00  varchar(8)
);
CALL kv_grant('bm_jkqr00', 'read');

create table BM_JKQRLS (            -- every confirmation and withdrawal, kept
    XH0000  bigint generated always as identity primary key,
    JKDH00  numeric(12) not null references BM_JKB000,
    CZBZ00  varchar(1) not null,    -- '1' confirmed, '2' withdrawn
    CZY000  integer,
    CZYXM0  varchar(30),
    CZRQ00  varchar(8),
    CZSJ00  varchar(8)
);
CALL kv_grant('BM_JKQRLS', 'read');
create index BM_JKQRLS_JKDH00 on BM_JKQRLS (JKDH00);

-- The hand-in marks a cashier's unhanded records up to a time; the sheet's rows are found by it.
create index SF_BRJFB0_UNHANDED on SF_BRJFB0 (JFCZY0, JFRQ00, JFSJ00) where JKBID0 = 0;
create index SF_BRJFB0_JKBID0 on SF_BRJFB0 (JKBID0) where JKBID0 <> 0;
create index SF_PJSYQK_JKDID0 on SF_PJSYQK (JKDID0);
create index SF_PJSYQK_UNHANDED on SF_PJSYQK (CZY000) where JKDID0 = 0;
