-- The railway scheme's catalogue as downloaded and the hospital's match records sent to it.
-- BM_YBSFXM_GTYB only grows: each download adds a whole new set of rows, each with its own GXXLH0;
-- a reader takes the newest row of a code (the highest GXXLH0).
create table BM_YBSFXM_GTYB (
    GXXLH0  bigint primary key,            -- SQ_BM_YBSFXM_GTYB_GXXLH0
    SFYP00  varchar(1) not null check (SFYP00 in ('N', 'Y')),  -- 'Y' a drug
    XMBH00  varchar(30) not null,          -- the scheme's code
    XMMC00  varchar(200) not null,
    XMDJ00  numeric(14,4) not null default 0,
    PYSM00  varchar(50),
    WBSM00  varchar(50),
    YPDL00  varchar(10),                   -- '0' for treatment items, else the drug's item type
    YPDLMC  varchar(50),
    YPJX00  varchar(100),                  -- dosage form
    SCCJ00  varchar(200),                  -- maker
    YPGG00  varchar(100),                  -- strength and pack
    XMDW00  varchar(20),
    YPYBLB  varchar(10),                   -- the drug's staple flag
    XZSJ00  timestamp(0) not null default localtimestamp(0)  -- when it was downloaded
);
CALL kv_grant('BM_YBSFXM_GTYB', 'desk');
create index BM_YBSFXM_GTYB_CODE on BM_YBSFXM_GTYB (SFYP00, XMBH00, GXXLH0 desc);

-- One record per hospital item or drug sent to the scheme: recorded before the upload, then
-- accepted (effect_date and serial_match) or refused (reason; sent again at the next upload).
create table BM_PPXX00_GTYB (
    SFYP00       varchar(1) not null check (SFYP00 in ('N', 'Y')),
    hosp_sfxmid  integer not null,          -- SFXMID: the hospital's item or drug id
    match_type   varchar(2),                -- '0' treatment item, '1' drug
    hosp_code    varchar(30),
    hosp_name    varchar(200),
    hosp_model   varchar(100),
    price        numeric(14,4),
    item_code    varchar(30),               -- the scheme's code
    item_name    varchar(200),
    model_name   varchar(100),
    edit_staff   varchar(30),               -- the operator's login id
    edit_man     varchar(50),
    effect_date  varchar(8),                -- "YYYYMMDD" the scheme accepted it; empty until then
    serial_match varchar(50),
    reason       varchar(500),
    edit_time    timestamp(0) not null default localtimestamp(0),
    primary key (hosp_sfxmid, SFYP00)
);
CALL kv_grant('BM_PPXX00_GTYB', 'desk');
create index BM_PPXX00_GTYB_CODE on BM_PPXX00_GTYB (hosp_code, SFYP00);
