#include "cards/cardreader.h"
#include "charging/documentnumber.h"
#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "charging/railwayschemewindow.h"
#include "charging/visitsearch.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/hginterface.h"
#include "platform/hginterface/hginterface.h"
#include "insurance/schemebridges.h"
#include "foundation/paths.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "platform/ickdll/ickdll.h"
#include "registration/registrationresult.h"
#include "shell/windowregistry.h"
#include "simcardreader.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <functional>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace test_visitsearch {

// The employees' scheme question answered yes, then its disease picker cancelled as a cashier
// would who picks no disease.
inline void cancelDiseasePicker(QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
        DialogHook::pushDriver(cancelDiseasePicker);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::YesRole) {
                b->click();
                return;
            }
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(d);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择病种"));
    dialog->reject();
}

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

QString day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyyMMdd"); }

// Types into an edit of the window and presses Enter, as the cashier does.
void typeAndEnter(QLineEdit* e, const QString& text) {
    e->setFocus();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
}

QList<TfrmMZSF_FYXX00_REG000*> visibleFeeWindows() {
    QList<TfrmMZSF_FYXX00_REG000*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(w); f && f->isVisible()) r << f;
    return r;
}

int rowsOfDocument(TfrmMZSF_FYXX00_REG000* f, const QString& doc) {
    int n = 0;
    for (int r = 1; r <= f->Model().rows.LastRow(); ++r) n += f->Model().rows.Cell(FeeCol::DocNo, r) == doc;
    return n;
}

// A desk's search (shown, on its visit page) finds the visit, by card or registration number, and
// Enter opens it: the fee-entry window it opened.
TfrmMZSF_FYXX00_REG000* deskOpens(TfrmMZSF_FYXX00_Search* w, bool byCard, const QString& number) {
    const QList<TfrmMZSF_FYXX00_REG000*> before = visibleFeeWindows();
    if (byCard) {
        w->PageControl1->setCurrentIndex(0);
        w->edICKH00->setText(number);  // as a swipe leaves it (the card read is tested on its own)
        w->ListVisits();
    } else {
        typeAndEnter(w->edGHH000, number);
    }
    if (w->Rows().size() != 1) return nullptr;
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    for (TfrmMZSF_FYXX00_REG000* f : visibleFeeWindows())
        if (!before.contains(f)) return f;
    return nullptr;
}

