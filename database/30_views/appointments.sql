-- Online appointments with the names the list and the registration window read: the number
-- table's category, department, doctor and counts when the booking has a table, else the
-- booking's own department and doctor. YYXZTS is the state a desk may not pick (blank or
-- "未报到" may be picked).
create view vw_ik_yybrb0 as
select b.YYID00, b.ID, b.GHCJ00, b.MANID, b.MID, b.CARDID, b.NAMES, b.SEX, b.BIRTHDAY, b.CONTACTTEL, b.IDCARD,
       b.CUSTODIAN, b.ADDRESS, b.MEDID, b.MEDID as BRBLH0, b.BRPYSM, b.BRWBSM, b.GHRQ00, b.TIMESPANDESC, b.REGDATE,
       b.ORDERFLAG, coalesce(b.GHHBID, 0)::text as GHHBID, b.BDCZY0, b.BDRQ00, b.BDSJ00, b.GHID00,
       case when b.BDRQ00 is null then '未报到' else '已报到' end as BDQK00,
       case when b.GHID00 is not null then '已挂号'
            when b.YYZT00 = '1' then '已取消'
            when b.YYZT00 = '2' then '已爽约'
            when b.BDRQ00 is null then '未报到'
            else '' end as YYXZTS,
       coalesce(h.GHKSBH, b.GHKSBH) as GHKSBH, d.BMMC00, coalesce(h.GHYSBH, b.GHYSBH) as GHYSBH,
       y.ZWXM00, y.PYSM00 as YSPYSM, y.WBSM00 as YSWBSM, y.XKH000, y.ZJHM00 as YSZJHM,
       l.LBMC00 as GHLBMC, h.GHXHS0 as MRXHS0, h.YYXHS0, h.GHYGHS, h.GHYYHS, h.SFZJGH
  from SF_YYBRB0 b
  left join SF_YSGHHB h on h.GHHBID = b.GHHBID
  left join BM_BMBM00 d on d.BMBH00 = coalesce(h.GHKSBH, b.GHKSBH)
  left join BM_YGBM00 y on y.YGBH00 = coalesce(h.GHYSBH, b.GHYSBH)
  left join BM_GHLBB0 l on l.LBBH00 = h.GHLBBH;
CALL kv_grant('vw_ik_yybrb0', 'desk');
