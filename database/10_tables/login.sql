-- The departments each operator may log into, per program, in the order the login list shows them.
create table XT_YHBMQX (
    YGBH00  integer not null,
    XTDM00  varchar(10) not null,
    BMBH00  integer not null,
    PLXH00  integer default 0,      -- place in the operator's list
    primary key (YGBH00, XTDM00, BMBH00)
);
CALL kv_grant('XT_YHBMQX', 'read');
