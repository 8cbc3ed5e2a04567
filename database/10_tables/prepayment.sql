-- Account categories and movements (the accounts are in patients.sql), and the exception record of interface payments: what the
-- e-wallet's recovery books on.

create table BM_BRJFLB (            -- account categories
    JFLBID integer primary key,
    JFLBMC varchar(30) not null unique,
    SYBZ00 varchar(1) default '1',  -- in use: '1' yes, '0' no
    SFMZ00 varchar(1) default 'Y',  -- 'Y' an outpatient category
    PY0000 varchar(30),             -- pinyin and wubi initials of the name
    WB0000 varchar(30)
);
CALL kv_grant('BM_BRJFLB', 'desk');

create table SF_BRJFB0 (            -- account movements (payment records); a charge's payment lines share its DJH000
    DJH000 numeric(14) not null,
    XH0000 integer not null default 1,  -- line of the payment document
    BRID00 numeric(12) not null,
    JFLBID integer not null,
    JFJE00 numeric(14,2) not null,  -- negative for refunds
    JFRQ00 varchar(8) not null,
    JFSJ00 varchar(8) not null,
    ZFFS00 integer,                 -- 1, 2 ordinary, 8 bank card, 18 e-wallet
    ZFFSMC varchar(30),
    JFBZ00 varchar(1) not null,     -- '0' deposit, '1' refund, '2' voided deposit, '3' voided refund, '4' a registration paid from the account,
                                    -- '5' a charge's payment line paid from the account
    JFCZY0 integer,
    CZYXM0 varchar(30),
    PJH000 varchar(30),
    PJXH00 varchar(30),
    PLBH00 integer,
    ZPH000 varchar(60),
    ZPKHYH varchar(60),
    ZPDWMC varchar(100),
    JZDH00 numeric(14) not null default 0,
    WBHLMC varchar(30),             -- currency, or bank-card kind
    WBJE00 numeric(14,2),           -- amount in that currency
    ZPZH00 varchar(40),             -- bank card number
    ZHHBMC varchar(30),             -- change currency; change and rounding on line 1 only
    ZHHBJE numeric(14,2),
    SSWRJE numeric(14,4),
    JFYY00 varchar(30),             -- '不上传': never sent to the e-wallet
    ZFDJBZ varchar(1),              -- line 1: '1' once a payment registered the document's lines
    KTZZBZ varchar(1) default '0',  -- contract-unit top-up kind ('0', '1', '2')
    CZYKS0 integer not null default 0,      -- the operator's department at the time (0: not recorded)
    JKBID0 numeric(14) not null default 0,  -- the hand-in sheet that took the movement in (0: none yet)
    primary key (DJH000, XH0000)
);
CALL kv_grant('SF_BRJFB0', 'read');
-- (by patient: SF_BRJFB0_BRID00_ZFFS00, whose first column it is; one index fewer on every movement)
create index SF_BRJFB0_JFRQ00 on SF_BRJFB0 (JFRQ00, JFSJ00);
create index SF_BRJFB0_JZDH00 on SF_BRJFB0 (JZDH00, ZFFS00);
-- the prepayment reports and queries: one category over a period
create index SF_BRJFB0_JFLB_RQ on SF_BRJFB0 (JFLBID, JFRQ00, JFSJ00);
-- a receipt's movements (the reprint and the void find them by it)
create index SF_BRJFB0_PJH on SF_BRJFB0 (PJH000);
-- a payment line's account number as the account-category look-up compares it, trimmed
create index SF_BRJFB0_ZPZH00_TRIM on SF_BRJFB0 (trim(ZPZH00));

create table BM_YBYCJL (            -- exception records of interface payments
    JLID00 varchar(20) primary key,
    BRID00 numeric(12),
    BRXM00 varchar(30),
    YBKH00 varchar(40),
    CFXMS0 integer,
    HJJE00 numeric(14,2),
    CZLB00 varchar(2),              -- e-wallet: '4' credited, '5' found credited already
    FSCZY0 integer,                 -- operator of the payment
    FSRQ00 varchar(8),
    FSSJ00 varchar(8),
    CLCZY0 integer                  -- operator who resolved it
);
CALL kv_grant('BM_YBYCJL', 'desk');
create index BM_YBYCJL_BRID00 on BM_YBYCJL (BRID00);
-- (a receipt's e-wallet lines, ZFFS00 8: SF_BRJFB0_PJH finds them by the receipt)
