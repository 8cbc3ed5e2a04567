// The employee scheme's settlement query (every class, the scheme's answer through the employee
// bridge) and the two slip windows over its special-item records: listed by day or by the scheme's
// visit number, the slip previewed through the scheme's procedure with the template each window
// chooses, the procedure's refusal shown and nothing printed; every paperwork window from its menu.
#include "employeebridgefixture.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/printerhelpers.h"
#include "insurance/checkhandovers.h"
#include "insurance/employeesettlements.h"
#include "insurance/residentsettlements.h"
#include "paperworkmenu.h"
#include "printing/templatepreview.h"
#include "printing/templateprint.h"
#include "windowshot.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace test_employeesettlements {

QString q(const QString& sql) { return testdb::scalar(sql); }

// Each slip previewed is printed to the test's PDF printer; its template is noted.
QList<int> g_slipTemplates;
void slipPrinted(TFrm_Tpl_Preview& w) {
    g_slipTemplates << w.Template.TempId;
    w.PrinterName = QStringLiteral("结算单查询打印机");
    w.PrintAll();
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class EmployeeSettlements : public employee_bridge_fixture::EmployeeBridgeTest {
protected:
    void SetUp() override {
        EmployeeBridgeTest::SetUp();
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"SF_PYYBDJ"});
        savedParameters_ = LoadedParameters;
        g_slipTemplates.clear();
        slipPdf_ = tmp_.path() + "/slip.pdf";
        AddPdfPrinter(QStringLiteral("结算单查询打印机"), slipPdf_);
        SetTemplatePreviewShower(&slipPrinted);
        testdb::exec("delete from SF_PYYBDJ");
        // over two days: checks of class 1 and 9 (special items), a limited-items visit (13), one
        // reversed and one only submitted
        testdb::exec("insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, JZLB00,"
                     " GMSFZH, JCXMLB, PZJE00, SBZFJE, ZFJE00, TJRQ00, TJSJ00) values"
                     " (98574101, 'PYJZ98574101', '1', 98574, '乙职工', '98574101', 'SP1', 'MT004', 'PYJS1', '22',"
                     "  '440126197001010011', '1', 860.00, 688.00, 172.00, '20201102', '09:10:00'),"
                     " (98574201, 'PYJZ98574201', '1', 98575, '甲职工', '98574201', 'SP2', 'MT001', 'PYJS2', '22',"
                     "  '440126197002020022', '9', 210.00, 147.00, 63.00, '20201101', '10:20:00'),"
                     " (98574301, 'PYJZ98574301', '1', 98575, '甲职工', '98574301', '', 'MT001', 'PYJS3', '13',"
                     "  '440126197002020022', '', 90.00, 54.00, 36.01, '20201101', '11:00:00'),"
                     " (98574401, 'PYJZ98574401', '-1', 98576, '丙职工', '98574401', 'SP4', 'MT004', 'PYJS4', '22',"
                     "  '440126197003030033', '1', 320.00, 256.00, 64.00, '20201101', '12:00:00'),"
                     " (0, 'PYJZ98574501', '0', 98576, '丙职工', '98574501', 'SP4', 'MT004', 'PYJS5', '22',"
                     "  '440126197003030033', '1', 20.00, 12.00, 8.00, '20201101', '12:30:00')");
    }
    void TearDown() override {
        SetTemplatePreviewShower(nullptr);
        LoadedParameters = savedParameters_;
        testdb::exec("delete from t_CtlLabel where f_sysid = '4' and f_tempid = 98574; delete from t_ctltemp where f_sysid = '4' and f_tempid = 98574");
        kept_.reset();
        EmployeeBridgeTest::TearDown();
    }
    template <typename W>
    static QStringList listed(W& w, const char* field = "ZFJE00") {
        QStringList r;
        for (int i = 0; i < w.qryPY->RecordCount(); ++i)
            r << w.qryPY->DisplayText(i, "BRXM00") + ":" + w.qryPY->DisplayText(i, "PJZJLH") + ":" + w.qryPY->DisplayText(i, field);
        return r;
    }
    template <typename W>
    static void list(W& w, const QDate& from, const QDate& to, const QString& visit = {}) {
        w.dtpFrom->setDate(from);
        w.dtpTO->setDate(to);
        w.edtJZJLH->setText(visit);
        w.btnCX->click();
    }
    TempFolder tmp_;
    QString slipPdf_;
    TLoadedParameters savedParameters_;
    std::unique_ptr<testdb::KeptTables> kept_;
};

