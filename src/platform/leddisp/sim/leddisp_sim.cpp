// The customer LED display as a program: reads the file named on its command line (leddisp.txt)
// from its own folder and shows its one line. Scenario leddisp-sim.ini beside it, section [LED]:
//   fail=1     end with exit code 1 at once, showing nothing (it leaves leddisp-failed.txt, so a
//              test knows the program has run)
// With --window after the file name the line shows in a small window for a few seconds; otherwise it is appended to leddisp.log, one line per run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTimer>

int main(int argc, char** argv) {
    const bool wantWindow = argc > 2 && QByteArray(argv[2]) == "--window";
    QCoreApplication* app = wantWindow ? new QApplication(argc, argv) : new QCoreApplication(argc, argv);
    const QDir own(QCoreApplication::applicationDirPath());
    QSettings scenario(own.filePath(QStringLiteral("leddisp-sim.ini")), QSettings::IniFormat);
    if (scenario.value(QStringLiteral("LED/fail")).toString() == QStringLiteral("1")) {
        QFile ran(own.filePath(QStringLiteral("leddisp-failed.txt")));
        if (ran.open(QIODevice::Append)) ran.write("1\n");
        return 1;
    }
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("leddisp.txt");
    QFile in(own.filePath(QFileInfo(name).fileName()));
    if (!in.open(QIODevice::ReadOnly)) return 2;
    const QString line = QString::fromLocal8Bit(in.readLine()).trimmed();
    if (wantWindow) {
        QLabel label(line);
        label.setStyleSheet(QStringLiteral("background:black;color:#ff3030;font:bold 36px monospace;padding:8px"));
        label.show();
        QTimer::singleShot(3000, app, &QCoreApplication::quit);
        return app->exec();
    }
    QFile log(own.filePath(QStringLiteral("leddisp.log")));
    if (!log.open(QIODevice::Append)) return 3;
    log.write(line.toUtf8() + "\n");
    return 0;
}
