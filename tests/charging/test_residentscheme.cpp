// The residents' scheme at the desk against the bridge simulator and the demo's settings: the
// special-item search to the invoice, the pre-estimate, the chronic window from F5, the disease
// choice, the shelf packages, and the failure table judged by the simulator's ledger (what the
// scheme holds) and the database: bound, or withdrawn, or listed open, never bound without a
// settlement.
#include "charging/cashzf.h"
#include "charging/residentsearch.h"
#include "charging/schemedialogs.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "platform/hnbridge/hnbridge.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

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

namespace test_residentscheme {

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}
std::string boxes() { return boxTexts().join('|').toStdString(); }

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ResidentScheme : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoginSession.OperatorId = 1;
        LoginSession.LoginLogNo = 4243;
        LoginSession.MachineName = "DESK-R";
        cache_.append({"YF_ZYJYF_SFDM", "1037"});
        cache_.append({"SF_SFQYPYJMYBJK", "Y"});
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache_;
        pdf_ = tmp_.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, tmp_.path() + "/default.pdf");
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"YF_MZCF00", "SF_BRFY00", "SF_FYMX00", "YJ_YW0000", "YJ_YWMX00",
                                                                 "SF_PYJMYB", "SF_PYYBJL", "YF_YPCF00"});
        testdb::exec("update YF_MZCF00 set SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, "
                     "SDKSSJ = null where CFLSH0 in (9852101, 9855101)");
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        const QString demo = QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR")) + "/database/demo/";
        ASSERT_TRUE(QFile::copy(demo + "si_jm.ini", program_.file("si_jm.ini")));
        QFile f(demo + "hnbridge-sim.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        demoScenario_ = f.readAll();
        scenario(QString());
        qputenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(sim_.path()));
        HnBridgeLibrary().setPath(KAVREL_BIN_DIR "/libHNBridge.so");
        districtbridges::Reset();
        SetSchemeBridges(nullptr);
        SchemeBridges().HnBridgeReady = false;
        DialogHook::clear();
    }
    void TearDown() override {
        for (QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        DialogHook::clear();
        HnBridgeLibrary().setPath(QString());
        districtbridges::Reset();
        qunsetenv("KAVREL_HNBRIDGE_DIR");
        SetProgramFolder(savedFolder_);
        kept_.reset();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        LoginSession.ParamCache = savedCache_;
        DbTest::TearDown();
    }

    // The demo's scenario with `extra` after it (a later key of a section wins).
    void scenario(const QString& extra) { sim_.write("hnbridge-sim.ini", demoScenario_ + "\n" + extra.toUtf8() + "\n"); }
    QStringList ledger() const {
        QFile f(sim_.file("hnbridge-sim-ledger.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    QStringList runs() const {
        QFile f(sim_.file("hnbridge-sim.log"));
        QStringList out;
        if (!f.open(QIODevice::ReadOnly)) return out;
        static const QRegularExpression run(QStringLiteral("^Run \\d+ FN=(\\d+) "));
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n'))
            if (auto m = run.match(l); m.hasMatch() && m.captured(1) != u"1") out << m.captured(1);
        return out;
    }
    QStringList simLog(const QString& prefix) const {
        QFile f(sim_.file("hnbridge-sim.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n').filter(QRegularExpression("^" + prefix))
                                           : QStringList();
    }
    void forgetCalls() {
        QFile::remove(sim_.file("hnbridge-sim.log"));
        QFile::remove(sim_.file("hnbridge-sim-ledger.txt"));
    }
    // What the scheme holds of the visit record: "settled", "registered" or "" (nothing).
    QString heldAtScheme(const QString& jzjlh) const {
        bool registered = false, settled = false;
        for (const QString& l : ledger()) {
            const QStringList w = l.split(' ');
            if (w.value(1) != jzjlh) continue;
            if (w[0] == u"registered") registered = true;
            else if (w[0] == u"settled") settled = true;
            else if (w[0] == u"cancelled-settlement") settled = false;
            else if (w[0] == u"cancelled-registration") registered = false;
        }
        return settled ? QStringLiteral("settled") : registered ? QStringLiteral("registered") : QString();
    }
    QString lastVisitRecord() const {
        QString last;
        for (const QString& l : ledger())
            if (l.startsWith("registered ")) last = l.section(' ', 1, 1);
        return last;
    }

    // The special-item window of a visit through the search as the menu opens it; `line` the
    // approval ticked in the disease choice (0: none).
    TfrmMZSF_FYXX00_ResidentsBase* viaSearch(const QString& regNo, int line) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYXX00_Search_pyjmmt");
        r.mode = QStringLiteral("收费登记");
        auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_pyjmmt*>(CreateRegisteredWindow(r));
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        windows_ << s;
        s->show();
        QApplication::processEvents();
        EXPECT_EQ(s->windowTitle(), "查找(番禺居民门特)病人 -> 收费处理");
        for (const char* name : {"TabSheetICKH", "TabSheet2", "edICKH00", "BitBtn1", "btnFindByICKH", "edGHH000", "edBRBLH0",
                                 "btnFidnByTwo", "btnSelect", "btnCFYJD0", "BitBtn4", "edFromDate", "edToDate", "DBGrid1"})
            EXPECT_NE(s->findChild<QWidget*>(name), nullptr) << name;
        auto* heading = s->findChild<QLabel*>("Label6");
        EXPECT_TRUE(heading && heading->text() == "查询列表(End):");
        s->PageControl1->setCurrentIndex(1);
        s->edGHH000->setText(regNo);
        QTest::keyClick(s->edGHH000, Qt::Key_Return);
        EXPECT_EQ(s->Rows().size(), 1) << boxes();
        desk_.line = line;
        drive();
        QTest::keyClick(s->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        auto* w = qobject_cast<TfrmMZSF_FYXX00_ResidentsBase*>(s->LastOpened());
        if (w) {
            windows_ << w;
            // the fee window comes to the front; the search stays open behind it
            EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
            EXPECT_TRUE(s->isVisible());
            w->ImportDocument(order(regNo), "1");
            w->PriceRow();
        }
        shownSearch_ = s;
        return w;
    }
    // Every modal the desk meets, in whatever order it comes: the questions answered from
    // `answers` (Yes when none is left), the disease choice ticking `line`, the settlement dialog
    // confirmed or not after `look`, the payment confirmed or not.
    struct Desk {
        QList<bool> answers;
        int line = 1;  // -1: 取消(X)
        bool confirm = true, payConfirm = true;
        std::function<void(TfrmMZSF_PYYBSFXX*)> look;
        std::function<void(QMessageBox*)> atBox;  // sees each box before it is answered
        QStringList asked;
    };
    Desk desk_;
    void drive() {
        DialogHook::pushDriver([this](QWidget* d) {
            drive();
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                desk_.asked << box->text();
                if (desk_.atBox) desk_.atBox(box);
                feeentrydesk::AnswerBox(box, desk_.answers.isEmpty() ? true : desk_.answers.takeFirst());
                return;
            }
            if (auto* dlg = qobject_cast<TfrmMZSF_pyjmyb_tsbz*>(d)) {
                if (desk_.line < 0) {
                    dlg->BtnClock->click();
                    return;
                }
                if (desk_.line > 0) dlg->ckTSBZ00->item(desk_.line)->setCheckState(Qt::Checked);
                dlg->btnSelect->click();
                return;
            }
            if (auto* st = qobject_cast<TfrmMZSF_PYYBSFXX*>(d)) {
                if (desk_.look) desk_.look(st);
                (desk_.confirm ? st->btnOK : st->btnCancel)->click();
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
            // anything else (the next patient's search) is closed as it comes
        });
    }
    // The window opened for a visit without its search, with the context a search leaves.
    TfrmMZSF_FYXX00_ResidentsBase* direct(const QString& window, const QString& regNo) {
        ResidentSchemeVisit = TSchemeVisit();
        ResidentSchemeVisit.IdNumber = regNo.endsWith("9855") ? "440126195511110063" : "440126196208080042";
        ResidentSchemeVisit.DiseaseCode = "MT101";
        ResidentSchemeVisit.ApprovalNo = "TZ20260155";
        ResidentSchemeVisit.PersonCategory = "6";
        auto* w = qobject_cast<TfrmMZSF_FYXX00_ResidentsBase*>(OpenSchemeWindowForVisit("TfrmMZSF_FYXX00_REG000_" + window, regNo));
        EXPECT_NE(w, nullptr) << boxes();
        if (!w) return nullptr;
        windows_ << w;
        w->show();
        QApplication::processEvents();
        w->ImportDocument(order(regNo), "1");
        w->PriceRow();
        return w;
    }
    static QString order(const QString& regNo) { return regNo.endsWith("9855") ? "9855301" : "9852301"; }
    static void submit(TfrmMZSF_FYXX00_ResidentsBase* w) {
        w->SubmitButton()->click();
        QApplication::processEvents();
    }
    static QString q(const QString& sql) { return testdb::scalar(sql); }

    TLoadedParameters saved_;
    TLoginSession savedSession_;
    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    TempFolder tmp_, program_, sim_;
    QString pdf_, savedFolder_;
    QByteArray demoScenario_;
    std::unique_ptr<testdb::KeptTables> kept_;
    QList<QPointer<QWidget>> windows_;
    QPointer<QWidget> shownSearch_;
};

// From "医保病人费用处理(番禺居民门特)": the visit found, the insured person and the approval chosen, the
// package sent as its three components, settled, recorded, confirmed, paid and printed; the
// record bound to the settlement with the scheme's split.
TEST_F(ResidentScheme, SpecialItemsFromTheSearchToTheInvoice) {
    TfrmMZSF_FYXX00_ResidentsBase* w = viaSearch("000000009855", 1);
    ASSERT_NE(w, nullptr) << boxes();
    EXPECT_EQ(ResidentSchemeVisit.DiseaseCode, "MT101");
    EXPECT_EQ(ResidentSchemeVisit.ApprovalNo, "TZ20260155");
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "PJ00009855");
    EXPECT_EQ(w->windowTitle().left(20), QStringLiteral("门诊病人费用登记(番禺居民门特) -- [医保账户余额:").left(20));
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "58.32") << boxes();
    EXPECT_EQ(w->CountShelfComponentRows(), 2);
    if (shownSearch_) SaveWindowShot(*shownSearch_, "residents-search.png");
    SaveWindowShot(*w, "residents-window.png");
    forgetCalls();
    desk_.look = [](TfrmMZSF_PYYBSFXX* s) {
        EXPECT_TRUE(s->windowTitle().startsWith("结算业务号:PJJS"));
        EXPECT_EQ(s->edtZFY->text(), "58.32");
        EXPECT_EQ(s->edtSBZFJE->text(), "34.99");
        EXPECT_EQ(s->edtZFJE00->text(), "23.33");
        EXPECT_TRUE(s->btnOK->isVisible());
        s->grab().save("/tmp/residents-settlement.png");
    };
    // once charged, nothing more is sent from the window while it prints and asks
    bool askedNext = false;
    QPointer<TfrmMZSF_FYXX00_ResidentsBase> charged(w);
    desk_.atBox = [&](QMessageBox* b) {
        if (!b->text().startsWith("病人费用登记成功") || !charged) return;
        askedNext = true;
        EXPECT_FALSE(charged->SubmitButton()->isEnabled());
        EXPECT_FALSE(charged->PreEstimateButton()->isEnabled());
    };
    submit(w);
    desk_.atBox = nullptr;
    EXPECT_TRUE(askedNext) << boxes();
    // the charged window is gone; its search is in front, ready for the next patient
    EXPECT_TRUE(QTest::qWaitFor([&] { return charged.isNull(); }));
    ASSERT_FALSE(shownSearch_.isNull());
    EXPECT_TRUE(QTest::qWaitForWindowActive(shownSearch_.data()));
    EXPECT_EQ(runs(), QStringList({"2001", "3001", "2006", "2004"})) << boxes();
    // the package's three components first (XMXH from 0), then the order
    const QStringList rows = simLog("EndRow ");
    ASSERT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains("XMXH=0 ") && rows[0].contains("XMBH=PJZY061027") && rows[0].contains("YYXMBH=Z61027") &&
                rows[0].contains("JG=0.084 ") && rows[0].contains("MCYL=30 ") && rows[0].contains("JE=2.52 "))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[2].contains("XMXH=2 ") && rows[2].contains("MCYL=60 ") && rows[2].contains("JE=6.48 ")) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].contains("XMXH=3 ") && rows[3].contains("XMBH=PJXE010001")) << rows[3].toStdString();
    const QString jzjlh = lastVisitRecord();
    EXPECT_EQ(heldAtScheme(jzjlh), "settled");
    EXPECT_EQ(q("select concat_ws('|', CXZT00, JZLB00, PTZSPH, PBZDM0, RYLB, BZDM, YLFYZE, SBZFJE, (JZDH00 <> 0)::text, PJZJLH) "
                "from SF_PYJMYB where BRID00 = 9855"),
              "1|22|TZ20260155|MT101|6|MT1|58.32|34.99|true|" + jzjlh)
        << boxes();
    EXPECT_EQ(q("select ZT0000 from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855"), "5");
    EXPECT_EQ(q("select concat_ws('|', j.HJJE00, j.TCJJZF, j.ZFJE00) from SF_JZB000 j join SF_PYJMYB y on y.JZDH00 = j.JZDH00 "
                "where y.BRID00 = 9855"),
              "58.32|34.99|23.33");
    // the fund's part is a payment line of its own beside the patient's cash
    EXPECT_EQ(q("select concat_ws('|', sum(b.JFJE00), sum(b.JFJE00) filter (where b.ZFFSMC = '医保统筹' and b.ZFFS00 = 2), "
                "count(*) filter (where b.ZFFSMC = '医保统筹')) from SF_BRJFB0 b join SF_PYJMYB y on y.JZDH00 = b.JZDH00 "
                "where y.BRID00 = 9855"),
              "58.32|34.99|1");
    ASSERT_TRUE(QFileInfo::exists(pdf_)) << boxes();
    // the invoice of an insured patient: the fund's part, the patient's part and the cash paid
    const QString invoice = pdfText(pdf_);
    EXPECT_TRUE(invoice.contains("34.99") && invoice.contains("23.33") && invoice.contains("58.32") &&
                invoice.contains("PJ00009855") && invoice.contains("中成药费") && !invoice.contains("西药费"))
        << invoice.toStdString();
    QFile::remove("/tmp/residents-invoice.pdf");
    QFile::copy(pdf_, "/tmp/residents-invoice.pdf");
}

