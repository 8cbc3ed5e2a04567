#include "insurance/schemebridges.h"

#include "foundation/ui/messages.h"

namespace {

// No railway bridge on this workstation: its function table is missing. The district bridges are
// the real ones (districtbridges.cpp).
class TMissingBridges final : public ISchemeBridges {
public:
    bool LoadHgFunctionTable() override { return missing(QStringLiteral("gtyb.ini")); }
    bool InitHgInterface() override { return false; }
    bool ReadHgInsuranceCard(QString& cardNo) override {
        cardNo.clear();
        return false;
    }
    void LoadHgParamNames(int index, TBridgeParams& params) override { names(index, params); }
    bool CallHgFunction(int, TBridgeParams&, int, QString& result) override { return fail(result); }
    bool ReadHgResults(int, QString& result) override { return fail(result); }
    QString HgHospitalNo() override { return {}; }

private:
    static bool missing(const QString& file) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("找不到医保接口配置文件%1,不能连接该接口!").arg(file), IconWarning);
        return false;
    }
    void names(int index, TBridgeParams& params) {
        BridgeFunctionIndex = index;
        params.clear();
    }
    bool fail(QString& result) {
        result = QStringLiteral("0");
        BridgeResultTable.clear();
        return false;
    }
};

TMissingBridges& missingBridges() {
    static TMissingBridges b;
    return b;
}
ISchemeBridges* current = nullptr;

}  // namespace

ISchemeBridges& SchemeBridges() { return current ? *current : missingBridges(); }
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
