-- Insurance interface: the black list of insurance cards as the interface reports them, the
-- sub-centre of each administrative region, and the public-medical certificate headers.

create table IC_YBHMD0 (            -- insurance cards and their last reported state
    YBKH00  varchar(30) primary key,  -- insurance card number
    YBZXLB  varchar(10),              -- insured category of the centre
    YBID00  varchar(30),              -- insured person's number
    XM0000  varchar(50),              -- name
    ZT0000  varchar(20),              -- card state name ("有效", "挂失" ...)
    GXSJ00  timestamp(0) not null default localtimestamp(0)
);

create table BM_DQFZX0 (            -- administrative regions and their insurance sub-centres
    XZQH00  varchar(20) primary key,  -- region code
    FZXMC0  varchar(50) not null      -- sub-centre name
);

create table BM_GYZTWH (            -- public-medical certificate headers
    BRLB00  varchar(10) not null,     -- insured category
    ZTBH00  varchar(10) not null,     -- header (at most 5 bytes)
    WHR000  integer,                  -- operator who entered it
    SFYX00  varchar(1) not null default 'Y',
    FBBH00  integer not null,         -- fee class
    primary key (BRLB00, FBBH00, ZTBH00)
);
