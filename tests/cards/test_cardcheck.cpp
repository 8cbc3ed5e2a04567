// The card check of the business windows over the demo cards, the card edit set-up and the small
// card queries.
#include "cardfixture.h"
#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "foundation/loadedparameters.h"

#include "foundation/text/gbk.h"

#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace test_cardcheck {

using cardtest::CardTest;

// Each case starts with an emptied hook and its own reader scenario, so the dialog list belongs to
// that one read. The cases differ in how far the check gets: 1000001000099 fails at the card
// lookup, the next-to-last group at the card's state, and 1000002000007 gets past the state but
// has no account.
TEST_F(CardTest, CheckAcceptsOnlyValidCardsWithAnAccount) {
    struct Case {
        const char* card;
        const char* message;  // empty: accepted
    } cases[] = {
        {"1000001000001", ""},
        {"1000001000005", "此IC卡是空白卡！"},
        {"1000001000003", "此IC卡是挂失卡！"},
        {"1000001000004", "此IC卡是作废卡！"},
        {"1000001000006", "此IC卡已退，请回收初始化！"},
        {"1000001000099", "在数据库中不存在此IC卡,请入库登记！"},
        {"1000002000007", "系统查找不到该病人的账户信息!"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        cardInReader(c.card);
        // The preset text shows that the out parameter is overwritten on a refusal too: for
        // 1000001000005 both the return value and `out` must come back empty, not as "stale".
        QString out = "stale";
        const QString got = ReadCardChecked("1", out);
        const bool accepted = !*c.message;
        EXPECT_EQ(got, accepted ? QString(c.card) : QString()) << c.card;
        EXPECT_EQ(out, got) << c.card;
        EXPECT_EQ(shownTexts(), accepted ? QStringList() : QStringList{QString::fromUtf8(c.message)}) << c.card;
        EXPECT_EQ(CheckedCard.CardNo, c.card) << "the number read stays even when refused";
    }
    // The card's patient is known once the card was found.
    cardInReader("1000001000003");
    // 1000001000003 is the lost card refused in the loop, yet its patient 3 is filled in: the
    // record is loaded before its state is judged.
    QString out;
    ReadCardChecked("1", out);
    EXPECT_EQ(CheckedCard.PatientId, "3");
}

TEST_F(CardTest, FrozenAccountAsksAndReadFailureIsShown) {
    cardInReader("1000001000002");
    QString out;
    // The answer must be queued before the call, because the hook answers the question inside
    // ReadCardChecked. No gives an empty number; Yes lets the same card through with its patient.
    DialogHook::pushAnswer(false);
    EXPECT_EQ(ReadCardChecked("1", out), "");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "确认");
    EXPECT_EQ(DialogHook::shown()[0].text, "该持卡病人的账户状态不是有效的状态,是否继续?");
    DialogHook::pushAnswer(true);
    EXPECT_EQ(ReadCardChecked("1", out), "1000001000002");
    EXPECT_EQ(CheckedCard.PatientId, "2");

    DialogHook::clear();
    reader("[card]\nkind=SLE4442\ncardno=1000001000001\nstate=removed\n");
    EXPECT_EQ(ReadCardChecked("1", out), "");
    const auto shown = DialogHook::shown();
    // The failed read shows two dialogs, and the general failure notice is the second, hence index
    // 1 below.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].title, "提示");
    EXPECT_EQ(shown[1].text, "读卡操作失败,请稍候再试!");
    EXPECT_EQ(shown[1].icon, IconQuestion);
    // The scenario still names a card number, so this also shows that a failed read leaves no
    // number behind for code that looks at CardReadState later.
    EXPECT_TRUE(CardReadState.CardNo.isEmpty());
}