// 取消(X) in the disease choice still opens the special-item window, without a disease or approval;
// the registration then sends both empty.
TEST_F(ResidentScheme, ACancelledDiseaseChoiceOpensTheVisitWithoutAnApproval) {
    TfrmMZSF_FYXX00_ResidentsBase* w = viaSearch("000000009855", -1);
    ASSERT_NE(w, nullptr) << boxes();
    EXPECT_TRUE(ResidentSchemeVisit.DiseaseCode.isEmpty());
    EXPECT_TRUE(ResidentSchemeVisit.ApprovalNo.isEmpty());
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "PJ00009855");
    forgetCalls();
    desk_.confirm = false;
    drive();
    submit(w);
    EXPECT_EQ(runs().value(0), "2001") << boxes();
    const QStringList sent = simLog("SetParam ");
    for (const char* name : {"BZMC", "BZDM", "TZDXSPH"}) {
        const QString n = QLatin1String(name);
        EXPECT_FALSE(sent.filter(QRegularExpression(QStringLiteral("^SetParam \\d+ %1=$").arg(n))).isEmpty()) << name;
        EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^SetParam \\d+ %1=.").arg(n))).isEmpty())
            << name << " " << sent.join('\n').toStdString();
    }
    EXPECT_EQ(heldAtScheme(lastVisitRecord()), "");
}

