-- The income summaries' lines: each fee line with its document's moment, operator, account
-- category and fee class. A reversal is a document of its own at its own moment with negative
-- lines, so a period counts it, negative, where it happened.
create view VW_SF_SRMX00 as
    select d.DJH000, d.BRID00, d.MZID00, d.JZDH00, d.JFLBID, d.CZRQ00, d.CZSJ00, d.CZY000, d.BRFB00,
           m.XMBH00, m.FPXMID, m.HJJE00, m.ZFJE00, m.JZJE00, m.JMJE00, m.XMSL00,
           coalesce(m.KDKS00, m.ZXKS00, 0) as KDKS00, coalesce(m.ZXKS00, m.KDKS00, 0) as ZXKS00
      from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000;
CALL kv_grant('VW_SF_SRMX00', 'desk');
