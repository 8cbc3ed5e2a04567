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
    MC0000  varchar(60)
);
create table YF_MZCF00 (            -- outpatient prescriptions
    CFLSH0  numeric(14) primary key,
    DJH000  numeric(14) not null,   -- fee document that charged it (0 while unbilled)
    BRID00  numeric(12),
    GHID00  numeric(12),            -- the visit
    BCCFH0  numeric(14),            -- the billed copy; null while unbilled
    CFZT00  varchar(1) default '0', -- '0' priced, not charged
    CFZJE0  numeric(14,2) default 0, -- total
    ZYDJFY  numeric(14,2) default 0, -- herbal decoction fee
    FJFDJH  numeric(14)             -- fee document the pharmacy handed its drugs over on
);
create table YF_MZCFMX (            -- prescription lines
    CFLSH0  numeric(14) not null,
    XH0000  integer not null,
    YPMC00  varchar(60),            -- drug name
    YPGG00  varchar(30),            -- strength
    LSDJ00  numeric(14,4) default 0, -- retail price
    YPZSL0  numeric(14,4) default 0, -- quantity
    ZFBL00  numeric(6,4) default 1, -- self-pay ratio
    SFZBY0  varchar(1) default 'N', -- 'Y' brought by the patient
    primary key (CFLSH0, XH0000)
);
create index YF_MZCF00_DJH000 on YF_MZCF00 (DJH000);
create table YF_CFDL00 (            -- pharmacy call queue
    DLXH00  numeric(14) primary key,
    CFLSH0  numeric(14) not null,
    PHBZ00  varchar(1) not null default '0'   -- '0' waiting, '2' called, '3' announced on the invoice
);
create index YF_CFDL00_CFLSH0 on YF_CFDL00 (CFLSH0);