// A pre-estimate draws nothing and records nothing: the figures under "预估算:" with only "退出(&X)",
// and the exchange withdrawn at once.
TEST_F(ResidentScheme, APreEstimateShowsTheFiguresAndWithdraws) {
    TfrmMZSF_FYXX00_ResidentsBase* w = direct("pyjmmt", "000000009855");
    ASSERT_NE(w, nullptr);
    const QString before = q("select last_value::text from SQ_SF_BRJFB0_DJH000");
    forgetCalls();
    desk_.confirm = false;
    drive();
    desk_.look = [](TfrmMZSF_PYYBSFXX* s) {
        EXPECT_EQ(s->Heading->text(), "预估算:");
        EXPECT_FALSE(s->btnOK->isVisible());
        EXPECT_EQ(s->btnCancel->text(), "退出(&X)");
        EXPECT_EQ(s->edtZFJE00->text(), "23.33");
    };
    w->PreEstimateButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(runs(), QStringList({"2001", "3001", "2006", "2004", "2005", "2010", "2003"})) << boxes();
    EXPECT_EQ(heldAtScheme(lastVisitRecord()), "");
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855"), "0");
    EXPECT_EQ(q("select concat(ZT0000, YGBZ00) from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855"), "2Y");
    EXPECT_EQ(q("select last_value::text from SQ_SF_BRJFB0_DJH000"), before);
    EXPECT_FALSE(boxTexts().contains("撤消提交成功！"));
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
}

