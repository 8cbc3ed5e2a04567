/*
 * Fills the program's parameter variables from one table, whose entries say which rows feed a
 * variable, how the text is converted, what the default is and whether it is reset at each load.
 * LoadParameters resets the EveryLoad variables, takes some values from the session cache, then
 * runs one combined statement and hands its rows to Store. Store writes through member pointers
 * and falls back to the table's default when a checked conversion fails. Later steps use
 * parameters the rows have just set, and the queries share frmDB->qryGeneral, so the order of the
 * steps matters.
 */
#include "foundation/parameterloader.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/text/inifile.h"
#include "foundation/text/numbers.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using T = TLoadedParameters;

// clang-format off
#define P(pass, kind, reading, def, reset, name) \
    TParameterSpec{#name, ParamPass::pass, ParamKind::kind, ParamReading::reading, def, ParamReset::reset, \
                   &T::name}
// An operator printer: the value goes into the Login.INI printer of that kind.
#define PL(name, loginField) \
    TParameterSpec{#name, ParamPass::Operator, ParamKind::LoginPrinter, ParamReading::Stored, "", \
                   ParamReset::Keep, &TLoginIniSettings::loginField}
// A remark: the trimmed BZ0000 of the row into a variable of its own.
#define PR(row, name) \
    TParameterSpec{#row, ParamPass::Remark, ParamKind::Text, ParamReading::Trimmed, "", ParamReset::Keep, \
                   &T::name}

