#include "foundation/text/gbk.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_parameterloader {

namespace {

// Any variable of the table as text: numbers in their shortest form, two numbers as "x,y".
QString ValueOf(const QString& name) {
    for (const TParameterSpec& s : ParameterTable()) {
        if (name != QLatin1String(s.name) || s.pass == ParamPass::Remark) continue;
        return std::visit(
            [](auto member) -> QString {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, QString TLoadedParameters::*>)
                    return LoadedParameters.*member;
                else if constexpr (std::is_same_v<M, int TLoadedParameters::*> ||
                                   std::is_same_v<M, double TLoadedParameters::*>)
                    return QString::number(LoadedParameters.*member);
                else if constexpr (std::is_same_v<M, Money TLoadedParameters::*>)
                    return (LoadedParameters.*member).toString(2);
                else if constexpr (std::is_same_v<M, TParamPair TLoadedParameters::*>)
                    return QString::number((LoadedParameters.*member).X) + u',' +
                           QString::number((LoadedParameters.*member).Y);
                else
                    return LoginIniSettings.*member;
            },
            s.target);
    }
    ADD_FAILURE() << "no parameter " << name.toStdString();
    return {};
}

struct Case {
    const char* name;
    const char* stored;  // nullptr: no row
    const char* expected;
};

// Each test works on its own parameter rows, the operators 9001 and 9002 and a program folder of
// its own; the system rows of the database are set aside and put back.
class Loader : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec(
            "create table kv_saved_xtcs00 as select * from XT_XTCS00; delete from XT_XTCS00;"
            " delete from XT_YHCS00 where YGBH00 in (9001, 9002);"
            " delete from BM_YBBCLX; delete from IC_YBBRLB; delete from BM_YYSFXM");
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        savedFolder_ = ProgramFolder();
        SetProgramFolder(folder_.path());
        LoadedParameters = TLoadedParameters();
        LoginIniSettings = TLoginIniSettings();
        LoginSession.OperatorId = 9001;
        LoginSession.HospitalId = QStringLiteral(" 001 ");
        LoginSession.ServerHospitalId = QStringLiteral("H-77");
        LoginSession.ParamCache = nullptr;
        LedDisplayDir = EWalletDir = QStringLiteral("untouched");
    }
    void TearDown() override {
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        LoginIniSettings = savedIni_;
        SetProgramFolder(savedFolder_);
        testdb::exec(
            "delete from XT_XTCS00; insert into XT_XTCS00 select * from kv_saved_xtcs00; drop table "
            "kv_saved_xtcs00;"
            " delete from XT_YHCS00 where YGBH00 in (9001, 9002)");
        DbTest::TearDown();
    }
    static void SystemRow(const QString& name, const QString& value, const QString& remark = QString()) {
        testdb::exec(
            QStringLiteral("insert into XT_XTCS00 (NAME00, VALUE0, BZ0000) values ('%1', '%2', '%3')")
                .arg(name, value, remark));
    }
    static void OperatorRow(int op, const QString& name, const QString& value) {
        testdb::exec(QStringLiteral("insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (%1, '%2', '%3')")
                         .arg(op)
                         .arg(name, value));
    }
    TempFolder folder_;
    QString savedFolder_;
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
    TLoginIniSettings savedIni_;
};

