-- The dictionaries the settlement's pending-items check names prescriptions and orders by.

create table BM_YPLB00 (            -- drug classes ("西药", "中成药", "中草药")
    LBBH00  varchar(10) primary key,
    LBMC00  varchar(30) not null
);
CALL kv_grant('BM_YPLB00', 'desk');

create table BM_ZLXMLB (            -- treatment item classes
    LBBH00  integer primary key,
    LBMC00  varchar(30) not null
);
CALL kv_grant('BM_ZLXMLB', 'desk');

create table BM_ZLZD00 (            -- treatment items and, with LBBZ00 1, their classes
    ZLXMID  integer primary key,
    ZLXMJC  varchar(60) not null,   -- short name
    LBBZ00  integer not null default 0,  -- 0 an item, 1 a class row
    LBBH00  integer                 -- an item's class (ZLXMID of its class row, or BM_ZLXMLB)
);
CALL kv_grant('BM_ZLZD00', 'desk');

-- A citizen card returned at a settlement gets a new number from the data centre before the card
-- row changes: the request is kept here on the short connection before it is sent and its answer
-- after, so that a settlement rolled back later, or a retry, uses the answer and sends nothing again.
create table SF_SMKTKDJ (
    ICKH00  varchar(40) primary key, -- the card returned
    BRID00  numeric(12) not null,
    XKH000  varchar(40),             -- the number the centre gave
    ZT0000  varchar(1) not null,     -- '0' sent, answer unknown; '1' answered; '2' used by a settlement
    CZY000  integer,
    FSSJ00  timestamp(0) not null default localtimestamp(0)
);
CALL kv_grant('SF_SMKTKDJ', 'desk');

-- The stop limit fee entry lowers by the e-wallet amount it hands to the settlement window, in the
-- charge's unit: the window gives it back. A row still held ('0') whose holding session is gone
-- (the desk died between the charge and the window) is given back by the next settlement window
-- that loads the patient, so the lowered limit is never lost.
create table SF_TYJEDJ (
    ID0000  numeric(12) primary key,
    BRID00  numeric(12) not null,
    JFLBID  integer not null,
    TYJE00  numeric(12,2) not null,  -- the amount taken off the limit
    ZT0000  varchar(1) not null default '0',  -- '0' held, '1' given back
    CZY000  integer,
    HSPID0  integer,                 -- the holding session: its server process and its account
    HSYHM0  varchar(63),
    DJSJ00  timestamp(0) not null default localtimestamp(0),
    HHSJ00  timestamp(0)             -- when given back
);
CALL kv_grant('SF_TYJEDJ', 'read');
create index SF_TYJEDJ_HELD on SF_TYJEDJ (BRID00) where ZT0000 = '0';
