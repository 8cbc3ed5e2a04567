-- The hospital's ICD diagnoses and the railway scheme's disease catalogue. A diagnosis maps to the
-- railway code through XT_ICD900.GTICD9 (empty: not mapped); the railway fee entry reads it.
create table XT_ICD900 (
    ICD900  varchar(20) primary key,
    JBMC00  varchar(100) not null default '',
    PYSM00  varchar(50) not null default '',
    WBSM00  varchar(50) not null default '',
    GTICD9  varchar(20)
);
CALL kv_grant('XT_ICD900', 'desk');
create index XT_ICD900_GTICD9 on XT_ICD900 (GTICD9);

create table SF_GTICD9 (
    GTICD9  varchar(20) primary key,
    JBMC00  varchar(100) not null default '',
    PYSM00  varchar(50) not null default '',
    WBSM00  varchar(50) not null default ''
);
CALL kv_grant('SF_GTICD9', 'desk');
