-- Charge items by pricing context, their categories, combined items and the departments that
-- carry them out: what fee entry's pickers list. The items themselves are BM_YYSFXM.

create extension if not exists pg_trgm;

create table BM_SFXMLB (            -- charge-item categories
    BH0000  varchar(20) primary key, -- code; the items of the category start with it
    XMMC00  varchar(50) not null
);
CALL kv_grant('BM_SFXMLB', 'desk');

create table BM_SFXMJG (            -- an item's pricing for one insurance centre, patient category and fee class
    SFXMID  integer not null,
    YBZXLB  varchar(10) not null default '0',  -- insurance-centre category
    YBBRLB  varchar(20) not null default '0',  -- insured-patient categories
    FBBH00  integer not null,                  -- fee class
    ZFBL00  numeric(6,4) not null default 1,   -- self-pay ratio
    JMBL00  numeric(6,4) not null default 0,   -- other-part (reduction) ratio
    JMJE00  numeric(14,4) not null default 0,  -- other amount per unit
    SCZFJE  numeric(14,2) not null default 0,  -- full self-pay
    YBXMBH  varchar(30),                       -- insurance item code
    YBSFSX  varchar(10),                       -- insurance charge attribute
    SFYBXM  varchar(1) not null default 'N',   -- 'Y' an insurance item
    primary key (YBZXLB, FBBH00, YBBRLB, SFXMID)
);
CALL kv_grant('BM_SFXMJG', 'desk');
-- An item's prices in the order the price view lists them.
create index BM_SFXMJG_SFXMID on BM_SFXMJG (SFXMID, YBBRLB, FBBH00);

create table SF_ZHSFXM (            -- combined items
    ZHXMID  integer primary key,
    ZHXMBH  varchar(20) not null,   -- code; lists are ordered by it
    ZHXMMC  varchar(60) not null,
    PYSM00  varchar(30),
    WBSM00  varchar(30),
    BZ0000  varchar(200)
);
CALL kv_grant('SF_ZHSFXM', 'desk');
create index SF_ZHSFXM_LK_BH on SF_ZHSFXM (lower(ZHXMBH) text_pattern_ops);
create index SF_ZHSFXM_LK_PY on SF_ZHSFXM (lower(PYSM00) text_pattern_ops);

create table SF_ZHXMMX (            -- the member items of a combined item
    ZHXMID  integer not null,
    SFXMID  integer not null,
    SFCS00  numeric(10,4) not null default 1,  -- count
    primary key (ZHXMID, SFXMID)
);
CALL kv_grant('SF_ZHXMMX', 'desk');

create table XT_KSZXXM (            -- departments that carry out an item or a combined item
    ZLXMID  integer not null,
    ZXKSBH  integer not null,
    primary key (ZLXMID, ZXKSBH)
);
CALL kv_grant('XT_KSZXXM', 'desk');
