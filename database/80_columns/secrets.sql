-- Columns the desk never reads: the stored password forms of the operators. The desk checks a
-- password through SP_XT_YHMM_CHECK and changes one through SP_XT_YHMM_CHANGE.
CALL kv_grant_all_columns_but('BM_YGBM00', ARRAY['YHKL00', 'YHKL01', 'DLMM00']);
