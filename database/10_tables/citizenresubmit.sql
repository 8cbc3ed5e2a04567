-- Citizen cards whose record the citizen-card service refused are few among all cards: the
-- resubmission lists find them in card-number order without reading the whole card table.
create index IC_YHXX00_SCBZ00 on IC_YHXX00 (ICKH00) where SCBZ00 in ('0', '3');
