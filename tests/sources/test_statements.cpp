#include "foundation/db/statementcheck.h"
#include "sqlsources.h"
#include "testdb.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_statements {

namespace {

QString sourceFolder() {
    const QString dir = qEnvironmentVariable("KAVREL_SOURCE_DIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("src"));
}

// What the server says of a statement it was asked to prepare: empty when it took it. A parameter
// whose type nothing fixes is typed from its value when the statement runs: the statement's tables
// and columns were all found before the server asked for it.
QString prepareFailure(DbConnection& c, const QString& sql) {
    try {
        PrepareStatementOnly(c, sql);
        return {};
    } catch (const EDatabaseError& e) {
        if (e.sqlState() == QLatin1String("42P18")) return {};
        return e.message();
    }
}

TEST(Statements, GatheringFollowsThePiecesOfAStatement) {
    const QString text = R"src(
constexpr char kRows[] = " from T_B b where b.X = :x";
void f(bool all) {
    q.SetSql(QStringLiteral("select a.ID, a.NAME "
                            "from T_A a where a.ID = :id"));
    q.SetSql(QStringLiteral("select ID") + QString::fromUtf8(kRows) + QStringLiteral(" order by 1"));
    q.SetSql(QStringLiteral("select %1 from T_C").arg(QLatin1String(kRows)));
    q.SetSql(QStringLiteral("select ID from ") + (all ? QStringLiteral("T_ALL") : QStringLiteral("T_SOME")));
    QString sql = QStringLiteral("select ID from T_D where 1 = 1");
    if (all) sql += QStringLiteral(" and A = :a");
    sql += QStringLiteral(" order by ID");
    QString other = QStringLiteral("select ID from T_F where 1 = 1");
    if (all) {
        other += QStringLiteral(" and A = :a");
    } else if (!all) {
        other += QStringLiteral(" and B = :b");
    } else {
        other += QStringLiteral(" and C = :c");
    }
    other += QStringLiteral(" order by ID");
    q.SetSql(QStringLiteral("select ID from T_E where ") + condition(all));
}
QString fromPart(bool a) {
    QString s = QStringLiteral(" from T_G where 1 = 1");
    if (a) s += QStringLiteral(" and G = :g");
    return s;
}
void g(bool a) {
    const QString ids = a ? QStringLiteral("1, 2") : QStringLiteral("1");
    q.SetSql(QStringLiteral("select ID") + fromPart(a) + QStringLiteral(" and H in (%1)").arg(ids));
}
void h(const QStringList& ids, const QString& column) {
    q.SetSql(QStringLiteral("select ID from T_H where ID in (%1) and K in %2").arg(ids.join(u','), listOf(ids)));
    q.SetSql(QStringLiteral("select %1 from T_I where ID in (%2)").arg(column, ids.join(u',')));
}
)src";
    const QList<SqlStatement> s = GatherSqlStatementsOfText("f.cpp", text);
    ASSERT_EQ(s.size(), 10);
    EXPECT_EQ(s[0].variants, QStringList{"select a.ID, a.NAME from T_A a where a.ID = :id"});
    EXPECT_EQ(s[0].line, 4);
    EXPECT_EQ(s[1].variants, QStringList{"select ID from T_B b where b.X = :x order by 1"});
    EXPECT_EQ(s[2].variants, QStringList{"select  from T_B b where b.X = :x from T_C"});
    EXPECT_EQ(s[3].variants, (QStringList{"select ID from T_ALL", "select ID from T_SOME"}));
    EXPECT_EQ(s[4].variants, (QStringList{"select ID from T_D where 1 = 1 order by ID",
                                          "select ID from T_D where 1 = 1 and A = :a order by ID"}));
    EXPECT_FALSE(s[4].dynamic);
    EXPECT_EQ(s[5].variants, (QStringList{"select ID from T_F where 1 = 1 order by ID",
                                          "select ID from T_F where 1 = 1 and A = :a order by ID",
                                          "select ID from T_F where 1 = 1 and B = :b order by ID",
                                          "select ID from T_F where 1 = 1 and C = :c order by ID"}));
    EXPECT_TRUE(s[6].dynamic);
    // a helper's text and a variable's, with their variants
    EXPECT_EQ(s[7].variants, (QStringList{"select ID from T_G where 1 = 1 and H in (1, 2)",
                                          "select ID from T_G where 1 = 1 and H in (1)",
                                          "select ID from T_G where 1 = 1 and G = :g and H in (1, 2)",
                                          "select ID from T_G where 1 = 1 and G = :g and H in (1)"}));
    // a run-time "in" list: an empty one stands in; a run-time column name stays unknown
    EXPECT_FALSE(s[8].dynamic);
    EXPECT_EQ(s[8].variants, QStringList{"select ID from T_H where ID in (null) and K in (null)"});
    EXPECT_TRUE(s[9].dynamic);
}

// Every statement of the program's sources is prepared on the demo database: a table or column
// that a statement names and the schema lacks fails here, not at a desk. KAVREL_LIST_DYNAMIC=1
// lists the statements with a part known only at run time (those are left to the tests that run them).
TEST(Statements, EveryStatementOfTheProgramPreparesOnTheDemoSchema) {
    const QString src = sourceFolder();
    ASSERT_FALSE(src.isEmpty()) << "KAVREL_SOURCE_DIR names the source tree";
    const QList<SqlStatement> statements = GatherSqlStatements(src);
    ASSERT_GT(statements.size(), 300) << "the gathering found the program's statements";

    DbConnection c(QStringLiteral("StatementCheck"), DbConnection::Mode::AutoCommit);
    c.open(testdb::params());
    // the statements on the scheme's front database (its exchange tables HIS_..., the simulated
    // client's faults) prepare there
    DbConnection front(QStringLiteral("StatementCheckFront"), DbConnection::Mode::AutoCommit);
    front.open(testdb::clusterParams(testdb::frontDatabase()));
    static const QRegularExpression frontTables(QStringLiteral("\\b(HIS_(MZDJ|ZYDJ|MZXM|CFXM|MZJS|FYJS)|KV_SIM_FAULT)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    int checked = 0, dynamic = 0;
    QStringList failures;
    for (const SqlStatement& s : statements) {
        if (s.dynamic) {
            ++dynamic;
            if (qEnvironmentVariableIsSet("KAVREL_LIST_DYNAMIC")) std::cout << "dynamic: " << s.where().toStdString() << std::endl;
            continue;
        }
        for (const QString& v : s.variants) {
            ++checked;
            const QString why = prepareFailure(frontTables.match(v).hasMatch() ? front : c, v);
            if (!why.isEmpty())
                failures << QStringLiteral("%1\n  %2\n  %3").arg(s.where(), v.simplified(), why.simplified());
        }
    }
    c.close();
    front.close();
    std::cout << "statements: " << statements.size() << ", texts prepared: " << checked
              << ", with a run-time part: " << dynamic << std::endl;
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " statements the schema refuses:\n"
                                    << failures.join(u'\n').toStdString();
}

}  // namespace
}  // namespace test_statements
