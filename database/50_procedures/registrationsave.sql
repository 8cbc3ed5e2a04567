-- Saving a registration: the registration with its number, fee document, settlement, payment and
-- receipt in one call; the insured registration serial; the insured settlement record.

-- The fee lines a registration charges by the tariff: the category's registration fee (the first
-- row not for appointments, without those waived under the elderly preference), the additional
-- fees of visit kind, category and department (the department's own rules, else those for every
-- department), the booklet and the card. One row per line, in the order they are charged.
create type kv_registration_fee_line as (xh integer, item integer, name varchar, price numeric, invoice_item integer);
create function kv_registration_fee_lines(p_lbbh integer, p_visit varchar, p_ks integer, p_preferential boolean,
                                          p_insured boolean, p_booklet boolean, p_card_item varchar,
                                          p_card_fee numeric)
returns setof kv_registration_fee_line
language plpgsql stable as $$
declare
    l kv_registration_fee_line;
    n integer := 0;
    r record;
    excluded integer := -1;
    any_dept boolean;
    item_text varchar;
begin
    if SF_XT_GETCS('SF_SFXMYBJK', 'N') = 'Y' and p_insured and SF_XT_GETCS('SF_XMYBZLFID', '0') ~ '^[0-9]{1,9}$' then
        excluded := SF_XT_GETCS('SF_XMYBZLFID', '0')::integer;
    end if;
    for r in select x.SFXMID, x.XMMC00, round(coalesce(x.SFJE00, 0), 2) as p, x.MZFPID
               from SF_GHF000 g join BM_YYSFXM x on x.SFXMID = g.SFXMID
              where g.GHLBBH = p_lbbh and g.SFYY00 = 'N' and (not p_preferential or g.YDJM00 = 'N')
              order by g.GHFID0 limit 1 loop
        n := n + 1;
        l := row(n, r.SFXMID, r.XMMC00, r.p, r.MZFPID);
        return next l;
    end loop;
    if p_ks is not null then
        any_dept := exists (select 1 from SF_FJGHF0 f where f.FJBRLB = p_visit and f.FJGHLB = p_lbbh and f.FJGHKS = p_ks
                                                       and f.FJFFBH <> excluded);
        for r in select x.SFXMID, x.XMMC00, round(coalesce(x.SFJE00, 0), 2) as p, x.MZFPID
                   from SF_FJGHF0 f join BM_YYSFXM x on x.SFXMID = f.FJFFBH
                  where f.FJBRLB = p_visit and f.FJGHLB = p_lbbh and f.FJFFBH <> excluded
                    and ((any_dept and f.FJGHKS = p_ks) or (not any_dept and f.FJGHKS is null))
                  order by f.FJID00 loop
            n := n + 1;
            l := row(n, r.SFXMID, r.XMMC00, r.p, r.MZFPID);
            return next l;
        end loop;
    end if;
    if p_booklet then
        item_text := SF_XT_GETCS('SF_BLGBFSFXMBH', '');
        for r in select x.SFXMID, x.XMMC00, round(coalesce(x.SFJE00, 0), 2) as p, x.MZFPID
                   from BM_YYSFXM x where item_text ~ '^[0-9]{1,9}$' and x.SFXMID = item_text::integer loop
            n := n + 1;
            l := row(n, r.SFXMID, r.XMMC00, r.p, r.MZFPID);
            return next l;
        end loop;
    end if;
    if coalesce(p_card_fee, 0) > 0 then
        n := n + 1;
        l := row(n, case when p_card_item ~ '^[0-9]{1,9}$' then p_card_item::integer end, null, round(p_card_fee, 2), null);
        select x.XMMC00, x.MZFPID into l.name, l.invoice_item from BM_YYSFXM x where x.SFXMID = l.item;
        l.name := coalesce(l.name, '卡费');
        return next l;
    end if;
end $$;
CALL kv_grant('kv_registration_fee_lines', 'definer');

-- The waiting slot of the next number of a table: the first of its time slots with numbers left
-- (the last when none is left), the registration `p_leave_out` not counted; the whole clinic
-- without a detail. "YYYYMMDDHH:MM:SS-YYYYMMDDHH:MM:SS".
create function kv_registration_slot(p_ghhbid numeric, p_leave_out numeric default null) returns varchar
language plpgsql stable as $$
declare
    t record;
    s record;
    slot_from integer;
    slot_to integer;
    day_from date;
    table_id bigint := p_ghhbid;  -- a numeric comparison would pass the key's index by
begin
    select GHMZSJ, GHQSSJ, GHJSSJ into t from SF_YSGHHB where GHHBID = table_id;
    if not found then
        return null;
    end if;
    select x.slot_from, x.slot_to into s from kv_number_table_slots(p_ghhbid, p_leave_out) x
     order by (x.used < x.quota) desc, case when x.used < x.quota then x.slot else -x.slot end limit 1;
    if found then
        slot_from := s.slot_from;
        slot_to := s.slot_to;
    else
        slot_from := extract(epoch from t.GHQSSJ::time)::integer;
        slot_to := extract(epoch from t.GHJSSJ::time)::integer;
        if slot_to <= slot_from then
            slot_to := slot_to + 86400;
        end if;
    end if;
    day_from := to_date(t.GHMZSJ, 'YYYYMMDD');
    return concat(to_char(day_from + (slot_from / 86400), 'YYYYMMDD'), to_char(make_interval(secs => slot_from % 86400), 'HH24:MI:SS'),
                  '-', to_char(day_from + (slot_to / 86400), 'YYYYMMDD'), to_char(make_interval(secs => slot_to % 86400), 'HH24:MI:SS'));
end $$;
CALL kv_grant('kv_registration_slot', 'definer');

