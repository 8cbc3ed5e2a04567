// The railway special-scheme search against the railway interface's simulator: each route's
// question, calls and reads, the disease chooser, and what the railway fee-entry window is handed
// (its own copy of the chosen disease among it).
#include "charging/railwaysearch.h"
#include "charging/railwayschemewindow.h"
#include "charging/feegrid.h"
#include "feeentrydesk.h"
#include "foundation/db/datamodule.h"
#include "charging/schemewindow.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "insurance/railwayperson.h"
#include "platform/hginterface/hginterface.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "menuentries.h"
#include "menusession.h"
#include "shownboxes.h"
#include "testdb.h"
#include "../insurance/railwaysim.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace test_railwaysearch {
namespace {

QString railEdit(QWidget* w, const char* name) {
    auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
    return e ? e->text() : QStringLiteral("<none>");
}

// What the cashier does in the chooser once it is up.
using TChooserStep = std::function<void(TfrmMZSF_gtyb_tsbz*)>;

class RailwaySearch : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedSession_ = LoginSession;
        savedCache_ = LoginSession.ParamCache;
        savedParams_ = LoadedParameters;
        savedClock_ = VisitSearchClock;
        cache_.append({"XT_TJGHLB", "98"});
        cache_.append({"SF_SFSYJZK", "N"});
        cache_.append({"SF_SFQYGTYBJK", "Y"});
        LoginSession.ParamCache = &cache_;
        LoginSession.OperatorId = 1;
        VisitSearchClock = [] { return QDateTime(QDate::currentDate(), QTime(10, 0)); };
        sim = std::make_unique<TRailwaySim>();
        RailwaySpecialDiseaseCode = RailwaySpecialDiseaseName = QStringLiteral("前一个");
        // the railway window and person dialog as built (another test program may have taken
        // their registration away)
        RegisterWindowClass(QStringLiteral("TfrmMZSF_FYXX00_REG000_gtyb"),
                            [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_gtyb; });
        RegisterWindowClass(QStringLiteral("TfrmMZSF_gtyb_brxx"), [](const TWindowRequest&) { return new TfrmMZSF_gtyb_brxx; });
        DialogHook::activate();
        DialogHook::clear();
    }
    void TearDown() override {
        for (TfrmMZSF_FYXX00_REG000* f : railWindows()) delete f;
        delete search_.data();
        QApplication::processEvents();
        UnregisterWindowClass(QStringLiteral("TfrmMZSF_gtyb_brxx"));
        UnregisterWindowClass(QStringLiteral("TfrmMZSF_FYXX00_REG000_gtyb"));
        sim.reset();
        testdb::exec("update BM_BRFBB0 set FBMC00 = '广铁医保' where FBBH00 = 98");
        VisitSearchClock = savedClock_;
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        LoginSession.ParamCache = savedCache_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    void scenario(const QByteArray& extra = QByteArray()) { sim->Scenario(extra); }
    QStringList journal(const QString& call) { return sim->Journal(call); }
    void forgetJournal() { sim->ForgetJournal(); }
    static QList<TfrmMZSF_FYXX00_REG000*> railWindows() {
        QList<TfrmMZSF_FYXX00_REG000*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(w)) r << f;
        return r;
    }
    // The search of the sub-scheme with the demo's railway visit listed and chosen. Boxes are
    // answered Yes; the chooser, when it comes, is handled by `chooser`.
    TfrmMZSF_FYXX00_Search_gtmt* open(const QString& subScheme, const TChooserStep& chooser = {},
                                      const char* registration = "000000009893") {
        if (!search_) {
            TWindowRequest r;
            r.className = QStringLiteral("TfrmMZSF_FYXX00_Search_gtmt");
            r.mode = QStringLiteral("收费登记");
            r.args = {{QStringLiteral("SetSubScheme"), subScheme}};
            search_ = qobject_cast<TfrmMZSF_FYXX00_Search_gtmt*>(CreateRegisteredWindow(r));
            search_->setAttribute(Qt::WA_DeleteOnClose, false);
            search_->show();
            QApplication::processEvents();
        }
        search_->SetSubScheme(subScheme);
        search_->PageControl1->setCurrentIndex(1);
        search_->edGHH000->setText(QString::fromLatin1(registration));
        search_->ListVisits();
        DialogHook::clear();
        std::function<void(QWidget*)> drive = [this, chooser, &drive](QWidget* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                boxes_ << box->windowTitle() + u':' + box->text();
                DialogHook::pushDriver(drive);
                if (auto* yes = box->findChild<QPushButton*>("btnYes")) yes->click();
                else if (auto* standard = box->button(QMessageBox::Yes)) standard->click();
                else box->accept();
                return;
            }
            if (auto* c = qobject_cast<TfrmMZSF_gtyb_tsbz*>(d)) {
                DialogHook::pushDriver(drive);
                if (chooser) chooser(c);
                return;
            }
            if (auto* p = qobject_cast<TfrmMZSF_gtyb_brxx*>(d)) {
                ++personDialogs_;
                personShown_ = p->Field("edtbrxm")->text() + u'|' + p->Field("edtGRZHYE")->text();
            }
            DialogHook::pushDriver(drive);
            static_cast<QDialog*>(d)->accept();
        };
        boxes_.clear();
        DialogHook::pushDriver(drive);
        if (search_->Rows().size() == 1) {
            search_->SetCurrentRow(0);
            search_->OpenSelectedVisit();
        }
        QApplication::processEvents();
        DialogHook::clear();
        return search_;
    }
    static void check(TfrmMZSF_gtyb_tsbz* c, int item) { c->ckTSBZ00->item(item)->setCheckState(Qt::Checked); }

    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
    std::function<QDateTime()> savedClock_;
    std::unique_ptr<TRailwaySim> sim;
    QPointer<TfrmMZSF_FYXX00_Search_gtmt> search_;
    QStringList boxes_;
    int personDialogs_ = 0;
    QString personShown_;
};

