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
    lastOpened_ = nullptr;
    if (Mode != QStringLiteral("收费登记") && Mode != QStringLiteral("代办费录入")) return;
    const int row = CurrentRow();
    if (row < 0 || row >= Rows().size()) return;
    QVariantMap visit = Rows().at(row);
    auto text = [&visit](const char* name) { return visit.value(QString::fromLatin1(name)).toString(); };
    try {
        // the registration desk may have given the visit back since the list was read
        const QVariantMap current = ReadActiveVisit(text("GHID00").toLongLong());
        if (current.isEmpty()) {
            CloseList();
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该挂号号已退号,不能再对该挂号号进行操作!"), IconInformation);
            return;
        }
        for (auto it = current.begin(); it != current.end(); ++it) visit.insert(it.key(), it.value());
        RegistrationRestriction = RegistrationRestrictionOf(text("GHH000"));
        if (RegistrationRestriction == 3) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂的号别，不能进行收费！"), IconInformation);
            return;
        }
        if (GetCS(QStringLiteral("SF_SFQYPYJMYBJK"), QStringLiteral("N")) != QLatin1String("Y") ||
            !text("YBMC00").contains(QStringLiteral("番禺居民医保"))) {
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("未开启番禺居民医保接口或非番禺居民医保病人，不可在本处操作!"), IconError);
            return;
        }
        if (!AskYesNo(QStringLiteral("该病人为番禺居民医保病人,确定要进行门特项目登记？"), QStringLiteral("提示"))) return;
        QString person;
        if (!RunDistrictScheme(true, visit, person)) return;
        TfrmMZSF_FYXX00_REG000* w = CreateSchemeFeeEntryWindow(QStringLiteral("TfrmMZSF_FYXX00_REG000_pyjmmt"));
        if (!w) return;
        // the hand-over in its order; the card read of the general search has no part here
        FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, TAccountReadValues(), QStringLiteral("pyjmmt"));
        w->show();
        // the search stays open for the next patient, behind the fee window it opened
        QWidget* top = w->window();
        top->raise();
        top->activateWindow();
        w->setFocus();
        // and comes forward again when that window is done
        connect(w, &QObject::destroyed, this, [this] {
            raise();
            activateWindow();
        });
        lastOpened_ = w;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打开病人信息失败"), e.message());
    }
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search_pyjmmt, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search_pyjmmt(r.owner);
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    return w;
});