// Every parameter: pass, kind, reading, default (texts as given, numbers as written, "x,y" for
// two numbers), whether it is reset at each load, and the variable.
constexpr TParameterSpec kParameters[] = {
    // Operator pass: XT_YHCS00 rows of the operator.
    P(Operator, Integer,      Trimmed, "10",        Keep,      RTNRUM),
    PL(SF_GHDPrinterM, SlipPrinter),
    PL(SF_FPPrinterM, InvoicePrinter),
    PL(SF_QTPrinterM, OtherPrinter),
    P(Operator, FirstValue,   Stored,  "",          Keep,      SF_YBPrinterM),
    P(Operator, Text,         Trimmed, "",          Keep,      HZSRF0),
    P(Operator, Text,         Trimmed, "",          Keep,      FZSRF0),
    P(Operator, Text,         Trimmed, "",          Keep,      MZFP00),
    P(Operator, Text,         Trimmed, "",          Keep,      MZGHD0),
    P(Operator, Text,         Trimmed, "",          Keep,      MZYJJD),
    P(Operator, Text,         Trimmed, "",          Keep,      MZRQD0),
    P(Operator, Text,         Trimmed, "",          Keep,      XSTBAR),
    P(Operator, Text,         Trimmed, "",          Keep,      IPTDRT),
    P(Operator, Text,         Trimmed, "",          EveryLoad, NEWFPGS),
    P(Operator, Text,         Trimmed, "N",         Keep,      SF_MZBLDY),
    P(Operator, Text,         Trimmed, "N",         EveryLoad, SF_QYKPXT),
    P(Operator, Text,         Trimmed, "N",         Keep,      SF_SFDYJSD),
    P(Operator, Text,         Trimmed, "N",         Keep,      MZJSD0),
    P(Operator, Text,         Trimmed, "N",         Keep,      SF_SFDYJSD_TK),
    P(Operator, Text,         Trimmed, "Y",         Keep,      SF_SFDYYJJTK),
    P(Operator, Text,         Stored,  "",          Keep,      SF_USER_PageWidth),
    P(Operator, Text,         Stored,  "",          Keep,      SF_USER_PageHeigh),
    P(Operator, Text,         Stored,  "",          Keep,      SF_USER_PageDirect),

    // System pass A.
    P(SystemA,  Bracketed,    Trimmed, "",          Keep,      MZSF_YJJGHFB),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_YBSFYGSSYLB),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_FYJSWSFTSWJSFY),
    P(SystemA,  Text,         Stored,  "N",         Keep,      MZSF_SFTSDYZSFP),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_MZQDSFXSJMJE),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_MZJSSFKYCZTYDW),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_YHKLB),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_PJQKSFDYFS),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_SFSYFPXMZMYHJM),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_YYIDPDDLKS),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_SFYXCKDQPJH),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_PJWLYBNSY),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_TSBZ_SFZJSBTSBZFY),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_FYDJSFXSGQGH),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_YBFYDJSFZDBSDJF),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_MZFPSFXSTSBZ),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_MZRQDSFXSZHYE),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_MZLSCFSFCSMFH),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_LSCLSFXZ),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_SFYJXGSJQY),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_SFYXSFCDLYJXM),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_CSBSYBFPSFFKCL),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_RQDZFBLSFTXNJYY),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_YBZGTJHSFYZMTJJK),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_MZFPSFXSQYXX),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_SFHANHTSBZBR),
    P(SystemA,  Text,         Stored,  "N",         Keep,      MZSF_SFJSTXJKYCX),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_FPBDJSRQSFXSQSRQ),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_JSJZTKFPSFXSQZQYJJYE),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_LSTDBRFB),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_GHJFYCLXJBRZYXYXJZFFS),
    P(SystemA,  Text,         Stored,  "N",         Keep,      SF_YBGRZHZWYXQFJE),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_MZFPSFDYYJJYE),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_YBJSSAZTSBZ),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_CJFY),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_GHXXSFTXJT),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_FYJSSFXXZTSBZ),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_TSBZ_SFMRSCJZTSBZ),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_BRGKSFXSMMK),
    P(SystemA,  Text,         Stored,  "Y",         Keep,      SF_GRZFSFBHSB),
    P(SystemA,  Text,         Stored,  "-100000",   Keep,      SF_GHLBBH),
    P(SystemA,  Text,         Stored,  "-1000",     Keep,      SF_GHXMBH),
    P(SystemA,  Text,         Stored,  "0",         Keep,      SF_FPGS00),
    P(SystemA,  Text,         Stored,  "0",         Keep,      SF_PJGDZS),
    P(SystemA,  Text,         Trimmed, "N",         Keep,      SF_BJJESFBKKQFJE),
    P(SystemA,  Text,         Trimmed, "N",         Keep,      SF_SFKYQZTKCZ),
    P(SystemA,  Text,         Trimmed, "N",         Keep,      SF_YBJKSFXDYNK),
    P(SystemA,  Text,         Trimmed, "",          Keep,      SF_YJJDLEFTTOP),
    P(SystemA,  Text,         Trimmed, "",          Keep,      SF_TYJJDLEFTTOP),
    P(SystemA,  Text,         Trimmed, "",          Keep,      SF_DYBRXX_TOPLEFT),
    P(SystemA,  Integer,      Stored,  "0",         Keep,      SF_PRINTGHHFZDXZDY),
    P(SystemA,  Integer,      Stored,  "200",       Keep,      SF_KP_SFQDZRXDTS),
    P(SystemA,  Integer,      Stored,  "7",         Keep,      SF_YJXMYXTS),
    P(SystemA,  Flag,         Trimmed, "N",         Keep,      SF_SFQYAKYYGH),
    P(SystemA,  Flag,         Trimmed, "N",         Keep,      SF_GHCKNLDYS),
    P(SystemA,  Flag,         Trimmed, "Y",         Keep,      SF_GHCKSFTSZFCK),

    // System pass B.
    P(SystemB,  Mask,         Trimmed, "0.00",      Keep,      XT_JEQZ00),
    P(SystemB,  Mask,         Trimmed, "0.00",      Keep,      XT_YBJEQZ),
    P(SystemB,  Pair2,        Trimmed, "10,10",     EveryLoad, SF_NNGHDTL),
    P(SystemB,  Pair2,        Trimmed, "0,0",       EveryLoad, SF_RQDTOPLEFT),
    P(SystemB,  Pair4,        Trimmed, "0,0",       Keep,      SF_RQDBOTTOMRIGHT),
    P(SystemB,  InvoiceGrid,  Stored,  "12,10",     Keep,      MZ_FPGS00),
    P(SystemB,  Integer,      Trimmed, "1",         EveryLoad, SF_SFCKJDDW),
    P(SystemB,  Text,         Trimmed, nullptr,     EveryLoad, SF_GHDLX0),
    P(SystemB,  Text,         Trimmed, nullptr,     EveryLoad, SF_MZSFJJBSJ),
    P(SystemB,  Character,    Trimmed, "N",         Keep,      SF_CGXESFYXQR),
    P(SystemB,  Text,         Stored,  "N",         Keep,      ZY_JSSRTDXXTJBBSFCF),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_RQDZZ0_SETUP0),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_SFGLGZGHD),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_COMMIT_READICK),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_YBDJSLJE),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_SFSYICK),
    P(SystemB,  Text,         Stored,  "N",         Keep,      XT_XYCYTCF),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_XJGHSK),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_BLHSFZDSC),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_SFDYMZBL),
    P(SystemB,  Text,         Stored,  "N",         Keep,      XT_GZYJJYXTJK),
    P(SystemB,  Text,         Stored,  "N",         EveryLoad, SF_EJBBSFCF),
    P(SystemB,  Text,         Stored,  "N",         EveryLoad, SF_MZJKCZKZ),
    P(SystemB,  Text,         Stored,  "N",         EveryLoad, SF_SFQYCZPJKPJK),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_FZFPSFDYFYQZRQ),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_MZFPSFXSFYBF),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_XMFPSFXSYJJZE),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_XMFPQDSFXSZLXM),
    P(SystemB,  Text,         Stored,  "N",         Keep,      SF_GYZHPDBZ),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_PRINTSCALE),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_TKPAR0_CZY000),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_PARAMS_GHYXTS),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_GHDSFTD),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_JHFPSFTD),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_SFSYJZK),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_YBGHFJF),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      XT_YBFSJK),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      XT_SGLRKH),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_HKSFKXZSQKF),
    P(SystemB,  Text,         Stored,  "Y",         Keep,      SF_KP_CXZRSFZFYFP),
    P(SystemB,  Text,         Stored,  "0",         Keep,      SF_PageDirect),
    P(SystemB,  Text,         Stored,  "0",         Keep,      YF_ZYFJF_YPNM00),
    P(SystemB,  Text,         Stored,  "0",         Keep,      SF_FPLXBZ0),
    P(SystemB,  Text,         Stored,  "0",         Keep,      SF_MZBLSYGS),
    P(SystemB,  Text,         Stored,  "0",         EveryLoad, SF_GHAXJYSXZLB),
    P(SystemB,  Text,         Stored,  "0",         Keep,      SF_FZFPDYPJXHLX),
    P(SystemB,  Text,         Stored,  "08:00:00",  Keep,      SF_TJKSSJ),
    P(SystemB,  Text,         Stored,  "17:00:00",  Keep,      SF_TJJSSJ),
    P(SystemB,  Text,         Stored,  "yysfjk",    Keep,      IC_YBYYJKLM),
    P(SystemB,  Text,         Stored,  "5",         Keep,      XT_JKTQSJ),
    P(SystemB,  Text,         Stored,  "",          EveryLoad, SF_KP_MZFPDYPLBH),
    P(SystemB,  Text,         Stored,  "$00FFB9DC", Keep,      SF_YJJTKQKYSPZSZ),
    P(SystemB,  Text,         Stored,  "-1",        Keep,      XT_TJGHLB),
    P(SystemB,  Integer,      Stored,  "25",        Keep,      ZY_JSSRTDXXTJBBCFHS),
    P(SystemB,  Integer,      Stored,  "25",        EveryLoad, SF_EJBBCFHS),
    P(SystemB,  Integer,      Stored,  "8",         Keep,      ZY_JSSRTDXXTJBBCFLS),
    P(SystemB,  Integer,      Stored,  "0",         EveryLoad, SF_EJBBCFLS),
    P(SystemB,  Integer,      Stored,  "0",         EveryLoad, SF_KP_LJDLKPXTFS),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      SF_PRINTBLSYZDY),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      SF_PRINTYJJPJZDY),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      SF_PRINTYJJPJTKZDY),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      SF_GYBRDTGHXDCS),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      TJ_GRTJYXTS),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      SF_PRINTTJDWPJZDY),
    P(SystemB,  Integer,      Stored,  "0",         Keep,      SF_QSJDYJJZELB),
    P(SystemB,  Integer,      Stored,  "1",         EveryLoad, SF_KP_FPZRDYMS),
    P(SystemB,  Integer,      Trimmed, "0",         Keep,      GHYXTS),
    P(SystemB,  Text,         Trimmed, "",          Keep,      SF_PJHSC0),
    P(SystemB,  Text,         Trimmed, "",          Keep,      SF_DYYBFP),
    P(SystemB,  Text,         Trimmed, "",          Keep,      SF_MZBLH0),
    P(SystemB,  Text,         Trimmed, "",          Keep,      SF_HKSFTF0),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_PJDKDY),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      ZY_PJLYXYLYQR),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_JKDJSFZDJS),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_JKSFAJJBSJ),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_KHBLHXT),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_SSWUTSCL),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_SFCYSSWR),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_SFTKZDSP),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_SFDYQD),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_SFCFFP),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_DYQBFP),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_YJJPJ0),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, ZY_YBFPBH),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_LSCFSFNFSRBRXM),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_BRJKSFYXXDZ),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_FYYFNFAZEYF),
    P(SystemB,  Text,         Trimmed, "N",         EveryLoad, SF_DEFAULT_HKSQKF),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_FYDJSSFBSYFYGH),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_LRSFXMSFABHPX),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_FPDYXS),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_KP_ICKFSFDDLC),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_SFCGHYSTHSQBZ),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_XMYBFYDJSFKXZHLX),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_MZSFYSZJHM),
    P(SystemB,  Text,         Trimmed, "N",         Keep,      SF_YBSFFSGHKSBM),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_SFYJS0_BZ0000),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_GHD000_PRINT0),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_YBBRXB),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_MZJKDGS0),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_YJJDGS0),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_FYJSMR0),
    P(SystemB,  Text,         Trimmed, "0",         Keep,      SF_CKBRABLHJS),
    P(SystemB,  Text,         Trimmed, "Y",         Keep,      SF_GHXGSFBRCZ),
    P(SystemB,  Text,         Trimmed, "Y",         Keep,      SF_JKDSFTD),
    P(SystemB,  Text,         Trimmed, "Y",         Keep,      SF_SYDJSBBGBF),
    P(SystemB,  Text,         Trimmed, "Y",         Keep,      SF_GHCZSBBGBF),
    P(SystemB,  Text,         Trimmed, "Y",         EveryLoad, SF_GHSSFSBLDGGH),
    P(SystemB,  Text,         Trimmed, "Y",         EveryLoad, SF_CKBRSYGHD),
    P(SystemB,  Text,         Trimmed, "Y",         EveryLoad, SF_SFXMCGSXSFCF),
    P(SystemB,  Text,         Trimmed, "Y",         Keep,      SF_YJJDSFTD),
    P(SystemB,  Text,         Trimmed, "Y",         Keep,      SF_YJJTKDSFTD),
    P(SystemB,  Amount,       Stored,  "0",         Keep,      SF_ZHTYJE),
    P(SystemB,  Amount,       Stored,  "0",         Keep,      SF_ZHBJJE),
    P(SystemB,  Amount,       Stored,  "0",         EveryLoad, SF_MZYJJXZ),
    P(SystemB,  Number,       Stored,  "0",         EveryLoad, SF_JZBRDTFPXZZS),
    P(SystemB,  Number,       Stored,  "210",       Keep,      SF_PageWidth),
    P(SystemB,  Number,       Stored,  "270",       Keep,      SF_PageHeigh),
    P(SystemB,  Number,       Stored,  "179",       Keep,      SF_FPWidth),
    P(SystemB,  Number,       Stored,  "97.1",      Keep,      SF_FPHeigh),
    P(SystemB,  Number,       Stored,  "194",       Keep,      SF_NEWFPWidth),
    P(SystemB,  Number,       Stored,  "106.1",     Keep,      SF_NEWFPHeigh),
    P(SystemB,  Number,       Stored,  "224.1",     Keep,      SF_GHDWidth),
    P(SystemB,  Number,       Stored,  "85.73",     Keep,      SF_GHDHeigh),
    P(SystemB,  Number,       Stored,  "10",        EveryLoad, SF_FPLEFT),
    P(SystemB,  Number,       Stored,  "10",        EveryLoad, SF_FPTOP),
    P(SystemB,  Amount,       Stored,  "100",       EveryLoad, SF_YJJFXJZFZDXE),
    P(SystemB,  SmallInt,     Trimmed, "2",         Keep,      YF_CFZJE_SRWS_YB),
    P(SystemB,  SmallInt,     Trimmed, "2",         Keep,      YF_CFMXJE_SRWS),
    P(SystemB,  SmallInt,     Trimmed, "2",         Keep,      YF_YZMXJE_SRWS),
    P(SystemB,  SmallInt,     Trimmed, "2",         Keep,      YF_CFZJE_SRWS),
    P(SystemB,  SmallInt,     Trimmed, "0",         Keep,      YF_CFZJE_CZFS_YB),
    P(SystemB,  SmallInt,     Trimmed, "0",         Keep,      YF_CFZJE_CZFS),
    P(SystemB,  SmallInt,     Trimmed, "0",         Keep,      YF_CFMXJE_CZFS),
    P(SystemB,  SmallInt,     Trimmed, "0",         Keep,      YF_YZMXJE_CZFS),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_NEWFPGS),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_SFPDYB_CF0000),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_XJJSSFDYZHYE),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_KFSFKQ),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_YBSFYXQF),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_YJJGHZXJ),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_DKZDDW),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_ZY_FFJJ),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_YBFYDJSFLJJS),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_YJJDSFDYPJH),
    P(SystemB,  Flag,         Trimmed, "N",         EveryLoad, SF_YBBRJSSFTSDTJSFY),
    P(SystemB,  Flag,         Trimmed, "N",         Keep,      SF_GHFTC),
    P(SystemB,  Flag,         Trimmed, "N",         Keep,      SF_NLXDYSBSFXTLXR),
    P(SystemB,  Flag,         Trimmed, "N",         Keep,      SF_SFXMYBJK),
    P(SystemB,  Flag,         Trimmed, "Y",         EveryLoad, SF_FYBXMSFSYYBBH),
    P(SystemB,  Flag,         Trimmed, "Y",         EveryLoad, SF_SFSYYBYKT),
    P(SystemB,  Flag,         Trimmed, "Y",         EveryLoad, SF_SFSYYGKJ),
    P(SystemB,  Flag,         Trimmed, "Y",         EveryLoad, SF_FYDJYSSFWK),
    P(SystemB,  Flag,         Trimmed, "Y",         EveryLoad, SF_MZFPSFDYYBGRZHYE),
    P(SystemB,  Flag,         Stored,  "N",         EveryLoad, SF_ZY_SFZDXS),
    P(SystemB,  Flag,         Stored,  "N",         EveryLoad, SF_TKAZFFS),
    P(SystemB,  Flag,         Stored,  "N",         EveryLoad, SF_BRNLSFXSDY),
    P(SystemB,  Flag,         Stored,  "N",         EveryLoad, SF_YBJSSFYXQZHTK),
    P(SystemB,  Flag,         Stored,  "N",         EveryLoad, SF_YBBNCZSSFZXJJZ),
    P(SystemB,  Flag,         Stored,  "N",         Keep,      SF_PTBRSFAGHHJS),
    P(SystemB,  Flag,         Stored,  "Y",         EveryLoad, SF_YSXDHGHKSSFYXXG),
    P(SystemB,  Flag,         Stored,  "Y",         EveryLoad, SF_GHSYSXMSFYXWK),
    P(SystemB,  Flag,         Stored,  "Y",         EveryLoad, SF_SFYXXGBRBLH),
    P(SystemB,  Flag,         Stored,  "Y",         EveryLoad, SF_SFYXTZZJE),
    P(SystemB,  NumberOrZero, Trimmed, "0",         EveryLoad, IC_SFDM),
    P(SystemB,  Number,       Trimmed, "0",         EveryLoad, SF_LSCFHJBRYF),
    P(SystemB,  NumberOrZero, Trimmed, "0",         EveryLoad, XT_BRBYKFB),
    P(SystemB,  NumberOrZero, Trimmed, "0",         Keep,      SF_XMYBZLFID),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_SFTSWF),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_YBSFAGHDJS),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_SFYDDYJ),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_SFDYTSJKD),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_SFZDTJYJD),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_TYJJDYYE),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_SFDYZLD),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_SFSYJZSX),
    P(SystemB,  Flag,         Upper,   "N",         EveryLoad, SF_JSATSBZ),
    P(SystemB,  Flag,         Upper,   "Y",         EveryLoad, SFYBZHYE),
    P(SystemB,  Flag,         Upper,   "Y",         EveryLoad, SF_MZJSTSNY),
    P(SystemB,  Character,    Stored,  "N",         Keep,      MZSF_FYBXJJZYXQC),
    P(SystemB,  Character,    Stored,  "N",         Keep,      SF_YJJGHFYDJQDQYBZH),
    P(SystemB,  Character,    Stored,  "N",         Keep,      YS_SFYXPTBRTQGH),
    P(SystemB,  Character,    Trimmed, "N",         Keep,      SF_FPDYGHRQ),

    // System pass C.
    P(SystemC,  FirstCharYN,  Upper,   "N",         Keep,      YS_CFDYEKJZBZ),
    P(SystemC,  FirstCharYN,  Upper,   "N",         Keep,      YJ_CXDCXMCXCF),
    P(SystemC,  Text,         Stored,  "",          Keep,      SF_YCZYBKDYBFZX),
    P(SystemC,  Text,         Stored,  "",          Keep,      SF_FYQDBZXXNR),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_SFQYPYYBJK),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_PYYBSFSFJYYBDY),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_GFBRXJJSSFKXFB),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_GFBRXJJSSFKXGZFBL),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_GFBRSFKAZFGH),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_GHSFZNCLBYYS),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_MZPBGLSFZNCLBYYS),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_MZHBGLSFZNCLBYYS),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_SRYSSFXSBYYS),
    P(SystemC,  Text,         Stored,  "N",         Keep,      YJ_XMZJYSWSSKS),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_FPJHJZYHKPTSFXS),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_JMYBCXESFSF),
    P(SystemC,  Text,         Stored,  "N",         Keep,      SF_MZBRJKYJJW0),
    P(SystemC,  Text,         Stored,  "0",         Keep,      SF_XEXMHZMXBZDY),
    P(SystemC,  Text,         Stored,  "0",         Keep,      SF_HFLJCYBJSDZDY),
    P(SystemC,  Text,         Stored,  "Y",         Keep,      SF_SFXYBFSJMJE),
    P(SystemC,  Text,         Stored,  "26-25",     Keep,      SF_JMYBYFCS),
    P(SystemC,  Text,         Stored,  "0701-0630 ", Keep,      SF_JMYBNFCS),
    P(SystemC,  Flag,         Upper,   "N",         Keep,      SF_FYDJXZCFD),
    P(SystemC,  Flag,         Upper,   "N",         Keep,      SF_ZFJSSFYXQZHTK),
    P(SystemC,  Flag,         Upper,   "N",         Keep,      SF_MZYJJJKSYBLH),
    P(SystemC,  Integer,      Trimmed, "0",         Keep,      SF_XZXGTBLBCS),
    P(SystemC,  Integer,      Trimmed, "0",         Keep,      YJ_XMAPDYZDYID),
    P(SystemC,  Integer,      Trimmed, "0",         Keep,      YJ_YJCXD_ZDY),
    P(SystemC,  Integer,      Stored,  "2",         Keep,      SF_JMYBSCJG),
    P(SystemC,  Integer,      Stored,  "0",         Keep,      SF_JMYBMYYSCCSXZ),
    P(SystemC,  Integer,      Stored,  "0",         Keep,      YJ_XMYXTS),
    P(SystemC,  Amount,       Stored,  "0",         Keep,      SF_JMYBSCJEXZ),
    P(SystemC,  Amount,       Stored,  "0",         Keep,      SF_JMYBMNJEXZ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_FPSFXSDYRQ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFYJSGNZDQY),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZBRZHWHTKMM),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_BRZFFSXS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZRSRBBSFXSJZKYJ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFDYGEDZBB),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFQYGTYBJK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_GTYBSFSFJYYBDY),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZJSSFXSBFSYB),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_BRCFQDSFXSTXM),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YJKTKZYXTSTK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YJJCLCESFAZFJS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_ZCNHBRFYSFCSGYB),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFQYPYJMYBJK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_PYJMYBSFSFJYYBDY),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_TJFYDZHSFKYTK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_TJPJDYSFTSXS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_ICKSFCYJS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_LEDDISPJK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YBTKSFSYYGH),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_HKSFSH),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YJJTKJESFXSFS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_JKRQSFGBCXGJKRQ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_BBTJSFJQZDS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_ZZSRSFNYXJTC),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_JKDYFWSFYZTYZDZ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZRQDSFXSJFJE),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_PJJHPJSFYZSFPQF),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_JKDJNLSFBT),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFCLYBJKDFS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFSYSFXMZMYHJM),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFCLYBJKDFS_BC),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZBRQXJSSFYDK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFYJKRBBASFYHZ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_BRGHDJDKYJJ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YBJSRBBZJYS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YJJ_ZYJTDZWKSFTS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_FPSFDYGWYJE),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      ZY_XNHCSLX),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      ZY_XNHFZXMC),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFQYXFP_GZ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_TSBRFYDJ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZYSGZLTJ_KS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_MZYSGZLTJ_YS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_XNHBRBXSYBZHJE),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YJJFPSFSYXGS),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_ZGFBJLKKHXZ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_YJJYEQKBSTFK),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      YJ_XMAPSFAKSCX),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      YF_MZCFSFTD),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      BQ_YJ_BQXMCXSQ),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      YS_SFTHHCCX),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_JKRBBSFXSGHF),
    P(SystemC,  Text,         Trimmed, "N",         Keep,      SF_SFMRDYFW),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_GTYBBRTKSFDYJK),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_TYDWBRSFJYJJJK),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_MZFPPDSFXYBR),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_MZBKMZFSFSQKF),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_JYJJSFTSJFCG),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_MZQDSFXSZFJE),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_SFXMJKYL),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_JKDSFSYFR3XS),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_YBBRTSBZSFXSYJXM),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_DZQBJKXSYE),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_MZFYGZTFCL),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_FYJSQZGNSFQY),
    P(SystemC,  Text,         Trimmed, "Y",         Keep,      SF_MZQDXJSFXSZDYH),
    P(SystemC,  Text,         Trimmed, "",          Keep,      TJ_ZEJMXMID),
    P(SystemC,  Text,         Trimmed, "",          Keep,      SF_YJCXDYMBID),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_ZFBRXB),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_MZQZTKMRWZ),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_PYMTJSDZDY),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_TSBRFYDJXMWH),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_SFQYDZQB),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_DZQBTKFS),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      XT_ZYXTGBDW),
    P(SystemC,  Text,         Trimmed, "0",         Keep,      SF_ZHWHQX),
    P(SystemC,  Text,         Trimmed, "-1",        Keep,      YJ_YXCXTS),
    P(SystemC,  Character,    Upper,   "N",         Keep,      YJ_XMCXZJTF),
    P(SystemC,  Text,         Upper,   "Y",         Keep,      SF_ZZJESFYXJTK),
    P(SystemC,  Text,         Upper,   "N",         Keep,      ZY_QDDYSFGJNRCDZDHH),

    // Remark pass: the BZ0000 of two system rows.
    PR(SF_XZXGTBLBCS, SF_XZXGTBLBCS_BZ0000),
    PR(SF_FYQDBZXXNR, SF_FYQDBZXXNR_BZ0000),

    // From the parameter cache at every load.
    P(Cache,    Text,         Stored,  "N",         EveryLoad, SF_YXSYDZQB),
    P(Cache,    Text,         Stored,  "Y",         EveryLoad, SF_DZQBSFZYJJ),
    P(Cache,    Text,         Stored,  "",          EveryLoad, SF_SFTSJZSX),
};
// clang-format on

