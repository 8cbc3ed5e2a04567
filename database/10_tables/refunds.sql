-- Refunds of settled fees.

-- E-wallet refunds a refund owes the patient: written in the refund's unit ('0'), closed ('1') by
-- the e-wallet journal row (SF_DZQBLS) that records them; one still open is offered again.
create table SF_DZQBTK (
    DJH000  numeric(14) primary key, -- the refund's payment document (its e-wallet line XH0000 0)
    JZDH00  numeric(14) not null,    -- the refund's new settlement
    BRID00  numeric(12) not null,
    JFJE00  numeric(14,2) not null,  -- negative
    ZT0000  varchar(1) not null default '0'
);
CALL kv_grant('SF_DZQBTK', 'read');
create index SF_DZQBTK_BRID00 on SF_DZQBTK (BRID00) where ZT0000 = '0';