// Patients 9801.. with visits of their own; the check-up category 98 and the no-charging one 97.
void seed() {
    // and what other tests of this program left on these registration numbers; the demo's
    // district scheme patients (9851 on) stay for the scheme tests that follow
    testdb::exec("delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where GHH000 between '000000009800' and '000000009849')");
    testdb::exec("delete from YF_MZCF00 where CFLSH0 between 9800100 and 9800199 or GHH000 between '000000009800' and '000000009849'");
    testdb::exec("delete from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where ZYHGHH between '000000009800' and '000000009849')");
    testdb::exec("delete from YJ_YW0000 where YJDJH0 between 9800300 and 9800399 or ZYHGHH between '000000009800' and '000000009849'");
    testdb::exec("delete from SF_BRFY00 where DJH000 between 9800500 and 9800599");
    testdb::exec("delete from sf_jzb000 where JZDH00 between 9800600 and 9800699");
    testdb::exec("delete from SF_BRXXB0 where GHID00 between 9800 and 9849 or GHID00 between 9850000 and 9853999");
    testdb::exec("delete from IC_YHXX00 where ICKH00 like 'VS98%'");
    testdb::exec("delete from BM_BRXXB0 where BRID00 between 9801 and 9849");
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
    testdb::exec("update SF_BRXXB0 set SFYY00 = 'N' where GHID00 between 9800 and 9849");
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
        closeFeeWindows();  // a test stopped by a failed assertion leaves none to the next
        for (auto& w : windows_)
            if (w) delete w.data();
        QApplication::processEvents();
        for (const QString& c : registered_) UnregisterWindowClass(c);
        VisitSearchClock = savedClock_;
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        LoginSession.ParamCache = savedCache_;
        SetSchemeBridges(nullptr);
        SchemeBridges().HgInterfaceReady = false;
        SchemeBridges().HnBridgeReady = SchemeBridges().HnHisBridgeReady = false;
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
    QList<TfrmMZSF_FYXX00_REG000*> feeWindows() const { return visibleFeeWindows(); }
    void closeFeeWindows() {
        for (auto* f : feeWindows()) {
            QPointer<TfrmMZSF_FYXX00_REG000> p(f);
            f->close();
            QApplication::processEvents();
            delete p.data();
        }
    }
    static QStringList listedOf(const TfrmMZSF_FYXX00_Search* w) {
        QStringList r;
        for (const QVariantMap& m : w->Rows()) r << m.value("GHH000").toString().right(4);
        return r;
    }
    static void doubleClickRow(TfrmMZSF_FYXX00_Search* w, int row) {
        // as a mouse gives it: press, release, the double click, release
        const QPoint at = w->DBGrid1->visualRect(w->DBGrid1->model()->index(row, 0)).center();
        QWidget* v = w->DBGrid1->viewport();
        QTest::mousePress(v, Qt::LeftButton, {}, at);
        QTest::mouseRelease(v, Qt::LeftButton, {}, at);
        QTest::mouseDClick(v, Qt::LeftButton, {}, at);
        QTest::mouseRelease(v, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // The formal registration opened over the fee-entry window for the visit; both are closed.
    void formalRegistrationOpenedFor(const QString& visitId) {
        QPointer<TFRMMZSF_BRZSGH> formal;
        for (QWidget* x : QApplication::allWidgets())
            if (auto* f = qobject_cast<TFRMMZSF_BRZSGH*>(x)) formal = f;
        ASSERT_TRUE(formal);
        EXPECT_EQ(formal->Edit1->text(), visitId);
        EXPECT_EQ(feeWindows().size(), 1);
        delete formal.data();
        closeFeeWindows();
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

// Opening the search clears the customer display to "0.00", only where a display folder is known.
TEST_F(Search, OpeningClearsTheCustomerDisplayWhereThereIsOne) {
    cache_.append({"SF_LEDDISPJK", "Y"});
    const QString savedDir = LedDisplayDir;
    TempFolder folder;
    for (const QString& dir : {QString(), folder.path()}) {
        LedDisplayDir = dir;
        DialogHook::clear();
        auto* w = new TfrmMZSF_FYXX00_Search;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        windows_.append(w);
        w->SetMode("收费登记");
        w->show();
        QApplication::processEvents();
        for (const DialogHook::Shown& s : DialogHook::shown())
            EXPECT_FALSE(s.text.contains("收费显示屏文件的目录")) << dir.toStdString();
        w->close();
    }
    QFile f(folder.file("leddisp.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(f.readAll()).trimmed(), "0.00");
    LedDisplayDir = savedDir;
}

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

// The list's names are the view's, row by row and mode by mode: a clinic, class or fee class the
// dictionaries lack shows blank, the visit's fee class else the patient's, the registering
// operator's stored name, else his employee name.
TEST_F(Search, TheListShowsTheViewsNamesOfEveryRow) {
    testdb::exec("update SF_BRXXB0 set GHYXM0 = '挂号甲', GHY000 = 2, FBBH00 = 99 where GHID00 = 9801;"
                 "update SF_BRXXB0 set GHYXM0 = '', GHY000 = 1, FBBH00 = null where GHID00 = 9805;"
                 "update SF_BRXXB0 set GHYXM0 = null, GHY000 = 987654 where GHID00 = 9806;"
                 "update SF_BRXXB0 set GHLB00 = '96', GHKS00 = 987654, FBBH00 = 987 where GHID00 = 9807");
    const QStringList names = {"GHH000", "GHRQ00", "GHKSMC", "GHLBMC", "BRBLH0", "XM0000", "XB0000", "CSRQ00", "FBMC00", "GHYXM0"};
    TVisitSearchConditions refund = conditions("退款");
    refund.fromDate = day(-45);
    for (const TVisitSearchConditions& c : {conditions("收费登记"), conditions("代办费录入"), refund}) {
        const TVisitListQuery q = BuildVisitListQuery(c);
        DbQuery d(&dm().DBHis);
        d.SetSql(q.sql);
        for (const auto& b : q.binds) d.Bind(b.first, b.second);
        d.Open();
        QStringList listedRows, viewRows;
        for (; !d.Eof(); d.Next()) {
            QStringList row;
            for (const QString& n : names) row << d.FieldByName(n).AsString();
            listedRows << row.join('|');
            viewRows << testdb::scalar("select concat_ws('|', coalesce(" + names.join("::text, ''), coalesce(") +
                                       "::text, '')) from VW_SF_BRGH00 where GHID00 = " + d.FieldByName("GHID00").AsString());
        }
        d.Close();
        EXPECT_EQ(listedRows, viewRows) << c.mode.toStdString();
        EXPECT_GE(listedRows.size(), 6) << c.mode.toStdString();
    }
    // what the view names there, so the comparison meets each rule
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('/', GHID00, coalesce(GHKSMC, '-'), coalesce(GHLBMC, '-'),"
                             " coalesce(FBMC00, '-'), coalesce(GHYXM0, '-')), ' ' order by GHID00)"
                             " from VW_SF_BRGH00 where GHID00 in (9801, 9805, 9806, 9807)"),
              "9801/内科门诊/普通门诊/单位体检/挂号甲 9805/内科门诊/普通门诊/自费/演示收费员 "
              "9806/内科门诊/普通门诊/单位体检/- 9807/-/-/-/-");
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

// Two registrations of today, VSC12 (9804's, on account, with a card) listed before VSC1 (9801's,
// without one): the search `typeKey` sets up takes the card of the list's first patient, asks for
// the card, and after VSC12 is gone finds no card to ask for; `w` is a correction-mode window.
void cardCheckOfTheFirstListed(TfrmMZSF_FYXX00_Search* w, const std::function<void(TfrmMZSF_FYXX00_Search*)>& typeKey) {
    testdb::exec(
        "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, SFYY00) values"
        " (9810, 'VSC1', 9801, '0', '" + day(0) + "', 2001, '1', '1', 1, 1, 'N'),"
        " (9811, 'VSC12', 9804, '1', '" + day(0) + "', 2001, '1', '1', 1, 1, 'N')");
    typeKey(w);
    w->ListVisits();
    EXPECT_EQ(w->PatientCard, "VS9804");
    EXPECT_EQ(boxTexts(), QStringList({"非法操作,该病人是持卡病人,请先读卡后再进行本操作!"}));
    DialogHook::clear();
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 9811");
    w->ListVisits();
    EXPECT_EQ(w->PatientCard, "");
    EXPECT_TRUE(boxTexts().isEmpty());
}

// The card-holder check takes the card of the list's first patient: the one read with the typed
// number's registration only when that registration is also the first listed.
TEST_F(Search, TheCardCheckIsOfTheListsFirstPatient) {
    TfrmMZSF_FYXX00_Search* w = search("退费");
    cardCheckOfTheFirstListed(w, [](TfrmMZSF_FYXX00_Search* s) { s->edGHH000->setText("VSC1"); });
    EXPECT_EQ(listedOf(w), QStringList({"VSC1"}));
}

// By record-number prefix no earlier read names a patient: the list's own statement brings the
// first listed patient's card, and the check takes it, not a card of a patient listed further down
// (9804's other visits are listed too).
TEST_F(Search, APrefixSearchChecksTheCardOfItsFirstPatient) {
    TfrmMZSF_FYXX00_Search* w = search("退费");
    cardCheckOfTheFirstListed(w, [](TfrmMZSF_FYXX00_Search* s) { s->edBRBLH0->setText("VS"); });
    ASSERT_GE(w->Rows().size(), 2);
    EXPECT_EQ(listedOf(w).first(), "VSC1");
    EXPECT_FALSE(w->Rows().first().contains("KV_ICKH00")) << "the card is no column of the list";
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

// Each set of filled conditions is one statement text, prepared once on the session and planned
// with its kept plan from then on, not planned anew at every search.
TEST_F(Search, EachSetOfConditionsKeepsOnePreparedStatement) {
    auto visitSearchStatements = [] {
        DbQuery q(&dm().DBHis);
        // the pattern is put together so that this statement does not match itself
        q.SetSql("select count(*) from pg_prepared_statements where statement like '%' || 'from VW_SF_BRGH00' || ' v%'");
        q.Open();
        return q.Field(0).AsString().toInt();
    };
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    w->PageControl1->setCurrentIndex(0);
    const int before = visitSearchStatements();
    for (const char* card : {"VS9804", "VS9801", "VS9804"}) {
        w->edICKH00->setText(card);
        w->ListVisits();
    }
    EXPECT_EQ(visitSearchStatements(), before + 1);
    w->PageControl1->setCurrentIndex(1);
    w->edICKH00->clear();
    for (const char* prefix : {"VS9", "VS"}) {
        w->edBRBLH0->setText(prefix);
        w->ListVisits();
    }
    EXPECT_EQ(visitSearchStatements(), before + 2);
    ASSERT_FALSE(w->Rows().isEmpty());
}

// After its first searches the server runs each statement on the plan it kept, whatever the search
// is by and whichever values it is given, not on a plan made again for every search's values.
TEST_F(Search, EverySearchRunsOnTheKeptPlan) {
    // Visits enough that a number's or a prefix's few rows cost less on a plan made for their values.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values (9805, 'VSK9805', '林五', '男', '19840505', 1, '0')");
    testdb::exec(
        "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00, SFYY00)"
        " select 9850000 + g, 'VSK' || lpad(g::text, 6, '0'), 9805, '0', to_char(current_date - g % 300, 'YYYYMMDD'),"
        " 2001, '1', '1', 1, 1, 'N' from generate_series(0, 3999) g");
    testdb::exec("analyze SF_BRXXB0");
    struct Way {
        const char* what;
        std::function<void(TVisitSearchConditions&, int)> set;
    };
    const Way ways[] = {
        {"registration number", [](TVisitSearchConditions& c, int i) { c.regNoPrefix = QString("VSK%1").arg(100 + i, 6, 10, QChar('0')); }},
        {"record-number prefix", [](TVisitSearchConditions& c, int i) { c.recordNoPrefix = i % 2 ? "VS_" : "VSX"; }},
        {"card", [](TVisitSearchConditions& c, int i) { c.byCard = true, c.cardPatient = QString::number(9801 + i % 4); }},
        {"invoice", [](TVisitSearchConditions& c, int i) { c.invoiceRegNo = QString("VSK%1").arg(200 + i, 6, 10, QChar('0')); }},
    };
    for (const char* mode : {"收费登记", "退款"})
        for (const Way& way : ways)
            for (int i = 0; i < 8; ++i) {
                TVisitSearchConditions c = conditions(mode);
                c.recordNoPrefix.clear();
                c.fromDate = day(-365);
                way.set(c, i);
                (void)listed(c);
            }
    testdb::exec("delete from SF_BRXXB0 where GHID00 between 9850000 and 9853999");
    DbQuery q(&dm().DBHis);
    q.SetSql(
        "select generic_plans, custom_plans, statement from pg_prepared_statements"
        " where statement like '%' || 'from VW_SF_BRGH00' || ' v%' and generic_plans + custom_plans >= 8");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 8);  // one statement each of the eight ways
    for (; !q.Eof(); q.Next())
        EXPECT_GE(q.Field(0).AsInteger(), 3) << q.Field(1).AsString().toStdString() << " planned for its values: "
                                             << q.Field(2).AsString().toStdString();
}

// A patient and a record prefix together list the visits of that patient only, and only when the
// patient's record begins with the prefix.
TEST_F(Search, ACardPatientAndARecordPrefixListTheVisitsTheyShare) {
    for (const char* mode : {"收费登记", "退款"}) {
        TVisitSearchConditions c = conditions(mode);
        c.recordNoPrefix = "VSX";
        c.byCard = true;
        c.cardPatient = "9804";
        EXPECT_EQ(listed(c), QStringList({"9807"})) << mode;
        c.cardPatient = "9801";  // VS_9801: not of the prefix
        EXPECT_EQ(listed(c), QStringList()) << mode;
    }
}

// With no clock set the search's day is the server's, read by the list statement itself: it lists
// what the statement given the server's day lists.
TEST_F(Search, WithoutAClockTheStatementReadsTheServersDay) {
    TVisitSearchConditions c = conditions("收费登记");
    c.fromDate = day(-1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString before = VisitValidityDay(GetServerDateTime());
        c.validityDay.clear();
        const QStringList own = listed(c);
        const QString after = VisitValidityDay(GetServerDateTime());
        if (before != after) continue;  // the day turned (06:00) between the reads
        c.validityDay = before;
        EXPECT_EQ(own, listed(c));
        EXPECT_TRUE(own.contains("9801"));
        return;
    }
    FAIL() << "the server's day kept turning";
}

// The count of each listed visit's unbilled prescriptions and orders (SFYJCF) and the red mark of
// an insured visit with nothing left (HSBZ00), the same whether the search is by patient (one
// count for all the patients' visits) or by number (a count per row).
TEST_F(Search, EachListedVisitCountsItsOwnUnbilledItems) {
    testdb::exec(
        "insert into YF_MZCF00 (CFLSH0, BRID00, GHH000, DJH000, CFZT00, BCCFH0) values "
        "(9800101, 9801, '000000009801', 0, '0', null),"        // counted
        "(9800102, 9801, '000000009801', 0, '0', null),"        // counted
        "(9800103, 9801, '000000009802', 9800501, '0', null),"  // billed
        "(9800104, 9801, '000000009802', 0, '0', 9800109),"     // replaced by another
        "(9800105, 9802, '000000009805', 0, '0', null),"        // counted
        "(9800106, 9801, '000000009807', 0, '0', null),"        // another patient's on 9807's number
        "(9800107, 9802, '000000009808', 0, '1', null)");       // not a standing prescription
    testdb::exec(
        "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, SFDJH0, CXDJH0, XMZT00, MZZYBZ) values "
        "(9800301, 9801, '000000009801', 0, null, '1', '0'),"        // counted
        "(9800302, 9801, '000000009802', 0, 9800399, '1', '0'),"     // reversed
        "(9800303, 9802, '000000009805', 0, null, '0', '0'),"        // not yet a standing order
        "(9800304, 9802, '000000009805', 0, null, '1', '1'),"        // an inpatient's
        "(9800305, 9804, '000000009807', 0, null, '1', '0')");       // counted
    testdb::exec("update SF_BRXXB0 set YBGHH0 = 'YB' || GHID00 where GHID00 in (9801, 9807, 9809)");
    // registration → unbilled items, red
    const QMap<QString, std::pair<QString, QString>> expected{
        {"9801", {"3", "0"}}, {"9802", {"0", "0"}}, {"9803", {"0", "0"}}, {"9804", {"0", "0"}}, {"9805", {"1", "0"}},
        {"9806", {"0", "0"}}, {"9807", {"1", "0"}}, {"9808", {"0", "0"}}, {"9809", {"0", "1"}}};
    struct Way {
        const char* what;
        std::function<void(TVisitSearchConditions&)> set;
    };
    const QList<Way> ways{
        {"record-number prefix", [](TVisitSearchConditions& c) { c.recordNoPrefix = "VS"; }},
        {"registration-number prefix", [](TVisitSearchConditions& c) { c.regNoPrefix = "00000000980"; }},
        {"card 9801", [](TVisitSearchConditions& c) { c.byCard = true, c.cardPatient = "9801"; }},
        {"card 9802", [](TVisitSearchConditions& c) { c.byCard = true, c.cardPatient = "9802"; }},
        {"card 9804", [](TVisitSearchConditions& c) { c.byCard = true, c.cardPatient = "9804"; }},
        {"invoice 9805", [](TVisitSearchConditions& c) { c.invoiceRegNo = "000000009805"; }},
    };
    int seen = 0;
    for (const Way& way : ways) {
        TVisitSearchConditions c = conditions("退款");
        c.recordNoPrefix.clear();
        c.fromDate = day(-60);
        way.set(c);
        const TVisitListQuery q = BuildVisitListQuery(c);
        DbQuery d(&dm().DBHis);
        d.SetSql(q.sql);
        for (const auto& b : q.binds) d.Bind(b.first, b.second);
        d.Open();
        EXPECT_FALSE(d.IsEmpty()) << way.what;
        for (; !d.Eof(); d.Next()) {
            const QString reg = d.FieldByName("GHH000").AsString().right(4);
            if (!expected.contains(reg)) continue;
            ++seen;
            EXPECT_EQ(std::make_pair(d.FieldByName("SFYJCF").AsString(), d.FieldByName("HSBZ00").AsString()), expected[reg])
                << way.what << ", " << reg.toStdString();
        }
    }
    EXPECT_EQ(seen, 9 + 9 + 4 + 3 + 1 + 1);
    // The window marks the visits with unbilled items where the site asks for it.
    cache_.append({"SF_FYDJSSFBSYFYGH", "Y"});
    TfrmMZSF_FYXX00_Search* w = search("退款");
    w->dtpFrom->setDate(QDate::currentDate().addDays(-60));
    w->edBRBLH0->setText("VS");
    w->ListVisits();
    QStringList marks;
    for (int r = 0; r < w->Rows().size(); ++r) marks << w->Rows()[r]["GHH000"].toString().right(4) + ":" + w->RowMark(r);
    EXPECT_EQ(marks, QStringList({"9809:red", "9808:", "9807:fuchsia", "9806:", "9805:fuchsia", "9804:", "9803:", "9802:", "9801:fuchsia"}));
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

    testdb::exec("update SF_BRXXB0 set JZKS00 = 2002 where GHID00 = 9801");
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
    EXPECT_EQ(f->Edit("edJZKS00")->text(), "2002");  // the number the charge passes on
    EXPECT_EQ(f->Edit("edJZKSMC")->text(), "外科门诊");  // and the department by its name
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
    formalRegistrationOpenedFor("9809");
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

// Every way of finding on the visit page, typed and ended with Enter: what is listed, and what
// refuses before any list query. "%" and "_" are characters, blanks around a number do not count,
// a number too long or with a blank inside finds nothing, letters in the invoice are no number.
TEST_F(Search, TypedNumbersAreFoundAsTypedThroughTheKeys) {
    testdb::exec("insert into sf_jzb000 (JZDH00, PJH000, BRID00) values (9800602, 98006020, 9802)");
    testdb::exec(
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID) values (9800502, 9802, 9800602, 5, '000000009805', 0)");
    enum Edit { Reg, Record, Invoice };
    struct Case {
        const char* what;
        const char* mode;
        Edit edit;
        QString typed;
        QStringList listed;
        const char* box;  // with its caption, nullptr: none
        const char* caption;
    };
    const char* notFound = "记录未找到,请重新输入进行查找!";
    const char* noRows = "没有找到符合条件的记录！";
    const Case cases[] = {
        {"blanks around a registration number", "收费登记", Reg, "  000000009801 ", {"9801"}, nullptr, nullptr},
        {"a blank inside a registration number", "收费登记", Reg, "0000 00009801", {}, notFound, "记录未找到"},
        {"a registration number longer than 12", "收费登记", Reg, "0000000098011", {}, notFound, "记录未找到"},
        {"\"%\" in a registration number", "收费登记", Reg, "00000000980%", {}, notFound, "记录未找到"},
        {"\"_\" in a registration number", "收费登记", Reg, "0000000098_1", {}, notFound, "记录未找到"},
        {"\"%\" in a record number is a character", "收费登记", Record, "VS%", {"9809", "9808", "9805"}, nullptr, nullptr},
        // and the latest check-up registration, forty days old, is listed out of range; the earlier one is not
        {"\"_\" in a record number is a character", "收费登记", Record, "VS_", {"9804", "9801"}, nullptr, nullptr},
        {"agency fees list no check-up registration out of range", "代办费录入", Record, "VS_", {"9801"}, nullptr, nullptr},
        {"blanks around a record number", "收费登记", Record, " VS_9801 ", {"9804", "9801"}, nullptr, nullptr},
        {"a blank inside a record number", "收费登记", Record, "VS _9801", {}, noRows, "提示"},
        {"a record number longer than 30", "收费登记", Record, "VS_9801" + QString(24, '0'), {}, noRows, "提示"},
        {"an invoice finds its visit", "退款", Invoice, "98006020", {"9805"}, nullptr, nullptr},
        {"an invoice with leading zeros is the same number", "退款", Invoice, "0098006020", {"9805"}, nullptr, nullptr},
        {"letters in the invoice", "退款", Invoice, "98a06020", {}, notFound, "记录未找到"},
        {"\"%\" in the invoice", "退款", Invoice, "9800602%", {}, notFound, "记录未找到"},
        {"an invoice beyond any number", "退款", Invoice, "99999999999999999999999", {}, notFound, "记录未找到"},
        {"a unit check-up person in fee entry", "收费登记", Reg, "000000009806", {}, "单位体检人员请集体交费!", "错误"},
        {"a unit check-up person in the correction", "退费", Reg, "000000009806", {}, "单位体检人员请集体交费!", "错误"},
        {"a unit check-up person in the refund", "退款", Reg, "000000009806", {}, "单位体检人员请集体交费!", "错误"},
        {"a unit check-up person in agency fees", "代办费录入", Reg, "000000009806", {}, "单位体检人员请集体交费!", "错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmMZSF_FYXX00_Search* w = search(QString::fromUtf8(c.mode));
        QLineEdit* edit = c.edit == Reg ? w->edGHH000 : c.edit == Record ? w->edBRBLH0 : w->edFPH000;
        ASSERT_TRUE(edit->isVisible());
        typeAndEnter(edit, c.typed);
        EXPECT_EQ(listedOf(w), c.listed);
        EXPECT_EQ(w->btnSelect->isEnabled(), !c.listed.isEmpty());
        QStringList shown;
        for (const DialogHook::Shown& d : DialogHook::shown()) shown << d.title + ":" + d.text;
        EXPECT_EQ(shown, c.box ? QStringList{QString::fromUtf8(c.caption) + ":" + QString::fromUtf8(c.box)} : QStringList())
            << shown.join('|').toStdString();
        if (c.box && QString::fromUtf8(c.box) == notFound) {
            EXPECT_EQ(w->focusWidget(), edit);
        }
        DialogHook::clear();
        delete w;
    }
}

// The card way: "读卡(&R)" reads the card in the reader and lists its holder's visits; a card that
// is not a valid card record lists nothing.
TEST_F(Search, TheReadCardButtonListsTheCardHoldersVisits) {
    TempFolder dir;
    const SimulatedCardReader reader(dir);
    struct Case {
        const char* card;
        QStringList listed;
        const char* box;
    };
    testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9804, 1, 0, 0, 0, '0')"
                 " on conflict (BRID00, JFLBID) do nothing");
    const Case cases[] = {{"VS9804", {"9807"}, nullptr}, {"VS0000", {}, "在数据库中不存在此IC卡,请入库登记！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        reader.Insert(c.card);
        TfrmMZSF_FYXX00_Search* w = search("收费登记");
        w->PageControl1->setCurrentIndex(0);  // the card page's tab
        ASSERT_TRUE(w->BitBtn1->isVisible());
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(w->edICKH00->text(), c.listed.isEmpty() ? "" : c.card);
        EXPECT_EQ(listedOf(w), c.listed);
        if (!c.listed.isEmpty()) {
            EXPECT_EQ(w->TypedCardNo, c.card);
        }
        EXPECT_EQ(boxTexts(), c.box ? QStringList{c.box} : QStringList()) << boxTexts().join('|').toStdString();
        DialogHook::clear();
        delete w;
    }
}

// An account visit of a card holder found without the card, at the keys: Yes goes on to the list,
// No closes it.
TEST_F(Search, TheCardHoldersQuestionAtTheKeys) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        TfrmMZSF_FYXX00_Search* w = search("收费登记");
        DialogHook::pushAnswer(yes);
        typeAndEnter(w->edGHH000, "000000009807");
        ASSERT_EQ(DialogHook::shown().size(), 1);
        EXPECT_EQ(DialogHook::shown()[0].title, "退出确认");
        EXPECT_EQ(DialogHook::shown()[0].text, "该病人是持卡病人,由于没有输入正确的卡号,\n将不能使用就诊卡的预交金! 是否继续吗?");
        EXPECT_EQ(listedOf(w), yes ? QStringList{"9807"} : QStringList());
        EXPECT_EQ(w->btnSelect->isEnabled(), yes);
        if (yes) {
            EXPECT_EQ(w->focusWidget(), w->DBGrid1);
        }
        DialogHook::clear();
        delete w;
    }
}

// Choosing at the list: "选定(&S)" on a category that may not be charged refuses; a double click on
// a visit made without a clinic asks for the formal registration; Enter and then a double click on
// one row open one window.
TEST_F(Search, ChoicesAtTheListOpenOneWindow) {
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    typeAndEnter(w->edGHH000, "000000009808");
    ASSERT_EQ(listedOf(w), QStringList{"9808"});
    QTest::mouseClick(w->btnSelect, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxTexts(), QStringList({"挂的号别，不能进行收费！"}));
    EXPECT_TRUE(feeWindows().isEmpty());
    DialogHook::clear();

    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00) values (9899, '挂号科') on conflict (BMBH00) do nothing");
    testdb::exec("update SF_BRXXB0 set GHKS00 = 9899 where GHID00 = 9809");
    w->edGHH000->clear();
    typeAndEnter(w->edGHH000, "000000009809");
    ASSERT_EQ(listedOf(w), QStringList{"9809"}) << boxTexts().join('|').toStdString();
    DialogHook::pushAnswer(true);
    doubleClickRow(w, 0);
    EXPECT_EQ(boxTexts(), QStringList({"你之前挂的号没有挂号科室和挂号类别，是否进行挂号！"}));
    formalRegistrationOpenedFor("9809");
    DialogHook::clear();

    w->edGHH000->clear();
    typeAndEnter(w->edGHH000, "000000009801");
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    doubleClickRow(w, 0);
    ASSERT_EQ(feeWindows().size(), 1);
    EXPECT_EQ(feeWindows()[0]->VisitId, 9801);
    // Once that window is closed, the visit opens again.
    closeFeeWindows();
    doubleClickRow(w, 0);
    EXPECT_EQ(feeWindows().size(), 1);
    closeFeeWindows();
}

// Shown modally, as the main window's action shows it: an invoice of a document without a
// registration typed at the keys opens the refund and ends the search with OK.
TEST_F(Search, TheRefundOfADocumentWithoutRegistrationEndsTheModalSearch) {
    testdb::exec("insert into sf_jzb000 (JZDH00, PJH000, BRID00) values (9800601, 98006010, 9802)");
    testdb::exec(
        "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID) values (9800501, 9802, 9800601, 5, '0', 0)");
    standIn("TfrmMZSF_FYXX00_TuiKuan");
    auto* w = new TfrmMZSF_FYXX00_Search;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    windows_.append(w);
    w->SetMode("退款");
    DialogHook::pushDriver([this](QWidget* d) {
        auto* s = static_cast<TfrmMZSF_FYXX00_Search*>(d);
        s->PageControl1->setCurrentIndex(1);
        typeAndEnter(s->edFPH000, "98006010");
    });
    EXPECT_EQ(RunModal(*w), QDialog::Accepted);
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].className, "TfrmMZSF_FYXX00_TuiKuan");
    EXPECT_EQ(requests_[0].arg("edMZH000"), "0");
    EXPECT_EQ(requests_[0].arg("edFBMC00"), "自费");
    EXPECT_TRUE(w->Rows().isEmpty());
}

// A registration given back at the registration desk after the list was read: the choice reads it
// again and refuses it, in every mode; a registration changed meanwhile is handed on as it is now.
TEST_F(Search, ARegistrationGivenBackWhileListedIsRefusedWhenChosen) {
    standIn("TfrmMZSF_FYXX00_TuiFei");
    standIn("TfrmMZSF_FYXX00_TuiKuan");
    for (const char* mode : {"收费登记", "退费", "退款"}) {
        SCOPED_TRACE(mode);
        testdb::exec("update SF_BRXXB0 set THBZ00 = '1', THRQ00 = null where GHID00 = 9801");
        TfrmMZSF_FYXX00_Search* w = search(QString::fromUtf8(mode));
        typeAndEnter(w->edGHH000, "000000009801");
        ASSERT_EQ(listedOf(w), QStringList{"9801"});
        // the registration desk, on a session of its own
        testdb::exec("update SF_BRXXB0 set THBZ00 = '0', THRQ00 = '" + day(0) + "' where GHID00 = 9801");
        DialogHook::clear();
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxTexts(), QStringList({"挂号号000000009801已退号,请重新查找!"}));
        EXPECT_TRUE(feeWindows().isEmpty());
        EXPECT_TRUE(requests_.isEmpty());
        EXPECT_TRUE(w->Rows().isEmpty());
        EXPECT_FALSE(w->btnSelect->isEnabled());
        delete w;
    }
    testdb::exec("update SF_BRXXB0 set THBZ00 = '1', THRQ00 = null where GHID00 = 9801");
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    typeAndEnter(w->edGHH000, "000000009801");
    testdb::exec("update SF_BRXXB0 set JZYSXM = '新医生' where GHID00 = 9801");
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(feeWindows().size(), 1);
    EXPECT_EQ(feeWindows()[0]->Edit("edJZYSxm")->text(), "新医生");
    closeFeeWindows();
}

// Each window the search opens is another module's: without that module's right (taken away since
// the menu was built) the operator is refused with its menu caption and nothing opens; with it,
// the window opens.
TEST_F(Search, EachOpeningOfAnotherModulesWindowAsksThatModulesRight) {
    standIn("TfrmMZSF_FYXX00_TuiFei");
    standIn("TfrmMZSF_FYXX00_TuiKuan");
    LoginSession.SystemCode = "4";
    struct Opening {
        const char* what;
        const char* right;
        const char* refusal;
        const char* target;
        std::function<void()> open;
    };
    auto chooseVisit = [this](const char* mode, bool special) {
        return [this, mode, special] {
            TfrmMZSF_FYXX00_Search* w = search(QString::fromUtf8(mode));
            if (special) w->SetTKSFBXZBR_Search("Y");
            typeAndEnter(w->edGHH000, "000000009801");
            DialogHook::clear();
            QTest::keyClick(w->DBGrid1, Qt::Key_Return);
            QApplication::processEvents();
        };
    };
    const Opening openings[] = {
        {"the correction of a listed visit", "Action_FY_TF", "您没有使用费用更正处理的权限!", "TfrmMZSF_FYXX00_TuiFei",
         chooseVisit("退费", false)},
        {"the refund of a listed visit", "Action_FY_TK", "您没有使用费用退款处理的权限!", "TfrmMZSF_FYXX00_TuiKuan",
         chooseVisit("退款", false)},
        {"the special refund of a listed visit", "Aciton_FY_TSTK", "您没有使用门诊费用特殊退款处理的权限!",
         "TfrmMZSF_FYXX00_TuiKuan", chooseVisit("退款", true)},
        {"the refund of a document", "Action_FY_TK", "您没有使用费用退款处理的权限!", "TfrmMZSF_FYXX00_TuiKuan",
         [this] {
             TfrmMZSF_FYXX00_Search* w = search("退款");
             DialogHook::clear();
             w->OpenRefundForDocument({{"BRID00", 9802}, {"XM0000", "林二"}});
         }},
    };
    auto opened = [this](const char* target) {
        int n = 0;
        for (const TWindowRequest& r : requests_) n += r.className == QLatin1String(target);
        return n;
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.what);
        {
            testdb::KeptTables rights({QStringLiteral("XT_ZBQX00")});
            testdb::exec(QStringLiteral("delete from XT_ZBQX00 q using XT_XTMK00 m where m.XTDM00 = q.XTDM00"
                                        " and m.MKDM00 = q.MKDM00 and m.MKNBMC = '%1'")
                             .arg(QLatin1String(o.right)));
            requests_.clear();
            o.open();
            EXPECT_EQ(opened(o.target), 0);
            EXPECT_TRUE(boxTexts().contains(QString::fromUtf8(o.refusal))) << boxTexts().join('|').toStdString();
        }
        {
            testdb::KeptTables rights({QStringLiteral("XT_ZBQX00")});
            testdb::exec(QStringLiteral("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) select 'SFY', XTDM00, MKDM00"
                                        " from XT_XTMK00 where XTDM00 = '4' and MKNBMC = '%1' on conflict do nothing")
                             .arg(QLatin1String(o.right)));
            requests_.clear();
            o.open();
            EXPECT_EQ(opened(o.target), 1) << boxTexts().join('|').toStdString();
            EXPECT_FALSE(boxTexts().contains(QString::fromUtf8(o.refusal)));
        }
        for (QWidget* x : QApplication::topLevelWidgets())
            if (x->isVisible() && x->testAttribute(Qt::WA_DeleteOnClose)) x->close();
        QApplication::processEvents();
    }
}

