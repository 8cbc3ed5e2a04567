create view vw_bm_ghlbb0 as
    select LBBH00, LBMC00, PYSM00, PYSM00 as PY0000, WBSM00 as WB0000, coalesce(XSXH00, LBBH00) as XSXH00, GHQXBZ
      from BM_GHLBB0 where SFYX00 = 'Y';
CALL kv_grant('vw_bm_ghlbb0', 'desk');

create view VW_BM_MZSJB0 as
    select MZSJ00, KSSJ00, JSSJ00, XH0000, MZSJID from BM_MZSJB0;
CALL kv_grant('VW_BM_MZSJB0', 'desk');

create view vw_sf_yspbb0 as
    select s.YSPBID, s.YSKSBH, d.BMMC00 as YSKSMC, s.YSZKBH, z.ZKMC00 as YSZKMC, s.YSYGBH,
           y.ZWXM00 as YSXM00, y.XKH000 as YSXKH0, s.YSZC00, s.YSMZLB, s.YSPBXQ,
           (array['星期日','星期一','星期二','星期三','星期四','星期五','星期六'])[s.YSPBXQ] as PBXQMC,
           s.YSPBSJ, s.YSPBXH, s.YSYYH0, s.YYXHMX, s.TZBZ00,
           case s.TZBZ00 when '0' then '开诊' when '1' then '停诊' else '未知' end as TZBZMC,
           s.ZZGHBZ, case s.ZZGHBZ when '1' then '可自助挂号' else '不可自助挂号' end as ZZGHMC, s.YYID00,
           p.XH0000 as PBSJXH
      from SF_YSPBB0 s
      join BM_BMBM00 d on d.BMBH00 = s.YSKSBH
      join BM_YGBM00 y on y.YGBH00 = s.YSYGBH
      left join BM_ZKMC00 z on z.ZKBM00 = s.YSZKBH
      left join BM_MZSJB0 p on p.MZSJ00 = s.YSPBSJ;
CALL kv_grant('vw_sf_yspbb0', 'desk');

create view vw_sf_ysghhb as
    select h.GHHBID, h.GHMZSJ, h.GHQSSJ, h.GHJSSJ, h.GHKSBH, d.BMMC00 as GHKSMC, h.GHZKBH,
           z.ZKMC00 as GHZKMC, h.GHYSBH, y.ZWXM00 as YSXM00, y.XKH000 as YSXKH0, h.GHLBBH,
           l.LBMC00 as GHLBMC, h.GHXHS0, h.YYXHS0, h.GHYGHS, h.GHYYHS, h.YYXHMX, h.CKMC00, h.TZBZ00,
           h.SFZJGH, h.ZZGHBZ, case h.ZZGHBZ when '1' then '可自助挂号' else '不可自助挂号' end as ZZGHMC,
           h.TZQRBZ, h.YYID00, h.GHXHS0 as MRXHS0, h.TQYYS0, d.PYSM00 as KSPYSM, d.BMBH00 as KSBH00,
           d.WBSM00 as KSWBSM, y.PYSM00, y.WBSM00, y.ZJHM00 as YSZJHM
      from SF_YSGHHB h
      join BM_BMBM00 d on d.BMBH00 = h.GHKSBH
      join BM_YGBM00 y on y.YGBH00 = h.GHYSBH
      join BM_GHLBB0 l on l.LBBH00 = h.GHLBBH
      left join BM_ZKMC00 z on z.ZKBM00 = h.GHZKBH;
CALL kv_grant('vw_sf_ysghhb', 'desk');

