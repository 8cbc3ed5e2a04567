// The customer voice caller as a program of our own. It watches the client's program folder: for
// each VoiceShowRequest.ini without a reply it "announces" the request (a line in its log) and
// creates VoiceShowReply.ini.
//
//   VoiceShowSim DIR [--scenario normal|slow|silent] [--delay MS] [--count N] [--log FILE]
//
// normal answers at once, slow after --delay milliseconds, silent never answers (a caller that is
// switched off or hung). --count ends the program after that many requests. The log (default
// DIR/VoiceShowSim.log, UTF-8) gets one line per request: act, a tab, the text; for act "0" also
// the hospital and operator of VoiceShow.ini.
#include "foundation/text/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: VoiceShowSim DIR [--scenario normal|slow|silent] [--delay MS] [--count N] [--log FILE]\n");
        return 2;
    }
    const QDir dir(args.takeFirst());
    QString scenario = QStringLiteral("normal");
    int delayMs = 500;
    int count = -1;
    QString logPath = dir.filePath(QStringLiteral("VoiceShowSim.log"));
    while (args.size() >= 2) {
        const QString opt = args.takeFirst();
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--scenario")) scenario = value;
        else if (opt == QLatin1String("--delay")) delayMs = value.toInt();
        else if (opt == QLatin1String("--count")) count = value.toInt();
        else if (opt == QLatin1String("--log")) logPath = value;
    }
    const QString request = dir.filePath(QStringLiteral("VoiceShowRequest.ini"));
    const QString reply = dir.filePath(QStringLiteral("VoiceShowReply.ini"));
    int handled = 0;
    bool answeredCurrent = false;
    while (count < 0 || handled < count) {
        if (!QFile::exists(request)) {
            answeredCurrent = false;
        } else if (!QFile::exists(reply) && !answeredCurrent) {  // a silent caller takes a request once
            const IniFile ini(request);
            QString line = ini.ReadString(QStringLiteral("Request"), QStringLiteral("Act"), QString()) + u'\t' +
                           ini.ReadString(QStringLiteral("Request"), QStringLiteral("OutString"), QString());
            if (line.startsWith(QLatin1String("0\t"))) {
                const IniFile show(dir.filePath(QStringLiteral("VoiceShow.ini")));
                line += u'\t' + show.ReadString(QStringLiteral("MAIN"), QStringLiteral("HOSPITAL"), QString()) + u'\t' +
                        show.ReadString(QStringLiteral("MAIN"), QStringLiteral("UserNo"), QString());
            }
            QFile log(logPath);
            if (log.open(QIODevice::Append)) log.write((line + u'\n').toUtf8());
            log.close();
            answeredCurrent = scenario == QLatin1String("silent");
            ++handled;
            if (scenario != QLatin1String("silent")) {
                if (scenario == QLatin1String("slow")) QThread::msleep(static_cast<unsigned long>(delayMs));
                QSaveFile f(reply);
                if (f.open(QIODevice::WriteOnly)) {
                    f.write("[Reply]\r\nResult=1\r\n");
                    f.commit();
                }
            }
        }
        QThread::msleep(20);
    }
    return 0;
}
