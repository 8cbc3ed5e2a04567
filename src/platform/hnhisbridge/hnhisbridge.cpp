/*
 * Turns Qt calls into calls of the bridge's C functions, looking each one up by name in one shared
 * library object. Texts are encoded into local byte arrays that live until the C call returns, and
 * answers come back through a local buffer that is then turned into a QString. No state is kept
 * here between calls: the handle from CreateInstace ties parameters, rows, run and results
 * together. Numeric results are returned as the library gives them, for the caller to judge.
 */
#include "platform/hnhisbridge/hnhisbridge.h"

#include "foundation/text/gbk.h"

#include <stdexcept>
#include <vector>

// The static local is built on the first call, and every wrapper shares it from then on.
BridgeLibrary& HnHisBridgeLibrary() {
    static BridgeLibrary lib(QStringLiteral("HNHISBRIDGE"), QStringLiteral("libHNHISBridge.so"), QStringLiteral("HNHISBridge"));
    return lib;
}

namespace hnhis {
namespace {

// The name is only a string, so the compiler cannot check that Fn is the signature belonging to
// it.
template <typename Fn>
Fn entry(const char* name) {
    return HnHisBridgeLibrary().entry<Fn>(name);
}

// With 3 entries, last 2 and count 3 pass, while last 3 or count 4 throws. An empty list always
// throws, since no last fits it.
void checkBounds(qsizetype size, int last, int count) {
    if (last < 0 || last >= size || count < 0 || count > last + 1)
        throw std::invalid_argument("bridge list bounds: last " + std::to_string(last) + ", count " +
                                    std::to_string(count) + ", entries " + std::to_string(size));
}

}  // namespace

int Initialize(const QString& ip, int port, const QString& user, const QString& password) {
    auto fn = entry<HnHis_Initialize_Fn>("Initialize");
    const QByteArray i = gbk::encode(ip), u = gbk::encode(user), p = gbk::encode(password);
    return fn(i.constData(), port, u.constData(), p.constData());
}

int Release() { return entry<HnHis_Release_Fn>("Release")(); }

int CreateInstace() { return entry<HnHis_CreateInstace_Fn>("CreateInstace")(); }

// Entries 0 to last are all converted, even when count is smaller, because the library is told
// both numbers.
int PutParam(int instance, const QList<QPair<QString, QString>>& params, int last, int count) {
    auto fn = entry<HnHis_PutParam_Fn>("PutParam");
    checkBounds(params.size(), last, count);
    // Owns the texts that list merely points to, so it has to outlive the call; last 2 makes 6
    // texts.
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<size_t>(last + 1) * 2);
    std::vector<HNHIS_PARAM> list(static_cast<size_t>(last + 1));
    for (int k = 0; k <= last; ++k) {
        bytes.push_back(gbk::encode(params[k].first));
        bytes.push_back(gbk::encode(params[k].second));
        // The two newest texts are this entry's name and value, in that order.
        list[k] = {bytes[bytes.size() - 2].constData(), bytes.back().constData()};
    }
    return fn(instance, list.data(), last, count);
}

int PutRow(int instance, const QString& table, const QList<Field>& fields, int last, int count) {
    auto fn = entry<HnHis_PutRow_Fn>("PutRow");
    checkBounds(fields.size(), last, count);
    const QByteArray t = gbk::encode(table);
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<size_t>(last + 1) * 2);
    std::vector<HNHIS_FIELD> list(static_cast<size_t>(last + 1));
    for (int k = 0; k <= last; ++k) {
        bytes.push_back(gbk::encode(fields[k].name));
        bytes.push_back(gbk::encode(fields[k].value));
        // The row number is passed on unchanged, so its numbering is the caller's choice.
        list[k] = {fields[k].row, bytes[bytes.size() - 2].constData(), bytes.back().constData()};
    }
    return fn(instance, t.constData(), list.data(), last, count);
}

int RunInstance(int instance) { return entry<HnHis_RunInstance_Fn>("RunInstance")(instance); }

QString GetParam(int instance, const QString& name) {
    auto fn = entry<HnHis_GetParam_Fn>("GetParam");
    const QByteArray n = gbk::encode(name);
    QByteArray b = BridgeBuffer(HNHIS_BUFFER_SIZE);
    // The returned status is not passed on; callers see only the text.
    fn(instance, n.constData(), b.data(), HNHIS_BUFFER_SIZE);
    return BridgeBufferText(b, HNHIS_BUFFER_SIZE);
}

int GetRowSize(int instance, const QString& dataset) {
    auto fn = entry<HnHis_GetRowSize_Fn>("GetRowSize");
    const QByteArray d = gbk::encode(dataset);
    return fn(instance, d.constData());
}

QString GetColData(int instance, const QString& dataset, int row, const QString& column) {
    auto fn = entry<HnHis_GetColData_Fn>("GetColData");
    const QByteArray d = gbk::encode(dataset), c = gbk::encode(column);
    QByteArray b = BridgeBuffer(HNHIS_BUFFER_SIZE);
    // This function takes no size, so the buffer must have the full agreed length.
    fn(instance, d.constData(), row, c.constData(), b.data());
    return BridgeBufferText(b, HNHIS_BUFFER_SIZE);
}

QString GetSysMessage(int instance) {
    auto fn = entry<HnHis_GetSysMessage_Fn>("GetSysMessage");
    QByteArray b = BridgeBuffer(HNHIS_BUFFER_SIZE);
    fn(instance, b.data(), HNHIS_BUFFER_SIZE);
    return BridgeBufferText(b, HNHIS_BUFFER_SIZE);
}

int DestroyInstance(int instance) { return entry<HnHis_DestroyInstance_Fn>("DestroyInstance")(instance); }

}  // namespace hnhis
