-- The doctors' workload bonus: the month twelve months before the demo is loaded, for twenty doctors
-- (four hired from outside) in three departments of both hospitals: treatment, diagnosis, preparation
-- and syndrome-differentiation lines, examinations ordered and executed, afternoon clinics, booked
-- appointments and medical-record assists; the month's first Wednesday a holiday, its first Saturday
-- worked. Ids of its own: departments 8751-8753, doctors 87501-87520, patient 987500001, documents
-- 98750xxxxx, registrations 98751xxxx, orders 98752xxxx.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m where m.XTDM00 = '4' and m.MKNBMC = 'Action_CX_JJHSB'
on conflict do nothing;
insert into BM_CWJJXM (FPXMID, JJLB00) values (16, 2), (20, 3), (2, 5), (44, 5) on conflict do nothing;

insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, BH0000) values
    (8751, '中医内科', '001', '1', 'ZYNK', '8751'), (8752, '儿科门诊', '001', '1', 'EKMZ', '8752'),
    (8753, '东院骨伤科', '002', '1', 'DYGSK', '8753');

insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, SFYS00, PYSM00, YSPQLB)
select 87500 + n, nm, 'JJ' || lpad(n::text, 2, '0'), case when n <= 8 then 8751 when n <= 14 then 8752 else 8753 end, 'Y',
       py, case when n in (5, 12, 18, 20) then '1' else '0' end
  from unnest(array['黄志明', '李秀英', '周建国', '吴丽华', '郑海涛', '孙慧敏', '钱国强', '冯雅琴', '陈晓东', '褚丽娟',
                    '卫志强', '蒋文静', '沈家豪', '韩淑梅', '杨振宇', '朱美玲', '秦立新', '尤佳慧', '许国栋', '何春燕'],
              array['HZM', 'LXY', 'ZJG', 'WLH', 'ZHT', 'SHM', 'QGQ', 'FYQ', 'CXD', 'CLJ',
                    'WZQ', 'JWJ', 'SJH', 'HSM', 'YZY', 'ZML', 'QLX', 'YJH', 'XGD', 'HCY'])
       with ordinality as t(nm, py, n);

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00) values (987500001, 'JJYS-A', '奖金演示病人');

create temp table kv_bonus_demo_days as
select g::date as d, to_char(g, 'YYYYMMDD') as rq, row_number() over (order by g) as n
  from generate_series(date_trunc('month', current_date) - interval '12 months',
                       date_trunc('month', current_date) - interval '11 months' - interval '1 day', interval '1 day') g;

insert into BM_JJR000 (RQ0000, JJRBZ0, JJRMC0)
select min(rq) filter (where extract(isodow from d) = 3), '1', '演示节日' from kv_bonus_demo_days
union all
select min(rq) filter (where extract(isodow from d) = 6), '0', '调休上班' from kv_bonus_demo_days;

-- a document every third day for each doctor: treatment, diagnosis and (every other) a preparation;
-- the TCM department's doctors add a syndrome differentiation
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, CZRQ00, CZSJ00, BRFB00, CZY000)
select 9875000000 + y.n * 100 + s.n, 987500001, 0, 0, s.rq, '09:30:00', 1, 1
  from kv_bonus_demo_days s, generate_series(1, 20) y(n)
 where (y.n + s.n) % 3 = 0;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, KDKS00, KDYS00, ZXKS00, ZXYS00, FPXMID, CXBZ00)
select d.DJH000, null, x.je, x.xh, x.mc, x.je, 1, y.BMBH00, y.YGBH00, y.BMBH00, y.YGBH00, x.fp, 'Z'
  from SF_BRFY00 d
  join BM_YGBM00 y on y.YGBH00 = 87500 + div(d.DJH000 - 9875000000, 100)
 cross join lateral (values (1, '治疗', 16, 30.00 + (y.YGBH00 - 87500)), (2, '诊查', 2, 10.00),
                            (3, '中成药', case when d.DJH000 % 2 = 0 then 20 end, 15.50)) x(xh, mc, fp, je)
 where d.DJH000 between 9875000000 and 9875999999 and x.fp is not null;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, KDKS00, KDYS00, ZXKS00, ZXYS00, CXBZ00)
