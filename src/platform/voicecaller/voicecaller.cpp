/*
 * Hands requests to the voice caller through files in the program folder, one at a time. A request
 * without a reply means the caller has not answered yet, so the new request is dropped; once both
 * files exist, the pair is deleted and the next request written. For login and exit VoiceShow.ini
 * is rewritten first, so it is in place when the request appears.
 */
#include "platform/voicecaller/voicecaller.h"

#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString voiceShowFile(const QString& name) { return FindFileNoCase(ProgramFolder(), name); }

// Written under a temporary name and renamed, so the caller program never reads half a request.
bool writeVoiceShowFile(const QString& path, const QStringList& lines) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return f.commit();
}

void rewriteVoiceShowIni(const QString& act) {
    const QString path = voiceShowFile(QStringLiteral("VoiceShow.ini"));
    const IniFile old(path);
    // Read before the file is removed, as the rewrite keeps nothing else of it. A file without the
    // key gives 1, a missing file an empty value.
    const QString comport =
        old.exists() ? old.ReadString(QStringLiteral("MAIN"), QStringLiteral("comport"), QStringLiteral("1")) : QString();
    QFile::remove(path);
    QStringList lines{QStringLiteral("[MAIN]"), QStringLiteral("comport=") + comport,
                      QStringLiteral("HOSPITAL=") + LoginSession.HospitalShortName};
    if (act == VoiceAct::Login) lines << QStringLiteral("UserNo=") + LoginSession.LoginId.toUpper();
    writeVoiceShowFile(path, lines);
}

}  // namespace

int SendVoiceShowRequest(const QString& act, const QString& text) {
    if (LoginIniSettings.VoiceShow == QLatin1String("N")) return 0;
    const QString request = voiceShowFile(QStringLiteral("VoiceShowRequest.ini"));
    const QString reply = voiceShowFile(QStringLiteral("VoiceShowReply.ini"));
    if (QFile::exists(request)) {
        if (!QFile::exists(reply)) return 0;
        // The request goes first: an old request left without its reply would look new to a
        // watching caller and be announced again.
        QFile::remove(request);
        QFile::remove(reply);
    }
    if (act == VoiceAct::Login || act == VoiceAct::Exit) rewriteVoiceShowIni(act);
    return writeVoiceShowFile(request, {QStringLiteral("[Request]"), QStringLiteral("Act=") + act.trimmed(),
                                QStringLiteral("OutString=") + text.trimmed()})
               ? 1
               : 0;
}
