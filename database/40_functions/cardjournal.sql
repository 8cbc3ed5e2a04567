-- The card-business journal's one writer: the card desk's entries call it in their own unit, after
-- the card row has taken its new state, so the row carries the card's kind, class and holder as
-- the business left them. Only those entries call it (no desk writes the journal itself).
create function kv_card_journal(p_card text, p_code text, p_amount numeric, p_operator numeric,
                                p_at timestamp default null, p_remark text default null) returns void
language plpgsql as $$
begin
    insert into IC_YWLS00 (ICKH00, KLDH00, ICKLB0, YWCZ00, BRID00, CKYGBH, FSJE00, YGBH00, CZRQ00, CZSJ00, BZ0000)
    select trim(p_card), c.KLDH00, c.ICKLB0, p_code, c.BRID00, c.YGBH00, coalesce(p_amount, 0), p_operator,
           to_char(coalesce(p_at, sysdate()), 'YYYYMMDD'), to_char(coalesce(p_at, sysdate()), 'HH24:MI:SS'),
           left(p_remark, 100)
      from dual left join IC_YHXX00 c on c.ICKH00 = trim(p_card);
end $$;
CALL kv_grant('kv_card_journal', 'owner');
