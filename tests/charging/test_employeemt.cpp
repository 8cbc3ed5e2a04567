// The employee scheme's check and disease windows against the bridge simulator and the demo's
// settings: the check charge to its invoice, the disease charge with its item records and its
// settlement slip as a PDF page, the pre-estimate, the fee-class summary, and the failure table
// judged by the simulator's ledger (what the scheme holds) and the database: bound, or withdrawn,
// or listed open, never bound without a settlement.
#include "charging/cashzf.h"
#include "charging/employeemtwindow.h"
#include "charging/employeesearch.h"
#include "charging/schemedialogs.h"
#include "feeentrydesk.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "menusession.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "printing/templatepreview.h"
#include "printing/templateprint.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_employeemt {

QStringList mtBoxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}
std::string mtBoxes() { return mtBoxTexts().join('|').toStdString(); }

QString mtPdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The slip's preview printed as the desk's printer would: a PDF page.
QString g_slipPdf;
int g_slips = 0;
void mtPrintSlip(TFrm_Tpl_Preview& w) {
    ++g_slips;
    w.PrinterName = QStringLiteral("结算单打印机");
    w.PrintAll();
}

// The fee-class summary over a grid of its own.
FeeGridRows mtRows(const QList<std::tuple<QString, QString, QString>>& rows) {
    FeeGridRows g;
    g.SetRowCount(int(rows.size()) + 2);
    int r = 1;
    for (const auto& [item, amount, ratio] : rows) {
        g.SetCell(FeeCol::Name, r, QStringLiteral("项目%1").arg(r));
        g.SetCell(FeeCol::Amount, r, amount);
        g.SetHidden(FeeHid::InvoiceItemCode, r, item);
        g.SetHidden(FeeHid::Ratio, r, ratio);
        ++r;
    }
    return g;
}

TEST(EmployeeMtSummary, ClassesKeepTheirFirstOrderAndSumToTheFen) {
    QList<TFeeClassSlot> classes;
    // two rows of one class summed, a blank class left out, shares rounded to the fen with ties to even
    ASSERT_TRUE(employeemt::SummariseFeeClasses(
        mtRows({{"11", "47.60", "1"}, {"02", "6.00", "0.1"}, {"", "9.00", "1"}, {" 11", "0.25", "0.5"}, {"02", "0.35", "0.5"}}), classes));
    EXPECT_EQ(employeemt::FeeClassSummaryText(classes), "11,47.85,47.72$$02,6.35,0.78");
    EXPECT_EQ(employeemt::FindFeeClassSlot(classes, "02 "), 2);
    EXPECT_EQ(employeemt::FindFeeClassSlot(classes, "99"), 0);
    // no class at all: an empty FLFY
    ASSERT_TRUE(employeemt::SummariseFeeClasses(mtRows({{"", "5.00", "1"}}), classes));
    EXPECT_EQ(employeemt::FeeClassSummaryText(classes), "");
    // 300 classes fit, the 301st is refused
    QList<std::tuple<QString, QString, QString>> many;
    for (int i = 1; i <= 301; ++i) many.append({QString::number(1000 + i), "1.00", "1"});
    EXPECT_FALSE(employeemt::SummariseFeeClasses(mtRows(many), classes));
    many.removeLast();
    EXPECT_TRUE(employeemt::SummariseFeeClasses(mtRows(many), classes));
    EXPECT_EQ(classes.size(), 300);
}

// Every row with a name goes, a name of blanks too; XMXH is the grid row less one and the cells
// go as they stand.
TEST(EmployeeMtSummary, CheckRowsAreTheNamedGridRowsAsTheyStand) {
    FeeGridRows g = mtRows({{"01", "45.00", "1"}, {"02", "20.00", "1"}, {"03", " 7.50", "1"}});
    g.SetCell(FeeCol::Name, 1, QString());
    g.SetCell(FeeCol::Name, 2, QStringLiteral("  "));
    g.SetCell(FeeCol::Name, 3, QStringLiteral(" 化疗 "));
    g.SetCell(FeeCol::Price, 3, QStringLiteral("7.5 "));
    g.SetCell(FeeCol::Qty, 3, QStringLiteral(" 1"));
    const QList<TBridgeItemRow> rows = employeemt::CheckItemRows(g, "20261220");
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 12);
    EXPECT_EQ(rows[0][0].Name, "FYRQ");
    EXPECT_EQ(rows[0][0].Value, "20261220");
    EXPECT_EQ(rows[0][1].Value, "1");
    EXPECT_EQ(rows[0][3].Value, "  ");
    EXPECT_EQ(rows[0][4].Value, "02");
    EXPECT_EQ(rows[0][9].Name, "JE");
    EXPECT_EQ(rows[0][9].Value, "20.00");
    EXPECT_TRUE(rows[0][11].Name.isEmpty());
    const QStringList third{rows[1][1].Value, rows[1][3].Value, rows[1][7].Value, rows[1][8].Value, rows[1][9].Value};
    EXPECT_EQ(third, QStringList({"2", " 化疗 ", "7.5 ", " 1", " 7.50"}));
}

