-- The departments each operator may log into, per program, in the order the login lists them.
create table XT_YHBMQX (
    XTDM00  varchar(10) not null,
    YGBH00  integer not null,
    BMBH00  integer not null,
    PLXH00  integer default 0,      -- order in the list
    primary key (XTDM00, YGBH00, BMBH00)
);
