#include "charging/documentnumber.h"
#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "charging/visitsearch.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "registration/registrationresult.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace test_visitsearch {

namespace {

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

QString day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyyMMdd"); }

// Patients 9801.. with visits of their own; the check-up category 98 and the no-charging one 97.
void seed() {
    testdb::exec("delete from YF_MZCF00 where CFLSH0 between 9800100 and 9800199");
    testdb::exec("delete from YJ_YW0000 where YJDJH0 between 9800300 and 9800399");
    testdb::exec("delete from SF_BRFY00 where DJH000 between 9800500 and 9800599");
    testdb::exec("delete from sf_jzb000 where JZDH00 between 9800600 and 9800699");
    testdb::exec("delete from SF_BRXXB0 where GHID00 between 9800 and 9899");
    testdb::exec("delete from IC_YHXX00 where ICKH00 like 'VS98%'");
    testdb::exec("delete from BM_BRXXB0 where BRID00 between 9801 and 9899");
    testdb::exec(
        "insert into BM_GHLBB0 (LBBH00, LBMC00, GHQXBZ) values (98, '体检挂号98', 0), (97, '只挂号97', 3)"
        " on conflict (LBBH00) do update set GHQXBZ = excluded.GHQXBZ");
    testdb::exec(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values "
        "(9801, 'VS_9801', '林一', '男', '19800101', 1, '0', '440100198001010011'),"
        "(9802, 'VS%9802', '林二', '女', '19810202', 1, '0', null),"
        "(9803, 'VSX9803', '林三', '男', '19820303', 99, '0', null),"
        "(9804, 'VSX9804', '林四', '女', '19830404', 1, '0', null)");
    testdb::exec(
        "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values "
        "('VS9804', 'VS9804', 'MVS9804', 'SLE4442', '1', 9804, '0', '0')");
    const QString today = day(0), y1 = day(-1), old = day(-40), older = day(-50);
    testdb::exec(QString(
        "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00) values "
        "(9801, '000000009801', 9801, '0', '%1', 2001, '1', '1', 1, 1),"   // today
        "(9802, '000000009802', 9801, '0', '%2', 2001, '1', '1', 1, 1),"   // yesterday, one valid day
        "(9803, '000000009803', 9801, '0', '%4', 2001, '98', '1', 1, 1),"  // an earlier check-up
        "(9804, '000000009804', 9801, '0', '%3', 2001, '98', '1', 1, 1),"  // the latest, long ago
        "(9805, '000000009805', 9802, '0', '%1', 2001, '1', '1', 1, 1),"
        "(9806, '000000009806', 9803, '0', '%1', 2001, '1', '1', 1, 99),"
        "(9807, '000000009807', 9804, '1', '%1', 2001, '1', '1', 1, 1),"   // a card holder on account
        "(9808, '000000009808', 9802, '0', '%1', 2001, '97', '1', 1, 1),"  // may not be charged
        "(9809, '000000009809', 9802, '0', '%1', null, '1', '1', 1, 1)")   // without a clinic
                     .arg(today, y1, old, older));
    testdb::exec("update SF_BRXXB0 set SFYY00 = 'N' where GHID00 between 9800 and 9899");
}

// A row's registration numbers of one list query.
QStringList listed(const TVisitSearchConditions& c) {
    const TVisitListQuery q = BuildVisitListQuery(c);
    DbQuery d(&dm().DBHis);
    d.SetSql(q.sql);
    for (const auto& b : q.binds) d.Bind(b.first, b.second);
    d.Open();
    QStringList r;
    for (; !d.Eof(); d.Next()) r << d.FieldByName("GHH000").AsString().right(4);
    return r;
}

class Search : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedSession_ = LoginSession;
        savedCache_ = LoginSession.ParamCache;
        cache_.append({"XT_TJGHLB", "98"});
        cache_.append({"SF_SFSYJZK", "N"});
        savedParams_ = LoadedParameters;
        LoadedParameters.GHYXTS = 0;
        LoginSession.ParamCache = &cache_;
        LoginSession.OperatorId = 1;
        savedClock_ = VisitSearchClock;
        VisitSearchClock = [] { return QDateTime(QDate::currentDate(), QTime(10, 0)); };
        DialogHook::clear();
        seed();
    }
    void TearDown() override {
        for (auto& w : windows_)
            if (w) delete w.data();
        QApplication::processEvents();
        for (const QString& c : registered_) UnregisterWindowClass(c);
        VisitSearchClock = savedClock_;
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        LoginSession.ParamCache = savedCache_;
        SetSchemeBridges(nullptr);
        ResidentBridgeReady = EmployeeBridgeReady = RailwayBridgeReady = false;
        DialogHook::clear();
        DbTest::TearDown();
    }
    TVisitSearchConditions conditions(const QString& mode) {
        TVisitSearchConditions c;
        c.mode = mode;
        c.recordNoPrefix = "VS";
        c.fromDate = day(0);
        c.toDate = day(0);
        c.validityDay = VisitValidityDay(VisitSearchClock());
        c.checkupCategory = "98";
        return c;
    }
    TfrmMZSF_FYXX00_Search* search(const QString& mode) {
        auto* w = new TfrmMZSF_FYXX00_Search;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        windows_.append(w);
        w->SetMode(mode);
        w->show();
        QApplication::processEvents();
        w->PageControl1->setCurrentIndex(1);
        DialogHook::clear();  // what the card set-up said about this workstation's readers
        return w;
    }
    // A stand-in window class; the requests it was given are kept.
    void standIn(const QString& cls) {
        registered_ << cls;
        RegisterWindowClass(cls, [this, cls](const TWindowRequest& r) {
            requests_.append(r);
            auto* w = new QWidget;
            w->setObjectName(cls);
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
    }
    QList<TfrmMZSF_FYXX00_REG000*> feeWindows() const {
        QList<TfrmMZSF_FYXX00_REG000*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(w); f && f->isVisible()) r << f;
        return r;
    }
    void closeFeeWindows() {
        for (auto* f : feeWindows()) {
            QPointer<TfrmMZSF_FYXX00_REG000> p(f);
            f->close();
            QApplication::processEvents();
            delete p.data();
        }
    }
    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
    std::function<QDateTime()> savedClock_;
    QList<QPointer<QWidget>> windows_;
    QStringList registered_;
    QList<TWindowRequest> requests_;
};

}  // namespace

