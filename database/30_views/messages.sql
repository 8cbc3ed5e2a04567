-- The notice board with the publishing department's name, and the prompts.
create view vw_bm_SystemMessage as
    select m.XTDM00, m.YXQ000, m.XH0000, m.TITLE0, m.XXNR00, m.XXNR01, m.FOOTER,
           m.CZYKS0, b.BMMC00 as CZYBM0, m.CZRQ00, m.XXXZ00, nullif(m.JSKSBH, '') as JSKSBH
      from XT_XTXX00 m left join BM_BMBM00 b on b.BMBH00 = m.CZYKS0;
CALL kv_grant('vw_bm_SystemMessage', 'desk');

create view vw_ht_xttsxx as
    select XH0000, XTDM00, CZYKSM, CZRQ00, XXNR00, YXQ000, XXXZ00, nullif(JSKSBH, '') as JSKSBH
      from XT_TSXX00;
CALL kv_grant('vw_ht_xttsxx', 'desk');
