-- SF_JSFBXG: the fee-class changes recorded at charges, one row per change, with the patient of
-- the fee document (the charge writes SF_FBXGJL; nothing else keeps a second log).
create view SF_JSFBXG as
    select f.BRID00, j.DJH000, j.JZDH00, j.YFBBH0, j.XFBBH0, j.BZ0000, j.CZY000, j.CZYXM0, j.CZRQ00, j.CZSJ00
      from SF_FBXGJL j
      join SF_BRFY00 f on f.DJH000 = j.DJH000;
CALL kv_grant('SF_JSFBXG', 'desk');
