// What the charge and payment entries refuse of what no desk can mean, each with its message and
// nothing written: NULL, negative or overflowing prices, quantities and totals, a line amount that
// is not price × quantity, a patient that is not there, texts longer than their columns, payment
// lines that do not add up to what is due.
#include "entrycall.h"
#include "foundation/db/datamodule.h"
#include "testdb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace test_entryinputs {

const QStringList kWritten = {"BM_BRXXB0", "SF_BRFY00", "SF_FYMX00", "SF_JZB000", "SF_JZMX00", "SF_PJSYQK", "SF_BRJFB0"};

// One typed line: the chest X-ray at 45.00, with some of its keys replaced.
QString rowsWith(const QVariantMap& changes = {}) {
    QJsonObject row{{"xmbh", 1001}, {"xmmc", "胸部正位片"}, {"xmdw", "次"}, {"xmdj", 45}, {"xmsl", 1}, {"hjje", 45},
                    {"zfje", 45}, {"jzje", 0}, {"gfje", 0}, {"qzfje", 0}, {"kdks", 2001}, {"kdys", 201},
                    {"zxks", 2001}, {"zxys", 201}, {"sfydj", "1"}, {"zfbl", "1"}};
    for (auto i = changes.begin(); i != changes.end(); ++i) row[i.key()] = QJsonValue::fromVariant(i.value());
    return QString::fromUtf8(QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact));
}

// The fee desk's F12 for the cash patient 9811: one typed line, no documents, numbering off.
const testdb::EntryCall kCharge{
    "SP_SF_MZSF00_SAVE",
    {{"AD_CZY000", 1}, {"AS_CZYXM0", "演示收费员"}, {"AD_CZYKS0", 2001}, {"AD_SFCKBH", 1}, {"AD_SDRZH0", 0},
     {"AD_SDCKID", 1}, {"AS_BRXM00", "周八"}, {"AS_BRXB00", "男"}, {"AS_BRBLH0", "MZ9811"}, {"AD_MZID00", 0},
     {"AS_MZH000", "0"}, {"AS_JFLBMC", "门诊费用"}, {"AD_JFLBID", 0}, {"AD_BRFB00", 1}, {"AS_YBLB00", "0"},
     {"AS_YBBRLB", ""}, {"AS_SFYB00", "N"}, {"AS_SFQZF0", "N"}, {"AS_YJJXH0", "0"}, {"AD_ZFHJ00", "45"},
     {"AD_JZHJ00", "0"}, {"AD_GFHJ00", "0"}, {"AD_CASHDUE", "45"}, {"AD_CASHRND", "45"}, {"AS_ROWS", rowsWith()},
     {"AS_DOCS", "[]"}, {"AS_GHDJ", "[]"}, {"AS_ZYDJS0", "[]"}, {"AS_GHZXJ", "N"}, {"AD_LSCFH0", 0},
     {"AS_LSCFXM", "N"}, {"AS_LSCFGH", "N"}, {"AS_XGFB00", "N"}, {"AD_YFBBH0", 0}, {"AS_FBXGYY", ""},
     {"AS_XGZFBL", "N"}, {"AS_ZFBLYY", ""}, {"AD_OLDYB0", 0}, {"AS_GYBB00", "N"}, {"AS_GYSXH0", ""},
     {"AS_GYZH00", ""}, {"AS_GYXLB0", ""}, {"AD_YBSKYE", "0"}, {"AD_BRID00", 9811}},
    {"AD_BRID00", "AD_DJH000", "AD_JFDJH0", "AD_JZDH00", "AS_PJXH00", "AS_STEP", "AS_YHMSG0", "AS_SYSMSG"}};

class EntryInputs : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_PJHSC0';"
                     "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) values "
                     "(9811, 'MZ9811', '周八', '男', 1, '0') on conflict do nothing");
    }
    void TearDown() override {
        RollBackQuietly();
        DbTest::TearDown();
    }
    testdb::KeptParameters keptNumbering_{{"SF_PJHSC0"}};
};

