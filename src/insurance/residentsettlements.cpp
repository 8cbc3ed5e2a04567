/*
 * Declares the residents' two settlement windows as data for the shared list windows and registers
 * a factory for each. The first constructor hands over a query sheet, the second a slip sheet;
 * listing, asking the scheme and printing all run in the base classes.
 */
#include "insurance/residentsettlements.h"

#include "shell/windowregistry.h"

KAVREL_REGISTER_WINDOW(TfrmMZSF_JKXXCX_PYJMYB, [](const TWindowRequest&) { return new TfrmMZSF_JKXXCX_PYJMYB; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_PYJMYBJSD, [](const TWindowRequest&) { return new TfrmMZSF_PYJMYBJSD; });

namespace {

const settlementqueries::TQuerySheet& residentQuery() {
    // The window base keeps a reference to this sheet, not a copy, so it has to be a static that
    // outlives each window.
    static const settlementqueries::TQuerySheet s = [] {
        settlementqueries::TQuerySheet s;
        s.objectName = QStringLiteral("frmMZSF_JKXXCX_PYJMYB");
        s.caption = QStringLiteral("番禺(居民)医保病人结算信息查询");
        s.bridge = handover::TBridge::Residents;
        // ZFJE00 the patient's share, computed exactly in numeric
        s.listSql = QStringLiteral(
            "select GMSFHM, BRXM00, JZDH00, PJZJLH, PTZSPH, PBZDM0, JZLB00, YLFYZE, SBZFJE, YLFYZE - SBZFJE as ZFJE00, TJRQ00,"
            "       CXZT00, TJSJ00, PJSYWH, PYWLSH, BRID00"
            "  from SF_PYJMYB where CXZT00 = '1'");
        s.identityField = QStringLiteral("GMSFHM");
        s.totalField = QStringLiteral("YLFYZE");
        s.listFailed = QStringLiteral("查询番禺居民医保结算信息时出错");
        return s;
    }();
    return s;
}

const settlementqueries::TSlipSheet& residentSlips() {
    // The empty third member leaves ownTemplate unset, so printing passes on an empty template
    // text.
    static const settlementqueries::TSlipSheet s{QStringLiteral("frmMZSF_PYJMYBJSD"), QStringLiteral("番禺(居民)医保结算单"), {}};
    return s;
}

}  // namespace

TfrmMZSF_JKXXCX_PYJMYB::TfrmMZSF_JKXXCX_PYJMYB(QMdiArea* area) : settlementqueries::TSettlementQueryWindow(residentQuery(), area) {}

TfrmMZSF_PYJMYBJSD::TfrmMZSF_PYJMYBJSD(QMdiArea* area) : settlementqueries::TSettlementSlipWindow(residentSlips(), area) {}
