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
//   hold=NAME             a charge's slow or late reply waits instead until the file FOLDER/NAME
//                         is there (the sim takes it away), so a test says when the reply comes;
//                         the reversals and other requests keep their delay
//   wait=NAME             every request lies in the folder untouched until the file FOLDER/NAME is
//                         there; the sim then takes the request, then that file, and answers as the
//                         mode says (a test sees each request unanswered for as long as it likes)
//   (truncated stops for good inside the success line; notgbk adds bytes that are not GBK)
//   error=...             the error text of mode error
//   [values]
//   key=value             replaces or adds reply values (cardno, xming0, grzhye, jjzfe0 ...)
// Each request and answer is appended to FOLDER/yysfjk-sim.log.
//
// The scheme: the three charges ([mzsf], [mzcxzsf], [tjsf], also with the "sy" prefix) book a new
// document djlsh0 and take their shares from the detail lines (70% of the insured amount from the
// pooling fund, 10% from the personal account, the rest self-paid) for the card and person the
// request names; the pre-settlement answers the same shares and books nothing; the three reversals ([mzsfcx], [mzcxzsfcx], [tjsfcx]) undo the
// booked document cxdjh0 under a serial djlsh0 of their own. The ledger FOLDER/yysfjk-sim-ledger.txt keeps "charge DOC CENTS" and
// "reverse DOC" lines for the tests, and FOLDER/yysfjk-sim-paid.txt what the scheme paid of each charge:
// "DOC FUND ACCOUNT" (pooling fund and personal account, in yuan). Further modes for the charges:
//   late            books, then answers after `delay` ms (5000)
//   cut             books, answers only up to the success line
//   duplicate       books once, writes the reply twice
//   replay          answers with the last charge's reply again, booking nothing new
//   successerror    books, answers success TRUE with an error
//   refusereversal  reversals are refused
// A charge in mode error or silent books nothing.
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
    QString hold;    // a file that releases a slow or late reply instead of the delay
    QString wait;    // a file that releases each request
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
            else if (key == QLatin1String("hold")) s.hold = value;
            else if (key == QLatin1String("wait")) s.wait = value;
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
    if (section == QLatin1String("mzmxxz")) v += {{"bcbxf0", "356.8"}};  // the period's fee total
    if (section.startsWith(QLatin1String("ykt")))
        v += {{"cardid", "1000200030004000"}, {"cardstatus", "正常"}, {"balance", "500.00"},
              {"datetime", QDateTime::currentDateTime().toString("yyyyMMddHHmmss") + "00"}};
    return v;
}

bool isCharge(const QString& section) {
    static const QStringList charges{"mzsf", "symzsf", "mzcxzsf", "tjsf"};
    return charges.contains(section);
}
bool isPresettlement(const QString& section) { return section == u"mzsfyjs" || section == u"symzsfyjs"; }
bool isReversal(const QString& section) {
    static const QStringList r{"mzsfcx", "symzsfcx", "mzcxzsfcx", "tjsfcx"};
    return r.contains(section);
}