class EmployeeMt : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_PYYBSFSFJYYBDY = QStringLiteral("Y");
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.LoginLogNo = 4244;
        LoginSession.MachineName = "DESK-M";
        cache_.append({"YF_ZYJYF_SFDM", "1037"});
        cache_.append({"SF_SFQYPYYBJK", "Y"});
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache_;
        pdf_ = tmp_.path() + "/invoice.pdf";
        g_slipPdf = tmp_.path() + "/slip.pdf";
        g_slips = 0;
        feeentrydesk::UsePdfPrinters(pdf_, tmp_.path() + "/default.pdf");
        AddPdfPrinter("结算单打印机", g_slipPdf);
        SetTemplatePreviewShower(&mtPrintSlip);
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"YF_MZCF00", "SF_BRFY00", "SF_FYMX00", "YJ_YW0000", "YJ_YWMX00",
                                                                 "SF_PYYBDJ", "SF_PYYBJL", "SF_PYMTCFMX", "YF_YPCF00"});
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        const QString demo = QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR")) + "/database/demo/";
        QFile ini(demo + "si.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        settings_ = ini.readAll();
        settings(QString(), QString());
        QFile f(demo + "hnhisbridge-sim.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        demoScenario_ = f.readAll();
        scenario(QString());
        qputenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim_.path()));
        HnHisBridgeLibrary().setPath(KAVREL_BIN_DIR "/libHNHISBridge.so");
        districtbridges::Reset();
        SetSchemeBridges(nullptr);
        SchemeBridges().HnHisBridgeReady = false;
        DialogHook::clear();
    }
    void TearDown() override {
        for (QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        DialogHook::clear();
        SetTemplatePreviewShower(nullptr);
        RemovePdfPrinters();
        HnHisBridgeLibrary().setPath(QString());
        districtbridges::Reset();
        SchemeBridges().HnHisBridgeReady = false;
        qunsetenv("KAVREL_HNHIS_DIR");
        SetProgramFolder(savedFolder_);
        kept_.reset();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        LoginSession.ParamCache = savedCache_;
        DbTest::TearDown();
    }

    // The demo's si.ini with one line replaced (GBK as the site keeps it).
    void settings(const QString& from, const QString& to) {
        QString text = gbk::decode(settings_);
        if (!from.isEmpty()) text.replace(from, to);
        program_.write("si.ini", gbk::encode(text));
        districtbridges::Reset();
        SchemeBridges().HnHisBridgeReady = false;
    }
    void scenario(const QString& extra) { sim_.write("hnhisbridge-sim.ini", demoScenario_ + "\n" + extra.toUtf8() + "\n"); }
    QStringList simLines(const char* name) const {
        QFile f(sim_.file(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    QStringList ledger() const { return simLines("hnhisbridge-sim-ledger.txt"); }
    // The functions run, in order (the person and approvals of the search left out).
    QStringList runs() const {
        QStringList out;
        static const QRegularExpression run(QStringLiteral("^RunInstance \\d+ FUNCNO=(\\d+) .* -> 1$"));
        for (const QString& l : simLines("hnhisbridge-sim.log"))
            if (auto m = run.match(l); m.hasMatch()) out << m.captured(1);
        return out;
    }
    QStringList tried() const {
        QStringList out;
        static const QRegularExpression run(QStringLiteral("^RunInstance \\d+ FUNCNO=(\\d+) "));
        for (const QString& l : simLines("hnhisbridge-sim.log"))
            if (auto m = run.match(l); m.hasMatch()) out << m.captured(1);
        return out;
    }
    QStringList simLog(const QString& prefix) const { return simLines("hnhisbridge-sim.log").filter(QRegularExpression("^" + prefix)); }
    void forgetCalls() {
        QFile::remove(sim_.file("hnhisbridge-sim.log"));
        QFile::remove(sim_.file("hnhisbridge-sim-ledger.txt"));
    }
    // What the scheme holds of the visit record: "settled", "registered" or "" (nothing).
    QString heldAtScheme(const QString& jzjlh) const {
        bool registered = false, settled = false, numberless = false;
        for (const QString& l : ledger()) {
            const QStringList w = l.split(' ', Qt::SkipEmptyParts);
            if (w.value(1) != jzjlh) continue;
            if (w[0] == u"registered") registered = true;
            else if (w[0] == u"settled") settled = true, numberless = w.size() < 5;
            else if (w[0] == u"cancelled-settlement") settled = false;
            else if (w[0] == u"cancelled-registration") registered = false, settled = settled && !numberless;
        }
        // (a settlement the scheme gave no number goes with its registration: nothing else can name it)
        return settled ? QStringLiteral("settled") : registered ? QStringLiteral("registered") : QString();
    }
    QString lastVisitRecord() const {
        QString last;
        for (const QString& l : ledger())
            if (l.startsWith("registered ")) last = l.section(' ', 1, 1);
        return last;
    }

    struct Desk {
        QList<bool> answers;
        QStringList declined;  // questions answered No whatever the list says
        bool confirm = true, payConfirm = true;
        std::function<void(TfrmMZSF_PYYBSFXX*)> look;
        int approvalLine = 0;  // the disease dialog of a search: the approval ticked
        QStringList asked;
        int settlementsShown = 0;
    };
    Desk desk_;
    void drive() {
        DialogHook::pushDriver([this](QWidget* d) {
            drive();
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                desk_.asked << box->text();
                QAbstractButton *yes = nullptr, *no = nullptr;
                for (QAbstractButton* b : box->buttons()) {
                    const auto role = box->buttonRole(b);
                    if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) yes = b;
                    if (role == QMessageBox::NoRole || role == QMessageBox::RejectRole) no = b;
                }
                const bool answer = desk_.declined.contains(box->text()) ? false
                                    : desk_.answers.isEmpty()              ? true
                                                                           : desk_.answers.takeFirst();
                QAbstractButton* pick = answer || !no ? (yes ? yes : box->buttons().value(0)) : no;
                if (pick) pick->click();
                return;
            }
            if (auto* dlg = qobject_cast<TfrmMZSF_pyyb_tsbz*>(d)) {
                if (desk_.approvalLine > 0) dlg->CheckListBox1->item(desk_.approvalLine)->setCheckState(Qt::Checked);
                dlg->btnSelect->click();
                return;
            }
            if (auto* st = qobject_cast<TfrmMZSF_PYYBSFXX*>(d)) {
                ++desk_.settlementsShown;
                if (desk_.look) desk_.look(st);
                (desk_.confirm && st->btnOK->isVisible() ? st->btnOK : st->btnCancel)->click();
                return;
            }
            if (auto* p = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
                if (desk_.payConfirm) p->BtnConfirm->click();
                else p->BtnCancel->click();
                if (p->isVisible()) {
                    p->CanCloseFlag = true;
                    p->done(QDialog::Rejected);
                }
                return;
            }
        });
    }
    // The window of a visit with the context the search leaves (runDistrictScheme's employee branch).
    TfrmMZSF_FYXX00_EmployeeMtBase* open(bool checks, const QString& disease = QString()) {
        const bool check = checks;
        EmployeeSchemeVisit = TSchemeVisit();
        EmployeeSchemeVisit.IdNumber = check ? "440126196804120051" : "440126195909200062";
        EmployeeSchemeVisit.CardNo = check ? "PY00009885" : "PY00009886";
        EmployeeSchemeVisit.PersonCategory = check ? "11" : "21";
        EmployeeSchemeVisit.VisitCategory = "22";
        EmployeeSchemeVisit.DiseaseCode = disease.isEmpty() ? (check ? "MT004" : "MT001") : disease;
        EmployeeSchemeVisit.ApprovalNo = check ? "SP2026002" : "SP2026001";
        EmployeeSchemeVisit.CheckItemClass = check ? "3" : "0";
        const QString regNo = check ? "000000009885" : "000000009886";
        auto* w = qobject_cast<TfrmMZSF_FYXX00_EmployeeMtBase*>(
            OpenSchemeWindowForVisit(check ? "TfrmMZSF_FYXX00_REG000_pymt" : "TfrmMZSF_FYXX00_REG000_pymtnew", regNo));
        EXPECT_NE(w, nullptr) << mtBoxes();
        if (!w) return nullptr;
        windows_ << w;
        w->show();
        QApplication::processEvents();
        w->ImportDocument(check ? "9885301" : "9886301", "1");
        if (!check) w->ImportDocument("9886101", "0");
        w->PriceRow();
        return w;
    }
    static void submit(TfrmMZSF_FYXX00_EmployeeMtBase* w) {
        w->SubmitButton()->click();
        QApplication::processEvents();
    }
    static QString q(const QString& sql) { return testdb::scalar(sql); }
    // The employee bridge started as a window starts it, for the exchange driven without one.
    static bool bridgeReady() {
        ISchemeBridges& b = SchemeBridges();
        if (!b.LoadHnHisFunctionTable() || !b.InitHnHisBridge()) return false;
        b.LoadHnHisDiseaseCodes();
        b.HnHisBridgeReady = true;
        return true;
    }

    TLoadedParameters saved_;
    TLoginSession savedSession_;
    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    TempFolder tmp_, program_, sim_;
    QString pdf_, savedFolder_;
    QByteArray demoScenario_, settings_;
    std::unique_ptr<testdb::KeptTables> kept_;
    QList<QPointer<QWidget>> windows_;
};

// 林放疗's checks: registered, the two order lines uploaded as "CFXMDR" (XMXH from 0), 放化疗 sent,
// settled, recorded under the check class, confirmed, paid and printed; the record bound to the
// settlement with the scheme's split, the journal closed.
TEST_F(EmployeeMt, TheChecksFromTheSubmissionToTheInvoice) {
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(true);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Checks());
    EXPECT_EQ(w->PreEstimateButton(), nullptr);
    EXPECT_EQ(w->SubmitButton()->text(), "提交番禺医保");
    EXPECT_TRUE(w->windowTitle().startsWith("门诊病人费用登记 -- [医保账户余额:")) << w->windowTitle().toStdString();
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "65") << mtBoxes();
    SaveWindowShot(*w, "employee-checks-window.png");
    forgetCalls();
    drive();
    desk_.look = [](TfrmMZSF_PYYBSFXX* s) {
        EXPECT_TRUE(s->windowTitle().startsWith("结算业务号:PYJS"));
        EXPECT_EQ(s->edtZFY->text(), "65");
        EXPECT_EQ(s->edtSBZFJE->text(), "39");
        EXPECT_EQ(s->edtZFJE00->text(), "26");
        EXPECT_TRUE(s->btnOK->isVisible());
    };
    submit(w);
    EXPECT_EQ(runs(), QStringList({"2001", "5002", "2006", "5001"})) << mtBoxes();
    const QStringList rows = simLog("PutRow ");
    ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains("CFXMDR") && rows[0].contains("XMXH=0 ") && rows[0].contains("XMBH=PYXE010001") &&
                rows[0].contains("FLDM=01 ") && rows[0].contains("JE=45"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains("XMXH=1 ") && rows[1].contains("XMBH=PYXE020001")) << rows[1].toStdString();
    // the registration's values by position: the visit class "22", the approval, the check class
    const QString reg = simLog("PutParam ").value(0);
    EXPECT_TRUE(reg.contains("FUNCNO=2001") && reg.contains("GMSFHM=440126196804120051") && reg.contains("JZLB=22") &&
                reg.contains("TZDXSPH=SP2026002") && reg.contains("JCXMLB=3") && reg.contains("JTDZ=番禺区市桥街示范路1号"))
        << reg.toStdString();
    const QString jzjlh = lastVisitRecord();
    EXPECT_EQ(heldAtScheme(jzjlh), "settled");
    EXPECT_EQ(q("select concat_ws('|', CXZT00, JZLB00, JCXMLB, PTZSPH, PBZDM0, PZJE00, SBZFJE, ZFJE00, YBKH00, ZGLB00, SKRXM0, "
                "(JZDH00 <> 0)::text, TJRQ00 = to_char(current_date, 'YYYYMMDD')) from SF_PYYBDJ where BRID00 = 9885"),
              "1|22|3|SP2026002|MT004|65.00|39.00|26.00|PY00009885|11|演示收费员|true|t")
        << mtBoxes();
    EXPECT_EQ(q("select ZT0000 from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9885"), "5");
    EXPECT_EQ(q("select concat_ws('|', j.HJJE00, j.TCJJZF, j.ZFJE00) from SF_JZB000 j join SF_PYYBDJ y on y.JZDH00 = j.JZDH00 "
                "where y.BRID00 = 9885"),
              "65.00|39.00|26.00");
    // the record names the settlement step's documents: no fund document, the cash payment's
    EXPECT_EQ(q("select concat_ws('|', y.SBDJH0, y.ZFDJH0 = j.JFDJH0) from SF_JZB000 j join SF_PYYBDJ y on y.JZDH00 = j.JZDH00 "
                "where y.BRID00 = 9885"),
              "0|t");
    // the check window books no item records and asks for no slip
    EXPECT_EQ(q("select count(*) from SF_PYMTCFMX p join SF_PYYBDJ y on y.JZDH00 = p.JZDH00 where y.BRID00 = 9885"), "0");
    EXPECT_FALSE(mtBoxTexts().contains("是否打印结算单?"));
    ASSERT_TRUE(QFileInfo::exists(pdf_)) << mtBoxes();
    EXPECT_TRUE(mtPdfText(pdf_).contains("65.00"));
}

