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

-- The settlement window's card return: the patient's hospital card handed back with his balance is
-- out of use from this settlement on ('3'), written in the settlement's unit with its journal row
-- ('C', as the account window's return writes it), so the card reports count it among the cards
-- taken back. Returns the cards returned (0 when the card is not the patient's own card in use).
create function kv_sf_return_hospital_card(p_card text, p_brid numeric, p_operator numeric) returns integer
language plpgsql as $$
declare
    v_card text := trim(coalesce(p_card, ''));
begin
    perform kv_require_family('charge', 'settlement');
    update IC_YHXX00 set ZT0000 = '3' where ICKH00 = v_card and BRID00 = p_brid and ZT0000 = '1' and ICKLB0 = '0';
    if not found then
        return 0;
    end if;
    perform kv_card_journal(v_card, 'C', 0, kv_operator_or(p_operator));
    return 1;
end $$;
CALL kv_grant('kv_sf_return_hospital_card', 'definer');
