-- The server side of an insured charge request: its rows, the checks before it is sent, and the
-- interface record.

-- The detail rows of one request in one call (a JSON array of rows), and their sums per invoice
-- item and insured flag. It runs in the caller's unit, which stays open through the scheme's wait:
-- it only adds rows, so no other desk ever waits for it.
create procedure SP_SF_SFCFMX_TEMP00(AD_ID0000 numeric, AS_ROWS text,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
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
CALL kv_grant('SP_SF_SFCFMX_TEMP00', 'definer');

-- The request rows older than a day, of requests long ended, in a short unit of its own before a
-- request is built. Rows another desk's purge holds are left for the next one: a purge never waits.
create procedure SP_SF_SFCFMX_TEMP00_PURGE()
language plpgsql as $$
begin
    delete from BM_SFCFMX_TEMP00 where ctid in (
        select ctid from BM_SFCFMX_TEMP00 where JLSJ00 < localtimestamp(0) - interval '1 day'
         limit 10000 for update skip locked);
    delete from BM_SFCF00_TEMP00 where ctid in (
        select ctid from BM_SFCF00_TEMP00 where JLSJ00 < localtimestamp(0) - interval '1 day'
         limit 10000 for update skip locked);
end $$;
CALL kv_grant('SP_SF_SFCFMX_TEMP00_PURGE', 'definer');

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
CALL kv_grant('SP_SF_WSPYPTS', 'definer');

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
CALL kv_grant('SP_SF_TSBZWMLTS', 'definer');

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
                or (presettle and trim(f.MZH000) = trim(AS_GHH000) and kv_sf_is_unsettled(f.DJH000)));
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
CALL kv_grant('kv_ybjk_record', 'owner');

