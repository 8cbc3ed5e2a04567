#pragma once
// The card library as the program calls it: texts in, texts out, the library loaded from the
// program folder (or the file set by SetIckLibraryPath).
//
// ICK_DKH, CK_DKH and ICK_ErrorString stay bound once loaded. The others are looked up at each
// call: a missing file answers -1 without a message.
// A library that cannot be loaded throws EIckLibraryError with
// "不能加载ICK_DLL.dll，请拷贝该文件到应用程序目录下！"; a missing function throws it with the
// loader's own text (SBK_YKT_ICGETINFO answers -1 instead).
#include "platform/ickdll/ickdll_api.h"

#include <QString>
#include <stdexcept>

class EIckLibraryError : public std::runtime_error {
public:
    explicit EIckLibraryError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The library's file name next to the program.
QString IckLibraryName();
// The library file in use: the one set, else IckLibraryName() in the program folder (letter case
// ignored). An empty path restores the default; the bound functions are released.
QString IckLibraryPath();
void SetIckLibraryPath(const QString& path);

// Outputs of the e-wallet purchase, in the library's order.
struct IckPurchaseResult {
    QString TradeText;
    int Counter = 0;
    int BalanceAfter = 0;  // fen
    QString Unused;
    QString WalletAccount;
    QString IdNumber;
    QString SocialCardNo;
    QString TradeRecord;
};

namespace ickdll {
// Mode, port, model, kind in; the numbers as the library left its 140-character buffers (read up to
// the first zero). The buffers are filled with "0" before the call.
int ICK_DKH(const QString& mode, int port, const QString& model, const QString& kind, QString& cardNo,
            QString& innerNo);
int CK_DKH(const QString& mode, const QString& kind, const QString& swiped, QString& cardNo);
QString ICK_ErrorString(int code, const QString& model, const QString& kind);

int ICK_HSXK(const QString& mode, int port, const QString& model, const QString& kind, const QString& newCardNo,
             const QString& innerNo);
int SBK_YKT_ICGETINFO(const QString& hospitalId, int infoKind, QString& text, int& value);
int SBK_YKT_ICPURCHASE(const QString& hospitalId, int amountFen, const QString& timeStamp, IckPurchaseResult& out);
int ICK_YKT_JK_Norvane();
}  // namespace ickdll
