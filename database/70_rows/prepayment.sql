insert into BM_BRJFLB (JFLBID, JFLBMC) values (1, '门诊预交金');
