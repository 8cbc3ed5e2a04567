/*
 * Runs the fee entry window and its pickers offscreen against the demo database. typeInto sends a
 * key to a grid cell and first queues in DialogHook the driver that will work the picker the key
 * opens. Results are read from the window's model, its header edits or the cells of its grid.
 * Picker and PickerScroll work on the pickers directly, with price rows inserted before their
 * first test and deleted after their last. The parameters, the session and the special-entry flag
 * are globals shared with the windows, so a test sets what it needs before it opens one.
 */
#include "charging/chargeitempicker.h"
#include "charging/combineditems.h"
#include "charging/feeentrywindow.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace test_feeentrywindow {

// Returns what has been fetched so far and not the whole statement; RecordCount grows as the list
// is scrolled.
QStringList pickerColumn(const TLookupPicker& p, const QString& field) {
    QStringList r;
    for (int i = 0; i < p.Query()->RecordCount(); ++i) r << p.Query()->DisplayText(i, field);
    return r;
}

QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// Fixture for the tests that need a whole window. It swaps the program's globals for known values
// and owns each window listed in windows_, so a window created outside openWindow has to be
// appended there.
class FeeEntry : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoadedParameters = TLoadedParameters();  // what other tests of the program left is not ours
        LoadedParameters.FZSRF0 = "拼音码";
        LoadedParameters.IPTDRT = "Y";
        LoadedParameters.SF_PJHSC0 = "1";
        LoginSession.OperatorId = 1;
        DialogHook::clear();
    }
    // The windows go first, while the parameters and the session they were opened with are still
    // in place. The flag is reset after them, because a closing window writes it too.
    void TearDown() override {
        // A window destroyed earlier has left a null QPointer, so it is not deleted twice.
        for (QPointer<TfrmMZSF_FYXX00_REG000>& w : windows_)
            if (w) delete w.data();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        SpecialPatientEntryFlag = "N";
        DialogHook::clear();
        DbTest::TearDown();
    }
    // A walk-in patient's window in "收费登记", shown offscreen.
    TfrmMZSF_FYXX00_REG000* openWindow() {
        auto* w = new TfrmMZSF_FYXX00_REG000;
        windows_.append(w);
        // The header is filled by hand before SetMode and LoadVisit. Visit 0 leaves these values
        // standing, and rows entered later take the department 内科门诊 and the doctor 张伟 from them.
        w->Edit("edFBBH00")->setText("1");
        w->Edit("edFBMC00")->setText("自费");
        w->Edit("edGHKS00")->setText("内科门诊");
        w->Edit("edGHKS01")->setText("2001");
        w->Edit("edJZYS00")->setText("201");
        w->Edit("edJZYSxm")->setText("张伟");
        w->SetMode("收费登记");
        w->LoadVisit(0);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Types a character into a grid cell; `driver` works the picker it opens.
    void typeInto(TfrmMZSF_FYXX00_REG000* w, int row, int col, char c, const std::function<void(QWidget*)>& driver) {
        // Model rows count from 1 and widget rows from 0, while the column numbers agree. The
        // driver is queued before the key because the picker is modal: keyClick does not return
        // until it has closed.
        w->Grid()->setCurrentCell(row - 1, col);
        w->Grid()->setFocus();
        if (driver) DialogHook::pushDriver(driver);
        QTest::keyClick(w->Grid(), c);
    }
    QString cell(TfrmMZSF_FYXX00_REG000* w, int row, int col) { return w->Model().rows.Cell(col, row); }
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    QList<QPointer<TfrmMZSF_FYXX00_REG000>> windows_;
};

