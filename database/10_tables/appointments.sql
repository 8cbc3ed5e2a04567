-- Online appointments as the appointment platform hands them over: one row per booking, with the
-- patient as he booked, the clinic day and time span, and the number table when the platform
-- booked on one. The desk writes only the check-in and the registration made from it.
create table SF_YYBRB0 (
    YYID00       numeric(12) primary key,
    ID           varchar(30) not null default '0',  -- the platform's booking (IK_YYGHXX); '0' none
    GHCJ00       varchar(30),                       -- the platform that took the booking
    MANID        varchar(30),                       -- the person on the platform
    MID          varchar(30),                       -- card number given with the booking
    CARDID       varchar(30),                       -- appointment number
    NAMES        varchar(30) not null,
    SEX          varchar(4),
    BIRTHDAY     varchar(10),
    CONTACTTEL   varchar(30),
    IDCARD       varchar(30),
    CUSTODIAN    varchar(30),
    ADDRESS      varchar(100),
    MEDID        varchar(30),                       -- record number
    BRPYSM       varchar(30),
    BRWBSM       varchar(30),
    GHRQ00       varchar(8) not null,               -- clinic day YYYYMMDD
    TIMESPANDESC varchar(20),                       -- "HH:NN-HH:NN" and what the platform adds
    REGDATE      timestamp(0),                      -- booked day and time
    ORDERFLAG    varchar(1) not null default '1',   -- '1' by appointment, else ahead of time
    GHHBID       bigint,                            -- the number table booked on; null none
    GHKSBH       integer,                           -- department and doctor without a table
    GHYSBH       integer,
    YYZT00       varchar(1) not null default '0',   -- '0' booked, '1' cancelled on the platform, '2' missed
    BDCZY0       integer,                           -- check-in: operator, day, time
    BDRQ00       varchar(8),
    BDSJ00       varchar(8),
    GHID00       numeric(12)                        -- the registration made from it
);
CALL kv_grant('SF_YYBRB0', 'desk');
create index SF_YYBRB0_GHRQ00 on SF_YYBRB0 (GHRQ00);
create index SF_YYBRB0_MID on SF_YYBRB0 (MID);
create index SF_YYBRB0_NAMES on SF_YYBRB0 (NAMES);

-- The platform's own booking records; the check-in is written back to them too.
create table IK_YYGHXX (
    ID      varchar(30) primary key,
    YYID00  numeric(12),
    ZT0000  varchar(1) not null default '0',
    BDCZY0  integer,
    BDRQ00  varchar(8),
    BDSJ00  varchar(8)
);
CALL kv_grant('IK_YYGHXX', 'desk');
