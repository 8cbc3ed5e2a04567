// 特约单位管理: the unit list and its filters, a unit through its four modes and 启用, the credit
// patients added by picker and by card, edited and taken out of use; each save one unit of its own.
#include "dictionaries/contractunits.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/procedureunit.h"
#include "foundation/ui/pickers.h"
#include "platform/inputmethod/inputmethod.h"
#include "dictionaries/sysparams.h"
#include "menuentries.h"
#include "menusession.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_contractunits {

// Drives the unit window and the dialogs it opens against a test database, checking each result in
// the grid and again by SQL. Units connects as user 9 and opens the window before each test;
// Credit adds helpers for the lower list of credit patients. A modal dialog holds up the click
// that opens it, so a test first queues a driver, then clicks: the driver runs inside the click,
// and the assertions after it see the finished save. The dialog hook and LoadedParameters are
// shared by the whole program, so the fixture clears the one and restores the other.
class Units : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        connectAs(9);  // the administrator holds 特约单位管理
        DialogHook::clear();
        // Copied before the window exists and before a test body runs, so TearDown can bring back
        // what was there, whichever parameters the test changed.
        saved = LoadedParameters;
        w = new TfrmMZSF_TYDW00;
        w->show();
    }
    void TearDown() override {
        // The window goes first, while the connection and the parameters it worked with are still
        // there; the base fixture is taken down last.
        delete w;
        LoadedParameters = saved;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Reads from outside the window's own unit of work, so a value found here has been committed.
    // Several tests lean on that instead of checking the commit itself.
    static QString one(const QString& sql) { return testdb::scalar(sql); }
    // The units listed, by number.
    QStringList listed() const {
        QStringList out;
        for (int r = 0; r < w->qryTYDW->RecordCount(); ++r) out << w->qryTYDW->DisplayText(r, "DWBH00");
        return out;
    }
    // Moves the grid's current cell, so buttons and lower list follow as they do for a user.
    // ADD_FAILURE marks the test as failed but does not stop it: after an unlisted number the
    // steps that follow act on the row that was current before.
    void pickUnit(const QString& number) {
        for (int r = 0; r < w->qryTYDW->RecordCount(); ++r)
            if (w->qryTYDW->DisplayText(r, "DWBH00") == number) return w->dbgTYDW->SetCurrentCell(r, 0);
        ADD_FAILURE() << "unit " << number.toStdString() << " not listed";
    }
    // The next dialog of class T handed to `act`.
    template <typename T>
    static void atDialog(std::function<void(T*)> act) {
        // Must be queued before the click that opens the dialog. The ASSERT returns only from this
        // lambda, so a dialog of another class fails the test and `act` is skipped, but the test
        // body goes on. A driver may queue a further one for a dialog opened from its own.
        DialogHook::pushDriver([act](QWidget* d) {
            auto* dialog = qobject_cast<T*>(d);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
    // The saves commit, so no rollback could undo them; the tables they write are named here. As a
    // member this is built before SetUp and destroyed after TearDown, and so spans the whole life
    // of the window.
    testdb::KeptTables kept{{"BM_TYDWB0", "BM_JZBRXX", "BM_BRXXB0"}};
    TLoadedParameters saved;
    TfrmMZSF_TYDW00* w = nullptr;
};

TEST_F(Units, FiltersAndTheInUseBoxes) {
    struct Case {
        bool inUse, stopped;
        QString number, name, account;
        QStringList expected;
    };
    // In the demo data only 003 is out of use. The in-use box alone gives the other four, the
    // stopped box alone gives 003, and both or neither give all five: two unchecked boxes set no
    // condition rather than asking for nothing.
    const Case cases[] = {
        {true, false, "", "", "", {"001", "002", "004", "005"}},
        {false, true, "", "", "", {"003"}},
        {true, true, "", "", "", {"001", "002", "003", "004", "005"}},
        {false, false, "", "", "", {"001", "002", "003", "004", "005"}},
        {true, false, "  ", " ", "   ", {"001", "002", "004", "005"}},  // blanks only: no condition
        {true, false, " 002 ", "", "", {"002"}},                        // trimmed, exact
        {true, false, "00", "", "", {}},                                // never a prefix
        {true, true, "", "示范中学", "", {"002"}},
        {true, true, "", "", "6222000011112222", {"001"}},
        {true, true, "0'1", "", "", {}},  // matched as typed
        {true, true, "%", "", "", {}},
        {true, true, "", "示范%", "", {}},
    };
    for (const Case& c : cases) {
        // The box text is compared exactly below, so a box left from the case before would spoil
        // this one.
        DialogHook::clear();
        w->CKZY->setChecked(c.inUse);
        w->ckTY->setChecked(c.stopped);
        w->edDWBH00->setText(c.number);
        w->edDWMC00->setText(c.name);
        w->edYHZH00->setText(c.account);
        w->QueryUnits();
        EXPECT_EQ(listed(), c.expected) << c.number.toStdString() << c.name.toStdString();
        // The expected list decides the box as well: an empty result must raise this single
        // message, and a result with rows must raise none.
        EXPECT_EQ(ShownBoxes(), c.expected.isEmpty() ? QString("提示:查找不到满足条件的特约单位的信息!") : QString());
    }
    // the empty list: the unit actions and the credit list's 添加 are off, 启用 stays on and commits
    EXPECT_FALSE(w->btnEdit->isEnabled());
    EXPECT_FALSE(w->btnStop->isEnabled());
    EXPECT_FALSE(w->btnShow->isEnabled());
    EXPECT_FALSE(w->btnJZBRAdd->isEnabled());
    EXPECT_TRUE(w->btnStart->isEnabled());
    // Numbers and states of the whole table as one text. The order by inside string_agg fixes the
    // sequence, so comparing the text before and after the click shows that no unit changed its
    // state.
    const QString before = one("select string_agg(concat(DWID00, SFYX00), ',' order by DWID00) from BM_TYDWB0");
    w->btnStart->click();
    EXPECT_EQ(one("select string_agg(concat(DWID00, SFYX00), ',' order by DWID00) from BM_TYDWB0"), before);

    // a unit out of use is drawn in red; 启用 on it only
    w->edDWBH00->clear();
    w->edDWMC00->clear();
    w->edYHZH00->clear();
    // Both state boxes are still checked from the last case, so 001 in use and 003 out of use
    // stand in the same list.
    w->QueryUnits();
    pickUnit("001");
    EXPECT_FALSE(w->btnStart->isEnabled());
    pickUnit("003");
    EXPECT_TRUE(w->btnStart->isEnabled());
    QStyleOptionViewItem option;
    option.initFrom(w->dbgTYDW);
    auto* delegate = dynamic_cast<TOutOfUseRows*>(w->dbgTYDW->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Asking the delegate for its style option gives the colour it would paint with, without
    // having to read pixels from the screen.
    delegate->initStyleOption(&option, w->dbgTYDW->model()->index(w->dbgTYDW->Row(), 0));
    EXPECT_EQ(option.palette.color(QPalette::Text), QColor(Qt::red));
    w->btnStart->click();
    EXPECT_EQ(one("select SFYX00 from BM_TYDWB0 where DWID00 = 3"), "Y") << "committed at once";
    SaveWindowShot(*w, "units3_tydw00.png");
}

TEST_F(Units, AUnitThroughItsFourModes) {
    // Set before the dialog opens. The driver below expects this input method on the unit's name
    // and none on its number.
    LoadedParameters.HZSRF0 = "拼音输入法";
    // Units out of use are listed as well, so that 006 can still be picked after 删除 and put back
    // by 启用.
    w->ckTY->setChecked(true);
    w->QueryUnits();
    // 添加: the codes come from the name on leaving it; the unit gets an id above the demo's
    atDialog<TfrmMZSF_TYDW00_Edit>([](TfrmMZSF_TYDW00_Edit* d) {
        EXPECT_EQ(d->windowTitle(), "添加新的特约单位");
        EXPECT_EQ(d->OperationFlag, "1");
        EXPECT_EQ(d->Text("edDWQYRQ"), AppClock::now().date().toString("yyyyMMdd"));
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->SetText("edDWBH00", "  ");  // a number of blanks is a number
        d->SetText("edDWQC00", "示范市新华书店");
        d->SetText("edDWBXBH", "XH0006");
        // Typed as free text instead of being chosen from the list; the SQL further down expects
        // 行政 to be stored just as typed.
        static_cast<QComboBox*>(d->Field("edDWZL00"))->setEditText("行政");
        d->SetText("edDWMC00", "新华书店");
        EXPECT_TRUE(d->btnOK->isEnabled());
        // SetText moves no focus, so the handler for leaving the name field is called by hand.
        // XHSD are the pinyin initials of 新华书店: xin, hua, shu, dian.
        d->edDWMC00Exit();
        EXPECT_EQ(d->Text("edPY0000"), "XHSD");
        d->SetText("edWB0000", "");
        d->SetText("edPY0000", "ZZ");
        d->edDWMC00Exit();
        EXPECT_NE(d->Text("edPY0000"), "ZZ") << "one code blank: both overwritten";
        // Unlike the number above, where two blanks were enough to turn 确定 on, this code counts as
        // missing when it holds only blanks.
        d->SetText("edDWBXBH", "   ");
        EXPECT_FALSE(d->btnOK->isEnabled()) << "a code of blanks";
        d->SetText("edDWBXBH", "XH0006");
        d->SetText("edDWBH00", "006");
        EXPECT_EQ(ImeNameOf(d->Field("edDWMC00")), "拼音输入法");
        EXPECT_EQ(ImeNameOf(d->Field("edDWBH00")), "");
        d->btnOK->click();
    });
    w->btnAdd->click();
    const QString id = one("select DWID00 from BM_TYDWB0 where DWBH00 = '006'");
    EXPECT_GE(id.toInt(), 1000);
    EXPECT_EQ(one("select concat(DWMC00, '/', DWBXBH, '/', DWZL00, '/', SFYX00, '/', CZYXM0) from BM_TYDWB0 where DWBH00 = '006'"),
              "新华书店/XH0006/行政/Y/系统管理员");
    EXPECT_TRUE(listed().contains("006")) << "the list read again";

    // 修改, then 查询: read-only, 确定 hidden, 退出(&X)
    pickUnit("006");
    atDialog<TfrmMZSF_TYDW00_Edit>([&](TfrmMZSF_TYDW00_Edit* d) {
        EXPECT_EQ(d->windowTitle(), "修改特约单位的属性");
        EXPECT_EQ(QString::number(d->UnitId), id);
        EXPECT_EQ(d->Text("edDWQC00"), "示范市新华书店");
        // Only the phone is changed here; the full name read just above shows that the dialog was
        // filled from the stored unit first.
        d->SetText("edDWDH00", "020-1234");
        d->grab().save("/tmp/units3_unitdialog.png");
        d->btnOK->click();
    });
    w->btnEdit->click();
    EXPECT_EQ(one("select DWDH00 from BM_TYDWB0 where DWBH00 = '006'"), "020-1234");
    // The unit is picked anew before each action, so that no step depends on where the previous
    // one left the current row.
    pickUnit("006");
    atDialog<TfrmMZSF_TYDW00_Edit>([](TfrmMZSF_TYDW00_Edit* d) {
        EXPECT_EQ(d->windowTitle(), "显示该特约单位的详细信息");
        EXPECT_FALSE(d->btnOK->isVisible());
        EXPECT_EQ(d->btnCancel->text(), "退出(&X)");
        EXPECT_TRUE(static_cast<QLineEdit*>(d->Field("edDWMC00"))->isReadOnly());
        EXPECT_FALSE(d->Field("edDWZL00")->isEnabled());
        EXPECT_FALSE(d->Field("edDWQYRQ")->isEnabled());
        // Qt lets click() through on a hidden button as long as it is enabled, so hiding alone
        // would not be enough to stop a save. The dialog has to stay open for the 退出 click that
        // follows.
        d->btnOK->click();  // hidden: does nothing
        d->btnCancel->click();
    });
    w->btnShow->click();

    // 删除 takes it out of use with the server's date, never deletes; 启用 puts it back
    pickUnit("006");
    atDialog<TfrmMZSF_TYDW00_Edit>([](TfrmMZSF_TYDW00_Edit* d) {
        EXPECT_EQ(d->windowTitle(), "删除该特约单位");
        EXPECT_TRUE(d->btnOK->isEnabled());
        d->btnOK->click();
    });
    w->btnStop->click();
    // PostgreSQL's concat writes a true comparison as t, so N/t means both that the unit is out of
    // use and that its stop date is the server's current date.
    EXPECT_EQ(one("select concat(SFYX00, '/', DWTZRQ = to_char(current_date, 'YYYYMMDD')) from BM_TYDWB0 where DWBH00 = '006'"), "N/t");
    pickUnit("006");
    w->btnStart->click();
    EXPECT_EQ(one("select SFYX00 from BM_TYDWB0 where DWBH00 = '006'"), "Y");

    // a unit with a blank code cannot be stopped until it has been edited
    pickUnit("005");
    atDialog<TfrmMZSF_TYDW00_Edit>([](TfrmMZSF_TYDW00_Edit* d) {
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->btnCancel->click();
    });
    w->btnStop->click();
    EXPECT_EQ(one("select SFYX00 from BM_TYDWB0 where DWID00 = 5"), "Y");
}

TEST_F(Units, ARefusedSaveKeepsTheDialogAndWhatWasTyped) {
    w->QueryUnits();
    pickUnit("001");
    bool stillOpen = false;
    QString kept;
    // The results are carried out through captured variables, because the state of the dialog has
    // to be read while the driver is still running.
    atDialog<TfrmMZSF_TYDW00_Edit>([&](TfrmMZSF_TYDW00_Edit* d) {
        // One character over the limit of 60 that the message names. The length is counted in
        // characters here, not in bytes.
        d->SetText("edDWMC00", QString(61, u'厂'));
        d->btnOK->click();
        stillOpen = d->isVisible() && d->result() != QDialog::Accepted;
        kept = d->Text("edDWMC00");
        // After a refusal the dialog is still open and modal, so the driver has to cancel it or
        // the click on btnEdit would not return.
        d->btnCancel->click();
    });
    w->btnEdit->click();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept.size(), 61);
    EXPECT_EQ(ShownBoxes(), "操作失败:单位名称太长,不能超过60个字!");
    EXPECT_EQ(one("select DWMC00 from BM_TYDWB0 where DWID00 = 1"), "示范机械厂");
}

TEST_F(Units, TwoCopiesEditingOneUnitTheLastSaveWins) {
    // Calls the procedure as a second desk would, without the dialog. All fields of the unit go
    // along with each call, not only the changed phone, and nothing in the call tells what the
    // caller had read before, so a later save replaces the former one without a question.
    auto save = [](const QString& phone) {
        StoredProc p("SP_SF_TYDWB0_EDIT00");
        p.In("AD_DWID00", 2).In("AS_DWBH00", "002").In("AS_DWMC00", "示范中学").In("AS_DWQC00", "示范市第三中学")
            .In("AS_PY0000", "SFZX").In("AS_WB0000", "").In("AS_DWZH00", "").In("AS_KHYH00", "").In("AS_DWZL00", "事业")
            .In("AS_DWBXLX", "").In("AS_DWBXBH", "ZX0002").In("AS_DWQYRQ", "20250101").In("AS_DWQX00", "")
            .In("AS_DWFR00", "").In("AS_DWDH00", phone).In("AS_DWDZ00", "").In("AS_DWYB00", "").In("AS_DWBZ00", "")
            .Messages().In("AS_CZBZ00", "2");
        return RunProcedureUnit(p, "操作失败", "系统操作失败!");
    };
    EXPECT_TRUE(save("111"));
    EXPECT_TRUE(save("222"));
    EXPECT_EQ(one("select DWDH00 from BM_TYDWB0 where DWID00 = 2"), "222");
    // the cashier holds no right to the window: the server refuses him
    connectAs(1);
    // The lambda builds its call on whatever connection is current, so the same save now goes out
    // as user 1.
    EXPECT_FALSE(save("333"));
    // The window plays no part in this call, so the refusal comes from the procedure's own check
    // of the right.
    EXPECT_TRUE(ShownBoxes().contains("您没有使用医院特约单位管理的权限")) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select DWDH00 from BM_TYDWB0 where DWID00 = 2"), "222");
}

// The administrator finds both entries in the menu: 特约单位管理 opens another window each time, the
// settings window is modal and the status bar shows the hospital when it closes.
TEST_F(Units, TheAdministratorOpensBothFromTheMenu) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->resize(1280, 800);
    main->show();
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_XT_TYDW00", "特约单位管理"));
    // Gives the windows of this class opened under the main window. The fixture's own window is
    // not among them, hence one after the first call and two after the second.
    const QList<QWidget*> first = OpenFromMenu(*main, "Action_XT_TYDW00", "TfrmMZSF_TYDW00");
    ASSERT_EQ(first.size(), 1);
    static_cast<TfrmMZSF_TYDW00*>(first[0])->QueryUnits();
    QApplication::processEvents();
    main->grab().save("/tmp/units3_menu_tydw00.png");
    const QList<QWidget*> two = OpenFromMenu(*main, "Action_XT_TYDW00", "TfrmMZSF_TYDW00");
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0]->windowTitle(), "特约单位管理");
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_XT_params", "系统参数设置"));
    bool modal = false;
    DialogHook::pushDriver([&](QWidget* d) {
        // Stays false if a dialog of another class comes up, so the single check after the trigger
        // covers both the class and the modality. The reject ends the modal loop, without which
        // trigger() would not return.
        modal = qobject_cast<TfrmMZSF_SysParams*>(d) && d->isModal();
        static_cast<QDialog*>(d)->reject();
    });
    // Emptied first, so that a hospital name found afterwards must have been written while the
    // settings window was open or as it closed.
    main->StatusPanel(2)->clear();
    main->ActionByName("Action_XT_params")->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(main->StatusPanel(2)->text(), LoginSession.HospitalName);
    for (QWidget* w2 : two) w2->close();
    // No event loop runs at this point to carry out deletions the closing may have posted, so they
    // are sent by hand while the main window is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Units, TheLowerPanelHidesForProvincialReceipts) {
    // Has to be set before the window is built: `other` hides its panel, while w, built in SetUp
    // with the former value, goes on showing it. TearDown brings the parameter back.
    LoadedParameters.SF_FPLXBZ0 = "2";
    TfrmMZSF_TYDW00 other;
    other.show();
    EXPECT_FALSE(other.pnlJZBR->isVisible());
    EXPECT_TRUE(w->pnlJZBR->isVisible());
}

