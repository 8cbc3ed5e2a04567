// The employee scheme's particular-scheme search and the two district schemes' insured-person
// queries, against the bridge simulators and the demo's settings: the gate, the insured state, the
// disease choice of class "22" and what the chosen fee-entry window is handed; the queries' person
// edits, approval columns in GBK bytes, refusals and that they leave open windows' values alone.
#include "../insurance/insurancefixture.h"
#include "charging/employeesearch.h"
#include "charging/feeentrywindow.h"
#include "charging/insuredqueries.h"
#include "charging/openvisit.h"
#include "charging/schemedialogs.h"
#include "charging/schemewindow.h"
#include "feeentrydesk.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "insurance/districtbridges.h"
#include "menusession.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "windowshot.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_employeesearch {

using namespace insurance_fixture;

// Stands in for a fee-entry window of the employee scheme: keeps what the search hands it.
class HandOverProbe : public TfrmMZSF_FYXX00_REG000 {
public:
    explicit HandOverProbe(QString cls) : className(std::move(cls)) {}
    void SetMode(const QString& mode) override {
        steps << QStringLiteral("SetMode");
        modeGiven = mode;
        idsBeforeMode = VisitId != 0;
    }
    void LoadVisit(int accountCategory) override {
        steps << QStringLiteral("LoadVisit");
        category = accountCategory;
        context = EmployeeSchemeVisit;  // the copy a window takes when it loads
        for (const char* name : {"edMZH000", "edBRXM00", "edFBMC00", "edFBBH00", "edBRICKH", "edYBMC00"})
            if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(name))) edits[QString::fromLatin1(name)] = e->text();
    }
    QString className, modeGiven;
    QStringList steps;
    bool idsBeforeMode = false;
    int category = -1;
    TSchemeVisit context;
    QMap<QString, QString> edits;
};

// True when one of `entries` stands in `menu` or one of its submenus.
bool menuHolds(const QMenu* menu, const QList<QAction*>& entries) {
    for (QAction* a : menu->actions()) {
        if (entries.contains(a)) return true;
        if (a->menu() && menuHolds(a->menu(), entries)) return true;
    }
    return false;
}

QStringList shownTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