-- A booking's waiting slot from its day and the chosen "HH:MI:SS-HH:MI:SS"; an end before the
-- start is on the next day.
create function kv_booked_slot(p_day varchar, p_span varchar) returns varchar
language sql immutable as $$
    select concat(p_day, substr(p_span, 1, 8), '-',
                  case when substr(p_span, 10, 8) < substr(p_span, 1, 8)
                       then to_char(to_date(p_day, 'YYYYMMDD') + 1, 'YYYYMMDD') else p_day end,
                  substr(p_span, 10, 8))
$$;
CALL kv_grant('kv_booked_slot', 'definer');

-- Why a number table takes no registration of the kind asked for, '' when it takes one: missing,
-- stopped, or without numbers left (appointments and bookings count against the appointment
-- numbers; a take-over takes no new number).
create function kv_registration_table_refusal(t SF_YSGHHB, p_appointment boolean, p_takeover boolean) returns varchar
language plpgsql stable as $$
begin
    if t.GHHBID is null then
        return '您所选择的医生的挂号号表已不存在,请重新选择医生!';
    elsif t.TZBZ00 <> '0' then
        return '您所选择的医生的挂号号表已停诊或停止挂号,请重新选择医生!';
    elsif p_appointment then
        if t.YYXHS0 <= t.GHYYHS then
            return '您所选择的医生的挂号号表的预约号数已不够用!';
        end if;
    elsif not p_takeover then
        -- the picker's rule: walk-in numbers left beyond those kept for advance registration
        if t.SFZJGH <> '1' and t.GHXHS0 - t.YYXHS0 <= t.GHYGHS - t.GHYYHS + t.TQYYS0 then
            return '您所选择的医生的挂号号表的号数已不够用!';
        end if;
    end if;
    return '';
end $$;
CALL kv_grant('kv_registration_table_refusal', 'definer');

