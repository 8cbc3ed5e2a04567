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
    // Railway bridge (gtyb.ini).
    virtual bool LoadHgFunctionTable() = 0;
    virtual bool InitHgInterface() = 0;
    virtual bool ReadHgInsuranceCard(QString& cardNo) = 0;
    virtual void LoadHgParamNames(int index, TBridgeParams& params) = 0;
    virtual bool CallHgFunction(int index, TBridgeParams& params, int last, QString& result) = 0;
    virtual bool ReadHgResults(int index, QString& result) = 0;
    // The hospital's number at the railway scheme (gtyb.ini [PARAMETER] HOSPITALNO).
    virtual QString HgHospitalNo() = 0;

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
};

// The bridges in use; the missing-bridge stand-in until one is set.
ISchemeBridges& SchemeBridges();
// Replaces the bridges (tests script them); nullptr puts the stand-in back. Not owned.
void SetSchemeBridges(ISchemeBridges* bridges);

// Residents' scheme codes as text; an unknown code gives an empty text.
QString GetResidentSexText(int code);
QString GetResidentCategoryText(int code);
QString GetInsuredStatusText(int code);
QString GetBillingModeText(int code);
