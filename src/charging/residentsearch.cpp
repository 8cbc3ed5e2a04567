/*
 * Takes the visit picked in the search through a chain of steps, each able to end the opening:
 * reading the choice, the gate with its question, the scheme run and the making of the fee-entry
 * window. OpenSelectedVisit drives the chain, and its virtual steps let a derived search replace
 * one without touching the order. The window is filled before it is shown.
 */
#include "charging/residentsearch.h"

#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QTableWidget>

TfrmMZSF_FYXX00_Search_pyjmmt::TfrmMZSF_FYXX00_Search_pyjmmt(QWidget* parent) : TfrmMZSF_FYXX00_Search(parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search_pyjmmt"));
    setWindowTitle(QStringLiteral("查询--番禺居民门特"));
    UseSchemeSearchNames();
}

void TfrmMZSF_FYXX00_Search_pyjmmt::OpenSelectedVisit() {
    // Cleared first, so after a refused or failed opening LastOpened() gives nullptr and not the
    // window of an earlier visit.
    lastOpened_ = nullptr;
    QVariantMap visit;
    try {
        if (!TakeChosenSchemeVisit(visit)) return;
        if (!PassesSchemeGate(visit)) return;
        if (!RunScheme(visit)) return;
        TfrmMZSF_FYXX00_REG000* w = CreateFeeEntryWindow();
        if (!w) return;
        // the hand-over in its order; the card read of the general search has no part here
        FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, TAccountReadValues(), HandOverScheme());
        ShowSchemeWindowInFront(w);
        lastOpened_ = w;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打开病人信息失败"), e.message());
    }
}

bool TfrmMZSF_FYXX00_Search_pyjmmt::PassesSchemeGate(const QVariantMap& visit) {
    // A parameter that is not set counts as "N" and closes the gate. The insurance name needs only
    // to contain the scheme's, so a longer name passes too.
    if (GetCS(QStringLiteral("SF_SFQYPYJMYBJK"), QStringLiteral("N")) != QLatin1String("Y") ||
        !visit.value(QStringLiteral("YBMC00")).toString().contains(QStringLiteral("番禺居民医保"))) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("未开启番禺居民医保接口或非番禺居民医保病人，不可在本处操作!"), IconError);
        return false;
    }
    return AskYesNo(QStringLiteral("该病人为番禺居民医保病人,确定要进行门特项目登记？"), QStringLiteral("提示"));
}

TfrmMZSF_FYXX00_REG000* TfrmMZSF_FYXX00_Search_pyjmmt::CreateFeeEntryWindow() const {
    return CreateSchemeFeeEntryWindow(QStringLiteral("TfrmMZSF_FYXX00_REG000_pyjmmt"));
}

bool TfrmMZSF_FYXX00_Search_pyjmmt::RunScheme(const QVariantMap& visit) {
    QString person;
    return RunDistrictScheme(true, visit, person);
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search_pyjmmt, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search_pyjmmt(r.owner);
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    return w;
});
