// Card-reader settings: the parsers of the [ICK] texts, the settings loaded at login and the
// settings window written back to Login.INI.
#include "cardfixture.h"
#include "cards/cardreadersettings.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardreader {

using cardtest::CardTest;

// ParseComPorts also sets the shared ReaderCount, so the count is checked right after each call.
// An entry that is no number still counts as a reader: "2;x;" gives ports 2 and 1. Entries past
// the fourth are dropped and unused places stay 0.
TEST(CardReaderParsers, ComPortsAndModels) {
    struct Case {
        const char* text;
        std::array<int, 4> ports;
        int count;
    } cases[] = {
        {"2;x;", {2, 1, 0, 0}, 2},
        {"1;2;3;4;5;6;", {1, 2, 3, 4}, 4},
        {"100;", {100, 0, 0, 0}, 1},
        {"", {0, 0, 0, 0}, 0},
        {"3;7", {3, 0, 0, 0}, 1},  // text after the last ";" is ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseComPorts(c.text), c.ports) << c.text;
        EXPECT_EQ(CardReaderState.ReaderCount, c.count) << c.text;
    }
    // The parser keeps the blanks around " MW-CPU "; trimming is left to LoadCardReaderSettings,
    // as the login test shows.
    const taICKJ models = ParseReaderModels("MW-RD-Norvane; MW-CPU ;a;b;c;");
    EXPECT_EQ(models[0], "MW-RD-Norvane");
    EXPECT_EQ(models[1], " MW-CPU ") << "entries are kept unchanged";
    EXPECT_EQ(models[3], "b");
}

TEST_F(CardTest, KindListsExpandWildcardsAndDropUnknownKinds) {
    // Only the kinds named here and the demo's health card: the demo hospital has more.
    ExecSql("delete from IC_KLDM00 where KLDH00 not in ('SLE4442', 'CK', 'YB-CPUK', 'YB-XMJK')");
    // The wildcards must pick up YB-SFZH, while OLDIC and JMCK must appear in no list, even when
    // named outright.
    ExecSql("insert into IC_KLDM00 values ('YB-SFZH','身份证医保','1','SFZH','4'), "
                 "('OLDIC','停用IC卡','0',null,'0'), ('JMCK','加密磁卡','0',null,'5')");
    // Each inner list belongs to one reader and is closed by "END". An empty section yields a list
    // of just "END", so the readers after it keep their positions.
    struct Case {
        const char* text;
        QList<QStringList> lists;
    } cases[] = {
        {"ALL,CK;", {{"SLE4442", "YB-CPUK", "YB-SFZH", "YB-XMJK", "END"}}},
        {"YB-ALL;SLE4442;", {{"YB-CPUK", "YB-SFZH", "YB-XMJK", "END"}, {"SLE4442", "END"}}},
        {"YY-ALL,OLDIC,JMCK;", {{"SLE4442", "END"}}},
        {"SLE4442;;YB-CPUK;", {{"SLE4442", "END"}, {"END"}, {"YB-CPUK", "END"}}},
    };
    for (const Case& c : cases) {
        const taaICKL lists = ParseCardKindLists(c.text);
        // value(r) gives an empty list past the end, so a reader without a section must have no
        // entries at all, not even "END".
        for (int r = 0; r < 4; ++r) EXPECT_EQ(lists[r], c.lists.value(r)) << c.text << " reader " << r;
    }
    // Kinds dropped so far raised no dialog, because another kind was left in the list or the
    // section was empty. The next call names two sections without a usable kind, yet exactly one
    // message is expected.
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    ParseCardKindLists("XX;OLDIC;SLE4442;");
    EXPECT_EQ(shownTexts(), QStringList{"该ICKL卡类型在数据库中不存在"});
}

TEST_F(CardTest, CombinedReaderAtLogin) {
    LoginIniSettings.CardPorts = "1;2;";
    LoginIniSettings.CardReaderModels = "NORVANE-750; MW-RD-Norvane ;";
    LoginIniSettings.PatientCardKinds = "SLE4442;SLE4442;";
    LoadCardReaderSettings();
    // The combined reader stands before another reader here, a place where it is not allowed, so
    // loading replaces it with MW-CPU. The cleaned list, without blanks, also goes back into
    // LoginIniSettings.
    EXPECT_EQ(CardReaderState.Models[0], "MW-CPU");
    EXPECT_EQ(CardReaderState.CurrentModel, "MW-CPU");
    EXPECT_EQ(LoginIniSettings.CardReaderModels, "MW-CPU;MW-RD-Norvane;");
    EXPECT_EQ(CardReaderState.KindLists[0], (QStringList{"SLE4442", "END"}));

    LoginIniSettings.CardPorts = "1;";
    LoginIniSettings.CardReaderModels = "NORVANE-750;";
    LoadCardReaderSettings();
    // PatientCardKinds is still "SLE4442;SLE4442;" from above. As the only reader the combined one
    // is kept, but it does not take SLE4442, so its list becomes YB-CPUK.
    EXPECT_EQ(CardReaderState.KindLists[0], (QStringList{"YB-CPUK", "END"}));
    EXPECT_EQ(CardReaderState.TryKinds[0], "YB-CPUK");
    EXPECT_EQ(CardReaderState.TryKinds[1], "END");

    // A list that starts with a kind the combined reader reads keeps that kind, and only that one.
    LoginIniSettings.PatientCardKinds = "YB-CPUK,SLE4442;";
    LoadCardReaderSettings();
    EXPECT_EQ(CardReaderState.KindLists[0], (QStringList{"YB-CPUK", "END"}));
    EXPECT_EQ(CardReaderState.TryKinds[1], "END");
}

