#pragma once
// The invoicing system simulator for one test: a folder of its own, the simulator library of the
// build, credentials sealed under a test key, operator login "clerk7" and the outpatient ticket
// type " MZ01 "; what it changed is put back when it goes. The test adds the invoicing accounts
// (account) and the scenario (scenario).
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "platform/kpjk/kpjk.h"
#include "printing/invoicingsystem.h"
#include "shell/credentials.h"
#include "testdb.h"

#include <QFile>
#include <cstdlib>

class InvoicingSimSession {
public:
    InvoicingSimSession()
        : savedParameters_(LoadedParameters), savedSecrets_(InstallationSecrets), savedLogin_(LoginSession.LoginId) {
        InstallationSecrets.CredentialKey = "Tk7!pQ2@xZ9#aB";
        LoadedParameters.SF_KP_LJDLKPXTFS = 0;
        LoadedParameters.SF_KP_MZFPDYPLBH = " MZ01 ";
        LoginSession.LoginId = "clerk7";
        setenv("KAVREL_KPJK_DIR", QFile::encodeName(sim.path()).constData(), 1);
        SetKpjkLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libKpJk.so"));
        testdb::exec("delete from BM_KPYHDY");
    }
    ~InvoicingSimSession() {
        KpDisconnect();
        SetKpjkLibraryPath(QString());
        unsetenv("KAVREL_KPJK_DIR");
        testdb::exec("delete from BM_KPYHDY");
        LoadedParameters = savedParameters_;
        InstallationSecrets = savedSecrets_;
        LoginSession.LoginId = savedLogin_;
    }
    InvoicingSimSession(const InvoicingSimSession&) = delete;
    InvoicingSimSession& operator=(const InvoicingSimSession&) = delete;

    // An invoicing account of badge `xkh`, its password sealed as the program keeps it.
    void account(const QString& xkh, const QString& user, const QString& tzh, const QString& password,
                 const QString& state) {
        const QString sealed = EncodeCredential(KpAccountCredentialId(), password);
        testdb::exec(QStringLiteral("insert into BM_KPYHDY (XKH000, USER00, TZH000, PWS000, SYZT00) values "
                                    "('%1', '%2', '%3', '%4', '%5')")
                         .arg(xkh, user, tzh, sealed, state));
    }
    // The simulator's kpjk-sim.ini.
    void scenario(const QByteArray& text) { sim.write("kpjk-sim.ini", text); }

    TempFolder sim;

private:
    TLoadedParameters savedParameters_;
    TInstallationSecrets savedSecrets_;
    QString savedLogin_;
};
