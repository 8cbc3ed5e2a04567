-- The workload reports' month (on the income month's visits): the doctors of the registrations
-- and of their fee lines, examinations executed in another department, medical-technology orders
-- with their executions (some only in part), doctors' titles and kinds (张伟 a TCM doctor, 王芳 TCM and Western), some
-- registrations booked by appointment kind, and the statistics windows for the demo cashier.
insert into BM_YSLB00 (YSLB00, YSLBMC) values ('1', '主任医师'), ('2', '副主任医师'), ('3', '主治医师'), ('4', '住院医师')
on conflict do nothing;
update BM_YGBM00 set YSLB00 = case YGBH00 when 201 then '1' when 202 then '3' when 203 then '2' else '4' end,
                     YSFLBH = case YGBH00 when 201 then '0' when 202 then '1' else '2' end
 where YGBH00 between 201 and 205;

-- the registrations' doctor by name, and their fee lines ordered by him
update SF_BRXXB0 r set JZYS00 = y.YGBH00
  from BM_YGBM00 y
 where r.GHID00 between 960000000 and 960003999 and y.YGBH00 between 201 and 203 and y.ZWXM00 = r.JZYSXM;
update SF_FYMX00 m set KDYS00 = r.JZYS00,
                       ZXKS00 = case when m.XMBH00 in (96002, 96003, 96004) then 2202 else m.KDKS00 end,
                       ZXYS00 = case when m.XMBH00 in (96002, 96003, 96004) then 205 else r.JZYS00 end
  from SF_BRFY00 d join SF_BRXXB0 r on r.GHID00 = d.MZID00
 where m.DJH000 = d.DJH000 and d.DJH000 between 960000000 and 960003999;
-- the doctors' appointment kinds; every seventh visit was booked by one of them
insert into BM_TYZD00 (NBBH00, ZDMC00, BH0000, MC0000, BZ0000, YXBZ00) values
    (1, '医生预约', '1', '电话预约', '电话', '1'), (2, '医生预约', '2', '网上预约', '网上', '1')
on conflict do nothing;
update SF_BRXXB0 set YYLBID = 1 + (GHID00 % 2)::integer
 where GHID00 between 960000000 and 960003999 and GHID00 % 7 = 0;

-- a dressing ordered twice for every tenth charged visit, executed by 外科 (2202): whole, or once
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00, SFDJH0, SL0000, ZLXMJC)
select 97000000 + d.DJH000 - 960000000, d.BRID00, d.MZH000, d.CZRQ00, d.CZSJ00, r.JZYS00, r.GHKS00, 2202, d.DJH000, 2, '换药'
  from SF_BRFY00 d join SF_BRXXB0 r on r.GHID00 = d.MZID00
 where d.DJH000 between 960000000 and 960003999 and d.DJH000 % 10 = 3
on conflict do nothing;
insert into YJ_YWJJ00 (YJDJH0, XH0000, BRID00, GHH000, SFDJH0, ZLXMJC, DW0000, SL0000, ZJE000, SFXMID, SFCS00, JJJE00)
select o.YJDJH0, 1, o.BRID00, o.ZYHGHH, o.SFDJH0, '月报换药', '次', 2, 30.00, 96004, 1, 15.00
  from YJ_YW0000 o where o.YJDJH0 between 97000000 and 97003999
on conflict do nothing;
insert into yj_ywzxjl (YJDJH0, ZXKSBH, ZXR000, ZXRQ00, ZXSJ00, ZXCS00)
select o.YJDJH0, 2202, 205, o.KDRQ00, '16:00:00', case when o.YJDJH0 % 3 = 0 then 1 else 2 end
  from YJ_YW0000 o where o.YJDJH0 between 97000000 and 97003999
   and not exists (select 1 from yj_ywzxjl z where z.YJDJH0 = o.YJDJH0);

-- the consultation is charged for syndrome differentiation
insert into YS_ZYBZLZ (ZLXMID, ZLXMMC) values (1, '辨证论治') on conflict do nothing;
insert into xt_zlsfgx (ZLXMID, SFXMID) values (1, 96001) on conflict do nothing;

-- the dressing and the examinations are the labour-fee items
update BM_YYSFXM set BMGZID = '1' where SFXMID in (96002, 96003, 96004);

-- the statistics windows for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_TJ_GHKSTJ', 'Action_TJ_GHLBTJ', 'Action_tj_ysyxghtj', 'Action_BB_KSGHSTJBB',
                                       'Action_TJ_YSGZLTJ', 'Action_TJ_KSGZLHS', 'Action_TJ_MZYSBFGZLTJ',
                                       'Action_tj_ysdnsyqktj', 'Action_SF_YSGZLTJ', 'Action_TJ_YSYYQKB',
                                       'Action_BB_MZZKGHTJ', 'Action_TJ_GKSGZRBB')
on conflict do nothing;