TEST_F(Loader, WithoutRowsEveryKindHasItsDefault) {
    LoadParameters();
    const Case defaults[] = {
        {"SF_FPGS00", nullptr, "0"},
        {"SF_BRGKSFXSMMK", nullptr, "Y"},
        {"SF_GHLBBH", nullptr, "-100000"},
        {"SF_YJJTKQKYSPZSZ", nullptr, "$00FFB9DC"},
        {"SF_JMYBNFCS", nullptr, "0701-0630 "},
        {"SF_TJKSSJ", nullptr, "08:00:00"},
        {"XT_SGLRKH", nullptr, "Y"},
        {"SF_MZBLH0", nullptr, ""},
        {"SF_SFSYYBYKT", nullptr, "Y"},
        {"SF_SFYDDYJ", nullptr, "N"},
        {"SF_SFXMYBJK", nullptr, "N"},
        {"SF_KP_SFQDZRXDTS", nullptr, "200"},
        {"SF_YJXMYXTS", nullptr, "7"},
        {"ZY_JSSRTDXXTJBBCFLS", nullptr, "8"},
        {"SF_KP_FPZRDYMS", nullptr, "1"},
        {"SF_SFCKJDDW", nullptr, "1"},
        {"SF_JMYBSCJG", nullptr, "2"},
        {"YF_CFMXJE_SRWS", nullptr, "2"},
        {"YF_CFMXJE_CZFS", nullptr, "0"},
        {"SF_FPHeigh", nullptr, "97.1"},
        {"SF_GHDHeigh", nullptr, "85.73"},
        {"SF_PageWidth", nullptr, "210"},
        {"SF_YJJFXJZFZDXE", nullptr, "100.00"},
        {"SF_ZHBJJE", nullptr, "0.00"},
        {"SF_NNGHDTL", nullptr, "10,10"},
        {"SF_RQDBOTTOMRIGHT", nullptr, "0,0"},
        {"MZ_FPGS00", nullptr, "12,10"},
        {"XT_JEQZ00", nullptr, "0.00"},
        {"XT_YBJEQZ", nullptr, "0.00"},
        {"MZSF_FYBXJJZYXQC", nullptr, "N"},
        {"YS_CFDYEKJZBZ", nullptr, "N"},
        {"SF_CGXESFYXQR", nullptr, "N"},
        {"MZSF_YJJGHFB", nullptr, ""},
        {"RTNRUM", nullptr, "10"},
        {"SF_SFDYYJJTK", nullptr, "Y"},
        {"NEWFPGS", nullptr, ""},
        {"SF_QYKPXT", nullptr, "N"},
        {"SF_DZQBSFZYJJ", nullptr, "Y"},
        {"SF_YXSYDZQB", nullptr, "N"},
        {"SF_GHDLX0", nullptr, "001"},  // the trimmed hospital id
    };
    for (const Case& c : defaults) EXPECT_EQ(ValueOf(c.name), c.expected) << c.name;
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(LoadedParameters.SF_MZSFJJBSJ).hasMatch());
    EXPECT_EQ(SiteHospitalId, "H-77");
    EXPECT_FALSE(RailwayInsuredCategoryExists);
    EXPECT_TRUE(CardFeeItemPrice.isZero());
    for (const QString& key : InsuranceExtraAmountKeys) EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(LedDisplayDir, "untouched");  // devices off: the folders are not read
    EXPECT_EQ(EWalletDir, "untouched");
}

// One system row at a time, read by its parameter's kind; values of the wrong form give the default.
TEST_F(Loader, SystemValuesAreConvertedByKind) {
    const Case cases[] = {
        {"SF_YBSFYGSSYLB", " Y ", " Y "},    // text as stored
        {"SF_BJJESFBKKQFJE", " Y ", "Y"},    // text trimmed
        {"SF_ZZJESFYXJTK", " n ", "N"},      // text trimmed and upper-cased
        {"SF_TKAZFFS", " Y", " Y"},          // flag as stored: " Y" is not on
        {"SF_SFXMYBJK", " Y ", "Y"},         // flag trimmed
        {"SF_KFSFKQ", "y", "y"},             // "y" is not on ...
        {"SF_SFYDDYJ", " y ", "Y"},          // ... except where the flag is upper-cased
        {"SF_KP_SFQDZRXDTS", "35", "35"},    // integer
        {"SF_YJXMYXTS", "seven", "7"},       // not a number: the default
        {"ZY_JSSRTDXXTJBBCFHS", " ", "25"},  // blank: the default
        {"GHYXTS", " 3 ", "3"},              // integer of the trimmed text
        {"SF_SFCKJDDW", "x", "1"},
        {"YF_CFMXJE_SRWS", "3", "3"},   // small integer
        {"YF_CFZJE_CZFS", "257", "1"},  // kept to its low 8 bits
        {"YF_YZMXJE_SRWS", "two", "2"},
        {"SF_FPWidth", "180.5", "180.5"},  // number
        {"SF_GHDHeigh", "wide", "85.73"},
        {"SF_NEWFPHeigh", "", "106.1"},
        {"SF_LSCFHJBRYF", " 4.5 ", "4.5"},
        {"SF_MZYJJXZ", " 500.5 ", "500.50"},  // amount of money
        {"SF_MZYJJXZ", "many", "0.00"},
        {"SF_YJJFXJZFZDXE", " ", "100.00"},
        {"XT_BRBYKFB", " 12.5 ", "12.5"},  // number where blank or bad text is 0
        {"SF_XMYBZLFID", "abc", "0"},
        {"MZSF_FYBXJJZYXQC", "GX", "G"},   // character
        {"SF_YJJGHFYDJQDQYBZH", "", "N"},  // no character: the default stays
        {"YJ_XMCXZJTF", " y", "Y"},
        {"SF_CGXESFYXQR", " Yes", "Y"},
        {"YS_CFDYEKJZBZ", " yes", "Y"},  // first character "Y" or else "N"
        {"YJ_CXDCXMCXCF", "Q", "N"},
        {"XT_JEQZ00", " 角 ", "0.0"},  // rounding masks
        {"XT_JEQZ00", "分", "0.00"},
        {"XT_YBJEQZ", "元", "0.00"},
        {"MZSF_YJJGHFB", " 01,02 ", ",01,02,"},  // bracketed list
        {"SF_NNGHDTL", "15,20", "15,20"},        // two numbers
        {"SF_NNGHDTL", "15,123", "15,12"},       // y from two characters after the comma
        {"SF_RQDTOPLEFT", "20", "0,20"},         // no comma: x 0, y from the start
        {"SF_RQDBOTTOMRIGHT", "100,12345", "100,1234"},
        {"SF_RQDBOTTOMRIGHT", "123456", "0,1234"},
        {"MZ_FPGS00", "a,9", "12,9"},  // a part that is no number keeps 12 or 10
        {"MZ_FPGS00", "11,", "11,10"},
        {"MZ_FPGS00", "15", "12,15"},  // no comma: the number is the left margin
        {"SF_GHDLX0", " 9 ", "9"},
        {"SF_MZSFJJBSJ", " 17:30:00 ", "17:30:00"},
        {"SF_FYQDBZXXNR", " v ", " v "},
    };
    for (const Case& c : cases) {
        testdb::exec("delete from XT_XTCS00");
        LoadedParameters = TLoadedParameters();
        SystemRow(c.name, c.stored);
        LoadParameters();
        EXPECT_EQ(ValueOf(c.name), c.expected) << c.name << " stored \"" << c.stored << '"';
    }
}

