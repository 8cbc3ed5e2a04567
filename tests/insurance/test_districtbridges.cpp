// The two district bridges against their simulator libraries: what each call sends, in which
// order (the simulators' journals), what lands in the shared tables, and every failure a step of
// the library or a settings file can give.
#include "insurance/districtbridges.h"
#include "insurance/schemebridges.h"

#include "foundation/appclock.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "testdb.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_districtbridges {
namespace {

// The residents' settings in the wrapper's own layout (tests/insurance/si_jm.ini); the rest the demo's.
QString demoFile(const QString& name) {
    // An unset variable gives an empty path, which QDir takes as the current directory, so the
    // files are then looked for relative to where the test was started.
    const QDir source(QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR")));
    if (name == QLatin1String("si_jm.ini")) return source.filePath(QStringLiteral("tests/insurance/si_jm.ini"));
    return source.filePath(QStringLiteral("database/demo/") + name);
}

// Runs both bridges against simulator libraries loaded into this process. The folder program holds
// the settings files the bridges read; sim holds the scenario files that steer the simulators and
// the journals they write. A test edits one of the two, makes a call through b(), then compares
// the journal, the boxes shown and the shared Bridge... tables.
class DistrictBridges : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The program folder is process-wide, so the old one is kept for TearDown to put back.
        savedFolder = ProgramFolder();
        SetProgramFolder(program.path());
        // Set before any library call; the simulators share this process and so see its
        // environment.
        setenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim.path()).constData(), 1);
        setenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(sim.path()).constData(), 1);
        HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
        HnBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNBridge.so"));
        districtbridges::Reset();
        SetSchemeBridges(nullptr);
        // The ready flags are cleared by hand so that an initialisation done by an earlier test
        // does not count for this one.
        b().HnBridgeReady = b().HnHisBridgeReady = false;
        settings("si.ini");
        settings("si_jm.ini");
        // An empty extra writes the demo's scenario as it stands, without a failure section.
        employeeScenario(QString());
        residentScenario(QString());
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        // The paths, variables and program folder are undone here, while the two temporary folders
        // still exist: they are members and go only when the fixture object is destroyed.
        HnHisBridgeLibrary().setPath(QString());
        HnBridgeLibrary().setPath(QString());
        districtbridges::Reset();
        unsetenv("KAVREL_HNHIS_DIR");
        unsetenv("KAVREL_HNBRIDGE_DIR");
        SetProgramFolder(savedFolder);
        DbTest::TearDown();
    }
    static ISchemeBridges& b() { return SchemeBridges(); }

    // The demo's settings file, with texts replaced ({from, to}; to empty drops the line).
    void settings(const QString& name, const QList<QPair<QString, QString>>& edits = {}) {
        // Each call starts again from the source file, so edits do not add up and a call without
        // edits restores the demo's settings. The file is GBK; it is decoded first so that Chinese
        // texts in the edits can match, and its CRLF line ends stay, which is why multi-line edits
        // spell out \r\n.
        QFile f(demoFile(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QString text = gbk::decode(f.readAll());
        for (const auto& [from, to] : edits) {
            // An edit whose text is not in the file fails here; otherwise the test would run on
            // unchanged settings. The replacement below affects every occurrence, so a short text
            // may change several sections.
            ASSERT_TRUE(text.contains(from)) << from.toStdString();
            text.replace(from, to);
        }
        program.write(name, gbk::encode(text));
    }
    void employeeScenario(const QString& extra) { scenario("hnhisbridge-sim.ini", extra); }
    void residentScenario(const QString& extra) { scenario("hnbridge-sim.ini", extra); }
    // The extra text goes after the demo's, so a case can open its own section such as [fail].
    // Unlike the settings, it is written as UTF-8. The simulators take up a new scenario without
    // being started again, so tests switch failures on after startEmployees or startResidents.
    void scenario(const QString& name, const QString& extra) {
        QFile f(demoFile(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sim.write(name, f.readAll() + "\n" + extra.toUtf8() + "\n");
    }
    // No journal file reads as an empty list, so a test that expects no library call needs no
    // special case after clearJournals.
    QStringList journal(const char* name) const {
        QFile f(sim.file(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // instance handles as "h": which number the library gave is its own affair
        static const QRegularExpression handle(QStringLiteral("^(\\w+) -?\\d+(?= |$)"));
        for (QString& l : lines) l.replace(handle, QStringLiteral("\\1 h"));
        return lines;
    }
    QStringList employeeJournal() const { return journal("hnhisbridge-sim.log"); }
    QStringList residentJournal() const { return journal("hnbridge-sim.log"); }
    void clearJournals() {
        QFile::remove(sim.file(QStringLiteral("hnhisbridge-sim.log")));
        QFile::remove(sim.file(QStringLiteral("hnbridge-sim.log")));
    }
    // Gives "title|text" for plain boxes in the order shown. Questions and other kinds are left
    // out.
    static QStringList boxes() {
        QStringList out;
        for (const DialogHook::Shown& s : DialogHook::shown())
            if (s.kind == QLatin1String("box")) out << s.title + QStringLiteral("|") + s.text;
        return out;
    }
    static QStringList matching(const QStringList& lines, const QString& pattern) {
        return lines.filter(QRegularExpression(pattern));
    }

    // The function table is loaded before the library is initialised. Boxes and journal are
    // emptied at the end, so a test sees only what its own calls cause.
    void startEmployees() {
        ASSERT_TRUE(b().LoadHnHisFunctionTable());
        ASSERT_TRUE(b().InitHnHisBridge()) << boxes().join('\n').toStdString();
        DialogHook::clear();
        clearJournals();
    }
    // Clearing the journal matters more here: the residents' initialisation logs in through an
    // instance of its own, whose SetParam lines would otherwise mix with those of the call under
    // test.
    void startResidents() {
        ASSERT_TRUE(b().LoadHnBridgeFunctionTable());
        ASSERT_TRUE(b().InitHnBridge()) << boxes().join('\n').toStdString();
        DialogHook::clear();
        clearJournals();
    }
    // The parameter list of a position, filled with values "v1", "v2", ... and one empty entry.
    TBridgeParams paramsFor(bool residents, int index, const QString& function) {
        // Entry 0 carries the function number, so the list loaded for the position must have at
        // least that entry. The others get their own index as text, which lets a journal line such
        // as "JE=v3" show that entry 3 was sent under that name. The blank entry comes last, and
        // callers pass size() - 1 as the count.
        TBridgeParams p;
        residents ? b().LoadHnBridgeParamNames(index, p) : b().LoadHnHisParamNames(index, p);
        p[0].second = function;
        for (int k = 1; k < p.size(); ++k) p[k].second = QStringLiteral("v%1").arg(k);
        p.append({QString(), QString()});
        return p;
    }
    // Each cell names its own place, counted from 1: the third field of the second row is F3 with
    // "2-3". A shifted row or column is then visible in the journal.
    static QList<TBridgeItemRow> itemRows(int rows, int fields) {
        QList<TBridgeItemRow> out;
        for (int r = 0; r < rows; ++r) {
            TBridgeItemRow row;
            for (int c = 1; c <= fields; ++c) row.append({0, QStringLiteral("F%1").arg(c), QStringLiteral("%1-%2").arg(r + 1).arg(c)});
            out.append(row);
        }
        return out;
    }
    // Returns the result text the bridge sets: "1" after a good call, "0" when the call was
    // refused or a step failed, or the number the library itself answered.
    QString call(bool residents, int index, const QString& function) {
        TBridgeParams p = paramsFor(residents, index, function);
        QString result;
        residents ? b().CallHnBridgeFunction(index, p, int(p.size()) - 1, result)
                  : b().CallHnHisFunction(index, p, int(p.size()) - 1, result);
        return result;
    }
    // Tables an earlier call could have left.
    void leftOvers() {
        // Fills all three shared outputs with old values. Without them a failed call that never
        // touched the tables would look the same as one that cleared them.
        b().BridgeReturnValues = {{QStringLiteral("OLD"), QStringLiteral("1")}};
        b().BridgeResultTable = {{{QStringLiteral("OLD"), QStringLiteral("1")}}};
        b().BridgeResultFieldCounts = {7};
    }
    static QString cell(const TBridgeRow& row, const QString& name) {
        for (const auto& p : row)
            if (p.first == name) return p.second;
        return QStringLiteral("<none>");
    }

    TempFolder program, sim;
    QString savedFolder;
};

// For each function, checks how many parameters go out, which table its rows are sent under and
// how many fields of a row are taken, all as set for its position in the settings.
TEST_F(DistrictBridges, EmployeeCallSendsParametersAndRowsByItsFunctionNumber) {
    startEmployees();
    struct Case {
        int index;
        const char* function;
        int count;        // parameters taken
        const char* table;  // rows' table, or nullptr
        int fields;
    } cases[] = {
        {5, "4002", 2, nullptr, 0},     // PARAMCOUNT 1 + 1
        {12, "2004", 4, "YBJS", 4},
        {31, "2018", 12, "CFXMLR", 15},
        {39, "5002", 3, "CFXMDR", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        for (int rows : {0, 3}) {
            clearJournals();
            // Sixteen fields are one more than the widest function here takes (15), so every
            // function with rows has to cut them. Function 4002 has no row table and must send
            // none even when three are waiting.
            b().BridgeItemRows = itemRows(rows, 16);
            EXPECT_EQ(call(false, c.index, c.function), "1") << boxes().join('\n').toStdString();
            const QStringList j = employeeJournal();
            const QStringList puts = matching(j, QStringLiteral("^PutParam "));
            ASSERT_EQ(puts.size(), 1);
            // The blanks around the pattern matter: without the one after the count, "count=1"
            // would also match "count=12".
            EXPECT_TRUE(puts[0].contains(QStringLiteral(" count=%1 FUNCNO=%2 ").arg(c.count).arg(c.function))) << puts[0].toStdString();
            const QStringList putRows = matching(j, QStringLiteral("^PutRow "));
            ASSERT_EQ(putRows.size(), c.table ? rows : 0);
            // section(' ', 2) skips the call's name and handle. The start and the end of the line
            // are checked together: for 2018 the first row begins at F1=1-1 and ends at F15=1-15,
            // so field 16 was dropped.
            for (int r = 0; r < putRows.size(); ++r) {
                // the row's first N fields, each carrying the row number from 0, and one empty field
                EXPECT_TRUE(putRows[r].section(u' ', 2).startsWith(QStringLiteral("%1 row=%2 last=%3 count=%3 F1=%4-1")
                                                      .arg(QLatin1String(c.table))
                                                      .arg(r)
                                                      .arg(c.fields)
                                                      .arg(r + 1)))
                    << putRows[r].toStdString();
                EXPECT_TRUE(putRows[r].endsWith(QStringLiteral(" F%1=%2-%1").arg(c.fields).arg(r + 1))) << putRows[r].toStdString();
            }
            // Four calls surround the rows: create, parameters, run and destroy. With three rows
            // that makes seven lines, so nothing was sent twice and the instance was released.
            EXPECT_EQ(matching(j, QStringLiteral("^(CreateInstace|PutParam|PutRow|RunInstance|DestroyInstance)")).size(),
                      3 + putRows.size() + 1);
        }
    }
    // The item rows are shared state that a call leaves in place, so the test empties them itself.
    b().BridgeItemRows.clear();
}

// Three calls in a row on the same tables: one result row, then two rows with a returned value,
// then neither.
TEST_F(DistrictBridges, EmployeeResultsReplaceTheSharedTablesAtEveryCall) {
    startEmployees();
    EXPECT_EQ(call(false, 5, "4002"), "1");
    ASSERT_EQ(b().BridgeResultTable.size(), 1);
    // Eleven is the PARAMCOUNT of the section DS_GRXX in si.ini.
    EXPECT_EQ(b().BridgeResultTable[0].size(), 11);
    EXPECT_EQ(cell(b().BridgeResultTable[0], "XM"), "林职工");
    EXPECT_EQ(cell(b().BridgeResultTable[0], "JBYILCBZT"), "3");
    EXPECT_EQ(b().BridgeResultFieldCounts, QList<int>({11}));
    EXPECT_EQ(b().BridgeParamCaptions, QStringList({"功能号", "公民身份号码"}));
    // A successful call replaces the rows of the call before with its own (the approvals).
    EXPECT_EQ(call(false, 2, "1001"), "1");
    ASSERT_EQ(b().BridgeResultTable.size(), 2);
    EXPECT_EQ(cell(b().BridgeResultTable[1], "BZDM"), "MT004");
    EXPECT_EQ(b().BridgeReturnValues, TBridgeRow({{"JZLSH", "PYMZ20260001"}}));
    // One without either leaves nothing of it.
    EXPECT_EQ(call(false, 13, "2005"), "1");
    EXPECT_TRUE(b().BridgeReturnValues.isEmpty());
    EXPECT_TRUE(b().BridgeResultTable.isEmpty());
}

// Breaks one step of an employee call at a time. A failure up to the run empties the tables, while
// a failed release comes after the results were read: it only adds a box and leaves the result "1"
// with its row.
TEST_F(DistrictBridges, EmployeeStepFailuresShowTheirBoxAndLeaveNoTable) {
    const QString error = QStringLiteral("错误|"), system = QStringLiteral("系统错误|");
    // The run's own number is passed on, so run=2 gives "2" and run=-7 gives "-7", both with the
    // same box. A row count of 0 or below means no rows, but 200000 is refused before anything is
    // read into the table.
    struct Case {
        const char* scenario;
        const char* result;
        QStringList boxes;
        int rows;  // rows of the result table afterwards
    } cases[] = {
        {"create=0", "0",
         {error + "操作失败!,HNHISBridge释放调用实例操作异常！,详细信息:模拟失败:CreateInstace", system + "HNHISBridge释放调用实例操作异常！"}, 0},
        {"putparam=0", "0", {error + "操作失败!,调用传参函数时错误,详细信息:模拟失败:PutParam"}, 0},
        {"run=2", "2", {error + "操作失败!,运行实例时错误,详细信息:模拟失败:RunInstance"}, 0},
        {"run=-7", "-7", {error + "操作失败!,运行实例时错误,详细信息:模拟失败:RunInstance"}, 0},
        {"destroy=0", "1", {system + "HNHISBridge释放调用实例操作异常！"}, 1},
        {"rows=0", "1", {}, 0},
        {"rows=-3", "1", {}, 0},
        {"rows=200000", "0", {error + "医保接口返回的行数200000超出范围!"}, 0},
        {"slowms=30", "1", {}, 1},
    };
    startEmployees();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        employeeScenario(QStringLiteral("[fail]\n") + QLatin1String(c.scenario));
        DialogHook::clear();
        // Old values are put back before every case, so an empty table afterwards was emptied by
        // this call.
        leftOvers();
        EXPECT_EQ(call(false, 5, "4002"), c.result);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(b().BridgeResultTable.size(), c.rows);
        // Holds for the successful cases too: 4002 returns rows but no single values, so the OLD
        // entry must be gone.
        EXPECT_TRUE(b().BridgeReturnValues.isEmpty());
    }
    // A row refused among the item rows: the rows after it are not sent, the function does not run.
    employeeScenario("[fail]\nputrow=0\nputrow.row=1");
    clearJournals();
    DialogHook::clear();
    b().BridgeItemRows = itemRows(3, 4);
    EXPECT_EQ(call(false, 12, "2004"), "0");
    EXPECT_EQ(boxes(), QStringList({error + "操作失败!,调用传参函数时错误,详细信息:模拟失败:PutRow"}));
    // The simulator counts these rows from 0. Of three rows, row 0 is accepted, row 1 is refused
    // and row 2 is never sent, which leaves two PutRow lines and no run.
    EXPECT_EQ(matching(employeeJournal(), "^PutRow").size(), 2);
    EXPECT_TRUE(matching(employeeJournal(), "^RunInstance").isEmpty());
    b().BridgeItemRows.clear();
}

// With nonul the simulator fills the buffer without a closing zero, and the text must end at the
// buffer size. With nongbk it adds bytes that do not decode: they become U+FFFD and the readable
// part before them is kept.
TEST_F(DistrictBridges, TextsAreReadToTheirFirstZeroByteWithinTheBuffer) {
    startEmployees();
    employeeScenario("[fail]\nnonul=1");
    EXPECT_EQ(call(false, 5, "4002"), "1");
    ASSERT_EQ(b().BridgeResultTable.size(), 1);
    EXPECT_EQ(gbk::byteLength(cell(b().BridgeResultTable[0], "XM")), HNHIS_BUFFER_SIZE);
    employeeScenario("[fail]\nnongbk=1");
    EXPECT_EQ(call(false, 5, "4002"), "1");
    ASSERT_EQ(b().BridgeResultTable.size(), 1);
    EXPECT_TRUE(cell(b().BridgeResultTable[0], "XM").startsWith("林职工"));
    EXPECT_TRUE(cell(b().BridgeResultTable[0], "XM").contains(QChar(0xFFFD)));
    // The residents' library has a buffer size constant of its own, so the limit is checked for it
    // separately.
    startResidents();
    residentScenario("[fail]\nnonul=1");
    EXPECT_EQ(call(true, 5, "4002"), "1");
    ASSERT_EQ(b().BridgeResultTable.size(), 1);
    EXPECT_EQ(gbk::byteLength(cell(b().BridgeResultTable[0], "XM")), HNBRIDGE_BUFFER_SIZE);
}

// Initialises the employees' library under good and bad settings. The port is turned into a number
// before the library is called, so a bad one gives its own box and no Initialize line in the
// journal.
TEST_F(DistrictBridges, EmployeeInitialisationAndItsFailures) {
    const QString system = QStringLiteral("系统错误|");
    // When the library refuses, its resources are released before the failure is reported. That is
    // why the release box, where there is one, comes ahead of the initialisation box.
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> edits;
        const char* scenario;
        bool ok;
        QStringList boxes;
        bool initializeCalled;
    } cases[] = {
        {"the demo's settings", {}, "", true, {}, true},
        {"a refused account", {{"PASSWORD=demo-pyyb", "PASSWORD=wrong"}}, "", false, {system + "HNHISBridge初始化系统操作异常!"}, true},
        {"a release that fails too", {}, "[fail]\ninitialize=0\nrelease=0", false,
         {system + "HNHISBridge释放DLL系统资源操作异常!", system + "HNHISBridge初始化系统操作异常!"}, true},
        {"a port that is no number", {{"PORT=7001", "PORT=12a"}}, "", false, {"错误|'12a' is not a valid integer value"}, false},
        {"no port", {{"PORT=7001", ""}}, "", false, {"错误|'' is not a valid integer value"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings("si.ini", c.edits);
        employeeScenario(QLatin1String(c.scenario));
        clearJournals();
        DialogHook::clear();
        EXPECT_EQ(b().InitHnHisBridge(), c.ok);
        EXPECT_EQ(boxes(), c.boxes);
        const QStringList j = employeeJournal();
        EXPECT_EQ(!matching(j, "^Initialize").isEmpty(), c.initializeCalled);
        if (c.initializeCalled) {
            // The journal writes the password as ***, so this line also shows that a fourth
            // argument was passed.
            EXPECT_EQ(matching(j, "^Initialize")[0], "Initialize 127.0.0.1 7001 pyyy01 ***");
        }
        // The hospital's password goes to the library only.
        EXPECT_FALSE(j.join('\n').contains("demo-pyyb"));
        EXPECT_FALSE(boxes().join('\n').contains("demo-pyyb"));
    }
}

// Each case spoils one number in a settings file and expects the whole load to fail with one box.
// Text that is no integer and a number outside its range give different messages.
TEST_F(DistrictBridges, FunctionTablesRefuseBadSettings) {
    // The limits show in the messages: 0-999 for FUNCCOUNT and 0-200 for DATAPARAMCOUNT, so 5000,
    // -1 and 400 are refused.
    struct Case {
        const char* file;
        QList<QPair<QString, QString>> edits;
        QString box;  // empty: loads
    } cases[] = {
        {"si.ini", {{"FUNCCOUNT=62", "FUNCCOUNT=abc"}}, "错误|'abc' is not a valid integer value"},
        {"si_jm.ini", {{"FUNCCOUNT=38", "FUNCCOUNT=abc"}}, "错误|'abc' is not a valid integer value"},
        {"si.ini", {{"FUNCCOUNT=62", "FUNCCOUNT=5000"}}, "错误|医保接口配置文件si.ini中[业务功能]FUNCCOUNT的值5000超出范围(0-999)!"},
        {"si_jm.ini", {{"FUNCCOUNT=38", "FUNCCOUNT=-1"}}, "错误|医保接口配置文件si_jm.ini中[业务功能]FUNCCOUNT的值-1超出范围(0-999)!"},
        {"si.ini", {{"FUNCNO=4002", "FUNCNO=40x2"}}, "错误|'40x2' is not a valid integer value"},
        {"si_jm.ini", {{"DATAPARAMCOUNT=4", "DATAPARAMCOUNT=400"}},
         "错误|医保接口配置文件si_jm.ini中[门诊结算]DATAPARAMCOUNT的值400超出范围(0-200)!"},
        {"si.ini", {{"FUNC7=备用功能7\r\n", ""}}, ""},  // a missing FUNCn: that position only is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        settings(QLatin1String(c.file), c.edits);
        DialogHook::clear();
        const bool residents = QLatin1String(c.file) == QLatin1String("si_jm.ini");
        EXPECT_EQ(residents ? b().LoadHnBridgeFunctionTable() : b().LoadHnHisFunctionTable(), c.box.isEmpty());
        EXPECT_EQ(boxes(), c.box.isEmpty() ? QStringList() : QStringList({c.box}));
        // Put back at once, because the cases take turns between the two files and the next one
        // must meet only its own edit.
        settings(QLatin1String(c.file));
    }
    // A file that is not there is reported under the title 提示, not 错误, and each bridge names its
    // own file.
    QFile::remove(program.file("si.ini"));
    QFile::remove(program.file("si_jm.ini"));
    DialogHook::clear();
    EXPECT_FALSE(b().LoadHnHisFunctionTable());
    EXPECT_FALSE(b().LoadHnBridgeFunctionTable());
    EXPECT_EQ(boxes(), QStringList({"提示|找不到医保接口配置文件si.ini,不能连接该接口!", "提示|找不到医保接口配置文件si_jm.ini,不能连接该接口!"}));
}

TEST_F(DistrictBridges, PositionsBeyondTheTableAndShortListsAreRefusedBeforeTheLibrary) {
    // A site's table with fewer positions than the callers use, and one position not listed.
    settings("si.ini", {{"FUNCCOUNT=62", "FUNCCOUNT=40"}, {"FUNC7=备用功能7\r\n", ""}});
    // The table now ends at position 40 and has a gap at 7. Both bridges are started first, which
    // also empties their journals for the check at the end.
    startEmployees();
    startResidents();
    // The employees' 62 lies beyond the shortened table and the residents' 39 is one past their
    // FUNCCOUNT of 38. Positions count from 1, so 0 is refused like the others.
    struct Case {
        bool residents;
        int index;
        QString box;
    } cases[] = {
        {false, 62, "错误|医保接口配置文件si.ini中没有第62个业务功能,不能调用该功能!"},
        {false, 0, "错误|医保接口配置文件si.ini中没有第0个业务功能,不能调用该功能!"},
        {false, 7, "错误|医保接口配置文件si.ini中没有第7个业务功能,不能调用该功能!"},
        {true, 39, "错误|医保接口配置文件si_jm.ini中没有第39个业务功能,不能调用该功能!"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        // The function number plays no part here: the position is looked up first, and the box
        // names the position.
        EXPECT_EQ(call(c.residents, c.index, "8410"), "0");
        EXPECT_EQ(boxes(), QStringList({c.box}));
    }
    for (bool residents : {false, true}) {
        SCOPED_TRACE(residents);
        // fewer entries than the function's parameters
        TBridgeParams p = paramsFor(residents, 12, "2004");
        // Two entries are left where the function needs four. The call passes 1 as its count, yet
        // the box says 2: it reports the length of the list.
        p.resize(2);
        QString result;
        DialogHook::clear();
        residents ? b().CallHnBridgeFunction(12, p, 1, result) : b().CallHnHisFunction(12, p, 1, result);
        EXPECT_EQ(result, "0");
        EXPECT_EQ(boxes(), QStringList({"错误|医保接口参数不足:该功能需要4个参数,只提供了2个!"}));
        // a value GBK cannot carry
        p = paramsFor(residents, 12, "2004");
        p[2].second = QStringLiteral("张😀");
        DialogHook::clear();
        residents ? b().CallHnBridgeFunction(12, p, int(p.size()) - 1, result) : b().CallHnHisFunction(12, p, int(p.size()) - 1, result);
        EXPECT_EQ(result, "0");
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].contains("含有医保接口不能传送的字符")) << boxes()[0].toStdString();
        // item rows shorter than the function's rows
        b().BridgeItemRows = itemRows(2, 3);
        DialogHook::clear();
        EXPECT_EQ(call(residents, 12, "2004"), "0");
        EXPECT_EQ(boxes(), QStringList({"错误|医保接口项目数据第1行只有3个字段,该功能需要4个!"}));
        b().BridgeItemRows.clear();
    }
    // None of the refusals above reached the point of creating an instance, so there was nothing
    // to release either.
    EXPECT_TRUE(matching(employeeJournal(), "^CreateInstace").isEmpty());
    EXPECT_TRUE(matching(residentJournal(), "^CreateInstace").isEmpty());
}

// Counts how often the file is really parsed: loading the table again and asking for a position's
// names must not add a read, while a rewritten file must add exactly one.
TEST_F(DistrictBridges, SettingsFilesAreParsedAgainOnlyWhenChanged) {
    ASSERT_TRUE(b().LoadHnHisFunctionTable());
    // The argument picks the bridge as elsewhere in these tests: false is the employees' file.
    const int reads = districtbridges::SettingsReads(false);
    ASSERT_TRUE(b().LoadHnHisFunctionTable());
    TBridgeParams p;
    b().LoadHnHisParamNames(12, p);
    EXPECT_EQ(districtbridges::SettingsReads(false), reads);
    // Name and caption change together, so both the parameter list and BridgeParamCaptions must
    // come from the new file. Entry 3 is PARAM3 because entry 0 is the function number.
    settings("si.ini", {{"PARAM3=JSBZ\r\nPARAMNAME3=结算标志", "PARAM3=ZJE\r\nPARAMNAME3=总金额"}});
    b().LoadHnHisParamNames(12, p);
    EXPECT_EQ(districtbridges::SettingsReads(false), reads + 1);
    EXPECT_EQ(p.value(3).first, "ZJE");
    EXPECT_EQ(b().BridgeParamCaptions.value(3), "总金额");
}

TEST_F(DistrictBridges, ASettingsFileRewrittenWithinItsTimestampIsParsedAgain) {
    ASSERT_TRUE(b().LoadHnHisFunctionTable());
    const QString path = program.file("si.ini");
    // Taken before the rewrite, so that the old time can be given to the new content. The new name
    // has four letters like the old one, which keeps the file size equal.
    const QDateTime stamp = QFileInfo(path).lastModified();
    // Same size, same modification time: only the bytes tell the change.
    settings("si.ini", {{"PARAM3=JSBZ\r\n", "PARAM3=XYZW\r\n"}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    // Confirms that the file system kept the time exactly. If it had not, the reread could be
    // explained by the changed stamp and the test would prove nothing about the content.
    ASSERT_EQ(QFileInfo(path).lastModified(), stamp);
    TBridgeParams p;
    b().LoadHnHisParamNames(12, p);
    EXPECT_EQ(p.value(3).first, "XYZW");
}

TEST_F(DistrictBridges, ACallWhoseSettingsFileIsGoneSendsNothing) {
    startEmployees();
    startResidents();
    for (bool residents : {false, true}) {
        SCOPED_TRACE(residents);
        const QString file = residents ? "si_jm.ini" : "si.ini";
        // The parameters are prepared while the file still exists; only then is it removed, so the
        // refusal comes from the call itself.
        TBridgeParams p = paramsFor(residents, 12, "2004");
        ASSERT_TRUE(QFile::remove(program.file(file)));
        QString result;
        DialogHook::clear();
        residents ? b().CallHnBridgeFunction(12, p, int(p.size()) - 1, result)
                  : b().CallHnHisFunction(12, p, int(p.size()) - 1, result);
        EXPECT_EQ(result, "0");
        EXPECT_EQ(boxes(), QStringList({"错误|找不到医保接口配置文件" + file + ",不能连接该接口!"}));
        // The scheme must not take a settlement whose answer could not be read.
        EXPECT_TRUE(matching(residents ? residentJournal() : employeeJournal(), "^(CreateInstace|Run)").isEmpty());
        // Written back for the other bridge's round and so that later calls find it again.
        settings(file);
    }
}

// The column count is needed only for reading the answer, but it is checked before an instance is
// created. Otherwise the scheme could carry out a transaction whose result the program cannot
// read.
TEST_F(DistrictBridges, AResultDatasetWithoutItsColumnCountEndsTheCallBeforeTheScheme) {
    startEmployees();
    startResidents();
    struct Case {
        bool residents;
        const char* file;
        const char* from;
    } cases[] = {{false, "si.ini", "[DS_GRXX]\r\nPARAMCOUNT=11"}, {true, "si_jm.ini", "[DS_GRXX]\r\nPARAMCOUNT=9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The bridges were started with good settings, so the bad count is met only because the
        // call notices that the file has changed.
        settings(QLatin1String(c.file), {{QLatin1String(c.from), "[DS_GRXX]\r\nPARAMCOUNT=abc"}});
        clearJournals();
        DialogHook::clear();
        EXPECT_EQ(call(c.residents, 5, "4002"), "0");
        EXPECT_EQ(boxes(), QStringList({"错误|'abc' is not a valid integer value"}));
        EXPECT_TRUE(matching(c.residents ? residentJournal() : employeeJournal(), "^(CreateInstace|Run)").isEmpty());
        settings(QLatin1String(c.file));
    }
}

// Goes through three states of the library: no file, a file that cannot be loaded, and a loadable
// library without the needed function. Each has its own message.
TEST_F(DistrictBridges, AMissingLibraryOrFunctionIsTheFirstCallsError) {
    ASSERT_TRUE(b().LoadHnHisFunctionTable());
    ASSERT_TRUE(b().LoadHnBridgeFunctionTable());
    HnHisBridgeLibrary().setPath(QString());  // none next to the program
    EXPECT_FALSE(b().InitHnHisBridge());
    EXPECT_EQ(boxes(), QStringList({"错误|找不到HNHISBridge接口库libHNHISBridge.so，请拷贝该文件到应用程序目录下！",
                                    "系统错误|HNHISBridge初始化系统操作异常!"}));
    DialogHook::clear();
    // The file exists but holds plain text, so the loader's refusal is reported instead of a file
    // not found. The residents' bridge shows one box here, where the employees' adds a second
    // about the initialisation.
    HnBridgeLibrary().setPath(program.file("libHNBridge.so"));
    program.write("libHNBridge.so", "not a library");
    EXPECT_FALSE(b().InitHnBridge());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("错误|不能加载HNBridge接口库 ")) << boxes()[0].toStdString();
    // A library without the function: the call that needs it says so.
    DialogHook::clear();
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libKpJk.so"));
    EXPECT_FALSE(b().InitHnHisBridge());
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes()[0].contains("中没有函数 Initialize")) << boxes()[0].toStdString();
    // Loaded at the first call, not before.
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    // Setting a path only notes it. The library counts as loaded after the first call that needs
    // it.
    EXPECT_FALSE(HnHisBridgeLibrary().loaded());
    EXPECT_TRUE(b().InitHnHisBridge());
    EXPECT_TRUE(HnHisBridgeLibrary().loaded());
}

// Compares the whole sequence of a residents' call: five fixed parameters, then the function's
// own, then the dataset row by row, then the run.
TEST_F(DistrictBridges, ResidentCallSendsTheFixedParametersThenItsDataset) {
    // The login session is shared by the whole process, so the operator is saved and put back at
    // the end. The value 7 has to come out as JBR=7.
    const int savedOperator = LoginSession.OperatorId;
    LoginSession.OperatorId = 7;
    startResidents();
    // Six fields are offered but the function takes four, so F5 and F6 must not appear in the
    // EndRow lines.
    b().BridgeItemRows = itemRows(2, 6);
    // entry 0's number is the one sent, whatever the table's position describes
    EXPECT_EQ(call(true, 12, "2004"), "1") << boxes().join('\n').toStdString();
    // Read from the application's clock and not the system's, as the expected JBRQ has to follow
    // the same date as the program.
    const QString today = AppClock::now().date().toString("yyyyMMdd");
    QStringList sent = matching(residentJournal(), "^(SetParam|InsertDataSet|EndRow|EndDataSet|Run) ");
    EXPECT_EQ(sent, QStringList({"SetParam h YYBH=440126001", "SetParam h FN=2004", "SetParam h JBR=7", "SetParam h JBRQ=" + today,
                                 "SetParam h CLIENTTYPE=2", "SetParam h JZLSH=v1", "SetParam h GMSFHM=v2", "SetParam h JE=v3",
                                 "InsertDataSet h", "EndRow h 1 F1=1-1 F2=1-2 F3=1-3 F4=1-4", "EndRow h 2 F1=2-1 F2=2-2 F3=2-3 F4=2-4",
                                 "EndDataSet h YBJS rows=2", "Run h FN=2004 rows=2 -> 1"}));
    EXPECT_EQ(b().BridgeReturnValues, TBridgeRow({{"JSLSH", "PJJS20260001"}, {"GRZF", "8.00"}, {"TCZF", "32.00"}}));
    clearJournals();
    // The position stays 12 while entry 0 says 9999, and FN follows entry 0.
    EXPECT_EQ(call(true, 12, "9999"), "1");
    EXPECT_EQ(matching(residentJournal(), "^SetParam h FN=").value(0), "SetParam h FN=9999");
    // No input rows still opens and ends the dataset.
    b().BridgeItemRows.clear();
    clearJournals();
    EXPECT_EQ(call(true, 12, "2004"), "1");
    EXPECT_EQ(matching(residentJournal(), "^(InsertDataSet|EndRow|EndDataSet)"), QStringList({"InsertDataSet h", "EndDataSet h YBJS rows=0"}));
    LoginSession.OperatorId = savedOperator;
}

// The residents' counterpart of the step failures. Here success takes two answers: the run itself
// and then the returned fhz.
TEST_F(DistrictBridges, ResidentStepFailuresShowTheirBoxAndLeaveNoTable) {
    const QString error = QStringLiteral("错误|");
    // With fhz=0, empty or 2 the run has succeeded, hence the detail 交易成功 inside a failure box. An
    // empty fhz gives "0" and a 2 is passed on. A failed release again costs only a box, and the
    // row already read is kept.
    struct Case {
        const char* scenario;
        const char* result;
        QStringList boxes;
        int rows;
    } cases[] = {
        {"create=0", "0", {error + "操作失败!,Start操作异常！,详细信息:无效的实例"}, 0},
        {"setparam=-1\nsetparam.name=GMSFHM", "0", {error + "操作失败!,调用传参函数时错误,详细信息:模拟失败:setparam"}, 0},
        {"setparam=-1\nsetparam.name=CLIENTTYPE", "1", {}, 1},  // the fixed ones are not checked
        {"setfield=-1\nsetfield.row=2", "0", {error + "操作失败!,调用数据集传参函数时错误,详细信息:模拟失败:setfield"}, 0},
        {"endrow=-1", "0", {error + "操作失败!,调用数据集传参函数时错误,详细信息:模拟失败:endrow"}, 0},
        {"enddataset=-1", "0", {error + "操作失败!,调用数据集传参函数时错误,详细信息:模拟失败:enddataset"}, 0},
        {"run=0", "0", {error + "操作失败!,运行实例时错误,详细信息:模拟失败:Run"}, 0},
        {"fhz=0", "0", {error + "操作失败!,登陆运行时错误,详细信息:交易成功"}, 0},
        {"fhz=empty", "0", {error + "操作失败!,登陆运行时错误,详细信息:交易成功"}, 0},
        {"fhz=2", "2", {error + "操作失败!,登陆运行时错误,详细信息:交易成功"}, 0},
        {"rows=0", "1", {}, 0},
        {"destroy=0", "1", {"系统错误|HNBridge释放调用实例操作异常！"}, 1},
    };
    // the settlement with a result dataset besides its returned values
    settings("si_jm.ini", {{"DATASETCOUNT=0\r\nDATAPARAMCOUNT=4", "DATASETCOUNT=1\r\nDATASET1=DS_JZJL\r\nDATAPARAMCOUNT=4"}});
    // The settlement normally returns no dataset, so its table would be empty whatever happened.
    // The added DS_JZJL gives the good cases one row and makes the cleared table of the failed
    // ones meaningful.
    startResidents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The section [fail] is opened last so that the case's own lines fall into it. The row for
        // DS_JZJL is set up before it in [f2004].
        residentScenario(QStringLiteral("[f2004]\nDS_JZJL.1=JZLSH=1|KSMC=内科|RQ=20260101\n[fail]\n") + QLatin1String(c.scenario));
        b().BridgeItemRows = itemRows(3, 4);
        DialogHook::clear();
        leftOvers();
        EXPECT_EQ(call(true, 12, "2004"), c.result);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(b().BridgeResultTable.size(), c.rows);
    }
    b().BridgeItemRows.clear();
}

// The number of columns the library reports is not taken as it is: it is adjusted for some
// functions and then held within the columns the dataset has in the settings.
TEST_F(DistrictBridges, ResidentColumnCountsAreAdjustedByFunctionAndBoundedByTheDataset) {
    startResidents();
    // Builds "C1=x1|C2=x2|...", filler columns that bring a row to a wanted width.
    auto cells = [](int n, int from = 1) {
        QStringList c;
        for (int i = from; i < from + n; ++i) c << QStringLiteral("C%1=x%1").arg(i);
        return c.join('|');
    };
    // Sixteen columns. With cells(2) a row has 18, and SPBH with cells(14) makes 15.
    const QString mm = "SPBH=JM1|BZDM=MM002|BZMC=糖尿病|KSSJ=1|JSSJ=2|YYBH=3|YSXM=4|SPZT=1|SPRQ=5|JBR=6|XMBH=7|XMMC=8|SL=9|BZ=10|DJ=11|JE=12";
    // A report of 40 columns still ends at the 9 the settings give DS_GRXX, and -4 ends at 0. For
    // 2202 both 17 and 16 columns end at 14; for 2203, 18 end at 16 while 15 are read in full.
    struct Case {
        const char* what;
        int index;
        const char* function;
        QString scenario;
        int columns;
    } cases[] = {
        {"4002 takes two off", 5, "4002", "", 9},
        {"4002 told 40 columns reads the dataset's 9", 5, "4002", "[fail]\ncolsize=40", 9},
        {"4002 told a negative count reads none", 5, "4002", "[fail]\ncolsize=-4", 0},
        {"2202 of 17 reads 14", 35, "2202", "", 14},
        {"2202 of 16 is not adjusted but bounded", 35, "2202", "[f2202]\nDS_MMSP.1=" + mm, 14},
        {"2203 of 18 reads 16", 36, "2203", "[f2203]\nDS_MMMX.1=" + mm + "|" + cells(2), 16},
        {"2203 of 15 reads 15", 36, "2203", "[f2203]\nDS_MMMX.1=SPBH=JM1|" + cells(14), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        residentScenario(c.scenario);
        DialogHook::clear();
        EXPECT_EQ(call(true, c.index, c.function), "1") << boxes().join('\n').toStdString();
        // The row exists even when no column is read, as in the case of the negative count.
        ASSERT_EQ(b().BridgeResultTable.size(), 1);
        EXPECT_EQ(b().BridgeResultTable[0].size(), c.columns);
    }
}

// The residents' start is an initialisation followed by a login run. A failed initialisation only
// shows a box and the login result decides, so that case still returns true.
TEST_F(DistrictBridges, ResidentLoginAndItsFailures) {
    const QString error = QStringLiteral("错误|");
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> edits;
        const char* scenario;
        bool ok;
        QStringList boxes;
    } cases[] = {
        {"the demo's settings", {}, "", true, {}},
        {"a refused account", {{"PASSWORD=demo-pyjm", "PASSWORD=wrong"}}, "", false,
         {error + "操作失败!,登陆运行时错误,详细信息:用户名或密码错误"}},
        {"an initialisation below 1: the login decides", {}, "[fail]\ninitialize=0", true, {"系统错误|HNBridge初始化系统操作异常!"}},
        {"no instance", {}, "[fail]\ncreate=0", false, {error + "操作失败!,调用传参函数时错误,详细信息:无效的实例"}},
        {"a run that fails", {}, "[fail]\nrun=0", false, {error + "操作失败!,登陆运行时错误,详细信息:模拟失败:Run"}},
        {"buffer sizes that are no numbers", {{"SENDBUFSIZE=8192", "SENDBUFSIZE=8k"}}, "", false,
         {error + "'8k' is not a valid integer value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings("si_jm.ini", c.edits);
        residentScenario(QLatin1String(c.scenario));
        clearJournals();
        DialogHook::clear();
        EXPECT_EQ(b().InitHnBridge(), c.ok);
        EXPECT_EQ(boxes(), c.boxes);
        const QStringList j = residentJournal();
        // The exact lines are compared only where the settings are the demo's; the edited cases
        // change the password or a buffer size.
        if (c.edits.isEmpty()) {
            EXPECT_EQ(matching(j, "^Initialize"), QStringList({"Initialize 127.0.0.1 7002 8192 65536"}));
            // Without an instance the login parameters do not reach the journal as in the other
            // cases, so this case is left out.
            if (QLatin1String(c.scenario) != QLatin1String("[fail]\ncreate=0")) {
                EXPECT_EQ(matching(j, "^SetParam h (FN|USERID|PWD)=").join(','), "SetParam h FN=1,SetParam h USERID=pyjm01,SetParam h PWD=***");
            }
        }
        // The password has to appear neither in the journal nor in a box, whether the login worked
        // or not.
        EXPECT_FALSE(j.join('\n').contains("demo-pyjm"));
        EXPECT_FALSE(boxes().join('\n').contains("demo-pyjm"));
    }
}

// Both bridges share one guard: the call in progress is an employee's and the one refused is a
// resident's.
TEST_F(DistrictBridges, ACallWhileAnotherRunsIsRefused) {
    startEmployees();
    startResidents();
    employeeScenario("[fail]\nputparam=0");
    // Starts as "unset" so that a "0" afterwards proves the inner call was made and refused, not
    // skipped.
    QString nested = "unset";
    // While the first call's failure box is up, a timer of the desk makes another call.
    DialogHook::pushDriver([&](QWidget*) {
        TBridgeParams p = paramsFor(true, 5, "4002");
        b().CallHnBridgeFunction(5, p, int(p.size()) - 1, nested);
    });
    // The parameter step has already failed when the box opens, yet the call counts as running
    // until the box is closed and the call returns.
    EXPECT_EQ(call(false, 5, "4002"), "0");
    EXPECT_EQ(nested, "0");
    EXPECT_TRUE(boxes().contains("提示|医保接口正在处理上一笔交易,请等它结束后再试!")) << boxes().join('\n').toStdString();
    EXPECT_TRUE(matching(residentJournal(), "^CreateInstace").isEmpty());
    // Once the call has ended the next one runs.
    DialogHook::clear();
    // The guard must be released on the failure path too, or every later call would be refused.
    EXPECT_EQ(call(true, 5, "4002"), "1");
}

// Loads both disease lists and looks codes up in them. An unknown code gives an empty text, and
// the two lists are kept apart.
TEST_F(DistrictBridges, DiseaseListsComeFromTheirTables) {
    b().LoadHnHisDiseaseCodes();
    b().LoadHnBridgeDiseaseCodes();
    EXPECT_EQ(b().GetHnHisDiseaseName("MT001"), "高血压");
    EXPECT_EQ(b().GetHnHisDiseaseCheckClass("MT004"), "3");
    EXPECT_EQ(b().GetHnHisDiseaseName(" MT001"), "") << "codes are compared as given";
    EXPECT_EQ(b().GetHnHisDiseaseCheckClass("XX"), "");
    EXPECT_EQ(b().GetHnBridgeDiseaseName("MM003"), "冠心病");
    EXPECT_EQ(b().GetHnBridgeDiseaseName("MT001"), "") << "the employees' code is not the residents'";
    // An empty table keeps what the list held; one with rows replaces it.
    testdb::exec("delete from bm_pybzbm");
    b().LoadHnHisDiseaseCodes();
    EXPECT_EQ(b().GetHnHisDiseaseName("MT001"), "高血压");
    // The blanks around the values are deliberate: loading trims them, so the code is found as
    // "MT009". The lookup does not trim, which is why " MT001" finds nothing above.
    testdb::exec("insert into bm_pybzbm (bzdm00, bzmc00, jcxmlb) values (' MT009 ', ' 哮喘 ', ' 1 ')");
    b().LoadHnHisDiseaseCodes();
    EXPECT_EQ(b().GetHnHisDiseaseName("MT001"), "");
    EXPECT_EQ(b().GetHnHisDiseaseName("MT009"), "哮喘");
    EXPECT_EQ(b().GetHnHisDiseaseCheckClass("MT009"), "1");
}

}  // namespace
}  // namespace test_districtbridges