// F5 on 陈居民's visit: the general search connects the residents' scheme and opens the chronic
// window; a cancelled settlement is withdrawn, a second submission has its own serial and is charged.
TEST_F(ResidentScheme, TheChronicVisitFromF5IsWithdrawnThenCharged) {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYXX00_Search");
    r.mode = QStringLiteral("收费登记");
    auto* s = qobject_cast<TfrmMZSF_FYXX00_Search*>(CreateRegisteredWindow(r));
    ASSERT_NE(s, nullptr);
    windows_ << s;
    s->show();
    s->PageControl1->setCurrentIndex(1);
    s->edGHH000->setText("000000009852");
    QTest::keyClick(s->edGHH000, Qt::Key_Return);
    ASSERT_EQ(s->Rows().size(), 1) << boxes();
    desk_.line = 2;
    desk_.answers = {false};  // an insured patient: her account at the city's interface is not read
    drive();
    QTest::keyClick(s->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    TfrmMZSF_FYXX00_ResidentsBase* w = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfrmMZSF_FYXX00_REG000_pyjmyb*>(t); c && c->isVisible()) w = c;
    ASSERT_NE(w, nullptr) << boxes();
    windows_ << w;
    w->ImportDocument("9852301", "1");
    w->PriceRow();
    EXPECT_EQ(ResidentSchemeVisit.DiseaseCode, "MM002");
    EXPECT_TRUE(w->Chronic());
    EXPECT_EQ(w->PreEstimateButton(), nullptr);
    forgetCalls();
    desk_.confirm = false;
    submit(w);
    EXPECT_EQ(runs(), QStringList({"2040", "3001", "2004", "2005", "2010", "2003"})) << boxes();
    EXPECT_TRUE(boxTexts().contains("撤消提交成功！")) << boxes();
    const QString first = lastVisitRecord();
    EXPECT_EQ(heldAtScheme(first), "");
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9852 and CXZT00 in ('0', '1')"), "0");
    // the chronic rows are numbered by grid row from 1
    EXPECT_TRUE(simLog("EndRow ").value(0).contains(" XMXH=1 ")) << simLog("EndRow ").value(0).toStdString();
    desk_.confirm = true;
    submit(w);
    const QString second = lastVisitRecord();
    EXPECT_NE(second, first);
    EXPECT_EQ(heldAtScheme(second), "settled") << boxes();
    EXPECT_EQ(q("select concat_ws('|', CXZT00, JZLB00, PBZDM0, PTZSPH) from SF_PYJMYB where BRID00 = 9852 and PJZJLH = '" + second + "'"),
              "1|12|MM002|TZ20260102")
        << boxes();
    EXPECT_EQ(desk_.asked.value(0), "该病人是医保病人,是否要先读取该病人医保账户信息?");
    // the invoice: the fund's part beside the patient's
    const QString fund = q("select to_char(SBZFJE, 'FM999990.00') from SF_PYJMYB where BRID00 = 9852 and PJZJLH = '" + second + "'");
    const QString invoice = pdfText(pdf_);
    EXPECT_TRUE(!fund.isEmpty() && invoice.contains(fund) && invoice.contains("PJ00009852")) << fund.toStdString() << invoice.toStdString();
}

