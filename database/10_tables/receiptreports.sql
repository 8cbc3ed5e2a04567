-- The receipt reports' two periods: papers taken back and replaced (the recovery report) and
-- serials voided without use (the void log, newest first, also by serial; the whole table's
-- (DYRQ00, DYSJ00) index would serve its period but not the log without one).
create index SF_PJSYQK_HSRQ00_HSSJ00 on SF_PJSYQK (HSRQ00, HSSJ00) where NEWPJH <> 0;
create index SF_PJSYQK_ZF_DYRQ00_DYSJ00 on SF_PJSYQK (DYRQ00, DYSJ00, PJXH00) where XM0000 = '票据作废';