// ---- credit patients ------------------------------------------------------------------------

class Credit : public Units {
protected:
    // fills what a clerk types beside the patient
    static void typePeriod(TfrmMZSF_JZBRXX_EDIT00* d, const QString& number, const QString& ceiling) {
        d->SetText("edBRGFZH", number);
        d->SetText("edJZSX00", ceiling);
    }
    QString credit(const char* brid) {
        // Aggregating no rows gives null, which becomes "-". Several rows would be joined by
        // commas, so a match with a single entry also proves that the patient has no second credit
        // row, in use or not.
        return one(QString("select coalesce(string_agg(concat(TYDWID, '/', BRGFZH, '/', JZSX00, '/', SFYX00), ',' order by JZBRID), '-')"
                           " from BM_JZBRXX where BRID00 = %1").arg(brid));
    }
};

TEST_F(Credit, AddedByPickerAndByCardEditedAndTakenOut) {
    w->QueryUnits();
    pickUnit("001");
    EXPECT_EQ(w->qryJZBR->RecordCount(), 2) << "钱特一, 孙特二";
    // by the picker: it lists only patients without a unit
    atDialog<TfrmMZSF_JZBRXX_EDIT00>([&](TfrmMZSF_JZBRXX_EDIT00* d) {
        EXPECT_EQ(d->windowTitle(), "记账病人信息设置 [示范机械厂]");
        EXPECT_TRUE(d->btnFind->isVisible());
        EXPECT_EQ(d->Field("edBRGFZH")->width(), 72);
        // Starts at -1 so that a picker which did not open cannot pass for one that found nobody.
        int withUnit = -1;
        // Queued from inside the outer driver, right before btnFind, because the picker opens on
        // top of this dialog. 郑有单 belongs to unit 002 and must not be found; 吴无单 has no unit and
        // is the only hit, so accept() takes him.
        atDialog<TfrmZYSF_ShowBRXX00>([&](TfrmZYSF_ShowBRXX00* p) {
            p->MatchRadio(0)->setChecked(true);  // by name
            p->SearchEdit()->setText("郑有单");
            p->Search();
            withUnit = p->Query()->RecordCount();
            p->SearchEdit()->setText("吴无单");
            p->Search();
            ASSERT_EQ(p->Query()->RecordCount(), 1);
            p->accept();
        });
        d->btnFind->click();
        EXPECT_EQ(withUnit, 0) << "a patient with a unit is not offered";
        EXPECT_EQ(d->PatientId, 9921);
        EXPECT_EQ(d->Text("edBRXM00"), "吴无单");
        EXPECT_EQ(d->Text("edBRFBMC"), "医保");
        EXPECT_EQ(d->Text("edYBLB00"), "市医保中心");
        EXPECT_EQ(d->Text("edBeiZhu"), "湖南");
        typePeriod(d, "TY001-03", "");
        EXPECT_FALSE(d->btnOK->isEnabled()) << "an empty ceiling";
        // A thousands separator, full-width digits, an exponent and letters are all turned away as
        // not being a number, under 提示. The next loop holds real numbers that are no valid amount,
        // one with three decimals and one below zero; those come back under 操作失败.
        for (const char* bad : {"1,000", "１００", "1e9", "abc"}) {
            DialogHook::clear();
            d->SetText("edJZSX00", bad);
            d->btnOK->click();
            EXPECT_EQ(ShownBoxes(), "提示:您所输入的不是数值，请重新输入！") << bad;
        }
        for (const char* refused : {"12.345", "-5"}) {
            DialogHook::clear();
            d->SetText("edJZSX00", refused);
            d->btnOK->click();
            EXPECT_EQ(ShownBoxes(), "操作失败:记账上限必须是不小于零的金额,最多两位小数!") << refused;
            EXPECT_TRUE(d->isVisible());
        }
        DialogHook::clear();
        d->SetText("edJZSX00", "2000.50");
        static_cast<QDateEdit*>(d->Field("edJSRQ00"))->setDate(QDate::currentDate().addDays(-1));
        d->btnOK->click();
        EXPECT_EQ(ShownBoxes(), "操作失败:记账结束日期不能早于记账开始日期,请重新输入!");
        // Only the date is put right. The refusals kept everything else in the dialog, so the last
        // click saves the 2000.50 typed earlier.
        static_cast<QDateEdit*>(d->Field("edJSRQ00"))->setDate(QDate::currentDate().addDays(365));
        DialogHook::clear();
        d->grab().save("/tmp/units3_creditdialog.png");
        d->btnOK->click();
        EXPECT_EQ(ShownBoxes(), "");
    });
    w->btnJZBRAdd->click();
    EXPECT_EQ(credit("9921"), "1/TY001-03/2000.50/Y");
    // The save also writes the unit's number, its name and the credit number into the patient's
    // own record, so the two tables have to agree.
    EXPECT_EQ(one("select concat(TYDWID, '/', TYDWMC, '/', BRGFZH) from BM_BRXXB0 where BRID00 = 9921"), "1/示范机械厂/TY001-03");
    EXPECT_EQ(w->qryJZBR->RecordCount(), 3) << "the list read again";

    // by card: a card whose patient has a unit is refused, a lost card finds no one
    pickUnit("002");
    atDialog<TfrmMZSF_JZBRXX_EDIT00>([&](TfrmMZSF_JZBRXX_EDIT00* d) {
        d->edICKH00->setText("1000007000922");
        // Setting the text does not stand for a card being read, so the lookup is called by hand.
        d->FillFromCard();
        EXPECT_EQ(ShownBoxes(), "提示:该持卡病人已拥有对应的特约单位!特约单位名称: 示范中学");
        // A refused card leaves no patient behind: the number stays 0, the same as if nobody had
        // been picked.
        EXPECT_EQ(d->PatientId, 0);
        DialogHook::clear();
        d->edICKH00->setText("1000007000783");
        d->FillFromCard();
        EXPECT_EQ(ShownBoxes(), "提示:系统查找不到该持卡病人的信息,请重新输入卡号查询或直接输入该病人的基本信息进行登记!");
        DialogHook::clear();
        d->edICKH00->setText("1000007000921");
        d->FillFromCard();
        EXPECT_EQ(ShownBoxes(), "提示:该持卡病人已拥有对应的特约单位!特约单位名称: 示范机械厂") << "taken just now";
        d->btnCancel->click();
    });
    w->btnJZBRAdd->click();

    // 修改: the credit number stays, the ceiling changes
    pickUnit("001");
    // Picking the unit fills the lower list again, so the patient's row can only be looked up
    // after that.
    for (int r = 0; r < w->qryJZBR->RecordCount(); ++r)
        if (w->qryJZBR->DisplayText(r, "BRID00") == "9921") w->dbgJZBR->SetCurrentCell(r, 0);
    atDialog<TfrmMZSF_JZBRXX_EDIT00>([](TfrmMZSF_JZBRXX_EDIT00* d) {
        EXPECT_EQ(d->OperationFlag, "2");
        EXPECT_FALSE(d->btnFind->isVisible());
        EXPECT_TRUE(static_cast<QLineEdit*>(d->Field("edBRGFZH"))->isReadOnly());
        EXPECT_EQ(d->Text("edJZSX00"), "2000.50");
        d->SetText("edJZSX00", "3000");
        d->btnOK->click();
    });
    w->btnJZBREdit->click();
    // Still a single entry, so the edit changed the row instead of adding one; 3000 comes back
    // with the two decimals of a stored amount.
    EXPECT_EQ(credit("9921"), "1/TY001-03/3000.00/Y");

    // 删除: out of use, the patient's unit cleared; listed in red once the box is unchecked
    for (int r = 0; r < w->qryJZBR->RecordCount(); ++r)
        if (w->qryJZBR->DisplayText(r, "BRID00") == "9921") w->dbgJZBR->SetCurrentCell(r, 0);
    atDialog<TfrmMZSF_JZBRXX_EDIT00>([](TfrmMZSF_JZBRXX_EDIT00* d) {
        EXPECT_TRUE(static_cast<QLineEdit*>(d->Field("edBRXM00"))->isReadOnly());
        EXPECT_FALSE(d->Field("edBRFBMC")->isEnabled());
        d->btnOK->click();
    });
    w->btnJZBRDelete->click();
    // The row is kept with N instead of being removed. The list therefore falls from 3 rows to 2
    // and shows 3 again once ckShowInUse is unchecked.
    EXPECT_EQ(credit("9921"), "1/TY001-03/3000.00/N");
    EXPECT_EQ(one("select coalesce(TYDWID::text, '-') from BM_BRXXB0 where BRID00 = 9921"), "-");
    EXPECT_EQ(w->qryJZBR->RecordCount(), 2);
    w->ckShowInUse->click();
    EXPECT_EQ(w->qryJZBR->RecordCount(), 3);
    SaveWindowShot(*w, "units3_credit.png");
}

