-- What the write-off window and the refund request read of prescriptions beyond the pricing
-- desks' columns: the line's write-off mark, group and usage, the day a prescription was charged,
-- the day the pharmacy printed its queue row, and the drugs' other names.

alter table YF_MZCFMX
    add column if not exists CXBZ00 varchar(1) not null default 'Z', -- 'Z' normal; 'C' written off or requested back
    add column if not exists ZB0000 varchar(10),   -- group of lines taken together
    add column if not exists PCMC00 varchar(30),   -- frequency name
    add column if not exists YFSMMC varchar(60),   -- usage remark
    add column if not exists YPYFMC varchar(30),   -- drug usage
    add column if not exists ZJYFMC varchar(30),   -- how it is given
    add column if not exists XMYFMC varchar(30),   -- item usage
    add column if not exists YYSJ00 varchar(10),   -- days of use
    add column if not exists ZQCD00 varchar(10),   -- course length
    add column if not exists YYSJDW varchar(10);   -- unit of the days of use

alter table YF_MZCF00
    add column if not exists JZRQ00 varchar(8),    -- day charged
    add column if not exists SFKSLY varchar(1) not null default 'N', -- 'Y' taken by a department, not refundable here
    add column if not exists THBZ00 varchar(1) not null default '0'; -- '0' not returned by the pharmacy

alter table YF_CFDL00
    add column if not exists DYRQ00 varchar(8);    -- day the pharmacy printed it; null until then
-- the queue state the write-off compares is the queue's PHBZ00

create table if not exists BM_YPBM00 (  -- other names of a drug
    YPNM00  integer not null,
    BMMC00  varchar(100) not null,
    primary key (YPNM00, BMMC00)
);
CALL kv_grant('BM_YPBM00', 'desk');

-- The write-off's open list reads charged prescriptions by day, by registration and by name.
create index if not exists YF_MZCF00_SRRQ00_CX on YF_MZCF00 (SRRQ00) where DJH000 <> 0 or BCCFH0 is not null;
create index if not exists YF_MZCF00_TG_GHH on YF_MZCF00 using gin (GHH000 gin_trgm_ops);
create index if not exists YF_MZCF00_TG_XM on YF_MZCF00 using gin (BRXM00 gin_trgm_ops);
