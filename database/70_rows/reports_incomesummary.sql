-- The income summaries' parameters: the site code of the hospitals whose outpatient income report
-- defaults to yesterday and whose patient fee report shows the contract unit (empty: none), the
-- consumables column of the department income daily report by executing department, and the fixed
-- columns of the department income summary's split print.
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select v.name00, v.value0, '4', null from (values
    ('IncomeReportPreviousDay', ''),
    ('PatientFeeContractUnitColumn', ''),
    ('SF_YFZXTJKD', 'N'),
    ('SF_EJBBCFGDLSYJMXZTDX', 'N')) as v(name00, value0)
 where not exists (select 1 from XT_XTCS00 c where c.NAME00 = v.name00);