// Charged records of every class in name and visit order, the self-paid share as stored; a reversed
// range lists nothing and leaves the question off, also on a double click; a visit number with
// blanks lists that visit whatever the dates.
TEST_F(EmployeeSettlements, TheQueryListsChargedRecordsOfEveryClass) {
    TfrmMZSF_JKXXCX_PYYB w;
    EXPECT_EQ(w.windowTitle(), "番禺医保病人结算信息查询");
    EXPECT_EQ(w.btnCX->text(), "查 询(&Q)");
    EXPECT_EQ(w.grp1->title(), "本院结算信息");
    EXPECT_EQ(w.dtpFrom->date(), QDate::currentDate());
    EXPECT_FALSE(w.btnQry->isEnabled());
    list(w, QDate(2020, 11, 1), QDate(2020, 11, 2));
    EXPECT_EQ(listed(w), QStringList({"乙职工:PYJZ98574101:172.00", "甲职工:PYJZ98574201:63.00", "甲职工:PYJZ98574301:36.01"}));
    EXPECT_EQ(w.qryPY->DisplayText(0, "GMSFZH"), "440126197001010011");
    EXPECT_EQ(w.qryPY->DisplayText(0, "PZJE00"), "860.00");
    EXPECT_TRUE(w.btnQry->isEnabled());
    list(w, QDate(2020, 11, 2), QDate(2020, 11, 1));
    EXPECT_TRUE(listed(w).isEmpty());
    EXPECT_FALSE(w.btnQry->isEnabled());
    emit w.dbrgrdPY->doubleClicked(QModelIndex());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(runs("4006").isEmpty());
    list(w, QDate(2019, 1, 1), QDate(2019, 1, 1), QStringLiteral("  PYJZ98574301 "));
    EXPECT_EQ(listed(w), QStringList{"甲职工:PYJZ98574301:36.01"});
    list(w, QDate(2020, 11, 1), QDate(2020, 11, 2), QStringLiteral("PYJZ98574401"));  // reversed
    EXPECT_TRUE(listed(w).isEmpty());
}

// The scheme's answer through the employee bridge: the record's numbers trimmed, two rows each
// "|label=value" per declared field, JSBZ "4" as returned and " 3 " by its text, a field the labels
// do not know as "|=value"; a refusal gives the wrapper's message, then the window's, and an empty pane.
TEST_F(EmployeeSettlements, TheSchemesAnswerComesThroughTheEmployeeBridge) {
    insurance_fixture::WriteEmployeeSettings(program_, {{"[DS_JSCX]\r\nPARAMCOUNT=6", "[DS_JSCX]\r\nPARAMCOUNT=7"},
                                                        {"PARAM6=JSRQ\r\n", "PARAM6=JSRQ\r\nPARAM7=BY1\r\n"}});
    scenario("[f4006.PYJZ98574101]\n"
             "DS_JSCX.1=JZJLH=PYJZ98574101|JSYWH=PYJS1|JSBZ=4|QSRQ=20201101|ZZRQ=20201130|JSRQ=20201102|BY1=x\n"
             "DS_JSCX.2=JZJLH=PYJZ98574101|JSYWH=PYJS9|JSBZ= 3 |QSRQ=20201101|ZZRQ=20201130|JSRQ=20201103|BY1=\n");
    testdb::exec("update SF_PYYBDJ set GMSFZH = ' 440126197001010011 ', PJSYWH = ' PYJS1' where JZDH00 = 98574101");
    TfrmMZSF_JKXXCX_PYYB w;
    list(w, QDate(2020, 11, 2), QDate(2020, 11, 2));
    ASSERT_EQ(listed(w).size(), 1);
    emit w.dbrgrdPY->doubleClicked(w.dbrgrdPY->model()->index(0, 1));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(w.Answer(),
              "|就医登记号=PYJZ98574101|结算业务号=PYJS1|结算标志=4|起始日期=20201101|终止日期=20201130|结算日期=20201102|=x\n\r"
              "|就医登记号=PYJZ98574101|结算业务号=PYJS9|结算标志=取消结算|起始日期=20201101|终止日期=20201130|结算日期=20201103|=\n\r");
    EXPECT_EQ(w.redt1->toPlainText().split('\n').size(), 2);
    EXPECT_FALSE(journalLines("GMSFHM=440126197001010011 JZJLH=PYJZ98574101 YWLSH=PYJS1").isEmpty())
        << journalLines("FUNCNO=4006").join('|').toStdString();
    SaveWindowShot(w, "c85-employee-settlement-query.png");
    scenario("[f4006.PYJZ98574101]\nrun=0\n[fail]\nmessage=无此结算");
    DialogHook::clear();
    w.btnQry->click();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().first().contains("无此结算")) << boxes().join('|').toStdString();
    EXPECT_EQ(boxes().last(), "在进行费用汇总统计时出错");
    EXPECT_TRUE(w.redt1->toPlainText().isEmpty());
}

