-- The cancellation of a settlement.

-- The date a document carried before a settlement took it under its to-date (the placeholder
-- "19990101"): a cancellation gives it back.
alter table SF_BRFY00 add column if not exists JSQRQ0 varchar(8);
-- The account a document was kept on before a cash charge settled it (JFLBID 0 then): a
-- cancellation puts it back there, owed by the account again.
alter table SF_BRFY00 add column if not exists JSQLB0 integer;

-- The scheme's reversal of an insured settlement's document: the request is kept here on the short
-- connection before it is sent and the reply after, so that a cancellation rolled back afterwards,
-- or ended by a crash, is completed by the next one from the kept reply without a second reversal.
create table SF_YBCXDJ (
    CXDJH0  varchar(40) primary key, -- the scheme's document reversed
    JZDH00  numeric(14) not null,    -- the settlement it belongs to
    BRID00  numeric(12),
    CZLBMC  varchar(40) not null,    -- the reversal operation sent
    DJLSH0  varchar(40),             -- the reversal's serial from the reply
    YBXX00  text,                    -- the reply as received
    ZT0000  varchar(1) not null,     -- '0' sent, answer unknown; '1' answered; '2' used by a reversal settlement
    CXJZDH  numeric(14),             -- the reversal settlement that used it
    CZY000  integer,
    GZZH00  varchar(300),            -- the workstation and folder it was sent from
    FSSJ00  timestamp(0) not null default localtimestamp(0)
);
CALL kv_grant('SF_YBCXDJ', 'desk');
