-- The visit's registration-fee document for a cash charge, and the line editor of an order.

-- ad_czbz00 0: the visit's open registration-fee document, now charged in cash; 0 when the visit
-- has none. Asking again returns the same document, so switching accounts makes no new one.
-- ad_czbz00 1 (the charge that took its lines as its own): that document handed to cash goes, its
-- lines and header, so its fee is not owed twice; its number is returned, 0 when there was none.
create procedure SP_SF_YJJGHZXJ_EDIT00(ad_ghid00 numeric, ad_czbz00 numeric, inout ad_djh000 numeric,
                                       inout as_YHMSG0 varchar, inout as_SYSMSG varchar)
language plpgsql as $$
declare
    v_doc numeric;
begin
    as_YHMSG0 := ''; as_SYSMSG := ''; ad_djh000 := 0;
    perform kv_require_family('charge');  -- fee entry and the charge hand the fee to cash
    perform 1 from SF_BRXXB0 where GHID00 = ad_ghid00 for update;
    if not found then
        as_YHMSG0 := '找不到该病人的挂号记录!';
        as_SYSMSG := concat('SF_BRXXB0.GHID00=', ad_ghid00);
        return;
    end if;
    if coalesce(ad_czbz00, -1) not in (0, 1) then
        as_YHMSG0 := '操作标志不正确!';
        as_SYSMSG := concat('ad_czbz00=', ad_czbz00);
        return;
    end if;
    if ad_czbz00 = 1 then
        select DJH000 into v_doc from kv_sf_unsettled
         where MZID00 = ad_ghid00 and GHFYBZ = 'Y' and JFLBID = 0
         order by DJH000 limit 1 for update;
        -- asked again after the lock: a unit's summary that took it while this desk waited settled it
        if v_doc is null or not kv_sf_is_unsettled(v_doc) then
            return;
        end if;
        delete from SF_FYMX00 where DJH000 = v_doc;
        delete from SF_BRFY00 where DJH000 = v_doc;
        ad_djh000 := v_doc;
        return;
    end if;
    select DJH000 into v_doc from kv_sf_unsettled
     where MZID00 = ad_ghid00 and GHFYBZ = 'Y'
     order by DJH000 limit 1 for update;
    if v_doc is null or not kv_sf_is_unsettled(v_doc) then
        return;
    end if;
    update SF_BRFY00 set JFLBID = 0 where DJH000 = v_doc and JFLBID <> 0;
    ad_djh000 := v_doc;
end $$;
CALL kv_grant('SP_SF_YJJGHZXJ_EDIT00', 'definer');

-- Adds ('1'), changes ('2') or deletes ('3') one line of an order not yet charged.
create procedure SP_SF_YJJJ00_EDIT00(AD_ID0000 numeric, AD_YJDJH0 numeric, AD_SFXMID numeric, AD_SFJE00 numeric,
                                     AD_SFSL00 numeric, AS_YBBZ00 varchar, AD_ZFBL00 numeric, AD_GFBL00 numeric,
                                     AS_CZBZ00 varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    v_order YJ_YW0000%rowtype;
    v_line YJ_YWMX00%rowtype;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select * into v_order from YJ_YW0000 where YJDJH0 = AD_YJDJH0 for update;
    if not found then
        AS_YHMSG0 := '该医技单不存在!';
        AS_SYSMSG := concat('YJ_YW0000.YJDJH0=', AD_YJDJH0);
        return;
    end if;
    if v_order.SFDJH0 <> 0 or v_order.CXDJH0 is not null or v_order.XMZT00 <> '1' then
        AS_YHMSG0 := '该医技单已收费或已冲销,不能修改!';
        AS_SYSMSG := concat('YJ_YW0000.YJDJH0=', AD_YJDJH0);
        return;
    end if;
    if AS_CZBZ00 in ('1', '2') and (coalesce(AD_SFSL00, 0) <= 0 or coalesce(AD_SFJE00, 0) < 0) then
        AS_YHMSG0 := '收费标准和收费次数必须大于零!';
        return;
    end if;
    if AS_CZBZ00 = '1' then
        if not exists (select 1 from BM_YYSFXM where SFXMID = AD_SFXMID) then
            AS_YHMSG0 := '该收费项目不存在!';
            AS_SYSMSG := concat('BM_YYSFXM.SFXMID=', AD_SFXMID);
            return;
        end if;
        insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00, ZFBL00, GFBL00)
        values (nextval('SQ_YJ_YWMX00_ID0000'), AD_YJDJH0, AD_SFXMID, AD_SFJE00, AD_SFSL00,
                case when coalesce(AD_ZFBL00, 0) = 0 then 1 else AD_ZFBL00 end, coalesce(AD_GFBL00, 0));
        return;
    end if;
    select * into v_line from YJ_YWMX00 where ID0000 = AD_ID0000 and YJDJH0 = AD_YJDJH0 for update;
    if not found then
        AS_YHMSG0 := '该医技单明细不存在!';
        AS_SYSMSG := concat('YJ_YWMX00.ID0000=', AD_ID0000);
        return;
    end if;
    if AS_CZBZ00 = '2' then
        -- A line that has a price keeps it; only a line without one takes the typed price.
        update YJ_YWMX00
           set XMSL00 = AD_SFSL00, XMDJ00 = case when XMDJ00 = 0 then AD_SFJE00 else XMDJ00 end
         where ID0000 = AD_ID0000;
    elsif AS_CZBZ00 = '3' then
        delete from YJ_YWMX00 where ID0000 = AD_ID0000;
    else
        AS_YHMSG0 := '操作标志不正确!';
        AS_SYSMSG := concat('AS_CZBZ00=', AS_CZBZ00);
    end if;
end $$;
CALL kv_grant('SP_SF_YJJJ00_EDIT00', 'definer');
