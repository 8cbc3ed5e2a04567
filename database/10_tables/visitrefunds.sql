-- What the refund window needs of the tables, made only where an area before it has not made it
-- already (the corrections make the same).
create table if not exists BM_BRZTQK (  -- insured-patient states
    YBZXLB  varchar(10) not null,   -- insurance centre class
    YBBRLB  varchar(30) not null,   -- the state (SF_YBGHZTQKMC)
    FBBH00  integer not null,       -- fee class
    primary key (YBZXLB, YBBRLB, FBBH00)
);
CALL kv_grant('BM_BRZTQK', 'desk');
alter table YF_MZCF00 add column if not exists SRSJ00 varchar(8);  -- time priced HH24:MI:SS
create index if not exists YF_MZCF00_BCCFH0 on YF_MZCF00 (BCCFH0);
create index if not exists YJ_YW0000_CXDJH0 on YJ_YW0000 (CXDJH0);
create index if not exists SF_BRFY00_BRID00_MZH000 on SF_BRFY00 (BRID00, MZH000);
create index if not exists BM_BRXXB0_BRXM00 on BM_BRXXB0 (BRXM00);  -- the refund search by name