TEST_F(EntryInputs, TheChargeRefusesWhatNoDeskCanMeanAndWritesNothing) {
    const QString tooLong(31, u'长');
    struct Case {
        const char* what;
        QVariantMap changes;
        const char* step;
        const char* message;
    } cases[] = {
        {"a line without a price", {{"AS_ROWS", rowsWith({{"xmdj", QVariant()}})}}, "SP_SF_FYMX00_REG000",
         "项目胸部正位片的单价不能为空!"},
        {"a negative price", {{"AS_ROWS", rowsWith({{"xmdj", -45}, {"hjje", -45}, {"zfje", -45}})}}, "SP_SF_FYMX00_REG000",
         "项目胸部正位片的单价不能为负数!"},
        {"a line without a quantity", {{"AS_ROWS", rowsWith({{"xmsl", QVariant()}})}}, "SP_SF_FYMX00_REG000",
         "项目胸部正位片的数量不能为空!"},
        {"a negative quantity", {{"AS_ROWS", rowsWith({{"xmsl", -1}, {"hjje", -45}, {"zfje", -45}})}},
         "SP_SF_FYMX00_REG000", "项目胸部正位片的数量不能为负数!"},
        {"an amount that is not price times quantity", {{"AS_ROWS", rowsWith({{"xmsl", 2}})}}, "SP_SF_FYMX00_REG000",
         "项目胸部正位片的金额与单价乘数量不符!"},
        {"a price beyond its column", {{"AS_ROWS", rowsWith({{"xmdj", 1e11}, {"hjje", 1e11}, {"zfje", 1e11}})}},
         "SP_SF_FYMX00_REG000", "项目胸部正位片的单价超出范围,请重新输入!"},
        {"an item name longer than its column", {{"AS_ROWS", rowsWith({{"xmmc", QString(101, u'片')}})}},
         "SP_SF_FYMX00_REG000", "项目名称太长,不能超过100个字!"},
        {"a negative other part the totals agree with",
         {{"AS_ROWS", rowsWith({{"zfje", 50}, {"gfje", -5}})}, {"AD_ZFHJ00", "50"}, {"AD_GFHJ00", "-5"},
          {"AD_CASHDUE", "50"}, {"AD_CASHRND", "50"}},
         "SP_SF_FYMX00_REG000", "项目胸部正位片的其它金额不能为负数!"},
        {"a patient that is not there", {{"AD_BRID00", 987654}}, "SP_SF_MZSF00_SAVE", "病人ID=987654不存在!"},
        {"no cash due", {{"AD_CASHDUE", QVariant()}}, "SP_SF_MZSF00_SAVE", "应收现金不能为空!"},
        {"a negative cash due", {{"AD_CASHDUE", "-45"}, {"AD_CASHRND", "-45"}}, "SP_SF_MZSF00_SAVE", "应收现金不能为负数!"},
        {"a total beyond its column", {{"AD_ZFHJ00", "1e15"}}, "SP_SF_MZSF00_SAVE", "现金合计超出范围,请重新输入!"},
        {"no total", {{"AD_JZHJ00", QVariant()}}, "SP_SF_MZSF00_SAVE", "记账合计不能为空!"},
        {"a name longer than its column", {{"AS_BRXM00", tooLong}}, "SP_SF_MZSF00_SAVE", "病人姓名太长,不能超过30个字!"},
    };
    const QString before = testdb::rowCounts(kWritten);
    for (const Case& c : cases) {
        StoredProc p = kCharge.make(c.changes);
        dm().ExecProc(p);
        EXPECT_EQ(p.Text("AS_STEP"), c.step) << c.what << ": " << p.Text("AS_YHMSG0").toStdString();
        EXPECT_EQ(p.Text("AS_YHMSG0"), QString::fromUtf8(c.message)) << c.what;
        ExecSql("Commit");  // nothing of the refused call is on the unit
        EXPECT_EQ(testdb::rowCounts(kWritten), before) << c.what;
    }
    StoredProc ok = kCharge.make();
    dm().ExecProc(ok);
    EXPECT_EQ(ok.Text("AS_YHMSG0"), "") << ok.Text("AS_STEP").toStdString();
    EXPECT_GT(ok.Value("AD_JZDH00").toLongLong(), 0) << "the same call without the bad input is charged";
}