// 门慢: the question, the card, function 14 with the card, the hospital and "13", the person by
// position 15, the chooser with the person and the approved diseases; the chosen disease goes
// into the window's own edits (and the shared globals), the window gets the person and "广铁门慢".
// A second 门慢 window keeps its own disease; the bridge is started once for both.
TEST_F(RailwaySearch, ChronicRouteHandsTheChosenDiseaseToEachWindow) {
    QStringList chooserPerson, chooserLines;
    TfrmMZSF_FYXX00_Search_gtmt* s = open(QStringLiteral("广铁门慢"), [&](TfrmMZSF_gtyb_tsbz* c) {
        chooserPerson << c->PersonEdits.value("edtbrxm")->text() << c->PersonEdits.value("edtXB")->text()
                      << c->PersonEdits.value("edtGRZHYE")->text() << c->PersonEdits.value("edtTSBZ")->text();
        for (int i = 0; i < c->ckTSBZ00->count(); ++i) chooserLines << c->ckTSBZ00->item(i)->text();
        check(c, 0);  // the heading does not count
        check(c, 2);
        c->grab().save("/tmp/kavrel_railway_chooser.png");
        c->btnSelect->click();
    });
    EXPECT_EQ(s->windowTitle(), "查找(广铁门慢)病人 -> 收费处理");
    EXPECT_EQ(boxes_, QStringList({"提示:该病人为广铁医保病人,确定要进行“门诊特殊病”费用登记？",
                                   "确认:您确认所选择的特殊病种为\"2型糖尿病不伴有并发症\",确认吗?"}));
    EXPECT_EQ(journal("putcol").mid(2), QStringList({"iccardno=GT20260001 = 0", "hospital_id=440100001 = 0", "busi_type=13 = 0"}));
    EXPECT_TRUE(journal("start").contains("140101 = 0"));
    EXPECT_TRUE(journal("setresultset").contains("personinfo = 0"));
    EXPECT_TRUE(journal("setresultset").contains("diseaseinfo = 0"));
    EXPECT_EQ(chooserPerson, QStringList({"广铁一", "男", "188.50", "高血压"}));
    ASSERT_EQ(chooserLines.size(), 3);
    EXPECT_EQ(chooserLines[0], RailwayDiseaseListHeading());
    EXPECT_EQ(chooserLines[2], "|E11.9     |2型糖尿病不伴有并发症         |门慢      |20260301  |20261231  ");
    ASSERT_EQ(railWindows().size(), 1);
    auto* first = static_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(railWindows()[0]);
    EXPECT_EQ(first->SubSchemeName, "广铁门慢");
    const std::pair<const char*, const char*> handed[] = {{"edcardno", "GT-P1"}, {"edGRZHYE", "188.50"}, {"edGRSFZH", "440100198203030031"},
                                                          {"edGRBXH0", "GTBX0001"}, {"edCBDWMC", "广州铁路集团"}, {"edTSBZBM", "E11.9"},
                                                          {"edTSBZMC", "2型糖尿病不伴有并发症"}, {"edMZH000", "000000009893"}};
    for (const auto& [edit, text] : handed) EXPECT_EQ(railEdit(first, edit), QString::fromUtf8(text)) << edit;
    EXPECT_EQ(RailwaySpecialDiseaseCode, "E11.9");
    EXPECT_EQ(ShownBoxes(), "") << "a fee class named 广铁医保 exactly: no closing box";

    forgetJournal();
    open(QStringLiteral("广铁门慢"), [&](TfrmMZSF_gtyb_tsbz* c) {
        check(c, 1);
        c->btnSelect->click();
    });
    EXPECT_TRUE(journal("newinterface").isEmpty()) << "the bridge is started once a run";
    EXPECT_TRUE(journal("init").isEmpty());
    ASSERT_EQ(railWindows().size(), 2);
    QWidget* second = railWindows()[0] == first ? railWindows()[1] : railWindows()[0];
    EXPECT_EQ(railEdit(second, "edTSBZBM"), "I10");
    EXPECT_EQ(railEdit(first, "edTSBZBM"), "E11.9") << "the first window keeps its own disease";
    EXPECT_EQ(railEdit(first, "edTSBZMC"), "2型糖尿病不伴有并发症");
    EXPECT_EQ(RailwaySpecialDiseaseCode, "I10");
    EXPECT_EQ(RailwaySpecialDiseaseName, "原发性高血压");
}

