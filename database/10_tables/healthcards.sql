-- The health-card issue's journal of the card library's exchange.

-- A formal or temporary health card is written by the card library before the patient is saved.
-- Its row is written on the short connection before the library is asked ('0'), completed with the
-- reply ('1' issued, '3' refused) and marked '2' by the save's own unit together with the patient:
-- a row left at '0' or '1' is a card issued (or perhaps issued) to nobody on file, for follow-up.
create table IC_JKKDJ0 (
    DJID00 numeric(14) primary key, -- SQ_IC_JKKDJ0_DJID00
    FLAG00 varchar(1) not null,     -- '1' formal card, '2' temporary card
    ZT0000 varchar(1) not null,     -- '0' sent, answer unknown; '1' issued; '2' saved with its patient; '3' refused
    ZJLX00 varchar(2),              -- the holder as sent: identity type "01"/"02"
    ZJHM00 varchar(30),
    XM0000 varchar(30),
    XB0000 varchar(1),              -- "1" male, "2" female, "3" other
    CSRQ00 varchar(8),
    DZ0000 varchar(100),
    DH0000 varchar(30),
    JGDM00 integer,                 -- the library's result code
    JKKH00 varchar(40),             -- CARDNO of the reply
    DEPTID varchar(20),             -- DEPTID of the reply
    BRID00 numeric(12),             -- the patient saved with the card
    ICKH00 varchar(40),             -- the visit card read for him
    CZY000 integer,
    JLSJ00 timestamp not null default now()
);
CALL kv_grant('IC_JKKDJ0', 'desk');
create index IC_JKKDJ0_ZT0000 on IC_JKKDJ0 (ZT0000);
