// The hand-over to fee entry as the cashier meets it: an insured visit's card swiped against the
// scheme's simulator before fee entry opens (a refused swipe leaves the prescription saved and the
// window in its entry mode), and a walk-in buyer registered free of charge, handed over and charged
// through fee entry to its settlement, and one without free registration.
#include "../charging/feeentrydesk.h"
#include "../insurance/insurancefixture.h"
#include "pickerrows.h"

#include "charging/cashzf.h"
#include "charging/prescriptionlock.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "charging/feeentrywindow.h"
#include "foundation/loadedparameters.h"
#include "orders/prescriptionwindows.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace test_prescriptionhandover {

using namespace insurance_fixture;

// Drives a real prescription window inside an MDI area and then looks in that same area for the
// fee-entry window its save opened. The login session and the loaded parameters are globals, so
// each test works on changed values that are put back afterwards.
class HandOver : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // Both copies must be taken before the lines below: UseChargeDesk is handed
        // LoadedParameters itself, and a later copy would carry the test's settings into whatever
        // runs next.
        savedSession = LoginSession;
        savedParameters = LoadedParameters;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        LoadedParameters.SF_FYJSSFXXZTSBZ = "N";  // no special disease asked when fee entry loads the visit
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoginSession.DeptHospitalId = QStringLiteral("001");
        LoginSession.MachineName = QStringLiteral("desk-rx-handover");
        param("SF_PJHSC0", "1");
        feeentrydesk::UsePdfPrinters(tmp.path() + "/invoice.pdf", tmp.path() + "/default.pdf");
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        QApplication::setActiveWindow(area.get());
    }
    // The order matters: the windows go first, so that fee entry gives back its prescriptions
    // while the session is still the test's, then any open unit is rolled back, and only then are
    // the leftover rows deleted and the globals restored.
    void TearDown() override {
        CloseDeskWindows(area);
        RollBackQuietly();
        // Detail rows go before their heads because the subselect finds them through the heads.
        // The condition covers every row with CFSRBZ '2' and CFZT00 '0', not just the numbers this
        // test saved.
        testdb::exec("delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where CFSRBZ = '2' and CFZT00 = '0');"
                     "delete from YF_MZCF00 where CFSRBZ = '2' and CFZT00 = '0'");
        LoadedParameters = savedParameters;
        LoginSession = savedSession;
        ExchangeTest::TearDown();
    }
    // Returns the first fee-entry window found in the area, or null when there is none; the tests
    // read null as "the hand-over did not happen". A window left from an earlier pass would be
    // found too, so each pass has to start without one.
    TfrmMZSF_FYXX00_REG000* feeEntry() const {
        for (QMdiSubWindow* s : area->subWindowList())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000*>(s->widget())) return f;
        return nullptr;
    }
    static void priceLine(TfrmYF_CFGJ* w, int drug, int pharmacy, const QString& quantity) {
        ASSERT_TRUE(w->Rules().ApplyPickedDrug(0, QString(), PickerRowOf(drug, pharmacy, w->Rules().WalkIn)));
        w->Rules().Lines[0].quantityText = quantity;
        w->RefreshLines();
        w->IEdtYS->setText("张伟");
        w->Rules().DoctorNo = "201";
        w->Rules().DoctorDept = "2101";
        w->Rules().DoctorPicked = true;
    }
    // Text and detail of each box shown since the last DialogHook::clear, used to explain a failed
    // expectation.
    QStringList texts() const {
        QStringList r;
        for (const auto& s : DialogHook::shown()) r << s.text + (s.detail.isEmpty() ? QString() : u' ' + s.detail);
        return r;
    }
    // CloseDeskWindows empties this pointer and also dereferences it, so a test that calls it
    // midway must create a new area before TearDown runs.
    std::unique_ptr<QMdiArea> area;
    TLoginSession savedSession;
    TLoadedParameters savedParameters;
};