TEST_F(CardTest, SettingsWindowWritesTheIckSection) {
    // This leaves just two insurance kinds, which the exact count for cbKind2 below depends on.
    ExecSql("delete from IC_KLDM00 where KLDH00 not in ('SLE4442', 'CK', 'YB-CPUK', 'YB-XMJK')");
    LoginIniSettings.ReaderInInterface = "1";
    // No control is touched for this value; it is set to check that OK writes it out along with
    // the edited ones.
    LoginIniSettings.StaffCardKind2 = "CK";
    TfrmICK_DKJXX w;
    w.show();
    auto* tabs = w.findChild<QTabWidget*>("tabReaders");
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_EQ(w.findChild<QComboBox*>("cbCOMIN")->currentText(), "占用");
    // The combined reader is offered only on the last configured reader and beyond.
    auto models = [&](int n) {
        // Collects the codes kept as item data, since the visible text may differ from them.
        QStringList codes;
        auto* box = w.findChild<QComboBox*>(QStringLiteral("cbModel%1").arg(n));
        for (int i = 0; i < box->count(); ++i) codes << box->itemData(i).toString();
        return codes;
    };
    EXPECT_TRUE(models(1).contains("NORVANE-750"));
    // The index is one less than the number of readers, so 1 means two readers.
    w.findChild<QComboBox*>("cbReaderCount")->setCurrentIndex(1);
    EXPECT_EQ(CardReaderState.ReaderCount, 2) << "the count takes effect at once";
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(models(1).contains("NORVANE-750"));
    EXPECT_TRUE(models(2).contains("NORVANE-750"));
    // A combined reader offers insurance kinds only.
    auto* model2 = w.findChild<QComboBox*>("cbModel2");
    // The model has to be chosen first, because the kinds offered in cbKind2 follow from it.
    model2->setCurrentIndex(model2->findData("NORVANE-750"));
    auto* kind2 = w.findChild<QComboBox*>("cbKind2");
    ASSERT_EQ(kind2->count(), 2);
    EXPECT_EQ(kind2->itemData(0).toString(), "YB-CPUK");
    EXPECT_EQ(kind2->itemData(1).toString(), "YB-XMJK");

    // Back to one reader, so that COM, ICKJ and BRKL are each written with a single entry.
    w.findChild<QComboBox*>("cbReaderCount")->setCurrentIndex(0);
    // The USB button stands for port 100, the value expected in the file and in CurrentPort.
    QTest::mouseClick(w.findChild<QRadioButton*>("rbPort1_USB"), Qt::LeftButton);
    auto* model1 = w.findChild<QComboBox*>("cbModel1");
    model1->setCurrentIndex(model1->findData("MW-RD-Norvane"));
    auto* kind1 = w.findChild<QComboBox*>("cbKind1");
    kind1->setCurrentIndex(kind1->findData("SLE4442"));
    w.findChild<QComboBox*>("cbCOMIN")->setCurrentIndex(0);
    QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);

    // Reading the file again checks what was really written, not the settings in memory. The
    // default "?" tells a missing key from an empty one, which is how COMIN is shown to be absent.
    IniFile ini(LoginIniPath());
    EXPECT_EQ(ini.ReadString("ICK", "COM", "?"), "100");
    EXPECT_EQ(ini.ReadString("ICK", "ICKJ", "?"), "MW-RD-Norvane");
    EXPECT_EQ(ini.ReadString("ICK", "BRKL", "?"), "SLE4442");
    EXPECT_EQ(ini.ReadString("ICK", "YGKL2", "?"), "CK");
    EXPECT_EQ(ini.ReadString("ICK", "COMIN", "?"), "?") << "the port flag stays in memory";
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "0");
    // The new settings are in force as soon as OK is clicked, without another login.
    EXPECT_EQ(CardReaderState.CurrentPort, 100);
    EXPECT_EQ(CardReaderState.TryKinds[0], "SLE4442");
}

TEST_F(CardTest, SettingsWindowCancelWritesNothing) {
    {
        // The inner block destroys the window before the checks, so a write made while closing
        // would be noticed too.
        TfrmICK_DKJXX w;
        w.findChild<QComboBox*>("cbReaderCount")->setCurrentIndex(2);
        QTest::mouseClick(w.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    }
    EXPECT_FALSE(QFile::exists(LoginIniPath()));
    EXPECT_EQ(CardReaderState.ReaderCount, 3) << "a count chosen before stays in memory";
}

}  // namespace test_cardreader
