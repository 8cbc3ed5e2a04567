-- The operators' department rights with the operator's badge and the department's name.
create view VW_XT_YHBMQX as
    select q.YGBH00, y.XKH000, y.CZBZ00, q.XTDM00, q.BMBH00, b.BMMC00, q.PLXH00
      from XT_YHBMQX q
      join BM_YGBM00 y on y.YGBH00 = q.YGBH00
      join BM_BMBM00 b on b.BMBH00 = q.BMBH00;
CALL kv_grant('VW_XT_YHBMQX', 'desk');
