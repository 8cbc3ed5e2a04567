-- The demo hospital's print template: the department list, a report with a parameter, a
-- two-level header, page and closing counts. Open it with ShowTemplatePreview(1). A parameter's
-- name is what the parameter dialog shows beside its input, so it is the caption the operator reads.
insert into T_TEMPTYPE (F_TEMPTYPE, F_TYPENAME) values (1, '自定义报表');

insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_Sql, F_Width, F_Height, F_Orientation, F_DataSrc, F_Model,
                       F_MENUSHOW, F_TEMPTYPE)
values ('4', 1, '科室名册', '', 210, 297, 0, 0, 0, 1, 1);

insert into t_CtlLabel (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize,
                        F_FontStyle, F_HAlign, F_VAlign, F_Left, F_Top, F_Width, F_Height)
values ('4', 1, 1, 'lbHosName', '', 'XT_HOSNAME', '宋体', 12, '00', '2', '2', 0, 120, 2100, 60),
       ('4', 1, 2, 'lbTitle', '科室名册', '', '黑体', 18, '10', '2', '2', 0, 190, 2100, 90),
       ('4', 1, 3, 'lbDate', '打印日期：', '', '宋体', 9, '00', '1', '2', 1300, 300, 250, 50),
       ('4', 1, 4, 'lbKind', '科室性质：', '', '宋体', 9, '00', '0', '2', 100, 300, 250, 50);

insert into t_CtlEdit (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Field, F_HAlign, F_VAlign, F_Left, F_Top,
                       F_Width, F_Height)
values ('4', 1, 1, 'edDate', 'XT_DAY', '0', '2', 1550, 300, 450, 50),
       ('4', 1, 2, 'edKind', 'CS_科室性质', '0', '2', 350, 300, 400, 50),
       ('4', 1, 3, 'edOperator', 'XT_YGMC', '1', '2', 1500, 2820, 500, 50);

insert into t_CtlLine (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Left, F_Top, F_Length, F_Direction)
values ('4', 1, 1, 'lnTitle', 100, 290, 1900, 1);

insert into t_CtlGrid (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Sql, F_Left, F_Top, F_Width, F_Height,
                       F_FixHeight, F_DetailHeight, F_FixColor, F_BorderStyle)
values ('4', 1, 1, 'grdDept',
        'select BMBH00, BMMC00, PYSM00, case BMXZ00 when ''0'' then ''职能科室'' else ''临床科室'' end as XZMC00 '
        'from BM_BMBM00 where coalesce(:科室性质, '''') = '''' or BMXZ00 = :科室性质 order by BMBH00',
        100, 380, 1900, 2400, 70, 65, 15790320, 0);

insert into t_CtlGridCol (f_sysid, f_tempid, F_Sequence, F_ColID, F_ColCaption, F_ColField, F_ColAlign,
                          F_ColWidth, F_ColPageType, F_ColDataType, F_ColDataName)
values ('4', 1, 1, 0, '科室信息|编号', 'BMBH00', 2, 300, 2, 0, '本页小计|合计'),
       ('4', 1, 1, 1, '科室信息|科室名称', 'BMMC00', 0, 800, 2, 1, ''),
       ('4', 1, 1, 2, '拼音码', 'PYSM00', 0, 400, 0, 0, ''),
       ('4', 1, 1, 3, '性质', 'XZMC00', 2, 400, 0, 0, '');

insert into t_sqlparams (f_sysid, f_tempid, F_Sequence, F_ParamID, F_ParamName, F_ValueType, F_EditType, F_ComboStr)
values ('4', 1, 1, 1, '科室性质', 0, 3, '|0|1||全部|职能科室|临床科室');
