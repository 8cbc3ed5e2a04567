-- Reprints of papers already handed out. One entry for every kind, chosen by AS_CZBZ00; each kind
-- gives the paper a new use row and links the replaced one to it by NEWPJH, so whoever reads a
-- paper later (a refund, a void) follows the links to the paper that stands.

-- The use row that stands for a paper: the end of its chain of reprints, locked. A second desk
-- reprinting the same paper waits here and then follows the link the first one wrote.
create function kv_pj_standing_row(p_pjh numeric) returns SF_PJSYQK
language plpgsql as $$
declare
    r SF_PJSYQK;
    v_id numeric := p_pjh;
    n integer := 0;
begin
    loop
        select * into r from SF_PJSYQK where PJH000 = v_id for update;
        if not found then
            return null;
        end if;
        exit when r.NEWPJH is null;
        v_id := r.NEWPJH;
        n := n + 1;
        if n > 1000 then
            perform kv_raise(concat('票据', p_pjh::text, '的补打记录有循环'));
        end if;
    end loop;
    return r;
end $$;
CALL kv_grant('kv_pj_standing_row', 'definer');

-- The paper that stands for a use row, without a lock (what a reprint shows).
create function kv_pj_standing_id(p_pjh numeric) returns numeric
language sql stable as $$
    with recursive c(id, nxt, depth) as (
        select PJH000, NEWPJH, 0 from SF_PJSYQK where PJH000 = p_pjh
        union all
        select q.PJH000, q.NEWPJH, c.depth + 1 from c join SF_PJSYQK q on q.PJH000 = c.nxt where c.depth < 1000
    )
    select id from c where nxt is null limit 1
$$;
CALL kv_grant('kv_pj_standing_id', 'definer');

-- A self-service invoice put out at a desk (kind "1" below). Refusals come back in the messages
-- with nothing written.
create procedure kv_sf_reissue_selfservice(p_pjh numeric, p_typed varchar, p_czy numeric, p_czyxm varchar,
                                           inout AD_NEWPJH numeric, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    v_op numeric := kv_operator_or(p_czy);
    o SF_PJSYQK;
    v_new numeric;
    v_serial varchar;
    v_now timestamp := sysdate();
begin
    AS_YHMSG0 := kv_invoice_operator_refusal(v_op, p_czyxm, '补打');
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('AD_CZY000=', coalesce(p_czy::text, 'null'));
        return;
    end if;
    -- a second desk printing the same invoice waits here and then finds it printed
    select * into o from SF_PJSYQK where PJH000 = p_pjh for update;
    if not found then
        AS_YHMSG0 := '系统查找不到满足条件的发票记录！';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(p_pjh::text, 'null'));
        return;
    end if;
    if o.NEWPJH is not null or o.ZFBZ00 <> '0' or o.PJZT00 <> '0' or o.SFDY00 = 'Y'
       or o.CZY000 is distinct from 0 then
        AS_YHMSG0 := '已打印过的发票，请进入发票补打进行打印';
        AS_SYSMSG := concat('SFDY00=', o.SFDY00, ' CZY000=', coalesce(o.CZY000::text, 'null'), ' PJZT00=', o.PJZT00,
                            ' NEWPJH=', coalesce(o.NEWPJH::text, ''));
        return;
    end if;
    if o.BRZJE0 = 0 then
        AS_YHMSG0 := '发票的总金额为零,系统自动不打印该发票!';
        return;
    end if;
    begin
        v_new := nextval('SQ_SF_PJSYQK_PJH000');
        -- the whole invoice, its e-wallet part and lines included, and its statement reprints
        perform kv_sf_copy_invoice(o.PJH000, v_new, v_op, p_czyxm);
        v_serial := kv_sf_take_invoice_serial(v_op, v_new, p_typed);
        update SF_PJSYQK set NEWPJH = v_new, PJZT00 = '1',
                             ZFYY00 = concat('自助结算发票补打', coalesce(v_serial, ''))
         where PJH000 = o.PJH000;
    exception when sqlstate 'P0001' then
        AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
        AS_SYSMSG := concat('SP_SF_FPBD00_REG000: ', sqlerrm);
        return;
    end;
    AD_NEWPJH := v_new;
end $$;
CALL kv_grant('kv_sf_reissue_selfservice', 'owner');

