-- Repricing whole documents at the fee desk: the discounted prices of a disease and the poverty
-- rules. Both set each line to its tariff's price (a rerun changes nothing) and keep a discount
-- record of every price they change; a charged, dispensed or cancelled document, or a
-- prescription another live desk holds for its charge, is refused before anything is written.
-- The desk commits the press's calls as one unit, or rolls them back.

-- Locks a document's own row and tells why it cannot be repriced ('' when it can). The holder
-- (login-log serial, window) is the desk's own: a prescription it holds itself may be repriced.
create function kv_sf_reprice_check(p_kind varchar, p_doc numeric, p_sdrzh numeric, p_sdckid integer)
returns varchar
language plpgsql as $$
declare
    c YF_MZCF00%rowtype;
    o YJ_YW0000%rowtype;
    v_other varchar;
begin
    if p_kind = '0' then
        select * into c from YF_MZCF00 where CFLSH0 = p_doc for update;
        if not found then
            return concat('处方流水号:', p_doc::text, '不存在!');
        end if;
        if c.DJH000 <> 0 then
            return concat('处方流水号:', p_doc::text, '已经收费,不能修改单价!');
        end if;
        if c.BCCFH0 is not null or c.CFZT00 <> '0' then
            return concat('处方流水号:', p_doc::text, '已退药或已处理,不能修改单价!');
        end if;
        v_other := SF_YF_CFSD_QT(p_doc, p_sdrzh, p_sdckid);
        if v_other is not null then
            return concat('处方流水号:', p_doc::text, '正在其他收费窗口(', v_other, ')收费,不能修改单价!');
        end if;
    elsif p_kind = '1' then
        select * into o from YJ_YW0000 where YJDJH0 = p_doc for update;
        if not found then
            return concat('医技单号:', p_doc::text, '不存在!');
        end if;
        if o.SFDJH0 <> 0 then
            return concat('医技单号:', p_doc::text, '已经收费,不能修改单价!');
        end if;
        if o.CXDJH0 is not null or o.XMZT00 <> '1' then
            return concat('医技单号:', p_doc::text, '已取消或已执行,不能修改单价!');
        end if;
    else
        return concat('单据类别', coalesce(p_kind, ''), '不对!');
    end if;
    return '';
end $$;
CALL kv_grant('kv_sf_reprice_check', 'definer');

-- Sets every line of a checked document that the tariff lists to the tariff's price: the
-- disease's (p_yhbzid) or, when it is null, the poverty price of fee class p_fbmc. Returns the
-- number of lines changed.
create function kv_sf_reprice_lines(p_kind varchar, p_doc numeric, p_yhbzid numeric, p_fbmc varchar,
                                    p_fbbh numeric, p_yblb varchar, p_kdks numeric, p_kdys numeric)
returns integer
language plpgsql as $$
declare
    r record;
    v_price numeric;
    v_n integer := 0;
    v_brid numeric; v_ghh varchar;
