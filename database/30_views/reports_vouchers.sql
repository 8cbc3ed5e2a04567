-- The settled patients' costs of a batch of SP_SF_JSBRFY_BB0000: the registration and its patient
-- (SFXM100 when the registration is gone) beside the figures (the total row, BMBH00 999999999, named "合计" without a registration).
create view vw_SF_brjsbb_0000001 as
    select a.ID0000, a.BMBH00, r.GHH000,
           case when a.BMBH00 = 999999999 then '合计' else p.BRXM00 end as XM0000, p.BRGFZH, a.XMHJ00,
           a.SFXM01, a.SFXM02, a.SFXM03, a.SFXM04, a.SFXM05, a.SFXM06, a.SFXM07, a.SFXM08, a.SFXM09, a.SFXM10,
           a.SFXM11, a.SFXM12, a.SFXM13, a.SFXM14, a.SFXM15, a.SFXM16, a.SFXM17, a.SFXM18, a.SFXM19, a.SFXM20,
           a.SFXM21, a.SFXM22, a.SFXM23, a.SFXM24, a.SFXM25, a.SFXM26, a.SFXM27, a.SFXM28, a.SFXM29, a.SFXM30,
           a.SFXM31, a.SFXM32, a.SFXM33, a.SFXM34, a.SFXM35, a.SFXM36, a.SFXM37, a.SFXM38, a.SFXM39, a.SFXM40,
           a.SFXM41, a.SFXM42, a.SFXM43, a.SFXM44, a.SFXM45, a.SFXM46, a.SFXM47, a.SFXM48, a.SFXM49, a.SFXM50, a.SFXM51, a.SFXM52,
           a.SFXM53, a.SFXM54, a.SFXM55, a.SFXM56, a.SFXM57, a.SFXM58, a.SFXM59, a.SFXM60, a.SFXM61, a.SFXM62,
           a.SFXM63, a.SFXM64, a.SFXM65, a.SFXM66, a.SFXM67, a.SFXM68, a.SFXM69, a.SFXM70, a.SFXM71, a.SFXM72,
           a.SFXM73, a.SFXM74, a.SFXM75, a.SFXM76, a.SFXM77, a.SFXM78, a.SFXM79, a.SFXM80,
           a.SFXM96, a.SFXM97, a.SFXM98, a.SFXM99
      from BM_YYSFTJ a
      left join SF_BRXXB0 r on r.GHID00 = a.BMBH00
      left join BM_BRXXB0 p on p.BRID00 = coalesce(r.BRID00, a.SFXM100);
CALL kv_grant('vw_SF_brjsbb_0000001', 'desk');
