-- SP_SF_BRFY00_YBJSDJ: the insured part of an account settlement, called by the settlement window
-- in its unit once the scheme has answered, with the settlement SP_SF_BRFY00_JS0000 made. The
-- scheme's result goes on the settlement through SP_SF_YBJSDJ (the cash part becomes the self-paid
-- part, the fund and personal account get payment lines of their own), and the account, which the
-- settle procedure debited with the whole cash part, gives back what the scheme pays: its movement
-- of the settlement becomes the self-paid part. as_YBYL: the 13 extra amounts, comma-separated.
-- Outputs: the balances after. A refusal comes back
-- in AS_YHMSG0; the caller rolls its unit back and has the scheme's charge reversed.
create procedure SP_SF_BRFY00_YBJSDJ(as_YBDJH0 varchar, ad_JZDH00 numeric, as_YBLB00 varchar, ad_ZFDJH0 numeric,
                                     ad_ZFJE00 numeric, ad_TCJJZF numeric, ad_GRZHZF numeric, ad_YBXJZF numeric,
                                     ad_SBTJJE numeric, ad_SBZHJE numeric, as_YBJZRQ varchar, as_YBJZSJ varchar,
                                     AS_YBZHYE numeric, as_TSBZBH varchar, ad_jjzfe0 numeric, ad_bckbcs numeric,
                                     ad_GWYBZ0 numeric, ad_FYBJE0 numeric, ad_YLZFJE numeric, ad_CFDXJE numeric,
                                     as_YBYL varchar,
                                     inout AD_XJYE00 numeric default 0, inout AD_ZZYE00 numeric default 0,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null)
language plpgsql as $$
declare
    s record;
    v_move record;
    v_self numeric := round(coalesce(ad_ZFJE00, 0), 2);
    v_back numeric;
    v_tj numeric := nextval('SQ_SF_BRJFB0_DJH000');
    v_gz numeric := nextval('SQ_SF_BRJFB0_DJH000');
    y numeric[] := coalesce(string_to_array(nullif(trim(coalesce(as_YBYL, '')), ''), ',')::numeric[], '{}'::numeric[]);
begin
    perform kv_require_family('settlement', 'charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := ''; AD_XJYE00 := 0; AD_ZZYE00 := 0;
    if nullif(trim(coalesce(as_YBDJH0, '')), '') is null or trim(as_YBDJH0) = '0' then
        AS_YHMSG0 := '医保返回的结算单据号为空!'; return;
    end if;
    select * into s from SF_JZB000 where JZDH00 = ad_JZDH00 for update;
    if not found then
        AS_YHMSG0 := concat('结算单', ad_JZDH00, '不存在!'); return;
    end if;
    if coalesce(s.YBDJH0, '0') not in ('', '0') then
        AS_YHMSG0 := '医保结算已经登记过!'; AS_SYSMSG := s.YBDJH0; return;
    end if;
    -- the account's movement of this settlement: what the settle procedure took from the account
    select * into v_move from SF_BRJFB0
     where JZDH00 = ad_JZDH00 and JFBZ00 = '5' and JFLBID <> 0 and BRID00 = s.BRID00
     order by DJH000 limit 1 for update;
    call SP_SF_YBJSDJ(trim(as_YBDJH0), ad_JZDH00, as_YBLB00, ad_ZFDJH0, v_tj, v_gz, v_self, ad_TCJJZF, ad_GRZHZF,
                      ad_YBXJZF, 0, 0, 0, ad_SBTJJE, ad_SBZHJE, as_YBJZRQ, as_YBJZSJ, AS_YBZHYE, as_TSBZBH,
                      ad_jjzfe0, 0, ad_bckbcs, ad_GWYBZ0, ad_FYBJE0, ad_YLZFJE, ad_CFDXJE,
                      coalesce(y[1], 0), coalesce(y[2], 0), coalesce(y[3], 0), coalesce(y[4], 0), coalesce(y[5], 0),
                      coalesce(y[6], 0), coalesce(y[7], 0), coalesce(y[8], 0), coalesce(y[9], 0), coalesce(y[10], 0),
                      coalesce(y[11], 0), coalesce(y[12], 0), coalesce(y[13], 0),
                      AD_XJYE00, AD_ZZYE00, AS_YHMSG0, AS_SYSMSG);
    if coalesce(AS_YHMSG0, '') <> '' then
        return;
    end if;
    if v_move.DJH000 is not null then
        v_back := -v_move.JFJE00 - v_self;
        if v_back <> 0 then
            update SF_BRJFB0 set JFJE00 = -v_self where DJH000 = v_move.DJH000 and XH0000 = v_move.XH0000;
            update SF_BRZHXX set XJYE00 = XJYE00 + v_back, ZYE000 = ZYE000 + v_back
             where BRID00 = v_move.BRID00 and JFLBID = v_move.JFLBID;
        end if;
        select XJYE00, ZZYE00 into AD_XJYE00, AD_ZZYE00 from SF_BRZHXX
         where BRID00 = v_move.BRID00 and JFLBID = v_move.JFLBID;
    end if;
end $$;
CALL kv_grant('SP_SF_BRFY00_YBJSDJ', 'definer');
