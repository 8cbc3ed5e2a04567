-- Medical-technology order maintenance from fee entry ("医技修改"): 郑维护's cash visit of today at
-- 内科门诊 with three open orders, two of them (a chest film and a liver function test) in one group,
-- and a blood count written three days ago, still within the period the window opens with.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, BRZTQK, ZYZT00) values
    (83011, 'MZ0000083011', '郑维护', '女', '19820915', 1, '0', '0', '普通', '0')
    on conflict (BRID00) do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, GHLB00, JZYS00, JZYSXM, GHYXTS) values
    (83011, '000000083011', 83011, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 701, '陈医生', 1)
    on conflict (GHID00) do nothing;

do $$
declare
    v_film numeric;
    v_liver numeric;
    v_blood numeric;
    v_group numeric;
begin
    if exists (select 1 from YJ_YW0000 where BRID00 = 83011) then
        return;
    end if;
    call SP_YJ_XMWH(PYJKSBH => 3001, PBRID00 => 83011, PZYGHID => 83011, PZLXMID => 83101, PKDYS00 => 701,
                    PKDKSBH => 2001, PLRXM00 => '演示收费员', PJZBZ00 => 'N', PBWMC00 => '胸部', PMZZYBZ => '0',
                    PSL0000 => 1, POPNAME => 'A', PNEWDJH => v_film, PMXXM00 => '[{"zlxmid": 83101}]');
    call SP_YJ_YWJJ00(v_film, 1);
    call SP_YJ_XMWH(PYJKSBH => 3002, PBRID00 => 83011, PZYGHID => 83011, PZLXMID => 83103, PKDYS00 => 701,
                    PKDKSBH => 2001, PLRXM00 => '演示收费员', PJZBZ00 => 'N', PBWMC00 => '静脉血', PMZZYBZ => '0',
                    PSL0000 => 1, POPNAME => 'A', PNEWDJH => v_liver, PMXXM00 => '[{"zlxmid": 83103}]');
    call SP_YJ_YWJJ00(v_liver, 1);
    call SP_YJ_YWTZ(v_film, v_liver, 1);
    select YJFZH0 into v_group from YJ_YW0000 where YJDJH0 = v_film;
    call SP_YJ_YWJJTZ(v_group);
    call SP_YJ_XMWH(PYJKSBH => 3002, PBRID00 => 83011, PZYGHID => 83011, PZLXMID => 83102, PKDYS00 => 701,
                    PKDKSBH => 2001, PLRXM00 => '演示收费员', PJZBZ00 => 'Y', PBWMC00 => '静脉血', PMZZYBZ => '0',
                    PSL0000 => 1, POPNAME => 'A', PNEWDJH => v_blood,
                    PMXXM00 => '[{"zlxmid": 83111}, {"zlxmid": 83112}, {"zlxmid": 83113}]');
    call SP_YJ_YWJJ00(v_blood, 1);
    update YJ_YW0000 set KDRQ00 = to_char(current_date - 3, 'YYYYMMDD') where YJDJH0 = v_blood;
end $$;
