-- The prescription query's site code: the hospitals whose list hides the prescribing doctor and
-- the operator (empty: none).
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'PrescriptionQueryHidesStaff', '', '4', null
 where not exists (select 1 from XT_XTCS00 c where c.NAME00 = 'PrescriptionQueryHidesStaff');
