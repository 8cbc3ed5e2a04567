-- Card hand-outs to cashiers, with the cashier's and the keeper's names.
create view vw_bm_iclyqk as
    select h.ICLYID, h.ICSYR0, s.ZWXM00 as SYRXM0, h.ICQSH0, h.ICZZH0, h.ICKLYS, h.ICFFRQ, h.CZY000,
           k.ZWXM00 as CZYXM0
      from IC_ICLYQK h
      left join BM_YGBM00 s on s.YGBH00 = h.ICSYR0
      left join BM_YGBM00 k on k.YGBH00 = h.CZY000;
CALL kv_grant('vw_bm_iclyqk', 'desk');

-- Patients with their fee class's and insurance centre's names and the date the record was made.
create view VW_SF_BRXX00 as
    select p.*, f.FBMC00, i.YBMC00 as YBLBMC, p.JKRQ00 as CZRQ00
      from BM_BRXXB0 p
      left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00
      left join IC_YBBRLB i on i.YBLB00 = p.YBLB00 and i.FBBH00 = p.FBBH00;
CALL kv_grant('VW_SF_BRXX00', 'desk');

-- One row per patient card with its holder, for the card operations. Keyed by the card number.
create view VW_IC_YHXXB0 as
    select c.ICKH00, k.KLWBMC as KLBMC0, c.ZT0000, c.ICKLB0, c.KMH000, c.KLDH00, p.BRID00, p.BRXM00, p.BRXB00,
           p.BRCSRQ, p.BRBLH0, p.FBBH00, f.FBMC00, p.YBID00, p.BRZJLX, p.BRZJBH
      from IC_YHXX00 c
      join BM_BRXXB0 p on p.BRID00 = c.BRID00
      left join IC_KLDM00 k on k.KLDH00 = c.KLDH00
      left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00;
CALL kv_grant('VW_IC_YHXXB0', 'desk');
