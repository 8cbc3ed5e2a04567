-- Guarantees for patients' accounts and the payment methods; the windows that write them add
-- their columns here.

create table SF_BRDB00 (            -- guarantees for patients' accounts
    DBID00  numeric(12) primary key,
    BRID00  numeric(12),
    DBJSRQ  varchar(8),             -- last day of the guarantee
    SFYX00  varchar(1) default 'Y'  -- 'Y' in force
);

create table BM_BRZFFS (            -- payment methods
    ZFFSBH  integer primary key,
    ZFFSMC  varchar(30) not null
);