TEST_F(Search, ListRulesByMode) {
    // Fee entry: today's visits and only the latest check-up registration, whatever its date.
    EXPECT_EQ(listed(conditions("收费登记")), QStringList({"9809", "9808", "9807", "9806", "9805", "9804", "9801"}));
    // Agency fees: no check-up registration out of range.
    EXPECT_EQ(listed(conditions("代办费录入")), QStringList({"9809", "9808", "9807", "9806", "9805", "9801"}));
    // Refund over forty days: no validity limit, every category.
    TVisitSearchConditions refund = conditions("退款");
    refund.fromDate = day(-45);
    EXPECT_EQ(listed(refund), QStringList({"9809", "9808", "9807", "9806", "9805", "9804", "9802", "9801"}));
    // A cancelled or given-back registration is never listed.
    testdb::exec("update SF_BRXXB0 set THRQ00 = '" + day(0) + "' where GHID00 = 9805");
    testdb::exec("update SF_BRXXB0 set SFYY00 = 'Y' where GHID00 = 9806");
    EXPECT_FALSE(listed(conditions("收费登记")).contains("9805"));
    EXPECT_FALSE(listed(conditions("收费登记")).contains("9806"));
    // The window lists the same rows, highest number first.
    TfrmMZSF_FYXX00_Search* w = search("退款");
    w->dtpFrom->setDate(QDate::currentDate().addDays(-45));
    w->edBRBLH0->setText("VS");
    w->ListVisits();
    ASSERT_EQ(w->Rows().size(), 6);
    EXPECT_EQ(w->DBGrid1->item(0, 0)->text(), "000000009809");
    SaveWindowShot(*w, "visitsearch-refund.png");
}

