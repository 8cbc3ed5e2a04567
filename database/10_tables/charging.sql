-- Fee documents, payments and guarantees of outpatients; the windows that write them add
-- their columns here.

create table SF_BRFY00 (            -- fee documents
    DJH000  numeric(12) primary key,
    BRID00  numeric(12),
    MZH000  numeric(12),            -- visit
    JZDH00  numeric(12) default 0,  -- settlement, 0 until settled
    JFLBID  integer,                -- account category
    CZRQ00  varchar(8),
    CZSJ00  varchar(8)
);

create table SF_BRJFB0 (            -- payments
    DJH000  numeric(12) primary key,
    BRID00  numeric(12),
    JFJE00  numeric(14,2),
    ZFFS00  integer,                -- payment method
    PJH000  varchar(20),            -- receipt
    JKBID0  numeric(12) default 0,  -- hand-in sheet
    JFLBID  integer,                -- account category: 0 fees
    JFRQ00  varchar(8),
    JFSJ00  varchar(8),
    JFBZ00  varchar(1)              -- '0' taken
);

create table SF_BRDB00 (            -- guarantees for patients' accounts
    DBID00  numeric(12) primary key,
    BRID00  numeric(12),
    DBJSRQ  varchar(8),             -- last day of the guarantee
    SFYX00  varchar(1) default 'Y'  -- 'Y' in force
);

create table BM_BRZFFS (            -- payment methods
    ZFFSBH  integer primary key,
    ZFFSMC  varchar(30) not null
);

create table BM_BRJFLB (            -- account categories
    JFLBID  integer primary key,
    JFLBMC  varchar(30) not null,
    SYBZ00  varchar(1) default '1'
);
