#pragma once
// The process-wide parameter variables, one per parameter and named as the parameter
// (LoadedParameters.XT_SGLRKH). LoadParameters (parameterloader.h) fills them at every main-window
// set-up from the operator's rows of XT_YHCS00 and fixed lists of XT_XTCS00; until then, and for
// every parameter without a row, they hold the defaults of the parameter table in
// parameterloader.cpp, which also gives each one's pass, kind and reading.
//
// Kinds: texts and flags are QString as loaded (a flag is on exactly when it is "Y"; the table says
// whether the value was trimmed or upper-cased first); characters are one-character texts;
// integers and small integers (kept to 0..255) are int; numbers are double, amounts of money
// Money; TParamPair holds the two numbers of the "x,y" values.
#include "foundation/text/money.h"

#include <QString>
#include <array>

struct TParamPair {
    double X = 0;
    double Y = 0;
};

struct TLoadedParameters {
    TLoadedParameters();  // every variable at its default

    // Operator pass (XT_YHCS00 of the operator)
    // texts
    QString SF_YBPrinterM, HZSRF0, FZSRF0, MZFP00, MZGHD0, MZYJJD, MZRQD0, XSTBAR, IPTDRT, NEWFPGS, SF_MZBLDY,
        SF_QYKPXT, SF_SFDYJSD, MZJSD0, SF_SFDYJSD_TK, SF_SFDYYJJTK, SF_USER_PageWidth, SF_USER_PageHeigh,
        SF_USER_PageDirect;
    // integers
    int RTNRUM;

    // System pass A (XT_XTCS00)
    // texts
    QString MZSF_YJJGHFB, SF_YBSFYGSSYLB, SF_FYJSWSFTSWJSFY, MZSF_SFTSDYZSFP, SF_MZQDSFXSJMJE,
        SF_MZJSSFKYCZTYDW, SF_YHKLB, SF_PJQKSFDYFS, SF_SFSYFPXMZMYHJM, SF_YYIDPDDLKS, SF_SFYXCKDQPJH,
        SF_PJWLYBNSY, SF_TSBZ_SFZJSBTSBZFY, SF_FYDJSFXSGQGH, SF_YBFYDJSFZDBSDJF, SF_MZFPSFXSTSBZ,
        SF_MZRQDSFXSZHYE, SF_MZLSCFSFCSMFH, SF_LSCLSFXZ, SF_SFYJXGSJQY, SF_SFYXSFCDLYJXM, SF_CSBSYBFPSFFKCL,
        SF_RQDZFBLSFTXNJYY, SF_YBZGTJHSFYZMTJJK, SF_MZFPSFXSQYXX, SF_SFHANHTSBZBR, MZSF_SFJSTXJKYCX,
        SF_FPBDJSRQSFXSQSRQ, SF_JSJZTKFPSFXSQZQYJJYE, SF_LSTDBRFB, SF_GHJFYCLXJBRZYXYXJZFFS,
        SF_YBGRZHZWYXQFJE, SF_MZFPSFDYYJJYE, SF_YBJSSAZTSBZ, SF_CJFY, SF_GHXXSFTXJT, SF_FYJSSFXXZTSBZ,
        SF_TSBZ_SFMRSCJZTSBZ, SF_BRGKSFXSMMK, SF_GRZFSFBHSB, SF_GHLBBH, SF_GHXMBH, SF_FPGS00, SF_PJGDZS,
        SF_BJJESFBKKQFJE, SF_SFKYQZTKCZ, SF_YBJKSFXDYNK, SF_YJJDLEFTTOP, SF_TYJJDLEFTTOP, SF_DYBRXX_TOPLEFT;
    // flags: "Y" is on
    QString SF_SFQYAKYYGH, SF_GHCKNLDYS, SF_GHCKSFTSZFCK;
    // integers
    int SF_PRINTGHHFZDXZDY, SF_KP_SFQDZRXDTS, SF_YJXMYXTS;

