// Order entry's IC-card path, as fee entry runs it for a visit on account: the card read through
// the simulated reader finds the holder, and the visit number fee entry gave is looked up for him.
#include "../cards/cardfixture.h"

#include "orders/yjorderentrywindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace test_yjordercard {

class OrderEntryCard : public cardtest::CardTest {
protected:
    void card(const char* state) {
        dir.write("ICK_SIM.ini", QByteArray("[card]\nkind=SLE4442\ncardno=1000001000001\nstate=") + state + '\n');
    }
};

TEST_F(OrderEntryCard, TheCardFindsTheHolderAndTheVisitFeeEntryGave) {
    TfrmYJ_xmsq w;
    w.setProperty("VisitDeptNo", "2001");
    w.SetVisitNo("000000000001");  // 张三's visit on account
    card("in");
    QMetaObject::invokeMethod(&w, "ReadCardClick");
    EXPECT_EQ(w.Rules().Visit.patientId, 1);
    EXPECT_EQ(w.UMEdtZYHGHH->text(), "000000000001");
    EXPECT_EQ(w.Edtxm->text(), "张三");
    EXPECT_TRUE(w.Edtxm->isReadOnly());

    // at the save the card must still be his and in the reader: out, nothing is saved
    const auto saveBoxes = [&] {
        DialogHook::clear();
        w.BtnSave->click();
        QStringList r;
        for (const auto& s : DialogHook::shown()) r << s.text;
        return r;
    };
    card("out");
    EXPECT_TRUE(saveBoxes().contains("无卡不能保存！"));
    card("in");
    EXPECT_FALSE(saveBoxes().contains("无卡不能保存！")) << "past the card, the next check stops it";

    // typed by number, the same holder must read his card
    w.UMEdtZYHGHH->setText("000000000001");
    DialogHook::clear();
    w.UMEdtZYHGHHKeyDown(Qt::Key_Return);
    EXPECT_EQ(w.Rules().Visit.patientId, 0);
    bool told = false;
    for (const auto& s : DialogHook::shown()) told = told || s.text == QStringLiteral("持卡门诊病人必须读卡！");
    EXPECT_TRUE(told);

    // no card in the reader: the reader's refusal, no visit
    card("out");
    DialogHook::clear();
    QMetaObject::invokeMethod(&w, "ReadCardClick");
    EXPECT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(w.Edtxm->text().isEmpty());
}

}  // namespace test_yjordercard
