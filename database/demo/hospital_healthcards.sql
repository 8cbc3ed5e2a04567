-- Demo rows of the health-card issue (厦门健康卡登记, F3, as CARD): the health card's kind and blank
-- health cards in stock. The simulated card library writes and reads the health cards
-- (ICK_SIM.ini [health]); the card in the reader is its [card] with kind=YB-XMJK.
insert into IC_KLDM00 (KLDH00, KLWBMC, KLLB00, KHQZBH, SYBZ00) values
    ('YB-XMJK', '厦门健康卡', '1', 'XM', '5');

-- In stock as this hospital's health cards (the reader's number gets the kind's prefix "XM"):
-- reading one asks whether to go on; a card not in stock (350200000201) is stocked by the save.
insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, YGBH00, ICKLB0, SFDM00, YWCZ00) values
    ('XM350200000101', 'XM350200000101', '001#350200000101', 'YB-XMJK', '0', null, null, '3', '0', 'B'),
    ('XM350200000102', 'XM350200000102', '001#350200000102', 'YB-XMJK', '0', null, null, '3', '0', 'B');

-- F3 opens the health-card window while SF_SFXSSMKJK is "N", the citizen-card window with "Y".
insert into XT_XTCS00 (NAME00, VALUE0, SYXT00, BZ0000)
select 'SF_SFXSSMKJK', 'N', '4', '演示：F3 建卡窗口（N 厦门健康卡，Y 市民卡）'
 where not exists (select 1 from XT_XTCS00 where NAME00 = 'SF_SFXSSMKJK');
