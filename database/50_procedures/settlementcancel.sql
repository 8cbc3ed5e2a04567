-- SP_SF_CANCEL_JS0000: a whole outpatient settlement undone after its invoice was issued. Under the
-- settlement's row lock (a second desk cancelling it waits here and is then refused) it refuses a
-- reversal, a settlement cancelled or refunded already (a reversal names it in CXJZDH), one whose
-- fees were reversed by a later document and one whose invoice is void. The reversal settlement
-- (CXJZDH = the cancelled one) carries the totals, lines and payment lines negated, each payment
-- line by its method; a movement of a prepayment account goes back onto the account. The
-- invoice group is voided (PJZT00 '1', the reason kept) and a negated copy of each of its invoices
-- (lines included, the serial kept, state '1') is the reversal's, as the cancelled-invoice list
-- reads it. The documents are given back unsettled with the date and the account they had before
-- the settlement.
-- With SF_SFJSYQXJS "N" only the operator who settled, or anyone for a settlement of "系统", may
-- cancel. A refusal comes back in AS_YHMSG0 with nothing written; AD_CXJZDH is the reversal's
-- number. It never commits.
create procedure SP_SF_CANCEL_JS0000(AD_JZDH00 numeric, AD_CZY000 numeric, AS_CZYXM0 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     inout AD_CXJZDH numeric default null)
language plpgsql as $$
declare
    s SF_JZB000%rowtype;
    v_name varchar;
    v_cx numeric;
    v_djh numeric;
    v_pjh numeric;
    v_new numeric;
    v_xh integer := 0;
    v_now timestamp := sysdate();
    v_day varchar := to_char(sysdate(), 'YYYYMMDD');
    v_time varchar := to_char(sysdate(), 'HH24:MI:SS');
    v_reason varchar;
    r record;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_module('Action_FY_CXJS00');
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_CXJZDH := 0;
    if AD_JZDH00 is null or AD_JZDH00 <= 0 or AD_JZDH00 <> trunc(AD_JZDH00) or AD_JZDH00 > 99999999999999 then
        AS_YHMSG0 := '结算单号不对!'; AS_SYSMSG := concat('AD_JZDH00=', coalesce(AD_JZDH00::text, '')); return;
    end if;
    AS_YHMSG0 := coalesce(kv_text_limit_error(AS_CZYXM0, 30, '操作员姓名'), '');
    if AS_YHMSG0 <> '' then
        return;
    end if;
    if not exists (select 1 from BM_YGBM00 where YGBH00 = AD_CZY000) then
        AS_YHMSG0 := concat('操作员', coalesce(AD_CZY000::text, ''), '不存在!'); return;
    end if;
    select * into s from SF_JZB000 where JZDH00 = AD_JZDH00 for update;
    if not found then
        AS_YHMSG0 := concat('结算单', AD_JZDH00, '不存在!'); return;
    end if;
    if s.CXJZDH <> 0 then
        AS_YHMSG0 := '该结算单是冲销结算单,不能取消结算!'; AS_SYSMSG := concat('CXJZDH=', s.CXJZDH); return;
    end if;
    select j.JZDH00 into v_cx from SF_JZB000 j where j.CXJZDH = AD_JZDH00 limit 1;
    if found then
        AS_YHMSG0 := '该结算单已经取消结算或退款,不能再取消结算!'; AS_SYSMSG := concat('冲销结算单', v_cx); return;
    end if;
    if exists (select 1 from SF_BRFY00 c join SF_BRFY00 f on f.DJH000 = c.CXDJH0
                where f.JZDH00 = AD_JZDH00 and c.CXDJH0 <> 0) then
        AS_YHMSG0 := '该结算单的费用已经更正或退款,不能取消结算!'; return;
    end if;
    if exists (select 1 from SF_PJSYQK q where q.FZPJH0 = s.PJH000 and q.NEWPJH is null
                                           and (q.PJZT00 = '1' or q.ZFBZ00 <> '0')) then
        AS_YHMSG0 := '该结算单的发票已经作废,不能取消结算!'; return;
    end if;
    select trim(y.ZWXM00) into v_name from BM_YGBM00 y where y.YGBH00 = coalesce(s.JZY000, s.CZY000);
    if SF_XT_GETCS('SF_SFJSYQXJS', 'N') = 'N' and coalesce(s.JZY000, s.CZY000) is distinct from AD_CZY000
       and '系统' not in (coalesce(v_name, ''), trim(coalesce(s.CZYXM0, ''))) then
        AS_YHMSG0 := '取消结算应该由该发票的结算人结算,您的身份不合法!!';
        AS_SYSMSG := concat('结算人', coalesce(s.JZY000, s.CZY000), ',操作员', AD_CZY000); return;
    end if;
    -- the accounts the settlement paid from or settled, then its documents: the order a settle locks in
    perform 1 from SF_BRZHXX a
      where a.BRID00 = s.BRID00
        and a.JFLBID in (select coalesce(f.JSQLB0, f.JFLBID) from SF_BRFY00 f where f.JZDH00 = AD_JZDH00
                         union select m.JFLBID from SF_BRJFB0 m where m.JZDH00 = AD_JZDH00 and m.JFLBID <> 0)
      order by a.JFLBID for update;
    perform 1 from SF_BRFY00 f where f.JZDH00 = AD_JZDH00 order by f.DJH000 for update;
    v_cx := nextval('SQ_SF_JZB000_JZDH00');
    v_djh := nextval('SQ_SF_BRJFB0_DJH000');
    v_pjh := nextval('SQ_SF_PJSYQK_PJH000');
    v_reason := concat('取消结算', AD_JZDH00);
    begin
        insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, YBDJH0, HJJE00, FBBH00,
                               YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00, CZYXM0,
                               JZY000)
        values (v_cx, v_pjh, s.MZID00, s.BRID00, v_day, v_time, AD_CZY000, AD_JZDH00, s.YBDJH0, -s.HJJE00, s.FBBH00,
                s.YBLB00, -s.ZFJE00, v_djh, -s.JZJE00, -s.GFJE00, -s.XJFKJE, -s.TCJJZF, -s.GRZHZF, s.JFLBMC, s.SFYB00,
                AS_CZYXM0, AD_CZY000);
        insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00, JMJE00, JMYY00, JMSHR0)
        select v_cx, m.XH0000, m.XMMC00, -m.XMJE00, m.ZFBL00, m.XMBH00, -m.JMJE00, m.JMYY00, m.JMSHR0
          from SF_JZMX00 m where m.JZDH00 = AD_JZDH00;
        -- the invoice group voided, a negated copy of each invoice the reversal's (its head first)
        for r in select q.* from SF_PJSYQK q where q.FZPJH0 = s.PJH000 and q.NEWPJH is null
                  order by (q.PJH000 <> s.PJH000), q.PJH000 loop
            v_new := case when v_new is null then v_pjh else nextval('SQ_SF_PJSYQK_PJH000') end;
            insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, PJLYID, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00,
                                   GFJE00, JMJE00, GRZHZF, SBGRZH, TCJJZF, SBTCJJ, SBZFE0, BJZFE0, YBZHYE, XJFKJE, ZZFK00,
                                   TSBZBH, CZY000, SFDY00, ZFYY00, PLMC00, CZYXM0, PJZT00, XM0000, XB0000,
                                   ZZJE00, YHKJE0, XSRQ00, FPDYRQ, FPDYSJ, JJZFE0, YLZFJE, CFDXJE, GWYBZ0, YBXJZF,
                                   SYBXZF, FYBJE0, BCKBCS, QYXX00)
            values (v_new, r.PLBH00, -r.XJJE00, v_pjh, r.PJXH00, null, r.BRID00, r.GHH000, -r.BRZJE0, -r.ZFJE00,
                    -r.JZJE00, -r.GFJE00, -r.JMJE00, -r.GRZHZF, -r.SBGRZH, -r.TCJJZF, -r.SBTCJJ, -r.SBZFE0, -r.BJZFE0,
                    r.YBZHYE, -r.XJFKJE, -r.ZZFK00, r.TSBZBH, AD_CZY000, 'N', v_reason, r.PLMC00, AS_CZYXM0, '1',
                    r.XM0000, r.XB0000, -r.ZZJE00, -r.YHKJE0, v_day, v_day, v_time, -r.JJZFE0, -r.YLZFJE, -r.CFDXJE,
                    -r.GWYBZ0, -r.YBXJZF, -r.SYBXZF, -r.FYBJE0, r.BCKBCS, r.QYXX00);
            insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
            select v_new, x.XMBH00, x.XMMC00, -x.XMJE00, x.ZFBL00 from SF_PJSYMX x where x.PJH000 = r.PJH000;
        end loop;
        update SF_PJSYQK set PJZT00 = '1', ZFYY00 = v_reason where FZPJH0 = s.PJH000 and NEWPJH is null;
        -- the payment lines negated, each by its method; an account's movement puts the amount back
        for r in select m.* from SF_BRJFB0 m where m.JZDH00 = AD_JZDH00 order by m.DJH000, m.XH0000 loop
            if r.JFLBID = 0 then
                v_xh := v_xh + 1;
                insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,
                                       JFCZY0, CZYXM0, PJH000, PJXH00, PLBH00, JZDH00, WBHLMC, WBJE00, ZPZH00, ZPKHYH,
                                       ZPDWMC, ZFDJBZ, JFYY00)
                values (v_djh, v_xh, r.BRID00, 0, -r.JFJE00, v_day, v_time, r.ZFFS00, r.ZFFSMC, '1', AD_CZY000,
                        AS_CZYXM0, v_pjh::text, r.PJXH00, r.PLBH00, v_cx, r.WBHLMC, -r.WBJE00, r.ZPZH00, r.ZPKHYH,
                        r.ZPDWMC, case when v_xh = 1 then '1' end, left(v_reason, 30));
            else
                insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00,
                                       JFCZY0, CZYXM0, PJH000, PJXH00, JZDH00, JFYY00)
                values (nextval('SQ_SF_BRJFB0_DJH000'), 1, r.BRID00, r.JFLBID, -r.JFJE00, v_day, v_time, r.ZFFS00,
                        r.ZFFSMC, r.JFBZ00, AD_CZY000, AS_CZYXM0, v_pjh::text, r.PJXH00, v_cx, left(v_reason, 30));
                update SF_BRZHXX set XJYE00 = XJYE00 - r.JFJE00, ZYE000 = ZYE000 - r.JFJE00
                 where BRID00 = r.BRID00 and JFLBID = r.JFLBID;
            end if;
        end loop;
        -- the documents unsettled again, dated and on the account as before the settlement
        update SF_BRFY00 set JZDH00 = 0, CZRQ00 = coalesce(JSQRQ0, CZRQ00), JSQRQ0 = null,
                             JFLBID = coalesce(JSQLB0, JFLBID), JSQLB0 = null
         where JZDH00 = AD_JZDH00;
    exception when others then
        AS_YHMSG0 := replace(SQLERRM, '!*', '!'); AS_SYSMSG := SQLSTATE;
        return;
    end;
    AD_CXJZDH := v_cx;
