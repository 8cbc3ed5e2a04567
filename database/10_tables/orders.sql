-- Medical-technology orders as far as the prepayment window reads them: the unbilled items of a
-- visit and their self-pay shares.

create table YJ_YWJJ00 (            -- medical-technology order items
    YJDJH0  numeric(14) not null,   -- order
    XH0000  integer not null default 1,
    BRID00  numeric(12),
    GHID00  numeric(12),            -- the visit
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
create index YJ_YWJJ00_BRID00 on YJ_YWJJ00 (BRID00);

create table bm_yyhsxm (            -- accounting items: each prints numbered treatment sheets
    BH0000  varchar(20) primary key,
    hxxmmc  varchar(60) not null,
    xmxlh0  integer not null default 1  -- next sheet number
);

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
