-- The limited-items hand-over's detail print: the default template 7301 (the hand-over as its
-- master, the detail rows as its grid); system parameter SF_XEXMHZMXBZDY names the one in use.
insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_Sql, F_Width, F_Height, F_Orientation, F_DataSrc, F_Model, F_MENUSHOW)
select '4', 7301, '限额项目费用明细表', '', 297, 210, 1, 1, 0, 0
 where not exists (select 1 from t_ctltemp where f_sysid = '4' and f_tempid = 7301);

insert into t_CtlLabel (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize, F_FontStyle,
                        F_HAlign, F_VAlign, F_Left, F_Top, F_Width, F_Height)
select '4', 7301, v.* from (values
    (1, 'lbTitle', '广州市番禺区医疗保险定点医疗机构医疗费用明细表（门特限额项目）', '', '黑体', 15, '10', '2', '2', 0, 100, 2970, 80),
    (2, 'lbPeriod', '', 'JJYF00', '宋体', 10, '10', '2', '2', 0, 185, 2970, 50),
    (3, 'lbHospital', '定点医疗机构名称：', '', '宋体', 9, '00', '0', '2', 100, 250, 300, 50),
    (4, 'lbYYQC00', '', 'YYQC00', '宋体', 9, '00', '0', '2', 400, 250, 1000, 50),
    (5, 'lbNumber', '交接业务号：', '', '宋体', 9, '00', '0', '2', 1500, 250, 220, 50),
    (6, 'lbJJYWH', '', 'JJYWH', '宋体', 9, '00', '0', '2', 1720, 250, 600, 50),
    (7, 'lbUnit', '单位：元', '', '宋体', 9, '00', '1', '2', 2470, 250, 400, 50),
    (8, 'lbMaker', '制表人：', '', '宋体', 9, '00', '0', '2', 100, 1900, 200, 50),
    (9, 'lbCZYXM0', '', 'CZYXM0', '宋体', 9, '00', '0', '2', 300, 1900, 400, 50),
    (10, 'lbChecker', '复核人：', '', '宋体', 9, '00', '0', '2', 1100, 1900, 400, 50),
    (11, 'lbHead', '单位负责人：', '', '宋体', 9, '00', '0', '2', 2000, 1900, 400, 50))
    as v(F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize, F_FontStyle, F_HAlign, F_VAlign, F_Left, F_Top,
         F_Width, F_Height)
 where not exists (select 1 from t_CtlLabel where f_sysid = '4' and f_tempid = 7301);

insert into t_CtlGrid (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Sql, F_Left, F_Top, F_Width, F_Height, F_FixHeight,
                       F_DetailHeight, F_FixColor, F_BorderStyle)
select '4', 7301, 1, 'grdDetail', '', 100, 320, 2770, 1550, 70, 60, 15790320, 0
 where not exists (select 1 from t_CtlGrid where f_sysid = '4' and f_tempid = 7301);

insert into t_CtlGridCol (f_sysid, f_tempid, F_Sequence, F_ColID, F_ColCaption, F_ColField, F_ColAlign, F_ColWidth,
                          F_ColPageType, F_ColDataType, F_ColDataName)
select '4', 7301, 1, v.* from (values
    (0, '序号', 'XH', 2, 150, 2, 0, '本页小计|合计'),
    (1, '姓名', 'ZGXM', 0, 250, 0, 0, ''),
    (2, '身份证号码', 'SFZHM', 0, 420, 0, 0, ''),
    (3, '人员类别', 'ZGLBMC', 2, 200, 0, 0, ''),
    (4, '病种', 'BZDM', 2, 180, 0, 0, ''),
    (5, '结算序号', 'SDYWH', 0, 300, 0, 0, ''),
    (6, '结算日期', 'JZRQ', 2, 220, 0, 0, ''),
    (7, '就医登记号', 'JZJLH', 0, 300, 0, 0, ''),
    (8, '医疗费总额', 'YLFZE', 1, 250, 2, 2, ''),
    (9, '自付金额', 'ZFJE', 1, 250, 2, 2, ''),
    (10, '基本统筹金额', 'TCJZJE', 1, 250, 2, 2, ''))
    as v(F_ColID, F_ColCaption, F_ColField, F_ColAlign, F_ColWidth, F_ColPageType, F_ColDataType, F_ColDataName)
 where not exists (select 1 from t_CtlGridCol where f_sysid = '4' and f_tempid = 7301);
