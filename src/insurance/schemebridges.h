#pragma once
// The district and railway scheme bridges as the fee desk calls them. A function is addressed by
// its index in the bridge's function table; the parameter list holds name/value pairs whose names
// the bridge's parameter-name routine loads for that index (entry 0 the function number). Returned
// rows land in BridgeResultTable. A function-table load fails after its message when its ini file
// (si_jm.ini, si.ini, gtyb.ini) is missing.
//
// The two district bridges (residents' HNBridge with si_jm.ini, employees' HNHISBridge with
// si.ini) are implemented here by default (districtbridges.cpp); tests override what they script.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class THgInterface;

using TBridgeParams = QList<QPair<QString, QString>>;
using TBridgeRow = QList<QPair<QString, QString>>;

// One field of an input item row a caller hands to a bridge call.
struct HNHISFieldData {
    int Row = 0;
    QString Name;
    QString Value;
};
using TBridgeItemRow = QList<HNHISFieldData>;

class ISchemeBridges {
public:
    virtual ~ISchemeBridges() = default;
    // Residents' bridge (si_jm.ini, diseases bm_pyjmbz).
    virtual bool LoadHnBridgeFunctionTable();
    virtual bool InitHnBridge();
    virtual void LoadHnBridgeDiseaseCodes();
    virtual void LoadHnBridgeParamNames(int index, TBridgeParams& params);
    // True exactly when the result is "1"; `params` entries 0..last (entry 0 the function number).
    virtual bool CallHnBridgeFunction(int index, TBridgeParams& params, int last, QString& result);
    virtual QString GetHnBridgeDiseaseName(const QString& code);
    // Employees' bridge (si.ini, diseases bm_pybzbm).
    virtual bool LoadHnHisFunctionTable();
    virtual bool InitHnHisBridge();
    virtual void LoadHnHisDiseaseCodes();
    virtual void LoadHnHisParamNames(int index, TBridgeParams& params);
    virtual bool CallHnHisFunction(int index, TBridgeParams& params, int last, QString& result);
    virtual QString GetHnHisDiseaseName(const QString& code);
    virtual QString GetHnHisDiseaseCheckClass(const QString& code);
    // The function number si.ini gives the position; 0 when the position is not in the table.
    virtual int HnHisFunctionNo(int index);
    // Railway bridge (gtyb.ini): by default the railway interface library (insurance/hginterface.h)
    // over this object's shared tables.
    virtual bool LoadHgFunctionTable();
    virtual bool InitHgInterface();
    virtual void ReleaseHgInterface();
    virtual bool ReadHgInsuranceCard(QString& cardNo);
    virtual void LoadHgParamNames(int index, TBridgeParams& params);
    virtual bool CallHgFunction(int index, TBridgeParams& params, int last, QString& result);
    // `functionNo` other than 0 is sent instead of the table's for this call only.
    virtual bool CallHgFunctionWithRows(int index, TBridgeParams& params, int last, QString& result, int functionNo = 0);
    virtual bool ReadHgResults(int index, QString& result);
    // Reverses a settled railway charge of sub-scheme "13" or "16"; result "1" when reversed.
    virtual bool RefundHgSettlement(const QString& serialNo, const QString& subScheme, QString& result, qint64 patientId);
    // The hospital's number at the railway scheme (gtyb.ini [PARAMETER] HOSPITALNO).
    virtual QString HgHospitalNo();
    // The railway interface of this object, made at its first use.
    THgInterface& Hg();

    int BridgeFunctionIndex = 0;          // the two district bridges share it
    QList<TBridgeItemRow> BridgeItemRows;  // input rows a caller fills before a call that passes rows
    TBridgeRow BridgeReturnValues;         // values returned by the last call
    QList<TBridgeRow> BridgeResultTable;  // rows of the last call, in the bridge's order
    // The captions of the parameters the last district parameter-name load gave ("功能号" first).
    QStringList BridgeParamCaptions;
    // The declared field count of each result dataset of the last district call, in its order.
    QList<int> BridgeResultFieldCounts;
    // Each district bridge is started (table, initialisation, diseases) at most once per run.
    bool HnBridgeReady = false, HnHisBridgeReady = false;
    // Set once the railway function table is loaded and the interface logged in, for the run.
    bool HgInterfaceReady = false;

private:
    std::shared_ptr<THgInterface> hg_;
};

// Set while any bridge call runs (district or railway): the shared tables belong to that call,
// also while one of its boxes waits for the operator.
bool& BridgeCallRunning();

// The bridges in use; the installed ones until others are set.
ISchemeBridges& SchemeBridges();
// Replaces the bridges (tests script them); nullptr puts the installed ones back. Not owned.
void SetSchemeBridges(ISchemeBridges* bridges);

// Residents' scheme codes as text; an unknown code gives an empty text.
QString GetResidentSexText(int code);
QString GetResidentCategoryText(int code);
QString GetInsuredStatusText(int code);
QString GetBillingModeText(int code);
