#include "cards/cardoperations.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/ui/printerhelpers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "printing/printframe.h"
#include "registration/bookletfee.h"
#include "registration/bookletfeewindow.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "idlewait.h"
#include "menusession.h"
#include "testdb.h"
#include "windowshot.h"
#include "windowtest.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_bookletfee {

namespace {
QString lastShown() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
QString balance(qint64 patient) {
    return testdb::scalar(QStringLiteral("select ZYE000::text from SF_BRZHXX where BRID00 = %1 and JFLBID = 1").arg(patient));
}
}  // namespace

TEST(BookletPattern, OnlyThePercentSignIsAWildcard) {
    const struct {
        const char *typed, *pattern;
    } cases[] = {{"%", "%"},           {"MZ%", "MZ%"},         {"BLB_4119", "BLB\\_4119"},
                 {"A\\B", "A\\\\B"},    {"%_\\%", "%\\_\\\\%"}, {"MZ0000041191", "MZ0000041191"}};
    for (const auto& c : cases)
        EXPECT_EQ(TCardHolderSearch::PercentPattern(QString::fromUtf8(c.typed)), QString::fromUtf8(c.pattern)) << c.typed;
}

// The demo's card holders (孙补本 twice, 钱补本 "BLB_4119", 钱小本 "BLBX4119") seen by 演示挂号员.
class BookletFee : public registration_tests::WindowTest {
protected:
    BookletFee() : WindowTest({"SF_BRZHXX", "BM_BRXXB0", "IC_YHXX00", "BM_BRJFLB"}) {}
    void SetUp() override {
        WindowTest::SetUp();
        DialogHook::activate();
        LoginSession.OperatorId = 3;
        LoginSession.OperatorName = "演示挂号员";
        LoginSession.DeptId = 1002;
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    }
    void TearDown() override {
        for (const QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        SetIckLibraryPath(QString());
        WindowTest::TearDown();
    }
    QPointer<TfrmMZSF_ADD_BLB000> open() {
        auto* w = new TfrmMZSF_ADD_BLB000;
        windows_.append(w);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // The patients listed, every batch read.
    static QList<qint64> listed(TfrmMZSF_ADD_BLB000& w) {
        QList<qint64> ids;
        if (!w.qryBRXX->Active()) return ids;
        w.qryBRXX->FetchAll();
        for (int r = 0; r < w.qryBRXX->RecordCount(); ++r) ids << TCardHolderSearch::Holder(*w.qryBRXX, r).patientId;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<QPointer<QWidget>> windows_;
};

TEST(BookletRegistry, TheMenuCanOpenTheWindow) { EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_ADD_BLB000")); }

// Names and card numbers match whole; record and identity numbers are patterns in which only "%"
// is a wildcard. A typed "_" or "\" is a character, never a wildcard or an escape.
TEST_F(BookletFee, EachCriterionFindsItsHolders) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRZJBH) values "
                 "(41195, 'KV\\4119', '钱_本', '男', '19700101', 1, 'A_41195'), (41196, 'KVX4119', '钱\\本', '男', '19700101', 1, 'AB41195');"
                 "insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) values "
                 "('1000001411905', '1000001411905', 'SLE4442', '1', 41195), ('1000001411906', '1000001411906', 'SLE4442', '1', 41196)");
    const struct {
        const char *name, *sex, *recordNo, *idNo, *cardNo;
        QList<qint64> found;
    } cases[] = {
        {"孙补本", "", "", "", "", {41191, 41192}},
        {"孙补本", "女", "", "", "", {41192}},
        {"孙%", "", "", "", "", {}},                       // a name matches whole
        {"钱_本", "", "", "", "", {41195}},                // "_" in a name is a character
        {"钱\\本", "", "", "", "", {41196}},              // and so is "\"
        {"", "", "MZ0000041191", "", "", {41191}},
        {"", "", "MZ000004119", "", "", {}},               // without "%" only the whole number
        {"", "", "MZ000004119%", "", "", {41191, 41192}},
        {"", "", " BLB_4119 ", "", "", {41193}},           // not 钱小本's BLBX4119
        {"", "", "BLB%4119", "", "", {41193, 41194}},
        {"", "", "KV\\4119", "", "", {41195}},             // "\" is a character, not an escape
        {"", "", "KV_4119", "", "", {}},
        {"", "", "", "A_41195", "", {41195}},
        {"", "", "", "44010019800315%", "", {41191}},
        {"", "", "", "4401001980031_0017", "", {}},
        {"", "", "", "", "1000001411902", {41192}},
        {"", "", "", "", "100000141190", {}},
        {"孙补本", "男", "%", "%", "", {41191}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.sex + "|" + c.recordNo + "|" + c.idNo + "|" + c.cardNo);
        auto w = open();
        w->edBRXM00->setText(QString::fromUtf8(c.name));
        w->cbBRXB00->setEditText(QString::fromUtf8(c.sex));
        w->edBRBLH0->setText(QString::fromUtf8(c.recordNo));
        w->edBRZJBH->setText(QString::fromUtf8(c.idNo));
        w->edICKH00->setText(QString::fromUtf8(c.cardNo));
        DialogHook::clear();
        w->SearchCardHolders();
        EXPECT_EQ(listed(*w), c.found);
        EXPECT_EQ(w->btnBLB->isEnabled(), !c.found.isEmpty());
        if (c.found.isEmpty()) {
            EXPECT_EQ(lastShown(), "系统查找不到满足条件的记录！");
            EXPECT_EQ(w->edBRBLH0->text(), "") << "the criteria are emptied";
            EXPECT_EQ(w->edBRXM00->text(), "");
            EXPECT_EQ(w->edICKH00->text(), "");
            EXPECT_EQ(QApplication::focusWidget(), w->edBRBLH0);
        } else {
            EXPECT_TRUE(DialogHook::shown().isEmpty()) << lastShown().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), w->dbgBRXX);
        }
        w->close();
    }
}

