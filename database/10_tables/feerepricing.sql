-- Tariffs the fee desk reprices whole documents by: the discounted prices of a disease, and the
-- prices of the poverty rules by fee class. A document line of a listed drug or item takes the
-- tariff's price; a line not listed keeps its own.
create table sf_yhbz00 (            -- diseases that carry discounted prices
    YHBZID  numeric(14) primary key,
    YHBZMC  varchar(60) not null unique,
    PY0000  varchar(30),
    WB0000  varchar(30)
);
CALL kv_grant('sf_yhbz00', 'desk');
create table sf_yhbzmx (            -- a disease's discounted price of one drug ('Y') or charge item ('N')
    YHBZID  numeric(14) not null references sf_yhbz00 (YHBZID),
    SFYP00  varchar(1) not null check (SFYP00 in ('Y', 'N')),
    XMBM00  integer not null,       -- drug id (YPNM00) or charge item (SFDM00)
    YHDJ00  numeric(14,4) not null check (YHDJ00 >= 0),
    primary key (YHBZID, SFYP00, XMBM00)
);
CALL kv_grant('sf_yhbzmx', 'desk');
create table sf_tkbz00 (            -- poverty prices per fee-class name
    FBMC00  varchar(30) not null,
    SFYP00  varchar(1) not null check (SFYP00 in ('Y', 'N')),
    XMBM00  integer not null,
    TKDJ00  numeric(14,4) not null check (TKDJ00 >= 0),
    primary key (FBMC00, SFYP00, XMBM00)
);
CALL kv_grant('sf_tkbz00', 'desk');