    // System pass B (XT_XTCS00)
    // texts
    QString XT_JEQZ00, XT_YBJEQZ, SF_GHDLX0, SF_MZSFJJBSJ, ZY_JSSRTDXXTJBBSFCF, SF_RQDZZ0_SETUP0,
        SF_SFGLGZGHD, SF_COMMIT_READICK, SF_YBDJSLJE, SF_SFSYICK, XT_XYCYTCF, SF_XJGHSK, SF_BLHSFZDSC,
        SF_SFDYMZBL, XT_GZYJJYXTJK, SF_EJBBSFCF, SF_MZJKCZKZ, SF_SFQYCZPJKPJK, SF_FZFPSFDYFYQZRQ,
        SF_MZFPSFXSFYBF, SF_XMFPSFXSYJJZE, SF_XMFPQDSFXSZLXM, SF_GYZHPDBZ, SF_PRINTSCALE, SF_TKPAR0_CZY000,
        SF_PARAMS_GHYXTS, SF_GHDSFTD, SF_JHFPSFTD, SF_SFSYJZK, SF_YBGHFJF, XT_YBFSJK, XT_SGLRKH,
        SF_HKSFKXZSQKF, SF_KP_CXZRSFZFYFP, SF_PageDirect, YF_ZYFJF_YPNM00, SF_FPLXBZ0, SF_MZBLSYGS,
        SF_GHAXJYSXZLB, SF_FZFPDYPJXHLX, SF_TJKSSJ, SF_TJJSSJ, IC_YBYYJKLM, XT_JKTQSJ, SF_KP_MZFPDYPLBH,
        SF_YJJTKQKYSPZSZ, XT_TJGHLB, SF_PJHSC0, SF_DYYBFP, SF_MZBLH0, SF_HKSFTF0, SF_PJDKDY, ZY_PJLYXYLYQR,
        SF_JKDJSFZDJS, SF_JKSFAJJBSJ, SF_KHBLHXT, SF_SSWUTSCL, SF_SFCYSSWR, SF_SFTKZDSP, SF_SFDYQD, SF_SFCFFP,
        SF_DYQBFP, SF_YJJPJ0, ZY_YBFPBH, SF_LSCFSFNFSRBRXM, SF_BRJKSFYXXDZ, SF_FYYFNFAZEYF, SF_DEFAULT_HKSQKF,
        SF_FYDJSSFBSYFYGH, SF_LRSFXMSFABHPX, SF_FPDYXS, SF_KP_ICKFSFDDLC, SF_SFCGHYSTHSQBZ,
        SF_XMYBFYDJSFKXZHLX, SF_MZSFYSZJHM, SF_YBSFFSGHKSBM, SF_SFYJS0_BZ0000, SF_GHD000_PRINT0, SF_YBBRXB,
        SF_MZJKDGS0, SF_YJJDGS0, SF_FYJSMR0, SF_CKBRABLHJS, SF_GHXGSFBRCZ, SF_JKDSFTD, SF_SYDJSBBGBF,
        SF_GHCZSBBGBF, SF_GHSSFSBLDGGH, SF_CKBRSYGHD, SF_SFXMCGSXSFCF, SF_YJJDSFTD, SF_YJJTKDSFTD;
    // flags: "Y" is on
    QString SF_NEWFPGS, SF_SFPDYB_CF0000, SF_XJJSSFDYZHYE, SF_KFSFKQ, SF_YBSFYXQF, SF_YJJGHZXJ, SF_DKZDDW,
        SF_ZY_FFJJ, SF_YBFYDJSFLJJS, SF_YJJDSFDYPJH, SF_YBBRJSSFTSDTJSFY, SF_GHFTC, SF_NLXDYSBSFXTLXR,
        SF_SFXMYBJK, SF_FYBXMSFSYYBBH, SF_SFSYYBYKT, SF_SFSYYGKJ, SF_FYDJYSSFWK, SF_MZFPSFDYYBGRZHYE,
        SF_ZY_SFZDXS, SF_TKAZFFS, SF_BRNLSFXSDY, SF_YBJSSFYXQZHTK, SF_YBBNCZSSFZXJJZ, SF_PTBRSFAGHHJS,
        SF_YSXDHGHKSSFYXXG, SF_GHSYSXMSFYXWK, SF_SFYXXGBRBLH, SF_SFYXTZZJE, SF_SFTSWF, SF_YBSFAGHDJS,
        SF_SFYDDYJ, SF_SFDYTSJKD, SF_SFZDTJYJD, SF_TYJJDYYE, SF_SFDYZLD, SF_SFSYJZSX, SF_JSATSBZ, SFYBZHYE,
        SF_MZJSTSNY;
    // one character
    QString SF_CGXESFYXQR, MZSF_FYBXJJZYXQC, SF_YJJGHFYDJQDQYBZH, YS_SFYXPTBRTQGH, SF_FPDYGHRQ;
    // integers
    int SF_SFCKJDDW, ZY_JSSRTDXXTJBBCFHS, SF_EJBBCFHS, ZY_JSSRTDXXTJBBCFLS, SF_EJBBCFLS, SF_KP_LJDLKPXTFS,
        SF_PRINTBLSYZDY, SF_PRINTYJJPJZDY, SF_PRINTYJJPJTKZDY, SF_GYBRDTGHXDCS, TJ_GRTJYXTS,
        SF_PRINTTJDWPJZDY, SF_QSJDYJJZELB, SF_KP_FPZRDYMS, GHYXTS;
    // small integers (0..255)
    int YF_CFZJE_SRWS_YB, YF_CFMXJE_SRWS, YF_YZMXJE_SRWS, YF_CFZJE_SRWS, YF_CFZJE_CZFS_YB, YF_CFZJE_CZFS,
        YF_CFMXJE_CZFS, YF_YZMXJE_CZFS;
    // numbers
    double SF_JZBRDTFPXZZS, SF_PageWidth, SF_PageHeigh, SF_FPWidth, SF_FPHeigh,
        SF_NEWFPWidth, SF_NEWFPHeigh, SF_GHDWidth, SF_GHDHeigh, SF_FPLEFT, SF_FPTOP, IC_SFDM, SF_LSCFHJBRYF,
        XT_BRBYKFB, SF_XMYBZLFID;
    // amounts: prepayment limit at card issue, cash limit of a prepayment payment, stop and alarm
    // limit of a new account
    Money SF_MZYJJXZ, SF_YJJFXJZFZDXE, SF_ZHTYJE, SF_ZHBJJE;
    // two numbers
    TParamPair SF_NNGHDTL, SF_RQDTOPLEFT, SF_RQDBOTTOMRIGHT, MZ_FPGS00;