// An account charge counts the insurance balance the desk's card swipe of this charge counted, no
// more than the swipe kept on the prepayment account: a swipe left there by an earlier press, or a
// figure beyond what it kept, covers nothing.
TEST_F(EntryInputs, AnAccountChargeCountsOnlyItsOwnCardSwipe) {
    struct Case {
        const char* what;
        const char* passed;  // AD_YBSKYE
        const char* kept;    // YBYZF0 on the account
        bool charged;
    } cases[] = {
        {"the swipe of this charge", "50", "50", true},
        {"no swipe in this press, an old one kept", "0", "50", false},
        {"a figure the account does not keep", "50", "0", false},
        {"more than the swipe kept", "50", "30", false},
    };
    for (const Case& c : cases) {
        testdb::exec(QString("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, YXQFJE, YBYJS0, YBYZF0) "
                             "values (9811, 1, 10, 10, 0, %1, %1) on conflict (BRID00, JFLBID) do update set ZYE000 = 10, "
                             "XJYE00 = 10, TYJE00 = 0, YXQFJE = 0, YBZHYE = 0, SFDJ00 = '0', YBYJS0 = %1, YBYZF0 = %1")
                         .arg(c.kept));
        StoredProc p = kCharge.make({{"AS_JFLBMC", "门诊预交金"}, {"AD_JFLBID", 1}, {"AD_YBSKYE", c.passed}});
        dm().ExecProc(p);
        EXPECT_EQ(p.Text("AS_YHMSG0"), c.charged ? QString() : QStringLiteral("账户金额不够"))
            << c.what << ": " << p.Text("AS_SYSMSG").toStdString();
        RollBackQuietly();
    }
}

// The payment dialog's lines replace the cash due of line 1: they must add up to it (less the
// rounding of the change), and each must fit its columns; a refused payment leaves line 1 as it was.
TEST_F(EntryInputs, PaymentLinesAddUpToWhatIsDue) {
    StoredProc charge = kCharge.make();
    dm().ExecProc(charge);
    ASSERT_EQ(charge.Text("AS_YHMSG0"), "");
    const qint64 doc = charge.Value("AD_JFDJH0").toLongLong();
    ExecSql("Commit");
    const auto line = [](const QVariant& zfje, const QString& method = "现金", const QString& kind = "人民币") {
        return QJsonObject{{"zfje", QJsonValue::fromVariant(zfje)}, {"zffsmc", method}, {"wbhlmc", kind},
                           {"wbje", QJsonValue::fromVariant(zfje)}, {"yhkh", ""}};
    };
    const auto pay = [&](const QJsonArray& lines, const QString& rounding = "0") {
        StoredProc p("SP_SF_BRZFMX_ALL");
        p.In("AD_DJH000", doc).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员")
            .In("AS_ROWS", QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)))
            .In("AS_ZHHBMC", "人民币").In("AS_ZHHBJE", "0").In("AD_SSWRJE", rounding).In("AD_TKBZ00", 0)
            .Messages().Out("AS_YSJL00");
        dm().ExecProc(p);
        return p.YHMSG0();
    };
    const QString lines = QString("SF_BRJFB0 where DJH000 = %1").arg(doc);
    const QString lineOne = testdb::scalar("select concat(JFJE00, '|', ZFFSMC, '|', coalesce(ZFDJBZ, '-')) from " + lines +
                                           " and XH0000 = 1");
    struct Case {
        const char* what;
        QJsonArray lines;
        const char* rounding;
        const char* message;
    } cases[] = {
        {"lines short of the due", {line(30), line(10)}, "0", "各支付方式金额之和与应收金额不符,请重新输入!"},
        {"lines beyond the due", {line(50)}, "0", "各支付方式金额之和与应收金额不符,请重新输入!"},
        {"a rounding that does not make up the difference", {line("45.05")}, "0.04",
         "各支付方式金额之和与应收金额不符,请重新输入!"},
        {"a line without an amount", {line(QVariant()), line(45)}, "0", "第1行:支付金额不能为空!"},
        {"a line beyond its column", {line("1e15"), line("-999999999999955")}, "0", "第1行:支付金额超出范围,请重新输入!"},
        {"a currency name longer than its column", {line(45, "现金", QString(31, u'币'))}, "0", "第1行:币种太长,不能超过30个字!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pay(c.lines, c.rounding), QString::fromUtf8(c.message)) << c.what;
        ExecSql("Commit");
        EXPECT_EQ(testdb::scalar("select count(*) from " + lines), "1") << c.what;
        EXPECT_EQ(testdb::scalar("select concat(JFJE00, '|', ZFFSMC, '|', coalesce(ZFDJBZ, '-')) from " + lines +
                                 " and XH0000 = 1"),
                  lineOne)
            << c.what;
    }
    EXPECT_EQ(pay({line(40), line("5.05")}, "0.05"), "") << "the rounding of the change counts";
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select sum(JFJE00) from " + lines), "45.05");
}

