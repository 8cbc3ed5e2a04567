// The desk window finds a registered patient by the record number as a cashier types it: a patient
// with two valid registrations gets the chooser, whose Cancel takes no visit and whose OK takes the
// chosen one.
#include "pickerrows.h"
#include "testdb.h"

#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "orders/prescriptionwindows.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace test_prescriptionroutes {

// Every test runs as the same demo cashier with its own parameter cache. LoginSession and
// LoadedParameters are global, so SetUp copies them and TearDown puts them back; a global changed
// without that step would reach later tests.
class Routes : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedSession = LoginSession;
        savedParameters = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoginSession.DeptHospitalId = QStringLiteral("001");
        savedCache = LoginSession.ParamCache;
        cache.append({QStringLiteral("SF_PJHSC0"), QStringLiteral("1")});
        // The session now points into this fixture, so the pointer has to be put back in TearDown,
        // before the fixture and its cache are destroyed.
        LoginSession.ParamCache = &cache;
        DialogHook::clear();
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        QApplication::setActiveWindow(area.get());
    }
    void TearDown() override {
        // The windows close while the session and the parameter cache they opened with are still
        // in place; both are restored further down.
        CloseDeskWindows(area);
        RollBackQuietly();
        // The lines go before their headers because the subselect finds them through the headers.
        // With coalesce a null DJH000 counts as 0, so those rows go too.
        testdb::exec("delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where CFSRBZ = '2' and coalesce(DJH000, 0) = 0);"
                     "delete from YF_MZCF00 where CFSRBZ = '2' and coalesce(DJH000, 0) = 0");
        LoginSession.ParamCache = savedCache;
        LoginSession = savedSession;
        LoadedParameters = savedParameters;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The chooser when it comes: its lines read, the line `pick` chosen with OK, or Cancel (-1).
    void atChooser(int pick) {
        // Queued before the Return key that opens the chooser. A failed ASSERT in here leaves only
        // this lambda, not the test.
        DialogHook::pushDriver([this, pick](QWidget* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("LBox"));
            ASSERT_NE(list, nullptr) << d->metaObject()->className();
            for (int i = 0; i < list->count(); ++i) chooserLines << list->item(i)->text();
            if (pick < 0) {
                d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
                return;
            }
            // Rows count from 0, so pick 1 takes the second line, which is visit 9956 in the test
            // below.
            list->setCurrentRow(pick);
            d->findChild<QPushButton*>(QStringLiteral("BtnConfirm"))->click();
        });
    }
    std::unique_ptr<QMdiArea> area;
    QStringList chooserLines;
    TLoginSession savedSession;
    TLoadedParameters savedParameters;
    Tparameter cache;
    Tparameter* savedCache = nullptr;
};

TEST_F(Routes, TheRecordNumberOfAPatientRegisteredTwiceShowsTheChooser) {
    auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
    w->edBMMC00->SelectValue("7105");
    atChooser(-1);
    QTest::keyClicks(w->edBRBLH0, "BA009951");
    QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
    ASSERT_EQ(chooserLines.size(), 2);
    EXPECT_EQ(chooserLines[0], "周一     000000009951     呼吸内科") << chooserLines.join('|').toStdString();
    EXPECT_TRUE(chooserLines[1].startsWith("周一     000000009956     普通外科")) << chooserLines[1].toStdString();
    EXPECT_EQ(w->Rules().Visit.patientId, 0) << "Cancel takes no visit";
    EXPECT_EQ(w->Rules().EditMode, 0);

    // The driver appends to chooserLines, so without this the second round would end with four
    // lines instead of two.
    chooserLines.clear();
    atChooser(1);
    // Selecting the old text makes the typed number replace it; otherwise the keys would add to
    // whatever the cancelled search left there.
    w->edBRBLH0->selectAll();
    QTest::keyClicks(w->edBRBLH0, "BA009951");
    QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
    EXPECT_EQ(chooserLines.size(), 2);
    EXPECT_EQ(w->UEdtGHH->text(), "000000009956") << "the chosen visit";
    EXPECT_EQ(w->Rules().Visit.registrationId, 9956);
    EXPECT_EQ(w->Rules().EditMode, 1) << "a visit without an open desk prescription starts one";
    EXPECT_FALSE(w->UEdtCFH->text().isEmpty());
    w->TBtnCancelClick();
}

}  // namespace test_prescriptionroutes
