-- Medical-technology orders as the order windows write them: the header's own columns, the items'
-- sub-items, the priced items of an order, and the dictionaries the order entry picks from.

create sequence SQ_YJ_YW0000_YJDJH0 start 61000000;   -- order numbers (SP_YJ_XMWH 'A')
CALL kv_grant('SQ_YJ_YW0000_YJDJH0', 'desk');
create sequence SQ_YJ_YW0000_YJFZH0 start 62000000;   -- group numbers
CALL kv_grant('SQ_YJ_YW0000_YJFZH0', 'desk');
create sequence SQ_YJ_YWJJ00_ID0000 start 1;
CALL kv_grant('SQ_YJ_YWJJ00_ID0000', 'desk');

-- The header. KDKS00 and YJKS00 are the ordering and executing departments; BWMCBZ stays the
-- fee desk's remark of landed orders, BWMC00 and BZ0000 are what the order windows write.
alter table YJ_YW0000
    add column if not exists ZYGHID numeric(12),    -- registration GHID00 or stay ZYID00
    add column if not exists BRXM00 varchar(10),    -- the name; an order without visit carries it alone
    add column if not exists XB0000 varchar(8),
    add column if not exists CSRQ00 varchar(8),
    add column if not exists YEXM00 varchar(10),    -- the inpatient's newborn the order is for
    add column if not exists LRXM00 varchar(10),    -- who entered it
    add column if not exists JZBZ00 varchar(1) not null default 'N',  -- 'Y' emergency
    add column if not exists BWMC00 varchar(16),    -- body part or sample
    add column if not exists BZ0000 varchar(10),
    add column if not exists ZDID00 varchar(20),    -- diagnosis (XT_ICD900)
    add column if not exists KDBQ00 integer,        -- ward of an inpatient order
    add column if not exists yjlrbz varchar(1) not null default 'Y';  -- 'N' entered by another department
-- the order windows list today's orders of one patient, or of one name without visit
create index if not exists YJ_YW0000_BRID00_KDRQ00 on YJ_YW0000 (BRID00, KDRQ00);
create index if not exists YJ_YW0000_BRXM00 on YJ_YW0000 (BRXM00, KDRQ00) where ZYHGHH = '0';

