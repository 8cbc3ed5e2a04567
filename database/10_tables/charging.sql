-- Invoice items, receipts and settlements, as far as the registration slip reads them. One
-- definition each: later areas add their columns here.

create table BM_FPXM00 (            -- invoice items
    FPXMID  integer primary key,
    XMMC00  varchar(50)
);

create table SF_PJSYQK (            -- receipts used
    PJH000  numeric(12) primary key,
    PLBH00  integer,                -- receipt type
    XJJE00  numeric(14,2) not null default 0  -- cash amount
);

create table sf_jzb000 (            -- settlements
    JZDH00  numeric(12) primary key,
    PJH000  numeric(12),            -- the receipt
    MZID00  numeric(12)
);
create index sf_jzb000_PJH000 on sf_jzb000 (PJH000);

create table sf_jzmx00 (            -- settlement lines
    JZDH00  numeric(12) not null,
    XH0000  integer not null,
    XMMC00  varchar(100),           -- item name
    XMJE00  numeric(14,2) not null default 0,
    ZFBL00  numeric(6,4) not null default 1,
    primary key (JZDH00, XH0000)
);

-- Guarantees for patients' accounts and the payment methods the set-up checks.
create table SF_BRDB00 (            -- guarantees for patients' accounts
    DBID00  numeric(12) primary key,
    BRID00  numeric(12),
    DBJSRQ  varchar(8),             -- last day of the guarantee
    SFYX00  varchar(1) default 'Y'  -- 'Y' in force
);

create table BM_BRZFFS (            -- payment methods
    ZFFSBH  integer primary key,
    ZFFSMC  varchar(30) not null
);