// Both slip windows list the charged special items only, by day, name and visit; the print button
// follows the list; a slip goes through the scheme's procedure (counted) and previews with the
// scheme's template; the procedure's refusal is shown and nothing printed.
TEST_F(EmployeeSettlements, TheSlipWindowsListSpecialItemsAndPrintTheSlip) {
    TfrmMZSF_PYJMYBJSD residents;
    EXPECT_EQ(residents.windowTitle(), "番禺(居民)医保结算单");
    TfrmMZSF_FHLJCYBJSD checks;
    EXPECT_EQ(checks.windowTitle(), "放化疗检查医保结算单查询");
    for (settlementqueries::TSettlementSlipWindow* w : {static_cast<settlementqueries::TSettlementSlipWindow*>(&residents),
                                                       static_cast<settlementqueries::TSettlementSlipWindow*>(&checks)}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(w->grp1->title(), "放化疗检查结算记录");
        EXPECT_EQ(w->btnCX->text(), "查 询(Q)");
        EXPECT_EQ(w->btnPrint->text(), "打印(&P)");
        EXPECT_FALSE(w->btnPrint->isEnabled());
        list(*w, QDate(2020, 11, 1), QDate(2020, 11, 2));
        EXPECT_EQ(listed(*w, "TJRQ00"), QStringList({"甲职工:PYJZ98574201:20201101", "乙职工:PYJZ98574101:20201102"}));
        EXPECT_TRUE(w->btnPrint->isEnabled());
        list(*w, QDate(2020, 11, 1), QDate(2020, 11, 2), QStringLiteral(" PYJZ98574301 "));  // limited items: not here
        EXPECT_TRUE(listed(*w).isEmpty());
        EXPECT_FALSE(w->btnPrint->isEnabled());
        emit w->dbrgrdPY->doubleClicked(QModelIndex());
        EXPECT_TRUE(g_slipTemplates.isEmpty());
    }
    LoadedParameters.SF_HFLJCYBJSDZDY = QStringLiteral("0");
    list(residents, QDate(2020, 11, 2), QDate(2020, 11, 2));
    emit residents.dbrgrdPY->doubleClicked(residents.dbrgrdPY->model()->index(0, 0));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(g_slipTemplates, QList<int>{7302});
    EXPECT_EQ(q("select DYCS00 from SF_PYYBDJ where JZDH00 = 98574101"), "1");
    const QString slip = pdfText(slipPdf_);
    EXPECT_TRUE(slip.contains("番禺区医疗保险门诊特定项目结算单") && slip.contains("乙职工") && slip.contains("860") &&
                slip.contains("688") && slip.contains("PYJS1"))
        << slip.toStdString();
    QFile::remove("/tmp/c85-check-slip.pdf");
    QFile::copy(slipPdf_, "/tmp/c85-check-slip.pdf");
    SaveWindowShot(residents, "c85-residents-slips.png");
    // the scheme's procedure refusing: its two texts, nothing printed, the button still on
    testdb::exec("update SF_PYYBDJ set PYWLSH = 'x98574101' where JZDH00 = 98574101");
    DialogHook::clear();
    residents.btnPrint->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "操作失败");
    EXPECT_EQ(DialogHook::shown().first().text, "结算单98574101没有番禺医保的收费记录,不能打印结算单!");
    EXPECT_TRUE(DialogHook::shown().first().detail.contains("PYWLSH=98574101")) << DialogHook::shown().first().detail.toStdString();
    EXPECT_EQ(g_slipTemplates.size(), 1);
    EXPECT_TRUE(residents.btnPrint->isEnabled());
}

