-- A priced item follows its charge line: the desk's changes to the line's price, count or ratio
-- (fee entry's line editor) reach the item, and a line taken away takes the item with it.
create function kv_yj_ywmx00_follow() returns trigger language plpgsql as $$
begin
    if tg_op = 'DELETE' then
        delete from YJ_YWJJ00 where MXID00 = old.ID0000;
        return null;
    end if;
    update YJ_YWJJ00 j
       set JJJE00 = new.XMDJ00,
           SFCS00 = case when coalesce(j.SL0000, 0) = 0 then j.SFCS00 else new.XMSL00 / j.SL0000 end,
           ZJE000 = a.amount, ZFJE00 = round(a.amount * new.ZFBL00, 2),
           GFJE00 = round(a.amount * new.GFBL00, 2),
           JZJE00 = a.amount - round(a.amount * new.ZFBL00, 2) - round(a.amount * new.GFBL00, 2)
      from (select round(new.XMDJ00 * new.XMSL00, 2) as amount) a
     where j.MXID00 = new.ID0000;
    return null;
end $$;
CALL kv_grant('kv_yj_ywmx00_follow', 'definer');
create trigger YJ_YWMX00_FOLLOW after update of XMDJ00, XMSL00, ZFBL00, GFBL00 or delete on YJ_YWMX00
    for each row execute function kv_yj_ywmx00_follow();