TEST_F(Loader, NamesMatchExactlyAndRemarksAreSeparateVariables) {
    SystemRow("sf_fpwidth", "1");       // another letter case: not the parameter
    SystemRow("SF_FPHeigh ", "1");      // trailing blank: not the parameter
    SystemRow("HZSRF0", "system row");  // an operator parameter is not read from the system table
    SystemRow("SF_XZXGTBLBCS", "3", " remark ");
    SystemRow("SF_FYQDBZXXNR", "value", " note ");
    OperatorRow(9001, "SF_PageWidth", "1");  // nor a system parameter from the operator's rows
    LoadParameters();
    EXPECT_EQ(LoadedParameters.SF_FPWidth, 179);
    EXPECT_EQ(LoadedParameters.SF_FPHeigh, 97.1);
    EXPECT_EQ(LoadedParameters.HZSRF0, "");
    EXPECT_EQ(LoadedParameters.SF_PageWidth, 210);
    EXPECT_EQ(LoadedParameters.SF_XZXGTBLBCS, 3);
    EXPECT_EQ(LoadedParameters.SF_XZXGTBLBCS_BZ0000, "remark");
    EXPECT_EQ(LoadedParameters.SF_FYQDBZXXNR, "value");
    EXPECT_EQ(LoadedParameters.SF_FYQDBZXXNR_BZ0000, "note");
}

TEST_F(Loader, SystemRowsLeftOutKeepOrResetByParameter) {
    SystemRow("SF_FPWidth", "180");  // kept when its row goes
    SystemRow("SF_FPLEFT", "20");    // back to its default at every load
    SystemRow("SF_DYQBFP", "Y");
    SystemRow("SF_SFCKJDDW", "3");
    LoadParameters();
    EXPECT_EQ(LoadedParameters.SF_FPLEFT, 20);
    testdb::exec("delete from XT_XTCS00");
    LoadParameters();
    EXPECT_EQ(LoadedParameters.SF_FPWidth, 180);
    EXPECT_EQ(LoadedParameters.SF_FPLEFT, 10);
    EXPECT_EQ(LoadedParameters.SF_DYQBFP, "N");
    EXPECT_EQ(LoadedParameters.SF_SFCKJDDW, 1);
}

