-- The cashiers' hand-in: the lead minutes and the latest end time a sheet may take, the cashier a
-- key names, the figures of a sheet computed from exactly the records and papers it took in, and
-- the period a sheet covers.

-- XT_JKTQSJ: the minutes by which a hand-in's end must precede the server time. A value that is
-- no whole number of minutes (or a negative one, which would let the end lie in the future) counts
-- as the default 5.
create function kv_sf_jk_lead_minutes() returns integer
language sql stable as $$
    select coalesce((select case when trim(VALUE0) ~ '^[0-9]{1,4}$' then trim(VALUE0)::integer end
                       from XT_XTCS00 where NAME00 = 'XT_JKTQSJ' limit 1), 5)
$$;
CALL kv_grant('kv_sf_jk_lead_minutes', 'desk');

-- The lead-adjusted server time: the latest end a hand-in may take.
create function kv_sf_jk_latest_end() returns timestamp(0)
language sql volatile as $$
    select sysdate() - make_interval(mins => kv_sf_jk_lead_minutes())
$$;
CALL kv_grant('kv_sf_jk_latest_end', 'desk');

-- The operator a cashier key names: name, "_", login id, compared whole (a name may itself hold
-- "_", names repeat). Raises for a blank, unknown or ambiguous key.
create function kv_sf_cashier_of_key(p_key varchar) returns integer
language plpgsql stable as $$
declare
    k varchar := trim(coalesce(p_key, ''));
    n integer;
    v integer;
begin
    if k = '' then
        perform kv_raise('请选择要缴款的收费员');
    end if;
    select count(*), min(YGBH00) into n, v from BM_YGBM00
     where concat(trim(ZWXM00), '_', trim(XKH000)) = k;
    if n = 0 then
        perform kv_raise(concat('收费员[', k, ']不存在'));
    elsif n > 1 then
        perform kv_raise(concat('收费员[', k, ']不唯一,请核对胸卡号'));
    end if;
    return v;
end $$;
CALL kv_grant('kv_sf_cashier_of_key', 'desk');