// Enters an item by pinyin in the picker.
std::function<void(QWidget*)> pickByPinyin(const char* rest) {
    // The key that opened the picker is already in its search edit, so x in the cell and cg here
    // search for xcg. rest is captured as a pointer and has to live until the driver runs, which a
    // string literal does.
    return [rest](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edSRM");
        QTest::keyClicks(edit, rest);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

TEST_F(FeeEntry, SetUpOffersCashOnlyAndTheInvoiceBook) {
    TfrmMZSF_FYXX00_REG000* w = openWindow();
    EXPECT_TRUE(w->windowTitle().startsWith("门诊病人费用登记 -- ["));  // the loaded visit's caption
    ASSERT_EQ(w->AccountCombo()->count(), 1);
    EXPECT_EQ(w->AccountCombo()->itemText(0), "门诊费用");
    EXPECT_EQ(w->AccountCategory, 0);
    // the demo cashier's book, wherever earlier charges of this program left it
    EXPECT_EQ(w->Edit("edFPXH00")->text(), testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"));
    EXPECT_TRUE(w->Edit("edFPXH00")->isReadOnly());

    // A card holder may also use the prepayment account, in the table's key order.
    auto* card = new TfrmMZSF_FYXX00_REG000;
    windows_.append(card);
    // The card number has to be there before SetMode, which rebuilds the account list on each
    // call: with the prepayment account for 收费登记, without it for 代办费录入.
    card->Edit("edBRICKH")->setText("C0001");
    card->SetMode("收费登记");
    ASSERT_EQ(card->AccountCombo()->count(), 2);
    EXPECT_EQ(card->AccountCombo()->itemText(1), "门诊预交金");
    EXPECT_EQ(card->AccountCategory, 0);
    card->SetMode("代办费录入");
    EXPECT_EQ(card->AccountCombo()->findText("门诊预交金"), -1);
    // The window was not shown, so isVisible would be false for the button in any mode.
    // isVisibleTo tells whether it would appear together with the window.
    EXPECT_FALSE(card->findChild<QPushButton*>("SpeedButton1")->isVisibleTo(card));

    // An account name the table does not know keeps the old category.
    card->SetMode("收费登记");
    // Category 1 is chosen first, so that keeping the old category can be told from falling back
    // to 0.
    card->AccountCombo()->setCurrentIndex(1);
    card->ChangeAccountCategory();
    EXPECT_EQ(card->AccountCategory, 1);
    card->AccountCombo()->setEditText("不存在的账户");
    card->ChangeAccountCategory();
    EXPECT_EQ(card->AccountCategory, 1);
    EXPECT_EQ(boxTexts().value(0), "您所输入的账户类别不存在,请重新输入!");
}

TEST_F(FeeEntry, ItemsByPinyinCombinedItemsAndDeletion) {
    TfrmMZSF_FYXX00_REG000* w = openWindow();
    typeInto(w, 1, 1, 'x', pickByPinyin("cg"));
    EXPECT_EQ(cell(w, 1, FeeCol::Name), "血常规");
    EXPECT_EQ(cell(w, 1, FeeCol::Amount), "15");
    EXPECT_EQ(cell(w, 1, FeeCol::Dept), "内科门诊");
    EXPECT_EQ(cell(w, 1, FeeCol::Doctor), "张伟");
    EXPECT_EQ(w->Model().rows.Hidden(FeeHid::ItemId, 1), "1007");
    EXPECT_EQ(w->Model().rows.Hidden(FeeHid::InsItemFlag, 1), "Y");
    EXPECT_EQ(w->Grid()->item(0, 1)->foreground().color(), QColor(Qt::red));
    // The pick has filled department and doctor from the header and moved on to the doctor column,
    // which is why a single Enter then opens the next row.
    EXPECT_EQ(w->Model().CurrentCol, FeeCol::Doctor);
    EXPECT_TRUE(w->OkButton()->isEnabled());

    // Enter on the doctor opens the next row; a department picked there replaces the default.
    QTest::keyClick(w->Grid(), Qt::Key_Return);
    EXPECT_EQ(w->Model().CurrentRow, 2);
    typeInto(w, 2, 1, 'f', pickByPinyin("bbc"));
    EXPECT_EQ(cell(w, 2, FeeCol::Name), "腹部B超");
    typeInto(w, 2, FeeCol::Dept, 'f', [](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>("edSRM");
        // The f that opened the picker is in the edit already, so it is cleared before the whole
        // code is typed.
        edit->clear();
        QTest::keyClicks(edit, "fsk");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(cell(w, 2, FeeCol::Dept), "放射科");
    EXPECT_EQ(w->Model().rows.Hidden(FeeHid::DeptNo, 2), "3001");

    // Ctrl expands the first combined item after the rows; the typed doctor falls back to the visit's.
    w->Grid()->setCurrentCell(1, 1);
    DialogHook::pushDriver([](QWidget* d) {
        auto* z = qobject_cast<TfrmMZSF_ZHXMMCInput*>(d);
        ASSERT_TRUE(z);
        EXPECT_EQ(z->DeptName(), "检验科");
        EXPECT_EQ(z->TotalLabel()->text(), "104.5元");
        z->DoctorEdit()->setText("王芳");
        z->OkButton()->click();
    });
    QTest::keyClick(w->Grid(), Qt::Key_Control);
    // The current cell was in row 2, but the five members go after the last used row, into rows 3
    // to 7. The total is 95 for the two single items plus the 104.5 the dialog announced.
    ASSERT_EQ(w->Model().rows.LastRow(), 7);
    EXPECT_EQ(cell(w, 3, FeeCol::Name), "血常规");
    EXPECT_EQ(cell(w, 7, FeeCol::Name), "血糖");
    EXPECT_EQ(cell(w, 7, FeeCol::Dept), "检验科");
    EXPECT_EQ(cell(w, 7, FeeCol::Doctor), "张伟");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "199.5");

    // The empty combined item closes with OK on Enter and adds nothing.
    DialogHook::pushDriver([](QWidget* d) {
        auto* z = qobject_cast<TfrmMZSF_ZHXMMCInput*>(d);
        // The second combined item has no members. OK is disabled, yet Enter in the search edit
        // still ends the dialog, so the window has to cope with an empty member list.
        z->ItemList()->setCurrentCell(1, 0);
        EXPECT_FALSE(z->OkButton()->isEnabled());
        EXPECT_EQ(z->TotalLabel()->text(), "0元");
        z->DoctorEdit()->setText("王芳");
        z->DeptEdit()->setText("检验科");
        QTest::keyClick(z->SearchEdit(), Qt::Key_Return);
    });
    QTest::keyClick(w->Grid(), Qt::Key_Control);
    EXPECT_EQ(w->Model().rows.LastRow(), 7);

    // Del removes one row and reprices.
    w->Grid()->setCurrentCell(3, 1);
    // Widget row 3 is model row 4. The rows below move up, so 肝功能 takes its place, and the total
    // falls by 8.5 to 191.
    QTest::keyClick(w->Grid(), Qt::Key_Delete);
    EXPECT_EQ(w->Model().rows.LastRow(), 6);
    EXPECT_EQ(cell(w, 4, FeeCol::Name), "肝功能");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "191");

    // Saves a picture of the filled window to the path in this variable; when it is unset, no file
    // is written.
    if (qEnvironmentVariableIsSet("KAVREL_FEEENTRY_SHOT")) {
        w->resize(900, 460);
        QApplication::processEvents();
        w->grab().save(qEnvironmentVariable("KAVREL_FEEENTRY_SHOT"));
    }
}

TEST_F(FeeEntry, CreditCeilingCapsTheAccountOfAPublicMedicalPatient) {
    LoadedParameters.SF_SFSYJZSX = "Y";
    TfrmMZSF_FYXX00_REG000* w = openWindow();
    w->Edit("edFBBH00")->setText("2");
    w->Edit("edFBMC00")->setText("公费");
    // Two ambulance fees of 50.00 at 20 % self-pay: 10.00 cash and 40.00 on account each.
    typeInto(w, 1, 1, 'j', pickByPinyin("hcf"));
    ASSERT_EQ(cell(w, 1, FeeCol::Name), "救护车费");
    QTest::keyClick(w->Grid(), Qt::Key_Return);
    ASSERT_EQ(w->Model().CurrentRow, 2);
    typeInto(w, 2, 1, 'j', pickByPinyin("hcf"));
    ASSERT_EQ(cell(w, 2, FeeCol::Name), "救护车费");
    // Reads the widget and not the model, because the capped figures also have to reach the
    // screen.
    const auto shown = [w](int row, int col) { return w->Grid()->item(row - 1, col)->text(); };
    EXPECT_EQ(shown(1, FeeCol::Cash), "10");
    EXPECT_EQ(shown(1, FeeCol::Account), "40");
    EXPECT_EQ(w->Edit("edJZJE00")->text(), "80");

    // The visit's ceiling of 50 (loading a visit sets it); the totals before a save bring the
    // figures up to date.
    w->Edit("edJZSX")->setText("50");
    ASSERT_TRUE(w->OkButton()->isEnabled());
    // PriceRow brings the rows up to date and ComputeTotals then caps them. The 80 on account is
    // 30 over the ceiling, and row 1 takes it all: self-pay 30 / 0.8 = 37.50, cash 37.50 + 0.2 x
    // 12.50 = 40.00, account 10.00.
    w->PriceRow();
    w->ComputeTotals();
    EXPECT_EQ(shown(1, FeeCol::SelfPay), "37.50");
    EXPECT_EQ(shown(1, FeeCol::Cash), "40.00");
    EXPECT_EQ(shown(1, FeeCol::Account), "10.00");
    EXPECT_EQ(shown(2, FeeCol::Account), "40.00");
    EXPECT_EQ(shown(2, FeeCol::Cash), "10.00");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "100.00");
    EXPECT_EQ(w->Edit("edZFJE00")->text(), "50.00");
    EXPECT_EQ(w->Edit("edJZJE00")->text(), "50.00");
    EXPECT_TRUE(w->findChild<QWidget*>("Panel10")->isVisible());

    // A self-pay patient is never capped.
    TfrmMZSF_FYXX00_REG000* own = openWindow();
    // For fee class 1 the same item is all cash, 50 paid and 0 on account, so a ceiling of 5 finds
    // nothing to cut.
    typeInto(own, 1, 1, 'j', pickByPinyin("hcf"));
    own->Edit("edJZSX")->setText("5");
    own->PriceRow();
    own->ComputeTotals();
    EXPECT_EQ(own->Grid()->item(0, FeeCol::Account)->text(), "0");
    EXPECT_EQ(own->Edit("edZFJE00")->text(), "50");
}

TEST_F(FeeEntry, ZeroPricedItemTakesATypedPriceAndRefusesText) {
    TfrmMZSF_FYXX00_REG000* w = openWindow();
    typeInto(w, 1, 1, 'z', pickByPinyin("djcl"));
    ASSERT_EQ(cell(w, 1, FeeCol::Name), "自定价材料");
    EXPECT_EQ(cell(w, 1, FeeCol::Cash), "0");
    EXPECT_TRUE(w->Grid()->item(0, FeeCol::Price)->flags() & Qt::ItemIsEditable);
    // Enter from the name goes to the price of a zero-priced item.
    w->Grid()->setCurrentCell(0, 1);
    QTest::keyClick(w->Grid(), Qt::Key_Return);
    EXPECT_EQ(w->Model().CurrentCol, FeeCol::Price);

    // A pasted text is refused by the repricing; the cell goes back to 0.
    w->Grid()->item(0, FeeCol::Price)->setText("1e3");
    QApplication::processEvents();
    w->Grid()->setCurrentCell(0, FeeCol::Price);
    QTest::keyClick(w->Grid(), Qt::Key_Return);
    EXPECT_TRUE(boxTexts().contains("您所输入的金额不是有效的金额,请重新输入!"));
    EXPECT_EQ(cell(w, 1, FeeCol::Price), "0");

    // With both cells filled, Enter on the quantity gives 12.5 x 2 = 25 in the row and in the
    // header total.
    w->Grid()->item(0, FeeCol::Price)->setText("12.5");
    w->Grid()->item(0, FeeCol::Qty)->setText("2");
    QApplication::processEvents();
    w->Grid()->setCurrentCell(0, FeeCol::Qty);
    QTest::keyClick(w->Grid(), Qt::Key_Return);
    EXPECT_EQ(cell(w, 1, FeeCol::Amount), "25");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "25");

    // Letters typed in the quantity cell are dropped.
    w->Grid()->setCurrentCell(0, FeeCol::Qty);
    QTest::keyClick(w->Grid(), 'a');
    QApplication::processEvents();
    EXPECT_EQ(cell(w, 1, FeeCol::Qty), "2");
}

TEST_F(FeeEntry, TwoWindowsKeepTheirRowsAndTheirSpecialFlag) {
    LoadedParameters.SF_TSBRFYDJXMWH = "1029";
    // A window takes the global flag over into its own SpecialEntry when it is created, so the
    // flag is switched between the two openWindow calls.
    SpecialPatientEntryFlag = "Y";
    TfrmMZSF_FYXX00_REG000* special = openWindow();
    SpecialPatientEntryFlag = "N";
    TfrmMZSF_FYXX00_REG000* ordinary = openWindow();
    EXPECT_EQ(special->SpecialEntry, "Y");
    EXPECT_EQ(ordinary->SpecialEntry, "N");

    // The special window lists only the special item; the ordinary one lists all.
    typeInto(special, 1, 1, ' ', [](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_ShowAllSFXMMC*>(d);
        EXPECT_EQ(pickerColumn(*p, "SFXMID"), QStringList{"1029"});
        QTest::keyClick(p->SearchEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(cell(special, 1, FeeCol::Name), "普通门诊诊查费");
    typeInto(ordinary, 1, 1, ' ', [](QWidget* d) {
        auto* p = qobject_cast<TfrmMZSF_ShowAllSFXMMC*>(d);
        EXPECT_EQ(p->Query()->RecordCount(), 40);
        // Down leaves the first row, so Enter takes the next item in the list.
        QTest::keyClick(p->SearchEdit(), Qt::Key_Down);
        QTest::keyClick(p->SearchEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(cell(ordinary, 1, FeeCol::Name), "心电图");
    EXPECT_EQ(special->Edit("edHJJE00")->text(), "6");
    EXPECT_EQ(ordinary->Edit("edHJJE00")->text(), "25");

    // Closing the ordinary window resets the global flag but not the other window's.
    SpecialPatientEntryFlag = "Y";
    // From here on the test touches just the other window. TearDown learns from the QPointer
    // whether this one still exists.
    ordinary->close();
    EXPECT_EQ(SpecialPatientEntryFlag, "N");
    EXPECT_EQ(special->SpecialEntry, "Y");
}

TEST_F(FeeEntry, TheMenuEntryOpensAWindowWithoutAVisit) {
    ASSERT_TRUE(IsWindowClassRegistered("TfrmMZSF_FYXX00_REG000"));
    LoadedParameters.SF_SFSYICK = "Y";
    // The request carries the class name, the mode and the WithoutVisit argument. The window must
    // then set by itself the fee class and its name, which openWindow fills in by hand, and it has
    // SpecialEntry Y although nothing here sets the global flag.
    TWindowRequest r;
    r.className = "TfrmMZSF_FYXX00_REG000";
    r.mode = "收费登记";
    r.args = {{"WithoutVisit", "Y"}};
    auto* w = qobject_cast<TfrmMZSF_FYXX00_REG000*>(CreateRegisteredWindow(r));
    ASSERT_TRUE(w);
    // Listed so that TearDown deletes it like the windows from openWindow.
    windows_.append(w);
    EXPECT_EQ(w->SpecialEntry, "Y");
    EXPECT_EQ(w->Mode, "收费登记");
    EXPECT_EQ(w->AccountCategory, 0);
    // a self-pay walk-in: the charge and the item prices go by fee class 1, the card is read into
    // the visit-number edit
    EXPECT_EQ(w->PatientId, 0);
    EXPECT_EQ(w->VisitId, 0);
    EXPECT_EQ(w->Edit("edFBBH00")->text(), "1");
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "自费");
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "自费");
    EXPECT_EQ(w->Edit("edGHLB00")->text(), "未挂号");
    EXPECT_EQ(w->Edit("edCSRQ00")->text(), "2000年01月01日");
    ASSERT_TRUE(w->findChild<QLabel*>("Label7"));
    EXPECT_EQ(w->findChild<QLabel*>("Label7")->text(), "就诊卡");
    EXPECT_TRUE(w->Edit("edMZH000")->isReadOnly());
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->Model().FeeClass, 1);
}

// The header's Enter keys: the typed name goes on to a valid sex, the sex to the grid, the invoice
// number to the OK button; what is not valid stays.
TEST_F(FeeEntry, HeaderEnterKeysMoveOnOnlyFromValidValues) {
    LoadedParameters.SF_LSCFSFNFSRBRXM = "Y";
    TfrmMZSF_FYXX00_REG000* w = openWindow();
    // QApplication::focusWidget returns null while none of the program's windows is active, so the
    // focus checks below need this call.
    QApplication::setActiveWindow(w);
    auto* name = w->Edit("edBRXM001");
    auto* sex = w->findChild<QComboBox*>("edXB0000");
    // A hidden or disabled field could not take the focus, and the checks below would then say
    // nothing about the Enter keys.
    ASSERT_TRUE(name->isVisible() && !name->isReadOnly() && sex->isEnabled());
    // Events are handled once after the focus is set and once after the key, so that a focus
    // change posted as an event is done before the check.
    auto enterIn = [](QWidget* target) {
        target->setFocus();
        QApplication::processEvents();
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
    };
    name->clear();
    DialogHook::clear();
    enterIn(name);
    EXPECT_EQ(QApplication::focusWidget(), name) << "a blank name stays";
    // The blank name is held back silently, without a message box.
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    name->setText("王五");
    enterIn(name);
    EXPECT_EQ(QApplication::focusWidget(), sex);

    sex->setEditText("未知");
    enterIn(sex);
    EXPECT_EQ(QApplication::focusWidget(), sex) << "only a listed sex leaves the combo";
    // Tab needs its own check, since Qt moves the focus on Tab by itself unless the widget or
    // window stops it.
    QTest::keyClick(sex, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), sex) << "nor does Tab leave it";
    sex->setEditText("");
    QTest::keyClick(sex, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), sex) << "a blank sex is none of the two";
    sex->setCurrentIndex(sex->findText("女"));
    enterIn(sex);
    EXPECT_EQ(QApplication::focusWidget(), w->Grid());

    auto* invoice = w->Edit("edFPXH00");
    // The number is read-only while it comes from the cashier's book, so it is opened here. The OK
    // button has to be enabled, because Qt gives no keyboard focus to a disabled widget.
    invoice->setReadOnly(false);
    invoice->setText("1000010");
    w->Edit("edHJJE00")->setText("10");
    ASSERT_TRUE(w->OkButton()->isEnabled());
    enterIn(invoice);
    EXPECT_EQ(QApplication::focusWidget(), w->OkButton());

    // Down opens the sex list.
    sex->setFocus();
    QTest::keyClick(sex, Qt::Key_Down);
    EXPECT_TRUE(sex->view()->isVisible());
    sex->hidePopup();
}

// A key released on the quantity reprices the grid: the totals follow the new quantity.
TEST_F(FeeEntry, AKeyReleasedOnTheQuantityRepricesTheTotals) {
    TfrmMZSF_FYXX00_REG000* w = openWindow();
    // A reference into the window's own model: values written through it skip the grid's editors
    // and key filter, and it is valid as long as the window lives.
    FeeGridRows& g = w->Model().rows;
    g.SetCell(FeeCol::Name, 1, "换药");
    g.SetCell(FeeCol::Price, 1, "10");
    g.SetCell(FeeCol::Qty, 1, "1");
    g.SetCell(FeeCol::Dept, 1, "内科门诊");
    g.SetCell(FeeCol::Doctor, 1, "张伟");
    g.SetHidden(FeeHid::Ratio, 1, "1");
    w->Model().CurrentRow = 1;
    w->PriceRow();
    ASSERT_EQ(w->Edit("edHJJE00")->text(), "10");
    g.SetCell(FeeCol::Qty, 1, "3");
    // The repricing may have moved CurrentRow, so it is set again. The handler gets no arguments
    // and depends on the model's current row and column. With ratio 1 the whole 10 x 3 = 30 is
    // cash.
    w->Model().CurrentRow = 1;
    w->Model().CurrentCol = FeeCol::Qty;
    w->SGridSFXM00KeyUp();
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "30");
    EXPECT_EQ(g.Cell(FeeCol::Cash, 1), "30");

    // Typed into the cell: the key opens the cell's editor, which gets its release; the totals
    // follow what the editor holds while it stays open.
    QApplication::setActiveWindow(w);
    w->Grid()->setCurrentCell(0, FeeCol::Qty);
    w->Grid()->setFocus();
    QApplication::processEvents();
    // Press and release are sent apart: the press opens the editor, which takes the focus, so the
    // release has to go there. The 4 replaces the old quantity, giving 10 x 4 = 40; the 5 is then
    // appended, giving 45 and 450.
    QTest::keyPress(w->Grid(), '4');
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(w->Grid()->isAncestorOf(editor));
    QTest::keyRelease(editor, '4');
    QApplication::processEvents();
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "40");
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the editor stays open for the next digit";
    QTest::keyClick(editor, '5');
    QApplication::processEvents();
    EXPECT_EQ(editor->text(), "45");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "450");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The quantity stood in the open editor until now; Enter has to bring it into the model
    // without changing the total.
    EXPECT_EQ(cell(w, 1, FeeCol::Qty), "45");
    EXPECT_EQ(w->Edit("edHJJE00")->text(), "450");
}

