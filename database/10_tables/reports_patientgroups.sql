-- The patient-group income and the average cost per visit: the retired cadres' responsible
-- doctors, the short name of an insured-patient kind, the use flag of an invoice item and
-- the measure of a kept-figures row.

create table SF_LXFZYS (            -- responsible doctors of the hospital's retired cadres
    BRID00  numeric(12) not null,   -- patient
    YGBH00  integer not null,       -- doctor (BM_YGBM00)
    QYBZ00  varchar(1) not null default '1', -- '1' active
    XH0000  integer generated always as identity, -- the order the rows were entered: the first found
    primary key (BRID00, YGBH00)
);
CALL kv_grant('SF_LXFZYS', 'read');

alter table BM_YBBRLB add column if not exists BRLBJC varchar(20);   -- short name the lists show
alter table BM_FPXM00 add column if not exists SYBZ00 integer not null default 0;  -- 1 not in use
-- the measure a kept-figures row holds (the insured average cost's "项目")
alter table BM_YYSFTJ add column if not exists SJYSXM varchar(30);
-- the visits of a period by registration date
create index if not exists SF_BRXXB0_GHRQ00_JZYS00 on SF_BRXXB0 (GHRQ00, JZYS00);
