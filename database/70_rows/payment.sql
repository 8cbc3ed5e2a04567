insert into BM_ZFFS00 (ZFFS00, ZFFSMC, XSXH00) values
    (1, '现金', 1), (2, '转账', 2), (8, '银行卡', 3), (18, '电子钱包', 4), (19, '预交金', 5);
insert into BM_WBHLB0 (WBHLMC, WBHLBL, XSXH00) values ('人民币', 1, 0);

insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select v.name00, v.value0, '4', null from (values
    ('SF_XJJSSFXSZFFS', 'Y'),
    ('SF_GHDLX0', NULL)
) v(name00, value0)
where not exists (select 1 from XT_XTCS00 x where x.NAME00 = v.name00);
