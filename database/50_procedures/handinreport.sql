-- The hand-in reports' own reads: the invoice range of a sheet and the two parts of the low-income
-- split. Both read only: they lock and write nothing, so a report never holds the cashier's rows.

-- The lowest and the highest invoice serial a sheet took in, compared as numbers ("0096001-0096004");
-- `p_kind` 2 asks for the invoices (type 1); serials that are no number are left out. Empty when
-- there is none.
create function SF_SF_GETJKDYPJXH(p_sheet numeric, p_kind integer) returns varchar
language sql stable as $$
    select coalesce((select concat(min(s) filter (where n = lo), '-', min(s) filter (where n = hi))
                       from (select s, n, min(n) over () as lo, max(n) over () as hi
                               from (select ltrim(q.PJXH00, '-') as s, ltrim(q.PJXH00, '-')::numeric as n
                                       from SF_PJSYQK q
                                      where q.JKDID0 = p_sheet and p_sheet <> 0 and p_kind = 2 and q.PLBH00 = 1
                                        and ltrim(q.PJXH00, '-') ~ '^[0-9]{1,30}$') x) y
                      having count(*) > 0), '')::varchar
$$;
CALL kv_grant('SF_SF_GETJKDYPJXH', 'desk');

-- One part of a sheet: AS_SFDB00 '0' low-income patients, '1' all others. AD_JKDH00 comes back as
-- the sheet the part belongs to; AS_ROWS0 holds the part's rows per receipt kind (the sheet's own
-- computation over the part's records and papers) and AS_ZFPJ00 its voided papers, both as JSON
-- arrays. A failure is told in AS_YHMSG0 / AS_SYSMSG.
create procedure SP_SF_SFYJK0_RBB001(inout AD_JKDH00 numeric, AS_SFDB00 varchar,
                                     inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null,
                                     inout AS_ROWS0 text default null, inout AS_ZFPJ00 text default null)
language plpgsql as $$
declare
    v_part varchar := trim(coalesce(AS_SFDB00, ''));
begin
    AS_YHMSG0 := null; AS_SYSMSG := null; AS_ROWS0 := null; AS_ZFPJ00 := null;
    if v_part not in ('0', '1') then
        perform kv_raise(concat('不能识别的病人类别[', v_part, ']'));
    end if;
    if not exists (select 1 from BM_JKB000 where JKDH00 = AD_JKDH00 and AD_JKDH00 <> 0) then
        perform kv_raise(concat('缴款单[', coalesce(AD_JKDH00::text, ''), ']不存在'));
    end if;
    select coalesce(json_agg(f order by f.PJMC00, f.PJBH00), '[]')::text into AS_ROWS0
      from kv_sf_jkb_figures(AD_JKDH00, v_part) f;
    select coalesce(json_agg(json_build_object('PLBH00', q.PLBH00, 'PJXH00', ltrim(q.PJXH00, '-'),
                                               'JE0000', -SF_PJ_PJJE00(q))
                             order by q.PLBH00, q.PJXH00), '[]')::text into AS_ZFPJ00
      from SF_PJSYQK q left join BM_BRXXB0 b on b.BRID00 = q.BRID00
     where q.JKDID0 = AD_JKDH00 and q.PJZT00 = '1' and q.PLBH00 in (0, 1) and SF_PJ_PJJE00(q) >= 0
       and (v_part = '0') = coalesce(kv_sf_low_income(b.TSSXMC), false);
exception when sqlstate 'P0001' then
    AS_YHMSG0 := regexp_replace(sqlerrm, '!\*$', '');
    AS_SYSMSG := concat('SP_SF_SFYJK0_RBB001: ', sqlerrm);
end $$;
CALL kv_grant('SP_SF_SFYJK0_RBB001', 'desk');
