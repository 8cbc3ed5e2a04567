-- Settlements, their invoices and lines, invoice books and what the invoice layouts look up.

create table SF_JZB000 (            -- settlements
    JZDH00  numeric(14) primary key,
    PJH000  numeric(14),            -- head invoice of the settlement's invoice group
    BRID00  numeric(12) not null,
    JZRQ00  varchar(8) not null,    -- settlement date YYYYMMDD
    JZSJ00  varchar(8),
    CZY000  integer,
    CXJZDH  numeric(14) not null default 0  -- the settlement this one reversed
);
create index SF_JZB000_PJH000 on SF_JZB000 (PJH000);
create index SF_JZB000_CXJZDH on SF_JZB000 (CXJZDH) where CXJZDH <> 0;

create table SF_JZMX00 (            -- settlement lines by fee category
    JZDH00  numeric(14) not null,
    XMBH00  integer not null,
    XMMC00  varchar(40) not null,
    XMJE00  numeric(14,2) not null,
    ZFBL00  numeric(6,4) not null default 0  -- self-pay ratio
);
create index SF_JZMX00_JZDH00 on SF_JZMX00 (JZDH00, XMBH00);

create table BM_PJLYQK (            -- invoice books handed to cashiers
    LYID00  numeric(12) primary key,
    CZY000  integer not null,       -- cashier
    PJLB00  varchar(2) not null default '1',  -- '1' outpatient invoices
    QSH000  numeric(12) not null,   -- first number
    JSH000  numeric(12) not null,   -- last number
    PJDQH0  numeric(12) not null,   -- next number to use
    SYBZ00  varchar(1) not null default '1'   -- '1' in use, '0' put away, '2' used up
);
create index BM_PJLYQK_CZY000 on BM_PJLYQK (CZY000, PJLB00, SYBZ00);

create table SF_PJSYQK (            -- invoices: one use row per printed invoice number
    PJH000  numeric(14) primary key,  -- invoice id
    FZPJH0  numeric(14) not null,   -- head invoice of the group
    PJXH00  varchar(30),            -- printed serial taken from the book
    LYID00  numeric(12),            -- the book it came from
    BRID00  numeric(12) not null,
    GHH000  varchar(12),
    BRZJE0  numeric(14,2) not null default 0,  -- total
    ZFJE00  numeric(14,2) not null default 0,  -- self-paid
    JZJE00  numeric(14,2) not null default 0,  -- booked on account
    GFJE00  numeric(14,2) not null default 0,  -- reduction
    JMJE00  numeric(14,2) not null default 0,  -- item reduction
    GRZHZF  numeric(14,2) not null default 0,  -- insurance personal account
    SBGRZH  numeric(14,2) not null default 0,
    TCJJZF  numeric(14,2) not null default 0,  -- pooled fund
    SBTCJJ  numeric(14,2) not null default 0,
    SBZFE0  numeric(14,2) not null default 0,
    BJZFE0  numeric(14,2) not null default 0,
    YBZHYE  numeric(14,2),          -- insurance balance at settlement
    XJFKJE  numeric(14,2) not null default 0,  -- paid in cash
    ZZFK00  numeric(14,2) not null default 0,  -- paid by transfer
    TSBZBH  varchar(20),
    CZY000  integer,
    SFDY00  varchar(1) not null default 'N',   -- printed
    ZFBZ00  varchar(1) not null default '0',   -- '1' void (the number stays used)
    ZFYY00  varchar(60)
);
create index SF_PJSYQK_FZPJH0 on SF_PJSYQK (FZPJH0);
create unique index SF_PJSYQK_NO on SF_PJSYQK (LYID00, PJXH00) where PJXH00 is not null;

create table SF_PJSYMX (            -- invoice lines by fee category
    PJH000  numeric(14) not null,
    XMBH00  integer not null,
    XMMC00  varchar(40) not null,
    XMJE00  numeric(14,2) not null,
    ZFBL00  numeric(6,4) not null default 0
);
create index SF_PJSYMX_PJH000 on SF_PJSYMX (PJH000, XMBH00);

create table SF_FPPDXH (            -- pharmacy queue number of a settlement, taken once
    JZDH00  numeric(14) primary key,
    PDXH00  integer not null
);
create sequence SQ_SF_FPPDXH;

create table BM_TSBZB0 (            -- special diseases
    BH0000  varchar(20) primary key,
    MC0000  varchar(60)
);
create table BM_TYDWB0 (            -- contract units
    TYDWID  numeric(12) primary key,
    DWMC00  varchar(100)
);
create table BM_GHLBB0 (            -- registration types
    GHLB00  varchar(4) primary key,
    LBMC00  varchar(30)
);
create table YF_MZCF00 (            -- outpatient prescriptions
    CFLSH0  numeric(14) primary key,
    DJH000  numeric(14) not null
);
create index YF_MZCF00_DJH000 on YF_MZCF00 (DJH000);
create table YF_CFDL00 (            -- pharmacy call queue
    DLXH00  numeric(14) primary key,
    CFLSH0  numeric(14) not null,
    PHBZ00  varchar(1) not null default '0'   -- '0' waiting, '2' called, '3' announced on the invoice
);
create index YF_CFDL00_CFLSH0 on YF_CFDL00 (CFLSH0);
