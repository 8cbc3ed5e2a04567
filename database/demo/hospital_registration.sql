-- Registration in the demo hospital: categories, clinic periods (the night one runs past
-- midnight), consulting rooms, a week of schedules for the demo doctors and the number tables of
-- the two weeks from the day the database was made.
insert into BM_GHLBB0 (LBBH00, LBMC00, PYSM00) values
    (1, '普通门诊', 'PTMZ'),
    (2, '专家门诊', 'ZJMZ'),
    (3, '急诊',     'JZ');

insert into BM_MZSJB0 (MZSJ00, KSSJ00, JSSJ00, XH0000) values
    ('上午', '08:00:00', '12:00:00', 1),
    ('下午', '14:00:00', '17:30:00', 2),
    ('夜诊', '18:00:00', '22:00:00', 3),
    ('通宵', '22:00:00', '02:00:00', 4);

insert into BM_CKBM00 (CKBH00, CKMC00, ZT0000, BMBH00, JQBH00, FLAG00) values
    ('Z2101A', '呼吸内科一诊室', '3', 2101, null, '4'),
    ('Z2101B', '呼吸内科二诊室', '3', 2101, null, '4'),
    ('Z2102A', '消化内科一诊室', '3', 2102, null, '4'),
    ('Z2201A', '普通外科诊室',   '3', 2201, null, '4'),
    ('Z2202A', '骨科诊室',       '3', 2202, null, '4');

update BM_YGBM00 set ZJHM00 = '1101' || lpad(YGBH00::text, 6, '0') where YGBH00 between 201 and 206;

-- Monday to Friday mornings and afternoons; 张伟 also on Saturday morning as an expert, 刘洋 on the
-- night clinic of Wednesday and the clinic past midnight of Friday.
insert into SF_YSPBB0 (YSPBID, YSKSBH, YSZKBH, YSYGBH, YSZC00, YSMZLB, YSPBXQ, YSPBSJ, YSPBXH, YSYYH0,
                       YYXHMX, TZBZ00, ZZGHBZ, YYID00)
select nextval('SQ_SF_YSPBB0_YSPBID'), d.dept, d.zk, d.doc, d.room, '普通门诊', wd, p.period, 30, 10, '4,3,3', '0',
       '1', '001'
  from (values (2101, null::varchar, 201, '呼吸内科一诊室'), (2101, '03', 202, '呼吸内科二诊室'),
               (2102, null, 203, '消化内科一诊室'), (2201, null, 204, '普通外科诊室'),
               (2202, null, 205, '骨科诊室'), (2102, '02', 206, '消化内科一诊室')) as d(dept, zk, doc, room)
 cross join generate_series(2, 6) as wd
 cross join (values ('上午'), ('下午')) as p(period)
 where not (d.doc = 206 and p.period = '上午') and not (d.doc = 203 and p.period = '下午');
insert into SF_YSPBB0 (YSPBID, YSKSBH, YSZKBH, YSYGBH, YSZC00, YSMZLB, YSPBXQ, YSPBSJ, YSPBXH, YSYYH0,
                       YYXHMX, TZBZ00, ZZGHBZ, YYID00) values
    (nextval('SQ_SF_YSPBB0_YSPBID'), 2101, '03', 201, '呼吸内科一诊室', '专家门诊', 7, '上午', 15, 5, null, '0', '0', '001'),
    (nextval('SQ_SF_YSPBB0_YSPBID'), 2201, null, 204, '普通外科诊室', '急诊', 4, '夜诊', 20, 0, null, '0', '0', '001'),
    (nextval('SQ_SF_YSPBB0_YSPBID'), 2201, null, 204, '普通外科诊室', '急诊', 6, '通宵', 20, 0, null, '0', '0', '001');

-- What the appointment platform hands over for 张伟's Monday morning.
insert into IK_YYPTYS (YSPBID, YSYYH0, YYXHMX)
select YSPBID, 12, '4,4,4' from SF_YSPBB0 where YSYGBH = 201 and YSPBXQ = 2 and YSPBSJ = '上午';

do $$
declare
    m varchar;
    s varchar;
begin
    call SP_SF_YSGHHB(to_char(current_date, 'YYYYMMDD'), to_char(current_date + 13, 'YYYYMMDD'), '%', m, s);
end $$;

insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'SF_SFQYAKYYGH', 'Y', '4', '演示：启用预约平台'
 where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_SFQYAKYYGH');

