-- Views of the income and registration reports.

-- Each accounting item under its first-level (two-character) and second-level (four-character)
-- item: the code and the name of that level.
create view VW_BM_YJHSXM as
    select a.BH0000, substr(a.BH0000, 1, 2) as YJHSBH, b.HSXMMC, b.XSXLH0
      from bm_yyhsxm a join bm_yyhsxm b on b.BH0000 = substr(a.BH0000, 1, 2);
CALL kv_grant('VW_BM_YJHSXM', 'desk');
create view VW_BM_EJHSXM as
    select a.BH0000, substr(a.BH0000, 1, 4) as EJHSBH, b.HSXMMC, b.XSXLH0
      from bm_yyhsxm a join bm_yyhsxm b on b.BH0000 = substr(a.BH0000, 1, 4)
     where length(a.BH0000) >= 4;
CALL kv_grant('VW_BM_EJHSXM', 'desk');

-- The departments income is reported by: those in use, with their code.
create view VW_SF_KSSRMC as
    select BMBH00, coalesce(BH0000, BMBH00::text) as BH0000, BMMC00, YYID00, PXXH00
      from BM_BMBM00 where coalesce(CZBZ00, '0') = '0';
CALL kv_grant('VW_SF_KSSRMC', 'desk');

-- Settlements with the fund amounts of their receipt.
create view VW_SF_JSBBXX as
    select j.JZDH00, j.JZRQ00, j.JZSJ00, j.YBDJH0, j.BRID00, j.CZY000, j.HJJE00, j.FBBH00,
           j.GRZHZF, j.TCJJZF, coalesce(p.SBGRZH, 0) as SBGRZH, coalesce(p.SBTCJJ, 0) as SBTCJJ,
           coalesce(p.GWYBZ0, 0) as GWYBZ0, j.ZFJE00
      from sf_jzb000 j left join SF_PJSYQK p on p.PJH000 = j.PJH000;
CALL kv_grant('VW_SF_JSBBXX', 'desk');

-- The registration history: every registration at its moment ("正常", counted once, its fee)
-- and every cancellation at its own moment ("已冲销", counted minus once, the fee back), so a
-- period's counts and fees are those of what happened in it.
create view VW_SF_GHLSXX as
    select r.GHID00, r.GHH000, r.YBGHH0, y.YBMC00, y.YBZXLB, p.BRXM00 as XM0000, p.BRXB00 as XB0000,
           d.BMMC00 as GHKSMC, r.JZYSXM, l.LBMC00 as GHLBMC, r.GHF000, r.GHCS00, r.CZRQ00, r.CZSJ00,
           r.GHYXM0, r.BZ0000,
           case r.SFCZ00 when '0' then '初诊' when '1' then '复诊' end as SFCZMC,
           f.FBMC00, j.JFLBMC,
           case r.HZLB00 when '2' then '优先' else '普通' end as HZLBMC,
           case r.SFNLYD when 'Y' then '老年优待' else '' end as NLYDMC,
           d.YYID00, r.GHKS00, r.JZYS00, r.GHY000, r.BRID00, r.XH0000,
           -- the clinic time, the category and treating department, the appointment kind, and of the
           -- fee the registration and consultation parts (the fee itself when it has no lines)
           r.HZQSSJ, r.GHLB00, r.JZKS00, r.YYLBID,
           -- (subqueries of the select list: a statement that names neither reads no fee line)
           coalesce((select r.GHCS00 * coalesce(sum(m.HJJE00) filter (where f.XMMC00 like '%挂号%'), 0)
                       from SF_BRFY00 b join SF_FYMX00 m on m.DJH000 = b.DJH000
                       left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 f on f.FPXMID = x.MZFPID
                      where b.MZID00 = r.GHID00 and b.GHFYBZ = 'Y' and b.CXDJH0 = 0 having count(*) > 0), r.GHF000) as GHJE00,
           coalesce((select r.GHCS00 * sum(m.HJJE00) filter (where f.XMMC00 in ('诊查费', '诊察费'))
                       from SF_BRFY00 b join SF_FYMX00 m on m.DJH000 = b.DJH000
                       left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 f on f.FPXMID = x.MZFPID
                      where b.MZID00 = r.GHID00 and b.GHFYBZ = 'Y' and b.CXDJH0 = 0), 0) as ZCJE00
      -- each part in registration-number order: a list read in that order, batch after batch, merges
      -- the two parts from its last key on by the index instead of sorting all of the period's rows
      from ((select GHID00, GHH000, YBGHH0, BRID00, GHKS00, JZYSXM, GHLB00, FBBH00, LBBH00, SFCZ00, HZLB00, SFNLYD,
                    JZYS00, GHY000, GHRQ00 as CZRQ00, GHSJ00 as CZSJ00, GHJE00 as GHF000, 1 as GHCS00, GHYXM0,
                    '正常'::varchar as BZ0000, 0 as XH0000,
                    coalesce(nullif(substr(HZSJD0, 9, 8), ''), GHSJ00) as HZQSSJ, JZKS00, YYLBID
               from SF_BRXXB0 where SFYY00 = 'N' order by GHH000)
            union all
            (select GHID00, GHH000, YBGHH0, BRID00, GHKS00, JZYSXM, GHLB00, FBBH00, LBBH00, SFCZ00, HZLB00, SFNLYD,
                    JZYS00, THY000, THRQ00, THSJ00, -GHJE00, -1, THYXM0, '已冲销', 1,
                    coalesce(nullif(substr(HZSJD0, 9, 8), ''), GHSJ00), JZKS00, YYLBID
               from SF_BRXXB0 where SFYY00 = 'N' and THBZ00 = '0' and THRQ00 is not null order by GHH000)) r
      left join BM_BRXXB0 p on p.BRID00 = r.BRID00
      left join IC_YBBRLB y on y.YBLB00 = p.YBLB00 and y.FBBH00 = p.FBBH00
      left join BM_BMBM00 d on d.BMBH00 = r.GHKS00
      left join BM_GHLBB0 l on l.LBBH00::text = r.GHLB00
      left join BM_BRFBB0 f on f.FBBH00 = r.FBBH00
      left join BM_BRJFLB j on j.JFLBID::text = r.LBBH00;