class DistrictDesk : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        WriteEmployeeSettings(program_);
        employeeScenario(QString());
        QFile jm(DemoFile(QStringLiteral("si_jm.ini")));
        ASSERT_TRUE(jm.open(QIODevice::ReadOnly));
        program_.write(QStringLiteral("si_jm.ini"), jm.readAll());
        residentScenario(QString());
        setenv("KAVREL_HNHIS_DIR", QFile::encodeName(hisSim_.path()).constData(), 1);
        setenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(jmSim_.path()).constData(), 1);
        HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
        HnBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNBridge.so"));
        districtbridges::Reset();
        SetSchemeBridges(nullptr);
        SchemeBridges().HnHisBridgeReady = false;
        SchemeBridges().HnBridgeReady = false;
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        savedEmployee_ = EmployeeSchemeVisit;
        savedResident_ = ResidentSchemeVisit;
        param("SF_SFQYPYYBJK", "Y");
        param("SF_SFQYPYJMYBJK", "Y");
        for (const char* cls : {"TfrmMZSF_FYXX00_REG000_pymt", "TfrmMZSF_FYXX00_REG000_pymtnew"}) {
            if (!standIns_) break;
            const QString name = QString::fromLatin1(cls);
            RegisterWindowClass(name, [this, name](const TWindowRequest&) {
                auto* p = new HandOverProbe(name);
                probes_ << p;
                return p;
            });
        }
        DialogHook::clear();
    }
    void TearDown() override {
        for (QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        for (QPointer<HandOverProbe>& p : probes_)
            if (p) delete p.data();
        if (standIns_) {
            UnregisterWindowClass(QStringLiteral("TfrmMZSF_FYXX00_REG000_pymt"));
            UnregisterWindowClass(QStringLiteral("TfrmMZSF_FYXX00_REG000_pymtnew"));
        }
        DialogHook::clear();
        RollBackQuietly();
        HnHisBridgeLibrary().setPath(QString());
        HnBridgeLibrary().setPath(QString());
        districtbridges::Reset();
        SchemeBridges().HnHisBridgeReady = false;
        SchemeBridges().HnBridgeReady = false;
        unsetenv("KAVREL_HNHIS_DIR");
        unsetenv("KAVREL_HNBRIDGE_DIR");
        SetProgramFolder(savedFolder_);
        LoginSession = savedSession_;
        EmployeeSchemeVisit = savedEmployee_;
        ResidentSchemeVisit = savedResident_;
        InsuredPersonFields.clear();
        InsuredPersonData.clear();
        ExchangeTest::TearDown();
    }
    void employeeScenario(const QString& extra) { WriteEmployeeScenario(hisSim_, extra); }
    void residentScenario(const QString& extra) {
        QFile f(DemoFile(QStringLiteral("hnbridge-sim.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        jmSim_.write(QStringLiteral("hnbridge-sim.ini"), f.readAll() + "\n" + extra.toUtf8() + "\n");
    }
    static QStringList logOf(const TempFolder& sim, const char* file, const QString& prefix) {
        QFile f(sim.file(QString::fromLatin1(file)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n').filter(QRegularExpression("^" + prefix))
                                           : QStringList();
    }
    // The employee calls as "function:identity" from the simulator's journal.
    QStringList employeeCalls() const {
        QStringList r;
        static const QRegularExpression put(QStringLiteral("^PutParam \\d+ .* FUNCNO=(\\d+) GMSFHM=(\\S*)"));
        for (const QString& l : logOf(hisSim_, "hnhisbridge-sim.log", "PutParam"))
            if (auto m = put.match(l); m.hasMatch()) r << m.captured(1) + ":" + m.captured(2);
        return r;
    }
    QStringList residentParams() const { return logOf(jmSim_, "hnbridge-sim.log", "SetParam"); }
    void forgetCalls() {
        QFile::remove(hisSim_.file("hnhisbridge-sim.log"));
        QFile::remove(jmSim_.file("hnbridge-sim.log"));
    }

    // The modals of one opening, as a cashier answers them: the questions from `answers` (Yes when
    // none is left), the disease dialog ticking line `line` (0 none, -1 取消), cancelled when the
    // choice was refused.
    struct Answers {
        QList<bool> answers;
        int line = 1;
        QStringList dialogEdits;  // 姓名 and 性别 as the dialog showed them
        QStringList boxes;        // every box and question, in order
        QString subSchemeSeen;
    };
    Answers desk_;
    void drive() {
        DialogHook::pushDriver([this](QWidget* d) {
            drive();
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                desk_.boxes << box->text();
                feeentrydesk::AnswerBox(box, desk_.answers.isEmpty() ? true : desk_.answers.takeFirst());
                return;
            }
            if (auto* dlg = qobject_cast<TfrmMZSF_pyyb_tsbz*>(d)) {
                desk_.subSchemeSeen = dlg->SubSchemeKind;
                desk_.dialogEdits = {dlg->findChild<QLineEdit*>("edXM")->text(), dlg->findChild<QLineEdit*>("edXB")->text()};
                if (desk_.line < 0) {
                    dlg->BtnClock->click();
                    return;
                }
                if (desk_.line > 0) dlg->CheckListBox1->item(desk_.line)->setCheckState(Qt::Checked);
                dlg->btnSelect->click();
                // a refused choice leaves the dialog up: the cashier gives up on it
                if (dlg->isVisible()) {
                    dlg->CheckListBox1->item(desk_.line)->setCheckState(Qt::Unchecked);
                    dlg->BtnClock->click();
                }
            }
        });
    }

    // A search as the menu entry makes it; the demo's 林职工 found by registration number and
    // chosen with Enter on the list. The window opened, or nullptr.
    HandOverProbe* open(const QString& subScheme, const QString& regNo = QStringLiteral("000000009851")) {
        const int before = probes_.size();
        if (!runSearch(subScheme, regNo)) return nullptr;
        return probes_.size() > before ? probes_.last().data() : nullptr;
    }
    // The search run to the opening of the chosen visit; false when it found no single row.
    bool runSearch(const QString& subScheme, const QString& regNo) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYXX00_Search_pymt");
        r.mode = QStringLiteral("收费登记");
        r.args = {{QStringLiteral("SetSubScheme"), subScheme}};
        auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_pymt*>(CreateRegisteredWindow(r));
        EXPECT_NE(s, nullptr);
        if (!s) return false;
        windows_ << s;
        s->show();
        QApplication::processEvents();
        EXPECT_EQ(s->windowTitle(), "查找门诊病人 -> 收费处理[" + subScheme + "]");
        search_ = s;
        s->PageControl1->setCurrentIndex(1);
        s->edGHH000->setText(regNo);
        QTest::keyClick(s->edGHH000, Qt::Key_Return);
        EXPECT_EQ(s->Rows().size(), 1) << shownTexts().join('|').toStdString();
        if (s->Rows().size() != 1) return false;
        drive();
        QTest::keyClick(s->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        DialogHook::clear();
        return true;
    }

    bool standIns_ = true;  // the fee-entry windows replaced by probes
    TempFolder program_, hisSim_, jmSim_;
    QString savedFolder_;
    TLoginSession savedSession_;
    TSchemeVisit savedEmployee_, savedResident_;
    QList<QPointer<QWidget>> windows_;
    QList<QPointer<HandOverProbe>> probes_;
    QPointer<TfrmMZSF_FYXX00_Search_pymt> search_;
};

using EmployeeSearch = DistrictDesk;

// Each entry opens only its own window; the approval ticked (or none) and its check class reach
// the context the window loads, of visit class "22"; the hand-over keeps its order.
TEST_F(EmployeeSearch, EachSubSchemeOpensItsOwnWindowWithTheChosenApproval) {
    const struct {
        const char* subScheme;
        int line;
        const char* window;
        const char* question;
        const char* disease;
        const char* approval;
        const char* checkClass;
    } cases[] = {
        {"番禺放化疗检查", 2, "TfrmMZSF_FYXX00_REG000_pymt", "该病人为番禺医保病人,确定要进行门特项目中的放化疗/抗排异检查费用登记？", "MT004",
         "SP2026002", "3"},
        {"番禺门特", 1, "TfrmMZSF_FYXX00_REG000_pymtnew", "该病人为番禺医保病人,确定要进行“门特”登记？", "MT001", "SP2026001", "1"},
        // 取消 in the disease choice still opens the window, with nothing chosen
        {"番禺门特", -1, "TfrmMZSF_FYXX00_REG000_pymtnew", "该病人为番禺医保病人,确定要进行“门特”登记？", "", "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subScheme + std::to_string(c.line));
        forgetCalls();
        desk_ = Answers();
        desk_.line = c.line;
        EmployeeSchemeVisit = TSchemeVisit{"old", "old", "old", "13", "9", "OLD", "OLD"};
        HandOverProbe* w = open(QString::fromUtf8(c.subScheme));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->className, c.window);
        EXPECT_EQ(desk_.boxes.value(0), c.question);
        EXPECT_EQ(desk_.subSchemeSeen, c.subScheme) << "the dialog keeps the sub-scheme";
        EXPECT_EQ(desk_.dialogEdits, QStringList({"林职工", "男"}));
        EXPECT_EQ(employeeCalls(), QStringList({"4002:440126197503150031", "1001:440126197503150031"}));
        const TSchemeVisit& v = w->context;
        EXPECT_EQ(v.VisitCategory, "22");
        EXPECT_EQ(v.IdNumber, "440126197503150031");
        EXPECT_EQ(v.CardNo, "PY00009851");
        EXPECT_EQ(v.PersonCategory, "11");
        EXPECT_EQ(v.DiseaseCode, c.disease);
        EXPECT_EQ(v.ApprovalNo, c.approval);
        EXPECT_EQ(v.CheckItemClass, c.checkClass);
        EXPECT_EQ(w->modeGiven, "收费登记");
        EXPECT_FALSE(w->idsBeforeMode) << "a scheme copy takes its mode before the visit ids";
        EXPECT_EQ(w->steps, QStringList({"SetMode", "LoadVisit"}));
        EXPECT_EQ(w->VisitId, 9851);
        EXPECT_EQ(w->PatientId, 9851);
        EXPECT_EQ(w->category, 0);
        EXPECT_EQ(w->edits.value("edMZH000"), "000000009851");
        EXPECT_EQ(w->edits.value("edBRXM00"), "林职工");
        EXPECT_EQ(w->edits.value("edFBMC00").trimmed(), "番禺医保");
        EXPECT_EQ(w->edits.value("edBRICKH"), "") << "found by registration number: no card handed on";
        ASSERT_TRUE(search_);
        EXPECT_TRUE(search_->isVisible()) << "the search stays for the next patient";
        if (c.line == 2) SaveWindowShot(*search_, "employee-search.png");
        search_->close();
    }
}

// The gate is the fee class's exact name and the switch; only state "3" passes; No, the scheme's
// refusals and a class-"0" disease under the check scheme end as the cashier would expect.
TEST_F(EmployeeSearch, GateStateAndDiseaseRefusals) {
    const QString feeClass = testdb::scalar("select FBMC00 from BM_BRFBB0 where FBBH00 = 97");
    const struct {
        const char* name;
        const char* sw;         // SF_SFQYPYYBJK
        const char* className;  // BM_BRFBB0.FBMC00 of 97
        QList<bool> answers;
        const char* scenario;
        const char* subScheme;
        int line;
        const char* shown;  // the message the cashier reads ("" none)
        QStringList calls;
        bool opens;
        const char* disease;
    } cases[] = {
        {"switch off", "N", "番禺医保", {}, "", "番禺门特", 1, "未开启番禺医保接口或非番禺医保病人，不可在本处操作!", {}, false, ""},
        {"a near name", "Y", "番禺医保(职工)", {}, "", "番禺门特", 1, "未开启番禺医保接口或非番禺医保病人，不可在本处操作!", {}, false, ""},
        {"blanks around", "Y", " 番禺医保 ", {}, "", "番禺门特", 1, "", {"4002", "1001"}, true, "MT001"},
        {"No", "Y", "番禺医保", {false}, "", "番禺放化疗检查", 1, "", {}, false, ""},
        {"state 1", "Y", "番禺医保", {},
         "[f4002]\nDS_GRXX.1=GMSFHM=440126197503150031|ZKBH=PY00009851|XM=林职工|XB=ba1|JBYILCBZT=1|RYLB=11", "番禺门特", 1,
         "该病人不是正常的“参保缴费”状态，不能进行医保收费!", {"4002"}, false, ""},
        {"1001 refused", "Y", "番禺医保", {}, "[f1001]\nrun=0\nmsg=无审批记录", "番禺门特", 1, "", {"4002", "1001"}, false, ""},
        // an unmapped disease is of class "0": refused for the checks, taken for the particular diseases
        {"class 0, checks", "Y", "番禺医保", {}, "[f1001]\nDS_TZSP.3=TZDXSPH=SP2026009|BZDM=MT088|XYTS=1|ZYTS=0|KSSJ=20260101|ZZSJ=20261231|DXLB=1|DJBZ=0",
         "番禺放化疗检查", 3, "只能选择放化疗或抗排异的病种！", {"4002", "1001"}, true, ""},
        {"class 0, diseases", "Y", "番禺医保", {}, "[f1001]\nDS_TZSP.3=TZDXSPH=SP2026009|BZDM=MT088|XYTS=1|ZYTS=0|KSSJ=20260101|ZZSJ=20261231|DXLB=1|DJBZ=0",
         "番禺门特", 3, "", {"4002", "1001"}, true, "MT088"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        param("SF_SFQYPYYBJK", c.sw);
        testdb::exec(QStringLiteral("update BM_BRFBB0 set FBMC00 = '%1' where FBBH00 = 97").arg(c.className));
        employeeScenario(c.scenario);
        forgetCalls();
        desk_ = Answers();
        desk_.answers = c.answers;
        desk_.line = c.line;
        EmployeeSchemeVisit.CardNo = QStringLiteral("OLD");
        HandOverProbe* w = open(QString::fromUtf8(c.subScheme));
        EXPECT_EQ(w != nullptr, c.opens);
        if (c.calls.contains("4002")) {
            EXPECT_NE(EmployeeSchemeVisit.CardNo, "OLD") << "the last patient's card goes once the scheme answers";
        }
        QStringList functions;
        for (const QString& call : employeeCalls()) functions << call.section(':', 0, 0);
        EXPECT_EQ(functions, c.calls);
        EXPECT_TRUE(desk_.answers.isEmpty()) << "every question was asked";
        if (*c.shown) {
            EXPECT_TRUE(desk_.boxes.contains(QString::fromUtf8(c.shown))) << desk_.boxes.join('|').toStdString();
        }
        if (w) {
            EXPECT_EQ(w->context.DiseaseCode, c.disease);
        }
        if (search_) search_->close();
    }
    testdb::exec(QStringLiteral("update BM_BRFBB0 set FBMC00 = '%1' where FBBH00 = 97").arg(feeClass));
}

// The search with the installed fee-entry windows: each sub-scheme's visit reaches its own window,
// which loads the visit's documents and takes the context it will submit from.
class EmployeeSearchWindows : public DistrictDesk {
protected:
    EmployeeSearchWindows() { standIns_ = false; }
};

TEST_F(EmployeeSearchWindows, TheChosenVisitReachesTheCheckAndTheDiseaseWindow) {
    const struct {
        const char* subScheme;
        const char* regNo;
        int line;
        const char* window;
        const char* name;
        const char* idNumber;
        const char* cardNo;
        const char* category;
        const char* disease;
        const char* approval;
        const char* checkClass;
    } cases[] = {
        {"番禺放化疗检查", "000000009885", 2, "TfrmMZSF_FYXX00_REG000_pymt", "林放疗", "440126196804120051", "PY00009885", "11", "MT004",
         "SP2026002", "3"},
        {"番禺门特", "000000009886", 1, "TfrmMZSF_FYXX00_REG000_pymtnew", "黄门特", "440126195909200062", "PY00009886", "21", "MT001",
         "SP2026001", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subScheme);
        desk_ = Answers();
        desk_.line = c.line;
        ASSERT_TRUE(runSearch(QString::fromUtf8(c.subScheme), QString::fromLatin1(c.regNo)));
        EXPECT_EQ(desk_.dialogEdits.value(0), c.name);
        TfrmMZSF_FYXX00_SchemeBase* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_SchemeBase*>(t); f && t->inherits(c.window) && t->isVisible()) w = f;
        ASSERT_NE(w, nullptr) << desk_.boxes.join('|').toStdString();
        windows_ << w;
        EXPECT_EQ(w->metaObject()->className(), QByteArray(c.window)) << "each entry opens only its own window";
        EXPECT_EQ(w->Mode, "收费登记");
        EXPECT_EQ(w->VisitId, QString::fromLatin1(c.regNo).toLongLong());
        EXPECT_EQ(w->Edit(QStringLiteral("edBRXM00"))->text(), c.name);
        EXPECT_EQ(w->Edit(QStringLiteral("edMZH000"))->text(), c.regNo);
        const TSchemeVisit& v = w->SchemeVisit;
        EXPECT_EQ(v.VisitCategory, "22");
        EXPECT_EQ(v.IdNumber, c.idNumber);
        EXPECT_EQ(v.CardNo, c.cardNo);
        EXPECT_EQ(v.PersonCategory, c.category);
        EXPECT_EQ(v.DiseaseCode, c.disease);
        EXPECT_EQ(v.ApprovalNo, c.approval);
        EXPECT_EQ(v.CheckItemClass, c.checkClass);
        SaveWindowShot(*w, c.line == 2 ? "employee-check-window.png" : "employee-disease-window.png");
        ASSERT_TRUE(search_);
        search_->close();
    }
}

using InsuredQuery = DistrictDesk;

// The employees' query: the person as returned (sex codes "ba1"/"ba2" as text, any other as it
// came), the approvals under the employees' header, the disease column 30 GBK bytes (blank for an
// unmapped disease); nothing of the employee context is written.
TEST_F(InsuredQuery, TheEmployeesQueryShowsThePersonAndTheApprovals) {
    TfrmMZSF_PYYB_BRXXCX w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "番禺医保病人信息查询");
    EmployeeSchemeVisit = TSchemeVisit{"keep", "keep", "keep", "13", "0", "MT001", "SP1"};
    const TSchemeVisit before = EmployeeSchemeVisit;
    QTest::keyClicks(w.edtBRZJBH, "440126196806060058");
    QTest::keyClick(w.edtBRZJBH, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.edtZKBH);
    QTest::keyClick(w.edtZKBH, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.btnQuery);
    QTest::keyClick(w.btnQuery, Qt::Key_Return);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    EXPECT_EQ(employeeCalls(), QStringList({"4002:440126196806060058", "1001:440126196806060058"}));
    const QMap<QString, QString> expected{{"edtbrxm", "周参保"},        {"edtXB", "女"},           {"edtCSRQ", "19680606"},
                                          {"edtGMSFZH", "440126196806060058"}, {"edtYBKH", "PY00009861"}, {"edtGZDW", "示范市纺织厂"},
                                          {"edtCBRQ", "20080101"},      {"edtSBZFJE", "860.00"},   {"edtDBZFJE", "3000.00"}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(w.PersonEdit(it.key())->text(), it.value()) << it.key().toStdString();
        EXPECT_TRUE(w.PersonEdit(it.key())->isReadOnly());
    }
    ASSERT_EQ(w.ckTSBZ00->count(), 3);
    EXPECT_EQ(w.ckTSBZ00->item(0)->text(), "|特诊审批号|病种名称                      |西药天数  |中药天数  |开始时间  |终止时间  ");
    for (int i = 1; i < 3; ++i) EXPECT_EQ(gbk::byteLength(w.ckTSBZ00->item(i)->text()), 1 + 10 + 1 + 30 + 4 * 11);
    EXPECT_TRUE(w.ckTSBZ00->item(1)->text().startsWith("|SP2026061 |恶性肿瘤(放化疗)              |30        |0         |20260101"))
        << w.ckTSBZ00->item(1)->text().toStdString();
    EXPECT_TRUE(w.ckTSBZ00->item(2)->text().startsWith("|SP2026062 |" + QString(30, ' ') + "|10"));
    EXPECT_EQ(InsuredPersonFields.value(0).first, "GMSFHM");
    EXPECT_EQ(EmployeeSchemeVisit.CardNo, before.CardNo);
    EXPECT_EQ(EmployeeSchemeVisit.PersonCategory, before.PersonCategory);
    SaveWindowShot(w, "employee-person-query.png");
}

// What the employees' query refuses or shows as it came; a card number alone asks 4002 without an
// identity number and 1001 with the one the scheme returned.
TEST_F(InsuredQuery, TheEmployeesQueryBadInput) {
    TfrmMZSF_PYYB_BRXXCX w;
    w.show();
    // both edits blank: the box, the focus on the identity edit, no call
    w.edtBRZJBH->setText("  ");
    w.edtZKBH->setFocus();
    w.btnQuery->click();
    EXPECT_EQ(shownTexts(), QStringList({"请输入身份证号或医保卡号查询条件!"}));
    EXPECT_EQ(DialogHook::shown().value(0).title, "错误");
    EXPECT_EQ(w.focusWidget(), w.edtBRZJBH);
    EXPECT_TRUE(employeeCalls().isEmpty());
    // the card number alone: the demo's default person answers, and 1001 asks with the scheme's number
    w.edtBRZJBH->clear();
    w.edtZKBH->setText("PY00009851");
    w.btnQuery->click();
    EXPECT_EQ(employeeCalls(), QStringList({"4002:", "1001:440126197503150031"}));
    EXPECT_EQ(w.QueryIdNumber, "440126197503150031");
    EXPECT_EQ(w.PersonEdit("edtbrxm")->text(), "林职工");
    ASSERT_EQ(w.ckTSBZ00->count(), 3);
    // a sex code the query has no text for shows as it came
    employeeScenario("[f4002.440126196806060058]\nDS_GRXX.1=GMSFHM=440126196806060058|XM=周参保|XB=ba3|JBYILCBZT=3");
    w.edtZKBH->clear();
    w.edtBRZJBH->setText("440126196806060058");
    w.btnQuery->click();
    EXPECT_EQ(w.PersonEdit("edtXB")->text(), "ba3");
    // state "1": refused; the approvals list stays empty, the edits keep the last person shown
    employeeScenario("[f4002.440126196806060058]\nDS_GRXX.1=GMSFHM=440126196806060058|XM=周退保|XB=ba1|JBYILCBZT=1");
    forgetCalls();
    DialogHook::clear();
    w.btnQuery->click();
    EXPECT_EQ(shownTexts(), QStringList({"该病人不是正常的“参保缴费”状态，不能进行医保收费!"}));
    EXPECT_EQ(employeeCalls(), QStringList({"4002:440126196806060058"}));
    EXPECT_EQ(w.ckTSBZ00->count(), 0);
    EXPECT_EQ(w.PersonEdit("edtbrxm")->text(), "周参保");
}

// The residents' query: the four code texts, a code without a text as it came, state "2" alone
// accepted, the residents' header; and a fee-entry window already open keeps the card number and
// person category it loaded, whatever the query finds.
TEST_F(InsuredQuery, TheResidentsQueryAndAnOpenWindowsValues) {
    ResidentSchemeVisit = TSchemeVisit{"440126195511110063", "PJ00009855", "6", "22", "0", "MT101", "TZ20260155"};
    TfrmMZSF_FYXX00_SchemeBase* fee = OpenSchemeWindowForVisit("TfrmMZSF_FYXX00_REG000_pyjmmt", "000000009855");
    ASSERT_NE(fee, nullptr) << shownTexts().join('|').toStdString();
    windows_ << fee;
    DialogHook::clear();

    TfrmMZSF_PYJMYB_BRXXCX w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "番禺(居民)医保病人信息查询");
    w.edtBRZJBH->setText("440126195511110063");
    w.btnQuery->click();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    const QMap<QString, QString> expected{{"edtbrxm", "何居民"},   {"edtXB", "男"},           {"edtCSRQ", "暂停缴费"},
                                          {"edtGMSFZH", "440126195511110063"}, {"edtYBKH", "PJ00009855"}, {"edtGZDW", "老年居民"},
                                          {"edtCBRQ", "20120101"}, {"edtSBZFJE", "600.00"}, {"edtDBZFJE", "正常记帐"}};
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(w.PersonEdit(it.key())->text(), it.value()) << it.key().toStdString();
    ASSERT_EQ(w.ckTSBZ00->count(), 2);
    EXPECT_EQ(w.ckTSBZ00->item(0)->text(), "|特诊审批号|病种名称                      |开始时间  |终止时间  ");
    EXPECT_EQ(w.ckTSBZ00->item(1)->text(), "|TZ20260155|恶性肿瘤门诊治疗              |20260101  |20261231  ");
    // 4002 and 1001 both asked for the person
    EXPECT_EQ(residentParams().filter(QRegularExpression(" GMSFHM=440126195511110063$")).size(), 2)
        << residentParams().join('\n').toStdString();
    SaveWindowShot(w, "residents-person-query.png");

    // another person, codes without a text: shown as the scheme returned them
    residentScenario("[f4002.440126195511110063]\nDS_GRXX.1=GMSFHM=440126195511110063|XM=何另一|XB=9|RYLB=x|ZYYILCBRQ=20120101|"
                     "ZYYILCBZT=2|ZYYLKBJE=1.00|JISFS=2|ZKBH=PJ-OTHER|BY1=|BY2=");
    w.btnQuery->click();
    EXPECT_EQ(w.PersonEdit("edtXB")->text(), "9");
    EXPECT_EQ(w.PersonEdit("edtGZDW")->text(), "x");
    EXPECT_EQ(w.PersonEdit("edtDBZFJE")->text(), "2");
    // the context takes the query's values; the open window keeps its own
    EXPECT_EQ(ResidentSchemeVisit.PersonCategory, "x");
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "PJ-OTHER");
    EXPECT_EQ(fee->SchemeVisit.PersonCategory, "6");
    EXPECT_EQ(fee->SchemeVisit.CardNo, "PJ00009855");

    // state "1" (the demo's 陈居民) is refused
    DialogHook::clear();
    w.edtBRZJBH->setText("440126196208080042");
    w.btnQuery->click();
    EXPECT_EQ(shownTexts(), QStringList({"该病人不是正常的“参保缴费”状态，不能进行医保收费!"}));
    EXPECT_EQ(w.ckTSBZ00->count(), 0);
    EXPECT_EQ(w.PersonEdit("edtbrxm")->text(), "何另一");
}

// The residents' query over several person rows shows the last; a later query whose 1001 fails
// shows nothing new (the edits keep the person before, the approvals list stays empty) though the
// context already holds the new card number and category.
TEST_F(InsuredQuery, TheResidentsQueryTakesTheLastRowAndKeepsThePersonWhen1001Fails) {
    residentScenario("[f4002.440126195511119991]\n"
                     "DS_GRXX.1=GMSFHM=440126195511119991|XM=甲居民|XB=1|RYLB=6|ZYYILCBRQ=20120101|ZYYILCBZT=2|ZYYLKBJE=1.00|JISFS=1|ZKBH=PJ-FIRST|BY1=|BY2=\n"
                     "DS_GRXX.2=GMSFHM=440126195511119991|XM=乙居民|XB=2|RYLB=5|ZYYILCBRQ=20130101|ZYYILCBZT=2|ZYYLKBJE=2.00|JISFS=3|ZKBH=PJ-SECOND|BY1=|BY2=\n"
                     "[f1001.440126195511119991]\nDS_TSSP.1=TZDXSPH=TZ9991|BZDM=MT101|DXLB=22|KSSJ=20260101|JSSJ=20261231|DJBZ=1\n"
                     "[f4002.440126195511119992]\n"
                     "DS_GRXX.1=GMSFHM=440126195511119992|XM=丙居民|XB=1|RYLB=7|ZYYILCBRQ=20140101|ZYYILCBZT=2|ZYYLKBJE=3.00|JISFS=1|ZKBH=PJ-THIRD|BY1=|BY2=\n"
                     "[f1001.440126195511119992]\nfhz=0\nmsg=无审批记录\n");
    TfrmMZSF_PYJMYB_BRXXCX w;
    w.show();
    w.edtBRZJBH->setText("440126195511119991");
    w.btnQuery->click();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    EXPECT_EQ(w.PersonEdit("edtbrxm")->text(), "乙居民");
    EXPECT_EQ(w.PersonEdit("edtXB")->text(), "女");
    EXPECT_EQ(w.PersonEdit("edtGZDW")->text(), "未成年人");
    EXPECT_EQ(w.PersonEdit("edtDBZFJE")->text(), "完全自费");
    EXPECT_EQ(w.PersonEdit("edtYBKH")->text(), "PJ-SECOND");
    EXPECT_EQ(w.PersonEdit("edtCBRQ")->text(), "20130101");
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "PJ-SECOND");
    ASSERT_EQ(w.ckTSBZ00->count(), 2);

    w.edtBRZJBH->setText("440126195511119992");
    w.btnQuery->click();
    EXPECT_EQ(shownTexts().size(), 1) << "the wrapper's own message only";
    EXPECT_EQ(w.ckTSBZ00->count(), 0);
    EXPECT_EQ(w.PersonEdit("edtbrxm")->text(), "乙居民");
    EXPECT_EQ(w.PersonEdit("edtYBKH")->text(), "PJ-SECOND");
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "PJ-THIRD");
    EXPECT_EQ(ResidentSchemeVisit.PersonCategory, "7");
}