// District and railway bridges that answer from a script.
class ScriptedBridges : public ISchemeBridges {
public:
    int inits = 0, employeeInits = 0, railwayInits = 0;
    bool employees = false;  // the employees' bridge is installed
    // The 4002 reply: its status pair (absent when `statusKey` is empty) and the further pairs.
    QString statusKey = "ZYYILCBZT", status = "1";
    TBridgeRow person = {{"XM", "林一"}, {"XB", "1"}, {"RYLB", "6"}, {"ZKBH", "ZK01"}, {"JISFS", "1"}};
    bool noPerson = false;
    QString result4002 = "1", result1001 = "1";
    // Railway: function 1's result, the result of the table read after it, and that table.
    QString hg1 = "0", hgRead = "1";
    TBridgeRow hgRow = {{"indi_id", "GT-P1"}, {"last_balance", "88.50"}, {"idcard", "440100"}, {"corp_name", "广铁"}};
    int hgReadIndex = 0;
    QStringList calls;
    bool LoadHnBridgeFunctionTable() override { return true; }
    bool InitHnBridge() override { return ++inits, true; }
    void LoadHnBridgeDiseaseCodes() override {}
    void LoadHnBridgeParamNames(int index, TBridgeParams& p) override {
        BridgeFunctionIndex = index;
        p = {{"FUNC", ""}, {"GMSFHM", ""}, {"RQ", ""}};
    }
    bool CallHnBridgeFunction(int index, TBridgeParams& p, int, QString& result) override { return answer(index, p, result); }
    bool LoadHnHisFunctionTable() override { return employees; }
    bool InitHnHisBridge() override { return ++employeeInits, true; }
    void LoadHnHisDiseaseCodes() override {}
    void LoadHnHisParamNames(int index, TBridgeParams& p) override { LoadHnBridgeParamNames(index, p); }
    bool CallHnHisFunction(int index, TBridgeParams& p, int, QString& result) override { return answer(index, p, result); }
    bool LoadHgFunctionTable() override { return true; }
    bool InitHgInterface() override { return ++railwayInits, true; }
    bool ReadHgInsuranceCard(QString& c) override { return c = "GT01", true; }
    void LoadHgParamNames(int, TBridgeParams& p) override { p = {{"F", ""}, {"A", ""}, {"B", ""}, {"C", ""}}; }
    bool CallHgFunction(int, TBridgeParams&, int, QString& r) override { return r = hg1, true; }
    bool ReadHgResults(int index, QString& r) override {
        hgReadIndex = index;
        BridgeResultTable = {hgRow};
        return r = hgRead, true;
    }
    QString HgHospitalNo() override { return "H1"; }

private:
    bool answer(int index, TBridgeParams& p, QString& result) {
        calls << QString("%1:%2:%3").arg(index).arg(p[0].second, p[1].second);
        if (index == 5) {
            TBridgeRow row = {{"GMSFHM", p[1].second}};
            if (!statusKey.isEmpty()) row.append({statusKey, status});
            row += person;
            BridgeResultTable.clear();
            if (!noPerson) BridgeResultTable.append(row);
        }
        result = index == 5 ? result4002 : result1001;
        return true;
    }
};

