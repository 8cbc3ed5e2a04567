-- The hand-in statistics: the rows of a hand-in computed for a period (the cashier's hand-in daily
-- report), one batch per run under JKDH00, which is no sheet number: nothing of a real sheet is
-- written. The purge removes old batches by CJSJ00.
create table BM_JKBPJ_TJ (
    JKDH00  numeric(14) not null,   -- batch
    XH0000  integer not null,       -- row order
    SFY000  integer,                -- the cashier (rows summed per cashier)
    CZYXM0  varchar(30),
    PJBH00  integer,                -- receipt kind (-1 cash advances)
    PJMC00  varchar(30),
    PJQSH0  varchar(30),
    PJZZH0  varchar(30),
    PJHJJE  numeric(14,2) not null default 0,
    XJJE00  numeric(14,2) not null default 0,
    ZZJE00  numeric(14,2) not null default 0,
    YHKJE0  numeric(14,2) not null default 0,
    JZJE00  numeric(14,2) not null default 0,
    GFJE00  numeric(14,2) not null default 0,
    YBZF00  numeric(14,2) not null default 0,
    DZQBJE  numeric(14,2) not null default 0,
    HSZFH0  integer not null default 0,
    HSZFJE  numeric(14,2) not null default 0,
    JKJE00  numeric(14,2) not null default 0,
    CJSJ00  timestamp not null default localtimestamp,
    primary key (JKDH00, XH0000)
);
CALL kv_grant('BM_JKBPJ_TJ', 'desk');
create index BM_JKBPJ_TJ_CJSJ00 on BM_JKBPJ_TJ (CJSJ00);

-- The bank-card reconciliation and the cash journal read payment records by method and moment.
create index SF_BRJFB0_ZFFS_RQ on SF_BRJFB0 (ZFFS00, JFRQ00);
