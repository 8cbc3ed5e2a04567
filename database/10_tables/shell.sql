-- Modules of the programs and the operators' rights to them.

create table XT_XTMK00 (            -- modules, one row per module of each program
    XTDM00  varchar(10) not null,   -- system code ('4' this program, '0' integrated reports, '+' public modules)
    MKDM00  varchar(40) not null,   -- module code
    MKNBMC  varchar(60) not null,   -- internal name: the menu action's component name
    MKWBMC  varchar(100),           -- caption
    BZ0000  varchar(1) default '1', -- '0' only operator 0 holds it
    primary key (XTDM00, MKDM00)
);
CALL kv_grant('XT_XTMK00', 'read');
-- the server's module check finds a module by its internal name
create index XT_XTMK00_NAME on XT_XTMK00 (XTDM00, upper(trim(MKNBMC)));

create table XT_ZBQX00 (            -- the modules each operator group holds
    ZBDM00  varchar(20) not null,   -- group
    XTDM00  varchar(10) not null,
    MKDM00  varchar(40) not null,
    primary key (ZBDM00, XTDM00, MKDM00)
);
CALL kv_grant('XT_ZBQX00', 'read');

create table XT_YHZB00 (            -- the groups each operator belongs to
    YGBH00  integer not null,
    ZBDM00  varchar(20) not null,
    primary key (YGBH00, ZBDM00)
);
CALL kv_grant('XT_YHZB00', 'read');
