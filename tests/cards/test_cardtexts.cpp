// Card texts of 10,000 bytes, from the card reader and from a magnetic swipe: refused with the
// reader's message, nothing of them kept as the card read.
#include "cardfixture.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace test_cardtexts {

using cardtest::CardTest;

TEST_F(CardTest, CardTextsOfTenThousandBytesAreRefused) {
    const QByteArray longNumber(10000, '1');
    QString kind;
    for (const QByteArray& field : {QByteArray("cardno="), QByteArray("cardno=1000001000001\ninnerno=")}) {
        DialogHook::clear();
        reader("[card]\nkind=SLE4442\n" + field + longNumber + "\n");
        EXPECT_FALSE(ReadCardNumber("1", kind)) << field.constData();
        EXPECT_EQ(shownTexts().size(), 1) << field.constData();
        EXPECT_TRUE(CardReadState.CardNo.isEmpty() && CardReadState.InnerNo.isEmpty()) << field.constData();
    }

    // The same from a magnetic reader typing into the card edit.
    QLineEdit edit;
    DialogHook::clear();
    int key = Qt::Key_Semicolon;
    ReadPatientCard("1", "1", &edit, key);
    edit.setText(QString::fromLatin1(";" + longNumber + "="));
    CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-20);
    key = Qt::Key_Return;
    EXPECT_FALSE(ReadPatientCard("1", "1", &edit, key));
    EXPECT_EQ(shownTexts(), QStringList{"该卡为非法卡！"});
    EXPECT_TRUE(CardReadState.CardNo.isEmpty() && CardReadState.PatientId.isEmpty());
}

}  // namespace test_cardtexts
