// The receipt windows as a cashier and finance use them: opened from their menu entries, the book
// dialog in its three modes with the holder's confirmation, the serial swap, both voids, the start-up
// check of the current numbers and the requisitions.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "receipts/receiptbooks.h"
#include "receipts/receiptwindows.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "receiptbooks_fixture.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_receiptwindows {

namespace {


// The tests drive the real windows: they fill widgets, click buttons by object name, then check
// the boxes DialogHook recorded, the state of the widgets and the rows in the database. Answers
// and drivers for modal boxes are queued before the click that raises them, in the order the boxes
// appear. The windows read the globals LoginSession and LoadedParameters, so the fixture sets both
// for a known cashier and puts the old values back afterwards. The receipt books are reset before
// and after a test, because the windows change them in the database.
class ReceiptWindows : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        receiptfixture::ResetBooks();
        DialogHook::activate();
        DialogHook::clear();
        ResetTerminationRequest();
        // The copies have to be taken before the assignments below, or TearDown would hand this
        // fixture's values on to later tests.
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.SystemCode = QStringLiteral("4");
        LoginSession.DeptId = 1001;
        LoginSession.DeptHospitalId = QStringLiteral("001");
        LoginSession.HospitalShortName = QStringLiteral("示范一院");
        // A book counts 100 serials here. The counts the book dialog announces follow from it: 250
        // serials are 2.5 books, 300 are 3.
        LoadedParameters.SF_PJGDZS = QStringLiteral("100");
        // With N the book dialog issues without asking for the holder's password; the last test
        // switches this to Y.
        LoadedParameters.ZY_PJLYXYLYQR = QStringLiteral("N");
    }
    void TearDown() override {
        RollBackQuietly();
        ResetTerminationRequest();
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DialogHook::clear();
        DbTest::TearDown();
        receiptfixture::ResetBooks();
    }
    // The button is found by its Qt object name, so a renamed button still compiles and fails only
    // at run time, when findChild returns null.
    template <class W>
    static void click(W* w, const char* button) {
        QTest::mouseClick(w->template findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // findText gives -1 for a name that is not listed, and index -1 clears the selection. A
    // missing type therefore shows up in a later check, not here.
    static void chooseType(QComboBox* box, const QString& name) { box->setCurrentIndex(box->findText(name)); }
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;
};

TEST_F(ReceiptWindows, EachToolOpensFromItsMenuEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // the swap runs modally: its driver sees it up
    QString swapClass;
    // Queued before the trigger, because a modal window holds trigger() until it is closed;
    // swapClass is filled from inside that call.
    DialogHook::pushDriver([&](QWidget* d) { swapClass = QString::fromLatin1(d->metaObject()->className()); });
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_XT_PJXHHH", "票据序号互换"));
    main->ActionByName(QStringLiteral("Action_XT_PJXHHH"))->trigger();
    EXPECT_EQ(swapClass, "TfrmZYSF_PJXHZH_REG000");
    // the void is a window of its own, a new one each time
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_XT_PJZF00", "门诊当前票据作废"));
    main->ActionByName(QStringLiteral("Action_XT_PJZF00"))->trigger();
    main->ActionByName(QStringLiteral("Action_XT_PJZF00"))->trigger();
    QApplication::processEvents();
    QList<QWidget*> voids;
    // topLevelWidgets also returns hidden windows, hence the isVisible test. Two triggers without
    // a close in between must leave two void windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmZYSF_PJZF00_REG000*>(w) && w->isVisible()) voids << w;
    EXPECT_EQ(voids.size(), 2);
    for (QWidget* w : voids) w->close();
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_ZH_PJSQ", "门诊票据领用申请"));
    const QList<QWidget*> requisitions = OpenFromMenu(*main, "Action_ZH_PJSQ", "TfrmMZSF_PJSQ");
    ASSERT_EQ(requisitions.size(), 1);
    requisitions.first()->close();
    // Without a running event loop, deletions posted by closed windows stay pending. They are
    // flushed here while the main window and the session still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ReceiptWindows, TheVoidDialogVoidsTheCurrentSerialThenALaterOne) {
    // Created with new and not deleted here, because the window deletes itself when it closes, as
    // the QPointer check below shows. An object on the stack would be destroyed twice.
    auto* w = new TfrmZYSF_PJZF00_REG000;
    w->show();
    chooseType(w->edHHPJLX, QStringLiteral("门诊收据"));
    // Choosing a type loads the current serial of the operator's book. While the box for voiding
    // the current serial is checked, the field cannot be edited.
    EXPECT_EQ(w->edPJXH00_1->text(), "9000001");
    w->grab().save(QStringLiteral("/tmp/kvbook-void.png"));
    EXPECT_TRUE(w->CBZFDQPJ->isChecked());
    EXPECT_TRUE(w->edPJXH00_1->isReadOnly());
    DialogHook::pushAnswer(true);   // 确定要将…进行作废吗?
    DialogHook::pushAnswer(true);   // 是否同时作废其他票据？ Yes: the first type again
    click(w, "BtnConfirm");
    // ShownBoxes gives one line per box, title and text joined by a colon, in the order shown, so
    // this also proves that no other box came up.
    EXPECT_EQ(ShownBoxes(), QStringLiteral("确认:确定要将门诊收据当前序号: 9000001 进行作废吗?\n"
                                           "提示:恭喜，您已成功作废票据序号！! 是否同时作废其他票据？"));
    EXPECT_EQ(w->edHHPJLX->currentIndex(), 0);
    // Voiding the current serial leaves a paper row in book 901: serial 9000001, state 1 and 票据作废
    // in place of a name, joined without separators. The book then moves on to 9000002.
    EXPECT_EQ(testdb::scalar("select concat(PJXH00, PJZT00, XM0000) from SF_PJSYQK where PJLYID = 901"), "90000011票据作废");
    EXPECT_EQ(GetCurrentReceiptSerial(1, 9), "9000002");

    // a later serial: typed short, padded to the current serial's width
    chooseType(w->edHHPJLX, QStringLiteral("门诊收据"));
    w->CBZFDQPJ->setChecked(false);
    EXPECT_FALSE(w->edPJXH00_1->isReadOnly());
    w->edPJXH00_1->setText(QStringLiteral("9000005"));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(false);  // No: the dialog closes
    // The QPointer turns null when the window is destroyed. After the flush below, w dangles and
    // must not be used again.
    QPointer<QWidget> alive(w);
    click(w, "BtnConfirm");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // A serial ahead of the book is only recorded in SF_ZFFPXH. The current serial stays at
    // 9000002, since the book has not reached 9000005 yet.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_ZFFPXH where PJSYR0 = 1 and PLBH00 = 9 and PJXH00 = '9000005'"), "1");
    EXPECT_EQ(GetCurrentReceiptSerial(1, 9), "9000002");

    // twice, and below the current serial: refused before the question, the field put back
    const struct { const char* typed; const char* message; } refused[] = {
        {"9000005", "该发票序号已经作废,请重新输入要作废的发票序号!"},
        {"8999999", "发票序号不能小于当前序号,请重新输入要作废的发票序号!"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        auto* again = new TfrmZYSF_PJZF00_REG000;
        again->show();
        chooseType(again->edHHPJLX, QStringLiteral("门诊收据"));
        again->CBZFDQPJ->setChecked(false);
        again->edPJXH00_1->setText(QString::fromLatin1(c.typed));
        DialogHook::clear();
        click(again, "BtnConfirm");
        // A single box means the refusal came instead of the question. It is an ASSERT because
        // first() needs a non-empty list.
        ASSERT_EQ(DialogHook::shown().size(), 1);
        EXPECT_EQ(DialogHook::shown().first().text, QString::fromUtf8(c.message));
        EXPECT_EQ(again->edPJXH00_1->text(), "9000002");
        again->close();
    }
}

TEST_F(ReceiptWindows, TheSwapExchangesTwoPrintedSerialsOfOneBatch) {
    // Writes a printed paper of type 9 straight into book 901 for operator 1. The sheet goes to
    // JKDID0, where 0 means not handed in yet.
    const auto paper = [](const char* serial, const char* name, int sheet) {
        testdb::exec(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000, XM0000, JKDID0) "
                                    "values (nextval('SQ_SF_PJSYQK_PJH000'), 9, '%1', 901, 1, '%2', %3)")
                         .arg(QString::fromLatin1(serial), QString::fromUtf8(name))
                         .arg(sheet));
        testdb::exec("call kv_pj_complete_papers()");
    };
    paper("9000001", "甲", 0);
    paper("9000002", "乙", 0);
    paper("9000003", "丙", 55);
    // The papers above were inserted without taking serials from the book, so its current serial
    // is moved past 9000003 by hand.
    testdb::exec("update BM_PJLYQK set PJDQH0 = '9000004' where PJLYID = 901");
    // the swap lists the book types only: type 9 is offered here under its name for the test
    TfrmZYSF_PJXHZH_REG000 w;
    w.show();
    EXPECT_EQ(w.Label1->text(), "注意:互换的票据序号应属于同一个操作员( 演示收费员 )!");
    EXPECT_EQ(w.edHHPJLX->itemText(0), "");
    w.edHHPJLX->addItem(QStringLiteral("门诊收据"), 9);
    // Each case passes the checks of the cases before it, so the order of the rows follows the
    // order of the window's checks. A single space counts as empty, and 00009000002 is not found
    // although 9000002 exists, so serials are compared as text and not as numbers. The last pair
    // is refused because the hand-in numbers differ, 0 against 55.
    const struct { const char* type; const char* a; const char* b; const char* box; } refused[] = {
        {"", "9000001", "9000002", "提示:请输入要互换的票据类型!"},
        {"门诊收据", " ", "9000002", "提示:请输入要互换的票据序号a!"},
        {"门诊收据", "9000001", "", "提示:请输入要互换的票据序号b!"},
        {"门诊收据", "123", "9000002", "提示:未找到您输入的互换的票据序号a(123)对应的信息，请重新输入！"},
        {"门诊收据", "9000001", "00009000002", "提示:未找到您输入的互换的票据序号b(00009000002)对应的信息，请重新输入！"},
        {"门诊收据", "9000001", "9000003",
         "提示:要互换的票据不属于同一批上缴的票据，请重新输入票据序号！\n\r互换的票据序号a的上缴号:0互换的票据序号b的上缴号:55"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.box);
        DialogHook::clear();
        chooseType(w.edHHPJLX, QString::fromUtf8(c.type));
        w.edPJXH00_1->setText(QString::fromLatin1(c.a));
        w.edPJXH00_2->setText(QString::fromLatin1(c.b));
        click(&w, "BtnConfirm");
        EXPECT_EQ(ShownBoxes(), QString::fromUtf8(c.box));
    }
    DialogHook::clear();
    chooseType(w.edHHPJLX, QStringLiteral("门诊收据"));
    w.edPJXH00_1->setText(QStringLiteral("9000001"));
    w.edPJXH00_2->setText(QStringLiteral("9000002"));
    DialogHook::pushAnswer(true);
    click(&w, "BtnConfirm");
    EXPECT_EQ(ShownBoxes(), QStringLiteral("互换确认:确定要将票据序号: 9000001 与 9000002 进行互换吗?\n恭喜:恭喜，您已成功互换了票据序号！"));
    EXPECT_EQ(w.edXM0000_1->text(), "甲");
    EXPECT_EQ(w.edXM0000_2->text(), "乙");
    // The papers keep their names and trade serials: 甲 goes from 9000001 to 9000002 and 乙 the
    // other way. JKDID0 = 0 leaves out 丙, whose sheet is 55.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(XM0000, PJXH00), ',' order by XM0000) from SF_PJSYQK "
                             "where PJLYID = 901 and JKDID0 = 0"),
              "乙9000001,甲9000002");
}