TEST_F(Loader, OperatorPassAndUserSwitch) {
    OperatorRow(9001, "NEWFPGS", " Y ");
    OperatorRow(9001, "SF_QYKPXT", "Y");
    OperatorRow(9001, "HZSRF0", " 拼音 ");
    OperatorRow(9001, "SF_USER_PageWidth", " 200 ");
    OperatorRow(9001, "RTNRUM", "20 ");
    OperatorRow(9001, "FZSRF0", "名称");
    OperatorRow(9001, "rtnrum", "99");  // names compare with their letter case
    OperatorRow(9002, "MZFP00", "N");
    LoadParameters();
    EXPECT_EQ(LoadedParameters.NEWFPGS, "Y");
    EXPECT_EQ(LoadedParameters.SF_QYKPXT, "Y");
    EXPECT_EQ(LoadedParameters.HZSRF0, QStringLiteral("拼音"));
    EXPECT_EQ(LoadedParameters.SF_USER_PageWidth, " 200 ");  // as stored
    EXPECT_EQ(LoadedParameters.RTNRUM, 20);
    EXPECT_EQ(LoadedParameters.MZFP00, "");

    // The next operator has only MZFP00: the two per-load values are reset, the rest stay.
    LoginSession.OperatorId = 9002;
    LoadParameters();
    EXPECT_EQ(LoadedParameters.NEWFPGS, "");
    EXPECT_EQ(LoadedParameters.SF_QYKPXT, "N");
    EXPECT_EQ(LoadedParameters.MZFP00, "N");
    EXPECT_EQ(LoadedParameters.HZSRF0, QStringLiteral("拼音"));
    EXPECT_EQ(LoadedParameters.RTNRUM, 20);
    EXPECT_EQ(LoadedParameters.FZSRF0, QStringLiteral("名称"));

    LoginSession.OperatorId = 4242;  // an operator nobody knows: nothing of his, nothing fails
    EXPECT_NO_THROW(LoadParameters());
    EXPECT_EQ(LoadedParameters.MZFP00, "N");
}

TEST_F(Loader, OperatorPrintersFillOnlyBlankOnes) {
    LoginIniSettings.InvoicePrinter = QStringLiteral("INI发票");
    LoginIniSettings.SlipPrinter = QStringLiteral("  ");
    OperatorRow(9001, "SF_FPPrinterM", "OpFP");
    OperatorRow(9001, "SF_GHDPrinterM", "OpGHD");
    OperatorRow(9001, "SF_YBPrinterM", "YB1");
    LoadParameters();
    EXPECT_EQ(LoginIniSettings.InvoicePrinter, QStringLiteral("INI发票"));  // Login.INI wins
    EXPECT_EQ(LoginIniSettings.SlipPrinter, "OpGHD");                       // a blank one takes it
    EXPECT_EQ(LoginIniSettings.OtherPrinter, "");
    EXPECT_EQ(LoadedParameters.SF_YBPrinterM, "YB1");
    testdb::exec("update XT_YHCS00 set VALUE0 = 'YB2' where YGBH00 = 9001 and NAME00 = 'SF_YBPrinterM'");
    LoadParameters();
    EXPECT_EQ(LoadedParameters.SF_YBPrinterM, "YB1");  // taken only while still blank
}

TEST_F(Loader, DerivedValues) {
    testdb::exec(
        "insert into BM_YBBCLX (YBYLZD, YBBL00) values ('YBYL02', 'tcje'), ('YBYL13', ' k13'), ('YBYL14', "
        "'x'),"
        " ('YBYL00', 'y');"
        " insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (3, 'Z', '铁路医保'), (3, 'A', '市医保');"
        " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (12, '诊疗卡押金', 5.5), (13, '病历本', 1)");
    SystemRow("IC_SFDM", " 12 ");
    LoadParameters();
    EXPECT_EQ(LoadedParameters.IC_SFDM, 12);
    EXPECT_EQ(CardFeeItemPrice, Money::parse("5.5"));
    EXPECT_TRUE(RailwayInsuredCategoryExists);
    EXPECT_EQ(InsuranceExtraAmountKeys[2], "tcje");
    EXPECT_EQ(InsuranceExtraAmountKeys[13], " k13");  // as stored
    for (int n : {0, 1, 3, 12}) EXPECT_EQ(InsuranceExtraAmountKeys[n], "") << n;

    testdb::exec("delete from BM_YBBCLX; delete from IC_YBBRLB where YBLB00 = 'Z'; delete from XT_XTCS00");
    LoginSession.ServerHospitalId = QStringLiteral("H-78");
    LoadParameters();
    EXPECT_TRUE(CardFeeItemPrice.isZero());  // IC_SFDM back to 0: no such item
    EXPECT_FALSE(RailwayInsuredCategoryExists);
    EXPECT_EQ(InsuranceExtraAmountKeys[2], "");
    EXPECT_EQ(SiteHospitalId, "H-78");
}

