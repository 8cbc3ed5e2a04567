#pragma once
#include <QByteArray>
#include <QString>

// The server's own stored form of a login role's password (SCRAM-SHA-256, a fresh random salt,
// 4096 iterations): "SCRAM-SHA-256$4096:salt$StoredKey:ServerKey". A role's secret is sent in this
// form only, so no password travels to the server or stands in its statement log. `salt` is for
// the checks against the published test vector; empty means a random one.
QString ScramSecret(const QString& password, const QByteArray& salt = QByteArray());