// Adds four items priced at a centre T of their own. Their pinyin codes hold a percent sign, an
// underscore, a quote and a backslash, characters with a meaning of their own in SQL texts or
// patterns. Their patient categories 1, 11 and 21 all contain a 1.
class Picker : public FeeEntry {
protected:
    static void SetUpTestSuite() {
        // Deleting first keeps rows left by an aborted run from clashing with the inserts. This
        // runs once, before the SetUp of the first test, and being static it cannot use the
        // fixture's members.
        testdb::exec("delete from BM_SFXMJG where SFXMID between 9100 and 9199");
        testdb::exec("delete from BM_YYSFXM where SFXMID between 9100 and 9199");
        testdb::exec(
            "insert into BM_YYSFXM (SFXMID, BH0000, XMMC00, SFJE00, PYSM00, GJBM00, LSCL00, JSXM00) values "
            "(9101, 'T91001', '测试基础材料', 10, 'TJC%A', 'G12345678', 'LS0001', '0'),"
            "(9102, 'T91002', '测试附属甲', 5, 'TJC_B', 'G1234', null, '1'),"
            "(9103, 'LS0001', '测试附属乙', 3, 'TJC''C', 'LS0001XX', null, '2'),"
            "(9104, 'T91004', '测试反斜', 1, 'TJC\\D', null, null, '0')");
        testdb::exec("insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00) values "
                     "(9101, 'T', '1', 1, 1), (9102, 'T', '11', 1, 1), (9103, 'T', '21', 1, 1), (9104, 'T', '1', 1, 1)");
        testdb::exec("delete from SF_FYMX00 where DJH000 = 99101");
        testdb::exec("delete from SF_BRFY00 where DJH000 = 99101");
    }
    static void TearDownTestSuite() {
        testdb::exec("delete from SF_FYMX00 where DJH000 = 99101");
        testdb::exec("delete from SF_BRFY00 where DJH000 = 99101");
        testdb::exec("delete from BM_SFXMJG where SFXMID between 9100 and 9199");
        testdb::exec("delete from BM_YYSFXM where SFXMID between 9100 and 9199");
    }
    // Setting the text is enough to run the search; no key has to follow.
    QStringList ids(TfrmMZSF_ShowAllSFXMMC& p, const QString& typed) {
        p.SearchEdit()->setText(typed);
        return pickerColumn(p, "SFXMID");
    }
};