TEST_F(Credit, ANewPatientGetsARecordNumberNeverZero) {
    w->QueryUnits();
    pickUnit("002");
    atDialog<TfrmMZSF_JZBRXX_EDIT00>([](TfrmMZSF_JZBRXX_EDIT00* d) {
        // Nobody is picked or read from a card here, so the patient does not exist yet and the
        // save has to create the patient along with the credit row.
        typePeriod(d, "TY002-09", "800");
        d->SetText("edBRXM00", "新记账");
        static_cast<QComboBox*>(d->Field("edBRXB00"))->setEditText("女");
        static_cast<QComboBox*>(d->Field("edBRFBMC"))->setEditText("自费");
        d->btnOK->click();
    });
    w->btnJZBRAdd->click();
    const QString blh = one("select BRBLH0 from BM_BRXXB0 where BRXM00 = '新记账'");
    EXPECT_TRUE(blh.startsWith('*')) << blh.toStdString();
    // The MRN000 column stays null, shown as "-". The unit is 002's id 2, and the patient type 初诊
    // was filled in by the save, not typed.
    EXPECT_EQ(one("select concat(coalesce(MRN000, '-'), '/', TYDWID, '/', BRLX00) from BM_BRXXB0 where BRXM00 = '新记账'"),
              "-/2/初诊");
}

