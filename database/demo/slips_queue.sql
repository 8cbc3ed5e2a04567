-- The demo registration of the slips waits in the morning queue as number A012.
update SF_BRXXB0 set HZSJD0 = concat(GHRQ00, '08:30:00-', GHRQ00, '09:00:00'), HZLB00 = '1', GHSJ00 = '08:21:05'
 where GHID00 = 2;
insert into SF_HZBR00 (GHH000, HZXHMC) values ('000000000002', 'HZA012号');

