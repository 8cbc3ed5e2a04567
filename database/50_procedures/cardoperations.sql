-- Operations on existing patients and their cards: loss, void and restore, change and re-issue,
-- card passwords, the record-book fee charged later, the master edit and the self-pay link.
-- Every procedure locks the rows it changes and checks again what the window saw; a refusal
-- comes back in AS_YHMSG0 with nothing written, and the window ends the unit.

-- Pays an amount from the patient's outpatient prepayment account (category 1) as a settled fee
-- document of one item: the account row is locked, the balance must cover the amount, and the
-- settlement, the fee document, the account movement and the balances move together. Refusals
-- raise KV001 with the message for the user. Returns the settlement number.
create function kv_account_charge(p_brid numeric, p_item integer, p_amount numeric, p_czy numeric,
                                  p_czyxm varchar, p_short varchar) returns numeric
language plpgsql as $$
declare
    acc SF_BRZHXX%rowtype;
    now timestamp := sysdate();
    jzdh numeric;
    djh numeric;
    item_name varchar;
    fbbh integer;
begin
    if p_amount is null or p_amount <= 0 or round(p_amount, 2) <> p_amount then
        raise exception using message = '收费金额不正确!', detail = concat('amount=', p_amount), errcode = 'KV001';
    end if;
    select * into acc from SF_BRZHXX where BRID00 = p_brid and JFLBID = 1 for update;
    if not found then
        raise exception using message = p_short, detail = concat('BRID00=', p_brid, ' 无预交金账户'), errcode = 'KV001';
    end if;
    if acc.SFDJ00 <> '0' then
        raise exception using message = '病人账户已冻结或停用', detail = concat('SFDJ00=', acc.SFDJ00), errcode = 'KV001';
    end if;
    if acc.ZYE000 < p_amount then
        raise exception using message = p_short, detail = concat(acc.ZYE000, ' < ', p_amount), errcode = 'KV001';
    end if;
    select XMMC00 into item_name from BM_YYSFXM where SFXMID = p_item;
    select FBBH00 into fbbh from BM_BRXXB0 where BRID00 = p_brid;
    jzdh := nextval('SQ_SF_JZB000_JZDH00');
    insert into sf_jzb000 (JZDH00, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, FBBH00, ZFJE00)
    values (jzdh, p_brid, to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'), p_czy, p_amount, fbbh, p_amount);
    insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, XMBH00) values (jzdh, 1, item_name, p_amount, p_item);
    djh := nextval('SQ_SF_BRFY00_DJH000');
    insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00, CZY000, CZYXM0)
    values (djh, p_brid, jzdh, p_amount, 1, to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'), p_czy, p_czyxm);
    insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, JZJE00)
    values (djh, p_item, p_amount, 1, item_name, p_amount, 1, p_amount);
    -- the cash part of the balance pays first, the transfer part the rest
    update SF_BRZHXX
       set ZYE000 = ZYE000 - p_amount,
           XJYE00 = XJYE00 - least(greatest(XJYE00, 0), p_amount),
           ZZYE00 = ZZYE00 - (p_amount - least(greatest(XJYE00, 0), p_amount))
     where BRID00 = p_brid and JFLBID = 1;
    insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, JZDH00)
    values (nextval('SQ_SF_BRJFB0_DJH000'), p_brid, 1, -p_amount, to_char(now, 'YYYYMMDD'), to_char(now, 'HH24:MI:SS'),
            19, '预交金', '0', p_czy, p_czyxm, jzdh);
    return jzdh;
end $$;
CALL kv_grant('kv_account_charge', 'owner');