TEST_F(ReceiptWindows, TheStartUpCheckPassesOnlyOnEveryNumberAsTheComputerHasIt) {
    // the cashier's books of the checked types (slips, invoices, prepayment receipts) of his branch
    TfrmMZSF_PJSYHD d;
    d.show();
    ASSERT_EQ(d.SGrid1->rowCount(), 3);
    // Column 2 holds the serials the computer has and column 3 what the cashier types. Hidden
    // cells can still be read through item(), which is how the test learns the right answers.
    EXPECT_TRUE(d.SGrid1->isColumnHidden(2));
    const auto typed = [&](int row, const QString& text) { d.SGrid1->item(row, 3)->setText(text); };
    QStringList current;
    for (int r = 0; r < 3; ++r) current << d.SGrid1->item(r, 2)->text();
    // a number without its leading zeros does not match; only that row is cleared
    typed(0, current[0]);
    typed(1, current[1].mid(1));
    typed(2, current[2]);
    click(&d, "Button1");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().text, "输入单据号与电脑当前单据号有出入，请重新核对!");
    EXPECT_EQ(d.SGrid1->item(1, 3)->text(), "");
    EXPECT_EQ(d.SGrid1->item(0, 3)->text(), current[0]);
    EXPECT_FALSE(d.result() == QDialog::Accepted);
    // Button3 reveals the computer's serials, at a width of 90.
    click(&d, "Button3");
    d.grab().save(QStringLiteral("/tmp/kvbook-check.png"));
    EXPECT_FALSE(d.SGrid1->isColumnHidden(2));
    EXPECT_EQ(d.SGrid1->columnWidth(2), 90);
    // Rows 0 and 2 still hold their correct entries after the refusal, so correcting row 1 is
    // enough to pass.
    typed(1, current[1]);
    click(&d, "Button1");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(TerminationRequested());

    // Cancelling the check asks the whole program to end, while passing it does not. The flag was
    // reset in SetUp and checked just above, so only this click can have set it.
    TfrmMZSF_PJSYHD cancelled;
    cancelled.show();
    click(&cancelled, "Button2");
    EXPECT_TRUE(TerminationRequested());
}

