-- Line ids of outpatient prescriptions; above the ids the doctors' stations and the demo wrote.
create sequence SQ_YS_CFMX00_CFID00 start with 90000001;
CALL kv_grant('SQ_YS_CFMX00_CFID00', 'desk');
