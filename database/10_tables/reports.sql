-- The reports' shared result rows and the integrated reports' definitions.

-- Result rows of the statistics procedures, one batch per run (ID0000): a row key, a row name,
-- the value columns GHKS01 to GHKS99, the row total and notes.
create table BM_GHKSTJ (
    ID0000  numeric(14) not null,   -- batch
    DYID00  numeric(14),            -- row key or print order
    GHRQ00  varchar(60),            -- row name, day or month
    XMHJ00  numeric(16,2),          -- row total
    BEIZHU  varchar(100),           -- note or sort key
    BEIZH1  varchar(100),
    BEIZH2  varchar(100),
    BEIZH3  varchar(100)
);
CALL kv_grant('BM_GHKSTJ', 'desk');
do $$
begin
    for i in 1..99 loop
        execute format('alter table BM_GHKSTJ add column GHKS%s numeric(16,2)', lpad(i::text, 2, '0'));
    end loop;
end $$;
create index BM_GHKSTJ_ID on BM_GHKSTJ (ID0000);

create table BB_MBLX00 (            -- template types of the integrated reports
    MBLX00  integer primary key,
    MBMC00  varchar(60) not null,   -- the tree's group caption
    MBBH00  integer                 -- order of the types
);
CALL kv_grant('BB_MBLX00', 'read');

create table BB_FR3BB0 (            -- integrated report definitions
    BBID00  integer primary key,
    BBNAME  varchar(100) not null,
    MBLX00  integer references BB_MBLX00,
    BBBH00  integer,                -- order within the type
    ZT0000  varchar(1) default '0', -- '0' in use
    SQLLX0  integer default 0,      -- 0 SQL text, 1 stored procedure
    YCLPRO  varchar(60),            -- preprocessing procedure
    bbdata  bytea                   -- the template
);
CALL kv_grant('BB_FR3BB0', 'read');

-- The accounting items in the order the statistics lay out their columns: rebuilt from bm_yyhsxm
-- when it is out of step (SF_SF_CHECKHSXM), or saved in an order an administrator chose.
-- XLH000: "01" to "09", then "10", "11", ... without padding.
create table BM_PARAMS (
    ID0000  integer,                -- the item's HSXMID
    BH0000  varchar(20),            -- item code
    XMMC00  varchar(60),            -- item name
    XGBH00  varchar(2),             -- the first two characters of the code
    XLH000  varchar(10)             -- position
);
CALL kv_grant('BM_PARAMS', 'desk');
