-- The card issue: a new patient with his card, account, first deposit and open card fees.

-- An open fee line of the patient for one fee item at its price (the card deposit, the record
-- book), as the unsettled fees the deposit texts sum.
create function kv_brxx00_open_fee(p_brid numeric, p_item integer) returns numeric
language plpgsql as $$
declare
    price numeric;
    djh numeric;
begin
    select SFJE00 into price from BM_YYSFXM where SFXMID = p_item;
    if price is null or price <= 0 then
        return 0;
    end if;
    price := round(price, 2);
    djh := nextval('SQ_SF_BRFY00_DJH000');
    -- the document carries the moment and the operator its lines are reported by
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00, CZY000)
    values (djh, p_brid, 0, price, 1, to_char(sysdate(), 'YYYYMMDD'), to_char(sysdate(), 'HH24:MI:SS'),
            kv_session_operator());
    -- paid by the patient himself, under the item's invoice item, so that its receipt shows it
    insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, ZFJE00, ZFBL00, XH0000, FPXMID)
    values (djh, p_item, price, price, 1, 1, (select MZFPID from BM_YYSFXM where SFXMID = p_item));
    return price;
end $$;
CALL kv_grant('kv_brxx00_open_fee', 'owner');

-- The first deposit of a new card holder through SP_SF_BRZHXX with the receipt number allocated
-- here, or without an amount his account alone. A refusal is raised (KV001) so that the caller's
-- own handler undoes its writes; the document number and receipt number come back.
create procedure kv_brxx00_deposit(p_brid numeric, p_czy numeric, p_czyxm varchar, p_jflbmc varchar,
                                   p_xj numeric, p_zz numeric, p_bj numeric, p_ty numeric, p_yxqf numeric,
                                   p_zffs varchar, p_zph varchar, p_zpkhyh varchar, p_zpdwmc varchar,
                                   p_typed varchar, inout p_pjh numeric, inout p_pjxh varchar)
language plpgsql as $$
declare
    v_msg varchar;
    v_sys varchar;
    v_hint varchar;
begin
    p_pjh := 0;
    p_pjxh := null;
    if coalesce(p_xj, 0) + coalesce(p_zz, 0) > 0 then
        -- The movement takes its receipt number from the operator's book (SF_PJHSC0 "1"); the
        -- number the window showed is only a hint, so a book found here numbers it too.
        v_hint := coalesce(nullif(trim(p_typed), ''), '0');
        if v_hint = '0' and SF_XT_GETCS('SF_PJHSC0', '') = '1'
           and exists (select 1 from BM_PJLYQK where PJSYR0 = p_czy and PJLXBM = 7 and SYBZ00 = 'Y') then
            v_hint := '1';
        end if;
        call SP_SF_BRZHXX(p_brid, p_czy, p_czyxm, trim(p_jflbmc), coalesce(p_xj, 0), coalesce(p_zz, 0), p_bj, p_ty,
                          p_yxqf, p_zffs, p_zph, p_zpkhyh, p_zpdwmc, v_hint, '0', p_pjh, v_msg, v_sys);
        if coalesce(v_msg, '') <> '' then
            raise exception using message = v_msg, detail = coalesce(v_sys, ''), errcode = 'KV001';
        end if;
        select PJXH00 into p_pjxh from SF_BRJFB0 where DJH000 = p_pjh;
    else
        insert into SF_BRZHXX (BRID00, JFLBID, BJJE00, TYJE00, YXQFJE)
        select p_brid, JFLBID, coalesce(p_bj, 0), coalesce(p_ty, 0), coalesce(p_yxqf, 0)
          from BM_BRJFLB where JFLBMC = trim(p_jflbmc)
        on conflict do nothing;
    end if;
end $$;
CALL kv_grant('kv_brxx00_deposit', 'owner');

-- The texts of a card holder's record the two card-issue entries take beyond a patient's own
-- (kv_patient_text_error), and the card's number and password.
create function kv_card_holder_text_error(p_xx text, p_hyzk text, p_gj text, p_dyfw text, p_yb text, p_ztqk text,
                                          p_jkqk text, p_card text, p_kl text) returns varchar
