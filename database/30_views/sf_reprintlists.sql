-- The reprint desk's reads: the "YNY" day list's lines, and the search's index on the invoice's
-- registration number (the record number and name have theirs on the patient).
create view VW_SF_RQDMX1_Wyvo as
select m.* from VW_SF_RQDMX1 m;
CALL kv_grant('VW_SF_RQDMX1_Wyvo', 'desk');

create index if not exists SF_PJSYQK_GHH000 on SF_PJSYQK (GHH000 text_pattern_ops);
