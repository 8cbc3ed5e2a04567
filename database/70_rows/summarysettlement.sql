-- The module of the public-medical summary settlement (报表 → 门诊公费病人汇总结算).
insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values
    ('4', '4272', 'Action_BB_MZGFBRHZJS', '门诊公费病人汇总结算', '1');
