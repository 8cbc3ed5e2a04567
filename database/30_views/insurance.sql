-- Special diseases recorded against visits, with their names.
create view VW_SF_YBTZBZ as
    select t.JLID00, t.BRID00, t.GHID00, t.GHH000, t.CFH000, t.FLAG00, t.DJH000, t.TSBZBH, b.MC0000 as TSBZMC,
           t.CZRQ00, t.CZSJ00
      from XT_YBTSBZ t left join BM_TSBZB0 b on b.BH0000 = t.TSBZBH;
