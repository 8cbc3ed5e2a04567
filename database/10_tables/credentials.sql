-- Database accounts: the main account's password as the workstations read it through the bootstrap
-- account, and the database version.
create table XT_DBMS00 (
    SJKYH0  varchar(30) not null,   -- database user
    SJKMM0  varchar(100),           -- password, old reversible form
    SJKKL0  varchar(200),           -- password, credential text
    SYZT00  varchar(1) default '1', -- '1' row in use
    DBBB00  varchar(30)             -- database version
);
CALL kv_grant('XT_DBMS00', 'read');
GRANT SELECT (DBBB00) ON XT_DBMS00 TO kavrel_prelogin;  -- the version the login window checks
create index XT_DBMS00_YH on XT_DBMS00 (upper(SJKYH0));
