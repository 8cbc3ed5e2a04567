-- The inline-grid dictionaries of the demo hospital: input codes and flags in every table, a
-- registration category of each rights value with its fees, a fee item without a price, and
-- twelve accounting items whose statistics order (BM_PARAMS) is out of step, so the order window
-- rebuilds it when it opens.
update BM_BRJFLB set PY0000 = v.py, WB0000 = v.wb
  from (values (0, 'MZFY', 'UYXQ'), (1, 'MZYJJ', 'UYCQ'), (2, 'TYJZ', 'TXYR'), (4, 'TYDWJZ', 'TXBY')) v(id, py, wb)
 where JFLBID = v.id;
update BM_BRJFLB set SFMZ00 = 'N' where JFLBID = 2;
update BM_BRFBB0 set PY0000 = coalesce(PY0000, 'ZF'), WB0000 = 'TE' where FBBH00 = 1;
update BM_BRFBB0 set SFDYFP = 'N' where FBMC00 = '单位体检';
update BM_ZFFS00 set PY0000 = v.py, WB0000 = v.wb, SFDYFP = v.fp
  from (values (1, 'XJ', 'GQ', 'Y'), (2, 'ZZ', 'LL', 'Y'), (8, 'YHK', 'GBP', 'Y'), (18, 'DZQB', 'FTGW', 'N'), (19, 'YJJ', 'CUQ', 'N'))
       v(id, py, wb, fp)
 where ZFFS00 = v.id;
update BM_GHLBB0 set WBSM00 = v.wb
  from (values (1, 'UUUY'), (2, 'AQUY'), (3, 'QY'), (8, 'KKR'), (9, 'WSUY'), (10, 'AXK')) v(id, wb)
 where LBBH00 = v.id;
insert into BM_GHLBB0 (LBBH00, LBMC00, PYSM00, WBSM00, GHQXBZ) values
    (4, '便民门诊', 'BMMZ', 'WNUY', 1),   -- no prescriptions
    (5, '检查号',   'JCH',  'SSK',  2)    -- no medical-technology orders
    on conflict do nothing;
update BM_BRZTB0 set PY0000 = v.py, WB0000 = v.wb
  from (values (1, 'ZZ', 'DB'), (2, 'TX', 'VW'), (3, 'LX', 'YW'), (4, 'WY', 'FO')) v(id, py, wb)
 where ZTBH00 = v.id;
update BM_PJLXB0 set PY0000 = v.py, WB0000 = v.wb
  from (values (0, 'GHD', 'RKU'), (1, 'MZFP', 'UYVI'), (2, 'YJJTKSJ', 'CUQM'), (5, 'SFYJKD', 'TMKE'), (7, 'YJJSJ', 'CUQR'),
               (9, 'MZSJ', 'UYVR'), (11, 'JSDBD', 'XUSR')) v(id, py, wb)
 where PLBH00 = v.id;
update BM_ZKMC00 set WB0000 = v.wb from (values ('01', 'NWAR'), ('02', 'OIUR'), ('03', 'KKIR')) v(id, wb) where ZKBM00 = v.id;

insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, BH0000, PYSM00, WBSM00) values
    (9006, '便民挂号费', 0.50, 'GH006', 'BMGHF', 'WNRX'),
    (9007, '挂号工本费', null, 'GH007', 'GHGBF', 'RKAS')   -- no price: cannot be chosen as a fee
    on conflict do nothing;
insert into SF_GHF000 (GHFID0, GHLBBH, SFXMID, SFYY00, YDJM00) values
    (nextval('SQ_SF_GHF000_GHFID0'), 4, 9006, 'N', 'Y'),
    (nextval('SQ_SF_GHF000_GHFID0'), 4, 9006, 'Y', 'Y'),
    (nextval('SQ_SF_GHF000_GHFID0'), 5, 9001, 'N', 'N'),
    (nextval('SQ_SF_GHF000_GHFID0'), 5, 9001, 'Y', 'N'),
    (nextval('SQ_SF_GHF000_GHFID0'), 2, 9004, 'Y', 'N');  -- 专家门诊 by appointment

update bm_yyhsxm set XSXLH0 = 1 where BH0000 = 'HS01';
update bm_yyhsxm set XSXLH0 = 2 where BH0000 = 'HS02';
insert into bm_yyhsxm (BH0000, hxxmmc, xmxlh0, XSXLH0) values
    ('HS03', '检查', 1, 3), ('HS04', '治疗', 1, 4), ('HS05', '手术', 1, 5), ('HS06', '放射', 1, 6),
    ('HS07', '超声', 1, 7), ('HS08', '心电', 1, 8), ('HS09', '西药', 1, 9), ('HS10', '中成药', 1, 10),
    ('HS11', '中草药', 1, 10), ('HS12', '材料', 1, 12)
    on conflict do nothing;
-- an order from before the last three items were added
insert into BM_PARAMS (ID0000, BH0000, XMMC00, XGBH00, XLH000)
select HSXMID, BH0000, HSXMMC, substr(BH0000, 1, 2), lpad(row_number() over (order by BH0000)::text, 2, '0')
  from bm_yyhsxm where BH0000 < 'HS10';