// The whole-amount reduction item (TJ_ZEJMXMID) is the one typed line the desk lets go negative:
// the charge takes it, and still refuses an amount that is not its price times its quantity.
TEST_F(EntryInputs, TheWholeAmountReductionLineMayBeNegative) {
    testdb::exec("update XT_XTCS00 set VALUE0 = '1002' where NAME00 = 'TJ_ZEJMXMID'");
    ASSERT_EQ(testdb::scalar("select SF_XT_GETCS('TJ_ZEJMXMID', '')"), "1002");
    struct Cleanup {
        ~Cleanup() { testdb::exec("update XT_XTCS00 set VALUE0 = null where NAME00 = 'TJ_ZEJMXMID'"); }
    } cleanup;
    const auto rows = [](const QVariant& amount) {
        QJsonArray a = QJsonDocument::fromJson(rowsWith().toUtf8()).array();
        a.append(QJsonObject{{"xmbh", 1002}, {"xmmc", "整单减免"}, {"xmdw", "次"}, {"xmdj", 5}, {"xmsl", -1},
                             {"hjje", QJsonValue::fromVariant(amount)}, {"zfje", QJsonValue::fromVariant(amount)},
                             {"jzje", 0}, {"gfje", 0}, {"qzfje", 0}, {"kdks", 2001}, {"kdys", 201}, {"zxks", 2001},
                             {"zxys", 201}, {"sfydj", "1"}, {"zfbl", "1"}});
        return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    };
    const QVariantMap totals{{"AD_ZFHJ00", "40"}, {"AD_CASHDUE", "40"}, {"AD_CASHRND", "40"}};
    QVariantMap wrong = totals;
    wrong.insert("AS_ROWS", rows(-6));
    StoredProc refused = kCharge.make(wrong);
    dm().ExecProc(refused);
    EXPECT_EQ(refused.Text("AS_YHMSG0"), "项目整单减免的金额与单价乘数量不符!");
    ExecSql("Commit");
    QVariantMap right = totals;
    right.insert("AS_ROWS", rows(-5));
    StoredProc ok = kCharge.make(right);
    dm().ExecProc(ok);
    ASSERT_EQ(ok.Text("AS_YHMSG0"), "") << ok.Text("AS_STEP").toStdString();
    const qint64 settlement = ok.Value("AD_JZDH00").toLongLong();
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar(QString("select sum(m.HJJE00)::text from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 "
                                     "where f.JZDH00 = %1").arg(settlement)),
              "40.00");
}