TEST_F(Picker, PatientCategoryContainsAndWildcardsAsCharacters) {
    TfrmMZSF_ShowAllSFXMMC p;
    p.FeeClass = "1";
    p.SetYBBRLB("1");
    p.LoadItems("T");
    // The first list asks for the category itself; searches take any category containing it.
    EXPECT_EQ(pickerColumn(p, "SFXMID"), (QStringList{"9101", "9104"}));
    // 9102 has category 11 and 9103 has 21, so they join only once something is typed. The order
    // follows the item code: LS0001 of 9103 comes before T91001.
    EXPECT_EQ(ids(p, "tjc"), (QStringList{"9103", "9101", "9102", "9104"}));
    EXPECT_EQ(ids(p, "tjc%"), QStringList{"9101"});
    EXPECT_EQ(ids(p, "tjc_"), QStringList{"9102"});
    EXPECT_EQ(ids(p, "tjc'"), QStringList{"9103"});
    EXPECT_EQ(ids(p, "tjc\\"), QStringList{"9104"});
    // The code of 9101 has its percent sign in the middle and not at the beginning, so a lone %
    // finds nothing. As a wildcard it would have listed all four items.
    EXPECT_EQ(ids(p, "%"), QStringList{});
    // OK on an empty list: the caller reads blank values.
    DialogHook::pushDriver([&](QWidget*) { QTest::keyClick(p.SearchEdit(), Qt::Key_Return); });
    EXPECT_EQ(RunModal(p), QDialog::Accepted);
    EXPECT_EQ(p.ChosenItem().value("SFXMID"), "");
    // The second LS01 is dropped, and so is LS0, although it equals no whole entry before it.
    EXPECT_EQ(TfrmMZSF_ShowAllSFXMMC::DistinctCommaList("LS01,LS02,LS01,LS0"), "LS01,LS02");
}