// The chooser: two checked stay open with the message; none checked asks and opens the window
// without a disease; 取消 with a checked one asks first and a cancelled chooser still opens it.
TEST_F(RailwaySearch, ChooserChoices) {
    open(QStringLiteral("广铁门慢"), [&](TfrmMZSF_gtyb_tsbz* c) {
        check(c, 1);
        check(c, 2);
        c->btnSelect->click();
        EXPECT_TRUE(c->isVisible()) << "two diseases: the chooser stays";
        c->ckTSBZ00->item(1)->setCheckState(Qt::Unchecked);
        c->ckTSBZ00->item(2)->setCheckState(Qt::Unchecked);
        c->btnSelect->click();
    });
    EXPECT_TRUE(boxes_.contains(":只能选择一个特殊病种！") || boxes_.contains("Kavrel:只能选择一个特殊病种！") ||
                boxes_.filter("只能选择一个特殊病种！").size() == 1)
        << boxes_.join('\n').toStdString();
    EXPECT_TRUE(boxes_.contains("确认:您未选择一个特殊病种 ,确认吗?"));
    ASSERT_EQ(railWindows().size(), 1);
    EXPECT_EQ(railEdit(railWindows()[0], "edTSBZBM"), "");
    EXPECT_EQ(RailwaySpecialDiseaseCode, "");
    for (TfrmMZSF_FYXX00_REG000* f : railWindows()) delete f;

    open(QStringLiteral("广铁门慢"), [&](TfrmMZSF_gtyb_tsbz* c) {
        check(c, 1);
        c->BtnClock->click();
    });
    EXPECT_TRUE(boxes_.contains("确认:您已经有选择了病种！,确定要放弃所选的病种吗？"));
    ASSERT_EQ(railWindows().size(), 1) << "a cancelled choice still opens the window";
    EXPECT_EQ(railEdit(railWindows()[0], "edTSBZMC"), "");
}

// 门特: function 16 with "16", the person by position 2, the person dialog must end with OK; the
// window gets "广铁门特" and no disease, and the globals stay as the last 门慢 route left them.
TEST_F(RailwaySearch, SpecialTreatmentRoute) {
    TfrmMZSF_FYXX00_Search_gtmt* s = open(QStringLiteral("广铁门特"));
    EXPECT_EQ(s->windowTitle(), "查找(广铁门特)病人 -> 收费处理");
    EXPECT_EQ(boxes_, QStringList{"提示:该病人为广铁医保病人,确定要进行“特治特检”费用登记？"});
    EXPECT_TRUE(journal("start").contains("160101 = 0"));
    EXPECT_EQ(journal("putcol").mid(2), QStringList({"iccardno=GT20260001 = 0", "hospital_id=440100001 = 0", "busi_type=16 = 0"}));
    EXPECT_EQ(personDialogs_, 1);
    EXPECT_EQ(personShown_, "广铁一|188.50") << "the person dialog shows the person read by position 2";
    ASSERT_EQ(railWindows().size(), 1);
    EXPECT_EQ(static_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(railWindows()[0])->SubSchemeName, "广铁门特");
    EXPECT_EQ(railEdit(railWindows()[0], "edTSBZBM"), "");
    EXPECT_EQ(railEdit(railWindows()[0], "edcardno"), "GT-P1");
    EXPECT_EQ(RailwaySpecialDiseaseCode, "前一个");
}

