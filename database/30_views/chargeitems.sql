-- Charge items priced per context, the item master, categories, combined items, account categories.

create view VW_SF_YYSFXM as
    select j.YBZXLB, j.YBBRLB, j.FBBH00, i.SFXMID, i.XH0000, i.BH0000, i.XMMC00, i.BZ0000, i.GG0000,
           i.DW0000, i.SFJE00, i.SFJE00 as ZFJE00, j.ZFBL00, i.PYSM00, i.WBSM00, j.JMBL00, i.YBFPMC,
           i.YBFPXM, j.YBXMBH, j.YBSFSX, j.SFYBXM, j.JMJE00, j.SCZFJE, i.GJBM00, i.LSCL00, i.JSXM00
      from BM_YYSFXM i
     -- Each item's prices are read beside it (the ordered subquery stays a per-item read), so a
     -- list in code order that stops after a batch reads only that batch's items and prices
     -- instead of every price of the centre.
     cross join lateral (select p.* from BM_SFXMJG p where p.SFXMID = i.SFXMID order by p.YBBRLB, p.FBBH00) j
     where i.SYBZ00 = 'Y';
CALL kv_grant('VW_SF_YYSFXM', 'desk');

create view VW_BM_YYSFXM as
    select SFXMID, BH0000, XMMC00, SFJE00, GJBM00, LSCL00, JSXM00, SYBZ00
      from BM_YYSFXM;
CALL kv_grant('VW_BM_YYSFXM', 'desk');

create view VW_BM_SFXMLB as
    select BH0000, XMMC00 from BM_SFXMLB;
CALL kv_grant('VW_BM_SFXMLB', 'desk');

create view VW_SF_ZHSFXM as
    select ZHXMID, ZHXMBH, ZHXMMC, PYSM00, WBSM00, BZ0000 from SF_ZHSFXM;
CALL kv_grant('VW_SF_ZHSFXM', 'desk');

create view VW_SF_ZHXMMX as
    select m.ZHXMID, p.YBZXLB, p.FBBH00, p.YBBRLB, p.SFXMID, p.XMMC00, p.GG0000, p.DW0000, p.SFJE00,
           m.SFCS00, p.YBXMBH, p.YBSFSX, p.YBFPMC, p.YBFPXM, p.SFYBXM, p.ZFBL00, p.JMBL00, p.WBSM00
      from SF_ZHXMMX m join VW_SF_YYSFXM p on p.SFXMID = m.SFXMID;
CALL kv_grant('VW_SF_ZHXMMX', 'desk');

create view VW_SF_BRJFLB as
    select JFLBID, JFLBMC from BM_BRJFLB;
CALL kv_grant('VW_SF_BRJFLB', 'desk');