TEST_F(Picker, MaterialRestrictionFollowsTheVisitAndTheGrid) {
    LoadedParameters.SF_LSCLSFXZ = "Y";
    // The driver does nothing, so the list read afterwards is what opening the picker alone leaves
    // there.
    auto listed = [](TfrmMZSF_ShowAllSFXMMC& p) {
        DialogHook::pushDriver([&](QWidget*) {});
        RunModal(p);
        return pickerColumn(p, "SFXMID");
    };
    {
        TfrmMZSF_ShowAllSFXMMC p;
        p.FeeClass = "1";
        p.SetYBBRLB("1");
        p.LoadItems("T");
        // With no base item in the grid or on a bill, the list holds just the two items whose
        // JSXM00 is 0.
        EXPECT_EQ(listed(p), (QStringList{"9101", "9104"}));
    }
    {
        TfrmMZSF_ShowAllSFXMMC p;
        p.FeeClass = "1";
        p.SetYBBRLB("1");
        FeeRowMaterial base{"G12345678", "LS0001", "0", "9101"};
        // The blank entry at index 0 stands for the grid's row 0, which holds no item. The base
        // item 9101 lets in 9102, whose G1234 begins the base's national code G12345678, and 9103,
        // whose code LS0001 is the base's material class.
        p.Context.rows = {FeeRowMaterial{}, base};
        p.LoadItems("T");
        // Tied by national code and, through the base item's material class, by code.
        EXPECT_EQ(listed(p), (QStringList{"9103", "9101", "9102", "9104"}));
    }
    // Now the base item comes from a bill: visit 777 has been charged 9101, and the picker gets no
    // grid rows. The rows are inserted this late so that the two blocks above see no bill;
    // TearDownTestSuite removes them.
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, MZID00) values (99101, 1, 777)");
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, CXBZ00) values (99101, 9101, 10, 'Z')");
    {
        TfrmMZSF_ShowAllSFXMMC p;
        p.FeeClass = "1";
        p.SetYBBRLB("1");
        p.Context.visitId = 777;
        p.LoadItems("T");
        EXPECT_EQ(listed(p), (QStringList{"9103", "9101", "9102", "9104"}));
        EXPECT_EQ(p.FirstValueOf("select LSCL00 from bm_yysfxm where sfxmid = :id", {{"id", 9101}}), "LS0001");
        // FirstValueOf returns 0 when the query has no value to give, and -1 when the statement
        // itself fails, as on the unknown column.
        EXPECT_EQ(p.FirstValueOf("select LSCL00 from bm_yysfxm where sfxmid = :id", {{"id", 1}}), "0");
        EXPECT_EQ(p.FirstValueOf("select no_such_column from bm_yysfxm"), "-1");
    }
}

