-- The outpatient income analysis: every fee line at its document's date under the department and
-- doctor that ordered it (those that carried it out when no ordering department is recorded), by
-- name; a line whose department or doctor is unknown keeps its amount under an empty name, so the
-- analysis adds up to the fee lines.
create view VW_SF_KSSRFX as
    select f.CZRQ00, coalesce(b.BMMC00, '') as BMMC00, coalesce(c.ZWXM00, '') as ZWXM00, m.HJJE00
      from SF_FYMX00 m
      join SF_BRFY00 f on f.DJH000 = m.DJH000
      left join BM_BMBM00 b on b.BMBH00 = case when m.KDKS00 is not null then m.KDKS00 else m.ZXKS00 end
      left join BM_YGBM00 c on c.YGBH00 = case when m.KDKS00 is not null then m.KDYS00 else m.ZXYS00 end;
CALL kv_grant('VW_SF_KSSRFX', 'desk');