// "%" alone lists every card holder, read in batches as the list scrolls.
TEST_F(BookletFee, APercentSignAloneListsEveryHolder) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00) "
                 "select 500000 + g, 'KVB' || g, '批量' || g, '男', 1 from generate_series(1, 450) g;"
                 "insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) "
                 "select 'KVB' || lpad(g::text, 6, '0'), 'KVB' || g, 'SLE4442', '1', 500000 + g from generate_series(1, 450) g");
    const int holders = testdb::scalar("select count(*) from VW_IC_YHXXB0").toInt();
    ASSERT_GT(holders, 450);
    auto w = open();
    w->edBRBLH0->setText("%");
    w->SearchCardHolders();
    EXPECT_LT(w->qryBRXX->RecordCount(), holders) << "the first batch only";
    EXPECT_EQ(listed(*w).size(), holders);
}

// A holder found by his card number typed into the card field (Enter), then the booklet fee
// charged through the booklet dialog: the fee leaves his account and the list is read again.
TEST_F(BookletFee, FindAHolderByCardAndChargeTheBooklet) {
    auto w = open();
    ASSERT_FALSE(w->edICKH00->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), w->edICKH00) << "the card field has the focus at opening";
    EXPECT_EQ(w->windowTitle(), "补收病历本费");
    w->btnBLBClick();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << "nothing listed: the button does nothing";

    CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-40);
    QTest::keyClicks(w->edICKH00, "1000001411901");
    QTest::keyClick(w->edICKH00, Qt::Key_Return);
    ASSERT_EQ(listed(*w), QList<qint64>{41191}) << lastShown().toStdString();
    EXPECT_EQ(w->edICKH00->text(), "") << "the card field is emptied by the search";
    EXPECT_EQ(w->edBRBLH0->text(), "MZ0000041191");
    EXPECT_EQ(w->edBRXM00->text(), "孙补本");
    EXPECT_EQ(w->cbBRXB00->currentText(), "男");
    EXPECT_EQ(w->edBRZJBH->text(), "440100198003150017");
    EXPECT_EQ(QApplication::focusWidget(), w->dbgBRXX);
    QTest::keyClick(w->dbgBRXX, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edBRBLH0) << "Enter in the list goes to the record number";

    ASSERT_EQ(balance(41191), "50.00");
    bool driven = false;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* f = qobject_cast<TfrmMZSF_BRGBF0_ADD0000*>(d);
        ASSERT_NE(f, nullptr);
        driven = true;
        EXPECT_EQ(f->edBRXM00->text(), "孙补本");
        EXPECT_EQ(f->edBRXB00->text(), "男");
        EXPECT_EQ(f->edBRID00->text(), "41191");
        EXPECT_EQ(f->edBRBLH0->text(), "MZ0000041191");
        f->grab().save("/tmp/blb_dialog.png");  // at the size the clerk gets it
        DialogHook::pushAnswer(false);  // no front page
        QTest::mouseClick(f->BtnConfirm, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnBLB, Qt::LeftButton);
    EXPECT_TRUE(driven);
    EXPECT_EQ(lastShown(), "病历本费补收成功![是][否]打印病历首页");
    EXPECT_EQ(balance(41191), "49.00") << "the demo's booklet item at 1.00";
    EXPECT_EQ(listed(*w), QList<qint64>{41191}) << "searched again";
    // the charge is committed; the list's read ends when the desk goes idle
    EXPECT_TRUE(testidle::idleUntil([] { return !dm().DBHis.inTransaction(); }));
}