// The check slips: class "9" prints with the scheme's template while SF_PYMTJSDZDY is "0" and with
// the one it names once it names one; any other class always with the scheme's (SF_HFLJCYBJSDZDY).
TEST_F(EmployeeSettlements, ACheckSlipOfClassNineTakesItsOwnTemplateOnceNamed) {
    testdb::exec("insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_Sql, F_Width, F_Height, F_Orientation, F_DataSrc, F_Model, F_MENUSHOW)"
                 " select f_sysid, 98574, '门特结算单', F_Sql, F_Width, F_Height, F_Orientation, F_DataSrc, F_Model, F_MENUSHOW"
                 "   from t_ctltemp where f_sysid = '4' and f_tempid = 7302;"
                 "insert into t_CtlLabel (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize, F_FontStyle,"
                 " F_HAlign, F_VAlign, F_Left, F_Top, F_Width, F_Height)"
                 " select f_sysid, 98574, F_Sequence, F_NameEG, F_Caption, F_Field, F_FontName, F_FontSize, F_FontStyle, F_HAlign, F_VAlign,"
                 "        F_Left, F_Top, F_Width, F_Height from t_CtlLabel where f_sysid = '4' and f_tempid = 7302");
    EXPECT_EQ(employeesettlements::CheckSlipTemplate("9"), QString());
    TfrmMZSF_FHLJCYBJSD w;
    list(w, QDate(2020, 11, 1), QDate(2020, 11, 2));
    ASSERT_EQ(w.qryPY->RecordCount(), 2);  // 甲职工 class 9 first, 乙职工 class 1
    struct Case {
        const char *own, *scheme;
        int row;
        int printed;
    } cases[] = {{"0", "0", 0, 7302}, {"98574", "0", 0, 98574}, {"98574", "0", 1, 7302}, {"0", "98574", 1, 98574}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + "/" + c.scheme + "/" + std::to_string(c.row));
        LoadedParameters.SF_PYMTJSDZDY = QString::fromLatin1(c.own);
        LoadedParameters.SF_HFLJCYBJSDZDY = QString::fromLatin1(c.scheme);
        g_slipTemplates.clear();
        w.dbrgrdPY->SetCurrentCell(c.row, 0);
        w.btnPrint->click();
        EXPECT_EQ(g_slipTemplates, QList<int>{c.printed});
    }
    // compared as stored: a class with blanks is not "9"
    EXPECT_EQ(employeesettlements::CheckSlipTemplate(" 9"), QString());
}

// Each window of the employee paperwork opens from its entry of the main menu, a new one each time.
TEST_F(EmployeeSettlements, EveryWindowOpensFromItsMenuEntry) {
    paperwork_menu::ExpectEachOpensFromItsEntry({
        {"Action_BB_FHXMFYHZXX", "TfrmMZSF_FHXMFYHZXX", "放化疗检查项目汇总信息", "放化疗检查项目费用汇总信息"},
        {"Action_BB_FHLJCYBJSD", "TfrmMZSF_FHLJCYBJSD", "放化疗检查医保结算单", "放化疗检查医保结算单查询"},
        {"Action_BB_PYJMYBJSD", "TfrmMZSF_PYJMYBJSD", "番禺(居民)医保结算单", "番禺(居民)医保结算单"},
        {"Action_CX_PYYBJKCX", "TfrmMZSF_JKXXCX_PYYB", "番禺医保接口相关信息查询", "番禺医保病人结算信息查询"}});
}

}  // namespace test_employeesettlements
