-- 医技(处方)项目冲销 of an order: 医冲销 (visit 000000009384) had 血常规 ordered three times
-- (order 938701, with its sub-items), priced and charged today, 47.40 settled in cash. A write-off
-- of one or two of the three leaves a reversal order the refund window (F7) pays back; the undo
-- takes a write-off back while it is not paid.
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00) values
    (9384, 'MZ0000009384', '医冲销', '男', '19650404', 1, '0', null, '0');
insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, GHY000,
                       JZKS00, JZYS00, JZYSXM) values
    (9384, '000000009384', 9384, '1', to_char(current_date, 'YYYYMMDD'), '08:10:00', 2001, '1', '1', 1, 1, 1, 2001, 701,
     '陈医生');
insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, ZYGHID, MZZYBZ, ZLXMID, ZLXMJC, SL0000, KDRQ00, KDSJ00, KDYS00, KDKS00,
                       YJKS00, XMZT00, SFDJH0, LRXM00) values
    (938701, 9384, '000000009384', 9384, '0', 83102, '血常规', 3, to_char(current_date, 'YYYYMMDD'), '08:20:00', 701, 2001,
     3002, '1', 0, '陈医生');
insert into YJ_YWXMMX (ID0000, YJDJH0, ZLXMID, XMMC00, JGDW00, CKZ000, SL0000) values
    (938711, 938701, 83111, '白细胞计数', '10^9/L', '4-10', 1),
    (938712, 938701, 83112, '红细胞计数', '10^12/L', '3.5-5.5', 1);
call SP_YJ_YWJJ00(938701, 1);

-- the charge of its lines and the settlement, in cash
update YJ_YW0000 set SFDJH0 = 938104 where YJDJH0 = 938701;
update YJ_YWJJ00 set SFDJH0 = 938104 where YJDJH0 = 938701;
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, XM0000, BRFB00, JFLBMC,
                       CZY000, CZYXM0, CZYKS0, YBDJH0)
select 938104, 9384, 938204, 9384, sum(round(XMDJ00 * XMSL00, 2)), '000000009384', 0, to_char(current_date, 'YYYYMMDD'),
       '08:30:00', '医冲销', 1, '现金', 1, '演示收费员', 2001, '0'
  from YJ_YWMX00 where YJDJH0 = 938701;
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00, CXBZ00, SFYDJ0,
                       JMBZ00, FPXMID, SFYBXM, YDJLX0, YDJH00, YDJID0, ZXKS00)
select 938800 + row_number() over (order by m.ID0000), 938104, m.SFDM00, round(m.XMDJ00 * m.XMSL00, 2),
       row_number() over (order by m.ID0000), i.XMMC00, i.DW0000, m.XMDJ00, m.XMSL00, round(m.XMDJ00 * m.XMSL00, 2), 'Z',
       '0', '0', i.MZFPID, 'N', '1', m.YJDJH0, m.ID0000, 3002
  from YJ_YWMX00 m join BM_YYSFXM i on i.SFXMID = m.SFDM00 where m.YJDJH0 = 938701;
insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZY000, CZYXM0, CXJZDH, YBDJH0, HJJE00,
                       FBBH00, YBLB00, ZFJE00, JFDJH0, JZJE00, GFJE00, XJFKJE, TCJJZF, GRZHZF, JFLBMC, SFYB00)
select 938204, 938204, 9384, 9384, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, 1, '演示收费员', 0, '0', HJJE00, 1,
       null, HJJE00, 938204, 0, 0, HJJE00, 0, 0, '现金', 'N'
  from SF_BRFY00 where DJH000 = 938104;
insert into SF_JZMX00 (JZDH00, XH0000, XMMC00, XMJE00, ZFBL00, XMBH00)
select 938204, row_number() over (order by f.FPXMID), max(p.XMMC00), sum(f.HJJE00), 1, f.FPXMID
  from SF_FYMX00 f left join BM_FPXM00 p on p.FPXMID = f.FPXMID where f.DJH000 = 938104 group by f.FPXMID;
insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, XJFKJE, CZY000, CZYXM0,
                       PJZT00, XM0000, XB0000, XSRQ00, PLMC00)
