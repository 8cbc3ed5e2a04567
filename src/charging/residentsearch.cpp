#include "charging/residentsearch.h"

#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTableWidget>

TfrmMZSF_FYXX00_Search_pyjmmt::TfrmMZSF_FYXX00_Search_pyjmmt(QWidget* parent) : TfrmMZSF_FYXX00_Search(parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search_pyjmmt"));
    setWindowTitle(QStringLiteral("查询--番禺居民门特"));
    // this search's own names of the search's controls, and the list's heading
    const std::pair<QWidget*, const char*> names[] = {
        {PageControl1->widget(0), "TabSheetICKH"}, {PageControl1->widget(1), "TabSheet2"}, {btnFindCard, "btnFindByICKH"},
        {btnFindVisit, "btnFidnByTwo"},           {btnByDocument, "btnCFYJD0"},          {btnExit, "BitBtn4"},
        {dtpFrom, "edFromDate"},                  {dtpTo, "edToDate"}};
    for (const auto& [w, name] : names)
        if (w) w->setObjectName(QString::fromLatin1(name));
    if (auto* top = qobject_cast<QBoxLayout*>(layout())) {
        auto* heading = new QLabel(QStringLiteral("查询列表(End):"), this);
        heading->setObjectName(QStringLiteral("Label6"));
        heading->setStyleSheet(QStringLiteral("color: blue"));
        top->insertWidget(top->indexOf(DBGrid1), heading);
    }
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
        if (!PassesSchemeGate(visit)) return;
        if (!RunScheme(visit)) return;
        TfrmMZSF_FYXX00_REG000* w = CreateFeeEntryWindow();
        if (!w) return;
        // the hand-over in its order; the card read of the general search has no part here
        FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, TAccountReadValues(), HandOverScheme());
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

bool TfrmMZSF_FYXX00_Search_pyjmmt::PassesSchemeGate(const QVariantMap& visit) {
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
