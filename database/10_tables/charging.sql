-- Invoice items, receipts and settlements, as far as the registration slip reads them. One
-- definition each: later areas add their columns here.

create table BM_FPXM00 (            -- invoice items
    FPXMID  integer primary key,
    XMMC00  varchar(50),
    BH0000  integer,                -- item number of the invoice lines (SF_PJSYMX.XMBH00)
    MZDYXH  integer,                -- amount cell of the provincial receipt (1-18), 0 none
    GZFPID  integer                 -- finance group of the provincial template (BM_CWKM00)
);
CALL kv_grant('BM_FPXM00', 'desk');
create index BM_FPXM00_BH0000 on BM_FPXM00 (BH0000);

create table BM_CWKM00 (            -- finance subjects; 31-34 the fee groups of the provincial template
    CWKMID  integer primary key,
    CWKMMC  varchar(50)
);
CALL kv_grant('BM_CWKM00', 'desk');

create table SF_PJSYQK (            -- receipts used: one use row per printed invoice number
    PJH000  numeric(14) primary key,  -- invoice id
    PLBH00  integer,                -- receipt type
    XJJE00  numeric(14,2) not null default 0,  -- cash amount
    FZPJH0  numeric(14),            -- head invoice of the group
    PJXH00  varchar(30),            -- printed serial taken from the book
    PJLYID  numeric(12),            -- the book it came from (BM_PJLYQK)
    BRID00  numeric(12),
    GHH000  varchar(12),
    BRZJE0  numeric(14,2) not null default 0,  -- total
    ZFJE00  numeric(14,2) not null default 0,  -- self-paid
    JZJE00  numeric(14,2) not null default 0,  -- booked on account
    GFJE00  numeric(14,2) not null default 0,  -- reduction
    JMJE00  numeric(14,2) not null default 0,  -- item reduction
    GRZHZF  numeric(14,2) not null default 0,  -- insurance personal account
    SBGRZH  numeric(14,2) not null default 0,
    TCJJZF  numeric(14,2) not null default 0,  -- pooled fund
    SBTCJJ  numeric(14,2) not null default 0,
    SBZFE0  numeric(14,2) not null default 0,
    BJZFE0  numeric(14,2) not null default 0,
    YBZHYE  numeric(14,2),          -- insurance balance at settlement
    XJFKJE  numeric(14,2) not null default 0,  -- paid in cash
    ZZFK00  numeric(14,2) not null default 0,  -- paid by transfer
    TSBZBH  varchar(20),
    CZY000  integer,
    SFDY00  varchar(1) not null default 'N',   -- printed
    ZFYY00  varchar(60),
    PLMC00  varchar(30),            -- receipt type name
    CZYXM0  varchar(30),
    DYRQ00  varchar(8),             -- print date and time
    DYSJ00  varchar(8),
    PJZT00  varchar(1) not null default '0',   -- '0' valid, '1' voided, '2' merged, '3' split
    -- the one void flag is PJZT00; older readers' '1' void (the number stays used) follows it
    ZFBZ00  varchar(1) generated always as (case when PJZT00 = '0' then '0' else '1' end) stored,
    JKDID0  numeric(14) not null default 0,  -- hand-in sheet that took the paper in; 0 none yet
    XM0000  varchar(30),            -- patient name and sex
    XB0000  varchar(4),
    ZZJE00  numeric(14,2) not null default 0,  -- transfer amount
    YHKJE0  numeric(14,2) not null default 0,  -- bank-card amount
    DZQBJE  numeric(14,2) not null default 0,  -- e-wallet amount
    XSRQ00  varchar(8),             -- issue date YYYYMMDD
    FPDYRQ  varchar(8),             -- print date YYYYMMDD
    FPDYSJ  varchar(8),             -- print time
    JJZFE0  numeric(14,2) not null default 0,  -- health-care fund payment
    YLZFJE  numeric(14,2) not null default 0,  -- class-B self-pay
    CFDXJE  numeric(14,2) not null default 0,  -- above the cap
    GWYBZ0  numeric(14,2) not null default 0,  -- civil-servant subsidy
    YBXJZF  numeric(14,2) not null default 0,  -- insured patient's cash payment
    SYBXZF  numeric(14,2) not null default 0,  -- commercial insurance payment
    FYBJE0  numeric(14,2) not null default 0,  -- fees outside the insurance
    BCKBCS  integer not null default 0,        -- visit count of the year
    QYXX00  varchar(100),           -- drug pick-up note
    NEWPJH  numeric(14),            -- the use row that replaced this paper (a reprint); null while it stands
    HSRQ00  varchar(8),             -- taken back (a registration given back): date, time, clerk
    HSSJ00  varchar(8),
    HSCZXM  varchar(30),
    GYJZD0  numeric(14) not null default 0, -- the public-medical account sheet it is on; 0 none
    CFYPJH  numeric(14),            -- the invoice this one was split from or reprinted for
    FPCXRQ  varchar(8),             -- the day the desks list it by: printed, else issued, else settled (trigger)
    CZYKS0  integer not null default 0  -- the issuing operator's department (0: not recorded)
);
CALL kv_grant('SF_PJSYQK', 'read');
create index SF_PJSYQK_GYJZD0 on SF_PJSYQK (GYJZD0, FPDYRQ);
-- (the papers of a print day on no account sheet: SF_PJSYQK_GYJZD0 reads GYJZD0 = 0 by FPDYRQ)
create index SF_PJSYQK_FZPJH0 on SF_PJSYQK (FZPJH0);
-- the receipt audit's period (a row comparison of date and time)
create index SF_PJSYQK_DYRQ00_DYSJ00 on SF_PJSYQK (DYRQ00, DYSJ00);
-- a serial of a book is on one paper (its index also lists a book's papers); checked at the end of each statement, so a swap of two
-- serials is one update (papers outside any book have no PJLYID and are not keyed here)
alter table SF_PJSYQK add constraint SF_PJSYQK_NO unique (PJLYID, PJXH00) deferrable initially immediate;
create index SF_PJSYQK_PJXH00 on SF_PJSYQK (PJXH00, PLBH00);
-- the voided papers of a period (the void reports)
create index SF_PJSYQK_ZT_HSRQ on SF_PJSYQK (PJZT00, HSRQ00);
-- The invoice windows' day search, newest first, and a statement's reprint history by its invoice.
create index SF_PJSYQK_FPDYRQ_FPDYSJ on SF_PJSYQK (FPDYRQ, FPDYSJ);
create index SF_PJSYQK_FPCXRQ_FPDYSJ on SF_PJSYQK (FPCXRQ, FPDYSJ);
create index SF_PJSYQK_PLBH00_FZPJH0 on SF_PJSYQK (PLBH00, FZPJH0);
-- the pages of a split (and the paper a reprint replaced) by their original
create index SF_PJSYQK_CFYPJH on SF_PJSYQK (CFYPJH) where CFYPJH is not null;

create table sf_jzb000 (            -- settlements
    JZDH00  numeric(14) primary key,
    PJH000  numeric(14),            -- the receipt: head invoice of the settlement's invoice group
    MZID00  numeric(12),
    BRID00  numeric(12),
    JZRQ00  varchar(8),             -- settlement date YYYYMMDD
    JZSJ00  varchar(8),
    CZY000  integer,
    CXJZDH  numeric(14) not null default 0, -- the settlement this one reversed
    YBDJH0  varchar(40) not null default '0', -- the insurance scheme's document; '0' not insured
    HJJE00  numeric(14,2) not null default 0, -- total; negative for a reversal
    FBBH00  integer,                -- fee class of the settlement
    YBLB00  varchar(10),            -- insurance class
    ZFJE00  numeric(14,2) not null default 0, -- self-paid
    JFDJH0  numeric(14),            -- the payment document (SF_BRJFB0.DJH000)
    JZJE00  numeric(14,2) not null default 0, -- on account
    GFJE00  numeric(14,2) not null default 0, -- other part
    XJFKJE  numeric(14,2) not null default 0, -- cash before rounding
    TCJJZF  numeric(14,2) not null default 0, -- pooled fund
    GRZHZF  numeric(14,2) not null default 0, -- insurance personal account
    JFLBMC  varchar(30),
    SFYB00  varchar(1) not null default 'N',  -- 'Y' settled with the insurance
    CZYXM0  varchar(30),
    JZY000  integer,                -- the cashier who settled
    ZZFKJE  numeric(14,2) not null default 0, -- paid by transfer or bank card (a unit's invoice)
    JZLX00  varchar(1) not null default '0' -- '2' the new settlement of a refund (CXJZDH its refunded one)
);
CALL kv_grant('sf_jzb000', 'read');
create index sf_jzb000_PJH000 on sf_jzb000 (PJH000);
create index sf_jzb000_CXJZDH on sf_jzb000 (CXJZDH) where CXJZDH <> 0;
-- A patient's settlements of a period: the charge count the insurance requests send, the
-- unsettled-fee checks and the day's registration look-ups.
create index if not exists sf_jzb000_BRID00_JZRQ00 on sf_jzb000 (BRID00, JZRQ00);
create index sf_jzb000_MZID00 on sf_jzb000 (MZID00);

create table sf_jzmx00 (            -- settlement lines
    JZDH00  numeric(14) not null,
    XH0000  integer not null,
    XMMC00  varchar(100),           -- item name
    XMJE00  numeric(14,2) not null default 0,
    ZFBL00  numeric(6,4) not null default 1,
    XMBH00  integer,                -- invoice item (fee category)
    JMJE00  numeric(14,2) not null default 0,  -- reduction, its reason and who approved it
    JMYY00  varchar(60),
    JMSHR0  varchar(30),
    primary key (JZDH00, XH0000)   -- also the key of every read: a settlement's few lines
);
CALL kv_grant('sf_jzmx00', 'read');

-- Guarantees for patients' accounts and the payment methods the set-up checks.
create table SF_BRDB00 (            -- guarantees and allowed arrears of patients' accounts
    DBID00  numeric(12) primary key,
    BRID00  numeric(12) not null,
    JFLBID  integer not null default 1,
    SSLB00  varchar(1) not null default '1', -- '1' guarantee, '2' arrears
    DBJE00  numeric(14,2) not null default 0,
    DBRQ00  varchar(8),             -- registered on
    DBSJ00  varchar(8),
    YGBH00  integer,                -- approver
    YGXM00  varchar(30),
    DBJSRQ  varchar(8),             -- deadline
    DBJSSJ  varchar(8),
    DBYY00  varchar(100),           -- remark
    CZY000  integer,
    CZYXM0  varchar(30),
    JSRBH0  integer,                -- who ended it (cancelled; an expiry leaves it empty)
    JSRXM0  varchar(30),
    JSRQ00  varchar(8),
    JSSJ00  varchar(8),
    SFYX00  varchar(1) default 'Y'  -- 'Y' in force
);
create index SF_BRDB00_BRID00 on SF_BRDB00 (BRID00);
create index SF_BRDB00_VALID on SF_BRDB00 (DBJSRQ) where SFYX00 = 'Y';
-- a record moves an account's allowed arrears: written only by the guarantee entries
CALL kv_grant('SF_BRDB00', 'read');

create table ZY_DBQXB0 (            -- staff who may approve guarantees ('1') or arrears ('2')
    YGBH00  integer not null,
    BZ0000  varchar(1) not null,
    DBKL00  varchar(64),            -- the approval password as ScrambleText stores it; empty: none
    primary key (YGBH00, BZ0000)
);
-- Holds approval passwords: the desk sees it through VW_ZY_DBQXB0 and checks through the server.
CALL kv_grant('ZY_DBQXB0', 'owner');

create table SF_GYBB00 (            -- public-medical lists: one row per charge of a list
    SXH000  varchar(40) not null,   -- list sequence: date, login id, 3 digits
    BRID00  numeric(12),
    CZY000  integer,                -- operator
    JZDH00  numeric(14),            -- settlement
    JKDH00  numeric(14) not null default 0, -- hand-in sheet; 0 while not handed in
    XM0000  varchar(30),
    CZYXM0  varchar(30),
    GYZH00  varchar(30),            -- public-medical certificate
    SFYJK0  varchar(1),             -- '1' the first row of a new list
    GYBBID  bigserial primary key,  -- the row: one list serial covers a patient's charges until hand-in
    YYBH00  varchar(20),            -- hospital code
    RQ0000  varchar(8),             -- charge date YYYYMMDD
    JZDM00  varchar(10),            -- visit code
    ZYF000  numeric(14,2), XYF000 numeric(14,2), ZLF000 numeric(14,2), JCF000 numeric(14,2),
    CWF000  numeric(14,2), HLF000 numeric(14,2), SSF000 numeric(14,2), SXF000 numeric(14,2),
    GJF000  numeric(14,2), HYF000 numeric(14,2), ZCF000 numeric(14,2),
    ZD0000  varchar(100),           -- diagnosis
    JZHJ00  numeric(14,2),          -- booked total
    ZFBL00  numeric(6,4),           -- co-payment ratio
    GFZFJE  numeric(14,2),          -- public-medical co-payment
    GFJZJE  numeric(14,2),          -- public-medical booked amount
    GRZFJE  numeric(14,2),          -- personal payment
    HJJE00  numeric(14,2),          -- total
    YSXH00  varchar(40),            -- the serial of the row it was split from
    CXBZ00  varchar(1) not null default 'Z' -- 'Z' normal, '+' reversed
);
CALL kv_grant('SF_GYBB00', 'desk');
create index SF_GYBB00_BRID00 on SF_GYBB00 (BRID00, CZY000, JKDH00);
create index SF_GYBB00_SXH000 on SF_GYBB00 (SXH000 text_pattern_ops);
create index SF_GYBB00_JKDH00 on SF_GYBB00 (JKDH00);

-- The insurance result of an insured cash charge, one row per settlement.
create table SF_YBSF00 (
    JZDH00  numeric(14) primary key,
    YBDJH0  varchar(40) not null,   -- the scheme's document
    YBLB00  varchar(10),
    ZFJE00  numeric(14,2) not null default 0,  -- what the patient paid
    TCJJZF  numeric(14,2) not null default 0,
    GRZHZF  numeric(14,2) not null default 0,
    YBXJZF  numeric(14,2) not null default 0,
    SBTJJE  numeric(14,2) not null default 0,
    SBZHJE  numeric(14,2) not null default 0,
    YBJZRQ  varchar(8),
    YBJZSJ  varchar(8),
    YBZHYE  numeric(14,2),
    TSBZBH  varchar(20),
    BJJBIE  varchar(10),
    JJZFE0  numeric(14,2) not null default 0,
    SYBXZF  numeric(14,2) not null default 0,
    SBZFE0  numeric(14,2) not null default 0,
    BJZFE0  numeric(14,2) not null default 0,
    BCKBCS  integer not null default 0,
    GWYBZ0  numeric(14,2) not null default 0,
    FYBJE0  numeric(14,2) not null default 0,
    YLZFJE  numeric(14,2) not null default 0,
    CFDXJE  numeric(14,2) not null default 0,
    YBYL    numeric(14,2)[]         -- the 13 further amounts, in the reply's order
);
CALL kv_grant('SF_YBSF00', 'desk');
create unique index SF_YBSF00_YBDJH0 on SF_YBSF00 (YBDJH0);

-- Self-pay ratios the fee desk changed on document lines, and fee classes changed at a charge.
create table SF_ZFBLXG (
    ID0000  numeric(14) not null,   -- the document line
    BZ0000  varchar(1) not null,    -- '0' prescription line, '1' order line
    YJCFH0  varchar(20),
    SFXMID  integer,
    DJH000  numeric(14),
    YZFBL0  numeric(6,4),
    XZFBL0  numeric(6,4),
    XGYY00  varchar(100),
    OLDYB0  integer,
    CZY000  integer,
    CZYXM0  varchar(30),
    CZRQ00  varchar(8),
    CZSJ00  varchar(8)
);
CALL kv_grant('SF_ZFBLXG', 'desk');
create index SF_ZFBLXG_DJH000 on SF_ZFBLXG (DJH000);
create table SF_FBXGJL (
    DJH000  numeric(14) not null,
    JZDH00  numeric(14),
    YFBBH0  integer,
    XFBBH0  integer,
    BZ0000  varchar(100),
    CZY000  integer,
    CZYXM0  varchar(30),
    CZRQ00  varchar(8),
    CZSJ00  varchar(8)
);
CALL kv_grant('SF_FBXGJL', 'desk');

-- Discount records of a visit's documents (SFYP00 'Y' a drug of a prescription, 'N' an order item);
-- a letter-coded site stamps them with the charge's date and time, a refund books their reversal.
create table if not exists SF_YHBRJL (
    JLID00 numeric(14) primary key,
    BRID00 numeric(12),
    MZID00 numeric(12),
    GHH000 varchar(12),
    ICKH00 varchar(30),
    BRXM00 varchar(30),
    FBBH00 integer,
    YBBRLB varchar(10),
    YBLB00 varchar(10),
    YHXMID numeric(14),             -- the discount item
    SFYP00 varchar(1),
    XMBM00 numeric(14),             -- item (drug or fee item)
    MC0000 varchar(100),
    GG0000 varchar(30),
    DW0000 varchar(10),
    YDJ000 numeric(14,4),           -- price before and after the discount, its ratio
    XDJ000 numeric(14,4),
    BL0000 numeric(8,4),
    SL0000 numeric(14,4),
    ZJE000 numeric(14,2),
    SFYID0 numeric(14),
    KDKS00 integer,
    KDYS00 integer,
    YJCFH0 varchar(20),             -- the prescription or order number
    YJCFID numeric(14),             -- its line
    YHBZID numeric(14),
    JZRQ00 varchar(8),              -- charged: date YYYYMMDD and time HH24:MI:SS
    JZSJ00 varchar(8)
);
CALL kv_grant('SF_YHBRJL', 'desk');
create index if not exists SF_YHBRJL_YJCFH0 on SF_YHBRJL (YJCFH0, SFYP00);

-- What the cashier chose to send to a patient's resident health record after a settlement: one
-- row per settlement line and one closing row (FLAG00 '1'); the upload itself reads them.
create table JK_MZZYSC (
    JLID00  bigserial primary key,
    MZZYID  numeric(12),            -- the visit
    BRID00  numeric(12) not null,
    XMBH00  integer not null default 0, -- the settlement line's item; 0 on the closing row
    JZDH00  numeric(14) not null,
    JZSCBZ  varchar(1),             -- '1' this settlement goes
    MXSCBZ  varchar(1),             -- '1' this line goes
    BRSCBZ  varchar(1),             -- '1' the patient's information goes
    MZZYBZ  varchar(1),             -- '0' outpatient
    FLAG00  varchar(1),             -- '0' a line, '1' the closing row
    CZRQ00  varchar(8),
    CZSJ00  varchar(8)
);
CALL kv_grant('JK_MZZYSC', 'desk');
-- one choice per settlement line and one closing row per settlement
create unique index JK_MZZYSC_CHOICE on JK_MZZYSC (JZDH00, XMBH00, FLAG00);
