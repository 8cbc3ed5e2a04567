-- The insured settlement's and re-charge's demo: 冯十二 (YB4601), an insured patient of the city
-- centre in the "门诊统筹" category 'C', whose visit of the day is registered with the centre before
-- every settlement, registered today without a serial yet and with fees kept on account; and
-- 褚十三 (YB4602), a maternity visit of today with an insured settlement of two items, which a
-- partial refund re-charges as "[symzsf]".
insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00, FBMGZ0, SFMLXZ, MZZFSX, BRLBMC) values
    ('A', 'C', 3, '990000000000', 1, 0, '门诊统筹')
    on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (4601, 'MZ0000004601', '冯十二', '男', '19660312', 3, 'A', '440100196603120013', 'YB4601', 'C', '在职'),
    (4602, 'MZ0000004602', '褚十三', '女', '19920716', 3, 'A', '440100199207160028', 'YB4602', '1', '在职')
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (4601, 1, 0, 0, '0'), (4602, 1, 0, 0, '0')
    on conflict do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (4601, 'YB0000004601', 4601, '1', to_char(current_date, 'YYYYMMDD'), 2001, '普通', '0'),
    (4602, 'YB0000004602', 4602, '1', to_char(current_date, 'YYYYMMDD'), 2001, '生育', 'MZ0000004602')
    on conflict do nothing;
-- 冯十二's fees on account: a chest film and an ECG, not settled yet.
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, MZH000, HJJE00, JFLBID, CZRQ00) values
    (4601001, 4601, 0, 4601, 'YB0000004601', 70, 1, to_char(current_date, 'YYYYMMDD')),
    (4602001, 4602, 4602001, 4602, 'YB0000004602', 305, 1, to_char(current_date, 'YYYYMMDD'))
    on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDJ00, XMSL00) values
    (4601001, 1001, 45, 1, 0.1, '胸部正位片', 45, 1), (4601001, 1002, 25, 2, 0.1, '心电图', 25, 1),
    (4602001, 1003, 80, 1, 0.1, '腹部B超', 80, 1), (4602001, 1004, 225, 2, 0.1, '头颅CT平扫', 225, 1);
-- 褚十三's insured settlement of today with the scheme's document.
insert into SF_JZB000 (JZDH00, MZID00, BRID00, JZRQ00, JZSJ00, YBDJH0, HJJE00, FBBH00, YBLB00, SFYB00) values
    (4602001, 4602, 4602, to_char(current_date, 'YYYYMMDD'), '09:30:00', 'DJ0000004602', 305, 3, 'A', 'Y')
    on conflict do nothing;

-- 卫十四 (YB4603): a rural co-operative patient of the city centre (class 'N', SFXNH0 '1'), registered
-- today with a centre serial and two fee lines on account: his settlement registers the visit of the
-- day again and writes the rural lines of the request.
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00, PYSM00, YBZXLB, SFXNH0, FBMGZ0, SFMLXZ) values
    (3, 'N', '新农合', 'XNH', 'A', '1', '990000000000', 1) on conflict do nothing;
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values
    (4603, 'MZ0000004603', '卫十四', '男', '19580820', 3, 'N', '440183195808200031', 'YB4603', '1', '农民')
    on conflict (BRID00) do nothing;
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (4603, 1, 0, 0, '0') on conflict do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, BXLB00, YBGHH0) values
    (4603, 'YB0000004603', 4603, '1', to_char(current_date, 'YYYYMMDD'), 2001, '普通', 'MZ0000004603')
    on conflict do nothing;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, MZH000, HJJE00, JFLBID, CZRQ00) values
    (4603001, 4603, 0, 4603, 'YB0000004603', 37.50, 1, to_char(current_date, 'YYYYMMDD'))
    on conflict do nothing;
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDJ00, XMSL00) values
    (4603001, 1002, 25, 1, 0.1, '心电图', 25, 1), (4603001, 50101, 12.50, 2, 0.1, '阿莫西林胶囊', 12.5, 1);
