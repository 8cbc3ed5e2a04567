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
