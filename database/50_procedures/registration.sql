-- Doctor schedules: add ('1'), edit ('2'), delete ('3'). The hospital is the department's.
create procedure SP_SF_YSPBB0(AD_YSPBID numeric, AD_YSKSBH numeric, AD_YSZKBH varchar, AD_YSYGBH numeric,
                              AS_YSZC00 varchar, AS_YSMZLB varchar, AD_YSPBXQ numeric, AS_YSPBSJ varchar,
                              AD_YSPBXH numeric, AD_YSYYH0 numeric, AS_YYXHMX varchar, AS_CZBZ00 varchar,
                              AS_ZZGHBZ varchar, inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    hospital varchar;
    msg varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_GH_YSPB');
    if AS_CZBZ00 = '3' then
        delete from SF_YSPBB0 where YSPBID = AD_YSPBID;
        if not found then
            AS_YHMSG0 := '该排班记录已不存在,请刷新后重试!';
        end if;
        return;
    end if;
    select YYID00 into hospital from BM_BMBM00 where BMBH00 = AD_YSKSBH;
    if not found then
        AS_YHMSG0 := '所输入的科室不存在!';
        return;
    end if;
    if not exists (select 1 from BM_YGBM00 where YGBH00 = AD_YSYGBH) then
        AS_YHMSG0 := '所输入的医生不存在!';
        return;
    end if;
    if not exists (select 1 from vw_bm_ghlbb0 where LBMC00 = AS_YSMZLB) then
        AS_YHMSG0 := '所输入的挂号类别不存在!';
        return;
    end if;
    if not exists (select 1 from BM_MZSJB0 where MZSJ00 = AS_YSPBSJ) then
        AS_YHMSG0 := '您所输入的门诊时间不正确,请重新输入！';
        return;
    end if;
    if AD_YSPBXQ is null or AD_YSPBXQ not between 1 and 7 then
        AS_YHMSG0 := '星期输入不合法，请重新输入！';
        return;
    end if;
    if coalesce(AD_YSPBXH, -1) < 0 or coalesce(AD_YSYYH0, -1) < 0
       or AD_YSPBXH <> trunc(AD_YSPBXH) or AD_YSYYH0 <> trunc(AD_YSYYH0) then
        AS_YHMSG0 := '限号数必须是不小于0的整数!';
        return;
    end if;
    if AD_YSYYH0 > AD_YSPBXH then
        AS_YHMSG0 := '预约限号数不能大于挂号限号数!';
        AS_SYSMSG := AD_YSYYH0 || ' > ' || AD_YSPBXH;
        return;
    end if;
    msg := kv_yyxhmx_error(AS_YYXHMX, AD_YSYYH0::integer);
    if msg <> '' then
        AS_YHMSG0 := msg;
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into SF_YSPBB0 (YSPBID, YSKSBH, YSZKBH, YSYGBH, YSZC00, YSMZLB, YSPBXQ, YSPBSJ, YSPBXH,
                               YSYYH0, YYXHMX, TZBZ00, ZZGHBZ, YYID00)
        values (nextval('SQ_SF_YSPBB0_YSPBID'), AD_YSKSBH, nullif(AD_YSZKBH, ''), AD_YSYGBH, AS_YSZC00,
                AS_YSMZLB, AD_YSPBXQ, AS_YSPBSJ, AD_YSPBXH, AD_YSYYH0, nullif(trim(AS_YYXHMX), ''), '0',
                case when AS_ZZGHBZ = '1' then '1' else '0' end, hospital);
    elsif AS_CZBZ00 = '2' then
        update SF_YSPBB0 set YSKSBH = AD_YSKSBH, YSZKBH = nullif(AD_YSZKBH, ''), YSYGBH = AD_YSYGBH,
               YSZC00 = AS_YSZC00, YSMZLB = AS_YSMZLB, YSPBXQ = AD_YSPBXQ, YSPBSJ = AS_YSPBSJ,
               YSPBXH = AD_YSPBXH, YSYYH0 = AD_YSYYH0, YYXHMX = nullif(trim(AS_YYXHMX), ''),
               ZZGHBZ = case when AS_ZZGHBZ = '1' then '1' else '0' end, YYID00 = hospital
         where YSPBID = AD_YSPBID;
        if not found then
            AS_YHMSG0 := '该排班记录已不存在,请刷新后重试!';
        end if;
    else
        AS_YHMSG0 := '操作标志不正确!';
        AS_SYSMSG := coalesce(AS_CZBZ00, '');
    end if;
end $$;
CALL kv_grant('SP_SF_YSPBB0', 'definer');

-- Takes the appointment quotas of one weekday (0: all) from the appointment platform's feed.
create procedure SP_IK_GETYYS(PXQ0000 numeric)
language plpgsql as $$
begin
    perform kv_require_module('Action_GH_YSPB');
    update SF_YSPBB0 s set YSYYH0 = least(f.YSYYH0, s.YSPBXH), YYXHMX = nullif(trim(f.YYXHMX), '')
      from IK_YYPTYS f
     where f.YSPBID = s.YSPBID and (PXQ0000 = 0 or s.YSPBXQ = PXQ0000)
       and kv_yyxhmx_error(f.YYXHMX, least(f.YSYYH0, s.YSPBXH)) = '';
end $$;
CALL kv_grant('SP_IK_GETYYS', 'definer');

-- One number table: add ('1'), edit ('2'), delete ('3'). Edit and delete lock the row; once it
-- has been used its stored counts, day, times, department, doctor and category stay, so numbers
-- issued while the dialog was open are not overwritten.
create procedure SP_SF_YSGHHB_EDIT00(AD_GHHBID numeric, AD_GHKSBH numeric, AD_GHZKBH varchar, AD_GHYSBH numeric,
                                     AS_CKMC00 varchar, AS_GHLBMC varchar, AS_GHMZSJ varchar, AS_GHQSSJ varchar,
                                     AS_GHJSSJ varchar, AD_GHXHS0 numeric, AD_YYXHS0 numeric, AD_GHYGHS numeric,
                                     AD_GHYYHS numeric, AS_YYXHMX varchar, AS_CZBZ00 varchar, AS_ZZGHBZ varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    cur SF_YSGHHB%rowtype;
    category integer;
    hospital varchar;
    used integer := coalesce(AD_GHYGHS, 0);
    usedAppt integer := coalesce(AD_GHYYHS, 0);
    msg varchar;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_GH_YSHB');
    if AS_CZBZ00 in ('2', '3') then
        select * into cur from SF_YSGHHB where GHHBID = AD_GHHBID for update;
        if not found then
            AS_YHMSG0 := '该号表记录已不存在,请刷新后重试!';
            return;
        end if;
    end if;
    if AS_CZBZ00 = '3' then
        if cur.GHYGHS > 0 or cur.GHYYHS > 0 then
            AS_YHMSG0 := '该号表记录已被使用,不能再被删除!';
            AS_SYSMSG := 'GHYGHS=' || cur.GHYGHS || ' GHYYHS=' || cur.GHYYHS;
            return;
        end if;
        delete from SF_YSGHHB where GHHBID = AD_GHHBID;
        return;
    end if;
    if AS_CZBZ00 not in ('1', '2') or AS_CZBZ00 is null then
        AS_YHMSG0 := '操作标志不正确!';
        AS_SYSMSG := coalesce(AS_CZBZ00, '');
        return;
    end if;
    if AS_CZBZ00 = '2' and (cur.GHYGHS > 0 or cur.GHYYHS > 0) then
        used := cur.GHYGHS;
        usedAppt := cur.GHYYHS;
        if AD_GHKSBH is distinct from cur.GHKSBH or AD_GHYSBH is distinct from cur.GHYSBH
           or AS_GHMZSJ is distinct from cur.GHMZSJ or AS_GHQSSJ is distinct from cur.GHQSSJ
           or AS_GHJSSJ is distinct from cur.GHJSSJ
           or AS_GHLBMC is distinct from (select LBMC00 from BM_GHLBB0 where LBBH00 = cur.GHLBBH) then
            AS_YHMSG0 := '该号表记录已被使用,不能修改日期、时间、科室、医生和挂号类别!';
            return;
        end if;
    end if;
    select LBBH00 into category from vw_bm_ghlbb0 where LBMC00 = AS_GHLBMC;
    if category is null then
        AS_YHMSG0 := '所输入的挂号类别不存在!';
        return;
    end if;
    select YYID00 into hospital from BM_BMBM00 where BMBH00 = AD_GHKSBH;
    if not found then
        AS_YHMSG0 := '所输入的科室不存在!';
        return;
    end if;
    if not exists (select 1 from BM_YGBM00 where YGBH00 = AD_GHYSBH) then
        AS_YHMSG0 := '所输入的医生不存在!';
        return;
    end if;
    if AS_GHMZSJ !~ '^[0-9]{8}$' or to_char(to_date(AS_GHMZSJ, 'YYYYMMDD'), 'YYYYMMDD') <> AS_GHMZSJ
       or AS_GHQSSJ !~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$'
       or AS_GHJSSJ !~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$' then
        AS_YHMSG0 := '日期或时间不正确!';
        AS_SYSMSG := concat_ws(' ', AS_GHMZSJ, AS_GHQSSJ, AS_GHJSSJ);
        return;
    end if;
    if coalesce(AD_GHXHS0, -1) < 0 or coalesce(AD_YYXHS0, -1) < 0
       or AD_GHXHS0 <> trunc(AD_GHXHS0) or AD_YYXHS0 <> trunc(AD_YYXHS0) or used < 0 or usedAppt < 0 then
        AS_YHMSG0 := '限号数必须是不小于0的整数!';
        return;
    end if;
    if AD_YYXHS0 > AD_GHXHS0 then
        AS_YHMSG0 := '预约限号数不能大于限号数!';
        AS_SYSMSG := AD_YYXHS0 || ' > ' || AD_GHXHS0;
        return;
    end if;
    if used > AD_GHXHS0 then
        AS_YHMSG0 := '您所输入的已挂号数大于挂号总数,非法数据!';
        AS_SYSMSG := '已挂号数' || used || ' > ' || AD_GHXHS0;
        return;
    end if;
    if usedAppt > AD_YYXHS0 then
        AS_YHMSG0 := '您所输入的已预约号数大于预约总数,非法数据!';
        AS_SYSMSG := '已预约号数' || usedAppt || ' > ' || AD_YYXHS0;
        return;
    end if;
    msg := kv_yyxhmx_error(AS_YYXHMX, AD_YYXHS0::integer);
    if msg <> '' then
        AS_YHMSG0 := msg;
        return;
    end if;
    begin
        if AS_CZBZ00 = '1' then
            insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHZKBH, GHYSBH, GHLBBH, GHXHS0,
                                   YYXHS0, GHYGHS, GHYYHS, YYXHMX, CKMC00, ZZGHBZ, YYID00)
            values (nextval('SQ_SF_YSGHHB_GHHBID'), AS_GHMZSJ, AS_GHQSSJ, AS_GHJSSJ, AD_GHKSBH,
                    nullif(AD_GHZKBH, ''), AD_GHYSBH, category, AD_GHXHS0, AD_YYXHS0, used, usedAppt,
                    nullif(trim(AS_YYXHMX), ''), AS_CKMC00, case when AS_ZZGHBZ = '1' then '1' else '0' end,
                    hospital);
        else
            update SF_YSGHHB set GHMZSJ = AS_GHMZSJ, GHQSSJ = AS_GHQSSJ, GHJSSJ = AS_GHJSSJ,
                   GHKSBH = AD_GHKSBH, GHZKBH = nullif(AD_GHZKBH, ''), GHYSBH = AD_GHYSBH, GHLBBH = category,
                   GHXHS0 = AD_GHXHS0, YYXHS0 = AD_YYXHS0, GHYGHS = used, GHYYHS = usedAppt,
                   YYXHMX = nullif(trim(AS_YYXHMX), ''), CKMC00 = AS_CKMC00,
                   ZZGHBZ = case when AS_ZZGHBZ = '1' then '1' else '0' end, YYID00 = hospital
             where GHHBID = AD_GHHBID;
        end if;
    exception when unique_violation then
        AS_YHMSG0 := '该医生当天同一时段同一类别的号表已存在!';
        AS_SYSMSG := concat_ws(' ', AS_GHMZSJ, AS_GHQSSJ, AS_GHLBMC);
    end;
end $$;
CALL kv_grant('SP_SF_YSGHHB_EDIT00', 'definer');

-- Generates the number tables of a range of days from the open schedules, for one hospital or
-- '%' for all. Tables that exist (same day, doctor, department, category and start) stay as they
-- are, counts included; generations running at once make each table once.
create procedure SP_SF_YSGHHB(AS_KSRQ00 varchar, AS_JSRQ00 varchar, AS_YYID00 varchar,
                              inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    first_day date;
    last_day date;
    made bigint;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_GH_YSHB');
    begin
        first_day := to_date(AS_KSRQ00, 'YYYYMMDD');
        last_day := to_date(AS_JSRQ00, 'YYYYMMDD');
    exception when others then
        AS_YHMSG0 := '号表日期不正确!';
        AS_SYSMSG := concat_ws(' ', AS_KSRQ00, AS_JSRQ00);
        return;
    end;
    if AS_KSRQ00 !~ '^[0-9]{8}$' or AS_JSRQ00 !~ '^[0-9]{8}$' or to_char(first_day, 'YYYYMMDD') <> AS_KSRQ00
       or to_char(last_day, 'YYYYMMDD') <> AS_JSRQ00 then
        AS_YHMSG0 := '号表日期不正确!';
        AS_SYSMSG := concat_ws(' ', AS_KSRQ00, AS_JSRQ00);
        return;
    end if;
    if last_day < first_day then
        AS_YHMSG0 := '号表截止时间不能早于开始时间!';
        return;
    end if;
    if last_day - first_day > 366 then
        AS_YHMSG0 := '一次最多生成一年的号表!';
        return;
    end if;
    insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHZKBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0,
                           YYXHMX, CKMC00, TZBZ00, SFZJGH, ZZGHBZ, TZQRBZ, YYID00, YSPBID)
    select nextval('SQ_SF_YSGHHB_GHHBID'), to_char(d, 'YYYYMMDD'), p.KSSJ00, p.JSSJ00, s.YSKSBH, s.YSZKBH,
           s.YSYGBH, l.LBBH00, s.YSPBXH, s.YSYYH0, s.YYXHMX, s.YSZC00, '0', '0', s.ZZGHBZ, 'N', s.YYID00,
           s.YSPBID
      from generate_series(first_day, last_day, interval '1 day') as g(d)
      join SF_YSPBB0 s on s.YSPBXQ = extract(dow from g.d)::integer + 1
      join BM_MZSJB0 p on p.MZSJ00 = s.YSPBSJ
      join BM_GHLBB0 l on l.LBMC00 = s.YSMZLB
     where s.TZBZ00 = '0' and (AS_YYID00 = '%' or s.YYID00 = AS_YYID00)
    on conflict on constraint SF_YSGHHB_DAY do nothing;
    get diagnostics made = row_count;
    AS_SYSMSG := '生成号表' || made || '条';
end $$;
CALL kv_grant('SP_SF_YSGHHB', 'definer');

-- Additional registration fees: add ('1'), edit ('2'), delete ('3'), called by the rule dialog.
-- as_SYBZ00 'Y' (adding only) makes one rule for every outpatient department (kind '1') instead of
-- the one named. The caller commits on success and rolls back otherwise.
create procedure SP_SF_FJGHF0_EDIT00(AD_FJID00 numeric, AS_FJBRLB varchar, AS_LBMC00 varchar, AD_FJGHKS numeric,
                                     AD_FJFFBH numeric, AS_SYBZ00 varchar, AS_CZBZ00 varchar,
                                     inout AS_YHMSG0 varchar, inout AS_SYSMSG varchar)
language plpgsql as $$
declare
    category integer;
begin
    AS_YHMSG0 := ''; AS_SYSMSG := '';
    perform kv_require_module('Action_ZD_FJGHF');
    if AS_CZBZ00 = '3' then
        delete from SF_FJGHF0 where FJID00 = AD_FJID00;
        if not found then
            AS_YHMSG0 := '该附加费记录已不存在,请刷新后重试!';
        end if;
        return;
    end if;
    if coalesce(AS_FJBRLB, '') not in ('0', '1') then
        AS_YHMSG0 := '病人类别只能输入初诊或复诊类别!';
        return;
    end if;
    select LBBH00 into category from BM_GHLBB0 where LBMC00 = AS_LBMC00;
    if not found then
        AS_YHMSG0 := '所输入的挂号类别不存在!';
        return;
    end if;
    if AD_FJGHKS is not null and not exists (select 1 from BM_BMBM00 where BMBH00 = AD_FJGHKS) then
        AS_YHMSG0 := '所输入的挂号科室不存在!';
        return;
    end if;
    if not exists (select 1 from BM_YYSFXM where SFXMID = AD_FJFFBH) then
        AS_YHMSG0 := '所输入的附加项目不存在!';
        return;
    end if;
    if AS_CZBZ00 = '1' and AS_SYBZ00 = 'Y' then
        insert into SF_FJGHF0 (FJID00, FJBRLB, FJGHLB, FJGHKS, FJFFBH)
        select nextval('SQ_SF_FJGHF0_FJID00'), AS_FJBRLB, category, d.BMBH00, AD_FJFFBH
          from BM_BMBM00 d
         where d.BMXZ00 = '1'
           and not exists (select 1 from SF_FJGHF0 r where r.FJBRLB = AS_FJBRLB and r.FJGHLB = category
                              and r.FJGHKS = d.BMBH00 and r.FJFFBH = AD_FJFFBH);
        return;
    end if;
    if exists (select 1 from SF_FJGHF0 r
                where r.FJBRLB = AS_FJBRLB and r.FJGHLB = category and r.FJFFBH = AD_FJFFBH
                  and coalesce(r.FJGHKS, -1) = coalesce(AD_FJGHKS, -1)
                  and (AS_CZBZ00 = '1' or r.FJID00 <> AD_FJID00)) then
        AS_YHMSG0 := '该附加费记录已经存在,不能重复输入!';
        return;
    end if;
    if AS_CZBZ00 = '1' then
        insert into SF_FJGHF0 (FJID00, FJBRLB, FJGHLB, FJGHKS, FJFFBH)
        values (nextval('SQ_SF_FJGHF0_FJID00'), AS_FJBRLB, category, AD_FJGHKS, AD_FJFFBH);
    elsif AS_CZBZ00 = '2' then
        update SF_FJGHF0 set FJBRLB = AS_FJBRLB, FJGHLB = category, FJGHKS = AD_FJGHKS, FJFFBH = AD_FJFFBH
         where FJID00 = AD_FJID00;
        if not found then
            AS_YHMSG0 := '该附加费记录已不存在,请刷新后重试!';
        end if;
    else
        AS_YHMSG0 := '操作标志不正确!';
    end if;
end $$;
CALL kv_grant('SP_SF_FJGHF0_EDIT00', 'definer');