// The search's hand-over as the railway window submits it: 张广铁's 门慢 window (his prescription
// of today) keeps E11.9 while a later 门慢 route on 广铁一 chooses I10; its trial sends E11.9 as
// the disease of position 4. The result dialog's 取消结算 leaves nothing at the scheme or here.
TEST_F(RailwaySearch, TheChronicWindowSubmitsTheDiseaseItsSearchGaveIt) {
    feeentrydesk::UseChargeDesk(LoadedParameters, 1);
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    // the cashier's book at a number no test has used (put back with the prescription's mark)
    testdb::KeptTables kept(QStringList{"YF_MZCF00", "BM_PJLYQK"});
    testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                 "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
    open(QStringLiteral("广铁门慢"), [](TfrmMZSF_gtyb_tsbz* c) {
        check(c, 2);
        c->btnSelect->click();
    }, "000000009961");
    ASSERT_EQ(railWindows().size(), 1);
    auto* chronic = static_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(railWindows()[0]);
    open(QStringLiteral("广铁门慢"), [](TfrmMZSF_gtyb_tsbz* c) {
        check(c, 1);
        c->btnSelect->click();
    });
    ASSERT_EQ(railWindows().size(), 2);
    EXPECT_EQ(RailwaySpecialDiseaseCode, "I10");
    EXPECT_TRUE(chronic->windowTitle().startsWith("广铁门慢 -- [特殊病:2型糖尿病不伴有并发症、个人账户余额:188.50"))
        << chronic->windowTitle().toStdString();
    ASSERT_EQ(chronic->Model().rows.Cell(FeeCol::DocNo, 1), "9953602") << ShownBoxes().toStdString();

    forgetJournal();
    DialogHook::clear();
    bool resultShown = false;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* r = qobject_cast<TfrmMZSF_GTYBSFXX*>(d);
        ASSERT_NE(r, nullptr);
        resultShown = true;
        r->btnCancel->click();
    });
    chronic->btnPYYBClick();
    QApplication::processEvents();
    EXPECT_TRUE(resultShown) << ShownBoxes().toStdString();
    const QStringList sent = journal("putcol");
    EXPECT_TRUE(sent.contains("disease_code=E11.9 = 0")) << sent.join('\n').toStdString();
    EXPECT_TRUE(sent.filter("disease_code=I10").isEmpty());
    EXPECT_TRUE(journal("start").contains("130504 = 0")) << "a 门慢 trial";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9961"), "0");
    EXPECT_FALSE(chronic->Submitted());
    for (TfrmMZSF_FYXX00_REG000* f : railWindows()) delete f;
    RollBackQuietly();
    testdb::exec("delete from SF_GTYBJL where BRID00 = 9961");
}