begin
    if p_kind = '0' then
        select BRID00, GHH000 into v_brid, v_ghh from YF_MZCF00 where CFLSH0 = p_doc;
    else
        select BRID00, ZYHGHH into v_brid, v_ghh from YJ_YW0000 where YJDJH0 = p_doc;
    end if;
    for r in
        select m.CFID00 as id, m.YPNM00 as item, m.YPMC00 as name, m.YPGG00 as spec, m.CFDW00 as unit,
               m.LSDJ00 as price, m.ypzsl0 as qty, m.QZFJE0 as fullself
          from YF_MZCFMX m where p_kind = '0' and m.CFLSH0 = p_doc and m.THBZ00 = '0'
        union all
        select m.ID0000, m.SFDM00, i.XMMC00, i.GG0000, i.DW0000, m.XMDJ00, m.XMSL00, m.QZFJE0
          from YJ_YWMX00 m left join BM_YYSFXM i on i.SFXMID = m.SFDM00
         where p_kind = '1' and m.YJDJH0 = p_doc and m.CXBZ00 = 'Z'
         order by 1
    loop
        if p_yhbzid is not null then
            select YHDJ00 into v_price from sf_yhbzmx
             where YHBZID = p_yhbzid and SFYP00 = case p_kind when '0' then 'Y' else 'N' end and XMBM00 = r.item;
        else
            select TKDJ00 into v_price from sf_tkbz00
             where FBMC00 = p_fbmc and SFYP00 = case p_kind when '0' then 'Y' else 'N' end and XMBM00 = r.item;
        end if;
        if v_price is null or v_price = r.price then
            continue;
        end if;
        if p_kind = '0' then
            update YF_MZCFMX set LSDJ00 = v_price,
                   QZFJE0 = case when QZFJE0 > round(v_price * ypzsl0, 2) then round(v_price * ypzsl0, 2) else QZFJE0 end
             where CFID00 = r.id;
        else
            update YJ_YWMX00 set XMDJ00 = v_price,
                   QZFJE0 = case when QZFJE0 > round(v_price * XMSL00, 2) then round(v_price * XMSL00, 2) else QZFJE0 end
             where ID0000 = r.id;
        end if;
        insert into SF_YHBRJL (JLID00, BRID00, GHH000, FBBH00, YBLB00, SFYP00, XMBM00, MC0000, GG0000, DW0000,
                               YDJ000, XDJ000, BL0000, SL0000, ZJE000, KDKS00, KDYS00, YJCFH0, YJCFID, YHBZID)
        values (nextval('SQ_SF_YHBRJL_JLID00'), v_brid, v_ghh, p_fbbh, nullif(p_yblb, ''),
                case p_kind when '0' then 'Y' else 'N' end, r.item, r.name, r.spec, r.unit, r.price, v_price,
                case when r.price = 0 then null else round(v_price / r.price, 4) end, r.qty,
                round(v_price * r.qty, 2), p_kdks, p_kdys, p_doc::text, r.id, p_yhbzid);
        v_n := v_n + 1;
    end loop;
    return v_n;
end $$;
CALL kv_grant('kv_sf_reprice_lines', 'owner');

-- SP_SF_YJCF00_YHDJCL: one prescription ('0') or order ('1') at the discounted prices of a disease.
-- AD_SDRZH0, AD_SDCKID: the calling desk's lock holder (login-log serial and window), so that a
-- prescription it holds itself is not taken for another desk's.
create procedure SP_SF_YJCF00_YHDJCL(AS_BZMC00 varchar, AS_YJCFH0 varchar, AS_BZ0000 varchar, AD_CZY000 numeric,
                                     AD_KDKS00 numeric, AD_KDYS00 numeric, AD_FBBH00 numeric, AS_YBLB00 varchar,
                                     AS_YBZXLB varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AD_SDRZH0 numeric default null, AD_SDCKID integer default null)
language plpgsql as $$
declare
    v_id numeric;
    v_doc numeric;
    v_msg varchar;
    v_n integer;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    select YHBZID into v_id from sf_yhbz00 where YHBZMC = trim(coalesce(AS_BZMC00, ''));
    if not found then
        AS_YHMSG0 := concat('病种名称', coalesce(AS_BZMC00, ''), '不存在!'); return;
    end if;
    if AD_CZY000 is null or AD_CZY000 <= 0 then
        AS_YHMSG0 := '操作员不对!'; return;
    end if;
    if coalesce(AS_YJCFH0, '') !~ '^\s*[0-9]{1,14}\s*$' then
        AS_YHMSG0 := concat('单据号', coalesce(AS_YJCFH0, ''), '不对!'); return;
    end if;
    v_doc := trim(AS_YJCFH0)::numeric;
    v_msg := kv_sf_reprice_check(AS_BZ0000, v_doc, AD_SDRZH0, AD_SDCKID);
    if v_msg <> '' then
        AS_YHMSG0 := v_msg; AS_SYSMSG := concat('SP_SF_YJCF00_YHDJCL: ', AS_BZ0000, ' ', v_doc::text); return;
    end if;
    v_n := kv_sf_reprice_lines(AS_BZ0000, v_doc, v_id, null, AD_FBBH00, AS_YBLB00, AD_KDKS00, AD_KDYS00);
    AS_SYSMSG := concat('lines repriced: ', v_n::text);
