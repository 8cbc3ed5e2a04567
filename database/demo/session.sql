-- The registration clerk (operator 3, GHY) may log in at registration: an operator to switch to at
-- the lock window.
insert into XT_YHBMQX (XTDM00, YGBH00, BMBH00, PLXH00) values ('4', 3, 1002, 1) on conflict do nothing;
insert into XT_YHZB00 (YGBH00, ZBDM00) values (3, 'SFY') on conflict do nothing;

-- A notice on the board (help menu, "消息查询").
insert into XT_XTXX00 (XH0000, XTDM00, YXQ000, TITLE0, XXNR00, XXNR01, FOOTER, CZYKS0, CZRQ00, JSKSBH)
    values (1, '-1', '20991231', '欢迎使用门诊收费系统', '请在交班前核对当班收款。',
            convert_to('<p>本系统的<b>系统消息</b>由信息科发布。</p>', 'UTF8'), '信息科', 1001, '20260101', null);
