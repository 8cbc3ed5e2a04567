// The installation's credential helper, used by the database tool:
//
//   kavrel-credential new-secrets FILE       makes the installation's keys (nothing when FILE exists)
//   kavrel-credential encode FILE IDENTIFIER  credential text of the secret read from stdin
//   kavrel-credential old FILE               old reversible form of the password read from stdin
//   kavrel-credential hash FILE EMPLOYEE_NO  stored operator hash of the password read from stdin
//   kavrel-credential scram                  a login role's stored secret of the password read from stdin
//
// Secrets travel on stdin, never on the command line, where every user could read them.
#include "shell/credentials.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

namespace {

QString pick(const char* alphabet, int n) {
    const QString a = QString::fromLatin1(alphabet);
    QString out;
    for (int i = 0; i < n; ++i) out += a.at(static_cast<qsizetype>(QRandomGenerator::system()->bounded(a.size())));
    return out;
}

QString shuffled(QString s) {
    for (qsizetype i = s.size() - 1; i > 0; --i) std::swap(s[i], s[QRandomGenerator::system()->bounded(i + 1)]);
    return s;
}

template <std::size_t N>
QString permutation() {
    std::array<int, N> p;
    std::iota(p.begin(), p.end(), 0);
    for (std::size_t i = N - 1; i > 0; --i)
        std::swap(p[i], p[static_cast<std::size_t>(QRandomGenerator::system()->bounded(static_cast<int>(i) + 1))]);
    QStringList parts;
    for (int v : p) parts << QString::number(v);
    return parts.join(u',');
}

int newSecrets(const QString& path) {
    if (QFile::exists(path)) return 0;
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const char* digits = "0123456789";
    const char* punctuation = "!@$%^&*-_+.?~";
    const QString credentialKey = shuffled(pick(letters, 8) + pick(digits, 3) + pick(punctuation, 3));
    const QString scrambleKey = pick("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!@$%^&*-_+.?~", 8);
    QString marker = pick(digits, 10);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return 1;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTextStream out(&f);
    out << "; The keys of this installation's credential texts and old password form. Keep private.\r\n"
        << "[Credential]\r\nKey=" << credentialKey << "\r\n"
        << "[Scramble]\r\nKey=" << scrambleKey << "\r\nEmptyMarker=" << marker << "\r\nPerm5=" << permutation<5>()
        << "\r\nPerm4=" << permutation<4>() << "\r\nPerm3=" << permutation<3>() << "\r\n";
    return out.status() == QTextStream::Ok && f.flush() ? 0 : 1;
}

QString readStdinLine() {
    QTextStream in(stdin);
    return in.readLine();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    auto usage = [] {
        std::fprintf(stderr, "usage: kavrel-credential new-secrets FILE | encode FILE ID | old FILE | hash FILE EMPLOYEE_NO | scram\n");
        return 2;
    };
    if (a.size() < 2 || (a.size() < 3 && a.at(1) != QLatin1String("scram"))) return usage();
    const QString cmd = a.at(1);
    if (cmd == QLatin1String("scram") && a.size() == 2) {
        const QString secret = ScramSecret(readStdinLine());
        if (secret.isEmpty()) return 1;
        std::printf("%s\n", qPrintable(secret));
        return 0;
    }
    const QString file = a.at(2);
    if (cmd == QLatin1String("new-secrets")) return newSecrets(file);
    if (!ReadInstallationSecrets(file) || InstallationSecrets.CredentialKey.isEmpty()) {
        std::fprintf(stderr, "kavrel-credential: %s holds no usable keys\n", qPrintable(file));
        return 1;
    }
    QString result;
    if (cmd == QLatin1String("encode") && a.size() == 4) {
        result = EncodeCredential(a.at(3), readStdinLine());
    } else if (cmd == QLatin1String("old") && a.size() == 3) {
        result = EncodeOldCredential(readStdinLine());
    } else if (cmd == QLatin1String("hash") && a.size() == 4) {
        bool ok = false;
        const qint64 no = a.at(3).toLongLong(&ok);
        if (!ok) return usage();
        result = HashPassword(no, readStdinLine());
    } else {
        return usage();
    }
    if (result.isEmpty()) {
        std::fprintf(stderr, "kavrel-credential: the text cannot be encoded (identifier over 8 bytes?)\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(result));
    return 0;
}