-- The figures per cashier and receipt kind of sheet `p_sheet`, from the payment records
-- (SF_BRJFB0.JKBID0) and the papers (SF_PJSYQK.JKDID0) it took in; or, with a null sheet, the
-- figures a hand-in would compute from the records and papers of cashier `p_cashier` (null: every
-- cashier) stamped from `p_from_d` `p_from_t` to `p_to_d` `p_to_t`, both included, whether handed in
-- or not (SFY000 0 for a sheet). It reads only. Desk money is every record but the accounts' own
-- movements (JFBZ00 '4', '5': the patient's account paid, no money at the desk) and the cashier's
-- cash advances (kind 5, negative cash), which stand in a row of their own (PJBH00 -1) whose cash
-- due is their sum.
-- Per method the rows add up to the records: cash (2)+(7), bank card (4)+(8), transfer (3),
-- account (5), the rest (6): insurance, hospital-borne, e-wallet.
-- With `p_part` the figures of one part of the sheet: '0' the records and papers of low-income
-- patients, '1' all others (advances included), so the two parts add up to the sheet.
create function kv_sf_jkb_figures_of(p_sheet numeric, p_part varchar, p_cashier integer, p_from_d varchar,
                                     p_from_t varchar, p_to_d varchar, p_to_t varchar)
returns table (SFY000 integer, PJBH00 integer, PJMC00 varchar, PJQSH0 varchar, PJZZH0 varchar, PJHJJE numeric, XJJE00 numeric,
               ZZJE00 numeric, YHKJE0 numeric, JZJE00 numeric, GFJE00 numeric, YBZF00 numeric, DZQBJE numeric,
               HSZFH0 integer, HSZFJE numeric, HSYHK0 numeric, JKJE00 numeric, PJZFH0 integer, PJZFJE numeric,
               JLS000 integer)
language sql stable as $$
    with r as (
        select case when a.JFLBID = 5 then -1
                    else coalesce(q.PLBH00, a.PLBH00, case when a.JFLBID = 1 then 7 else 1 end) end as kind,
               case when p_sheet is null then coalesce(a.JFCZY0, 0) else 0 end as cashier, a.DJH000, a.JFJE00, a.JFLBID,
               a.JFBZ00 in ('4', '5') as movement,
               case when a.ZFFS00 = 1 then 'cash' when a.ZFFS00 = 8 then 'bank'
                    when a.ZFFS00 = 19 then 'account'
                    when a.ZFFS00 = 2 and coalesce(a.ZFFSMC, '转账') in ('转账', '支票') then 'transfer'
                    else 'other' end as way,
               coalesce(a.ZFFSMC, '') like '医保%' as insured, a.ZFFS00 = 18 as ewallet
          from SF_BRJFB0 a
          left join SF_PJSYQK q on q.PJH000 = kv_pjh_id(a.PJH000)
          left join BM_BRXXB0 b on p_part is not null and b.BRID00 = a.BRID00
         where ((p_sheet is not null and a.JKBID0 = p_sheet)
                or (p_sheet is null and (p_cashier is null or a.JFCZY0 = p_cashier)
                    and (a.JFRQ00, a.JFSJ00) >= (p_from_d, p_from_t) and (a.JFRQ00, a.JFSJ00) <= (p_to_d, p_to_t)))
           and (p_part is null or (p_part = '0') = coalesce(kv_sf_low_income(b.TSSXMC), false))),
    m as (
        select r.cashier, r.kind,
               sum(case when r.way = 'cash' and r.JFJE00 > 0 then r.JFJE00 else 0 end) as cash_in,
               sum(case when r.way = 'cash' and r.JFJE00 < 0 then r.JFJE00 else 0 end) as cash_out,
               sum(case when r.way = 'bank' and r.JFJE00 > 0 then r.JFJE00 else 0 end) as bank_in,
               sum(case when r.way = 'bank' and r.JFJE00 < 0 then r.JFJE00 else 0 end) as bank_out,
               sum(case when r.way = 'transfer' then r.JFJE00 else 0 end) as transfer,
               sum(case when r.way = 'account' then r.JFJE00 else 0 end) as account,
               sum(case when r.way = 'other' then r.JFJE00 else 0 end) as other,
               sum(case when r.insured then r.JFJE00 else 0 end) as insured,
               sum(case when r.ewallet then r.JFJE00 else 0 end) as ewallet,
               count(distinct case when r.JFJE00 < 0 then r.DJH000 end)::integer as refunds,
               count(*)::integer as records
          from r where not r.movement and r.kind <> -1
         group by r.cashier, r.kind),
    adv as (
        select r.cashier, sum(r.JFJE00) as amount, count(*)::integer as records
          from r where r.kind = -1 group by r.cashier),
    marked as (
        select r.cashier, r.kind, count(*)::integer as records from r where r.movement and r.kind <> -1
         group by r.cashier, r.kind),
    p as (
        select case when p_sheet is null then coalesce(q.CZY000, 0) else 0 end as cashier, q.PLBH00 as kind,
               (array_agg(q.PJXH00 order by length(q.PJXH00), q.PJXH00) filter (where q.PJXH00 is not null))[1] as first_no,
               (array_agg(q.PJXH00 order by length(q.PJXH00) desc, q.PJXH00 desc) filter (where q.PJXH00 is not null))[1] as last_no,
               count(*) filter (where q.PJZT00 = '1')::integer as voided,
               coalesce(-sum(SF_PJ_PJJE00(q)) filter (where q.PJZT00 = '1'), 0) as voided_amount
          from SF_PJSYQK q
          left join BM_BRXXB0 b on p_part is not null and b.BRID00 = q.BRID00
         where ((p_sheet is not null and q.JKDID0 = p_sheet)
                or (p_sheet is null and (p_cashier is null or q.CZY000 = p_cashier)
                    and (coalesce(q.DYRQ00, q.XSRQ00, ''), coalesce(q.DYSJ00, '00:00:00')) >= (p_from_d, p_from_t)
                    and (coalesce(q.DYRQ00, q.XSRQ00, ''), coalesce(q.DYSJ00, '00:00:00')) <= (p_to_d, p_to_t)))
           and q.PLBH00 <> 5
           and (p_part is null or (p_part = '0') = coalesce(kv_sf_low_income(b.TSSXMC), false))
         group by 1, 2),
    -- the accounts' movements count in the kind of their desk line; alone they make no row
    kinds as (select cashier, kind from m union select cashier, kind from p)
    select k.cashier, k.kind, coalesce(t.PLMC00, case when k.kind = 7 then '预交金收据' else '其他' end)::varchar,
           p.first_no, p.last_no,
           coalesce(m.cash_in + m.transfer + m.bank_in + m.account + m.other, 0),
           coalesce(m.cash_in, 0), coalesce(m.transfer, 0), coalesce(m.bank_in, 0), coalesce(m.account, 0),
           coalesce(m.other, 0), coalesce(m.insured, 0), coalesce(m.ewallet, 0),
           coalesce(m.refunds, 0), coalesce(m.cash_out, 0), coalesce(m.bank_out, 0),
           coalesce(m.cash_in + m.cash_out, 0),
           coalesce(p.voided, 0), coalesce(p.voided_amount, 0),
           coalesce(m.records, 0) + coalesce(mk.records, 0)
      from kinds k
      left join m on m.cashier = k.cashier and m.kind = k.kind
      left join p on p.cashier = k.cashier and p.kind = k.kind
      left join marked mk on mk.cashier = k.cashier and mk.kind = k.kind
      left join BM_PJLXB0 t on t.PLBH00 = k.kind
    union all
    select adv.cashier, -1, '现金预交'::varchar, null::varchar, null::varchar, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, adv.amount, 0, 0,
           adv.records
      from adv
$$;
CALL kv_grant('kv_sf_jkb_figures_of', 'desk');

-- The figures of sheet `p_sheet` per receipt kind (all of one cashier); with `p_part` those of one
-- part of it.
create function kv_sf_jkb_figures(p_sheet numeric, p_part varchar default null)
returns table (PJBH00 integer, PJMC00 varchar, PJQSH0 varchar, PJZZH0 varchar, PJHJJE numeric, XJJE00 numeric,
               ZZJE00 numeric, YHKJE0 numeric, JZJE00 numeric, GFJE00 numeric, YBZF00 numeric, DZQBJE numeric,
               HSZFH0 integer, HSZFJE numeric, HSYHK0 numeric, JKJE00 numeric, PJZFH0 integer, PJZFJE numeric,
               JLS000 integer)
language sql stable as $$
    select f.PJBH00, f.PJMC00, f.PJQSH0, f.PJZZH0, f.PJHJJE, f.XJJE00, f.ZZJE00, f.YHKJE0, f.JZJE00, f.GFJE00, f.YBZF00,
           f.DZQBJE, f.HSZFH0, f.HSZFJE, f.HSYHK0, f.JKJE00, f.PJZFH0, f.PJZFJE, f.JLS000
      from kv_sf_jkb_figures_of(p_sheet, p_part, null, null, null, null, null) f
$$;
CALL kv_grant('kv_sf_jkb_figures', 'desk');

-- The period a sheet covers, "YYYYMMDD HH:MM:SS" each: from the end of the same cashier's latest
-- earlier outpatient sheet by time (and number, for two sheets of one end), else from its earliest
-- record; to its own end.
create function kv_sf_jkb_period(p_sheet numeric, out FROM00 varchar, out TO0000 varchar)
language sql stable as $$
    select coalesce((select concat(e.JKRQ00, ' ', e.JKSJ00) from BM_JKB000 e
                      where e.SFY000 = h.SFY000 and e.mzbz00 = '0'
                        and (e.JKRQ00, e.JKSJ00, e.JKDH00) < (h.JKRQ00, h.JKSJ00, h.JKDH00)
                      order by e.JKRQ00 desc, e.JKSJ00 desc, e.JKDH00 desc limit 1),
                    (select min(concat(a.JFRQ00, ' ', a.JFSJ00)) from SF_BRJFB0 a where a.JKBID0 = h.JKDH00),
                    concat(h.JKRQ00, ' ', h.JKSJ00))::varchar,
           concat(h.JKRQ00, ' ', h.JKSJ00)::varchar
      from BM_JKB000 h where h.JKDH00 = p_sheet
$$;
CALL kv_grant('kv_sf_jkb_period', 'desk');

-- A cut-off time as typed, converted with 'HH24:MI:SS' and back ("5:0:0" is "05:00:00"); null for
-- an empty text or one that is no time of day ("24:00:00", "17:60:00").
create function kv_sf_cutoff_text(p_text varchar) returns varchar
language plpgsql immutable as $$
begin
    if trim(coalesce(p_text, '')) = '' then
        return null;
    end if;
    return to_char(to_timestamp(trim(p_text), 'HH24:MI:SS'), 'HH24:MI:SS');
exception when others then
    return null;
end $$;
CALL kv_grant('kv_sf_cutoff_text', 'desk');

-- What a registration (or its change or cancellation) pays from the patient's account, booked as a
-- charge books it: the desk line of method 19 and the account's movement (JFBZ00 '4'), so the
-- hand-in counts the line as paid on account and the movement as no desk money. `p_amount` is
-- what the account paid (negative: given back); the line goes under `p_line_djh` when given.
create function kv_sf_registration_account_pay(p_brid numeric, p_amount numeric, p_date varchar, p_time varchar,
                                               p_op numeric, p_name varchar, p_pjh varchar, p_pjxh varchar,
                                               p_jzdh numeric, p_line_djh numeric default null) returns void
language sql as $$
    insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                           PJH000, PJXH00, JZDH00)
    values (coalesce(p_line_djh, nextval('SQ_SF_BRJFB0_DJH000')), 1, p_brid, 0, p_amount, p_date, p_time, 19, '预交金', '0',
            p_op, p_name, p_pjh, p_pjxh, p_jzdh),
           (nextval('SQ_SF_BRJFB0_DJH000'), 1, p_brid, 1, -p_amount, p_date, p_time, 19, '预交金', '4',
            p_op, p_name, p_pjh, p_pjxh, p_jzdh);
$$;
CALL kv_grant('kv_sf_registration_account_pay', 'owner');