QStringList ledger(const QDir& dir) {
    QFile f(dir.filePath(QStringLiteral("yysfjk-sim-ledger.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
void book(const QDir& dir, const QString& line) {
    QFile f(dir.filePath(QStringLiteral("yysfjk-sim-ledger.txt")));
    if (f.open(QIODevice::Append)) f.write((line + u'\n').toUtf8());
}

// Shares in cents from the detail lines (ten per row, the amount ninth, the insured flag second).
QList<QPair<QString, QString>> shares(const QStringList& request) {
    qint64 insured = 0, other = 0;
    int at = -1;
    for (int i = 1; i < request.size(); ++i)
        if (request[i].startsWith(u'[') && request[i].endsWith(QLatin1String("mx]"))) at = i + 1;
    for (int i = at; at > 0 && i + 9 < request.size() + 0 && i + 8 < request.size(); i += 10) {
        if (request[i].startsWith(u'[')) break;
        const qint64 cents = qRound64(request[i + 8].toDouble() * 100);
        (request[i + 1] == u"Y" ? insured : other) += cents;
    }
    const qint64 fund = insured * 7 / 10, account = insured / 10, self = insured + other - fund - account;
    auto yuan = [](qint64 c) { return QString::number(c / 100.0, 'f', 2); };
    return {{"jjzfe0", yuan(fund)}, {"zhzfe0", yuan(account)}, {"grzfe0", yuan(self)}, {"bcbxf0", yuan(insured + other)},
            {"dbzhzf", "0"}, {"dbjjzf", "0"}, {"dbgrzf", "0"}, {"bjjjzf", "0"}, {"sybxzf", "0"}};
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

// The pause of a slow or late reply: `delay` ms, or for a charge until the test puts the hold file
// there (at most two minutes, so a test that never releases does not keep the sim forever).
void pauseBeforeReply(const QDir& dir, const QString& section, const Scenario& s, int defaultMs) {
    if (s.hold.isEmpty() || !isCharge(section)) {
        QThread::msleep(static_cast<unsigned long>(s.delay < 0 ? defaultMs : s.delay));
        return;
    }
    logLine(dir, QStringLiteral("reply held until ") + s.hold);
    const QString release = dir.filePath(s.hold);
    for (int waited = 0; !QFile::exists(release) && waited < 120000; waited += 10) QThread::msleep(10);
    QFile::remove(release);
}

void answer(const QDir& dir) {
    const QString requestPath = findNoCase(dir, QStringLiteral("request.txt"));
    if (requestPath.isEmpty()) return;
    const Scenario s = readScenario(dir);
    const QString release = s.wait.isEmpty() ? QString() : dir.filePath(s.wait);
    if (!release.isEmpty() && !QFile::exists(release)) return;  // not yet: the request stays
    QFile rf(requestPath);
    if (!rf.open(QIODevice::ReadOnly)) return;
    const QString request = gbk::decode(rf.readAll());
    rf.close();
    QFile::remove(requestPath);
    if (!release.isEmpty()) QFile::remove(release);  // after the request: whoever waits never sees it unreleased twice
    const QString first = request.section(u'\n', 0, 0).trimmed();
    QString section = first.mid(1, first.size() - 2);
    logLine(dir, QStringLiteral("request ") + QString(request).replace(QLatin1String("\r\n"), QLatin1String(" | ")) +
                     QStringLiteral(" -> ") + s.mode);
    if (s.mode == QLatin1String("silent")) return;
    const QString replyPath = dir.filePath(QStringLiteral("reply.txt"));
    const QStringList requestLines = request.split(QStringLiteral("\r\n"));
    Scenario answered = s;
    QString bare = section;
    if (isCharge(section) || isPresettlement(section) || isReversal(section)) {
        const QString lastPath = dir.filePath(QStringLiteral("yysfjk-sim-last.txt"));
        if (isCharge(section) && s.mode == QLatin1String("replay")) {
            QFile last(lastPath);
            if (last.open(QIODevice::ReadOnly)) {
                writeRaw(replyPath, last.readAll());
                logLine(dir, QStringLiteral("reply replayed"));
                return;
            }
        }
        if (isReversal(section)) {
            QString doc;
            for (const QString& l : requestLines)
                if (l.startsWith(QLatin1String("cxdjh0="))) doc = l.mid(7).trimmed();
            const QStringList entries = ledger(dir);
            bool booked = false, reversed = false;
            for (const QString& e : entries) {
                if (e.startsWith(QStringLiteral("charge ") + doc + u' ')) booked = true;
                if (e == QStringLiteral("reverse ") + doc) reversed = true;
            }
            if (s.mode == QLatin1String("refusereversal") || !booked || reversed) {
                answered.mode = QStringLiteral("error");
                answered.error = s.mode == QLatin1String("refusereversal") ? QStringLiteral("医保中心拒绝冲销")
                                                                           : QStringLiteral("原收费单据不存在或已冲销");
            } else {
                book(dir, QStringLiteral("reverse ") + doc);
                answered.mode = QStringLiteral("normal");
                answered.values.prepend({QStringLiteral("djlsh0"), QStringLiteral("CX%1").arg(ledger(dir).size(), 6, 10, QLatin1Char('0'))});
            }
        } else if (s.mode != QLatin1String("error")) {
            QList<QPair<QString, QString>> parts = shares(requestLines);
            // the scheme settles the person the request names, whoever the card reads give
            for (const QString& l : requestLines)
                for (const QString& key : {QStringLiteral("cardno"), QStringLiteral("id0000")})
                    if (l.startsWith(key + u'=') && !l.mid(key.size() + 1).trimmed().isEmpty())
                        parts.append({key, l.mid(key.size() + 1).trimmed()});
            answered.values = parts + s.values;  // the scenario's own values win
            if (isCharge(section)) {
                const QString doc = QStringLiteral("DJ%1").arg(ledger(dir).size() + 1, 6, 10, QLatin1Char('0'));
                book(dir, QStringLiteral("charge ") + doc + u' ' + parts.value(3).second);
                QFile paid(dir.filePath(QStringLiteral("yysfjk-sim-paid.txt")));
                if (paid.open(QIODevice::Append))
                    paid.write((doc + u' ' + parts.value(0).second + u' ' + parts.value(1).second + u'\n').toUtf8());
                answered.values.prepend({QStringLiteral("djlsh0"), doc});
            }
        }
    }
    if (s.mode == QLatin1String("successerror")) answered.values.append({QStringLiteral("error"), s.error});
    QByteArray bytes = replyBytes(bare, answered);
    if (isCharge(section)) {
        QFile last(dir.filePath(QStringLiteral("yysfjk-sim-last.txt")));
        if (last.open(QIODevice::WriteOnly | QIODevice::Truncate)) last.write(bytes);
    }
    if (s.mode == QLatin1String("cut")) bytes = bytes.left(bytes.indexOf("\r\n", bytes.indexOf("success=")) + 2);
    if (s.mode == QLatin1String("late")) pauseBeforeReply(dir, section, s, 5000);
    if (s.mode == QLatin1String("duplicate")) {
        writeRaw(replyPath, bytes);
        QThread::msleep(200);
    }
    if (s.mode == QLatin1String("slow")) pauseBeforeReply(dir, section, s, 3000);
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
