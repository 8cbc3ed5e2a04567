-- Account categories every fee-entry window offers.
insert into BM_BRJFLB (JFLBID, JFLBMC) values (0, '门诊费用'), (4, '特约单位记账') on conflict do nothing;