-- A registration as its slip, its invoice and the visit search read it. LBBH00 is the visit's
-- account category (0 cash); djh000 its registration-fee document, 0 when none. The names come
-- from keyed look-ups rather than joins: the planner then has one join to order, not eight, which
-- made up most of a search's time.
create view VW_SF_BRGH00 as
select r.GHID00, r.GHH000, r.BRID00, b.BRXM00 as XM0000, b.BRXB00 as XB0000, b.BRCSRQ as CSRQ00, b.BRBLH0, b.YBID00,
       coalesce(nullif(trim(r.YBGHH0), ''), '0') as YBGHH0,
       r.GHRQ00, r.GHKS00, (select d.BMMC00 from BM_BMBM00 d where d.BMBH00 = r.GHKS00) as GHKSMC, r.GHLB00,
       (select l.LBMC00 from BM_GHLBB0 l where l.LBBH00::text = r.GHLB00) as GHLBMC, r.ZSXX00, r.THBZ00,
       coalesce(r.FBBH00, b.FBBH00) as FBBH00,
       (select f.FBMC00 from BM_BRFBB0 f where f.FBBH00 = coalesce(r.FBBH00, b.FBBH00)) as FBMC00,
       coalesce(nullif(r.GHYXM0, ''), (select o.ZWXM00 from BM_YGBM00 o where o.YGBH00 = r.GHY000)) as GHYXM0,
       coalesce(nullif(trim(r.LBBH00), '')::integer, 0) as LBBH00,
       (select i.YBMC00 from IC_YBBRLB i where i.FBBH00 = coalesce(r.FBBH00, b.FBBH00) and i.YBLB00 = b.YBLB00) as YBMC00,
       (select j.JFLBMC from BM_BRJFLB j where j.JFLBID = coalesce(nullif(trim(r.LBBH00), '')::integer, 0)) as JFLBMC,
       r.JZKS00, r.JZYS00, r.JZYSXM, b.BRZJBH, r.SFYY00, r.THRQ00, coalesce(r.GHYXTS, 1) as GHYXTS,
       coalesce((select min(g.DJH000) from SF_BRFY00 g where g.MZID00 = r.GHID00 and g.GHFYBZ = 'Y'), 0) as djh000,
       r.GHSJ00, r.GHY000, r.SFCZ00, case when r.SFCZ00 = '0' then '初诊' else '复诊' end as SFCZMC,
       coalesce(r.SFNLYD, 'N') as SFNLYD, case when r.SFNLYD = 'Y' then '是' else '否' end as NLYDMC,
       b.BRGFZH as GFZH00, b.BRDH00, b.BRLXDH, b.BRJTDZ, r.GHRQ00 as JZRQ00, r.JZSJ00,
       r.THSJ00, r.THY000,
       coalesce(nullif(r.THYXM0, ''), (select o.ZWXM00 from BM_YGBM00 o where o.YGBH00 = r.THY000)) as THYXM0,
       r.PJH000, r.HZLB00, (select h.HZLBMC from BM_HZLB00 h where h.HZLBBH = r.HZLB00) as HZLBMC,
       r.HZSJD0, substr(r.HZSJD0, 9, 8) as HZSJN0, substr(r.HZSJD0, 26, 8) as JZSJN0,
       r.GHFZJE as ZFGHF0, r.GHJE00, cast(null as varchar(100)) as ZDMC00,
       -- the fees of the registration's own documents by their index, read only by a statement that
       -- selects the total: a grouped join would sum every document for each "select v.*"
       coalesce((select sum(g.HJJE00) from SF_BRFY00 g where g.MZID00 = r.GHID00), 0) as FYHJJE
  from SF_BRXXB0 r
  join BM_BRXXB0 b on b.BRID00 = r.BRID00;
CALL kv_grant('VW_SF_BRGH00', 'desk');

-- The invoice items of a registration's fees: one row per invoice item with its amount.
create view VW_SF_BRGHFZCF as
select f.MZID00, coalesce(y.MZFPID, m.XMBH00) as FPBH00, sum(m.HJJE00) as FPXMJE
  from SF_BRFY00 f
  join SF_FYMX00 m on m.DJH000 = f.DJH000
  left join BM_YYSFXM y on y.SFXMID = m.XMBH00
 group by f.MZID00, coalesce(y.MZFPID, m.XMBH00);
