-- Patient accounts and their movements as the account windows and the charging windows read them.

-- The outpatient account of each patient: the stop-limit reserve the refunds keep back, whether
-- the patient carries a social-security card with an e-wallet (marked on the patient, or a valid
-- card of that kind), and the valid card's number.
create view VW_SF_BRZHXX as
    select z.BRID00, z.JFLBID, l.JFLBMC, z.SFDJ00, z.XJYE00, z.ZZYE00, z.ZYE000, z.BJJE00, z.TYJE00, z.YXQFJE,
           z.YBYJS0, z.YBYZF0, z.YBZHYE,
           coalesce(z.TYJE00, 0) as tyje01,
           -- the patient marked at card issue, or his valid card of a social-security kind
           case when coalesce(p.YBSBK0, '0') = '1'
                  or exists (select 1 from IC_YHXX00 c left join IC_KLDM00 k on k.KLDH00 = c.KLDH00
                              where c.BRID00 = z.BRID00 and c.ZT0000 = '1'
                                and (c.KLDH00 = 'YB-CPUK' or k.SBKBZ0 = '1'))
                then '1' else '0' end as YBSBK0,
           (select max(c.ICKH00) from IC_YHXX00 c where c.BRID00 = z.BRID00 and c.ZT0000 = '1') as ICKH00
      from SF_BRZHXX z
      join BM_BRXXB0 p on p.BRID00 = z.BRID00
      left join BM_BRJFLB l on l.JFLBID = z.JFLBID
     where z.JFLBID = 1;
CALL kv_grant('VW_SF_BRZHXX', 'desk');

-- A movement's receipt id as the use rows key it (the movement keeps it as text; blank or
-- non-numeric text names no receipt). Parallel safe: a report joining a month of movements to
-- their receipts would otherwise be read by one process.
create function kv_pjh_id(p_text varchar) returns numeric
language sql immutable parallel safe as $$
    select case when p_text ~ '^[0-9]{1,14}$' then p_text::numeric end
$$;
CALL kv_grant('kv_pjh_id', 'desk');

create view VW_SF_BRJFB0 as
    select m.*, b.BRXM00, b.BRBLH0, b.FBBH00, b.BRCSRQ, b.BRXB00, f.FBMC00,
           case m.JFBZ00 when '0' then '缴款' when '1' then '退款' when '2' then '缴款作废' when '3' then '退款作废' when '4' then '挂号扣款'
                              when '5' then '收费扣款' end as JFBZMC
      from SF_BRJFB0 m
      left join BM_BRXXB0 b on b.BRID00 = m.BRID00
      left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00;
CALL kv_grant('VW_SF_BRJFB0', 'desk');

-- The two helpers the views print with come first.

-- An amount in Chinese capital numerals as the receipts write them ("壹佰元零伍角整"); the sign
-- is dropped.
create function SF_SF_DXJE(an_JE numeric) returns varchar
language plpgsql immutable parallel safe as $$
declare
    names constant text := '零壹贰叁肆伍陆柒捌玖';
    units constant text := '分角元拾佰仟万拾佰仟亿拾佰仟万';
    digits text := (round(abs(coalesce(an_JE, 0)) * 100))::bigint::text;
    n integer := length(digits);
    d integer;
    u text;
    out text := '';
begin
    if digits = '0' then return '零元'; end if;
    if n > 15 then return ''; end if;
    for i in 1..n loop
        d := substr(digits, i, 1)::integer;
        u := substr(units, n - i + 1, 1);
        if d <> 0 then
            out := out || substr(names, d + 1, 1) || u;
        elsif u in ('亿', '万', '元') then
            if right(out, 1) = '零' then out := left(out, -1); end if;
            if right(out, 1) = '亿' and u <> '元' then out := out || '零';
            else out := out || u || '零'; end if;
        elsif u = '分' then
            if right(out, 1) = '零' then out := left(out, -1); end if;
            out := out || '整';
        elsif right(out, 1) <> '零' then
            out := out || '零';
        end if;
    end loop;
    return out;