    // System pass C (XT_XTCS00)
    // texts
    QString SF_YCZYBKDYBFZX, SF_FYQDBZXXNR, SF_SFQYPYYBJK, SF_PYYBSFSFJYYBDY, SF_GFBRXJJSSFKXFB,
        SF_GFBRXJJSSFKXGZFBL, SF_GFBRSFKAZFGH, SF_GHSFZNCLBYYS, SF_MZPBGLSFZNCLBYYS, SF_MZHBGLSFZNCLBYYS,
        SF_SRYSSFXSBYYS, YJ_XMZJYSWSSKS, SF_FPJHJZYHKPTSFXS, SF_JMYBCXESFSF, SF_MZBRJKYJJW0, SF_XEXMHZMXBZDY,
        SF_HFLJCYBJSDZDY, SF_SFXYBFSJMJE, SF_JMYBYFCS, SF_JMYBNFCS, SF_FPSFXSDYRQ, SF_SFYJSGNZDQY,
        SF_MZBRZHWHTKMM, SF_BRZFFSXS, SF_MZRSRBBSFXSJZKYJ, SF_SFDYGEDZBB, SF_SFQYGTYBJK, SF_GTYBSFSFJYYBDY,
        SF_MZJSSFXSBFSYB, SF_BRCFQDSFXSTXM, SF_YJKTKZYXTSTK, SF_YJJCLCESFAZFJS, SF_ZCNHBRFYSFCSGYB,
        SF_SFQYPYJMYBJK, SF_PYJMYBSFSFJYYBDY, SF_TJFYDZHSFKYTK, SF_TJPJDYSFTSXS, SF_ICKSFCYJS, SF_LEDDISPJK,
        SF_YBTKSFSYYGH, SF_HKSFSH, SF_YJJTKJESFXSFS, SF_JKRQSFGBCXGJKRQ, SF_BBTJSFJQZDS, SF_ZZSRSFNYXJTC,
        SF_JKDYFWSFYZTYZDZ, SF_MZRQDSFXSJFJE, SF_PJJHPJSFYZSFPQF, SF_JKDJNLSFBT, SF_SFCLYBJKDFS,
        SF_SFSYSFXMZMYHJM, SF_SFCLYBJKDFS_BC, SF_MZBRQXJSSFYDK, SF_SFYJKRBBASFYHZ, SF_BRGHDJDKYJJ,
        SF_YBJSRBBZJYS, SF_YJJ_ZYJTDZWKSFTS, SF_FPSFDYGWYJE, ZY_XNHCSLX, ZY_XNHFZXMC, SF_SFQYXFP_GZ,
        SF_TSBRFYDJ, SF_MZYSGZLTJ_KS, SF_MZYSGZLTJ_YS, SF_XNHBRBXSYBZHJE, SF_YJJFPSFSYXGS, SF_ZGFBJLKKHXZ,
        SF_YJJYEQKBSTFK, YJ_XMAPSFAKSCX, YF_MZCFSFTD, BQ_YJ_BQXMCXSQ, YS_SFTHHCCX, SF_JKRBBSFXSGHF,
        SF_SFMRDYFW, SF_GTYBBRTKSFDYJK, SF_TYDWBRSFJYJJJK, SF_MZFPPDSFXYBR, SF_MZBKMZFSFSQKF, SF_JYJJSFTSJFCG,
        SF_MZQDSFXSZFJE, SF_SFXMJKYL, SF_JKDSFSYFR3XS, SF_YBBRTSBZSFXSYJXM, SF_DZQBJKXSYE, SF_MZFYGZTFCL,
        SF_FYJSQZGNSFQY, SF_MZQDXJSFXSZDYH, TJ_ZEJMXMID, SF_YJCXDYMBID, SF_ZFBRXB, SF_MZQZTKMRWZ,
        SF_PYMTJSDZDY, SF_TSBRFYDJXMWH, SF_SFQYDZQB, SF_DZQBTKFS, XT_ZYXTGBDW, SF_ZHWHQX, YJ_YXCXTS,
        SF_ZZJESFYXJTK, ZY_QDDYSFGJNRCDZDHH;
    // flags: "Y" is on
    QString SF_FYDJXZCFD, SF_ZFJSSFYXQZHTK, SF_MZYJJJKSYBLH;
    // one character
    QString YS_CFDYEKJZBZ, YJ_CXDCXMCXCF, YJ_XMCXZJTF;
    // integers
    int SF_XZXGTBLBCS, YJ_XMAPDYZDYID, YJ_YJCXD_ZDY, SF_JMYBSCJG, SF_JMYBMYYSCCSXZ, YJ_XMYXTS;
    // amounts
    Money SF_JMYBSCJEXZ, SF_JMYBMNJEXZ;

