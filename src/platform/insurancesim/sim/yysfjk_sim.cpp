// yysfjk-sim --dir FOLDER: plays the insurance interface program for the tests and the demo.
//
// Every 50 ms it looks for request.txt (any letter case) in FOLDER, takes it (deletes it) and
// answers with reply.txt in GBK, CR LF, laid out as the card reads expect it:
//   [section] / reply=TRUE / success=TRUE / cardno=... / id0000=... / further key=value lines
// and for [reset] the card data on line 4. The scenario file FOLDER/yysfjk-sim.ini (UTF-8), read at
// every request, chooses how it answers:
//   [scenario]
//   mode=normal | slow | half | wrongsection | error | silent | truncated | notgbk
//   delay=ms              before a slow reply (3000), or between the halves of a half-written one (400)
//   (truncated stops for good inside the success line; notgbk adds bytes that are not GBK)
//   error=...             the error text of mode error
//   [values]
//   key=value             replaces or adds reply values (cardno, xming0, grzhye, jjzfe0 ...)
// Each request and answer is appended to FOLDER/yysfjk-sim.log.
#include "foundation/text/gbk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QThread>
#include <QTimer>

namespace {

struct Scenario {
    QString mode = QStringLiteral("normal");
    int delay = -1;  // slow: 3000, half: 400
    QString error = QStringLiteral("ORA-20225: 医保中心拒绝该交易");
    QList<QPair<QString, QString>> values;
};

Scenario readScenario(const QDir& dir) {
    Scenario s;
    QFile f(dir.filePath(QStringLiteral("yysfjk-sim.ini")));
    if (!f.open(QIODevice::ReadOnly)) return s;
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.size() - 2).toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("scenario")) {
            if (key == QLatin1String("mode")) s.mode = value.toLower();
            else if (key == QLatin1String("delay")) s.delay = value.toInt();
            else if (key == QLatin1String("error")) s.error = value;
        } else if (section == QLatin1String("values")) {
            s.values.append({key, value});
        }
    }
    return s;
}

QString findNoCase(const QDir& dir, const QString& name) {
    for (const QString& e : dir.entryList(QDir::Files))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

void logLine(const QDir& dir, const QString& text) {
    QFile f(dir.filePath(QStringLiteral("yysfjk-sim.log")));
    if (f.open(QIODevice::Append))
        f.write((QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + text + u'\n').toUtf8());
}

// The values a well-behaved interface returns for a section.
QList<QPair<QString, QString>> normalValues(const QString& section) {
    QList<QPair<QString, QString>> v = {
        {"cardno", "Y0000001"},       {"id0000", "440100000001"},  {"xming0", "张三"},
        {"xbie00", "1"},              {"brnl00", "45"},            {"csrq00", "19800101"},
        {"dwmc00", "示范市机械厂"},   {"fzxmc0", "市医保中心"},    {"gzztmc", "在职"},
        {"icztmc", "有效"},           {"dqmc00", "示范市"},        {"xzqh00", "440100"},
        {"grzhye", "1234.56"},        {"valid0", "TRUE"},          {"bnghyy", "成功"},
    };
    if (section.endsWith(QLatin1String("mzgh")) || section.endsWith(QLatin1String("tjdj")))
        v += {{"ghlsh0", "GH0000000001"}, {"mzlsh0", "MZ0000000001"}, {"ghfy00", "0"}};
    if (section.contains(QLatin1String("sf")) && !section.endsWith(QLatin1String("sk")))
        v += {{"djlsh0", "DJ0000000001"}, {"jjzfe0", "60.5"}, {"zhzfe0", "20"}, {"grzfe0", "19.5"},
              {"bcbxf0", "100"}, {"sfrq00", QDateTime::currentDateTime().toString("yyyyMMdd")}, {"sfsj00", "093000"}};
    if (section.startsWith(QLatin1String("ykt")))
        v += {{"cardid", "1000200030004000"}, {"cardstatus", "正常"}, {"balance", "500.00"},
              {"datetime", QDateTime::currentDateTime().toString("yyyyMMddHHmmss") + "00"}};
    return v;
}

QByteArray replyBytes(const QString& section, const Scenario& s) {
    QStringList lines;
    const QString answered = s.mode == QLatin1String("wrongsection") ? QStringLiteral("[xxxxxx]") : u'[' + section + u']';
    lines << answered << QStringLiteral("reply=TRUE");
    if (s.mode == QLatin1String("error")) {
        lines << QStringLiteral("success=FALSE") << QStringLiteral("error=") + s.error;
    } else {
        lines << QStringLiteral("success=TRUE");
        QList<QPair<QString, QString>> values = section == QLatin1String("reset")
                                                     ? QList<QPair<QString, QString>>{{"carddata", "00081234567890ABCDEF"}}
                                                     : section == QLatin1String("control") ? QList<QPair<QString, QString>>{}
                                                                                           : normalValues(section);
        for (const auto& [k, val] : s.values) {
            bool replaced = false;
            for (auto& p : values)
                if (p.first == k) p.second = val, replaced = true;
            if (!replaced) values.append({k, val});
        }
        for (const auto& [k, val] : values) lines << k + u'=' + val;
    }
    QByteArray bytes;
    for (const QString& l : lines) bytes += gbk::encode(l) + "\r\n";
    if (s.mode == QLatin1String("notgbk")) bytes += QByteArray("xming0=") + QStringLiteral("李四").toUtf8() + "\xff\xfe\r\n";
    return bytes;
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes);
        f.flush();
    }
}

