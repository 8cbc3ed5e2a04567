-- The refund window's own tables and columns. Written so that a table or column another area
-- creates first stays as that area made it.
create table if not exists BM_BRZTQK (  -- insured-patient states that may be charged without an insurance registration
    YBZXLB  varchar(10) not null,   -- insurance class of the patient (BM_BRXXB0.YBLB00)
    YBBRLB  varchar(10) not null,   -- the state (SF_YBGHZTQKMC)
    FBBH00  integer not null,       -- fee class
    ZTMC00  varchar(30),            -- state name
    primary key (YBZXLB, YBBRLB, FBBH00)
);
alter table YF_MZCF00 add column if not exists SRSJ00 varchar(8);  -- time priced HH24:MI:SS
create index if not exists YF_MZCF00_BCCFH0 on YF_MZCF00 (BCCFH0);
create index if not exists YJ_YW0000_CXDJH0 on YJ_YW0000 (CXDJH0);
create index if not exists SF_BRFY00_BRID_MZH on SF_BRFY00 (BRID00, MZH000);
create index if not exists BM_BRXXB0_BRXM00 on BM_BRXXB0 (BRXM00);  -- the refund search by name
