-- Guarantee and arrears records with the patient and the account category.
create view VW_SF_BRDB00 as
    select d.DBID00 as BRDBID, d.BRID00, p.BRBLH0, p.BRXM00 as XM0000, p.BRXB00 as XB0000, d.JFLBID, l.JFLBMC, d.SSLB00,
           d.DBJE00, d.DBRQ00, d.DBSJ00, d.YGBH00, d.YGXM00, d.DBJSRQ, d.DBJSSJ, d.JSRXM0, d.DBYY00, d.SFYX00
      from SF_BRDB00 d
      join BM_BRXXB0 p on p.BRID00 = d.BRID00
      left join BM_BRJFLB l on l.JFLBID = d.JFLBID;
CALL kv_grant('VW_SF_BRDB00', 'desk');

-- The staff who may approve, by kind; their passwords stay on the server (kv_approver_password_ok).
create view VW_ZY_DBQXB0 as
    select y.ZWXM00, y.XKH000, y.PYSM00, y.WBSM00, b.BMMC00, y.YGBH00, q.BZ0000
      from ZY_DBQXB0 q
      join BM_YGBM00 y on y.YGBH00 = q.YGBH00
      left join BM_BMBM00 b on b.BMBH00 = y.BMBH00;
CALL kv_grant('VW_ZY_DBQXB0', 'desk');