language sql stable as $$
    select coalesce(kv_text_error(trim(p_xx), 'BM_BRXXB0.BRXX00', '血型'),
                    kv_text_error(trim(p_hyzk), 'BM_BRXXB0.BRHYZK', '婚姻状况'),
                    kv_text_error(trim(p_gj), 'BM_BRXXB0.BRGJ00', '国籍'),
                    kv_text_error(trim(p_dyfw), 'BM_BRXXB0.BRDYFW', '服务范围'),
                    kv_text_error(trim(p_yb), 'BM_BRXXB0.BRYB00', '邮编'),
                    kv_text_error(trim(p_ztqk), 'BM_BRXXB0.BRZTQK', '病人状态'),
                    kv_text_error(trim(p_jkqk), 'BM_BRXXB0.BRJKQK', '健康状况'),
                    kv_text_error(p_card, 'IC_YHXX00.ICKH00', '卡号'),
                    kv_text_error(p_kl, 'IC_YHXX00.ICKMM0', '卡密码'))
$$;
CALL kv_grant('kv_card_holder_text_error', 'definer');

-- The new patient's open card fees (card deposit, record book) settled in cash at once: one
-- settlement and its receipt, the receipt number taken from the operator's outpatient invoice book
-- under the book's lock. Returns the settlement number, 0 when there is nothing to pay. A missing
-- or used-up book is raised (KV001) like any refusal of the registration.
create function kv_brxx00_settle_cash(p_brid numeric, p_czy numeric, p_czyxm varchar, p_fbbh integer,
                                      p_name varchar, p_sex varchar) returns numeric
language plpgsql as $$
declare
    v_sum  numeric;
    v_jzdh numeric;
    v_pjh  numeric;
    v_now  timestamp := sysdate();
    t      record;
begin
    select coalesce(sum(HJJE00), 0) into v_sum from kv_sf_unsettled where BRID00 = p_brid;
    if v_sum <= 0 then
        return 0;
    end if;
    v_jzdh := nextval('SQ_SF_JZB000_JZDH00');
    v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
    begin
        select * into t from SF_PJ_ALLOCATE(p_czy::integer, 1, null, false, '没有正在使用的门诊发票，请先领用发票！',
                                            '门诊发票已用完，请领用新的发票！', v_pjh);
    exception when sqlstate 'P0001' then
        raise exception using message = replace(sqlerrm, '!*', ''), errcode = 'KV001';
    end;
    update SF_PJSYQK set (XJJE00, BRID00, BRZJE0, ZFJE00, XJFKJE, CZYXM0, XM0000, XB0000)
                       = (v_sum, p_brid, v_sum, v_sum, v_sum, p_czyxm, p_name, p_sex)
     where PJH000 = v_pjh;
    insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, ZFJE00)
    values (v_jzdh, v_pjh, p_brid, to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), p_czy, v_sum, p_fbbh, v_sum);
    update SF_BRFY00 set JZDH00 = v_jzdh where DJH000 in (select u.DJH000 from kv_sf_unsettled u where u.BRID00 = p_brid);
    -- the receipt prints (and splits) its lines
    perform kv_sf_settlement_lines(v_jzdh, v_pjh);
    return v_jzdh;
end $$;
CALL kv_grant('kv_brxx00_settle_cash', 'owner');