TEST_F(Search, YesterdaysRegistrationCountsUntilSixInTheMorning) {
    TVisitSearchConditions c = conditions("收费登记");
    c.fromDate = day(-1);
    c.validityDay = VisitValidityDay(QDateTime(QDate::currentDate(), QTime(5, 59, 59)));
    EXPECT_TRUE(listed(c).contains("9802"));
    c.validityDay = VisitValidityDay(QDateTime(QDate::currentDate(), QTime(6, 0)));
    EXPECT_FALSE(listed(c).contains("9802"));
    // Shown past its validity when the site lists expired registrations.
    c.listExpired = true;
    EXPECT_TRUE(listed(c).contains("9802"));
}

TEST_F(Search, PrefixesMatchTheirCharactersOnly) {
    TVisitSearchConditions c = conditions("收费登记");
    c.recordNoPrefix = "VS%";
    EXPECT_EQ(listed(c), QStringList({"9809", "9808", "9805"}));
    c.recordNoPrefix = "VS_";
    EXPECT_EQ(listed(c), QStringList({"9804", "9801"}));
    c.recordNoPrefix.clear();
    c.regNoPrefix = "00000000980";
    EXPECT_EQ(listed(c).size(), 7);
    c.regNoPrefix = "0000000098011";  // longer than any number
    EXPECT_TRUE(listed(c).isEmpty());
}

TEST_F(Search, RegistrationNumberChecksBeforeTheList) {
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    w->edGHH000->setText("000000009806");
    w->ListVisits();
    EXPECT_EQ(boxTexts(), QStringList({"单位体检人员请集体交费!"}));
    EXPECT_TRUE(w->Rows().isEmpty());
    DialogHook::clear();
    w->edGHH000->setText("0000000098");  // a prefix only: no such registration
    w->ListVisits();
    EXPECT_EQ(boxTexts(), QStringList({"记录未找到,请重新输入进行查找!"}));
    DialogHook::clear();
    w->edGHH000->setText("  000000009801 ");
    w->ListVisits();
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->Rows()[0]["XM0000"].toString(), "林一");
    SaveWindowShot(*w, "visitsearch.png");
    EXPECT_TRUE(w->btnSelect->isEnabled());
    // Zero valid days still search today; a date change closes the list; a start after the end
    // is refused before any query.
    EXPECT_EQ(w->dtpFrom->date(), QDate::currentDate());
    w->dtpFrom->setDate(w->dtpFrom->date().addDays(1));
    EXPECT_FALSE(w->btnSelect->isEnabled());
    DialogHook::clear();
    w->ListVisits();
    EXPECT_EQ(boxTexts(), QStringList({"挂号起始日期不能大于终止日期,请重新选择!"}));
    EXPECT_TRUE(w->Rows().isEmpty());
}

TEST_F(Search, CardHoldersAccountVisitWithoutTheCard) {
    TfrmMZSF_FYXX00_Search* entry = search("收费登记");
    entry->edGHH000->setText("000000009807");
    DialogHook::pushAnswer(true);
    entry->ListVisits();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.startsWith("该病人是持卡病人,由于没有输入正确的卡号,"));
    EXPECT_TRUE(entry->btnSelect->isEnabled());
    DialogHook::clear();
    TfrmMZSF_FYXX00_Search* correction = search("退费");
    correction->edGHH000->setText("000000009807");
    correction->ListVisits();
    EXPECT_EQ(boxTexts(), QStringList({"非法操作,该病人是持卡病人,请先读卡后再进行本操作!"}));
    EXPECT_FALSE(correction->btnSelect->isEnabled());
    DialogHook::clear();
    TfrmMZSF_FYXX00_Search* refund = search("退款");
    refund->edGHH000->setText("000000009807");
    refund->ListVisits();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(refund->Rows().size(), 1);
}

