-- SP_SF_GYBB00_CF: splits AD_XYF000 of the Western and AD_ZYF000 of the Chinese medicine amount of
-- the public-medical report row AD_GYBBID off into a new row. The row is locked by its id (one list
-- serial covers several rows); the new row takes the next free serial of the row's prefix under the
-- lock the charges' list rows take. AS_NEWSXH is the new serial. The caller's unit commits.
create procedure SP_SF_GYBB00_CF(AD_GYBBID numeric, AD_XYF000 numeric, AD_ZYF000 numeric,
                                 inout AS_NEWSXH varchar default null, inout AS_YHMSG0 varchar default null,
                                 inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    r SF_GYBB00;
    v_serial varchar;
    v_sum numeric;
begin
    AS_NEWSXH := null; AS_YHMSG0 := ''; AS_SYSMSG := '';
    if AD_XYF000 is null or AD_ZYF000 is null or AD_XYF000 < 0 or AD_ZYF000 < 0 then
        AS_YHMSG0 := '拆分出的金额不能为空或负数!';
        AS_SYSMSG := concat('XYF000=', coalesce(AD_XYF000::text, 'null'), ' ZYF000=', coalesce(AD_ZYF000::text, 'null'));
        return;
    end if;
    if AD_XYF000 <> round(AD_XYF000, 2) or AD_ZYF000 <> round(AD_ZYF000, 2) then
        AS_YHMSG0 := '拆分出的金额最多两位小数!';
        return;
    end if;
    select * into r from SF_GYBB00 where GYBBID = AD_GYBBID for update;
    if not found then
        AS_YHMSG0 := '系统未找到要拆分的记录,请重新查询!';
        AS_SYSMSG := concat('GYBBID=', coalesce(AD_GYBBID::text, 'null'));
        return;
    end if;
    if AD_ZYF000 > coalesce(r.ZYF000, 0) then
        AS_YHMSG0 := '你输入的中药费大于所要拆分的记录的中药费金额';
        return;
    end if;
    if AD_XYF000 > coalesce(r.XYF000, 0) then
        AS_YHMSG0 := '你输入的西药费大于所要拆分的记录的西药费金额';
        return;
    end if;
    v_serial := rtrim(r.SXH000);
    if length(v_serial) < 4 then
        AS_YHMSG0 := '该记录的顺序号不能拆分!';
        AS_SYSMSG := concat('SXH000=', r.SXH000);
        return;
    end if;
    AS_NEWSXH := kv_gybb_next_serial(left(v_serial, length(v_serial) - 3));
    if length(AS_NEWSXH) > 40 then
        AS_YHMSG0 := '拆分后的顺序号超过40位,不能拆分!';
        AS_SYSMSG := concat('SXH000=', AS_NEWSXH);
        AS_NEWSXH := null;
        return;
    end if;
    v_sum := AD_XYF000 + AD_ZYF000;
    update SF_GYBB00
       set XYF000 = coalesce(XYF000, 0) - AD_XYF000, ZYF000 = coalesce(ZYF000, 0) - AD_ZYF000,
           HJJE00 = coalesce(HJJE00, 0) - v_sum, GRZFJE = coalesce(GRZFJE, 0) - v_sum
     where GYBBID = r.GYBBID;
    insert into SF_GYBB00 (SXH000, BRID00, CZY000, JZDH00, JKDH00, XM0000, CZYXM0, GYZH00, SFYJK0, YYBH00, RQ0000, JZDM00,
                           ZFBL00, ZYF000, XYF000, HJJE00, GRZFJE, YSXH00, CXBZ00)
    values (AS_NEWSXH, r.BRID00, r.CZY000, r.JZDH00, r.JKDH00, r.XM0000, r.CZYXM0, r.GYZH00, '0', r.YYBH00, r.RQ0000,
            r.JZDM00, r.ZFBL00, AD_ZYF000, AD_XYF000, v_sum, v_sum, v_serial, 'Z');
end $$;
CALL kv_grant('SP_SF_GYBB00_CF', 'desk');