// The failure table: each failure of the scheme's calls and answers, and the hospital's own, ends
// bound, withdrawn or listed open; a settlement is never bound without its record, nor left at the
// scheme unlisted.
TEST_F(ResidentScheme, EveryFailureEndsWithdrawnOrListed) {
    struct Case {
        const char* name;
        const char* scenario;
        bool confirm;       // the settlement dialog's answer, when it comes
        const char* box;    // a message shown ("" none looked for)
        const char* held;   // what the scheme holds at the end
        const char* drop = nullptr;  // a name the 2004 reply lacks
    } cases[] = {
        {"2001 refused", "[f2001]\nfhz=0", false, "操作失败!,登陆运行时错误", ""},
        {"a parameter refused", "[fail]\nsetparam=-1\nsetparam.name=GMSFHM", false, "调用传参函数时错误", ""},
        {"3001 refused", "[f3001]\nfhz=0", false, "", ""},
        {"3001 dataset refused", "[fail]\nsetfield=-1\nsetfield.row=2", false, "调用数据集传参函数时错误", ""},
        {"2006 refused", "[f2006]\nfhz=0", false, "", ""},
        {"2004 refused", "[f2004]\nfhz=0", false, "", ""},
        {"2004 answered empty", "[f2004]\nfhz=", false, "", ""},
        {"total no number", "[f2004]\nYLFYZE=abc", false, "金额不合法(YLFYZE)", ""},
        {"total negative", "[f2004]\nYLFYZE=-5", false, "金额不合法(YLFYZE)", ""},
        {"total grouped", "[f2004]\nYLFYZE=1,234.5", false, "金额不合法(YLFYZE)", ""},
        {"total empty", "[f2004]\nYLFYZE=", false, "金额不合法(YLFYZE)", ""},
        {"an amount missing", "[f2004]\nQFJE=", false, "金额不合法(QFJE)", ""},
        {"an amount left out", "", false, "医保返回的结算信息不完整或金额不合法(CXZFJE)", "", "CXZFJE"},
        {"a text left out", "", false, "医保返回的结算信息不完整或金额不合法(BZDM)", "", "BZDM"},
        {"total 0", "[f2004]\nYLFYZE=0", false, "医保返回总金额为0,操作终止！具体情况请与系统管理员联系", ""},
        {"5 fen apart", "[f2004]\nYLFYZE=58.37", false, "医保返回的总费用：58.37 与本次收费金额：58.32 不一致", ""},
        {"fund above total", "[f2004]\nYLFYZE=58.32\nSBZFJE=60.00", false, "统筹金额大于总费用", ""},
        {"4 fen apart, cancelled", "[f2004]\nYLFYZE=58.36\nSBZFJE=30.00", false, "撤消提交成功！", ""},
        {"record refused", "[f2004]\nJSYWH=DUPJS0001", false, "记录提交番禺居民医保信息时发生错误:医保返回的结算业务号DUPJS0001已经登记过!", ""},
        {"withdrawal refused", "[f2005]\nfhz=0", false, "撤消番禺居民医保提交失败(功能2005)", "settled"},
        {"registration cancel refused", "[f2003]\nfhz=0", false, "撤消番禺居民医保提交失败(功能2003)", "registered"},
    };
    testdb::exec("insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PYWLSH, PJZJLH, PJSYWH, YLFYZE, SBZFJE) "
                 "values (9852, '陈居民', 1, '1', 'DUP1', 'DUPJZ', 'DUPJS0001', 1, 0)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec("delete from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855; delete from SF_PYJMYB where BRID00 = 9855");
        scenario(QString::fromUtf8(c.scenario));
        // the settings' 2004 returns without that name: the reply lacks it
        QFile settings(program_.file("si_jm.ini"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray demoSettings = settings.readAll();
        settings.close();
        if (c.drop) {
            QList<QByteArray> lines = demoSettings.split('\n');
            int dropped = 0;
            for (QByteArray& l : lines)
                if (l.startsWith("RETURN") && l.trimmed().endsWith("=" + QByteArray(c.drop))) {
                    l.replace("=" + QByteArray(c.drop), "=" + QByteArray(c.drop) + "_GONE");
                    ++dropped;
                }
            ASSERT_EQ(dropped, 1);
            program_.write("si_jm.ini", lines.join('\n'));
            districtbridges::Reset();
            SchemeBridges().HnBridgeReady = false;
        }
        struct PutBack {
            TempFolder& folder;
            QByteArray bytes;
            bool changed;
            ~PutBack() {
                if (!changed) return;
                folder.write("si_jm.ini", bytes);
                districtbridges::Reset();
                SchemeBridges().HnBridgeReady = false;
            }
        } putBack{program_, demoSettings, c.drop != nullptr};
        forgetCalls();
        DialogHook::clear();
        QPointer<TfrmMZSF_FYXX00_ResidentsBase> w = direct("pyjmmt", "000000009855");
        ASSERT_NE(w, nullptr);
        desk_ = Desk();
        desk_.confirm = c.confirm;
        drive();
        submit(w);
        if (*c.box) {
            EXPECT_TRUE(boxTexts().join('|').contains(QString::fromUtf8(c.box))) << boxes();
        }
        const QString jzjlh = lastVisitRecord();
        EXPECT_EQ(heldAtScheme(jzjlh), QString::fromUtf8(c.held)) << ledger().join('\n').toStdString();
        EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855 and CXZT00 = '1'"), "0");
        const QString open = q("select count(*) from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855 and ZT0000 in ('0', '1', '3')");
        if (*c.held) {
            // what the scheme keeps is listed, and the window will not close over it
            EXPECT_EQ(open, "1");
            EXPECT_TRUE(w->Submission().active());
            EXPECT_FALSE(w->close());
            EXPECT_TRUE(w->isVisible());
            // the scheme answers again: the withdrawal goes on from where it stopped
            scenario(QString());
            EXPECT_TRUE(w->close()) << boxes();
            EXPECT_EQ(heldAtScheme(jzjlh), "");
            EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855"), "0");
        } else {
            EXPECT_EQ(open, "0");
            EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855"), "0");
            EXPECT_FALSE(w->Submission().active());
        }
        if (w) w->close();
        QApplication::processEvents();
        if (w) delete w.data();
    }
}

// A charge that did not go through keeps the submission for F12; closing asks and withdraws,
// "No" keeps the window; a desk that died with a settlement leaves it listed, and the next opening
// of the visit offers it for withdrawal.
TEST_F(ResidentScheme, AnUnchargedCloseWithdrawsAndADeadDesksSubmissionIsOffered) {
    TfrmMZSF_FYXX00_ResidentsBase* w = direct("pyjmmt", "000000009855");
    ASSERT_NE(w, nullptr);
    drive();
    desk_.payConfirm = false;
    submit(w);
    EXPECT_EQ(q("select CXZT00 from SF_PYJMYB where BRID00 = 9855"), "0") << boxes();
    EXPECT_TRUE(w->OkButton()->isEnabled());
    const QString jzjlh = lastVisitRecord();
    desk_.answers = {false};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(heldAtScheme(jzjlh), "settled");
    EXPECT_TRUE(w->close()) << boxes();
    EXPECT_EQ(heldAtScheme(jzjlh), "");
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855"), "0");

    // a desk gone after the settlement: its window vanished without a word
    scenario("[f2005]\nfhz=0");
    TfrmMZSF_FYXX00_ResidentsBase* dead = direct("pyjmmt", "000000009855");
    ASSERT_NE(dead, nullptr);
    desk_.confirm = false;
    submit(dead);
    const QString left = lastVisitRecord();
    ASSERT_EQ(heldAtScheme(left), "settled");
    delete dead;
    // the dead desk's unit went with its connection, its prescription lock as the lock's timeout lets it go
    ExecSql(QStringLiteral("ROLLBACK"));
    testdb::exec("update YF_MZCF00 set SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, SDKSSJ = null "
                 "where CFLSH0 = 9855101");
    scenario(QString());
    // another window of the visit cannot submit over it
    DialogHook::clear();
    drive();
    desk_.answers = {false};  // not now
    TfrmMZSF_FYXX00_ResidentsBase* other = direct("pyjmmt", "000000009855");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(boxTexts().value(0).startsWith("该病人本次就诊有未完成的番禺居民医保提交")) << boxes();
    forgetCalls();
    submit(other);
    EXPECT_TRUE(boxTexts().join('|').contains("已有未完成的番禺居民医保提交")) << boxes();
    EXPECT_TRUE(runs().isEmpty());
    other->close();
    QApplication::processEvents();
    DialogHook::clear();
    drive();  // withdraw it now
    TfrmMZSF_FYXX00_ResidentsBase* next = direct("pyjmmt", "000000009855");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(runs(), QStringList({"2005", "2010", "2003"})) << boxes();
    EXPECT_EQ(q("select string_agg(ZT0000, ',' order by JLID00) from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855"), "2,2");
}

// The charge's commit refused by the server (a check deferred to the commit): nothing of the
// charge stands and the record is not bound; the submission stays in the window, listed, and
// closing the window withdraws it at the scheme.
TEST_F(ResidentScheme, AFailedCommitOfTheChargeLeavesTheSubmissionToWithdraw) {
    testdb::exec("create function kv_test_refuse_commit() returns trigger language plpgsql as "
                 "$$ begin raise exception 'commit refused'; end $$");
    testdb::exec("create constraint trigger kv_test_refuse_commit after update on SF_PYJMYB deferrable initially deferred "
                 "for each row when (new.CXZT00 = '1') execute function kv_test_refuse_commit()");
    struct Dropped {
        ~Dropped() {
            testdb::exec("drop trigger if exists kv_test_refuse_commit on SF_PYJMYB");
            testdb::exec("drop function if exists kv_test_refuse_commit()");
        }
    } dropped;
    const QString charges = q("select count(*) from SF_JZB000");
    TfrmMZSF_FYXX00_ResidentsBase* w = direct("pyjmmt", "000000009855");
    ASSERT_NE(w, nullptr);
    drive();
    submit(w);
    const QString jzjlh = lastVisitRecord();
    EXPECT_EQ(heldAtScheme(jzjlh), "settled");
    EXPECT_EQ(q("select CXZT00 from SF_PYJMYB where BRID00 = 9855"), "0") << boxes();
    EXPECT_EQ(q("select count(*) from SF_JZB000"), charges);
    EXPECT_EQ(q("select ZT0000 from SF_PYYBJL where JKLB00 = 'PJ' and GHID00 = 9855"), "1");
    EXPECT_TRUE(boxTexts().join('|').contains("commit refused")) << boxes();
    EXPECT_TRUE(w->Submission().active());
    // closing asks and withdraws what the scheme holds
    EXPECT_TRUE(w->close()) << boxes();
    EXPECT_EQ(heldAtScheme(jzjlh), "");
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855"), "0");
}

// Pressing "提交番禺居民" again while the settlement is shown sends nothing more; confirming saves once.
TEST_F(ResidentScheme, ADoubleSubmitMakesOneExchange) {
    TfrmMZSF_FYXX00_ResidentsBase* w = direct("pyjmmt", "000000009855");
    ASSERT_NE(w, nullptr);
    forgetCalls();
    drive();
    desk_.look = [w](TfrmMZSF_PYYBSFXX*) {
        w->btnPYYBClick();
        w->btnYJClick();
    };
    submit(w);
    EXPECT_EQ(runs(), QStringList({"2001", "3001", "2006", "2004"})) << boxes();
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855 and CXZT00 = '1'"), "1");
}

// Before a submission the rows without a name go, the last one too; a name of blanks is a name
// and stays. The kept row does not stop the exchange.
TEST_F(ResidentScheme, TheRemovalKeepsBlankNamesAndLooksAtTheLastRow) {
    TfrmMZSF_FYXX00_ResidentsBase* w = direct("pyjmmt", "000000009855");
    ASSERT_NE(w, nullptr);
    FeeGridRows& g = w->Model().rows;
    const int filled = g.RowCount();
    ASSERT_GE(filled, 2);
    QStringList names;
    for (int r = 1; r < filled; ++r) names << g.Cell(FeeCol::Name, r);
    // an empty row, a row named with blanks, an empty last row
    g.SetRowCount(filled + 3);
    g.SetCell(FeeCol::Name, filled + 1, QStringLiteral("   "));
    w->RemoveEmptyRows();
    ASSERT_EQ(g.RowCount(), filled + 1);
    for (int r = 1; r < filled; ++r) EXPECT_EQ(g.Cell(FeeCol::Name, r), names[r - 1]) << r;
    EXPECT_EQ(g.Cell(FeeCol::Name, filled), "   ");
    // an empty input row at the end alone goes as well
    g.SetRowCount(filled + 2);
    w->RemoveEmptyRows();
    EXPECT_EQ(g.RowCount(), filled + 1);
    forgetCalls();
    drive();
    submit(w);
    EXPECT_EQ(runs(), QStringList({"2001", "3001", "2006", "2004"})) << boxes();
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855 and CXZT00 = '1'"), "1") << boxes();
}

// A second return and a referral are asked in turn, without an icon and with Yes the default
// button; No to the second takes the registration back and nothing more is sent.
TEST_F(ResidentScheme, TheSchemesTwoQuestionsAskWithoutAnIcon) {
    scenario("[f2001]\nZYBZ=1\nECFYSPBZ=1");
    TfrmMZSF_FYXX00_ResidentsBase* w = direct("pyjmmt", "000000009855");
    ASSERT_NE(w, nullptr);
    forgetCalls();
    DialogHook::clear();
    desk_.answers = {true, false};
    QStringList looks;  // each question's icon and default button as the cashier meets them
    desk_.atBox = [&](QMessageBox* b) {
        if (b->text().startsWith("医保返回该病人为"))
            looks << QStringLiteral("%1:%2")
                         .arg(int(b->icon()))
                         .arg(b->defaultButton() ? b->defaultButton()->objectName() : QString());
    };
    drive();
    submit(w);
    desk_.atBox = nullptr;
    const QString noIconYes = QStringLiteral("%1:btnYes").arg(int(QMessageBox::NoIcon));
    EXPECT_EQ(looks, QStringList({noIconYes, noIconYes}));
    QList<DialogHook::Shown> asked;
    for (const DialogHook::Shown& s : DialogHook::shown())
        if (s.text.startsWith("医保返回该病人为")) asked << s;
    ASSERT_EQ(asked.size(), 2) << boxes();
    EXPECT_EQ(asked[0].text, "医保返回该病人为二次返院，确定继续操作吗？");
    EXPECT_EQ(asked[1].text, "医保返回该病人为转诊转院，确定继续操作吗？");
    for (const DialogHook::Shown& s : asked) {
        EXPECT_EQ(s.title, "提示");
        EXPECT_EQ(s.icon, int(IconNone));
    }
    EXPECT_EQ(runs(), QStringList({"2001", "2003"})) << boxes();
    EXPECT_EQ(heldAtScheme(lastVisitRecord()), "");
    EXPECT_EQ(q("select count(*) from SF_PYJMYB where BRID00 = 9855"), "0");
}

// A package whose quantity or conversion is 0 is refused before anything is sent.
TEST_F(ResidentScheme, AZeroPackageIsRefusedBeforeTheScheme) {
    for (const char* broken : {"update YF_YPCF00 set SL0000 = 0 where GZBH00 = 'XD001' and FLAG00 = '1'",
                               "update YF_MZCFMX set ZHL000 = 0 where CFID00 = 9855201"}) {
        SCOPED_TRACE(broken);
        testdb::exec(broken);
        DialogHook::clear();
        drive();
        QPointer<TfrmMZSF_FYXX00_ResidentsBase> w = direct("pyjmmt", "000000009855");
        ASSERT_NE(w, nullptr);
        forgetCalls();
        submit(w);
        EXPECT_TRUE(runs().isEmpty());
        EXPECT_TRUE(boxTexts().join('|').contains("不能提交番禺居民医保!")) << boxes();
        w->close();
        QApplication::processEvents();
        if (w) delete w.data();
        testdb::exec("update YF_YPCF00 set SL0000 = 1 where GZBH00 = 'XD001' and FLAG00 = '1'; "
                     "update YF_MZCFMX set ZHL000 = 1 where CFID00 = 9855201");
    }
}

// The identity number goes to the scheme exactly as the visit holds it, whatever its form (15 or
// 18 long, ending in "x", full-width): the scheme answers the person it knows by that number.
TEST_F(ResidentScheme, TheIdentityNumberReachesTheSchemeAsTheVisitHoldsIt) {
    const QString kept = q("select BRZJBH from BM_BRXXB0 where BRID00 = 9855");
    for (const QString& id : {QStringLiteral("440126551111006"), QStringLiteral("44012619551111006x"),
                             QStringLiteral("４４０１２６１９５５１１１１００６３")}) {
        SCOPED_TRACE(id.toStdString());
        testdb::exec("update BM_BRXXB0 set BRZJBH = '" + id + "' where BRID00 = 9855");
        scenario("[f4002." + id + "]\nDS_GRXX.1=GMSFHM=" + id +
                 "|XM=何居民|XB=1|RYLB=6|ZYYILCBRQ=20120101|ZYYILCBZT=2|ZYYLKBJE=600.00|JISFS=1|ZKBH=PJ0000ID|BY1=|BY2=\n"
                 "[f1001." + id + "]\nJZLSH=PJMZ20260055\n"
                 "DS_TSSP.1=TZDXSPH=TZ20260155|BZDM=MT101|DXLB=22|KSSJ=20260101|JSSJ=20261231|DJBZ=1\n");
        DialogHook::clear();
        TfrmMZSF_FYXX00_ResidentsBase* w = viaSearch("000000009855", 1);
        EXPECT_NE(w, nullptr) << boxes();
        EXPECT_EQ(ResidentSchemeVisit.IdNumber, id);
        EXPECT_EQ(ResidentSchemeVisit.CardNo, "PJ0000ID") << boxes();
        EXPECT_EQ(ResidentSchemeVisit.ApprovalNo, "TZ20260155");
        if (w) w->close();
        QApplication::processEvents();
    }
    testdb::exec("update BM_BRXXB0 set BRZJBH = '" + kept + "' where BRID00 = 9855");
}

// The search's gates: another scheme's patient, an insured state other than 1 or 2, No to the question.
TEST_F(ResidentScheme, TheSearchOpensOnlyAnInsuredResidentsVisit) {
    struct Case {
        const char* regNo;
        QVariant answer;  // the question's answer; invalid: not asked
        const char* box;
    } cases[] = {
        {"000000009851", QVariant(), "未开启番禺居民医保接口或非番禺居民医保病人，不可在本处操作!"},
        {"000000009856", true, "该病人不是正常的“参保缴费”状态，不能进行医保收费!"},
        {"000000009855", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regNo);
        DialogHook::clear();
        auto* s = new TfrmMZSF_FYXX00_Search_pyjmmt;
        windows_ << s;
        s->SetMode("收费登记");
        s->show();
        s->PageControl1->setCurrentIndex(1);
        s->edGHH000->setText(c.regNo);
        QTest::keyClick(s->edGHH000, Qt::Key_Return);
        ASSERT_EQ(s->Rows().size(), 1) << boxes();
        drive();
        desk_.answers = {c.answer.toBool()};
        s->btnSelect->click();
        QApplication::processEvents();
        EXPECT_EQ(s->LastOpened(), nullptr);
        const QString expected = *c.box ? QString::fromUtf8(c.box) : QStringLiteral("该病人为番禺居民医保病人,确定要进行门特项目登记？");
        EXPECT_EQ(boxTexts().last(), expected) << boxes();
        delete s;
    }
}

// The person and the approvals as the dialog shows them; one approval at most, its code and number
// handed back as the scheme gave them.
TEST_F(ResidentScheme, TheDiseaseChoiceShowsThePersonAndTakesOneApproval) {
    ISchemeBridges& b = SchemeBridges();
    ASSERT_TRUE(b.LoadHnBridgeFunctionTable());
    b.LoadHnBridgeDiseaseCodes();
    InsuredPersonData = {{"XM", "何居民"}, {"XB", "1"}, {"ZYYILCBZT", "2"}, {"RYLB", "x6"}, {"JISFS", "3"}, {"ZKBH", "PJ1"}};
    b.BridgeResultTable = {{{"TZDXSPH", "TZ1234567890123 "}, {"BZDM", " MT101"}, {"DXLB", "22"}, {"KSSJ", "20260101"},
                            {"JSSJ", "20261231"}, {"DJBZ", "1"}},
                           {{"TZDXSPH", "TZ2"}, {"BZDM", "MM002"}, {"DXLB", "12"}, {"KSSJ", "20260101"}, {"JSSJ", "20261231"}}};
    TfrmMZSF_pyjmyb_tsbz d;
    d.ShowPersonAndApprovals(QString());
    EXPECT_EQ(d.PersonEdit("edtbrxm")->text(), "何居民");
    EXPECT_EQ(d.PersonEdit("edtXB")->text(), "男");
    EXPECT_EQ(d.PersonEdit("edtCSRQ")->text(), "暂停缴费");
    EXPECT_EQ(d.PersonEdit("edtGZDW")->text(), "");  // no whole number: no text, no error
    EXPECT_EQ(d.PersonEdit("edtDBZFJE")->text(), "完全自费");
    ASSERT_EQ(d.ckTSBZ00->count(), 3);
    EXPECT_EQ(d.ckTSBZ00->item(0)->text(), "|特诊审批号|病种名称                      |开始时间  |终止时间  ");
    EXPECT_EQ(d.ckTSBZ00->item(1)->text(), "|TZ12345678|恶性肿瘤门诊治疗" + QString(14, ' ') + "|20260101  |20261231  ");
    d.ckTSBZ00->item(1)->setCheckState(Qt::Checked);
    d.ckTSBZ00->item(2)->setCheckState(Qt::Checked);
    DialogHook::clear();
    d.btnSelectClick();
    EXPECT_EQ(boxTexts(), QStringList({"只能选择一个特殊病种！"}));
    EXPECT_TRUE(d.SelectedDiseaseCode.isEmpty());
    d.ckTSBZ00->item(2)->setCheckState(Qt::Unchecked);
    DialogHook::pushAnswer(false);
    d.btnSelectClick();
    EXPECT_EQ(boxTexts().last(), "您确认所选择的特殊病种为\"恶性肿瘤门诊治疗\",确认吗?");
    EXPECT_EQ(d.result(), 0);
    DialogHook::pushAnswer(true);
    d.btnSelectClick();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.SelectedDiseaseCode, " MT101");
    EXPECT_EQ(d.SelectedApprovalNo, "TZ1234567890123 ");
    // cancelling with a tick asks; without one it closes at once
    TfrmMZSF_pyjmyb_tsbz e;
    e.ShowPersonAndApprovals(QString());
    e.ckTSBZ00->item(0)->setCheckState(Qt::Checked);  // the header counts for nothing
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    e.btnSelectClick();
    EXPECT_EQ(boxTexts().last(), "您未选择一个特殊病种 ,确认吗?");
    EXPECT_TRUE(e.SelectedDiseaseCode.isEmpty());
    e.ckTSBZ00->item(1)->setCheckState(Qt::Checked);
    DialogHook::clear();
    // the box itself: no icon, Yes the default button; No keeps the dialog and its tick
    QString look;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        look = QStringLiteral("%1:%2:%3")
                   .arg(box->windowTitle())
                   .arg(int(box->icon()))
                   .arg(box->defaultButton() ? box->defaultButton()->objectName() : QString());
        box->findChild<QPushButton*>(QStringLiteral("btnNo"))->click();
    });
    e.BtnClockClick();
    EXPECT_EQ(boxTexts(), QStringList({"您已经有选择了病种！,确定要放弃所选的病种吗？"}));
    EXPECT_EQ(DialogHook::shown().last().icon, int(IconNone));
    EXPECT_EQ(look, QStringLiteral("确认:%1:btnYes").arg(int(QMessageBox::NoIcon)));
    EXPECT_EQ(e.ckTSBZ00->item(1)->checkState(), Qt::Checked);
    InsuredPersonData.clear();
    b.BridgeResultTable.clear();
}

// The record's texts cut at character boundaries in GBK bytes; the scheme's amounts read only as
// plain decimals.
TEST(ResidentSchemeRules, TextsAreCutByBytesAndAmountsReadStrictly) {
    using residentscheme::CutBytes;
    EXPECT_EQ(CutBytes("MT101234567X", 3), "MT1");
    EXPECT_EQ(CutBytes("番禺区市桥街道光明路十二号", 5), "番禺");
    EXPECT_EQ(CutBytes("  陈  ", 20), "陈");
    for (const char* bad : {"", "abc", "-5", "1,234.5", "1.234", " ", "1e3"}) EXPECT_FALSE(residentscheme::SchemeAmount(bad)) << bad;
    EXPECT_EQ(residentscheme::SchemeAmount(" 58.32 ")->toString(2), "58.32");
    EXPECT_TRUE(residentscheme::TotalsAgree(Money::parse("100.04"), Money::parse("100.00")));
    EXPECT_FALSE(residentscheme::TotalsAgree(Money::parse("100.05"), Money::parse("100.00")));
}

}  // namespace test_residentscheme
