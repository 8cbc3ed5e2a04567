-- Dictionaries the parameter loader reads beside the parameter tables.

create table IC_YBBRLB (            -- insured-patient categories (insurance centres)
    FBBH00  integer not null,       -- patient fee class
    YBLB00  varchar(10) not null,   -- category; 'Z' is the railway scheme
    YBMC00  varchar(50),            -- centre name
    primary key (YBLB00, FBBH00)
);

create table BM_YYSFXM (            -- fee items
    SFXMID  integer primary key,
    XMMC00  varchar(100),           -- item name
    SFJE00  numeric(14,4),          -- price
    MZFPID  integer                 -- outpatient invoice item (BM_FPXM00)
);

create table BM_YBBCLX (            -- reply keys of the insurance interface's extra amounts
    YBYLZD  varchar(10) primary key,  -- 'YBYL01' .. 'YBYL13': the amount's number
    YBBL00  varchar(50)               -- the key in the reply
);
