// The student import from workbooks written by xlwt: the rows checked by the server, the refused
// ones listed, record numbers as text, a second import updating, patients of other fee classes
// left alone; 修改费别 of the listed patients; a workbook that is no .xls, no sheet, no column.
#include "dictionaries/studentimport.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace test_studentimport {

// Runs the student import window against the test database with workbooks that a Python script
// generates on the spot. The Students fixture connects, then builds and shows the window; a test
// opens a file, queues the answer to the confirmation, calls ImportData, and reads the result from
// the recorded boxes, the refused list and the patient table. Answers must be queued before the
// call that asks, and the box record is cleared between steps so that each check sees only its own
// boxes. The generator needs python3 under /usr/bin and KAVREL_SOURCE_DIR set to the source tree.
QString workbook(const TempFolder& dir, const char* kind, int rows = 0) {
    const QString file = dir.file(QString::fromLatin1(kind) + QStringLiteral(".xls"));
    QStringList args{qEnvironmentVariable("KAVREL_SOURCE_DIR") + QStringLiteral("/tests/dictionaries/students_workbook.py"),
                     QString::fromLatin1(kind), file};
    // Only a positive count is passed on; the other kinds run with two arguments and leave the
    // content to the script.
    if (rows > 0) args << QString::number(rows);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failure the path still goes back and the test runs on. The two minutes leave room
    // for the full sheet.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return file;
}

class Students : public DbTest {
protected:
    // The connection comes before the window, which takes its import fee class from the database
    // while it is built.
    void SetUp() override {
        DbTest::SetUp();
        connectAs(9);
        DialogHook::clear();
        w = new TfrmMZYS_RYXXDRGL;
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete w;
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString one(const QString& sql) { return testdb::scalar(sql); }
    bool import(const QString& file) {
        w->OpenFile(file);
        // Queued after OpenFile, so that the Yes goes to the question ImportData asks.
        DialogHook::pushAnswer(true);
        w->ImportData();
        return w->Rules().Refused.size() >= 0;
    }
    testdb::KeptTables kept{{"BM_BRXXB0", "XT_XTCS00"}};
    TempFolder dir;
    TfrmMZYS_RYXXDRGL* w = nullptr;
};

TEST_F(Students, ImportChecksEveryRowAndListsTheRefused) {
    EXPECT_EQ(w->pnlDRFB->text(), "导入人员：本科生  导入费别：学生公费(17)");
    EXPECT_TRUE(w->btnImport->isEnabled());
    // The button is enabled before any source is open, so ImportData itself has to notice that
    // there is none.
    w->ImportData();
    EXPECT_EQ(ShownBoxes(), "Kavrel:请选择导入的EXCEL数据源");
    DialogHook::clear();
    const QString file = workbook(dir, "good");
    w->OpenFile(file);
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_TRUE(w->btnDisconnect->isEnabled());
    EXPECT_EQ(w->gridSheet->columnCount(), 5);
    DialogHook::pushAnswer(true);
    w->ImportData();
    const auto shown = DialogHook::shown();
    // ASSERT, because the next lines index both boxes: first the question, then the closing
    // report.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, "是否要将以下“本科生”数据导入病人信息表中？");
    EXPECT_TRUE(shown[1].text.startsWith("数据导入完毕！请核对")) << shown[1].text.toStdString();
    // Rows are counted as in the sheet with the header as row 1, so S2021001 stands in row 2 and
    // the three refused ones in rows 6 to 8.
    EXPECT_EQ(w->Rules().Refused, QStringList({"第6行 S2021005: 姓名为空", "第7行 S2021006: 性别不是男或女",
                                               "第8行 S2021007: 出生日期不正确"}));
    // Sorted as text, S007 comes before S2021001, and its zeros survive only because the number is
    // never treated as numeric. 20040229 is a real day, 2004 being a leap year.
    EXPECT_EQ(one("select string_agg(BRBLH0 || ':' || BRXM00 || ':' || BRXB00 || ':' || BRCSRQ || ':' || FBBH00 || ':' || YBLB00, ','"
                  " order by BRBLH0) from BM_BRXXB0 where BRBLH0 like 'S%' and FBBH00 = 17"),
              "S007:李四:女:20030501:17:S,S2021001:张三丰:男:20030601:17:S,S2021003:王五:男:20040229:17:S,S2021004:赵六:女:20040114:17:S");

    // again, as postgraduates: new patients with the prefix N; again as undergraduates: updated
    DialogHook::clear();
    // The sheet stays open after an import, so switching the kind of student is enough to import
    // it again.
    w->rbYJS->setChecked(true);
    EXPECT_EQ(w->pnlDRFB->text(), "导入人员：研究生  导入费别：学生公费(17)");
    DialogHook::pushAnswer(true);
    w->ImportData();
    EXPECT_EQ(one("select count(*) from BM_BRXXB0 where BRBLH0 like 'N%' and FBBH00 = 17"), "4");
    w->rbBKS->setChecked(true);
    DialogHook::pushAnswer(true);
    w->ImportData();
    // Still four: the numbers already exist in the import class, so the rows are updated and not
    // added twice.
    EXPECT_EQ(one("select count(*) from BM_BRXXB0 where BRBLH0 like 'S%' and FBBH00 = 17"), "4");
    SaveWindowShot(*w, "b65-studentimport.png");
}

// A patient of another fee class holding the record number is not overwritten: listed as refused.
TEST_F(Students, OtherPatientsAreLeftAlone) {
    // S007 is also in row 3 of the good workbook, so the import meets this number under fee class
    // 3.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (99101, 'S007', '医保病人', 3, 'A')");
    import(workbook(dir, "good"));
    // Contains and not equality, since the workbook's own three bad rows are listed as well.
    EXPECT_TRUE(w->Rules().Refused.contains("第3行 S007: 病历号已属于其他费别的病人"));
    EXPECT_EQ(one("select BRXM00 || FBBH00 from BM_BRXXB0 where BRID00 = 99101"), "医保病人3");
}

// No .xls, no sheet 学生信息, no column XM: the source error or "数据导入失败", nothing kept.
TEST_F(Students, BadWorkbooks) {
    dir.write("students.xlsx", QByteArray("PK\x03\x04 not a workbook of the old kind", 40));
    w->OpenFile(dir.file("students.xlsx"));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "人员信息导入管理");
    EXPECT_TRUE(DialogHook::shown()[0].detail.contains("数据源出错，请检查！"));
    EXPECT_FALSE(w->Rules().Connected);

