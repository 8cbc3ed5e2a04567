create sequence SQ_XT_YHXXRZ_ID0000;