-- One registration, in the caller's unit (the window commits). For a new patient (ad_BRID00 0)
-- the patient first; then the number table checked; its fee document with the tariff's lines,
-- refused when their sum is a cent or more from ad_GHF000; the settlement, the receipt and the
-- payment: cash (AS_CZBZ00 '1'), from the prepayment account under its lock ('0'), or cash with
-- the account paying first (ad_TCJJZF the marker 0.0000999); the registration on the server's date
-- (an appointment: the clinic's date). The slip serial and the invoice number come from the
-- operator's books in use when SF_PJHSC0 is "1", else they are the typed ones, taken under the
-- book's and the number's lock and refused when any paper holds them (SF_PJ_TAKETYPEDNO). The fee
-- is charged, never paid out: zero or more; a missing fee, figures beyond their columns and texts
-- longer than theirs are refused before the first write.
-- Locks are waited for at most 5 seconds: another desk holding the table, book or account gives a
-- message instead of a hang. The caller rolls a refusal back.
-- Every desk registering for one clinic waits for its table's row lock, held from the count to the
-- commit: the table is locked, checked again and counted last; it is checked first without the
-- lock, so a full or stopped table is refused before the card, the fee and the books.
create procedure SP_SF_BRGHXX(
    as_YBGHH0 varchar, as_ZPZH00 varchar, as_YBID00 varchar, as_YBKH00 varchar, as_BRBLH0 varchar,
    as_GHLBMC varchar, ad_BRID00 numeric, as_SFCZ00 varchar, as_XM0000 varchar, as_XB0000 varchar,
    as_CSRQ00 varchar, as_FBMC00 varchar, as_BRDH00 varchar, as_BRHYZK varchar, as_GFZH00 varchar,
    ad_GHY000 numeric, as_GHYXM0 varchar, ad_CZYKS0 numeric, ad_GHKS00 numeric, ad_JZYS00 numeric,
    as_JZYSXM varchar, ad_GHHBID numeric, AS_CZBZ00 varchar, ad_GHF000 numeric, as_YJJXH0 varchar,
    ad_GRZHZF numeric, ad_TCJJZF numeric, ad_ZFJE00 numeric, as_GHRQ00 varchar, as_SFYYGH varchar,
    as_GHXZQK varchar, as_SFSBLF varchar, as_BRZY00 varchar, as_BRMZ00 varchar, as_BRZJLX varchar,
    as_BRZJBH varchar, as_TYDWMC varchar, as_BRJTDZ varchar, as_SFNLYD varchar, as_HZLB00 varchar,
    as_ICKH00 varchar, as_FPXH00 varchar, as_jzsj00 varchar, inout as_GHH000 varchar,
    AS_YBZHYE numeric, ad_jjdjh0 numeric, as_HZXH00 numeric,
    inout ad_FJJZDH numeric default 0, inout ad_ZFDJH0 numeric default 0, inout ad_TJDJH0 numeric default 0,
    inout ad_GRDJH0 numeric default 0, inout ad_SBZHDH numeric default 0, inout ad_SBTJDH numeric default 0,
    inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null, as_GHSJD0 varchar default null)
language plpgsql as $$
declare
    now timestamp := sysdate();
    v_brid numeric := coalesce(ad_BRID00, 0);
    v_blh varchar := trim(coalesce(as_BRBLH0, ''));
    v_name varchar := trim(coalesce(as_XM0000, ''));
    v_lbbh integer;
    v_fbbh integer;
    v_ghid numeric;
    v_ghh varchar;
    v_date varchar := to_char(now, 'YYYYMMDD');
    v_time varchar := to_char(now, 'HH24:MI:SS');
    v_table SF_YSGHHB%rowtype;
    v_locked SF_YSGHHB%rowtype;
    v_slot varchar;
    v_on_table boolean := coalesce(ad_GHHBID, 0) > 0;
    -- the key is bigint: a numeric comparison would pass its index by (no whole number: no table)
    v_table_id bigint := case when ad_GHHBID > 0 and ad_GHHBID = trunc(ad_GHHBID) and ad_GHHBID < 9.2e18
                              then ad_GHHBID::bigint end;
    v_appointment boolean := coalesce(as_GHXZQK, 'N') = 'Y';
    v_takeover boolean := coalesce(as_GHXZQK, 'N') = 'Z';
    v_booked boolean := coalesce(as_SFYYGH, 'N') = 'Y';
    v_card varchar := trim(coalesce(as_ICKH00, '0'));
    v_card_state varchar;
    v_card_item varchar;
    v_card_fee numeric := 0;
    v_insured boolean;
    v_total numeric := 0;
    v_fee numeric := round(coalesce(ad_GHF000, 0), 2);
    v_doc numeric;
    v_receipt numeric := 0;
    v_reg_receipt numeric;       -- the registration's receipt and slip serial: none when nothing is charged
    v_reg_slip varchar := '0';
    v_slip varchar := trim(coalesce(as_YJJXH0, '0'));
    v_invoice varchar := trim(coalesce(as_FPXH00, ''));
    v_book record;
    v_slip_row numeric;
    v_invoice_book numeric;
    v_account SF_BRZHXX%rowtype;
    v_from_account numeric := 0;
    v_cash numeric;
    v_marker boolean := coalesce(ad_TCJJZF, 0) = 0.0000999;
    v_prepay boolean := coalesce(AS_CZBZ00, '1') = '0';
    v_patient_ybid varchar;
    v_patient_fbbh integer;
    v_lines_lbbh integer;
    v_limits record;
    v_lines kv_registration_fee_line[];  -- the tariff's lines: the fee checked against them, then charged
    v_hzlb varchar;
    -- a booking's time slot "HH:MI:SS-HH:MI:SS" as chosen; none unless the desk sends one
    v_given varchar := nullif(trim(coalesce(as_GHSJD0, '')), '');
    v_given_from integer;
    v_slot_used record;
    v_online numeric := case when coalesce(as_HZXH00, 0) > 0 then as_HZXH00 end;
    v_online_ghid numeric;
begin
    ad_GHY000 := kv_operator_or(ad_GHY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('registration');  -- the windows' menu right
    as_YHMSG0 := ''; as_SYSMSG := '';
    ad_FJJZDH := 0; ad_ZFDJH0 := 0; ad_TJDJH0 := 0; ad_GRDJH0 := 0; ad_SBZHDH := 0; ad_SBTJDH := 0;
    perform set_config('lock_timeout', '5s', true);

    if v_name = '' or v_name ~ '[[:cntrl:]]' then
        as_YHMSG0 := '病人姓名不能为空,也不能含有换行等控制字符!'; return;
    end if;
    if v_fee < 0 then
        as_YHMSG0 := '挂号费不能小于零!'; return;
    end if;
    -- what the registration's rows cannot hold: refused before the first write (the columns' limits
    -- read in one call, kept for the session)
    v_limits := kv_column_limits(array['SF_BRXXB0.GHJE00', 'SF_PJSYQK.YBZHYE', 'SF_BRXXB0.GHY000', 'SF_BRXXB0.GHKS00',
                                       'SF_BRXXB0.JZYS00', 'BM_BRXXB0.BRBLH0', 'BM_BRXXB0.BRHYZK', 'BM_BRXXB0.YBID00',
                                       'BM_BRXXB0.YBKH00', 'BM_BRXXB0.YBLB00', 'SF_BRXXB0.YBGHH0', 'SF_BRXXB0.JZYSXM',
                                       'SF_BRXXB0.GHYXM0', 'SF_BRXXB0.JZSJ00', 'SF_BRXXB0.GHDXH0', 'SF_PJSYQK.PJXH00']);
    as_YHMSG0 := coalesce(
        kv_number_limit_error(ad_GHF000, v_limits.max_abs[1], v_limits.digits[1], '挂号费'),
        kv_number_limit_error(AS_YBZHYE, v_limits.max_abs[2], v_limits.digits[2], '医保账户余额', 0, false),
        kv_number_limit_error(ad_GHY000, v_limits.max_abs[3], v_limits.digits[3], '挂号员', 0),
        kv_number_limit_error(ad_GHKS00, v_limits.max_abs[4], v_limits.digits[4], '挂号科室', 0, false),
        kv_number_limit_error(ad_JZYS00, v_limits.max_abs[5], v_limits.digits[5], '就诊医生', 0, false),
        kv_patient_text_error(as_XM0000, as_XB0000, as_CSRQ00, as_BRZJLX, as_BRZJBH, as_BRDH00, as_BRJTDZ, as_TYDWMC,
                              as_BRZY00, as_BRMZ00, as_GFZH00, null),
        kv_text_limit_error(v_blh, v_limits.max_chars[6], '病历号'),
        kv_text_limit_error(trim(as_BRHYZK), v_limits.max_chars[7], '婚姻状况'),
        kv_text_limit_error(trim(as_YBID00), v_limits.max_chars[8], '医保号'),
        kv_text_limit_error(trim(as_YBKH00), v_limits.max_chars[9], '医保卡号'),
        kv_text_limit_error(trim(as_ZPZH00), v_limits.max_chars[10], '医保类别'),
        kv_text_limit_error(trim(as_YBGHH0), v_limits.max_chars[11], '医保挂号流水号'),
        kv_text_limit_error(trim(as_JZYSXM), v_limits.max_chars[12], '医生姓名'),
        kv_text_limit_error(as_GHYXM0, v_limits.max_chars[13], '挂号员姓名'),
        kv_text_limit_error(trim(as_jzsj00), v_limits.max_chars[14], '就诊时间'),
        kv_text_limit_error(v_slip, v_limits.max_chars[15], '挂号单号'),
        kv_text_limit_error(v_invoice, v_limits.max_chars[16], '发票号'),
        '');
    if as_YHMSG0 <> '' then
        return;
    end if;
    if v_booked and v_given is not null then
        if v_given !~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]-([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$' then
            as_YHMSG0 := '预约时间段不正确!'; as_SYSMSG := concat('as_GHSJD0=', as_GHSJD0); return;
        end if;
        v_given_from := extract(epoch from substr(v_given, 1, 8)::time)::integer;
    end if;
    select LBBH00 into v_lbbh from BM_GHLBB0 where LBMC00 = trim(coalesce(as_GHLBMC, ''));
    select FBBH00 into v_fbbh from BM_BRFBB0 where FBMC00 = trim(coalesce(as_FBMC00, ''));

    -- the patient
    if v_brid = 0 then
        if v_blh in ('', '0') then
            as_YHMSG0 := '请输入病人的病历号！'; return;
        end if;
        if v_fbbh is null then
            as_YHMSG0 := concat('费别', trim(coalesce(as_FBMC00, '')), '不存在！'); return;
        end if;
        v_brid := nextval('SQ_BM_BRXXB0_BRID00');
        begin
            insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, BRDH00,
                                   BRHYZK, BRGFZH, BRZY00, BRMZ00, BRZJLX, BRZJBH, TYDWMC, BRJTDZ, SFYB00, CZY000)
            values (v_brid, v_blh, v_name, trim(as_XB0000), nullif(trim(as_CSRQ00), ''), v_fbbh,
                    coalesce(nullif(trim(as_ZPZH00), ''), '0'), coalesce(nullif(trim(as_YBID00), ''), '0'),
                    coalesce(nullif(trim(as_YBKH00), ''), '0'), as_BRDH00, as_BRHYZK,
                    coalesce(nullif(trim(as_GFZH00), ''), '0'), trim(as_BRZY00), trim(as_BRMZ00),
                    coalesce(nullif(trim(as_BRZJLX), ''), '身份证'), trim(as_BRZJBH), trim(as_TYDWMC), trim(as_BRJTDZ),
                    case when coalesce(trim(as_YBID00), '0') not in ('', '0') then 'Y' else 'N' end, ad_GHY000);
        exception when unique_violation then
            -- another desk gave this record number to its new patient a moment ago
            as_YHMSG0 := concat('病历号', v_blh, '已经被其他病人使用,请重新输入病历号!'); return;
        end;
    else
        select YBID00, FBBH00 into v_patient_ybid, v_patient_fbbh from BM_BRXXB0 where BRID00 = v_brid;
        if not found then
            as_YHMSG0 := concat('病人ID=', v_brid, '不存在'); return;
        end if;
        v_fbbh := coalesce(v_fbbh, v_patient_fbbh);
    end if;
    -- insured as the fee refresh counts it: an insurance card and an insured id
    v_insured := coalesce(trim(as_YBKH00), '0') not in ('', '0')
                 and (coalesce(trim(as_YBID00), '0') not in ('', '0') or coalesce(trim(v_patient_ybid), '0') not in ('', '0'));

    -- the number table as it stands: a full or stopped one refused before the card, the fee and the books
    if v_on_table then
        select * into v_table from SF_YSGHHB where GHHBID = v_table_id;
        as_YHMSG0 := kv_registration_table_refusal(v_table, v_appointment or v_booked, v_takeover);
        if as_YHMSG0 <> '' then
            return;
        end if;
        if v_booked then
            v_date := v_table.GHMZSJ;
        end if;
    elsif v_booked then
        if trim(coalesce(as_GHRQ00, '')) !~ '^[0-9]{8}$'
           or to_char(to_date(trim(as_GHRQ00), 'YYYYMMDD'), 'YYYYMMDD') <> trim(as_GHRQ00) then
            as_YHMSG0 := '就诊日期不正确!'; as_SYSMSG := concat('as_GHRQ00=', as_GHRQ00); return;
        end if;
        v_date := trim(as_GHRQ00);
    end if;
    if v_booked and v_date < to_char(now, 'YYYYMMDD') then
        as_YHMSG0 := '挂号日期不能小于当天日期!'; as_SYSMSG := concat('GHRQ00=', v_date); return;
    end if;

    -- the online appointment registered from: locked, and registered once
    if v_online is not null then
        begin
            select GHID00 into v_online_ghid from SF_YYBRB0 where YYID00 = v_online for update;
        exception when lock_not_available then
            as_YHMSG0 := '其他窗口正在为该网上预约挂号,请稍后再试!'; return;
        end;
        if not found then
            as_YHMSG0 := '该网上预约记录不存在!'; as_SYSMSG := concat('YYID00=', v_online); return;
        elsif v_online_ghid is not null then
            as_YHMSG0 := '该网上预约已经挂号,不能再次挂号!'; as_SYSMSG := concat('GHID00=', v_online_ghid); return;
        end if;
    end if;

    -- the re-issued card, issued once to this patient
    if v_card not in ('', '0') then
        begin
            select ZT0000, coalesce(ICKJE0, 0), SFDM00 into v_card_state, v_card_fee, v_card_item
              from IC_YHXX00 where ICKH00 = v_card for update;
        exception when lock_not_available then
            as_YHMSG0 := '其他操作员正在使用该卡,请稍后再试!'; return;
        end;
        if not found then
            as_YHMSG0 := concat('卡号', v_card, '未入库,不能发卡!'); return;
        elsif v_card_state <> '0' then
            as_YHMSG0 := concat('卡号', v_card, '已经发出,不能再发卡!'); as_SYSMSG := concat('ZT0000=', v_card_state); return;
        end if;
        -- the patient's cards taken back and the new one sold, in the card-business journal
        perform kv_card_journal(ICKH00, 'D', 0, ad_GHY000, now)
           from IC_YHXX00 where BRID00 = v_brid and ZT0000 in ('1', '2') and ICKH00 <> v_card;
        update IC_YHXX00 set ZT0000 = '3' where BRID00 = v_brid and ZT0000 in ('1', '2') and ICKH00 <> v_card;
        update IC_YHXX00 set ZT0000 = '1', BRID00 = v_brid, FKCZY0 = ad_GHY000, FKRQ00 = to_char(now, 'YYYYMMDD')
         where ICKH00 = v_card;
        perform kv_card_journal(v_card, '1', v_card_fee, ad_GHY000, now);
    end if;

    -- the registration
    v_ghid := nextval('SQ_SF_BRXXB0_GHID00');
    v_ghh := lpad(v_ghid::text, 12, '0');
    select HZLBBH into v_hzlb from BM_HZLB00 where HZLBMC = trim(coalesce(as_HZLB00, ''));

    -- the fee by the tariff (a registration without category: the booklet and the card alone)
    v_lines_lbbh := coalesce(v_lbbh, -1);
    if not v_booked then
        select array_agg(l order by l.xh), coalesce(sum(l.price), 0) into v_lines, v_total
          from kv_registration_fee_lines(v_lines_lbbh, case when as_SFCZ00 = '0' then '0' else '1' end,
                                         case when coalesce(ad_GHKS00, 0) > 0 then ad_GHKS00::integer end,
                                         coalesce(as_SFNLYD, 'N') = 'Y', v_insured, coalesce(as_SFSBLF, 'N') = 'Y',
                                         v_card_item, v_card_fee) l;
        if abs(v_total - v_fee) >= 0.01 then
            as_YHMSG0 := concat('挂号费', to_char(v_fee, 'FM9999999990.00'), '元与收费标准', to_char(v_total, 'FM9999999990.00'),
                                '元不符,请重新选择挂号类别!');
            return;
        end if;
    end if;

    as_GHH000 := v_ghh;

    -- the charge: none for an appointment or a free registration
    if not v_booked and v_fee <> 0 then
        -- the slip serial and the invoice number, from the books in use or as typed
        begin
            if v_slip not in ('', '0') then
                select * into v_book from SF_PJ_ALLOCATE(ad_GHY000::integer, 0,
                                                         case when SF_XT_GETCS('SF_PJHSC0', '') <> '1' then v_slip end,
                                                         true, '没有正在使用的挂号单,请先领用挂号单!',
                                                         '挂号单已用完,请领用新的挂号单!');
                v_slip := v_book.PJXH00;
                v_reg_slip := v_slip;
                v_slip_row := v_book.PJH000;
            end if;
            v_receipt := nextval('SQ_SF_PJSYQK_PJH000');
            if v_invoice not in ('', '0') then
                select * into v_book from SF_PJ_ALLOCATE(ad_GHY000::integer, 1,
                                                         case when SF_XT_GETCS('SF_PJHSC0', '') <> '1' then v_invoice end,
                                                         true, '没有正在使用的门诊发票，请先领用发票！',
                                                         '门诊发票已用完，请领用新的发票！', v_receipt);
                v_invoice := v_book.PJXH00;
                v_invoice_book := v_book.PJLYID;
            else
                v_invoice := null;
            end if;
        exception
            when lock_not_available then
                as_YHMSG0 := '其他窗口正在使用您的票据,请稍后再试!'; return;
            when raise_exception then
                as_YHMSG0 := replace(SQLERRM, '!*', ''); return;
        end;

        -- the account pays: all of it, or first as far as it goes before the cash (the marker)
        if v_prepay or v_marker then
            begin
                select * into v_account from SF_BRZHXX where BRID00 = v_brid and JFLBID = 1 for update;
            exception when lock_not_available then
                as_YHMSG0 := '其他操作员正在使用该病人的预交金账户,请稍后再试!'; return;
            end;
            if v_prepay then
                if not found then
                    as_YHMSG0 := '该病人没有预交金账户!'; return;
                elsif v_account.SFDJ00 <> '0' then
                    as_YHMSG0 := '病人账户已冻结或停用'; return;
                elsif v_account.ZYE000 - v_fee < coalesce(v_account.TYJE00, 0) then
                    as_YHMSG0 := '病人预交金余额不足,请先缴款!';
                    as_SYSMSG := concat(v_account.ZYE000, ' - ', v_fee, ' < ', coalesce(v_account.TYJE00, 0));
                    return;
                end if;
                v_from_account := v_fee;
            elsif found and v_account.SFDJ00 = '0' then
                v_from_account := greatest(least(v_fee, v_account.ZYE000 - greatest(coalesce(v_account.TYJE00, 0), 0)), 0);
            end if;
        end if;
        v_cash := v_fee - v_from_account;

        ad_FJJZDH := nextval('SQ_SF_JZB000_JZDH00');
        v_doc := nextval('SQ_SF_BRFY00_DJH000');
        -- the document carries the moment and the clerk its lines are reported by
        insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, GHFYBZ, CZY000)
        values (v_doc, v_brid, ad_FJJZDH, v_ghid, v_fee, v_ghh, case when v_prepay then 1 else 0 end, v_date, v_time, 'Y',
                ad_GHY000);
        insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, ZFJE00, JZJE00, KDKS00, KDYS00)
        select v_doc, l.item, l.price, l.xh, l.name, l.price, 1,
               case when v_prepay then 0 else l.price end, case when v_prepay then l.price else 0 end,
               nullif(coalesce(ad_GHKS00, 0), 0), nullif(coalesce(ad_JZYS00, 0), 0)
          from unnest(v_lines) l
         where l.price <> 0
         order by l.xh;
        insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, YBLB00, ZFJE00)
        values (ad_FJJZDH, v_receipt, v_ghid, v_brid, to_char(now, 'YYYYMMDD'), v_time, ad_GHY000, v_fee, v_fbbh,
                coalesce(nullif(trim(as_ZPZH00), ''), '0'), v_cash);
        insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
        select ad_FJJZDH, row_number() over (order by min(l.xh)), coalesce(f.XMMC00, min(l.name)), sum(l.price), 1, l.invoice_item
          from SF_FYMX00 m
          left join BM_YYSFXM x on x.SFXMID = m.XMBH00
          left join BM_FPXM00 f on f.FPXMID = x.MZFPID
          cross join lateral (select m.XH0000 as xh, m.XMMC00 as name, m.HJJE00 as price, x.MZFPID as invoice_item) l
         where m.DJH000 = v_doc
         group by l.invoice_item, f.XMMC00;
        insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, XJJE00, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00,
                               CZY000, CZYXM0, DYRQ00, DYSJ00, XM0000, XB0000, XSRQ00, YBZHYE)
        select v_receipt, 1, (select PLMC00 from BM_PJLXB0 where PLBH00 = 1), v_cash, v_receipt, v_invoice, v_invoice_book,
               v_brid, v_ghh, v_fee, v_cash, v_from_account, ad_GHY000, as_GHYXM0, to_char(now, 'YYYYMMDD'), v_time,
               p.BRXM00, p.BRXB00, to_char(now, 'YYYYMMDD'), AS_YBZHYE
          from BM_BRXXB0 p where p.BRID00 = v_brid
        -- the invoice's number was allocated with its row: the rest of the invoice goes on it
        on conflict (PJH000) do update
           set XJJE00 = excluded.XJJE00, BRID00 = excluded.BRID00, GHH000 = excluded.GHH000,
               BRZJE0 = excluded.BRZJE0, ZFJE00 = excluded.ZFJE00, JZJE00 = excluded.JZJE00,
               CZYXM0 = excluded.CZYXM0, XM0000 = excluded.XM0000, XB0000 = excluded.XB0000,
               YBZHYE = excluded.YBZHYE;
        -- the slip is a paper of the registration of its own: its patient, no money (the invoice holds it)
        if v_slip_row is not null then
            update SF_PJSYQK q set BRID00 = v_brid, GHH000 = v_ghh, XM0000 = p.BRXM00, XB0000 = p.BRXB00,
                                   CZYXM0 = coalesce(nullif(as_GHYXM0, ''), q.CZYXM0)
              from BM_BRXXB0 p where p.BRID00 = v_brid and q.PJH000 = v_slip_row;
        end if;
        v_reg_receipt := v_receipt;

        -- the payment: the cash part under the caller's document number, the account part as a movement
        ad_ZFDJH0 := coalesce(nullif(ad_jjdjh0, 0), nextval('SQ_SF_BRJFB0_DJH000'));
        if v_cash > 0 or not v_prepay then
            insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0,
                                   CZYXM0, PJH000, PJXH00, JZDH00)
            values (ad_ZFDJH0, 1, v_brid, 0, v_cash, to_char(now, 'YYYYMMDD'), v_time, 1, '现金', '0', ad_GHY000,
                    as_GHYXM0, v_receipt::text, v_invoice, ad_FJJZDH);
        end if;
        if v_from_account > 0 then
            update SF_BRZHXX
               set ZZYE00 = ZZYE00 - least(greatest(ZZYE00, 0), v_from_account),
                   XJYE00 = XJYE00 - (v_from_account - least(greatest(ZZYE00, 0), v_from_account)),
                   ZYE000 = ZYE000 - v_from_account
             where BRID00 = v_brid and JFLBID = 1;
            perform kv_sf_registration_account_pay(v_brid, v_from_account, to_char(now, 'YYYYMMDD'), v_time, ad_GHY000,
                                                   as_GHYXM0, v_receipt::text, v_invoice, ad_FJJZDH,
                                                   case when v_prepay then ad_ZFDJH0 end);
        end if;
        if v_insured or coalesce(trim(as_YBID00), '0') not in ('', '0') then
            ad_TJDJH0 := nextval('SQ_SF_BRJFB0_DJH000');
            ad_GRDJH0 := nextval('SQ_SF_BRJFB0_DJH000');
            ad_SBZHDH := nextval('SQ_SF_BRJFB0_DJH000');
            ad_SBTJDH := nextval('SQ_SF_BRJFB0_DJH000');
        end if;
    end if;

    -- the registration on the server's date (an appointment: the clinic's date), in the waiting slot
    -- its table gives as it stands
    if v_given is not null then
        v_slot := kv_booked_slot(v_date, v_given);
    elsif v_on_table then
        v_slot := kv_registration_slot(v_table_id);
    end if;
    insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, GHLB00, GHSJ00, HZSJD0, HZLB00,
                           GHYXTS, GHHBID, JZYSXM, FBBH00, SFYY00, GHJE00, GHFZJE, JZYS00, GHY000, GHYXM0, SFCZ00,
                           GHXZQK, GHDXH0, JZSJ00, SFNLYD, SFSBLF, YBGHH0, BXLB00, PJH000)
    values (v_ghid, v_ghh, v_brid, case when v_prepay then '1' else '0' end, v_date,
            nullif(coalesce(ad_GHKS00, 0), 0), '1', v_lbbh::text, v_time,
            v_slot, v_hzlb,
            case when SF_XT_GETCS('GHYXTS', '1') ~ '^[0-9]{1,4}$' then greatest(SF_XT_GETCS('GHYXTS', '1')::integer, 1) else 1 end, nullif(coalesce(ad_GHHBID, 0), 0),
            trim(as_JZYSXM), v_fbbh, case when v_booked then 'Y' else 'N' end, v_fee, v_fee,
            nullif(coalesce(ad_JZYS00, 0), 0), ad_GHY000, as_GHYXM0, as_SFCZ00, coalesce(as_GHXZQK, 'N'), v_reg_slip,
            nullif(trim(coalesce(as_jzsj00, '')), ''), coalesce(as_SFNLYD, 'N'), coalesce(as_SFSBLF, 'N'),
            coalesce(nullif(trim(as_YBGHH0), ''), '0'), case when v_insured then '普通' end, v_reg_receipt);
    if v_booked then
        update SF_BRXXB0 set YYZT00 = '1' where GHID00 = v_ghid;
    end if;
    if v_online is not null then
        update SF_YYBRB0 set GHID00 = v_ghid where YYID00 = v_online;
    end if;

    -- the number table locked, checked again and counted: from here to the commit every other desk
    -- of the clinic waits, so only what the count decides is left
    if v_on_table then
        -- locked and counted in one block: a row locked in a block and updated outside it would
        -- carry both as a multixact, which every waiting desk has to look up
        begin
            select * into v_locked from SF_YSGHHB where GHHBID = v_table_id for update;
            as_YHMSG0 := kv_registration_table_refusal(v_locked, v_appointment or v_booked, v_takeover);
            if as_YHMSG0 = '' and (v_appointment or v_booked) then
                update SF_YSGHHB set GHYGHS = GHYGHS + 1, GHYYHS = GHYYHS + 1 where GHHBID = v_table_id;
            elsif as_YHMSG0 = '' and not v_takeover then
                update SF_YSGHHB set GHYGHS = GHYGHS + 1 where GHHBID = v_table_id;
            end if;
        exception when lock_not_available then
            as_YHMSG0 := '其他操作员正在使用该号表挂号,请稍后再试!'; return;
        end;
        if as_YHMSG0 <> '' then
            return;
        end if;
        -- a chosen slot of a table with a detail: its numbers left, counted now that none is on its way
        if v_given is not null then
            select x.quota, x.used into v_slot_used from kv_number_table_slots(v_table_id, v_ghid) x
             where ((v_given_from - x.slot_from) % 86400 + 86400) % 86400 < x.slot_to - x.slot_from
             order by x.slot limit 1;
            if found and v_slot_used.used >= v_slot_used.quota then
                as_YHMSG0 := '您所选择的医生的挂号号表的预约号数已不够用!';
                as_SYSMSG := concat('as_GHSJD0=', v_given, ' quota=', v_slot_used.quota, ' used=', v_slot_used.used);
                return;
            end if;
            if v_locked.GHMZSJ is distinct from v_table.GHMZSJ then
                update SF_BRXXB0 set GHRQ00 = v_locked.GHMZSJ, HZSJD0 = kv_booked_slot(v_locked.GHMZSJ, v_given)
                 where GHID00 = v_ghid;
            end if;
        -- the slot among the others' now that none is on its way (a table with a detail counts them),
        -- and the detail, day and hours of a table changed meanwhile
        elsif v_locked.YYXHMX is not null
           or (v_locked.YYXHMX, v_locked.GHMZSJ, v_locked.GHQSSJ, v_locked.GHJSSJ)
              is distinct from (v_table.YYXHMX, v_table.GHMZSJ, v_table.GHQSSJ, v_table.GHJSSJ) then
            v_table := v_locked;
            v_slot := kv_registration_slot(v_table_id, v_ghid);
            update SF_BRXXB0 set HZSJD0 = v_slot, GHRQ00 = case when v_booked then v_table.GHMZSJ else GHRQ00 end
             where GHID00 = v_ghid and (HZSJD0 is distinct from v_slot or (v_booked and GHRQ00 is distinct from v_table.GHMZSJ));
        end if;
    end if;