// The procedure as a desk calls it for patient `brid`, flag `flag`, unit `unit`.
StoredProc CreditCall(const QString& flag, qint64 jzbrid, qint64 brid, const QString& name, const QString& sex,
                      qint64 unit, const QString& number) {
    // Only the arguments vary; the period is all of 2026 and the ceiling 100. AD_DBRBH0 gets a
    // QVariant without a value, unlike the texts, which are sent as empty strings. With flag "1"
    // the row id is 0 as there is no row yet, with "2" it names the row to edit.
    StoredProc p("SP_SF_JZBRB0_EDIT00");
    p.In("AD_JZBRID", jzbrid).In("AD_BRID00", brid).In("AS_BRBLH0", "").In("AS_MRN000", "").In("AS_BRGFZH", number)
        .In("AS_KSRQ00", "20260101").In("AS_JSRQ00", "20261231").In("AD_JZSX00", "100").In("AD_DBRBH0", QVariant())
        .In("AS_DBRXM0", "").In("AS_GX0000", "").In("AS_BZ0000", "").In("AS_BRXM00", name).In("AS_BRXB00", sex)
        .In("AS_BRCSRQ", "19830918").In("AS_BRHYZK", "").In("AS_BRZY00", "").In("AS_BRMZ00", "").In("AS_BRZJBH", "")
        .In("AS_FBMC00", "自费").In("AS_BRDH00", "").In("AS_BRJTDZ", "").In("AS_BRYB00", "").In("AD_TYDWID", unit)
        .In("AS_TYDWMC", "").In("AS_BRLXGX", "").In("AS_BRLXXM", "").In("AS_BRLXDZ", "").In("AS_BRLXDH", "")
        .In("AS_BRZTQK", "").In("AS_BRLX00", "").In("AS_YBZXMC", "").In("AS_BRLBMC", "").In("AS_BEIZHU", "")
        .In("AD_CZY000", 9).In("AS_CZYXM0", "x").In("AS_CZBZ00", flag).Messages();
    return p;
}

