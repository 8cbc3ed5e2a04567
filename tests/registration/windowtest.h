#pragma once
// What the registration window tests share: a fixture that keeps the session, the loaded
// parameters and the tables a test changes, and the preview of a printed list.
#include "cards/cardreader.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "printing/reportpreview.h"
#include "registration/registrationwindow.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QStringList>
#include <cstdlib>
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
            testdb::exec(testdb::RestoreRowsSql(t, QStringLiteral("kvtest_keep_") + t));
        LoginSession = savedSession_;
        LoadedParameters = savedParams_;
        DialogHook::clear();
    }
    TLoginSession savedSession_;
    TLoadedParameters savedParams_;

private:
    QStringList tables_;
};

// The registration window on a day without demo registrations, the fee category unset.
class RegistrationWindowTest : public WindowTest {
protected:
    explicit RegistrationWindowTest(QStringList keepTables) : WindowTest(std::move(keepTables)) {}
    void SetUp() override {
        WindowTest::SetUp();
        // No same-day question for the demo patients on the day the tests run.
        testdb::exec("delete from SF_BRXXB0 where GHRQ00 = to_char(current_date, 'YYYYMMDD')");
        LoadedParameters.SF_GHLBBH = "-100000";
        LoadedParameters.MZSF_YJJGHFB = "";
        LoadedParameters.SF_SFQYAKYYGH = "N";
        LoadedParameters.SF_GYBRDTGHXDCS = 0;
    }
    void open() {
        w = new TfrmMZSF_BRGH00;
        w->SetMode("0");
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override {
        if (w) {
            w->blockSignals(true);
            delete w.data();
        }
        WindowTest::TearDown();
    }
    QString lastText() const { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
    QPointer<TfrmMZSF_BRGH00> w;
};

// One IC reader with the card simulator at the demo hospital, the given card in it (Insert puts
// another); the settings, the program folder and the library are put back at the end.
class SimulatedCardReader {
public:
    explicit SimulatedCardReader(const QByteArray& cardNo) : folder_(ProgramFolder()), ini_(LoginIniSettings) {
        Insert(cardNo);
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir_.file("ICK_SIM.ini")).constData(), 1);
        SetProgramFolder(dir_.path() + "/");
        TLoginIniSettings& ini = LoginIniSettings;
        ini.CardPorts = "1;";
        ini.CardReaderModels = "MW-RD-Norvane;";
        ini.PatientCardKinds = "SLE4442;";
        ini.StaffCardKind = "SLE4442";
        ini.InsuranceCardKind = "YB-CPUK";
        ini.ReaderInInterface = ini.AutoC = ini.AutoO = ini.ErrorDisplayMode = "0";
        LoginSession.HospitalId = "001";
        LoginSession.SystemCode = "4";
        LoadCardReaderSettings();
    }
    ~SimulatedCardReader() {
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        SetProgramFolder(folder_);
        LoginIniSettings = ini_;
        LoadCardReaderSettings();
    }
    SimulatedCardReader(const SimulatedCardReader&) = delete;
    SimulatedCardReader& operator=(const SimulatedCardReader&) = delete;
    void Insert(const QByteArray& cardNo) { dir_.write("ICK_SIM.ini", "[card]\nkind=SLE4442\ncardno=" + cardNo + "\n"); }
    const TempFolder& Folder() const { return dir_; }

private:
    TempFolder dir_;
    QString folder_;
    TLoginIniSettings ini_;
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
