-- 前退款's visit of today (hospital registration 000000009786), linked and settled by the client:
-- 100.00 in batch 1 (taken by the desk), and the refund of her 血常规 in batch 2, which the refund
-- desk books (门诊费用退款处理).
insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, BZ2, DRBZ) values
    ('GZ2026009786', '前退款', '女', '居民', '内科门诊', current_date + time '08:05', '440100196503030033', '', '11',
     '演示收费员', 1);
insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, DRBZ) values
    ('GZ2026009786', 1, 100.00, 60.00, 30.00, 10.00, current_date + time '08:30', 1),
    ('GZ2026009786', 2, -40.00, -24.00, -12.00, -4.00, current_date + time '09:40', 0);
