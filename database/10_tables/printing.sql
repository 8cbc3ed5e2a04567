-- Print templates: page layouts the hospital designs and keeps here; the client loads them by
-- system code (f_sysid) and template id (f_tempid). Positions and sizes inside a page are tenths of
-- a millimetre, paper sizes millimetres, font sizes points, colours 0x00BBGGRR; switches are '1'.

create table T_TEMPTYPE (           -- template kinds, the main menu's groups
    F_TEMPTYPE  integer primary key,
    F_TYPENAME  varchar(50)
);
CALL kv_grant('T_TEMPTYPE', 'desk');

create table t_ctltemp (            -- one row per template
    f_sysid         varchar(10) not null,
    f_tempid        integer not null,
    F_NameCn        varchar(100),
    F_Sql           text,
    F_Width         integer default 210,
    F_Height        integer default 297,
    F_Orientation   integer default 0,   -- 0 portrait, 1 landscape
    F_DataSrc       integer default 0,   -- 0 the template's own SQL, else the caller's data
    F_Model         integer default 0,   -- 0 one copy a page, 1 several copies a page
    F_ModelColCount integer default 1,
    F_ModelRowCount integer default 1,
    F_MENUSHOW      integer default 0,   -- 1 the menu preview offers the export
    F_Zoom          numeric(8, 2) default 1,
    F_Color         integer default 16777215,
    F_BorderColor   integer default 0,
    F_Pack          integer default 0,
    F_ModelDirect   integer default 0,
    F_TEMPTYPE      integer,
    primary key (f_sysid, f_tempid)
);
CALL kv_grant('t_ctltemp', 'desk');

create table t_CtlTemp1 (           -- kept with a template; the client reads nothing of it
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_Remark    varchar(200)
);
CALL kv_grant('t_CtlTemp1', 'desk');

create table t_CtlLabel (           -- free texts
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_NameEG    varchar(50),
    F_Caption   varchar(400),
    F_Field     varchar(100),
    F_Print     varchar(1) default '1',
    F_Visual    varchar(1) default '1',
    F_FontName  varchar(50) default '宋体',
    F_FontSize  integer default 9,
    F_FontStyle varchar(2) default '00',
    F_FontColor integer default 0,
    F_HAlign    varchar(1) default '0',
    F_VAlign    varchar(1) default '2',
    F_Disperse  varchar(1) default '0',
    F_MulLine   varchar(1) default '0',
    F_Left      integer default 0,
    F_Top       integer default 0,
    F_Height    integer default 50,
    F_Width     integer default 300
);
CALL kv_grant('t_CtlLabel', 'desk');

create table t_CtlEdit (            -- data fields
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_NameEG    varchar(50),
    F_Field     varchar(400),
    F_HAlign    varchar(1) default '0',
    F_VAlign    varchar(1) default '2',
    F_Disperse  varchar(1) default '0',
    F_Print     varchar(1) default '1',
    F_Visual    varchar(1) default '1',
    F_Left      integer default 0,
    F_Top       integer default 0,
    F_Width     integer default 300,
    F_Height    integer default 50,
    F_FontName  varchar(50) default '宋体',
    F_FontSize  integer default 9,
    F_FontStyle varchar(2) default '00',
    F_FontColor integer default 0
);
CALL kv_grant('t_CtlEdit', 'desk');

create table t_CtlDate (            -- date fields
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_NameEG    varchar(50),
    F_Field     varchar(100),
    F_Print     varchar(1) default '1',
    F_Visual    varchar(1) default '1',
    F_Left      integer default 0,
    F_Top       integer default 0,
    F_Width     integer default 300,
    F_Height    integer default 50,
    F_FontName  varchar(50) default '宋体',
    F_FontSize  integer default 9,
    F_FontStyle varchar(2) default '00',
    F_FontColor integer default 0
);
CALL kv_grant('t_CtlDate', 'desk');

create table t_CtlLine (            -- ruled lines
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_NameEG    varchar(50),
    F_Color     integer default 0,
    F_Print     varchar(1) default '1',
    F_Visual    varchar(1) default '1',
    F_Left      integer default 0,
    F_Top       integer default 0,
    F_Length    integer default 0,
    F_Direction integer default 1,       -- 1 horizontal, else vertical
    F_ThickNess integer default 1
);
CALL kv_grant('t_CtlLine', 'desk');

create table t_CtlGrid (            -- the live grid (only the first one prints)
    f_sysid         varchar(10) not null,
    f_tempid        integer not null,
    F_Sequence      integer default 0,
    F_NameEG        varchar(50),
    F_Sql           text,
    F_MasterField   varchar(50),
    F_FixRows       integer default 1,
    F_Rows          integer default 0,
    F_Pack          integer default 0,
    F_DetailColor   integer default 16777215,
    F_PrintColor    integer default 0,
    F_FixColor      integer default 16777215,
    F_LineColor     integer default 0,
    F_Visual        varchar(1) default '1',
    F_Left          integer default 0,
    F_Top           integer default 0,
    F_Width         integer default 1900,
    F_Height        integer default 2000,
    F_FixHeight     integer default 60,
    F_DetailHeight  integer default 60,
    F_FontName1     varchar(50) default '宋体',
    F_FontSize1     integer default 9,
    F_FontColor1    integer default 0,
    F_FontStyle1    varchar(2) default '10',
    F_FontName2     varchar(50) default '宋体',
    F_FontSize2     integer default 9,
    F_FontColor2    integer default 0,
    F_FontStyle2    varchar(2) default '00',
    F_PrintHeader   varchar(1) default '1',
    F_PrintDetail   varchar(1) default '1',
    F_PrintVLine    varchar(1) default '1',
    F_PrintHLine    varchar(1) default '1',
    F_Interval      integer default 0,
    F_BorderStyle   integer default 0,
    F_BorderColor   integer default 0,
    F_FillAll       varchar(1) default '0'
);
CALL kv_grant('t_CtlGrid', 'desk');

create table t_CtlGridCol (         -- grid columns; F_Sequence is the grid's
    f_sysid         varchar(10) not null,
    f_tempid        integer not null,
    F_Sequence      integer default 0,
    F_ColID         integer not null,    -- position in the grid, from 0
    F_ColCaption    varchar(200),        -- header levels joined by '|', top first
    F_ColField      varchar(200),
    F_ColAlign      integer default 0,   -- 0 left, 1 right, 2 centre
    F_ColWidth      integer default 200,
    F_ColPageType   integer default 0,   -- 0 page footer, 1 closing total, 2 both
    F_ColDataType   integer default 0,   -- 0 text or formula, 1 count, 2 sum
    F_ColDataName   varchar(200),        -- page footer text '|' closing total text
    F_ColVisual     varchar(1) default '1',
    F_ColPrint      varchar(1) default '1',
    F_ColFixed      varchar(1) default '0'
);
CALL kv_grant('t_CtlGridCol', 'desk');

create table t_sqlparams (          -- parameters of the template's SQL (":" + F_ParamName)
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_ParamID   integer default 0,
    F_ParamName varchar(50) not null,
    F_ValueType integer default 0,       -- 0 and 2 text, 1 number
    F_EditType  integer default 0,       -- kind of input in the parameter dialog
    F_ComboStr  text
);
CALL kv_grant('t_sqlparams', 'desk');

create table t_SQLlist (            -- other grid SQL texts offered in the parameter dialog
    f_sysid     varchar(10) not null,
    f_tempid    integer not null,
    F_Sequence  integer default 0,
    F_NAMECN    varchar(100),
    F_SQL       text
);
CALL kv_grant('t_SQLlist', 'desk');