TEST_F(Picker, CombinedItemSearchMatchesCharacters) {
    TfrmMZSF_ZHXMMCInput z;
    z.FeeClass = "1";
    z.PatientCategory = "";
    z.LoadCombinedItems("");
    EXPECT_EQ(z.ItemList()->rowCount(), 2);
    // The blank patient category turns into insurance category 0. The five members are there
    // before an item is chosen by hand.
    EXPECT_EQ(z.InsuranceCategory(), "0");
    ASSERT_EQ(z.Members().size(), 5);
    z.SearchEdit()->setText("ry");
    EXPECT_EQ(z.ItemList()->rowCount(), 1);
    // As a wildcard % would list both items, and a bare quote would break the statement. Taken as
    // plain characters, none of the four matches anything.
    for (const char* t : {"%", "_", "'", "\\"}) {
        z.SearchEdit()->setText(t);
        EXPECT_EQ(z.ItemList()->rowCount(), 0) << t;
    }
    z.SearchEdit()->clear();
    EXPECT_EQ(z.ItemList()->rowCount(), 2);
}

// Prices of one centre ("S") with ties in the code the list shows: two items under one code, an
// item with several prices, codes differing only in case, items without a code (listed last), an
// item out of use and a price of another centre.
class PickerScroll : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoadedParameters;
        LoadedParameters = TLoadedParameters();
        LoadedParameters.FZSRF0 = "拼音码";
        LoadedParameters.IPTDRT = "Y";
    }
    void TearDown() override {
        LoadedParameters = saved_;
        DbTest::TearDown();
    }
    static void SetUpTestSuite() {
        // The clean-up doubles as preparation: it empties the ids 9200 to 9299 before the inserts.
        TearDownTestSuite();
        testdb::exec(
            "insert into BM_YYSFXM (SFXMID, BH0000, XMMC00, SFJE00, PYSM00, SYBZ00) values "
            "(9201, 'S92001', '滚动甲', 1, 'TKGA', 'Y'), (9202, 'S92001', '滚动乙', 2, 'TKGB', 'Y'), "
            "(9203, 'S92000', '滚动丙', 3, 'TKGC', 'Y'), (9204, null, '滚动丁', 4, 'TKGD', 'Y'), "
            "(9205, null, '滚动戊', 5, 'TKGE', 'Y'), (9206, 's92001', '滚动己', 6, 'TKGF', 'Y'), "
            "(9207, 'S92003', '滚动停用', 7, 'TKGG', 'N')");
        testdb::exec("insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00) values "
                     "(9201, 'S', '1', 1, 1), (9201, 'S', '11', 1, 0.5), (9201, 'S', '1', 2, 0.2), (9201, 'S', '21', 2, 1), "
                     "(9202, 'S', '1', 1, 1), (9202, 'S', '11', 2, 1), (9203, 'S', '11', 1, 1), (9203, 'X', '1', 1, 1), "
                     "(9204, 'S', '1', 2, 1), (9204, 'S', '1', 1, 1), (9205, 'S', '21', 1, 1), "
                     "(9206, 'S', '11', 1, 1), (9206, 'S', '1', 1, 1), (9207, 'S', '1', 1, 1)");
    }
    static void TearDownTestSuite() {
        testdb::exec("delete from BM_SFXMJG where SFXMID between 9200 and 9299");
        testdb::exec("delete from BM_YYSFXM where SFXMID between 9200 and 9299");
    }
    // Batches of two rows, so that batches end inside ties.
    class SmallBatches : public TfrmMZSF_ShowAllSFXMMC {
    protected:
        int FetchBatch() const override { return 2; }
    };
    // Joins each row into one text, so that a mismatch prints whole rows.
    static QStringList rowTexts(const QList<QStringList>& rows) {
        QStringList r;
        for (const QStringList& row : rows) r << row.join(u'|');
        return r;
    }
    TLoadedParameters saved_;
};

