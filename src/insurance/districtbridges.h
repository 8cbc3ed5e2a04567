#pragma once
// The two district scheme bridges behind ISchemeBridges: the employees' HNHISBridge (si.ini,
// diseases bm_pybzbm) and the residents' HNBridge (si_jm.ini, diseases bm_pyjmbz). One engine reads
// both settings files (again only when a file has changed), keeps their function tables, login
// values and disease lists for the run, and fills the shared tables of the bridge object a call is
// made on. Every call empties BridgeReturnValues, BridgeResultTable and BridgeResultFieldCounts
// first, so a failed call or one without returns leaves nothing of an earlier call behind.
//
// Counts from the settings files and from the libraries are checked against the limits below; a
// count out of them, or a count that is no integer, ends the operation with its message. The
// hospital's password is passed to the library only: it is never shown or written anywhere.
#include <QString>

namespace districtbridges {

constexpr int kMaxFunctions = 999;    // FUNCCOUNT
constexpr int kMaxParams = 200;       // PARAMCOUNT, RETURNCOUNT, DATAPARAMCOUNT, a dataset's PARAMCOUNT
constexpr int kMaxDatasets = 20;      // DATASETCOUNT
constexpr int kMaxRows = 100000;      // rows one result dataset may have
constexpr int kMaxBufferSize = 1 << 24;  // SENDBUFSIZE, RECVBUFSIZE

// Forgets the function tables, login values, disease lists and cached settings files (tests).
void Reset();
// How often a settings file has been parsed in this run (si_jm.ini when `residentsFile`).
int SettingsReads(bool residentsFile);
// The hospital's number at the employee scheme (si.ini [LOGIN] YYBH) as its bridge was started;
// empty before.
QString EmployeeHospitalNo();

}  // namespace districtbridges

// One bridge call at a time: a call started while another runs (from a box's event loop or a
// timer) is refused with a message. Held for the length of a call.
class TBridgeCallGuard {
public:
    TBridgeCallGuard();
    ~TBridgeCallGuard();
    TBridgeCallGuard(const TBridgeCallGuard&) = delete;
    TBridgeCallGuard& operator=(const TBridgeCallGuard&) = delete;
    // False when another call was running; the refusal has been shown.
    bool acquired() const { return acquired_; }

private:
    bool acquired_ = false;
};
