-- System messages: the notice board and the prompts every operator sees once. Administrators
-- publish into the two tables; the client reads them through the views of 30_views/messages.sql.
create table XT_XTXX00 (            -- notice board
    XH0000  integer primary key,
    XTDM00  varchar(10) not null default '-1',  -- system code, '-1' all systems
    YXQ000  varchar(8) not null,    -- valid until YYYYMMDD
    TITLE0  varchar(200),
    XXNR00  varchar(4000),          -- short text
    XXNR01  bytea,                  -- body, rich text (HTML) or plain lines
    FOOTER  varchar(200),
    CZYKS0  integer,                -- publishing department
    CZRQ00  varchar(8),             -- publishing date YYYYMMDD
    XXXZ00  varchar(2) default '1', -- kind
    JSKSBH  varchar(4000)           -- receiving departments, comma list; empty: all
);
CALL kv_grant('XT_XTXX00', 'desk');

create table XT_TSXX00 (            -- prompts shown once to each operator and department
    XH0000  integer primary key,
    XTDM00  varchar(10) not null default '-1',
    CZYKSM  varchar(100),           -- sender department as shown
    CZRQ00  varchar(8),
    XXNR00  varchar(4000),
    YXQ000  varchar(8) not null,
    XXXZ00  varchar(2) default '1', -- '1' one system (XTDM00), '0' all systems
    JSKSBH  varchar(4000)
);
CALL kv_grant('XT_TSXX00', 'desk');

create table XT_YHXXRZ (            -- which operator read which prompt, in which department
    ID0000  bigint primary key,
    XH0000  integer not null,
    XTDM00  varchar(10),
    JSKSBH  varchar(20),
    JSYGBH  integer not null,
    JSRQ00  varchar(8),
    JSSJ00  varchar(8)
);
CALL kv_grant('XT_YHXXRZ', 'desk');
create index XT_YHXXRZ_XH on XT_YHXXRZ (XH0000, JSYGBH);

-- The general dictionary (name, code, value, remark rows); the message windows read their font.
create table if not exists BM_TYZD00 (
    NBBH00  bigint primary key,
    ZDMC00  varchar(100) not null,  -- dictionary name
    BH0000  varchar(50),
    MC0000  varchar(200),
    BZ0000  varchar(500),
    YXBZ00  varchar(1) default '1',
    XTBZ00  varchar(1) default '0'
);
CALL kv_grant('BM_TYZD00', 'desk');
-- A patient carries at most one row of each patient mark.
create unique index BM_TYZD00_PATIENTMARK on BM_TYZD00 (ZDMC00, BH0000)
    where ZDMC00 in ('黑名单病人信息维护', '医保病人以自费建卡登记');