TEST_F(PickerScroll, ScrollingToTheEndListsTheRowsOfTheWholeStatementInItsOrder) {
    // An empty feeClass lists the prices of every fee class. button is the index for MatchRadio: 0
    // searches by code prefix, 1 by pinyin.
    struct Case {
        const char* name;
        const char* feeClass;
        int button;  // -1: the list on opening
        const char* typed;
        QStringList keys;  // SFXMID/YBBRLB/FBBH00 of the rows, in order
    };
    // In the first case the first batch ends after 9201/1/1 and the next has to start with
    // 9201/1/2: code, item and category are equal, so only the fee class tells where to go on. The
    // code s92001 sorts together with S92001, so 9206 follows 9202 by its id. The prefix search
    // leaves out 9204 and 9205, which have no code.
    const Case cases[] = {
        {"every fee class", "", 1, "tkg",
         {"9203/11/1", "9201/1/1", "9201/1/2", "9201/11/1", "9201/21/2", "9202/1/1", "9202/11/2", "9206/1/1",
          "9206/11/1", "9204/1/1", "9204/1/2", "9205/21/1"}},
        {"one fee class", "1", 1, "tkg", {"9203/11/1", "9201/1/1", "9201/11/1", "9202/1/1", "9206/1/1", "9206/11/1", "9204/1/1", "9205/21/1"}},
        {"code prefix in either case", "", 0, "s92",
         {"9203/11/1", "9201/1/1", "9201/1/2", "9201/11/1", "9201/21/2", "9202/1/1", "9202/11/2", "9206/1/1", "9206/11/1"}},
        {"list on opening, one row per item", "1", -1, "", {"9201/1/1", "9202/1/1", "9206/1/1", "9204/1/1"}},
        {"list on opening, every fee class", "", -1, "", {"9201/1/1", "9201/1/2", "9202/1/1", "9206/1/1", "9204/1/1", "9204/1/2"}},
    };
    // The keys have to match the picker's own order. They leave no ties, since no two rows
    // inserted for centre S share item, category and fee class.
    static const QStringList kKeys{"BH0000", "SFXMID", "YBBRLB", "FBBH00"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallBatches p;
        // Fee class and category are set before LoadItems, which runs the first query with them.
        p.FeeClass = c.feeClass;
        p.SetYBBRLB("1");
        p.LoadItems("S");
        if (c.button >= 0) {
            p.MatchRadio(c.button)->setChecked(true);
            p.SearchEdit()->setText(QString::fromUtf8(c.typed));
        }
        // Just the first batch may have been read here; with the full list loaded, the scrolling
        // below would prove nothing.
        ASSERT_EQ(p.Query()->RecordCount(), 2);
        // The whole statement once, ordered by the list's keys.
        DbQuery whole(&db->DBHis);
        // The picker's own statement is run again in one go with the same parameters, so any
        // difference found later comes from the fetching in batches.
        whole.SetSql("select * from (" + p.Query()->Sql() + ") q order by " + kKeys.join(", "));
        for (const auto& b : p.Query()->Params()) whole.Bind(b.first, b.second);
        QList<QStringList> expected;
        for (whole.Open(); !whole.Eof(); whole.Next()) {
            QStringList row;
            // A null is written out, so that it does not compare equal to an empty text.
            for (int f = 0; f < whole.FieldCount(); ++f) row << (whole.Field(f).IsNull() ? "<null>" : whole.Field(f).AsString());
            expected << row;
        }
        // Down to the last row, as the cashier scrolls: each step past the rows read reads a batch.
        int batches = 1;
        // Goes on while there are rows below the cursor or more can be fetched. The limit of 40
        // steps, well above the longest list of 12 rows, ends the loop should the list stop
        // moving.
        for (int step = 0; step < 40 && (p.CurrentRow() < p.Query()->RecordCount() - 1 || p.Query()->CanFetchMore()); ++step) {
            const int read = p.Query()->RecordCount();
            QTest::keyClick(p.SearchEdit(), Qt::Key_Down);
            if (p.Query()->RecordCount() > read) ++batches;
        }
        // The loop may also have ended at its limit, so reaching the end is checked separately.
        EXPECT_FALSE(p.Query()->CanFetchMore());
        EXPECT_EQ(p.CurrentRow(), p.Query()->RecordCount() - 1);
        EXPECT_GE(batches, 2);
        QList<QStringList> listed;
        QStringList keys;
        for (int r = 0; r < p.Query()->RecordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < p.Query()->FieldCount(); ++f) {
                const DbField v = p.Query()->Field(r, f);
                row << (v.IsNull() ? "<null>" : v.AsString());
            }
            listed << row;
            keys << p.Query()->DisplayText(r, "SFXMID") + u'/' + p.Query()->DisplayText(r, "YBBRLB") + u'/' +
                        p.Query()->DisplayText(r, "FBBH00");
        }
        EXPECT_EQ(rowTexts(listed), rowTexts(expected));
        // The comparison above cannot notice a statement that selects the wrong rows, since both
        // sides use it. The fixed keys do, for instance if the price of centre X or the item out
        // of use came in.
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(p.Grid()->model()->rowCount(), p.Query()->RecordCount());
    }
}

}  // namespace test_feeentrywindow