TEST_F(CardTest, RecordCheckAndCardOfThePatient) {
    cardInReader("1000001000003");
    QString out;
    // The same lost card that ReadCardChecked refuses is returned here without a dialog; its state
    // 2 is handed on in CheckedCard.
    EXPECT_EQ(ReadCardRecordChecked("1", out), "1000001000003") << "any state; the caller judges it";
    EXPECT_EQ(CheckedCard.State, 2);
    EXPECT_EQ(CheckedCard.InnerNo, "M000003") << "the face number";
    EXPECT_EQ(CheckedCard.PatientId, "3");

    EXPECT_EQ(GetPatientCardNo(1), "1000001000001");
    EXPECT_EQ(GetPatientCardNo(3), "") << "a lost card is no valid card";
    EXPECT_TRUE(PatientHasActiveCard("5"));
    EXPECT_FALSE(PatientHasActiveCard("3"));
    // The id is passed as text, and text that is no plain id must find nothing instead of widening
    // the search to other patients' cards.
    EXPECT_FALSE(PatientHasActiveCard("1 or 1=1"));
    EXPECT_EQ(GetPatientCardClass("1"), 1);
    EXPECT_EQ(GetPatientCardClass("5"), 2);
    EXPECT_EQ(GetPatientCardClass("3"), 0);
    EXPECT_FALSE(IsRegistrationCategoryZero("000000000001"));
    // The same number gives false before this update and true after it, so the answer follows the
    // patient's row and is not remembered from the first call.
    ExecSql("update SF_BRXXB0 set LBBH00 = '0' where GHH000 = '000000000001'");
    EXPECT_TRUE(IsRegistrationCategoryZero("000000000001"));
    EXPECT_FALSE(IsRegistrationCategoryZero("' or '1'='1"));

    // Card 1000001000001 is patient 1's own. Patient 3 has just a lost card, for which
    // GetPatientCardNo gives "", and that counts as a match; patient 5 holds an active card, so
    // there a different number in the reader is refused.
    cardInReader("1000001000001");
    EXPECT_TRUE(CheckCardBelongsToPatient("1", "1"));
    EXPECT_TRUE(CheckCardBelongsToPatient("1", "3")) << "no valid card to compare";
    DialogHook::clear();
    EXPECT_FALSE(CheckCardBelongsToPatient("1", "5"));
    EXPECT_EQ(shownTexts(), QStringList{"此卡不是该病人的卡"});
}

TEST_F(CardTest, CardMatchesPatientBeforeSaving) {
    LoadedParameters.SF_COMMIT_READICK = "Y";
    CardReadState.Source = "CK";
    // No scenario has been written at this point, so the test folder holds no card to read; the
    // source "CK" alone has to let the patient through.
    EXPECT_TRUE(CheckCardMatchesPatient("6200001")) << "a swiped patient is not read again";
    cardInReader("1000001000001");
    CardReadState.Source = "ICK";
    EXPECT_TRUE(CheckCardMatchesPatient("1000001000001"));
    EXPECT_FALSE(CheckCardMatchesPatient("1000001000002"));
    EXPECT_EQ(DialogHook::shown().last().title, "卡非法");
    EXPECT_EQ(DialogHook::shown().last().text, "当前病人信息与IC卡信息不一致,请重新读卡再操作!");
    // The pair refused just above is tried again with the same card in the reader, so the changed
    // answer can come from this parameter alone.
    LoadedParameters.SF_COMMIT_READICK = "N";
    EXPECT_TRUE(CheckCardMatchesPatient("1000001000002"));
}

TEST_F(CardTest, CardEditFollowsTheKindsInUse) {
    QWidget form;
    auto* button = new QToolButton(&form);
    auto* edit = new QLineEdit(&form);
    // This width is the base of the later check: without the read button the edit grows from 100
    // to 152.
    edit->resize(100, 20);
    // The form has to be shown, since a child of a hidden window reports isVisible() as false
    // whatever the set-up did. The steps below build on each other: mixed kinds first, then "CK"
    // alone, then that row renamed to an IC kind.
    form.show();
    // Demo kinds: an IC kind and "CK" that may be typed.
    SetupCardEdit(button, edit);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(GetCardInputMode(), 2);
    ExecSql("update XT_XTCS00 set VALUE0 = 'N' where NAME00 = 'XT_SGLRKH'");
    EXPECT_EQ(GetCardInputMode(), 3);

    // Only magnetic kinds: no read button, the edit takes its place.
    ExecSql("delete from IC_KLDM00 where KLDH00 <> 'CK'");
    EXPECT_FALSE(HasIcCardKinds());
    SetupCardEdit(button, edit);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(edit->width(), 152);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    // No magnetic kind: the edit only shows what the reader read.
    ExecSql("update IC_KLDM00 set KLDH00 = 'SLE4442' where KLDH00 = 'CK'");
    EXPECT_EQ(GetCardInputMode(), 0);
    SetupCardControls(button, edit, QColor(Qt::gray));
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::gray));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