#undef P
#undef PL
#undef PR

// Ties a kind to the type of variable it writes, by the position of that type in the target's
// variant: 0 is a text, 1 an int, 2 a double, 3 a pair, 4 a text of the Login.INI settings and 5 a
// Money, matching the Var and std::get calls below. The positions are bare numbers, so reordering
// the variant means changing them here too.
constexpr bool KindFitsTarget(const TParameterSpec& s) {
    switch (s.kind) {
        case ParamKind::Integer:
        case ParamKind::SmallInt:
            return s.target.index() == 1;
        case ParamKind::Number:
        case ParamKind::NumberOrZero:
            return s.target.index() == 2;
        case ParamKind::Pair2:
        case ParamKind::Pair4:
        case ParamKind::InvoiceGrid:
            return s.target.index() == 3;
        case ParamKind::LoginPrinter:
            return s.target.index() == 4;
        case ParamKind::Amount:
            return s.target.index() == 5;
        default:
            // The text kinds end here: Text, Flag, Mask, Bracketed, FirstValue, Character and
            // FirstCharYN. A new kind that writes anything but a text needs its own case above, or
            // its table entries fail the check that follows.
            return s.target.index() == 0;
    }
}
// Checks the whole table at compile time. Without it an Integer entry pointing at a text variable
// would build, and then throw std::bad_variant_access when Var asks for its int pointer during a
// load. It compares types only; whether a default text can be converted is not looked at.
static_assert(std::all_of(std::begin(kParameters), std::end(kParameters), KindFitsTarget),
              "a parameter's kind does not fit the type of its variable");