TEST_F(Search, ByCardListsTheCardPatientsVisits) {
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    w->PageControl1->setCurrentIndex(0);
    w->edICKH00->setText("VS9804");
    w->ListVisits();
    ASSERT_EQ(w->Rows().size(), 1);
    EXPECT_EQ(w->TypedCardNo, "VS9804");
    EXPECT_EQ(w->PatientCard, "VS9804");
    // The card was entered: no question.
    for (const QString& t : boxTexts()) EXPECT_FALSE(t.startsWith("该病人是持卡病人")) << t.toStdString();
    w->edICKH00->setText("NOSUCHCARD");
    w->ListVisits();
    EXPECT_EQ(boxTexts().last(), "没有找到符合条件的记录！");
    EXPECT_TRUE(w->Rows().isEmpty());
}

TEST_F(Search, InvoiceOfADocumentWithoutRegistrationOpensTheRefund) {
    testdb::exec("insert into sf_jzb000 (JZDH00, PJH000, BRID00) values (9800601, 98006010, 9802)");
    testdb::exec(
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID) values (9800501, 9802, 9800601, 5, '0', 0)");
    standIn("TfrmMZSF_FYXX00_TuiKuan");
    TfrmMZSF_FYXX00_Search* w = search("退款");
    w->SetTKSFBXZBR_Search("Y");
    w->edFPH000->setText("abc");  // compared as a number
    w->ListVisits();
    EXPECT_EQ(boxTexts(), QStringList({"记录未找到,请重新输入进行查找!"}));
    w->edFPH000->setText("98006010");
    w->ListVisits();
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].arg("SetTKSFBXZBR_Tuikuan"), "Y");
    EXPECT_EQ(requests_[0].arg("PatientId"), "9802");
    EXPECT_EQ(requests_[0].arg("edBRXM00"), "林二");
    EXPECT_EQ(requests_[0].arg("edBRLB00"), "现金结算");
    EXPECT_TRUE(w->Rows().isEmpty());
}

TEST_F(Search, ChoosingAVisitOpensFeeEntryFilled) {
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    // Restriction 3 refuses before anything opens.
    w->edGHH000->setText("000000009808");
    w->ListVisits();
    ASSERT_EQ(w->Rows().size(), 1) << boxTexts().join("|").toStdString();
    w->SetCurrentRow(0);
    ASSERT_EQ(w->CurrentRow(), 0);
    ASSERT_EQ(RegistrationRestrictionOf("000000009808"), 3);
    w->OpenSelectedVisit();
    EXPECT_EQ(boxTexts(), QStringList({"挂的号别，不能进行收费！"}));
    EXPECT_TRUE(feeWindows().isEmpty());
    DialogHook::clear();

    w->edGHH000->setText("000000009801");
    w->ListVisits();
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);  // Enter chooses the row
    QApplication::processEvents();
    ASSERT_EQ(feeWindows().size(), 1);
    TfrmMZSF_FYXX00_REG000* f = feeWindows()[0];
    EXPECT_EQ(f->VisitId, 9801);
    EXPECT_EQ(f->PatientId, 9801);
    EXPECT_EQ(f->Edit("edMZH000")->text(), "000000009801");
    EXPECT_EQ(f->Edit("edBRXM00")->text(), "林一");
    EXPECT_EQ(f->Edit("edCSRQ00")->text(), "1980年01月01日");
    EXPECT_EQ(f->Mode, "收费登记");
    closeFeeWindows();
}