TEST_F(Search, ResidentsSchemeFlow) {
    cache_.append({"SF_SFQYPYJMYBJK", "Y"});
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (1, 'PJ98', '番禺居民医保') on conflict do nothing");
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'PJ98' where BRID00 = 9801");
    ScriptedBridges bridges;
    SetSchemeBridges(&bridges);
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

    // Normal: 4002 then 1001 with the identity number; the disease choice cancelled, the copy
    // still opens. The bridge was initialised once.
    bridges.status = "1";
    bridges.calls.clear();
    DialogHook::pushDriver(cancelDiseasePicker);  // 是 to the scheme, then the choice cancelled
    w->OpenSelectedVisit();
    EXPECT_EQ(bridges.calls, QStringList({"5:4002:440100198001010011", "2:1001:440100198001010011"}));
    EXPECT_EQ(bridges.inits, 1);
    EXPECT_EQ(ResidentSchemeVisit.VisitCategory, "12");
    EXPECT_EQ(ResidentSchemeVisit.CardNo, "ZK01");
    EXPECT_TRUE(ResidentSchemeVisit.DiseaseCode.isEmpty());
    ASSERT_EQ(feeWindows().size(), 1);
    EXPECT_TRUE(feeWindows()[0]->windowTitle().startsWith("门诊病人费用登记(番禺居民门慢项目登记) -- [医保账户余额:"))
        << feeWindows()[0]->windowTitle().toStdString();
    EXPECT_EQ(feeWindows()[0]->metaObject()->className(), QByteArray("TfrmMZSF_FYXX00_REG000_pyjmyb"));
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

// The district flows against the bridge's replies: only a normal insured state opens the scheme's
// copy; a reply without the state, without the person, or a call that does not answer "1" stops it;
// a reply without the card number hands on none (not the previous patient's).
TEST_F(Search, DistrictSchemeRepliesDecideWhetherTheCopyOpens) {
    cache_.append({"SF_SFQYPYJMYBJK", "Y"});
    cache_.append({"SF_SFQYPYYBJK", "Y"});
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (1, 'PJ98', '番禺居民医保') on conflict do nothing");
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (97, '番禺医保') on conflict (FBBH00) do update set FBMC00 = '番禺医保'");
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'PJ98' where BRID00 = 9801");
    // the residents' chronic window is the real one; the employees' a stand-in
    registered_ << "TfrmMZSF_FYXX00_REG000_pyyb";
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_pyyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000; });
    struct Case {
        const char* what;
        bool employees;
        std::function<void(ScriptedBridges&)> script;
        bool opens;
        const char* message;  // nullptr: none
    };
    const char* notNormal = "该病人不是正常的“参保缴费”状态，不能进行医保收费!";
    auto status = [](const char* st) { return [st](ScriptedBridges& b) { b.status = st; }; };
    const Case cases[] = {
        {"residents in state 1", false, status("1"), true, nullptr},
        {"residents in state 2", false, status("2"), true, nullptr},
        {"residents in state 0", false, status("0"), false, notNormal},
        {"residents in state 3", false, status("3"), false, notNormal},
        {"a reply without the state", false, [](ScriptedBridges& b) { b.statusKey.clear(); }, false, notNormal},
        {"a reply without the person", false, [](ScriptedBridges& b) { b.noPerson = true; }, false, notNormal},
        {"4002 not answering 1", false, [](ScriptedBridges& b) { b.result4002 = "0"; }, false, nullptr},
        {"1001 not answering 1", false, [](ScriptedBridges& b) { b.result1001 = "-1"; }, false, nullptr},
        // results are numbers: "01" is 1, "1x" is none
        {"4002 answering 01", false, [](ScriptedBridges& b) { b.result4002 = "01"; }, true, nullptr},
        {"1001 answering 1x", false, [](ScriptedBridges& b) { b.result1001 = "1x"; }, false, nullptr},
        {"a reply without the card number and category", false, [](ScriptedBridges& b) { b.person = {{"XM", "林一"}}; }, true,
         nullptr},
        {"employees in state 3", true, [](ScriptedBridges& b) { b.statusKey = "JBYILCBZT", b.status = "3"; }, true, nullptr},
        {"employees in state 1", true, [](ScriptedBridges& b) { b.statusKey = "JBYILCBZT", b.status = "1"; }, false, notNormal},
        {"employees' reply with the residents' state", true, status("3"), false, notNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // the employees' scheme: a fee class of that name, and not the residents' centre
        testdb::exec(QString("update SF_BRXXB0 set FBBH00 = %1 where GHID00 = 9801").arg(c.employees ? 97 : 1));
        ScriptedBridges bridges;
        bridges.employees = true;
        c.script(bridges);
        SetSchemeBridges(&bridges);
        TSchemeVisit& sv = c.employees ? EmployeeSchemeVisit : ResidentSchemeVisit;
        sv.CardNo = "ZK-OLD";
        sv.PersonCategory = "9";
        TfrmMZSF_FYXX00_Search* w = search("收费登记");
        typeAndEnter(w->edGHH000, "000000009801");
        DialogHook::clear();
        if (c.opens) DialogHook::pushDriver(cancelDiseasePicker);  // connect, no disease
        else DialogHook::pushAnswer(true);  // connect to the scheme
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxTexts().size(), 1 + (c.message ? 1 : 0)) << boxTexts().join('|').toStdString();
        EXPECT_TRUE(boxTexts().value(0).startsWith(c.employees ? "该病人为番禺医保病人" : "该病人为番禺居民医保病人"));
        if (c.message) {
            EXPECT_EQ(boxTexts().value(1), c.message);
        }
        ASSERT_EQ(feeWindows().size(), c.opens ? 1 : 0);
        if (c.opens) {
            // the chronic window's load writes its caption with the patient
            if (c.employees) {
                EXPECT_EQ(feeWindows()[0]->windowTitle(), "门诊病人费用登记(番禺限额项目登记)");
            } else {
                EXPECT_TRUE(feeWindows()[0]->windowTitle().startsWith("门诊病人费用登记(番禺居民门慢项目登记) -- [医保账户余额:"))
                    << feeWindows()[0]->windowTitle().toStdString();
            }
            EXPECT_EQ(sv.VisitCategory, c.employees ? "13" : "12");
            EXPECT_EQ(sv.CardNo, bridges.person.size() > 1 ? "ZK01" : "");
            EXPECT_EQ(sv.PersonCategory, bridges.person.size() > 1 ? "6" : "");
        }
        closeFeeWindows();
        SetSchemeBridges(nullptr);
        SchemeBridges().HnBridgeReady = SchemeBridges().HnHisBridgeReady = false;
        delete w;
    }
    testdb::exec("update SF_BRXXB0 set FBBH00 = 1 where GHID00 = 9801");
}

