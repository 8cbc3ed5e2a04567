-- The railway scheme's catalogue and mappings (综合 → 系统初始化设置 → 广铁医保目录下载上传 and
-- 广铁医保疾病目录对应): the scheme's diseases, the hospital's diagnoses of which two are mapped and
-- three not, and the hospital's railway mappings (centre 3, fee class 3) that the match upload sends:
-- 血常规, 肾功能 (the simulator refuses it, hg-sim.ini [catalogue]), 阿莫西林胶囊 and the pharmacy's
-- prepared package 参术苓颗粒 with its three parts on the shelf XD001. The simulator's catalogue is
-- its [F120101] section.
insert into SF_GTICD9 (GTICD9, JBMC00, PYSM00, WBSM00) values
    ('I10', '原发性高血压', 'YFXGXY', 'DVNY'),
    ('E11.9', '2型糖尿病不伴有并发症', 'XTNB', 'XYOU'),
    ('N18.9', '慢性肾脏病', 'MXSZB', 'NWEE'),
    ('C34.9', '支气管和肺恶性肿瘤', 'ZQGHFEXZL', 'FRTT'),
    ('J44.9', '慢性阻塞性肺疾病', 'MXZSXFJB', 'NBPN')
    on conflict do nothing;
insert into XT_ICD900 (ICD900, JBMC00, PYSM00, WBSM00, GTICD9) values
    ('I10.x01', '高血压', 'GXY', 'YTD', 'I10'),
    ('E11.901', '2型糖尿病', 'TNB', 'OYU', 'E11.9'),
    ('N18.901', '慢性肾功能不全', 'MXSGNBQ', 'NWEA', null),
    ('J44.901', '慢性阻塞性肺病', 'MXZSXFB', 'NBPU', null),
    ('K29.701', '慢性胃炎', 'MXWY', 'NWLO', null)
    on conflict do nothing;
insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00, FBBH00) values
    (1007, 'N', '3', 'GT1007', '02', '化验费', 'Y', '1', 3),
    (1010, 'N', '3', 'GT1010', '02', '化验费', 'Y', '1', 3),
    (61001, 'Y', '3', 'GTY50001', '11', '西药费', 'Y', '1', 3),
    (61085, 'Y', '3', 'GTZC61085', '11', '中成药费', 'Y', '1', 3),
    (61027, 'Y', '3', 'GTZY61027', '12', '中草药费', 'Y', '1', 3),
    (61028, 'Y', '3', 'GTZY61028', '12', '中草药费', 'Y', '1', 3),
    (61029, 'Y', '3', 'GTZY61029', '12', '中草药费', 'Y', '1', 3)
    on conflict do nothing;
-- The cashiers query the railway's insured persons; the catalogue and the mapping are the
-- administrator's (every module).
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4150') on conflict do nothing;