// Lines at the very edge of their columns are charged as typed: a price just inside its range, which
// the entry looks at closer than a plain line, and a name exactly as long as its column.
TEST_F(EntryInputs, LinesAtTheEdgeOfTheirColumnsAreChargedAsTyped) {
    const QString edge = QStringLiteral("9999999999.99");
    const QString name100(100, u'片');
    struct Case {
        const char* what;
        QVariantMap line;
        QString total;
        QString stored;  // price, quantity, amount, name length, line number
    } cases[] = {
        {"a price just inside its column", {{"xmdj", edge}, {"hjje", edge}, {"zfje", edge}}, edge,
         "9999999999.9900 1.0000 9999999999.99 5 1"},
        {"a name as long as its column", {{"xmmc", name100}}, "45", "45.0000 1.0000 45.00 100 1"},
    };
    for (const Case& c : cases) {
        StoredProc p = kCharge.make({{"AS_ROWS", rowsWith(c.line)}, {"AD_ZFHJ00", c.total}, {"AD_CASHDUE", c.total},
                                     {"AD_CASHRND", c.total}});
        dm().ExecProc(p);
        ASSERT_EQ(p.Text("AS_YHMSG0"), "") << c.what << ": " << p.Text("AS_STEP").toStdString();
        const qint64 doc = p.Value("AD_DJH000").toLongLong();
        ExecSql("Commit");
        EXPECT_EQ(testdb::scalar(QString("select string_agg(concat_ws(' ', XMDJ00, XMSL00, HJJE00, length(XMMC00), XH0000), '; ')"
                                         " from SF_FYMX00 where DJH000 = %1").arg(doc)),
                  c.stored)
            << c.what;
    }
}

// A value that only its rounding to the column carries out of range is refused as before, with the
// line's message and nothing written: the plain lines' short way lets through only what lies a whole
// unit inside its column; one that rounds back inside is charged and stored rounded.
TEST_F(EntryInputs, AValueRoundedOutOfItsColumnIsRefused) {
    struct Case {
        const char* what;
        QVariantMap line;
        QString total;
        const char* message;  // empty: charged, the opening department stored as `stored`
        const char* stored;
    } cases[] = {
        {"a price that rounds to the range", {{"xmdj", "9999999999.99995"}, {"hjje", "9999999999.99"}, {"zfje", "9999999999.99"}},
         "9999999999.99", "项目胸部正位片的单价超出范围,请重新输入!", ""},
        {"a quantity that rounds to the range", {{"xmdj", 0}, {"xmsl", "9999999999.99995"}, {"hjje", 0}, {"zfje", 0}}, "0",
         "项目胸部正位片的数量超出范围,请重新输入!", ""},
        {"a department that rounds past the integers", {{"kdks", "2147483647.5"}}, "45", "开单科室超出范围,请重新输入!", ""},
        {"a doctor that rounds below the integers", {{"zxys", "-2147483648.5"}}, "45", "执行医生超出范围,请重新输入!", ""},
        {"a department that rounds back inside", {{"kdks", "2147483647.4"}}, "45", "", "2147483647"},
    };
    const QString before = testdb::rowCounts(kWritten);
    for (const Case& c : cases) {
        StoredProc p = kCharge.make({{"AS_ROWS", rowsWith(c.line)}, {"AD_ZFHJ00", c.total}, {"AD_CASHDUE", c.total},
                                     {"AD_CASHRND", c.total}});
        dm().ExecProc(p);
        EXPECT_EQ(p.Text("AS_YHMSG0"), QString::fromUtf8(c.message)) << c.what << ": " << p.Text("AS_SYSMSG").toStdString();
        const qint64 doc = p.Value("AD_DJH000").toLongLong();
        ExecSql("Commit");
        if (*c.message) {
            EXPECT_EQ(p.Text("AS_STEP"), "SP_SF_FYMX00_REG000") << c.what;
            EXPECT_EQ(testdb::rowCounts(kWritten), before) << c.what;
        } else {
            EXPECT_EQ(testdb::scalar(QString("select string_agg(KDKS00::text, ',') from SF_FYMX00 where DJH000 = %1").arg(doc)),
                      c.stored)
                << c.what;
        }
    }
}

}  // namespace test_entryinputs
