-- Hand-in sheet numbers; the demo's hand-made sheets lie far above.
create sequence SQ_BM_JKB000_JKDH00 start with 1001;
CALL kv_grant('SQ_BM_JKB000_JKDH00', 'owner');