void answer(const QDir& dir) {
    const QString requestPath = findNoCase(dir, QStringLiteral("request.txt"));
    if (requestPath.isEmpty()) return;
    QFile rf(requestPath);
    if (!rf.open(QIODevice::ReadOnly)) return;
    const QString request = gbk::decode(rf.readAll());
    rf.close();
    QFile::remove(requestPath);
    const QString first = request.section(u'\n', 0, 0).trimmed();
    QString section = first.mid(1, first.size() - 2);
    const Scenario s = readScenario(dir);
    logLine(dir, QStringLiteral("request ") + QString(request).replace(QLatin1String("\r\n"), QLatin1String(" | ")) +
                     QStringLiteral(" -> ") + s.mode);
    if (s.mode == QLatin1String("silent")) return;
    const QString replyPath = dir.filePath(QStringLiteral("reply.txt"));
    const QByteArray bytes = replyBytes(section, s);
    if (s.mode == QLatin1String("slow")) QThread::msleep(static_cast<unsigned long>(s.delay < 0 ? 3000 : s.delay));
    if (s.mode == QLatin1String("truncated")) {
        writeRaw(replyPath, bytes.left(bytes.indexOf("success=") + 10));  // "success=TR"
        logLine(dir, QStringLiteral("reply cut short"));
        return;
    }
    if (s.mode == QLatin1String("half")) {
        // Cut inside a value of a later line, the way a writer caught mid-write leaves it.
        const qsizetype cut = bytes.indexOf("\r\n", bytes.indexOf("success=")) + 8;
        writeRaw(replyPath, bytes.left(cut));
        QThread::msleep(static_cast<unsigned long>(s.delay < 0 ? 400 : s.delay));
    }
    writeRaw(replyPath, bytes);
    logLine(dir, QStringLiteral("reply written"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--dir"));
    if (at < 0 || at + 1 >= args.size()) {
        fprintf(stderr, "usage: yysfjk-sim --dir FOLDER\n");
        return 2;
    }
    const QDir dir(args[at + 1]);
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        fprintf(stderr, "yysfjk-sim: cannot use folder %s\n", qPrintable(dir.path()));
        return 1;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&dir] { answer(dir); });
    poll.start(50);
    return app.exec();
}
