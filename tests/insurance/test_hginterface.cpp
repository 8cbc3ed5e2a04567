// The railway interface against its simulated library: the login, the card, calls by position and
// the reads of their results, the reversal of a settlement with its journal, gtyb.ini's bad forms
// and each failure the library can give, checked by what the simulator's journal says was sent.
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "platform/hginterface/hginterface.h"
#include "testdb.h"

#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>

namespace test_hginterface {
namespace {

QByteArray testIni() {
    QFile f(qEnvironmentVariable("KAVREL_SOURCE_DIR") + QStringLiteral("/tests/insurance/gtyb.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char* kScenario =
    "[login]\nstaff_id=GT0001\nstaff_pwd=gt1234\n[card]\ncard_no= GT20260001 \n"
    "[functions]\nquery=130601\nreverse=130502,130504,160104\n"
    "[F110101]\nrun=1\nrow1=indi_id=GT-P1|name=广铁一|idcard=440100|insr_code=BX1|corp_name=广铁|last_balance=188.50|extra=x\n"
    "[F140101]\nrun=1\nvalues=disease_count=2\n"
    "[settlement GTLS1]\npatient=GT-P1\nsubscheme=13\ntotal=27.50\n"
    "item1=medi_item_type=1|his_item_code=50001|his_item_name=阿莫西林胶囊|money=12.50|serial_fee=1\n"
    "item2=medi_item_type=2|his_item_code=1007|his_item_name=血常规|money=15.00|serial_fee=2\n"
    "[settlement GTLS6]\npatient=GT-P6\nsubscheme=16\ntotal=5.00\n"
    "item1=medi_item_type=2|his_item_code=1010|his_item_name=冲正|money=-5.00|serial_fee=1\n"
    "item2=medi_item_type=2|his_item_code=1011|his_item_name=注射|money=10.00|serial_fee=2\n"
    "[settlement GTLS0]\npatient=GT-P0\nsubscheme=13\ntotal=1.00\n";

class RailwayInterface : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        setenv("KAVREL_HG_DIR", QFile::encodeName(sim.path()).constData(), 1);
        SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
        scenario(kScenario);
        ini.write("gtyb.ini", testIni());
        hg.SetIniPath(ini.file("gtyb.ini"));
        DialogHook::activate();
        DialogHook::clear();
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.OperatorId = 1;
        testdb::exec("delete from SF_GTYBCXJL; delete from SF_GTYBDJ where BRID00 in (9891, 9896)");
        testdb::exec("insert into SF_GTYBDJ (BRID00, JZDH00, CXZT00, PWYXLH, PWYLX0, PZJE00, PGRBH0, PGRZH0) values"
                     " (9891, 1, '1', 'GTLS1', '13', 27.50, 'GT-P1', 10), (9896, 2, '1', 'GTLS6', '16', 5.00, 'GT-P6', 0),"
                     " (9891, 3, '1', 'GTLS0', '13', 1.00, 'GT-P0', 0)");
    }
    void TearDown() override {
        hg.ReleaseHgInterface();
        SetHgLibraryPath(QString());
        unsetenv("KAVREL_HG_DIR");
        DialogHook::clear();
        testdb::exec("delete from SF_GTYBCXJL; delete from SF_GTYBDJ where BRID00 in (9891, 9896)");
        DbTest::TearDown();
    }
    void scenario(const QByteArray& text) { sim.write("hg-sim.ini", text); }
    void failAt(const QByteArray& fail) { scenario(QByteArray(kScenario) + "[fail]\n" + fail + "\n"); }
    // gtyb.ini as it is with a text replaced; resetIni() puts the test copy back.
    void resetIni() { ini.write("gtyb.ini", testIni()); }
    void iniWith(const QString& from, const QString& to) {
        QFile f(ini.file("gtyb.ini"));
        QString text = f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
        f.close();
        text.replace(from, to);
        ini.write("gtyb.ini", gbk::encode(text));
    }
    QStringList journal() {
        QFile f(sim.file("hg-sim.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return lines;
    }
    QStringList journalOf(const QString& call) {
        QStringList out;
        const QRegularExpression re(QStringLiteral("^%1 \\d+ ?").arg(call));
        for (QString l : journal())
            if (l.startsWith(call + u' ')) out << l.remove(re);
        return out;
    }
    void forgetJournal() { QFile::remove(sim.file("hg-sim.log")); }
    QStringList boxes() {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u'|' + s.text;
        return out;
    }
    bool login() {
        if (!hg.LoadHgFunctionTable() || !hg.InitHgInterface()) return false;
        forgetJournal();
        return true;
    }
    TBridgeParams paramsOf(int index, const QStringList& values) {
        hg.LoadHgParamNames(index);
        TBridgeParams p{{QString(), QString()}};
        for (int k = 1; k < hg.ParamNames.size(); ++k) p.append({hg.ParamNames[k], values.value(k - 1)});
        p.append({QString(), QString()});
        return p;
    }
    QString call(int index, const QStringList& values) {
        const TBridgeParams p = paramsOf(index, values);
        return hg.CallHgFunction(index, p, int(p.size()) - 2);
    }
    QString callRows(int index, const QStringList& values, int functionNo = 0) {
        const TBridgeParams p = paramsOf(index, values);
        return hg.CallHgFunctionWithRows(index, p, int(p.size()) - 2, functionNo);
    }
    QString refund(const char* serial, const char* sub, qint64 patient) {
        return hg.RefundHgSettlement(QString::fromUtf8(serial), QString::fromUtf8(sub), patient);
    }

    TempFolder sim, ini;
    THgInterface hg{SchemeBridges()};
    ISchemeBridges& shared = SchemeBridges();
};

// The login sends the account of gtyb.ini and never writes the password; the card read takes the
// card's trimmed number and sets the reader's port only when COM says one.
TEST_F(RailwayInterface, LoginAndCardRead) {
    ASSERT_TRUE(hg.LoadHgFunctionTable());
    ASSERT_TRUE(hg.InitHgInterface());
    EXPECT_EQ(journalOf("init"), QStringList{"127.0.0.1 7001 /hgyb/servlet = 1"});
    EXPECT_EQ(journalOf("start"), QStringList{"0 = 0"});
    EXPECT_EQ(journalOf("putcol"), QStringList({"staff_id=GT0001 = 0", "staff_pwd=*** = 0"}));
    EXPECT_EQ(hg.HospitalNo, "440100001");
    EXPECT_EQ(hg.HospitalName, "示范市第一人民医院");
    ASSERT_TRUE(hg.ReadHgInsuranceCard());
    EXPECT_EQ(hg.RailwayCardNumber, "GT20260001");
    EXPECT_TRUE(journalOf("set_ic_commport").isEmpty());
    for (const QString& line : journal()) EXPECT_FALSE(line.contains("gt1234")) << (line).toStdString();

    iniWith("COM=0", "COM=3");
    failAt("at=run\nfunction=200900");
    ASSERT_TRUE(hg.InitHgInterface());
    EXPECT_FALSE(hg.ReadHgInsuranceCard());
    EXPECT_TRUE(hg.RailwayCardNumber.isEmpty());  // emptied at the start of every read
    EXPECT_EQ(journalOf("set_ic_commport"), QStringList{"3 = 1"});
    EXPECT_TRUE(boxes().last().startsWith("错误|读广铁医保卡失败!,详细信息:运行失败"));
    // Each initialisation releases the object before it.
    EXPECT_EQ(journalOf("destoryinterface").size(), 1);
}

// Each failing step of the initialisation: its box, no login, the object released.
TEST_F(RailwayInterface, InitialisationFailures) {
    struct Case {
        const char* what;
        QByteArray fail;
        QString library;  // empty: the simulator
        const char* box;
        bool released;
    } cases[] = {
        {"no handle", "at=newinterface", {}, "系统错误|HG_Interface初始化系统操作异常!", false},
        {"init below 1", "at=init\nmode=below1", {}, "系统错误|HG_Interface初始化系统操作异常,Start失败!", true},
        {"start refused", "at=start\nfunction=0", {}, "系统错误|启动登陆中心接口失败!", true},
        {"login refused", "at=run\nfunction=0\nmode=below1", {}, "系统错误|登陆中心失败!", true},
        {"library missing", "", QStringLiteral("/nonexistent/libHG_interface.so"),
         "系统错误|HG_Interface初始化系统操作异常!\n找不到文件/nonexistent/libHG_interface.so", false},
        {"function missing", "", QStringLiteral(KAVREL_BIN_DIR "/libKpJk.so"), "系统错误|HG_Interface初始化系统操作异常!\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THgInterface fresh(SchemeBridges());
        fresh.SetIniPath(ini.file("gtyb.ini"));
        if (!c.library.isEmpty()) SetHgLibraryPath(c.library);
        failAt(c.fail);
        forgetJournal();
        DialogHook::clear();
        ASSERT_TRUE(fresh.LoadHgFunctionTable());
        EXPECT_FALSE(fresh.InitHgInterface());
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_TRUE(boxes().first().startsWith(QString::fromUtf8(c.box))) << (boxes().first()).toStdString();
        EXPECT_EQ(journalOf("destoryinterface").size(), c.released ? 1 : 0);
        EXPECT_EQ(fresh.Handle(), 0);
        if (QString(c.what) == "function missing") {
            EXPECT_TRUE(boxes().first().contains("newinterface"));
        }
        SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
    }
}

// gtyb.ini missing or broken ends the operation with its box before the library is called.
TEST_F(RailwayInterface, BrokenIniFiles) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        bool table, init;
        const char* box;
    } cases[] = {
        {"missing", nullptr, nullptr, false, false, "提示|找不到医保接口配置文件gtyb.ini,不能连接该接口!"},
        {"FUNCCOUNT abc", "FUNCCOUNT=20", "FUNCCOUNT=abc", false, true, "'abc' is not a valid integer value"},
        {"FUNCCOUNT beyond bounds", "FUNCCOUNT=20", "FUNCCOUNT=99999999", false, true, "超出范围"},
        {"PARAMCOUNT beyond bounds", "PARAMCOUNT=14", "PARAMCOUNT=100000", false, true, "超出范围"},
        {"FUNCNO abc", "FUNCNO=130601", "FUNCNO=13o601", false, true, "'13o601' is not a valid integer value"},
        {"PORT 12a", "PORT=7001", "PORT=12a", true, false, "错误|gtyb.ini [SERVER] PORT: '12a' is not a valid integer value"},
        {"COM x", "COM=0", "COM=x", true, false, "'x' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THgInterface fresh(SchemeBridges());
        resetIni();
        if (c.from) {
            iniWith(c.from, c.to);
            fresh.SetIniPath(ini.file("gtyb.ini"));
        } else {
            fresh.SetIniPath(ini.file("absent.ini"));
        }
        forgetJournal();
        DialogHook::clear();
        EXPECT_EQ(fresh.LoadHgFunctionTable(), c.table);
        if (c.table) {
            EXPECT_EQ(fresh.InitHgInterface(), c.init);
        }
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_TRUE(boxes().first().contains(QString::fromUtf8(c.box))) << (boxes().first()).toStdString();
        if (!c.init) {
            EXPECT_TRUE(journal().isEmpty());
        }
        fresh.ReleaseHgInterface();
    }
    // A missing FUNCn names section "0": its counts are 0. Fewer positions than a caller asks for:
    // the call says which, and nothing is sent.
    resetIni();
    iniWith("FUNC5=结算结果", "");
    iniWith("FUNCCOUNT=20", "FUNCCOUNT=18");
    ASSERT_TRUE(login());
    DialogHook::clear();
    EXPECT_EQ(hg.FunctionTable.size(), 19);
    EXPECT_EQ(hg.FunctionTable[5].Section, "0");
    EXPECT_EQ(hg.FunctionTable[5].ParamCount, 0);
    EXPECT_EQ(refund("GTLS1", "13", 9891), "0");
    EXPECT_TRUE(boxes().first().contains("gtyb.ini中没有第19个业务功能(共18个)")) << (boxes().first()).toStdString();
    EXPECT_TRUE(journalOf("start").isEmpty());
}

// gtyb.ini is read again when it changes, not at every look.
TEST_F(RailwayInterface, IniReadAgainOnlyWhenChanged) {
    ASSERT_TRUE(hg.LoadHgFunctionTable());
    EXPECT_EQ(hg.FunctionTable[19].FuncNo, 130601);
    iniWith("FUNCNO=130601\r\nPARAMCOUNT=2", "FUNCNO=130699\r\nPARAMCOUNT=2");
    ASSERT_TRUE(hg.LoadHgFunctionTable());
    EXPECT_EQ(hg.FunctionTable[19].FuncNo, 130699);
}

// Calls as the callers make them: what each step's failure gives and shows, and what was sent.
TEST_F(RailwayInterface, CallResults) {
    struct Case {
        const char* what;
        QByteArray fail;
        bool rows;
        const char* result;
        const char* box;  // nullptr: none
        int puts;         // putcol lines sent
    } cases[] = {
        {"a plain call", "", false, "1", nullptr, 3},
        {"start refused", "at=start", false, "-1", "错误|操作失败!,Start操作异常！,详细信息:启动功能失败", 0},
        {"start refused, with rows", "at=start", true, "-1", "错误|操作失败!,Start操作异常！,详细信息:", 0},
        {"a column refused", "at=putcol\nname=hospital_id", false, "-1", "错误|操作失败!,调用传参函数时错误,详细信息:参数hospital_id不正确", 2},
        {"a column refused, with rows", "at=putcol\nname=subscheme", true, "-1", "错误|操作失败!,调用传参函数时错误,详细信息:", 3},
        {"run negative", "at=run", false, "0", "错误|操作失败!,运行实例时错误,详细信息:运行失败", 3},
        {"run negative, with rows", "at=run", true, "-1", "错误|操作失败!,运行实例时错误,详细信息:运行失败", 3},
        {"run 2", "at=run\nmode=run2", false, "2", nullptr, 3},
    };
    ASSERT_TRUE(login());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failAt(c.fail);
        forgetJournal();
        DialogHook::clear();
        const QStringList values{"GT20260001", "440100001", "11"};
        EXPECT_EQ(c.rows ? callRows(1, values) : call(1, values), c.result);
        if (c.box) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes()[0].startsWith(QString::fromUtf8(c.box))) << (boxes()[0]).toStdString();
        } else {
            EXPECT_TRUE(boxes().isEmpty());
        }
        EXPECT_EQ(journalOf("start"), QStringList{c.fail == "at=start" ? "110101 = -1" : "110101 = 0"});
        EXPECT_EQ(journalOf("putcol").size(), c.puts);
    }
    // A slow library is waited for.
    scenario(QByteArray(kScenario) + "[scenario]\ndelayms=30\n");
    EXPECT_EQ(call(1, {"GT20260001", "440100001", "11"}), "1");
    // Without parameters nothing is called.
    forgetJournal();
    scenario(kScenario);
    EXPECT_EQ(call(11, {}), "-1");
    EXPECT_TRUE(journal().isEmpty());
    // A value GBK cannot hold is refused before it is sent.
    DialogHook::clear();
    EXPECT_EQ(call(1, {QStringLiteral("GT\U00020000"), "440100001", "11"}), "-1");
    EXPECT_TRUE(journalOf("putcol").isEmpty());
    EXPECT_TRUE(boxes()[0].contains("含有GBK不能表示的字符")) << (boxes()[0]).toStdString();
    // Input rows: row r gets the row's values 1..DSET_PARAMCOUNT under the column names; a row
    // shorter than that sends blanks, never what lies beyond it.
    forgetJournal();
    shared.BridgeItemRows = {{{0, "x", "1"}, {0, "y", "A01"}, {0, "z", "检查"}}};
    EXPECT_EQ(callRows(11, {}), "1");
    EXPECT_EQ(journalOf("setresultset"), QStringList{"matchinfo = 0"});
    EXPECT_EQ(journalOf("put"), QStringList({"1 his_item_code=1 = 0", "1 his_item_name=A01 = 0", "1 item_code=检查 = 0",
                                             "1 medi_item_type= = 0"}));
}

// What a read leaves in the shared tables: a whole table or none, never part of one nor what an
// earlier call left.
TEST_F(RailwayInterface, ReadResults) {
    ASSERT_TRUE(login());
    ASSERT_EQ(call(1, {"GT20260001", "440100001", "11"}), "1");
    ASSERT_EQ(hg.ReadHgResults(2), "1");
    ASSERT_EQ(shared.BridgeResultTable.size(), 1);
    const TBridgeRow person = shared.BridgeResultTable[0];
    EXPECT_EQ(person.size(), 14);  // the declared columns only; "extra" is not read
    EXPECT_EQ(person[0], qMakePair(QString("indi_id"), QString("GT-P1")));
    EXPECT_EQ(person[13], qMakePair(QString("last_balance"), QString("188.50")));

    struct Case {
        const char* what;
        QByteArray fail;
        const char* box;
    } cases[] = {
        {"zero rows", "at=getrowcount\nmode=zero", nullptr},
        {"row count refused", "at=getrowcount", "错误|操作失败!,setresultset操作异常！,详细信息:"},
        {"row count beyond bounds", "at=getrowcount\nmode=huge", "超过100000行"},
        {"dataset refused", "at=setresultset", "错误|操作失败!,setresultset操作异常！,详细信息:没有数据集personinfo"},
        {"a cell refused", "at=getbyname\nname=corp_name", "错误|操作失败!,getbyname操作异常！,详细信息:没有返回值corp_name"},
        {"a cell without its zero byte", "at=getbyname\nname=corp_name\nmode=nonul", "返回值超过1024字节"},
        {"a cell that is no GBK", "at=getbyname\nname=idcard\nmode=nongbk", "返回值不是GBK文本"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario(kScenario);
        ASSERT_EQ(call(1, {"GT20260002", "440100001", "11"}), "1");
        failAt(c.fail);
        DialogHook::clear();
        shared.BridgeResultTable = {person};
        EXPECT_EQ(hg.ReadHgResults(2), "0");
        EXPECT_TRUE(shared.BridgeResultTable.isEmpty());
        if (c.box) {
            EXPECT_TRUE(!boxes().isEmpty() && boxes()[0].contains(QString::fromUtf8(c.box))) << boxes().join("\n").toStdString();
        } else {
            EXPECT_TRUE(boxes().isEmpty());
        }
    }
    // Returned values alone: the last code; a returned value refused: "0" and the values as before.
    scenario(kScenario);
    ASSERT_EQ(call(14, {"GT-P1", "440100001", "13"}), "1");
    EXPECT_EQ(hg.ReadHgResults(15), "1");
    EXPECT_EQ(shared.BridgeReturnValues, TBridgeRow{qMakePair(QString("disease_count"), QString("2"))});
    failAt("at=getbyname\nname=disease_count");
    DialogHook::clear();
    EXPECT_EQ(hg.ReadHgResults(15), "0");
    EXPECT_TRUE(boxes()[0].startsWith("错误|操作失败!,取返回结果时错误,详细信息:")) << (boxes()[0]).toStdString();
    EXPECT_TRUE(shared.BridgeReturnValues.isEmpty());
    // A successful read of values alone leaves no rows of an earlier read; a call, failed or not,
    // leaves nothing of the read before it.
    scenario(kScenario);
    ASSERT_EQ(call(1, {"GT20260001", "440100001", "11"}), "1");
    ASSERT_EQ(hg.ReadHgResults(2), "1");
    ASSERT_EQ(call(14, {"GT-P1", "440100001", "13"}), "1");
    EXPECT_EQ(hg.ReadHgResults(15), "1");
    EXPECT_TRUE(shared.BridgeResultTable.isEmpty());
    ASSERT_EQ(hg.ReadHgResults(15), "1");
    failAt("at=run\nfunction=110101");
    EXPECT_EQ(call(1, {"GT20260001", "440100001", "11"}), "0");
    EXPECT_TRUE(shared.BridgeReturnValues.isEmpty());
}

// The reversal: 19 finds the settlement, 20 reads its lines, 18 reverses them under the
// sub-scheme's own number for that call only, with a journal row of ours before it.
TEST_F(RailwayInterface, RefundReversesWithItsOwnNumberOnce) {
    ASSERT_TRUE(login());
    EXPECT_EQ(refund("GTLS1", "13", 9891), "1");
    EXPECT_EQ(journalOf("start"), QStringList({"130601 = 0", "130504 = 0"}));
    const QStringList cols = journalOf("putcol");
    ASSERT_EQ(cols.size(), 12);
    EXPECT_EQ(cols.mid(0, 2), QStringList({"hospital_id=440100001 = 0", "serial_no=GTLS1 = 0"}));
    EXPECT_EQ(cols[2], "hospital_id=440100001 = 0");
    EXPECT_EQ(cols[3], "indi_id=GT-P1 = 0");
    EXPECT_EQ(cols[4], "subscheme=13 = 0");
    EXPECT_EQ(cols[5], "serial_no=GTLS1 = 0");
    EXPECT_EQ(cols[7], "staff_id=DEMO = 0");
    EXPECT_EQ(cols[8], "staff_name=演示收费员 = 0");
    EXPECT_TRUE(cols[9].contains(QRegularExpression("^back_time=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d = 0$"))) << (cols[9]).toStdString();
    EXPECT_EQ(cols[11], "acct_pay=10.00 = 0");
    const QStringList puts = journalOf("put");
    ASSERT_EQ(puts.size(), 14);
    EXPECT_EQ(puts[3], "1 money=12.50 = 0");
    EXPECT_EQ(puts[4], "1 back_money=-12.50 = 0");
    EXPECT_EQ(puts[12], "2 serial_fee=2 = 0");
    EXPECT_EQ(testdb::scalar("select string_agg(ZT0000 || ':' || PWYXLH || ':' || JGDM00, ',') from SF_GTYBCXJL"), "1:GTLS1:1");

    // Once reversed, asking again sends nothing and says so.
    forgetJournal();
    EXPECT_EQ(refund("GTLS1", "13", 9891), "1");
    EXPECT_TRUE(journal().isEmpty());

    // 16 sends 160104; a negative line's reversal is its plain negation; then a call of 18 of its
    // own sends gtyb.ini's number again.
    forgetJournal();
    EXPECT_EQ(refund("GTLS6", "16", 9896), "1");
    EXPECT_EQ(journalOf("start"), QStringList({"130601 = 0", "160104 = 0"}));
    EXPECT_EQ(journalOf("put")[4], "1 back_money=5.00 = 0");
    forgetJournal();
    shared.BridgeItemRows.clear();
    callRows(18, {"440100001"});
    EXPECT_EQ(journalOf("start"), QStringList{"130502 = 0"});
}

// A reversal that cannot be made or is refused gives "0" and says why; nothing claims success.
TEST_F(RailwayInterface, RefundFailures) {
    struct Case {
        const char* what;
        const char* serial;
        qint64 patient;
        QByteArray fail;
        const char* box;
        bool sent18;       // the reversal went out
        const char* state;  // its journal row
    } cases[] = {
        {"no SF_GTYBDJ row", "GTLS1", 9999, "", "错误|没有找到该病人业务序列号为GTLS1的广铁医保结算记录,不能冲销!", false, ""},
        {"no settlement at the scheme", "GTLSX", 9891, "", nullptr, false, ""},
        {"the scheme's query answers 0", "GTLS1", 9891, "at=run\nfunction=130601\nmode=below1",
         "错误|广铁医保查不到业务序列号GTLS1的结算(返回0),不能冲销!", false, ""},
        {"no item lines", "GTLS0", 9891, "", "错误|读取广铁医保结算(业务序列号GTLS0)的明细失败,不能冲销!", false, ""},
        {"the line read refused", "GTLS1", 9891, "at=getrowcount", "错误|读取广铁医保结算(业务序列号GTLS1)的明细失败", false, ""},
        {"a line refused", "GTLS1", 9891, "at=put\nname=back_money", "错误|操作失败!,调用传参函数时错误", false, "2:-1"},
        {"the reversal's start refused", "GTLS1", 9891, "at=start\nfunction=130504", "错误|操作失败!,Start操作异常！", false, "2:-1"},
        {"the reversal refused", "GTLS1", 9891, "at=run\nfunction=130504", "错误|操作失败!,运行实例时错误,详细信息:运行失败", true,
         "2:-1"},
    };
    ASSERT_TRUE(login());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testdb::exec("delete from SF_GTYBCXJL");
        failAt(c.fail);
        forgetJournal();
        DialogHook::clear();
        EXPECT_EQ(refund(c.serial, "13", c.patient), "0");
        if (c.box) {
            EXPECT_TRUE(!boxes().isEmpty() && boxes().last().startsWith(QString::fromUtf8(c.box))) << boxes().join("\n").toStdString();
        }
        const bool started18 = journalOf("start").contains("130504 = 0");
        EXPECT_EQ(!journalOf("run").filter("130504").isEmpty(), c.sent18);
        if (!c.sent18 && QByteArray(c.state).isEmpty()) {
            EXPECT_FALSE(started18);
        }
        EXPECT_EQ(testdb::scalar("select coalesce(string_agg(ZT0000 || ':' || JGDM00, ','), '') from SF_GTYBCXJL"), c.state);
    }
}

// A reversal sent without its answer (the program ended meanwhile): while the scheme still holds
// the settlement it is sent again; once the scheme no longer has it, the operator is told to check.
TEST_F(RailwayInterface, RefundResolvesAnUnansweredReversal) {
    ASSERT_TRUE(login());
    testdb::exec("insert into SF_GTYBCXJL (BRID00, PWYXLH, PWYLX0) values (9891, 'GTLS1', '13')");
    EXPECT_EQ(refund("GTLS1", "13", 9891), "1");
    EXPECT_EQ(testdb::scalar("select string_agg(ZT0000, ',' order by JLID00) from SF_GTYBCXJL"), "2,1");

    testdb::exec("delete from SF_GTYBCXJL; insert into SF_GTYBCXJL (BRID00, PWYXLH, PWYLX0) values (9891, 'GTLS1', '13')");
    forgetJournal();
    DialogHook::clear();
    EXPECT_EQ(refund("GTLS1", "13", 9891), "0");  // the simulator reversed it above
    EXPECT_TRUE(boxes().last().contains("上次在广铁医保的冲销没有得到结果")) << (boxes().last()).toStdString();
    EXPECT_TRUE(journalOf("start").filter("130504").isEmpty());
}

// A call made while another waits in one of its boxes is refused, and the first one's tables stay.
TEST_F(RailwayInterface, CallWhileAnotherRunsIsRefused) {
    ASSERT_TRUE(login());
    failAt("at=run\nfunction=110101");
    QString nested = "unset";
    DialogHook::pushDriver([&](QWidget* box) {
        nested = call(14, {"GT-P1", "440100001", "13"});
        static_cast<QDialog*>(box)->accept();
    });
    EXPECT_EQ(call(1, {"GT20260001", "440100001", "11"}), "0");
    EXPECT_EQ(nested, "-1");
    EXPECT_TRUE(boxes().contains("提示|广铁医保接口正在处理另一项操作,请等它结束后再试!")) << boxes().join("\n").toStdString();
    EXPECT_TRUE(journalOf("start").filter("140101").isEmpty());
    // Done: the next call goes through.
    scenario(kScenario);
    EXPECT_EQ(call(14, {"GT-P1", "440100001", "13"}), "1");
}

// A district call holding the shared tables (one of its boxes up) refuses a railway call as well.
TEST_F(RailwayInterface, CallWhileADistrictCallRunsIsRefused) {
    ASSERT_TRUE(login());
    BridgeCallRunning() = true;
    const QString nested = call(14, {"GT-P1", "440100001", "13"});
    BridgeCallRunning() = false;
    EXPECT_EQ(nested, "-1");
    EXPECT_TRUE(boxes().contains("提示|广铁医保接口正在处理另一项操作,请等它结束后再试!")) << boxes().join("\n").toStdString();
    EXPECT_TRUE(journalOf("start").filter("140101").isEmpty());
    EXPECT_EQ(call(14, {"GT-P1", "440100001", "13"}), "1");
}

// Results compare as numbers: "10" is not below "9", and a text that is none fails.
TEST(RailwayResults, ComparedAsIntegers) {
    EXPECT_TRUE(HgResultAtLeast(" 10 ", 9));
    EXPECT_TRUE(HgResultAtLeast("0", 0));
    EXPECT_FALSE(HgResultAtLeast("-1", 0));
    EXPECT_FALSE(HgResultAtLeast("", 0));
    EXPECT_FALSE(HgResultAtLeast("1a", 1));
    EXPECT_FALSE(HgResultAtLeast("abc", 0));
}

}  // namespace
}  // namespace test_hginterface
