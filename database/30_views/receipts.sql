-- Receipt types as the receipt windows and reports read them; the receipt-book windows add
-- their columns here.
create view VW_BM_PJLXB0 as
    select t.PLBH00, t.PLMC00, t.PJSFTD, t.XTDM00, t.KCDW00, t.KCDWZH, t.JLDW00, t.JLDWZH, t.ZXDW00,
           t.PY0000, t.WB0000
      from BM_PJLXB0 t;
CALL kv_grant('VW_BM_PJLXB0', 'desk');
