-- Visit cards and card kinds. One definition each: later areas add their columns here.

create table IC_KLDM00 (            -- card kinds
    KLDH00 varchar(20) primary key, -- kind code ("CK", "JMCK", ...)
    KLWBMC varchar(60),             -- kind name
    KLLB00 varchar(10),             -- kind class
    KHQZBH varchar(20),             -- card-number prefix of an insurance kind
    SYBZ00 varchar(1) default '1',  -- '0' not in use
    SBKBZ0 varchar(1) default '0'   -- '1' a social-security card with an e-wallet
);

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
    BZ0000 varchar(100)             -- remark
);
create index IC_YHXX00_BRID00 on IC_YHXX00 (BRID00);
create index IC_YHXX00_YGBH00 on IC_YHXX00 (YGBH00);
create index IC_YHXX00_ICKNBH on IC_YHXX00 (ICKNBH);

create table IC_KJDM00 (            -- card-reader models
    KJDH00 varchar(30) primary key, -- model code ("MW-RD-Norvane", "NORVANE-750", ...)
    KJMC00 varchar(60),             -- model name
    SYBZ00 integer default 1        -- 0 not in use; otherwise the list order
);

create table IC_YYID00 (            -- hospitals whose own IC cards ("SLE4442") are accepted here
    YYID00 varchar(20) primary key, -- the hospital code at characters 2-7 of the card number
    YYMC00 varchar(100)
);
