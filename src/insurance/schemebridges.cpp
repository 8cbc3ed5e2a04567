/*
 * Holds which bridge object callers reach and the flag that marks a bridge call as running, and
 * turns the residents' scheme's numeric codes into display text.
 */
#include "insurance/schemebridges.h"

namespace {

// The bridges as installed: the district bridges (districtbridges.cpp) and the railway interface
// (hginterface.cpp), each loading its library at its first use.
ISchemeBridges& installedBridges() {
    static ISchemeBridges b;
    return b;
}
// Null stands for the installed object. The pointer is not deleted here, so whoever sets it must
// keep the object alive until it is replaced.
ISchemeBridges* current = nullptr;

}  // namespace

bool& BridgeCallRunning() {
    // One flag for the whole process, handed out by reference, so callers read and set it through
    // this same function.
    static bool running = false;
    return running;
}

ISchemeBridges& SchemeBridges() { return current ? *current : installedBridges(); }
void SetSchemeBridges(ISchemeBridges* bridges) { current = bridges; }

QString GetResidentSexText(int code) {
    switch (code) {
        case 1: return QStringLiteral("男");
        case 2: return QStringLiteral("女");
        default: return {};
    }
}
QString GetResidentCategoryText(int code) {
    switch (code) {
        case 4: return QStringLiteral("城镇非从业居民");
        case 5: return QStringLiteral("未成年人");
        case 6: return QStringLiteral("老年居民");
        case 7: return QStringLiteral("在校学生");
        default: return {};
    }
}
QString GetInsuredStatusText(int code) {
    switch (code) {
        case 0: return QStringLiteral("未参保");
        case 1: return QStringLiteral("参保缴费");
        case 2: return QStringLiteral("暂停缴费");
        case 3: return QStringLiteral("终止参保");
        default: return {};
    }
}
QString GetBillingModeText(int code) {
    switch (code) {
        case 1: return QStringLiteral("正常记帐");
        case 3: return QStringLiteral("完全自费");
        default: return {};
    }
}