TEST_F(ReceiptWindows, RequisitionsAreAddedInPiecesAndOnlyOpenOnesDeleted) {
    TfrmMZSF_PJSQ w;
    EXPECT_EQ(w.AdvEdtPJK->text(), "示范一院");
    ASSERT_GT(w.AdvCmbPJLX->count(), 0);
    EXPECT_EQ(w.AdvGrdPJSQ->item(0, 6)->text(), "申领");  // the demo's newest first
    chooseType(w.AdvCmbPJLX, QStringLiteral("门诊发票"));
    EXPECT_EQ(w.AdvCmbPJDW->count(), 3);
    EXPECT_EQ(w.AdvCmbPJDW->currentText(), "本");
    w.AdvEdtSL->setText(QStringLiteral("2"));
    click(&w, "BtnConfirm");
    // Index 2 is the unit 张, single sheets, where the default 本 is whole books.
    w.AdvCmbPJDW->setCurrentIndex(2);
    click(&w, "BtnConfirm");
    // The first entry reads 2, 本, 200 sheets at 100 to a book, the purpose text, state 0 and
    // applicant 1. The second has the same quantity in 张 and so only 2 sheets. SLPJID > 3 leaves
    // out the requisitions that were there before.
    EXPECT_EQ(testdb::scalar("select string_agg(concat(m.SL0000, m.DW0000, m.FS0000, h.SLZY00, h.SQZT00, h.SLR000), ',' "
                             "order by h.SLPJID) from PJ_SLB000 h join PJ_SLMXB0 m on m.SLPJID = h.SLPJID where h.SLPJID > 3"),
              "2本200门诊发票领用申请01,2张2门诊发票领用申请01");
    EXPECT_EQ(w.AdvGrdPJSQ->item(0, 2)->text(), "2");
    EXPECT_EQ(w.AdvGrdPJSQ->item(0, 3)->text(), "张");
    // a quantity no column holds is refused plainly
    w.AdvEdtSL->setText(QStringLiteral("1000000000000"));
    click(&w, "BtnConfirm");
    EXPECT_EQ(DialogHook::shown().last().text, "份数超出范围,请重新输入!");
    // the newest one goes; an issued one stays
    w.AdvGrdPJSQ->setCurrentCell(0, 0);
    DialogHook::pushAnswer(true);
    click(&w, "BtnCancel");
    EXPECT_EQ(testdb::scalar("select count(*) from PJ_SLB000 where SLPJID > 3"), "1");
    int issued = -1;
    // The row is looked up by its status text, and cells may be null. If none matches, issued
    // stays -1 and the ASSERT stops the test before a row is selected.
    for (int r = 0; r < w.AdvGrdPJSQ->rowCount(); ++r)
        if (w.AdvGrdPJSQ->item(r, 6) && w.AdvGrdPJSQ->item(r, 6)->text() == QStringLiteral("出库")) issued = r;
    ASSERT_GE(issued, 0);
    w.AdvGrdPJSQ->setCurrentCell(issued, 0);
    DialogHook::clear();
    // A yes is queued, so a missing confirmation cannot be what keeps the issued row; its state
    // has to.
    DialogHook::pushAnswer(true);
    click(&w, "BtnCancel");
    EXPECT_EQ(DialogHook::shown().last().text, "只能删除申领状态的票据领用申请!");
    EXPECT_EQ(testdb::scalar("select count(*) from PJ_SLB000 where SQZT00 = '1'"), "1");
}