exception when lock_not_available then
    as_YHMSG0 := '其他操作员正在使用该记录,请稍后再试!';
    as_SYSMSG := SQLERRM;
end $$;
CALL kv_grant('SP_SF_BRGHXX', 'definer');

-- The insured registration's serial and kind, once the scheme has registered the visit.
create procedure SP_SF_YGBH00_ADD000(as_GHH000 varchar, as_YBGHH0 varchar, ad_ZFDJH0 numeric, ad_ZFJE00 numeric,
                                     ad_TJDJH0 numeric, ad_TJJE00 numeric, ad_GRDJH0 numeric, ad_GRJE00 numeric,
                                     as_BXLB00 varchar, inout as_YHMSG0 varchar default null,
                                     inout as_SYSMSG varchar default null)
language plpgsql as $$
declare
    n integer;
begin
    perform kv_require_family('registration', 'registration change', 'refund', 'charge', 'settlement');  -- the windows' menu right
    as_YHMSG0 := ''; as_SYSMSG := '';
    if coalesce(trim(as_YBGHH0), '') in ('', '0') then
        as_YHMSG0 := '医保挂号流水号为空,医保挂号失败!'; return;
    end if;
    if coalesce(ad_ZFJE00, 0) < 0 then
        as_YHMSG0 := '医保返回的挂号费不正确!'; as_SYSMSG := concat('ghfy00=', ad_ZFJE00); return;
    end if;
    update SF_BRXXB0 set YBGHH0 = trim(as_YBGHH0), BXLB00 = coalesce(nullif(trim(as_BXLB00), ''), '普通')
     where GHH000 = rpad(trim(as_GHH000), 12);
    get diagnostics n = row_count;
    if n = 0 then
        as_YHMSG0 := concat('挂号号', trim(as_GHH000), '不存在!');
    end if;