create procedure SP_SF_MZSF00_YBJK00(AD_BRID00 numeric, AD_JFLBID numeric, AS_GHH000 varchar, AS_YBMC00 varchar,
                                     AD_JZDH00 numeric, as_TSBZBH varchar, inout AD_ID0000 numeric default 0,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AD_ID0000 := kv_ybjk_record(AD_BRID00, AD_JFLBID, AS_GHH000, AS_YBMC00, AD_JZDH00, as_TSBZBH, AD_ID0000, false);
end $$;
CALL kv_grant('SP_SF_MZSF00_YBJK00', 'definer');

create procedure SP_SF_MZSF00_YBJK02(AD_BRID00 numeric, AD_JFLBID numeric, AS_GHH000 varchar, AS_YBMC00 varchar,
                                     AD_JZDH00 numeric, as_TSBZBH varchar, inout AD_ID0000 numeric default 0,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    AD_ID0000 := kv_ybjk_record(AD_BRID00, AD_JFLBID, AS_GHH000, AS_YBMC00, AD_JZDH00, as_TSBZBH, AD_ID0000, true);
end $$;
CALL kv_grant('SP_SF_MZSF00_YBJK02', 'definer');

-- One insured settlement exchange: AD_ID0000 0 writes a new row (its id returned), otherwise the
-- row gets the reply. The charge exchange runs it in a short unit of its own, so what the scheme
-- answered survives a rollback of the charge. A scheme document already stored for the operation
-- is refused: a reply given twice is never taken twice.
create procedure SP_ZY_YBREPLY_REG000(inout AD_ID0000 numeric, AD_MZZYBZ varchar, AD_BRID00 numeric, AD_CZLBMC varchar,
                                      AD_QSDJH0 numeric, AD_JSDJH0 numeric, AD_YBDJH0 varchar, AD_CZY000 numeric,
                                      AD_CZBZ00 varchar, AD_GRZHZF numeric, AD_TCJJZF numeric, AD_ZFJE00 numeric,
                                      AD_YBXJZF numeric, AD_SBGRZH numeric, AD_SBTCJJ numeric, AD_YBXX00 text,
                                      inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                      as_JSZT00 varchar default '1', as_GZZH00 varchar default null,
                                      as_YBKH00 varchar default null, ad_HJJE00 numeric default null)
language plpgsql as $$
declare
    doc varchar := nullif(trim(coalesce(AD_YBDJH0, '')), '');
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if doc is not null and exists (select 1 from BM_YBJS00 where CZLBMC = AD_CZLBMC and YBDJH0 = doc
                                                       and ID0000 <> coalesce(AD_ID0000, 0)) then
        AS_YHMSG0 := concat('医保单据号', doc, '已存在');
        return;
    end if;
    if coalesce(AD_ID0000, 0) = 0 then
        AD_ID0000 := nextval('SQ_BM_YBJS00_ID0000');
        insert into BM_YBJS00 (ID0000, MZZYBZ, BRID00, CZLBMC, QSDJH0, JSDJH0, YBDJH0, CZY000, CZBZ00, GRZHZF, TCJJZF,
                               ZFJE00, YBXJZF, SBGRZH, SBTCJJ, YBXX00, JSZT00, GZZH00, YBKH00, HJJE00)
        values (AD_ID0000, coalesce(AD_MZZYBZ, '0'), AD_BRID00, AD_CZLBMC, coalesce(AD_QSDJH0, 0), coalesce(AD_JSDJH0, 0),
                doc, AD_CZY000, AD_CZBZ00, coalesce(AD_GRZHZF, 0), coalesce(AD_TCJJZF, 0), coalesce(AD_ZFJE00, 0),
                coalesce(AD_YBXJZF, 0), coalesce(AD_SBGRZH, 0), coalesce(AD_SBTCJJ, 0), AD_YBXX00,
                coalesce(as_JSZT00, '0'), as_GZZH00, as_YBKH00, ad_HJJE00);
    else
        update BM_YBJS00 set YBDJH0 = coalesce(doc, YBDJH0), GRZHZF = coalesce(AD_GRZHZF, GRZHZF),
               TCJJZF = coalesce(AD_TCJJZF, TCJJZF), ZFJE00 = coalesce(AD_ZFJE00, ZFJE00),
               YBXJZF = coalesce(AD_YBXJZF, YBXJZF), SBGRZH = coalesce(AD_SBGRZH, SBGRZH),
               SBTCJJ = coalesce(AD_SBTCJJ, SBTCJJ), YBXX00 = coalesce(AD_YBXX00, YBXX00),
               JSDJH0 = case when coalesce(AD_JSDJH0, 0) <> 0 then AD_JSDJH0 else JSDJH0 end,
               JSZT00 = coalesce(as_JSZT00, JSZT00)
         where ID0000 = AD_ID0000;
        if not found then
            AS_YHMSG0 := concat('医保结算记录', AD_ID0000, '不存在');
        end if;
    end if;
end $$;
CALL kv_grant('SP_ZY_YBREPLY_REG000', 'definer');

-- The insurance data read from a patient's insurance card: card and insurance numbers, name, sex,
-- employer, work status, insurance centre (its class when the centre is known) and the personal
-- account's balance. The patient row is locked; an unknown patient is refused.
create procedure SP_SF_YBXX00_REG000(AD_BRID00 numeric, AS_YBKH00 varchar, AS_YBID00 varchar, AS_BRXM00 varchar,
                                     AS_BRXB00 varchar, AS_BLANK0 varchar, AS_DWMC00 varchar, AS_ICZTMC varchar,
                                     AS_GZZTMC varchar, AS_FZXMC0 varchar, AD_GRZHYE numeric, AD_CZY000 numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    class text;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the card desk's windows and the patient edit
    AS_YHMSG0 := null; AS_SYSMSG := null;
    perform 1 from BM_BRXXB0 where BRID00 = AD_BRID00 for update;
    if not found then
        AS_YHMSG0 := concat('病人ID=', AD_BRID00, '不存在!'); return;
    end if;
    select YBLB00 into class from IC_YBBRLB where FBBH00 = 3 and YBMC00 = trim(AS_FZXMC0) order by YBLB00 limit 1;
    update BM_BRXXB0
       set YBKH00 = coalesce(nullif(trim(AS_YBKH00), ''), YBKH00),
           YBID00 = coalesce(nullif(trim(AS_YBID00), ''), YBID00),
           BRXM00 = coalesce(nullif(trim(AS_BRXM00), ''), BRXM00),
           BRXB00 = coalesce(nullif(trim(AS_BRXB00), ''), BRXB00),
           TYDWMC = coalesce(nullif(trim(AS_DWMC00), ''), TYDWMC),
           BRZTQK = coalesce(nullif(trim(AS_GZZTMC), ''), BRZTQK),
           YBLB00 = coalesce(class, YBLB00)
     where BRID00 = AD_BRID00;
    update SF_BRZHXX set YBZHYE = coalesce(AD_GRZHYE, YBZHYE) where BRID00 = AD_BRID00;
end $$;
CALL kv_grant('SP_SF_YBXX00_REG000', 'definer');
