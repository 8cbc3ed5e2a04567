-- Registration fees of the demo hospital: each category's fee item, an appointment variant and a
-- waived-under-preference variant; the categories the respiratory clinic may use.
insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values
    (9004, '专家挂号费', 10.00), (9005, '急诊挂号费', 3.00)
    on conflict (SFXMID) do nothing;

insert into SF_GHF000 (GHFID0, GHLBBH, SFXMID, SFYY00, YDJM00) values
    (nextval('SQ_SF_GHF000_GHFID0'), 1, 9001, 'N', 'Y'),   -- 普通门诊: 挂号费 1.00, waived under the preference
    (nextval('SQ_SF_GHF000_GHFID0'), 1, 9001, 'Y', 'N'),   -- appointments
    (nextval('SQ_SF_GHF000_GHFID0'), 2, 9004, 'N', 'N'),
    (nextval('SQ_SF_GHF000_GHFID0'), 3, 9005, 'N', 'N');

insert into BM_KSGHDY (BMBH00, LBBH00) values (2101, 1), (2101, 2);

-- Self-pay and public-care patients carry the insurance class '0'.
insert into BM_BRFBB0 (FBBH00, FBMC00, PY0000, BRLBJC) values (4, '公医', 'GY', '公医') on conflict do nothing;
insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (1, '0', '自费'), (4, '0', '公医') on conflict do nothing;
