-- The item sets of the special-fee statistics: each row puts one fee item into one named report of
-- one statistics target ('0' this client's system, '1' the others). The reports read the names.
create table XT_TSTJXM (
    BBMC00  varchar(100) not null check (trim(BBMC00) <> ''),
    SFXMID  integer not null,
    TJDX00  varchar(1) not null check (TJDX00 in ('0', '1')),
    primary key (BBMC00, SFXMID, TJDX00)
);
CALL kv_grant('XT_TSTJXM', 'desk');

-- The self-pay proportion of each invoice item for the patients of a fee category, insurance centre
-- and patient class, outpatient ('1'), inpatient ('2') or both ('3').
create table BM_TYJZBL (
    FBBH00  integer not null,
    YBZXLB  varchar(10) not null,
    YBBRLB  varchar(10) not null,
    FPXMID  integer not null,
    ZFBL00  numeric(5,4) not null check (ZFBL00 between 0 and 1),
    MZZYBZ  varchar(1) not null check (MZZYBZ in ('1', '2', '3')),
    unique (FBBH00, YBZXLB, YBBRLB, FPXMID, MZZYBZ)
);
CALL kv_grant('BM_TYJZBL', 'desk');

-- "3" (both) stands alone for an item: never beside "1" or "2". Two desks saving one combination
-- are taken one after the other, so neither misses the other's row.
create function kv_tyjzbl_scope() returns trigger language plpgsql as $$
begin
    perform pg_advisory_xact_lock(hashtext(concat_ws('|', 'BM_TYJZBL', NEW.FBBH00, NEW.YBZXLB, NEW.YBBRLB, NEW.FPXMID)));
    if exists (select 1 from BM_TYJZBL t
                where t.FBBH00 = NEW.FBBH00 and t.YBZXLB = NEW.YBZXLB and t.YBBRLB = NEW.YBBRLB
                  and t.FPXMID = NEW.FPXMID and t.ctid <> NEW.ctid
                  and (NEW.MZZYBZ = '3' or t.MZZYBZ = '3')) then
        raise exception '该发票项目的“通用”比例不能与“门诊”或“住院”比例并存!';
    end if;
    return null;
end $$;
CALL kv_grant('kv_tyjzbl_scope', 'owner');
