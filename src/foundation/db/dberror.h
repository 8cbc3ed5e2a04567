#pragma once
// Database failures as the windows see them.
#include <QString>
#include <stdexcept>

// A failed statement, procedure call or connection. `message` is the server's text as the
// driver gives it (for a raised procedure message it carries the "!*" marker).
class EDatabaseError : public std::runtime_error {
public:
    EDatabaseError(QString message, QString sqlState = {});
    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }

private:
    QString message_;
    QString sqlState_;
};

// The short text ShowDbError shows for an error text (procedure messages, server error prefixes cut).
QString DbErrorShortText(const QString& message, const QString& errorText);