-- The registration window: priorities, occupations, address words, fee classes with their codes,
-- the booklet item the fee texts start from, a registration-slip book for the
-- demo clerks (the invoice books come with the invoices) and additional fees.
insert into BM_HZLB00 (HZLBBH, HZLBMC, XH0000) values
    ('1', '普通', 1), ('2', '优特', 2), ('3', '预约', 3), ('4', '提前', 4);

insert into XT_ZY0000 (DM0000, MC0000) values
    ('01', '工人'), ('02', '农民'), ('03', '干部'), ('04', '学生'), ('05', '医务人员'), ('06', '离退休'),
    ('07', '个体'), ('08', '无业'), ('99', '其他');

insert into BM_BRXXZD (MC0000, PY0000) values
    ('示范市东城区', 'SFSDCQ'), ('示范市西城区', 'SFSXCQ'), ('示范市南山路', 'SFSNSL'), ('示范市北湖街道', 'SFSBHJD');

update BM_BRFBB0 set PY0000 = 'ZF', BRLBJC = '自费' where FBBH00 = 1;
update BM_BRFBB0 set PY0000 = 'GF', BRLBJC = '公费' where FBBH00 = 2;
update BM_BRFBB0 set PY0000 = 'YB', BRLBJC = '医保' where FBBH00 = 3;

-- 病历工本费 9003 (from the slips demo) is the record booklet; the registration item itself stays
-- unset as a new database has it (SF_GHLBBH "-100000").
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'SF_BLGBFSFXMBH', '9003', '4', '演示：病历本费项目'
 where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_BLGBFSFXMBH');

insert into BM_PJLXB0 (PLBH00, PLMC00) values (0, '挂号单') on conflict do nothing;
insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0) values
    (101, 0, 1, 'Y', '0000121', '0000001', '0001000'),
    (103, 0, 3, 'Y', '0300001', '0300001', '0301000'),
    (104, 1, 3, 'Y', '3000001', '3000001', '3000500');

insert into SF_FJGHF0 (FJID00, FJBRLB, FJGHLB, FJGHKS, FJFFBH)
select nextval('SQ_SF_FJGHF0_FJID00'), v.brlb, v.lb, v.ks, v.xm
  from (values ('0', 1, null::integer, 9003), ('0', 2, 2101, 9002), ('1', 2, 2101, 9002)) as v(brlb, lb, ks, xm);

-- The attendance of the past week as the stop-clinic confirmation leaves it: every table
-- confirmed, 李娜's Tuesday morning stopped.
insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHZKBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0,
                       GHYGHS, GHYYHS, CKMC00, TZBZ00, TZQRBZ, YYID00, YSPBID)
select nextval('SQ_SF_YSGHHB_GHHBID'),
       to_char(d.day, 'YYYYMMDD'), p.KSSJ00, p.JSSJ00, s.YSKSBH, s.YSZKBH, s.YSYGBH, l.LBBH00, s.YSPBXH,
       s.YSYYH0, 0, 0, s.YSZC00, '0', 'Y', s.YYID00, s.YSPBID
  from generate_series(current_date - 7, current_date - 1, interval '1 day') as d(day)
  join SF_YSPBB0 s on s.YSPBXQ = extract(dow from d.day) + 1
  join BM_MZSJB0 p on p.MZSJ00 = s.YSPBSJ
  join BM_GHLBB0 l on l.LBMC00 = s.YSMZLB;
insert into SF_YSCZXX (GHHBID, GHKSBH, GHZKBH, GHLBBH, GHYSBH, GHLBMC, GHMZSJ, GHQSSJ, GHJSSJ, TZBZ00, QRBZ00)
select h.GHHBID, h.GHKSBH, h.GHZKBH, h.GHLBBH, h.GHYSBH, l.LBMC00, h.GHMZSJ, h.GHQSSJ, h.GHJSSJ,
       case when h.GHYSBH = 203 and extract(dow from to_date(h.GHMZSJ, 'YYYYMMDD')) = 2 then '1' else h.TZBZ00 end,
       'Y'
  from SF_YSGHHB h join BM_GHLBB0 l on l.LBBH00 = h.GHLBBH
 where h.GHMZSJ < to_char(current_date, 'YYYYMMDD');

-- The doctors are staff of kind 1: the card-holder tab's free registration ("*") lists them.
update BM_YGBM00 set YGXZ00 = concat(coalesce(YGXZ00, ''), '1') where SFYS00 = 'Y' and coalesce(YGXZ00, '') not like '%1%';