    DialogHook::clear();
    w->OpenFile(workbook(dir, "nosheet"));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].detail.contains("学生信息"));
    DialogHook::clear();
    // A file was chosen here but never connected, which gives another text than having chosen none
    // at all.
    w->ImportData();
    EXPECT_EQ(ShownBoxes(), "Kavrel:无数据源可进行操作");

    DialogHook::clear();
    const QString before = one("select count(*) from BM_BRXXB0");
    import(workbook(dir, "nox"));
    // The question and the failure, nothing from OpenFile: a missing column comes to light only
    // during the import.
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_TRUE(DialogHook::shown()[1].detail.contains("数据导入失败"));
    EXPECT_TRUE(DialogHook::shown()[1].detail.contains("XM"));
    EXPECT_EQ(one("select count(*) from BM_BRXXB0"), before);

    // an import fee class that names none leaves 导入数据 disabled
    testdb::exec("update XT_XTCS00 set VALUE0 = '77' where NAME00 = 'SF_DRRYFBBH00'");
    // A second window is needed, since the fixture's was built before the setting changed.
    TfrmMZYS_RYXXDRGL other;
    EXPECT_FALSE(other.btnImport->isEnabled());
}

// The list by record number and fee class; 修改费别 moves only import-class and self-pay patients.
TEST_F(Students, ListAndFeeClassChange) {
    import(workbook(dir, "good"));
    // The number lies inside the range queried below, but the fee class is not one that may be
    // changed.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, JKRQ00) values"
                 " (99102, 'S2021009', '医保病人', 3, 'A', to_char(now(), 'YYYYMMDD'))");
    w->edBLH2->setText("S2021003");
    w->Query();
    ASSERT_EQ(w->qryPatients->RecordCount(), 1) << "only the second edit: that number exactly";
    w->edBLH1->setText("S2021001");
    w->edBLH2->setText("S2021009");
    w->Query();
    // S2021001, S2021003, S2021004 and the inserted S2021009; S007 sorts before the lower bound.
    EXPECT_EQ(w->qryPatients->RecordCount(), 4);
    EXPECT_EQ(w->gridFooter->item(0, 0)->text(), "总计：");
    EXPECT_EQ(w->gridFooter->item(0, 1)->text(), "4") << "the count under the record number";
    EXPECT_EQ(w->gridFooter->columnWidth(1), w->gridPatients->columnWidth(1));
    DialogHook::clear();
    w->rbToSelf->setChecked(true);
    DialogHook::pushAnswer(true);
    w->ConfirmChange();
    // FBBH00 and YBLB00 are joined without a separator, so 3A is class 3 with A, as inserted.
    EXPECT_EQ(one("select string_agg(BRBLH0 || ':' || FBBH00 || YBLB00, ',' order by BRBLH0) from BM_BRXXB0"
                  " where BRBLH0 between 'S2021001' and 'S2021009'"),
              "S2021001:10,S2021003:10,S2021004:10,S2021009:3A");
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_TRUE(DialogHook::shown()[1].detail.contains("S2021009")) << "the patient left as he was is listed";
}

// A full sheet: 65,535 students under the header, one call.
TEST_F(Students, FullSheet) {
    const quint64 before = DbConnection::StatementCount();
    import(workbook(dir, "many", 65535));
    EXPECT_TRUE(w->Rules().Refused.isEmpty());
    // The bound does not grow with the rows: sending them one by one would take tens of thousands
    // of statements.
    EXPECT_LE(DbConnection::StatementCount() - before, 3u);
    EXPECT_EQ(one("select count(*) from BM_BRXXB0 where BRBLH0 like 'S30%' and FBBH00 = 17"), "65535");
}

}  // namespace test_studentimport
