-- The employee scheme's settlement slip: the shipped template 7302 over vw_sf_pyybdj (one charged
-- settlement); system parameter SF_HFLJCYBJSDZDY names another ("0", the default: this one).
insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_Sql, F_Width, F_Height, F_Orientation, F_DataSrc, F_Model, F_MENUSHOW)
select '4', 7302, '番禺医保结算单', '', 210, 148, 1, 1, 0, 0
 where not exists (select 1 from t_ctltemp where f_sysid = '4' and f_tempid = 7302);

insert into t_CtlLabel (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize, F_FontStyle,
                        F_HAlign, F_VAlign, F_Left, F_Top, F_Width, F_Height)
select '4', 7302, v.* from (values
    (1, 'lbTitle', '番禺区医疗保险门诊特定项目结算单', '', '黑体', 14, '10', '2', '2', 0, 60, 2100, 80),
    (2, 'lbYYQC00', '', 'YYQC00', '宋体', 10, '00', '2', '2', 0, 150, 2100, 50),
    (3, 'lbKind', '类别：', '', '宋体', 9, '00', '0', '2', 100, 230, 160, 50),
    (4, 'lbJSDLB0', '', 'JSDLB0', '宋体', 9, '00', '0', '2', 260, 230, 400, 50),
    (5, 'lbNo', '结算业务号：', '', '宋体', 9, '00', '0', '2', 1100, 230, 260, 50),
    (6, 'lbPJSYWH', '', 'PJSYWH', '宋体', 9, '00', '0', '2', 1360, 230, 640, 50),
    (7, 'lbName', '姓名：', '', '宋体', 9, '00', '0', '2', 100, 300, 160, 50),
    (8, 'lbBRXM00', '', 'BRXM00', '宋体', 9, '00', '0', '2', 260, 300, 400, 50),
    (9, 'lbId', '身份证号：', '', '宋体', 9, '00', '0', '2', 700, 300, 220, 50),
    (10, 'lbGMSFZH', '', 'GMSFZH', '宋体', 9, '00', '0', '2', 920, 300, 500, 50),
    (11, 'lbCard', '医保卡号：', '', '宋体', 9, '00', '0', '2', 1450, 300, 220, 50),
    (12, 'lbYBKH00', '', 'YBKH00', '宋体', 9, '00', '0', '2', 1670, 300, 400, 50),
    (13, 'lbVisit', '就医登记号：', '', '宋体', 9, '00', '0', '2', 100, 370, 260, 50),
    (14, 'lbPJZJLH', '', 'PJZJLH', '宋体', 9, '00', '0', '2', 360, 370, 600, 50),
    (15, 'lbDisease', '病种：', '', '宋体', 9, '00', '0', '2', 1100, 370, 160, 50),
    (16, 'lbBZMC00', '', 'BZMC00', '宋体', 9, '00', '0', '2', 1260, 370, 800, 50),
    (17, 'lbTotal', '总金额：', '', '宋体', 10, '10', '0', '2', 100, 470, 220, 55),
    (18, 'lbPZJE00', '', 'PZJE00', '宋体', 10, '10', '0', '2', 320, 470, 300, 55),
    (19, 'lbFund', '基本统筹金额：', '', '宋体', 10, '10', '0', '2', 700, 470, 320, 55),
    (20, 'lbSBZFJE', '', 'SBZFJE', '宋体', 10, '10', '0', '2', 1020, 470, 300, 55),
    (21, 'lbSelf', '自付金额：', '', '宋体', 10, '10', '0', '2', 1400, 470, 240, 55),
    (22, 'lbZFJE00', '', 'ZFJE00', '宋体', 10, '10', '0', '2', 1640, 470, 300, 55),
    (23, 'lbDay', '结算日期：', '', '宋体', 9, '00', '0', '2', 100, 570, 220, 50),
    (24, 'lbJZRQ00', '', 'JZRQ00', '宋体', 9, '00', '0', '2', 320, 570, 300, 50),
    (25, 'lbInvoice', '发票号：', '', '宋体', 9, '00', '0', '2', 700, 570, 200, 50),
    (26, 'lbPJXH00', '', 'PJXH00', '宋体', 9, '00', '0', '2', 900, 570, 400, 50),
    (27, 'lbCashier', '收费员：', '', '宋体', 9, '00', '0', '2', 1400, 570, 200, 50),
    (28, 'lbSKRXM0', '', 'SKRXM0', '宋体', 9, '00', '0', '2', 1600, 570, 400, 50),
    (29, 'lbSign', '病人签名：', '', '宋体', 9, '00', '0', '2', 100, 700, 300, 50))
    as v(F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize, F_FontStyle, F_HAlign, F_VAlign, F_Left, F_Top,
         F_Width, F_Height)
 where not exists (select 1 from t_CtlLabel where f_sysid = '4' and f_tempid = 7302);