// Yes to the front page after the charge prints the holder's front page on the invoice printer.
TEST_F(BookletFee, TheFrontPageAfterTheChargeIsTheHolders) {
    TempFolder out;
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_SOURCE_TEMPLATES "/MZBLSY.fr3"), out.file("MZBLSY.fr3")));
    AddPdfPrinter("默认打印机", out.file("front.pdf"));
    StartupDefaultPrinter = "默认打印机";
    SetDefaultPrinter("默认打印机");
    SetPrintTemplateFolder(out.path());
    const TLoginIniSettings savedIni = LoginIniSettings;
    LoginIniSettings.InvoicePrinter = "默认打印机";
    LoadedParameters.SF_MZBLDY = "Y";  // at once, no preview
    LoadedParameters.SF_SFYDDYJ = "Y";  // on the invoice printer
    LoadedParameters.SF_PRINTBLSYZDY = 0;
    auto w = open();
    w->edBRBLH0->setText("MZ0000041191");
    w->SearchCardHolders();
    DialogHook::pushDriver([](QWidget* d) {
        auto* f = qobject_cast<TfrmMZSF_BRGBF0_ADD0000*>(d);
        ASSERT_NE(f, nullptr);
        DialogHook::pushAnswer(true);
        f->BtnConfirmClick();
    });
    w->btnBLBClick();
    SetPrintTemplateFolder(QString());
    RemovePdfPrinters();
    LoginIniSettings = savedIni;
    EXPECT_EQ(balance(41191), "49.00");
    QFile pdf(out.file("front.pdf"));
    QStringList shown;
    for (const auto& m : DialogHook::shown()) shown << m.text;
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "the front page went to the printer: " << shown.join("|").toStdString();
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    pdf.close();
    QFile::remove("/tmp/blb_frontpage.pdf");
    QFile::copy(out.file("front.pdf"), "/tmp/blb_frontpage.pdf");  // for looking at
}

// "读卡(&R)" reads the hospital card in the reader and searches by it; a card refused by the
// check (a lost one) leaves the card field empty and searches nothing.
TEST_F(BookletFee, TheReadButtonSearchesByTheCardRead) {
    registration_tests::SimulatedCardReader reader("1000001411904");
    testdb::exec("update IC_YHXX00 set ZT0000 = '2' where ICKH00 = '1000001411904'");
    auto w = open();
    ASSERT_FALSE(w->btnRead->isHidden()) << "an IC reader is configured";
    QTest::mouseClick(w->btnRead, Qt::LeftButton);
    EXPECT_EQ(lastShown(), "此IC卡是挂失卡！");
    EXPECT_FALSE(w->qryBRXX->Active());
    EXPECT_EQ(w->edICKH00->text(), "");

    reader.Insert("1000001411902");
    DialogHook::clear();
    QTest::mouseClick(w->btnRead, Qt::LeftButton);
    EXPECT_EQ(listed(*w), QList<qint64>{41192}) << lastShown().toStdString();
    EXPECT_EQ(w->edBRXM00->text(), "孙补本");
    EXPECT_EQ(w->cbBRXB00->currentText(), "女");
    EXPECT_EQ(w->edICKH00->text(), "");
}

// Leaving the card field with a number passes it through the card read as Enter would, and
// searches nothing: a lost card's number is refused and emptied, and the clerk is back in the card
// field; a valid card's number stays for the search.
TEST_F(BookletFee, LeavingTheCardFieldReadsItsNumber) {
    testdb::exec("update IC_YHXX00 set ZT0000 = '2' where ICKH00 = '1000001411904'");
    const struct {
        const char *cardNo, *shown, *kept;
    } cases[] = {{"1000001411904", "该卡为非法卡或不是有效卡！", ""}, {"1000001411901", "", "1000001411901"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardNo);
        auto w = open();
        ASSERT_EQ(QApplication::focusWidget(), w->edICKH00);
        w->edICKH00->setText(QString::fromUtf8(c.cardNo));
        DialogHook::clear();
        QTest::keyClick(w->edICKH00, Qt::Key_Tab);
        EXPECT_EQ(lastShown(), QString::fromUtf8(c.shown));
        EXPECT_EQ(w->edICKH00->text(), QString::fromUtf8(c.kept));
        EXPECT_FALSE(w->qryBRXX->Active()) << "leaving the field is no search";
        // a refused number keeps the clerk in the card field, a kept one lets him move on
        const bool stays = !*c.kept;
        EXPECT_TRUE(testidle::idleUntil([&] { return (QApplication::focusWidget() == w->edICKH00) == stays; }));
        w->close();
    }
}