end $$;
CALL kv_grant('SP_SF_YGBH00_ADD000', 'definer');

-- The insured settlement of a registration or charge: the scheme's document and parts on the
-- settlement and its receipt, the cash payment reduced to the self-paid part, the fund and account
-- parts as payment lines of their own. The parts must add up to the settlement's total.
create procedure SP_SF_YBJSDJ(as_YBDJH0 varchar, ad_JZDH00 numeric, as_YBLB00 varchar, ad_ZFDJH0 numeric,
                              ad_TJDJH0 numeric, ad_GZDJH0 numeric, ad_ZFJE00 numeric, ad_TCJJZF numeric,
                              ad_GRZHZF numeric, ad_YBXJZF numeric, ad_SBTJDH numeric, ad_SBZHDH numeric,
                              ad_SBZFJE numeric, ad_SBTJJE numeric, ad_SBZHJE numeric, as_YBJZRQ varchar,
                              as_YBJZSJ varchar, AS_YBZHYE numeric, as_TSBZBH varchar, ad_jjzfe0 numeric,
                              ad_jjdjh0 numeric, ad_bckbcs numeric, ad_GWYBZ0 numeric, ad_FYBJE0 numeric,
                              ad_YLZFJE numeric, ad_CFDXJE numeric,
                              ad_YBYL01 numeric default 0, ad_YBYL02 numeric default 0, ad_YBYL03 numeric default 0,
                              ad_YBYL04 numeric default 0, ad_YBYL05 numeric default 0, ad_YBYL06 numeric default 0,
                              ad_YBYL07 numeric default 0, ad_YBYL08 numeric default 0, ad_YBYL09 numeric default 0,
                              ad_YBYL10 numeric default 0, ad_YBYL11 numeric default 0, ad_YBYL12 numeric default 0,
                              ad_YBYL13 numeric default 0,
                              inout AD_XJYE00 numeric default 0, inout AD_ZZYE00 numeric default 0,
                              inout as_YHMSG0 varchar default null, inout as_SYSMSG varchar default null)