-- The priced items: each row is one fee item of the order, charged by its line MXID00 of
-- YJ_YWMX00 (where the desk's reductions stay); the pricing writes both at once and keeps JJJE00
-- (the price of one) equal to the line's price. CXSL00 is what write-offs took of SL0000.
alter table YJ_YWJJ00
    add column if not exists ID0000 numeric(14) not null default nextval('SQ_YJ_YWJJ00_ID0000'),
    add column if not exists YJFZH0 numeric(14),
    add column if not exists SFXX00 numeric(14,2),  -- lower fee limit
    add column if not exists SFSX00 numeric(14,2),  -- upper fee limit
    add column if not exists GFJE00 numeric(14,2) not null default 0,  -- paid by other means
    add column if not exists JZJE00 numeric(14,2) not null default 0,  -- on account
    add column if not exists YBBZ00 varchar(1) not null default 'N',   -- 'Y' an insurance item
    add column if not exists GDBZ00 varchar(1) not null default 'N',   -- 'Y' a fixed item
    add column if not exists FJFYBZ varchar(1) not null default 'N',   -- 'Y' an additional fee
    add column if not exists SFLB00 varchar(20),    -- the fee item's invoice item (BM_FPXM00)
    add column if not exists GJBM00 varchar(30),    -- national code
    add column if not exists CXSL00 numeric(14,4) not null default 0,
    add column if not exists MXID00 numeric(14);    -- the YJ_YWMX00 line
create unique index if not exists YJ_YWJJ00_ID0000 on YJ_YWJJ00 (ID0000);
create index if not exists YJ_YWJJ00_MXID00 on YJ_YWJJ00 (MXID00);
create index if not exists YJ_YWJJ00_YJFZH0 on YJ_YWJJ00 (YJFZH0);

-- The sub-items an order asks for (the windows' detail rows).
create table YJ_YWXMMX (
    ID0000  numeric(14) primary key,   -- from SQ_YJ_YWMX00_ID0000
    YJDJH0  numeric(14) not null,
    ZLXMID  integer not null,          -- the sub-item (BM_ZLZD00)
    XMMC00  varchar(60),
    JGDW00  varchar(8),                -- result unit
    CKZ000  varchar(40),               -- reference value
    BZ0000  varchar(40),
    SL0000  numeric(14,4) not null default 1
);
CALL kv_grant('YJ_YWXMMX', 'desk');
create index YJ_YWXMMX_YJDJH0 on YJ_YWXMMX (YJDJH0);

-- Treatment items as orders see them.
alter table BM_ZLZD00
    add column if not exists ZLXMBH varchar(20),    -- code
    add column if not exists PYSM00 varchar(30),
    add column if not exists WBSM00 varchar(30),
    add column if not exists DLKSZX varchar(1) not null default 'N',  -- 'Y' the ordering department executes it
    add column if not exists ZXKS00 integer,        -- fixed executing department
    add column if not exists GDXMBZ varchar(1) not null default 'N',  -- 'Y' a sub-item checked by default
    add column if not exists SFYXSQ varchar(1) not null default 'N',  -- 'Y' may be ordered
    add column if not exists JGDW00 varchar(8),
    add column if not exists CKZ000 varchar(40);

-- The sub-items of an item, in code order.
create table YJ_ZLXMMX (
    SJXMID  integer not null,          -- the item
    ZXMID0  integer not null,          -- the sub-item
    GDXMBZ  varchar(1) not null default 'N',
    BBID00  integer,                   -- sample kind
    ZYZBID  integer,
    primary key (SJXMID, ZXMID0)
);
CALL kv_grant('YJ_ZLXMMX', 'desk');

-- The fee items an item is priced with: SFCS00 charges of the fee item per unit ordered.
create table YJ_ZLXMJJ (
    ZLXMID  integer not null,
    SFXMID  integer not null,          -- BM_YYSFXM
    SFCS00  numeric(10,4) not null default 1 check (SFCS00 > 0),
    SFXX00  numeric(14,2),
    SFSX00  numeric(14,2),
    GDBZ00  varchar(1) not null default 'Y',
    FJFYBZ  varchar(1) not null default 'N',
    primary key (ZLXMID, SFXMID)
);
CALL kv_grant('YJ_ZLXMJJ', 'desk');

-- Which department receives an item from which requesting department.
create table XT_XMFWFX (
    JSXMKS  integer not null,          -- receiving (executing) department
    SQXMKS  integer not null,          -- requesting department
    ZLXMID  integer not null,
    primary key (SQXMKS, ZLXMID, JSXMKS)
);
CALL kv_grant('XT_XMFWFX', 'desk');

-- Body-part and sample descriptions.
create table bm_zdms00 (
    zdmsh0  varchar(10) primary key,
    zdMSmc  varchar(16) not null,
    pysm00  varchar(30),
    wbsm00  varchar(30)
);
CALL kv_grant('bm_zdms00', 'desk');

-- Inpatient stays: the number, the department and the doctors the orders of a stay take.
alter table ZY_BRXXB0
    add column if not exists ZYH000 varchar(12),    -- inpatient number
    add column if not exists DQKS00 integer,        -- current department
    add column if not exists SXYS00 integer,        -- doctor in charge
    add column if not exists SXYSXM varchar(30),
    add column if not exists CH0000 varchar(10);    -- bed
create unique index if not exists ZY_BRXXB0_ZYH000 on ZY_BRXXB0 (ZYH000);
-- '0' at home, '1' in hospital, other: the record is no longer valid for orders
alter table BM_BRXXB0 add column if not exists ZYZT00 varchar(1) not null default '0';

create table bq_brldxx (               -- the wards a stay passed through
    ZYID00  numeric(12) not null,
    bqh000  integer not null,          -- ward (BM_BMBM00)
    qsrq00  varchar(8) not null,
    qssj00  varchar(8) not null,
    primary key (ZYID00, qsrq00, qssj00, bqh000)
);
CALL kv_grant('bq_brldxx', 'desk');

create table bq_jsxx00 (               -- newborns of a stay
    ZYID00  numeric(12) not null,
    yexm00  varchar(10) not null,
    primary key (ZYID00, yexm00)
);
CALL kv_grant('bq_jsxx00', 'desk');