// The one-card reader: a card unknown here is fetched again through the interface program's
// one-card swipe, whose reply names the card.
TEST_F(CardTest, OneCardReaderFetchesTheCardThroughTheInterface) {
    TempFolder exchange;
    CurrentExchangeDir = exchange.path() + "/";
    LoginIniSettings.InsuranceDir = CurrentExchangeDir;
    LoginIniSettings.CardReaderModels = "Norvane-NH-YKT;";
    LoadCardReaderSettings();
    // The reader will give 1000001000077, which is stored here as the inner number and not as the
    // card number. The reply's " 880011 " is trimmed and gets the prefix "CPUK", which makes
    // CPUK880011, the card of patient 6.
    ExecSql("insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00) "
            "values ('CPUK880011', '1000001000077', 'YB-CPUK', '1', 6)");
    cardInReader("1000001000077");
    auto replyLater = [&](const QByteArray& body) {
        // ReadCardChecked waits for the reply inside the call, so the file has to be written by a
        // timer that fires during that wait. The body is captured by value because the caller's
        // temporary is gone by then; the folder outlives the timer and is taken by reference.
        QTimer::singleShot(300, [&exchange, body] { exchange.write("reply.txt", gbk::encode("[yktsk]\r\nreply=TRUE\r\n") + body); });
    };
    replyLater("success=TRUE\r\ncardid= 880011 \r\n");
    QString out;
    EXPECT_EQ(ReadCardChecked("1", out), "CPUK880011");
    EXPECT_EQ(CheckedCard.CardNo, "CPUK880011");
    EXPECT_EQ(CheckedCard.PatientId, "6");
    QFile request(QDir(exchange.path()).filePath("request.txt"));
    ASSERT_TRUE(request.open(QIODevice::ReadOnly));
    EXPECT_TRUE(request.readAll().startsWith("[yktsk]"));

    DialogHook::clear();
    // The exchange itself succeeds here (reply=TRUE) and the card is what gets refused
    // (success=FALSE); no number may be returned.
    replyLater("success=FALSE\r\nerror=卡已挂失\r\ncardstatus=挂失\r\n");
    EXPECT_EQ(ReadCardChecked("1", out), "");
    EXPECT_EQ(shownTexts().last(), "系统重新读取该病人的卡号失败!");

    // A card known here in state 1 needs no exchange.
    DialogHook::clear();
    cardInReader("CPUK880011");
    // With both numbers equal, what the reader gives matches the card directly. No reply is
    // scheduled for this read, so it can succeed only without an exchange.
    ExecSql("update IC_YHXX00 set ICKNBH = 'CPUK880011' where ICKH00 = 'CPUK880011'");
    EXPECT_EQ(ReadCardChecked("1", out), "CPUK880011");
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    CurrentExchangeDir.clear();
    LoginIniSettings.InsuranceDir.clear();
}

TEST_F(CardTest, InsertCardPrompt) {
    LoadedParameters.SF_SFSYYBYKT = "N";
    LoadedParameters.SF_SFSYYGKJ = "Y";
    // Three calls leave two texts: kind 3 shows no prompt. With SF_SFSYYBYKT at "Y" kind 1 becomes
    // silent as well.
    PromptInsertCard(1);
    PromptInsertCard(2);
    PromptInsertCard(3);
    EXPECT_EQ(shownTexts(), (QStringList{"请往读卡器中插入院内卡!", "请往读卡器中插入医保卡!"}));
    EXPECT_EQ(DialogHook::shown()[0].title, "确认");
    DialogHook::clear();
    LoadedParameters.SF_SFSYYBYKT = "Y";
    PromptInsertCard(1);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    LoadedParameters.SF_SFSYYGKJ = "Y";
}

}  // namespace test_cardcheck
