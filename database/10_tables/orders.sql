-- Prescription lines, medical-technology orders and their lines, and the insurance item mapping the
-- fee desk reads when it takes them over.

create table YF_MZCFMX (            -- prescription lines
    CFID00  numeric(14) primary key,
    CFLSH0  numeric(14) not null,
    YPNM00  integer not null,       -- drug id
    YPMC00  varchar(100),
    YPGG00  varchar(30),
    CFDW00  varchar(10),            -- unit
    LSDJ00  numeric(14,4) not null default 0, -- retail price
    ypzsl0  numeric(14,4) not null default 0, -- quantity
    ZFBL00  numeric(6,4) not null default 1,  -- self-pay ratio
    GFBL00  numeric(6,4) not null default 0,  -- other-part ratio
    FPXMID  integer,                -- invoice item (BM_FPXM00)
    THBZ00  varchar(1) not null default '0',  -- '0' not returned
    PSBZ00  varchar(1) not null default '0',  -- skin test: '0' none needed, '1' not done, '2' negative, '3' allergic
    SFZBY0  varchar(1) not null default 'N',  -- 'Y' brought by the patient
    QZFJE0  numeric(14,2),          -- full self-pay the fee desk set; null: as the ratio gives
    JLDW00  varchar(10),            -- the line's unit; CSL000 counts in it
    ZHL000  numeric(12,4) not null default 1, -- smallest units in one JLDW00
    GJDJ00  numeric(14,4) not null default 0, -- purchase price of one JLDW00
    PFDJ00  numeric(14,4),          -- wholesale price; the desks leave it empty
    CSL000  numeric(14,4) not null default 0, -- quantity per dose
    YBLB00  varchar(1)              -- '4' class A, '5' class B, '6' ethnic, '7' not covered
);
CALL kv_grant('YF_MZCFMX', 'desk');
create index YF_MZCFMX_CFLSH0 on YF_MZCFMX (CFLSH0);

create table YJ_YW0000 (            -- medical-technology orders
    YJDJH0  numeric(14) primary key,
    YJFZH0  numeric(14),            -- group: the orders of a group are charged together
    BRID00  numeric(12) not null,
    ZYHGHH  varchar(12),            -- registration number of the visit
    MZZYBZ  varchar(1) not null default '0', -- '0' outpatient
    ZLXMJC  varchar(60),            -- item short name
    BWMCBZ  varchar(60),            -- remark
    KDRQ00  varchar(8),
    KDSJ00  varchar(8),
    KDYS00  integer,                -- ordering doctor
    KDKS00  integer,                -- ordering department
    YJKS00  integer,                -- medical-technology department
    ZXR000  integer,                -- executing doctor
    ZLDCCF  numeric(14),            -- the treatment prescription linked to the order
    CXDJH0  numeric(14),            -- reversal document
    SFDJH0  numeric(14) not null default 0,  -- fee document; 0 while unbilled
    XMZT00  varchar(1) not null default '1', -- '1' ordered
    TSBZBH  varchar(12),            -- special disease
    ZLXMID  integer                 -- treatment item (BM_ZLZD00)
);
CALL kv_grant('YJ_YW0000', 'desk');
create index YJ_YW0000_BRID00 on YJ_YW0000 (BRID00, ZYHGHH);
create index YJ_YW0000_YJFZH0 on YJ_YW0000 (YJFZH0);
create index YJ_YW0000_CXDJH0 on YJ_YW0000 (CXDJH0);  -- the reversals of an order

create table YJ_YWMX00 (            -- order lines
    ID0000  numeric(14) primary key,
    YJDJH0  numeric(14) not null,
    SFDM00  integer not null,       -- charge item (BM_YYSFXM)
    XMDJ00  numeric(14,4) not null default 0,
    XMSL00  numeric(14,4) not null default 1,
    ZFBL00  numeric(6,4) not null default 1,
    GFBL00  numeric(6,4) not null default 0,
    JMJE00  numeric(14,2) not null default 0, -- reduced so far
    CXBZ00  varchar(1) not null default 'Z',
    QZFJE0  numeric(14,2),          -- full self-pay the fee desk set; null: as the ratio gives
    JLDW00  varchar(10),            -- the line's unit; CSL000 counts in it
    ZHL000  numeric(12,4) not null default 1, -- smallest units in one JLDW00
    GJDJ00  numeric(14,4) not null default 0, -- purchase price of one JLDW00
    PFDJ00  numeric(14,4),          -- wholesale price; the desks leave it empty
    CSL000  numeric(14,4) not null default 0, -- quantity per dose
    YBLB00  varchar(1)              -- '4' class A, '5' class B, '6' ethnic, '7' not covered
);
CALL kv_grant('YJ_YWMX00', 'desk');
create index YJ_YWMX00_YJDJH0 on YJ_YWMX00 (YJDJH0);