// The four entries, as the demo cashier finds them: the two searches under 费用管理 (beside the
// desk, not modal, their sub-scheme in the caption) and the two queries under 查询 (MDI children).
TEST_F(InsuredQuery, EachWindowOpensFromItsMenuEntry) {
    MenuTestSession session;
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptName = QStringLiteral("门诊收费处");
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const struct {
        const char* action;
        const char* menu;
        const char* title;
        bool mdi;
    } entries[] = {{"Action_FY_PYYBMT", "费用管理(&L)", "查找门诊病人 -> 收费处理[番禺放化疗检查]", false},
                   {"Action_FY_PYMT", "费用管理(&L)", "查找门诊病人 -> 收费处理[番禺门特]", false},
                   {"Action_CX_PYJMYBBRXXCX", "查询(&C)", "番禺(居民)医保病人信息查询", true},
                   {"Action_CX_PYYBBRXXCX", "查询(&C)", "番禺医保病人信息查询", true}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        QAction* a = main->ActionByName(QString::fromLatin1(e.action));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        bool underItsMenu = false;
        for (QMenu* m : main->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            if (m->title() == QString::fromUtf8(e.menu)) underItsMenu = menuHolds(m, main->MenuEntriesOf(QString::fromLatin1(e.action)));
        EXPECT_TRUE(underItsMenu);
        a->trigger();
        QApplication::processEvents();
        QWidget* opened = nullptr;
        if (e.mdi) {
            for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
                if (s->widget() && s->widget()->windowTitle() == QString::fromUtf8(e.title)) opened = s->widget();
        } else {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->inherits("TfrmMZSF_FYXX00_Search_pymt") && t->isVisible() && t->windowTitle() == QString::fromUtf8(e.title)) opened = t;
            if (opened) {
                EXPECT_FALSE(opened->isModal());
            }
        }
        ASSERT_NE(opened, nullptr);
        opened->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    main.reset();
    ExecSql("RollBack");
}

}  // namespace test_employeesearch