end $$;
CALL kv_grant('SF_SF_DXJE', 'desk');

-- Age in whole years from a birth date "YYYYMMDD"; empty for no or a bad date.
create function sf_bq_csrqtonl(as_CSRQ varchar) returns varchar
language sql stable as $$
    select case when as_CSRQ ~ '^[0-9]{8}$'
                then extract(year from age(current_date, to_date(as_CSRQ, 'YYYYMMDD')))::integer::text
                else '' end
$$;
CALL kv_grant('sf_bq_csrqtonl', 'desk');

-- Patients with their insurance class's name.
create view VW_BM_BRXXB2 as
select b.*, f.FBMC00,
       coalesce((select i.YBMC00 from IC_YBBRLB i where i.FBBH00 = b.FBBH00 and i.YBLB00 = b.YBLB00 limit 1),
                case when coalesce(b.YBLB00, '0') = '0' then '自费' else '' end) as TBLBMC
  from BM_BRXXB0 b
  left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00;
CALL kv_grant('VW_BM_BRXXB2', 'desk');

-- A movement as the receipt templates print it: the date in parts, the amount in words and the
-- cash and transfer parts.
create view VW_SF_BRJFXX as
select a.*, substr(a.JFRQ00, 1, 4) as RQNIAN, substr(a.JFRQ00, 5, 2) as RQYUE0, substr(a.JFRQ00, 7, 2) as RQRI00,
       SF_SF_DXJE(a.JFJE00) as DXJFJE,
       case when a.ZFFS00 = 1 then a.JFJE00 else 0 end as XJJE00,
       case when a.ZFFS00 = 1 then 0 else a.JFJE00 end as ZZJE00,
       (select z.ZYE000 from SF_BRZHXX z where z.BRID00 = a.BRID00 and z.JFLBID = a.JFLBID) as ZHYE00,
       (select q.PLMC00 from SF_PJSYQK q where q.PJH000 = kv_pjh_id(a.PJH000)) as PLMC00
  from VW_SF_BRJFB0 a;
CALL kv_grant('VW_SF_BRJFXX', 'desk');

-- Per fee line, the accounting item its charge item prints its treatment sheet on.
create view vw_sf_yyhsxm as
select f.BRID00 as brid00, m.DJH000 as sfdjh0, h.BH0000, h.hxxmmc,
       m.DJH000 * 1000 + coalesce(m.XH0000, 0) as xmid00,
       b.BRXM00 as brxm00, f.MZH000 as ghh000, h.xmxlh0, m.HJJE00 as je0000
  from SF_FYMX00 m
  join SF_BRFY00 f on f.DJH000 = m.DJH000
  join BM_YYSFXM i on i.SFXMID = m.XMBH00
  join bm_yyhsxm h on h.BH0000 = i.HSXMBH
  left join BM_BRXXB0 b on b.BRID00 = f.BRID00
 where coalesce(m.CXBZ00, 'Z') = 'Z';
CALL kv_grant('vw_sf_yyhsxm', 'desk');

-- The record front page: the patient's identity, fee class, age and latest registration.
create view vw_sf_blsyxx as
select b.BRID00, b.BRBLH0 as brblh0, b.BRXM00, b.BRXB00, b.BRCSRQ, sf_bq_csrqtonl(b.BRCSRQ) as BRNL00,
       b.BRZJBH, b.BRJTDZ, b.BRDH00, b.BRZY00, b.BRMZ00, b.BRGJ00, b.MRN000, f.FBMC00,
       r.GHH000, r.GHRQ00, d.BMMC00 as GHKSMC
  from BM_BRXXB0 b
  left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00
  left join lateral (select * from SF_BRXXB0 s where s.BRID00 = b.BRID00 order by s.GHRQ00 desc, s.GHID00 desc limit 1) r on true
  left join BM_BMBM00 d on d.BMBH00 = r.GHKS00;
CALL kv_grant('vw_sf_blsyxx', 'desk');
