-- The month ledger as the bonus window reads it.
create view VW_BM_GZJLTJ as
select g.* from BM_GZJLTJ g;
CALL kv_grant('VW_BM_GZJLTJ', 'desk');
