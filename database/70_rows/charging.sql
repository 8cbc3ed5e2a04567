-- Account categories every fee-entry window offers.
insert into BM_BRJFLB (JFLBID, JFLBMC) values (0, '门诊费用'), (4, '特约单位记账') on conflict do nothing;

-- Receipt type 11: a settlement statement reprinted, kept as a use row beside the invoice it
-- belongs to (FZPJH0). The self-service invoice window writes its history with it.
insert into BM_PJLXB0 (PLBH00, PLMC00) values (11, '结算单补打') on conflict (PLBH00) do nothing;
