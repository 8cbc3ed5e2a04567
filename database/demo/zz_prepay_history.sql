-- Two years of outpatient prepayment history for the balance reports, and the daily balance table
-- filled from every demo movement (this file runs after the others for that). Twenty patients
-- (5701-5720) deposit, get refunds, have deposits voided, receive insurance payments into the
-- account and pay fees from it; 5720 is a railway-scheme patient (class "Z") paying by method 10,
-- which the balances count 0. Cashiers 1 (department 1001) and 2, whose movements of the second
-- branch carry department 9901. The movements are numbered from 570000000: the sequence stays the
-- desks' and the other demo rows keep their numbers.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00)
select 5700 + n, 'YE' || lpad(n::text, 4, '0'),
       (array['余一','余二','余三','余四','余五','余六','余七','余八','余九','余十',
              '余十一','余十二','余十三','余十四','余十五','余十六','余十七','余十八','余十九','余铁'])[n],
       case when n % 2 = 0 then '女' else '男' end, '19700101', case when n = 20 then 81 else 1 end,
       case when n = 20 then 'Z' when n % 5 = 0 then 'A' else '0' end,
       case when n = 20 then 'GT0020' when n % 5 = 0 then 'YB57' || lpad(n::text, 2, '0') else '0' end
  from generate_series(1, 20) n;

create temporary table kv_demo_history as
select 5700 + (abs(hashtext(d::text || k)) % 20) + 1 as BRID00, d, k,
       abs(hashtext(k::text || d::text)) as H
  from generate_series(current_date - 730, current_date - 1, interval '1 day') d,
       generate_series(1, 3) k;

insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PJXH00, CZYKS0)
select 570000000 + row_number() over (order by h.d, h.k), 1, h.BRID00, 1, m.JE, to_char(h.d, 'YYYYMMDD'),
       to_char(time '08:00' + (h.H % 32000) * interval '1 second', 'HH24:MI:SS'), m.FS, m.MC, m.BZ,
       case when h.H % 3 = 0 then 2 else 1 end, case when h.H % 3 = 0 then '演示审核员' else '演示收费员' end,
       '0', '', case when h.H % 7 = 0 then 9901 when h.H % 3 = 0 then 0 else 1001 end
  from kv_demo_history h
 cross join lateral (
       select case when h.BRID00 = 5720 and h.k = 1 then 10
                   else (array[1, 1, 2, 8, 18, 1, 3, 4, 1, 2])[(h.H % 10) + 1] end as FS) f
 cross join lateral (
       select f.FS,
              (array['现金','转账','医保个人账户','医保统筹','','','','银行卡','','医保卡','','','','','','','','电子钱包'])[f.FS] as MC,
              x.JE, x.BZ
         from (values
               -- a deposit most days, a refund or a fee paid from the account on others
               (case when h.k = 3 then -((h.H % 40) + 1) * 2.50 else ((h.H % 60) + 1) * 5.00 end,
                case when h.k = 3 and h.H % 4 = 0 then '1' when h.k = 3 then '5' else '0' end)) x(JE, BZ)) m;
-- the fees paid from the account are the account's own movements
update SF_BRJFB0 set ZFFS00 = 19, ZFFSMC = '预交金'
 where BRID00 between 5701 and 5720 and JFBZ00 = '5';
drop table kv_demo_history;
-- some deposits voided: the deposit and its reversal, both flagged
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PJXH00, CZYKS0)
select DJH000 + 10000000, 1, BRID00, 1, -JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, '2', JFCZY0, CZYXM0,
       PJH000, PJXH00, CZYKS0
  from SF_BRJFB0 where BRID00 between 5701 and 5720 and JFBZ00 = '0' and DJH000 % 17 = 0;
update SF_BRJFB0 set JFBZ00 = '2'
 where BRID00 between 5701 and 5720 and JFBZ00 = '0' and DJH000 % 17 = 0;

insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, KHRQ00, KHSJ00)
select p.BRID00, 1, coalesce(s.ALL_, 0), coalesce(s.ALL_, 0) - coalesce(s.ZZ, 0), coalesce(s.ZZ, 0), '0',
       to_char(current_date - 731, 'YYYYMMDD'), '08:00:00'
  from BM_BRXXB0 p
  left join (select BRID00, sum(JFJE00) as ALL_, sum(JFJE00) filter (where ZFFS00 = 2) as ZZ
               from SF_BRJFB0 where JFLBID = 1 group by BRID00) s on s.BRID00 = p.BRID00
 where p.BRID00 between 5701 and 5720
on conflict (BRID00, JFLBID) do nothing;

-- the finance windows for the demo cashier's group
insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00)
select 'SFY', '4', m.MKDM00 from XT_XTMK00 m
 where m.XTDM00 = '4' and m.MKNBMC in ('Action_BB_MZYJJYE', 'Action_BB_YJJYEHDB', 'Action_BB_YJJYEMX', 'Action_BB_YJJSTHZB',
                                       'Action_TJ_MZYJJSRBB', 'Action_SF_SRSK_BB', 'Action_TJ_BRZHXXTJ')
on conflict do nothing;

-- the nightly job for every finished day of the history
do $$
declare d date; m varchar;
begin
    for d in select generate_series(current_date - 731, current_date - 1, interval '1 day')::date loop
        call SP_SF_YJJYE0_FILL(to_char(d, 'YYYYMMDD'), m);
    end loop;
end $$;
