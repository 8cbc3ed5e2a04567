-- The income and registration reports' result tables: every batch with its creation time, so the
-- purge can remove old batches (kv_purge_report_results), and indexed by its batch id.

-- BM_YYSFTJ grows to the wide form the income reports fill: a row name and SFXM01 to SFXM250.
alter table BM_YYSFTJ add column BMMC00 varchar(60);
alter table BM_YYSFTJ add column CJSJ00 timestamp not null default localtimestamp;
-- the two count columns of the sheet reports take amounts too; their whole numbers stay as they are
alter table BM_YYSFTJ alter column SFXM50 type numeric, alter column SFXM51 type numeric;
do $$
begin
    for i in 21..250 loop
        if i not in (50, 51) then
            execute format('alter table BM_YYSFTJ add column SFXM%s numeric(16,2)', case when i < 10 then '0' || i else i::text end);
        end if;
    end loop;
end $$;
create index BM_YYSFTJ_CJSJ00 on BM_YYSFTJ (CJSJ00);

alter table BM_GHKSTJ add column GHKS00 numeric(16,2);
alter table BM_GHKSTJ add column CJSJ00 timestamp not null default localtimestamp;
create index BM_GHKSTJ_CJSJ00 on BM_GHKSTJ (CJSJ00);
alter table BM_XMTJ00 add column CJSJ00 timestamp not null default localtimestamp;
create index BM_XMTJ00_CJSJ00 on BM_XMTJ00 (CJSJ00);
alter table BM_ZHTJ00_TEMP00 add column CJSJ00 timestamp not null default localtimestamp;
create index BM_ZHTJ00_TEMP00_CJSJ00 on BM_ZHTJ00_TEMP00 (CJSJ00);

create table BM_GHKSTJ_KSDY00 (     -- the caption map of a batch's value columns
    ID0000  numeric(14) not null,   -- batch
    BH0000  varchar(10),            -- the column's number as text (the characters after "SFXM"/"GHKS")
    GHKSMC  varchar(100),           -- its caption, or the code of its class
    GHKSBH  numeric(14),            -- the column's number, or its department or specialty
    CJSJ00  timestamp not null default localtimestamp
);
CALL kv_grant('BM_GHKSTJ_KSDY00', 'desk');
create index BM_GHKSTJ_KSDY00_ID on BM_GHKSTJ_KSDY00 (ID0000, GHKSBH);
create index BM_GHKSTJ_KSDY00_CJSJ00 on BM_GHKSTJ_KSDY00 (CJSJ00);

create table BM_MZSRTJ (            -- two-level item rows of the income summaries
    ID0000  numeric(14) not null,
    XMBH01  varchar(20), XMMC01 varchar(60), XMJE01 numeric(16,2),
    XMBH02  varchar(20), XMMC02 varchar(60), XMJE02 numeric(16,2),
    ORDER0  integer,
    CJSJ00  timestamp not null default localtimestamp
);
CALL kv_grant('BM_MZSRTJ', 'desk');
create index BM_MZSRTJ_ID on BM_MZSRTJ (ID0000, ORDER0);
create index BM_MZSRTJ_CJSJ00 on BM_MZSRTJ (CJSJ00);

create table BM_SFYGZL_TEMP00 (     -- workload rows: a doctor, his row kind and the workload figures
    id0000  numeric(14) not null,
    YGBH00  integer,
    LB0000  integer,
    CJSJ00  timestamp not null default localtimestamp
);
CALL kv_grant('BM_SFYGZL_TEMP00', 'desk');
create index BM_SFYGZL_TEMP00_ID on BM_SFYGZL_TEMP00 (id0000, YGBH00, LB0000);
create index BM_SFYGZL_TEMP00_CJSJ00 on BM_SFYGZL_TEMP00 (CJSJ00);

-- Departments in the reports' display order, and whether they are in use.
alter table BM_BMBM00 add column PXXH00 integer;
alter table BM_BMBM00 add column CZBZ00 varchar(1) default '0';

-- The reports read fee documents and settlements by their (date, time).
create index SF_BRFY00_CZRQ00_CZSJ00 on SF_BRFY00 (CZRQ00, CZSJ00);
create index sf_jzb000_JZRQ00_JZSJ00 on sf_jzb000 (JZRQ00, JZSJ00);
-- The registration list by the moment of the registration and of its cancellation.
create index SF_BRXXB0_GHRQ00_GHSJ00 on SF_BRXXB0 (GHRQ00, GHSJ00);
create index SF_BRXXB0_THRQ00_THSJ00 on SF_BRXXB0 (THRQ00, THSJ00) where THBZ00 = '0';
