/*
 * Forwards each call to the function of the same name in the bridge library, looked up through one
 * shared BridgeLibrary. Texts are encoded to GBK on the way in, and output buffers are turned back
 * into QString. Integer results go back to the caller unchanged, so judging them is the caller's
 * task. No instance state is kept here: the handle from CreateInstace has to accompany every later
 * call, up to DestroyInstance.
 */
#include "platform/hnbridge/hnbridge.h"

#include "foundation/text/gbk.h"

BridgeLibrary& HnBridgeLibrary() {
    // A function-local static is built once, at the first use, and shared by all wrappers.
    static BridgeLibrary lib(QStringLiteral("HNBRIDGE"), QStringLiteral("libHNBridge.so"), QStringLiteral("HNBridge"));
    return lib;
}

namespace hnbridge {
namespace {

// Fn has to match the signature of the named function, since the name is a plain string the
// compiler can't check against it.
template <typename Fn>
Fn entry(const char* name) {
    return HnBridgeLibrary().entry<Fn>(name);
}

// A call that takes a name and a value text.
template <typename Fn>
int named(const char* function, int instance, const QString& name, const QString& value) {
    auto fn = entry<Fn>(function);
    // These arrays own the bytes that constData points to, so they have to outlive the call.
    const QByteArray n = gbk::encode(name), v = gbk::encode(value);
    return fn(instance, n.constData(), v.constData());
}

}  // namespace

int Initialize(const QString& ip, int port, int sendBufSize, int recvBufSize) {
    auto fn = entry<HnBridge_Initialize_Fn>("Initialize");
    const QByteArray i = gbk::encode(ip);
    return fn(i.constData(), port, sendBufSize, recvBufSize);
}

// The string has to stay spelled exactly as the library exports it, or the lookup fails.
int CreateInstace() { return entry<HnBridge_CreateInstace_Fn>("CreateInstace")(); }
int SetParam(int instance, const QString& name, const QString& value) {
    return named<HnBridge_SetParam_Fn>("SetParam", instance, name, value);
}
int InsertDataSet(int instance) { return entry<HnBridge_InsertDataSet_Fn>("InsertDataSet")(instance); }
int InsertRow(int instance) { return entry<HnBridge_InsertRow_Fn>("InsertRow")(instance); }
int SetField(int instance, const QString& name, const QString& value) {
    return named<HnBridge_SetField_Fn>("SetField", instance, name, value);
}
// The row number comes from the caller; nothing here counts the rows.
int EndRow(int instance, int rowNumber) { return entry<HnBridge_EndRow_Fn>("EndRow")(instance, rowNumber); }
int EndDataSet(int instance, const QString& datasetName) {
    auto fn = entry<HnBridge_EndDataSet_Fn>("EndDataSet");
    const QByteArray d = gbk::encode(datasetName);
    return fn(instance, d.constData());
}
int Run(int instance) { return entry<HnBridge_Run_Fn>("Run")(instance); }

QString GetParam(int instance, const QString& name) {
    auto fn = entry<HnBridge_GetParam_Fn>("GetParam");
    const QByteArray n = gbk::encode(name);
    // The same constant sizes the buffer and is passed as the limit, which keeps the library's
    // writes inside it; a value longer than 1024 bytes can't arrive whole.
    QByteArray b = BridgeBuffer(HNBRIDGE_BUFFER_SIZE);
    // The status is not passed on; the caller gets only the text.
    fn(instance, n.constData(), b.data(), HNBRIDGE_BUFFER_SIZE);
    return BridgeBufferText(b, HNBRIDGE_BUFFER_SIZE);
}

// Selects the dataset that GetRowSize, GetColSize, GetFieldValue and NextRow then work on, so it
// comes before them.
int LocateDataSet(int instance, const QString& datasetName) {
    auto fn = entry<HnBridge_LocateDataSet_Fn>("LocateDataSet");
    const QByteArray d = gbk::encode(datasetName);
    return fn(instance, d.constData());
}
int GetRowSize(int instance) { return entry<HnBridge_GetRowSize_Fn>("GetRowSize")(instance); }
int GetColSize(int instance) { return entry<HnBridge_GetColSize_Fn>("GetColSize")(instance); }

// Reads from whichever row is current, so the result for the same column changes after NextRow.
QString GetFieldValue(int instance, const QString& column) {
    auto fn = entry<HnBridge_GetFieldValue_Fn>("GetFieldValue");
    const QByteArray c = gbk::encode(column);
    QByteArray b = BridgeBuffer(HNBRIDGE_BUFFER_SIZE);
    fn(instance, c.constData(), b.data(), HNBRIDGE_BUFFER_SIZE);
    return BridgeBufferText(b, HNBRIDGE_BUFFER_SIZE);
}

int NextRow(int instance) { return entry<HnBridge_NextRow_Fn>("NextRow")(instance); }

QString GetSysMessage(int instance) {
    auto fn = entry<HnBridge_GetSysMessage_Fn>("GetSysMessage");
    QByteArray b = BridgeBuffer(HNBRIDGE_BUFFER_SIZE);
    fn(instance, b.data(), HNBRIDGE_BUFFER_SIZE);
    return BridgeBufferText(b, HNBRIDGE_BUFFER_SIZE);
}

// Nothing here releases a handle by itself; each one created needs this call, on failure paths
// too.
int DestroyInstance(int instance) { return entry<HnBridge_DestroyInstance_Fn>("DestroyInstance")(instance); }

}  // namespace hnbridge
