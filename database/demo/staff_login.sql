-- The demo operators' login departments and the right that lets them into this program (their
-- groups may already have been given with their other rights).
insert into XT_YHBMQX (YGBH00, XTDM00, BMBH00, PLXH00) values
    (1, '4', 1001, 1),
    (1, '4', 1002, 2),
    (2, '4', 1001, 1)
    on conflict do nothing;
insert into XT_YHZB00 (YGBH00, ZBDM00) values (1, 'SFY'), (2, 'SHY') on conflict do nothing;
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '4', '4001'), ('SHY', '4', '4001')
    on conflict do nothing;
update BM_BMBM00 set BH0000 = BMBH00 where BH0000 is null;
