-- The integrated reports' definitions beside BB_FR3BB0: their parameters, their SQL text in
-- pieces and the parameters of their preprocessing procedures. Administrators keep them; desks
-- only read them.
create table BB_CSMX00 (            -- parameters of a report
    BBID00  integer not null references BB_FR3BB0,
    WBXH00  integer not null default 0, -- screen order
    XH0000  integer not null,       -- number within the report (the control's tag)
    CSMC00  varchar(30) not null,   -- the placeholder ":name", the procedure argument, the parameter column
    CSWBMC  varchar(60),            -- label
    CSBJLX  integer,                -- 1, 2 text edit, 3 date, 4 drop-down list, 5 look-up
    CSZLX0  integer,                -- 1 text, 2 number, 3 date
    CSZSQL  text,                   -- list or look-up SQL; a session value's name
    SFXTCS  varchar(1) not null default '0', -- '0' entered, '1' session value, '2' the preprocessing's output
    NAME00  varchar(60),            -- the function of a report read from a function
    primary key (BBID00, XH0000)
);
CALL kv_grant('BB_CSMX00', 'read');

create table BB_SQL000 (            -- a report's SQL text, piece by piece
    BBID00  integer not null references BB_FR3BB0,
    XH0000  integer not null,
    SQL000  text,
    primary key (BBID00, XH0000)
);
CALL kv_grant('BB_SQL000', 'read');

create table BB_YCLPCS (            -- the preprocessing procedure's parameters
    BBID00  integer not null references BB_FR3BB0,
    XH0000  integer not null,
    OUTBZ0  varchar(3),             -- 'IN' an input, else an output
    CSMC00  varchar(30) not null,
    CSLX00  varchar(10),            -- 'CHAR' text, 'NUMBER' number
    CSZ000  varchar(100),           -- a constant, or ':' and a report parameter's name
    primary key (BBID00, XH0000)
);
CALL kv_grant('BB_YCLPCS', 'read');
