-- Settlements, their invoices and lines, invoice books and what the invoice layouts look up.

create table SF_PJSYMX (            -- invoice lines by fee category
    PJH000  numeric(14) not null,
    XMBH00  integer not null,
    XMMC00  varchar(40) not null,
    XMJE00  numeric(14,2) not null,
    ZFBL00  numeric(6,4) not null default 0,
    QZFJE0  numeric(14,2) not null default 0   -- fully self-paid part of the amount
);
CALL kv_grant('SF_PJSYMX', 'read');
create index SF_PJSYMX_PJH000 on SF_PJSYMX (PJH000, XMBH00);

create table SF_FPPDXH (            -- pharmacy queue number of a settlement, taken once
    JZDH00  numeric(14) primary key,
    PDXH00  integer not null
);
CALL kv_grant('SF_FPPDXH', 'desk');
create sequence SQ_SF_FPPDXH;
CALL kv_grant('SQ_SF_FPPDXH', 'desk');

create table BM_TSBZB0 (            -- special diseases
    BH0000  varchar(20) primary key,
    MC0000  varchar(60),
    YBZXLB  varchar(10) default '0' -- disease group: the insurance centre's category
);
CALL kv_grant('BM_TSBZB0', 'desk');
create table YF_MZCF00 (            -- outpatient prescriptions
    CFLSH0  numeric(14) primary key,
    DJH000  numeric(14) not null default 0, -- the fee document that charged it; 0 while unbilled
    BRID00  numeric(12),
    GHH000  varchar(12),            -- registration number of the visit
    YFBMBH  integer,                -- pharmacy (department)
    YSGZH0  integer,                -- prescribing doctor
    SRRQ00  varchar(8),             -- date priced
    SRSJ00  varchar(8),             -- time priced HH24:MI:SS
    CFLX00  varchar(20),            -- prescription kind ("西药", "中草药")
    CFZT00  varchar(1) not null default '0', -- '0' not yet dispensed
    BCCFH0  numeric(14),            -- the prescription a refund copy was made from
    ZYDJS0  integer not null default 0,      -- herbal decoction doses
    ZYMRCS  integer,                -- herbal doses a day
    ZYDJFY  numeric(14,2) not null default 0, -- additional fee
    TSBZBH  varchar(12),            -- special disease the prescription was written for
    -- The cash-charge lock: '1' while a fee desk holds the prescription. The holder is the desk's
    -- login (XT_XTRZ00 serial), its window and the database session that took it, so a lock whose
    -- session is gone counts as free.
    SFXJJZ  varchar(1) not null default '0',
    SDRZH0  numeric(14),            -- holder: login-log serial
    SDCKID  integer,                -- holder: the window of that login
    SDGZZ0  varchar(60),            -- holder: workstation, for the message
    SDPID0  integer,                -- holder: server process of the session
    SDKSSJ  timestamptz,            -- holder: start of that session
    FJFDJH  numeric(14),            -- fee document the pharmacy handed its drugs over on (treatment sheets)
    BRXM00  varchar(30),            -- a walk-in's name and sex as the fee desk took them
    XB0000  varchar(4),
    YPDLBH  varchar(10),            -- drug class (BM_YPLB00): '0' Western, '1' patent, '2' herbal
    -- what the pricing desks write beside the landed columns
    GHID00  numeric(12),            -- the visit; empty for a walk-in buyer
    CSRQ00  varchar(8),             -- birth date YYYYMMDD
    YSXM00  varchar(30),            -- prescribing doctor's name as typed
    SSKS00  varchar(20),            -- the doctor's department
    GHKS00  varchar(20),            -- the visit's department, or the one a walk-in buyer gave
    CFSRBZ  varchar(1) not null default '0', -- '0' a doctor's station, '2' the charging desk
    ZYTS00  varchar(8) not null default '1', -- herbal doses; '1' for other classes
    CZY000  integer,                -- operator who saved it last
    CFZJE0  numeric(14,2) not null default 0, -- total as the desk rounded it
    CFXZ00  varchar(1) not null default '0', -- '0' ordinary, else the controlled class of its drugs
    -- raised by every save: a desk that loaded an older one is refused
    CFBBH0  integer not null default 0
);
create index YF_MZCF00_GHH000 on YF_MZCF00 (GHH000, CFSRBZ, CFZT00);
CALL kv_grant('YF_MZCF00', 'desk');
create index YF_MZCF00_DJH000 on YF_MZCF00 (DJH000);
create index YF_MZCF00_BRID00 on YF_MZCF00 (BRID00, GHH000);
create index YF_MZCF00_BCCFH0 on YF_MZCF00 (BCCFH0);  -- the reversals of a prescription
-- when the pharmacy dispensed it (the in-house preparations report counts by it); empty until then
alter table YF_MZCF00 add column FYRQ00 varchar(8), add column FYSJ00 varchar(8);
create index YF_MZCF00_FYRQ00 on YF_MZCF00 (FYRQ00) where FYRQ00 is not null;
create table YF_CFDL00 (            -- pharmacy call queue
    DLXH00  numeric(14) primary key,
    CFLSH0  numeric(14) not null,
    PHBZ00  varchar(1) not null default '0'   -- '0' waiting, '2' called, '3' announced on the invoice
);
CALL kv_grant('YF_CFDL00', 'desk');
create index YF_CFDL00_CFLSH0 on YF_CFDL00 (CFLSH0);

