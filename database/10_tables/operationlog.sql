-- The patients' operation log the fee-category query reads, and the look-up indexes of the system's
-- operation log: its moments (date, time) and a trigram index for the content search ("contains").

create table BM_BRCZRZ (            -- patient operation log: one row per change of a patient's data
    CZID00  bigint generated always as identity primary key,
    BRID00  numeric(12) not null,   -- patient
    BZ0000  varchar(30) not null,   -- kind ("门诊费别修改" a fee-category change at the outpatient desk)
    CZRQ00  varchar(8) not null,    -- date YYYYMMDD
    CZSJ00  varchar(8),             -- time HH24:MI:SS
    CZY000  integer,                -- operator number and name
    CZYXM0  varchar(30),
    OLDXX0  varchar(100),           -- the old and the new value
    NEWXX0  varchar(100)
);
CALL kv_grant('BM_BRCZRZ', 'read');
create index BM_BRCZRZ_BZ_CZRQ on BM_BRCZRZ (BZ0000, CZRQ00);

create extension if not exists pg_trgm;
create index XT_XTCZRZ_CZRQ00_CZSJ00 on XT_XTCZRZ (CZRQ00, CZSJ00);
create index XT_XTCZRZ_CZNR00_TRGM on XT_XTCZRZ using gin (CZNR00 gin_trgm_ops);
