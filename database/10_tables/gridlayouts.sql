-- Operators' saved column layouts of the data grids, one row per column.
create table XT_ZDYLXS (
    YGBH00  integer not null,       -- operator
    BMBH00  integer not null,       -- login department
    DLXTMC  varchar(50) not null,   -- system name
    CTMC00  varchar(100) not null,  -- window (component name)
    DBGRIN  varchar(100) not null,  -- grid (component name)
    LS0000  integer not null,       -- column position, from 0
    SFXS00  varchar(1),             -- 'Y' visible, 'N' hidden
    FLDNME  varchar(100),           -- field name
    CPTNNE  varchar(200),           -- title caption
    WIDTH00 integer                 -- width in pixels
);
CALL kv_grant('XT_ZDYLXS', 'desk');
create index XT_ZDYLXS_CT on XT_ZDYLXS (YGBH00, BMBH00, CTMC00);
