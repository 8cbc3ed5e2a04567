-- The workload reports: what doctors executed of the medical-technology orders, the treatment
-- items of syndrome differentiation, the doctors' titles and kinds, and the appointment kind of a
-- registration.

-- an order's ordered quantity; its items' charge item, times charged and price
alter table YJ_YW0000 add column SL0000 numeric(14,4) not null default 1;
alter table YJ_YWJJ00 add column SFXMID integer;                 -- charge item (BM_YYSFXM)
alter table YJ_YWJJ00 add column SFCS00 numeric(14,4) not null default 1;  -- times charged
alter table YJ_YWJJ00 add column JJJE00 numeric(14,2) not null default 0;  -- priced amount of one

create table yj_ywzxjl (            -- executions of medical-technology orders, each a count of the order
    ZXJLID  bigint generated always as identity primary key,
    YJDJH0  numeric(14) not null,   -- the order (YJ_YW0000)
    ZXKSBH  integer,                -- executing department
    ZXR000  integer,                -- executor (BM_YGBM00)
    ZXRQ00  varchar(8) not null,    -- execution date YYYYMMDD
    ZXSJ00  varchar(8) not null,    -- execution time HH24:MI:SS
    ZXCS00  numeric(14,4) not null default 1  -- how many of the ordered quantity were executed
);
CALL kv_grant('yj_ywzxjl', 'desk');
create index yj_ywzxjl_zxrq00_zxsj00 on yj_ywzxjl (zxrq00, zxsj00);
create index yj_ywzxjl_YJDJH0 on yj_ywzxjl (YJDJH0);

create table BM_YSLB00 (            -- doctors' titles
    YSLB00  varchar(4) primary key,
    YSLBMC  varchar(30) not null
);
CALL kv_grant('BM_YSLB00', 'desk');
-- a doctor's title and kind: YSFLBH '0' TCM, '1' TCM and Western, '2' Western medicine
alter table BM_YGBM00 add column YSLB00 varchar(4);
alter table BM_YGBM00 add column YSFLBH varchar(1);

create table YS_ZYBZLZ (            -- treatment items of syndrome differentiation
    ZLXMID  integer primary key,
    ZLXMMC  varchar(60) not null
);
CALL kv_grant('YS_ZYBZLZ', 'desk');

create table xt_zlsfgx (            -- which charge item a treatment item is charged as
    ZLXMID  integer not null,
    SFXMID  integer not null,
    primary key (ZLXMID, SFXMID)
);
CALL kv_grant('xt_zlsfgx', 'desk');
create index xt_zlsfgx_SFXMID on xt_zlsfgx (SFXMID);

-- the appointment kind a registration was booked by (BM_TYZD00 "医生预约")
alter table SF_BRXXB0 add column YYLBID integer;
-- clinic time bands in use
alter table BM_MZSJB0 add column SFYX00 varchar(1) not null default 'Y';

-- the charge items the departments' labour fees are accounted by ('1')
alter table BM_YYSFXM add column BMGZID varchar(1) not null default '0';

-- the doctors' computer use: one row of figures per doctor and row kind
alter table BM_SFYGZL_TEMP00 add column SRLX00 varchar(20), add column SFRC00 numeric(14),
    add column CFSL00 numeric(14), add column ZLXMSL numeric(14), add column YBRS00 numeric(14),
    add column YBCFS0 numeric(14), add column YBZLXM numeric(14), add column CYS000 numeric(14),
    add column XYS000 numeric(14), add column ZYS000 numeric(14), add column BZ0000 varchar(60);