TEST_F(Credit, APatientWithAnotherUnitIsRefusedByTheServer) {
    // 郑有单 belongs to 002; a desk naming him for 001 directly is refused, nothing written
    StoredProc p = CreditCall("1", 0, 9922, "郑有单", "女", 1, "X-1");
    // Goes round the picker and the card lookup, so only the procedure can refuse. The box is
    // headed 操作失败, not the 非法操作 passed here.
    EXPECT_FALSE(RunProcedureUnit(p, "非法操作", "x"));
    EXPECT_EQ(ShownBoxes(), "操作失败:该病人已拥有对应的特约单位!特约单位名称: 示范中学");
    EXPECT_EQ(credit("9922"), "2/TY002-03/3000.00/Y");
}

// Another desk charging 钱特一 holds his rows in its open unit: a credit save of another patient
// neither waits for it nor ends it, and the charge stays that desk's own.
TEST_F(Credit, ASaveBesideAnOpenChargeLeavesItAlone) {
    // A connection of its own name, so its transaction is separate from the one the save runs in.
    DbConnection other(QStringLiteral("units3-charging-desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());
    // From here until the rollback the update and the "for update" hold the rows of patient 9781.
    // The same thread releases them only after the save has returned, so a save that waited for
    // them would never finish.
    other.begin();
    other.execute(QStringLiteral("update BM_BRXXB0 set BRDH00 = 'charging' where BRID00 = 9781"), {}, false);
    other.execute(QStringLiteral("select 1 from SF_BRZHXX where BRID00 = 9781 and JFLBID = 1 for update"), {}, false);
    const qint64 row = one("select JZBRID from BM_JZBRXX where BRID00 = 9783").toLongLong();
    StoredProc p = CreditCall("2", row, 9783, "严特三", "男", 2, "TY002-01");
    EXPECT_TRUE(RunProcedureUnit(p));
    // The ceiling 100 is the fixed one from CreditCall, which shows that the save went through
    // while the other unit was still open.
    EXPECT_EQ(credit("9783"), "2/TY002-01/100.00/Y");
    // This read does not wait for the locked row; it sees the last committed value, which is still
    // null and shown as "-".
    EXPECT_EQ(one("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 9781"), "-") << "the charge is not committed";
    other.rollback();
    EXPECT_EQ(one("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 9781"), "-");
}

}  // namespace test_contractunits