create table BM_YBSFXM (            -- insurance item catalogue per centre
    YBZXLB  varchar(10) not null,
    XMBH00  varchar(30) not null,
    YBXMMC  varchar(100),
    primary key (YBZXLB, XMBH00)
);
CALL kv_grant('BM_YBSFXM', 'desk');

create table BM_YBSFDY (            -- a hospital item's or drug's insurance item, per centre
    SFXMID  integer not null,       -- charge item, or the drug id for drugs
    SFYP00  varchar(1) not null,    -- 'Y' a drug
    YBZXLB  varchar(10) not null,
    DYSFXM  integer,                -- the charge item a drug is charged as; null keeps the drug id
    YBXMBH  varchar(30),
    YBFPXM  varchar(12),
    YBFPMC  varchar(30),
    SFYBXM  varchar(1) not null default 'Y',
    SFSX00  varchar(10),            -- insurance charge attribute
    FBBH00  integer,                -- the fee class a scheme's own mapping is for; null for every class
    primary key (SFXMID, SFYP00, YBZXLB)
);
CALL kv_grant('BM_YBSFDY', 'desk');
-- the district and railway windows read the rows of their scheme's fee class
create index BM_YBSFDY_FB on BM_YBSFDY (FBBH00);

create table BM_YBZFBL (            -- self-pay ratios per fee class and insured-patient kind
    SFXMID  integer not null,
    SFYP00  varchar(1) not null,
    FBBH00  integer not null,
    YBZXLB  varchar(10) not null,
    YBBRLB  varchar(10) not null default '0',
    ZFBL00  numeric(6,4) not null,
    primary key (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB)
);
CALL kv_grant('BM_YBZFBL', 'desk');
-- The insurance catalogue query reads a fee class's and insurance class's mappings in pages.
create index BM_YBZFBL_LB on BM_YBZFBL (SFYP00, FBBH00, YBZXLB, SFXMID, YBBRLB);

create table BM_YBBRLB (            -- insured-patient kinds of a centre
    YBZXLB  varchar(10) not null,
    YBBRLB  varchar(10) not null,
    FBBH00  integer,                -- fee class the kind belongs to
    FBMGZ0  varchar(20) default '990000000000', -- category rule code
    SFMLXZ  integer default 1,      -- catalogue limit
    MZZFSX  numeric(14,2) default 0, -- outpatient ceiling the cashier types
    BRLBMC  varchar(30),            -- the kind's name, as the insurance reply states the patient's status
    primary key (YBZXLB, YBBRLB)
);
CALL kv_grant('BM_YBBRLB', 'desk');

-- The self-pay shares of the orders' items as the prepayment window reads them, and the
-- accounting items whose treatment sheets the charges print.
create table YJ_YWJJ00 (            -- medical-technology order items
    YJDJH0  numeric(14) not null,   -- order
    XH0000  integer not null default 1,
    BRID00  numeric(12),
    GHH000  varchar(12),            -- registration number of the visit
    CXDJH0  numeric(14),            -- reversing order; null for a live item
    SFDJH0  numeric(14) not null default 0, -- fee document that charged it; 0 while unbilled
    XMZT00  varchar(1) default '1', -- '1' ordered
    ZLXMJC  varchar(60),            -- item name
    DW0000  varchar(10),            -- unit
    SL0000  numeric(14,4) default 1,
    ZJE000  numeric(14,2) default 0, -- amount
    ZFJE00  numeric(14,2) default 0, -- self-paid part
    primary key (YJDJH0, XH0000)
);
CALL kv_grant('YJ_YWJJ00', 'desk');
create index YJ_YWJJ00_BRID00 on YJ_YWJJ00 (BRID00);

create table bm_yyhsxm (            -- accounting items: each prints numbered treatment sheets
    BH0000  varchar(20) primary key,
    hxxmmc  varchar(60) not null,
    xmxlh0  integer not null default 1, -- next sheet number
    HSXMID  integer unique,         -- the item's id in the statistics order (BM_PARAMS)
    XSXLH0  integer,                -- display order
    HSXMMC  varchar(60) generated always as (hxxmmc) stored  -- the name the statistics read
);
CALL kv_grant('bm_yyhsxm', 'desk');

create table SF_ZLDZF0 (            -- treatment-sheet numbers taken but never printed
    BH0000  varchar(20) not null,
    xmxlh0  integer not null,
    DJH000  numeric(14),            -- fee document
    ZFYY00  varchar(60),            -- why
    CZY000  integer,
    ZFRQ00  varchar(8),
    ZFSJ00  varchar(8),
    primary key (BH0000, xmxlh0)
);

create index if not exists YJ_YW0000_BRID00_KDRQ00 on YJ_YW0000 (BRID00, KDRQ00);
CALL kv_grant('SF_ZLDZF0', 'desk');
