-- The fee-class change and the insurance account query: a staff fee class, and insured patients
-- beside 卫七 and patient 30. 冯转保 pays himself and owes an unsettled prescription (the change asks
-- whether it moves with him); 褚职工's card does not begin with "888"; 蒋自保 is insured but was
-- registered as self-paying (his mark is switched by the change) and owes only a card fee; 沈同步's
-- master holds an older insurance card and status than the centre's reply.
insert into BM_BRFBB0 (FBBH00, FBMC00, PY0000, BRLBJC) values (8, '职工', 'ZG', '职工') on conflict do nothing;

insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, BRZJBH, BRZTQK, MRN000) values
    (9941, 'MZ0000009941', '冯转保', '男', '19750312', 1, '0', '0', '0', '440100197503120011', null, 'BA009941'),
    (9942, 'MZ0000009942', '褚职工', '女', '19880606', 1, '0', '0', '0', '440100198806060022', null, null),
    (9943, 'MZ0000009943', '蒋自保', '男', '19660909', 1, '0', '0', '0', '440100196609090033', null, null),
    (9944, 'MZ0000009944', '沈同步', '女', '19580101', 3, 'A', '440100195801010044', 'YB994400', '440100195801010044', '退休', null)
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values
    (9941, 1, 0, 0, '0'), (9942, 1, 0, 0, '0'), (9943, 1, 0, 0, '0'), (9944, 1, 0, 0, '0')
    on conflict do nothing;
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values
    ('1000001099411', '1000001099411', 'M099411', 'SLE4442', '1', 9941, '0', '0'),
    ('1000001099421', '1000001099421', 'M099421', 'SLE4442', '1', 9942, '0', '0'),
    ('1000001099431', '1000001099431', 'M099431', 'SLE4442', '1', 9943, '0', '0'),
    ('1000001099441', '1000001099441', 'M099441', 'SLE4442', '1', 9944, '0', '0')
    on conflict do nothing;
insert into BM_TYZD00 (NBBH00, BH0000, ZDMC00, MC0000, XTBZ00, YXBZ00)
    select nextval('SQ_BM_TYZD00_NBBH00'), '9943', '医保病人以自费建卡登记', '蒋自保', '1', '1'
     where not exists (select 1 from BM_TYZD00 where BH0000 = '9943' and ZDMC00 = '医保病人以自费建卡登记');
-- 冯转保's prescription and 蒋自保's card fee (item 900, the card fee once IC_SFDM names it), unsettled.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, CZRQ00, XM0000, BRFB00) values
    (99410001, 9941, 0, 25.00, to_char(current_date, 'YYYYMMDD'), '冯转保', 1),
    (99430001, 9943, 0, 10.00, to_char(current_date, 'YYYYMMDD'), '蒋自保', 1)
    on conflict do nothing;
insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, HJJE00) values
    (99410001, 1, 50001, '阿莫西林胶囊', 25.00),
    (99430001, 1, 900, '诊疗卡工本费', 10.00);

-- The card clerk opens the account query beside the fee-class changes.
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('KGY', '4', '4142') on conflict do nothing;
update BM_BRXXB0 set YBBRLB = '2' where BRID00 = 9944;
