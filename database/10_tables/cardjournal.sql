-- The card-business journal and the card sales report's result rows.

-- One row per card business: written by the card desk's entries in the unit of the business
-- itself, so a business that is rolled back leaves no row. YWCZ00 (the view VW_SF_ICYWLS names it):
-- '0' stocked, '1' sold to a patient, '2' sold to a staff member, '3' reported lost, '4' voided,
-- '5' a void card collected, '6' loss cancelled, '7' a blank card made again, '8' an insurance card
-- registered, '9' another hospital's card registered, 'C' returned with the account closed,
-- 'D' taken back in a card change.
create sequence SQ_IC_YWLS00_YWLSH0;
CALL kv_grant('SQ_IC_YWLS00_YWLSH0', 'owner');
create table IC_YWLS00 (
    YWLSH0  bigint primary key default nextval('SQ_IC_YWLS00_YWLSH0'),
    ICKH00  varchar(40) not null,   -- card number
    KLDH00  varchar(20),            -- card kind at the business
    ICKLB0  varchar(1),             -- card class at the business
    YWCZ00  varchar(1) not null,    -- business code (above)
    BRID00  numeric(12),            -- patient holding the card
    CKYGBH  integer,                -- staff member holding the card
    FSJE00  numeric(14,2) not null default 0, -- amount taken (a card's deposit); 0 a free card
    YGBH00  integer not null,       -- operator
    CZRQ00  varchar(8) not null,    -- YYYYMMDD
    CZSJ00  varchar(8) not null,    -- HH24:MI:SS
    BZ0000  varchar(100)
);
CALL kv_grant('IC_YWLS00', 'read');
create index IC_YWLS00_CZRQ00_YWCZ00 on IC_YWLS00 (CZRQ00, YWCZ00);
-- the business list's period and its newest-first order
create index IC_YWLS00_CZRQ00_CZSJ00 on IC_YWLS00 (CZRQ00, CZSJ00);
create index IC_YWLS00_ICKH00 on IC_YWLS00 (ICKH00);

-- The card sales report: one batch per run (CXLSH0), one row per cashier and, for all cashiers,
-- a total row; PXXH00 the order.
create sequence SQ_SF_ICSYQK_CXLSH0;
CALL kv_grant('SQ_SF_ICSYQK_CXLSH0', 'owner');
create table SF_ICSYQK (
    CXLSH0  numeric(14) not null,   -- query serial
    PXXH00  integer not null,
    YGBH00  varchar(40),            -- the cashier as shown (name and badge, or "合计")
    ZMCS00  integer not null default 0, -- cards sold
    ZTKS00  integer not null default 0, -- cards taken back
    ZBFS00  integer not null default 0, -- cards voided
    ZYXS00  integer not null default 0, -- of the cards sold, those patients still hold
    CJSJ00  timestamp not null default localtimestamp
);
CALL kv_grant('SF_ICSYQK', 'desk');
create index SF_ICSYQK_CXLSH0 on SF_ICSYQK (CXLSH0, PXXH00);
create index SF_ICSYQK_CJSJ00 on SF_ICSYQK (CJSJ00);
