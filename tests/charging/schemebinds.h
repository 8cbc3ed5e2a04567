#pragma once
// Stand-ins of the schemes' bind procedures for the scheme windows' save tests.
#include <QString>
#include <functional>

namespace schemebinds {

// The schemes' binds as their issues will bring them: "FAIL" as the settlement number refuses,
// "RAISE" fails as a database error does, any other books the fund's part on the charge's
// settlement ("SPLIT3" then gives its invoice two more of its group, self-paid 10% and 20%). The
// Guangzhou and residents' binds are put aside while the stand-ins take their places.
inline const char* const kStandInBody = " language plpgsql as $$ begin AS_YHMSG0 := ''; AS_SYSMSG := ''; "
                                 "if %1 = 'FAIL' then AS_YHMSG0 := '医保结算单绑定失败!'; return; end if; "
                                 "if %1 = 'RAISE' then perform 1 / 0; end if; "
                                 "AS_YHMSG0 := kv_sf_scheme_share(AD_JZDH00, %1, %2); "
                                 "if %1 = 'SPLIT3' and coalesce(AS_YHMSG0, '') = '' then for i in 1..2 loop "
                                 "insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, BRID00, GHH000, CZY000, CZYXM0, XM0000, XB0000, XSRQ00, PLMC00) "
                                 "select nextval('SQ_SF_PJSYQK_PJH000'), PLBH00, FZPJH0, BRID00, GHH000, CZY000, CZYXM0, XM0000, XB0000, "
                                 "XSRQ00, PLMC00 from SF_PJSYQK where PJH000 = (select PJH000 from SF_JZB000 where JZDH00 = AD_JZDH00); "
                                 "insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values "
                                 "(currval('SQ_SF_PJSYQK_PJH000'), 1, '西药费', 1, 0.1 * i); end loop; end if; end $$";
inline const QString kGuangzhouSignature = QStringLiteral(
    "SP_SF_GDYBSF00_BCREG0(varchar, numeric, numeric, numeric, numeric, varchar, varchar, varchar, numeric, varchar, varchar)");
inline const QString kResidentsSignature = QStringLiteral(
    "SP_SF_PYJMYBSF_BCREG0(numeric, numeric, varchar, varchar, varchar, numeric, numeric, numeric, numeric, numeric, varchar, varchar)");

inline void Install(const std::function<void(const QString&)>& exec) {
    exec("alter procedure " + kGuangzhouSignature + " rename to kvt_gdybsf00_aside");
    exec("alter procedure " + kResidentsSignature + " rename to kvt_pyjmybsf_aside");
    exec(QStringLiteral("create procedure SP_SF_GDYBSF00_BCREG0(AS_YBDJH0 varchar, AD_JZDH00 numeric, AD_ZFJE00 numeric, "
                                "AD_TCJJZF numeric, AD_YYFDJE numeric, AS_YBJZRQ varchar, AS_YBJZSJ varchar, "
                                "AS_SFXZZF varchar default 'N', AD_TKHJJE numeric default 0, inout AS_YHMSG0 varchar default null, "
                                "inout AS_SYSMSG varchar default null)") +
                 QString::fromUtf8(kStandInBody).arg("AS_YBDJH0", "AD_TCJJZF"));
    exec(QStringLiteral("create procedure SP_SF_PYJMYBSF_BCREG0(AD_BRID00 numeric, AD_JZDH00 numeric, AS_PYWLSH varchar, "
                                "AS_PJZJLH varchar, AS_PJSYWH varchar, AD_SBDJH0 numeric, AD_SBZFJE numeric, AD_ZFDJH0 numeric, "
                                "AD_ZFJE00 numeric, AD_FYZJE0 numeric, inout AS_YHMSG0 varchar default null, "
                                "inout AS_SYSMSG varchar default null)") +
                 QString::fromUtf8(kStandInBody).arg("AS_PJSYWH", "AD_SBZFJE"));
}

inline void Remove(const std::function<void(const QString&)>& exec) {
    exec("drop procedure if exists " + kGuangzhouSignature + "; drop procedure if exists " + kResidentsSignature);
    exec("alter procedure kvt_pyjmybsf_aside(numeric, numeric, varchar, varchar, varchar, numeric, numeric, numeric, numeric, "
                 "numeric, varchar, varchar) rename to SP_SF_PYJMYBSF_BCREG0");
    exec("alter procedure kvt_gdybsf00_aside(varchar, numeric, numeric, numeric, numeric, varchar, varchar, varchar, "
                 "numeric, varchar, varchar) rename to SP_SF_GDYBSF00_BCREG0");
}

}  // namespace schemebinds
