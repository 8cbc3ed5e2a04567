-- Card services: nations, the e-wallet payment log, fee documents the card deposit is read from.

create table XT_MZ0000 (            -- nations (ethnic groups)
    DM0000 varchar(4) primary key,  -- code as the identity card holds it ("01" ...)
    MC0000 varchar(30) not null     -- name
);
CALL kv_grant('XT_MZ0000', 'desk');

create table XT_SF0000 (            -- regions a patient comes from (the region list of the card windows)
    DM0000 varchar(4) primary key,
    MC0000 varchar(30) not null
);
CALL kv_grant('XT_SF0000', 'desk');

create table SF_DZQBLS (            -- e-wallet transactions, one row each; amounts in fen
    BRID00 numeric(12),
    ICKH00 varchar(40),
    DZQBZH varchar(40),             -- wallet account
    XM0000 varchar(30),
    XB0000 varchar(4),
    CSRQ00 varchar(8),
    ZJLX00 varchar(4),
    ZJHM00 varchar(30),
    YHKH00 varchar(40),
    SBKH00 varchar(40),             -- social-security card number
    FLAG00 varchar(1) default '0',
    CZBZ00 varchar(1) default '0',  -- '0' payment, '1' refund
    CZQYE0 numeric(14),             -- balance before
    JYHYE0 numeric(14),             -- balance after
    JYJE00 numeric(14),             -- amount
    ZDJYRQ varchar(8),              -- trade date "YYYYMMDD"
    ZDJYSJ varchar(8),              -- trade time "HH24MISS"
    JYSCXX varchar(100),
    JYJSQ0 varchar(20),
    JYFJY0 varchar(200),
    JYMXJL varchar(200),
    CWXX00 varchar(200),
    CZY000 integer,
    CZYXM0 varchar(30),
    JFLBMC varchar(30),
    ZFFSMC varchar(30),
    DJH000 numeric(14),             -- the payment record of the prepayment movement
    ZDJBH0 varchar(20)              -- terminal number
);
CALL kv_grant('SF_DZQBLS', 'desk');
create index SF_DZQBLS_BRID00 on SF_DZQBLS (BRID00, DJH000);
-- One card transaction is booked once: the card's counter and terminal name it, whoever books it.
create unique index SF_DZQBLS_JY on SF_DZQBLS (coalesce(ICKH00, ''), JYJSQ0, coalesce(ZDJBH0, ''))
    where CZBZ00 = '0' and JYJSQ0 is not null and JYJSQ0 <> '';

create table SF_BRFY00 (            -- fee documents
    DJH000 numeric(14) primary key,
    BRID00 numeric(12),
    JZDH00 numeric(14) not null default 0, -- settlement; 0 while unsettled
    MZID00 numeric(12),             -- the registration (GHID00) the document belongs to
    HJJE00 numeric(14,2) not null default 0, -- total
    MZH000 varchar(12),             -- registration number of the visit
    JFLBID integer default 1,       -- account category: 0 cash
    CZRQ00 varchar(8),              -- fee date YYYYMMDD
    GHFYBZ varchar(1) not null default 'N', -- 'Y' the registration fee of the visit
    YBDJH0 varchar(40) not null default '0', -- the insurance document of the charge
    XM0000 varchar(30),             -- patient name as charged
    BRFB00 integer,                 -- fee class as charged
    JFLBMC varchar(30),             -- account name as charged
    CZY000 integer,                 -- operator, his name and department
    CZYXM0 varchar(30),             -- operator who entered it
    CZYKS0 integer,
    CZSJ00 varchar(8),              -- fee time HH24:MI:SS
    CXDJH0 numeric(14) not null default 0, -- the document this one reverses; 0 none
    CXPJR0 varchar(12)              -- '999999': settled with the account whatever its date and account
);
CALL kv_grant('SF_BRFY00', 'read');
-- the settlement's fee set: a patient's unsettled documents of an account by date
create index SF_BRFY00_UNSETTLED on SF_BRFY00 (BRID00, JFLBID, CZRQ00) where JZDH00 = 0;
create index SF_BRFY00_MZID00 on SF_BRFY00 (MZID00);
-- (by patient: SF_BRFY00_BRID00_MZH000, whose first column it is; one index fewer on every fee header)
create index SF_BRFY00_BRID00_MZH000 on SF_BRFY00 (BRID00, MZH000);
create index SF_BRFY00_JZDH00 on SF_BRFY00 (JZDH00, MZH000);

