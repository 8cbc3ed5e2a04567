-- The dictionaries the settlement's pending-items check names prescriptions and orders by.

create table BM_YPLB00 (            -- drug classes ("西药", "中成药", "中草药")
    LBBH00  varchar(10) primary key,
    LBMC00  varchar(30) not null
);

create table BM_ZLXMLB (            -- treatment item classes
    LBBH00  integer primary key,
    LBMC00  varchar(30) not null
);

create table BM_ZLZD00 (            -- treatment items and, with LBBZ00 1, their classes
    ZLXMID  integer primary key,
    ZLXMJC  varchar(60) not null,   -- short name
    LBBZ00  integer not null default 0,  -- 0 an item, 1 a class row
    LBBH00  integer                 -- an item's class (ZLXMID of its class row, or BM_ZLXMLB)
);
