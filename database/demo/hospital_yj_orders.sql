-- Medical-technology order entry from fee entry ("医技代录"): items to order, with and without
-- sub-items, their executing departments and prices; a cash visit of today with two orders; an
-- inpatient with a stay, two wards and a newborn; the body-part descriptions.
insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, PYSM00, FLAG00, BH0000) values
    (83201, '内科一病区', '001', '3', 'NKYBQ', '1', '8321'),
    (83202, '内科二病区', '001', '3', 'NKEBQ', '1', '8322')
    on conflict (BMBH00) do nothing;

-- 83101 胸部正位片: the radiology department fixed, no sub-items. 83102 血常规: three sub-items
-- (two checked by default), the laboratory from 内科门诊. 83103 肝功能: two laboratories receive it
-- from 内科门诊 (the clerk chooses). 83104 腹部B超: radiology in general. 83105 雾化吸入: the
-- ordering department carries it out. 83106 病理会诊: no fee items. 83111-83113: 血常规's sub-items,
-- coded as its code and three characters (the edit dialog finds a new item's sub-items so), each
-- may also be ordered alone.
insert into BM_ZLZD00 (ZLXMID, ZLXMJC, LBBZ00, ZLXMBH, PYSM00, WBSM00, DLKSZX, ZXKS00, GDXMBZ, SFYXSQ, JGDW00, CKZ000) values
    (83101, '胸部正位片', 0, 'YJ001', 'XBZWP', 'EUGT', 'N', 3001, 'N', 'Y', null, null),
    (83102, '血常规',     0, 'YJ002', 'XCG',   'TIA',  'N', null, 'N', 'Y', null, null),
    (83103, '肝功能',     0, 'YJ003', 'GGN',   'EAC',  'N', null, 'N', 'Y', null, null),
    (83104, '腹部B超',    0, 'YJ004', 'FBBC',  'EUB',  'N', null, 'N', 'Y', null, null),
    (83105, '雾化吸入',   0, 'YJ005', 'WHXR',  'FWK',  'Y', null, 'N', 'Y', null, null),
    (83106, '病理会诊',   0, 'YJ006', 'BLHZ',  'UGW',  'N', 3002, 'N', 'Y', null, null),
    (83111, '白细胞计数', 0, 'YJ002001', 'BXBJS', 'RTQ', 'N', null, 'Y', 'Y', '10^9/L', '4-10'),
    (83112, '红细胞计数', 0, 'YJ002002', 'HXBJS', 'XTQ', 'N', null, 'Y', 'Y', '10^12/L', '3.5-5.5'),
    (83113, '血小板计数', 0, 'YJ002003', 'XXBJS', 'TIQ', 'N', null, 'N', 'Y', '10^9/L', '100-300')
    on conflict (ZLXMID) do nothing;
insert into YJ_ZLXMMX (SJXMID, ZXMID0, GDXMBZ) values
    (83102, 83111, 'Y'), (83102, 83112, 'Y'), (83102, 83113, 'N')
    on conflict do nothing;
insert into YJ_ZLXMJJ (ZLXMID, SFXMID, SFCS00, GDBZ00, FJFYBZ) values
    (83101, 1001, 1, 'Y', 'N'),
    (83102, 1007, 1, 'Y', 'N'), (83102, 1023, 1, 'N', 'Y'),
    (83103, 1009, 1, 'Y', 'N'),
    (83104, 1003, 1, 'Y', 'N'),
    (83105, 1020, 2, 'Y', 'N')
    on conflict do nothing;
insert into XT_XMFWFX (JSXMKS, SQXMKS, ZLXMID) values
    (3002, 2001, 83102),
    (3002, 2001, 83103), (8302, 2001, 83103)
    on conflict do nothing;
insert into XT_KSZXXM (ZLXMID, ZXKSBH) values (83104, 3001) on conflict do nothing;
insert into bm_zdms00 (zdmsh0, zdMSmc, pysm00, wbsm00) values
    ('01', '胸部', 'XB', 'EU'), ('02', '腹部', 'FB', 'EU'), ('03', '静脉血', 'JMX', 'GET')
    on conflict do nothing;
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'YJ_MXXMSFQX', '1', '4', '医技申请明细项目的默认勾选:Y全选,N不选,1按固定项目'
 where not exists (select 1 from XT_XTCS00 where NAME00 = 'YJ_MXXMSFQX');

-- 周医技: a cash visit of today at 内科门诊 with 陈医生; 吴住院: in hospital at 呼吸内科, bed 12,
-- through two wards, with a newborn, and seen at 呼吸内科's clinic today (fee entry opens her there).
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, BRZTQK, ZYZT00) values
    (83001, 'MZ0000083001', '周医技', '男', '19750612', 1, '0', '0', '普通', '0'),
    (83002, 'MZ0000083002', '吴住院', '女', '19880203', 1, '0', '0', '普通', '1')
    on conflict (BRID00) do nothing;
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, GHLB00, JZYS00, JZYSXM, GHYXTS) values
    (83001, '000000083001', 83001, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 701, '陈医生', 1),
    (83002, '000000083002', 83002, '0', to_char(current_date, 'YYYYMMDD'), 2101, '1', '1', 201, '张伟', 1)
    on conflict (GHID00) do nothing;
insert into ZY_BRXXB0 (ZYID00, BRID00, RYRQ00, ZYH000, DQKS00, SXYS00, SXYSXM, CH0000) values
    (83002, 83002, to_char(current_date - 3, 'YYYYMMDD'), 'ZY0000083002', 2101, 201, '张伟', '12')
    on conflict (ZYID00) do nothing;
insert into bq_brldxx (ZYID00, bqh000, qsrq00, qssj00) values
    (83002, 83201, to_char(current_date - 3, 'YYYYMMDD'), '10:00:00'),
    (83002, 83202, to_char(current_date - 1, 'YYYYMMDD'), '08:30:00')
    on conflict do nothing;
insert into bq_jsxx00 (ZYID00, yexm00) values (83002, '吴住院之女') on conflict do nothing;

-- 周医技's orders of today: a chest film and a blood count, priced.
do $$
declare
    v_no numeric;
begin
    if exists (select 1 from YJ_YW0000 where BRID00 = 83001) then
        return;
    end if;
    call SP_YJ_XMWH(PYJKSBH => 3001, PBRID00 => 83001, PZYGHID => 83001, PZLXMID => 83101, PKDYS00 => 701,
                    PKDKSBH => 2001, PLRXM00 => '演示收费员', PJZBZ00 => 'N', PBWMC00 => '胸部', PMZZYBZ => '0',
                    PSL0000 => 1, POPNAME => 'A', PNEWDJH => v_no, PMXXM00 => '[{"zlxmid": 83101}]');
    call SP_YJ_YWJJ00(v_no, 1);
    call SP_YJ_XMWH(PYJKSBH => 3002, PBRID00 => 83001, PZYGHID => 83001, PZLXMID => 83102, PKDYS00 => 701,
                    PKDKSBH => 2001, PLRXM00 => '演示收费员', PJZBZ00 => 'N', PBWMC00 => '静脉血', PMZZYBZ => '0',
                    PSL0000 => 1, POPNAME => 'A', PNEWDJH => v_no,
                    PMXXM00 => '[{"zlxmid": 83111}, {"zlxmid": 83112}]');
    call SP_YJ_YWJJ00(v_no, 1);
end $$;