// The namesake without money on her account is refused by the dialog; nothing is charged.
TEST_F(BookletFee, AHolderWithoutBalanceIsRefused) {
    auto w = open();
    w->edBRXM00->setText("孙补本");
    QTest::keyClick(w->edBRXM00, Qt::Key_Return);
    ASSERT_EQ(listed(*w), (QList<qint64>{41191, 41192}));
    const int row = TCardHolderSearch::Holder(*w->qryBRXX, 0).patientId == 41192 ? 0 : 1;
    w->dbgBRXX->SetCurrentCell(row, 0);
    DialogHook::pushDriver([](QWidget* d) {
        auto* f = qobject_cast<TfrmMZSF_BRGBF0_ADD0000*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->edBRID00->text(), "41192");
        EXPECT_EQ(f->edBRXB00->text(), "女");
        f->BtnConfirmClick();
    });
    w->btnBLBClick();
    EXPECT_EQ(lastShown(), "操作失败,该病人的预交金账户余额不够,请先补交足够的预交金后再进行本操作!");
    EXPECT_EQ(balance(41192), "0.00");
}

// Enter in an empty criterion moves on; in one with text it searches. A change of the record
// number empties the card field.
TEST_F(BookletFee, EnterSearchesOnlyFromAFilledField) {
    auto w = open();
    w->edBRXM00->setFocus();
    QTest::keyClick(w->edBRXM00, Qt::Key_Return);
    EXPECT_FALSE(w->qryBRXX->Active());
    EXPECT_NE(QApplication::focusWidget(), w->edBRXM00);
    w->edICKH00->setText("1000001411901");
    w->edBRBLH0->setText("B");
    EXPECT_EQ(w->edICKH00->text(), "");
    w->edBRBLH0->setText("BLB_4119");
    QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
    EXPECT_EQ(listed(*w), QList<qint64>{41193});
}

// Without a prepayment account kind the caption warns and the card cannot be typed; the other
// criteria still search.
TEST_F(BookletFee, WithoutAccountKindsTheCardFieldIsClosed) {
    testdb::exec("delete from BM_BRJFLB");
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "补收病历本费 [ **系统未设置可用的预交金账户名称,本功能无法使用!** ]");
    EXPECT_TRUE(w->edICKH00->isReadOnly());
    EXPECT_EQ(w->edICKH00->focusPolicy(), Qt::NoFocus);
    w->edBRBLH0->setText("MZ0000041192");
    w->SearchCardHolders();
    EXPECT_EQ(listed(*w), QList<qint64>{41192});
    SaveWindowShot(*w, "blb_noaccountkinds.png");
}

// 演示挂号员 finds the entry in his menu; it opens the window.
TEST_F(BookletFee, TheClerkOpensItFromTheMenu) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    bool visible = false;
    for (QAction* a : main->MenuEntriesOf("Action_GH_BSBLB")) visible |= a->isVisible() && a->text().contains("门诊病人补收病历本费");
    EXPECT_TRUE(visible);
    QAction* action = main->ActionByName("Action_GH_BSBLB");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QApplication::processEvents();
    QList<QWidget*> opened;
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
        if (qobject_cast<TfrmMZSF_ADD_BLB000*>(s->widget())) opened << s->widget();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->windowTitle(), "补收病历本费");
    auto* w = static_cast<TfrmMZSF_ADD_BLB000*>(opened[0]);
    w->edBRXM00->setText("孙补本");
    w->SearchCardHolders();
    main->resize(1280, 800);
    QApplication::processEvents();
    main->grab().save("/tmp/blb_mainwindow.png");
    for (QWidget* o : opened) o->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(BookletFee, TheWindowAsAClerkSeesIt) {
    auto w = open();
    w->edBRXM00->setText("孙补本");
    w->SearchCardHolders();
    SaveWindowShot(*w, "blb_window.png");
    EXPECT_EQ(listed(*w).size(), 2);
}

}  // namespace test_bookletfee
