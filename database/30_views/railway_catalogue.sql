-- The hospital's railway mappings as the match upload sends them: the hospital's item or drug
-- (code, name, form, price) and the scheme's item with its name and form from the newest
-- downloaded catalogue row of that code. UPLOADED is 'Y' once the scheme accepted a match record
-- of the item on or before today (server date); the upload sends the others.
create view vw_bm_ybsfdy_gtyb as
    select d.SFYP00, d.SFXMID,
           case when d.SFYP00 = 'Y' then '1' else '0' end as PPLX00,
           case when d.SFYP00 = 'Y' then y.YPBM00 else x.BH0000 end as XMBH00,
           case when d.SFYP00 = 'Y' then y.YPMC00 else x.XMMC00 end as XMMC00,
           case when d.SFYP00 = 'Y' then y.YPGG00 else x.GG0000 end as JX0000,
           case when d.SFYP00 = 'Y' then y.LSJ000 else x.SFJE00 end as XMJE00,
           d.YBXMBH, c.XMMC00 as YBXMMC, c.YPJX00 as YBJX00, d.YBZXLB, d.FBBH00,
           case when exists (select 1 from BM_PPXX00_GTYB p
                              where p.hosp_sfxmid = d.SFXMID and p.SFYP00 = d.SFYP00
                                and p.effect_date is not null and p.effect_date <> ''
                                and p.effect_date <= to_char(localtimestamp, 'YYYYMMDD'))
                then 'Y' else 'N' end as UPLOADED,
           exists (select 1 from BM_PPXX00_GTYB p where p.hosp_sfxmid = d.SFXMID and p.SFYP00 = d.SFYP00) as RECORDED
      from BM_YBSFDY d
      left join BM_YD0000 y on d.SFYP00 = 'Y' and y.YPNM00 = d.SFXMID
      left join BM_YYSFXM x on d.SFYP00 = 'N' and x.SFXMID = d.SFXMID
      left join lateral (select g.XMMC00, g.YPJX00 from BM_YBSFXM_GTYB g
                          where g.SFYP00 = d.SFYP00 and g.XMBH00 = d.YBXMBH
                          order by g.GXXLH0 desc limit 1) c on true;
CALL kv_grant('vw_bm_ybsfdy_gtyb', 'desk');
