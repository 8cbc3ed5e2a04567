-- The demo cashier works in the charging office and at registration; a second operator to switch to.
insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)
    values (5, '演示挂号员', 'REG', 1002, '1') on conflict do nothing;
insert into XT_YHBMQX (XTDM00, YGBH00, BMBH00, PLXH00) values
    ('4', 1, 1001, 1), ('4', 1, 1002, 2), ('4', 5, 1002, 1);

-- A notice on the board and a prompt for every operator of the program.
insert into XT_XTXX00 (XH0000, XTDM00, YXQ000, TITLE0, XXNR00, XXNR01, FOOTER, CZYKS0, CZRQ00, JSKSBH)
    values (1, '-1', '20991231', '欢迎使用门诊收费系统', '请在交班前核对当班收款。',
            convert_to('<p>本系统的<b>系统消息</b>由信息科发布。</p>', 'UTF8'), '信息科', 1001, '20260101', null);
insert into XT_TSXX00 (XH0000, XTDM00, CZYKSM, CZRQ00, XXNR00, YXQ000, XXXZ00, JSKSBH)
    values (1, '4', '信息科', '20260101', '今日18:00起系统维护30分钟。', '20991231', '1', null);
insert into XT_XTCS00 (NAME00, VALUE0, BZ0000) values
    ('HT_SFQYXTXXTSGN', 'Y', '是否启用系统消息提示'),
    ('HT_XTXXTSSJJG', '60000', '系统消息提示时间间隔(毫秒)');
