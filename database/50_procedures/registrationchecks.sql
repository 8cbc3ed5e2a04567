-- The check before a registration of slip kind 9 (and the insured category change): a patient of
-- a public-care fee class must bring a public-care number the hospital keeps in BM_GYZHB0.
-- Read-only; the refusal is the text in AS_YHMSG0. The other inputs are what the desk has on
-- screen, taken so that a site's further rules can use them.
create procedure SP_SF_BRGHXX_YZ0000(AS_GHLBMC varchar, AS_XM0000 varchar, AS_FBMC00 varchar, AS_GFZH00 varchar,
                                     AD_GHY000 numeric, AS_GHYXM0 varchar, AD_CZYKS0 numeric, AD_GHKS00 numeric,
                                     AD_JZYS00 numeric, AS_JZYSXM varchar, AS_CZBZ00 varchar, AS_SFNLYD varchar,
                                     AS_HZLB00 varchar, AS_ICKH00 varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    fee varchar := trim(coalesce(AS_FBMC00, ''));
    certNo varchar := trim(coalesce(AS_GFZH00, ''));
begin
    AD_GHY000 := kv_operator_or(AD_GHY000);  -- the session's operator, whatever the caller names
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if position('公医' in fee) = 0 then
        return;
    end if;
    if certNo = '' or certNo = '0' then
        AS_YHMSG0 := '公医病人必须输入公医证号!';
        return;
    end if;
    if not exists (select 1 from BM_GYZHB0 where trim(GFZH00) = certNo) then
        AS_YHMSG0 := concat('公医证号(', certNo, ')不在公医账户中!');
        AS_SYSMSG := concat('BM_GYZHB0: ', certNo);
    end if;
end $$;
CALL kv_grant('SP_SF_BRGHXX_YZ0000', 'definer');
