-- A downloaded railway catalogue row stays as it came: a later download adds new versions.
create function tr_bm_ybsfxm_gtyb_keep() returns trigger language plpgsql as $$
begin
    perform kv_raise('广铁医保目录的下载记录不能修改或删除');
    return null;
end $$;
CALL kv_grant('tr_bm_ybsfxm_gtyb_keep', 'definer');
create trigger BM_YBSFXM_GTYB_KEEP before update or delete on BM_YBSFXM_GTYB
    for each row execute function tr_bm_ybsfxm_gtyb_keep();
