-- The fee classes of the patient groups the group income reports count (numbers separated by
-- commas; empty: the fee classes whose name holds 职工家属, 离休 or 特困).
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select v.name00, '', '4', v.bz0000
  from (values ('SF_ZGJSFB', '职工家属的病人费别(逗号分隔;空:名称含职工家属的费别)'),
               ('SF_LXGBFB', '本院离休干部的病人费别(逗号分隔;空:名称含离休的费别)'),
               ('SF_CSBRFB', '慈善(特困)病人的病人费别(逗号分隔;空:名称含特困的费别)')) v(name00, bz0000)
 where not exists (select 1 from XT_XTCS00 x where x.NAME00 = v.name00);