-- SP_SF_FPBD00_REG000: reprint of the paper AD_PJH000.
--   "5" a registration slip: the serial is the next one of the operator's slip book in use, taken
--       under the book's lock (AS_YJJXH0, the number the desk showed, is only a hint); the new use
--       row carries the old one's amounts, the old one is kept as void.
--   "1" an invoice a desk printed (kv_sf_reissue_desk): only its own cashier's by SF_MZFPPDSFXYBR;
--       or a self-service invoice (operator 0) printed at a desk for the first time: under the
--       invoice's lock it must still stand unprinted; the new invoice of the session's operator
--       carries its amounts and lines under a new serial (kv_sf_take_invoice_serial, AS_YJJXH0 the
--       desk's hint), the old one is kept as void, and the statement reprints of the old one
--       (receipt type 11) follow the new one.
--   "2" a prepayment deposit receipt, "4" a refund receipt (kv_sf_reprint_prepay): the movement of
--       the receipt (AD_DJH000 when the desk names it) gets the next number of the operator's
--       receipt book; AS_YJJXH0 is only the number the desk showed.
-- Other kinds are refused. Refusals come back in AS_YHMSG0, with nothing written; AD_NEWPJH is the
-- new use row. The caller's unit commits.
create procedure SP_SF_FPBD00_REG000(
    AD_PJH000 numeric, AS_YJJXH0 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_CZBZ00 varchar,
    inout AD_NEWPJH numeric default null, inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
    AD_DJH000 numeric default null)
language plpgsql as $$
declare
    v_kind varchar := trim(coalesce(AS_CZBZ00, ''));
    v_old SF_PJSYQK;
    v_book record;
    v_new numeric;
    v_now timestamp := sysdate();
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    AD_NEWPJH := null; AS_YHMSG0 := null; AS_SYSMSG := null;
    if v_kind in ('2', '4') then
        -- the prepayment receipts: the movement query's own right, asked there
        CALL kv_sf_reprint_prepay(v_kind, AD_PJH000, AD_CZY000, AS_CZYXM0, AD_DJH000, AD_NEWPJH, AS_YHMSG0, AS_SYSMSG);
        return;
    end if;
    if v_kind = '3' then
        -- a hand-in sheet's paper: the hand-in query's own right, asked there
        CALL kv_sf_reissue_handin(AD_PJH000, AS_YJJXH0, AD_CZY000, AD_NEWPJH, AS_YHMSG0, AS_SYSMSG);
        return;
    end if;
    perform kv_require_family('reprint');  -- the windows' menu right
    if v_kind = '1' then
        -- an invoice of the self-service machine (operator 0) is put out at a desk for the first
        -- time; one a desk printed is reprinted by its own cashier
        if exists (select 1 from SF_PJSYQK where PJH000 = AD_PJH000 and CZY000 is distinct from 0) then
            CALL kv_sf_reissue_desk(AD_PJH000, AS_YJJXH0, AD_CZY000, AS_CZYXM0, AD_NEWPJH, AS_YHMSG0, AS_SYSMSG);
        else
            CALL kv_sf_reissue_selfservice(AD_PJH000, AS_YJJXH0, AD_CZY000, AS_CZYXM0, AD_NEWPJH, AS_YHMSG0, AS_SYSMSG);
        end if;
        return;
    end if;
    if v_kind not in ('5') then
        AS_YHMSG0 := concat('不能识别的补打类型[', v_kind, ']!');
        AS_SYSMSG := concat('SP_SF_FPBD00_REG000: AS_CZBZ00=', v_kind);
        return;
    end if;
    AS_YHMSG0 := kv_pj_operator_refusal(AD_CZY000, AS_CZYXM0, '没有该操作员,不能补打!');
    if AS_YHMSG0 is not null then
        AS_SYSMSG := concat('AD_CZY000=', coalesce(AD_CZY000::text, 'null'));
        return;
    end if;
    -- the paper first, then the book: every reprint takes its locks in this order
    v_old := kv_pj_standing_row(AD_PJH000);
    if v_old.PJH000 is null then
        AS_YHMSG0 := '系统未查找到该挂号单对应的票据信息,不能补打!';
        AS_SYSMSG := concat('AD_PJH000=', coalesce(AD_PJH000::text, 'null'));
        return;
    end if;
    -- only a registration's own paper: an invoice of a charge is no slip to void and replace
    if not exists (select 1 from SF_BRXXB0 r
                    where r.GHH000 = v_old.GHH000 and kv_pj_standing_id(r.PJH000) = v_old.PJH000) then
        AS_YHMSG0 := '该票据不是挂号单的票据,不能补打挂号单!';
        AS_SYSMSG := concat('AD_PJH000=', AD_PJH000::text, ' GHH000=', coalesce(v_old.GHH000, 'null'));
        return;
    end if;
    v_new := nextval('SQ_SF_PJSYQK_PJH000');
    select * into v_book from SF_PJ_ALLOCATE(AD_CZY000::integer, 0, null, false, '没有正在使用的挂号单,请先领用挂号单!',
                                             '挂号单已用完,请领用新的挂号单!', v_new,
                                             case when v_old.FZPJH0 is null or v_old.FZPJH0 = v_old.PJH000 then v_new
                                                  else v_old.FZPJH0 end);
    update SF_PJSYQK q
       set (XJJE00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, GFJE00, JMJE00, GRZHZF, SBGRZH, TCJJZF, SBTCJJ, SBZFE0,
            BJZFE0, YBZHYE, XJFKJE, ZZFK00, TSBZBH, CZYXM0, XM0000, XB0000, ZZJE00, YHKJE0, DZQBJE, XSRQ00, PJZT00, ZFYY00,
            JKDID0)
         = (select o.XJJE00, o.BRID00, o.GHH000, o.BRZJE0, o.ZFJE00, o.JZJE00, o.GFJE00, o.JMJE00, o.GRZHZF, o.SBGRZH,
                   o.TCJJZF, o.SBTCJJ, o.SBZFE0, o.BJZFE0, o.YBZHYE, o.XJFKJE, o.ZZFK00, o.TSBZBH, AS_CZYXM0, o.XM0000,
                   o.XB0000, o.ZZJE00, o.YHKJE0, o.DZQBJE, o.XSRQ00,
                   -- the copy of a paper voided (a registration given back) is void as well, and one
                   -- handed in stays handed in: a reprint brings in no money of its own
                   o.PJZT00, case when o.PJZT00 <> '0' then o.ZFYY00 end, o.JKDID0
              from SF_PJSYQK o where o.PJH000 = v_old.PJH000)
     where q.PJH000 = v_new;
    update SF_PJSYQK set NEWPJH = v_new, PJZT00 = '1',
                         ZFYY00 = concat('补打挂号单', v_book.PJXH00)
     where PJH000 = v_old.PJH000;
    AD_NEWPJH := v_new;
exception when sqlstate 'P0001' then
    -- a refusal of the book (none in use, used up, a number taken): nothing of it stays
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_FPBD00_REG000: ', sqlerrm);
    AD_NEWPJH := null;
end $$;
CALL kv_grant('SP_SF_FPBD00_REG000', 'definer');
