/*
 * Fills two fixed sheets, one for a settlement list and one for a list of slips to reprint, and
 * passes each to the shared base window, where the behaviour lives. The window classes add nothing
 * but their sheet. Registration supplies a factory for each that ignores the request and opens the
 * window without an area.
 */
#include "insurance/employeesettlements.h"

#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "shell/windowregistry.h"

KAVREL_REGISTER_WINDOW(TfrmMZSF_JKXXCX_PYYB, [](const TWindowRequest&) { return new TfrmMZSF_JKXXCX_PYYB; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_FHLJCYBJSD, [](const TWindowRequest&) { return new TfrmMZSF_FHLJCYBJSD; });

namespace employeesettlements {

QString CheckSlipTemplate(const QString& checkClass) {
    const QString own = LoadedParameters.SF_PYMTJSDZDY.trimmed();
    // The setting is trimmed before the test, so blanks or " 0 " count as no template of its own
    // and the result is empty.
    if (checkClass == u"9" && !own.isEmpty() && own != u"0") return own;
    return {};
}

}  // namespace employeesettlements

namespace {

const settlementqueries::TQuerySheet& employeeQuery() {
    // Built when the first window asks for it and kept for the run, so the reference given to the
    // base stays valid.
    static const settlementqueries::TQuerySheet s = [] {
        settlementqueries::TQuerySheet s;
        s.objectName = QStringLiteral("frmMZSF_JKXXCX_PYYB");
        s.caption = QStringLiteral("番禺医保病人结算信息查询");
        s.bridge = handover::TBridge::Employee;
        // every class; the self-paid share as stored
        s.listSql = QStringLiteral("select * from SF_PYYBDJ where CXZT00 = '1'");
        s.identityField = QStringLiteral("GMSFZH");
        s.totalField = QStringLiteral("PZJE00");
        s.listFailed = QStringLiteral("查询番禺医保结算信息时出错");
        return s;
    }();
    return s;
}

const settlementqueries::TSlipSheet& checkSlips() {
    static const settlementqueries::TSlipSheet s{
        QStringLiteral("frmMZSF_FHLJCYBJSD"), QStringLiteral("放化疗检查医保结算单查询"), [](const TGridQuery& rows, int row) {
            // the class compared as stored, blanks and all
            return employeesettlements::CheckSlipTemplate(rows.Field(row, rows.FieldIndex(QStringLiteral("JCXMLB"))).AsString());
        }};
    return s;
}

}  // namespace

TfrmMZSF_JKXXCX_PYYB::TfrmMZSF_JKXXCX_PYYB(QMdiArea* area) : settlementqueries::TSettlementQueryWindow(employeeQuery(), area) {}

TfrmMZSF_FHLJCYBJSD::TfrmMZSF_FHLJCYBJSD(QMdiArea* area) : settlementqueries::TSettlementSlipWindow(checkSlips(), area) {}
