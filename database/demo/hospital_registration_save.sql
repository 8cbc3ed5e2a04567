-- What a new clerk needs to try F4: 王芳's afternoon table of today with one walk-in number left,
-- 钱七 whose social-security card carries an e-wallet (the card simulator answers for it), the
-- insured 孙八 (YB6001) for the insured tab, and the doctors' default categories the formal
-- registration proposes.
-- The schedules leave the weekend free: on a Saturday or Sunday her afternoon clinic is opened all
-- the same, as her next weekday's table has it.
insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHZKBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, TQYYS0,
                       YYXHMX, CKMC00, ZZGHBZ, YYID00)
select nextval('SQ_SF_YSGHHB_GHHBID'), to_char(current_date, 'YYYYMMDD'), n.GHQSSJ, n.GHJSSJ, n.GHKSBH, n.GHZKBH,
       n.GHYSBH, n.GHLBBH, n.GHXHS0, n.YYXHS0, n.TQYYS0, n.YYXHMX, n.CKMC00, n.ZZGHBZ, n.YYID00
  from (select * from SF_YSGHHB where GHYSBH = 202 and GHQSSJ = '14:00:00' and GHMZSJ > to_char(current_date, 'YYYYMMDD')
         order by GHMZSJ limit 1) n
 where not exists (select 1 from SF_YSGHHB where GHYSBH = 202 and GHQSSJ = '14:00:00'
                      and GHMZSJ = to_char(current_date, 'YYYYMMDD'));
update SF_YSGHHB set GHYGHS = GHXHS0 - YYXHS0 - TQYYS0 - 1, GHYYHS = 0
 where GHMZSJ = to_char(current_date, 'YYYYMMDD') and GHYSBH = 202 and GHQSSJ = '14:00:00';
update BM_BRXXB0 set YBSBK0 = '1' where BRID00 = 5;
update BM_YGBM00 set MRGHLB = 1 where SFYS00 = 'Y' and MRGHLB is null;
update BM_YGBM00 set MRGHLB = 2 where YGBH00 = 202;
