-- The district schemes' insured-person queries (查询 → 番禺医保病人信息查询, 番禺(居民)医保病人信息查询)
-- for the demo cashier. The employees' scenario (hnhisbridge-sim.ini) has a person of its own for
-- them: 周参保, 身份证号 440126196806060058, with an approval of a disease the hospital has not mapped.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4149'), ('SFY', '4', '4151') on conflict do nothing;