TEST_F(Loader, CacheParameters) {
    Tparameter cache;
    cache.append({QStringLiteral("SF_YXSYDZQB"), QStringLiteral("Y")});
    cache.append({QStringLiteral("SF_SFTSJZSX"), QStringLiteral("1,2")});
    LoginSession.ParamCache = &cache;
    LoadParameters();
    EXPECT_EQ(LoadedParameters.SF_YXSYDZQB, "Y");
    EXPECT_EQ(LoadedParameters.SF_SFTSJZSX, "1,2");
    EXPECT_EQ(LoadedParameters.SF_DZQBSFZYJJ, "Y");
}

TEST_F(Loader, DeviceFoldersAndRegistrationPresets) {
    folder_.write("LEDDISPJK.INI", gbk::encode(QStringLiteral("[LDJK]\r\nDIR=D:\\LED\\\r\n")));
    folder_.write("Login.INI",
                  gbk::encode(QStringLiteral("[OTHER]\r\nDZQBDIR=D:\\DZQB\r\n[特殊挂号]\r\n费别=自费\r\n")));
    SystemRow("SF_LEDDISPJK", "y");  // only "Y" switches the display on
    SystemRow("SF_SFQYDZQB", "Y");   // only "1" switches the e-wallet on
    LoadParameters();
    EXPECT_EQ(LedDisplayDir, "untouched");
    EXPECT_EQ(EWalletDir, "untouched");
    EXPECT_EQ(RegistrationPresets.FeeCategory, QStringLiteral("自费"));  // read as the last step

    testdb::exec(
        "update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'SF_LEDDISPJK';"
        " update XT_XTCS00 set VALUE0 = ' 1 ' where NAME00 = 'SF_SFQYDZQB'");
    LoadParameters();
    EXPECT_EQ(LedDisplayDir, "/LED/");
    EXPECT_EQ(EWalletDir, "/DZQB");  // used as written: no separator added

    QFile::remove(folder_.file("LEDDISPJK.INI"));
    folder_.write("Login.INI", QByteArray("[OTHER]\r\nDZQBDIR=\r\n"));
    ReadLedDisplayDir();
    ReadEWalletDir();
    EXPECT_EQ(LedDisplayDir, ProgramFolder());  // no file, or no value: the program folder
    EXPECT_EQ(EWalletDir, ProgramFolder());
    EXPECT_TRUE(ProgramFolder().endsWith(u'/'));
}

}  // namespace

// A new database starts with a row for every system parameter, holding the value the loader would
// otherwise fall back to.
class RequiredParameterRows : public DbTest {};

TEST_F(RequiredParameterRows, HoldTheLoaderDefaults) {
    int checked = 0;
    for (const TParameterSpec& spec : ParameterTable()) {
        if (spec.pass == ParamPass::Operator || spec.pass == ParamPass::Remark || spec.kind == ParamKind::Mask ||
            spec.kind == ParamKind::LoginPrinter || !spec.def)
            continue;
        // The demo hospital turns these on.
        if (QLatin1String(spec.name) == QLatin1String("SF_SFCLYBJKDFS") || QLatin1String(spec.name) == QLatin1String("XT_TJGHLB") ||
            QLatin1String(spec.name) == QLatin1String("SF_LSCFSFNFSRBRXM") || QLatin1String(spec.name) == QLatin1String("SF_PJHSC0") ||
            QLatin1String(spec.name) == QLatin1String("SF_XZXGTBLBCS") || QLatin1String(spec.name) == QLatin1String("SF_PJGDZS") ||
            QLatin1String(spec.name) == QLatin1String("SF_ZHWHQX") || QLatin1String(spec.name) == QLatin1String("SF_SFQYPYYBJK") ||
            QLatin1String(spec.name) == QLatin1String("SF_PYYBSFSFJYYBDY") || QLatin1String(spec.name) == QLatin1String("SF_SFQYPYJMYBJK") ||
            QLatin1String(spec.name) == QLatin1String("IC_SFDM") || QLatin1String(spec.name) == QLatin1String("SF_MZRSRBBSFXSJZKYJ") ||
            QLatin1String(spec.name) == QLatin1String("SF_XEXMHZMXBZDY") || QLatin1String(spec.name) == QLatin1String("SF_ZFJSSFYXQZHTK") ||
            QLatin1String(spec.name) == QLatin1String("SF_YJCXDYMBID"))
            continue;
        const QString stored = testdb::scalar(
            QString("select coalesce(VALUE0, '') || '|' || SYXT00 from XT_XTCS00 where NAME00 = '%1'").arg(spec.name));
        EXPECT_EQ(stored, QString::fromUtf8(spec.def) + "|4") << spec.name;
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

}  // namespace test_parameterloader