// A visit without an identity number: the number is asked for; cancelled or left blank the flow
// stops before any bridge call, typed it is the one sent.
TEST_F(Search, ABlankIdentityNumberIsAskedForAndLeftBlankStops) {
    cache_.append({"SF_SFQYPYJMYBJK", "Y"});
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (1, 'PJ98', '番禺居民医保') on conflict do nothing");
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'PJ98' where BRID00 = 9802");
    registered_ << "TfrmMZSF_FYXX00_REG000_pyjmyb" << "TfrmMZSF_pyjmyb_tsbz";
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_pyjmyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000; });
    // the disease choice cancelled as it opens
    RegisterWindowClass("TfrmMZSF_pyjmyb_tsbz", [](const TWindowRequest&) {
        auto* d = new QDialog;
        QTimer::singleShot(0, d, [d] { d->reject(); });
        return d;
    });
    ScriptedBridges bridges;
    SetSchemeBridges(&bridges);
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    typeAndEnter(w->edGHH000, "000000009805");
    ASSERT_EQ(listedOf(w), QStringList{"9805"});
    for (const QVariant& typed : {QVariant(), QVariant(QString("   ")), QVariant(QString("440100198102020022"))}) {
        const bool given = typed.isValid() && !typed.toString().trimmed().isEmpty();
        SCOPED_TRACE(typed.isValid() ? typed.toString().toStdString() : "cancelled");
        DialogHook::clear();
        bridges.calls.clear();
        DialogHook::pushAnswer(true);
        DialogHook::pushAnswer(typed);
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_GE(DialogHook::shown().size(), 2);
        EXPECT_EQ(DialogHook::shown()[1].kind, "input");
        EXPECT_EQ(DialogHook::shown()[1].text, "请输入该病人的身份证号");
        EXPECT_EQ(bridges.calls, given ? QStringList({"5:4002:440100198102020022", "2:1001:440100198102020022"}) : QStringList());
        EXPECT_EQ(feeWindows().size(), given ? 1 : 0);
        closeFeeWindows();
    }
}

