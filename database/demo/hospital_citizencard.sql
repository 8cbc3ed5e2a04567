-- Citizen-card issue (市民卡建卡登记, F3 while SF_SFXSSMKJK is not 'N'): the citizen card kind, whose
-- numbers are the citizen-card service's behind the prefix "PTYB"; two blank citizen cards in the
-- hospital's stock for the official kind. The outside cards' holders are kept by the simulated
-- service (smk-sim-records.txt): PT31000201 林市民 and PT31000202 陈外院.
insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values ('VU-NQYS', '市民卡', '1', 'PTYB', '4')
    on conflict (KLDH00) do nothing;
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, ICKLB0, YWCZ00, RKCZY0, RKRQ00, RKSJ00) values
    ('PTYBPT31000101', 'PTYBPT31000101', 'PT31000101', 'VU-NQYS', '0', '0', '0', 4, to_char(sysdate(), 'YYYYMMDD'), '08:00:00'),
    ('PTYBPT31000102', 'PTYBPT31000102', 'PT31000102', 'VU-NQYS', '0', '0', '0', 4, to_char(sysdate(), 'YYYYMMDD'), '08:00:00')
    on conflict (ICKH00) do nothing;
-- 'N' opens the health-card window on F3; 'Y' this one.
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
    select 'SF_SFXSSMKJK', 'N', '4', '是否使用市民卡建卡(N:厦门健康卡)'
     where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_SFXSSMKJK');