-- Fee lines carry an id of their own: the reductions and the refund name a line by it.
create sequence SQ_SF_FYMX00_MXID00;
CALL kv_grant('SQ_SF_FYMX00_MXID00', 'desk');
create table SF_FYMX00 (            -- fee lines
    MXID00 numeric(14) not null default nextval('SQ_SF_FYMX00_MXID00'),
    DJH000 numeric(14) not null,
    XMBH00 integer,                 -- fee item
    HJJE00 numeric(14,2),           -- amount
    XH0000 integer,                 -- line number within the document
    ZFBL00 numeric(6,4) not null default 1, -- self-pay ratio
    CXBZ00 varchar(1) default 'Z',  -- 'Z' a normal line, other values reversals
    SFYBXM varchar(1) default 'N',  -- 'Y' an insured item
    XMMC00 varchar(100),            -- item name as charged
    XMGG00 varchar(30),             -- strength and pack size (规格)
    XMDW00 varchar(10),             -- unit
    XMDJ00 numeric(14,4),           -- price
    XMSL00 numeric(14,4),           -- quantity
    ZFJE00 numeric(14,2) not null default 0, -- cash part
    JZJE00 numeric(14,2) not null default 0, -- account part
    GFJE00 numeric(14,2) not null default 0, -- other part
    QZFJE0 numeric(14,2) not null default 0, -- full self-pay
    KDKS00 integer,                 -- executing department
    KDYS00 integer,                 -- doctor
    ZXKS00 integer,                 -- the line's own department and doctor
    ZXYS00 integer,
    SFYDJ0 varchar(1),              -- '1' priced from the item master
    FPXMID integer,                 -- invoice item (BM_FPXM00)
    YDJLX0 varchar(1),              -- source: '0' prescription line, '1' order line; null a typed line
    YDJH00 numeric(14),             -- the prescription or order it came from
    YDJID0 numeric(14),             -- its line (CFID00 / ID0000)
    JMBZ00 varchar(1) default '0',  -- '0' untouched, '1' reduced, '2' discounted, '3' a reduction line of an approval
    JMJE00 numeric(14,2) not null default 0, -- reduced or discounted so far
    JMSHR0 varchar(30),             -- who approved it, the reason and the approval date
    JMYY00 varchar(60),
    JMRQ00 varchar(8),
    JMCZY0 integer                  -- the operator who booked it
);
CALL kv_grant('SF_FYMX00', 'read');
create index SF_FYMX00_DJH000 on SF_FYMX00 (DJH000);
create unique index SF_FYMX00_MXID00 on SF_FYMX00 (MXID00);
alter sequence SQ_SF_FYMX00_MXID00 owned by SF_FYMX00.MXID00;

-- The charge items that carry an approved reduction of an invoice item, in the order a reduction
-- of a whole visit is spread over them.
create table bm_jmxmsx (
    XMBH00  integer primary key,    -- the reduction item (BM_YYSFXM)
    FPXMID  integer not null unique, -- the invoice item it reduces
    jmyxsx  integer not null default 0
);
CALL kv_grant('bm_jmxmsx', 'desk');

-- Every approval, take-back and adjustment of a visit's reductions, as booked.
create sequence SQ_SF_JMSPJL_ID0000;
CALL kv_grant('SQ_SF_JMSPJL_ID0000', 'desk');
create table SF_JMSPJL (
    ID0000  numeric(14) primary key default nextval('SQ_SF_JMSPJL_ID0000'),
    BRID00  numeric(12) not null,
    MZID00  numeric(12),            -- the visit (GHID00)
    CZLX00  varchar(1) not null,    -- '1' booked approval, '2' its take-back, '3' unbooked approval,
                                    -- '4' its take-back, '5' an unbooked adjustment (the change)
    FPXMID  integer,                -- the invoice item; 0 the whole visit
    XMBH00  integer,                -- the reduction item (booked) or the order line's item
    YDJID0  numeric(14),            -- the order line (unbooked)
    JE0000  numeric(14,2) not null, -- the amount; take-backs positive too
    CZY000  integer,
    CZYXM0  varchar(30),
    CZYKS0  integer,
    CZSJ00  timestamp(0) not null default localtimestamp(0)
);
CALL kv_grant('SF_JMSPJL', 'desk');
create index SF_JMSPJL_MZID00 on SF_JMSPJL (MZID00);