-- SP_SF_BRXX00_REG000: registers a new outpatient. The card (when one is given) must be blank and
-- is locked while it is handed out; the record number must be new. The account is opened and a
-- first deposit booked through SP_SF_BRZHXX, which takes its receipt number; the card deposit
-- (none for a card stocked as another hospital's) and the record-book fee become open fee lines.
-- The first deposit is paid in: each of its parts zero or more. Refusals (figures beyond their
-- columns and texts longer than theirs among them) come back in AS_YHMSG0 with nothing written;
-- PCOMMIT 'Y' is committed by the caller's
-- data module after the call. With
-- AS_JSBZ00 'Y' (the identity-card reader's window) the card fees are settled in cash at once and
-- AD_JZDH00 names the settlement.
create procedure SP_SF_BRXX00_REG000(
    AS_ICKH00 varchar, AS_MRN000 varchar, AS_BRBLH0 varchar, AS_BRXM00 varchar, AS_BRXB00 varchar,
    AS_BRXX00 varchar, AS_BRCSRQ varchar, AS_BRHYZK varchar, AS_BRZY00 varchar, AS_BRMZ00 varchar,
    AS_BRGJ00 varchar, AS_BRZJLX varchar, AS_BRZJBH varchar, AS_FBMC00 varchar, AS_GFZH00 varchar,
    AS_BRDYFW varchar, AS_BRDH00 varchar, AS_BRSZSF varchar, AS_BRSZS0 varchar, AS_BRSZZ0 varchar,
    AS_BRJTDZ varchar, AS_BRYB00 varchar, AD_TYDWID numeric, AS_TYDWMC varchar, AS_BRLXGX varchar,
    AS_BRLXXM varchar, AS_BRLXDZ varchar, AS_BRLXDH varchar, AS_BRZTQK varchar, AS_BRJKQK varchar,
    AS_BRLX00 varchar, AS_JFLBMC varchar, AS_ZFFSMC varchar, AD_XJYE00 numeric, AD_ZZYE00 numeric,
    AD_BJJE00 numeric, AD_TYJE00 numeric, AD_YXQFJE numeric, AS_KL0000 varchar, AS_ZPH000 varchar,
    AS_ZPKHYH varchar, AS_ZPDWMC varchar, AD_CZY000 numeric, AS_CZYXM0 varchar, AD_CZYKSH numeric,
    AS_YJJXH0 varchar, AS_YBKH00 varchar, AS_YBID00 varchar, AS_YBLB00 varchar, AS_SFYB00 varchar,
    AS_SFSBLF varchar, AD_YGBH00 numeric, AD_SFYD00 varchar, AS_SFYXJB varchar, PCOMMIT varchar,
    AS_BJJBIE varchar,
    inout AD_JZDH00 numeric default null, inout AD_PJH000 numeric default null,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
    AS_TSSXMC varchar default null, as_YBTSBZ varchar default 'N', as_XZQH00 varchar default null,
    as_GRSFEN varchar default null, as_GRSFMC varchar default null, as_SFBLWT varchar default null,
    as_CARD16 varchar default null,
    inout AD_BRID00 numeric default null, inout AS_PJXH00 varchar default null, AS_JSBZ00 varchar default 'N')
language plpgsql as $$
declare
    v_card  text := trim(coalesce(AS_ICKH00, ''));
    v_blh   text := trim(coalesce(AS_BRBLH0, ''));
    v_fbbh  integer;
    v_lb    integer;
    v_state text;
    v_ywcz  text;
    v_brid  numeric;
    v_now   timestamp := sysdate();
    v_amt   numeric := coalesce(AD_XJYE00, 0) + coalesce(AD_ZZYE00, 0);
    v_dep   numeric := 0;
    v_item  text;
    v_cashonly boolean := false;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null; AD_JZDH00 := 0; AD_PJH000 := 0; AD_BRID00 := 0; AS_PJXH00 := null;
    if v_card = '0' then v_card := ''; end if;
    if trim(coalesce(AS_BRXM00, '')) = '' then
        AS_YHMSG0 := '病人姓名不能为空！'; return;
    end if;
    if v_blh = '' then
        AS_YHMSG0 := '病历号不能为空！'; return;
    end if;
    if length(v_blh) > 30 then
        AS_YHMSG0 := '病历号不能超过30位！'; AS_SYSMSG := concat('BRBLH0=', left(v_blh, 40)); return;
    end if;
    if v_amt < 0 or round(v_amt, 2) <> v_amt then
        AS_YHMSG0 := '您所输入的预交金额不合法,请重新输入!'; AS_SYSMSG := concat('amount=', v_amt::text); return;
    end if;
    -- what the patient, card and first deposit rows cannot hold; a deposit's parts are paid in, never out
    AS_YHMSG0 := coalesce(
        kv_patient_text_error(AS_BRXM00, AS_BRXB00, AS_BRCSRQ, AS_BRZJLX, AS_BRZJBH, AS_BRDH00, AS_BRJTDZ, AS_TYDWMC,
                              AS_BRZY00, AS_BRMZ00, AS_GFZH00, AS_MRN000),
        kv_card_holder_text_error(AS_BRXX00, AS_BRHYZK, AS_BRGJ00, AS_BRDYFW, AS_BRYB00, AS_BRZTQK, AS_BRJKQK, v_card, AS_KL0000),
        kv_text_error(trim(AS_BRSZSF), 'BM_BRXXB0.BRSZSF', '省份'), kv_text_error(trim(AS_BRSZS0), 'BM_BRXXB0.BRSZS0', '市县'),
        kv_text_error(trim(AS_BRSZZ0), 'BM_BRXXB0.BRSZZ0', '乡镇'),
        kv_text_error(trim(AS_BRLXGX), 'BM_BRXXB0.BRLXGX', '联系人关系'), kv_text_error(trim(AS_BRLXXM), 'BM_BRXXB0.BRLXXM', '联系人'),
        kv_text_error(trim(AS_BRLXDZ), 'BM_BRXXB0.BRLXDZ', '联系人地址'), kv_text_error(trim(AS_BRLXDH), 'BM_BRXXB0.BRLXDH', '联系人电话'),
        kv_text_error(trim(AS_BRLX00), 'BM_BRXXB0.BRLX00', '病人类型'), kv_text_error(trim(AS_YBLB00), 'BM_BRXXB0.YBLB00', '医保类别'),
        kv_text_error(trim(AS_YBID00), 'BM_BRXXB0.YBID00', '医保号'), kv_text_error(trim(AS_YBKH00), 'BM_BRXXB0.YBKH00', '医保卡号'),
        kv_text_error(trim(AS_TSSXMC), 'BM_BRXXB0.TSSXMC', '其他属性'), kv_text_error(trim(AS_BJJBIE), 'BM_BRXXB0.BJJB00', '保健级别'),
        kv_text_error(trim(as_XZQH00), 'BM_BRXXB0.XZQH00', '行政区划'), kv_text_error(trim(as_GRSFEN), 'BM_BRXXB0.GRSFEN', '个人身份'),
        kv_text_error(trim(as_GRSFMC), 'BM_BRXXB0.GRSFMC', '个人身份'), kv_text_error(trim(as_SFBLWT), 'BM_BRXXB0.SFBLWT', '残疾标志'),
        kv_text_error(trim(as_CARD16), 'BM_BRXXB0.CARD16', '16位卡号'),
        kv_number_error(AD_TYDWID, 'BM_BRXXB0.TYDWID', '合同单位', 0, false),
        kv_deposit_error(AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00, AD_YXQFJE, AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC, AS_CZYXM0, 1, AD_CZY000),
        kv_number_error(AD_YGBH00, 'BM_YGBM00.YGBH00', '员工编号', 0, false));
    if AS_YHMSG0 is not null then
        return;
    end if;
    select FBBH00 into v_fbbh from BM_BRFBB0 where FBMC00 = trim(AS_FBMC00);
    if v_fbbh is null then
        AS_YHMSG0 := concat('费别', trim(coalesce(AS_FBMC00, '')), '不存在！'); return;
    end if;
    select JFLBID into v_lb from BM_BRJFLB where JFLBMC = trim(AS_JFLBMC);
    -- "现金结算": the fees are paid in cash at once; no prepayment account is opened
    if v_lb is null and trim(AS_JFLBMC) = '现金结算' and AS_JSBZ00 = 'Y' and v_amt = 0 then
        v_cashonly := true;
    elsif v_lb is null then
        AS_YHMSG0 := concat('账户类别', trim(coalesce(AS_JFLBMC, '')), '不存在！'); return;
    end if;
    if v_card <> '' then
        -- the card is held until this unit ends: a second desk with the same card waits, then finds it taken
        select ZT0000, YWCZ00 into v_state, v_ywcz from IC_YHXX00 where ICKH00 = v_card for update;
        if not found then
            AS_YHMSG0 := concat('卡号', v_card, '未入库，不能分配！'); return;
        elsif v_state <> '0' then
            AS_YHMSG0 := concat('卡号', v_card, '不是空白卡，不能分配！'); AS_SYSMSG := concat('ZT0000=', v_state); return;
        end if;
    end if;
    if exists (select 1 from BM_BRXXB0 where BRBLH0 = v_blh) then
        AS_YHMSG0 := '病人病历号已经存在,请重新输入!'; return;
    end if;

    v_brid := nextval('SQ_BM_BRXXB0_BRID00');
    begin
        insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, BRMZ00, BRGJ00,
                               BRZJBH, BRJTDZ, BRYB00, BRDH00, BRZY00, MRN000, TYDWMC, BRGFZH, YBKH00, TYDWID,
                               BRXX00, BRHYZK, BRZJLX, BRDYFW, BRSZSF, BRSZS0, BRSZZ0, BRLXGX, BRLXXM, BRLXDZ,
                               BRLXDH, BRZTQK, BRJKQK, BRLX00, SFYB00, SFYD00, TSSXMC, YBTSBZ, BJJB00, XZQH00,
                               GRSFEN, GRSFMC, SFBLWT, CARD16, JKRQ00, JKSJ00, CZY000, SFYXJB)
        values (v_brid, v_blh, trim(AS_BRXM00), trim(AS_BRXB00), AS_BRCSRQ, v_fbbh,
                coalesce(nullif(trim(AS_YBLB00), ''), '0'), coalesce(nullif(trim(AS_YBID00), ''), '0'),
                trim(AS_BRMZ00), trim(AS_BRGJ00), trim(AS_BRZJBH), trim(AS_BRJTDZ), trim(AS_BRYB00),
                trim(AS_BRDH00), trim(AS_BRZY00), coalesce(nullif(trim(AS_MRN000), ''), '0'), trim(AS_TYDWMC),
                coalesce(nullif(trim(AS_GFZH00), ''), '0'), coalesce(nullif(trim(AS_YBKH00), ''), '0'), AD_TYDWID,
                trim(AS_BRXX00), trim(AS_BRHYZK), trim(AS_BRZJLX), trim(AS_BRDYFW), trim(AS_BRSZSF),
                trim(AS_BRSZS0), trim(AS_BRSZZ0), trim(AS_BRLXGX), trim(AS_BRLXXM), trim(AS_BRLXDZ),
                trim(AS_BRLXDH), trim(AS_BRZTQK), trim(AS_BRJKQK), trim(AS_BRLX00),
                case when AS_SFYB00 = 'Y' then 'Y' else 'N' end, case when AD_SFYD00 = '1' then '1' else '0' end,
                trim(AS_TSSXMC), case when as_YBTSBZ = 'Y' then 'Y' else 'N' end, trim(AS_BJJBIE),
                trim(as_XZQH00), trim(as_GRSFEN), trim(as_GRSFMC), trim(as_SFBLWT), trim(as_CARD16),
                to_char(v_now, 'YYYYMMDD'), to_char(v_now, 'HH24:MI:SS'), AD_CZY000,
                case when AS_SFYXJB = '1' then '1' else '0' end);
    exception when unique_violation then
        -- another desk took the record number a moment ago
        AS_YHMSG0 := '病人病历号已经存在,请重新输入!'; return;
    end;

    if coalesce(AD_YGBH00, -1) >= 1 then
        update BM_YGBM00 set BRID00 = v_brid where YGBH00 = AD_YGBH00;
    end if;

    if v_card <> '' then
        select trim(VALUE0) into v_item from XT_XTCS00 where NAME00 = 'IC_SFDM';
        -- another hospital's card (stocked as such, '9') was paid for there: no deposit here
        if v_item ~ '^[0-9]+$' and coalesce(v_ywcz, '') <> '9' then
            v_dep := kv_brxx00_open_fee(v_brid, v_item::integer);
        end if;
        update IC_YHXX00
           set ZT0000 = '1', BRID00 = v_brid, ICKMM0 = nullif(AS_KL0000, ''), ICKJE0 = v_dep,
               SFDM00 = case when v_dep > 0 then v_item else SFDM00 end,
               YGBH00 = case when coalesce(AD_YGBH00, -1) >= 1 then AD_YGBH00::integer else YGBH00 end
         where ICKH00 = v_card;
        perform kv_card_journal(v_card, case when coalesce(AD_YGBH00, -1) >= 1 then '2' else '1' end, v_dep, AD_CZY000, v_now);
    end if;
    if AS_SFSBLF = 'Y' then
        select trim(VALUE0) into v_item from XT_XTCS00 where NAME00 = 'SF_BLGBFSFXMBH';
        if v_item ~ '^[0-9]+$' then
            perform kv_brxx00_open_fee(v_brid, v_item::integer);
        end if;
    end if;

    if not v_cashonly then
        call kv_brxx00_deposit(v_brid, AD_CZY000, AS_CZYXM0, AS_JFLBMC, AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00,
                               AD_YXQFJE, AS_ZFFSMC, AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC, AS_YJJXH0, AD_PJH000, AS_PJXH00);
    end if;
    if AS_JSBZ00 = 'Y' then
        AD_JZDH00 := kv_brxx00_settle_cash(v_brid, AD_CZY000, AS_CZYXM0, v_fbbh, trim(AS_BRXM00), trim(AS_BRXB00));
    end if;
    AD_BRID00 := v_brid;
exception when sqlstate 'KV001' then
    AS_YHMSG0 := sqlerrm;
    get stacked diagnostics AS_SYSMSG = pg_exception_detail;
    AD_PJH000 := 0; AD_BRID00 := 0; AS_PJXH00 := null; AD_JZDH00 := 0;
end $$;
CALL kv_grant('SP_SF_BRXX00_REG000', 'definer');

-- SP_SF_YGICKH_REG000: gives a staff member's patient record its visit card and an optional first
-- deposit. The card is locked; one that belongs to another patient or another staff member is
-- refused, as is a second valid card of the patient. Refusals leave nothing written.
create procedure SP_SF_YGICKH_REG000(
    AD_YGBH00 numeric, AS_ICKH00 varchar, AD_BRID00 numeric, AS_BRXM00 varchar, AS_BRXB00 varchar,
    AS_BRBLH0 varchar, AS_FBMC00 varchar, AS_MRN000 varchar, AS_BRXX00 varchar, AS_BRCSRQ varchar,
    AS_BRHYZK varchar, AS_BRZY00 varchar, AS_BRMZ00 varchar, AS_BRGJ00 varchar, AS_BRZJLX varchar,
    AS_BRZJBH varchar, AS_BRDYFW varchar, AS_BRDH00 varchar, AS_BRJTDZ varchar, AS_BRYB00 varchar,
    AS_BRZTQK varchar, AS_BRJKQK varchar, AS_JFLBMC varchar, AS_ZFFSMC varchar, AD_XJYE00 numeric,
    AD_ZZYE00 numeric, AD_BJJE00 numeric, AD_TYJE00 numeric, AD_YXQFJE numeric, AS_KL0000 varchar,
    AS_ZPH000 varchar, AS_ZPKHYH varchar, AS_ZPDWMC varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
    AD_CZYKSH numeric, AS_YJJXH0 varchar,
    inout AD_PJH000 numeric default null, inout AS_YHMSG0 varchar default null,
    inout AS_SYSMSG varchar default null, inout AS_PJXH00 varchar default null)
language plpgsql as $$
declare
    v_card text := trim(coalesce(AS_ICKH00, ''));
    v_blh  text := trim(coalesce(AS_BRBLH0, ''));
    v_fbbh integer;
    c      record;
    v_amt  numeric := coalesce(AD_XJYE00, 0) + coalesce(AD_ZZYE00, 0);
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null; AD_PJH000 := 0; AS_PJXH00 := null;
    if not exists (select 1 from BM_BRXXB0 where BRID00 = AD_BRID00 for update) then
        AS_YHMSG0 := concat('病人ID=', AD_BRID00::text, '不存在！'); return;
    end if;
    if not exists (select 1 from BM_YGBM00 where YGBH00 = AD_YGBH00 and BRID00 = AD_BRID00) then
        AS_YHMSG0 := '该病人不是本院员工！'; return;
    end if;
    if v_card = '' or v_card = '0' then
        AS_YHMSG0 := '卡号不能为空！'; return;
    end if;
    if v_blh = '' or length(v_blh) > 30 then
        AS_YHMSG0 := '病历号不正确！'; return;
    end if;
    if v_amt < 0 or round(v_amt, 2) <> v_amt then
        AS_YHMSG0 := '您所输入的预交金额不合法,请重新输入!'; return;
    end if;
    AS_YHMSG0 := coalesce(
        kv_patient_text_error(AS_BRXM00, AS_BRXB00, AS_BRCSRQ, AS_BRZJLX, AS_BRZJBH, AS_BRDH00, AS_BRJTDZ, null,
                              AS_BRZY00, AS_BRMZ00, null, AS_MRN000),
        kv_card_holder_text_error(AS_BRXX00, AS_BRHYZK, AS_BRGJ00, AS_BRDYFW, AS_BRYB00, AS_BRZTQK, AS_BRJKQK, v_card, AS_KL0000),
        kv_deposit_error(AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00, AD_YXQFJE, AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC, AS_CZYXM0, 1, AD_CZY000),
        kv_number_error(AD_YGBH00, 'BM_YGBM00.YGBH00', '员工编号', 0, false));
    if AS_YHMSG0 is not null then
        return;
    end if;
    select FBBH00 into v_fbbh from BM_BRFBB0 where FBMC00 = trim(AS_FBMC00);
    if v_fbbh is null then
        AS_YHMSG0 := concat('费别', trim(coalesce(AS_FBMC00, '')), '不存在！'); return;
    end if;
    select * into c from IC_YHXX00 where ICKH00 = v_card for update;
    if not found then
        AS_YHMSG0 := concat('卡号', v_card, '不存在！'); return;
    end if;
    if c.ZT0000 not in ('0', '1') then
        AS_YHMSG0 := concat('卡号', v_card, '不是有效卡！'); AS_SYSMSG := concat('ZT0000=', c.ZT0000); return;
    end if;
    if (c.BRID00 is not null and c.BRID00 <> AD_BRID00) or (c.YGBH00 is not null and c.YGBH00 <> AD_YGBH00) then
        AS_YHMSG0 := '该卡已经分配给其他病人，不能再次分配！'; return;
    end if;
    if exists (select 1 from IC_YHXX00 where BRID00 = AD_BRID00 and ZT0000 = '1' and ICKH00 <> v_card) then
        AS_YHMSG0 := '该员工已拥有对应的就诊卡!'; return;
    end if;
    begin
        update BM_BRXXB0
           set BRXM00 = trim(AS_BRXM00), BRXB00 = trim(AS_BRXB00), BRBLH0 = v_blh, FBBH00 = v_fbbh,
               MRN000 = coalesce(nullif(trim(AS_MRN000), ''), '0'), BRXX00 = trim(AS_BRXX00), BRCSRQ = AS_BRCSRQ,
               BRHYZK = trim(AS_BRHYZK), BRZY00 = trim(AS_BRZY00), BRMZ00 = trim(AS_BRMZ00), BRGJ00 = trim(AS_BRGJ00),
               BRZJLX = trim(AS_BRZJLX), BRZJBH = trim(AS_BRZJBH), BRDYFW = trim(AS_BRDYFW), BRDH00 = trim(AS_BRDH00),
               BRJTDZ = trim(AS_BRJTDZ), BRYB00 = trim(AS_BRYB00), BRZTQK = trim(AS_BRZTQK), BRJKQK = trim(AS_BRJKQK)
         where BRID00 = AD_BRID00;
    exception when unique_violation then
        AS_YHMSG0 := '病人病历号已经存在,请重新输入!'; return;
    end;
    update IC_YHXX00 set ZT0000 = '1', BRID00 = AD_BRID00, YGBH00 = AD_YGBH00::integer, ICKMM0 = nullif(AS_KL0000, '')
     where ICKH00 = v_card;
    if c.ZT0000 = '0' then
        perform kv_card_journal(v_card, '2', 0, AD_CZY000);  -- a blank card given out: a sale
    end if;
    call kv_brxx00_deposit(AD_BRID00, AD_CZY000, AS_CZYXM0, AS_JFLBMC, AD_XJYE00, AD_ZZYE00, AD_BJJE00, AD_TYJE00,
                           AD_YXQFJE, AS_ZFFSMC, AS_ZPH000, AS_ZPKHYH, AS_ZPDWMC, AS_YJJXH0, AD_PJH000, AS_PJXH00);
exception when sqlstate 'KV001' then
    AS_YHMSG0 := sqlerrm;
    get stacked diagnostics AS_SYSMSG = pg_exception_detail;
    AD_PJH000 := 0; AS_PJXH00 := null;
end $$;
CALL kv_grant('SP_SF_YGICKH_REG000', 'definer');
