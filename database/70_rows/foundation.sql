-- The rows every installation needs.
insert into dual values ('X');
-- XTBB00 is the program release the system runs: the project's version (CMakeLists.txt).
insert into XT_YYXT00 (XTDM00, XTMC00, DLFS00, MMXSF0, XTBB00, BBXH00, BMXZ00)
    values ('4', '门诊收费', '0', '1', '05.00.120516.003', '05.00', '0123');