// 吴二 (fee class 3, insured, cash settlement): the save's hand-over swipes the card through the
// scheme; fee entry opens with the reply's card, name, serial, department and balance.
TEST_F(HandOver, AnInsuredVisitSwipesTheCardBeforeFeeEntryOpens) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    // The refusal runs first and cleans up after itself; the accepted pass then repeats the same
    // visit from the start.
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "the scheme answers" : "the scheme refuses");
        // The values of the normal reply are the ones expected in fee entry's fields further down,
        // so a change here must be made there as well.
        scenario(accepted ? QStringLiteral("[scenario]\nmode=normal\n[values]\ncardno=YBK9952\nxming0=吴二\nmzlsh0=MZ9952001\n"
                                           "ghksmc=内科门诊\ngrzhye=88.80\n")
                          : QStringLiteral("[scenario]\nmode=error\nerror=医保中心拒绝该交易\n"));
        auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
        w->edBMMC00->SelectValue("7105");
        QTest::keyClicks(w->UEdtGHH, "000000009952");
        QTest::keyClick(w->UEdtGHH, Qt::Key_Return);
        ASSERT_EQ(w->Rules().EditMode, 1) << texts().join('|').toStdString();
        EXPECT_EQ(w->Rules().PickerView(), "VW_SF_YF_YBYPSRTS") << "the insured patient's prices";
        priceLine(w, 61001, 7105, "2");
        DialogHook::clear();
        // The answer is queued before the click because the question comes up while the save is
        // still running.
        DialogHook::pushAnswer(true);  // 收费登记
        QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
        const QString no = w->Rules().PrescriptionNo;
        // Two units come to 2.4, that is 1.2 each. The row is checked in both passes, so the save
        // must stand even when the swipe is refused.
        EXPECT_EQ(testdb::scalar("select CFZJE0 from YF_MZCF00 where CFLSH0 = " + no), "2.4") << "saved before the swipe";
        QFile log(file("yysfjk-sim.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("[mzghsk]")) << "the card was swiped through the scheme";
        TfrmMZSF_FYXX00_REG000* fee = feeEntry();
        if (!accepted) {
            EXPECT_EQ(fee, nullptr) << "a refused swipe ends the hand-over";
            EXPECT_NE(w->Rules().EditMode, 0) << "the window stays in its entry mode";
            w->TBtnCancelClick();
            EXPECT_EQ(w->Rules().EditMode, 0);
            // The two columns are joined: CFZT00 '0' and SFXJJZ '0' read as "00". In the accepted
            // pass SFXJJZ is '1' instead.
            EXPECT_EQ(testdb::scalar("select CFZT00 || SFXJJZ from YF_MZCF00 where CFLSH0 = " + no), "00") << "open, not held";
            w->close();
            // Without this the refused pass's [mzghsk] entry would still be in the log and would
            // satisfy the accepted pass's check even if no swipe took place.
            QFile::remove(file("yysfjk-sim.log"));
            // the next lookup of the visit would load it: the next run prices afresh
            testdb::exec("delete from YF_MZCFMX where CFLSH0 = " + no + "; delete from YF_MZCF00 where CFLSH0 = " + no);
            continue;
        }
        ASSERT_NE(fee, nullptr) << texts().join('|').toStdString();
        EXPECT_EQ(fee->Edit("edcardno")->text(), "YBK9952");
        EXPECT_EQ(fee->Edit("edXMING0")->text(), "吴二");
        EXPECT_EQ(fee->Edit("edMZLSH0")->text(), "MZ9952001");
        EXPECT_EQ(fee->Edit("edGHKSMC")->text(), "内科门诊");
        EXPECT_EQ(fee->Edit("edGRZHYE")->text(), "88.80");
        EXPECT_EQ(fee->VisitId, 9952);
        EXPECT_TRUE(fee->IsPrescriptionListed(no));
        EXPECT_EQ(testdb::scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = " + no), "1") << "the import holds it";
    }
}

// A walk-in buyer handed to a new fee-entry window and charged there through F12 to a settlement
// that holds the prescription: with free registration ("免费号", the new registration and patient,
// written into the prescription when it is charged) and without ("未挂号": fee entry registers the
// buyer itself).
TEST_F(HandOver, AWalkInIsChargedThroughFeeEntryToItsSettlement) {
    for (const bool free : {true, false}) {
        SCOPED_TRACE(free ? "registered free" : "not registered");
        param("SF_MZLSCFSFCSMFH", free ? "Y" : "N");
        LoadedParameters.SF_MZLSCFSFCSMFH = free ? "Y" : "N";
        // Sets PJDQH0 one past the highest all-digit PJXH00 of PJLYID 1, but never below 1000400:
        // a highest of 1000412 gives 1000413, while 1000020 or no row at all gives 1000400. The
        // pattern keeps non-numeric values away from the cast.
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((greatest(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        // Each pass has its own buyer, because the unregistered one is later found by name alone.
        const QString buyer = free ? QStringLiteral("散客丙") : QStringLiteral("散客丁");
        auto* w = Opened(new TfrmYF_MZLSCFGJ(area.get()));
        w->edBMMC00->SelectValue("7104");
        QTest::mouseClick(w->TBtnAdd, Qt::LeftButton);
        ASSERT_EQ(w->Rules().EditMode, 1);
        w->EdtXM->setText(buyer);
        // As with the doctor, the department goes into the rules directly and its name into the
        // edit, no picker being opened.
        w->Rules().Department = "2101";
        w->Rules().DepartmentName = "呼吸内科";
        w->Rules().DepartmentPicked = true;
        w->IEdtKS->setText("呼吸内科");
        priceLine(w, 61001, 7104, "3");
        if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->grab().save("/tmp/rx-walkin.png");
        DialogHook::clear();
        DialogHook::pushAnswer(true);  // 收费登记
        QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
        const QString no = w->Rules().PrescriptionNo;
        TfrmMZSF_FYXX00_REG000* fee = feeEntry();
        ASSERT_NE(fee, nullptr) << texts().join('|').toStdString();
        ASSERT_TRUE(fee->IsPrescriptionListed(no));
        EXPECT_EQ(fee->Edit("edGHLB00")->text(), free ? "免费号" : "未挂号");
        EXPECT_EQ(fee->Edit("edMZH000")->text(), free ? w->Rules().FreeRegistrationNo : QString());
        // Without free registration there is no patient yet at this point, so fee entry carries 0;
        // the patient is looked up only after the charge.
        EXPECT_EQ(fee->PatientId, free ? w->Rules().FreeRegistrationPatientId : 0);
        // Three units at 1.2 each; the settlement must later show the same amount.
        EXPECT_EQ(fee->Edit("edHJJE00")->text(), "3.6");

        // F12: the payment confirmed
        DialogHook::clear();
        // Runs when a dialog opens during btnOKClick, so it is queued beforehand. The inner answer
        // is likewise queued before the confirm button is clicked, as the confirmation appears
        // within that click.
        DialogHook::pushDriver([](QWidget* d) {
            if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(d)) {
                DialogHook::pushAnswer(true);  // 确认合计实收...
                pay->BtnConfirm->click();
                // A payment window that did not close on confirming is rejected here, so that the
                // test goes on to a failed check instead of waiting in the dialog.
                if (pay->isVisible()) pay->done(QDialog::Rejected);
            } else if (auto* dlg = qobject_cast<QDialog*>(d)) {
                // Some other dialog came up in place of the payment: its title is reported and it
                // is dismissed.
                ADD_FAILURE() << "before the payment: " << d->windowTitle().toStdString();
                dlg->reject();
            }
        });
        fee->btnOKClick();
        QApplication::processEvents();
        // The free registration already supplied a patient number; otherwise the charge must have
        // created the patient, and an empty result means it did not.
        const QString patient = free ? QString::number(w->Rules().FreeRegistrationPatientId)
                                     : testdb::scalar("select BRID00 from BM_BRXXB0 where BRXM00 = '" + buyer + "'");
        ASSERT_FALSE(patient.isEmpty()) << "the buyer is a patient";
        const QString settlement = testdb::scalar("select JZDH00 from SF_JZB000 where BRID00 = " + patient);
        ASSERT_FALSE(settlement.isEmpty()) << texts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select HJJE00 from SF_JZB000 where JZDH00 = " + settlement), "3.6");
        // Joins the fee document to the prescription by DJH000 and demands the settlement's number
        // on it, so exactly one row proves that this prescription was charged in this settlement.
        EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 f join YF_MZCF00 c on c.DJH000 = f.DJH000 where c.CFLSH0 = " + no +
                                 " and f.JZDH00 = " + settlement),
                  "1")
            << "the prescription's fee document is the settlement's";
        if (free) {
            EXPECT_EQ(testdb::scalar("select trim(GHH000) || '|' || BRID00 from YF_MZCF00 where CFLSH0 = " + no),
                      w->Rules().FreeRegistrationNo + "|" + patient)
                << "charged with the free registration written in";
        }
        // The next pass needs an area without the old fee-entry window, or feeEntry() could return
        // that one. The new area is also what TearDown closes after the last pass.
        CloseDeskWindows(area);
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        QApplication::setActiveWindow(area.get());
    }
    // Both passes moved PJDQH0 to 1000400 or beyond; it is left at a fixed number.
    testdb::exec("update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1");
}

}  // namespace test_prescriptionhandover