language plpgsql as $$
declare
    s record;
    self numeric := round(coalesce(ad_ZFJE00, 0), 2);
    fund numeric := round(coalesce(ad_TCJJZF, 0), 2);
    acct numeric := round(coalesce(ad_GRZHZF, 0), 2);
    now timestamp := sysdate();
    base record;
    part record;
    refund boolean;
begin
    perform kv_require_family('registration', 'registration change', 'refund', 'charge', 'settlement');  -- the windows' menu right
    as_YHMSG0 := ''; as_SYSMSG := ''; AD_XJYE00 := 0; AD_ZZYE00 := 0;
    select * into s from sf_jzb000 where JZDH00 = ad_JZDH00 for update;
    if not found then
        as_YHMSG0 := concat('结算单', ad_JZDH00, '不存在!'); return;
    end if;
    refund := coalesce(s.JZLX00, '') = '2';
    -- a refund's new settlement is charged to the scheme once: it then carries the re-charge's
    -- document instead of the one of the settlement it renews (its lines add up, so a second call
    -- would add the scheme's parts twice)
    if refund and exists (select 1 from sf_jzb000 o where o.JZDH00 = s.CXJZDH and o.YBDJH0 is distinct from s.YBDJH0) then
        as_YHMSG0 := '医保结算已经登记过!'; as_SYSMSG := concat('JZDH00=', ad_JZDH00, ' YBDJH0=', s.YBDJH0); return;
    end if;
    if self < 0 or fund < 0 or acct < 0 then
        as_YHMSG0 := '医保结算金额不能为负数!'; return;
    end if;
    if self + fund + acct <> s.HJJE00 then
        as_YHMSG0 := '医保结算金额与费用总额不符!';
        as_SYSMSG := concat(self, ' + ', fund, ' + ', acct, ' <> ', s.HJJE00);
        return;
    end if;
    update sf_jzb000 set YBDJH0 = coalesce(nullif(trim(as_YBDJH0), ''), '0'), YBLB00 = trim(as_YBLB00), ZFJE00 = self
     where JZDH00 = ad_JZDH00;
    update SF_PJSYQK set ZFJE00 = self, XJJE00 = self, TCJJZF = fund, GRZHZF = acct, YBZHYE = AS_YBZHYE,
                         TSBZBH = nullif(trim(coalesce(as_TSBZBH, '')), ''), JJZFE0 = coalesce(ad_jjzfe0, 0),
                         YLZFJE = coalesce(ad_YLZFJE, 0), CFDXJE = coalesce(ad_CFDXJE, 0),
                         GWYBZ0 = coalesce(ad_GWYBZ0, 0), FYBJE0 = coalesce(ad_FYBJE0, 0),
                         BCKBCS = coalesce(ad_bckbcs, 0)::integer
     where PJH000 = s.PJH000;
    select * into base from SF_BRJFB0 where DJH000 = ad_ZFDJH0 and XH0000 = 1 for update;
    if found then
        -- a refund's new settlement (JZLX00 '2') holds what changes against its chain: the cash line
        -- the self-paid part less what the settlement asked in cash, the scheme's lines added to
        -- what the refund gave back to the scheme
        update SF_BRJFB0 set JFJE00 = case when refund then JFJE00 + self - coalesce(s.ZFJE00, 0) else self end
         where DJH000 = ad_ZFDJH0 and XH0000 = 1;
        for part in select * from (values (ad_TJDJH0, fund, '医保统筹'::varchar), (ad_GZDJH0, acct, '医保个人账户'::varchar))
                                 as x(djh, amount, name) loop
            if refund then
                update SF_BRJFB0 set JFJE00 = JFJE00 + part.amount where DJH000 = part.djh and XH0000 = 1;
                continue when found;
            end if;
            if part.amount > 0 then
                insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,
                                       JFCZY0, CZYXM0, PJH000, JZDH00)
                values (part.djh, 1, base.BRID00, 0, part.amount, to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'), 2,
                        part.name, '0', base.JFCZY0, base.CZYXM0, base.PJH000, ad_JZDH00);
            end if;
        end loop;
    end if;
    if refund then
        -- the documents now stand for the re-charge: a later refund reverses this one
        update SF_BRFY00 set YBDJH0 = coalesce(nullif(trim(as_YBDJH0), ''), '0') where JZDH00 = ad_JZDH00;
    end if;
exception when unique_violation then
    as_YHMSG0 := '医保结算已经登记过!'; as_SYSMSG := SQLERRM;
end $$;
CALL kv_grant('SP_SF_YBJSDJ', 'definer');
