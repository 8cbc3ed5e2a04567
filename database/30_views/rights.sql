-- Rights through groups: an operator holds a module when one of his groups holds it.
create view VW_XT_YHZB00 as
    select YGBH00, ZBDM00 from XT_YHZB00;
CALL kv_grant('VW_XT_YHZB00', 'desk');

create view VW_XT_YHMKQX as
    select distinct q.MKDM00, g.YGBH00, q.XTDM00
      from XT_ZBQX00 q join XT_YHZB00 g on g.ZBDM00 = q.ZBDM00;
CALL kv_grant('VW_XT_YHMKQX', 'desk');
