#pragma once
// Many desks at once: each desk a process of its own (the benchmark program started again with
// --desk), with its own data module and connection, running the window's save path in a loop for
// the same time once all are connected and told to go.
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

inline long benchCpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

inline bool isDeskRun(const QStringList& args) { return args.contains(QStringLiteral("--desk")); }

// The desk's side: `save(desk)` is one save as the window makes it; false or a database error counts
// it as failed. Prints what the desk did for the parent.
inline int runDesk(const QStringList& args, const std::function<bool(int desk)>& save) {
    auto arg = [&](const char* name) { return args.value(args.indexOf(QLatin1String(name)) + 1); };
    const int desk = arg("--desk").toInt();
    const QString dir = arg("--dir");
    const int seconds = arg("--seconds").toInt();
    DbParams p = DbParams::fromServerName(arg("--server"));
    p.user = QStringLiteral("postgres");
    TfrmDB module;
    try {
        module.DBHis.open(p);  // the desk's one connection: the saves need no other
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "desk %d: %s\n", desk, qPrintable(e.message()));
        return 1;
    }
    QFile ready(dir + QStringLiteral("/ready-%1").arg(desk));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    while (!QFile::exists(dir + QStringLiteral("/go"))) QThread::msleep(1);
    long done = 0, failed = 0, slow = 0;
    const long cpu0 = benchCpuMs(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        QElapsedTimer one;
        one.start();
        try {
            if (save(desk)) ++done;
            else ++failed;
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            ++failed;
            std::fprintf(stderr, "desk %d: %s\n", desk, qPrintable(e.message()));
        }
        if (one.elapsed() > 50) ++slow;
    }
    std::printf("done=%ld failed=%ld slow=%ld ms=%lld cpu=%ld\n", done, failed, slow, static_cast<long long>(t.elapsed()),
                benchCpuMs(RUSAGE_SELF) - cpu0);
    return 0;
}

struct DeskRound {
    long done = 0, failed = 0, slow = 0;
    double perSecond = 0, cpuMsPerSave = 0;
};

// The parent's side: `desks` desk processes against `server` for `seconds`.
inline DeskRound runDesks(const QString& server, int desks, int seconds) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int d = 0; d < desks; ++d) {
        auto proc = std::make_unique<QProcess>();
        proc->setProcessChannelMode(QProcess::SeparateChannels);
        proc->start(QCoreApplication::applicationFilePath(), {"--desk", QString::number(d), "--server", server, "--dir", dir.path(),
                                                              "--seconds", QString::number(seconds)});
        procs.push_back(std::move(proc));
    }
    // Up to five minutes for all to connect, as a loaded machine needs; a desk that died is not waited for.
    QElapsedTimer wait;
    wait.start();
    auto running = [&] {
        return std::count_if(procs.begin(), procs.end(), [](const auto& p) { return p->state() != QProcess::NotRunning; });
    };
    while (QDir(dir.path()).entryList({"ready-*"}, QDir::Files).size() < running() && wait.elapsed() < 300000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    QFile go(dir.path() + QStringLiteral("/go"));
    go.open(QIODevice::WriteOnly);
    go.close();
    DeskRound r;
    long longest = 0, cpuMs = 0;
    static const QRegularExpression line(QStringLiteral("done=(\\d+) failed=(\\d+) slow=(\\d+) ms=(\\d+) cpu=(\\d+)"));
    for (auto& proc : procs) {
        proc->waitForFinished(seconds * 1000 + 120000);
        const QString out = QString::fromUtf8(proc->readAllStandardOutput());
        const auto m = line.match(out);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "a desk printed nothing: %s\n", qPrintable(QString::fromUtf8(proc->readAllStandardError())));
            ++r.failed;
            continue;
        }
        if (m.captured(2).toLong() > 0 && r.failed == 0) {
            // the first refusal a desk met, so a failed run says why
            const QString err = QString::fromUtf8(proc->readAllStandardError()).section(u'\n', 0, 0);
            std::fprintf(stderr, "a desk failed: %s\n", qPrintable(err));
        }
        r.done += m.captured(1).toLong();
        r.failed += m.captured(2).toLong();
        r.slow += m.captured(3).toLong();
        longest = std::max(longest, m.captured(4).toLong());
        cpuMs += m.captured(5).toLong();
    }
    r.perSecond = longest > 0 ? r.done / (longest / 1000.0) : 0;
    r.cpuMsPerSave = r.done > 0 ? static_cast<double>(cpuMs) / r.done : 0;
    return r;
}

inline double benchMedian(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
