-- Settlements, their invoices and lines, invoice books and what the invoice layouts look up.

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
    MC0000  varchar(60),
    YBZXLB  varchar(10) default '0' -- disease group: the insurance centre's category
);
create table YF_MZCF00 (            -- outpatient prescriptions
    CFLSH0  numeric(14) primary key,
    DJH000  numeric(14) not null default 0, -- the fee document that charged it; 0 while unbilled
    BRID00  numeric(12),
    GHH000  varchar(12),            -- registration number of the visit
    YFBMBH  integer,                -- pharmacy (department)
    YSGZH0  integer,                -- prescribing doctor
    SRRQ00  varchar(8),             -- date priced
    CFLX00  varchar(20),            -- prescription kind ("西药", "中草药")
    CFZT00  varchar(1) not null default '0', -- '0' not yet dispensed
    BCCFH0  numeric(14),            -- the prescription a refund copy was made from
    ZYDJS0  integer not null default 0,      -- herbal decoction doses
    ZYMRCS  integer,                -- herbal doses a day
    ZYDJFY  numeric(14,2) not null default 0, -- additional fee
    TSBZBH  varchar(12),            -- special disease the prescription was written for
    -- The cash-charge lock: '1' while a fee desk holds the prescription. The holder is the desk's
    -- login (XT_XTRZ00 serial), its window and the database session that took it, so a lock whose
    -- session is gone counts as free.
    SFXJJZ  varchar(1) not null default '0',
    SDRZH0  numeric(14),            -- holder: login-log serial
    SDCKID  integer,                -- holder: the window of that login
    SDGZZ0  varchar(60),            -- holder: workstation, for the message
    SDPID0  integer,                -- holder: server process of the session
    SDKSSJ  timestamptz             -- holder: start of that session
);
create index YF_MZCF00_DJH000 on YF_MZCF00 (DJH000);
create index YF_MZCF00_BRID00 on YF_MZCF00 (BRID00, GHH000);
create table YF_CFDL00 (            -- pharmacy call queue
    DLXH00  numeric(14) primary key,
    CFLSH0  numeric(14) not null,
    PHBZ00  varchar(1) not null default '0'   -- '0' waiting, '2' called, '3' announced on the invoice
);
create index YF_CFDL00_CFLSH0 on YF_CFDL00 (CFLSH0);