create table BM_KPYHDY (            -- operators' accounts at the external invoicing system
    XKH000  varchar(20) not null,   -- the operator's login id
    USER00  varchar(30) not null,   -- user name at the invoicing system
    TZH000  varchar(30),            -- account
    PWS000  varchar(200),           -- password: credential text under the installation's key
    SYZT00  varchar(1) not null default '1'  -- '1' active
);
CALL kv_grant('BM_KPYHDY', 'desk');
create index BM_KPYHDY_XKH000 on BM_KPYHDY (upper(XKH000)) where SYZT00 = '1';

-- The Panyu employee scheme's result of a charged settlement, written by the scheme's fee entry
-- with CXZT00 '1'; a refund adds a negated copy and marks the charged row '-1'.
create table SF_PYYBDJ (            -- Panyu scheme registrations of settlements
    JZDH00  numeric(14) not null,   -- 0 while the submission is not charged
    PJZJLH  varchar(30),            -- the scheme's visit number
    CXZT00  varchar(2) not null default '1',  -- '0' submitted, '1' charged, '-1' reversed by a refund (and its negated copy)
    BRID00  numeric(12),
    BRXM00  varchar(30),
    PYWLSH  varchar(40),            -- the submission's serial, later the charge's fee document
    PTZSPH  varchar(40),            -- approval number of the chosen special disease
    PBZDM0  varchar(20),            -- chosen disease code
    PJSYWH  varchar(40),            -- the scheme's settlement business number
    PYSGH0  varchar(20),            -- doctor's licence number
    JZLB00  varchar(4),             -- visit kind: "13" limited items, "22" special items
    GMSFZH  varchar(20),            -- identity card number
    JCXMLB  varchar(4),             -- check-item class ("9" special items, booked in SF_PYMTCFMX)
    PZJE00  numeric(14,2),          -- the scheme's total
    SBZFJE  numeric(14,2),          -- paid by the pooled fund
    ZFJE00  numeric(14,2),          -- self-pay: total less the fund's part
    ZDZFJE  numeric(14,2),
    ZHZFJE  numeric(14,2),
    QFJE    numeric(14,2),
    GRZFJE1 numeric(14,2),
    GRZFJE2 numeric(14,2),
    GRZFJE3 numeric(14,2),
    CXZFJE  numeric(14,2),
    BCZFJE  numeric(14,2),
    BCYLZF  numeric(14,2),
    TJRQ00  varchar(8),             -- written on, server date YYYYMMDD
    TJSJ00  varchar(8),             -- at HH:MM:SS
    SKR000  numeric(8),             -- operator
    SKRXM0  varchar(20),
    ZGLB00  varchar(10),            -- person class
    YBKH00  varchar(30),            -- scheme card number
    SBDJH0  numeric(14),            -- the pooled-fund document of the charge
    ZFDJH0  numeric(14)             -- the payment document of the charge
);
CALL kv_grant('SF_PYYBDJ', 'read');
create index SF_PYYBDJ_JZDH00 on SF_PYYBDJ (JZDH00);
create index SF_PYYBDJ_PJZJLH on SF_PYYBDJ (BRID00, PJZJLH, PJSYWH);