// The railway flow against function 1's result and the table read after it.
TEST_F(Search, RailwayRepliesDecideWhetherTheCopyOpens) {
    cache_.append({"SF_SFQYGTYBJK", "Y"});
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (98, '广铁医保') on conflict (FBBH00) do update set FBMC00 = '广铁医保'");
    testdb::exec("update SF_BRXXB0 set FBBH00 = 98 where GHID00 = 9801");
    registered_ << "TfrmMZSF_FYXX00_REG000_gtyb" << "TfrmMZSF_gtyb_brxx";
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_gtyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000; });
    RegisterWindowClass("TfrmMZSF_gtyb_brxx", [](const TWindowRequest&) { return new QDialog; });
    struct Case {
        const char* what;
        const char* hg1;
        const char* hgRead;
        bool withPerson;
        bool personAccepted;
        int readIndex;  // the table read, 0: none
        bool opens;
    };
    const Case cases[] = {
        {"function 1 answers 0", "0", "1", true, true, 0, false},
        {"function 1 answers nothing", "", "1", true, true, 0, false},
        {"function 1 answers no number", "1a", "1", true, true, 0, false},
        {"1: the results of index 2", "1", "1", true, true, 2, true},
        {"2: the results of index 3", "2", "1", true, true, 3, true},
        {"the table read answers 0", "1", "0", true, true, 2, false},
        {"a reply without indi_id", "1", "1", false, true, 2, false},
        {"the person dialog cancelled", "1", "1", true, false, 2, false},
    };
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    typeAndEnter(w->edGHH000, "000000009801");
    ASSERT_EQ(listedOf(w), QStringList{"9801"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedBridges bridges;
        bridges.hg1 = c.hg1;
        bridges.hgRead = c.hgRead;
        if (!c.withPerson) bridges.hgRow = {{"last_balance", "88.50"}};
        SetSchemeBridges(&bridges);
        SchemeBridges().HgInterfaceReady = false;
        DialogHook::clear();
        // With a driver queued every dialog comes up: the scheme question is answered yes, then
        // the person dialog as the case says.
        bool personShown = false;
        std::function<void(QWidget*)> drive = [&](QWidget* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                DialogHook::pushDriver(drive);
                if (auto* yes = box->findChild<QPushButton*>("btnYes")) yes->click();
                else box->accept();
                return;
            }
            personShown = true;
            c.personAccepted ? static_cast<QDialog*>(d)->accept() : static_cast<QDialog*>(d)->reject();
        };
        DialogHook::pushDriver(drive);
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(bridges.hgReadIndex, c.readIndex);
        EXPECT_EQ(personShown, c.readIndex != 0 && c.hgRead[0] == '1' && c.withPerson);
        ASSERT_EQ(feeWindows().size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(feeWindows()[0]->Edit("edcardno")->text(), "GT-P1");
            EXPECT_EQ(feeWindows()[0]->Edit("edGRZHYE")->text(), "88.50");
        }
        closeFeeWindows();
        SetSchemeBridges(nullptr);
    }
}

