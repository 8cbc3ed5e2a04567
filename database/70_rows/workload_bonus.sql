-- The doctors' workload bonus categories with the hospital's rates (finance keeps them).
insert into BM_CWJJLB (JJLB00, LBMC00, ZCBL00, JJBL00) values
    (1, '检查', 0.0200, 0.0300), (2, '治疗', 0.0500, 0.0800), (3, '制剂', 0.0300, 0.0500),
    (4, '会诊', 0.1000, 0.1500), (5, '诊疗', 0.1000, 0.1500), (6, '中医辨证论治', 0.0800, 0.1200),
    (7, '下午出诊', 30.0000, 45.0000), (8, '预约挂号', 0.3000, 0.3000), (9, '病历协诊', 20.0000, 20.0000);