select 938204, 1, HJJE00, 938204, 'R00938204', 9384, '000000009384', HJJE00, HJJE00, HJJE00, 1, '演示收费员', '0', '医冲销',
       '男', to_char(current_date, 'YYYYMMDD'), '门诊发票'
  from SF_JZB000 where JZDH00 = 938204;
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00)
select JZDH00, XMBH00, XMMC00, XMJE00, ZFBL00 from SF_JZMX00 where JZDH00 = 938204;
insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,
                       PJH000, PLBH00, JZDH00, WBHLMC, ZFDJBZ)
select 938206, 1, 9384, 0, HJJE00, to_char(current_date, 'YYYYMMDD'), '08:31:00', 1, '现金', '0', 1, '演示收费员', '938204', 1,
       938204, '人民币', '1'
  from SF_JZB000 where JZDH00 = 938204;

call kv_pj_complete_papers();

-- The write-off slip (冲销单打印), print template 8301 (SF_YJCXDYMBID): one page of the written-off
-- documents the window hands it.
insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_Sql, F_Width, F_Height, F_Orientation, F_DataSrc, F_Model,
                       F_MENUSHOW, F_TEMPTYPE)
values ('4', 8301, '医技(处方)项目冲销单', '', 210, 148, 0, 1, 0, 0, 1);
insert into t_CtlLabel (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize,
                        F_FontStyle, F_HAlign, F_VAlign, F_Left, F_Top, F_Width, F_Height)
values ('4', 8301, 1, 'lbHosName', '', 'XT_HOSNAME', '宋体', 12, '00', '2', '2', 0, 60, 2100, 60),
       ('4', 8301, 2, 'lbTitle', '医技(处方)项目冲销单', '', '黑体', 16, '10', '2', '2', 0, 130, 2100, 80),
       ('4', 8301, 3, 'lbDate', '打印日期：', '', '宋体', 9, '00', '0', '2', 1300, 230, 250, 50),
       ('4', 8301, 4, 'lbSign', '冲销人签字：                患者签字：', '', '宋体', 10, '00', '0', '2', 100, 1300, 1500, 50);
insert into t_CtlEdit (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Field, F_HAlign, F_VAlign, F_Left, F_Top,
                       F_Width, F_Height)
values ('4', 8301, 1, 'edDate', 'XT_DAY', '0', '2', 1550, 230, 450, 50),
       ('4', 8301, 2, 'edOperator', 'XT_YGMC', '1', '2', 1500, 1300, 500, 50);
insert into t_CtlGrid (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Left, F_Top, F_Width, F_Height, F_FixHeight,
                       F_DetailHeight, F_FixColor, F_BorderStyle)
values ('4', 8301, 1, 'grdWriteOff', 100, 300, 1900, 950, 60, 60, 15790320, 0);
insert into t_CtlGridCol (f_sysid, f_tempid, F_Sequence, F_ColID, F_ColCaption, F_ColField, F_ColAlign, F_ColWidth,
                          F_ColPageType, F_ColDataType, F_ColDataName)
values ('4', 8301, 1, 0, '姓名', 'BRXM00', 0, 200, 1, 0, '合计'),
       ('4', 8301, 1, 1, '挂号号', 'GHH000', 0, 300, 0, 0, ''),
       ('4', 8301, 1, 2, '冲销单号', 'CFLSH0', 0, 220, 0, 0, ''),
       ('4', 8301, 1, 3, '名称', 'CFMC00', 0, 300, 0, 0, ''),
       ('4', 8301, 1, 4, '数量', 'SL0000', 1, 130, 0, 0, ''),
       ('4', 8301, 1, 5, '金额', 'CFZJE0', 1, 180, 1, 2, ''),
       ('4', 8301, 1, 6, '原单据号', 'CXCFH0', 0, 220, 0, 0, ''),
       ('4', 8301, 1, 7, '冲销日期', 'KDRQ00', 0, 200, 0, 0, ''),
       ('4', 8301, 1, 8, '申请人', 'KDYSXM', 0, 150, 0, 0, '');
update XT_XTCS00 set VALUE0 = '8301' where NAME00 = 'SF_YJCXDYMBID';
