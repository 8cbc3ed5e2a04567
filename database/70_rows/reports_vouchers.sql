-- The fee classes of the foreign-affairs patients (numbers separated by commas; empty: the fee
-- classes whose name holds 外事), and the branch the voucher windows leave out (empty: none).
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select v.name00, '', '4', v.bz0000
  from (values ('SF_WSBRFB', '外事诊疗病人的病人费别(逗号分隔;空:名称含外事的费别)'),
               ('VoucherExcludedHospitalId', '会计凭证不列出的分院id(空:全部列出)')) v(name00, bz0000)
 where not exists (select 1 from XT_XTCS00 x where x.NAME00 = v.name00);
