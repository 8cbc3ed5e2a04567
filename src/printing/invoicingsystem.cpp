#include "printing/invoicingsystem.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/kpjk/kpjk.h"
#include "shell/credentials.h"

namespace {

// The account of the last successful lookup; the clear password lives only here.
struct KpAccount {
    QString user, account, password;
} g_account;

bool lookUpAccount() {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select USER00, TZH000, PWS000 from BM_KPYHDY"
                            " where upper(XKH000) = upper(:xkh) and SYZT00 = '1'"));
    q.Bind(QStringLiteral("xkh"), LoginSession.LoginId.trimmed());
    q.Open();
    if (q.IsEmpty()) return false;
    const TCredential c = DecodeCredential(q.FieldByName(QStringLiteral("PWS000")).AsString().trimmed());
    if (!c.Valid || c.Identifier != KpAccountCredentialId()) return false;
    g_account = {q.FieldByName(QStringLiteral("USER00")).AsString().trimmed(),
                 q.FieldByName(QStringLiteral("TZH000")).AsString().trimmed(), c.Secret};
    return true;
}

QString outpatientTicketType() { return LoadedParameters.SF_KP_MZFPDYPLBH.trimmed(); }

}  // namespace

QString KpAccountCredentialId() { return QStringLiteral("KPYHDY"); }

bool InvoicingSystemEnabled() {
    return LoadedParameters.SF_SFQYCZPJKPJK == QLatin1String("Y") && LoadedParameters.SF_QYKPXT == QLatin1String("Y");
}

int KpConnect() {
    try {
        if (LoadedParameters.SF_KP_LJDLKPXTFS != 0) return kpjk::PConnect() == 1 ? 1 : 0;
        if (!lookUpAccount()) {
            // Connecting as whoever looked up last would issue invoices under another operator.
            g_account = {};
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("当前操作员没有可用的开票帐户，不能连接开票系统！"),
                             IconError);
            return 0;
        }
        return kpjk::PAdvConnect(g_account.user, g_account.password, g_account.account) == 1 ? 1 : 0;
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票系统发生错误"), IconError);
        return 0;
    }
}

QString KpGetCardNo() {
    try {
        return kpjk::PGetCardh();
    } catch (...) {
        return {};
    }
}

QString KpGetCurrentTicketNo(const QString& ticketType) {
    try {
        return kpjk::PGetCurPh(ticketType);
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("取得开票系统当前票据号时发生错误，当前票据号为空"),
                         IconError);
        return {};
    }
}

QString KpConnectAndDescribe(int mode) {
    QString text;
    try {
        if (KpConnect() != 1) {
            text = QStringLiteral("-连接开票系统失败！");
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票系统失败！"), IconError);
            return text;
        }
        text = QStringLiteral("-连接开票系统成功!");
        if (mode == 0) return text;
        if (mode == 1) return text + QStringLiteral(",当前可用票号:") + KpGetCurrentTicketNo(outpatientTicketType());
        text += QStringLiteral("开票卡号:") + KpGetCardNo();
        text += QStringLiteral(",当前可用票号:") + KpGetCurrentTicketNo(outpatientTicketType());
        return text;
    } catch (...) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接并显示开票系统信息发生错误！"), IconError);
        return text;
    }
}

void KpDisconnect() {
    if (!KpjkLibraryLoaded()) return;  // nothing was opened in this run
    try {
        kpjk::PDisConnect();
    } catch (...) {
    }
}

QString ZeroPadLeft(const QString& text, int width) {
    if (text.size() >= width) return text.right(width);
    return QString(width - text.size(), u'0') + text;
}

QString KpTicketText(const QString& ticketType, const QString& ticketNo) {
    return QStringLiteral("票据类型=") + ticketType + QStringLiteral("|票据号=") + ZeroPadLeft(ticketNo, 8);
}