TEST_F(Search, AVisitWithoutAClinicAsksForTheFormalRegistration) {
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00) values (9899, '挂号科') on conflict (BMBH00) do nothing");
    testdb::exec("update SF_BRXXB0 set GHKS00 = 9899 where GHID00 = 9809");
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    w->edGHH000->setText("000000009809");
    w->ListVisits();
    w->SetCurrentRow(0);
    DialogHook::pushAnswer(false);
    w->OpenSelectedVisit();
    QApplication::processEvents();
    EXPECT_TRUE(boxTexts().contains("在没有进行正式挂号前不能进行费用登记!"));
    EXPECT_TRUE(feeWindows().isEmpty());
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->OpenSelectedVisit();
    QApplication::processEvents();
    QPointer<TFRMMZSF_BRZSGH> formal;
    for (QWidget* x : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFRMMZSF_BRZSGH*>(x)) formal = f;
    ASSERT_TRUE(formal);
    EXPECT_EQ(formal->Edit1->text(), "9809");
    EXPECT_EQ(feeWindows().size(), 1);
    delete formal.data();
    closeFeeWindows();
}

TEST_F(Search, AccountReadStoresOnlyWhatItRead) {
    testdb::exec("update BM_BRXXB0 set YBKH00 = 'OLD9801' where BRID00 = 9801");
    testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, YBZHYE) values (9801, 1, 0, 0, 0, '0', 3)");
    StoreInsuranceAccountRead(9801, "  ", "abc");
    EXPECT_EQ(testdb::scalar("select YBKH00 from BM_BRXXB0 where BRID00 = 9801"), "OLD9801");
    EXPECT_EQ(testdb::scalar("select YBZHYE from SF_BRZHXX where BRID00 = 9801"), "3");
    StoreInsuranceAccountRead(9801, "NEW9801", "12.34");
    EXPECT_EQ(testdb::scalar("select YBKH00 from BM_BRXXB0 where BRID00 = 9801"), "NEW9801");
    EXPECT_EQ(testdb::scalar("select YBZHYE from SF_BRZHXX where BRID00 = 9801"), "12.34");
    testdb::exec("delete from SF_BRZHXX where BRID00 = 9801");
}

namespace {

// A residents' bridge that answers from a script.
class ScriptedBridges : public ISchemeBridges {
public:
    int inits = 0, railwayInits = 0;
    QString status = "1";
    QStringList calls;
    bool LoadHnBridgeFunctionTable() override { return true; }
    bool InitHnBridge() override { return ++inits, true; }
    void LoadHnBridgeDiseaseCodes() override {}
    void LoadHnBridgeParamNames(int index, TBridgeParams& p) override {
        BridgeFunctionIndex = index;
        p = {{"FUNC", ""}, {"GMSFHM", ""}, {"RQ", ""}};
    }
    bool CallHnBridgeFunction(int index, TBridgeParams& p, int, QString& result) override {
        calls << QString("%1:%2:%3").arg(index).arg(p[0].second, p[1].second);
        if (index == 5)
            BridgeResultTable = {{{"GMSFHM", p[1].second}, {"XM", "林一"}, {"XB", "1"}, {"RYLB", "6"},
                                  {"ZYYILCBZT", status}, {"ZKBH", "ZK01"}, {"JISFS", "1"}}};
        result = "1";
        return true;
    }
    bool LoadHnHisFunctionTable() override { return false; }
    bool InitHnHisBridge() override { return false; }
    void LoadHnHisDiseaseCodes() override {}
    void LoadHnHisParamNames(int, TBridgeParams&) override {}
    bool CallHnHisFunction(int, TBridgeParams&, int, QString&) override { return false; }
    bool LoadHgFunctionTable() override { return true; }
    bool InitHgInterface() override { return ++railwayInits, true; }
    bool ReadHgInsuranceCard(QString& c) override { return c = "GT01", true; }
    void LoadHgParamNames(int, TBridgeParams& p) override { p = {{"F", ""}, {"A", ""}, {"B", ""}, {"C", ""}}; }
    bool CallHgFunction(int, TBridgeParams&, int, QString& r) override { return r = "0", true; }  // "0": stop
    bool ReadHgResults(int, QString& r) override { return r = "0", true; }
    QString HgHospitalNo() override { return "H1"; }
};

}  // namespace