CALL kv_grant('VW_SF_BRGHFZCF', 'desk');

-- Fee classes for the other-patient tab's look-up and its default (the lowest number).
create view vw_bm_brfbb0 as
    select FBBH00, FBMC00, PY0000, WB0000, SFDYFP, SFYX00 from BM_BRFBB0;
CALL kv_grant('vw_bm_brfbb0', 'desk');

-- Fee classes with their insurance centres, for the card holder's fee-class look-up; a class hands
-- over its own centre category, by which its ratios are read.
create view vw_sf_fybbrlb as
    select f.BRLBJC, i.YBMC00, f.FBMC00, f.FBBH00,
           case when i.YBLB00 is not null then coalesce(nullif(trim(i.YBZXLB), ''), '0') end as YBZXLB, i.YBLB00,
           cast(null as varchar(10)) as YBBRLB, f.PY0000, f.WB0000
      from BM_BRFBB0 f
      left join IC_YBBRLB i on i.FBBH00 = f.FBBH00;
CALL kv_grant('vw_sf_fybbrlb', 'desk');

-- Additional registration fees with the names the list shows.
create view vw_sf_fjghf0 as
    select r.FJID00, r.FJBRLB, case r.FJBRLB when '0' then '初诊' else '复诊' end as BRLBMC,
           r.FJGHLB, l.LBMC00, r.FJGHKS, d.BMMC00, r.FJFFBH, x.XMMC00, x.SFJE00,
           coalesce(f.XMMC00, x.XMMC00) as FPXMMC
      from SF_FJGHF0 r
      join BM_GHLBB0 l on l.LBBH00 = r.FJGHLB
      left join BM_BMBM00 d on d.BMBH00 = r.FJGHKS
      left join BM_YYSFXM x on x.SFXMID = r.FJFFBH
      left join BM_FPXM00 f on f.FPXMID = x.MZFPID;
CALL kv_grant('vw_sf_fjghf0', 'desk');

-- Attendance records with the department, specialty and doctor names.
create view VW_SF_YSCZXX as
    select c.GHHBID, c.GHKSBH, d.BMMC00 as GHKSMC, c.GHZKBH, z.ZKMC00 as GHZKMC, c.GHLBBH, c.GHYSBH,
           y.ZWXM00 as GHYSMC, c.GHLBMC, c.GHMZSJ, c.GHQSSJ, c.GHJSSJ, c.TZBZ00, c.QRBZ00
      from SF_YSCZXX c
      join BM_BMBM00 d on d.BMBH00 = c.GHKSBH
      join BM_YGBM00 y on y.YGBH00 = c.GHYSBH
      left join BM_ZKMC00 z on z.ZKBM00 = c.GHZKBH;
CALL kv_grant('VW_SF_YSCZXX', 'desk');

-- Registration fee rows: the items a category charges, with their names and prices.
create view vw_sf_ghf000 as
    select g.GHFID0, l.LBMC00 as GHLBMC, g.GHLBBH, g.SFXMID, x.XMMC00, x.SFJE00, g.SFYY00, g.YDJM00
      from SF_GHF000 g
      join BM_GHLBB0 l on l.LBBH00 = g.GHLBBH
      join BM_YYSFXM x on x.SFXMID = g.SFXMID;
CALL kv_grant('vw_sf_ghf000', 'desk');

-- The registration desk's patient views (VW_SF_BRXX00 is the card area's). The card view carries
-- no card password: a desk asks kv_card_password_ok instead.
create view VW_BM_BRXXB1 as
    select * from VW_SF_BRXX00;
CALL kv_grant('VW_BM_BRXXB1', 'desk');

create view VW_BM_BRXXB0 as
    select c.ICKH00, p.*
      from IC_YHXX00 c
      join VW_SF_BRXX00 p on p.BRID00 = c.BRID00;
CALL kv_grant('VW_BM_BRXXB0', 'desk');