-- SP_SF_ICK000_REG000: a state change of one visit card. AS_CZBZ00 "3" reports a valid card lost,
-- "4" voids a valid or lost card (never an insured patient's insurance card), "6" restores a lost
-- card while its holder has no other valid one. Any other code is refused. The card row is locked,
-- so of two desks one changes it and the other is told its state has moved on.
create procedure SP_SF_ICK000_REG000(AS_ICKH00 varchar, AD_CZY000 numeric, AS_CZBZ00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    card IC_YHXX00%rowtype;
    code text := trim(coalesce(AS_CZBZ00, ''));
    op text;
    needs text[];
    target text;
    fbbh integer;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null;
    case code
        when '3' then op := '挂失'; needs := array['1']; target := '2';
        when '4' then op := '作废'; needs := array['1', '2']; target := '3';
        when '6' then op := '恢复'; needs := array['2']; target := '1';
        else
            AS_YHMSG0 := '该操作不能修改就诊卡状态,请在对应的窗口办理!';
            AS_SYSMSG := concat('AS_CZBZ00=', code);
            return;
    end case;
    select * into card from IC_YHXX00 where ICKH00 = AS_ICKH00 for update;
    if not found or card.BRID00 is null then
        AS_YHMSG0 := concat('就诊卡', AS_ICKH00, '不存在或未发给病人!');
        return;
    end if;
    if not (card.ZT0000 = any (needs)) then
        AS_YHMSG0 := concat('就诊卡', AS_ICKH00, '的状态已改变(',
                            case card.ZT0000 when '0' then '空白卡' when '1' then '有效卡' when '2' then '挂失卡'
                                             when '3' then '作废卡' when '4' then '无效卡' else card.ZT0000 end,
                            '),不能', op, '!');
        AS_SYSMSG := concat('ZT0000=', card.ZT0000);
        return;
    end if;
    if code = '4' and card.ICKLB0 = '2' then
        select FBBH00 into fbbh from BM_BRXXB0 where BRID00 = card.BRID00;
        if fbbh = 3 then
            AS_YHMSG0 := '医保卡不能进行作废操作';
            return;
        end if;
    end if;
    if code = '6' and exists (select 1 from IC_YHXX00 where BRID00 = card.BRID00 and ZT0000 = '1' and ICKH00 <> card.ICKH00) then
        AS_YHMSG0 := '该病人已持有有效的就诊卡,不能恢复挂失卡!';
        return;
    end if;
    update IC_YHXX00
       set ZT0000 = target,
           BZ0000 = left(concat(op, ' ', to_char(sysdate(), 'YYYYMMDD HH24:MI:SS'), ' ', AD_CZY000), 100)
     where ICKH00 = AS_ICKH00;
    -- lost '3', voided '4', loss cancelled '6': the journal's codes are the state change's own
    perform kv_card_journal(AS_ICKH00, code, 0, AD_CZY000);
end $$;
CALL kv_grant('SP_SF_ICK000_REG000', 'definer');

-- SP_SF_ICK000_CHANGE: gives the patient the blank card AS_ICKH00 in place of his valid or lost
-- card AS_OLDKH0 (which becomes void), or, without an old card, as a re-issue while he holds no
-- valid or lost card. Both card rows are locked; the new card must still be blank. With
-- AS_SFSQKF "Y" its deposit ICKJE0 is paid from the prepayment account under the account's lock;
-- AD_JZDH00 is that settlement (0 without a fee). AS_CARDBZ ("1" change, "2" re-issue or a
-- citizen card replacing a hospital card) is kept in the card's remark.
create procedure SP_SF_ICK000_CHANGE(AS_ICKH00 varchar, AD_BRID00 numeric, AS_OLDKH0 varchar, AD_CZY000 numeric,
                                     AS_CZYXM0 varchar, AD_CZYKS0 numeric, AS_CARDBZ varchar, AS_CZBZ00 varchar,
                                     AS_YBZHYE numeric,
                                     inout AD_JZDH00 numeric default null, inout AS_YHMSG0 varchar default null,
                                     inout AS_SYSMSG varchar default null, AS_SFSQKF varchar default 'N')
language plpgsql as $$
declare
    old_no text := nullif(trim(coalesce(AS_OLDKH0, '')), '');
    new_card IC_YHXX00%rowtype;
    old_card IC_YHXX00%rowtype;
    r record;
    item text;
    now timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null; AD_JZDH00 := 0;
    if coalesce(AS_ICKH00, '') = '' then
        AS_YHMSG0 := '请先读取新卡!'; return;
    end if;
    if old_no is not null and AS_ICKH00 = AS_OLDKH0 then
        AS_YHMSG0 := '新卡与原卡是同一张卡,请换一张空白卡!'; return;
    end if;
    perform 1 from BM_BRXXB0 where BRID00 = AD_BRID00 for update;
    if not found then
        AS_YHMSG0 := concat('病人ID=', AD_BRID00, '不存在!'); return;
    end if;
    -- both cards in one order, so that two desks never wait on each other crosswise
    for r in select * from IC_YHXX00 where ICKH00 in (AS_ICKH00, coalesce(AS_OLDKH0, AS_ICKH00)) order by ICKH00 for update loop
        if r.ICKH00 = AS_ICKH00 then new_card := r; else old_card := r; end if;
    end loop;
    if new_card.ICKH00 is null or new_card.ZT0000 <> '0' then
        AS_YHMSG0 := concat('卡号', AS_ICKH00, '不是空白卡,不能发卡!');
        AS_SYSMSG := concat('ZT0000=', coalesce(new_card.ZT0000, '(无)'));
        return;
    end if;
    if old_no is not null then
        if old_card.ICKH00 is null or old_card.BRID00 is distinct from AD_BRID00 or old_card.ZT0000 not in ('1', '2') then
            AS_YHMSG0 := concat('原卡', AS_OLDKH0, '已不是该病人的有效卡或挂失卡,不能换卡!');
            AS_SYSMSG := concat('ZT0000=', coalesce(old_card.ZT0000, '(无)'));
            return;
        end if;
    elsif exists (select 1 from IC_YHXX00 where BRID00 = AD_BRID00 and ZT0000 in ('1', '2')) then
        AS_YHMSG0 := '该病人已持有有效卡或挂失卡,不能补卡!'; return;
    end if;

    if AS_SFSQKF = 'Y' and coalesce(new_card.ICKJE0, 0) > 0 then
        item := coalesce(nullif(trim(new_card.SFDM00), ''), (select trim(VALUE0) from XT_XTCS00 where NAME00 = 'IC_SFDM'));
        AD_JZDH00 := kv_account_charge(AD_BRID00, case when item ~ '^[0-9]+$' then item::integer end,
                                       new_card.ICKJE0, AD_CZY000, AS_CZYXM0,
                                       concat('病人预交金账户余额不足,不能收取卡费', new_card.ICKJE0, '元!'));
    end if;
    if old_no is not null then
        update IC_YHXX00 set ZT0000 = '3', BZ0000 = left(concat('换卡 ', AS_ICKH00), 100) where ICKH00 = AS_OLDKH0;
    end if;
    update IC_YHXX00
       set ZT0000 = '1', BRID00 = AD_BRID00, FKCZY0 = AD_CZY000, FKRQ00 = to_char(now, 'YYYYMMDD'),
           BZ0000 = left(concat(case when old_no is null then '补卡' else '换卡' end, ' ', AS_CARDBZ), 100)
     where ICKH00 = AS_ICKH00;
    -- the old card taken back, the new one sold (its deposit when the account paid it)
    if old_no is not null then
        perform kv_card_journal(AS_OLDKH0, 'D', 0, AD_CZY000, now);
    end if;
    perform kv_card_journal(AS_ICKH00, '1', case when AD_JZDH00 <> 0 then new_card.ICKJE0 else 0 end, AD_CZY000, now);
exception when sqlstate 'KV001' then
    AS_YHMSG0 := sqlerrm;
    get stacked diagnostics AS_SYSMSG = pg_exception_detail;
    AD_JZDH00 := 0;
end $$;
CALL kv_grant('SP_SF_ICK000_CHANGE', 'definer');

-- SP_SF_ICKKL0_EDIT00: stores a card password as the desk sends it (scrambled; the scrambled empty
-- text removes it) on an issued card.
create procedure SP_SF_ICKKL0_EDIT00(AS_ICKH00 varchar, AS_ICKMM0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    card IC_YHXX00%rowtype;
begin
    perform kv_require_family('card', 'account', 'deposit');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null;
    select * into card from IC_YHXX00 where ICKH00 = AS_ICKH00 for update;
    if not found or card.BRID00 is null then
        AS_YHMSG0 := '系统查找不到该就诊卡对应的病人的账户信息，请重新输入卡号进行查找!'; return;
    end if;
    if card.ZT0000 not in ('1', '2') then
        AS_YHMSG0 := '该就诊卡不是有效卡,不能修改口令!'; AS_SYSMSG := concat('ZT0000=', card.ZT0000); return;
    end if;
    update IC_YHXX00 set ICKMM0 = AS_ICKMM0 where ICKH00 = AS_ICKH00;
end $$;
CALL kv_grant('SP_SF_ICKKL0_EDIT00', 'definer');

-- SP_SF_BRGBF0_BUSHOU: charges the record-book fee (item SF_BLGBFSFXMBH at its price) of an
-- existing patient from his prepayment account. The record number typed is the patient's own or
-- one nobody holds, which he then gets; the account row is locked while the balance is checked.
create procedure SP_SF_BRGBF0_BUSHOU(AD_BRID00 numeric, AS_BRBLH0 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                     AD_CZYKSH numeric,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    blh text := trim(coalesce(AS_BRBLH0, ''));
    own text;
    item text;
    price numeric;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null;
    if blh = '' then
        AS_YHMSG0 := '病历号不能为空！'; return;
    end if;
    select coalesce(trim(BRBLH0), '') into own from BM_BRXXB0 where BRID00 = AD_BRID00 for update;
    if not found then
        AS_YHMSG0 := '系统未找到该病人对应的ID号！'; return;
    end if;
    if own <> blh then
        if exists (select 1 from BM_BRXXB0 where BRBLH0 = blh and BRID00 <> AD_BRID00) then
            AS_YHMSG0 := concat('病历号', blh, '已被其他病人使用,请重新输入!'); return;
        end if;
        begin
            update BM_BRXXB0 set BRBLH0 = blh where BRID00 = AD_BRID00;
        exception when unique_violation then
            AS_YHMSG0 := concat('病历号', blh, '已被其他病人使用,请重新输入!'); return;
        end;
    end if;
    select trim(VALUE0) into item from XT_XTCS00 where NAME00 = 'SF_BLGBFSFXMBH';
    if item ~ '^[0-9]+$' then
        select round(SFJE00, 2) into price from BM_YYSFXM where SFXMID = item::integer;
    end if;
    if coalesce(price, 0) <= 0 then
        AS_YHMSG0 := '系统未设置病历本费收费项目,不能补收!'; AS_SYSMSG := concat('SF_BLGBFSFXMBH=', item); return;
    end if;
    perform kv_account_charge(AD_BRID00, item::integer, price, AD_CZY000, AS_CZYXM0,
                              '操作失败,该病人的预交金账户余额不够,请先补交足够的预交金后再进行本操作!');
exception when sqlstate 'KV001' then
    AS_YHMSG0 := sqlerrm;
    get stacked diagnostics AS_SYSMSG = pg_exception_detail;
end $$;
CALL kv_grant('SP_SF_BRGBF0_BUSHOU', 'definer');

-- SP_SF_BRXXB0_EDIT00: the master edit of an existing outpatient. The patient row is locked; the
-- record number stays unique; the fee class and birth date must be valid.
create procedure SP_SF_BRXXB0_EDIT00(
    AD_BRID00 numeric, AS_MRN000 varchar, AS_BRBLH0 varchar, AS_BRGFZH varchar, AS_BRXM00 varchar,
    AS_BRXB00 varchar, AS_BRXX00 varchar, AS_BRCSRQ varchar, AS_BRHYZK varchar, AS_BRZY00 varchar,
    AS_BRMZ00 varchar, AS_BRGJ00 varchar, AS_BRZJLX varchar, AS_BRZJBH varchar, AS_FBMC00 varchar,
    AS_BRDYFW varchar, AS_BRDH00 varchar, AS_BRJTDZ varchar, AS_BRYB00 varchar, AS_BRYB01 varchar,
    AD_TYDWID numeric, AS_TYDWMC varchar, AS_BRLXGX varchar, AS_BRLXXM varchar, AS_BRLXDZ varchar,
    AS_BRLXDH varchar, AS_BRZTQK varchar, AS_BRJKQK varchar, AD_CZY000 numeric, AS_CZYXM0 varchar,
    AS_BRLX00 varchar, AS_YBICKH varchar, AS_YBID00 varchar, AS_YBLB00 varchar, AS_SFMZ00 varchar,
    AD_SFYD00 varchar, AS_SFYXJB varchar, AS_BRSZSF varchar, AS_BRSZS0 varchar, AS_BRSZZ0 varchar,
    AS_BRSZC0 varchar,
    inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null, AS_TSSXMC varchar default null)
language plpgsql as $$
declare
    blh text := trim(coalesce(AS_BRBLH0, ''));
    fbbh integer;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    AS_YHMSG0 := null; AS_SYSMSG := null;
    if trim(coalesce(AS_BRXM00, '')) = '' then
        AS_YHMSG0 := '病人姓名不能为空！'; return;
    end if;
    if blh = '' then
        AS_YHMSG0 := '病历号不能为空！'; return;
    end if;
    if coalesce(AS_BRCSRQ, '') !~ '^[0-9]{8}$' or to_char(to_date(AS_BRCSRQ, 'YYYYMMDD'), 'YYYYMMDD') <> AS_BRCSRQ then
        AS_YHMSG0 := '出生日期不正确!'; AS_SYSMSG := concat('BRCSRQ=', AS_BRCSRQ); return;
    end if;
    select FBBH00 into fbbh from BM_BRFBB0 where FBMC00 = trim(AS_FBMC00);
    if fbbh is null then
        AS_YHMSG0 := concat('费别', trim(coalesce(AS_FBMC00, '')), '不存在！'); return;
    end if;
    perform 1 from BM_BRXXB0 where BRID00 = AD_BRID00 for update;
    if not found then
        AS_YHMSG0 := concat('病人ID=', AD_BRID00, '不存在!'); return;
    end if;
    if exists (select 1 from BM_BRXXB0 where BRBLH0 = blh and BRID00 <> AD_BRID00) then
        AS_YHMSG0 := '病人病历号已经存在,请重新输入!'; return;
    end if;
    begin
        update BM_BRXXB0
           set MRN000 = coalesce(nullif(trim(AS_MRN000), ''), '0'), BRBLH0 = blh,
               BRGFZH = coalesce(nullif(trim(AS_BRGFZH), ''), '0'), BRXM00 = trim(AS_BRXM00),
               BRXB00 = trim(AS_BRXB00), BRXX00 = trim(AS_BRXX00), BRCSRQ = AS_BRCSRQ, BRHYZK = trim(AS_BRHYZK),
               BRZY00 = trim(AS_BRZY00), BRMZ00 = trim(AS_BRMZ00), BRGJ00 = trim(AS_BRGJ00),
               BRZJLX = trim(AS_BRZJLX), BRZJBH = trim(AS_BRZJBH), FBBH00 = fbbh, BRDYFW = trim(AS_BRDYFW),
               BRDH00 = trim(AS_BRDH00), BRJTDZ = trim(AS_BRJTDZ), BRYB00 = trim(AS_BRYB00), TYDWID = AD_TYDWID,
               TYDWMC = trim(AS_TYDWMC), BRLXGX = trim(AS_BRLXGX), BRLXXM = trim(AS_BRLXXM),
               BRLXDZ = trim(AS_BRLXDZ), BRLXDH = trim(AS_BRLXDH), BRZTQK = trim(AS_BRZTQK),
               BRJKQK = trim(AS_BRJKQK), BRLX00 = trim(AS_BRLX00),
               YBKH00 = coalesce(nullif(trim(AS_YBICKH), ''), '0'), YBID00 = coalesce(nullif(trim(AS_YBID00), ''), '0'),
               YBLB00 = coalesce(nullif(trim(AS_YBLB00), ''), '0'),
               SFYD00 = case when AD_SFYD00 = '1' then '1' else '0' end,
               SFYXJB = case when AS_SFYXJB = '1' then '1' else '0' end,
               BRSZSF = trim(AS_BRSZSF), BRSZS0 = trim(AS_BRSZS0), BRSZZ0 = trim(AS_BRSZZ0),
               BRSZC0 = trim(AS_BRSZC0), TSSXMC = trim(AS_TSSXMC)
         where BRID00 = AD_BRID00;
    exception when unique_violation then
        AS_YHMSG0 := '病人病历号已经存在,请重新输入!'; return;
    end;
end $$;
CALL kv_grant('SP_SF_BRXXB0_EDIT00', 'definer');

-- The self-pay link of a patient to a separate self-pay patient record, valid from now to
-- "99991231" "23:59:59". Both patient rows are locked in one order, then the checks run again:
-- the self-pay side is of fee class 1, neither side is already linked in the way a second link
-- would repeat. Empty when linked, else the message.
create function kv_brxtb0_link(p_brid numeric, p_zfbrid numeric, p_czy numeric) returns varchar
language plpgsql as $$
declare
    fb integer;
    stamp text := to_char(sysdate(), 'YYYYMMDDHH24:MI:SS');
    today text := to_char(sysdate(), 'YYYYMMDD');
begin
    p_czy := kv_operator_or(p_czy);  -- the session's operator, whatever the caller names
    perform kv_require_family('card');  -- the windows' menu right
    if coalesce(p_zfbrid, 0) = 0 then
        return '没有有效的自费账户，请重新读卡!';
    end if;
    if p_zfbrid = p_brid then
        return '不能将相同的两个账户进行对应，请重新读卡!';
    end if;
    perform 1 from BM_BRXXB0 where BRID00 in (p_brid, p_zfbrid) order by BRID00 for update;
    select FBBH00 into fb from BM_BRXXB0 where BRID00 = p_zfbrid;
    if fb is distinct from 1 then
        return '只能对应自费账户，请重新读卡!';
    end if;
    if exists (select 1 from BM_BRXTB0 where BRID00 = p_brid and QYRQ00 <= today and concat(QYRQ00, QYSJ00) <= stamp
                  and TZRQ00 >= today and concat(TZRQ00, TZSJ00) >= stamp) then
        return '自费账户已经对应,不能对应多个自费账户!';
    end if;
    if exists (select 1 from BM_BRXTB0 where ZFBRID = p_zfbrid and QYRQ00 <= today and concat(QYRQ00, QYSJ00) <= stamp
                  and TZRQ00 >= today and concat(TZRQ00, TZSJ00) >= stamp) then
        return '一个自费帐户只能被对应一次，不能被多个帐户对应!';
    end if;
    insert into BM_BRXTB0 (BRID00, ZFBRID, QYRQ00, QYSJ00, CZY000)
    values (p_brid, p_zfbrid, left(stamp, 8), substr(stamp, 9), p_czy);
    return '';
end $$;
CALL kv_grant('kv_brxtb0_link', 'definer');