-- The Panyu residents' scheme's result of a charged settlement, as SF_PYYBDJ.
create table SF_PYJMYB (
    BRID00  numeric(12) not null,
    BRXM00  varchar(30),
    JZDH00  numeric(14) not null,
    CXZT00  varchar(2) not null default '1',  -- '1' charged, '-1' reversed by a refund
    PYWLSH  varchar(40),
    PTZSPH  varchar(40),
    PBZDM0  varchar(20),
    PJZJLH  varchar(30),
    PJSYWH  varchar(40),
    JZLB00  varchar(4),
    RYLB    varchar(20),            -- person category
    XM      varchar(30),
    XB      varchar(4),
    CSNY    varchar(10),            -- born
    GMSFHM  varchar(20),
    DWMC    varchar(60),
    LXRDH   varchar(30),
    ZKBH    varchar(30),
    ZYH     varchar(30),
    BQDM    varchar(40),
    RYRQ    varchar(20),
    CYRQ    varchar(20),
    RYZD    varchar(60),
    CYZD    varchar(60),
    BZDM    varchar(20),
    ZFYY    varchar(60),
    DEJSBZ  varchar(4),
    YLFYZE  numeric(14,2),          -- total
    SBZFJE  numeric(14,2),          -- paid by the scheme
    QFJE    numeric(14,2),
    GRZFJE1 numeric(14,2),
    GRZFJE2 numeric(14,2),
    CXZFJE  numeric(14,2),
    ZFJE00  numeric(14,2)
);
CALL kv_grant('SF_PYJMYB', 'read');
create index SF_PYJMYB_JZDH00 on SF_PYJMYB (JZDH00, BRID00);
create index SF_PYJMYB_PJZJLH on SF_PYJMYB (BRID00, PJZJLH, PJSYWH);

-- The Panyu special items of a settlement (item class "9"), written by SP_SF_GDPYMT_CFMX: each
-- item charged ('1'); a refund marks them '-1' with a negated copy.
create table SF_PYMTCFMX (
    JLID00  bigserial primary key,
    JZJLH0  varchar(30) not null,   -- the scheme's visit number
    JZDH00  numeric(14) not null,
    XMXH00  integer not null,
    YYBH00  varchar(20),
    GMSFHM  varchar(20),
    ZYH000  varchar(30),
    RYRQ00  varchar(20),
    FYRQ00  varchar(20),
    XMBH00  varchar(20),
    XMMC00  varchar(60),
    FLDM00  varchar(10),
    YPGG00  varchar(30),
    YPJX00  varchar(20),
    JG0000  numeric(19,4),
    MCYL00  numeric(12,2),
    JE0000  numeric(14,2),
    KJJE00  numeric(14,2),
    ZFBL00  numeric(6,4),
    CXZT00  varchar(2) not null default '1',
    CZY000  integer,
    CZSJ00  timestamp not null default localtimestamp(0)
);
CALL kv_grant('SF_PYMTCFMX', 'read');
create index SF_PYMTCFMX_JZJLH0 on SF_PYMTCFMX (JZJLH0, JZDH00);

-- The Panyu bridges' reversals of a refund, kept on the short connection before each is sent: a
-- retry after the scheme confirmed one sends nothing again.
create table SF_PYYBCXJL (
    JLID00  bigserial primary key,
    BRID00  numeric(12) not null,
    PJZJLH  varchar(30) not null,
    XZLX00  varchar(4) not null,    -- 'PY' employees, 'JM' residents
    ZT0000  varchar(1) not null default '0',  -- '0' sent, answer unknown; '1' reversed; '2' refused
    JGDM00  varchar(20),            -- the bridge's result
    CZY000  integer,
    FSSJ00  timestamp not null default localtimestamp(0),
    WCSJ00  timestamp
);
CALL kv_grant('SF_PYYBCXJL', 'desk');
create index SF_PYYBCXJL_PJZJLH on SF_PYYBCXJL (PJZJLH, BRID00);