    // Remark pass: the trimmed BZ0000 of the rows SF_XZXGTBLBCS and SF_FYQDBZXXNR
    QString SF_XZXGTBLBCS_BZ0000, SF_FYQDBZXXNR_BZ0000;

    // From the parameter cache (Tparameter.GetCS), at every load
    QString SF_YXSYDZQB, SF_DZQBSFZYJJ, SF_SFTSJZSX;
};

extern TLoadedParameters LoadedParameters;

// The look-up edits' searched column and match mode (TInputEditBDE, foundation/ui/inputeditbde.h):
// code, name, pinyin initials, wubi code, or code, pinyin and wubi together; the typed text starts
// the value, stands anywhere in it, or its characters appear in order.
enum TSRMValue { svBM, svMC, svPYM, svWBM, svALL };
enum TPPFXValue { pvXHPP, pvQHPP, pvWQPP };
// The operator's look-up defaults that windows hand to their look-up edits; the main window's
// set-up assigns them from FZSRF0 (0 to 3) and IPTDRT after every load. Until then the edits' own
// defaults: the code column, matched from the start.
extern int DefaultInputFieldIndex;
extern TPPFXValue DefaultPPFX;
// The search column of an FZSRF0 text: "编码" 0, "名称" 1, "拼音码" 2, "五笔码" 3; -1 for any other.
int LookupFieldIndexOf(const QString& fzsrf0);
// The match mode of an IPTDRT value: "Y" begins with, "X" its characters in order, any other
// (the settings window saves "N") contains it.
TPPFXValue LookupMatchModeOf(const QString& iptdrt);

// Values the loader derives on its way.
// The hospital id the database reported at login (LoginSession.ServerHospitalId), for site rules.
extern QString SiteHospitalId;
// The reply keys of the insurance interface's 13 extra amounts: key n at [n], [0] unused; empty
// where BM_YBBCLX names none.
extern std::array<QString, 14> InsuranceExtraAmountKeys;
// IC_YBBRLB holds the railway scheme's insured category "Z".
extern bool RailwayInsuredCategoryExists;
// The price of the card-deposit fee item IC_SFDM in BM_YYSFXM (0 without that item).
extern Money CardFeeItemPrice;
// Folders of the customer LED display files and of the e-wallet day files, in local form; read
// only while the devices are switched on (SF_LEDDISPJK, SF_SFQYDZQB).
extern QString LedDisplayDir;
extern QString EWalletDir;