end $$;
CALL kv_grant('SP_SF_CANCEL_JS0000', 'definer');

-- The scheme's reversal of a settlement's document, kept in SF_YBCXDJ with its reply, is taken by
-- the reversal settlement in the caller's unit: its YBDJH0 becomes the reversal's serial and the
-- kept reply is marked used, so that nothing sends it again. Refused (nothing written) when no
-- answered reversal of that document is kept or the settlement is no reversal of the document's.
create procedure SP_SF_YBCXDJ_USE(AS_CXDJH0 varchar, AD_CXJZDH numeric,
                                  inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    k SF_YBCXDJ%rowtype;
    n integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module(variadic array['Action_FY_CXJS00'] || kv_module_family('refund'));
    select * into k from SF_YBCXDJ where CXDJH0 = trim(coalesce(AS_CXDJH0, '')) for update;
    if not found or k.ZT0000 <> '1' then
        AS_YHMSG0 := '系统找不到该医保单据的冲销回复!';
        AS_SYSMSG := concat('CXDJH0=', coalesce(AS_CXDJH0, ''), ',ZT0000=', coalesce(k.ZT0000, '')); return;
    end if;
    -- a reply without a serial leaves the reversal's document as the cancellation wrote it
    update SF_JZB000 set YBDJH0 = coalesce(nullif(trim(k.DJLSH0), ''), YBDJH0)
     where JZDH00 = AD_CXJZDH and CXJZDH = k.JZDH00 and BRID00 is not distinct from k.BRID00;
    get diagnostics n = row_count;
    if n = 0 then
        AS_YHMSG0 := '冲销结算单与医保冲销记录不符!';
        AS_SYSMSG := concat('JZDH00=', coalesce(AD_CXJZDH::text, ''), ',结算单', k.JZDH00); return;
    end if;
    update SF_YBCXDJ set ZT0000 = '2', CXJZDH = AD_CXJZDH where CXDJH0 = k.CXDJH0;
end $$;
CALL kv_grant('SP_SF_YBCXDJ_USE', 'definer');
