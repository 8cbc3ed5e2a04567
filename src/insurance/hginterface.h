#pragma once
// The railway staff scheme's interface library (HG_interface), set up by gtyb.ini in the
// program's folder: one logged-in interface object, the function table of gtyb.ini, the card read,
// calls by position with parameters and input rows, the results read into the shared tables of
// the scheme bridges, and the reversal of a settled railway charge.
//
// Result texts keep the system's meaning: a failed start, column or row put gives "-1" (the run
// never happened), a failed run its negative code (CallHgFunction "0"), a read "0" on failure or
// without rows. Callers compare them as integers (HgResultAtLeast): a text that is no integer fails.
#include "insurance/schemebridges.h"

#include <QDateTime>
#include <QStringList>
#include <climits>
#include <memory>
#include <optional>

class HgLibrary;
class IniFile;

// True when the trimmed result text is an integer of at least `least`.
bool HgResultAtLeast(const QString& result, int least);
// The railway bridge of the bridges in use started once a run: the function table loaded and the
// interface logged in (HgInterfaceReady); false when either failed (after its own message).
bool EnsureHgInterfaceReady();

struct THgFunction {
    QString Section;
    int FuncNo = 0;
    int ParamCount = 0;
    int DsetParamCount = 0;
    QString Dataset;
};

class THgInterface {
public:
    // Bounds of what gtyb.ini and the library may declare: beyond them the file or the answer is
    // taken as broken rather than sized to.
    static constexpr int kMaxFunctions = 1000, kMaxParams = 256, kMaxRows = 100000;

    explicit THgInterface(ISchemeBridges& shared);
    ~THgInterface();

    // gtyb.ini's path; empty: gtyb.ini in the program's folder.
    void SetIniPath(const QString& path);
    QString IniPath() const;

    bool LoadHgFunctionTable();
    bool InitHgInterface();
    void ReleaseHgInterface();
    bool ReadHgInsuranceCard();
    void LoadHgParamNames(int index);
    QString CallHgFunction(int index, const TBridgeParams& params, int last);
    QString CallHgFunctionWithRows(int index, const TBridgeParams& params, int last, int functionNo = 0);
    QString ReadHgResults(int index);
    QString RefundHgSettlement(const QString& serialNo, const QString& subScheme, qint64 patientId);

    // The railway's own function position, set by callers before LoadHgParamNames.
    int BridgeFunctionIndex = 0;
    // The trimmed card number of the last successful card read.
    QString RailwayCardNumber;
    // Entry 0 empty, entries 1..PARAMCOUNT (DSET_PARAMCOUNT) of the last LoadHgParamNames.
    QStringList ParamNames, DatasetColumnNames;
    // Positions 1..FUNCCOUNT; entry 0 unused.
    QList<THgFunction> FunctionTable;
    // Values of gtyb.ini read at the initialisation (the password is not kept).
    QString Server, Servlet, StaffId, HospitalNo, HospitalName;
    int Port = 0, Com = 0;
    bool LibraryLoaded() const { return lib_ != nullptr; }
    long Handle() const { return handle_; }

private:
    class TBusy;
    const IniFile& ini();
    const THgFunction* function(int index, const QString& failureTitle);
    int iniInteger(const QString& section, const QString& key, int def, int low, int high);
    QString message();
    void release();
    void clearResults();
    QString callFunction(int index, const TBridgeParams& params, int last, int functionNo, bool withRows);
    QString readResults(int index);
    QString refund(const QString& serialNo, const QString& subScheme, qint64 patientId);
    bool allGbk(const QString& text, const QString& what, const QString& prefix);

    ISchemeBridges& shared_;
    QString iniPath_;
    std::unique_ptr<IniFile> ini_;
    QDateTime iniStamp_;
    qint64 iniSize_ = -1;
    std::unique_ptr<HgLibrary> lib_;
    long handle_ = 0;
    int lastRun_ = INT_MIN;  // what the last call's run answered; INT_MIN: it never ran
};