TEST_F(Search, ResidentsSchemeFlow) {
    cache_.append({"SF_SFQYPYJMYBJK", "Y"});
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (1, 'PJ98', '番禺居民医保') on conflict do nothing");
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'PJ98' where BRID00 = 9801");
    ScriptedBridges bridges;
    SetSchemeBridges(&bridges);
    registered_ << "TfrmMZSF_FYXX00_REG000_pyjmyb";
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_pyjmyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000; });
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    w->edGHH000->setText("000000009801");
    w->ListVisits();
    w->SetCurrentRow(0);

    // A person not in the normal insured state: no window.
    bridges.status = "0";
    DialogHook::pushAnswer(true);
    w->OpenSelectedVisit();
    EXPECT_TRUE(boxTexts().contains("该病人不是正常的“参保缴费”状态，不能进行医保收费!"));
    EXPECT_TRUE(feeWindows().isEmpty());
    DialogHook::clear();

    // Normal: 4002 then 1001 with the identity number; no disease dialog installed counts as
    // cancelled, and the copy still opens. The bridge was initialised once.
    bridges.status = "1";
    bridges.calls.clear();
    DialogHook::pushAnswer(true);
    w->OpenSelectedVisit();
    EXPECT_EQ(bridges.calls, QStringList({"5:4002:440100198001010011", "2:1001:440100198001010011"}));
    EXPECT_EQ(bridges.inits, 1);
    EXPECT_EQ(ResidentSchemeVisit.VisitCategory, "12");
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "ZK01");
    EXPECT_TRUE(ResidentSchemeVisit.DiseaseCode.isEmpty());
    ASSERT_EQ(feeWindows().size(), 1);
    EXPECT_EQ(feeWindows()[0]->windowTitle(), "门诊病人费用登记(番禺居民门慢项目登记)");
    closeFeeWindows();
    // No to the scheme question: the ordinary window.
    DialogHook::pushAnswer(false);
    w->OpenSelectedVisit();
    ASSERT_EQ(feeWindows().size(), 1);
    EXPECT_NE(feeWindows()[0]->windowTitle(), "门诊病人费用登记(番禺居民门慢项目登记)");
    closeFeeWindows();
}

TEST_F(Search, RailwayBridgeInitialisesOnceAndAMissingBridgeStops) {
    cache_.append({"SF_SFQYGTYBJK", "Y"});
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (98, '广铁医保') on conflict (FBBH00) do update set FBMC00 = '广铁医保'");
    testdb::exec("update SF_BRXXB0 set FBBH00 = 98 where GHID00 = 9801");
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    w->edGHH000->setText("000000009801");
    w->ListVisits();
    w->SetCurrentRow(0);
    // Without an installed bridge the function table is missing: nothing opens.
    DialogHook::pushAnswer(true);
    w->OpenSelectedVisit();
    EXPECT_TRUE(boxTexts().contains("找不到医保接口配置文件gtyb.ini,不能连接该接口!"));
    EXPECT_TRUE(feeWindows().isEmpty());
    ScriptedBridges bridges;
    SetSchemeBridges(&bridges);
    for (int i = 0; i < 2; ++i) {
        DialogHook::pushAnswer(true);
        w->OpenSelectedVisit();  // function 1 answers "0": the flow stops
    }
    EXPECT_EQ(bridges.railwayInits, 1);
    EXPECT_TRUE(feeWindows().isEmpty());
}

