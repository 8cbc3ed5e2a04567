#pragma once
// Stand-ins of the schemes' bind procedures for the scheme windows' save tests.
#include <QString>
#include <functional>

namespace schemebinds {

// The schemes' binds as their issues will bring them: "FAIL" as the settlement number refuses,
// "RAISE" fails as a database error does, any other books the fund's part on the charge's settlement. The Guangzhou bind's name has the
// front server's refund booking today: it is put aside while the stand-in takes its place.
inline const char* const kStandInBody = " language plpgsql as $$ begin AS_YHMSG0 := ''; AS_SYSMSG := ''; "
                                 "if %1 = 'FAIL' then AS_YHMSG0 := '医保结算单绑定失败!'; return; end if; "
                                 "if %1 = 'RAISE' then perform 1 / 0; end if; "
                                 "AS_YHMSG0 := kv_sf_scheme_share(AD_JZDH00, %1, %2); end $$";
inline const QString kGuangzhouSignature = QStringLiteral(
    "SP_SF_GDYBSF00_BCREG0(varchar, numeric, numeric, numeric, numeric, varchar, varchar, varchar, numeric, varchar, varchar)");

inline void Install(const std::function<void(const QString&)>& exec) {
    exec("alter procedure " + kGuangzhouSignature + " rename to kvt_gdybsf00_aside");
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
    exec("drop procedure if exists " + kGuangzhouSignature +
                 "; drop procedure if exists SP_SF_PYJMYBSF_BCREG0(numeric, numeric, varchar, varchar, varchar, numeric, numeric, "
                 "numeric, numeric, numeric, varchar, varchar)");
    exec("alter procedure kvt_gdybsf00_aside(varchar, numeric, numeric, numeric, numeric, varchar, varchar, varchar, "
                 "numeric, varchar, varchar) rename to SP_SF_GDYBSF00_BCREG0");
}

}  // namespace schemebinds
