-- Contract-unit top-ups: a patient's validity (a removed member stays on file) and the unit that
-- booked a movement, so the yearly top-ups and the member's history are the unit's own bookings.
alter table BM_BRXXB0 add column SFYX00 varchar(1) not null default 'Y';  -- 'N' a patient taken off
alter table SF_BRJFB0 add column TYDWID integer;  -- the contract unit whose top-up or void this is
create index SF_BRJFB0_TYDWID on SF_BRJFB0 (BRID00, JFRQ00) where TYDWID is not null;