// ---- conversions -------------------------------------------------------------------------------

QString Read(const QString& raw, ParamReading r) {
    // Upper trims as well, so " y " becomes "Y". Stored keeps blanks, so a Flag read that way
    // holds "Y " if the row does, and a plain comparison with "Y" then fails. The choice in the
    // table therefore decides which spellings in the database count.
    switch (r) {
        case ParamReading::Stored:
            return raw;
        case ParamReading::Trimmed:
            return raw.trimmed();
        case ParamReading::Upper:
            return raw.trimmed().toUpper();
    }
    // Reached only when r holds none of the three values above.
    return raw;
}

// Gives a value only when the whole text is a decimal integer that fits an int: "7" gives 7, while
// "2.5", "7 days", "" and "99999999999" give nothing. The caller can so tell a stored 0 from an
// unreadable text, for which toInt alone returns 0 as well.
std::optional<int> ToInteger(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<double> ToNumber(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "x,y" with y cut to `yChars` characters after the first comma. Without a comma x is 0 and y is
// read from the start of the text.
TParamPair ReadPair(const QString& text, int yChars) {
    // With yChars 2, "12,345" hands on "12" and "34"; with 4 the second part is "345". Without a
    // comma the index is -1, so mid starts at 0 and "15" becomes x 0 and y 15. The cut counts
    // characters, not digits: "10,12.5" loses its fraction with 2 and keeps it with 4.
    const qsizetype comma = text.indexOf(u',');
    return {comma < 0 ? 0 : ParseFloatOrZero(text.left(comma)),
            ParseFloatOrZero(text.mid(comma + 1, yChars))};
}

// "x,y" split at the first comma; a part that is no number keeps the fallback's value. Without a
// comma the whole text is y, as with the other pairs: "15" is top 12, left 15.
TParamPair ReadInvoiceGrid(const QString& text, const TParamPair& fallback) {
    // Unlike ReadPair this does not cut y, so all text after the first comma has to be one number.
    // With the fallback 12,10 the text "20,abc" gives 20,10, and "20,5,7" also gives 20,10 because
    // "5,7" is no number.
    const qsizetype comma = text.indexOf(u',');
    const QString x = comma < 0 ? QString() : text.left(comma);
    const QString y = text.mid(comma + 1);
    // The two parts fall back separately and without a warning. Trimming is done here because the
    // grid parameter is read as Stored and may carry blanks around the comma.
    return {ToNumber(x.trimmed()).value_or(fallback.X), ToNumber(y.trimmed()).value_or(fallback.Y)};
}

// Turns a default from the table into a pair. A missing part counts as 0, so "10" would give 10,0,
// the other way round from ReadPair, where a lone number becomes y. Write pair defaults with both
// numbers to keep that difference out of play.
TParamPair PairOf(const char* def) {
    const QStringList parts = QString::fromUtf8(def).split(u',');
    return {parts.value(0).toDouble(), parts.value(1).toDouble()};
}

template <typename V>
V& Var(T& p, const TParameterSpec& s) {
    // V has to be the exact type of the variable, for std::get throws on any other alternative.
    // The Login.INI printers point into another struct and cannot be reached through here, which
    // is why Store handles them separately.
    return p.*std::get<V T::*>(s.target);
}

void ApplyDefault(const TParameterSpec& s, T& p) {
    // A null default means the variable is left alone. SF_GHDLX0 and SF_MZSFJJBSJ are declared so,
    // and LoadParameters gives them values worked out at run time. An empty text is different: it
    // is a real default and clears the variable.
    if (!s.def) return;
    const QString def = QString::fromUtf8(s.def);
    switch (s.kind) {
        case ParamKind::Integer:
        case ParamKind::SmallInt:
            // The default is converted without a check, so a mistyped number in the table would
            // silently become 0. SmallInt defaults do not go through the byte mask that Store
            // applies, so they should be written within 0 to 255.
            Var<int>(p, s) = def.toInt();
            break;
        case ParamKind::Number:
        case ParamKind::NumberOrZero:
            Var<double>(p, s) = def.toDouble();
            break;
        case ParamKind::Pair2:
        case ParamKind::Pair4:
        case ParamKind::InvoiceGrid:
            Var<TParamPair>(p, s) = PairOf(s.def);
            break;
        case ParamKind::Amount:
            Var<Money>(p, s) = Money::parse(def);
            break;
        case ParamKind::LoginPrinter:
            break;  // the Login.INI value is its default
        default:
            // The text goes in exactly as the table has it; the entry's reading and kind are not
            // applied. The trailing blank in "0701-0630 " therefore stays, and a Bracketed default
            // of "" stays empty, whereas a row with an empty value gives ",,".
            Var<QString>(p, s) = def;
    }
}

void WarnBadValue(const TParameterSpec& s, const QString& raw) {
    // The three texts are passed in one arg call, which replaces the markers in a single pass.
    // With chained calls a stored value such as "50%3" would have its own "%3" replaced by the
    // default. The value is reported as it came from the row, before trimming or upper-casing, so
    // that it can be found in the table.
    qWarning().noquote() << QStringLiteral("parameter %1: \"%2\" is not of its kind, default %3 used")
                                .arg(QLatin1String(s.name), raw, QString::fromUtf8(s.def));
}

// Converts one stored value by the parameter's kind into its variable.
void Store(const TParameterSpec& s, const QString& raw, T& p) {
    // The reading comes before the kind, so the cases below see text that is already trimmed or
    // upper-cased where the entry asks for it. This first switch deals with the kinds that accept
    // whatever text they get, and its cases return without reaching the warning at the end.
    const QString v = Read(raw, s.reading);
    switch (s.kind) {
        case ParamKind::Text:
        case ParamKind::Flag:
            // A flag is not checked against Y and N. A row with an empty value also counts: it
            // replaces the default "N" by an empty text, while the same parameter without a row
            // keeps what it had. Parameters of the Cache pass differ here, since GetCS gives the
            // default for a blank value.
            Var<QString>(p, s) = v;
            return;
        case ParamKind::Mask:
            // Only the exact word 角, a tenth of a yuan, gives one decimal place. Any other value,
            // the empty one included, gives two, so this kind has no bad values to report.
            Var<QString>(p, s) = v == QStringLiteral("角") ? "0.0" : "0.00";
            return;
        case ParamKind::Bracketed:
            // The value "3,5" becomes ",3,5,". With a comma on both sides of each entry, a search
            // for ",5," finds the entry 5 but not 15, and the first and last entries need no
            // special treatment.
            Var<QString>(p, s) = u',' + v + u',';
            return;
        case ParamKind::NumberOrZero:
            // Takes whatever ParseFloatOrZero returns, so an unreadable text brings neither a
            // warning nor the table's default. Use Number instead where a bad value should be
            // reported and replaced by the default.
            Var<double>(p, s) = ParseFloatOrZero(v);
            return;
        case ParamKind::Pair2:
            Var<TParamPair>(p, s) = ReadPair(v, 2);
            return;
        case ParamKind::Pair4:
            // The two pair kinds differ only in how many characters of y they keep: for "0,1234"
            // Pair2 passes on "12" and Pair4 passes on "1234". Like NumberOrZero they bypass the
            // fallback at the end.
            Var<TParamPair>(p, s) = ReadPair(v, 4);
            return;
        case ParamKind::InvoiceGrid:
            // The table's default is parsed anew for each row and serves as the fallback for each
            // half, so one bad half does not discard the other.
            Var<TParamPair>(p, s) = ReadInvoiceGrid(v, PairOf(s.def));
            return;
        case ParamKind::FirstValue:
            // Only a blank variable is filled. Among several rows of the same name the first that
            // is not blank wins, and because SF_YBPrinterM is marked Keep, a later load does not
            // replace a printer that is already set.
            if (Var<QString>(p, s).trimmed().isEmpty()) Var<QString>(p, s) = v;
            return;
        case ParamKind::LoginPrinter: {
            // The target lies in the global LoginIniSettings, not in p, so loading into another
            // parameter object would still change the printers of the running program.
            QString& printer = LoginIniSettings.*std::get<QString TLoginIniSettings::*>(s.target);
            // A printer already set in the Login.INI settings wins over the operator's row, which
            // fills a blank one only. Once filled from a row it looks like any other setting, so
            // another load in the same run leaves it as it is.
            if (printer.trimmed().isEmpty()) printer = v;
            return;
        }
        default:
            break;
    }
    // The kinds that can fail: a value that does not fit gives the default.
    switch (s.kind) {
        case ParamKind::Integer:
        case ParamKind::SmallInt:
            // Success returns from inside the if; a failed conversion breaks out to the warning
            // and the default below. A blank value fails too, so an empty row for a parameter with
            // default "25" gives 25 and not 0.
            if (const auto n = ToInteger(v)) {
                // SmallInt keeps the low eight bits, so the result lies between 0 and 255: 2 stays
                // 2, 258 becomes 2 and -1 becomes 255. Such values wrap without a warning, because
                // the text itself was a valid integer.
                Var<int>(p, s) = s.kind == ParamKind::SmallInt ? (*n & 0xFF) : *n;
                return;
            }
            break;
        case ParamKind::Number:
            // The decimal sign has to be a point whatever the system's locale is: "97.1" is taken,
            // while "97,1" is reported and the default used.
            if (const auto n = ToNumber(v)) {
                Var<double>(p, s) = *n;
                return;
            }
            break;
        case ParamKind::Amount:
            // The blank test stands beside tryParse so that an empty value gives the default
            // whatever tryParse makes of it. For SF_YJJFXJZFZDXE a blank row therefore means 100,
            // not an amount of zero.
            if (const auto m = Money::tryParse(v); m && !v.trimmed().isEmpty()) {
                Var<Money>(p, s) = *m;
                return;
            }
            break;
        case ParamKind::Character:
        case ParamKind::FirstCharYN:
            if (!v.isEmpty()) {
                // Character keeps whatever comes first, so with the Trimmed reading "Yes" gives
                // "Y". With Stored a leading blank counts as that character, and " Y" gives " ".
                const QString c = v.left(1);
                // FirstCharYN reduces the value to two outcomes: a first character of Y gives "Y"
                // and anything else gives "N". Its entries are read as Upper, so "yes" becomes
                // "YES" and then "Y", while "1" becomes "N".
                Var<QString>(p, s) = (s.kind == ParamKind::Character || c == u'Y') ? c : QStringLiteral("N");
                return;
            }
            break;
        default:
            // The kinds of the first switch have returned by now, so this is met only by a kind
            // that neither switch handles. Such a kind would leave its variable unchanged without
            // a message; a new one needs a case in one of the two switches, in ApplyDefault and in
            // KindFitsTarget.
            return;
    }
    WarnBadValue(s, raw);
    // Writes the default even over a value kept from an earlier load. A bad row thus differs from
    // a missing one: for a Keep parameter a missing row leaves the former value in place, and a
    // bad row resets it.
    ApplyDefault(s, p);
}

// ---- the statements ----------------------------------------------------------------------------

struct NameIndex {
    // A multi-hash, because one row can feed several variables. The row SF_XZXGTBLBCS sets the
    // parameter from VALUE0 and, through the Remark entry of the same name, a second variable from
    // BZ0000. Operator and system names are kept apart, so an operator row cannot set a system
    // parameter. The pointers refer to the static table and stay valid for the whole run.
    QMultiHash<QString, const TParameterSpec*> operatorRows, systemRows;
    QString operatorNames, systemNames;  // comma lists, bound as one value each
};

const NameIndex& Names() {
    // Built at the first call and kept, since the table it comes from is constant. The
    // initialisation of a local static runs once, even if two threads arrive together.
    static const NameIndex index = [] {
        NameIndex n;
        QStringList op, sys;
        for (const TParameterSpec& s : kParameters) {
            const QString name = QLatin1String(s.name);
            // Cache entries have no row in the combined statement; LoadParameters asks GetCS for
            // them. Leaving them out keeps both the name lists and the hashes free of them.
            if (s.pass == ParamPass::Cache) continue;
            const bool isOperator = s.pass == ParamPass::Operator;
            (isOperator ? n.operatorRows : n.systemRows).insert(name, &s);
            QStringList& list = isOperator ? op : sys;
            // Remark entries repeat the name of a system parameter, and the list needs it once.
            // The hash above still gets both entries, which is what makes the one row reach both
            // variables.
            if (!list.contains(name)) list << name;
        }
        // The statement splits this text at commas with string_to_array, so a parameter name must
        // not contain a comma. Binding one text keeps the statement the same however long the
        // table grows.
        n.operatorNames = op.join(u',');
        n.systemNames = sys.join(u',');
        return n;
    }();
    return index;
}

// One statement brings every row the load needs: the operator's parameters (U), the system
// parameters of all lists (S), the names of the extra insurance amounts (K) and the railway
// category (Z).
const char* const kSourcesSql =
    "select 'U' SRC, NAME00, VALUE0, BZ0000 from XT_YHCS00"
    " where YGBH00 = :op and NAME00 = any(string_to_array(CAST(:opnames AS text), ','))"
    " union all "
    "select 'S', NAME00, VALUE0, BZ0000 from XT_XTCS00"
    " where NAME00 = any(string_to_array(CAST(:sysnames AS text), ','))"
    " union all "
    "select 'K', YBYLZD, YBBL00, null from BM_YBBCLX where YBYLZD >= 'YBYL01' and YBYLZD <= 'YBYL13'"
    " union all "
    "select 'Z', YBLB00, null, null from IC_YBBRLB where YBLB00 = 'Z'";

void StoreAmountKey(const QString& field, const QString& key) {
    // The SQL range compares text, so a name such as "YBYL0A" can also lie between YBYL01 and
    // YBYL13. Its "0A" is no integer and the row is passed over.
    const auto n = ToInteger(field.mid(4, 2));  // "YBYL07" is key 7
    // The bounds protect the array index. Slots 1 to 13 are used and slot 0 is not written here;
    // if a field comes twice, the row read last stays.
    if (n && *n >= 1 && *n <= 13) InsuranceExtraAmountKeys[*n] = key;
}

// Runs the combined statement and sends each row on by its first column. Exceptions are not caught
// here, so a failure on the way leaves the caller with the resets done and just the rows read so
// far applied. Whatever is called inside the loop must keep off qryGeneral, because the open
// result lives in it.
void ReadSources(T& p) {
    const NameIndex& names = Names();
    DbQuery& q = frmDB->qryGeneral;
    // The general query is shared, so a result left open by its last user is closed before the
    // statement is replaced.
    q.Close();
    q.SetSql(QLatin1String(kSourcesSql));
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Bind(QStringLiteral("opnames"), names.operatorNames);
    q.Bind(QStringLiteral("sysnames"), names.systemNames);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // Columns are read by position, because the parts of the union carry different column
        // names. A change to one select has to keep the same order in all of them: source, name,
        // value, remark.
        const QString src = q.Field(0).AsString();
        const QString name = q.Field(1).AsString();
        const QString value = q.Field(2).AsString();
        if (src == u'K') {
            StoreAmountKey(name, value);
        } else if (src == u'Z') {
            // The flag is only ever set here. A database without a Z row sends nothing, so the
            // false that LoadParameters puts in beforehand is what remains.
            RailwayInsuredCategoryExists = true;
        } else {
            // Whatever is not K, Z or U is taken as a system row. A further source letter in the
            // statement needs its own branch, or its names would be looked up among the system
            // parameters.
            const auto& index = src == u'U' ? names.operatorRows : names.systemRows;
            // Entries with equal keys lie next to each other in the hash, so the walk starts at
            // the first and stops when the key changes. The match is case-sensitive, as it is in
            // the SQL, whereas GetCS of the cache ignores case. The statement has no order by, so
            // with two rows of one name the result depends on the order in which they arrive.
            for (auto it = index.constFind(name); it != index.cend() && it.key() == name; ++it) {
                const TParameterSpec& s = **it;
                Store(s, s.pass == ParamPass::Remark ? q.Field(3).AsString() : value, p);
            }
        }
    }
    // Needed before ReadCardFeePrice, which puts its own statement into the same query without
    // closing it first.
    q.Close();
}

// Looks up the price of one charge item. An item without a row gives a default-made Money, so the
// default id 0 needs no special case, and with several rows the first one counts.
Money ReadCardFeePrice(double itemId) {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql(QStringLiteral("select SFJE00 from BM_YYSFXM where SFXMID = CAST(:id AS numeric)"));
    // The id is held as a double, because it was loaded as a NumberOrZero parameter; the cast in
    // the statement turns it into a numeric for the comparison.
    q.Bind(QStringLiteral("id"), itemId);
    q.Open();
    const Money price = q.IsEmpty() ? Money() : Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return price;
}

// A folder setting of an ini file in the program folder; the program folder when it has none.
QString ReadFolderSetting(const QString& file, const QString& section, const QString& key) {
    QString dir;
    // Any exception while finding or reading the file ends in the program folder, just as a
    // missing entry does. A workstation without the ini file can therefore still finish loading
    // its parameters, but nothing is logged about it.
    try {
        const IniFile ini(FindFileNoCase(ProgramFolder(), file));
        dir = IniFile::toLocalPath(ini.ReadString(section, key, QString()), ProgramFolder());
    } catch (...) {
        dir.clear();
    }
    // An empty result never reaches the caller as such; it is replaced by the program folder, so
    // callers need no check of their own for a missing setting.
    return dir.isEmpty() ? ProgramFolder() : dir;
}

}  // namespace

