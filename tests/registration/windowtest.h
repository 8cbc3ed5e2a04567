#pragma once
// What the registration window tests share: a fixture that keeps the session, the loaded
// parameters and the tables a test changes, and the preview of a printed list.
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"
#include "testdb.h"

#include <QApplication>
#include <QTimer>
#include <QStringList>
#include <functional>

namespace registration_tests {
// The demo cashier at the demo hospital with A4 pages; `KeepTables` are restored after each test.
class WindowTest : public DbTest {
protected:
    explicit WindowTest(QStringList keepTables = {}) : tables_(std::move(keepTables)) {}
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedParams_ = LoadedParameters;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        LoginSession.DeptHospitalId = "001";
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_USER_PageDirect = "1";
        for (const QString& t : tables_)
            testdb::exec(QStringLiteral("create table if not exists kvtest_keep_%1 as select * from %1").arg(t));
    }
    void TearDown() override {
        DbTest::TearDown();
        for (const QString& t : tables_)
            testdb::exec(QStringLiteral("delete from %1; insert into %1 select * from kvtest_keep_%1").arg(t));
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DialogHook::clear();
    }
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;

private:
    QStringList tables_;
};

inline ReportDocument previewedPages(const std::function<void()>& show) {
    ReportDocument pages;
    bool seen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible() && !seen && p->Document().finished && p->PageCount > 0) {
                seen = true;
                pages = p->Document();
                p->close();
            }
    });
    timer.start(20);
    show();
    return pages;
}
}  // namespace registration_tests