// The railway flow against the interface library itself (its simulator): the card is read, sent
// with the hospital's number to function 1, and the person read by position 2's names reaches the
// scheme copy. Without the person window installed the operator is told so.
TEST_F(Search, RailwayFlowReachesTheInterfaceLibrary) {
    cache_.append({"SF_SFQYGTYBJK", "Y"});
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (98, '广铁医保') on conflict (FBBH00) do update set FBMC00 = '广铁医保'");
    testdb::exec("update SF_BRXXB0 set FBBH00 = 98 where GHID00 = 9801");
    TempFolder sim, ini;
    setenv("KAVREL_HG_DIR", QFile::encodeName(sim.path()).constData(), 1);
    SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
    QFile source(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/tests/insurance/gtyb.ini");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ini.write("gtyb.ini", source.readAll());
    SchemeBridges().Hg().SetIniPath(ini.file("gtyb.ini"));
    sim.write("hg-sim.ini",
              "[login]\nstaff_id=GT0001\nstaff_pwd=gt1234\n[card]\ncard_no=GT20260001\n[F110101]\nrun=1\n"
              "row1=indi_id=GT-P1|name=广铁一|idcard=440100198203030031|insr_code=GTBX0001|corp_name=广州铁路集团|last_balance=188.50\n");
    auto journal = [&] {
        QFile f(sim.file("hg-sim.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    TfrmMZSF_FYXX00_Search* w = search("收费登记");
    typeAndEnter(w->edGHH000, "000000009801");
    ASSERT_EQ(listedOf(w), QStringList{"9801"});
    // a site without the person window first
    registered_ << "TfrmMZSF_gtyb_brxx";
    UnregisterWindowClass("TfrmMZSF_gtyb_brxx");
    auto open = [&] {
        DialogHook::clear();
        std::function<void(QWidget*)> drive = [&](QWidget* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                if (box->text().contains("是否连广铁医保接口")) DialogHook::pushDriver(drive);
                if (auto* yes = box->findChild<QPushButton*>("btnYes")) yes->click();
                else box->accept();
                return;
            }
            static_cast<QDialog*>(d)->accept();
        };
        DialogHook::pushDriver(drive);
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
    };
    open();
    EXPECT_TRUE(boxTexts().contains("广铁医保的病人基本信息窗口尚未安装!"));
    EXPECT_TRUE(feeWindows().isEmpty());
    const QString sent = journal();
    EXPECT_TRUE(sent.contains("staff_pwd=***")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("gt1234"));
    EXPECT_TRUE(sent.contains(" 200900 = 0")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("iccardno=GT20260001 = 0"));
    EXPECT_TRUE(sent.contains("hospital_id=440100001 = 0"));
    EXPECT_TRUE(sent.contains("subscheme=11 = 0"));
    EXPECT_TRUE(sent.contains(" personinfo = 0"));

    // the person window and the railway window themselves: the person as the scheme gave it, the
    // window under its sub-scheme's caption
    registered_ << "TfrmMZSF_FYXX00_REG000_gtyb";
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_gtyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_gtyb; });
    QString personName, personBalance;
    // the registration taken away above, back under this test's own for the tests after it
    RegisterWindowClass("TfrmMZSF_gtyb_brxx", [](const TWindowRequest&) { return new TfrmMZSF_gtyb_brxx; });
    RegisterWindowClass("TfrmMZSF_gtyb_brxx", [&](const TWindowRequest&) {
        auto* d = new TfrmMZSF_gtyb_brxx;
        d->FormShow();
        personName = d->Field("edtbrxm")->text();
        personBalance = d->Field("edtGRZHYE")->text();
        return d;
    });
    open();
    ASSERT_EQ(feeWindows().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(personName, "广铁一");
    EXPECT_EQ(personBalance, "188.50");
    EXPECT_EQ(feeWindows()[0]->windowTitle(),
              "广铁普通 -- [账户余额:188.50 、保险号:GTBX0001、身份证号码:440100198203030031、单位:广州铁路集团]");
    EXPECT_EQ(feeWindows()[0]->Edit("edcardno")->text(), "GT-P1");
    EXPECT_EQ(feeWindows()[0]->Edit("edGRZHYE")->text(), "188.50");
    EXPECT_EQ(journal().count(" 0 登录成功 = 1"), 1);  // logged in once in the run
    SaveWindowShot(*feeWindows()[0], "kavrel-railway-feeentry.png");
    closeFeeWindows();
    SchemeBridges().ReleaseHgInterface();
    SchemeBridges().Hg().SetIniPath(QString());
    SetHgLibraryPath(QString());
    unsetenv("KAVREL_HG_DIR");
}

// Desk B, in a process of its own (its own data module, login and workstation): its search opens
// the visit, "cash" by registration number and "account" by card, and it prints the rows of the
// visit's prescription its window took and what it was told; "account" then waits for a line,
// presses F12 and prints what it was told and whether it left a write open.
TEST(VisitSearchDesk, Child) {
    const QString step = qEnvironmentVariable("KAVREL_DESK_STEP");
    if (step.isEmpty()) GTEST_SKIP() << "runs as a desk only";
    const DbParams p = testdb::clusterParams(qEnvironmentVariable("KAVREL_DESK_DB"), QStringLiteral("DESK-B"));
    TfrmDB db;
    db.ConnectMain(p);
    Tparameter cache;
    cache.append({"XT_TJGHLB", "98"});
    cache.append({"SF_SFSYJZK", "N"});
    LoginSession.ParamCache = &cache;
    LoginSession.OperatorId = 1;
    LoginSession.LoginLogNo = 4343;
    LoginSession.MachineName = QStringLiteral("DESK-B");
    LoadedParameters.GHYXTS = 0;
    VisitSearchClock = [] { return QDateTime(QDate::currentDate(), QTime(10, 0)); };
    auto say = [](const QString& line) {
        printf("%s\n", line.toUtf8().constData());
        fflush(stdout);
    };
    auto told = [&] {
        for (const DialogHook::Shown& d : DialogHook::shown()) say("box=" + d.text);
        DialogHook::clear();
    };
    auto* w = new TfrmMZSF_FYXX00_Search;
    w->SetMode("收费登记");
    w->show();
    QApplication::processEvents();
    w->PageControl1->setCurrentIndex(1);
    DialogHook::clear();
    const bool account = step == QLatin1String("account");
    TfrmMZSF_FYXX00_REG000* f = deskOpens(w, account, account ? "VS9804" : "000000009801");
    say(QString("rows=%1").arg(f ? rowsOfDocument(f, account ? "9800108" : "9800107") : -1));
    told();
    if (f && account) {
        char line[16];
        if (!fgets(line, sizeof line, stdin)) say("no go");
        f->btnOKClick();
        QApplication::processEvents();
        told();
        say(QString("open=%1").arg(db.DBHis.inTransaction() && db.DBHis.unitWroteByClient()));
    }
    say("done");
    for (TfrmMZSF_FYXX00_REG000* x : visibleFeeWindows()) x->close();
    QApplication::processEvents();
    delete w;
    LoginSession.ParamCache = nullptr;
}

// Two desks open one visit through their searches: both may enter. A cash visit's prescription goes
// to the desk that took it first (the other is told which desk holds it); an account visit's is
// locked by neither, and the first save takes it: the second desk's save is refused and writes
// nothing.
TEST_F(Search, TwoDesksOpenOneVisitAndTheLockAndTheSaveDecide) {
    const QString today = day(0);
    testdb::exec(
        "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00, CFZT00) values "
        "(9800107, 0, 9801, '000000009801', 7101, 701, '" + today + "', '西药', '0'),"
        "(9800108, 0, 9804, '000000009807', 7101, 701, '" + today + "', '西药', '0')");
    testdb::exec(
        "insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values "
        "(9800207, 9800107, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 11),"
        "(9800208, 9800108, 50001, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 11)");
    testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00, TYJE00, YXQFJE) values (9804, 1, 100, 100, 0, '0', 0, 0)"
                 " on conflict (BRID00, JFLBID) do update set ZYE000 = 100, XJYE00 = 100, TYJE00 = 0, YXQFJE = 0, SFDJ00 = '0'");
    LoginSession.LoginLogNo = 4242;
    LoginSession.MachineName = "DESK-A";
    auto deskB = [](const char* step) {
        auto* b = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_DESK_STEP", step);
        env.insert("KAVREL_DESK_DB", testdb::params().database);
        b->setProcessEnvironment(env);
        b->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=VisitSearchDesk.Child"});
        return std::unique_ptr<QProcess>(b);
    };
    // What the desk printed up to a line starting with `until`.
    auto readUntil = [](QProcess& b, const QString& until) {
        QString out;
        while (!out.contains("\n" + until) && !out.startsWith(until) && b.waitForReadyRead(60000))
            out += QString::fromUtf8(b.readAllStandardOutput());
        return out;
    };

    // The cash visit: desk A takes the prescription, desk B enters without it and is told why.
    TfrmMZSF_FYXX00_REG000* a = deskOpens(search("收费登记"), false, "000000009801");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(rowsOfDocument(a, "9800107"), 1);
    EXPECT_EQ(testdb::scalar("select concat(SFXJJZ, '|', SDRZH0, '|', SDGZZ0) from YF_MZCF00 where CFLSH0 = 9800107"), "1|4242|DESK-A");
    {
        auto b = deskB("cash");
        ASSERT_TRUE(b->waitForFinished(120000));
        const QString out = QString::fromUtf8(b->readAllStandardOutput());
        EXPECT_EQ(b->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("rows=0\n")) << out.toStdString();
        EXPECT_TRUE(out.contains("box=处方流水号:9800107正在其他收费窗口(DESK-A)收费,不可收费!\n")) << out.toStdString();
    }
    closeFeeWindows();
    EXPECT_EQ(testdb::scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = 9800107"), "0");

    // The account visit: both desks enter with the prescription; the first save charges it.
    a = deskOpens(search("收费登记"), true, "VS9804");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(rowsOfDocument(a, "9800108"), 1);
    auto b = deskB("account");
    const QString opened = readUntil(*b, "rows=");
    ASSERT_TRUE(opened.contains("rows=1\n")) << opened.toStdString() << QString::fromUtf8(b->readAllStandardError()).toStdString();
    DialogHook::clear();
    a->btnOKClick();
    QApplication::processEvents();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 9804"), "1") << boxTexts().join('|').toStdString();
    EXPECT_NE(testdb::scalar("select DJH000 from YF_MZCF00 where CFLSH0 = 9800108"), "0");
    b->write("go\n");
    b->closeWriteChannel();
    ASSERT_TRUE(b->waitForFinished(120000));
    const QString out = opened + QString::fromUtf8(b->readAllStandardOutput());
    EXPECT_EQ(b->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("box=处方流水号:9800108已经收费,不能重复收费!\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("open=0\n")) << out.toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where BRID00 = 9804"), "1");
    closeFeeWindows();
    testdb::exec("delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9804)");
    testdb::exec("delete from SF_BRFY00 where BRID00 = 9804");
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

// "按单据号(&O)" of the modal search, as the cashier works it: the dialog's OK opens fee entry with
// the documents and ends the search with OK; the button is there in fee entry only.
TEST_F(DocumentNumber, TheSearchsDocumentButtonChargesByNumber) {
    auto* w = new TfrmMZSF_FYXX00_Search;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    windows_.append(w);
    w->SetMode("收费登记");
    bool dialogShown = false;
    DialogHook::pushDriver([&dialogShown](QWidget* d) {
        auto* s = static_cast<TfrmMZSF_FYXX00_Search*>(d);
        ASSERT_TRUE(s->btnByDocument->isVisible());
        DialogHook::pushDriver([&dialogShown](QWidget* x) {
            auto* dlg = qobject_cast<TfrmZYSF_SelectDJH000*>(x);
            ASSERT_NE(dlg, nullptr);
            dialogShown = true;
            EXPECT_EQ(dlg->windowTitle(), "选择新的单据号");
            EXPECT_TRUE(dlg->rbPrescription->isChecked());
            QTest::keyClicks(dlg->edCFDJH0, "9800101,9800102");
            QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
        });
        QTest::mouseClick(s->btnByDocument, Qt::LeftButton);
    });
    EXPECT_EQ(RunModal(*w), QDialog::Accepted);
    EXPECT_TRUE(dialogShown);
    ASSERT_EQ(feeWindows().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(feeWindows()[0]->VisitId, 9805);
    EXPECT_EQ(feeWindows()[0]->Edit("edMZH000")->text(), "000000009805");
    closeFeeWindows();
    for (const char* mode : {"退费", "退款", "代办费录入"}) EXPECT_FALSE(search(QString::fromUtf8(mode))->btnByDocument->isVisible()) << mode;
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

// A walk-in's documents without a name or sex: the cashier types them, and showing or activating
// the window does not close them again; a blank sex starts as "男".
TEST_F(DocumentNumber, AWalkInWithoutANameOrSexTypesThem) {
    testdb::exec(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, BRZJBH) values "
        "(9809, 'VSX9809', '林九', null, '19890909', 1, '0', null)");
    testdb::exec(
        "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, CFZT00, BCCFH0) values "
        "(9800107, 0, null, '000000000000', '0', null), (9800108, 0, 9809, '000000000000', '0', null)");
    TfrmMZSF_FYXX00_REG000* w = confirm(true, "9800107");
    ASSERT_NE(w, nullptr) << boxTexts().join('|').toStdString();
    auto* sex = w->findChild<QComboBox*>("edXB0000");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const char* name : {"edBRXM00", "edBRXM001"}) {
            EXPECT_TRUE(w->Edit(name)->isEnabled()) << name;
            EXPECT_FALSE(w->Edit(name)->isReadOnly()) << name;
            EXPECT_EQ(w->Edit(name)->focusPolicy(), Qt::StrongFocus) << name;
        }
        EXPECT_TRUE(sex->isEnabled());
        EXPECT_EQ(sex->currentText(), "男");
        w->FormActivate();
    }
    closeFeeWindows();
    // A name on the documents stays as it is; only the missing sex is typed.
    w = confirm(true, "9800108");
    ASSERT_NE(w, nullptr) << boxTexts().join('|').toStdString();
    sex = w->findChild<QComboBox*>("edXB0000");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(w->Edit("edBRXM00")->text(), "林九");
        EXPECT_TRUE(w->Edit("edBRXM00")->isReadOnly());
        EXPECT_TRUE(sex->isEnabled());
        EXPECT_EQ(sex->currentText(), "男");
        w->FormActivate();
    }
    closeFeeWindows();
    // Documents with both keep the window's usual closed header.
    w = confirm(true, "9800106");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Edit("edBRXM00")->isReadOnly());
    EXPECT_FALSE(w->findChild<QComboBox*>("edXB0000")->isEnabled());
    closeFeeWindows();
}

