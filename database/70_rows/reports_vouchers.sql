-- The fee classes whose patients count as foreign-affairs patients beside those of the patient
-- kind 外事 (numbers separated by commas; empty: none), and the branch the voucher windows leave out (empty: none).
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select v.name00, '', '4', v.bz0000
  from (values ('SF_WSBRFB', '外事诊疗病人的病人费别(逗号分隔;空:只按病人类型外事)'),
               ('VoucherExcludedHospitalId', '会计凭证不列出的分院id(空:全部列出)')) v(name00, bz0000)
 where not exists (select 1 from XT_XTCS00 x where x.NAME00 = v.name00);
