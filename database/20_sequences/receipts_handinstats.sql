create sequence SQ_BM_JKBPJ_TJ_JKDH00;
CALL kv_grant('SQ_BM_JKBPJ_TJ_JKDH00', 'desk');