// 黄门特's disease: the referral asked, 2006 with the disease's name, 2004 with the totals and the
// fee-class summary; the charge books the item records in its unit and offers the slip, printed
// through the shipped template over vw_sf_pyybdj after its count was committed.
TEST_F(EmployeeMt, TheDiseaseChargeBooksItsItemsAndPrintsTheSlip) {
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(false);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().startsWith("门诊病人费用登记(番禺门特) -- [姓名:黄门特、类别:退休、单位:示范市纺织厂]"))
        << w->windowTitle().toStdString();
    ASSERT_NE(w->PreEstimateButton(), nullptr);
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "53.6") << mtBoxes();
    SaveWindowShot(*w, "employee-disease-window.png");
    forgetCalls();
    drive();
    submit(w);
    EXPECT_EQ(runs(), QStringList({"2001", "2006", "2004"})) << mtBoxes();
    EXPECT_TRUE(desk_.asked.contains("医保返回该病人为转诊转院，确定继续操作吗？")) << mtBoxes();
    EXPECT_FALSE(desk_.asked.contains("医保返回该病人为二次返院，确定继续操作吗？"));
    EXPECT_TRUE(simLog("PutParam ").filter("FUNCNO=2006").value(0).contains("BZMC=高血压")) << simLog("PutParam ").join('\n').toStdString();
    const QString ybjs = simLog("PutRow ").value(0);
    EXPECT_TRUE(ybjs.contains("YBJS") && ybjs.contains("FYZE=53.60") && ybjs.contains("ZFZE=53.60") &&
                ybjs.contains(QRegularExpression("FLFY=(11,47.60,47.60\\$\\$02,6.00,6.00|02,6.00,6.00\\$\\$11,47.60,47.60)")))
        << ybjs.toStdString();
    const QString jzdh = q("select JZDH00 from SF_PYYBDJ where BRID00 = 9886 and CXZT00 = '1'");
    ASSERT_FALSE(jzdh.isEmpty()) << mtBoxes();
    EXPECT_EQ(q("select concat_ws('|', JZLB00, JCXMLB, PBZDM0, PZJE00, SBZFJE, ZFJE00, DYCS00) from SF_PYYBDJ where JZDH00 = " + jzdh),
              "22|9|MT001|53.60|32.16|21.44|1");
    EXPECT_EQ(q("select string_agg(concat_ws(':', XMXH00, XMBH00, FLDM00, JE0000, ZFBL00, CZBZ00, FYRQ00 = to_char(current_date, 'YYYYMMDD')), ',' "
                "order by XMXH00) from SF_PYMTCFMX where JZDH00 = " + jzdh),
              "1:PYYP000003:11:47.60:1.0000:1:t,2:PYXE020005:02:6.00:1.0000:1:t")
        << mtBoxes();
    EXPECT_TRUE(mtBoxTexts().contains("是否打印结算单?"));
    EXPECT_EQ(g_slips, 1);
    ASSERT_TRUE(QFileInfo::exists(g_slipPdf)) << mtBoxes();
    const QString slip = mtPdfText(g_slipPdf);
    EXPECT_TRUE(slip.contains("番禺区医疗保险门诊特定项目结算单") && slip.contains("黄门特") && slip.contains("53.6") &&
                slip.contains("32.16") && slip.contains("21.44") && slip.contains("高血压") && slip.contains("门特"))
        << slip.toStdString();
    QFile::remove("/tmp/employee-slip.pdf");
    QFile::copy(g_slipPdf, "/tmp/employee-slip.pdf");
}

