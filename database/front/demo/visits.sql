-- The demo's front visits, as the settlement client registered them this morning: 前置演示 of the
-- demo hospital (registration GZ0000045001) in both schemes, neither linked yet.
insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, DRBZ) values
    ('GZ2026000001', '前置演示', '女', '在职', '内科门诊', current_date + time '08:30', '440100197503120045',
     '示范市机械厂', '11', 0);
insert into HIS_ZYDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, DRBZ) values
    ('GZ2026100001', '前置演示', '女', '在职', '内科门诊', current_date + time '08:30', '440100197503120045',
     '示范市机械厂', '15', 0);
-- Her visit of yesterday, linked by the demo cashier, with two items uploaded (state 0).
insert into HIS_MZDJ (JYDJH, XM, XB, RYLB, BQDM, RYRQ, GMSFHM, DWMC, JZLB, BZ2, DRBZ) values
    ('GZ2026000000', '前置演示', '女', '在职', '内科门诊', current_date - 1 + time '09:10', '440100197503120045',
     '示范市机械厂', '11', '演示收费员', 1);
insert into HIS_MZXM (JYDJH, XMXH, XMBH, XMMC, FLDM, YPGG, JG, MCYL, JE, DRBZ) values
    ('GZ2026000000', 1, 'XM0001', '普通门诊诊查费', 0, '次', 10.0000, 1, 10.00, 0),
    ('GZ2026000000', 2, 'YP0002', '阿莫西林胶囊', 0, '0.25g*24粒', 12.3500, 2, 24.70, 0);