TEST_F(Search, ReplaceAllTextScansFromTheLeft) {
    EXPECT_EQ(ReplaceAllText("a,b,,c", ",", ";"), "a;b;;c");
    EXPECT_EQ(ReplaceAllText("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
}

class DocumentNumber : public Search {
protected:
    void SetUp() override {
        Search::SetUp();
        testdb::exec(
            "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, CFZT00, BCCFH0) values "
            "(9800101, 0, 9802, '000000009805', '0', null), (9800102, 0, 9802, '000000009805', '0', null),"
            "(9800103, 0, 9802, '000000009808', '0', null), (9800104, 0, 9802, '000000009805', '0', 9800101),"
            "(9800105, 7000001, 9802, '000000009805', '0', null), (9800106, 0, 9802, '000000000000', '0', null)");
        testdb::exec(
            "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, SFDJH0, XMZT00) values (9800301, 9802, '000000009805', 0, '1'),"
            " (9800302, 9802, '000000009805', 7000001, '1')");
    }
    // Runs the dialog on an entry; the window it opened, if any.
    TfrmMZSF_FYXX00_REG000* confirm(bool prescription, const QString& entry, QStringList* imported = nullptr) {
        TfrmZYSF_SelectDJH000 d;
        (prescription ? d.rbPrescription : d.rbOrder)->setChecked(true);
        (prescription ? d.edCFDJH0 : d.edYJDJH0)->setText(entry);
        d.BtnConfirmClick();
        const auto open = feeWindows();
        if (open.isEmpty()) return nullptr;
        if (imported) {
            imported->clear();
            const FeeGridRows& rows = open[0]->Model().rows;
            for (int r = 1; r <= rows.LastRow(); ++r)
                if (!imported->contains(rows.Cell(FeeCol::DocNo, r))) *imported << rows.Cell(FeeCol::DocNo, r);
        }
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return open[0];
    }
};

TEST_F(DocumentNumber, PrescriptionListsAreCheckedAsAGroup) {
    EXPECT_EQ(confirm(true, ""), nullptr);
    EXPECT_EQ(boxTexts(), QStringList({"请输入门诊处方单号!"}));
    DialogHook::clear();
    EXPECT_EQ(confirm(true, "9800101,9800103"), nullptr);
    EXPECT_EQ(boxTexts(), QStringList({"不是同一次挂号的处方，不能一起记帐！"}));
    DialogHook::clear();
    EXPECT_EQ(confirm(true, "9800101, 9800104"), nullptr);
    EXPECT_EQ(boxTexts(), QStringList({"该处方是冲销处方,不能直接记账,入口不对!"}));
    DialogHook::clear();
    // A charged prescription is named, not imported.
    EXPECT_EQ(confirm(true, "9800101,9800105"), nullptr);
    EXPECT_EQ(boxTexts(), QStringList({"处方单号9800105不是未收费的处方,不能记账!"}));
    DialogHook::clear();
    EXPECT_EQ(confirm(true, " B"), nullptr);
    EXPECT_EQ(boxTexts(), QStringList({"处方单号B不是有效的处方单号!"}));
    DialogHook::clear();
    TfrmMZSF_FYXX00_REG000* w = confirm(true, "9800102, 9800101");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->VisitId, 9805);
    EXPECT_EQ(w->Edit("edMZH000")->text(), "000000009805");
    closeFeeWindows();
}

TEST_F(DocumentNumber, OrdersAndWalkIns) {
    EXPECT_EQ(confirm(false, "9800301,"), nullptr);  // the whole entry is one number
    EXPECT_EQ(boxTexts(), QStringList({"系统查找不到满足条件的要收费的医技单信息!"}));
    DialogHook::clear();
    EXPECT_EQ(confirm(false, "9800302"), nullptr);  // already billed
    DialogHook::clear();
    TfrmMZSF_FYXX00_REG000* w = confirm(false, "9800301");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PatientId, 9802);
    closeFeeWindows();
    // A prescription whose registration has no visit: a walk-in paying cash.
    w = confirm(true, "9800106");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->VisitId, 0);
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "自费");
    EXPECT_EQ(w->Edit("edBRXM00")->text(), "林二");
    closeFeeWindows();
    // A card holder's document is charged through the card.
    testdb::exec("update YF_MZCF00 set BRID00 = 9804, GHH000 = '000000009807' where CFLSH0 = 9800102");
    EXPECT_EQ(confirm(true, "9800102"), nullptr);
    EXPECT_EQ(boxTexts().last(), "该病人是持卡病人,不能在该处操作,程序入口不对!");
}

}  // namespace test_visitsearch
