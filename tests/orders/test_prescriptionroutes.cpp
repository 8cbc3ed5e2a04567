// The desk window finds a registered patient by the record number as a cashier types it: a patient
// with two valid registrations gets the chooser, whose Cancel takes no visit and whose OK takes the
// chosen one; and a walk-in buyer without free registration is charged through fee entry, which
// registers him as its own walk-in.
#include "../charging/feeentrydesk.h"
#include "pickerrows.h"
#include "testdb.h"

#include "charging/cashzf.h"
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
#include <QTemporaryDir>
#include <QTest>

namespace test_prescriptionroutes {

class Routes : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedSession = LoginSession;
        savedParameters = LoadedParameters;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_FYJSSFXXZTSBZ = "N";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoginSession.DeptHospitalId = QStringLiteral("001");
        savedCache = LoginSession.ParamCache;
        cache.append({QStringLiteral("SF_PJHSC0"), QStringLiteral("1")});
        cache.append({QStringLiteral("SF_MZLSCFSFCSMFH"), QStringLiteral("N")});
        LoginSession.ParamCache = &cache;
        feeentrydesk::UsePdfPrinters(tmp.path() + "/invoice.pdf", tmp.path() + "/default.pdf");
        DialogHook::clear();
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        QApplication::setActiveWindow(area.get());
    }
    void TearDown() override {
        CloseDeskWindows(area);
        RollBackQuietly();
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
        DialogHook::pushDriver([this, pick](QWidget* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("LBox"));
            ASSERT_NE(list, nullptr) << d->metaObject()->className();
            for (int i = 0; i < list->count(); ++i) chooserLines << list->item(i)->text();
            if (pick < 0) {
                d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
                return;
            }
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
    QTemporaryDir tmp;
};

TEST_F(Routes, TheRecordNumberOfAPatientRegisteredTwiceShowsTheChooser) {
    auto* w = new TfrmYF_MZCFGJ(area.get());
    w->show();
    w->edBMMC00->SelectValue("7105");
    atChooser(-1);
    QTest::keyClicks(w->edBRBLH0, "BA009951");
    QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
    ASSERT_EQ(chooserLines.size(), 2);
    EXPECT_EQ(chooserLines[0], "周一     000000009951     呼吸内科") << chooserLines.join('|').toStdString();
    EXPECT_TRUE(chooserLines[1].startsWith("周一     000000009956     普通外科")) << chooserLines[1].toStdString();
    EXPECT_EQ(w->Rules().Visit.patientId, 0) << "Cancel takes no visit";
    EXPECT_EQ(w->Rules().EditMode, 0);

    chooserLines.clear();
    atChooser(1);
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

// Without free registration fee entry opens "未挂号" with no registration number and registers the
// buyer itself when it charges.
TEST_F(Routes, AnUnregisteredWalkInIsChargedThroughFeeEntry) {
    testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                 "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
    auto* w = new TfrmYF_MZLSCFGJ(area.get());
    w->show();
    w->edBMMC00->SelectValue("7104");
    QTest::mouseClick(w->TBtnAdd, Qt::LeftButton);
    ASSERT_EQ(w->Rules().EditMode, 1);
    w->EdtXM->setText("散客丁");
    w->Rules().Department = "2101";
    w->Rules().DepartmentName = "呼吸内科";
    w->Rules().DepartmentPicked = true;
    w->IEdtKS->setText("呼吸内科");
    ASSERT_TRUE(w->Rules().ApplyPickedDrug(0, QString(), PickerRowOf(61001, 7104, true)));
    w->Rules().Lines[0].quantityText = "2";
    w->RefreshLines();
    w->IEdtYS->setText("张伟");
    w->Rules().DoctorNo = "201";
    w->Rules().DoctorDept = "2101";
    w->Rules().DoctorPicked = true;
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->grab().save("/tmp/rx-walkin.png");
    DialogHook::pushAnswer(true);  // 收费登记
    QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
    const QString no = w->Rules().PrescriptionNo;
    TfrmMZSF_FYXX00_REG000* fee = nullptr;
    for (QMdiSubWindow* s : area->subWindowList())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(s->widget())) fee = f;
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(fee->Edit("edGHLB00")->text(), "未挂号");
    EXPECT_TRUE(fee->Edit("edMZH000")->text().isEmpty());
    EXPECT_EQ(fee->PatientId, 0);
    ASSERT_TRUE(fee->IsPrescriptionListed(no));
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
            DialogHook::pushAnswer(true);  // 确认合计实收...
            pay->BtnConfirm->click();
            if (pay->isVisible()) pay->done(QDialog::Rejected);
        } else if (auto* dlg = qobject_cast<QDialog*>(d)) {
            ADD_FAILURE() << "before the payment: " << d->windowTitle().toStdString();
            dlg->reject();
        }
    });
    fee->btnOKClick();
    QApplication::processEvents();
    const QString patient = testdb::scalar("select BRID00 from BM_BRXXB0 where BRXM00 = '散客丁'");
    ASSERT_FALSE(patient.isEmpty()) << "fee entry registered the buyer as its walk-in";
    const QString settlement = testdb::scalar("select JZDH00 from SF_JZB000 where BRID00 = " + patient);
    ASSERT_FALSE(settlement.isEmpty());
    EXPECT_EQ(testdb::scalar("select HJJE00 from SF_JZB000 where JZDH00 = " + settlement), "2.4");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 f join YF_MZCF00 c on c.DJH000 = f.DJH000 where c.CFLSH0 = " + no +
                             " and f.JZDH00 = " + settlement),
              "1")
        << "the prescription is the settlement's";
    testdb::exec("update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1");
}

}  // namespace test_prescriptionroutes