-- The residents' bookings of the front-server scheme (one per charged settlement, CXZT00 '1'), read
-- by the upload limits; a refund marks the booking '-1' with a negated copy, itself '-1' (the
-- reversal, never a live booking), and books what is kept.
create table SF_JMYBB0 (
    JLID00  bigserial primary key,
    BRID00  numeric(12) not null,
    BRXM00  varchar(30),
    BRSFBH  varchar(20),            -- the person's identity document number
    YBGHH0  varchar(30),            -- the scheme's visit registration
    YBKH00  varchar(30),
    JZDH00  numeric(14) not null,
    JZLB00  varchar(10),
    SFRQ00  varchar(8) not null,    -- booked on, "YYYYMMDD"
    ZJE000  numeric(14,2) not null, -- total
    YBZFJE  numeric(14,2) not null default 0,  -- paid by the scheme
    CXZT00  varchar(2) not null default '1',
    CZY000  integer,
    CZYXM0  varchar(30)
);
CALL kv_grant('SF_JMYBB0', 'read');
create index SF_JMYBB0_JZDH00 on SF_JMYBB0 (JZDH00, BRID00);
create index SF_JMYBB0_BRSFBH on SF_JMYBB0 (BRSFBH, SFRQ00);
-- a settlement business number stands for one live submission
create unique index SF_PYYBDJ_PJSYWH on SF_PYYBDJ (PJSYWH) where PJSYWH is not null and CXZT00 in ('0', '1');

-- The desk's journal of submissions to the employee scheme: written on the short connection before
-- the submission goes out, completed with the scheme's answer, so a settlement the scheme made is
-- never without a local trace, whatever becomes of the desk.
create table SF_PYYBJL (
    JLID00  bigserial primary key,
    BRID00  numeric(12) not null,
    PYWLSH  varchar(20) not null,
    ZT0000  varchar(1) not null default '0',  -- '0' sent, answer unknown; '1' recorded; '2' withdrawn;
                                              -- '3' withdrawal failed; '4' not settled by the scheme
    PJZJLH  varchar(30),
    PJSYWH  varchar(30),
    PZJE00  numeric(14,2),
    CZY000  numeric(8) not null,
    GZZMC0  varchar(60),            -- the workstation
    KSSJ00  timestamp not null default localtimestamp(0),
    JSSJ00  timestamp,
    BZ0000  varchar(200)            -- why it is still open
);
CALL kv_grant('SF_PYYBJL', 'read');
create index SF_PYYBJL_OPEN on SF_PYYBJL (ZT0000) where ZT0000 in ('0', '3');

