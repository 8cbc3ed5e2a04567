-- Payment methods, currencies and bank-card kinds of the payment dialog, and the pending record of
-- an e-wallet debit made for a payment document.

create table BM_ZFFS00 (            -- payment methods; the code is what SF_BRJFB0.ZFFS00 stores
    ZFFS00 integer primary key,
    ZFFSMC varchar(30) not null unique,
    XSXH00 integer not null default 0,  -- list order
    SFXS00 varchar(1) not null default 'Y', -- 'N': booked by its own windows, not offered in the dialog
    SFDYFP varchar(1) default 'Y',  -- 'Y' a payment of it gets an invoice
    PY0000 varchar(30),             -- pinyin and wubi initials of the name
    WB0000 varchar(30)
);
CALL kv_grant('BM_ZFFS00', 'desk');

create table BM_WBHLB0 (            -- currencies and their rates to the yuan
    WBHLMC varchar(30) primary key,
    WBHLBL numeric(14,6),
    XSXH00 integer not null default 0
);
CALL kv_grant('BM_WBHLB0', 'desk');

create table BM_YHKDM0 (            -- bank-card kinds
    YHKDM0 varchar(10) primary key,
    YHKMC0 varchar(30) not null unique
);
CALL kv_grant('BM_YHKDM0', 'desk');

-- Written on the short connection before the card is asked to pay, completed with its reply and
-- closed after the payment's commit: a retry of the same document books this debit instead of
-- debiting again, and a row left open is what the e-wallet recovery looks at.
create table SF_DZQBDJ (
    DJH000 numeric(14) primary key, -- payment document
    BRID00 numeric(12) not null,
    ICKH00 varchar(40) not null,
    JYJE00 numeric(14) not null,    -- fen
    ZT0000 varchar(1) not null,     -- '0' sent, answer unknown; '1' debited; '2' booked; '3' refused
    DZQBZH varchar(40),
    ZJHM00 varchar(30),
    SBKH00 varchar(40),
    JYHYE0 numeric(14),
    JYJSQ0 varchar(20),
    JYSCXX varchar(100),
    JYFJY0 varchar(200),
    ZDJYRQ varchar(8),
    ZDJYSJ varchar(8),
    WJM000 varchar(260),            -- the per-payment journal file
    CZY000 integer,
    JLSJ00 timestamp not null default now()
);
CALL kv_grant('SF_DZQBDJ', 'desk');
create index SF_DZQBDJ_ZT0000 on SF_DZQBDJ (ZT0000);