// The whole way from 费用管理(&L): each entry's search finds the visit by its registration number,
// the approval is ticked in the disease dialog, and the window the search hands over loads the
// visit, submits, charges and binds it (the disease window with its item records and the slip).
TEST_F(EmployeeMt, EachMenuEntryChargesItsVisitThroughTheSearch) {
    const TLoadedParameters deskParameters = LoadedParameters;
    MenuTestSession session;
    // the session deletes its own cache at the end: it gets it back whatever ends the test
    struct CacheBack {
        Tparameter* cache;
        ~CacheBack() { LoginSession.ParamCache = cache; }
    } cacheBack{LoginSession.ParamCache};
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptName = QStringLiteral("门诊收费处");
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // the desk as the other tests set it, over what the main window loaded
    LoadedParameters = deskParameters;
    LoginSession.ParamCache = &cache_;
    SetProgramFolder(program_.path());
    const struct {
        const char* action;
        const char* regNo;
        int line;
        const char* window;
        const char* patient;
        const char* docNo;
        const char* kind;
        const char* total;
        const char* runs;
        const char* record;  // JZLB00|JCXMLB|PBZDM0|PZJE00|SBZFJE|ZFJE00
        int items;
    } cases[] = {
        {"Action_FY_PYYBMT", "000000009885", 2, "TfrmMZSF_FYXX00_REG000_pymt", "9885", "9885301", "1", "65", "2001,5002,2006,5001",
         "22|3|MT004|65.00|39.00|26.00", 0},
        {"Action_FY_PYMT", "000000009886", 1, "TfrmMZSF_FYXX00_REG000_pymtnew", "9886", "9886301", "1", "53.6", "2001,2006,2004",
         "22|9|MT001|53.60|32.16|21.44", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // the ledger stays: the scheme numbers its settlements on from it
        QFile::remove(sim_.file("hnhisbridge-sim.log"));
        desk_ = Desk();
        desk_.approvalLine = c.line;
        QAction* a = main->ActionByName(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        QApplication::processEvents();
        TfrmMZSF_FYXX00_Search_pymt* s = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_Search_pymt*>(t); f && f->isVisible()) s = f;
        ASSERT_NE(s, nullptr);
        windows_ << s;
        s->PageControl1->setCurrentIndex(1);
        s->edGHH000->setText(QString::fromLatin1(c.regNo));
        QTest::keyClick(s->edGHH000, Qt::Key_Return);
        ASSERT_EQ(s->Rows().size(), 1) << mtBoxes();
        drive();
        QTest::keyClick(s->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        DialogHook::clear();
        TfrmMZSF_FYXX00_EmployeeMtBase* w = nullptr;
        for (QWidget* t : QApplication::allWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_EmployeeMtBase*>(t); f && !windows_.contains(f)) w = f;
        ASSERT_NE(w, nullptr) << desk_.asked.join('|').toStdString() << " " << tried().join(',').toStdString() << mtBoxes();
        windows_ << w;
        EXPECT_EQ(w->metaObject()->className(), QString::fromLatin1(c.window));
        EXPECT_EQ(w->Edit("edMZH000")->text(), c.regNo);
        EXPECT_EQ(w->SchemeVisit.VisitCategory, "22");
        // the order is added as the cashier adds it; the prescription came in with the visit
        w->ImportDocument(QString::fromLatin1(c.docNo), QString::fromLatin1(c.kind));
        w->PriceRow();
        EXPECT_EQ(w->Edit("edHJJE00")->text(), c.total) << mtBoxes();
        SaveWindowShot(*w, c.items > 0 ? "employee-disease-from-search.png" : "employee-checks-from-search.png");
        QFile::remove(sim_.file("hnhisbridge-sim.log"));
        drive();
        submit(w);
        DialogHook::clear();
        EXPECT_EQ(runs().join(','), QString::fromLatin1(c.runs))
            << desk_.asked.join('|').toStdString() << mtBoxes()
            << q(QStringLiteral("select string_agg(concat_ws(':', ZT0000, BZJD00, BZ0000), ',') from SF_PYYBJL where GHID00 = %1").arg(c.patient)).toStdString();
        const QString jzdh = q(QStringLiteral("select JZDH00 from SF_PYYBDJ where BRID00 = %1 and CXZT00 = '1'").arg(c.patient));
        ASSERT_FALSE(jzdh.isEmpty()) << mtBoxes();
        EXPECT_EQ(q("select concat_ws('|', JZLB00, JCXMLB, PBZDM0, PZJE00, SBZFJE, ZFJE00) from SF_PYYBDJ where JZDH00 = " + jzdh),
                  c.record);
        EXPECT_EQ(q("select concat_ws('|', HJJE00, TCJJZF, ZFJE00) from SF_JZB000 where JZDH00 = " + jzdh),
                  QString::fromLatin1(c.record).section('|', 3));
        EXPECT_EQ(q(QStringLiteral("select ZT0000 from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = %1").arg(c.patient)), "5");
        EXPECT_EQ(q("select count(*) from SF_PYMTCFMX where CZBZ00 = '1' and JZDH00 = " + jzdh), QString::number(c.items));
        EXPECT_EQ(desk_.asked.contains("是否打印结算单?"), c.items > 0) << desk_.asked.join('|').toStdString();
        EXPECT_EQ(g_slips, c.items > 0 ? 1 : 0);
        if (c.items > 0) {
            EXPECT_TRUE(mtPdfText(g_slipPdf).contains("黄门特"));
        }
        s->close();
    }
    for (QPointer<QWidget>& p : windows_)
        if (p) delete p.data();
    windows_.clear();
    main.reset();
}

// A pre-estimate draws no number and records nothing: the figures under "预估算:" with only
// "退出(&X)", and the exchange withdrawn at once (2005 with the settlement number it came back with).
TEST_F(EmployeeMt, APreEstimateShowsTheFiguresAndWithdraws) {
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(false);
    ASSERT_NE(w, nullptr);
    const QString before = q("select last_value::text from SQ_SF_BRJFB0_DJH000");
    forgetCalls();
    drive();
    desk_.look = [](TfrmMZSF_PYYBSFXX* s) {
        EXPECT_EQ(s->Heading->text(), "预估算:");
        EXPECT_FALSE(s->btnOK->isVisible());
        EXPECT_EQ(s->btnCancel->text(), "退出(&X)");
        EXPECT_EQ(s->edtZFJE00->text(), "21.44");
        EXPECT_FALSE(s->edtJZJLH->text().isEmpty());
        s->grab().save("/tmp/employee-preestimate.png");
    };
    // a second press while the first runs (its dialog up) sends nothing
    desk_.look = [&, look = desk_.look](TfrmMZSF_PYYBSFXX* s) {
        look(s);
        w->PreEstimateButton()->click();
        w->SubmitButton()->click();
    };
    w->PreEstimateButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(runs(), QStringList({"2001", "2006", "2004", "2010", "2005", "2003"})) << mtBoxes();
    EXPECT_EQ(desk_.settlementsShown, 1);
    EXPECT_EQ(heldAtScheme(lastVisitRecord()), "");
    EXPECT_EQ(q("select count(*) from SF_PYYBDJ where BRID00 = 9886"), "0");
    EXPECT_EQ(q("select string_agg(concat(ZT0000, YGBZ00), ',') from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9886"), "2Y");
    EXPECT_EQ(q("select last_value::text from SQ_SF_BRJFB0_DJH000"), before);
    EXPECT_FALSE(mtBoxTexts().contains("撤消提交成功！"));
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
}

// The failure table: each failure of the scheme's calls and answers, and the hospital's own, ends
// bound, withdrawn or listed open; a settlement is never left at the scheme unlisted.
TEST_F(EmployeeMt, EveryFailureEndsWithdrawnOrListed) {
    struct Case {
        const char* name;
        bool checks;
        const char* scenario;
        QList<bool> answers;
        const char* runs;     // the functions that succeeded, in order
        const char* message;  // a box that must have been shown ("" none in particular)
        const char* journal;  // the journal's state afterwards
    };
    const Case cases[] = {
        {"2001 refused", true, "[f2001]\nrun=0", {}, "", "操作失败!,运行实例时错误", "4"},
        {"second return declined", true, "[f2001]\nSFECFY=1\nSFZZZY=0", {false}, "2001 2003", "医保返回该病人为二次返院", "2"},
        {"flags absent ask", true, "[f2001]\nSFECFY=\nSFZZZY=", {true, false}, "2001 2003", "医保返回该病人为转诊转院", "2"},
        {"5002 refused", true, "[f5002]\nrun=0", {}, "2001 2010 2003", "操作失败!,运行实例时错误", "2"},
        {"2006 refused", false, "[f2006]\nrun=0", {}, "2001 2010 2003", "操作失败!,运行实例时错误", "2"},
        {"2004 refused", false, "[f2004]\nrun=0", {}, "2001 2006 2010 2003", "", "2"},
        {"5 fen apart", true, "[f5001]\nZYZJE=65.05", {}, "2001 5002 2006 5001 2010 2005 2003", "医保返回的总费用：65.05 与本次收费金额：65 不一致", "2"},
        {"a whole total apart", true, "[f5001]\nZYZJE=70.00", {}, "2001 5002 2006 5001 2010 2005 2003", "医保返回的总费用：70 与本次收费金额：65 不一致", "2"},
        {"no visit record number", true, "[f2001]\nJZJLH=", {}, "2001", "医保未返回就医登记号,系统操作终止！", "4"},
        {"total 0 withdrawn", false, "[f2004]\nZYZJE=0", {}, "2001 2006 2004 2010 2005 2003", "医保返回总金额为0,操作终止！", "2"},
        {"total empty", false, "[f2004]\nZYZJE=", {}, "2001 2006 2004 2010 2005 2003", "金额不合法(ZYZJE)", "2"},
        {"total grouped", true, "[f5001]\nZYZJE=1,234.5", {}, "2001 5002 2006 5001 2010 2005 2003", "金额不合法(ZYZJE)", "2"},
        {"fund negative", false, "[f2004]\nSBZFJE=-5", {}, "2001 2006 2004 2010 2005 2003", "金额不合法(SBZFJE)", "2"},
        {"no settlement number", false, "[f2004]\nJSYWH=", {}, "2001 2006 2004 2010 2003", "记录提交番禺医保信息时发生错误:医保返回的就医登记号或结算业务号为空!", "2"},
        {"checks without a settlement number", true, "[f5001]\nJSYWH=", {}, "2001 5002 2006 5001 2010 2003", "结算业务号为空", "2"},
        {"record refused", false, "[f2004]\nJSYWH=DUPPY0001", {}, "2001 2006 2004 2010 2005 2003", "已经登记过", "2"},
        {"withdrawal refused", true, "[f5001]\nZYZJE=70.00\n[f2005]\nrun=0", {}, "2001 5002 2006 5001 2010", "撤消番禺医保提交失败(功能2005)", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec("delete from SF_PYYBJL where GHID00 in (9885, 9886); delete from SF_PYYBDJ where BRID00 in (9885, 9886)");
        if (QString::fromUtf8(c.name) == u"record refused")
            testdb::exec("insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, PYWLSH, PJSYWH, PZJE00) "
                         "values (0, 'JZDUP', '0', 9851, '9980001', 'DUPPY0001', 1)");
        scenario(QString::fromUtf8(c.scenario));
        DialogHook::clear();
        desk_ = Desk();
        desk_.answers = c.answers;
        drive();
        TfrmMZSF_FYXX00_EmployeeMtBase* w = open(c.checks);
        ASSERT_NE(w, nullptr);
        forgetCalls();
        submit(w);
        EXPECT_EQ(runs().join(' '), QString::fromUtf8(c.runs)) << mtBoxes();
        if (*c.message) {
            EXPECT_TRUE(mtBoxes().find(c.message) != std::string::npos) << mtBoxes();
        }
        const QString patient = c.checks ? "9885" : "9886";
        EXPECT_EQ(q("select string_agg(ZT0000, ',') from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = " + patient), QString::fromUtf8(c.journal));
        EXPECT_EQ(q("select count(*) from SF_PYYBDJ where BRID00 = " + patient), "0");
        // a registration without a number is nothing the desk can hold
        const QString record = lastVisitRecord();
        const QString held = record.isEmpty() ? QString() : heldAtScheme(record);
        // withdrawn, or listed open with what the scheme still holds
        if (QString::fromUtf8(c.journal) == u"3") {
            EXPECT_FALSE(held.isEmpty());
        } else {
            EXPECT_EQ(held, "");
        }
        EXPECT_FALSE(w->OkButton()->isEnabled());
        testdb::exec("delete from SF_PYYBDJ where PJSYWH = 'DUPPY0001'");
        // a listed submission is offered again when the visit opens, and withdrawn on Yes
        if (QString::fromUtf8(c.journal) == u"3" && QString::fromUtf8(c.name) == u"withdrawal refused") {
            scenario(QString());
            windows_.removeAll(w);
            w->SubmitButton();  // the open one stays with the window; a new opening offers it
            delete w;
            desk_ = Desk();
            drive();
            TfrmMZSF_FYXX00_EmployeeMtBase* again = open(c.checks);
            ASSERT_NE(again, nullptr);
            EXPECT_TRUE(desk_.asked.join('|').contains("未完成的番禺医保提交")) << mtBoxes();
            EXPECT_EQ(q("select string_agg(ZT0000, ',') from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = " + patient), "2");
            windows_.removeAll(again);
            delete again;
        } else {
            windows_.removeAll(w);
            delete w;
        }
    }
}

// The item records of one charge go in as one set: a refused row is named and nothing is written,
// an item number twice in the set or booked before is refused, a good set is booked whole.
TEST_F(EmployeeMt, TheItemRecordsAreBookedAsOneSet) {
    testdb::exec("insert into SF_PYYBDJ (BRID00, JZDH00, PJZJLH, CXZT00) values (9886, 98869901, 'PYSET01', '1')");
    const auto row = [](int xmxh, const char* je) {
        return QStringLiteral(R"({"xmxh":%1,"xmbh":"PYXE%1","xmmc":"项目%1","fldm":"01","ypgg":"","jg":"9","mcyl":"1","je":%2,"kjje":"0","zfbl":"1"})")
            .arg(xmxh)
            .arg(QString::fromLatin1(je));
    };
    const struct {
        const char* what;
        QString rows;
        const char* message;
        const char* detail;  // part of the system message
        const char* booked;
    } cases[] = {
        {"the second row's amount", "[" + row(1, "\"9\"") + "," + row(2, "\"-9\"") + "," + row(3, "\"9\"") + "]",
         "番禺医保特殊项目的金额不对!", "XMXH=2", ""},
        {"one number twice", "[" + row(1, "\"9\"") + "," + row(2, "\"9\"") + "," + row(2, "\"9\"") + "]",
         "番禺医保特殊项目第2项已经登记过!", "XMXH=2 SF_PYMTCFMX_XMXH00", ""},
        {"a good set", "[" + row(2, "\"9\"") + "," + row(1, "\"4.5\"") + "]", "", "", "1:4.50,2:9.00"},
        {"booked before", "[" + row(3, "\"9\"") + "," + row(2, "\"9\"") + "]", "番禺医保特殊项目第2项已经登记过!", "XMXH=2",
         "1:4.50,2:9.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoredProc p(QStringLiteral("SP_SF_GDPYMT_CFMX_SAVE"));
        p.In("AS_YYBH00", QStringLiteral("440126001")).In("AS_GMSFHM", QStringLiteral("440126195909200062"))
            .In("AS_ZYH000", QStringLiteral("000000009886")).In("AS_JZJLH0", QStringLiteral("PYSET01"))
            .In("AD_JZDH00", 98869901).In("AS_ROWS", c.rows).Messages();
        dm().ExecProc(p);
        ExecSql(QStringLiteral("Commit"));
        EXPECT_EQ(p.YHMSG0(), QString::fromUtf8(c.message));
        EXPECT_TRUE(p.SYSMSG().contains(QString::fromLatin1(c.detail))) << p.SYSMSG().toStdString();
        EXPECT_EQ(q("select coalesce(string_agg(concat(XMXH00, ':', JE0000), ',' order by XMXH00), '') from SF_PYMTCFMX "
                    "where JZDH00 = 98869901"),
                  c.booked);
    }
}

// A fee total 4 fen off the window's passes and charges; the cash is the total less the fund.
TEST_F(EmployeeMt, FourFenApartIsCharged) {
    scenario("[f2004]\nZYZJE=53.64\nSBZFJE=30.00");
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(false);
    ASSERT_NE(w, nullptr);
    drive();
    desk_.declined = {"是否打印结算单?"};
    submit(w);
    EXPECT_EQ(q("select concat_ws('|', CXZT00, PZJE00, SBZFJE, ZFJE00) from SF_PYYBDJ where BRID00 = 9886"), "1|53.64|30.00|23.64")
        << mtBoxes();
    EXPECT_EQ(q("select concat_ws('|', j.HJJE00, j.TCJJZF, j.ZFJE00) from SF_JZB000 j join SF_PYYBDJ y on y.JZDH00 = j.JZDH00 "
                "where y.BRID00 = 9886"),
              "53.60|30.00|23.60");
    EXPECT_EQ(g_slips, 0);
}

// A fund above the total would leave a negative cash share: the charge's bind refuses it, the
// record stays uncharged for the withdrawal that closing the window runs.
TEST_F(EmployeeMt, AFundAboveTheTotalIsNotCharged) {
    scenario("[f2004]\nSBZFJE=60.00");
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(false);
    ASSERT_NE(w, nullptr);
    drive();
    desk_.declined = {"是否打印结算单?"};
    submit(w);
    EXPECT_EQ(desk_.settlementsShown, 1);
    EXPECT_EQ(q("select concat_ws('|', CXZT00, JZDH00, PZJE00, SBZFJE, ZFJE00) from SF_PYYBDJ where BRID00 = 9886"),
              "0|0|53.60|60.00|-6.40")
        << mtBoxes();
    EXPECT_TRUE(mtBoxes().find("不能收费") != std::string::npos) << mtBoxes();
    ASSERT_TRUE(w->Submission().active());
    EXPECT_EQ(q("select count(*) from SF_BRFY00 where DJH000 = " + QString::number(w->Submission().docNo)), "0");
    const QString jzjlh = w->Submission().jzjlh;
    QPointer<TfrmMZSF_FYXX00_EmployeeMtBase> kept(w);
    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(kept && kept->isVisible());
    EXPECT_EQ(heldAtScheme(jzjlh), "");
    EXPECT_EQ(q("select count(*) from SF_PYYBDJ where BRID00 = 9886"), "0");
}

// The total check in its order: a scheme total of 0 within 4 fen of a fee total agrees and is
// recorded; the total-0 refusal is only for a total that does not agree.
TEST_F(EmployeeMt, AZeroTotalThatAgreesIsRecorded) {
    scenario("[f2004]\nZYZJE=0\nSBZFJE=0");
    drive();
    ASSERT_TRUE(bridgeReady()) << mtBoxes();
    TEmployeeMtInput in;
    in.patientId = 9886;
    in.visitId = 9886;
    in.name = QStringLiteral("黄门特");
    in.registrationNo = QStringLiteral("000000009886");
    in.idNumber = QStringLiteral("440126195909200062");
    in.diseaseCode = QStringLiteral("MT001");
    in.windowTotal = in.selfPayTotal = Money::fromDouble(0.03);
    in.windowTotalText = QStringLiteral("0.03");
    EmployeeMtSubmitter submitter;
    TEmployeeMtSubmission s;
    forgetCalls();
    EXPECT_EQ(submitter.Submit({}, in, s), EmployeeMtSubmitter::Outcome::Recorded) << mtBoxes();
    EXPECT_FALSE(mtBoxTexts().join('|').contains("医保返回总金额为0")) << mtBoxes();
    EXPECT_EQ(q("select concat_ws('|', CXZT00, PZJE00) from SF_PYYBDJ where BRID00 = 9886"), "0|0.00");
    EXPECT_TRUE(submitter.Withdraw(s));
    EXPECT_EQ(runs(), QStringList({"2001", "2006", "2004", "2010", "2005", "2003"}));
}

// A withdrawal whose calls all went through but whose record could not be deleted leaves the
// journal at its 2003: the next opening deletes the record without asking the scheme again (which
// no longer holds the visit record and refuses it). The settlement 5001 made is one 2005 knows.
TEST_F(EmployeeMt, AWithdrawalWhoseDeleteFailedIsFinishedAtTheNextOpening) {
    scenario("[ledger]\nknown=1\n[f2005]\nknown=1");
    struct Refusal {
        Refusal() {
            testdb::exec("create function kv_test_mt_keep() returns trigger language plpgsql as "
                         "$$ begin raise exception '记录暂不能删除'; end $$; "
                         "create trigger kv_test_mt_keep before delete on SF_PYYBDJ for each row execute function kv_test_mt_keep()");
        }
        void drop() {
            if (on) testdb::exec("drop trigger kv_test_mt_keep on SF_PYYBDJ; drop function kv_test_mt_keep()");
            on = false;
        }
        ~Refusal() { drop(); }
        bool on = true;
    } refusal;
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(true);
    ASSERT_NE(w, nullptr);
    forgetCalls();
    desk_.confirm = false;
    drive();
    submit(w);
    EXPECT_EQ(runs(), QStringList({"2001", "5002", "2006", "5001", "2010", "2005", "2003"})) << mtBoxes();
    EXPECT_TRUE(mtBoxes().find("记录撤消番禺医保信息时发生错误:") != std::string::npos) << mtBoxes();
    EXPECT_EQ(q("select concat(ZT0000, BZJD00) from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9885"), "02003");
    EXPECT_EQ(q("select CXZT00 from SF_PYYBDJ where BRID00 = 9885"), "0");
    refusal.drop();
    windows_.removeAll(w);
    delete w;
    QFile::remove(sim_.file("hnhisbridge-sim.log"));  // the ledger stays: the scheme knows what it holds
    desk_ = Desk();
    drive();
    TfrmMZSF_FYXX00_EmployeeMtBase* again = open(true);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(desk_.asked.join('|').contains("未完成的番禺医保提交")) << mtBoxes();
    EXPECT_TRUE(tried().isEmpty()) << tried().join(' ').toStdString();
    EXPECT_EQ(q("select ZT0000 from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9885"), "2") << mtBoxes();
    EXPECT_EQ(q("select count(*) from SF_PYYBDJ where BRID00 = 9885"), "0");
}

// The registration cancel sends its list with the closing empty pair; a scheme that keeps its
// ledger refuses the withdrawal's calls for a visit record it does not hold.
TEST_F(EmployeeMt, TheWithdrawalCallsNameAVisitRecordTheSchemeHolds) {
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(true);
    ASSERT_NE(w, nullptr);
    drive();
    ASSERT_TRUE(bridgeReady()) << mtBoxes();
    forgetCalls();
    EXPECT_TRUE(w->CancelVisitRegistration("PYJZ-NONE")) << mtBoxes();
    EXPECT_TRUE(simLog("PutParam ").value(0).contains("last=2 count=2 FUNCNO=2003 JZJLH=PYJZ-NONE"))
        << simLog("PutParam ").join('\n').toStdString();
    scenario("[ledger]\nknown=1");
    forgetCalls();
    EXPECT_FALSE(w->CancelVisitRegistration("PYJZ-NONE"));
    EmployeeMtSubmitter submitter;
    TEmployeeMtSubmission s;
    s.jzjlh = QStringLiteral("PYJZ-NONE");
    s.jsywh = QStringLiteral("PYJS-NONE");
    EXPECT_FALSE(submitter.Withdraw(s));
    EXPECT_TRUE(mtBoxes().find("撤消番禺医保提交失败(功能2010)") != std::string::npos) << mtBoxes();
    EXPECT_TRUE(mtBoxes().find("就医登记号PYJZ-NONE不存在或已取消") != std::string::npos) << mtBoxes();
    EXPECT_TRUE(runs().isEmpty()) << runs().join(' ').toStdString();
}

// Before a submission the rows without a name go, the last one too; a name of blanks stays and
// is uploaded under its row.
TEST_F(EmployeeMt, TheRemovalKeepsBlankNamesAndLooksAtTheLastRow) {
    TfrmMZSF_FYXX00_EmployeeMtBase* w = open(true);
    ASSERT_NE(w, nullptr);
    FeeGridRows& g = w->Model().rows;
    ASSERT_EQ(g.RowCount(), 3);  // the two order lines
    g.SetRowCount(6);  // an empty row, a row named with blanks, an empty last row
    g.SetCell(FeeCol::Name, 4, QStringLiteral("   "));
    forgetCalls();
    desk_.confirm = false;
    drive();
    submit(w);
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cell(FeeCol::Name, 3), "   ");
    const QStringList rows = simLog("PutRow ");
    ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString() << mtBoxes();
    EXPECT_TRUE(rows[2].contains("XMXH=2 ") && rows[2].contains("XMMC=    FLDM=")) << rows[2].toStdString();
    EXPECT_EQ(runs(), QStringList({"2001", "5002", "2006", "5001", "2010", "2005", "2003"})) << mtBoxes();
}

// The settings a submission relies on: a position that is another function, or a registration
// list longer than the window's values, sends nothing.
TEST_F(EmployeeMt, SettingsThatDoNotFitSendNothing) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        bool checks;
        const char* message;
    } cases[] = {
        {"2001 with 14 parameters", "PARAMCOUNT=13", "PARAMCOUNT=14\nPARAM14=BY6", true, "第8项的参数不能多于13个"},
        {"position 39 not 5002", "FUNCNO=5002", "FUNCNO=5003", true, "第39项应为5002"},
        {"position 12 not 2004", "FUNCNO=2004", "FUNCNO=2014", false, "第12项应为2004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        DialogHook::clear();
        desk_ = Desk();
        drive();
        TfrmMZSF_FYXX00_EmployeeMtBase* w = open(c.checks);
        ASSERT_NE(w, nullptr);
        forgetCalls();
        submit(w);
        EXPECT_TRUE(tried().isEmpty()) << tried().join(' ').toStdString();
        EXPECT_TRUE(mtBoxes().find(c.message) != std::string::npos) << mtBoxes();
        EXPECT_EQ(q("select count(*) from SF_PYYBJL where JKLB00 = 'PY' and GHID00 in (9885, 9886)"), "0");
        windows_.removeAll(w);
        delete w;
    }
    settings(QString(), QString());
}

// Two windows keep the context each took; one visit at two windows (or desks): the second
// submission is refused before anything is sent while the first is open.
TEST_F(EmployeeMt, TwoWindowsKeepTheirContextAndOneVisitSubmitsOnce) {
    TfrmMZSF_FYXX00_EmployeeMtBase* checks = open(true);
    ASSERT_NE(checks, nullptr);
    TfrmMZSF_FYXX00_EmployeeMtBase* disease = open(false);
    ASSERT_NE(disease, nullptr);
    // a search (or person query) for someone else meanwhile changes neither
    EmployeeSchemeVisit = TSchemeVisit();
    EmployeeSchemeVisit.IdNumber = "440126197503150031";
    EXPECT_EQ(checks->SchemeVisit.IdNumber, "440126196804120051");
    EXPECT_EQ(disease->SchemeVisit.ApprovalNo, "SP2026001");
    forgetCalls();
    desk_.confirm = false;  // both settlements cancelled: withdrawn
    drive();
    submit(checks);
    EXPECT_TRUE(simLog("PutParam ").value(0).contains("GMSFHM=440126196804120051"));
    EXPECT_EQ(heldAtScheme(lastVisitRecord()), "");
    EXPECT_FALSE(mtBoxTexts().contains("撤消提交成功！")) << mtBoxes();
    // the same visit in a second window while the first holds its settlement
    desk_ = Desk();
    desk_.look = [&](TfrmMZSF_PYYBSFXX*) {
        desk_.answers = {false};  // the open submission the second window offers is the first's: kept
        auto* second = qobject_cast<TfrmMZSF_FYXX00_EmployeeMtBase*>(
            OpenSchemeWindowForVisit("TfrmMZSF_FYXX00_REG000_pymt", "000000009885"));
        ASSERT_NE(second, nullptr);
        windows_ << second;
        second->ImportDocument("9885301", "1");
        second->PriceRow();
        const int before = tried().size();
        second->SubmitOrEstimate();
        EXPECT_EQ(tried().size(), before) << tried().join(' ').toStdString() << mtBoxes();
        EXPECT_TRUE(mtBoxes().find("已有未完成的番禺医保提交") != std::string::npos) << mtBoxes();
    };
    desk_.confirm = false;
    drive();
    submit(checks);
    EXPECT_EQ(q("select string_agg(ZT0000, ',' order by JLID00) from SF_PYYBJL where JKLB00 = 'PY' and GHID00 = 9885"), "2,2");
}

// A settlement the desk has not charged (the payment cancelled) stays for F12; closing the window
// asks and withdraws it, and a withdrawal the scheme refuses keeps the window open with it.
TEST_F(EmployeeMt, ClosingASettledWindowWithdrawsOrStaysOpen) {
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "withdrawal refused" : "withdrawn");
        testdb::exec("delete from SF_PYYBJL where GHID00 = 9885; delete from SF_PYYBDJ where BRID00 = 9885");
        scenario(refused ? "[f2005]\nrun=0" : "");
        DialogHook::clear();
        desk_ = Desk();
        desk_.payConfirm = false;
        drive();
        TfrmMZSF_FYXX00_EmployeeMtBase* w = open(true);
        ASSERT_NE(w, nullptr);
        submit(w);
        ASSERT_TRUE(w->Submission().active()) << mtBoxes();
        EXPECT_TRUE(w->OkButton()->isEnabled());  // F12 charges again
        EXPECT_EQ(q("select CXZT00 from SF_PYYBDJ where BRID00 = 9885"), "0");
        const QString jzjlh = w->Submission().jzjlh;
        QPointer<TfrmMZSF_FYXX00_EmployeeMtBase> kept(w);
        w->close();
        QApplication::processEvents();
        EXPECT_TRUE(desk_.asked.contains("番禺医保已结算但尚未收费,退出将撤消本次提交,确定退出吗?")) << mtBoxes();
        if (refused) {
            EXPECT_TRUE(kept && kept->isVisible());
            EXPECT_EQ(heldAtScheme(jzjlh), "settled");
            EXPECT_EQ(q("select concat(ZT0000, BZJD00) from SF_PYYBJL where GHID00 = 9885"), "32010");
            EXPECT_EQ(q("select CXZT00 from SF_PYYBDJ where BRID00 = 9885"), "0");
            scenario(QString());
            kept->close();  // asked again: the scheme now takes it back, 2010 not sent twice
            QApplication::processEvents();
        }
        EXPECT_FALSE(kept && kept->isVisible());
        EXPECT_FALSE(mtBoxTexts().contains("撤消提交成功！")) << mtBoxes();
        EXPECT_EQ(heldAtScheme(jzjlh), "");
        EXPECT_EQ(q("select ZT0000 from SF_PYYBJL where GHID00 = 9885"), "2");
        EXPECT_EQ(q("select count(*) from SF_PYYBDJ where BRID00 = 9885"), "0");
        if (kept) {
            windows_.removeAll(kept);
            delete kept.data();
        }
    }
}

}  // namespace test_employeemt
