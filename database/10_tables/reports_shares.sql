-- The rates the revenue-share and bonus reports apply: per department, accounting item (its code
-- at the level reported, two or four characters) and report kind ('0' the department's revenue
-- share, '1' the bonus). Department 0 stands for every department without a rate of its own.
create table SF_KSSRFCBL (
    BMBH00  integer not null,       -- department; 0 every other department
    HSXMBH  varchar(20) not null,   -- accounting item (bm_yyhsxm.BH0000)
    BBLB00  varchar(1) not null check (BBLB00 in ('0', '1')),
    FCBL00  numeric(7,4) not null check (FCBL00 >= 0 and FCBL00 <= 1), -- the share of the income
    primary key (BMBH00, HSXMBH, BBLB00)
);
CALL kv_grant('SF_KSSRFCBL', 'read');
