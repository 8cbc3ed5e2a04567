#pragma once
// What the day-list tests print with: A4 portrait without margin settings, the default layout
// previewed first, no balance line, the operator and hospital on the forms; and a form's texts.
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "printing/reportlayer.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <QStringList>

namespace daylisttest {

inline void UseDayListSettings() {
    TLoadedParameters& p = LoadedParameters;
    p.SF_USER_PageWidth = "210";
    p.SF_USER_PageHeigh = "297";
    p.SF_USER_PageDirect = "0";
    p.SF_RQDTOPLEFT = {0, 0};
    p.SF_RQDBOTTOMRIGHT = {0, 0};
    p.SF_MZRQDSFXSZHYE = "N";
    p.SF_RQDZFBLSFTXNJYY = "N";
    p.SF_RQDZZ0_SETUP0 = "N";
    p.MZRQD0 = "N";
    LoginSession.OperatorName = "日清收费员";
    LoginSession.HospitalName = "演示人民医院";
}

// The texts printed under `name`, page by page.
inline QStringList Texts(const ReportDocument& doc, const char* name) {
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportOp& op : doc.textsNamed(p, name)) out << op.text;
    return out;
}

// A day-list test: the settings above, and the parameters and session put back afterwards.
class DayListTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        session_ = LoginSession;
        UseDayListSettings();
    }
    void TearDown() override {
        LoadedParameters = saved_;
        LoginSession = session_;
        DbTest::TearDown();
    }
    TLoadedParameters saved_;
    TLoginSession session_;
};

}  // namespace daylisttest
