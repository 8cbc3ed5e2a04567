#pragma once
// What a main window needs around it in a test that opens windows from its menu: a program folder
// of its own, the application's defaults, the parameter cache and a fresh Allvar; all put back
// when the test's scope ends. The caller sets the operator first.
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "testdb.h"

class MenuTestSession {
public:
    MenuTestSession() : savedFolder_(ProgramFolder()), savedParameters_(LoadedParameters) {
        SetProgramFolder(folder_.path());
        ResetTerminationRequest();
        InitApplicationDefaults();
        LoginSession.ParamCache = new Tparameter("4");
        CurrentExchangeDir = folder_.path() + "/";
        Allvar = Tallvar();
    }
    ~MenuTestSession() {
        delete LoginSession.ParamCache;
        LoginSession.ParamCache = nullptr;
        ResetTerminationRequest();
        SetProgramFolder(savedFolder_);
        // the main window loads the parameters: the tests after this one find them as they were
        LoadedParameters = savedParameters_;
    }
    MenuTestSession(const MenuTestSession&) = delete;
    MenuTestSession& operator=(const MenuTestSession&) = delete;

private:
    TempFolder folder_;
    QString savedFolder_;
    TLoadedParameters savedParameters_;
};
