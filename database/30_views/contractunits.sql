-- Contract units as the look-ups list them, and their patients' credit accounts.
create view VW_BM_TYDWB0 as
select DWID00, DWBH00, DWMC00, PY0000, WB0000, DWZH00, BRID00, JZXE00
  from BM_TYDWB0 where coalesce(SFYX00, 'Y') = 'Y';

create view VW_BM_JZBRXX as
select BRID00, SFYX00, KSRQ00, JSRQ00 from BM_JZBRXX;