// The two district flows against the bridge simulators and the demo's settings files: each bridge
// starts once, the person query and the visit registration reach the library, and the scheme's
// copy opens.
TEST_F(Search, DistrictFlowsReachTheBridgeSimulators) {
    TempFolder program, sim;
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(program.path());
    const QString demo = QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR")) + "/database/demo/";
    for (const char* f : {"si.ini", "si_jm.ini"}) ASSERT_TRUE(QFile::copy(demo + f, program.file(f)));
    for (const char* f : {"hnhisbridge-sim.ini", "hnbridge-sim.ini"}) ASSERT_TRUE(QFile::copy(demo + f, sim.file(f)));
    qputenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim.path()));
    qputenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(sim.path()));
    HnHisBridgeLibrary().setPath(KAVREL_BIN_DIR "/libHNHISBridge.so");
    HnBridgeLibrary().setPath(KAVREL_BIN_DIR "/libHNBridge.so");
    districtbridges::Reset();
    SetSchemeBridges(nullptr);
    SchemeBridges().HnBridgeReady = SchemeBridges().HnHisBridgeReady = false;
    cache_.append({"SF_SFQYPYJMYBJK", "Y"});
    cache_.append({"SF_SFQYPYYBJK", "Y"});
    testdb::exec("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (1, 'PJ98', '番禺居民医保') on conflict do nothing");
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (97, '番禺医保') on conflict (FBBH00) do update set FBMC00 = '番禺医保'");
    // the residents' chronic window is the real one; the employees' a stand-in
    registered_ << "TfrmMZSF_FYXX00_REG000_pyyb";
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_pyyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000; });
    auto journal = [&](const char* name) {
        QFile f(sim.file(name));
        QStringList lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
        // instance handles as "h": which number the library gave depends on what ran before in the program
        static const QRegularExpression handle(QStringLiteral("^(Run|RunInstance) \\d+ "));
        for (QString& l : lines) l.replace(handle, QStringLiteral("\\1 h "));
        return lines;
    };
    struct Case {
        bool employees;
        const char* log;
        QStringList calls;  // the journal's runs, in order
        const char* title;
    } cases[] = {
        {false, "hnbridge-sim.log", {"Run h FN=1 rows=0 -> 1", "Run h FN=4002 rows=0 -> 1", "Run h FN=1001 rows=0 -> 1"},
         "门诊病人费用登记(番禺居民门慢项目登记)"},
        {true, "hnhisbridge-sim.log", {"RunInstance h FUNCNO=4002 rows=0 -> 1", "RunInstance h FUNCNO=1001 rows=0 -> 1"},
         "门诊病人费用登记(番禺限额项目登记)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        testdb::exec(c.employees ? "update SF_BRXXB0 set FBBH00 = 97 where GHID00 = 9801; update BM_BRXXB0 set YBLB00 = '0' where BRID00 = 9801"
                                 : "update SF_BRXXB0 set FBBH00 = 1 where GHID00 = 9801; update BM_BRXXB0 set YBLB00 = 'PJ98' where BRID00 = 9801");
        TfrmMZSF_FYXX00_Search* w = search("收费登记");
        typeAndEnter(w->edGHH000, "000000009801");
        ASSERT_EQ(w->Rows().size(), 1);
        if (c.employees) DialogHook::pushDriver(cancelDiseasePicker);  // connect, no disease
        else {
            DialogHook::pushAnswer(true);  // connect the scheme, no disease
            DialogHook::pushDriver(cancelDiseasePicker);
        }
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(journal(c.log).filter(QRegularExpression("^Run")), c.calls) << boxTexts().join('\n').toStdString();
        ASSERT_EQ(feeWindows().size(), 1) << boxTexts().join('\n').toStdString();
        EXPECT_TRUE(feeWindows()[0]->windowTitle().startsWith(c.title)) << feeWindows()[0]->windowTitle().toStdString();
        const TSchemeVisit& sv = c.employees ? EmployeeSchemeVisit : ResidentSchemeVisit;
        EXPECT_EQ(sv.CardNo, c.employees ? "PY00009851" : "PJ00009852");
        if (!c.employees) SaveWindowShot(*w, "visitsearch-district.png");
        closeFeeWindows();
    }
    testdb::exec("update SF_BRXXB0 set FBBH00 = 1 where GHID00 = 9801; update BM_BRXXB0 set YBLB00 = '0' where BRID00 = 9801");
    HnHisBridgeLibrary().setPath(QString());
    HnBridgeLibrary().setPath(QString());
    districtbridges::Reset();
    qunsetenv("KAVREL_HNHIS_DIR");
    qunsetenv("KAVREL_HNBRIDGE_DIR");
    SetProgramFolder(savedFolder);
}

}  // namespace test_visitsearch