end $$;
CALL kv_grant('SP_SF_YJCF00_YHDJCL', 'definer');

-- SP_SF_YJD000_TKTSCL: every unbilled prescription and order of the patient at the poverty
-- prices of the fee class. All documents are checked (and locked, prescriptions first, by number,
-- as the charge locks them) before any line changes.
create procedure SP_SF_YJD000_TKTSCL(AS_BRID00 varchar, AD_CZY000 numeric, AS_CZYXM0 varchar, AS_FBMC00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     AD_SDRZH0 numeric default null, AD_SDCKID integer default null)
language plpgsql as $$
declare
    v_brid numeric;
    v_fb varchar := trim(coalesce(AS_FBMC00, ''));
    v_fbbh numeric;
    d record;
    v_msg varchar;
    v_n integer := 0;
begin
    AD_CZY000 := kv_operator_or(AD_CZY000);  -- the session's operator, whatever the caller names
    perform kv_require_family('charge');  -- the windows' menu right
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    if coalesce(AS_BRID00, '') !~ '^\s*[0-9]{1,12}\s*$' or not exists (
           select 1 from BM_BRXXB0 where BRID00 = trim(AS_BRID00)::numeric) then
        AS_YHMSG0 := concat('病人', coalesce(AS_BRID00, ''), '不存在!'); return;
    end if;
    v_brid := trim(AS_BRID00)::numeric;
    if AD_CZY000 is null or AD_CZY000 <= 0 then
        AS_YHMSG0 := '操作员不对!'; return;
    end if;
    if position('特困' in v_fb) = 0 then
        AS_YHMSG0 := concat('费别', v_fb, '不是特困费别,不能进行特困特殊处理!'); return;
    end if;
    if not exists (select 1 from sf_tkbz00 where FBMC00 = v_fb) then
        AS_YHMSG0 := concat('费别', v_fb, '没有设置特困价格!'); return;
    end if;
    select FBBH00 into v_fbbh from BM_BRFBB0 where FBMC00 = v_fb order by FBBH00 limit 1;
    for d in select '0'::varchar as kind, CFLSH0 as doc from YF_MZCF00
              where BRID00 = v_brid and DJH000 = 0 and BCCFH0 is null and CFZT00 = '0'
             union all
             select '1', YJDJH0 from YJ_YW0000 where BRID00 = v_brid and SFDJH0 = 0 and CXDJH0 is null and XMZT00 = '1'
             order by 1, 2 loop
        v_msg := kv_sf_reprice_check(d.kind, d.doc, AD_SDRZH0, AD_SDCKID);
        if v_msg <> '' then
            AS_YHMSG0 := v_msg; AS_SYSMSG := concat('SP_SF_YJD000_TKTSCL: ', d.kind, ' ', d.doc::text); return;
        end if;
    end loop;
    for d in select '0'::varchar as kind, CFLSH0 as doc from YF_MZCF00
              where BRID00 = v_brid and DJH000 = 0 and BCCFH0 is null and CFZT00 = '0'
             union all
             select '1', YJDJH0 from YJ_YW0000 where BRID00 = v_brid and SFDJH0 = 0 and CXDJH0 is null and XMZT00 = '1'
             order by 1, 2 loop
        v_n := v_n + kv_sf_reprice_lines(d.kind, d.doc, null, v_fb, v_fbbh, null, null, null);
    end loop;
    AS_SYSMSG := concat('lines repriced: ', v_n::text);
end $$;
CALL kv_grant('SP_SF_YJD000_TKTSCL', 'definer');
