/*
 * Runs one request and reply with the card library through two text files. The holder is recoded
 * into the library's values and written out with the reader settings, then the library is called,
 * and its reply is read back into the caller's variables. These are written only after return code
 * 0, so any other result leaves them untouched.
 */
#include "cards/healthcard.h"

#include "cards/cardreader.h"

#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"

#include <QFile>
#include <QSaveFile>

namespace {

const char* const kHealthCardKind = "YB-XMJK";

// Expects the Chinese word; every other text, an empty one or a finished code included, gives "3".
QString healthSexCode(const QString& sex) {
    if (sex == QStringLiteral("男")) return QStringLiteral("1");
    if (sex == QStringLiteral("女")) return QStringLiteral("2");
    return QStringLiteral("3");
}

}  // namespace

HealthCardReader HealthCardFirstReader() {
    HealthCardReader r;
    r.model = CardReaderState.Models[0];
    r.port = CardReaderState.Ports[0];
    r.yb96 = LoginIniSettings.Yb96;
    return r;
}

int HealthCardExchange(const HealthCardReader& reader, const QString& flag, HealthCardHolder& holder, QString& cardNo,
                       QString& deptId) {
    // The recoding works on a copy, so the caller's sex and document type are not changed on the
    // way out.
    HealthCardHolder sent = holder;
    if (flag.trimmed() == QStringLiteral("3")) {
        // Reading a card sends the holder's fields empty.
        sent = HealthCardHolder{};
    } else {
        // Every document type other than "01", an empty one included, goes out as "02".
        if (sent.idType != QStringLiteral("01")) sent.idType = QStringLiteral("02");
        sent.sex = healthSexCode(sent.sex);
    }
    const QString folder = ProgramFolder();
    const QString requestPath = FindFileNoCase(folder, QStringLiteral("request_ykt.txt"));
    const QString replyPath = FindFileNoCase(folder, QStringLiteral("reply_ykt.txt"));
    // The old reply has to go before the call, or the answer for an earlier card could be read as
    // this one's.
    QFile::remove(requestPath);
    QFile::remove(replyPath);
    const QStringList lines = {
        QStringLiteral("[YKT-JK]"),
        QStringLiteral("FLAG=") + flag.trimmed(),
        QStringLiteral("DEPTID=") + LoginSession.HospitalId.trimmed(),
        QStringLiteral("IDTYPE=") + sent.idType,
        QStringLiteral("ID=") + sent.idNumber,
        QStringLiteral("NAME=") + sent.name,
        QStringLiteral("SEX=") + sent.sex,
        QStringLiteral("BIRTH=") + sent.birthDate,
        QStringLiteral("ADDRESS=") + sent.address,
        QStringLiteral("TELEPHONE=") + sent.telephone,
        QStringLiteral("ICKJ=") + reader.model.trimmed(),
        QStringLiteral("ICKL=") + QString::fromLatin1(kHealthCardKind),
        QStringLiteral("MODE=") + (reader.yb96 == 1 ? QStringLiteral("1") : QStringLiteral("0")),
        QStringLiteral("COM=") + QString::number(reader.port),
    };
    {
        // The request must be complete on disk before the library call below, which takes no
        // arguments and finds its input there.
        QSaveFile f(requestPath);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
            f.commit();
        }
    }
    const int rc = ickdll::ICK_YKT_JK_Norvane();
    // This code goes back without a message; the other non-zero codes are shown here.
    if (rc == -1) return -1;
    if (rc != 0) {
        ShowWarningBox(ickdll::ICK_ErrorString(rc, reader.model, QString::fromLatin1(kHealthCardKind)));
        return rc;
    }
    // The file was removed above and is created anew by the library, so its name is looked up
    // again in whatever letter case it now has.
    const IniFile reply(FindFileNoCase(folder, QStringLiteral("reply_ykt.txt")));
    // A key absent from the reply gives an empty text, which then replaces the old value in the
    // holder.
    auto v = [&reply](const char* key, const QString& def = QString()) {
        return reply.ReadString(QStringLiteral("YKT-JK"), QString::fromLatin1(key), def);
    };
    holder.idType = v("IDTYPE");
    holder.idNumber = v("ID");
    holder.name = v("NAME");
    holder.sex = v("SEX");
    holder.birthDate = v("BIRTH");
    holder.address = v("ADDRESS");
    holder.telephone = v("TELEPHONE");
    cardNo = v("CARDNO");
    deptId = v("DEPTID");
    return 0;
}