-- Railway scheme registrations of settlements. A refund's reversal (SP_SF_GTYBDJ_CXREG0) adds a
-- negated copy, itself '-1' (the reversal, never a live charge), and marks the charged row '-1'.
create table SF_GTYBDJ (
    BRID00  numeric(12) not null,
    JZDH00  numeric(14) not null,
    ZHYE00  numeric(14,2),          -- scheme account balance
    CXZT00  varchar(2) not null default '1',  -- '1' charged, '-1' reversed by a refund
    PWYXLH  varchar(40),            -- the scheme's business serial of the settlement
    PWYLX0  varchar(4),             -- sub-scheme: 11 普通, 13 门慢, 16 门特
    PZJE00  numeric(14,2),          -- the scheme's total
    PGRBH0  varchar(40),            -- the insured person's number at the scheme
    PGRZH0  numeric(14,2),          -- paid from the personal account
    BRXM00  varchar(30),
    PYWLSH  varchar(40),            -- the desk's business serial sent with the charge
    PBZDM0  varchar(40),            -- disease code
    PSFZH0  varchar(20),            -- identity card number
    PBXH00  varchar(40),            -- insurance number
    PJZYS0  varchar(30),            -- the visit's doctor
    SKY000  varchar(30),            -- the cashier of the charge
    PTCJJ0  numeric(14,2),          -- the scheme's shares: pooled fund,
    PZDJB0  numeric(14,2),          -- serious illness,
    PLXBX0  numeric(14,2),          -- retired,
    PWYBZ0  numeric(14,2),          -- rail staff allowance,
    PQYBZ0  numeric(14,2),          -- enterprise allowance,
    PJSZY0  numeric(14,2),          -- occupational injury,
    PSYBZ0  numeric(14,2),          -- maternity,
    PXJZF0  numeric(14,2)           -- and cash paid by the patient
);
CALL kv_grant('SF_GTYBDJ', 'read');
create index SF_GTYBDJ_JZDH00 on SF_GTYBDJ (JZDH00, BRID00);
create index SF_GTYBDJ_PWYXLH on SF_GTYBDJ (PWYXLH, BRID00);

-- Reversals of railway settlements sent to the scheme: the row is written ('0') on the short
-- connection before the reversal goes out and completed with its answer, so a refund that comes
-- back to a serial knows whether the scheme reversed it already.
create table SF_GTYBCXJL (
    JLID00  bigserial primary key,
    BRID00  numeric(12) not null,
    PWYXLH  varchar(40) not null,
    PWYLX0  varchar(4) not null,
    ZT0000  varchar(1) not null default '0',  -- '0' sent, answer unknown; '1' reversed; '2' refused
    JGDM00  varchar(20),            -- the run's result
    JGXX00  varchar(1024),          -- the library's message
    CZY000  integer,
    FSSJ00  timestamp not null default localtimestamp(0),
    WCSJ00  timestamp
);
CALL kv_grant('SF_GTYBCXJL', 'desk');
create index SF_GTYBCXJL_PWYXLH on SF_GTYBCXJL (PWYXLH, BRID00);

create table sf_zrkpqk (            -- hand-overs to and voids at the external invoicing system
    zrkpid  numeric(14) primary key,  -- sq_sf_zrkpqk_zrkpid
    plbh00  varchar(20),            -- ticket type
    jzdh00  numeric(14) not null default 0,  -- settlement; 0 for a registration invoice
    ghh000  varchar(12),            -- registration number of a registration invoice
    pjxh00  varchar(50),            -- ticket number
    zrrq00  varchar(8),             -- server date yyyymmdd
    zrsj00  varchar(8),             -- server time hh24:mi:ss
    czy000  integer,
    czyxm0  varchar(30),
    pjzt00  varchar(1) not null,    -- '0' hand-over for issue, '1' void
    cgbz00  varchar(1) not null,    -- '1' succeeded, '0' failed (or not answered), '2' sent again
    bz0000  varchar(200)            -- the system's reply, first 200 characters
);
CALL kv_grant('sf_zrkpqk', 'desk');
create index sf_zrkpqk_jzdh00 on sf_zrkpqk (jzdh00, zrkpid) where jzdh00 <> 0;
create index sf_zrkpqk_failed on sf_zrkpqk (cgbz00) where cgbz00 = '0';
-- the re-transfer window: one operator's failed rows of a period
create index sf_zrkpqk_czy000 on sf_zrkpqk (czy000, zrrq00, zrsj00) where cgbz00 = '0';

-- The reduction mark of a fee line: '2' a line given as a discount, summed on the template invoice
-- of the sites that print their reduction totals.
alter table SF_FYMX00 add column if not exists JMBZ00 varchar(1);

-- the prescription's drugs fetched by the patient himself (dispensing outside the pharmacy window)
alter table YF_MZCF00 add column if not exists SFKSLY varchar(1) default 'N';
-- the open-item checks of an account's close-out read a patient's items by date
create index if not exists YF_MZCF00_BRID00_SRRQ00 on YF_MZCF00 (BRID00, SRRQ00);