TEST_F(ReceiptWindows, TheBookDialogIssuesEditsAndDeletesABook) {
    // The database connection and the login session are switched together, so that both name
    // operator 9 as the one handing out the books.
    connectAs(9);
    LoginSession.OperatorId = 9;
    // The holder is saved by the number in edZWXM00, not by the name in edPJSYR0: 211 is what
    // later stands in the PJSYR0 column.
    const auto fill = [](TfrmZYSF_PJGL00_Edit00& d, const char* first, const char* last) {
        d.edPJLXMC->setCurrentIndex(d.edPJLXMC->findText(QStringLiteral("收费员缴款单")));
        d.edPJQSH0->setText(QString::fromLatin1(first));
        d.edPJZZH0->setText(QString::fromLatin1(last));
        d.edPJDQH0->setText(QString::fromLatin1(first));
        d.edPJSYR0->setText(QStringLiteral("周敏"));
        d.edZWXM00->setText(QStringLiteral("211"));
    };
    {
        TfrmZYSF_PJGL00_Edit00 d;
        d.SetMode(QStringLiteral("添加"));
        EXPECT_EQ(d.btnOK->text(), "添加(&A)");
        EXPECT_EQ(d.OperationFlag, "1");
        EXPECT_EQ(d.Edt_YYID00->text(), "001");
        EXPECT_FALSE(d.edPJSSFY->isEnabled());
        EXPECT_FALSE(d.btnOK->isEnabled());
        fill(d, "5200001", "5200250");
        EXPECT_TRUE(d.btnOK->isEnabled());
        // SF_PJGDZS must be a whole number above 0
        for (const char* bad : {"0", "abc"}) {
            DialogHook::clear();
            // The parameter is read at the click and not when the dialog is built, so one dialog
            // can be refused twice and then succeed with 100.
            LoadedParameters.SF_PJGDZS = QString::fromLatin1(bad);
            click(&d, "btnOK");
            ASSERT_EQ(DialogHook::shown().size(), 1);
            EXPECT_TRUE(DialogHook::shown().first().text.contains(QStringLiteral("系统参数(SF_PJGDZS)设置有误,请重新设置!")));
        }
        LoadedParameters.SF_PJGDZS = QStringLiteral("100");
        DialogHook::clear();
        click(&d, "btnOK");
        // Both ends count: 5200250 - 5200001 + 1 = 250 serials, at 100 to a book 2.5 books.
        EXPECT_EQ(ShownBoxes(), "提示:本次领用收费员缴款单共2.5本");
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_GT(d.BookId, 100000);
    }
    // The newest book has the highest id; the edit and delete blocks below work on it.
    const QString id = testdb::scalar("select max(PJLYID) from BM_PJLYQK");
    // The joined value reads holder 211, first serial 5200001, last serial 5200250, branch 1 and
    // in-use mark Y. The branch appears as 001 in the dialog but is stored as 1.
    EXPECT_EQ(testdb::scalar("select concat(PJSYR0, PJQSH0, PJZZH0, YYID00, SYBZ00) from BM_PJLYQK where PJLYID = " + id),
              "211520000152002501Y");
    {
        // an overlap stays in the dialog with the procedure's message
        TfrmZYSF_PJGL00_Edit00 d;
        d.SetMode(QStringLiteral("添加"));
        fill(d, "5200100", "5200199");
        DialogHook::clear();
        click(&d, "btnOK");
        // The count box comes first and the failure second, so the overlap is found only on
        // saving. The range 5200100-5200199 lies wholly inside the book issued above.
        ASSERT_EQ(DialogHook::shown().size(), 2);
        EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
        EXPECT_EQ(DialogHook::shown().last().text, "号码段与已领用的票据(5200001-5200250)重叠,请重新输入!");
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    {
        TfrmZYSF_PJGL00_Edit00 d;
        d.SetMode(QStringLiteral("修改"));
        EXPECT_EQ(d.btnOK->text(), "修改(&E)");
        // Editing and deleting act on the book named by BookId, which the caller has to set; in
        // add mode the dialog fills it in itself.
        d.BookId = id.toLongLong();
        fill(d, "5200001", "5200300");
        d.Edt_YYID00->setText(QStringLiteral("001"));  // the stock window fills the branch
        d.edPJDQH0->setText(QStringLiteral("5200010"));
        // leaving the first serial keeps a current serial that is set
        d.edPJQSH0->setFocus();
        d.edPJZZH0->setFocus();
        EXPECT_EQ(d.edPJDQH0->text(), "5200010");
        DialogHook::clear();
        click(&d, "btnOK");
        EXPECT_EQ(ShownBoxes(), "提示:本次领用收费员缴款单共3本");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(testdb::scalar("select concat(PJZZH0, PJDQH0) from BM_PJLYQK where PJLYID = " + id), "52003005200010");
    {
        TfrmZYSF_PJGL00_Edit00 d;
        d.SetMode(QStringLiteral("删除"));
        EXPECT_EQ(d.btnOK->text(), "删除(&D)");
        EXPECT_FALSE(d.edPJQSH0->isEnabled());
        d.BookId = id.toLongLong();
        // setEditText puts the name in without selecting a list entry, unlike fill, which picks
        // the type by index.
        d.edPJLXMC->setEditText(QStringLiteral("收费员缴款单"));
        d.edPJQSH0->setText(QStringLiteral("5200001"));
        d.edPJZZH0->setText(QStringLiteral("5200300"));
        d.edPJDQH0->setText(QStringLiteral("5200010"));
        d.edPJSYR0->setText(QStringLiteral("周敏"));
        d.edZWXM00->setText(QStringLiteral("211"));
        DialogHook::clear();
        click(&d, "btnOK");
        EXPECT_EQ(ShownBoxes(), "提示:本次领用收费员缴款单共3本");
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(testdb::scalar("select count(*) from BM_PJLYQK where PJLYID = " + id), "0");
}

TEST_F(ReceiptWindows, TheHolderConfirmsAnIssueWithHisOwnPassword) {
    connectAs(9);
    LoginSession.OperatorId = 9;
    LoadedParameters.ZY_PJLYXYLYQR = QStringLiteral("Y");
    TfrmZYSF_PJGL00_Edit00 d;
    d.SetMode(QStringLiteral("添加"));
    d.edPJLXMC->setCurrentIndex(d.edPJLXMC->findText(QStringLiteral("收费员缴款单")));
    d.edPJQSH0->setText(QStringLiteral("5200001"));
    d.edPJZZH0->setText(QStringLiteral("5200100"));
    d.edPJDQH0->setText(QStringLiteral("5200001"));
    d.edPJSYR0->setText(QStringLiteral("演示收费员"));
    // The holder is operator 1 while operator 9 is logged in, so the name shown for confirmation
    // must come from the book's holder and not from the session.
    d.edZWXM00->setText(QStringLiteral("1"));
    QString shownName;
    // Drivers are used up one per box in the order they were queued. Without this empty one the
    // next driver would meet the count box and its cast would give null.
    DialogHook::pushDriver([](QWidget*) {});  // the count box before it
    DialogHook::pushDriver([&](QWidget* w) {
        auto* c = qobject_cast<TfrmZYSF_CZYQR0*>(w);
        ASSERT_NE(c, nullptr);
        shownName = c->edUserName->text();
        c->edPassword->setText(QStringLiteral("wrong"));
        QTest::mouseClick(c->BtnConfirm, Qt::LeftButton);
        // A wrong password leaves the confirmation open for another try, so Cancel is needed to
        // end it and let the click on btnOK return.
        EXPECT_TRUE(c->isVisible());
        QTest::mouseClick(c->BtnCancel, Qt::LeftButton);
    });
    click(&d, "btnOK");
    // The name is set only inside the driver, so this also proves that the confirmation window
    // appeared.
    EXPECT_EQ(shownName, "演示收费员");
    EXPECT_TRUE(ShownBoxes().contains(QStringLiteral("提示:您所输入的口令不对,请重新输入!")));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // Newly issued books get ids from 100001 upwards, so a count of 0 means nothing was saved
    // after the cancelled confirmation.
    EXPECT_EQ(testdb::scalar("select count(*) from BM_PJLYQK where PJLYID >= 100001"), "0");
}

}  // namespace

}  // namespace test_receiptwindows
