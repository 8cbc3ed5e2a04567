-- Appointments. 罗预约 (card 1000005100101) and 马无卡 (no card) have prepayment accounts, so the
-- finder's "预约挂号" lets them through; each already holds an appointment for tomorrow at 内科门诊
-- (马无卡's is taken over without a card), and 罗预约 one more the day after for cancelling or
-- voiding. 张伟's ordinary table of tomorrow at 呼吸内科 has one appointment number left.
-- Online appointments of 郑网约 (card 1000005100103): one of today to check in and pick (no
-- platform booking, "预约号" 0), one of tomorrow on 张伟's table from the platform (IK51302); and
-- of others: one checked in already, one of today whose span has ended, one the patient missed.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, YBID00, SFYB00, BRDH00) values
    (51101, 'MZ0000051101', '罗预约', '女', '19800606', 1, '0', '0', '0', 'N', '13800005101'),
    (51102, 'MZ0000051102', '马无卡', '男', '19720303', 1, '0', '0', '0', 'N', '13800005102'),
    (51103, 'MZ0000051103', '郑网约', '男', '19850909', 1, '0', '0', '0', 'N', '13800005103');
insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values
    (51101, 1, 50.00, 50.00, 0, '0'), (51102, 1, 20.00, 20.00, 0, '0');
insert into IC_YHXX00 (ICKH00, ZT0000, BRID00, ICKLB0, YWCZ00, RKCZY0, RKRQ00, FKCZY0, FKRQ00) values
    ('1000005100101', '1', 51101, '0', '0', 1, '20250301', 1, '20250301'),
    ('1000005100103', '1', 51103, '0', '0', 1, '20250301', 1, '20250301')
on conflict (ICKH00) do nothing;

-- 张伟's ordinary table of tomorrow at 呼吸内科: five appointment numbers, four taken, two slots
insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, GHYGHS, GHYYHS, TQYYS0, CKMC00, YYXHMX)
select nextval('SQ_SF_YSGHHB_GHHBID'), to_char(current_date + 1, 'YYYYMMDD'), '08:00:00', '12:00:00', 2101, 201, 1, 30, 5, 4, 4, 0,
       '呼吸内科一诊室', '3,2'
 where not exists (select 1 from SF_YSGHHB where GHMZSJ = to_char(current_date + 1, 'YYYYMMDD') and GHYSBH = 201 and GHKSBH = 2101
                      and GHLBBH = 1 and GHQSSJ = '08:00:00');
update SF_YSGHHB set YYXHS0 = 5, GHYYHS = 4, GHYGHS = greatest(GHYGHS, 4), YYXHMX = '3,2'
 where GHMZSJ = to_char(current_date + 1, 'YYYYMMDD') and GHYSBH = 201 and GHKSBH = 2101 and GHLBBH = 1 and GHQSSJ = '08:00:00';

with d(ghid, brid, day, tm) as (values
    (51201, 51101, current_date + 1, '09:00:00'),
    (51202, 51102, current_date + 1, '09:30:00'),
    (51203, 51101, current_date + 2, '10:00:00'))
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, GHY000, GHYXM0, THBZ00, SFYY00, YYZT00,
                       SFCZ00, SFNLYD, GHYXTS, GHJE00, GHFZJE, FBBH00, HZLB00, GHXZQK, GHDXH0)
select d.ghid, lpad(d.ghid::text, 12, '0'), d.brid, '0', to_char(d.day, 'YYYYMMDD'), d.tm, 2001, '1', 1, '演示收费员', '1', 'Y', '1',
       '1', 'N', 1, 1.00, 1.00, 1, '3', 'Y', '0'
  from d;

with t as (select GHHBID from SF_YSGHHB where GHMZSJ = to_char(current_date + 1, 'YYYYMMDD') and GHYSBH = 201 and GHKSBH = 2101
                                          and GHLBBH = 1 and GHQSSJ = '08:00:00'),
     d(yyid, id, names, sex, card, no, day, span, hour, tbl, dept, doctor, state, checked) as (values
    (51301, '0', '郑网约', '男', '1000005100103', '5130001', current_date, '00:00-23:59', '08:00:00', false, 2001, 202, '0', false),
    (51302, 'IK51302', '郑网约', '男', '1000005100103', '5130002', current_date + 1, '08:00-10:00', '08:00:00', true, null, null, '0', false),
    (51303, 'IK51303', '林已到', '女', '1000005100199', '5130003', current_date, '00:00-23:59', '09:00:00', false, 2001, 202, '0', true),
    (51304, '0', '许过时', '女', '1000005100198', '5130004', current_date, '00:00-00:01', '00:00:00', false, 2001, 202, '0', false),
    (51305, 'IK51305', '黄爽约', '男', '1000005100197', '5130005', current_date + 1, '14:00-15:00', '14:00:00', false, 2002, 202, '2', false))
insert into SF_YYBRB0 (YYID00, ID, GHCJ00, MANID, MID, CARDID, NAMES, SEX, BIRTHDAY, CONTACTTEL, IDCARD, MEDID, BRPYSM, BRWBSM,
                       GHRQ00, TIMESPANDESC, REGDATE, ORDERFLAG, GHHBID, GHKSBH, GHYSBH, YYZT00, BDCZY0, BDRQ00, BDSJ00)
select d.yyid, d.id, '爱康', concat('M', d.yyid), d.card, d.no, d.names, d.sex, '1985-09-09', '1380000' || d.yyid,
       '44010019850909' || right(d.yyid::text, 4), case when d.yyid in (51301, 51302) then 'MZ0000051103' end,
       case d.names when '郑网约' then 'ZWY' when '林已到' then 'LYD' when '许过时' then 'XGS' else 'HSY' end,
       case d.names when '郑网约' then 'UMX' else 'SSS' end,
       to_char(d.day, 'YYYYMMDD'), d.span, (d.day + d.hour::time)::timestamp(0), '1',
       case when d.tbl then (select GHHBID from t) end, d.dept, d.doctor, d.state,
       case when d.checked then 1 end, case when d.checked then to_char(current_date, 'YYYYMMDD') end,
       case when d.checked then '08:05:00' end
  from d;
insert into IK_YYGHXX (ID, YYID00, BDCZY0, BDRQ00, BDSJ00) values
    ('IK51302', 51302, null, null, null),
    ('IK51303', 51303, 1, to_char(current_date, 'YYYYMMDD'), '08:05:00'),
    ('IK51305', 51305, null, null, null);
