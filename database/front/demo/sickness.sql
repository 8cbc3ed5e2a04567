-- 前置门特's designated-disease outpatient visit of today (hospital registration GZ0000045011), registered by
-- the settlement client and linked by the demo cashier.
insert into HIS_ZYDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, BZ2, DRBZ) values
    ('GZ2026100011', '前置门特', '女', '退休', '内科门诊', current_date + time '08:40', '440100196208140026', '示范市纺织厂',
     '15', '演示收费员', 1);
