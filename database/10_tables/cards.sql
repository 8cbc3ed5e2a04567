-- Visit cards and card kinds. One definition each: later areas add their columns here.

create table IC_KLDM00 (            -- card kinds
    KLDH00 varchar(20) primary key, -- kind code ("CK", "JMCK", ...)
    KLWBMC varchar(60),             -- kind name
    KLLB00 varchar(10),             -- kind class
    KHQZBH varchar(20),             -- card-number prefix of an insurance kind
    SYBZ00 varchar(1) default '1',  -- '0' not in use
    SBKBZ0 varchar(1) default '0'   -- '1' a social-security card with an e-wallet
);
CALL kv_grant('IC_KLDM00', 'desk');
GRANT SELECT ON IC_KLDM00 TO kavrel_prelogin;  -- the staff-card login reads a card before the operator is known

create table IC_YHXX00 (            -- visit and staff cards
    ICKH00 varchar(40) primary key, -- card number
    ICKNBH varchar(40),             -- inner number (chip)
    KMH000 varchar(40),             -- face number
    KLDH00 varchar(20),             -- card kind
    ZT0000 varchar(1) not null default '0', -- '0' blank, '1' valid, '2' lost, '3' void, '4' returned
    BRID00 numeric(12),             -- patient holding the card
    YGBH00 integer,                 -- staff member holding the card
    ICKMM0 varchar(64),             -- card password
    ICKLB0 varchar(1),              -- card class ('0' hospital-issued)
    ICKJE0 numeric(14,2),           -- deposit amount
    SFDM00 varchar(20),             -- deposit fee code
    ICKSX0 varchar(10),
    YWCZ00 varchar(1),              -- how the card came into stock ('0' hospital, '8' insurance, '9' outside ...)
    RKCZY0 integer,                 -- operator who stocked it
    RKRQ00 varchar(8),              -- stock date YYYYMMDD
    RKSJ00 varchar(8),              -- stock time HH24:MI:SS
    SCBZ00 varchar(1),              -- citizen-card service: '1' registered, '0' refused, '4' change accepted, '3' change refused
    BZ0000 varchar(100),            -- remark
    FKCZY0 integer,                 -- operator who issued the card to its holder
    FKRQ00 varchar(8),              -- issue date YYYYMMDD
    HSCZY0 integer,                 -- operator who collected the void card (deposit returned)
    HSRQ00 varchar(8),              -- collection date YYYYMMDD
    HSSJ00 varchar(8)               -- collection time HH24:MI:SS
);
CALL kv_grant('IC_YHXX00', 'desk');
-- the staff-card login: which staff member a card on the reader names (no password form)
GRANT SELECT (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, YGBH00) ON IC_YHXX00 TO kavrel_prelogin;
create index IC_YHXX00_BRID00 on IC_YHXX00 (BRID00, ZT0000);
create index IC_YHXX00_YGBH00 on IC_YHXX00 (YGBH00);
create index IC_YHXX00_ICKNBH on IC_YHXX00 (ICKNBH);

create table IC_KJDM00 (            -- card-reader models
    KJDH00 varchar(30) primary key, -- model code ("MW-RD-Norvane", "NORVANE-750", ...)
    KJMC00 varchar(60),             -- model name
    SYBZ00 integer default 1        -- 0 not in use; otherwise the list order
);
CALL kv_grant('IC_KJDM00', 'desk');

create table IC_YYID00 (            -- hospitals whose own IC cards ("SLE4442") are accepted here
    YYID00 varchar(20) primary key, -- the hospital code at characters 2-7 of the card number
    YYMC00 varchar(100),
    BZ0000 varchar(1) default '1'   -- '0' this hospital itself
);
CALL kv_grant('IC_YYID00', 'desk');
GRANT SELECT ON IC_YYID00 TO kavrel_prelogin;  -- the staff-card login checks the card's hospital

create table IC_ICLYQK (            -- blank IC cards handed out to cashiers, by number range
    ICLYID numeric(12) primary key,
    ICSYR0 integer not null,        -- cashier (staff number)
    ICQSH0 varchar(40) not null,    -- first card number
    ICZZH0 varchar(40) not null,    -- last card number
    ICKLYS integer not null check (ICKLYS >= 1), -- number of cards
    ICFFRQ varchar(8) not null,     -- hand-out date YYYYMMDD
    CZY000 integer not null,        -- keeper who handed them out
    CZRQ00 varchar(8),
    CZSJ00 varchar(8)
);
CALL kv_grant('IC_ICLYQK', 'desk');
create index IC_ICLYQK_ICFFRQ on IC_ICLYQK (ICFFRQ);
create index IC_ICLYQK_ICSYR0 on IC_ICLYQK (ICSYR0, ICFFRQ);

create table IC_ICYE00 (            -- each cashier's card balance per day
    YGBH00 integer not null,
    CZRQ00 varchar(8) not null,     -- date YYYYMMDD
    SQYE00 integer not null default 0, -- balance before the day
    BQFS00 integer not null default 0, -- cards issued
    BQTC00 integer not null default 0, -- void cards collected
    BQLICK integer not null default 0, -- cards received
    BQYE00 integer not null default 0, -- balance after the day
    primary key (YGBH00, CZRQ00)
);
CALL kv_grant('IC_ICYE00', 'desk');
