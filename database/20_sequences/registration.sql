create sequence SQ_SF_YSPBB0_YSPBID;
CALL kv_grant('SQ_SF_YSPBB0_YSPBID', 'desk');
create sequence SQ_SF_YSGHHB_GHHBID;
CALL kv_grant('SQ_SF_YSGHHB_GHHBID', 'desk');
create sequence SQ_SF_FJGHF0_FJID00;
CALL kv_grant('SQ_SF_FJGHF0_FJID00', 'desk');
create sequence SQ_SF_GHF000_GHFID0;
CALL kv_grant('SQ_SF_GHF000_GHFID0', 'desk');
create sequence SQ_SF_BRXXB0_GHID00 start with 100001;  -- registrations; the number is the id in 12 digits
CALL kv_grant('SQ_SF_BRXXB0_GHID00', 'desk');
create sequence SQ_SF_JZB000_JZDH00 start with 10000001;
CALL kv_grant('SQ_SF_JZB000_JZDH00', 'desk');
