-- The fees of a public-medical summary: the lines of the unsettled fee documents of the unit's
-- patients dated in the period (both ends inclusive, "YYYYMMDD"), patients of fee class 1 or 3 and
-- the card-deposit item (IC_SFDM) left out, documents an earlier summary took left out. One
-- definition for the window's lists and totals and for the summary's own recount. A fee item
-- without an invoice item counts as item -1, "其它".
create function kv_sf_gf_fee_set(p_dwid integer, p_from varchar, p_to varchar)
returns table (DJH000 numeric, MXID00 numeric, XMBH00 integer, FPXMID integer, FPXMMC varchar, XMMC00 varchar,
               XMDW00 varchar, XMDJ00 numeric, XMSL00 numeric, HJJE00 numeric, ZFJE00 numeric, JZJE00 numeric,
               GFJE00 numeric, CZRQ00 varchar, CZSJ00 varchar, CZYXM0 varchar, BRID00 numeric, BRBLH0 varchar,
               BRXM00 varchar)
language sql stable as $$
    select d.DJH000, a.MXID00, a.XMBH00, coalesce(b.MZFPID, -1), coalesce(c.XMMC00, '其它')::varchar, a.XMMC00, a.XMDW00,
           a.XMDJ00, a.XMSL00, coalesce(a.HJJE00, 0), a.ZFJE00, a.JZJE00, a.GFJE00, d.CZRQ00, d.CZSJ00, d.CZYXM0,
           e.BRID00, e.BRBLH0, e.BRXM00
      from BM_BRXXB0 e
      join kv_sf_unsettled d on d.BRID00 = e.BRID00
      join SF_FYMX00 a on a.DJH000 = d.DJH000
      join BM_YYSFXM b on b.SFXMID = a.XMBH00
      left join BM_FPXM00 c on c.FPXMID = b.MZFPID
     where e.TYDWID = p_dwid and e.FBBH00 not in (1, 3)
       and d.CZRQ00 between p_from and p_to
       and a.XMBH00::text is distinct from (select nullif(SF_XT_GETCS('IC_SFDM', ''), ''))  -- read once, not per line
$$;
CALL kv_grant('kv_sf_gf_fee_set', 'desk');
