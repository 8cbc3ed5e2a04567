create view VW_XT_YHBMQX as
    select XTDM00, YGBH00, BMBH00, PLXH00 from XT_YHBMQX;
