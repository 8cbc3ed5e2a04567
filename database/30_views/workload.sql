-- Fee lines with their executing doctor and department: a line charged for a medical-technology
-- order is the latest execution's, any other line its own.
create view VW_SF_FYMX00_ZXYS00 as
    select m.MXID00, m.DJH000, m.XMBH00, m.HJJE00, m.XH0000, m.XMMC00, m.XMDW00, m.XMDJ00, m.XMSL00,
           m.KDKS00, m.KDYS00, coalesce(e.ZXKSBH, m.ZXKS00) as ZXKS00, coalesce(e.ZXR000, m.ZXYS00) as ZXYS00,
           m.FPXMID, m.YDJLX0, m.YDJH00
      from SF_FYMX00 m
      left join lateral (select z.ZXKSBH, z.ZXR000 from yj_ywzxjl z
                          where m.YDJLX0 = '1' and z.YJDJH0 = m.YDJH00
                          order by z.ZXRQ00 desc, z.ZXSJ00 desc, z.ZXJLID desc limit 1) e on true;
CALL kv_grant('VW_SF_FYMX00_ZXYS00', 'desk');
