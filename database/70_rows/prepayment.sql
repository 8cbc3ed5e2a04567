insert into BM_BRJFLB (JFLBID, JFLBMC) values (1, '门诊预交金');
insert into BM_PJLXB0 (PLBH00, PLMC00, XTDM00) values (2, '预交金退款收据', '4'), (7, '预交金收据', '4')
    on conflict do nothing;
-- The approval of a refund without card (TfrmMZSF_MMHD): a module no menu action carries.
insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values
    ('4', '4TYJJ0', '4TYJJ0', '预交金无卡退款审核', '1')
    on conflict do nothing;