CALL kv_grant('VW_SF_GHLSXX', 'desk');

-- The same rows in no order, for sums over a period: the parts' order serves only a list read in
-- batches, and a sum over the ordered parts walks the registration-number index row by row.
create view VW_SF_GHLSXX_TJ as
    select r.GHID00, r.GHH000, r.YBGHH0, y.YBMC00, y.YBZXLB, p.BRXM00 as XM0000, p.BRXB00 as XB0000,
           d.BMMC00 as GHKSMC, r.JZYSXM, l.LBMC00 as GHLBMC, r.GHF000, r.GHCS00, r.CZRQ00, r.CZSJ00,
           r.GHYXM0, r.BZ0000,
           case r.SFCZ00 when '0' then '初诊' when '1' then '复诊' end as SFCZMC,
           f.FBMC00, j.JFLBMC,
           case r.HZLB00 when '2' then '优先' else '普通' end as HZLBMC,
           case r.SFNLYD when 'Y' then '老年优待' else '' end as NLYDMC,
           d.YYID00, r.GHKS00, r.JZYS00, r.GHY000, r.BRID00, r.XH0000,
           -- the clinic time, the category and treating department, the appointment kind, and of the
           -- fee the registration and consultation parts (the fee itself when it has no lines)
           r.HZQSSJ, r.GHLB00, r.JZKS00, r.YYLBID,
           -- (subqueries of the select list: a statement that names neither reads no fee line)
           coalesce((select r.GHCS00 * coalesce(sum(m.HJJE00) filter (where f.XMMC00 like '%挂号%'), 0)
                       from SF_BRFY00 b join SF_FYMX00 m on m.DJH000 = b.DJH000
                       left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 f on f.FPXMID = x.MZFPID
                      where b.MZID00 = r.GHID00 and b.GHFYBZ = 'Y' and b.CXDJH0 = 0 having count(*) > 0), r.GHF000) as GHJE00,
           coalesce((select r.GHCS00 * sum(m.HJJE00) filter (where f.XMMC00 in ('诊查费', '诊察费'))
                       from SF_BRFY00 b join SF_FYMX00 m on m.DJH000 = b.DJH000
                       left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 f on f.FPXMID = x.MZFPID
                      where b.MZID00 = r.GHID00 and b.GHFYBZ = 'Y' and b.CXDJH0 = 0), 0) as ZCJE00
      from ((select GHID00, GHH000, YBGHH0, BRID00, GHKS00, JZYSXM, GHLB00, FBBH00, LBBH00, SFCZ00, HZLB00, SFNLYD,
                    JZYS00, GHY000, GHRQ00 as CZRQ00, GHSJ00 as CZSJ00, GHJE00 as GHF000, 1 as GHCS00, GHYXM0,
                    '正常'::varchar as BZ0000, 0 as XH0000,
                    coalesce(nullif(substr(HZSJD0, 9, 8), ''), GHSJ00) as HZQSSJ, JZKS00, YYLBID
               from SF_BRXXB0 where SFYY00 = 'N')
            union all
            (select GHID00, GHH000, YBGHH0, BRID00, GHKS00, JZYSXM, GHLB00, FBBH00, LBBH00, SFCZ00, HZLB00, SFNLYD,
                    JZYS00, THY000, THRQ00, THSJ00, -GHJE00, -1, THYXM0, '已冲销', 1,
                    coalesce(nullif(substr(HZSJD0, 9, 8), ''), GHSJ00), JZKS00, YYLBID
               from SF_BRXXB0 where SFYY00 = 'N' and THBZ00 = '0' and THRQ00 is not null)) r
      left join BM_BRXXB0 p on p.BRID00 = r.BRID00
      left join IC_YBBRLB y on y.YBLB00 = p.YBLB00 and y.FBBH00 = p.FBBH00
      left join BM_BMBM00 d on d.BMBH00 = r.GHKS00
      left join BM_GHLBB0 l on l.LBBH00::text = r.GHLB00
      left join BM_BRFBB0 f on f.FBBH00 = r.FBBH00
      left join BM_BRJFLB j on j.JFLBID::text = r.LBBH00;
CALL kv_grant('VW_SF_GHLSXX_TJ', 'desk');
