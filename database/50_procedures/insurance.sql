-- The server side of an insured charge request: its rows, the checks before it is sent, and the
-- interface record.

-- The detail rows of one request in one call (a JSON array of rows), and their sums per invoice
-- item and insured flag. Rows older than a day, of requests long ended, are purged first.
create procedure SP_SF_SFCFMX_TEMP00(AD_ID0000 numeric, AS_ROWS text,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    delete from BM_SFCFMX_TEMP00 where JLSJ00 < localtimestamp(0) - interval '1 day';
    delete from BM_SFCF00_TEMP00 where JLSJ00 < localtimestamp(0) - interval '1 day';
    insert into BM_SFCFMX_TEMP00 (ID0000, XH0000, XMBH00, SFYB00, FPXMMC, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00,
                                  XMJE00, YSXM00, SFXMID)
    select AD_ID0000, r.xh, r.xmbh, r.sfyb, r.fpxm, r.xmmc, r.xmgg, r.xmdw, r.xmdj, r.xmsl, r.xmje, r.ysxm, r.sfxmid
      from json_to_recordset(coalesce(AS_ROWS, '[]')::json)
           as r(xh integer, xmbh text, sfyb text, fpxm text, xmmc text, xmgg text, xmdw text, xmdj numeric,
                xmsl numeric, xmje numeric, ysxm text, sfxmid text);
    insert into BM_SFCF00_TEMP00 (ID0000, NAME00, VALUE0, BZ0000)
    select AD_ID0000, FPXMMC, sum(XMJE00), SFYB00 from BM_SFCFMX_TEMP00 where ID0000 = AD_ID0000
     group by FPXMMC, SFYB00 order by FPXMMC, SFYB00;
end $$;

-- Checks of the request rows before they go out: 2 refuses (a negative quantity is a refund,
-- never part of a charge), 1 warns (an item of no amount), 0 passes.
create procedure SP_SF_WSPYPTS(PBRID00 numeric, PGHH000 varchar, PJZDH00 numeric, PTEMPID numeric,
                               inout V_RETURN numeric default null, inout V_ERROR0 varchar default null)
language plpgsql as $$
declare
    names text;
begin
    V_RETURN := 0; V_ERROR0 := '';
    select string_agg(XMMC00, ',' order by XH0000) into names from BM_SFCFMX_TEMP00 where ID0000 = PTEMPID and XMSL00 < 0;
    if names is not null then
        V_RETURN := 2;
        V_ERROR0 := concat('以下项目数量为负数,不能发送医保:', names);
        return;
    end if;
    select string_agg(XMMC00, ',' order by XH0000) into names from BM_SFCFMX_TEMP00 where ID0000 = PTEMPID and XMJE00 = 0;
    if names is not null then
        V_RETURN := 1;
        V_ERROR0 := concat('以下项目金额为0:', names);
    end if;
end $$;

-- The insured rows a special disease's catalogue does not cover, which the scheme will take as
-- self-paid; a single blank when there are none.
create procedure SP_SF_TSBZWMLTS(PBRID00 numeric, PTSBZBH varchar, PGHH000 varchar, PJZDH00 numeric, PTEMPID numeric,
                                 inout PYPMCS0 varchar default null, inout AS_YHMSG0 varchar default null,
                                 inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    code varchar := trim(coalesce(PTSBZBH, ''));
begin
    AS_YHMSG0 := ''; AS_SYSMSG := ''; PYPMCS0 := ' ';
    if code = '' or not exists (select 1 from BM_TSBZXM where TSBZBH = code) then
        return;
    end if;
    select coalesce(string_agg(distinct m.XMMC00, ','), ' ') into PYPMCS0
      from BM_SFCFMX_TEMP00 m
     where m.ID0000 = PTEMPID and m.SFYB00 = 'Y'
       and not exists (select 1 from BM_TSBZXM x where x.TSBZBH = code and x.XMBH00 = m.XMBH00);
end $$;

-- The interface record of a request. A caller that built its rows passes their id and gets it
-- back; one that passes 0 gets rows made from the stored fee lines (the settlement's, or the
-- visit's unsettled ones for a pre-settlement), one per line at its amount.
create function kv_ybjk_record(AD_BRID00 numeric, AD_JFLBID numeric, AS_GHH000 varchar, AS_YBMC00 varchar,
                               AD_JZDH00 numeric, as_TSBZBH varchar, AD_ID0000 numeric, presettle boolean)
returns bigint language plpgsql as $$
declare
    id bigint := coalesce(AD_ID0000, 0);
    total numeric;
begin
    if not exists (select 1 from BM_BRXXB0 where BRID00 = AD_BRID00) then
        perform kv_raise(concat('病人ID=', AD_BRID00, '不存在'));
    end if;
    if id = 0 then
        id := nextval('SQ_SF_TEMP00_ID0000');
        insert into BM_SFCFMX_TEMP00 (ID0000, XH0000, XMBH00, SFYB00, FPXMMC, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00,
                                      XMJE00, YSXM00, SFXMID)
        select id, row_number() over (order by f.DJH000, m.XH0000),
               concat('990000000000', coalesce(i.YBFPXM, '')), case when m.ZFBL00 < 1 then 'Y' else 'N' end,
               coalesce(i.YBFPMC, ''), left(coalesce(i.XMMC00, ''), 25), coalesce(nullif(i.GG0000, ''), '次'),
               coalesce(nullif(i.DW0000, ''), '次'), m.HJJE00, 1, m.HJJE00, '系统用户', m.XMBH00::text
          from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000
          left join BM_YYSFXM i on i.SFXMID = m.XMBH00
         where f.BRID00 = AD_BRID00 and coalesce(m.CXBZ00, 'Z') = 'Z'
           and ((not presettle and f.JZDH00 = AD_JZDH00 and AD_JZDH00 <> 0)
                or (presettle and f.JZDH00 = 0 and trim(f.MZH000) = trim(AS_GHH000)));
        insert into BM_SFCF00_TEMP00 (ID0000, NAME00, VALUE0, BZ0000)
        select id, FPXMMC, sum(XMJE00), SFYB00 from BM_SFCFMX_TEMP00 where ID0000 = id group by FPXMMC, SFYB00;
    end if;
    select sum(XMJE00) into total from BM_SFCFMX_TEMP00 where ID0000 = id;
    insert into SF_MZSF00_YBJK (ID0000, BRID00, JFLBID, GHH000, YBMC00, JZDH00, TSBZBH, YJSBZ0, HJJE00)
    values (id, AD_BRID00, AD_JFLBID, trim(AS_GHH000), AS_YBMC00, AD_JZDH00, nullif(trim(coalesce(as_TSBZBH, '')), ''),
            case when presettle then 'Y' else 'N' end, total)
    on conflict (ID0000) do update set JZDH00 = excluded.JZDH00, TSBZBH = excluded.TSBZBH, HJJE00 = excluded.HJJE00,
                                       YJSBZ0 = excluded.YJSBZ0;
    return id;
end $$;

create procedure SP_SF_MZSF00_YBJK00(AD_BRID00 numeric, AD_JFLBID numeric, AS_GHH000 varchar, AS_YBMC00 varchar,
                                     AD_JZDH00 numeric, as_TSBZBH varchar, inout AD_ID0000 numeric default 0,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AD_ID0000 := kv_ybjk_record(AD_BRID00, AD_JFLBID, AS_GHH000, AS_YBMC00, AD_JZDH00, as_TSBZBH, AD_ID0000, false);
end $$;

create procedure SP_SF_MZSF00_YBJK02(AD_BRID00 numeric, AD_JFLBID numeric, AS_GHH000 varchar, AS_YBMC00 varchar,
                                     AD_JZDH00 numeric, as_TSBZBH varchar, inout AD_ID0000 numeric default 0,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AD_ID0000 := kv_ybjk_record(AD_BRID00, AD_JFLBID, AS_GHH000, AS_YBMC00, AD_JZDH00, as_TSBZBH, AD_ID0000, true);
end $$;
