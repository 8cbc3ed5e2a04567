-- The employee scheme's monthly hand-overs of radiotherapy and chemotherapy checks: the hand-over
-- rows stand in SF_PYJJXX under visit class '22' (beside the limited items' '13'); the scheme's
-- summary and its detail per visit.
create table SF_FHXMHZ (
    JJYWH     varchar(40) not null,
    YYBH      varchar(20),
    ZGLB      varchar(10),               -- person category
    ZYRC      numeric(12), ZYRS numeric(12),
    ZYCR      varchar(20),               -- interval, as the scheme gives it
    YLFYZE    numeric(14,2), ZFJE numeric(14,2), QFJE numeric(14,2),
    JBYLFDZF  numeric(14,2), JBYLTCZF numeric(14,2),
    DBRS      numeric(12), DBRC numeric(12),   -- persons and visits in the major-illness band
    BCYLFDZF  numeric(14,2), BCYLTCZF numeric(14,2),
    SQJJBFJE  numeric(14,2)
);
CALL kv_grant('SF_FHXMHZ', 'read');
create index SF_FHXMHZ_JJYWH on SF_FHXMHZ (JJYWH);

create table SF_FHXMMX (
    JJYWH     varchar(40) not null,
    XH        integer not null,
    ZGXM      varchar(60), SFZHM varchar(30), ZGLB varchar(10), JZJLH varchar(40),
    CYZD      varchar(200), BZDM varchar(20),
    YLFZE     numeric(14,2), ZFJE numeric(14,2), QFJE numeric(14,2),
    JBYLFDZF  numeric(14,2), JBYLTCZF numeric(14,2), BCYLFDZF numeric(14,2), BCYLTCZF numeric(14,2),
    TCJZJE    numeric(14,2)
);
CALL kv_grant('SF_FHXMMX', 'read');
create index SF_FHXMMX_JJYWH on SF_FHXMMX (JJYWH, XH);

-- The employee scheme's settlement lists read charged records by day or by the scheme's visit number.
create index if not exists SF_PYYBDJ_CXZT00_TJRQ00 on SF_PYYBDJ (CXZT00, TJRQ00);
create index if not exists SF_PYYBDJ_JZJLH on SF_PYYBDJ (PJZJLH);
