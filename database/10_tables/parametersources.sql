-- Dictionaries the parameter loader reads beside the parameter tables.

create table IC_YBBRLB (            -- insured-patient categories (insurance centres)
    FBBH00  integer not null,       -- patient fee class
    YBLB00  varchar(10) not null,   -- category; 'Z' is the railway scheme
    YBMC00  varchar(50),            -- centre name
    PYSM00  varchar(30),            -- pinyin initials of the name
    WBSM00  varchar(30),            -- wubi code of the name
    YBZXLB  varchar(10),            -- insurance-centre category; also the special-disease group
    SFXNH0  varchar(1) default '0', -- '1' the new rural scheme
    MRZFBL  numeric(6,4) default 0, -- standard self-pay ratio of drugs
    FBMGZ0  varchar(20),            -- code prefix of items outside the catalogue
    SFMLXZ  integer default 1,      -- 0: every item counts as insured
    GYYB00  varchar(1) default '1', -- '0' public-medical, '1' insurance
    PXH000  integer default 0,      -- display order of the reports; 0 never listed
    primary key (YBLB00, FBBH00)
);
CALL kv_grant('IC_YBBRLB', 'desk');

create table BM_YYSFXM (            -- fee items
    SFXMID  integer primary key,
    XMMC00  varchar(100),           -- item name
    SFJE00  numeric(14,4),          -- price
    BH0000  varchar(20),            -- item code; its front is the category's code
    XH0000  integer,                -- sequence number the cashier may type
    GG0000  varchar(30),            -- size or strength (规格)
    DW0000  varchar(10),            -- unit
    BZ0000  varchar(60),            -- remark shown beside the name
    PYSM00  varchar(30),            -- pinyin initials
    WBSM00  varchar(30),            -- wubi code
    YBFPXM  varchar(12),            -- invoice item code
    YBFPMC  varchar(30),            -- invoice item name
    GJBM00  varchar(30),            -- national code
    LSCL00  varchar(60),            -- material class
    JSXM00  varchar(1) default '0', -- '0' base item, '1' tied by national code, '2' by material class
    SYBZ00  varchar(1) default 'Y', -- 'Y' in use
    MZFPID  integer,                -- outpatient invoice item (BM_FPXM00)
    HSXMBH  varchar(20),            -- accounting item (bm_yyhsxm) whose treatment sheet it prints on
    FLAG00  varchar(1) default '1', -- '1' an outpatient item
    JMJE00  numeric(14,2)           -- the most an order line of it may be reduced by
);
CALL kv_grant('BM_YYSFXM', 'desk');
-- The charge-item picker matches lower(column) with LIKE, from the start and anywhere (pg_trgm is
-- made in chargeitems.sql).
create index BM_YYSFXM_LK_BH on BM_YYSFXM (lower(BH0000) text_pattern_ops);
create index BM_YYSFXM_LK_PY on BM_YYSFXM (lower(PYSM00) text_pattern_ops);
create index BM_YYSFXM_LK_WB on BM_YYSFXM (lower(WBSM00) text_pattern_ops);
create index BM_YYSFXM_LK_MC on BM_YYSFXM (lower(XMMC00) text_pattern_ops);
create index BM_YYSFXM_TG_BH on BM_YYSFXM using gin (lower(BH0000) gin_trgm_ops);
create index BM_YYSFXM_TG_PY on BM_YYSFXM using gin (lower(PYSM00) gin_trgm_ops);
create index BM_YYSFXM_TG_WB on BM_YYSFXM using gin (lower(WBSM00) gin_trgm_ops);
-- Lists in code order: the folded codes beside the key let a typed prefix be checked in the index
-- itself, so a list read in batches walks only index entries to the next batch's rows and its end.
create index BM_YYSFXM_BH on BM_YYSFXM (BH0000, SFXMID, lower(BH0000) text_pattern_ops,
                                        lower(PYSM00) text_pattern_ops, lower(WBSM00) text_pattern_ops);
create index BM_YYSFXM_GJBM00 on BM_YYSFXM (GJBM00);

create table BM_YBBCLX (            -- reply keys of the insurance interface's extra amounts
    YBYLZD  varchar(10) primary key,  -- 'YBYL01' .. 'YBYL13': the amount's number
    YBBL00  varchar(50)               -- the key in the reply
);
CALL kv_grant('BM_YBBCLX', 'desk');
