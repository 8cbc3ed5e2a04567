-- Receipt types, receipt books, receipt use and the cashiers' hand-in sheets; the windows that
-- write them add their columns here.

create table BM_PJLYQK (            -- receipt books handed out
    PJLYID  numeric(12) primary key,
    PJLXBM  integer,                -- receipt type
    PJSYR0  integer,                -- holder
    SYBZ00  varchar(1) default 'N', -- 'Y' the book in use
    PJDQH0  varchar(20)             -- current receipt number
);