// A view of the static table, not a copy; it stays valid as long as the program runs.
std::span<const TParameterSpec> ParameterTable() { return kParameters; }

// With false it sets the defaults of the whole table, with true just those marked EveryLoad.
// Entries with a null default and the Login.INI printers are left alone either way. The difference
// shows when parameters are loaded twice: without a row NEWFPGS goes back to its default, while a
// Keep parameter such as SF_GHXMBH still holds the value from before.
void ApplyParameterDefaults(TLoadedParameters& params, bool everyLoadOnly) {
    for (const TParameterSpec& s : kParameters)
        if (!everyLoadOnly || s.reset == ParamReset::EveryLoad) ApplyDefault(s, params);
}

// Loads everything into the global LoadedParameters and can be run again, for example for another
// operator. Each group is first put into its empty or default state and then filled, because a
// missing row writes nothing. Only the EveryLoad part is reset, so the defaults of Keep parameters
// have to be in place before the first call.
void LoadParameters() {
    T& p = LoadedParameters;
    ApplyParameterDefaults(p, true);
    // The table has no default for this parameter, so the time of the load serves as one, in
    // 24-hour form such as "08:05:00". It is set before ReadSources so that a row in the database
    // can still replace it.
    p.SF_MZSFJJBSJ = AppClock::now().toString(QStringLiteral("hh:mm:ss"));
    p.SF_GHDLX0 = LoginSession.HospitalId.trimmed();  // matches no slip type: the default slip
    // These come from the cache without Store, so the entry's kind and reading have no effect. Var
    // asks for a text variable, which means a Cache entry of kind Integer would pass the
    // compile-time check and then throw here. While the session has no cache, GetCS returns the
    // table's default.
    for (const TParameterSpec& s : kParameters)
        if (s.pass == ParamPass::Cache)
            Var<QString>(p, s) = GetCS(QLatin1String(s.name), QString::fromUtf8(s.def));

    // Emptied before ReadSources, which writes just the keys it finds. Otherwise a key that has
    // since been removed from the database would survive from the previous load.
    InsuranceExtraAmountKeys.fill(QString());
    // Has to be cleared before ReadSources for the same reason: the rows can turn it on but not
    // off.
    RailwayInsuredCategoryExists = false;
    ReadSources(p);
    // Has to follow ReadSources twice over: the item id IC_SFDM comes from its rows, and its query
    // must be closed by then. Called earlier, it would price the default item 0.
    CardFeeItemPrice = ReadCardFeePrice(p.IC_SFDM);
    SiteHospitalId = LoginSession.ServerHospitalId;

    // Compares with exactly "Y". The parameter is trimmed but not upper-cased, so "y" leaves the
    // folder unread, and LedDisplayDir then keeps whatever it held before.
    if (p.SF_LEDDISPJK == QLatin1String("Y")) ReadLedDisplayDir();
    // This switch uses "1" with the default "0", not Y and N, so a stored "Y" does not turn it on.
    // Both tests need the values that ReadSources has just brought in.
    if (p.SF_SFQYDZQB == QLatin1String("1")) ReadEWalletDir();
    ReadRegistrationPresets();
}

void ReadLedDisplayDir() {
    // Cleared first, so that an exception escaping from the call below leaves no folder at all
    // instead of the one from an earlier load.
    LedDisplayDir.clear();
    LedDisplayDir =
        ReadFolderSetting(QStringLiteral("leddispjk.ini"), QStringLiteral("LDJK"), QStringLiteral("DIR"));
}

// Works like ReadLedDisplayDir, but takes its key straight from login.ini in the program folder
// and not from LoginIniSettings, so a change to the file takes effect at the next load.
void ReadEWalletDir() {
    EWalletDir.clear();
    EWalletDir =
        ReadFolderSetting(QStringLiteral("login.ini"), QStringLiteral("OTHER"), QStringLiteral("DZQBDIR"));
}
