-- Card stock: this hospital's own code among the partner hospitals, a void card whose deposit can be
-- collected, and blank IC cards handed out to two cashiers.
update IC_YYID00 set BZ0000 = '0' where YYID00 = '000001';
insert into IC_YYID00 (YYID00, YYMC00, BZ0000) values ('000003', '示范市妇幼保健院', '1');

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values
    (11, 'MZ0000000011', '郑十三', '男', '19830419', 1, '0');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, SFDJ00) values (11, 1, 0, '0');
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, ICKJE0, SFDM00, YWCZ00) values
    ('1000001000011', '1000001000011', 'M000011', 'SLE4442', '3', 11, '0', 10.00, '9001', '0');

insert into IC_ICLYQK (ICLYID, ICSYR0, ICQSH0, ICZZH0, ICKLYS, ICFFRQ, CZY000, CZRQ00, CZSJ00) values
    (nextval('SQ_IC_ICLYQK_ICLYID'), 1, '1000001000100', '1000001000149', 50, to_char(sysdate(), 'YYYYMMDD'), 4,
     to_char(sysdate(), 'YYYYMMDD'), '08:00:00'),
    (nextval('SQ_IC_ICLYQK_ICLYID'), 2, '1000001000150', '1000001000179', 30, to_char(sysdate(), 'YYYYMMDD'), 4,
     to_char(sysdate(), 'YYYYMMDD'), '08:05:00');

-- The switch between the production and the query database, a public module of the administrator.
insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values ('+', '+002', 'PUB_ZSKCXK', '正式库与查询库相互切换', '1');
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('XTGL', '+', '+002');