// The query's answer chooses the person's layout (1: 15, 2: 3) or ends the route without a word
// (0, -1, no indi_id), before any window.
TEST_F(RailwaySearch, QueryAnswersChooseTheLayoutOrEnd) {
    const struct {
        const char* what;
        QByteArray extra;
        const char* layoutSet;  // the dataset the person is read from; nullptr: the route ends
        const char* wrapperBox;  // the interface's own message, when it gives one
    } cases[] = {
        {"answer 2: position 3", "[F140101]\nrun=2\nsets=personlist,diseaseinfo\npersonlist.row1=indi_id=GT-P2|name=广铁二|last_balance=5.00\n",
         "personlist", nullptr},
        {"answer 0", "[F140101]\nrun=0\n", nullptr, nullptr},
        {"answer -1", "[F140101]\nrun=-1\n", nullptr, "错误:操作失败!,运行实例时错误,详细信息:查询成功"},
        {"no insured number", "[F140101]\npersoninfo.row1=name=广铁一|indi_id=\n", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario(c.extra);
        forgetJournal();
        open(QStringLiteral("广铁门慢"), [](TfrmMZSF_gtyb_tsbz* ch) { ch->btnSelect->click(); });
        if (c.layoutSet) {
            EXPECT_TRUE(journal("setresultset").contains(QString::fromLatin1(c.layoutSet) + " = 0"));
            ASSERT_EQ(railWindows().size(), 1);
            EXPECT_EQ(railEdit(railWindows()[0], "edcardno"), "GT-P2");
        } else {
            EXPECT_TRUE(railWindows().isEmpty());
            QStringList expected{"提示:该病人为广铁医保病人,确定要进行“门诊特殊病”费用登记？"};
            if (c.wrapperBox) expected << QString::fromUtf8(c.wrapperBox);
            EXPECT_EQ(boxes_, expected) << "no word of the route's own";
        }
        for (TfrmMZSF_FYXX00_REG000* f : railWindows()) delete f;
    }
}

// Which visits take the route: a fee class containing 广铁医保 but longer takes it and then shows
// the closing box; another fee class, or the interface off, only the box.
TEST_F(RailwaySearch, RouteChoiceAndTheClosingBox) {
    const QString closing = QStringLiteral("错误:未开启广铁医保接口或非番禺医保病人，不可在本处操作!");
    testdb::exec("update BM_BRFBB0 set FBMC00 = '广铁医保离休' where FBBH00 = 98");
    open(QStringLiteral("广铁门特"));
    EXPECT_EQ(railWindows().size(), 1);
    EXPECT_TRUE(boxes_.contains(closing)) << boxes_.join('\n').toStdString();
    for (TfrmMZSF_FYXX00_REG000* f : railWindows()) delete f;

    testdb::exec("update BM_BRFBB0 set FBMC00 = '铁路自费' where FBBH00 = 98");
    forgetJournal();
    open(QStringLiteral("广铁门特"));
    EXPECT_EQ(boxes_, QStringList{closing});
    EXPECT_TRUE(journal("run").isEmpty());
    EXPECT_TRUE(railWindows().isEmpty());

    testdb::exec("update BM_BRFBB0 set FBMC00 = '广铁医保' where FBBH00 = 98");
    cache_ = Tparameter();
    cache_.append({"XT_TJGHLB", "98"});
    cache_.append({"SF_SFSYJZK", "N"});
    cache_.append({"SF_SFQYGTYBJK", "N"});
    open(QStringLiteral("广铁门慢"));
    EXPECT_EQ(boxes_, QStringList{closing});
    EXPECT_TRUE(railWindows().isEmpty());
}

using RailwaySearchMenu = DbTest;

// The two entries of 费用管理 open the search of their sub-scheme, without waiting.
TEST_F(RailwaySearchMenu, EntriesOpenTheSearchOfTheirSubScheme) {
    const TLoginSession saved = LoginSession;
    LoginSession = TLoginSession();
    {
        MenuTestSession session;
        LoginSession.OperatorId = 1;
        LoginSession.LoginId = QStringLiteral("DEMO");
        auto main = std::make_unique<TfrmMain>();
        main->show();
        const struct {
            const char* action;
            const char* caption;
            const char* subScheme;
        } entries[] = {{"Action_FY_GTYBMM", "查找(广铁门慢)病人 -> 收费处理", "广铁门慢"},
                       {"Action_FY_GTYBMT", "查找(广铁门特)病人 -> 收费处理", "广铁门特"}};
        for (const auto& e : entries) {
            SCOPED_TRACE(e.action);
            EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.subScheme));
            QAction* a = main->ActionByName(QLatin1String(e.action));
            ASSERT_TRUE(a && a->isEnabled());
            DialogHook::activate();
            DialogHook::clear();
            a->trigger();
            QApplication::processEvents();
            TfrmMZSF_FYXX00_Search_gtmt* found = nullptr;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TfrmMZSF_FYXX00_Search_gtmt*>(t); s && s->isVisible()) found = s;
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->SubScheme, QString::fromUtf8(e.subScheme));
            EXPECT_EQ(found->windowTitle(), QString::fromUtf8(e.caption));
            EXPECT_EQ(found->Mode, "收费登记");
            found->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        main.reset();
    }
    LoginSession = saved;
    DialogHook::clear();
    ExecSql("RollBack");
}

}  // namespace
}  // namespace test_railwaysearch
