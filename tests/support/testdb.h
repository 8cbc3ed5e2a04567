#pragma once
// A fresh database for this test program, made once from the run's template, and a data module
// connected to it for each test.
#include "foundation/db/datamodule.h"
#include "foundation/text/money.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toDbText().toStdString(); }

namespace testdb {
// Connection parameters of this program's own database (created on first use).
DbParams params();
// Runs SQL on a separate autocommit connection (fixtures and checks outside the unit under test).
void exec(const QString& sql);
QString scalar(const QString& sql);
// Drops this program's database; called once after the tests have run.
void shutdown();
}  // namespace testdb

// Each test gets a data module connected to the program's database; whatever a test leaves open is
// rolled back afterwards.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TfrmDB> db;
};

// A folder of its own for a test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    QString path() const { return path_; }
    QString file(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;

private:
    QString path_;
};