select d.DJH000, 96001, 25.00, 4, '辨证论治', 25.00, 1, y.BMBH00, y.YGBH00, y.BMBH00, y.YGBH00, 'Z'
  from SF_BRFY00 d join BM_YGBM00 y on y.YGBH00 = 87500 + div(d.DJH000 - 9875000000, 100)
 where d.DJH000 between 9875000000 and 9875999999 and y.BMBH00 = 8751;
update SF_BRFY00 d set HJJE00 = (select sum(m.HJJE00) from SF_FYMX00 m where m.DJH000 = d.DJH000)
 where d.DJH000 between 9875000000 and 9875999999;

-- registrations: a morning patient every day but Sunday, an afternoon one every fourth day, every
-- third morning one booked ahead
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM, SFYY00)
select 987510000 + y.n * 100 + s.n * 2 + k.pm, lpad((987510000 + y.n * 100 + s.n * 2 + k.pm)::text, 12, '0'), 987500001, '0',
       s.rq, case k.pm when 0 then '09:00:00' else '14:30:00' end, e.BMBH00, '1', '1', 1, 1, 1, e.BMBH00, e.YGBH00, e.ZWXM00,
       case when k.pm = 0 and (y.n + s.n) % 3 = 1 then 'Y' else 'N' end
  from kv_bonus_demo_days s, generate_series(1, 20) y(n)
  join BM_YGBM00 e on e.YGBH00 = 87500 + y.n
 cross join lateral (values (0), (1)) k(pm)
 where extract(isodow from s.d) <> 7 and (k.pm = 0 or (y.n + s.n) % 4 = 0);

-- examinations for every fifth doctor: three orders, charged, executed on the tenth day (one of
-- them only half)
insert into YJ_YW0000 (YJDJH0, BRID00, KDRQ00, KDSJ00, KDYS00, KDKS00, YJKS00, SFDJH0, SL0000, ZLXMJC)
select 987520000 + y.n * 10 + k.i, 987500001, s.rq, '10:00:00', e.YGBH00, e.BMBH00, 3001, 9875000000, 2, '彩超'
  from generate_series(1, 20) y(n) join BM_YGBM00 e on e.YGBH00 = 87500 + y.n
 cross join generate_series(1, 3) k(i)
 cross join (select rq from kv_bonus_demo_days where n = 10) s
 where y.n % 5 = 0;
insert into YJ_YWJJ00 (YJDJH0, XH0000, BRID00, ZLXMJC, SL0000, ZJE000, SFXMID, SFCS00, JJJE00)
select o.YJDJH0, 1, o.BRID00, o.ZLXMJC, 2, 240.00, 96002, 1, 120.00 from YJ_YW0000 o where o.YJDJH0 between 987520000 and 987529999;
insert into yj_ywzxjl (YJDJH0, ZXKSBH, ZXR000, ZXRQ00, ZXSJ00, ZXCS00)
select o.YJDJH0, 3001, 1, o.KDRQ00, '11:00:00', case when o.YJDJH0 % 10 = 3 then 1 else 2 end
  from YJ_YW0000 o where o.YJDJH0 between 987520000 and 987529999;

-- medical-record assists: doctor n gave n mod 4 of them, on the fifth day
insert into MZ_BLXZ00 (YSBH00, KSBH00, XZRQ00, BRID00)
select e.YGBH00, e.BMBH00, s.rq, 987500001
  from generate_series(1, 20) y(n) join BM_YGBM00 e on e.YGBH00 = 87500 + y.n
 cross join lateral generate_series(1, y.n % 4) a(i)
 cross join (select rq from kv_bonus_demo_days where n = 5) s;

drop table kv_bonus_demo_days;
