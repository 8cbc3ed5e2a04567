-- The railway settlement's serial as the desks look it up: the charge's bind and the record's
-- check find the row by the trimmed serial.
create index SF_GTYBDJ_PWYXLH_TRIM on SF_GTYBDJ (trim(PWYXLH));
