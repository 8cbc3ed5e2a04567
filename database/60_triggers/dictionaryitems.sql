create trigger BM_TYJZBL_SCOPE after insert or update on BM_TYJZBL
    for each row execute function kv_tyjzbl_scope();
